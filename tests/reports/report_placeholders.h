// Reading a written report back and finding the "$key$" placeholders its
// template left unfilled.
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

}  // namespace ks::testing
