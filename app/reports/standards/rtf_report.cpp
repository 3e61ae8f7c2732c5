/*
 * Formats values as RTF text, fills them into a template and writes the finished report to disk.
 * Fixed-width instrument fields are cut at their NUL, parsed as a number or date where possible,
 * put into the user's locale and escaped; a field that does not parse falls back to its own text.
 * The formatted strings become the values of the pair list, which WriteRtfReport merges into a
 * template whose path ChooseTemplate can supply. Escaping belongs to the formatters: the merge
 * inserts values exactly as they are, so a raw text must be escaped before it enters the list.
 */
#include "app/reports/standards/rtf_report.h"

#include <unistd.h>

#include <boost/algorithm/string/replace.hpp>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/model/texts/translated_text_table.h"
#include "app/model/util_files.h"
#include "app/platform/cp1252.h"
#include "app/platform/numtext.h"
#include "app/platform/replacement_file.h"
#include "app/platform/shown_text.h"

namespace ks::reports {
namespace {

void AppendSignedUnicode(std::string& out, uint16_t unit) {
  // RTF reads the number of \u as a signed 16-bit value.
  const int n = unit > 32767 ? static_cast<int>(unit) - 65536 : static_cast<int>(unit);
  out += "\\u";
  out += std::to_string(n);
  out += '?';
}

// The escapes an ASCII character needs; false when it needs none.
bool AppendAsciiEscape(std::string& out, char c) {
  switch (c) {
    case '\\': out += "\\\\"; return true;
    case '{': out += "\\{"; return true;
    case '}': out += "\\}"; return true;
    default: return false;
  }
}

// Reads errno as it stands, so it has to be called before any other call that could change it.
std::string ErrnoText() { return std::strerror(errno); }

}  // namespace

std::string MergeRtfTemplate(const str_map& items, std::string text) {
  // One pass over the whole text per pair. The search goes on behind the inserted value, so a
  // value that holds its own placeholder does not loop.
  for (const str_pair& item : items) boost::algorithm::replace_all(text, "$" + item.first + "$", item.second);
  return text;
}

std::string RtfEscape(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u == u'\r' || u == u'\n') {
      // CR LF counts as one break; the bounds test lets a CR stand as the last character.
      if (u == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      // The blank ends the control word and is swallowed by the reader. Without it a following
      // "Next" would be read as the control word \parNext.
      out += "\\par ";
    } else if (u > 127) {
      AppendSignedUnicode(out, static_cast<uint16_t>(u));
    } else if (!AppendAsciiEscape(out, static_cast<char>(u))) {
      out += static_cast<char>(u);
    }
  }
  return out;
}

std::string RtfEscapeBytes(std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    // char may be signed: without the cast a byte such as 0xE9 would be negative, miss the test
    // against 0x80 and give a wrong index into kHex.
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == '\r' || b == '\n') {
      if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      out += "\\par ";
    } else if (b >= 0x80) {
      // Two hex digits, high half first: 0xE9 gives kHex[14] and kHex[9], so \'e9.
      out += "\\'";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else if (!AppendAsciiEscape(out, static_cast<char>(b))) {
      out += static_cast<char>(b);
    }
  }
  return out;
}

std::array<std::u16string, kMonitorEventTypes> ReportCaptions::DefaultEventTypes() {
  std::array<std::u16string, kMonitorEventTypes> names;
  for (uint32_t t = 0; t < kMonitorEventTypes; ++t) names[t] = text::Utf8ToUtf16(MonitorEventTypeName(t));
  return names;
}

