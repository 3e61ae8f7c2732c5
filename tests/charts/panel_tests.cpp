// The chart panel and the vertical scaling, on fakes of the view and main window.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <functional>
#include <limits>

#include "app/charts/auto_scale.h"
#include "app/charts/graficos_panel.h"
#include "app/charts/kit/label_format.h"
#include "tests/charts/panel_fakes.h"

using namespace ks::charts;
using namespace ks::charts::testing;

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Adds a line series on the given axis with the values at x = 0, 1, 2 and so on, so a point's
// index equals its x. An empty list still adds a series, one without points. The pointer is
// returned so that a caller can switch the line or its pen off afterwards; nothing in these tests
// deletes the series through it.
TFastLineSeries* AddLine(TChart& chart, VerticalAxisChoice axis, std::initializer_list<double> values) {
  auto* s = chart.AddNew<TFastLineSeries>();
  s->VertAxis = axis;
  double x = 0;
  for (double v : values) s->AddXY(x++, v);
  return s;
}
}  // namespace

// The rule behind the rows: r is a fifth of the data range, p a power of ten not below r or 0.01,
// and the step s is p/5, p/2 or p. The range is widened to multiples of s, then a tenth of the
// widened range is added at both ends; the increment is a fifth of it before that margin. For 12
// .. 1530 the step 500 gives 0 .. 2000, hence -200 .. 2200 with increment 400.
TEST(AutoScaleAxes, RangeTableOfTheRoundingRule) {
  struct Case {
    double lo, hi;
    double axisMin, axisMax, increment;
  } cases[] = {
      {0.37, 2.81, -0.3, 3.3, 0.6},              // r 0.488, p 1, s 0.5
      {229.1, 231.7, 228.7, 232.3, 0.6},         // r 0.52, s 1
      {12, 1530, -200, 2200, 400},               // r 303.6, p 1000, s 500
      {0.001, 0.004, -0.0004, 0.0044, 0.0008},   // r <= 0.01: p 0.01, s 0.002
      {5, 5, 3.8, 6.2, 0.4},                     // constant: 4..6
      {0, 0, -1.2, 1.2, 0.4},                    // constant 0: -1..1, r 0.4, s 0.5
      {0, 1, -0.1, 1.1, 0.2},                    // r = p/5 exactly: step p/2
      {0, 2.5, -0.3, 3.3, 0.6},                  // r = p/2 exactly: step p
      {0, 0.999, -0.1, 1.1, 0.2},                // r just below p/5: step p/5 = 0.2 -> 0..1
      {0, 100.000008, -10, 110, 20},             // a float's rounding above a step: on the step, 0..100
      {-0.0200000009, 0, -0.022, 0.002, 0.004},  // and below one: -0.02..0
  };
  // Two rows need a tolerance in the rounding: taken literally, 100.000008 would push the top a
  // whole step beyond 100. Constant data has no range to divide, so it is first widened by 1 on
  // both sides; 5 becomes 4 .. 6 and, with the margin of 0.2, 3.8 .. 6.2.
  for (const Case& c : cases) {
    // The high value is passed before the low one. That is why the sentinels below look reversed:
    // -1e100 is a maximum that no value has raised yet, 1e100 a minimum that none has lowered.
    const AxisScale s = ScaleAxisRange(c.hi, c.lo, false);
    EXPECT_NEAR(s.minimum, c.axisMin, 1e-9) << c.lo << ".." << c.hi;
    EXPECT_NEAR(s.maximum, c.axisMax, 1e-9) << c.lo << ".." << c.hi;
    EXPECT_NEAR(s.increment, c.increment, 1e-9) << c.lo << ".." << c.hi;
  }
  // No data on the axis (the accumulators' sentinels): 0 .. 1.
  const AxisScale none = ScaleAxisRange(-1e100, 1e100, false);
  EXPECT_NEAR(none.minimum, -0.1, 1e-12);
  EXPECT_NEAR(none.maximum, 1.1, 1e-12);
  // Manual: exactly the limits, a fifth as increment.
  const AxisScale manual = ScaleAxisRange(300, -300, true);
  EXPECT_EQ(manual.minimum, -300);
  EXPECT_EQ(manual.maximum, 300);
  EXPECT_EQ(manual.increment, 120);
  // Manual mode with limits still at their sentinels falls back to a plain 0 .. 1, without the
  // tenth of margin that the automatic case above adds.
  const AxisScale unset = ScaleAxisRange(-1e100, 1e100, true);
  EXPECT_EQ(unset.minimum, 0);
  EXPECT_EQ(unset.maximum, 1);
}

