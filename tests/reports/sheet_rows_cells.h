// The value cells of a printed row as (column widths after the row's first
// value column, text), for the row tables of the family tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/reports/sheet_print_fake.h"

namespace ks::sheetprint::sheet_test {

using Cells = std::vector<std::pair<int, std::string>>;

// The column width the page header sets for the ticked boxes.
inline int WidthFor(const ColumnFlags& b) {
  int n = 0;
  for (int k = kPhase1; k <= kTotal; ++k) n += b[static_cast<size_t>(k)] ? 1 : 0;
  return n <= 3 ? 7016 / 15 : n == 4 ? 7016 / 18 : b[kDuration] ? 7016 / 21 : 7016 / 20;
}

// The cells of the line with the caption, right of the time, caption and
// duration columns.
inline Cells ValueCells(const Page& p, const std::string& caption, const ColumnFlags& b) {
  const int cw = WidthFor(b);
  const int captionX = StepColumns(cw / 2, kTimeColumnFactor, cw);
  const int start = b[kDuration] ? captionX + 3 * cw : StepColumns(captionX, 1.5, cw);
  Cells out;
  for (auto& [x, text] : RowTexts(p, caption))
    if (x >= start) out.emplace_back((x - start) / cw, text);
  return out;
}

}  // namespace ks::sheetprint::sheet_test
