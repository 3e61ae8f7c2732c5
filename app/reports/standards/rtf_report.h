// The RTF machinery of the compliance reports: the ordered (key, value) list
// that fills a template's "$key$" placeholders, the escaping of texts into RTF,
// the value formatters both reports share, the choice of a template by
// language and the writing of a report.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/model/monitor_report.h"
#include "app/platform/shown_text.h"

namespace ks::reports {

// The monitor event types 0..MET_MAX.
inline constexpr size_t kMonitorEventTypes = MET_MAX + 1;

// One placeholder's key (plain ASCII, no dollar signs) and its value (narrow
// RTF text, ASCII after escaping).
using str_pair = std::pair<std::string, std::string>;
// The pairs in the order they were built, duplicates kept: the order of
// replacement, so the first pair of a key is the one that shows.
using str_map = std::vector<str_pair>;

// The template text with "$key$" replaced by the value, pair after pair in list
// order; each pair scans what the earlier ones left. A placeholder no pair
// names stays as it is.
std::string MergeRtfTemplate(const str_map& items, std::string text);

// A text of the user interface (UTF-16) as RTF: "\", "{" and "}" escaped, a line
// break (CR LF, LF or CR) as "\par ", every code unit above 127 as "\uN?" with
// N read signed (a code unit above 32767 gives N - 65536; a character outside
// the basic plane gives two control words).
std::string RtfEscape(std::u16string_view text);
// A narrow text (Windows-1252 bytes, as the monitor-report blocks hold them) as
// RTF: the same escapes, and every byte from 0x80 as "\'hh".
std::string RtfEscapeBytes(std::string_view bytes);

// The captions the reports print, from the main window's text table.
struct ReportCaptions {
  std::u16string noEvents = u"No events";
  std::u16string valuePass = u"PASS";
  std::u16string valueFail = u"FAIL";
  std::u16string valuePassLong = u"PASS.";
  std::u16string valueFailLong = u"FAIL.";
  // The event list's word of each monitor event type 0..17: the instrument's
  // short name ("DIP", "SWL", ...), or the catalogue's word for it.
  std::array<std::u16string, kMonitorEventTypes> eventTypes = DefaultEventTypes();

  // The current (translated) captions of the program's text table.
  static ReportCaptions FromTextTable();
  static std::array<std::u16string, kMonitorEventTypes> DefaultEventTypes();
};

// valuePass when the result text is exactly "1", else valueFail; escaped.
std::string PassFailText(std::string_view resultText, const ReportCaptions& captions);
// The long or short pass or fail caption of a flag; escaped.
std::string PassFailLongText(bool pass, bool longForm, const ReportCaptions& captions);

// The text of a fixed-width field of a block (up to its first NUL, never past
// its width), escaped; "-" when empty.
std::string FieldText(const char* field, size_t width);
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return FieldText(field, N);
}
// A field that holds a number the instrument wrote with a decimal point (a
// result, limit or specification text): as FieldText, the point written as
// the user's decimal separator (shown::LocalizeNumberText).
std::string NumberFieldText(const char* field, size_t width, const shown::Locale& locale);
template <size_t N>
std::string NumberFieldText(const char (&field)[N], const shown::Locale& locale) {
  return NumberFieldText(field, N, locale);
}
// A field that holds a date the instrument wrote ("2025-11-04", or day, month
// and year between slashes, "4/11/2025"): the report's date of it; any other
// text as FieldText.
std::string DateFieldText(const char* field, size_t width, const shown::Locale& locale);
template <size_t N>
std::string DateFieldText(const char (&field)[N], const shown::Locale& locale) {
  return DateFieldText(field, N, locale);
}
// The date-time of a date text "yyyy-mm-dd" or "d/m/yyyy" (blanks around it
// allowed); none for any other text or a day the calendar does not have.
std::optional<double> ReadInstrumentDate(std::string_view text);