TEST(AutoScaleAxes, ScalesBothAxesOfAPanelChart) {
  PanelWorld w;
  GraficosPanel& panel = w.Panel(kPageVoltsAmps);
  TChart* chart = panel.CreatePanelChart(0, w.view->Sheet(kPageVoltsAmps));
  // The two counted lines share the axis, so its range is the union of their extremes: 2.81 from
  // this one and 0.37 from the next. Neither line alone has both ends, which shows that the
  // extremes are gathered over the series before rounding.
  AddLine(*chart, aLeftAxis, {0.5, 2.81});
  AddLine(*chart, aLeftAxis, {0.37, 1.0});
  // Not counted: both axes, a custom axis, an empty series, infinite and NaN extremes.
  AddLine(*chart, aBothVertAxis, {-100, 100});
  AddLine(*chart, aCustomVertAxis, {-100, 100});
  AddLine(*chart, aLeftAxis, {});
  // These extremes are plus and minus infinity; counted, they would leave no finite range to
  // round. The lone NaN in the next series covers the other trap, a value for which every ordered
  // comparison is false.
  AddLine(*chart, aLeftAxis, {kInf, -kInf});
  AddLine(*chart, aLeftAxis, {kNaN});
  AutoScaleAxes(w.view.get(), chart, kPageVoltsAmps, 0);
  const TChartAxis& l = chart->LeftAxis();
  EXPECT_FALSE(l.Automatic);
  EXPECT_NEAR(l.Minimum, -0.3, 1e-12);
  EXPECT_NEAR(l.Maximum, 3.3, 1e-12);
  // Labelled at the multiples of the round step nearest to the fifth, 0.6.
  EXPECT_TRUE(l.RoundFirstLabel);
  EXPECT_NEAR(l.DesiredIncrement, 0.5, 1e-12);
  // Nothing on the right axis: 0 .. 1 rounded.
  const TChartAxis& r = chart->RightAxis();
  EXPECT_FALSE(r.Automatic);
  EXPECT_NEAR(r.Minimum, -0.1, 1e-12);
  EXPECT_NEAR(r.Maximum, 1.1, 1e-12);
  // A fifth of the rounded 0 .. 1 is 0.2, already a round step, so it stays, while the 0.6 on the
  // left axis had to move to 0.5.
  EXPECT_NEAR(r.DesiredIncrement, 0.2, 1e-12);
  EXPECT_FALSE(r.Visible);  // stays hidden
}

TEST(AutoScaleAxes, ManualAxisFollowsTheLimitsTheOtherItsSeries) {
  PanelWorld w;
  GraficosPanel& panel = w.Panel(kPagePower);
  TChart* chart = panel.CreatePanelChart(2, w.view->Sheet(kPagePower));
  AddLine(*chart, aLeftAxis, {229.1, 231.7});
  AddLine(*chart, aRightAxis, {12, 1530});
  panel.manualRight[2] = true;
  // The first index of limits picks the limit, the second the position: 0 and 1 are the left
  // maximum and minimum, 2 and 3 the right ones. An axis reads them only while its manual flag is
  // set, so the left axis is still rounded from its own series here.
  panel.limits[2][2] = 300;
  panel.limits[3][2] = -300;
  AutoScaleAxes(w.view.get(), chart, kPagePower, 2);
  EXPECT_NEAR(chart->LeftAxis().Minimum, 228.7, 1e-9);
  EXPECT_NEAR(chart->LeftAxis().Maximum, 232.3, 1e-9);
  EXPECT_EQ(chart->RightAxis().Minimum, -300);
  EXPECT_EQ(chart->RightAxis().Maximum, 300);
  // A manual axis keeps the plain fifth, 600 / 5 = 120. It is not moved to a round step as on an
  // automatic axis, so a change that rounds both kinds alike fails here.
  EXPECT_EQ(chart->RightAxis().DesiredIncrement, 120);
  // Manual left with limits never entered: 0 .. 1 exactly.
  panel.manualLeft[2] = true;
  AutoScaleAxes(w.view.get(), chart, kPagePower, 2);
  EXPECT_EQ(chart->LeftAxis().Minimum, 0);
  EXPECT_EQ(chart->LeftAxis().Maximum, 1);
  EXPECT_NEAR(chart->LeftAxis().DesiredIncrement, 0.2, 1e-12);
}

// The fifth of a small rounded range was the label step: 0.0016 labelled the
// gridlines at 0.0452, 0.0468 ... "0.045", "0.047" (three decimals), and
// 0.003 labelled 0.0185 "0.019"; 32 gave 172, 204, 236.
TEST(AutoScaleAxes, LabelsOfAnAutomaticAxisReadTheirGridlinesAtARoundStep) {
  struct Case {
    double lo, hi;
    int height;  // a chart of a stack of eight is short
  } cases[] = {{0.0471, 0.0529, 200}, {0.0471, 0.0529, 80}, {0.0471, 0.0529, 60},
               {0.0191, 0.0349, 200}, {0.0139, 0.0161, 80}, {181, 259, 200},
               {0.37, 2.81, 80},      {0.6, 1.4, 60},       {12, 1530, 200}};
  for (const Case& c : cases) {
    PanelWorld w;
    GraficosPanel& panel = w.Panel(kPageHarmonics);
    TChart* chart = panel.CreatePanelChart(0, w.view->Sheet(kPageHarmonics));
    chart->SetBounds(0, 0, 800, c.height);
    AddLine(*chart, aLeftAxis, {c.lo, c.hi});
    AutoScaleAxes(w.view.get(), chart, kPageHarmonics, 0);
    const TChartAxis& l = chart->LeftAxis();
    // The step is asked of the axis instead of being read from DesiredIncrement, because the
    // labels follow the step the axis settles on at the given chart height.
    const double step = l.CalcIncrement();
    // Dividing by the power of ten below the step leaves a mantissa from 1 up to 10. The 1e-9
    // guards steps that are powers of ten: if the logarithm of 0.001 came out a hair under -3,
    // floor would give -4 and the mantissa would read 10 instead of 1.
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9 || std::fabs(mantissa - 2.5) < 1e-9 ||
                std::fabs(mantissa - 5) < 1e-9)
        << c.lo << ".." << c.hi << ": step " << step;
    const auto ticks = l.Ticks();
    // Fewer than two labels give no scale to read, and without this check an axis with no ticks
    // would pass the loop below untested.
    EXPECT_GE(ticks.size(), 2u) << c.lo << ".." << c.hi;
    for (const auto& t : ticks) {
      const std::optional<double> read = ParseLocaleNumber(t.Text);
      ASSERT_TRUE(read.has_value()) << t.Text;
      // Reads the label text back and compares it with the gridline's value, so a label that lost
      // digits fails: "0.047" at 0.0468 is off by 0.0002, far more than the allowed billionth of a
      // step.
      EXPECT_NEAR(*read, t.Value, 1e-9 * step) << c.lo << ".." << c.hi << ": \"" << t.Text << "\"";
    }
  }
}

