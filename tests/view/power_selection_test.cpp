// The Power page's totals-only selections and the phase charts they hide,
// against a fake view whose boxes are a set of ticked names.
#include "app/view/power_selection.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace ks::view {
namespace {

// Checks when the Power page hides its phase charts. Each case puts a mode in config.pm and a set
// of names in ticked, and the selection functions read both back through the FillerView interface.
// The remaining members return fixed values, because the selection is meant to depend on the mode
// and the boxes alone.
class Boxes : public charts::FillerView {
 public:
  const charts::RecordCountTable& Counters() const override { return counts; }
  int32_t InrushCount() const override { return 0; }
  const Configuration& MeasurementConfig() const override { return config; }
  // There are no records to return a reference to, so a selection that began to read them would
  // abort the test run here.
  const ks::vector& Store() const override { std::abort(); }
  double ViewWindowStart() const override { return 0; }
  double ViewWindowEnd() const override { return 0; }
  charts::CacheManager* CurrentCache() override { return nullptr; }
  charts::GraficosPanel* PanelOfPage(int) override { return nullptr; }
  bool PageBoxChecked(std::string_view n) const override { return ticked.count(std::string(n)) != 0; }
  bool PageBoxEnabled(std::string_view) const override { return true; }
  void SetPageBoxChecked(std::string_view n, bool on) override {
    if (on)
      ticked.insert(std::string(n));
    else
      ticked.erase(std::string(n));
  }
  charts::RecordCountTable counts;
  Configuration config;
  std::set<std::string> ticked;
};

TEST(PowerSelection, TotalsOnlyHideThePhaseChartsOfTheirMode) {
  struct Case {
    int mode;
    std::set<std::string> ticked;
    bool hidden;
  };
  // Hiding depends on mode and boxes together: CheckDPF alone hides the charts in mode 0 but not
  // in mode 1. One further box such as CheckCosPhi beside CheckPActiva keeps them, and so does an
  // empty selection.
  const Case cases[] = {
      {0, {"CheckPActiva"}, true},
      {0, {"CheckPActiva", "CheckCosPhi"}, false},
      {1, {"CheckDPF"}, false},
      {0, {"CheckDPF"}, true},
      {2, {"CheckPF", "CheckVAUnb"}, true},
      {1, {}, false},
      {0, {"CheckWin", "CheckWout"}, false},  // in neither test
      {3, {"CheckPActiva"}, false},           // no such mode
  };
  for (const Case& c : cases) {
    Boxes v;
    v.config.pm = c.mode;
    v.ticked = c.ticked;
    EXPECT_EQ(PowerChannelHidden(v, 0), c.hidden) << c.mode << " " << c.ticked.size();
    for (int ch : {0, 1, 2}) EXPECT_EQ(PowerPhaseHidden(v, ch), c.hidden) << c.mode << " " << ch;
    // Channels outside 0 to 2 are not phases and stay visible even in the cases that hide all
    // three.
    EXPECT_FALSE(PowerPhaseHidden(v, 3));
    EXPECT_FALSE(PowerPhaseHidden(v, -1));
    EXPECT_FALSE(PowerChannelHidden(v, 1));
  }
}

}  // namespace
}  // namespace ks::view
