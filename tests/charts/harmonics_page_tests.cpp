// The Harmonics page's dispatcher and its three views, asserted on the chart
// kit's model of a small in-memory measurement.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "app/charts/harmonics_page.h"
#include "app/model/record_bits.h"
#include "tests/charts/page_fake.h"

namespace ks::charts {
namespace {

// Times are day numbers, so kEnd is six hours after kStart. The records of these tests lie 0.01 to
// 0.10 days after kStart, inside that window, and a record a test wants left out needs a narrower
// interval.
constexpr double kStart = 46000.0;
constexpr double kEnd = 46000.25;

// The shared page fake on the Harmonics page, on a '5' instrument without an
// application mode.
class FakeHarmonicsView : public testing::FakePageView {
 public:
  FakeHarmonicsView() : FakePageView(kPageHarmonics) {
    config.Tipo = '5';
    // This mode sets how far the remaining orders run: up to 50 here, but up to 25 under
    // kAppMonitor, as the short-table test counts.
    config.appMode = kAppNotSet;
    // With 0 the left axis is titled in percent of H1. Tests of the RMS mode, which splits the
    // series between the left and right axes, set 2 before filling.
    config.Armon = 0;
  }

  // Order k of every table holds k + value (phase 10 k), `orders` elements.
  void AddHarm(uint8_t code, double t, float value, uint32_t orders = 51) {
    VHarm h;
    h.type = code;
    h.timeStamp = t;
    // The low four bits serve current records too: the phase-angle test adds an AHarm record
    // through here and expects its point on chart 4. Medida records differ, as their current
    // channels sit in bits 4 to 7.
    h.mask = 0x0F;
    for (auto& table : h.harmonics) {
      table.resize(orders);
      for (size_t k = 0; k < 51; ++k)
        table[k].max = table[k].avg = table[k].min = {static_cast<float>(k) + value, 10.0f * static_cast<float>(k)};
    }
    Add(h);
  }

  // Builds the callbacks the page code uses to reach its window, each writing into this fake so
  // that a test can read the effect back. The lambdas hold `this`, so a host must not outlive its
  // fake. The helpers below build a new one for each call.
  HarmonicsHost Host() {
    HarmonicsHost h;
    h.series.firstItemTime = kStart;
    h.series.lastItemTime = kStart + 0.5;
    h.series.storeTime = kStart;
    // Counts switching on as +1 and off as -1, so a fill that restores redrawing after suspending
    // it leaves the counter at 0.
    h.setRedrawAllowed = [this](bool on) { redrawGuards += on ? 1 : -1; };
    // Only disabled names are stored, so a box that was not touched counts as enabled.
    h.setBoxEnabled = [this](std::string_view n, bool on) {
      if (on)
        disabled.erase(std::string(n));
      else
        disabled.insert(std::string(n));
    };
    // Read when the host is built, so a test has to change loadCurrent before it calls a fill
    // helper.
    h.loadCurrentText = loadCurrent;
    h.harmonicsPageActive = true;
    h.setZoomCommands = [this](bool histogram) { zoomOff = histogram; };
    h.setScrollBar = [this](bool histogram) { scrollBarHidden = histogram; };
    h.panelView = this;
    return h;
  }
  // Goes through the dispatcher, which picks the view from the ticked boxes and also corrects the
  // toolbar. The two helpers below call their view directly, so they need no view box ticked and
  // skip those corrections.
  void Dispatch(int channel) { FillHarmonicsCharts(*this, Host(), &Chart(channel), channel, kStart, kEnd, true); }
  void TimeEvolution(int channel) {
    FillHarmonicsTimeEvolution(*this, Host(), &Chart(channel), channel, kStart, kEnd, true);
  }
  // The interval can be narrowed to less than the default window, as a report does.
  void Spectrum(int channel, double from = kStart, double to = kEnd) {
    FillHarmonicsSpectrum(*this, Host(), &Chart(channel), channel, from, to, true);
  }