// Event marks in volts on a chart of powers, without pointer or mark, are
// on the chart but draw nothing; they stretched a kW axis to hundreds.
TEST(AutoScaleAxes, SeriesThatDrawNothingDoNotStretchTheAxis) {
  struct Case {
    const char* what;
    // Each case adds its series to a chart that already has a line of 0.37 .. 2.81. The function
    // takes the chart as a parameter because a fresh world and chart are built for every case.
    std::function<void(TChart&)> add;
    bool counted;
  } cases[] = {
      {"a line switched off",
       [](TChart& c) {
         AddLine(c, aLeftAxis, {-230, 275})->Active = false;
       },
       false},
      {"a line without pen",
       [](TChart& c) {
         AddLine(c, aLeftAxis, {-230, 275})->Pen.Visible = false;
       },
       false},
      {"points without pointer or mark",
       [](TChart& c) {
         auto* p = c.AddNew<TPointSeries>();
         p->Pointer.Visible = false;
         p->AddXY(0, 275);
         p->AddXY(1, -230);
       },
       false},
      {"points with their marks only",
       [](TChart& c) {
         auto* p = c.AddNew<TPointSeries>();
         p->Pointer.Visible = false;
         p->Marks.Visible = true;
         p->AddXY(0, 275);
         p->AddXY(1, -230);
       },
       true},
      {"points with pointers",
       [](TChart& c) {
         // Pointer is left at its default here, so this case also relies on a new point series
         // showing its pointers.
         auto* p = c.AddNew<TPointSeries>();
         p->AddXY(0, 275);
         p->AddXY(1, -230);
       },
       true},
  };
  for (const Case& c : cases) {
    PanelWorld w;
    GraficosPanel& panel = w.Panel(kPagePower);
    TChart* chart = panel.CreatePanelChart(0, w.view->Sheet(kPagePower));
    AddLine(*chart, aLeftAxis, {0.37, 2.81});
    c.add(*chart);
    AutoScaleAxes(w.view.get(), chart, kPagePower, 0);
    // A counted series widens the data to -230 .. 275: r is 101, p 1000 and the step 200, which
    // gives -400 .. 400 and, with a tenth of 800 at both ends, -480 .. 480. Otherwise the line
    // alone decides, and the axis is -0.3 .. 3.3.
    EXPECT_NEAR(chart->LeftAxis().Minimum, c.counted ? -480 : -0.3, 1e-9) << c.what;
    EXPECT_NEAR(chart->LeftAxis().Maximum, c.counted ? 480 : 3.3, 1e-9) << c.what;
  }
}

// Bars stand on zero: a histogram of values 0.0138 .. 0.0162 scaled to its
// tops alone floated, with labels "0.###" repeated.
TEST(AutoScaleAxes, BarSeriesCountTheirZeroBase) {
  struct Case {
    // The arrays behind these braced lists live as long as cases does, because the members are
    // initialized directly from them. Assigning a braced list to bars later would leave it
    // pointing at a dead array.
    std::initializer_list<double> bars;
    double axisMin, axisMax;
  } cases[] = {
      {{0.37, 2.81}, -0.3, 3.3},          // 0 .. 2.81: r 0.562, s 1, 0 .. 3
      {{0.0138, 0.0162}, -0.002, 0.022},  // 0 .. 0.0162: r 0.00324, s 0.005, 0 .. 0.02
      {{-2.81, -0.37}, -3.3, 0.3},        // below zero the base is the top
  };
  for (const Case& c : cases) {
    PanelWorld w;
    GraficosPanel& panel = w.Panel(kPageHarmonics);
    TChart* chart = panel.CreatePanelChart(0, w.view->Sheet(kPageHarmonics));
    auto* bars = chart->AddNew<BarSeries>();
    double x = 0;
    for (double v : c.bars) bars->AddXY(x++, v);
    AutoScaleAxes(w.view.get(), chart, kPageHarmonics, 0);
    EXPECT_NEAR(chart->LeftAxis().Minimum, c.axisMin, 1e-12) << *c.bars.begin();
    EXPECT_NEAR(chart->LeftAxis().Maximum, c.axisMax, 1e-12) << *c.bars.begin();
    // Every label of the axis tells its value apart from the next.
    const auto ticks = chart->LeftAxis().Ticks();
    // Neighbouring labels with the same text mean that the format has too few decimals for the
    // step. The loop starts at 1 because it looks back one tick, so an axis with fewer than two
    // ticks passes.
    for (size_t i = 1; i < ticks.size(); ++i) EXPECT_NE(ticks[i].Text, ticks[i - 1].Text) << *c.bars.begin();
  }
}

