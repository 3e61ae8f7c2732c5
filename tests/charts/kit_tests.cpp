// The chart kit without pixels: decimation, mapping, cursor, extremes, labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/charts/kit/chart.h"
#include "app/charts/kit/decimate.h"
#include "app/charts/kit/label_format.h"

using namespace ks::charts;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Column {
  double mn = std::numeric_limits<double>::infinity();
  double mx = -std::numeric_limits<double>::infinity();
};

// Brute force: per on-plot column, the extremes of the drawable points, and
// the number of unbroken runs that have at least one drawable point.
void Reference(const std::vector<double>& xs, const std::vector<double>& ys, const std::vector<int32_t>& nulls,
               const ColumnMapping& m, std::map<long, Column>& cols, size_t& runs) {
  runs = 0;
  bool inRun = false;
  size_t nn = 0;
  for (size_t i = 0; i < xs.size(); ++i) {
    if (nn < nulls.size() && static_cast<size_t>(nulls[nn]) == i) {
      ++nn;
      inRun = false;
      continue;
    }
    if (std::isnan(ys[i])) continue;
    if (!inRun) ++runs;
    inRun = true;
    const double px = m.p0 + (xs[i] - m.v0) * m.scale;
    if (px < m.left || px >= m.right) continue;
    Column& c = cols[static_cast<long>(std::floor(px))];
    c.mn = std::min(c.mn, ys[i]);
    c.mx = std::max(c.mx, ys[i]);
  }
}

void CheckDecimation(const std::vector<double>& xs, const std::vector<double>& ys, const std::vector<int32_t>& nulls,
                     bool sorted, const ColumnMapping& m) {
  DecimatedLine out;
  DecimateLine(xs.data(), ys.data(), xs.size(), nulls.data(), nulls.size(), sorted, m, out);
  std::map<long, Column> ref;
  size_t runs = 0;
  Reference(xs, ys, nulls, m, ref, runs);
  std::map<long, Column> got;
  for (size_t i = 0; i < out.px.size(); ++i) {
    if (out.px[i] < m.left || out.px[i] >= m.right) continue;
    Column& c = got[static_cast<long>(std::floor(out.px[i]))];
    c.mn = std::min(c.mn, out.y[i]);
    c.mx = std::max(c.mx, out.y[i]);
  }
  ASSERT_EQ(got.size(), ref.size());
  for (const auto& [col, c] : ref) {
    ASSERT_TRUE(got.count(col)) << "column " << col;
    EXPECT_EQ(got[col].mn, c.mn) << "column " << col;
    EXPECT_EQ(got[col].mx, c.mx) << "column " << col;
  }
  // With the plot covering all points, every unbroken run survives as one run.
  if (sorted) {
    EXPECT_LE(out.Runs(), runs);
  }
  // Few points per column.
  EXPECT_LE(out.px.size(), 4 * static_cast<size_t>(m.right - m.left + 2) + 4 * (nulls.size() + 1));
}

}  // namespace

TEST(Decimation, KeepsEveryColumnsMinMaxAndEveryGap) {
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0, 1);
  for (size_t n : {size_t{5}, size_t{300}, size_t{20000}, size_t{200000}}) {
    std::vector<double> xs(n), ys(n);
    std::vector<int32_t> nulls;
    double walk = 0;
    for (size_t i = 0; i < n; ++i) {
      xs[i] = 1000.0 + static_cast<double>(i) * 0.37;
      walk += noise(rng);
      ys[i] = walk;
      if (i % 997 == 13 || (i > n / 2 && i < n / 2 + 3)) nulls.push_back(static_cast<int32_t>(i));
    }
    ColumnMapping m;
    m.v0 = xs.front();
    m.p0 = 50;
    m.left = 50;
    m.right = 1650;
    m.scale = (m.right - m.left) / (xs.back() - xs.front() + 1e-9);
    SCOPED_TRACE(n);
    CheckDecimation(xs, ys, nulls, true, m);
    CheckDecimation(xs, ys, nulls, false, m);
    // Both paths agree on the runs.
    DecimatedLine a, b;
    DecimateLine(xs.data(), ys.data(), n, nulls.data(), nulls.size(), true, m, a);
    DecimateLine(xs.data(), ys.data(), n, nulls.data(), nulls.size(), false, m, b);
    EXPECT_EQ(a.Runs(), b.Runs());
  }
}

TEST(Decimation, GapsSplitRunsAndZoomKeepsEdges) {
  // 0..9 with nulls at 3 and 6 (and 7): three runs.
  std::vector<double> xs, ys;
  for (int i = 0; i < 10; ++i) {
    xs.push_back(i);
    ys.push_back(i * 10.0);
  }
  std::vector<int32_t> nulls{3, 6, 7};
  ColumnMapping m;
  m.v0 = 0;
  m.p0 = 0;
  m.scale = 10;  // ten pixels a point
  m.left = 0;
  m.right = 100;
  DecimatedLine out;
  DecimateLine(xs.data(), ys.data(), xs.size(), nulls.data(), nulls.size(), true, m, out);
  ASSERT_EQ(out.Runs(), 3u);
  EXPECT_EQ(out.px.size(), 7u);  // every drawable point at this density
  EXPECT_EQ(out.y[out.runStarts[1]], 40.0);
  EXPECT_EQ(out.y[out.runStarts[2]], 80.0);
  // Zoomed on points 4..5: one neighbour is kept on each side (3 is null, 6 is null).
  m.p0 = -40;  // value 4 at pixel 0
  m.right = 20;
  DecimateLine(xs.data(), ys.data(), xs.size(), nulls.data(), nulls.size(), true, m, out);
  ASSERT_EQ(out.Runs(), 1u);
  EXPECT_EQ(out.y.front(), 40.0);
  EXPECT_EQ(out.y.back(), 50.0);
  // A NaN value is not drawn and does not break the line.
  ys[1] = kNaN;
  m.p0 = 0;
  m.right = 100;
  DecimateLine(xs.data(), ys.data(), xs.size(), nulls.data(), nulls.size(), true, m, out);
  EXPECT_EQ(out.Runs(), 3u);
  for (double y : out.y) EXPECT_FALSE(std::isnan(y));
}

TEST(Decimation, TenMillionPointsGiveAFewPointsPerColumn) {
  const size_t n = 2'000'000;
  std::vector<double> xs(n), ys(n);
  for (size_t i = 0; i < n; ++i) {
    xs[i] = static_cast<double>(i);
    ys[i] = std::sin(static_cast<double>(i) * 0.001) * 100 + static_cast<double>(i % 7);
  }
  ColumnMapping m;
  m.scale = 1600.0 / n;
  m.right = 1600;
  DecimatedLine out;
  DecimateLine(xs.data(), ys.data(), n, nullptr, 0, true, m, out);
  EXPECT_LE(out.px.size(), 4u * 1602u);
  EXPECT_GE(out.px.size(), 2u * 1600u);
}

// A refill reuses the storage of the series it dropped: the series reserved
// after them must hold exactly the points added to them (the points a series
// had before a reserve stay), whichever kept buffer they got, and series
// added after the scope ends behave as ever.
TEST(ChartSeries, SeriesReusingDroppedStorageHoldTheirOwnPoints) {
  TChart chart;
  auto fill = [](ChartSeries* s, size_t n, double base) {
    for (size_t i = 0; i < n; ++i) s->AddXY(static_cast<double>(i), base + static_cast<double>(i));
  };
  auto holds = [](const ChartSeries* s, size_t n, double base) {
    if (static_cast<size_t>(s->Count()) != n) return false;
    for (size_t i = 0; i < n; ++i)
      if (s->XValue(static_cast<int>(i)) != static_cast<double>(i) ||
          s->YValue(static_cast<int>(i)) != base + static_cast<double>(i))
        return false;
    return true;
  };
  {
    const PointStorageReuse reuse;
    for (size_t n : {20000u, 6000u}) {
      auto* s = chart.AddNew<TFastLineSeries>();
      s->Reserve(n);
      fill(s, n, 1.0);
    }
    chart.FreeAllSeries();
    const size_t sizes[] = {5000, 30000, 19000, 100};
    std::vector<ChartSeries*> made;
    for (size_t n : sizes) {
      auto* s = chart.AddNew<TFastLineSeries>();
      s->AddXY(-1.0, -1.0);  // a point before the reserve stays
      s->Reserve(n + 1);
      for (size_t i = 0; i < n; ++i) s->AddXY(static_cast<double>(i), 7.0 + static_cast<double>(i));
      made.push_back(s);
    }
    for (size_t k = 0; k < made.size(); ++k) {
      ASSERT_EQ(static_cast<size_t>(made[k]->Count()), sizes[k] + 1);
      EXPECT_EQ(made[k]->XValue(0), -1.0);
      EXPECT_EQ(made[k]->YValue(sizes[k]), 7.0 + static_cast<double>(sizes[k] - 1)) << sizes[k];
    }
    chart.FreeAllSeries();
  }
  auto* after = chart.AddNew<TFastLineSeries>();
  after->Reserve(8000);
  fill(after, 8000, 3.0);
  EXPECT_TRUE(holds(after, 8000, 3.0));
}

