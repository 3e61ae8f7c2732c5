// A printed chart: the off-screen kit chart laid out in a frame 1000 logical
// units wide and painted straight onto the page through the canvas's painter
// (a PDF keeps its vectors), mapped onto the target rectangle.
#pragma once

#include <QPainter>

#include "app/charts/kit/chart.h"
#include "app/reports/dialog/print_canvas.h"

namespace ks::reports {

// Sets the chart's bounds to the frame of r and paints it into r; the
// painter's mapping is saved before and restored after.
void PaintChartPicture(QPainter& painter, charts::TChart& chart, const PrintRect& r);

}  // namespace ks::reports