TEST(AutoScaleAxes, LeavesAChartWithoutSeriesOrPanelAlone) {
  PanelWorld w;
  GraficosPanel& panel = w.Panel(kPageVoltsAmps);
  TChart* chart = panel.CreatePanelChart(1, w.view->Sheet(kPageVoltsAmps));
  // 7 .. 9 serves as a marker: no rule of the scaling produces it from the data used here, so
  // finding it unchanged after a call proves that the call returned before writing to the axis.
  chart->LeftAxis().SetMinMax(7, 9);
  AutoScaleAxes(w.view.get(), chart, kPageVoltsAmps, 1);
  EXPECT_EQ(chart->LeftAxis().Minimum, 7);
  EXPECT_EQ(chart->LeftAxis().Maximum, 9);
  EXPECT_EQ(chart->LeftAxis().DesiredIncrement, 0);
  // A page without a panel, and the active page not holding the chart.
  AddLine(*chart, aLeftAxis, {1, 2});
  AutoScaleAxes(w.view.get(), chart, kPageSummary, 1);
  EXPECT_EQ(chart->LeftAxis().Minimum, 7);
  AutoScaleAxes(nullptr, chart, kPageVoltsAmps, 1);  // no view handed in
  EXPECT_EQ(chart->LeftAxis().Minimum, 7);
  w.view->activePage = kPagePower;
  // Page -1 stands for the view's active page. The active page's panel does not hold this chart,
  // so the call must give up before the redraw; the count of 0 below checks that too.
  AutoScaleAxes(w.view.get(), chart, -1, 0);
  EXPECT_EQ(chart->LeftAxis().Minimum, 7);
  EXPECT_EQ(w.view->redraws, 0);
  // There is nothing to compare after a null chart; the call only has to return.
  AutoScaleAxes(w.view.get(), nullptr, kPageVoltsAmps, 0);
}

TEST(AutoScaleAxes, ActivePageFindsThePositionRedrawsAndApplies) {
  PanelWorld w;
  w.view->activePage = kPageVoltsAmps;
  GraficosPanel& panel = w.Panel(kPageVoltsAmps);
  TChart* chart = panel.CreatePanelChart(5, w.view->Sheet(kPageVoltsAmps));
  AddLine(*chart, aLeftAxis, {1, 2});
  panel.manualLeft[5] = true;
  // The limits are stored for position 5 although the call below passes 0. With page -1 the
  // position is looked up from the chart itself, so -50 .. 50 on the axis proves that the lookup
  // found 5.
  panel.limits[0][5] = 50;
  panel.limits[1][5] = -50;
  // The redraw refills the chart (here: a different range) and the values
  // computed before it are applied over it.
  w.view->onRedraw = [&] { chart->LeftAxis().SetMinMax(1000, 2000); };
  AutoScaleAxes(w.view.get(), chart, -1, 0);
  EXPECT_EQ(w.view->redraws, 1);
  EXPECT_EQ(chart->LeftAxis().Minimum, -50);
  EXPECT_EQ(chart->LeftAxis().Maximum, 50);
  // Motor Analyzer: only positions 0..3 take part.
  w.view->activePage = kPageMotorAnalyzer;
  GraficosPanel& motor = w.Panel(kPageMotorAnalyzer);
  TChart* m5 = motor.CreatePanelChart(5, w.view->Sheet(kPageMotorAnalyzer));
  AddLine(*m5, aLeftAxis, {1, 2});
  AutoScaleAxes(w.view.get(), m5, -1, 0);
  EXPECT_TRUE(m5->LeftAxis().Automatic);
  // The count is still 1 from the first call: position 5 is rejected before the redraw, not merely
  // before the axis is written.
  EXPECT_EQ(w.view->redraws, 1);
}

TEST(AutoScaleAxes, RedrawThatReplacesTheChartEndsTheScaling) {
  PanelWorld w;
  w.view->activePage = kPageRMSEvent;
  GraficosPanel& panel = w.Panel(kPageRMSEvent);
  TChart* chart = panel.CreatePanelChart(0, w.view->Sheet(kPageRMSEvent));
  panel.exists[0] = panel.shown[0] = true;
  AddLine(*chart, aLeftAxis, {1, 2});
  TChart* replacement = nullptr;
  // The redraw frees the chart that is being scaled and puts a new one at the same position, so
  // checking that the position is occupied is not enough; the scaling has to notice that the chart
  // is a different one. The flags are set again because removal clears them and creation does not
  // set exists.
  w.view->onRedraw = [&] {
    panel.RemovePanelChart(0);
    replacement = panel.CreatePanelChart(0, w.view->Sheet(kPageRMSEvent));
    panel.exists[0] = panel.shown[0] = true;
  };
  AutoScaleAxes(w.view.get(), chart, -1, 0);  // must not touch the freed chart
  ASSERT_NE(replacement, nullptr);
  // The values computed for the old chart must not land on its successor, so the new left axis is
  // still automatic.
  EXPECT_TRUE(replacement->LeftAxis().Automatic);
}

TEST(AutoScaleAxes, LeavesTheCallersFloatingPointStateAlone) {
  PanelWorld w;
  GraficosPanel& panel = w.Panel(kPageVoltsAmps);
  TChart* chart = panel.CreatePanelChart(0, w.view->Sheet(kPageVoltsAmps));
  AddLine(*chart, aLeftAxis, {0, 0});
  // The flags are cleared after the setup, so that only the scaling can raise them. FE_ALL_EXCEPT
  // includes FE_INEXACT, which ordinary rounding in an addition or division raises, so the call
  // has to restore the flags and not just avoid invalid operations.
  std::feclearexcept(FE_ALL_EXCEPT);
  AutoScaleAxes(w.view.get(), chart, kPageVoltsAmps, 0);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
}

