#include "app/export/cell_format.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace ks::exporting {

namespace {

std::string NotFinite(double value) {
  const bool negative = std::signbit(value);
  return std::string(negative ? "-" : "") + (std::isnan(value) ? "NAN" : "INF");
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Three decimals by integer arithmetic: the value rounded half away from zero
// to thousandths, exactly as the picture formatting rounds it, while the
// thousandths fit in 15 digits. The cell and its tab are written at dst
// (kCellRoom bytes at most); 0 when the value is beyond that range, for
// the picture formatting itself.
// Inlined into its two callers: a number cell is the export's most frequent step.
[[gnu::always_inline]] inline size_t WriteThreeDecimals(char* dst, double value, bool leadingZero,
                                                        char decimalSeparator) {
  const double scaled = std::fabs(value) * 1000.0;
  if (!(scaled < 1e15)) return 0;
  // Rounded half away from zero as std::round does, without its library
  // call: below 2^53 the truncation and the fraction it leaves are exact.
  // (Converted as a signed number, one instruction: it is below 2^63.)
  auto thousandths = static_cast<uint64_t>(static_cast<int64_t>(scaled));
  if (scaled - static_cast<double>(static_cast<int64_t>(thousandths)) >= 0.5) ++thousandths;
  uint64_t whole = thousandths / 1000;
  const auto frac = static_cast<uint32_t>(thousandths % 1000);
  char* p = dst;
  if (value < 0 && thousandths != 0) *p++ = '-';
  if (whole != 0 || leadingZero) {
    int digits = 1;
    if (whole < 10000) {
      digits = whole < 10 ? 1 : whole < 100 ? 2 : whole < 1000 ? 3 : 4;
    } else {
      for (uint64_t bound = 10; digits < 12 && whole >= bound; bound *= 10) ++digits;
    }
    // Two digits at a time from the last one back, in 32 bits while the
    // whole part fits.
    char* q = p + digits;
    p = q;
    while (whole >= 0x100000000ull) {
      q -= 2;
      std::memcpy(q, kDigitPairs + 2 * (whole % 100), 2);
      whole /= 100;
    }
    auto w = static_cast<uint32_t>(whole);
    while (w >= 100) {
      q -= 2;
      std::memcpy(q, kDigitPairs + 2 * (w % 100), 2);
      w /= 100;
    }
    if (w >= 10) {
      q -= 2;
      std::memcpy(q, kDigitPairs + 2 * w, 2);
    } else {
      *--q = static_cast<char>('0' + w);
    }
  }
  p[0] = decimalSeparator;
  p[1] = static_cast<char>('0' + frac / 100);
  std::memcpy(p + 2, kDigitPairs + 2 * (frac % 100), 2);
  p[4] = '\t';
  return static_cast<size_t>(p + 5 - dst);
}

void AppendThreeDecimals(std::string& out, double value, bool leadingZero, const charts::LabelLocale& locale) {
  char buf[kCellRoom];
  const size_t n = WriteThreeDecimals(buf, value, leadingZero, locale.DecimalSeparator);
  if (n == 0) {
    out += KitNumber(leadingZero, value, locale);
    out += '\t';
    return;
  }
  out.append(buf, n);
}

}  // namespace

int CountTabs(std::string_view text) {
  // Eight bytes at a time: a byte of the word is a tab exactly when its
  // high bit stays set below.
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  constexpr uint64_t kTabs = 0x0909090909090909ull;
  const char* p = text.data();
  size_t n = text.size();
  int count = 0;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    w ^= kTabs;
    const uint64_t zero = ~(((w & kLow7) + kLow7) | w | kLow7);
    // One bit at the top of each byte: their sum gathers in the top byte.
    count += static_cast<int>(((zero >> 7) * 0x0101010101010101ull) >> 56);
  }
  for (; n > 0; ++p, --n) count += *p == '\t';
  return count;
}