ReportCaptions ReportCaptions::FromTextTable() {
  using texts::Label;
  using texts::Tx;
  auto wide = [](Label l) { return text::Utf8ToUtf16(Tx(l)); };
  // The captions start with the instrument's short names from DefaultEventTypes; the loop at the
  // end replaces only those whose translation differs from the English word.
  ReportCaptions c;
  c.noEvents = wide(Label::CadenaNoEvents);
  c.valuePass = wide(Label::CadenaValuePass);
  c.valueFail = wide(Label::CadenaValueFail);
  c.valuePassLong = wide(Label::CadenaValuePassLong);
  c.valueFailLong = wide(Label::CadenaValueFailLong);
  // The table's words of the event types, in type order (the view's event
  // tabs take the same). Where the catalogue has no other word the report
  // keeps the instrument's short name ("TRA" for the table's "TRANSIENT").
  static const Label kTypes[kMonitorEventTypes] = {
      Label::EventTypeRms,   Label::EventTypeHx,        Label::EventTypeThd,  Label::EventTypePlt,
      Label::EventTypeDip,   Label::EventTypeInt,       Label::EventTypeSwl,  Label::EventTypeChg,
      Label::EventTypeHz,    Label::EventTypeUnb,       Label::EventTypeSig1, Label::EventTypeSig2,
      Label::EventTypeFull,  Label::EventTypeTransient, Label::EventTypeISwl, Label::EventTypePst,
      Label::EventTypeUnbVz, Label::EventTypeMax};
  for (size_t t = 0; t < kMonitorEventTypes; ++t)
    if (Tx(kTypes[t]) != texts::TranslatedTextTable::English(kTypes[t])) c.eventTypes[t] = wide(kTypes[t]);
  return c;
}

std::string PassFailText(std::string_view resultText, const ReportCaptions& captions) {
  // The comparison is exact, without trimming, so an empty text shows the fail caption too.
  return RtfEscape(resultText == "1" ? captions.valuePass : captions.valueFail);
}

std::string PassFailLongText(bool pass, bool longForm, const ReportCaptions& captions) {
  if (longForm) return RtfEscape(pass ? captions.valuePassLong : captions.valueFailLong);
  return RtfEscape(pass ? captions.valuePass : captions.valueFail);
}

std::string FieldText(const char* field, size_t width) {
  // A field that fills its whole width has no NUL, so the count must stop at width; strlen would
  // run on into whatever follows the field.
  size_t n = 0;
  while (n < width && field[n] != '\0') ++n;
  std::string out = RtfEscapeBytes(std::string_view(field, n));
  return out.empty() ? "-" : out;
}

std::string NumberFieldText(const char* field, size_t width, const shown::Locale& locale) {
  size_t n = 0;
  while (n < width && field[n] != '\0') ++n;
  // Localised first and escaped last, so the separator is exchanged in the instrument's plain text
  // and the result is what gets escaped.
  std::string out = RtfEscapeBytes(shown::LocalizeNumberText(std::string_view(field, n), locale));
  return out.empty() ? "-" : out;
}

// Tries the dashed form, then the slashed one. The position of the separators tells whether the
// year has four digits, and the calendar check comes last.
std::optional<double> ReadInstrumentDate(std::string_view text) {
  const std::string_view t = num::TrimBlanks(text);
  // Whole numbers between the separators; a day, month and year the calendar has.
  auto parts = [&](char separator) {
    std::vector<int> values;
    size_t from = 0;
    // The bound is inclusive so that a separator at the very end yields an empty last piece:
    // "2025-11-04-" is refused instead of passing as three good numbers.
    while (from <= t.size()) {
      size_t to = t.find(separator, from);
      if (to == std::string_view::npos) to = t.size();
      const std::string_view piece = t.substr(from, to - from);
      // Four digits at most also keeps v far from overflowing.
      if (piece.empty() || piece.size() > 4) return std::vector<int>{};
      int v = 0;
      for (char c : piece) {
        if (c < '0' || c > '9') return std::vector<int>{};
        v = v * 10 + (c - '0');
      }
      values.push_back(v);
      from = to + 1;
    }
    return values.size() == 3 ? values : std::vector<int>{};
  };
  int year = 0, month = 0, day = 0;
  // The first dash at index 4 demands a four-digit year, so "25-11-04" is refused. In the slashed
  // form the distance from the last slash to the end does the same: "4/11/2025" has length 9 and
  // its last slash at 4, which gives 5.
  if (const std::vector<int> iso = parts('-'); !iso.empty() && t.find('-') == 4) {
    year = iso[0], month = iso[1], day = iso[2];
  } else if (const std::vector<int> dmy = parts('/'); !dmy.empty() && t.size() - t.rfind('/') == 5) {
    day = dmy[0], month = dmy[1], year = dmy[2];
  } else {
    return std::nullopt;
  }
  if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  const double date = shown::EncodeDateTime(year, month, day);
  // The range test above lets 31 through for every month; a day the month lacks is caught because
  // it does not come back from the round trip unchanged.
  const shown::DateTimeParts back = shown::DecodeDateTime(date);
  if (back.day != day || back.month != month) return std::nullopt;  // 31 April
  return date;
}

