/*
 * Turns numbers, dates and times into text, and typed numbers back into doubles, by the separators
 * and patterns of one process-wide Locale. LocaleOf builds such a record from the user's locale
 * texts, translating Qt patterns into picture letters, and InstallLocale puts it in place;
 * functions without a Locale parameter then read it. A date is a double counting days from
 * 1899-12-30 with the time as fraction; DecodeDateTime splits it for FormatDateTimePicture. Digits
 * of floating-point numbers pass through to_chars and from_chars with a plain point, and the
 * locale's separators are exchanged before or after that.
 */
#include "app/platform/shown_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/platform/cp1252.h"

namespace ks::shown {
namespace {

// Built on first use, so code running during static initialisation gets a finished record too.
Locale& LocaleRef() {
  static Locale locale;
  return locale;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day is the last day of its year.
  y -= m <= 2;
  // Integer division truncates toward zero; the shift by 399 makes it round down for negative
  // years, which keeps yoe within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // March becomes month 0 and February 11; (153 * month + 2) / 5 then gives the days before that
  // month: 0, 31, 61, 92 and so on.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
  // For 1970-01-01 the sum is 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same eras and years that begin in March.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. The last term matters on the final day of an
  // era: 146096 - 100 + 4 - 1 = 145999 still gives year 399, where 146000 would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February go back to the civil year they were moved out of.
  y = static_cast<int>(yy + (m <= 2));
}

constexpr int64_t kEpochShift = 25569;  // 1970-01-01 minus 1899-12-30, days

// Pads to two digits; a longer number is kept whole.
std::string Two(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

}  // namespace

// Hands out the live record, not a copy: a reference held across InstallLocale shows the new
// values.
const Locale& CurrentLocale() { return LocaleRef(); }

// Takes blanks around the number, one leading sign, digits and one decimal separator; anything
// else, thousand separators and exponents included, gives nullopt. With ',' as decimal separator
// "-1,5" reads as -1.5 and "1.5" is refused.
std::optional<double> ParseLocaleNumber(const std::string& text, const Locale& locale) {
  const size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return std::nullopt;
  const size_t e = text.find_last_not_of(" \t") + 1;
  std::string plain;
  int digits = 0, separators = 0;
  for (size_t i = b; i < e; ++i) {
    const char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      ++digits;
      plain += c;
    } else if (c == locale.DecimalSeparator && separators == 0) {
      ++separators;
      plain += '.';
    } else if ((c == '+' || c == '-') && i == b) {
      plain += c;
    } else {
      return std::nullopt;
    }
  }
  // Refuses a lone sign or separator, and ensures that plain is not empty when front() is called
  // below.
  if (digits == 0) return std::nullopt;
  // from_chars reads no '+' and whatever the process locale is.
  const char* first = plain.data() + (plain.front() == '+' ? 1 : 0);
  double v = 0;
  const auto [end, ec] = std::from_chars(first, plain.data() + plain.size(), v);
  // A number too large for a double ends here as well, through ec.
  if (ec != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
  return v;
}

std::optional<double> ParseLocaleNumber(const std::string& text) { return ParseLocaleNumber(text, LocaleRef()); }

// Overwrites the whole record without a lock, so no other thread may be formatting meanwhile.
void InstallLocale(const Locale& locale) { LocaleRef() = locale; }

std::string LocalizeNumberText(std::string_view text, const Locale& locale) {
  const std::string out(text);
  if (locale.DecimalSeparator == '.') return out;
  auto digit = [&](size_t i) { return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); };
  size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return out;
  if (text[i] == '+' || text[i] == '-') ++i;
  if (!digit(i)) return out;
  while (digit(i)) ++i;
  if (i >= text.size() || text[i] != '.' || !digit(i + 1)) return out;
  const size_t point = i++;
  while (digit(i)) ++i;
  // An 'e' counts as an exponent only when digits follow; in "1.5em" it begins the unit.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t k = i + 1;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
    if (digit(k)) {
      while (digit(k)) ++k;
      i = k;
    }
  }
  // What follows the number is its unit: no second number, no second point.
  for (size_t k = i; k < text.size(); ++k)
    if (digit(k) || text[k] == '.') return out;
  std::string localized = out;
  localized[point] = locale.DecimalSeparator;
  return localized;
}

