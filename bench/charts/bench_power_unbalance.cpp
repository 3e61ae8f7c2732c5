// The Power Unbalance page's four charts filled from a store of one million
// active-unbalance records (the drawn kind) and drawn offscreen into a
// 1600 x 1000 image, beside reading those records alone (the cache's copy of
// the code and one pass over its values), in the same run.
// KESTRUM_BENCH_SMALL=1 uses 100 thousand records.
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/charts/kit/chart_painter.h"
#include "app/charts/panel_tables.h"
#include "app/charts/power_unbalance_page.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/records.h"
#include "app/platform/numtext.h"
#include "bench/bench_support.h"
#include "tests/charts/panel_fakes.h"

using namespace ks::charts;

namespace {

using ks::bench::ExeFolder;

double Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr double kStart = 46000.0;
constexpr double kInterval = 1.0 / 86400.0;

class BenchView : public testing::FakeView, public FillerView {
 public:
  const RecordCountTable& Counters() const override { return counts; }
  int32_t InrushCount() const override { return 0; }
  const ks::Configuration& MeasurementConfig() const override { return config; }
  const ks::vector& Store() const override { return *store; }
  double ViewWindowStart() const override { return start; }
  double ViewWindowEnd() const override { return end; }
  CacheManager* CurrentCache() override { return cache.get(); }
  GraficosPanel* PanelOfPage(int page) override { return FakeView::PanelOfPage(page); }
  bool PageBoxChecked(std::string_view name) const override { return name == "CheckActUnb"; }
  bool PageBoxEnabled(std::string_view) const override { return true; }
  void SetPageBoxChecked(std::string_view, bool) override {}

  RecordCountTable counts;
  std::unique_ptr<ks::vector> store;
  std::unique_ptr<CacheManager> cache;
  double start = kStart, end = kStart;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  if (!ks::bench::BindBuiltDatabase()) return 1;
  const int records = std::getenv("KESTRUM_BENCH_SMALL") ? 100000 : 1000000;

  BenchView v;
  v.store = std::make_unique<ks::vector>();
  v.store->SetOwnerDeviceType('4');
  v.store->Reserve(records);
  for (int i = 0; i < records; ++i) {
    ks::Medida m;
    m.type = ks::code::ActLoadUnbalance;
    m.timeStamp = kStart + i * kInterval;
    m.SetChannels(0x0F, 4);
    for (size_t s = 0; s < 4; ++s) m.maxValues[s] = m.avgValues[s] = m.minValues[s] = 1000.0f + (i + s) % 97;
    v.store->AppendCopy(m);
  }
  v.counts[CountActLoadUnbalance] = records;
  v.end = kStart + (records - 1) * kInterval;
  v.config.recordingInterval = kInterval;
  GraficosPanel& panel = *v.FakeView::PanelOfPage(kPagePowerUnbalance);
  for (int k = 0; k < 4; ++k) {
    panel.CreatePanelChart(k, v.Sheet(kPagePowerUnbalance));
    panel.exists[k] = panel.shown[k] = true;
    panel.charts[k]->SetBounds(0, k * 250, 1600, 250);
  }
  TrendPageHost host;
  host.series.firstItemTime = host.series.storeTime = kStart;
  host.series.lastItemTime = v.end;
  host.panelView = &v;

  double best[3] = {1e300, 1e300, 1e300};
  double sink = 0.0;
  for (int run = 0; run < 3; ++run) {
    // Reading the records alone.
    double t0 = Now();
    {
      CacheManager cache(v.start, v.end, v.store.get());
      for (const ks::Medida* m : cache.MedidaOf(ks::code::ActLoadUnbalance)) sink += m->avgValues[0];
    }
    best[0] = std::min(best[0], Now() - t0);

    // The page: a new cache, four fills, the offscreen drawing; and the
    // same without the cache's copy of the records (the read above).
    t0 = Now();
    v.cache = std::make_unique<CacheManager>(v.start, v.end, v.store.get());
    v.cache->LoadType(ks::code::ActLoadUnbalance);
    const double loaded = Now();
    for (int k = 0; k < 4; ++k) FillPowerUnbalanceCharts(v, host, panel.charts[k], k, v.start, v.end, k == 0);
    std::vector<const TChart*> charts(panel.charts, panel.charts + 4);
    QImage image = RenderCharts(charts, 1600, 1000);
    sink += image.width();
    best[1] = std::min(best[1], Now() - t0);
    best[2] = std::min(best[2], Now() - loaded);
    v.cache.reset();
  }
  std::printf("power unbalance page, %d records of the drawn kind, 4 charts\n", records);
  ks::num::PrintC("reading the records alone: %.1f ms (%g)\n", best[0], sink > 0 ? 1.0 : 0.0);
  ks::num::PrintC("new cache, fill and offscreen render: %.1f ms, ratio %.2f\n", best[1], best[1] / best[0]);
  ks::num::PrintC("fill and offscreen render on the loaded cache: %.1f ms (target under 300 ms)\n", best[2]);
  return 0;
}