TEST(ChartSeries, ExtremesSkipNullAndNaNPoints) {
  TChart chart;
  auto* s = chart.AddNew<TFastLineSeries>();
  EXPECT_TRUE(std::isnan(s->MaxYValue()));
  s->AddXY(1, 5);
  s->AddNullXY(2, 0);
  s->AddXY(3, kNaN);
  s->AddXY(4, -2);
  EXPECT_EQ(s->MaxYValue(), 5);
  EXPECT_EQ(s->MinYValue(), -2);
  EXPECT_EQ(s->MinXValue(), 1);
  EXPECT_EQ(s->MaxXValue(), 4);
  EXPECT_TRUE(s->IsNull(1));
  EXPECT_FALSE(s->IsNull(2));
  s->Delete(0);
  EXPECT_TRUE(s->IsNull(0));
  EXPECT_EQ(s->MaxYValue(), -2);
  // Only null points: no extremes at all.
  auto* t = chart.AddNew<TFastLineSeries>();
  t->AddNullXY(1, 0);
  EXPECT_TRUE(std::isnan(t->MaxYValue()));
}

TEST(ChartSeries, PlainPointsKeepTheOrderAndExtremesOfAddXY) {
  TChart chart;
  auto* a = chart.AddNew<TFastLineSeries>();
  auto* b = chart.AddNew<TFastLineSeries>();
  const double points[][2] = {{1, 5}, {2, -1}, {2, 7}};
  for (const auto& p : points) {
    a->AddXY(p[0], p[1]);
    b->AddPlainXY(p[0], p[1]);
  }
  EXPECT_TRUE(b->XSorted());
  EXPECT_EQ(b->MaxYValue(), 7);  // the extremes are taken now...
  b->AddPlainXY(3, 9);           // ...and dropped by the next point
  a->AddXY(3, 9);
  EXPECT_EQ(b->MaxYValue(), 9);
  b->AddPlainXY(0.5, 1);  // backwards
  a->AddXY(0.5, 1);
  EXPECT_FALSE(b->XSorted());
  EXPECT_EQ(b->MinXValue(), 0.5);
  EXPECT_EQ(b->XValues(), a->XValues());
  EXPECT_EQ(b->YValues(), a->YValues());
  EXPECT_EQ(b->ValueColor(4), b->SeriesColor);
  EXPECT_EQ(b->Label(4), "");
  auto* c = chart.AddNew<TFastLineSeries>();
  c->AddPlainXY(kNaN, 1);  // a NaN time is out of order too
  EXPECT_FALSE(c->XSorted());
}

TEST(ChartSeries, PointColourAndLabelRoundTripIncludingNoColour) {
  TChart chart;
  auto* s = chart.AddNew<BarSeries>();
  s->SeriesColor = 0x123456;
  s->AddXY(0, 1);
  s->AddXY(1, 2, "two", clInactiveBorder);
  s->AddXY(2, 3, "", 0x0000FF);
  EXPECT_EQ(s->ValueColor(0), 0x123456);
  EXPECT_EQ(static_cast<uint32_t>(s->ValueColor(1)), 0xFF00000Bu);
  EXPECT_EQ(s->ValueColor(2), clRed);
  EXPECT_EQ(s->Label(1), "two");
  EXPECT_EQ(s->Label(0), "");
  EXPECT_FALSE(IsDrawableColor(clInactiveBorder));
  EXPECT_EQ(RedOf(clRed), 255);
  EXPECT_EQ(BlueOf(clBlue), 255);
  EXPECT_EQ(RGBColor(0x12, 0x34, 0x56), 0x563412);
}

TEST(ChartAxis, PixelValueRoundTrip) {
  TChart chart;
  chart.SetBounds(0, 0, 800, 300);
  auto* s = chart.AddNew<TFastLineSeries>();
  s->AddXY(40179.0, -5);
  s->AddXY(40180.0, 15);
  chart.BottomAxis().SetMinMax(40179.0, 40180.0);
  chart.LeftAxis().SetMinMax(-5, 15);
  const PixelRect r = chart.ChartRect();
  EXPECT_GT(r.Width(), 600);
  const TChartAxis& b = chart.BottomAxis();
  const TChartAxis& l = chart.LeftAxis();
  EXPECT_NEAR(b.CalcPosValue(40179.0), r.Left, 1e-9);
  EXPECT_NEAR(b.CalcPosValue(40180.0), r.Right, 1e-9);
  EXPECT_NEAR(l.CalcPosValue(15), r.Top, 1e-9);
  EXPECT_NEAR(l.CalcPosValue(-5), r.Bottom, 1e-9);
  for (double v : {40179.0, 40179.25, 40179.9999}) EXPECT_NEAR(b.CalcPosPoint(b.CalcPosValue(v)), v, 1e-9);
  for (int px = r.Left; px <= r.Right; px += 37) EXPECT_NEAR(b.CalcPosValue(b.CalcPosPoint(px)), px, 1e-6);
  for (int py = r.Top; py <= r.Bottom; py += 13) EXPECT_NEAR(l.CalcPosValue(l.CalcPosPoint(py)), py, 1e-6);
  // Offsets move the ends; a logarithmic axis maps decades evenly.
  chart.BottomAxis().MinimumOffset = 10;
  chart.BottomAxis().MaximumOffset = 10;
  EXPECT_NEAR(b.CalcPosValue(40179.0), r.Left + 10, 1e-9);
  EXPECT_NEAR(b.CalcPosValue(40180.0), r.Right - 10, 1e-9);
  chart.LeftAxis().Logarithmic = true;
  chart.LeftAxis().SetMinMax(1, 1000);
  const double p1 = l.CalcPosValue(1), p10 = l.CalcPosValue(10), p100 = l.CalcPosValue(100);
  EXPECT_NEAR(p1 - p10, p10 - p100, 1e-9);
  EXPECT_NEAR(l.CalcPosPoint(l.CalcPosValue(42.0)), 42.0, 1e-9);
  // A custom horizontal axis over the right half of the plot.
  TChartAxis* c = chart.AddCustomAxis(true, false);
  c->StartPosition = 50;
  c->SetMinMax(0, 10);
  const PixelRect r2 = chart.ChartRect();
  EXPECT_NEAR(c->CalcPosValue(0), r2.Left + r2.Width() / 2, 1.0);
  EXPECT_NEAR(c->CalcPosValue(10), r2.Right, 1e-9);
  EXPECT_NEAR(c->CalcPosPoint(c->CalcPosValue(7.5)), 7.5, 1e-9);
}

TEST(ChartAxis, AutomaticRangeFollowsSeriesOnTheAxis) {
  TChart chart;
  auto* a = chart.AddNew<TFastLineSeries>();
  a->AddXY(0, 2);
  a->AddXY(1, 4);
  auto* b = chart.AddNew<TFastLineSeries>();
  b->VertAxis = aRightAxis;
  b->AddXY(0, 100);
  b->AddXY(5, 300);
  EXPECT_EQ(chart.LeftAxis().Min(), 2);
  EXPECT_EQ(chart.LeftAxis().Max(), 4);
  EXPECT_EQ(chart.RightAxis().Max(), 300);
  EXPECT_EQ(chart.BottomAxis().Max(), 5);
  b->Active = false;
  EXPECT_EQ(chart.BottomAxis().Max(), 1);
}

TEST(CursorTool, ReportsOnlyWhenTheSnappedPointChanges) {
  TChart chart;
  chart.SetBounds(0, 0, 1000, 300);
  auto* s = chart.AddNew<TFastLineSeries>();
  for (int i = 0; i <= 10; ++i) s->AddXY(i, i * i);
  s->AddNullXY(11, 0);
  s->AddXY(12, 144);
  chart.BottomAxis().SetMinMax(0, 12);
  auto* cur = chart.AddTool<TCursorTool>();
  cur->Snap = true;
  cur->FollowMouse = true;
  cur->Style = cssVertical;
  cur->SetSeries(s);
  std::vector<int> reports;
  cur->OnSnapChange = [&](TCursorTool*, int, int, double x, double y, ChartSeries* series, int idx) {
    EXPECT_EQ(series, s);
    EXPECT_EQ(x, s->XValue(idx));
    EXPECT_EQ(y, s->YValue(idx));
    reports.push_back(idx);
  };
  const TChartAxis& b = chart.BottomAxis();
  auto px = [&](double v) { return static_cast<int>(std::lround(b.CalcPosValue(v))); };
  chart.MouseMove(0, px(3.1), 100);
  chart.MouseMove(0, px(2.9), 100);  // same point
  chart.MouseMove(0, px(3.2), 50);   // same point
  chart.MouseMove(0, px(4.0), 50);
  chart.MouseMove(0, px(11.3), 50);  // the null point 11 is skipped
  EXPECT_EQ(reports, (std::vector<int>{3, 4, 12}));
  // Setting the position by value does not report, and the next move to the
  // same snapped point does not either.
  cur->SetXValue(7.0);
  EXPECT_EQ(cur->XValue(), 7.0);
  chart.MouseMove(0, px(11.8), 50);
  EXPECT_EQ(reports.size(), 3u);
  // Inactive: nothing moves, nothing is reported.
  cur->Active = false;
  chart.MouseMove(0, px(1.0), 50);
  EXPECT_EQ(reports.size(), 3u);
  // A series freed under the cursor leaves it without a series.
  chart.FreeSeries(s);
  EXPECT_EQ(cur->Series(), nullptr);
}