namespace {

// The code points of a UTF-8 text up to U+00FF; any other (and a broken
// sequence) is left out.
std::u32string Latin1CodePoints(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // A stray continuation byte gets length 1 here and is refused by the b < 0x80 test below.
    const size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    // Keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    char32_t cp = len == 1 ? b : b & (0x3F >> (len - 1));
    bool valid = len == 1 ? b < 0x80 : i + len <= utf8.size();
    for (size_t k = 1; valid && k < len; ++k) {
      const auto c = static_cast<unsigned char>(utf8[i + k]);
      valid = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (valid && cp <= 0xFF) out += cp;
    // After a broken sequence only one byte is skipped, so a good character right behind it is
    // still read: C3 41 yields 'A'.
    i += valid ? len : 1;
  }
  return out;
}

bool IsAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// One piece of a Qt pattern: a field (its letter and run length) or a
// literal character.
struct PatternPiece {
  // Zero marks a literal piece; the readers tell the two kinds apart by this.
  char32_t letter = 0;
  size_t run = 0;
  char32_t literal = 0;
};

// Quoted text becomes one literal per character, so its letters are never taken for fields: "d
// 'de' M" gives the field d, the literals blank, d, e, blank, and the field M. An unclosed quote
// runs to the end of the pattern.
std::vector<PatternPiece> QtPatternPieces(const std::u32string& pattern) {
  std::vector<PatternPiece> pieces;
  for (size_t i = 0; i < pattern.size();) {
    const char32_t c = pattern[i];
    if (c == '\'') {
      if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {  // '' is a quote
        pieces.push_back({0, 0, '\''});
        i += 2;
        continue;
      }
      size_t e = i + 1;
      for (; e < pattern.size(); ++e) {
        if (pattern[e] != '\'') {
          pieces.push_back({0, 0, pattern[e]});
        } else if (e + 1 < pattern.size() && pattern[e + 1] == '\'') {
          pieces.push_back({0, 0, '\''});
          ++e;
        } else {
          break;
        }
      }
      i = e + 1;
      continue;
    }
    if (IsAsciiLetter(c)) {
      size_t e = i;
      while (e < pattern.size() && pattern[e] == c) ++e;
      // "AP" and "ap" are one field of two different characters, which the run of equal letters
      // alone would split.
      if ((c == 'A' || c == 'a') && e < pattern.size() && (pattern[e] == 'P' || pattern[e] == 'p')) ++e;
      pieces.push_back({c, e - i, 0});
      i = e;
      continue;
    }
    pieces.push_back({0, 0, c});
    ++i;
  }
  return pieces;
}

// The kit's letters of one Qt field; empty for a field the kit has no letter
// for (the zone, day names).
std::string KitField(char32_t letter, size_t run, bool time) {
  // Names have no counterpart here: MMM and MMMM fall back to the two-digit month, and ddd and
  // dddd yield nothing.
  switch (letter) {
    case 'd': return run == 1 ? "d" : run == 2 ? "dd" : "";
    case 'M': return run == 1 ? "m" : "mm";
    case 'y': return run <= 2 ? "yy" : "yyyy";
    case 'h':
    case 'H': return run == 1 ? "h" : "hh";
    // In a time pattern minutes become 'n', which FormatDateTimePicture reads as minutes wherever
    // it stands, while its 'm' depends on the field before.
    case 'm': return time ? (run == 1 ? "n" : "nn") : (run == 1 ? "m" : "mm");
    case 's': return run == 1 ? "s" : "ss";
    case 'z': return run == 1 ? "z" : "zzz";
    case 'A': return "AM/PM";
    case 'a': return "am/pm";
    default: return "";
  }
}

// Includes 't', for which KitField has no letters: the zone is thus dropped rather than kept as
// quoted text.
bool IsQtField(char32_t letter) {
  return std::string_view("dMyhHmszAat").find(static_cast<char>(letter)) != std::string_view::npos;
}

struct KitPattern {
  std::string format;
  char separator = 0;  // 0 when no separator stands between two fields
};

// A Qt date or time pattern in the kit's letters; the separator's
// occurrences become `separatorMark` ('/' or ':').
KitPattern KitPatternOf(const std::string& qtPattern, bool time, char separatorMark) {
  // "dd.MM.yyyy" gives "dd/mm/yyyy" with separator '.', and "h:mm:ss AP" gives "h:nn:ss AM/PM".
  // Blanks at either end are trimmed last, since a dropped field can leave one: "HH:mm:ss t" ends
  // as "hh:nn:ss".
  const std::vector<PatternPiece> pieces = QtPatternPieces(Latin1CodePoints(qtPattern));
  KitPattern out;
  // The separator: the first ASCII punctuation (else a blank) between two fields.
  char blank = 0;
  for (size_t i = 0; i < pieces.size() && !out.separator; ++i) {
    if (!pieces[i].letter || !IsQtField(pieces[i].letter)) continue;
    for (size_t k = i + 1; k < pieces.size(); ++k) {
      const PatternPiece& q = pieces[k];
      if (q.letter) break;
      if (q.literal == ' ' && !blank) blank = ' ';
      if (q.literal < 0x80 && q.literal != ' ' && std::ispunct(static_cast<int>(q.literal)) && q.literal != '"') {
        bool fieldFollows = false;
        // Punctuation behind the last field does not separate anything, so a field must still
        // follow.
        for (size_t f = k + 1; f < pieces.size() && !fieldFollows; ++f) fieldFollows = pieces[f].letter != 0;
        if (fieldFollows) out.separator = static_cast<char>(q.literal);
        break;
      }
    }
  }
  // A blank serves only when no punctuation was found; in "d. M. yyyy" the point wins.
  if (!out.separator) out.separator = blank;
  for (const PatternPiece& q : pieces) {
    if (q.letter && IsQtField(q.letter)) {
      out.format += KitField(q.letter, q.run, time);
      continue;
    }
    if (q.letter) {  // letters Qt does not know are text
      out.format += '"';
      out.format.append(q.run, static_cast<char>(q.letter));
      out.format += '"';
      continue;
    }
    const char32_t c = q.literal;
    // A blank separator is not turned into the mark but stays a blank in the format.
    if (out.separator && c == static_cast<unsigned char>(out.separator) && c != ' ') {
      out.format += separatorMark;
    } else if (c == ' ' || (c < 0x80 && !IsAsciiLetter(c) && c != '/' && c != ':' && c != '"' && c != '\'')) {
      out.format += static_cast<char>(c);
    } else {
      // Letters, '/', ':' and quotes mean something to FormatDateTimePicture, so as plain text
      // they must be quoted; a double quote goes into single ones.
      const char quote = c == '"' ? '\'' : '"';
      out.format += quote;
      text::AppendUtf8(out.format, c);
      out.format += quote;
    }
  }
  while (!out.format.empty() && out.format.back() == ' ') out.format.pop_back();
  while (!out.format.empty() && out.format.front() == ' ') out.format.erase(out.format.begin());
  return out;
}

// One ASCII character of a separator text, else `fallback`.
char SeparatorChar(const std::string& text, char fallback) {
  // A no-break space takes more than one byte in UTF-8 and therefore gives the fallback.
  return text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80 && text[0] > ' ' ? text[0] : fallback;
}

}  // namespace

