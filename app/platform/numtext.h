// Numbers in files and on the wire: formatted and parsed in the C locale,
// whatever locale the process runs under (Qt sets it from the environment).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ks::num {

// printf-style formatting under the C locale: FormatC("%10.2f", 2.5) is
// "      2.50" also when the user's locale writes a decimal comma.
std::string FormatC(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The same of an argument list.
std::string FormatCList(const char* fmt, va_list args);
// FormatC written to standard output (the figures of tools and benchmarks).
void PrintC(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Shortest text that reads back to the same value ("5.4", "0.1", "1e+300").
std::string ToText(double v);
std::string ToText(float v);

// Parse a whole field; leading and trailing blanks are ignored. nullopt when
// the text is not a number or has anything else in it.
std::optional<double> ParseDouble(std::string_view s);
std::optional<float> ParseFloat(std::string_view s);
std::optional<int32_t> ParseInt32(std::string_view s);
std::optional<int64_t> ParseInt64(std::string_view s);
std::optional<uint32_t> ParseUInt32(std::string_view s);

std::string_view TrimBlanks(std::string_view s);

}  // namespace ks::num