TEST(DragMarksTool, MovesAMarkAndReportsDraggingAndDragged) {
  TChart chart;
  chart.SetBounds(0, 0, 600, 300);
  auto* s = chart.AddNew<TPointSeries>();
  s->Marks.Visible = true;
  s->AddXY(1, 1, "A\rsecond line");
  s->AddXY(2, 2, "B");
  auto* tool = chart.AddTool<TDragMarksTool>();
  int dragging = 0, dragged = 0;
  tool->OnDragging = [&](TDragMarksTool*) { ++dragging; };
  tool->OnDragged = [&](TDragMarksTool*) { ++dragged; };
  EXPECT_EQ(MarkLines(*s, 0), (std::vector<std::string>{"A", "second line"}));
  const PixelRect before = MarkRect(*s, 0);
  const int cx = (before.Left + before.Right) / 2, cy = (before.Top + before.Bottom) / 2;
  chart.MouseDown(mbLeft, ssLeft, cx, cy);
  EXPECT_TRUE(tool->Dragging());
  chart.MouseMove(ssLeft, cx + 15, cy - 5);
  chart.MouseUp(mbLeft, 0, cx + 15, cy - 5);
  EXPECT_EQ(dragging, 1);
  EXPECT_EQ(dragged, 1);
  const PixelRect after = MarkRect(*s, 0);
  EXPECT_EQ(after.Left - before.Left, 15);
  EXPECT_EQ(after.Top - before.Top, -5);
  // A press away from every mark starts nothing.
  chart.MouseDown(mbLeft, ssLeft, 1, 1);
  EXPECT_FALSE(tool->Dragging());
}

TEST(Chart, UndoZoomRestoresTheAxes) {
  TChart chart;
  auto* s = chart.AddNew<TFastLineSeries>();
  s->AddXY(0, 0);
  s->AddXY(10, 100);
  chart.LeftAxis().SetMinMax(-5, 105);
  chart.ZoomRect(2, 4, 10, 20);
  EXPECT_TRUE(chart.Zoomed());
  EXPECT_EQ(chart.BottomAxis().Min(), 2);
  EXPECT_EQ(chart.LeftAxis().Max(), 20);
  chart.ZoomRect(3, 3.5, 12, 13);
  chart.UndoZoom();
  EXPECT_FALSE(chart.Zoomed());
  EXPECT_TRUE(chart.BottomAxis().Automatic);
  EXPECT_EQ(chart.BottomAxis().Max(), 10);
  EXPECT_FALSE(chart.LeftAxis().Automatic);
  EXPECT_EQ(chart.LeftAxis().Min(), -5);
}

TEST(Legend, ItemsPerSeriesOrPerValueAndScroll) {
  TChart chart;
  auto* a = chart.AddNew<TFastLineSeries>();
  a->Title = "L1N Max";
  a->AddXY(0, 1);
  a->AddXY(1, 2, "second");
  auto* hidden = chart.AddNew<TPointSeries>();
  hidden->Title = "Dip";
  hidden->ShowInLegend = false;
  // One series in the legend: the automatic style lists its values.
  auto items = chart.Legend.Items(chart);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].Text, "second");
  chart.Legend.LegendStyle = lsSeries;
  items = chart.Legend.Items(chart);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].Text, "L1N Max");
  auto* b = chart.AddNew<TFastLineSeries>();
  b->Title = "L1N Avg";
  auto* bar = chart.AddTool<TLegendScrollBar>();
  bar->Scroll(5);
  EXPECT_EQ(chart.Legend.FirstValue, 1);
  bar->Scroll(-9);
  EXPECT_EQ(chart.Legend.FirstValue, 0);
}

TEST(TrackedPtr, ReadsNullOnceTheObjectIsGone) {
  TrackedPtr<TChart> p;
  {
    TChart chart;
    p = &chart;
    EXPECT_EQ(p.get(), &chart);
  }
  EXPECT_EQ(p.get(), nullptr);
  auto* chart = new TChart();
  TrackedPtr<ChartSeries> s(chart->AddNew<TPointSeries>());
  EXPECT_TRUE(s);
  chart->FreeAllSeries();
  EXPECT_FALSE(s);
  delete chart;
}

TEST(LabelFormat, PicturesKeepTheirLiteralCharacters) {
  struct Num {
    const char* format;
    double value;
    const char* text;
  } nums[] = {{"0.### ", 230.5, "230.5 "},
              {"0.### ", 999999, "999999 "},
              {"0.### ", -0.0001, "0 "},
              {"0.####", 0.987654, "0.9877"},
              {"0.####", 2, "2"},
              {"x0.0 y", 1.25, "x1.3 y"},
              {"0.### ", std::nan(""), "NAN "}};
  for (const Num& n : nums) EXPECT_EQ(FormatFloatPicture(n.format, n.value), n.text) << n.format << " " << n.value;
}

// Digits after the separator up to the last '0' are always written.
TEST(LabelFormat, OptionalDigitBeforeTheLastZeroIsWritten) {
  struct Num {
    const char* format;
    double value;
    const char* text;
  } nums[] = {{"#.##0", 0, ".000"},    {"#.##0", 0.5, ".500"},    {"#.##0", -0.25, "-.250"},
              {"#.##0", 1.5, "1.500"}, {"0.##0", 0.5, "0.500"},   {"#.##0", 1234.5678, "1234.568"},
              {"0.#0#", 1.2, "1.20"},  {"#.##0", -0.0004, ".000"}};
  for (const Num& n : nums) EXPECT_EQ(FormatFloatPicture(n.format, n.value), n.text) << n.format << " " << n.value;
}

TEST(LabelFormat, GeneralNumbers) {
  struct Num {
    double value;
    int precision, digits;
    const char* text;
  } nums[] = {
      {230.45678, 6, 2, "230.457"},
      {0, 6, 2, "0"},
      {5.627314, 6, 2, "5.62731"},
      {1234567, 6, 2, "1.23457E06"},
      {123456, 6, 2, "123456"},
      {-0.5, 6, 2, "-0.5"},
      {0.00000123, 6, 2, "1.23E-06"},
      {0.00012, 6, 2, "0.00012"},
      {99.52, 4, 2, "99.52"},
      {100, 4, 2, "100"},
      {99.99999, 4, 2, "100"},
      {12346, 4, 1, "1.235E4"},
      {1500000, 4, 1, "1.5E6"},
      {230.5, 4, 1, "230.5"},
      {9999.6, 4, 1, "1E4"},
      {1e-7, 4, 2, "1E-07"},
      {1e20, 4, 2, "1E20"},
      {2, 4, 1, "2"},
      {0.5, 4, 1, "0.5"},
  };
  for (const Num& n : nums)
    EXPECT_EQ(FormatFloatGeneral(n.value, n.precision, n.digits), n.text) << n.value << " " << n.precision;
  EXPECT_EQ(FormatFloatGeneral(std::nan(""), 6, 2), "NAN");
  LabelLocale comma;
  comma.DecimalSeparator = ',';
  InstallLabelLocale(comma);
  EXPECT_EQ(FormatFloatGeneral(230.45678, 6, 2), "230,457");
  EXPECT_EQ(FormatFloatPicture("0.### ", 230.5), "230,5 ");
  InstallLabelLocale(LabelLocale{});
}

TEST(LabelFormat, DateTimeTexts) {
  struct Dt {
    double value;
    const char* dateTime;   // date, and the time unless it is 0:00:00
    const char* timeStamp;  // a stamp shown alone
  } dts[] = {
      {EncodeDateTime(2023, 3, 15, 12, 2, 30), "15/03/2023 12:02:30", "15/03/2023 12:02:30"},
      {EncodeDateTime(2023, 3, 15), "15/03/2023", "15/03/2023"},
      {EncodeDateTime(2023, 3, 15, 0, 0, 0, 400), "15/03/2023", "15/03/2023"},  // milliseconds disregarded
      {0.0, "30/12/1899", "00:00:00"},
      {0.25, "30/12/1899 06:00:00", "06:00:00"},
  };
  for (const Dt& d : dts) {
    EXPECT_EQ(FormatDateTimeText(d.value), d.dateTime) << d.value;
    EXPECT_EQ(FormatTimeStampText(d.value), d.timeStamp) << d.value;
  }
}

