// Element types of the record layouts, shared byte for byte with the database
// library: complex harmonic entries, half-cycle values and waveform samples.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "app/model/bounded_array.h"
#include "app/platform/le_io.h"

namespace ks {

// The 32-bit quiet NaN (bits 0x7FC00000) that new spectra and harmonics hold.
inline float QuietNaN() { return std::numeric_limits<float>::quiet_NaN(); }

struct simple_complex {
  float real = 0.0f;
  float imaginary = 0.0f;
  float imag() const { return imaginary; }
};
static_assert(sizeof(simple_complex) == 8);

// One harmonic order: maximum, average and minimum, zero when constructed.
struct ArmMaxMedMin {
  simple_complex max;
  simple_complex avg;
  simple_complex min;
};
static_assert(sizeof(ArmMaxMedMin) == 24);
static_assert(offsetof(ArmMaxMedMin, avg) == 8 && offsetof(ArmMaxMedMin, min) == 16);

// The three half-cycle values of one channel and their flags.
struct CycData {
  float value1 = 0.0f;
  float value2 = 0.0f;
  float value3 = 0.0f;
  uint32_t flags = 0;
};
static_assert(sizeof(CycData) == 16);
static_assert(offsetof(CycData, flags) == 12);

// One half-cycle value set: CycData of channels 0..7.
struct InfoCycData2 {
  CycData channels[8];
};
static_assert(sizeof(InfoCycData2) == 128);

// The samples of one waveform channel.
struct WavData {
  bounded_array<double, 4500> samples;
};
static_assert(sizeof(WavData) == 36008);

// Sets every element of a bounded array's capacity to `value` (the count is
// left alone).
template <typename T, uint32_t N>
void FillAll(bounded_array<T, N>& a, const T& value) {
  std::fill(a.data(), a.data() + N, value);
}

// The copy rule of the record copy constructors: take the source's count and
// its first min(count, capacity) elements.
template <typename T, uint32_t N>
void CopyCounted(bounded_array<T, N>& dst, const bounded_array<T, N>& src) {
  dst.resize(src.size());
  std::copy(src.data(), src.data() + std::min<uint32_t>(src.size(), N), dst.data());
}

// For readers: sets the count of a bounded array from a count that came from
// outside (a file, the instrument, an archive) after checking it against the
// capacity; a larger one fails with the readers' corrupted-data error and
// leaves the array as it was. The array itself never checks.
template <typename T, uint32_t N>
void SetCountFromInput(bounded_array<T, N>& a, uint64_t count, const char* what = "element count") {
  if (count > N)
    throw io::ReadError(io::ReadFailure::Corrupt,
                        std::string(what) + " " + std::to_string(count) + " exceeds the capacity " + std::to_string(N));
  a.resize(static_cast<uint32_t>(count));
}

}  // namespace ks
