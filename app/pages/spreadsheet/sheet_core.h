// The spreadsheet's rules without widgets: which record kinds are listed, how
// many lines a record takes, the row total, the first record of a scroll
// position and the texts of the visible lines. The page only calls these.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/model/container.h"
#include "app/model/record_kinds.h"

namespace ks::spreadsheet {

inline constexpr int kSheetColumns = 18;
// Lines the grid holds under its header.
inline constexpr int kSheetMaxVisibleLines = 59;

using SheetFilterMap = std::map<uint8_t, bool>;
using SheetLine = std::array<std::string, kSheetColumns>;

// What the rules read of the measurement's configuration.
struct SheetConfig {
  int32_t pm = 0;
  int32_t topol = 0;
  int32_t appMode = 0;
  char deviceType = '5';
  int32_t pd = 0;        // power display: 1 DPF
  std::string currency;  // the accumulated costs' currency text
};

// True when records of the code get no line. With useFilter a code the kind
// rule shows is still hidden unless the filter maps it to true (the lookup
// inserts false for a code without an entry).
bool IsSheetRowHidden(uint8_t code, bool useFilter, const SheetConfig& config, SheetFilterMap& filter);
// True when a record of the code takes two lines.
bool IsTwoLineSheetCode(uint8_t code);
// The first fill: when the filter is empty, true for every listed code that
// has records. Nothing is set to false.
void FirstFillSheetFilter(const ks::vector& items, const SheetConfig& config, SheetFilterMap& filter);
// Sum over the true entries of count x lines, plus 20.
int64_t SheetRowTotal(const ks::vector& items, const SheetFilterMap& filter);

// Line positions of the listed records: a prefix count of lines per block of
// index entries, built once per filter (or store) change, so a scroll walks
// one block at most.
class SheetLineIndex {
 public:
  static constexpr int32_t kBlock = 4096;

  void Rebuild(const ks::vector& items, const SheetConfig& config, SheetFilterMap filter);
  // The first listed record whose lines start at or after `linePosition`
  // lines of listed records; the item count when none is.
  int32_t FirstRecordAt(const ks::vector& items, int64_t linePosition) const;
  // The count of lines of listed records before record `index`.
  int64_t LinePositionOf(const ks::vector& items, int32_t index) const;
  // The lines a record of the code takes (0: not listed).
  int LinesOf(uint8_t code) const { return lines_[code]; }

 private:
  std::array<uint8_t, 256> lines_{};  // 0 hidden, else 1 or 2
  std::vector<int64_t> blockStart_;   // lines before each block
  int32_t itemCount_ = -1;
};

// What the line writer needs of the view besides the store.
struct SheetSource {
  const ks::vector* items = nullptr;
  SheetConfig config;
  SheetFilterMap* filter = nullptr;
  // The Summary page's demand load current text.
  std::string loadCurrent;
  // The display exponent of a chart panel's cell (page, row, column).
  std::function<int32_t(ViewPanel, int row, int column)> exponent;
  // True when the chart of a channel exists on a page's panel.
  std::function<bool(ViewPanel, int channel)> exists;
};

// The time cell of a record: "ddddd tt ", the milliseconds (rounded) and the
// msec caption.
std::string SheetTimeCell(double time);
// The duration cell of a dip or swell in the one form of the program's event
// durations (shown::FormatDurationText: "00:00:00.080", a day or more in
// total hours "25:10:00.000"). Empty for a duration not above 0, not finite,
// or too large to split.
std::string DipDurationText(double days);
// The duration cell of an interruption is charts::InterruptionDurationLabel,
// the form its bar's label on the trend pages takes.

// The visible lines from record `first` on: at most `visibleLines` lines, each
// of 18 texts.
std::vector<SheetLine> FillSheetLines(const SheetSource& source, int32_t first, int visibleLines);

}  // namespace ks::spreadsheet

namespace ks::spreadsheet {

// The page's scroll bar: enabled with page size and maximum when the row
// total reaches the visible lines, else disabled and kept as it was.
struct SheetScroll {
  bool enabled = false;
  int64_t pageSize = 0;
  int64_t maximum = 0;
  int64_t position = 0;
};
void SetSheetScrollRange(SheetScroll& scroll, int64_t rowTotal, int visibleLines);

enum class SheetScrollCode { LineUp, LineDown, PageUp, PageDown, Thumb, Top, Bottom, EndScroll };
// The new position of a scroll code, clamped to 0 .. maximum - page size + 1.
int64_t SheetScrollTarget(const SheetScroll& scroll, SheetScrollCode code, int64_t reported);

}  // namespace ks::spreadsheet
