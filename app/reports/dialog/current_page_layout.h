// Where the current-page chart printers put their charts and the tables that
// stand beside them on screen: plain page geometry on the print canvas.
#pragma once

#include <string>
#include <vector>

#include "app/reports/dialog/page_frame.h"
#include "app/reports/dialog/print_canvas.h"

namespace ks::reports {

// A panel's shown charts stacked: the j-th shown one in row j of n.
std::vector<PrintRect> PanelChartRects(const std::vector<bool>& shown, int w, int h);
// The statistics and dips/swells chart: margins of h / 25 on both sides.
PrintRect StatisticsChartRect(int w, int h);
// The rapid-voltage-change chart below the fitted header ending at headerY.
PrintRect RvcChartRect(int w, int h, int headerY);

// A grid's cells by column, then row; a missing cell is empty.
using PrintGrid = std::vector<std::vector<std::string>>;
// The dips (8 x 7) and swells (6 x 4) classification grids below the chart,
// font size 7, the first column and the first two rows bold.
void WriteDipsSwellsGrids(PrintCanvas& canvas, const PrintGrid& dips, const PrintGrid& swells);

// The Statistics page's tables below its chart: the summary grid (rows 0..7
// in two columns, rows 8..11 in two more), the upper-extremes grid (rows
// 0..7) and the lower-extremes grid (rows 0..5) under their captions.
struct StatisticsTables {
  std::string summaryCaption, maxsCaption, minsCaption;
  PrintGrid summary, maxs, mins;
};
void WriteStatisticsTables(PrintCanvas& canvas, const StatisticsTables& t);
// The same tables laid out in area (the band from their captions to their
// last row fills its height), as the printed report sets them under the
// histogram.
void WriteStatisticsTables(PrintCanvas& canvas, const StatisticsTables& t, const PrintRect& area);

}  // namespace ks::reports
