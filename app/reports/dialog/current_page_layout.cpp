/*
 * Computes where the charts of a page go and writes its tables onto the canvas. Positions are
 * fractions of the page's size, truncated to whole units. Both WriteStatisticsTables overloads
 * share one writer and differ in how they turn fractions into points, so a change to the table
 * layout reaches both. Cells missing from a grid read as empty text, which is not drawn, so short
 * grids need no padding.
 */
#include "app/reports/dialog/current_page_layout.h"

#include <array>
#include <utility>

namespace ks::reports {

namespace {

int Trunc(double v) { return static_cast<int>(v); }

// Grids are indexed column first. The empty string is static because the result is a reference and
// must outlive the call.
const std::string& Cell(const PrintGrid& grid, size_t c, size_t r) {
  static const std::string kEmpty;
  if (c >= grid.size() || r >= grid[c].size()) return kEmpty;
  return grid[c][r];
}

}  // namespace

std::vector<PrintRect> PanelChartRects(const std::vector<bool>& shown, int w, int h) {
  int n = 0;
  // Only the number of shown charts counts, so hidden ones leave no gap: {true, false, true} gives
  // two rectangles, j 0 and 1 of 2.
  for (bool s : shown) n += s;
  std::vector<PrintRect> out;
  for (int j = 0; j < n; ++j) out.push_back(ChartPageRect(j, 1, n, w, h));
  return out;
}

PrintRect StatisticsChartRect(int w, int h) {
  PrintRect r;
  r.left = h / 25;
  r.right = w - h / 25;
  r.top = Trunc(h * 0.1);
  // The top is added to the height, so a page 1000 high gives top 100 and bottom 766.
  r.bottom = Trunc(h * 2.0 / 3.0 + r.top);
  return r;
}

PrintRect RvcChartRect(int w, int h, int headerY) {
  PrintRect r;
  r.left = h / 25;
  r.right = w - h / 25;
  r.top = Trunc(headerY * 1.1);
  r.bottom = Trunc(h * 5.0 / 6.0 + r.top);
  return r;
}

void WriteDipsSwellsGrids(PrintCanvas& canvas, const PrintGrid& dips, const PrintGrid& swells) {
  // Single-precision factors, as the page was laid out.
  static constexpr std::array<float, 8> kDipsX = {0.03f, 0.095f, 0.13f, 0.2f, 0.28f, 0.36f, 0.44f, 0.53f};
  static constexpr std::array<float, 6> kSwellsX = {0.605f, 0.675f, 0.71f, 0.78f, 0.85f, 0.93f};
  static constexpr std::array<float, 7> kRowY = {0.79f, 0.81f, 0.83f, 0.85f, 0.87f, 0.89f, 0.91f};
  const int w = canvas.PageWidth(), h = canvas.PageHeight();
  canvas.SetFontSize(7);
  for (size_t r = 0; r < kRowY.size(); ++r)
    for (size_t c = 0; c < kDipsX.size(); ++c) {
      // Set before both grids write, so the swells cell in the same pass shares the weight: first
      // column and top two rows bold.
      canvas.SetBold(c == 0 || r <= 1);
      // Widening the float keeps its rounding, which truncation can expose: 0.83f lies just under
      // 0.83, so a page 1000 high gives 829, not 830.
      const int y = Trunc(h * static_cast<double>(kRowY[r]));
      if (const std::string& t = Cell(dips, c, r); !t.empty())
        canvas.TextOut(Trunc(w * static_cast<double>(kDipsX[c])), y, t);
      if (r <= 3 && c <= 5)
        if (const std::string& t = Cell(swells, c, r); !t.empty())
          canvas.TextOut(Trunc(w * static_cast<double>(kSwellsX[c])), y, t);
    }
  canvas.SetBold(false);
}

namespace {

// The tables at page fractions x and y (captions at y 0.76, rows 0.79 to
// 0.93), each turned into a point by at.
template <typename At>
void WriteStatisticsTablesAt(PrintCanvas& canvas, const StatisticsTables& t, At at) {
  static constexpr std::array<double, 8> kRowY = {0.79, 0.81, 0.83, 0.85, 0.87, 0.89, 0.91, 0.93};
  const auto write = [&](double x, double y, const std::string& text, int size, bool bold) {
    canvas.SetFontSize(size);
    canvas.SetBold(bold);
    if (text.empty()) return;
    const auto [px, py] = at(x, y);
    canvas.TextOut(px, py, text);
  };
  // Column c of a grid, rows from..to, at the y of row r - shift.
  const auto column = [&](const PrintGrid& g, size_t c, size_t from, size_t to, size_t shift, double x, bool bold) {
    // The shift must not exceed from, and to - shift must stay within kRowY. Summary rows 8 to 11
    // with shift 8 use its entries 0 to 3, beside the first block.
    for (size_t r = from; r <= to; ++r) write(x, kRowY[r - shift], Cell(g, c, r), 8, bold);
  };
  write(0.09, 0.76, t.summaryCaption, 10, true);
  column(t.summary, 0, 0, 7, 0, 0.09, true);
  column(t.summary, 1, 0, 7, 0, 0.19, false);
  column(t.summary, 0, 8, 11, 8, 0.31, true);
  column(t.summary, 1, 8, 11, 8, 0.41, false);
  write(0.51, 0.76, t.maxsCaption, 10, true);
  column(t.maxs, 0, 0, 0, 0, 0.51, true);
  column(t.maxs, 0, 1, 7, 0, 0.51, false);
  column(t.maxs, 1, 0, 0, 0, 0.63, true);
  column(t.maxs, 1, 1, 7, 0, 0.63, false);
  write(0.73, 0.76, t.minsCaption, 10, true);
  column(t.mins, 0, 0, 0, 0, 0.73, true);
  column(t.mins, 0, 1, 5, 0, 0.73, false);
  column(t.mins, 1, 0, 0, 0, 0.85, true);
  column(t.mins, 1, 1, 5, 0, 0.85, false);
}

}  // namespace

void WriteStatisticsTables(PrintCanvas& canvas, const StatisticsTables& t) {
  const int w = canvas.PageWidth(), h = canvas.PageHeight();
  WriteStatisticsTablesAt(canvas, t, [w, h](double x, double y) { return std::pair{Trunc(w * x), Trunc(h * y)}; });
}

void WriteStatisticsTables(PrintCanvas& canvas, const StatisticsTables& t, const PrintRect& area) {
  // The band of the page's layout, 0.76 to 0.95 of its height (the last
  // row's own line below 0.93), stretched over area.
  constexpr double kTop = 0.76, kBand = 0.95 - 0.76;
  const int w = area.right - area.left, h = area.bottom - area.top;
  if (w <= 0 || h <= 0) return;
  WriteStatisticsTablesAt(canvas, t, [&area, w, h](double x, double y) {
    // Only y has the band's start taken off; x stays a fraction of the area's width. In an area
    // 100 high, the row at 0.79 lands 100 x 0.03 / 0.19, truncated to 15, below its top.
    return std::pair{area.left + Trunc(w * x), area.top + Trunc(h * (y - kTop) / kBand)};
  });
}

}  // namespace ks::reports