std::string DateFieldText(const char* field, size_t width, const shown::Locale& locale) {
  size_t n = 0;
  while (n < width && field[n] != '\0') ++n;
  if (const std::optional<double> date = ReadInstrumentDate(std::string_view(field, n)))
    return RtfEscapeBytes(DateText(*date, locale));
  return FieldText(field, width);
}

namespace {

// Both members point at string literals, so the views that FormOf and QuantityUnit hand out stay
// valid for the whole run. In a picture "0" is a digit that is always written and "#" one written
// only when needed.
struct QuantityForm {
  const char* picture;
  std::string_view unit;
};
QuantityForm FormOf(Quantity q) {
  // No default label, so the compiler's switch warning can point at a quantity added without a
  // form; the return after the switch serves values outside the enumeration.
  switch (q) {
    case Quantity::Volts: return {"0.00", "V"};
    case Quantity::Amps: return {"0.00", "A"};
    case Quantity::Hertz: return {"0.000", "Hz"};
    case Quantity::Percent: return {"0.0#", "%"};
    case Quantity::PercentFigure: return {"0.00", "%"};
    case Quantity::Flicker: return {"0.00", ""};
    case Quantity::Count: return {"0", ""};
  }
  return {"0.###", ""};
}

}  // namespace

std::string_view QuantityUnit(Quantity quantity) { return FormOf(quantity).unit; }

std::string QuantityText(Quantity quantity, double value, const shown::Locale& locale) {
  if (!std::isfinite(value)) return "-";
  return shown::FormatFloatPicture(FormOf(quantity).picture, value, locale);
}

namespace {

// A field split into a number and the unit after it: none when the field
// holds anything else.
struct NumberAndUnit {
  // Views into the caller's field, valid only as long as that field is.
  std::string_view number, unit;
  double value;
};
// Takes the leading run of digits and points, with a sign only in first place, and treats the rest
// as the unit: " 207.0 V " splits into "207.0" and "V". "--.-" stops after its first dash, which
// is no number, and "2025-11-04" leaves "-11-04", which is no unit; both give none.
std::optional<NumberAndUnit> SplitNumberAndUnit(const char* field, size_t width) {
  size_t n = 0;
  while (n < width && field[n] != '\0') ++n;
  const std::string_view text = num::TrimBlanks(std::string_view(field, n));
  size_t end = 0;
  while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.' ||
                               ((text[end] == '-' || text[end] == '+') && end == 0)))
    ++end;
  const std::optional<double> value = end ? num::ParseDouble(text.substr(0, end)) : std::nullopt;
  const std::string_view unit = num::TrimBlanks(text.substr(end));
  // Units match exactly, case included. With any other rest the callers print the whole field as
  // text, so nothing the instrument wrote is dropped.
  const bool knownUnit = unit.empty() || unit == "%" || unit == "V" || unit == "A" || unit == "Hz";
  if (!value || !knownUnit) return std::nullopt;
  return NumberAndUnit{text.substr(0, end), unit, *value};
}

std::string WithUnit(std::string number, std::string_view unit) {
  if (!unit.empty()) number += " " + std::string(unit);
  return number;
}

}  // namespace

std::string QuantityFieldText(Quantity quantity, const char* field, size_t width, const shown::Locale& locale) {
  const std::optional<NumberAndUnit> split = SplitNumberAndUnit(field, width);
  if (!split) return NumberFieldText(field, width, locale);
  // The unit comes from the field and not from the quantity: "230.09" as Volts stays without one.
  // This path does not escape, so it counts on digits, separator and the known units holding no
  // character special to RTF.
  return WithUnit(QuantityText(quantity, split->value, locale), split->unit);
}

