#include "app/charts/auto_scale.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

#include "app/charts/graficos_panel.h"

namespace ks::charts {

namespace {

// Masks every floating-point exception for the scope and restores the
// caller's environment afterwards.
class FpExceptionsMasked {
 public:
  FpExceptionsMasked() { std::feholdexcept(&env_); }
  ~FpExceptionsMasked() { std::fesetenv(&env_); }

 private:
  std::fenv_t env_;
};

// The values a series covers on its axis: those of its points, and for a
// bar series also the zero its bars stand on. False when it covers none.
bool SeriesExtent(const ChartSeries& s, double& hi, double& lo) {
  hi = s.MaxYValue();
  lo = s.MinYValue();
  if (std::isnan(hi) || std::isnan(lo)) return false;
  if (s.Kind() == skBar) {
    hi = std::max(hi, 0.0);
    lo = std::min(lo, 0.0);
  }
  return true;
}

// Whether a series puts anything on the chart: it is switched on and draws
// its line, its pointers or its marks (the dip and swell marks of the Power
// page are points without pointer or mark).
bool DrawsSomething(const ChartSeries& s) {
  if (!s.Active) return false;
  if (s.Marks.AtTop) return false;   // its marks ride above the values, which place nothing
  if (s.PinnedToAxis) return false;  // an event's mark: the traces set the scale
  if (s.Marks.Visible) return true;
  switch (s.Kind()) {
    case skPoint: {
      const SeriesPointer& p = static_cast<const TPointSeries&>(s).Pointer;
      return p.Visible && p.Style != psNothing;
    }
    case skFastLine: return s.Pen.Visible && s.Pen.Style != psClear;
    case skBar:
    case skShape: return true;
  }
  return true;
}

// Only the values a chart draws count: a series that draws nothing (the
// event marks, in volts, on a chart of powers) does not stretch the axis, nor
// does an event's mark pinned to the axis (a dip's level on a voltage chart:
// the traces set the scale).
void Accumulate(const TChart& chart, VerticalAxisChoice side, double& mx, double& mn) {
  for (int i = 0; i < chart.SeriesCount(); ++i) {
    const ChartSeries& s = *chart.Series(i);
    if (s.Count() < 1 || s.VertAxis != side || !DrawsSomething(s)) continue;
    double hi, lo;
    if (!SeriesExtent(s, hi, lo)) continue;
    // NaN fails both comparisons and never replaces a running value.
    if (!std::isinf(hi) && hi > mx) mx = hi;
    if (!std::isinf(lo) && lo < mn) mn = lo;
  }
}

// A manual axis is labelled from its lower limit in fifths of its range; an
// automatic one at the multiples of the round step nearest to the fifth of
// its rounded range (0.0016 would print 0.048 at 0.0484), inside the same
// range with the same margins.
void Apply(TChartAxis& axis, const AxisScale& s, bool manual) {
  axis.Automatic = false;
  axis.RoundFirstLabel = !manual;
  axis.DesiredIncrement = manual ? s.increment : RoundStepNear(s.increment);
}

// The extremes of an automatic axis to six significant digits of the larger:
// the values are floats, so a maximum a rounding above a step (100.000008
// after a change of scale and back) lies on that step and keeps its range.
void SnapToFloatPrecision(double& maximum, double& minimum) {
  const double magnitude = std::max(std::fabs(maximum), std::fabs(minimum));
  if (!(magnitude > 0.0) || !std::isfinite(magnitude)) return;
  const int digits = 5 - static_cast<int>(std::floor(std::log10(magnitude)));
  if (digits > 300 || digits < -300) return;
  // Multiply or divide by a whole power of ten, which a double holds exactly.
  const double unit = std::pow(10.0, std::abs(digits));
  auto snap = [&](double v) { return digits >= 0 ? std::round(v * unit) / unit : std::round(v / unit) * unit; };
  maximum = snap(maximum);
  minimum = snap(minimum);
}

}  // namespace

AxisScale ScaleAxisRange(double maximum, double minimum, bool manual) {
  if (!manual && maximum >= minimum) SnapToFloatPrecision(maximum, minimum);
  if (maximum < minimum) {
    minimum = 0;
    maximum = 1;
  } else if (maximum == minimum) {
    minimum -= 1;
    maximum += 1;
  }
  const double r = (maximum - minimum) * 0.2;
  if (manual) return {minimum, maximum, r};
  const double p = r <= 0.01 ? 0.01 : std::pow(10.0, std::ceil(std::log10(r)));
  double s;
  if (r < p / 5) {
    s = p / 5;
  } else if (r < p / 2) {
    s = p / 2;
  } else {
    s = p;
  }
  maximum = std::ceil(maximum / s) * s;
  minimum = std::floor(minimum / s) * s;
  const double i = (maximum - minimum) * 0.2;
  return {minimum - i / 2, maximum + i / 2, i};
}

void AutoScaleAxes(PanelView* view, TChart* chart, int page, int channel) {
  FpExceptionsMasked masked;
  if (!chart || chart->SeriesCount() == 0) return;

  double leftMax = -1e100, leftMin = 1e100, rightMax = -1e100, rightMin = 1e100;

  if (!view) return;
  GraficosPanel* panel = nullptr;
  int pos = -1;
  if (page != -1) {
    panel = view->PanelOfPage(page);
    pos = channel;
  } else {
    const int active = view->ActivePageIndex();
    panel = view->PanelOfPage(active);
    if (panel) {
      const int n = PanelPositionCount(active);
      for (int i = 0; i < n; ++i)
        if (panel->charts[i] == chart) pos = i;
    }
  }
  if (!panel || pos < 0 || pos >= kPanelCharts) return;  // not a chart of a panel: left alone

  const bool manualL = panel->manualLeft[pos];
  const bool manualR = panel->manualRight[pos];
  if (manualL) {
    leftMax = panel->limits[0][pos];
    leftMin = panel->limits[1][pos];
  } else {
    Accumulate(*chart, aLeftAxis, leftMax, leftMin);
  }
  if (manualR) {
    rightMax = panel->limits[2][pos];
    rightMin = panel->limits[3][pos];
  } else {
    Accumulate(*chart, aRightAxis, rightMax, rightMin);
  }

  const AxisScale right = ScaleAxisRange(rightMax, rightMin, manualR);
  const AxisScale left = ScaleAxisRange(leftMax, leftMin, manualL);

  if (page == -1) {
    TrackedPtr<TChart> alive(chart);
    view->RedrawPageCharts();
    if (!alive) return;  // the redraw replaced the page's charts; they are scaled already
  }

  Apply(chart->RightAxis(), right, manualR);
  Apply(chart->LeftAxis(), left, manualL);
  chart->RightAxis().SetMinMax(right.minimum, right.maximum);
  chart->LeftAxis().SetMinMax(left.minimum, left.maximum);
}

}  // namespace ks::charts
