// Numbers and date-times for a person, in the user's language: the one place
// that chooses a decimal separator, a grouping mark and a date and time form
// for a text a person reads. The chart kit's labels and read-outs, the pages'
// grids, the printed report, the RTF reports and the messages all write
// their numbers and date-times here; the program installs the user's locale
// (from QLocale) right after the QApplication. Files, result files and the
// wire keep their own locale-free writer (numtext.h).
//
// Numbers by a picture format ("0.###") and date-times (days since
// 1899-12-30) by a date-time format ("hh:nn:ss", "c"); the defaults are
// neutral (a decimal point, "dd/mm/yyyy").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ks::shown {

struct Locale {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "dd/mm/yyyy";
  std::string LongTimeFormat = "hh:nn:ss";
};
// The user's locale as the program installed it. A worker formats with the
// copy its job was handed (take it on the GUI thread), not with this one.
const Locale& CurrentLocale();
void InstallLocale(const Locale& locale);

// What the program reads of the user's locale (UTF-8 texts as QLocale gives
// them): its separators and its short date and long time patterns in Qt's
// letters (d M y, H h m s z, AP ap, t the zone, text in single quotes).
struct UserLocaleTexts {
  bool neutral = false;  // the C or POSIX locale: the neutral formats
  std::string decimalPoint, groupSeparator;
  std::string shortDate, longTime;
};
// The locale of those texts: the patterns in our letters, the date and the
// time separator the first one that stands between two fields of the pattern
// (written there as '/' and ':'), Qt's am/pm as ours, the zone dropped; a
// separator that is not one ASCII character falls back to the neutral one
// ('.' for the decimal point, a blank for grouping), and no character beyond
// Latin-1 is kept (the exported texts are Windows-1252).
Locale LocaleOf(const UserLocaleTexts& texts);

// Picture formats: '0' a digit always shown, '#' a digit shown when needed,
// '.' the decimal separator, ',' anywhere before it groups thousands. Any other
// character before the first or after the last of these is copied as it
// stands ("0.### " ends in its blank).
std::string FormatFloatPicture(const std::string& format, double value);
std::string FormatFloatPicture(const std::string& format, double value, const Locale& locale);

// A number as the locale writes it: blanks around it, an optional sign,
// digits with at most one decimal separator (the locale's) and nothing else
// (no grouping, no exponent). None for any other text.
std::optional<double> ParseLocaleNumber(const std::string& text, const Locale& locale);
std::optional<double> ParseLocaleNumber(const std::string& text);  // the installed locale's

// A number another program wrote with a decimal point (an instrument's result
// and limit texts, printf's "%g"), as the user writes it: the point becomes the
// locale's separator, everything else stays as it stands (its digits, the
// blanks around it, a sign, an exponent, a unit or "%" after it). A text that
// is not one such number (a version "5.2.0", a date, a word) is returned as it
// is.
std::string LocalizeNumberText(std::string_view text, const Locale& locale);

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
std::string FormatDateTimePicture(const std::string& format, double dateTime, const Locale& locale);

// The locale's short date with its year in four digits ("dd.mm.yy" gives
// "dd.mm.yyyy"): the date of a document, which is read years later.
std::string FullYearDateFormat(const Locale& locale);

// A time of day with its milliseconds as decimals of its seconds: the long
// time with the decimal separator and three digits after the seconds
// ("05:02:24,060"; a long time without seconds gets them at its end). The
// start of an event, in every list of events.
std::string FormatTimeWithMilliseconds(double dateTime, const Locale& locale);
// A span of days (an event's duration) as hours, minutes and seconds with
// three decimals, the hours counted on past a day: "00:00:00,060",
// "26:03:00,000". Empty for a negative span, NaN and spans beyond 10 million
// days.
std::string FormatDurationText(double span, const Locale& locale);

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

}  // namespace ks::shown
