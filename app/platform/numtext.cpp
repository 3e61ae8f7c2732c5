#include "app/platform/numtext.h"

#include <locale.h>

#include <charconv>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <system_error>

namespace ks::num {

namespace {
locale_t CLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// Switches the calling thread to the C locale for its lifetime.
class CLocaleScope {
 public:
  CLocaleScope() : old_(uselocale(CLocale())) {}
  ~CLocaleScope() { uselocale(old_); }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t old_;
};

template <typename T>
std::optional<T> ParseWhole(std::string_view s) {
  s = TrimBlanks(s);
  if (s.empty()) return std::nullopt;
  if (s.front() == '+') s.remove_prefix(1);  // from_chars does not take a plus sign
  T v{};
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}
}  // namespace

std::string FormatCList(const char* fmt, va_list args) {
  CLocaleScope c;
  char small[128];
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(small, sizeof small, fmt, args);
  if (n < 0 || static_cast<size_t>(n) < sizeof small) {
    va_end(again);
    return n < 0 ? std::string() : std::string(small, static_cast<size_t>(n));
  }
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), fmt, again);
  va_end(again);
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string FormatC(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string out = FormatCList(fmt, ap);
  va_end(ap);
  return out;
}

void PrintC(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const std::string out = FormatCList(fmt, ap);
  va_end(ap);
  std::fwrite(out.data(), 1, out.size(), stdout);
}

std::string ToText(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string ToText(float v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string_view TrimBlanks(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<double> ParseDouble(std::string_view s) { return ParseWhole<double>(s); }
std::optional<float> ParseFloat(std::string_view s) { return ParseWhole<float>(s); }
std::optional<int32_t> ParseInt32(std::string_view s) { return ParseWhole<int32_t>(s); }
std::optional<int64_t> ParseInt64(std::string_view s) { return ParseWhole<int64_t>(s); }
std::optional<uint32_t> ParseUInt32(std::string_view s) { return ParseWhole<uint32_t>(s); }

}  // namespace ks::num
