// The transient chart and the drag-rectangle zoom, asserted on the chart model.
#include <gtest/gtest.h>

#include "app/charts/transient_chart.h"

namespace ks::charts {
namespace {

const std::array<std::string, 8> kLabels = {"L1", "L2", "L3", "N", "A1", "A2", "A3", "AN"};

Transitorio Record(uint8_t mask, uint32_t count, float raw) {
  Transitorio t;
  t.mask = mask;
  for (int c = 0; c < 8; ++c) {
    t.samples[c].resize(count);
    for (uint32_t i = 0; i < count; ++i) t.samples[c][i] = raw;
  }
  return t;
}

std::array<bool, 8> All() {
  std::array<bool, 8> a;
  a.fill(true);
  return a;
}

TEST(FillTransientChart, SampleTimesAndScale) {
  const Transitorio t = Record(0x01, 1280, 45.254833f);
  for (auto [rate, last] : {std::pair{32000, 39.96875}, std::pair{38400, 33.307}}) {
    TChart chart;
    FillTransientChart(chart, t, All(), rate, kLabels, "T");
    ASSERT_EQ(chart.SeriesCount(), 1);
    const ChartSeries& s = *chart.Series(0);
    ASSERT_EQ(s.Count(), 1280);
    EXPECT_NEAR(s.XValue(1279), last, 0.0005) << rate;
    EXPECT_NEAR(s.YValue(0), 1.0, 1e-6);
    EXPECT_EQ(s.Title, "L1");
    EXPECT_EQ(chart.Title.Text, "T");
  }
}

TEST(FillTransientChart, ARateAtOrBelowZeroDrawsNothingAndHiddenChannelsStayOut) {
  const Transitorio t = Record(0xFF, 100, 1.0f);
  for (int rate : {0, -1}) {
    TChart chart;
    EXPECT_EQ(FillTransientChart(chart, t, All(), rate, kLabels, "T"), 1.0);
    EXPECT_EQ(chart.SeriesCount(), 0);
  }
  std::array<bool, 8> some{};
  some[4] = true;
  TChart chart;
  FillTransientChart(chart, t, some, 32000, kLabels, "T");
  ASSERT_EQ(chart.SeriesCount(), 1);
  EXPECT_EQ(chart.Series(0)->VertAxis, aRightAxis);
  EXPECT_EQ(chart.Series(0)->Pen.Width, 2);
}

TEST(CurrentAxisFactor, FillsTheVoltageRange) {
  EXPECT_DOUBLE_EQ(CurrentAxisFactor(350, 12), 20.0);
  EXPECT_DOUBLE_EQ(CurrentAxisFactor(350, 0.05), 1.0);
  EXPECT_DOUBLE_EQ(CurrentAxisFactor(0, 12), 1.0);
}

TEST(FillTransientChart, RightAxisIsTheLeftDividedByTheFactor) {
  Transitorio t = Record(0x11, 2, 0.0f);
  t.samples[0][0] = static_cast<float>(-400 / kTransientSampleScale);
  t.samples[0][1] = static_cast<float>(350 / kTransientSampleScale);
  t.samples[4][0] = static_cast<float>(12 / kTransientSampleScale);
  t.samples[4][1] = static_cast<float>(-5 / kTransientSampleScale);
  TChart chart;
  chart.LeftAxis().Automatic = true;
  EXPECT_NEAR(FillTransientChart(chart, t, All(), 32000, kLabels, "T"), 20.0, 1e-9);
  EXPECT_NEAR(chart.RightAxis().Minimum, -20.0, 1e-4);
  EXPECT_NEAR(chart.RightAxis().Maximum, 17.5, 1e-4);
}

struct Zoom {
  bool dragging = false, buttonDown = false, zoomed = false;
  void* shape = nullptr;
  ZoomDrag State() { return {dragging, buttonDown, zoomed, shape}; }
};

class ZoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chart.SetBounds(0, 0, 600, 400);
    auto* s = chart.AddNew<TFastLineSeries>();
    for (int i = 0; i <= 100; ++i) s->AddXY(i, i);
    chart.BottomAxis().SetMinMax(0, 100);
    chart.LeftAxis().SetMinMax(0, 100);
    plot = chart.ChartRect();
  }
  int Px(double v) { return chart.BottomAxis().CalcXPosValue(v); }
  int Py(double v) { return static_cast<int>(chart.LeftAxis().CalcPosValue(v)); }
  void Drag(double x0, double y0, double x1, double y1) {
    ZoomMouseDown(chart, z.State(), mbLeft, Px(x0), Py(y0));
    ZoomMouseMove(chart, z.State(), true, Px(x1), Py(y1));
    ZoomMouseUp(chart, z.State(), mbLeft, Px(x1), Py(y1));
  }
  TChart chart;
  PixelRect plot;
  Zoom z;
};

TEST_F(ZoomTest, DragZoomsAndReversedRectanglesAlike) {
  Drag(20, 20, 60, 70);
  EXPECT_TRUE(z.zoomed);
  EXPECT_EQ(chart.SeriesCount(), 1);  // the shape is gone
  const double min = chart.BottomAxis().Min(), max = chart.BottomAxis().Max();
  EXPECT_NEAR(min, 20, 1);
  EXPECT_NEAR(max, 60, 1);
  // No second zoom before a restore.
  Drag(30, 30, 40, 40);
  EXPECT_DOUBLE_EQ(chart.BottomAxis().Min(), min);
  chart.UndoZoom();
  z.zoomed = false;
  Drag(60, 70, 20, 20);
  EXPECT_NEAR(chart.BottomAxis().Min(), min, 1);
  EXPECT_NEAR(chart.BottomAxis().Max(), max, 1);
  EXPECT_NEAR(chart.LeftAxis().Min(), 20, 1);
  EXPECT_NEAR(chart.LeftAxis().Max(), 70, 1);
}

TEST_F(ZoomTest, PressOutsideThePlotIsIgnored) {
  ZoomMouseDown(chart, z.State(), mbLeft, plot.Left - 5, Py(50));
  EXPECT_FALSE(z.buttonDown);
  EXPECT_EQ(chart.SeriesCount(), 1);
  ZoomMouseDown(chart, z.State(), mbRight, Px(50), Py(50));
  EXPECT_FALSE(z.buttonDown);
}

TEST_F(ZoomTest, ClickWithoutAMoveLeavesNoRectangle) {
  ZoomMouseDown(chart, z.State(), mbLeft, Px(50), Py(50));
  EXPECT_EQ(chart.SeriesCount(), 2);
  EXPECT_FALSE(ZoomMouseUp(chart, z.State(), mbLeft, Px(50), Py(50)));
  EXPECT_EQ(chart.SeriesCount(), 1);
  EXPECT_FALSE(z.zoomed);
  EXPECT_EQ(z.shape, nullptr);
}

TEST_F(ZoomTest, DraggingBeyondThePlotKeepsTheCornerOnTheAxisLimits) {
  ZoomMouseDown(chart, z.State(), mbLeft, Px(50), Py(50));
  ZoomMouseMove(chart, z.State(), true, plot.Right + 200, plot.Top - 200);
  auto* shape = static_cast<TChartShape*>(z.shape);
  ASSERT_NE(shape, nullptr);
  EXPECT_DOUBLE_EQ(shape->X1, 100);
  EXPECT_DOUBLE_EQ(shape->Y1, 100);
  EXPECT_TRUE(shape->Active);
}

}  // namespace
}  // namespace ks::charts
