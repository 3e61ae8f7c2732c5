#include "lib/link/crc16.h"

#include <array>

namespace zelvo {
namespace {

constexpr std::array<uint16_t, 256> MakeTable() {
  std::array<uint16_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) {
    uint16_t v = static_cast<uint16_t>(b << 8);
    for (int i = 0; i < 8; ++i) v = static_cast<uint16_t>((v & 0x8000) ? (v << 1) ^ 0x1021 : (v << 1));
    t[b] = v;
  }
  return t;
}
constexpr std::array<uint16_t, 256> kTable = MakeTable();

}  // namespace

uint16_t CrcUpdate(const void* bytes, size_t n, uint16_t* crc) {
  uint16_t v = crc ? *crc : 0;
  const auto* p = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < n && p; ++i) v = static_cast<uint16_t>((v << 8) ^ kTable[((v >> 8) ^ p[i]) & 0xFF]);
  if (crc) *crc = v;
  return v;
}

}  // namespace zelvo