Locale LocaleOf(const UserLocaleTexts& texts) {
  Locale out;
  if (texts.neutral) return out;
  out.DecimalSeparator = SeparatorChar(texts.decimalPoint, '.');
  // A digit or a minus as decimal separator could not be told from the number itself.
  if (std::isdigit(static_cast<unsigned char>(out.DecimalSeparator)) || out.DecimalSeparator == '-')
    out.DecimalSeparator = '.';
  out.ThousandSeparator = SeparatorChar(texts.groupSeparator, ' ');
  // The two separators must differ: when both texts are ",", the thousand separator becomes '.'.
  if (out.ThousandSeparator == out.DecimalSeparator || std::isdigit(static_cast<unsigned char>(out.ThousandSeparator)))
    out.ThousandSeparator = out.DecimalSeparator == ',' ? '.' : ',';
  const KitPattern date = KitPatternOf(texts.shortDate, false, '/');
  const KitPattern time = KitPatternOf(texts.longTime, true, ':');
  // A pattern that yields none of these letters, an empty one for example, leaves the default
  // format and separator in place.
  if (date.format.find_first_of("dmy") != std::string::npos) {
    out.ShortDateFormat = date.format;
    if (date.separator) out.DateSeparator = date.separator;
  }
  if (time.format.find_first_of("hn") != std::string::npos) {
    out.LongTimeFormat = time.format;
    // A blank is not taken for times, as FormatDurationText writes this separator too and would
    // give "01 02 03".
    if (time.separator && time.separator != ' ') out.TimeSeparator = time.separator;
  }
  return out;
}

