// CRC-16/XMODEM: polynomial 0x1021, most significant bit first, start value
// given by the caller (0 for a new section or block), no final XOR.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelvo {

// Runs the CRC over n bytes starting from *crc, stores the new value back and
// returns it. A null crc pointer starts from 0 and stores nothing.
uint16_t CrcUpdate(const void* bytes, size_t n, uint16_t* crc);

// The CRC of n bytes from the start value 0.
inline uint16_t Crc16(const void* bytes, size_t n) {
  uint16_t crc = 0;
  return CrcUpdate(bytes, n, &crc);
}

}  // namespace zelvo