// The quantities the reports write numbers of, each in one form whoever
// wrote the number: the program's own figures and the instrument's texts.
enum class Quantity {
  Volts,          // two decimals: RMS voltages, voltage limits, the measured extremes
  Amps,           // two decimals
  Hertz,          // three decimals: frequencies and their deviations
  Percent,        // one decimal, a second where the number has one (a limit of 0.75 %): THD, harmonics,
                  // unbalance, signalling, deviations and limits in %, shares of time
  PercentFigure,  // two decimals: the percentages the program works out itself (the GOST 32145
                  // figures, their limits and shares of time), alike in every row of a column
  Flicker,        // two decimals: Pst and Plt, which have no unit
  Count,          // whole numbers: numbers of events
};
// The unit after a number of the quantity where no column heading names it:
// "V", "A", "Hz", "%"; empty for flicker and counts.
std::string_view QuantityUnit(Quantity quantity);
// A number in its quantity's form with the user's decimal separator (ASCII,
// as the installed locale's separators are: plain text and RTF alike); "-"
// for NaN and infinity.
std::string QuantityText(Quantity quantity, double value, const shown::Locale& locale);
// A field that holds one number the instrument wrote, blanks around it and
// perhaps its unit after it ("230.09", " 207.0 ", "0.5%"): the number in its
// quantity's form, followed by a blank and the unit where the text had one
// ("0,5 %"), escaped. A text that is no such number ("--.-", "N/A", a word)
// as NumberFieldText.
std::string QuantityFieldText(Quantity quantity, const char* field, size_t width, const shown::Locale& locale);
template <size_t N>
std::string QuantityFieldText(Quantity quantity, const char (&field)[N], const shown::Locale& locale) {
  return QuantityFieldText(quantity, field, N, locale);
}

// A field that holds a number with its digits as the instrument wrote them
// (an accuracy "0.002%"): as NumberFieldText, with a blank before the unit
// that follows the number ("0,002 %").
std::string UnitSpacedFieldText(const char* field, size_t width, const shown::Locale& locale);
template <size_t N>
std::string UnitSpacedFieldText(const char (&field)[N], const shown::Locale& locale) {
  return UnitSpacedFieldText(field, N, locale);
}

// A field that holds a share of the nominal frequency ("0.02%", an accuracy)
// in hertz at nominalHz ("0,01 Hz" at 50 Hz), beside the hertz it stands
// under; as UnitSpacedFieldText when it holds no percentage or the nominal
// frequency is not known.
std::string PercentOfNominalFieldTextInHertz(const char* field, size_t width, double nominalHz,
                                             const shown::Locale& locale);
template <size_t N>
std::string PercentOfNominalFieldTextInHertz(const char (&field)[N], double nominalHz, const shown::Locale& locale) {
  return PercentOfNominalFieldTextInHertz(field, N, nominalHz, locale);
}

// General notation, at most six significant digits ("%g"), with the user's
// decimal separator; "-" when empty.
std::string FloatText(float value, const shown::Locale& locale);
std::string IntText(int64_t value);

// The date-time texts of the reports, in the user's language and one form:
// the user's short date with a four-digit year ("01.03.2026"), the long time
// after it. DateTimeText leaves the time out at midnight, as "c" does; the
// event list's start always has it, with its milliseconds, and its durations
// are the program's one form of an event's duration ("00:00:00,060").
std::string DateTimeText(double dateTime, const shown::Locale& locale);
std::string DateText(double dateTime, const shown::Locale& locale);
// The date and the long time, midnight's time too: a measurement's start and
// end, which stand side by side and read alike.
std::string DateAndTimeText(double dateTime, const shown::Locale& locale);
std::string EventStartText(double dateTime, const shown::Locale& locale);
std::string EventDurationText(double span, const shown::Locale& locale);
// "#0.##" with the user's separator: 0.125 gives "0.13", 3 gives "3"; "-" for NaN.
std::string NumberText(double value, const shown::Locale& locale);
// A monitor event's level in the form of its type's quantity, with its unit
// ("254.50 V", "6.2 %", "1.05" for a Plt event); two decimals without a
// unit for a type whose level has none known.
std::string EventLevelText(uint32_t eventType, float level, const shown::Locale& locale);

// A span of days split into whole days, hours, minutes, seconds and
// milliseconds (rounded to the millisecond first).
struct SpanParts {
  int64_t days;
  int hours, minutes, seconds, milliseconds;
};
SpanParts SplitSpan(double span);

// The template of a report stem ("50160", "32145") for a language code, in a
// folder ending with "/": "Template-<stem>-<language>.rtf" when readable, else
// with the language's first two characters, else "Template-<stem>-default.rtf".
// A language code holding anything outside [A-Za-z0-9_-] goes straight to the
// default.
std::string ChooseTemplate(const std::string& folder, const std::string& stem, const std::string& language);

// What writing a report came to: ok, or why not.
struct ReportStatus {
  bool ok = false;
  std::string reason;
  explicit operator bool() const { return ok; }
};

// Reads the template (bytes as they are: a CR LF template gives a CR LF
// report), merges the pairs into it and writes the result to a temporary file
// beside the target, which replaces the target only when it is complete and no
// cancel was asked for (cancel may be null). On any failure, or a cancel, the
// target is as it was and the reason is given.
ReportStatus WriteRtfReport(const str_map& items, const std::string& templatePath, const std::string& targetPath,
                            const std::atomic<bool>* cancel = nullptr);

}  // namespace ks::reports