DateTimeParts DecodeDateTime(double dt) {
  DateTimeParts p{};
  // Infinity and NaN have no int64_t value, so they must leave before the cast below.
  if (!std::isfinite(dt)) return p;
  // Rounds once, to whole milliseconds, before splitting, so a carry reaches every field: 0.4 ms
  // before midnight becomes 00:00:00 of the next day, not second 60.
  const double totalMs = std::round(dt * 86400000.0);
  int64_t ms = static_cast<int64_t>(totalMs);
  // Rounds down for negative values too, so rest is never negative: -0.25 is day -1 with 18 hours,
  // 18:00 on 1899-12-29.
  int64_t days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
  int64_t rest = ms - days * 86400000;
  CivilFromDays(days - kEpochShift, p.year, p.month, p.day);
  p.hour = static_cast<int>(rest / 3600000);
  p.minute = static_cast<int>(rest / 60000 % 60);
  p.second = static_cast<int>(rest / 1000 % 60);
  p.msec = static_cast<int>(rest % 1000);
  return p;
}

// The inverse of DecodeDateTime: 1970-01-02 12:00 gives 25570.5. The month must be 1 to 12; the
// time fields are simply added, so hour 24 is midnight of the next day.
double EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
  const int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kEpochShift;
  return static_cast<double>(days) + (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / 86400000.0;
}

std::string FormatFloatPicture(const std::string& picture, double value) {
  return FormatFloatPicture(picture, value, CurrentLocale());
}

std::string FormatFloatPicture(const std::string& picture, double value, const Locale& loc) {
  // Literal characters around the number part are copied as they stand.
  const size_t numberStart = picture.find_first_of("0#.,");
  // Without a digit place or separator the picture is returned as it stands and the value does not
  // appear.
  if (numberStart == std::string::npos) return picture;
  const size_t numberEnd = picture.find_last_of("0#.,") + 1;
  const std::string prefix = picture.substr(0, numberStart);
  const std::string suffix = picture.substr(numberEnd);
  const std::string format = picture.substr(numberStart, numberEnd - numberStart);
  if (!std::isfinite(value)) return prefix + (std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF")) + suffix;
  // Split the picture at the decimal point.
  size_t dot = format.find('.');
  std::string intPart = format.substr(0, dot);
  std::string fracPart = dot == std::string::npos ? std::string() : format.substr(dot + 1);
  // "#,##0.00" gives minInt 1, minFrac 2, maxFrac 2 and grouping.
  int minInt = 0, minFrac = 0, maxFrac = 0;
  bool group = false;
  for (char c : intPart) {
    if (c == '0') ++minInt;
    if (c == ',') group = true;
  }
  // Every digit up to the last '0' after the separator is written ("#.##0"
  // gives three decimals); the '#' after it only when significant.
  for (char c : fracPart) {
    if (c == '0' || c == '#') ++maxFrac;
    if (c == '0') minFrac = maxFrac;
  }
  // Halves round away from zero.
  double mag = std::fabs(value);
  const double scale = std::pow(10.0, maxFrac);
  // to_chars would round an exact tie to the even digit, 0.125 to 0.12; rounding the scaled 12.5
  // to 13 first gives 0.13. From 1e15 on a double has hardly any fraction bits left, so scaling
  // could only cost digits.
  if (mag * scale < 1e15) mag = std::round(mag * scale) / scale;
  // The digits come from to_chars, never from the C runtime's locale: its
  // point is always '.', whatever separator the label is written with.
  char buf[512];
  const auto fixed = std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::fixed, maxFrac);
  const std::string digits(buf, fixed.ec == std::errc() ? fixed.ptr : buf);
  std::string ip = digits, fp;
  size_t p = digits.find('.');
  if (p != std::string::npos) {
    ip = digits.substr(0, p);
    fp = digits.substr(p + 1);
  }
  while (static_cast<int>(fp.size()) > minFrac && !fp.empty() && fp.back() == '0') fp.pop_back();
  // Leading zeros: at least minInt digits; "0" alone becomes "" when the picture has no '0'.
  size_t firstNonZero = ip.find_first_not_of('0');
  // With no '0' before the point the integer part may vanish: "#.##" shows 0.5 as ".5".
  ip = firstNonZero == std::string::npos ? std::string() : ip.substr(firstNonZero);
  while (static_cast<int>(ip.size()) < minInt) ip.insert(ip.begin(), '0');
  if (group && ip.size() > 3) {
    std::string g;
    int n = 0;
    for (size_t i = ip.size(); i-- > 0;) {
      g.insert(g.begin(), ip[i]);
      // The test for i > 0 keeps a separator from leading the number: 123456 has one, not two.
      if (++n % 3 == 0 && i > 0) g.insert(g.begin(), loc.ThousandSeparator);
    }
    ip = g;
  }
  std::string out = ip;
  if (!fp.empty()) out += loc.DecimalSeparator + fp;
  if (out.empty()) out = "0";
  // Judged on the rounded digits, so -0.001 in "0.00" reads "0.00" without a minus.
  bool allZero = out.find_first_of("123456789") == std::string::npos;
  if (value < 0 && !allZero) out.insert(out.begin(), '-');
  return prefix + out + suffix;
}

