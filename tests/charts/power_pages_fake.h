// A view of one small in-memory measurement for the power-analysis pages'
// fillers: records, counters, window, cache, page boxes and the main
// window's popup items.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "app/charts/trend_page_host.h"
#include "app/model/record_bits.h"
#include "tests/charts/panel_fakes.h"
#include "tests/container/container_fixture.h"

namespace ks::charts::testing {

inline constexpr double kMinute = 1.0 / 1440.0;
inline constexpr double kWindowStart = 46000.0;
inline constexpr double kWindowEnd = 46000.25;

class FakeTrendView : public FakeView, public FillerView {
 public:
  explicit FakeTrendView(int page) : page_(page) {
    test::UseBuiltLibrary();
    storage = std::make_unique<ks::vector>();
    storage->SetOwnerDeviceType(test::kMemoryOwner);
    GraficosPanel& p = Panel();
    for (int k = 0; k < kPanelCharts; ++k) {
      p.CreatePanelChart(k, Sheet(page));
      p.exists[k] = p.shown[k] = true;
    }
    for (int e = 0; e < 18; ++e) p.colours[e] = static_cast<TColor>(0x100 + e);
    config.Tipo = '5';
    config.NomFa = 'E';
    config.recordingInterval = kMinute;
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
  void AddDipOrSwell(uint8_t code, double t, uint8_t phase, float level) {
    Dip d;
    d.type = code;
    d.timeStamp = t;
    d.phase = phase;
    d.level = level;
    d.duration = 0.001;
    Add(d);
  }
  void AddInterruption(double t, uint8_t phase) {
    Interrupcion r;
    r.timeStamp = t;
    r.phase = phase;
    r.duration = 0.01;
    Add(r);
  }
  void SetExponent(int row, int exponent) {
    for (int k = 0; k < kPanelCharts; ++k) Panel().unitExponent[row][k] = exponent;
  }

  GraficosPanel& Panel() { return *FakeView::PanelOfPage(page_); }
  TChart& Chart(int k) { return *Panel().charts[k]; }

  // FillerView
  const RecordCountTable& Counters() const override { return counts; }
  int32_t InrushCount() const override { return 0; }
  const Configuration& MeasurementConfig() const override { return config; }
  const ks::vector& Store() const override { return *storage; }
  double ViewWindowStart() const override { return kWindowStart; }
  double ViewWindowEnd() const override { return kWindowEnd; }
  CacheManager* CurrentCache() override {
    if (!cache) cache = std::make_unique<CacheManager>(kWindowStart, kWindowEnd, storage.get());
    return cache.get();
  }
  GraficosPanel* PanelOfPage(int page) override { return FakeView::PanelOfPage(page); }
  bool PageBoxChecked(std::string_view name) const override { return checked.count(std::string(name)) > 0; }
  bool PageBoxEnabled(std::string_view name) const override { return disabled.count(std::string(name)) == 0; }
  void SetPageBoxChecked(std::string_view name, bool on) override {
    if (!clicksEnabled) ++quietTicks;
    if (on)
      checked.insert(std::string(name));
    else
      checked.erase(std::string(name));
  }

  TrendPageHost Host() {
    TrendPageHost h;
    h.series.firstItemTime = kWindowStart;
    h.series.lastItemTime = kWindowEnd;
    h.series.storeTime = kWindowStart;
    h.setClicksEnabled = [this](bool on) { clicksEnabled = on; };
    h.enableMenuItem = [this](std::string_view n, bool on) { menu[std::string(n)] = on; };
    h.panelView = this;
    h.energyInterval = 15 * kMinute;
    h.lossInterval = 15 * kMinute;
    return h;
  }

  RecordCountTable counts;
  std::unique_ptr<ks::vector> storage;
  std::unique_ptr<CacheManager> cache;
  std::set<std::string> disabled;
  std::map<std::string, bool> menu;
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
