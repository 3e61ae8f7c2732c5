/*
 * Plots one transient record's channels over milliseconds and lets the user drag a rectangle to
 * zoom in. The right axis is derived from the left one by a single factor, so volts and amperes
 * share the zero line. A zoom runs as press, moves and release, which hand the rectangle and the
 * flags on through the references in ZoomDrag. A finished zoom sets zoomed, and presses are
 * ignored while that is set.
 */
#include "app/charts/transient_chart.h"

#include <algorithm>
#include <cmath>

#include "app/charts/phase_colours.h"
#include "app/model/record_bits.h"

namespace ks::charts {
namespace {

constexpr size_t kMaxSamples = 1280;

}  // namespace

double CurrentAxisFactor(double vr, double imax) {
  if (!(imax > 0.05 && vr > 0.0)) return 1.0;
  // 0.4343 turns the natural logarithm into a decimal one, so p starts as the power of ten at or
  // below vr / imax. The step to 5 is tried before the step to 2: for vr 325 and imax 10, p is 10,
  // 500 is not below 325, 200 is, and the result is 20.
  const double k = std::floor(std::log(vr / imax) * 0.4343);
  double p = std::pow(10.0, k);
  if (5 * p * imax < vr) p = 5 * p;
  if (2 * p * imax < vr) p = 2 * p;
  return p;
}

double FillTransientChart(TChart& chart, const Transitorio& record, const std::array<bool, 8>& channels,
                          int32_t sampleRate, const std::array<std::string, 8>& labels, const std::string& title) {
  chart.FreeAllSeries();
  TChartAxis& bottom = chart.BottomAxis();
  bottom.GridCentered = false;
  bottom.DesiredIncrement = 1;
  bottom.Automatic = true;
  double imax = 0.0;
  if (sampleRate > 0) {
    const double step = 1000.0 / sampleRate;
    for (int c = 0; c < 8; ++c) {
      if (!MaskBit(c, record.mask) || !channels[static_cast<size_t>(c)]) continue;
      auto* s = chart.AddNew<TFastLineSeries>();
      s->SeriesColor = PhaseColour(PhaseOfChannel(c));
      const auto& samples = record.samples[c];
      const size_t n = std::min<size_t>(samples.size(), kMaxSamples);
      s->Reserve(n);
      for (size_t i = 0; i < n; ++i) s->AddXY(step * static_cast<double>(i), samples[i] * kTransientSampleScale);
      s->Title = labels[static_cast<size_t>(c)];
      if (c >= 4) {
        s->VertAxis = aRightAxis;
        s->Pen.Width = 2;
        // An empty channel has no extremes to read. The minimum counts as well, since a current
        // may swing further below zero than above it.
        if (s->Count() > 0) imax = std::max({imax, s->MaxYValue(), std::fabs(s->MinYValue())});
      }
    }
  }
  TChartAxis& left = chart.LeftAxis();
  // The smaller half of the left range, so that the largest current fits on both sides of zero.
  // With a factor of 20, left limits of -400 and 400 become -20 and 20 on the right.
  const double vr = std::min(left.Max(), std::fabs(left.Min()));
  const double p = CurrentAxisFactor(vr, imax);
  chart.RightAxis().SetMinMax(left.Min() / p, left.Max() / p);
  chart.Title.Text = title;
  return p;
}

// state is passed by value, but its members are references, so what is set here reaches the move
// and release events.
void ZoomMouseDown(TChart& chart, ZoomDrag state, MouseButton button, int x, int y) {
  if (button != mbLeft || state.zoomed || chart.SeriesCount() == 0) return;
  const PixelRect plot = chart.ChartRect();
  if (x < plot.Left || x > plot.Right) return;
  const ChartSeries* first = chart.Series(0);
  const double vx = first->XScreenToValue(x), vy = first->YScreenToValue(y);
  state.dragging = false;
  state.buttonDown = true;
  if (state.shape) chart.FreeSeries(static_cast<TChartShape*>(state.shape));
  auto* shape = chart.AddNew<TChartShape>();
  shape->Style = chasRectangle;
  shape->SeriesColor = clBlack;
  shape->BrushStyle = bsDiagCross;
  shape->Transparency = 50;
  // Hidden until the first move, so a plain click shows no rectangle.
  shape->Active = false;
  shape->ShowInLegend = false;
  shape->X0 = shape->X1 = vx;
  shape->Y0 = shape->Y1 = vy;
  state.shape = shape;
}

void ZoomMouseMove(TChart& chart, ZoomDrag state, bool leftHeld, int x, int y) {
  if (!leftHeld || !state.buttonDown || !state.shape || chart.SeriesCount() == 0) return;
  state.dragging = true;
  auto* shape = static_cast<TChartShape*>(state.shape);
  const ChartSeries* first = chart.Series(0);
  shape->X1 = std::clamp(first->XScreenToValue(x), chart.BottomAxis().Min(), chart.BottomAxis().Max());
  shape->Y1 = std::clamp(first->YScreenToValue(y), chart.LeftAxis().Min(), chart.LeftAxis().Max());
  shape->Active = true;
}

bool ZoomMouseUp(TChart& chart, ZoomDrag state, MouseButton button, int x, int y) {
  if (button != mbLeft || !state.buttonDown) return false;
  auto* shape = static_cast<TChartShape*>(state.shape);
  const bool drag = state.dragging;
  state.dragging = state.buttonDown = false;
  state.shape = nullptr;
  if (!drag || !shape) {
    // A click without a move: the inactive rectangle goes at once.
    if (shape) chart.FreeSeries(shape);
    return false;
  }
  const TChartAxis& bottom = chart.BottomAxis();
  const TChartAxis& left = chart.LeftAxis();
  chart.Layout();
  const double px0 = bottom.CalcPosValue(shape->X0), py0 = left.CalcPosValue(shape->Y0);
  // The pressed corner is converted back to pixels, while the release point is in pixels already.
  // A larger value lies higher and so has the smaller y pixel: an upward drag takes y as its top
  // edge.
  double l = shape->X1 > shape->X0 ? px0 : x;
  double r = shape->X1 > shape->X0 ? x : px0;
  const double t = shape->Y1 > shape->Y0 ? y : py0;
  const double b = shape->Y1 > shape->Y0 ? py0 : y;
  l = std::max(l, bottom.CalcPosValue(bottom.Min()));
  r = std::min(r, bottom.CalcPosValue(bottom.Max()));
  const double x0 = bottom.CalcPosPoint(l), x1 = bottom.CalcPosPoint(r);
  const double y0 = left.CalcPosPoint(b), y1 = left.CalcPosPoint(t);
  chart.FreeSeries(shape);
  chart.ZoomRect(std::min(x0, x1), std::max(x0, x1), std::min(y0, y1), std::max(y0, y1));
  state.zoomed = true;
  return true;
}

}  // namespace ks::charts
