// A view of one small in-memory measurement for the chart page fillers: its
// records and counters, window, cache and page boxes, over the panel fakes.
// The page fakes add the host their fillers take.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "app/charts/filler_view.h"
#include "app/model/record_bits.h"
#include "tests/charts/panel_fakes.h"
#include "tests/container/container_fixture.h"

namespace ks::charts::testing {

inline constexpr double kFakeWindowStart = 46000.0;
inline constexpr double kFakeWindowEnd = 46000.25;

// What differs from one page's fake to the next.
struct FakeFillerSetup {
  int page = 0;
  char tipo = '5';
  int colours = kPanelColours;  // panel colours set to 0x100 + entry
  int32_t appMode = -1;         // -1 leaves the configuration's default
  bool activatePage = false;
};

class FakeFillerView : public FakeView, public FillerView {
 public:
  explicit FakeFillerView(const FakeFillerSetup& setup) : page_(setup.page) {
    test::UseBuiltLibrary();
    storage = std::make_unique<ks::vector>();
    storage->SetOwnerDeviceType(test::kMemoryOwner);
    GraficosPanel& p = Panel();
    for (int k = 0; k < kPanelCharts; ++k) {
      p.CreatePanelChart(k, Sheet(setup.page));
      p.exists[k] = p.shown[k] = true;
    }
    for (int e = 0; e < setup.colours; ++e) p.colours[e] = static_cast<TColor>(0x100 + e);
    config.Tipo = setup.tipo;
    config.NomFa = 'E';
    if (setup.appMode >= 0) config.appMode = setup.appMode;
    if (setup.activatePage) activePage = setup.page;
  }

  // Appends a record and counts it as the view's load does.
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
  void AddDipOrSwell(uint8_t code, double t, uint8_t phase, float level) {
    Dip d;
    d.type = code;
    d.timeStamp = t;
    d.phase = phase;
    d.level = level;
    d.duration = 0.001;
    Add(d);
  }
  void AddInterruptionOf(double t, uint8_t phase, double duration, uint8_t mask) {
    Interrupcion r;
    r.timeStamp = t;
    r.mask = mask;
    r.phase = phase;
    r.duration = duration;
    Add(r);
  }

  GraficosPanel& Panel() { return *FakeView::PanelOfPage(page_); }
  TChart& Chart(int k) { return *Panel().charts[k]; }

  // FillerView
  const RecordCountTable& Counters() const override { return counts; }
  int32_t InrushCount() const override { return 0; }
  const Configuration& MeasurementConfig() const override { return config; }
  const ks::vector& Store() const override { return *storage; }
  double ViewWindowStart() const override { return kFakeWindowStart; }
  double ViewWindowEnd() const override { return kFakeWindowEnd; }
  CacheManager* CurrentCache() override {
    if (!cache) cache = std::make_unique<CacheManager>(cacheStart, cacheEnd, storage.get());
    return cache.get();
  }
  GraficosPanel* PanelOfPage(int page) override { return FakeView::PanelOfPage(page); }
  bool PageBoxChecked(std::string_view name) const override { return checked.count(std::string(name)) > 0; }
  bool PageBoxEnabled(std::string_view name) const override { return disabled.count(std::string(name)) == 0; }
  // A tick while the page's click handlers are off counts as a quiet one.
  void SetPageBoxChecked(std::string_view name, bool on) override {
    if (!clicksEnabled) ++quietTicks;
    if (on)
      checked.insert(std::string(name));
    else
      checked.erase(std::string(name));
  }

  RecordCountTable counts;
  std::unique_ptr<ks::vector> storage;
  std::unique_ptr<CacheManager> cache;
  double cacheStart = kFakeWindowStart, cacheEnd = kFakeWindowEnd;
  std::set<std::string> disabled;
  bool clicksEnabled = true;
  int quietTicks = 0;

 private:
  int page_;
};

inline const ChartSeries* Titled(const TChart& chart, const std::string& title) {
  for (int i = 0; i < chart.SeriesCount(); ++i)
    if (chart.Series(i)->Title == title) return chart.Series(i);
  return nullptr;
}
inline int CountTitled(const TChart& chart, const std::string& title) {
  int n = 0;
  for (int i = 0; i < chart.SeriesCount(); ++i) n += chart.Series(i)->Title == title ? 1 : 0;
  return n;
}

}  // namespace ks::charts::testing