std::string FormatFloatGeneral(double value, int precision, int exponentDigits) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
  // 17 significant digits are enough to tell any two doubles apart, so more would add nothing.
  if (precision < 1) precision = 1;
  if (precision > 17) precision = 17;
  if (value == 0.0) return "0";
  const Locale& loc = CurrentLocale();
  // The significant digits and the decimal exponent after rounding to the precision.
  // "d.ddde+XX" from to_chars (locale-free), split into digits and exponent.
  char buf[64];
  // One digit stands before the point, hence precision - 1. to_chars also carries into the
  // exponent: 9.996 at three digits is "1.00e+01", which ends as "10".
  const auto sci = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, precision - 1);
  const char* const end = sci.ec == std::errc() ? sci.ptr : buf;
  std::string digits;
  const char* p = buf;
  for (; p < end && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  int exponent = 0;
  if (p < end && *p == 'e') {
    const char* e = p + 1;
    // from_chars does not accept a plus sign.
    if (e < end && *e == '+') ++e;
    std::from_chars(e, end, exponent);
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = value < 0 ? "-" : "";
  // Plain notation while the integer digits fit the precision and the value is not tiny: at
  // precision 3, 123 stays "123" and 1234.5 becomes "1.23E3".
  if (exponent < precision && std::fabs(value) >= 0.00001) {
    if (exponent < 0) {
      out += "0";
      out += loc.DecimalSeparator;
      // For 0.05 the exponent is -2, so one zero goes between the separator and the 5.
      out.append(static_cast<size_t>(-exponent - 1), '0');
      out += digits;
    } else {
      const size_t intDigits = static_cast<size_t>(exponent) + 1;
      if (digits.size() <= intDigits) {
        out += digits;
        // Puts back the zeros stripped above: 1200 has the digits "12" and needs four places.
        out.append(intDigits - digits.size(), '0');
      } else {
        out += digits.substr(0, intDigits);
        out += loc.DecimalSeparator;
        out += digits.substr(intDigits);
      }
    }
    return out;
  }
  out += digits.substr(0, 1);
  if (digits.size() > 1) {
    out += loc.DecimalSeparator;
    out += digits.substr(1);
  }
  out += 'E';
  if (exponent < 0) out += '-';
  std::string e = std::to_string(exponent < 0 ? -exponent : exponent);
  while (static_cast<int>(e.size()) < exponentDigits) e.insert(e.begin(), '0');
  return out + e;
}

std::string FormatDateTimeText(double dateTime) {
  const Locale& loc = CurrentLocale();
  std::string out = FormatDateTimePicture(loc.ShortDateFormat, dateTime);
  const DateTimeParts t = DecodeDateTime(dateTime);
  // Milliseconds alone do not bring the time out here, unlike under 'c' in FormatDateTimePicture.
  if (t.hour || t.minute || t.second) out += " " + FormatDateTimePicture(loc.LongTimeFormat, dateTime, loc);
  return out;
}

// Values below 1 carry no date and show the time only, whole numbers show the date only, and the
// rest show both.
std::string FormatTimeStampText(double dateTime) {
  const Locale& loc = CurrentLocale();
  if (dateTime < 1.0) return FormatDateTimePicture(loc.LongTimeFormat, dateTime);
  if (dateTime == std::floor(dateTime)) return FormatDateTimePicture(loc.ShortDateFormat, dateTime);
  return FormatDateTimeText(dateTime);
}

std::string FormatDateTimePicture(const std::string& format, double dateTime) {
  return FormatDateTimePicture(format, dateTime, CurrentLocale());
}

std::string FormatDateTimePicture(const std::string& format, double dateTime, const Locale& loc) {
  const DateTimeParts t = DecodeDateTime(dateTime);
  std::string out;
  // Decides whether 'm' means minutes: "hh:mm" gives minutes, "mm/dd" the month. Separators,
  // quoted text, seconds and milliseconds leave it as it is.
  bool lastWasHour = false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  auto amPmAt = [&](size_t at) {
    static constexpr std::string_view kAmPm = "am/pm";
    if (format.size() - at < kAmPm.size()) return false;
    for (size_t k = 0; k < kAmPm.size(); ++k)
      if (lower(format[at + k]) != kAmPm[k]) return false;
    return true;
  };
  bool twelveHours = false;
  // The marker usually stands behind the hour, so the whole picture is searched before anything is
  // written: "h:nn am/pm" shows 15:05 as "3:05 pm" and midnight as 12.
  for (size_t k = 0; k < format.size() && !twelveHours; ++k) twelveHours = amPmAt(k);
  const int hour = twelveHours ? (t.hour % 12 == 0 ? 12 : t.hour % 12) : t.hour;
  size_t i = 0;
  const size_t n = format.size();
  auto run = [&](char c) {
    size_t k = i;
    while (k < n && lower(format[k]) == c) ++k;
    return k - i;
  };
  // Where the date separator is a point, a date without its year ends in one
  // ("2.3." for the 2nd of March, never "2.3", which reads as a number): a day
  // or month after a date separator with no separator after it.
  auto closeShortDate = [&](size_t start) {
    if (loc.DateSeparator == '.' && start > 0 && format[start - 1] == '/' && (i >= n || format[i] != '/')) out += '.';
  };
  while (i < n) {
    const char c = format[i];
    const char lc = lower(c);
    if (c == '"' || c == '\'') {
      size_t e = format.find(c, i + 1);
      // An unclosed quote makes the rest of the picture literal.
      if (e == std::string::npos) e = n;
      out += format.substr(i + 1, e - i - 1);
      i = e + 1;
      continue;
    }
    if (lc == 'a' && amPmAt(i)) {
      const bool upper = c == 'A';
      out += t.hour < 12 ? (upper ? "AM" : "am") : (upper ? "PM" : "pm");
      i += 5;
      continue;
    }
    if (lc == 'c') {
      // The locale's own formats must not hold c, t or ddddd, which could call back here without
      // end; KitField yields none of them.
      out += FormatDateTimePicture(loc.ShortDateFormat, dateTime, loc);
      if (t.hour || t.minute || t.second || t.msec)
        out += " " + FormatDateTimePicture(loc.LongTimeFormat, dateTime, loc);
      ++i;
      continue;
    }
    if (lc == 'y') {
      size_t r = run('y');
      out += r <= 2 ? Two(t.year % 100) : std::to_string(t.year);
      i += r;
      lastWasHour = false;
      continue;
    }
    if (lc == 'm') {
      size_t r = run('m');
      const bool month = !lastWasHour;
      int v = month ? t.month : t.minute;
      out += r >= 2 ? Two(v) : std::to_string(v);
      // closeShortDate looks at the character before the run through start and at the one behind
      // it through i, so i has to move on first.
      const size_t start = i;
      i += r;
      if (month) closeShortDate(start);
      lastWasHour = false;
      continue;
    }
    if (lc == 'd') {
      size_t r = run('d');
      if (r >= 5) {
        out += FormatDateTimePicture(loc.ShortDateFormat, dateTime, loc);
      } else {
        out += r >= 2 ? Two(t.day) : std::to_string(t.day);
      }
      const size_t start = i;
      i += r;
      if (r < 5) closeShortDate(start);
      lastWasHour = false;
      continue;
    }
    if (lc == 'h') {
      size_t r = run('h');
      out += r >= 2 ? Two(hour) : std::to_string(hour);
      i += r;
      lastWasHour = true;
      continue;
    }
    if (lc == 'n') {
      size_t r = run('n');
      out += r >= 2 ? Two(t.minute) : std::to_string(t.minute);
      i += r;
      lastWasHour = false;
      continue;
    }
    if (lc == 's') {
      size_t r = run('s');
      out += r >= 2 ? Two(t.second) : std::to_string(t.second);
      i += r;
      continue;
    }
    if (lc == 'z') {
      size_t r = run('z');
      char b[8];
      std::snprintf(b, sizeof b, r >= 3 ? "%03d" : "%d", t.msec);
      out += b;
      i += r;
      continue;
    }
    if (lc == 't') {
      size_t r = run('t');
      out += FormatDateTimePicture(loc.LongTimeFormat, dateTime, loc);
      i += r;
      continue;
    }
    if (c == '/') {
      out += loc.DateSeparator;
    } else if (c == ':') {
      out += loc.TimeSeparator;
    } else {
      out += c;
    }
    ++i;
  }
  return out;
}

// Widens each run of 'y' outside quotes to four: "dd/mm/yy" becomes "dd/mm/yyyy".
std::string FullYearDateFormat(const Locale& locale) {
  const std::string& f = locale.ShortDateFormat;
  std::string out;
  for (size_t i = 0; i < f.size();) {
    const char c = f[i];
    if (c == '"' || c == '\'') {
      size_t e = f.find(c, i + 1);
      e = e == std::string::npos ? f.size() : e + 1;
      out += f.substr(i, e - i);
      i = e;
      continue;
    }
    if (c == 'y' || c == 'Y') {
      size_t e = i;
      while (e < f.size() && (f[e] == 'y' || f[e] == 'Y')) ++e;
      out += "yyyy";
      i = e;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

std::string FormatTimeWithMilliseconds(double dateTime, const Locale& locale) {
  std::string format = locale.LongTimeFormat;
  // Quoted, so that the separator is copied as it stands and not read as a picture character.
  const std::string decimals = std::string("'") + locale.DecimalSeparator + "'zzz";
  const size_t seconds = format.rfind("ss");
  if (seconds != std::string::npos)
    format.insert(seconds + 2, decimals);
  else
    format += " ss" + decimals;
  return FormatDateTimePicture(format, dateTime, locale);
}

std::string FormatDurationText(double span, const Locale& locale) {
  // Written as a negation so that NaN is caught along with negative spans.
  if (!(span >= 0.0) || span > 1e7) return {};
  const int64_t ms = std::llround(span * 86400000.0);
  auto two = [](int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  const int64_t millis = ms % 1000;
  // Hours are not wrapped at 24: a span of 1.5 days reads "36:00:00.000" with ':' and '.'.
  std::string out = two(ms / 3600000) + locale.TimeSeparator + two(ms / 60000 % 60) + locale.TimeSeparator +
                    two(ms / 1000 % 60) + locale.DecimalSeparator;
  out += (millis < 100 ? (millis < 10 ? "00" : "0") : "") + std::to_string(millis);
  return out;
}

namespace {
// Finds the smallest unit the format shows, in days, starting from one whole day for pure dates.
// inner is set for the nested look into LongTimeFormat and stops a c or t there from recursing
// again.
double PatternStep(const std::string& format, const Locale& loc, bool inner) {
  constexpr double kMs = 1.0 / 86400000.0;
  double finest = 1.0;
  bool afterHour = false;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
    if (c == '"' || c == '\'') {
      const size_t e = format.find(format[i], i + 1);
      if (e == std::string::npos) break;
      i = e;
      continue;
    }
    if (c == 'a' && format.size() - i >= 5 && std::tolower(static_cast<unsigned char>(format[i + 1])) == 'm' &&
        format[i + 2] == '/') {
      // Skips the marker, the loop's own step being the fifth character; otherwise the 'm' in "h
      // am/pm" would count as minutes.
      i += 4;
      continue;
    }
    double step = 0;
    if (c == 'z') step = kMs;
    if (c == 's') step = 1000 * kMs;
    if (c == 'n' || (c == 'm' && afterHour)) step = 60000 * kMs;
    if (c == 'h') step = 3600000 * kMs;
    if ((c == 'c' || c == 't') && !inner) step = PatternStep(loc.LongTimeFormat, loc, true);
    if (step > 0) finest = std::min(finest, step);
    if (c == 'h') {
      afterHour = true;
    } else if (std::isalpha(static_cast<unsigned char>(c))) {
      afterHour = false;
    }
  }
  return finest;
}
}  // namespace

// "dd/mm/yyyy hh:nn" gives 1/1440, one minute.
double DateTimePatternStep(const std::string& format) { return PatternStep(format, CurrentLocale(), false); }

// 15 digits hide binary noise: 0.1 + 0.2 shows as "0.3".
std::string FloatToStrText(double value) { return FormatFloatGeneral(value, 15, 0); }

}  // namespace ks::shown
