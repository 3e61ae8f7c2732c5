// The annotation and colour-band tools of the chart kit.
#include <gtest/gtest.h>

#include "app/charts/kit/chart.h"

using namespace ks::charts;

namespace {

TEST(ColorBand, DraggingAnEdgeMovesItAndReportsTheChange) {
  TChart chart;
  chart.SetBounds(0, 0, 400, 200);
  auto* s = chart.AddNew<TFastLineSeries>();
  s->AddXY(0, 1);
  s->AddXY(100, 2);
  auto* note = chart.AddTool<TAnnotationTool>();
  auto* band = chart.AddTool<TColorBandTool>();
  EXPECT_EQ(chart.Tool(0)->Kind(), tkAnnotation);
  EXPECT_EQ(chart.Tool(1)->Kind(), tkColorBand);
  note->Text = "Preview chart not available";
  band->StartValue = 20;
  band->EndValue = 60;
  int changes = 0;
  band->OnChange = [&](TColorBandTool* b) {
    EXPECT_EQ(b, band);
    ++changes;
  };
  const int endX = static_cast<int>(chart.BottomAxis().CalcPosValue(60));
  const int to = static_cast<int>(chart.BottomAxis().CalcPosValue(80));
  chart.MouseDown(mbLeft, ssLeft, endX + 2, 100);
  EXPECT_TRUE(band->Dragging());
  chart.MouseMove(ssLeft, to, 100);
  chart.MouseUp(mbLeft, 0, to, 100);
  EXPECT_FALSE(band->Dragging());
  EXPECT_EQ(changes, 1);
  EXPECT_NEAR(band->EndValue, 80, 0.5);
  EXPECT_DOUBLE_EQ(band->StartValue, 20);
  // Away from both edges nothing is dragged; an edge that is not draggable stays.
  chart.MouseDown(mbLeft, ssLeft, static_cast<int>(chart.BottomAxis().CalcPosValue(40)), 100);
  EXPECT_FALSE(band->Dragging());
  band->StartLineDraggable = false;
  chart.MouseDown(mbLeft, ssLeft, static_cast<int>(chart.BottomAxis().CalcPosValue(20)), 100);
  EXPECT_FALSE(band->Dragging());
}

}  // namespace
