#include "app/download/dialog/preview_chart.h"

#include <algorithm>
#include <cmath>

#include "app/download/preview_rules.h"
#include "app/model/texts/translated_text_table.h"

namespace ks::download {

using namespace ks::charts;
using texts::Label;
using texts::Tx;

void AddPreviewTools(TChart& chart) {
  chart.AddTool<TAnnotationTool>();
  auto* band = chart.AddTool<TColorBandTool>();
  band->Color = clSilver;
  band->DrawBehindAxes = true;
  chart.Legend.Visible = false;
  chart.View3D = false;
  chart.TopAxis().Visible = false;
  chart.RightAxis().Visible = false;
}

TAnnotationTool& PreviewAnnotation(TChart& chart) { return *static_cast<TAnnotationTool*>(chart.Tool(0)); }
TColorBandTool& PreviewBand(TChart& chart) { return *static_cast<TColorBandTool*>(chart.Tool(1)); }

namespace {

// The text whose width on the chart's canvas the left axis keeps for its labels.
constexpr const char* kPreviewLabelSample = "200,00";
// Pixels between a label and the chart's frame.
constexpr int kPreviewFrameRoom = 3;
// Pixels the plot keeps above its highest value and below its lowest, so the
// stairs at the extremes run inside the frame, not along it.
constexpr int kPreviewValueRoom = 6;

void AxesVisible(TChart& chart, bool on) {
  chart.LeftAxis().Visible = on;
  chart.BottomAxis().Visible = on;
}

}  // namespace

void ShowPreviewNotice(TChart& chart, const std::string& text) {
  chart.FreeAllSeries();
  AxesVisible(chart, false);
  PreviewBand(chart).Active = false;
  PreviewAnnotation(chart).Active = true;
  PreviewAnnotation(chart).Text = text;
  chart.Repaint();
}

void DrawPreviewSeries(TChart& chart, const std::vector<std::unique_ptr<RMSVoltPhN>>& records,
                       const PreviewChoice& choice, DateTime bandStart, DateTime bandEnd) {
  const bool three = HasMinAvgMax(choice.parameterId);
  chart.FreeAllSeries();
  PreviewAnnotation(chart).Active = false;
  AxesVisible(chart, true);
  PreviewBand(chart).Active = true;
  struct Look {
    std::string title;
    TColor colour;
  };
  std::vector<Look> looks;
  if (three)
    looks = {{Tx(Label::CadenaMax), clRed}, {Tx(Label::CadenaAvg), clBlack}, {Tx(Label::CadenaMin), clGreen}};
  else
    looks = {{Tx(Label::CadenaTotal), clYellow}};
  std::vector<TFastLineSeries*> series;
  for (const Look& l : looks) {
    auto* s = chart.AddNew<TFastLineSeries>();
    s->Title = l.title;
    s->SeriesColor = l.colour;
    s->XDateTime = true;
    // A preview record stands at the start of its overview pixel and holds
    // until the next one: the stair runs forward from each point.
    s->Stairs = true;
    s->InvertedStairs = false;
    series.push_back(s);
  }
  const size_t k = static_cast<size_t>(std::clamp(choice.channel, 0, 3));
  for (const auto& r : records) {
    if (three) {
      series[0]->AddXY(r->timeStamp, k < r->maxValues.size() ? r->maxValues[k] : 0.0f);
      series[1]->AddXY(r->timeStamp, k < r->avgValues.size() ? r->avgValues[k] : 0.0f);
      series[2]->AddXY(r->timeStamp, k < r->minValues.size() ? r->minValues[k] : 0.0f);
    } else {
      series[0]->AddXY(r->timeStamp, k < r->minValues.size() ? r->minValues[k] : 0.0f);
    }
  }
  if (three) {
    series[0]->Active = choice.showMax;
    series[1]->Active = choice.showAvg;
    series[2]->Active = choice.showMin;
  }
  chart.LeftAxis().Automatic = true;
  chart.LeftAxis().MinimumOffset = chart.LeftAxis().MaximumOffset = kPreviewValueRoom;
  chart.BottomAxis().Automatic = true;
  chart.LeftAxis().ValuesFormat = "0.###";
  chart.LeftAxis().LabelsFont.Size = 7;
  // The labels keep the width of the widest they are made for; measured from
  // the axis' ends they would lose their first digits.
  chart.LeftAxis().LabelsSize = CurrentTextMeasure().TextWidth(chart.LeftAxis().LabelsFont, kPreviewLabelSample);
  chart.BottomAxis().LabelsFont.Size = 7;
  const double span = std::floor(bandEnd - bandStart);
  chart.BottomAxis().DateTimeFormat = span >= 3 ? "dd/mm" : span == 0 ? "hh:nn:ss" : "dd/mm hh:nn";
  // The last time label stands centred on the plot's right end: the margin
  // keeps its right half clear of the chart's frame.
  const char* widest = span >= 3 ? "00/00" : span == 0 ? "00:00:00" : "00/00 00:00";
  const int half = CurrentTextMeasure().TextWidth(chart.BottomAxis().LabelsFont, widest) / 2 + kPreviewFrameRoom;
  if (chart.Width() > 0) chart.MarginRight = std::max(3, (half * 100 + chart.Width() - 1) / chart.Width());
  chart.BackWallPen.Visible = true;
  PreviewBand(chart).StartValue = bandStart;
  PreviewBand(chart).EndValue = bandEnd;
  chart.Repaint();
}

}  // namespace ks::download
