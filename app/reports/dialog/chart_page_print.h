// What the current-page chart printers share: the header title of the page
// in front, the chart pictures (the kit chart laid out in a frame 1000
// logical units wide and stretched into its rectangle), the white chart
// background while a picture is taken, and the frame lines painted over
// after it. Qt-free: the pictures are drawn by the caller's ChartPictures.
#pragma once

#include <string>

#include "app/charts/kit/chart.h"
#include "app/reports/dialog/page_frame.h"
#include "app/reports/dialog/print_canvas.h"

namespace ks::reports {

// What every current-page printer reads of the view in front.
struct CurrentPageHead {
  std::string pageCaption;  // the caption of the view's active tab
  double from = 0.0;        // the period the page shows
  double to = 0.0;
  std::string windowCaption;  // the view's caption, the header's file name
};

// "<page caption>. From <date time> To <date time>", with the main window's
// texts and the locale's short date and long time (at midnight too).
std::string CurrentPageTitle(const CurrentPageHead& head);

// Draws a chart's picture on the canvas: the chart laid out in frame (0, 0,
// 1000, height) and stretched into r.
class ChartPictures {
 public:
  virtual ~ChartPictures() = default;
  virtual void Paint(PrintCanvas& canvas, charts::TChart& chart, const PrintRect& r, const PrintRect& frame) = 0;
};

// The chart's background is white while the guard lives; its own colour
// comes back when it goes (also when the picture throws).
class WhiteChartForPicture {
 public:
  explicit WhiteChartForPicture(charts::TChart& chart) : chart_(chart), colour_(chart.Color) {
    chart.Color = charts::clWhite;
  }
  ~WhiteChartForPicture() { chart_.Color = colour_; }
  WhiteChartForPicture(const WhiteChartForPicture&) = delete;
  WhiteChartForPicture& operator=(const WhiteChartForPicture&) = delete;

 private:
  charts::TChart& chart_;
  charts::TColor colour_;
};

// A panel's lower charts keep their legend's room on screen with white ink
// (the first chart names the traces); on paper each chart names its own
// traces in black, with their symbols, while the guard lives.
class InkedLegendForPicture {
 public:
  explicit InkedLegendForPicture(charts::TChart& chart)
      : chart_(chart),
        legend_(chart.Legend),
        inked_(chart.Legend.Visible && chart.Legend.Font.Color == charts::clWhite) {
    if (!inked_) return;
    chart.Legend.Font.Color = charts::clBlack;
    chart.Legend.Frame.Color = charts::clBlack;
    chart.Legend.SymbolDefaultPen = true;
    chart.Legend.SymbolPenVisible = true;
  }
  ~InkedLegendForPicture() {
    if (inked_) chart_.Legend = legend_;
  }
  InkedLegendForPicture(const InkedLegendForPicture&) = delete;
  InkedLegendForPicture& operator=(const InkedLegendForPicture&) = delete;

 private:
  charts::TChart& chart_;
  charts::ChartLegend legend_;
  bool inked_;
};

// The frame of a panel page's pictures: 1000 wide, trunc(1000 / width x
// height) high, width and height those of r.
PrintRect PanelPictureFrame(const PrintRect& r);

// White over the bottom and the right frame line of a chart picture in r.
void EraseChartPictureEdges(PrintCanvas& canvas, const PrintRect& r);

// The picture of chart in r, its frame lines painted over. Nothing is drawn
// for an empty frame.
void PrintChartPicture(PrintCanvas& canvas, ChartPictures& pictures, charts::TChart& chart, const PrintRect& r,
                       const PrintRect& frame);

// The header band of the page and, when there is a chart, its picture on a
// white background in the statistics rectangle across the page (the
// Statistics and the Dips and Swells pages; their tables follow).
void PrintHeaderAndWideChart(PageFrame& frame, const CurrentPageHead& head, ChartPictures& pictures,
                             charts::TChart* chart);

}  // namespace ks::reports