// ---------------------------------------------------------------- layout
namespace {
struct LayoutFixture {
  // The world has to be declared before panel, since members are initialized in declaration order
  // and panel is a reference obtained from w.
  PanelWorld w;
  GraficosPanel& panel = w.Panel(kPageVoltsAmps);
  LayoutFixture() {
    for (int i = 0; i < 8; ++i) {
      panel.CreatePanelChart(i, w.view->Sheet(kPageVoltsAmps));
      panel.exists[i] = true;
    }
  }
  // Replaces the shown set instead of adding to it, so a test can lay out the same charts twice.
  // It changes the flags only; visibility and bounds follow with the next LayoutPanel.
  void Show(std::initializer_list<int> positions) {
    for (int i = 0; i < 8; ++i) panel.shown[i] = false;
    for (int p : positions) panel.shown[p] = true;
  }
};
}  // namespace

// Each chart gets (height - 19 - top) / n pixels in whole numbers, with 10 more taken off if there
// is a bottom title. Neighbours overlap by one pixel, and the last chart runs down to 10 above the
// sheet's bottom. For 600, top 22 and three charts: 559 / 3 = 186, tops 22, 207 and 392, and a
// last height of 600 - 10 - 392 = 198.
TEST(LayoutPanel, StacksTheShownChartsTable) {
  struct Case {
    std::initializer_list<int> shown;
    int width, height, top;
    bool bottomTitle;
    std::vector<int> tops, heights;
  } cases[] = {
      {{0, 4, 7}, 800, 600, 22, false, {22, 207, 392}, {186, 186, 198}},
      {{0, 4, 7}, 800, 600, 22, true, {22, 204, 386}, {183, 183, 204}},
      {{2}, 640, 480, 0, false, {0}, {470}},
      {{0, 1}, 500, 300, 44, false, {44, 161}, {118, 129}},
  };
  for (const Case& c : cases) {
    LayoutFixture f;
    f.Show(c.shown);
    // The title sits on a chart that is not shown and still costs the 10 pixels: 549 / 3 = 183
    // instead of 186. The search for a title therefore covers hidden charts as well.
    if (c.bottomTitle) f.panel.charts[6]->BottomAxis().Title.Caption = "Time";  // not shown
    f.panel.LayoutPanel(c.width, c.height, c.top);
    size_t j = 0;
    for (int i = 0; i < 8; ++i) {
      TChart* ch = f.panel.charts[i];
      if (!f.panel.shown[i]) {
        EXPECT_FALSE(ch->Visible()) << i;
        continue;
      }
      // Stops the test before c.tops[j] is read past its end if the panel shows more charts than
      // the row lists.
      ASSERT_LT(j, c.tops.size());
      EXPECT_TRUE(ch->Visible());
      EXPECT_EQ(ch->Top(), c.tops[j]) << "chart " << i;
      EXPECT_EQ(ch->Height(), c.heights[j]) << "chart " << i;
      EXPECT_EQ(ch->Left(), 0);
      EXPECT_EQ(ch->Width(), c.width);
      // Only the lowest chart of the stack carries bottom labels, because the charts above it
      // share its x axis.
      const bool last = j + 1 == c.tops.size();
      EXPECT_EQ(ch->BottomAxis().Labels, last) << "chart " << i;
      ++j;
    }
    EXPECT_EQ(j, c.tops.size());
  }
}

TEST(LayoutPanel, OnlyTheLastShownChartKeepsItsBottomTitle) {
  LayoutFixture f;
  f.Show({1, 3});
  f.panel.charts[1]->BottomAxis().Title.Caption = "Time";
  f.panel.charts[3]->BottomAxis().Title.Caption = "Time";
  f.panel.LayoutPanel(800, 600, 22);
  EXPECT_EQ(f.panel.charts[1]->BottomAxis().Title.Caption, "");
  EXPECT_EQ(f.panel.charts[3]->BottomAxis().Title.Caption, "Time");
  // The title was found before it was removed from the upper chart, so the 10 pixels are taken
  // off: 549 / 2 = 274 in whole numbers.
  EXPECT_EQ(f.panel.charts[1]->Height(), (600 - 19 - 10 - 22) / 2);
}

TEST(LayoutPanel, NoChartShownHidesAllAndMovesNothing) {
  LayoutFixture f;
  // Gives each chart a top of its own, so a layout that moved or swapped charts would show in the
  // checks below.
  for (int i = 0; i < 8; ++i) f.panel.charts[i]->SetBounds(5, 6 + i, 70, 80);
  f.Show({});
  f.panel.LayoutPanel(800, 600, 22);
  for (int i = 0; i < 8; ++i) {
    EXPECT_FALSE(f.panel.charts[i]->Visible());
    EXPECT_EQ(f.panel.charts[i]->Top(), 6 + i);
    EXPECT_EQ(f.panel.charts[i]->Height(), 80);
  }
}

TEST(LayoutPanel, SmallSheetGivesEveryChartAtLeastOnePixel) {
  LayoutFixture f;
  f.Show({0, 1, 2, 3, 4, 5, 6, 7});
  // -1 / 8 is 0 in whole numbers, so without a lower bound the charts would have no height at all.
  f.panel.LayoutPanel(300, 40, 22);  // (40 - 19 - 22) / 8 < 1
  for (int i = 0; i < 8; ++i) EXPECT_GE(f.panel.charts[i]->Height(), 1) << i;
  f.Show({0});
  f.panel.LayoutPanel(300, 5, 22);  // the last chart's rule gives 5 - 10 - 22
  EXPECT_EQ(f.panel.charts[0]->Height(), 1);
}

