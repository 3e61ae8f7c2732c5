// The chart page fillers' fake view of a monitor measurement, with the main
// window's channel boxes beside it and the host the Voltage and Current
// filler takes.
#pragma once

#include <set>
#include <string>

#include "app/charts/volts_amps_page.h"
#include "tests/charts/filler_view_fake.h"

namespace ks::charts::testing {

inline constexpr double kPageStart = kFakeWindowStart;
inline constexpr double kPageEnd = kFakeWindowEnd;

class FakePageView : public FakeFillerView {
 public:
  explicit FakePageView(int page)
      : FakeFillerView({.page = page, .tipo = '4', .appMode = kAppMonitor, .activatePage = true}) {}

  void AddInterruption(double t, uint8_t phase) { AddInterruptionOf(t, phase, 60.0 / 86400.0, 0x01); }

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

  std::set<std::string> mainBoxes;
  int redrawGuards = 0;
};

}  // namespace ks::charts::testing
