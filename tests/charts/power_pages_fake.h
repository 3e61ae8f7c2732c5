// The power-analysis pages' fake view: a small in-memory measurement, its
// page boxes and the main window's popup items, and the host their fillers
// take.
#pragma once

#include <map>
#include <string>

#include "app/charts/trend_page_host.h"
#include "tests/charts/filler_view_fake.h"

namespace ks::charts::testing {

inline constexpr double kMinute = 1.0 / 1440.0;
inline constexpr double kWindowStart = kFakeWindowStart;
inline constexpr double kWindowEnd = kFakeWindowEnd;

class FakeTrendView : public FakeFillerView {
 public:
  explicit FakeTrendView(int page) : FakeFillerView({.page = page, .tipo = '5', .colours = 18}) {
    config.recordingInterval = kMinute;
  }

  void AddInterruption(double t, uint8_t phase) { AddInterruptionOf(t, phase, 0.01, 0); }
  void SetExponent(int row, int exponent) {
    for (int k = 0; k < kPanelCharts; ++k) Panel().unitExponent[row][k] = exponent;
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

  std::map<std::string, bool> menu;
};

}  // namespace ks::charts::testing