  std::string loadCurrent = "100";
  bool zoomOff = false;
  bool scrollBarHidden = false;
};

// Keeps the chart's series order, so one comparison checks the names, their sequence and that
// nothing extra was added.
std::vector<std::string> Titles(const TChart& chart) {
  std::vector<std::string> t;
  for (int i = 0; i < chart.SeriesCount(); ++i) t.push_back(chart.Series(i)->Title);
  return t;
}

TEST(HarmonicsOrderPens, PairsShareAColourAndDifferInWidth) {
  // Colours carry blue in the high byte, so 0xFF0000 is blue. Orders 2 and 3 share it with widths
  // 1 and 2. The cases fit a cycle of 14 orders: 2 and 16 are both blue, 7 and 49 = 7 + 3 x 14
  // both green. Order 0 stands apart in black, width 2.
  struct Case {
    int order;
    TColor colour;
    int width;
  } cases[] = {{0, 0x000000, 2}, {1, 0x0000FF, 2},  {2, 0xFF0000, 1},  {3, 0xFF0000, 2},
               {7, 0x008000, 2}, {16, 0xFF0000, 1}, {49, 0x008000, 2}, {50, 0xFFFF00, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(kOrderPens[static_cast<size_t>(c.order)].colour, c.colour) << c.order;
    EXPECT_EQ(kOrderPens[static_cast<size_t>(c.order)].width, c.width) << c.order;
  }
}

TEST(SetHarmonicsAxisTitles, PhaseLabelsAndScaleModes) {
  FakeHarmonicsView v;
  // Delta wiring renames only the voltage charts: chart 1 becomes L23, while chart 5, the current
  // of the same phase, stays L2.
  v.config.Topol = 4;
  TChart chart;
  SetHarmonicsAxisTitles(v, chart, 1);
  EXPECT_EQ(chart.LeftAxis().Title.Caption, "%H1 L23 (%)");
  SetHarmonicsAxisTitles(v, chart, 5);
  EXPECT_EQ(chart.LeftAxis().Title.Caption, "%H1 L2 (%)");
  v.config.Topol = 0;
  v.config.Armon = 2;
  // A marker text. In RMS mode the left axis belongs to THD, TDD and K factor, and with none of
  // them ticked its title must be left as it was.
  chart.LeftAxis().Title.Caption = "kept";
  SetHarmonicsAxisTitles(v, chart, 0);
  EXPECT_EQ(chart.LeftAxis().Title.Caption, "kept");
  EXPECT_EQ(chart.RightAxis().Title.Caption, "RMS L1N (V)");
  // The left title joins the ticked quantities with the K factor first, whatever order the boxes
  // are listed in, and the right title takes amperes because chart 4 shows a current.
  v.checked = {"CheckKFactorA", "ArmTHD"};
  SetHarmonicsAxisTitles(v, chart, 4);
  EXPECT_EQ(chart.LeftAxis().Title.Caption, "K-Factor A, THD L1 (%)");
  EXPECT_EQ(chart.RightAxis().Title.Caption, "RMS L1 (A)");
}

// The four current charts were titled with the voltage channels' names
// ("%H1 L1N (%)" ... "%H1 NG (%)"), in every wiring and naming.
TEST(SetHarmonicsAxisTitles, RegressionCurrentChartsWereTitledWithVoltageNames) {
  struct Case {
    char nomFa;
    int topol;  // 0 wye, 4 delta
    // Indexed by channel: 0 to 3 are voltages, 4 to 7 currents. Wiring changes the first four
    // only, including the fourth, which is NG in wye and N in delta.
    const char* names[8];
  } cases[] = {{'E', 0, {"L1N", "L2N", "L3N", "NG", "L1", "L2", "L3", "N"}},
               {'E', 4, {"L12", "L23", "L31", "N", "L1", "L2", "L3", "N"}},
               {'U', 0, {"AN", "BN", "CN", "NG", "A", "B", "C", "N"}},
               {'U', 4, {"AB", "BC", "CA", "N", "A", "B", "C", "N"}}};
  for (const Case& c : cases) {
    FakeHarmonicsView v;
    v.config.NomFa = c.nomFa;
    v.config.Topol = c.topol;
    for (int channel = 0; channel < 8; ++channel) {
      // A new chart for each channel, so a caption left by the previous one cannot satisfy the
      // check.
      TChart chart;
      SetHarmonicsAxisTitles(v, chart, channel);
      EXPECT_EQ(chart.LeftAxis().Title.Caption, std::string("%H1 ") + c.names[channel] + " (%)")
          << c.nomFa << c.topol << " chart " << channel;
    }
  }
}

TEST(FillHarmonicsTimeEvolution, FixedLinesThenOrdersOnAVoltageChart) {
  FakeHarmonicsView v;
  // The masks split the records: 0x0F puts THD on the voltage charts 0 to 3, 0xF0 puts the K
  // factor on the current charts 4 to 7.
  v.AddMedida(code::THD, kStart + 0.01, 0x0F, 3.0f);
  v.AddMedida(code::KFactorA, kStart + 0.01, 0xF0, 1.5f);
  v.AddHarm(code::VHarm, kStart + 0.01, 0.5f);
  v.checked = {"ArmTimeEvol", "CheckKFactorA", "ArmTHD", "Arm3", "Arm5"};
  v.TimeEvolution(0);
  const TChart& c = v.Chart(0);
  // CheckKFactorA is ticked and a record exists, yet a voltage chart gets no K-factor line. The
  // auxiliary series comes last.
  ASSERT_EQ(Titles(c), (std::vector<std::string>{"THD", "Order 3", "Order 5", "auxTimeEvol"}));
  EXPECT_EQ(c.Series(0)->YValue(0), 3.0);
  // Order 3 holds 3 + 0.5 and order 5 holds 5 + 0.5, so a line fed from a neighbouring order would
  // show a different value.
  EXPECT_EQ(c.Series(1)->YValue(0), 3.5);
  EXPECT_EQ(c.Series(2)->YValue(0), 5.5);
  EXPECT_FALSE(c.Series(3)->ShowInLegend);
  // On a current chart the K-factor line comes first, in lime.
  v.TimeEvolution(4);
  EXPECT_EQ(v.Chart(4).Series(0)->Title, "K-Factor A");
  EXPECT_EQ(v.Chart(4).Series(0)->SeriesColor, 0x00FF00u);
  EXPECT_EQ(v.Chart(4).Series(0)->YValue(0), 1.5);
}

TEST(FillHarmonicsTimeEvolution, RmsModeSplitsTheAxesUnlessOnlyRestIsTicked) {
  struct Case {
    std::set<std::string> boxes;
    bool left, right;
    // The axis expected for the first harmonic order. Orders go to the right axis in RMS mode,
    // except when ArmRest is the only box ticked: then they use the left one and the right is
    // hidden.
    VerticalAxisChoice orderAxis;
  } cases[] = {
      {{"ArmTHD", "Arm3"}, true, true, aRightAxis},
      {{"ArmRest"}, true, false, aLeftAxis},
      {{"Arm3"}, false, true, aRightAxis},
  };
  for (const Case& cs : cases) {
    FakeHarmonicsView v;
    v.config.Armon = 2;
    v.AddMedida(code::THD, kStart + 0.01, 0x0F, 3.0f);
    v.AddHarm(code::VHarm, kStart + 0.01, 0.5f);
    v.checked = cs.boxes;
    v.TimeEvolution(0);
    const TChart& c = v.Chart(0);
    EXPECT_EQ(c.LeftAxis().Visible, cs.left);
    EXPECT_EQ(c.LeftAxis().Labels, cs.left);
    EXPECT_EQ(c.RightAxis().Visible, cs.right);
    EXPECT_EQ(c.RightAxis().Labels, cs.right);
    // A ticked THD takes series 0 and moves the first order to index 1.
    const int order = cs.boxes.count("ArmTHD") ? 1 : 0;
    EXPECT_EQ(c.Series(order)->VertAxis, cs.orderAxis);
    // A hidden right axis must also lose its title.
    if (!cs.right) {
      EXPECT_EQ(c.RightAxis().Title.Caption, "");
    }
  }
}

TEST(FillHarmonicsTimeEvolution, ShortTableInModes0And1) {
  for (int32_t mode : {kAppNotSet, kAppMonitor}) {
    FakeHarmonicsView v;
    v.config.appMode = mode;
    v.AddHarm(code::VHarm, kStart + 0.01, 0.0f, 10);
    v.checked = {"Arm3", "ArmRest"};
    v.TimeEvolution(0);
    const TChart& c = v.Chart(0);
    // Order 3, then 12..N-1, then the auxiliary series.
    const int orders = mode == kAppMonitor ? 26 : 51;
    // For 51 orders this is 1 + 39 + 1 = 41 series, for 26 orders 1 + 14 + 1 = 16. The lines are
    // created from the mode's order count, not from the length of the table.
    ASSERT_EQ(c.SeriesCount(), 1 + (orders - 12) + 1);
    EXPECT_EQ(c.Series(0)->Count(), 1);
    // The modes differ on an order beyond the table's end: monitor mode still adds a point, the
    // unset mode leaves the line empty.
    EXPECT_EQ(c.Series(1)->Count(), mode == kAppMonitor ? 1 : 0) << "order 12 of a 10-element table";
    EXPECT_EQ(c.Series(c.SeriesCount() - 2)->Title, "Order " + std::to_string(orders - 1));
  }
}

// A THD, TDD or K-factor record whose mask lacks the chart's channel used to
// read slot -1 or another channel's value; it now adds nothing.
TEST(FillHarmonicsTimeEvolution, RecordLackingTheChannelAddsNoPoint) {
  FakeHarmonicsView v;
  // Each mask names one channel: 0x01 is chart 0 and 0x10 is chart 4. The neighbouring charts 1
  // and 5 would need 0x02 and 0x20.
  v.AddMedida(code::THD, kStart + 0.01, 0x01, 3.0f);
  v.AddMedida(code::TDD, kStart + 0.01, 0x10, 2.0f);
  v.AddMedida(code::KFactorA, kStart + 0.01, 0x10, 1.5f);
  v.checked = {"ArmTHD", "ArmTDD", "CheckKFactorA"};
  v.TimeEvolution(1);
  // Two fixed lines here but three on chart 5, because the K-factor line exists only on current
  // charts. The lines themselves are still created, without points.
  for (int s = 0; s < 2; ++s) EXPECT_EQ(v.Chart(1).Series(s)->Count(), 0) << s;
  v.TimeEvolution(5);
  for (int s = 0; s < 3; ++s) EXPECT_EQ(v.Chart(5).Series(s)->Count(), 0) << s;
  // The counter-check: the same THD record does give a point on chart 0, so the zero counts above
  // come from the mask. THD is at index 1 because the ticked TDD precedes it.
  v.TimeEvolution(0);
  EXPECT_EQ(v.Chart(0).Series(1)->Count(), 1);  // THD on its own channel
}

TEST(FillHarmonicsSpectrum, GroupsBarsAndNullPointsInRmsMode) {
  FakeHarmonicsView v;
  v.config.Armon = 2;
  v.AddMedida(code::THD, kStart + 0.01, 0x0F, 3.0f);
  v.AddHarm(code::VHarm, kStart + 0.01, 1.0f);
  v.AddHarm(code::VHarm, kStart + 0.02, 3.0f);
  v.checked = {"ArmHistogram", "ArmTHD", "Arm3", "Arm5"};
  v.Spectrum(0);
  const TChart& c = v.Chart(0);
  // Two groups of three, left axis then right, each holding average, minimum and maximum. Series 0
  // and 3 are therefore the average bars.
  ASSERT_EQ(c.SeriesCount(), 6);
  const auto* leftAvg = dynamic_cast<const BarSeries*>(c.Series(0));
  const auto* rightAvg = dynamic_cast<const BarSeries*>(c.Series(3));
  ASSERT_TRUE(leftAvg && rightAvg);
  // Both groups use the same x positions, so opposite offsets set their bars side by side instead
  // of on top of each other.
  EXPECT_EQ(leftAvg->OffsetPercent, 50);
  EXPECT_EQ(rightAvg->OffsetPercent, -50);
  EXPECT_EQ(rightAvg->VertAxis, aRightAxis);
  // THD at x 2 on the left, a null point on the right; orders at 3 + k.
  ASSERT_EQ(leftAvg->Count(), 3);
  EXPECT_EQ(leftAvg->XValue(0), 2.0);
  EXPECT_EQ(leftAvg->YValue(0), 3.0);
  // Each group holds an entry for all three positions, null where the value belongs to the other
  // axis. This keeps index 1 meaning order 3 in both groups.
  EXPECT_TRUE(leftAvg->IsNull(1));
  ASSERT_EQ(rightAvg->Count(), 3);
  EXPECT_TRUE(rightAvg->IsNull(0));
  EXPECT_EQ(rightAvg->XValue(1), 6.0);
  EXPECT_EQ(rightAvg->YValue(1), 5.0);  // (4 + 6) / 2
  EXPECT_EQ(rightAvg->ValueColor(1), 0xFF8000u);
  EXPECT_EQ(c.Series(4)->YValue(1), 4.0);  // minimum
  EXPECT_EQ(c.Series(5)->YValue(1), 6.0);  // maximum
  EXPECT_EQ(rightAvg->Label(1), "3");
  // The x positions 2, 6 and 8 are not order numbers, so the axis has to print the texts supplied
  // with them.
  EXPECT_EQ(c.BottomAxis().LabelStyle, talText);
  EXPECT_EQ(c.BottomAxis().TextLabels,
            (std::vector<std::pair<double, std::string>>{{2.0, "THD"}, {6.0, "3"}, {8.0, "5"}}));
}

TEST(FillHarmonicsSpectrum, EmptyTableZeroesTheExtremesAndNaNGivesASilverBar) {
  FakeHarmonicsView v;
  v.AddHarm(code::VHarm, kStart + 0.01, 2.0f);
  v.AddHarm(code::VHarm, kStart + 0.02, 2.0f, 0);
  VHarm nan;
  nan.type = code::VHarm;
  nan.timeStamp = kStart + 0.03;
  nan.mask = 0x0F;
  for (auto& table : nan.harmonics) {
    table.resize(51);
    // Only order 5 is NaN. Order 3 of the same record is 1 and must still enter its average.
    for (size_t k = 0; k < 51; ++k) table[k].avg.real = k == 5 ? NAN : 1.0f;
  }
  v.Add(nan);
  v.checked = {"ArmHistogram", "Arm3", "Arm5"};
  v.Spectrum(0);
  const TChart& c = v.Chart(0);
  ASSERT_EQ(c.SeriesCount(), 3);
  // Order 3: (5 + 1) over three records; the empty table set its extremes to
  // 0 and still counts.
  EXPECT_DOUBLE_EQ(c.Series(0)->YValue(0), 2.0);
  // The order of the records matters. The first gives 5, the empty one resets both extremes to 0,
  // and the last one's 1 then raises the maximum to 1 while the minimum stays 0. Without the reset
  // they would be 1 and 5.
  EXPECT_EQ(c.Series(1)->YValue(0), 0.0);
  EXPECT_EQ(c.Series(2)->YValue(0), 1.0);
  EXPECT_EQ(c.Series(0)->ValueColor(0), 0xFF0000u);
  // Order 5: a NaN average is a silver bar at 0.
  EXPECT_EQ(c.Series(0)->YValue(1), 0.0);
  EXPECT_EQ(c.Series(0)->ValueColor(1), 0xC0C0C0u);
  // The markers turn silver along with the bar. The first record's valid 7 for order 5 does not
  // rescue the average: one NaN record is enough.
  EXPECT_EQ(c.Series(1)->ValueColor(1), 0xC0C0C0u);
  EXPECT_EQ(c.Series(2)->ValueColor(1), 0xC0C0C0u);
}

// The histogram averaged every cached record, so a report interval inside the
// view's window drew the whole window; it now keeps to [start, end].
TEST(FillHarmonicsSpectrum, ReportIntervalInsideTheWindowAveragesOnlyItsRecords) {
  FakeHarmonicsView v;
  v.AddHarm(code::VHarm, kStart + 0.01, 1.0f);
  v.AddHarm(code::VHarm, kStart + 0.10, 5.0f);
  v.checked = {"Arm3"};
  v.Spectrum(0, kStart + 0.05, kEnd);
  // Order 3 is 4 in the first record and 8 in the second. The interval starts after the first, so
  // the average is 8 alone, and the full window below gives (4 + 8) / 2 = 6.
  EXPECT_EQ(v.Chart(0).Series(0)->YValue(0), 8.0);
  // Fills the same chart again, so finding 6 at index 0 also requires the earlier fill's series to
  // be gone.
  v.Spectrum(0);
  EXPECT_EQ(v.Chart(0).Series(0)->YValue(0), 6.0);
}

// The histogram took the THD records of 72 and 113..123 without testing the
// channel bit, so a record of L1 alone fed the L2 chart from another slot.
TEST(FillHarmonicsSpectrum, ThdRecordLackingTheChannelAddsNothing) {
  FakeHarmonicsView v;
  v.AddMedida(code::THD, kStart + 0.01, 0x01, 3.0f);
  // Same time and channel as the THD record but a different value, so the last check can tell
  // which of the two was used.
  v.AddMedida(code::THD_GF, kStart + 0.01, 0x01, 4.0f);
  v.AddHarm(code::VHarm, kStart + 0.01, 0.0f);
  v.checked = {"ArmTHD"};
  v.Spectrum(1);
  const TChart& c = v.Chart(1);
  ASSERT_EQ(c.SeriesCount(), 3);
  // No THD value on L2: a blue bar at 0 with its markers at 0.
  EXPECT_EQ(c.Series(0)->XValue(0), 2.0);
  EXPECT_EQ(c.Series(0)->YValue(0), 0.0);
  // Blue, not silver: a missing THD is drawn as a plain 0, while silver marks a NaN average.
  EXPECT_EQ(c.Series(0)->ValueColor(0), 0xFF0000u);
  EXPECT_EQ(c.Series(1)->YValue(0), 0.0);
  EXPECT_EQ(c.Series(2)->YValue(0), 0.0);
  // Two THD kinds of one time are one THD, not two samples to average: the
  // bar is the THD record's.
  v.Spectrum(0);
  // Averaging the two kinds would give 3.5 and taking the other one 4.
  EXPECT_EQ(v.Chart(0).Series(0)->YValue(0), 3.0);
}

TEST(FillHarmonicsPhaseAngles, TicksOrder3AndDrawsItsAngle) {
  FakeHarmonicsView v;
  v.AddHarm(code::AHarm, kStart + 0.01, 0.0f);
  // No order is ticked, so the view itself has to tick Arm3 to have something to draw. It is
  // called directly here, which rules out the dispatcher as the source of the tick.
  v.checked = {"ArmPhaseAngle", "CheckInterarm"};
  FillHarmonicsPhaseAngles(v, v.Host(), &v.Chart(4), 4, kStart, kEnd, true);
  EXPECT_TRUE(v.PageBoxChecked("Arm3"));
  // Redrawing must be allowed again as often as it was suspended.
  EXPECT_EQ(v.redrawGuards, 0);
  const TChart& c = v.Chart(4);
  ASSERT_EQ(Titles(c), (std::vector<std::string>{"Order 3", "auxPhaseAngle"}));
  // The phase of order 3 is 10 x 3 = 30, which differs from its magnitude of 3, so plotting the
  // wrong field would show.
  EXPECT_EQ(c.Series(0)->YValue(0), 30.0);
  EXPECT_EQ(c.LeftAxis().Title.Caption, "L1 - A (\u00B0)");
}

TEST(FillHarmonicsCharts, DispatcherStatesOfTheToolbar) {
  {  // Interharmonics and K factor only.
    FakeHarmonicsView v;
    v.AddHarm(code::InterVHarm, kStart + 0.01, 0.0f);
    v.AddHarm(code::InterAHarm, kStart + 0.01, 0.0f);
    v.AddMedida(code::KFactorA, kStart + 0.01, 0xF0, 1.0f);
    // THD and TDD are ticked although no such record exists, so the dispatcher has to untick and
    // disable both. It also ticks CheckInterarm, since the only harmonic records are
    // interharmonics.
    v.checked = {"ArmTimeEvol", "ArmTHD", "ArmTDD"};
    v.Dispatch(0);
    EXPECT_TRUE(v.PageBoxChecked("CheckInterarm"));
    for (const char* box : {"ArmTHD", "ArmTDD"}) {
      EXPECT_FALSE(v.PageBoxChecked(box)) << box;
      EXPECT_FALSE(v.PageBoxEnabled(box)) << box;
    }
    EXPECT_TRUE(v.PageBoxEnabled("Arm3"));
    EXPECT_TRUE(v.PageBoxEnabled("ArmRest"));
    EXPECT_FALSE(v.scrollBarHidden);
  }
  for (const char* load : {"0", ""}) {  // TDD without a demand load current
    FakeHarmonicsView v;
    v.loadCurrent = load;
    // The TDD record covers chart 4, so the box goes off because of the load current text and not
    // for lack of data.
    v.AddMedida(code::TDD, kStart + 0.01, 0xF0, 1.0f);
    v.AddMedida(code::THD, kStart + 0.01, 0xFF, 1.0f);
    v.checked = {"ArmTimeEvol", "ArmTDD"};
    v.Dispatch(4);
    EXPECT_FALSE(v.PageBoxChecked("ArmTDD")) << load;
    EXPECT_FALSE(v.PageBoxEnabled("ArmTDD")) << load;
  }
  {  // The phase-angle view.
    FakeHarmonicsView v;
    v.AddHarm(code::VHarm, kStart + 0.01, 0.0f);
    v.AddMedida(code::KFactorA, kStart + 0.01, 0xF0, 1.0f);
    // The phase-angle view has to clear and disable Arm0 and CheckKFactorA even though they are
    // ticked and a K-factor record exists.
    v.checked = {"ArmPhaseAngle", "Arm0", "CheckKFactorA"};
    v.Dispatch(0);
    EXPECT_FALSE(v.PageBoxChecked("Arm0"));
    EXPECT_FALSE(v.PageBoxEnabled("Arm0"));
    EXPECT_FALSE(v.PageBoxChecked("CheckKFactorA"));
    EXPECT_FALSE(v.PageBoxEnabled("CheckKFactorA"));
  }
  {  // The histogram.
    FakeHarmonicsView v;
    v.AddHarm(code::VHarm, kStart + 0.01, 0.0f);
    v.checked = {"ArmHistogram"};
    v.Dispatch(0);
    EXPECT_TRUE(v.zoomOff);
    EXPECT_TRUE(v.scrollBarHidden);
    EXPECT_TRUE(v.PageBoxChecked("Arm3"));  // the default selection
    // Switches the view on the same fake, whose two flags are still true, so the dispatcher must
    // actively turn the zoom commands and the scroll bar back on.
    v.checked.erase("ArmHistogram");
    v.checked.insert("ArmTimeEvol");
    v.Dispatch(0);
    EXPECT_FALSE(v.zoomOff);
    EXPECT_FALSE(v.scrollBarHidden);
  }
}

}  // namespace
}  // namespace ks::charts