std::string KitNumber(bool leadingZero, double value, const charts::LabelLocale& locale) {
  return charts::FormatFloatPicture(leadingZero ? "0.##0" : "#.##0", value, locale);
}

void AppendNumberCell(std::string& out, double value, const charts::LabelLocale& locale) {
  if (!std::isfinite(value)) {
    out += NotFinite(value);
    out += '\t';
  } else {
    AppendThreeDecimals(out, value, false, locale);
  }
}

void CellRun::Number(double value, const charts::LabelLocale& locale) {
  // Not a finite number, or one beyond the fast range: the cell of
  // AppendNumberCell itself.
  Room(kCellRoom);
  const size_t n = WriteThreeDecimals(buf_ + n_, value, false, locale.DecimalSeparator);
  ++cells_;
  if (n > 0) {
    n_ += n;
    return;
  }
  Flush();
  AppendNumberCell(out_, value, locale);
}

void CellRun::Text(std::string_view text) {
  cells_ += CountTabs(text);
  if (text.size() > sizeof buf_ - n_) {
    Flush();
    out_ += text;
    return;
  }
  std::memcpy(buf_ + n_, text.data(), text.size());
  n_ += text.size();
}

std::string NumberCell(double value, const charts::LabelLocale& locale) {
  std::string out;
  AppendNumberCell(out, value, locale);
  return out;
}

std::string FlickerCell(double value, const charts::LabelLocale& locale) {
  if (!std::isfinite(value)) return NotFinite(value) + "\t";
  std::string out;
  AppendThreeDecimals(out, value, true, locale);
  return out;
}

std::string TimeText(double dateTime, const charts::LabelLocale& locale) {
  std::string out;
  AppendTimeText(out, dateTime, locale);
  return out;
}

void AppendTimeText(std::string& out, double dateTime, const charts::LabelLocale& locale) {
  const charts::DateTimeParts t = charts::DecodeDateTime(dateTime);
  // The common long time "hh:nn:ss" is written here, digit by digit; any
  // other long time goes through the number service.
  if (!std::isfinite(dateTime) || dateTime < 0 || t.year > 9999) {
    out += charts::FormatDateTimePicture("yyyy\"-\"mm\"-\"dd", dateTime, locale);
    out += '\t';
    out += shown::FormatTimeWithMilliseconds(dateTime, locale);
    return;
  }
  char buf[32];
  auto two = [](char* p, int v) {
    p[0] = static_cast<char>('0' + v / 10 % 10);
    p[1] = static_cast<char>('0' + v % 10);
  };
  two(buf, t.year / 100);
  two(buf + 2, t.year % 100);
  buf[4] = '-';
  two(buf + 5, t.month);
  buf[7] = '-';
  two(buf + 8, t.day);
  buf[10] = '\t';
  if (locale.LongTimeFormat != "hh:nn:ss") {
    out.append(buf, 11);
    out += shown::FormatTimeWithMilliseconds(dateTime, locale);
    return;
  }
  two(buf + 11, t.hour);
  buf[13] = locale.TimeSeparator;
  two(buf + 14, t.minute);
  buf[16] = locale.TimeSeparator;
  two(buf + 17, t.second);
  buf[19] = locale.DecimalSeparator;
  buf[20] = static_cast<char>('0' + t.msec / 100 % 10);
  two(buf + 21, t.msec % 100);
  out.append(buf, 23);
}

RowTimeText::RowTimeText(const charts::LabelLocale& locale)
    : locale_(locale), plainTime_(locale.LongTimeFormat == "hh:nn:ss") {}