// ---------------------------------------------------------------- charts
TEST(CreatePanelChart, SettingsOfAPanelChart) {
  PanelWorld w;
  GraficosPanel& panel = w.Panel(kPageVoltsAmps);
  FakeSheet* sheet = w.view->Sheet(kPageVoltsAmps);
  TChart* c = panel.CreatePanelChart(3, sheet);
  ASSERT_EQ(panel.charts[3], c);
  EXPECT_EQ(sheet->attached, std::vector<TChart*>{c});
  EXPECT_FALSE(panel.exists[3]);  // left to the caller
  EXPECT_FALSE(c->Legend.Visible);
  EXPECT_EQ(c->Legend.ShadowSize, 0);
  EXPECT_FALSE(c->View3D);
  EXPECT_EQ(c->Color, clWhite);
  EXPECT_FALSE(c->TopAxis().Visible);
  EXPECT_EQ(c->Title.Font.Size, 7);
  EXPECT_EQ(c->Title.Font.Color, clBlack);
  EXPECT_EQ(c->PopupMenu, &w.main.popupToken);
  // The label width is reserved from a sample text and not from the current labels, presumably so
  // wide labels fit; it is measured here with the axis's own font, so the expected value follows
  // the text measure in use.
  const int sample = CurrentTextMeasure().TextWidth(c->LeftAxis().LabelsFont, "200,00");
  const TChartAxis& l = c->LeftAxis();
  EXPECT_EQ(l.LabelsFont.Size, 7);
  EXPECT_EQ(l.LabelsSize, sample);
  EXPECT_EQ(l.ValuesFormat, "0.###");
  EXPECT_EQ(l.Grid.Color, clGray);
  EXPECT_EQ(l.Grid.Style, psDot);
  EXPECT_TRUE(l.Grid.Visible);
  const TChartAxis& r = c->RightAxis();
  EXPECT_FALSE(r.Visible);
  EXPECT_FALSE(r.Grid.Visible);
  EXPECT_EQ(r.LabelsSize, sample);
  const TChartAxis& b = c->BottomAxis();
  EXPECT_EQ(b.LabelStyle, talValue);
  EXPECT_FALSE(b.Labels);
  EXPECT_FALSE(b.AxisPen.Visible);
  EXPECT_FALSE(b.TickOnLabelsOnly);
  EXPECT_EQ(c->MarginLeft, 1);
  EXPECT_EQ(c->MarginRight, 1);
  EXPECT_EQ(c->MarginTop, 6);
  EXPECT_EQ(c->MarginBottom, 1);
  EXPECT_FALSE(c->ZoomAllowed);
  EXPECT_EQ(c->Panning, pmNone);
  ASSERT_EQ(c->ToolCount(), 3);
  // The kind is asserted before the cast, since static_cast does not check that the tool really is
  // a cursor. The order of the three tools is fixed too: other tests fetch the cursor as Tool(0).
  ASSERT_EQ(c->Tool(0)->Kind(), tkCursor);
  const auto* cur = static_cast<const TCursorTool*>(c->Tool(0));
  EXPECT_TRUE(cur->Snap);
  EXPECT_EQ(cur->Style, cssVertical);
  EXPECT_EQ(cur->ScopeStyle, scsCircle);
  EXPECT_EQ(cur->Pen.Width, 2);
  EXPECT_TRUE(cur->FollowMouse);
  EXPECT_FALSE(cur->Active);
  EXPECT_EQ(c->Tool(1)->Kind(), tkDragMarks);
  ASSERT_EQ(c->Tool(2)->Kind(), tkLegendScrollBar);
  EXPECT_EQ(static_cast<const TLegendScrollBar*>(c->Tool(2))->Size, 8);
  EXPECT_EQ(static_cast<const TLegendScrollBar*>(c->Tool(2))->DrawStyle, dsWhenNeeded);
}

TEST(CreatePanelChart, HandlersReachTheInstalledInteraction) {
  struct Recorder : PanelInteraction {
    // Collects the calls in order as text. The click made before the installation must leave no
    // entry, so the expected list holds just one "down".
    std::vector<std::string> calls;
    GraficosPanel* panel = nullptr;
    void OnChartMouseDown(GraficosPanel& p, TChart*, MouseButton, unsigned, int, int) override {
      panel = &p;
      calls.push_back("down");
    }
    void OnChartKeyDown(GraficosPanel&, TChart*, uint16_t& key, unsigned) override {
      calls.push_back("key" + std::to_string(key));
    }
    void OnCursorSnap(GraficosPanel&, TCursorTool*, int, int, double, double, ChartSeries*, int i) override {
      calls.push_back("snap" + std::to_string(i));
    }
    void OnMarksDragged(GraficosPanel&, TDragMarksTool*) override { calls.push_back("dragged"); }
  } rec;
  PanelWorld w;
  GraficosPanel& panel = w.Panel(kPageVoltsAmps);
  TChart* c = panel.CreatePanelChart(0, w.view->Sheet(kPageVoltsAmps));
  c->MouseDown(mbLeft, ssLeft, 10, 10);  // nothing installed: nothing happens
  InstallPanelInteraction(&rec);
  c->MouseDown(mbLeft, ssLeft, 10, 10);
  uint16_t key = 37;
  c->KeyDown(key, 0);
  auto* s = AddLine(*c, aLeftAxis, {1, 2, 3});
  auto* cur = static_cast<TCursorTool*>(c->Tool(0));
  // The cursor is created inactive and without a series, so both have to be set before a mouse
  // move can snap. The move goes to the pixel of x = 2, which is the point with index 2 and gives
  // "snap2".
  cur->Active = true;
  cur->SetSeries(s);
  c->MouseMove(0, c->BottomAxis().CalcXPosValue(2), 20);
  // Uninstalled before rec goes out of scope; otherwise the installed pointer would dangle for
  // later tests.
  InstallPanelInteraction(nullptr);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"down", "key37", "snap2"}));
  EXPECT_EQ(rec.panel, &panel);
}