TEST(LabelFormat, NumbersAndDateTimes) {
  struct Num {
    const char* format;
    double value;
    const char* text;
  } nums[] = {{"0.###", 2.5, "2.5"},   {"0.###", 0.0004, "0"},
              {"0.###", -0.3, "-0.3"}, {"0.###", 1234.5678, "1234.568"},
              {"0.0", 3, "3.0"},       {"#,##0.##", 1234567.891, "1,234,567.89"},
              {"0", 2.5, "3"},         {"0.###", -0.0001, "0"},
              {"0.00", 0.005, "0.01"}};
  for (const Num& n : nums) EXPECT_EQ(FormatFloatPicture(n.format, n.value), n.text) << n.format << " " << n.value;

  const double t = EncodeDateTime(2010, 1, 1, 12, 2, 30, 45);
  EXPECT_NEAR(EncodeDateTime(2010, 1, 1), 40179.0, 0);
  struct Dt {
    const char* format;
    const char* text;
  } dts[] = {{"hh:nn:ss", "12:02:30"},         {"hh:mm", "12:02"}, {"dd/mm/yyyy", "01/01/2010"},
             {"hh:nn:ss zzz", "12:02:30 045"}, {"n:ss", "2:30"},   {"yy-m-d", "10-1-1"},
             {"c", "01/01/2010 12:02:30"},     {"'at' h", "at 12"}};
  for (const Dt& d : dts) EXPECT_EQ(FormatDateTimePicture(d.format, t), d.text) << d.format;
  EXPECT_EQ(FormatDateTimePicture("c", 40179.0), "01/01/2010");
  const DateTimeParts p = DecodeDateTime(EncodeDateTime(1999, 12, 31, 23, 59, 59, 999));
  EXPECT_EQ(p.year, 1999);
  EXPECT_EQ(p.msec, 999);
  EXPECT_EQ(DecodeDateTime(0.0).year, 1899);
  EXPECT_EQ(DecodeDateTime(0.0).day, 30);
}

TEST(ChartAxis, TicksWithDesiredIncrementAndUnroundedFirstLabel) {
  TChart chart;
  chart.SetBounds(0, 0, 600, 400);
  TChartAxis& l = chart.LeftAxis();
  l.SetMinMax(-0.3, 3.3);
  l.DesiredIncrement = 0.6;
  l.RoundFirstLabel = false;
  auto ticks = l.Ticks();
  ASSERT_EQ(ticks.size(), 7u);
  EXPECT_NEAR(ticks[0].Value, -0.3, 1e-12);
  EXPECT_EQ(ticks[1].Text, "0.3");
  l.RoundFirstLabel = true;
  ticks = l.Ticks();
  EXPECT_NEAR(ticks[0].Value, 0.0, 1e-12);
  // Too many labels for a short axis: the increment widens.
  chart.SetHeight(60);
  l.DesiredIncrement = 0.01;
  EXPECT_GT(l.CalcIncrement(), 0.01);
  // Date-time axis: steps of calendar units, texts in the axis format.
  TChartAxis& b = chart.BottomAxis();
  b.DateTime = true;
  b.DateTimeFormat = "hh:nn";
  b.SetMinMax(40179.0, 40179.0 + 6.0 / 24);
  ticks = b.Ticks();
  ASSERT_FALSE(ticks.empty());
  EXPECT_EQ(ticks[0].Text, "00:00");
  // Text labels replace numbers.
  b.LabelStyle = talText;
  b.TextLabels = {{40179.1, "first"}, {40200.0, "outside"}};
  ticks = b.Ticks();
  ASSERT_EQ(ticks.size(), 1u);
  EXPECT_EQ(ticks[0].Text, "first");
}

// A narrow automatic range (a harmonic's 0.0138 to 0.0162) was labelled in
// steps finer than the value pattern shows, so neighbouring labels read alike.
TEST(ChartAxis, AutomaticStepsFinerThanTheValuePatternRepeatedTheirLabels) {
  struct Case {
    double lo, hi;
    const char* pattern;
  } cases[] = {{0.0138, 0.0162, ""}, {0.0138, 0.0162, "0.###"}, {228.01, 228.09, "#0.#"}, {1.0, 1.2, "0"}};
  for (const Case& c : cases) {
    TChart chart;
    chart.SetBounds(0, 0, 600, 400);
    TChartAxis& l = chart.LeftAxis();
    l.ValuesFormat = c.pattern;
    l.SetMinMax(c.lo, c.hi);
    auto ticks = l.Ticks();
    for (size_t i = 1; i < ticks.size(); ++i)
      EXPECT_NE(ticks[i].Text, ticks[i - 1].Text) << c.lo << ".." << c.hi << " '" << c.pattern << "' tick " << i;
  }
}

TEST(ChartSeries, ClickOnAPointOrItsMarkReachesTheSeries) {
  TChart chart;
  chart.SetBounds(0, 0, 600, 300);
  chart.BottomAxis().SetMinMax(0, 10);
  chart.LeftAxis().SetMinMax(0, 10);
  auto* label = chart.AddNew<TPointSeries>();
  label->Pointer.Visible = false;
  label->Marks.Visible = true;
  label->Marks.ArrowLength = 20;
  label->AddXY(5, 5, "Transient No. 3\r12:00:00");
  std::vector<int> clicks;
  label->OnClick = [&](ChartSeries* s, int i) {
    EXPECT_EQ(s, label);
    clicks.push_back(i);
  };
  const PixelRect m = MarkRect(*label, 0);
  chart.MouseDown(mbLeft, ssLeft, (m.Left + m.Right) / 2, (m.Top + m.Bottom) / 2);
  chart.MouseDown(mbLeft, ssLeft, chart.BottomAxis().CalcXPosValue(5), chart.LeftAxis().CalcXPosValue(5));
  chart.MouseDown(mbRight, ssRight, (m.Left + m.Right) / 2, (m.Top + m.Bottom) / 2);  // right button: no click
  chart.MouseDown(mbLeft, ssLeft, 2, 2);
  EXPECT_EQ(clicks, (std::vector<int>{0, 0}));
  // Arrow length: positive puts the mark above the point, negative below.
  const int py = chart.LeftAxis().CalcXPosValue(5);
  EXPECT_EQ(m.Bottom, py - 20);
  label->Marks.ArrowLength = -46;
  EXPECT_EQ(MarkRect(*label, 0).Top, py + 46);
}

TEST(ChartAxis, BottomAxisShowsDateTimesOfItsSeries) {
  TChart chart;
  auto* s = chart.AddNew<TFastLineSeries>();
  s->AddXY(40179.5, 1);
  s->AddXY(40179.75, 2);
  chart.BottomAxis().DateTimeFormat = "hh:nn";
  EXPECT_FALSE(chart.BottomAxis().IsDateTime());
  EXPECT_EQ(chart.BottomAxis().LabelText(40179.5), "40179.5");
  s->XDateTime = true;
  EXPECT_TRUE(chart.BottomAxis().IsDateTime());
  EXPECT_FALSE(chart.LeftAxis().IsDateTime());
  EXPECT_EQ(chart.BottomAxis().LabelText(40179.5), "12:00");
}

TEST(ChartLayout, DateTimeVerticalAxisWithMeasuredLabelsDoesNotRecurse) {
  TChart chart;
  chart.LeftAxis().DateTime = true;
  chart.LeftAxis().LabelsSize = 0;
  auto* s = chart.AddNew<TFastLineSeries>();
  s->AddXY(1, 40179.25);
  s->AddXY(2, 40179.5);
  const PixelRect r = chart.ChartRect();
  EXPECT_GT(r.Width(), 0);
  EXPECT_FALSE(chart.LeftAxis().Ticks().empty());
}

TEST(Legend, SingleHugeSeriesGivesABoundedItemList) {
  TChart chart;
  auto* s = chart.AddNew<TFastLineSeries>();
  for (int i = 0; i < 100000; ++i) s->AddXY(i, i);
  EXPECT_EQ(chart.Legend.Items(chart).size(), static_cast<size_t>(ChartLegend::kMaxValueItems));
  // Screen helpers of the series agree with the axes.
  chart.BottomAxis().SetMinMax(0, 99999);
  EXPECT_EQ(s->CalcXPos(0), chart.BottomAxis().IStartPos());
  EXPECT_NEAR(s->XScreenToValue(s->CalcXPos(50000)), 50000, 200);
  EXPECT_NEAR(s->YScreenToValue(s->CalcYPos(99999)), 99999, 1000);
}