std::string UnitSpacedFieldText(const char* field, size_t width, const shown::Locale& locale) {
  const std::optional<NumberAndUnit> split = SplitNumberAndUnit(field, width);
  if (!split) return NumberFieldText(field, width, locale);
  return WithUnit(shown::LocalizeNumberText(split->number, locale), split->unit);
}

std::string PercentOfNominalFieldTextInHertz(const char* field, size_t width, double nominalHz,
                                             const shown::Locale& locale) {
  const std::optional<NumberAndUnit> split = SplitNumberAndUnit(field, width);
  // Written as a negated comparison so that a NaN frequency takes the fallback along with zero and
  // negative ones.
  if (!split || split->unit != "%" || !(nominalHz > 0.0)) return UnitSpacedFieldText(field, width, locale);
  // Down to a tenth of a millihertz: 0.002 % of 60 Hz is 0,0012 Hz.
  return WithUnit(shown::FormatFloatPicture("0.00##", nominalHz * split->value / 100.0, locale), "Hz");
}

// Six digits hide what widening a float to double brings out: 0.1f is 0.100000001... as a double
// and still prints as 0.1.
std::string FloatText(float value, const shown::Locale& locale) {
  // printf's general form of at most six digits, written as the user writes it.
  std::string out = shown::LocalizeNumberText(num::FormatC("%g", static_cast<double>(value)), locale);
  return out.empty() ? "-" : out;
}

std::string IntText(int64_t value) { return std::to_string(value); }

std::string DateText(double dateTime, const shown::Locale& locale) {
  return shown::FormatDateTimePicture(shown::FullYearDateFormat(locale), dateTime, locale);
}

std::string DateTimeText(double dateTime, const shown::Locale& locale) {
  // "c" in the report's date form: the time left out at midnight.
  std::string out = DateText(dateTime, locale);
  const shown::DateTimeParts t = shown::DecodeDateTime(dateTime);
  if (t.hour || t.minute || t.second || t.msec)
    out += " " + shown::FormatDateTimePicture(locale.LongTimeFormat, dateTime, locale);
  return out;
}

std::string DateAndTimeText(double dateTime, const shown::Locale& locale) {
  return DateText(dateTime, locale) + " " + shown::FormatDateTimePicture(locale.LongTimeFormat, dateTime, locale);
}

std::string EventStartText(double dateTime, const shown::Locale& locale) {
  return DateText(dateTime, locale) + " " + shown::FormatTimeWithMilliseconds(dateTime, locale);
}

std::string EventDurationText(double span, const shown::Locale& locale) {
  const std::string text = shown::FormatDurationText(span, locale);
  return text.empty() ? "-" : text;
}

std::string NumberText(double value, const shown::Locale& locale) {
  if (std::isnan(value)) return "-";
  return shown::FormatFloatPicture("#0.##", value, locale);
}

std::string EventLevelText(uint32_t eventType, float level, const shown::Locale& locale) {
  // The quantity of each type's level, in type order (RMS, HX, THD, PLT, DIP,
  // INT, SWL, CHG, HZ, UNB, SIG1, SIG2, FULL, TRA, I_SWL, PST, UNB_VZERO,
  // MAX); none where the instrument's level has no known unit.
  static const std::optional<Quantity> kLevels[kMonitorEventTypes] = {
      Quantity::Volts, Quantity::Percent, Quantity::Percent, Quantity::Flicker, Quantity::Volts,   Quantity::Volts,
      Quantity::Volts, std::nullopt,      Quantity::Hertz,   Quantity::Percent, Quantity::Percent, Quantity::Percent,
      std::nullopt,    std::nullopt,      Quantity::Amps,    Quantity::Flicker, Quantity::Percent, std::nullopt};
  // A type beyond the table takes the same path as one without a known unit, two decimals and no
  // unit, instead of reading past the end.
  const std::optional<Quantity> q = eventType < kMonitorEventTypes ? kLevels[eventType] : std::nullopt;
  if (!q) return shown::FormatFloatPicture("0.00", static_cast<double>(level), locale);
  const std::string_view unit = QuantityUnit(*q);
  return QuantityText(*q, static_cast<double>(level), locale) + (unit.empty() ? "" : " " + std::string(unit));
}

