/*
 * Turns the header's version text into an integer, decides which versions are read, and picks the
 * payload group that tells the record reader how to parse an entry.
 */
#include "app/file/hxqo_layout.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace ks::file {

int ParseHeaderVersion(std::string_view h) {
  if (h.size() < kHeaderLength) return -1;
  std::string_view magic = h.substr(0, kMagicLength);
  if (magic != kMagic && magic != kOlderMagic) return -1;
  std::string_view text = h.substr(14, 3);
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  text.remove_prefix(i);
  // std::from_chars takes neither leading blanks nor a plus sign, so both are stripped first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  float f = 0.0f;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), f);
  // The whole text must be the number (blanks after it are allowed).
  if (ec != std::errc()) return -1;
  for (const char* q = p; q < text.data() + text.size(); ++q)
    if (*q != ' ' && *q != '\0') return -1;
  // The 0.01 keeps a product just under a whole number from truncating one too low: "5.4" gives
  // 54.
  double v = static_cast<double>(f * 10.0f) + 0.01;
  // Three characters can also spell "inf", "nan" or "9e9", whose conversion to int would be
  // undefined.
  if (!std::isfinite(v) || v < -1000.0 || v > 1000.0) return -1;
  return static_cast<int>(v);
}

bool IsAcceptedVersion(int v) { return v == 10 || v == 20 || v == 21 || v == 30 || (v >= 40 && v <= 54); }

RecordPayloadLayout PayloadLayoutOf(uint8_t code, bool inOutMode) {
  const RecordKind& kind = KindOf(code);
  if (inOutMode && IsInOutPair(kind.inOut)) return RecordPayloadLayout::InOutPair;
  return kind.payload;
}

}  // namespace ks::file
