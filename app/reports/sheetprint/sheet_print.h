// The printed Spreadsheet page: the rows the spreadsheet shows in the view's
// time range, as a paged table of time, caption, duration and per-channel
// Min / Avg / Max cells, with a page header and two column-header lines on
// every page. What it reads of the view is the narrow SheetPrintView; the
// view implements it, the tests fake it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/model/container.h"
#include "app/model/record_kinds.h"
#include "app/reports/dialog/page_frame.h"
#include "app/reports/page_printer.h"

namespace ks::sheetprint {

// The six column boxes of the Spreadsheet page, in this order.
enum ColumnBox { kDuration, kPhase1, kPhase2, kPhase3, kNeutral, kTotal, kColumnBoxes };
using ColumnFlags = std::array<bool, kColumnBoxes>;

// What the printing reads of the view window.
class SheetPrintView {
 public:
  virtual ~SheetPrintView() = default;
  // The six boxes at this moment (read at entry and at each page header).
  virtual ColumnFlags Boxes() const = 0;
  // The grid header of row 0 at column 0, 1, 2, 3, 6, 9 or 12.
  virtual std::string GridHeader(int column) const = 0;
  virtual double TimeRangeFrom() const = 0;
  virtual double TimeRangeTo() const = 0;
  virtual char Tipo() const = 0;
  virtual int32_t Topol() const = 0;
  virtual const ks::vector& Items() const = 0;
  // The window's caption (printed as the file name in the page header).
  virtual std::string WindowCaption() const = 0;
  // A page panel's flags and display exponents (panel slot by ViewPanel).
  virtual bool ChartShown(ViewPanel panel, int channel) const = 0;
  virtual bool ChartExists(ViewPanel panel, int channel) const = 0;
  virtual int32_t ScaleExponent(ViewPanel panel, int row, int channel) const = 0;
  // True when the spreadsheet lists no rows of the code (by kind, power
  // method and the page's filter).
  virtual bool IsSheetRowHidden(uint8_t code) = 0;
  // True when the events (dips, swells, interruptions) of a phase 0..7 are shown.
  virtual bool EventPhaseShown(int phase) const = 0;
  // The view's record counters of a two-line code: its records that hold a
  // voltage channel and those that hold a current channel (0 when the code
  // has no such counter).
  virtual int32_t VoltageGroupCounter(uint8_t code) const = 0;
  virtual int32_t CurrentGroupCounter(uint8_t code) const = 0;
  // The Summary page's demand load current, the TDD's base; 0 when none is
  // entered (an empty edit, "0" or no number).
  virtual double LoadCurrent() const = 0;
  // The view's record counter of a code (its own counter; a code counted by
  // channel group only: the sum of its groups).
  virtual int32_t Counter(uint8_t code) const = 0;
  // The captions of the Power page's PF and DPF boxes.
  virtual std::string CheckPFCaption() const = 0;
  virtual std::string CheckDPFCaption() const = 0;
  // The measurement's currency text (UTF-8).
  virtual std::string CurrencyText() const = 0;
};

// The frame state of one print run.
struct SheetFrame {
  int columnWidth = 0;
  int cursorX = 0;
  int cursorY = 0;
  int lineHeight = 0;
  int fontSize = 8;
  ColumnFlags flags{};
};

// The width of the time column in column widths (single precision).
inline constexpr float kTimeColumnFactor = 2.13f;
// The page breaks once a line ends at or below this share of the height.
inline constexpr double kPageBreakShare = 0.96;

// trunc(x + k * width): the fractional steps of the layout.
int StepColumns(int x, double k, int width);

// The time text of a row: short date, long time, the rounded milliseconds
// and the msec caption ("... 10:20:30 7msec").
std::string SheetPrintTimeText(double time);
// The duration cell of a dip, swell or interruption in the one form of the
// program's event durations (shown::FormatDurationText: "00:00:02.050").
std::string EventDurationText(double days, bool dip);
// value / 10^e as "0.###" (long double division), the unit prefix of e and
// nothing else ("1.2 k", "230.1 "): the unit follows it straight.
std::string ScaledNumber(double value, int32_t exponent);
// An unscaled value as "0.###" and its unit one blank after it, as the
// Spreadsheet page writes them ("2.14 %"); the number alone for no unit.
std::string WithUnit(double value, const std::string& unit);

// Prints every shown row of the view's time range on the frame's job; prints
// nothing (not even a header) when there is none.
void PrintSpreadsheetPage(reports::PageFrame& frame, SheetPrintView& view);

// One loss line of the codes 152..170: time, caption, the duration and group
// steps, and, when `shown`, the first element's Min, Avg and Max with the
// record's unit text; one line down always. Nothing but the time and
// caption when the record has no element.
void PrintSheetRow(reports::PrintCanvas& canvas, const Base& record, int& cursorX, int& cursorY,
                   const ColumnFlags& flags, int columnWidth, int lineHeight, bool shown, char tipo,
                   const std::string& caption);

// The page printer of "Print current page" for the Spreadsheet page.
class SheetPagePrinter : public reports::PagePrinter {
 public:
  explicit SheetPagePrinter(SheetPrintView& view) : view_(view) {}
  bool Landscape() const override { return true; }
  void PrintPage(reports::PageFrame& frame) override { PrintSpreadsheetPage(frame, view_); }

 private:
  SheetPrintView& view_;
};

}  // namespace ks::sheetprint
