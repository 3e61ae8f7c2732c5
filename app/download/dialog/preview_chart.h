// The download dialog's preview chart on the chart kit: three stair series
// (maximum red, average black, minimum green) or one yellow "Total" series
// of one channel of the preview records, and the colour band of the window.
#pragma once

#include <memory>
#include <vector>

#include "app/charts/kit/chart.h"
#include "app/model/medida_classes.h"

namespace ks::download {

struct PreviewChoice {
  int32_t parameterId = 0;
  int channel = 0;  // 0..3 (L1, L2, L3, N or Total)
  bool showMax = true, showAvg = true, showMin = true;
};

// The chart's two tools: the annotation (tool 0) and the colour band (tool 1).
void AddPreviewTools(charts::TChart& chart);
charts::TAnnotationTool& PreviewAnnotation(charts::TChart& chart);
charts::TColorBandTool& PreviewBand(charts::TChart& chart);

// Removes the series, hides the axes and the band, shows the notice.
void ShowPreviewNotice(charts::TChart& chart, const std::string& text);

// Draws the records' channel as the choice asks; the band from start to end.
void DrawPreviewSeries(charts::TChart& chart, const std::vector<std::unique_ptr<RMSVoltPhN>>& records,
                       const PreviewChoice& choice, DateTime bandStart, DateTime bandEnd);

}  // namespace ks::download
