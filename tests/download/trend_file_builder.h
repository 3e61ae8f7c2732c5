// Trend result files for the decoder tests, laid out from the file's
// description (section A with the start and the count, section B of 10-byte
// blocks, end blocks), apart from the decoder and the library's writer.
#pragma once

#include <cstdint>

#include "tests/download/result_file_builder.h"

namespace fake {

class TrendFile {
 public:
  TrendFile() { f.tag(265).u64(0).tag(266).u32(0).end(); }
  // A block of three 16-bit values.
  TrendFile& Block(int32_t id, uint16_t channel, int16_t minimum, int16_t maximum, int16_t average,
                   uint16_t status = 0) {
    f.tag(static_cast<uint16_t>(304 + id), channel).u16(status);
    f.raw(&minimum, 2).raw(&maximum, 2).raw(&average, 2);
    return *this;
  }
  // A block of a 32-bit counter.
  TrendFile& Counter(int32_t id, uint16_t channel, int32_t value, uint16_t status = 0) {
    f.tag(static_cast<uint16_t>(304 + id), channel).u16(status).raw(&value, 4).u16(0xEEEE);
    return *this;
  }
  TrendFile& End() {
    f.end();
    return *this;
  }
  ResultFile f;
};

}  // namespace fake