void RowTimeText::Append(std::string& out, double dateTime) {
  // Outside the days from the epoch on, AppendTimeText's own path.
  if (!std::isfinite(dateTime) || dateTime < 0 || dateTime >= 3.0e6) {
    AppendTimeText(out, dateTime, locale_);
    return;
  }
  // The day and the milliseconds into it, as DecodeDateTime takes them.
  const auto ms = static_cast<int64_t>(std::round(dateTime * 86400000.0));
  const int64_t day = ms / 86400000;
  const auto rest = static_cast<int32_t>(ms - day * 86400000);
  if (day != day_) {
    const charts::DateTimeParts t = charts::DecodeDateTime(dateTime);
    if (t.year > 9999) {
      AppendTimeText(out, dateTime, locale_);
      return;
    }
    auto two = [](char* p, int v) {
      p[0] = static_cast<char>('0' + v / 10 % 10);
      p[1] = static_cast<char>('0' + v % 10);
    };
    two(date_, t.year / 100);
    two(date_ + 2, t.year % 100);
    date_[4] = '-';
    two(date_ + 5, t.month);
    date_[7] = '-';
    two(date_ + 8, t.day);
    date_[10] = '\t';
    day_ = day;
  }
  if (!plainTime_) {
    out.append(date_, sizeof date_);
    out += shown::FormatTimeWithMilliseconds(dateTime, locale_);
    return;
  }
  char buf[sizeof date_ + 12];
  std::memcpy(buf, date_, sizeof date_);
  auto two = [](char* p, int32_t v) {
    p[0] = static_cast<char>('0' + v / 10);
    p[1] = static_cast<char>('0' + v % 10);
  };
  const int32_t hour = rest / 3600000, minute = rest / 60000 % 60, second = rest / 1000 % 60, msec = rest % 1000;
  two(buf + 11, hour);
  buf[13] = locale_.TimeSeparator;
  two(buf + 14, minute);
  buf[16] = locale_.TimeSeparator;
  two(buf + 17, second);
  buf[19] = locale_.DecimalSeparator;
  buf[20] = static_cast<char>('0' + msec / 100);
  two(buf + 21, msec % 100);
  out.append(buf, 23);
}

void EndLine(std::string& out, size_t lineStart) {
  if (out.size() > lineStart && out.back() == '\t') out.pop_back();
  out += "\r\n";
}

void AppendSecondsCell(std::string& out, double span, const charts::LabelLocale& locale) {
  if (!std::isfinite(span)) {
    out += '\t';
    return;
  }
  // Whole milliseconds, as the instrument stamps them.
  AppendThreeDecimals(out, std::round(std::fabs(span) * 86400000.0) / 1000.0, true, locale);
}

std::string DurationCell(double duration, bool days) {
  int64_t ms = std::isfinite(duration) ? static_cast<int64_t>(std::llround(std::fabs(duration) * 86400000.0)) : 0;
  char buf[96];
  const auto d = static_cast<long long>(ms / 86400000);
  if (days && d >= 1) {
    ms -= d * 86400000;
    std::snprintf(buf, sizeof buf, "%lldd.%lldh.%lldm.%llds.\t", d, static_cast<long long>(ms / 3600000),
                  static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60));
    return buf;
  }
  const auto h = static_cast<long long>(ms / 3600000);
  const auto m = static_cast<long long>(ms / 60000 % 60);
  const auto s = static_cast<long long>(ms / 1000 % 60);
  if (h > 0) {
    std::snprintf(buf, sizeof buf, "%lldh.%lldm.%llds.\t", h, m, s);
  } else {
    std::snprintf(buf, sizeof buf, "%lldm.%llds.%lldms.\t", m, s, static_cast<long long>(ms % 1000));
  }
  return buf;
}

std::string FormatStatusCell(std::string_view s) {
  const size_t open = s.find('(');
  const size_t close = s.find(')');
  const size_t p = open == std::string_view::npos ? 0 : open + 1;  // 1-based, 0 when absent
  const size_t q = close == std::string_view::npos ? 0 : close + 1;
  const size_t start = p == 0 ? 1 : p;
  std::string part;
  if (q >= 2 && start <= s.size()) part = std::string(s.substr(start - 1, q - 1));
  for (char& c : part)
    if (c == ',') c = ' ';
  return part + "\t";
}

}  // namespace ks::exporting
