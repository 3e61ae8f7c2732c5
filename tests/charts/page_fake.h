// A view of one small in-memory measurement for the chart page fillers: its
// records, counters, window, cache and page boxes, the main window's channel
// boxes beside it, and the host the fillers take.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "app/charts/filler_view.h"
#include "app/charts/volts_amps_page.h"
#include "app/model/record_bits.h"
#include "tests/charts/panel_fakes.h"
#include "tests/container/container_fixture.h"

namespace ks::charts::testing {

inline constexpr double kPageStart = 46000.0;
inline constexpr double kPageEnd = 46000.25;

class FakePageView : public FakeView, public FillerView {
 public:
  explicit FakePageView(int page) : page_(page) {
    test::UseBuiltLibrary();
    storage = std::make_unique<ks::vector>();
    storage->SetOwnerDeviceType(test::kMemoryOwner);
    GraficosPanel& p = Panel();
    for (int k = 0; k < kPanelCharts; ++k) {
      p.CreatePanelChart(k, Sheet(page));
      p.exists[k] = p.shown[k] = true;
    }
    for (int e = 0; e < kPanelColours; ++e) p.colours[e] = static_cast<TColor>(0x100 + e);
    config.Tipo = '4';
    config.NomFa = 'E';
    config.appMode = kAppMonitor;
    activePage = page;
  }

  void Add(const Base& r) {
    storage->AppendCopy(r);
    const CodeCounters& c = CountersOfCode(r.type);
    if (c.own >= 0) ++counts.value[static_cast<size_t>(c.own)];
    if (c.voltage >= 0 && (r.mask & 0x0F)) ++counts.value[static_cast<size_t>(c.voltage)];
    if (c.current >= 0 && (r.mask & 0xF0)) ++counts.value[static_cast<size_t>(c.current)];
    cache.reset();
  }
  void AddMedida(uint8_t code, double t, uint8_t mask, float value) {
    Medida m;
    m.type = code;
    m.timeStamp = t;
    m.SetChannels(mask, MaskBitCount(mask));
    for (uint32_t s = 0; s < static_cast<uint32_t>(MaskBitCount(mask)); ++s)
      m.maxValues[s] = m.avgValues[s] = m.minValues[s] = value;
    Add(m);
  }
  void AddSingle(uint8_t code, double t, float value, uint8_t mask = 0x08) {
    UnbalanceVn r;
    r.type = code;
    r.timeStamp = t;
    r.mask = mask;
    r.maxValue = r.avgValue = r.minValue = value;
    Add(r);
  }
  void AddInterruption(double t, uint8_t phase) {
    Interrupcion r;
    r.timeStamp = t;
    r.mask = 0x01;
    r.phase = phase;
    r.duration = 60.0 / 86400.0;
    Add(r);
  }

  GraficosPanel& Panel() { return *FakeView::PanelOfPage(page_); }
  TChart& Chart(int k) { return *Panel().charts[k]; }

  // FillerView
  const RecordCountTable& Counters() const override { return counts; }
  int32_t InrushCount() const override { return 0; }
  const Configuration& MeasurementConfig() const override { return config; }
  const ks::vector& Store() const override { return *storage; }
  double ViewWindowStart() const override { return kPageStart; }
  double ViewWindowEnd() const override { return kPageEnd; }
  CacheManager* CurrentCache() override {
    if (!cache) cache = std::make_unique<CacheManager>(cacheStart, cacheEnd, storage.get());
    return cache.get();
  }
  GraficosPanel* PanelOfPage(int page) override { return FakeView::PanelOfPage(page); }
  bool PageBoxChecked(std::string_view name) const override { return checked.count(std::string(name)) > 0; }
  bool PageBoxEnabled(std::string_view name) const override { return disabled.count(std::string(name)) == 0; }
  void SetPageBoxChecked(std::string_view name, bool on) override {
    if (on)
      checked.insert(std::string(name));
    else
      checked.erase(std::string(name));
  }

  VoltsAmpsHost Host() {
    VoltsAmpsHost h;
    h.series.firstItemTime = kPageStart;
    h.series.lastItemTime = kPageStart + 0.5;
    h.series.storeTime = kPageStart;
    h.mainBoxChecked = [this](std::string_view n) { return mainBoxes.count(std::string(n)) > 0; };
    h.setRedrawAllowed = [this](bool on) { redrawGuards += on ? 1 : -1; };
    h.panelView = this;
    return h;
  }

  RecordCountTable counts;
  std::unique_ptr<ks::vector> storage;
  std::unique_ptr<CacheManager> cache;
  double cacheStart = kPageStart, cacheEnd = kPageEnd;
  std::set<std::string> mainBoxes;
  std::set<std::string> disabled;
  int redrawGuards = 0;

 private:
  int page_;
};

inline const ChartSeries* Titled(const TChart& chart, const std::string& title) {
  for (int i = 0; i < chart.SeriesCount(); ++i)
    if (chart.Series(i)->Title == title) return chart.Series(i);
  return nullptr;
}

}  // namespace ks::charts::testing