SpanParts SplitSpan(double span) {
  SpanParts p{};
  // Beyond a million years of milliseconds there is nothing to print.
  if (!std::isfinite(span) || std::fabs(span) > 365e6) return p;
  // The limit above keeps this near 3.2e16 at most, well inside int64_t. Rounding before splitting
  // lets the carry run through all parts: 0.999999999 days is 86399999.9 ms, rounds to 86400000
  // and gives one day and zeros, not 23:59:59 with 1000 ms.
  int64_t ms = std::llround(span * 86400000.0);
  const bool negative = ms < 0;
  if (negative) ms = -ms;
  p.days = ms / 86400000;
  int64_t rest = ms % 86400000;
  p.hours = static_cast<int>(rest / 3600000);
  p.minutes = static_cast<int>(rest / 60000 % 60);
  p.seconds = static_cast<int>(rest / 1000 % 60);
  p.milliseconds = static_cast<int>(rest % 1000);
  // Only the days carry the sign, the other parts are magnitudes: -1.25 gives days -1 and hours 6.
  if (negative) p.days = -p.days;
  return p;
}

// The language code becomes part of a file name, hence the check of its characters before it is
// used. An empty code goes to the default as well.
std::string ChooseTemplate(const std::string& folder, const std::string& stem, const std::string& language) {
  const std::string base = folder + "Template-" + stem + "-";
  bool plain = !language.empty();
  for (char c : language) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) plain = false;
  }
  if (plain) {
    if (FileIsReadable(base + language + ".rtf")) return base + language + ".rtf";
    // Drops a region: "pt-BR" without a template of its own is served by the one for "pt".
    const std::string two = language.substr(0, 2);
    if (FileIsReadable(base + two + ".rtf")) return base + two + ".rtf";
  }
  // Not tested for being readable; if it is missing, WriteRtfReport reports that when it opens the
  // template.
  return base + "default.rtf";
}

ReportStatus WriteRtfReport(const str_map& items, const std::string& templatePath, const std::string& targetPath,
                            const std::atomic<bool>* cancel) {
  std::ifstream in(templatePath, std::ios::binary);
  if (!in) return {false, "Cannot read the report template " + templatePath + ": " + ErrnoText()};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return {false, "Cannot read the report template " + templatePath};
  in.close();
  // The whole report is built in memory before the temporary file is created, so an unreadable
  // template leaves nothing to undo.
  const std::string report = MergeRtfTemplate(items, std::move(text));

  // Written beside the target and renamed over it when whole: unnamed while
  // it is written where the file system allows, so a writer killed on the way
  // leaves nothing (elsewhere a named one that the next report removes).
  io::ReplacementFile temp;
  auto fail = [&]() {
    // The reason is composed before Abandon, whose own work may change errno.
    const std::string why = "Cannot write the report " + targetPath + ": " + ErrnoText();
    temp.Abandon();
    return ReportStatus{false, why};
  };
  if (!temp.Create(targetPath, ".", ".")) return fail();
  size_t done = 0;
  // write may take fewer bytes than offered, so the loop goes on from done; a call interrupted by
  // a signal before writing anything is simply repeated.
  while (done < report.size()) {
    const ssize_t n = write(temp.fd(), report.data() + done, report.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail();
    }
    done += static_cast<size_t>(n);
  }
  // The data must be on disk before the rename. Otherwise a crash soon afterwards could leave the
  // target's name on an incomplete file.
  if (fsync(temp.fd()) != 0) return fail();
  // The one place where a cancel is looked at: a request made earlier takes effect here, after the
  // writing, and one that comes later no longer stops the commit.
  if (cancel && cancel->load()) {
    temp.Abandon();
    return {false, "The report was cancelled"};
  }
  if (!temp.Commit()) return fail();
  return {true, {}};
}

}  // namespace ks::reports
