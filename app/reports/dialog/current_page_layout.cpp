#include "app/reports/dialog/current_page_layout.h"

#include <array>

namespace ks::reports {

namespace {

int Trunc(double v) { return static_cast<int>(v); }

const std::string& Cell(const PrintGrid& grid, size_t c, size_t r) {
  static const std::string kEmpty;
  if (c >= grid.size() || r >= grid[c].size()) return kEmpty;
  return grid[c][r];
}

}  // namespace

std::vector<PrintRect> PanelChartRects(const std::vector<bool>& shown, int w, int h) {
  int n = 0;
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
      canvas.SetBold(c == 0 || r <= 1);
      const int y = Trunc(h * static_cast<double>(kRowY[r]));
      if (const std::string& t = Cell(dips, c, r); !t.empty())
        canvas.TextOut(Trunc(w * static_cast<double>(kDipsX[c])), y, t);
      if (r <= 3 && c <= 5)
        if (const std::string& t = Cell(swells, c, r); !t.empty())
          canvas.TextOut(Trunc(w * static_cast<double>(kSwellsX[c])), y, t);
    }
  canvas.SetBold(false);
}

}  // namespace ks::reports
