// Label texts of the chart kit: numbers by a picture format ("0.###") and
// date-times (days since 1899-12-30) by a date-time format ("hh:nn:ss",
// " c "). The locale's separators and date and time formats are installed by
// the program (from QLocale); the defaults are neutral.
#pragma once

#include <optional>
#include <string>

namespace ks::charts {

struct LabelLocale {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "dd/mm/yyyy";
  std::string LongTimeFormat = "hh:nn:ss";
};
const LabelLocale& CurrentLabelLocale();
void InstallLabelLocale(const LabelLocale& locale);

// What the program reads of the user's locale (UTF-8 texts as QLocale gives
// them): its separators and its short date and long time patterns in Qt's
// letters (d M y, H h m s z, AP ap, t the zone, text in single quotes).
struct UserLocaleTexts {
  bool neutral = false;  // the C or POSIX locale: the kit's neutral formats
  std::string decimalPoint, groupSeparator;
  std::string shortDate, longTime;
};
// The label locale of those texts: the patterns in the kit's letters, the
// date and the time separator the first one that stands between two fields
// of the pattern (written there as '/' and ':'), Qt's am/pm as the kit's, the
// zone dropped; a separator that is not one ASCII character falls back to the
// neutral one ('.' for the decimal point, a blank for grouping), and no
// character beyond Latin-1 is kept (the exported texts are Windows-1252).
LabelLocale LabelLocaleOf(const UserLocaleTexts& texts);

// Picture formats: '0' a digit always shown, '#' a digit shown when needed,
// '.' the decimal separator, ',' anywhere before it groups thousands. Any other
// character before the first or after the last of these is copied as it
// stands ("0.### " ends in its blank).
std::string FormatFloatPicture(const std::string& format, double value);
// The same with the separators of a given locale (a worker formats with the
// locale its job was handed, not the program's current one).
std::string FormatFloatPicture(const std::string& format, double value, const LabelLocale& locale);

// A number as the locale writes it: blanks around it, an optional sign,
// digits with at most one decimal separator (the locale's) and nothing else
// (no grouping, no exponent). None for any other text.
std::optional<double> ParseLocaleNumber(const std::string& text, const LabelLocale& locale);
std::optional<double> ParseLocaleNumber(const std::string& text);  // the installed locale's

// Whether the Summary page's demand load current text names a load current:
// a number above 0 as the user's locale writes it. Every page, form and
// printer that offers or lists TDD, and the export, decide by it.
bool LoadCurrentEntered(const std::string& text);

// The general number format: the shortest text with at most `precision`
// significant digits, trailing zeros dropped; fixed notation when the integer
// part has no more than `precision` digits and the magnitude is at least
// 0.00001 (or the value is 0), else scientific notation "1.5E20", "2E-07"
// with at least `exponentDigits` exponent digits. The locale's decimal
// separator, no thousands separator.
std::string FormatFloatGeneral(double value, int precision, int exponentDigits);
// The general text of a number with 15 significant digits: 230.0 is "230".
std::string FloatToStrText(double value);

// Date-time formats: yyyy yy m mm (month, or minutes after h/hh) d dd
// h hh n nn s ss z zzz, c (short date, then long time when there is one),
// ddddd (short date), t/tt (long time), am/pm (AM/PM: the hours of the whole
// format on the 12-hour clock, "am" or "pm" in the case written), '/' ':' the
// separators, text in quotes kept as it is.
std::string FormatDateTimePicture(const std::string& format, double dateTime);
std::string FormatDateTimePicture(const std::string& format, double dateTime, const LabelLocale& locale);

// The finest step (days) a date-time format tells apart: a millisecond for
// one with z, a second with s (c and t: the long time's), a minute with n or
// m after h, an hour with h, else a day.
double DateTimePatternStep(const std::string& format);

// A date-time as a person reads it: the short date, then one blank and the
// long time unless the time of day is 0:00:00 (milliseconds disregarded).
std::string FormatDateTimeText(double dateTime);
// A time stamp shown alone: the long time alone below 1 (no date part), the
// short date alone for a whole number of days, else FormatDateTimeText.
std::string FormatTimeStampText(double dateTime);

// Calendar parts of a date-time (milliseconds rounded to the nearest).
struct DateTimeParts {
  int year, month, day, hour, minute, second, msec;
};
DateTimeParts DecodeDateTime(double dateTime);
double EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0);

}  // namespace ks::charts