TEST(Chart, HandlerThatFreesItsChartEndsTheInputCleanly) {
  auto* chart = new TChart();
  auto* s = chart->AddNew<TFastLineSeries>();
  s->AddXY(0, 0);
  s->AddXY(1, 1);
  auto* cur = chart->AddTool<TCursorTool>();
  cur->Snap = cur->FollowMouse = true;
  cur->SetSeries(s);
  bool freed = false;
  cur->OnSnapChange = [&](TCursorTool*, int, int, double, double, ChartSeries*, int) {
    freed = true;  // before the delete: it frees this handler too
    delete chart;
  };
  chart->OnMouseMove = [&](TChart*, unsigned, int, int) { ADD_FAILURE() << "freed chart reached"; };
  chart->MouseMove(0, 100, 100);
  EXPECT_TRUE(freed);
  auto* other = new TChart();
  other->OnMouseDown = [&](TChart* c, MouseButton, unsigned, int, int) { delete c; };
  other->OnClickAxis = [&](TChart*, TChartAxis*, MouseButton, unsigned, int, int) { ADD_FAILURE(); };
  other->MouseDown(mbLeft, ssLeft, 1, 100);
}

// A line of `points` points: values from so many levels (ties when few), a
// null point and a NaN now and then, and now and then a point at the X of the
// one before it.
struct LineShape {
  int points;
  double step;
  int nullEvery;  // 0: none
  int nanEvery;   // 0: none
  int levels;
  int sameXEvery;  // 0: none
  unsigned seed;
};

void FillLine(ChartSeries& s, const LineShape& l, const std::vector<int>& nullAt = {},
              const std::vector<int>& nanAt = {}) {
  std::mt19937 rng(l.seed);
  std::uniform_int_distribution<int> level(0, l.levels - 1);
  double x = 1000.0;
  for (int i = 0; i < l.points; ++i) {
    if (!(l.sameXEvery && i % l.sameXEvery == 1)) x = 1000.0 + i * l.step;
    const bool null = (l.nullEvery && i % l.nullEvery == l.nullEvery / 2) ||
                      std::find(nullAt.begin(), nullAt.end(), i) != nullAt.end();
    const bool nan = (l.nanEvery && i % l.nanEvery == 3) || std::find(nanAt.begin(), nanAt.end(), i) != nanAt.end();
    const double y = nan ? kNaN : level(rng);
    if (null)
      s.AddNullXY(x, 0.0);
    else
      s.AddPlainXY(x, y);
  }
}

// The columns of a plot `width` pixels wide from pixel `left` on, its first
// value at pixel p0, showing X from a to b.
ColumnMapping PlotColumns(double a, double b, int left, int width, double p0) {
  ColumnMapping m;
  m.v0 = a;
  m.p0 = p0;
  m.scale = (left + width - p0) / (b - a);
  m.left = left;
  m.right = left + width;
  return m;
}

DecimatedLine Decimated(const ChartSeries& s, const ColumnMapping& m) {
  DecimatedLine out;
  DecimateLine(s.XValues().data(), s.YValues().data(), static_cast<size_t>(s.Count()), s.NullIndices().data(),
               s.NullIndices().size(), s.XSorted(), m, out);
  return out;
}

bool SameLine(const DecimatedLine& a, const DecimatedLine& b) {
  if (a.runStarts != b.runStarts || a.px != b.px || a.y.size() != b.y.size()) return false;
  for (size_t i = 0; i < a.y.size(); ++i)
    if (!(a.y[i] == b.y[i] || (std::isnan(a.y[i]) && std::isnan(b.y[i])))) return false;
  return true;
}

// A series thinned for the columns it is drawn in must decimate there to
// exactly what the full series decimates to (so it draws the same pixels),
// and keep its extremes: with gaps, NaNs and ties, with columns that straddle
// the grid a fixed thinning would take, with their edges on the points' X,
// zoomed into a stretch of the points, with a null or a NaN as the last point
// before the plot or the first one after it.
TEST(ChartSeries, ThinnedSeriesDecimatesInItsColumnsExactlyAsTheFullSeries) {
  struct Case {
    const char* name;
    LineShape line;
    double from, to;  // the shown X as parts of the line's span
    int left, width;
    double p0Offset;
    std::vector<int> nullAt, nanAt;
  };
  const LineShape noise{200000, 0.37, 0, 0, 100000, 0, 5};
  const LineShape gapsNaNs{200000, 0.37, 997, 13, 100000, 0, 6};
  const LineShape ties{200000, 0.37, 0, 0, 3, 0, 7};
  const LineShape mixed{120000, 1.0, 301, 7, 4, 5, 8};
  const LineShape whole{48000, 1.0, 0, 0, 50, 0, 9};
  // Point i of the noise lies at 1000 + 0.37 i: from 0.5 to 0.502 of the span
  // the plot shows points 100000 to 100399.
  const std::vector<Case> cases = {
      {"noise", noise, 0, 1, 40, 917, 0, {}, {}},
      {"gaps and NaNs", gapsNaNs, 0, 1, 40, 1600, 0, {}, {}},
      {"ties", ties, 0, 1, 33, 7016, 0, {}, {}},
      {"gaps, NaNs, ties and equal X", mixed, 0, 1, 51, 3001, 2, {}, {}},
      {"column edges on the points", whole, 0, 48000.0 / 47999.0, 0, 1600, 0, {}, {}},
      {"zoomed to 1 %", gapsNaNs, 0.40, 0.41, 40, 1600, 0, {}, {}},
      {"zoomed, a null before and a NaN after the plot", noise, 0.5, 0.502, 12, 800, 0, {99999}, {100400}},
      {"zoomed, a NaN before and a null after the plot", noise, 0.5, 0.502, 12, 800, 0, {100400}, {99999}},
      {"the plot inside two points", noise, 0.3, 0.300001, 10, 500, 0, {}, {}},
  };
  auto check = [](const std::string& name, const LineShape& line, double from, double to, int left, int width,
                  double p0Offset, const std::vector<int>& nullAt, const std::vector<int>& nanAt) {
    const double span = (line.points - 1) * line.step;
    const ColumnMapping m = PlotColumns(1000.0 + from * span, 1000.0 + to * span, left, width, left + p0Offset);
    TFastLineSeries full, thinned;
    thinned.ThinToColumns(m);
    FillLine(full, line, nullAt, nanAt);
    FillLine(thinned, line, nullAt, nanAt);
    ASSERT_FALSE(full.Thinned()) << name;
    EXPECT_TRUE(thinned.Thinned()) << name;
    EXPECT_TRUE(thinned.DrawsExactlyIn(m)) << name;
    EXPECT_LT(thinned.Count(), line.points / 2) << name;
    EXPECT_TRUE(SameLine(Decimated(thinned, m), Decimated(full, m))) << name;
    EXPECT_EQ(thinned.MinXValue(), full.MinXValue()) << name;
    EXPECT_EQ(thinned.MaxXValue(), full.MaxXValue()) << name;
    EXPECT_EQ(thinned.MinYValue(), full.MinYValue()) << name;
    EXPECT_EQ(thinned.MaxYValue(), full.MaxYValue()) << name;
    EXPECT_EQ(thinned.NullIndices().size(), full.NullIndices().size()) << name;
  };
  for (const Case& c : cases) check(c.name, c.line, c.from, c.to, c.left, c.width, c.p0Offset, c.nullAt, c.nanAt);
  // And plots of any width, offset and stretch.
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> part(0.0, 1.0);
  std::uniform_int_distribution<int> width(50, 4000), left(0, 80);
  for (int k = 0; k < 60; ++k) {
    const double a = part(rng) * 0.9, b = a + std::max(1e-4, part(rng) * (1.0 - a));
    const LineShape line{
        60000, 0.5 + part(rng), 200 + k * 37, 11 + k % 7, 2 + k % 50, k % 3 ? 0 : 9, static_cast<unsigned>(100 + k)};
    check("random " + std::to_string(k), line, k % 4 ? a : 0.0, k % 4 ? b : 1.0, left(rng), width(rng), part(rng) * 3,
          {}, {});
  }
}

