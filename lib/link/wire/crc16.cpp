#include "lib/link/wire/crc16.h"

#include <array>

namespace zelvo {
namespace {

// kTables[0] is the byte table; kTables[k][b] is the CRC of byte b followed
// by k zero bytes, so that eight bytes are folded in one step.
using Table = std::array<uint16_t, 256>;
constexpr std::array<Table, 8> MakeTables() {
  std::array<Table, 8> t{};
  for (unsigned b = 0; b < 256; ++b) {
    uint16_t v = static_cast<uint16_t>(b << 8);
    for (int i = 0; i < 8; ++i) v = static_cast<uint16_t>((v & 0x8000) ? (v << 1) ^ 0x1021 : (v << 1));
    t[0][b] = v;
  }
  for (unsigned k = 1; k < 8; ++k)
    for (unsigned b = 0; b < 256; ++b) {
      uint16_t v = t[k - 1][b];
      t[k][b] = static_cast<uint16_t>((v << 8) ^ t[0][v >> 8]);
    }
  return t;
}
constexpr std::array<Table, 8> kTables = MakeTables();

}  // namespace

uint16_t CrcUpdate(const void* bytes, size_t n, uint16_t* crc) {
  uint16_t v = crc ? *crc : 0;
  const auto* p = static_cast<const uint8_t*>(bytes);
  if (!p) n = 0;
  const Table& t0 = kTables[0];
  for (; n >= 8; n -= 8, p += 8) {
    v = static_cast<uint16_t>(kTables[7][p[0] ^ (v >> 8)] ^ kTables[6][p[1] ^ (v & 0xFF)] ^ kTables[5][p[2]] ^
                              kTables[4][p[3]] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^ t0[p[7]]);
  }
  for (; n > 0; --n, ++p) v = static_cast<uint16_t>((v << 8) ^ t0[((v >> 8) ^ *p) & 0xFF]);
  if (crc) *crc = v;
  return v;
}

}  // namespace zelvo
