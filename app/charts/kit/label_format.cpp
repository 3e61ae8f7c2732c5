#include "app/charts/kit/label_format.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace ks::charts {
namespace {

LabelLocale& LocaleRef() {
  static LabelLocale locale;
  return locale;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

constexpr int64_t kEpochShift = 25569;  // 1970-01-01 minus 1899-12-30, days

std::string Two(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

}  // namespace

const LabelLocale& CurrentLabelLocale() { return LocaleRef(); }

std::optional<double> ParseLocaleNumber(const std::string& text, const LabelLocale& locale) {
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
  if (digits == 0) return std::nullopt;
  // from_chars reads no '+' and whatever the process locale is.
  const char* first = plain.data() + (plain.front() == '+' ? 1 : 0);
  double v = 0;
  const auto [end, ec] = std::from_chars(first, plain.data() + plain.size(), v);
  if (ec != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
  return v;
}

std::optional<double> ParseLocaleNumber(const std::string& text) { return ParseLocaleNumber(text, LocaleRef()); }

bool LoadCurrentEntered(const std::string& text) {
  const std::optional<double> v = ParseLocaleNumber(text);
  return v && *v > 0;
}
void InstallLabelLocale(const LabelLocale& locale) { LocaleRef() = locale; }

DateTimeParts DecodeDateTime(double dt) {
  DateTimeParts p{};
  if (!std::isfinite(dt)) return p;
  const double totalMs = std::round(dt * 86400000.0);
  int64_t ms = static_cast<int64_t>(totalMs);
  int64_t days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
  int64_t rest = ms - days * 86400000;
  CivilFromDays(days - kEpochShift, p.year, p.month, p.day);
  p.hour = static_cast<int>(rest / 3600000);
  p.minute = static_cast<int>(rest / 60000 % 60);
  p.second = static_cast<int>(rest / 1000 % 60);
  p.msec = static_cast<int>(rest % 1000);
  return p;
}

double EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
  const int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kEpochShift;
  return static_cast<double>(days) + (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / 86400000.0;
}

std::string FormatFloatPicture(const std::string& picture, double value) {
  return FormatFloatPicture(picture, value, CurrentLabelLocale());
}

std::string FormatFloatPicture(const std::string& picture, double value, const LabelLocale& loc) {
  // Literal characters around the number part are copied as they stand.
  const size_t numberStart = picture.find_first_of("0#.,");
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
  if (mag * scale < 1e15) mag = std::round(mag * scale) / scale;
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", maxFrac, mag);
  std::string digits = buf;
  std::string ip = digits, fp;
  size_t p = digits.find('.');
  if (p != std::string::npos) {
    ip = digits.substr(0, p);
    fp = digits.substr(p + 1);
  }
  while (static_cast<int>(fp.size()) > minFrac && !fp.empty() && fp.back() == '0') fp.pop_back();
  // Leading zeros: at least minInt digits; "0" alone becomes "" when the picture has no '0'.
  size_t firstNonZero = ip.find_first_not_of('0');
  ip = firstNonZero == std::string::npos ? std::string() : ip.substr(firstNonZero);
  while (static_cast<int>(ip.size()) < minInt) ip.insert(ip.begin(), '0');
  if (group && ip.size() > 3) {
    std::string g;
    int n = 0;
    for (size_t i = ip.size(); i-- > 0;) {
      g.insert(g.begin(), ip[i]);
      if (++n % 3 == 0 && i > 0) g.insert(g.begin(), loc.ThousandSeparator);
    }
    ip = g;
  }
  std::string out = ip;
  if (!fp.empty()) out += loc.DecimalSeparator + fp;
  if (out.empty()) out = "0";
  bool allZero = out.find_first_of("123456789") == std::string::npos;
  if (value < 0 && !allZero) out.insert(out.begin(), '-');
  return prefix + out + suffix;
}

std::string FormatFloatGeneral(double value, int precision, int exponentDigits) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
  if (precision < 1) precision = 1;
  if (precision > 17) precision = 17;
  if (value == 0.0) return "0";
  const LabelLocale& loc = CurrentLabelLocale();
  // The significant digits and the decimal exponent after rounding to the precision.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(value));
  std::string digits;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = value < 0 ? "-" : "";
  if (exponent < precision && std::fabs(value) >= 0.00001) {
    if (exponent < 0) {
      out += "0";
      out += loc.DecimalSeparator;
      out.append(static_cast<size_t>(-exponent - 1), '0');
      out += digits;
    } else {
      const size_t intDigits = static_cast<size_t>(exponent) + 1;
      if (digits.size() <= intDigits) {
        out += digits;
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
  const LabelLocale& loc = CurrentLabelLocale();
  std::string out = FormatDateTimePicture(loc.ShortDateFormat, dateTime);
  const DateTimeParts t = DecodeDateTime(dateTime);
  if (t.hour || t.minute || t.second) out += " " + FormatDateTimePicture(loc.LongTimeFormat, dateTime, loc);
  return out;
}

std::string FormatTimeStampText(double dateTime) {
  const LabelLocale& loc = CurrentLabelLocale();
  if (dateTime < 1.0) return FormatDateTimePicture(loc.LongTimeFormat, dateTime);
  if (dateTime == std::floor(dateTime)) return FormatDateTimePicture(loc.ShortDateFormat, dateTime);
  return FormatDateTimeText(dateTime);
}

std::string FormatDateTimePicture(const std::string& format, double dateTime) {
  return FormatDateTimePicture(format, dateTime, CurrentLabelLocale());
}

std::string FormatDateTimePicture(const std::string& format, double dateTime, const LabelLocale& loc) {
  const DateTimeParts t = DecodeDateTime(dateTime);
  std::string out;
  bool lastWasHour = false;
  auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  size_t i = 0;
  const size_t n = format.size();
  auto run = [&](char c) {
    size_t k = i;
    while (k < n && lower(format[k]) == c) ++k;
    return k - i;
  };
  while (i < n) {
    const char c = format[i];
    const char lc = lower(c);
    if (c == '"' || c == '\'') {
      size_t e = format.find(c, i + 1);
      if (e == std::string::npos) e = n;
      out += format.substr(i + 1, e - i - 1);
      i = e + 1;
      continue;
    }
    if (lc == 'c') {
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
      int v = lastWasHour ? t.minute : t.month;
      out += r >= 2 ? Two(v) : std::to_string(v);
      i += r;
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
      i += r;
      lastWasHour = false;
      continue;
    }
    if (lc == 'h') {
      size_t r = run('h');
      out += r >= 2 ? Two(t.hour) : std::to_string(t.hour);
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

std::string FloatToStrText(double value) { return FormatFloatGeneral(value, 15, 0); }

}  // namespace ks::charts