TEST(RemovePanelChart, ManualLimitsSurviveRemovingAndRecreating) {
  PanelWorld w;
  GraficosPanel& panel = w.Panel(kPageVoltsAmps);
  panel.CreatePanelChart(2, w.view->Sheet(kPageVoltsAmps));
  panel.exists[2] = panel.shown[2] = true;
  panel.manualLeft[2] = true;
  panel.manualRight[2] = true;
  panel.limits[0][2] = 250;
  panel.limits[1][2] = 200;
  panel.limits[2][2] = 10;
  panel.limits[3][2] = -10;
  panel.RemovePanelChart(2);
  EXPECT_EQ(panel.charts[2], nullptr);
  EXPECT_FALSE(panel.exists[2]);
  EXPECT_FALSE(panel.shown[2]);
  TChart* c = panel.CreatePanelChart(2, w.view->Sheet(kPageVoltsAmps));
  EXPECT_TRUE(panel.manualLeft[2]);
  EXPECT_TRUE(panel.manualRight[2]);
  AddLine(*c, aLeftAxis, {0, 1000});
  // The series spans 0 .. 1000, so 200 .. 250 can only come from the limits entered before the
  // removal. The right axis has no series and still takes its manual limits.
  AutoScaleAxes(w.view.get(), c, kPageVoltsAmps, 2);
  EXPECT_EQ(c->LeftAxis().Minimum, 200);
  EXPECT_EQ(c->LeftAxis().Maximum, 250);
  EXPECT_EQ(c->RightAxis().Maximum, 10);
  // Removing a position without a chart only clears the flags.
  panel.exists[6] = panel.shown[6] = true;
  panel.RemovePanelChart(6);
  EXPECT_FALSE(panel.exists[6]);
  EXPECT_FALSE(panel.shown[6]);
}

TEST(RemovePanelChart, ClearsUnitStatePointingIntoTheRemovedChart) {
  PanelWorld w;
  GraficosPanel& panel = w.Panel(kPageTransients);
  TChart* a = panel.CreatePanelChart(0, w.view->Sheet(kPageTransients));
  TChart* b = panel.CreatePanelChart(1, w.view->Sheet(kPageTransients));
  // One state is shared by the panels, so a panel being removed from must check that a pointer
  // leads into its own chart before clearing it. For the same reason the test nulls CurrentChart
  // at its end.
  PanelUnitState& st = PanelState();
  st.CurrentChart = a;
  st.ZoomShape = a->AddNew<TChartShape>();
  st.HoverLabel = a->AddNew<TPointSeries>();
  panel.RemovePanelChart(0);
  EXPECT_EQ(st.CurrentChart.get(), nullptr);
  EXPECT_EQ(st.ZoomShape.get(), nullptr);
  EXPECT_EQ(st.HoverLabel.get(), nullptr);
  // State belonging to another chart stays.
  st.CurrentChart = b;
  st.ZoomShape = b->AddNew<TChartShape>();
  TChart* c = panel.CreatePanelChart(0, w.view->Sheet(kPageTransients));
  panel.RemovePanelChart(0);
  EXPECT_EQ(st.CurrentChart.get(), b);
  EXPECT_NE(st.ZoomShape.get(), nullptr);
  (void)c;
  // The series behind the zoom shape freed by a refill: the pointer reads null.
  b->FreeAllSeries();
  EXPECT_EQ(st.ZoomShape.get(), nullptr);
  st.CurrentChart = nullptr;
}

TEST(GraficosPanel, ConstructionAndDestruction) {
  PanelWorld w;
  {
    GraficosPanel p;
    for (int i = 0; i < 8; ++i) {
      EXPECT_FALSE(p.shown[i] || p.exists[i] || p.manualLeft[i] || p.manualRight[i]);
      EXPECT_EQ(p.charts[i], nullptr);
      EXPECT_EQ(p.limits[0][i], -1e100);
      EXPECT_EQ(p.limits[1][i], 1e100);
      EXPECT_EQ(p.limits[2][i], -1e100);
      EXPECT_EQ(p.limits[3][i], 1e100);
    }
    EXPECT_FALSE(p.clickArmed || p.applyToAllPreset || p.zoomArmed || p.zoomDragged || p.markDragging);
    EXPECT_EQ(p.unitExponent[17][7], 0);
    EXPECT_EQ(p.colours[56], 0);
  }
  // Destroying a panel nulls CurrentChart even when it points at another panel's chart.
  GraficosPanel& other = w.Panel(kPagePower);
  TChart* foreign = other.CreatePanelChart(0, w.view->Sheet(kPagePower));
  PanelState().CurrentChart = foreign;
  {
    GraficosPanel p;
    // A null sheet is accepted here: the chart is created without a sheet to attach it to.
    TChart* mine = p.CreatePanelChart(1, nullptr);
    p.exists[1] = true;
    TrackedPtr<TChart> watch(mine);
    PanelState().CurrentChart = foreign;
    (void)watch;
  }
  // The chart behind the pointer is still alive in the other panel, so the null comes from the
  // panel's destructor and not from the tracking pointer noticing a freed chart.
  EXPECT_EQ(PanelState().CurrentChart.get(), nullptr);
}

