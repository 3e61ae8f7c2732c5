// Windows-1252 texts: the narrow texts of files, result files and the wire.
// Our own table; the bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which the code page
// leaves undefined, map to the C1 controls of the same number, so every byte
// round-trips.
#pragma once

#include <string>
#include <string_view>

namespace ks::text {

// The code point of one Windows-1252 byte.
char32_t Cp1252ToCodePoint(unsigned char byte);
// The byte of a code point, or -1 when the code page has none.
int CodePointToCp1252(char32_t cp);

std::string Cp1252ToUtf8(std::string_view bytes);
// Characters without a byte become `replacement`; invalid UTF-8 sequences too.
std::string Utf8ToCp1252(std::string_view utf8, char replacement = '?');

// Appends the UTF-8 bytes of one code point.
void AppendUtf8(std::string& out, char32_t cp);

std::string Utf16ToUtf8(std::u16string_view s);
std::u16string Utf8ToUtf16(std::string_view s);

}  // namespace ks::text
