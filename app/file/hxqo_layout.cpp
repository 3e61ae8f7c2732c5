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
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  float f = 0.0f;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), f);
  // The whole text must be the number (blanks after it are allowed).
  if (ec != std::errc()) return -1;
  for (const char* q = p; q < text.data() + text.size(); ++q)
    if (*q != ' ' && *q != '\0') return -1;
  double v = static_cast<double>(f * 10.0f) + 0.01;
  if (!std::isfinite(v) || v < -1000.0 || v > 1000.0) return -1;
  return static_cast<int>(v);
}

bool IsAcceptedVersion(int v) { return v == 10 || v == 20 || v == 21 || v == 30 || (v >= 40 && v <= 54); }

RecordPayloadLayout PayloadLayoutOf(uint8_t code, bool inOutMode) {
  using L = RecordPayloadLayout;
  if (inOutMode && (code == 0 || code == 2 || code == 87)) return L::InOutPair;
  if (code >= 185) return L::NoPayload;
  switch (code) {
    case 6: case 13: case 57: case 70: case 85: case 88: case 89: case 90: case 116: case 117: case 120:
    case 121: case 122: case 128: case 130: case 131: case 132: case 133: case 134: case 142: case 171:
    case 172: case 173: case 174: case 175: case 177: case 178: case 179: case 180: case 181: case 182:
      return L::FirstChannelOnly;
    case 53: case 75: case 76: case 107:
      return L::Flicker;
    case 68: case 80:
      return L::DipSwell;
    case 73: case 106:
      return L::Interruption;
    case 83:
      return L::Rvc;
    case 84:
      return L::Transient;
    case 82:
      return L::RmsProfile;
    case 48:
      return L::Inrush;
    case 92: case 93: case 94: case 102: case 103: case 112:
      return L::Harmonics;
    case 95:
      return L::WaveEvent;
    case 66:
      return L::Screen;
    case 108:
      return L::DeviceInfo;
    case 65: case 98:
      return L::LegacySpectrum;
    case 97: case 99:
      return L::LegacyPowerSpectrum;
    case 105:
      return L::InterharmonicPair;
    case 69:
      return L::NoPayload;
    default:
      return L::PerChannelTriple;
  }
}

}  // namespace ks::file