// Drawn in other columns (a resize, a zoom, a printed page) a thinned series
// draws from its full points, or is thinned anew from them; without them it
// can only draw the points it kept.
TEST(ChartSeries, ThinnedSeriesDrawnInOtherColumnsDrawsFromItsFullPoints) {
  const LineShape line{200000, 0.37, 997, 13, 100000, 0, 6};
  const double span = (line.points - 1) * line.step;
  const ColumnMapping filled = PlotColumns(1000.0, 1000.0 + span, 40, 1600, 40);
  TFastLineSeries full, thinned;
  thinned.ThinToColumns(filled);
  FillLine(full, line);
  FillLine(thinned, line);
  ASSERT_TRUE(thinned.Thinned());
  for (const ColumnMapping& other : {PlotColumns(1000.0, 1000.0 + span, 40, 1601, 40),
                                     PlotColumns(1000.0 + 0.2 * span, 1000.0 + 0.21 * span, 40, 1600, 40),
                                     PlotColumns(1000.0, 1000.0 + span, 100, 4000, 100)}) {
    EXPECT_FALSE(thinned.DrawsExactlyIn(other));
    EXPECT_EQ(&thinned.PointsToDraw(other), &thinned);  // no full points given
    int replays = 0;
    thinned.FullPoints = [&](ChartSeries& into) {
      ++replays;
      FillLine(into, line);
      return true;
    };
    const ChartSeries& drawn = thinned.PointsToDraw(other);
    EXPECT_NE(&drawn, &thinned);
    EXPECT_TRUE(SameLine(Decimated(drawn, other), Decimated(full, other)));
    EXPECT_EQ(&thinned.PointsToDraw(other), &drawn);  // kept for the next drawing
    EXPECT_EQ(&thinned.PointsToDraw(filled), &thinned);
    EXPECT_EQ(replays, 1);
    thinned.FullPoints = nullptr;
  }
  // Thinned anew for other columns, it draws there from its own points.
  const ColumnMapping other = PlotColumns(1000.0, 1000.0 + span, 40, 917, 40);
  EXPECT_FALSE(thinned.ThinAgain(other));
  thinned.FullPoints = [&](ChartSeries& into) {
    FillLine(into, line);
    return true;
  };
  ASSERT_TRUE(thinned.ThinAgain(other));
  EXPECT_TRUE(thinned.DrawsExactlyIn(other));
  EXPECT_FALSE(thinned.DrawsExactlyIn(filled));
  EXPECT_TRUE(SameLine(Decimated(thinned, other), Decimated(full, other)));
  // Full points that cannot be had any more leave the series as it is.
  thinned.FullPoints = [](ChartSeries&) { return false; };
  const int count = thinned.Count();
  EXPECT_FALSE(thinned.ThinAgain(filled));
  EXPECT_EQ(thinned.Count(), count);
  EXPECT_EQ(&thinned.PointsToDraw(filled), &thinned);
}

