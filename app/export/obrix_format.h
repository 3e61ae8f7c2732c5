// The texts of the Obrix comma-delimited files: their numbers ("#.###0" with
// '.' whatever the locale), times ("yyyy.mm.dd hh:nn:ss" with the locale's
// time separator), event durations, the two header lines of each wiring, the
// file names, and the UTF-16LE bytes (no byte-order mark) they are written in.
#pragma once

#include <string>
#include <string_view>

#include "app/charts/kit/label_format.h"

namespace ks::exporting::obrix {

// Ten minutes as a date-time span (0 h 10 min 0 s 0 ms).
inline constexpr double kTenMinutes = 600000.0 / 86400000.0;

// "#.###0": four decimals, rounded, '.' as separator, no thousands separator,
// no digit before the point when the integer part is 0 (.2500, -1.5000); a
// value that rounds to zero has no sign. A value that is not finite gives an
// empty text (an empty cell, as the peer reads for a missing value).
std::string Number(double value);

// "yyyy.mm.dd hh:nn:ss" with the locale's time separator; rounded to the
// millisecond first, the milliseconds not shown.
std::string TimeText(double dateTime, const charts::LabelLocale& locale);

// "hh:nn:ss:zzz" of a span in days with the locale's time separator; a span
// of a day or more counts its total hours ("25:10:00:000"). A negative span
// is written as 0.
std::string DurationText(double span, const charts::LabelLocale& locale);

// Header lines of the trend file, each ending in CR LF. Line 2 begins with the
// time text of the first interval's start (it replaces "TIME" of the template).
std::string WyeHeaderLine1();
std::string WyeHeaderLine2(const std::string& timeText);
std::string DeltaHeaderLine1();
std::string DeltaHeaderLine2(const std::string& timeText);
// The number of columns of a wiring's header (129 Wye, 119 delta).
int HeaderColumns(bool wye);

// The trend file's name from the dialog's file-name text: unchanged when it
// holds "trend" in any capitalisation, else the text + "_trend.csv".
std::string TrendFileName(const std::string& name);
// The events file's name from the trend file's name: in the file name only
// (never in its folders) every "trend", in any capitalisation, becomes
// "event"; when that leaves the name unchanged, "_event" goes before the
// extension (or at the end without one), so the events file never replaces
// the trend file.
std::string EventsFileName(const std::string& trendName);

// UTF-8 text as UTF-16LE code units, two bytes each, no byte-order mark; a
// byte sequence that is not UTF-8 gives U+FFFD.
std::string Utf16LeBytes(std::string_view utf8);

}  // namespace ks::exporting::obrix
