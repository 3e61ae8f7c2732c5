// The Power Harmonics page: dispatcher box states, the spectrum, the time
// evolution and the phase angles, asserted on the chart kit's model.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/charts/panel_tables.h"
#include "app/charts/power_harmonics_page.h"
#include "tests/charts/power_pages_fake.h"

namespace ks::charts {
namespace {

using testing::kMinute;
using testing::kWindowEnd;
using testing::kWindowStart;
using testing::Titled;

// Checks the Power Harmonics fillers by building a small in-memory measurement, ticking page boxes
// by name, running one fill and reading the chart's series back. The host's box callbacks write
// into the view's own sets of ticked and disabled names, so a test can see what a fill did to the
// boxes as well as what it drew. The ticked view box (histogram, time evolution or phase angle)
// decides which drawing a fill makes. Records and ticks must be in place before the fill, and the
// ticks a fill leaves behind carry over to the next one on the same view.
struct HarmonicsView : testing::FakeTrendView {
  HarmonicsView() : FakeTrendView(kPagePowerHarmonics) {}
  // Gives every order of every table a background of 1.0, then overwrites one order in table 0, so
  // the given values show on channel 0 only. The index is not checked: order must lie below
  // orders, which with the default of 51 means 0 to 50.
  void AddWHarm(double t, int order, float avg, float max, float min, uint32_t orders = 51) {
    WHarm r;
    r.timeStamp = t;
    r.mask = 0x0F;
    for (auto& table : r.harmonics) {
      table.resize(orders);
      for (uint32_t n = 0; n < orders; ++n) table[n] = ArmMaxMedMin{{1.0f, 10.0f}, {1.0f, 10.0f}, {1.0f, 10.0f}};
    }
    // The initialiser runs max, average, min, while the parameters run average, max, min; keep the
    // swap when editing either side.
    r.harmonics[0][static_cast<size_t>(order)] = ArmMaxMedMin{{max, 0.0f}, {avg, 30.0f}, {min, 0.0f}};
    Add(r);
  }
  // Hides the base class's Host rather than overriding it, so it must be called on a HarmonicsView
  // to get the box callbacks. The callbacks capture this, so the view has to outlive the host.
  TrendPageHost Host() {
    TrendPageHost h = FakeTrendView::Host();
    h.setBoxEnabled = [this](std::string_view n, bool on) {
      if (on)
        disabled.erase(std::string(n));
      else
        disabled.insert(std::string(n));
    };
    // Counts each click before applying it, which lets a test tell how many boxes the fill changed
    // through their handlers.
    h.clickBox = [this](std::string_view n, bool on) {
      ++clicks;
      SetPageBoxChecked(n, on);
    };
    return h;
  }
  void Fill(int channel = 0) {
    FillPowerHarmonicsCharts(*this, Host(), &Chart(channel), channel, kWindowStart, kWindowEnd, true);
  }
  int clicks = 0;
};

// Two records are folded into one bar: the averages 2 and 4 give 3, the minimum is the lower of
// 1.5 and 3, and the maximum is the higher of 2.5 and 5.
TEST(FillPowerHarmonicsSpectrum, OrderThreeAveragesAndExtremesOfTwoRecords) {
  HarmonicsView v;
  v.AddWHarm(kWindowStart + kMinute, 3, 2.0f, 2.5f, 1.5f);
  v.AddWHarm(kWindowStart + 2 * kMinute, 3, 4.0f, 5.0f, 3.0f);
  v.checked = {"ArmWHistogram", "ArmW3"};
  v.Fill();
  TChart& c = v.Chart(0);
  ASSERT_EQ(c.SeriesCount(), 3);
  const ChartSeries& bars = *c.Series(0);
  const ChartSeries& mins = *c.Series(1);
  const ChartSeries& maxs = *c.Series(2);
  EXPECT_EQ(bars.Title, "Avg");
  ASSERT_EQ(bars.Count(), 1);
  EXPECT_EQ(bars.XValue(0), 5.0);
  EXPECT_EQ(bars.Label(0), "3");
  EXPECT_DOUBLE_EQ(bars.YValue(0), 3.0);
  EXPECT_EQ(bars.ValueColor(0), TColor(0xFF0000));
  EXPECT_DOUBLE_EQ(mins.YValue(0), 1.5);
  EXPECT_EQ(mins.ValueColor(0), TColor(0x008000));
  EXPECT_DOUBLE_EQ(maxs.YValue(0), 5.0);
  EXPECT_EQ(maxs.ValueColor(0), TColor(0x0000FF));
  EXPECT_EQ(c.LeftAxis().Title.Caption, "%H1 L1N (%)");
  EXPECT_FALSE(c.Legend.Visible);
}

// One NaN average among two records is enough to void the order: the valid 2.0 does not survive as
// the mean. The extremes of both records are finite, yet their points turn silver as well.
TEST(FillPowerHarmonicsSpectrum, NaNOrderIsZeroAndSilver) {
  HarmonicsView v;
  v.AddWHarm(kWindowStart + kMinute, 3, 2.0f, 2.5f, 1.5f);
  v.AddWHarm(kWindowStart + 2 * kMinute, 3, std::numeric_limits<float>::quiet_NaN(), 5.0f, 3.0f);
  v.checked = {"ArmWHistogram", "ArmW3"};
  v.Fill();
  for (int s = 0; s < 3; ++s) EXPECT_EQ(v.Chart(0).Series(s)->ValueColor(0), TColor(0xC0C0C0)) << s;
  EXPECT_DOUBLE_EQ(v.Chart(0).Series(0)->YValue(0), 0.0);
}

// The rest box covers the orders above 11, the last one with a box of its own. In this mode they
// end at 25 although the record holds 51 entries, so 25 down to 12 makes 14 bars.
TEST(FillPowerHarmonicsSpectrum, MonitorModeRestRunsFromTwentyFiveDown) {
  HarmonicsView v;
  v.config.appMode = kAppMonitor;
  v.AddWHarm(kWindowStart + kMinute, 3, 2.0f, 2.5f, 1.5f);
  v.checked = {"ArmWHistogram", "ArmWRest"};
  v.Fill();
  const ChartSeries& bars = *v.Chart(0).Series(0);
  ASSERT_EQ(bars.Count(), 14);
  EXPECT_EQ(bars.Label(0), "25");
  EXPECT_EQ(bars.Label(13), "12");
}

// The view box is ticked but no quantity is. The fill has to tick order 3 before it collects what
// to draw, or the first chart would stay empty until a second fill.
TEST(FillPowerHarmonicsSpectrum, NothingTickedDrawsOrderThreeInTheSameFill) {
  HarmonicsView v;
  v.AddWHarm(kWindowStart + kMinute, 3, 2.0f, 2.5f, 1.5f);
  v.checked = {"ArmWHistogram"};
  v.Fill();
  EXPECT_TRUE(v.PageBoxChecked("ArmW3"));
  ASSERT_EQ(v.Chart(0).SeriesCount(), 3);
  EXPECT_EQ(v.Chart(0).Series(0)->Label(0), "3");
}

// The histogram's bars and markers follow the Power Harmonics page's own
// series switches; the Power page's switches play no part.
TEST(FillPowerHarmonicsSpectrum, HistogramFollowedThePowerPagesSeriesSwitches) {
  // The rows below show the order of the switches: the first is the maximum, the second the
  // average and the third the minimum. The fourth stays false throughout.
  const SeriesSwitches on{true, true, true, false};
  struct Case {
    const char* name;
    SeriesSwitches power, page;
    bool avg, min, max;  // series 0 (bars), 1 (Min), 2 (Max) active
  } cases[] = {
      {"PageMaxOff", on, {false, true, true, false}, true, true, false},
      {"PageAvgOff", on, {true, false, true, false}, false, true, true},
      {"PageMinOff", on, {true, true, false, false}, true, false, true},
      {"PowerAllOff", {false, false, false, false}, on, true, true, true},
  };
  for (const Case& k : cases) {
    HarmonicsView v;
    v.AddWHarm(kWindowStart + kMinute, 3, 2.0f, 2.5f, 1.5f);
    v.checked = {"ArmWHistogram", "ArmW3"};
    // The switches are set on a local host and the filler is called directly, because Fill builds
    // a fresh host each time and would lose them.
    TrendPageHost host = v.Host();
    host.series.power = k.power;
    host.powerHarmonics = k.page;
    FillPowerHarmonicsCharts(v, host, &v.Chart(0), 0, kWindowStart, kWindowEnd, true);
    TChart& c = v.Chart(0);
    // A switched-off series is still created and merely inactive, so the count stays at three and
    // the indices below keep their meaning.
    ASSERT_EQ(c.SeriesCount(), 3) << k.name;
    EXPECT_EQ(c.Series(0)->Active, k.avg) << k.name;
    EXPECT_EQ(c.Series(1)->Active, k.min) << k.name;
    EXPECT_EQ(c.Series(2)->Active, k.max) << k.name;
  }
}

// Boxes that do not apply to phase angles are unticked and disabled, while order 5 stays and is
// drawn. Going back to another view enables them but does not restore their ticks.
TEST(FillPowerHarmonicsCharts, PhaseAngleViewRetiresThdKFactorAndOrderZero) {
  HarmonicsView v;
  v.AddWHarm(kWindowStart + kMinute, 3, 2.0f, 2.5f, 1.5f);
  v.AddMedida(code::THDW, kWindowStart + kMinute, 0x0F, 4.0f);
  v.AddMedida(code::KFactorW, kWindowStart + kMinute, 0x0F, 1.0f);
  v.checked = {"ArmWPhaseAngle", "ArmWTHD", "CheckKFactorW", "ArmW0", "ArmW5"};
  v.Fill();
  for (const char* box : {"ArmWTHD", "CheckKFactorW", "ArmW0"}) {
    EXPECT_FALSE(v.PageBoxChecked(box)) << box;
    EXPECT_TRUE(v.disabled.count(box)) << box;
  }
  EXPECT_EQ(v.clicks, 3);  // the changes ran their handlers
  TChart& c = v.Chart(0);
  ASSERT_NE(Titled(c, "Order 5"), nullptr);
  EXPECT_EQ(c.LeftAxis().Title.Caption, "L1N (°)");
  EXPECT_NE(Titled(c, "auxFaseW"), nullptr);
  // Back in the time evolution, the boxes are enabled again, unticked.
  v.checked = {"ArmWTimeEvol", "ArmW5"};
  v.Fill();
  for (const char* box : {"ArmWTHD", "CheckKFactorW", "ArmW0"}) {
    EXPECT_FALSE(v.disabled.count(box)) << box;
    EXPECT_FALSE(v.PageBoxChecked(box)) << box;
  }
}

TEST(FillPowerHarmonicsTimeEvolution, ThdThenOrderLinesThenTheAuxiliarySeries) {
  HarmonicsView v;
  v.AddMedida(code::THDW, kWindowStart + kMinute, 0x0F, 4.0f);
  v.AddWHarm(kWindowStart + kMinute, 2, 7.0f, 7.0f, 7.0f);
  v.checked = {"ArmWTimeEvol", "ArmWTHD", "ArmW2", "ArmW3"};
  v.Fill();
  TChart& c = v.Chart(0);
  ASSERT_EQ(c.SeriesCount(), 4);
  EXPECT_EQ(c.Series(0)->Title, "THD");
  EXPECT_EQ(c.Series(1)->Title, "Order 2");
  EXPECT_EQ(c.Series(2)->Title, "Order 3");
  EXPECT_EQ(c.Series(3)->Title, "auxTimeEvol");
  // Orders 2 and 3 share one colour here, so the pen width is what tells their lines apart.
  EXPECT_EQ(c.Series(1)->Pen.Width, 1);
  EXPECT_EQ(c.Series(2)->Pen.Width, 2);
  EXPECT_EQ(c.Series(1)->SeriesColor, TColor(0xFF0000));
  EXPECT_EQ(c.Series(2)->SeriesColor, TColor(0xFF0000));
  ASSERT_EQ(c.Series(1)->Count(), 1);
  EXPECT_DOUBLE_EQ(c.Series(1)->YValue(0), 7.0);
  ASSERT_EQ(c.Series(0)->Count(), 1);
  EXPECT_DOUBLE_EQ(c.Series(0)->YValue(0), 4.0);
  EXPECT_EQ(PowerOrderColour(50, false), TColor(0xFFFF00));
}

// Nothing ticked: the automatic order is drawn by the fill that ticks it,
// so the first chart of a visit has its line too.
TEST(FillPowerHarmonicsTimeViews, AutomaticOrderTickIsDrawnByTheFillThatTicksIt) {
  // The automatic order depends on the view: 3 in the time evolution, 1 in the phase angles. Each
  // case puts its 7.0 at the order it expects to be ticked.
  struct Case {
    const char* view;
    int order;
    const char* box;
    const char* line;
  } cases[] = {
      {"ArmWTimeEvol", 3, "ArmW3", "Order 3"},
      {"ArmWPhaseAngle", 1, "ArmW1", "Order 1"},
  };
  for (const Case& k : cases) {
    HarmonicsView v;
    v.AddWHarm(kWindowStart + kMinute, k.order, 7.0f, 7.0f, 7.0f);
    v.checked = {k.view};
    v.Fill();
    EXPECT_TRUE(v.PageBoxChecked(k.box)) << k.view;
    const ChartSeries* line = Titled(v.Chart(0), k.line);
    ASSERT_NE(line, nullptr) << k.view;
    EXPECT_EQ(line->Count(), 1) << k.view;
  }
}

// FirstIndexFrom and LastIndexUntil answer 0 for "none": a window after
// every item must not walk item 0, nor a window before them the whole store.
TEST(FillPowerHarmonicsTimeEvolution, EmptyWindowDoesNotPullInItemZeroOrTheWholeStore) {
  HarmonicsView v;
  v.AddMedida(code::THDW, kWindowStart - 2 * kMinute, 0x0F, 4.0f);
  v.AddMedida(code::THDW, kWindowStart - kMinute, 0x0F, 5.0f);
  v.checked = {"ArmWTimeEvol", "ArmWTHD"};
  v.Fill();
  // The THD series is created even when the window holds no record; it is just empty. This check
  // must come first because the next line dereferences the result.
  ASSERT_NE(Titled(v.Chart(0), "THD"), nullptr);
  EXPECT_EQ(Titled(v.Chart(0), "THD")->Count(), 0);

  // A second view keeps the earlier records out, so its store holds only items after the window.
  HarmonicsView w;
  w.AddMedida(code::THDW, kWindowEnd + kMinute, 0x0F, 4.0f);
  w.AddMedida(code::THDW, kWindowEnd + 2 * kMinute, 0x0F, 5.0f);
  w.checked = {"ArmWTimeEvol", "ArmWTHD"};
  w.Fill();
  EXPECT_EQ(Titled(w.Chart(0), "THD")->Count(), 0);
}

// A THD record whose mask holds no channel up to the chart's has no slot.
TEST(FillPowerHarmonicsSpectrum, ThdRecordWithoutASlotForTheChannelIsSkipped) {
  HarmonicsView v;
  // For channel 0 only bit 0 counts, and 0x04 does not have it. Had this 9.0 been taken in, the
  // average would be 6 and the maximum 9 instead of 3 and 3.
  v.AddMedida(code::THDW, kWindowStart + kMinute, 0x04, 9.0f);  // channel 2 only
  v.AddMedida(code::THDW, kWindowStart + kMinute, 0x0F, 3.0f);
  v.checked = {"ArmWHistogram", "ArmWTHD"};
  v.disabled = {"ArmW0", "ArmW1", "ArmW2", "ArmW3",  "ArmW4",  "ArmW5",   "ArmW6",
                "ArmW7", "ArmW8", "ArmW9", "ArmW10", "ArmW11", "ArmWRest"};
  // Calls the spectrum filler itself, so whatever the dispatcher does to the boxes plays no part
  // here.
  FillPowerHarmonicsSpectrum(v, v.Host(), &v.Chart(0), 0, kWindowStart, kWindowEnd, false);
  ASSERT_EQ(v.Chart(0).SeriesCount(), 3);
  EXPECT_DOUBLE_EQ(v.Chart(0).Series(0)->YValue(0), 3.0);
  EXPECT_DOUBLE_EQ(v.Chart(0).Series(2)->YValue(0), 3.0);
}

}  // namespace
}  // namespace ks::charts
