// Reading a written report back, finding the "$key$" placeholders its
// template left unfilled, and the text a reader of it sees.
#pragma once

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>

namespace ks::testing {

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first "$key$" placeholder left in a text (empty when none is).
inline std::string FirstPlaceholder(const std::string& text) {
  auto keyChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; };
  for (size_t at = text.find('$'); at != std::string::npos; at = text.find('$', at + 1)) {
    size_t end = at + 1;
    while (end < text.size() && keyChar(text[end])) ++end;
    if (end > at + 1 && end < text.size() && text[end] == '$') return text.substr(at, end - at + 1);
  }
  return {};
}

// The text of an RTF document as a word processor shows it, in UTF-8: the
// control words dropped ("\par", "\row" a line break, "\tab" and "\cell" a
// tab, "\~" a blank), "\'hh" a Windows-1252 byte, "\uN?" the character N, the groups of the
// header (font and colour tables) left out. Enough for the reports'
// templates, which hold nothing else.
inline std::string RtfPlainText(const std::string& rtf) {
  auto utf8 = [](std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  };
  // The Windows-1252 bytes 0x80-0x9F that are not Latin-1.
  static const unsigned kHigh[32] = {0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021,
                                     0x2C6,  0x2030, 0x160,  0x2039, 0x152,  0x8D,   0x17D,  0x8F,
                                     0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};
  std::string out;
  int depth = 0, skipBelow = -1;  // a header group is skipped while depth > skipBelow
  for (size_t i = 0; i < rtf.size();) {
    const char c = rtf[i];
    if (c == '{') {
      ++depth;
      ++i;
      continue;
    }
    if (c == '}') {
      if (depth-- == skipBelow + 1) skipBelow = -1;
      ++i;
      continue;
    }
    const bool skipping = skipBelow >= 0;
    if (c == '\\' && i + 1 < rtf.size()) {
      const char n = rtf[i + 1];
      if (n == '\\' || n == '{' || n == '}') {
        if (!skipping) out += n;
        i += 2;
      } else if (n == '\'' && i + 3 < rtf.size()) {
        const unsigned b = static_cast<unsigned>(std::stoul(rtf.substr(i + 2, 2), nullptr, 16));
        if (!skipping) utf8(out, b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b);
        i += 4;
      } else if (std::isalpha(static_cast<unsigned char>(n))) {
        size_t e = i + 1;
        while (e < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[e]))) ++e;
        const std::string word = rtf.substr(i + 1, e - i - 1);
        size_t d = e;
        if (d < rtf.size() && rtf[d] == '-') ++d;
        while (d < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[d]))) ++d;
        const std::string number = rtf.substr(e, d - e);
        if (d < rtf.size() && rtf[d] == ' ') ++d;
        if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info") skipBelow = depth - 1;
        if (!skipping && skipBelow < 0) {
          if (word == "par" || word == "row" || word == "line") out += '\n';
          if (word == "tab" || word == "cell") out += '\t';
          if (word == "u" && !number.empty()) {
            const int v = std::stoi(number);
            utf8(out, static_cast<unsigned>(v < 0 ? v + 65536 : v));
            if (d < rtf.size() && rtf[d] == '?') ++d;
          }
        }
        i = d;
      } else {
        if (n == '~' && !skipping) out += ' ';  // a blank that does not break
        i += 2;                                 // a control symbol
      }
      continue;
    }
    if (!skipping && c != '\r' && c != '\n') out += c;
    ++i;
  }
  return out;
}

}  // namespace ks::testing