// ---------------------------------------------------------------- colours
TEST(PanelColours, PowerPageReplacesInactiveBorderFromThePreferenceDialog) {
  PanelWorld w;
  // Gives each entry a colour of its own, 0x100 times its number plus one, so a colour loaded into
  // the wrong entry shows: entry 38 must read 39 * 0x100.
  for (const auto& [entry, name] : PageColourEntries(kPagePower)) w.main.table[name] = 0x000100 * (entry + 1);
  w.main.table["ColorPActiva1"] = clInactiveBorder;
  GraficosPanel& panel = w.Panel(kPagePower);
  // Entry 50 is not used by this page. The leftover value must be gone after the creation, which
  // shows that the entries are cleared before they are loaded.
  panel.colours[50] = 0x777777;
  panel.CreatePanelChart(0, w.view->Sheet(kPagePower));
  EXPECT_EQ(panel.colours[1], 0x00ABCDEF);
  // The colour chosen in the dialog is also written back to the main window's table, so the next
  // load finds a real colour there.
  EXPECT_EQ(w.main.table["ColorPActiva1"], 0x00ABCDEF);
  EXPECT_EQ(w.main.prefAsked, std::vector<std::string>{"8:ColorPActiva1"});
  EXPECT_EQ(panel.colours[0], 0x000100);
  EXPECT_EQ(panel.colours[38], 0x000100 * 39);
  for (int e = 39; e <= 56; ++e) EXPECT_EQ(panel.colours[e], 0) << e;
}

TEST(PanelColours, EntriesPerPage) {
  struct Case {
    int page;
    std::vector<int> used;  // ranges [a, b] inclusive, flattened
  } cases[] = {
      {kPageMotorAnalyzer, {0, 29, 33, 35}},
      {kPageFreqUnbal, {0, 35, 39, 56}},
      {kPageTransients, {0, 0}},
      {kPageEventProfiles, {0, 2}},
      {kPagePowerHarmonics, {}},
      {kPageHarmonics, {}},
      {kPagePowerWave, {}},
  };
  for (const Case& c : cases) {
    PanelWorld w;
    GraficosPanel& panel = w.Panel(c.page);
    // Starting from a nonzero colour makes zero mean that an entry was cleared, not that it was
    // never touched.
    for (TColor& col : panel.colours) col = 0x55;
    panel.CreatePanelChart(0, w.view->Sheet(c.page));
    for (int e = 0; e < kPanelColours; ++e) {
      bool used = false;
      // Takes the ranges in pairs: with {0, 29, 33, 35} entry 31 is unused and entry 33 used.
      // Writing k + 1 < size() avoids the wrap of size() - 1 on the empty lists.
      for (size_t k = 0; k + 1 < c.used.size(); k += 2) used |= e >= c.used[k] && e <= c.used[k + 1];
      EXPECT_EQ(panel.colours[e] != 0, used) << "page " << c.page << " entry " << e;
    }
  }
  // Waveform pages: one colour per channel in entry 3c.
  const auto wave = PageColourEntries(kPageWaveform);
  ASSERT_EQ(wave.size(), 8u);
  EXPECT_EQ(wave[7].first, 21);
  EXPECT_EQ(wave[7].second, "ColorWaveform7");
  EXPECT_EQ(PageColourEntries(kPageWaveEvent)[2].second, "ColorWaveEvent2");
}

TEST(PanelColours, SheetOfAnotherViewGetsNoColours) {
  PanelWorld w;
  FakeView other;
  GraficosPanel& panel = w.Panel(kPagePower);
  for (TColor& col : panel.colours) col = 0x55;
  panel.CreatePanelChart(0, other.Sheet(kPagePower));  // the sheet is not of the panel's view
  for (TColor col : panel.colours) EXPECT_EQ(col, 0);
  // A panel that belongs to no view window.
  GraficosPanel p2;
  p2.colours[3] = 9;
  // The sheet does belong to a view, but p2 is not one of that view's panels, so it gets no
  // colours and its old entry is cleared as well.
  p2.CreatePanelChart(0, w.view->Sheet(kPagePower));
  EXPECT_EQ(p2.colours[3], 0);
  // The other view's own panel takes its page's colours from its own view.
  GraficosPanel& own = other.panels[PanelSlotOfPage(kPagePower)];
  own.CreatePanelChart(0, other.Sheet(kPagePower));
  EXPECT_NE(own.colours[0], 0);
}

TEST(PanelTables, SlotsAndPages) {
  EXPECT_EQ(PanelSlotOfPage(kPageMotorAnalyzer), 0);
  EXPECT_EQ(PanelSlotOfPage(kPageVoltsAmps), 1);
  EXPECT_EQ(PanelSlotOfPage(kPagePowerWave), 17);
  EXPECT_EQ(PanelSlotOfPage(kPageEnergyLosses), 14);
  // Pages without a panel give -1, which callers must check before using the result as an index.
  for (int p : {0, 1, 3, 4, 13, 18}) EXPECT_EQ(PanelSlotOfPage(p), -1) << p;
  EXPECT_EQ(PanelPositionCount(kPageWaveEvent), 1);
  EXPECT_EQ(PanelPositionCount(kPageInrush), 8);
}