// A trend drawn across a stretch without records joined the last record
// before it to the first after it: a stair line showed the later record's
// value over the whole stretch. Points farther apart than the break step are
// not joined, whether the series keeps every point, is thinned as the points
// come, or is drawn in other columns from its full points.
TEST(ChartSeries, PointsFartherApartThanTheBreakStepWereJoinedAcrossTheStretch) {
  struct Case {
    const char* name;
    int points;
    bool thin;
    bool otherColumns;
  } cases[] = {{"every point kept", 2000, false, false},
               {"thinned as they come", 200000, true, false},
               {"drawn in other columns", 200000, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Points one apart with jitter below the step; missing: one point at a
    // third, a stretch of 40 at two thirds.
    const int one = c.points / 3, stretch = 2 * c.points / 3;
    auto fill = [&](ChartSeries& s) {
      for (int i = 0; i < c.points; ++i) {
        if (i == one || (i >= stretch && i < stretch + 40)) continue;
        s.AddPlainXY(i + (i % 3) * 0.1, i % 11);
      }
      return true;
    };
    const ColumnMapping filled = PlotColumns(0, c.points, 0, 1600, 0);
    const ColumnMapping shown = c.otherColumns ? PlotColumns(0, c.points, 0, 900, 0) : filled;
    TFastLineSeries s;
    s.BreakWiderThan = 1.5;
    if (c.thin) s.ThinToColumns(filled);
    fill(s);
    s.FullPoints = fill;
    EXPECT_EQ(s.Thinned(), c.thin);
    const ChartSeries& drawn = s.PointsToDraw(shown);
    EXPECT_EQ(&drawn != &s, c.otherColumns);
    ASSERT_EQ(drawn.NullIndices().size(), 2u);
    for (int32_t n : drawn.NullIndices()) {
      const double before = drawn.XValue(n - 1), after = drawn.XValue(n + 1);
      EXPECT_TRUE((before < one && one < after) || (before < stretch && stretch + 39 < after))
          << before << " " << after;
    }
    const DecimatedLine line = Decimated(drawn, shown);
    EXPECT_EQ(line.Runs(), 3u);
  }
}

// A walk that folds each column's points itself (PointFold) gives a series
// exactly the points, null points and thinning state the same values given
// one by one give it: with NaN values as gaps or as values, breaks wider
// than the step, points before and after the plot, ties, a point out of
// order, a series too short to thin, and flushes in the middle of a column.
TEST(ChartSeries, FoldedPointsAreThePointsGivenOneByOne) {
  struct Case {
    const char* name;
    int points;
    bool nanGaps;
    double breakWider;
    int nanEvery;      // every so many values NaN (0: none)
    int stretchEvery;  // every so many points a stretch of 30 missing (0: none)
    int levels;        // values drawn from so many levels (ties)
    int outOfOrderAt;  // a point back in time here (-1: none)
    int flushEvery;    // the walk flushes every so many points (0: at the end only)
    double from, to;   // the points' X range; the plot shows [0, 1000]
  } cases[] = {
      {"dense, in the plot", 300000, false, 0.0, 0, 0, 1000, -1, 0, 0, 1000},
      {"NaN values as gaps", 300000, true, 0.0, 97, 0, 1000, -1, 0, 0, 1000},
      {"NaN values kept", 300000, false, 0.0, 97, 0, 1000, -1, 0, 0, 1000},
      {"wide breaks", 300000, true, 0.02, 0, 5001, 1000, -1, 0, 0, 1000},
      {"breaks and NaN values kept", 300000, false, 0.02, 13, 7919, 1000, -1, 0, 0, 1000},
      {"before and after the plot", 300000, true, 0.0, 301, 0, 1000, -1, 0, -500, 1600},
      {"ties", 300000, false, 0.0, 0, 0, 3, -1, 0, 0, 1000},
      {"a point out of order", 300000, true, 0.0, 211, 0, 1000, 200000, 0, 0, 1000},
      {"too few to thin", 20000, true, 0.02, 97, 4001, 1000, -1, 0, 0, 1000},
      {"flushed in the middle", 300000, true, 0.02, 89, 7001, 5, -1, 1237, -100, 1100},
  };
  const ColumnMapping columns = PlotColumns(0, 1000, 0, 800, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(7);
    std::vector<double> xs;
    std::vector<float> values;
    const double step = (c.to - c.from) / c.points;
    for (int i = 0; i < c.points; ++i) {
      if (c.stretchEvery > 0 && i % c.stretchEvery < 30 && i >= c.stretchEvery) continue;
      double x = c.from + i * step;
      if (i == c.outOfOrderAt) x -= 50 * step;
      float v = static_cast<float>(random() % static_cast<unsigned>(c.levels));
      if (c.nanEvery > 0 && i % c.nanEvery == 0) v = std::numeric_limits<float>::quiet_NaN();
      xs.push_back(x);
      values.push_back(v);
    }
    TFastLineSeries one, folded;
    for (ChartSeries* s : {static_cast<ChartSeries*>(&one), static_cast<ChartSeries*>(&folded)}) {
      s->BreakWiderThan = c.breakWider;
      s->ThinToColumns(columns);
    }
    for (size_t i = 0; i < xs.size(); ++i) {
      if (c.nanGaps && std::isnan(values[i]))
        one.AddNullXY(xs[i], 0.0);
      else
        one.AddPlainXY(xs[i], static_cast<double>(values[i]));
    }
    PointFold fold(folded, c.nanGaps);
    for (size_t i = 0; i < xs.size(); ++i) {
      fold.Add(xs[i], values[i]);
      if (c.flushEvery > 0 && i % static_cast<size_t>(c.flushEvery) == 0) fold.Flush();
    }
    fold.Flush();
    ASSERT_EQ(folded.Count(), one.Count());
    for (int i = 0; i < one.Count(); ++i) {
      ASSERT_EQ(folded.XValue(i), one.XValue(i)) << i;
      const double a = folded.YValue(i), b = one.YValue(i);
      ASSERT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << i << ": " << a << " " << b;
    }
    EXPECT_EQ(folded.NullIndices(), one.NullIndices());
    EXPECT_EQ(folded.Thinned(), one.Thinned());
    EXPECT_EQ(folded.DrawsExactlyIn(columns), one.DrawsExactlyIn(columns));
    EXPECT_EQ(Decimated(folded, columns).Runs(), Decimated(one, columns).Runs());
  }
}

TEST(ChartSeries, SeriesUpToThePointsAPageShowsOrWithoutColumnsKeepEveryPoint) {
  TFastLineSeries columnless, few, outOfOrder;
  const ColumnMapping m = PlotColumns(0, 1, 0, 100, 0);
  few.ThinToColumns(m);
  outOfOrder.ThinToColumns(m);
  for (int i = 0; i < 100000; ++i) columnless.AddPlainXY(i, i % 7);
  for (size_t i = 0; i < ChartSeries::kThinAbove; ++i)
    few.AddPlainXY(static_cast<double>(i) / ChartSeries::kThinAbove, static_cast<double>(i % 7));
  EXPECT_EQ(columnless.Count(), 100000);
  EXPECT_FALSE(columnless.Thinned());
  EXPECT_EQ(few.Count(), static_cast<int>(ChartSeries::kThinAbove));
  EXPECT_FALSE(few.Thinned());
  EXPECT_TRUE(few.DrawsExactlyIn(PlotColumns(0, 1, 0, 333, 0)));
  few.AddPlainXY(1.0, 0.0);
  EXPECT_TRUE(few.Thinned());
  EXPECT_LT(few.Count(), static_cast<int>(ChartSeries::kThinAbove));
  // A point out of order ends the thinning: the points kept draw exactly no more.
  for (size_t i = 0; i < 2 * ChartSeries::kThinAbove; ++i)
    outOfOrder.AddPlainXY(static_cast<double>(i) / ChartSeries::kThinAbove, static_cast<double>(i % 7));
  ASSERT_TRUE(outOfOrder.DrawsExactlyIn(m));
  outOfOrder.AddPlainXY(0.5, 3.0);
  EXPECT_FALSE(outOfOrder.DrawsExactlyIn(m));
}

// Stacked charts whose legends differ by a few characters had plots of
// different widths, so one date sat at three x positions.
TEST(Legend, ChartsOfAGroupShareTheWidestLegend) {
  auto group = std::make_shared<LegendWidthGroup>();
  TChart narrow, wide, empty, hidden;
  for (TChart* c : {&narrow, &wide, &empty, &hidden}) {
    c->SetBounds(0, 0, 1000, 200);
    c->Legend.LegendStyle = lsSeries;
  }
  auto titled = [](TChart& c, std::initializer_list<const char*> titles) {
    for (const char* t : titles) c.AddNew<TFastLineSeries>()->Title = t;
  };
  titled(narrow, {"L1N Max", "L1N Avg"});
  titled(wide, {"Total Max", "Total Average value"});
  titled(hidden, {"A title wider than any other of the group"});
  const int narrowAlone = narrow.ChartRect().Right;
  EXPECT_GT(narrowAlone, wide.ChartRect().Right);
  for (TChart* c : {&narrow, &wide, &empty, &hidden}) {
    c->Legend.WidthGroup = group;
    group->Add(*c);
  }
  hidden.SetVisible(false);  // a chart not shown does not widen the others
  EXPECT_EQ(group->Width(), LegendWidth(wide));
  EXPECT_EQ(narrow.ChartRect().Right, wide.ChartRect().Right);
  EXPECT_EQ(LegendWidth(narrow), LegendWidth(wide));
  // A chart with nothing in its legend keeps the room of the others.
  EXPECT_EQ(empty.ChartRect().Right, wide.ChartRect().Right);
  // Legends switched off take no room, and share none.
  for (TChart* c : {&narrow, &wide, &empty}) c->Legend.Visible = false;
  EXPECT_EQ(group->Width(), 0);
  EXPECT_EQ(narrow.ChartRect().Right, empty.ChartRect().Right);
  EXPECT_GT(narrow.ChartRect().Right, narrowAlone);
  // A destroyed member leaves the group.
  {
    TChart gone;
    titled(gone, {"A title wider than any other of the group"});
    group->Add(gone);
  }
  narrow.Legend.Visible = true;
  EXPECT_EQ(LegendWidth(narrow), group->Width());
  EXPECT_EQ(narrow.ChartRect().Right, narrowAlone);
}

// The lowest label of a stacked chart hung half below the chart and was
// drawn under the next chart's top label; the last date of a bottom axis
// hung over the right edge.
TEST(AxisLabels, EndLabelsStayInsideTheirChart) {
  struct Case {
    int width, height;
    int marginBottom, marginRight;
    bool bottomLabels;
  } cases[] = {
      {1000, 150, 1, 1, false},  // a chart of a panel above others
      {1000, 150, 0, 0, true},   // the last one, with its dates
      {300, 40, 0, 0, true},     // a chart smaller than its labels need
  };
  for (const Case& c : cases) {
    TChart chart;
    chart.SetBounds(0, 0, c.width, c.height);
    chart.MarginBottom = c.marginBottom;
    chart.MarginRight = c.marginRight;
    chart.MarginTop = 0;
    chart.Legend.Visible = false;
    chart.RightAxis().Visible = true;
    chart.BottomAxis().Labels = c.bottomLabels;
    auto* s = chart.AddNew<TFastLineSeries>();
    s->AddXY(0, 0);
    s->AddXY(1000, 1000);
    auto* r = chart.AddNew<TFastLineSeries>();
    r->VertAxis = aRightAxis;
    r->AddXY(0, -5);
    r->AddXY(1000, 5);
    for (TChartAxis* axis : {&chart.LeftAxis(), &chart.RightAxis(), &chart.BottomAxis()}) {
      const std::vector<AxisLabel> labels = AxisLabels(*axis);
      EXPECT_EQ(labels.empty(), axis->Horizontal() && !c.bottomLabels) << c.height;
      for (const AxisLabel& l : labels) {
        EXPECT_GE(l.Box.Top, 0) << l.Text << " of a chart " << c.height << " high";
        EXPECT_LE(l.Box.Bottom, c.height) << l.Text << " of a chart " << c.height << " high";
        if (axis->Horizontal()) {
          EXPECT_GE(l.Box.Left, 0) << l.Text;
          EXPECT_LE(l.Box.Right, c.width) << l.Text;
        }
      }
      // Horizontal labels never touch: the next starts clear of the last.
      for (size_t i = 1; axis->Horizontal() && i < labels.size(); ++i)
        EXPECT_GT(labels[i].Box.Left, labels[i - 1].Box.Right + 4);
    }
    // The labels away from the ends sit centred on their ticks.
    if (c.height < 100) continue;
    const std::vector<AxisLabel> left = AxisLabels(chart.LeftAxis());
    ASSERT_GE(left.size(), 3u);
    const auto m = chart.LeftAxis().GetMapping();
    const AxisLabel& middle = left[left.size() / 2];
    const auto ticks = chart.LeftAxis().Ticks();
    const auto tick = std::find_if(ticks.begin(), ticks.end(), [&](const auto& t) { return t.Text == middle.Text; });
    ASSERT_NE(tick, ticks.end());
    EXPECT_EQ(middle.Box.Top, static_cast<int>(m.Map(tick->Value)) - middle.Box.Height() / 2) << middle.Text;
  }
}

// The lowest value of a vertical axis was drawn centred on the plot's bottom
// edge, half into the bottom axis' band, over the first or last date there
// ("8/3" over the right axis' "38.25").
TEST(AxisLabels, LabelsInTheCornersOfTwoAxesDoNotOverlap) {
  for (bool bottomLabels : {true, false}) {
    TChart chart;
    chart.SetBounds(0, 0, 600, 200);
    chart.Legend.Visible = false;
    chart.RightAxis().Visible = true;
    chart.BottomAxis().Labels = bottomLabels;
    auto* s = chart.AddNew<TFastLineSeries>();
    s->AddXY(10000, 10000);
    s->AddXY(20000, 20000);
    auto* r = chart.AddNew<TFastLineSeries>();
    r->VertAxis = aRightAxis;
    r->AddXY(10000, -50000);
    r->AddXY(20000, 50000);
    std::vector<AxisLabel> all;
    for (const TChartAxis* axis : {&chart.LeftAxis(), &chart.RightAxis(), &chart.BottomAxis()})
      for (const AxisLabel& l : AxisLabels(*axis)) all.push_back(l);
    for (size_t i = 0; i < all.size(); ++i)
      for (size_t j = i + 1; j < all.size(); ++j) {
        const PixelRect& a = all[i].Box;
        const PixelRect& b = all[j].Box;
        EXPECT_FALSE(a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom)
            << "\"" << all[i].Text << "\" over \"" << all[j].Text << "\"";
      }
    // Each still stands on its gridline.
    const PixelRect plot = chart.ChartRect();
    for (const TChartAxis* axis : {&chart.LeftAxis(), &chart.RightAxis()})
      for (const AxisLabel& l : AxisLabels(*axis)) {
        const double y = axis->CalcPosValue(l.Value);
        EXPECT_LE(l.Box.Top, y + 1) << l.Text;
        EXPECT_GE(l.Box.Bottom, y - 1) << l.Text;
      }
    // Without dates below, the lowest value sits centred on the bottom edge.
    const std::vector<AxisLabel> left = AxisLabels(chart.LeftAxis());
    ASSERT_FALSE(left.empty());
    if (!bottomLabels) {
      EXPECT_GT(left.front().Box.Bottom, plot.Bottom + 1);
    }
  }
}

// A downloaded card store's BN chart (225 V to 237 V, a step of 5 on a plot
// shortened by a swell's mark room) drew its lowest label "225", moved up
// into its chart, over "230" a text's height and a half above it. On charts
// of every height from too small to roomy, no label of a vertical axis lies
// over another, and each stands on its gridline.
TEST(AxisLabels, RegressionAnEndLabelMovedIntoItsChartLayOverItsNeighbour) {
  int moved = 0;
  for (int height = 24; height <= 80; ++height) {
    TChart chart;
    chart.SetBounds(0, 0, 600, height);
    chart.MarginTop = 0;
    chart.MarginBottom = 0;
    chart.TopAxis().Visible = false;
    chart.Legend.Visible = false;
    chart.BottomAxis().Labels = false;
    TChartAxis& left = chart.LeftAxis();
    left.Automatic = false;
    left.Minimum = 225;
    left.Maximum = 237;
    left.RoundFirstLabel = true;
    left.DesiredIncrement = 2;
    auto* s = chart.AddNew<TFastLineSeries>();
    s->AddXY(0, 227);
    s->AddXY(1000, 235);
    const std::vector<AxisLabel> labels = AxisLabels(left);
    const std::string at = "a chart " + std::to_string(height) + " high";
    EXPECT_FALSE(labels.empty()) << at;
    if (labels.empty()) continue;
    if (labels.front().Box.Bottom < left.CalcPosValue(labels.front().Value) + labels.front().Box.Height() / 2) ++moved;
    for (size_t i = 0; i < labels.size(); ++i) {
      const double y = left.CalcPosValue(labels[i].Value);
      EXPECT_LE(labels[i].Box.Top, y + 1) << labels[i].Text << " of " << at;
      EXPECT_GE(labels[i].Box.Bottom, y - 1) << labels[i].Text << " of " << at;
      for (size_t j = i + 1; j < labels.size(); ++j)
        EXPECT_FALSE(labels[i].Box.Top < labels[j].Box.Bottom && labels[j].Box.Top < labels[i].Box.Bottom)
            << "\"" << labels[i].Text << "\" " << labels[i].Box.Top << ".." << labels[i].Box.Bottom << " over \""
            << labels[j].Text << "\" " << labels[j].Box.Top << ".." << labels[j].Box.Bottom << " on " << at;
    }
  }
  EXPECT_GT(moved, 0) << "no chart moved its lowest label in";
}

// Event value boxes at a chart's top edge were cut off by the plot's edge.
TEST(Marks, MarksOfPointsAtTheEdgesStayWholeInsideThePlot) {
  TChart chart;
  chart.SetBounds(0, 0, 600, 300);
  chart.Legend.Visible = false;
  auto* s = chart.AddNew<TPointSeries>();
  s->Marks.Visible = true;
  s->AddXY(0, 0, "left bottom");
  s->AddXY(5, 10, "top");
  s->AddXY(10, 5, "right side");
  const PixelRect plot = chart.ChartRect();
  for (int i = 0; i < s->Count(); ++i) {
    const PixelRect r = MarkRect(*s, i);
    EXPECT_GE(r.Top, plot.Top) << s->Label(i);
    EXPECT_LE(r.Bottom, plot.Bottom) << s->Label(i);
    EXPECT_GE(r.Left, plot.Left) << s->Label(i);
    EXPECT_LE(r.Right, plot.Right) << s->Label(i);
  }
  // The top point's box stays above it, clear of it by its arrow: the values
  // leave it room below the plot's edge (below the point it would lie over
  // the values).
  const int topY = s->CalcYPos(1);
  EXPECT_EQ(MarkRect(*s, 1).Bottom, topY - s->Marks.ArrowLength);
  // A box in the middle of the plot stays above its point.
  s->AddXY(5, 5, "middle");
  EXPECT_EQ(MarkRect(*s, 3).Bottom, s->CalcYPos(3) - s->Marks.ArrowLength);
  // A mark the user moved stays where it was put.
  const PixelRect fitted = MarkRect(*s, 1);
  s->Marks.Positions.push_back({1, 0, -50});
  EXPECT_EQ(MarkRect(*s, 1).Top, fitted.Top - 50);
  // A mark not clipped to the plot needs only stay inside the chart.
  s->Marks.Positions.clear();
  s->Marks.Clip = false;
  const PixelRect free = MarkRect(*s, 1);
  EXPECT_LT(free.Bottom, topY);
  EXPECT_GE(free.Top, 0);
}

// An interruption's length was drawn over the traces near the top of its
// chart ("1m:34s" on the NG and Total charts): marks riding at the top keep
// a band of their own above every value, and their points' values neither
// place them nor stretch the axis.
TEST(Marks, MarksRidingAtTheTopStayAboveEveryValue) {
  TChart chart;
  chart.SetBounds(0, 0, 600, 120);
  chart.Legend.Visible = false;
  auto* line = chart.AddNew<TFastLineSeries>();
  for (int i = 0; i <= 10; ++i) line->AddXY(i, i % 2 ? 10.0 : 9.5);
  const int bare = chart.LeftAxis().IStartPos();
  auto* labels = chart.AddNew<TPointSeries>();
  labels->Pointer.Visible = false;
  labels->Marks.Visible = true;
  labels->Marks.AtTop = true;
  labels->AddXY(5, 500.0, "1m:34s");  // a value far above the line's
  EXPECT_DOUBLE_EQ(chart.LeftAxis().Max(), 10.0);
  const PixelRect plot = chart.ChartRect();
  const PixelRect box = MarkRect(*labels, 0);
  EXPECT_GE(box.Top, plot.Top);
  EXPECT_LT(box.Bottom, chart.LeftAxis().CalcPosValue(10.0));
  EXPECT_EQ(chart.LeftAxis().IStartPos(), bare + chart.TopMarkBand());
  EXPECT_GT(chart.TopMarkBand(), box.Height());
  // A mark outside the horizontal range keeps no band.
  chart.BottomAxis().SetMinMax(6, 10);
  EXPECT_EQ(chart.TopMarkBand(), 0);
  EXPECT_EQ(chart.LeftAxis().IStartPos(), bare);
}

// A downloaded store's BN chart drew a swell's "260" over its interruption's
// "0m.0s.90ms.", both at the top of the plot half a minute apart. A value's
// mark that reaches into a mark riding at the top stands beside it, at the
// same height, whole inside the plot.
TEST(Marks, RegressionAValuesMarkLayOverAMarkRidingAtTheTop) {
  struct Case {
    double at;  // the swell's time, the interruption's at 5
    bool right;
  } cases[] = {{5.2, true}, {4.8, true}, {9.9, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    TChart chart;
    chart.SetBounds(0, 0, 600, 120);
    chart.Legend.Visible = false;
    auto* line = chart.AddNew<TFastLineSeries>();
    for (int i = 0; i <= 10; ++i) line->AddXY(i, 232.0 + i);
    auto* length = chart.AddNew<TPointSeries>();
    length->Pointer.Visible = false;
    length->Marks.Visible = true;
    length->Marks.AtTop = true;
    length->AddXY(c.at > 9 ? 9.8 : 5, 0, "0m.0s.90ms.");
    auto* swell = chart.AddNew<TPointSeries>();
    swell->Marks.Visible = true;
    swell->PinnedToAxis = true;
    swell->AddXY(c.at, 260.0, "260");
    const PixelRect top = MarkRect(*length, 0), mark = MarkRect(*swell, 0), plot = chart.ChartRect();
    EXPECT_TRUE(mark.Right <= top.Left || mark.Left >= top.Right)
        << "the swell's " << mark.Left << " to " << mark.Right << ", the length's " << top.Left << " to " << top.Right;
    EXPECT_EQ(mark.Left >= top.Right, c.right);
    EXPECT_GE(mark.Left, plot.Left);
    EXPECT_LE(mark.Right, plot.Right);
  }
}

// The Statistics histogram's first and last bars were cut in half by the
// ends of an axis that ended at their values.
TEST(ChartAxis, BarSeriesRangeReachesHalfABarBeyondItsEnds) {
  for (int bars : {2, 10, 31}) {
    TChart chart;
    chart.SetBounds(0, 0, 800, 300);
    chart.Legend.Visible = false;
    auto* s = chart.AddNew<BarSeries>();
    for (int i = 0; i < bars; ++i) s->AddXY(100 + 0.5 * i, 1 + i % 3);
    const PixelRect plot = chart.ChartRect();
    const TChartAxis& bottom = chart.BottomAxis();
    const int w = s->BarWidth();
    EXPECT_GE(bottom.CalcPosValue(s->XValue(0)) - w / 2.0, plot.Left - 1e-6) << bars;
    EXPECT_LE(bottom.CalcPosValue(s->XValue(bars - 1)) + w / 2.0, plot.Right + 1e-6) << bars;
    // No more room than half a bar beyond the ends: the bar of the first
    // value begins within a pixel of the axis' start.
    EXPECT_NEAR(bottom.CalcPosValue(s->XValue(0)) - w / 2.0, plot.Left, 1.0 + bars / 10.0) << bars;
    // Upwards the bars stand on zero, and the tallest ends below the top.
    EXPECT_EQ(chart.LeftAxis().Min(), 0);
    EXPECT_GT(chart.LeftAxis().Max(), s->MaxYValue());
    EXPECT_GT(chart.LeftAxis().CalcPosValue(s->MaxYValue()), plot.Top + 2);
  }
}
