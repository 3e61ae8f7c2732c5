// The texts of the text export's cells: numbers "#.##0" (and "0.##0" for
// flicker) in the job's locale, each closed by its tab; the time cell; event
// durations; the status cell. Texts are UTF-8 until the output encodes them.
#pragma once

#include <string>
#include <string_view>

#include "app/charts/kit/label_format.h"

namespace ks::exporting {

// "#.##0\t": three decimals, no digit before the separator when the integer
// part is 0 (.500), no thousands separator; a value that rounds to zero has
// no sign. A value that is not finite gives INF, -INF, NAN or -NAN (by its
// sign bit) and keeps its tab, so the row's columns stay in place.
std::string NumberCell(double value, const charts::LabelLocale& locale);
// The same cell appended to a text (the row's segments gather them so).
void AppendNumberCell(std::string& out, double value, const charts::LabelLocale& locale);
// The room a number cell takes at most, its tab included.
inline constexpr size_t kCellRoom = 32;

// Cells gathered in a buffer of its own and appended to a text in one piece
// (when full, and at the end of its scope): a writer of many cells pays one
// append for them all.
class CellRun {
 public:
  explicit CellRun(std::string& out) : out_(out) {}
  CellRun(const CellRun&) = delete;
  CellRun& operator=(const CellRun&) = delete;
  ~CellRun() { Flush(); }
  // The number cell of AppendNumberCell.
  void Number(double value, const charts::LabelLocale& locale);
  void Tab() {
    Room(1);
    buf_[n_++] = '\t';
    ++cells_;
  }
  void Text(std::string_view text);
  // The cells written so far (the tabs).
  int Cells() const { return cells_; }
  void Flush() {
    if (n_ > 0) out_.append(buf_, n_);
    n_ = 0;
  }

 private:
  void Room(size_t bytes) {
    if (n_ + bytes > sizeof buf_) Flush();
  }
  std::string& out_;
  char buf_[512];
  size_t n_ = 0;
  int cells_ = 0;
};

// The tabs of a text.
int CountTabs(std::string_view text);

// "0.##0\t": the same with the digit before the separator (0.500).
std::string FlickerCell(double value, const charts::LabelLocale& locale);

// The number part alone by the label formatting of the chart kit (the
// reference the fast path above is held to).
std::string KitNumber(bool leadingZero, double value, const charts::LabelLocale& locale);

// The time text of a row or event line: the date in ISO 8601 ("2026-03-01",
// which no reader takes for another day), a tab, and the long time of the
// locale with its milliseconds as decimals of the seconds ("00:10:00.000",
// in German "00:10:00,000", as a German spreadsheet reads a time); no tab
// after it.
std::string TimeText(double dateTime, const charts::LabelLocale& locale);
void AppendTimeText(std::string& out, double dateTime, const charts::LabelLocale& locale);

// The time texts of a walk's rows one after another, each the bytes of
// AppendTimeText: the date text is kept from the row before while the day
// stays, and the locale's long time is looked at once.
class RowTimeText {
 public:
  explicit RowTimeText(const charts::LabelLocale& locale);
  void Append(std::string& out, double dateTime);

 private:
  const charts::LabelLocale& locale_;
  bool plainTime_;      // the long time is "hh:nn:ss"
  int64_t day_ = -1;    // the day of date_, none yet
  char date_[11] = {};  // "yyyy-mm-dd\t"
};

// Ends the line that starts at `lineStart` of out: its last cell's tab
// becomes the line end CR LF, so a reader finds as many fields in a line as
// its header names, and the last line of a file is ended like the others.
void EndLine(std::string& out, size_t lineStart);

// An event's duration cell (a fraction of a day) with its tab: "1h.2m.3s." when
// it has hours, else "0m.0s.40ms."; a duration of a day or more counts its
// total hours ("25h.0m.0s."). With days, the whole days stand first instead
// ("1d.2h.3m.0s."): the no-measurement lines.
std::string DurationCell(double duration, bool days = false);
// A span (a fraction of a day) as seconds to thousandths with its leading
// zero and its tab ("0.120" or "0,120"); an empty cell for a span that is
// not finite.
void AppendSecondsCell(std::string& out, double span, const charts::LabelLocale& locale);

// The status cell of a unit-and-status text: its part from the first "("
// (as the lineage cuts it), commas turned into blanks, then a tab; a text
// without marks gives a tab alone.
std::string FormatStatusCell(std::string_view unitAndStatus);

}  // namespace ks::exporting
