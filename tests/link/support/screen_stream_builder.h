// Builds "FBRLE2D" screen streams for tests, from the stream description alone
// (independent of the library's decoder), and reads pixels out of a bitmap.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace testlink {

class ScreenStreamBuilder {
 public:
  ScreenStreamBuilder() {
    const char magic[8] = {'F', 'B', 'R', 'L', 'E', '2', 'D', '\0'};
    bytes_.assign(magic, magic + 8);
    for (int i = 0; i < 7; ++i) bytes_.push_back(static_cast<uint8_t>(0xA0 + i));  // not used
    for (int e = 0; e < 64; ++e) {  // a palette whose entries can be told apart
      bytes_.push_back(static_cast<uint8_t>(e));
      bytes_.push_back(static_cast<uint8_t>(e * 2));
      bytes_.push_back(static_cast<uint8_t>(255 - e));
    }
  }
  ScreenStreamBuilder& Literal(uint8_t colour) {
    bytes_.push_back(colour);
    return *this;
  }
  ScreenStreamBuilder& Literals(uint8_t colour, int count) {
    for (int i = 0; i < count; ++i) bytes_.push_back(colour);
    return *this;
  }
  // Code byte 0x80 + v, then the count byte (run length count + 2).
  ScreenStreamBuilder& Run(uint8_t v, uint8_t count) {
    bytes_.push_back(static_cast<uint8_t>(0x80 + v));
    bytes_.push_back(count);
    return *this;
  }
  ScreenStreamBuilder& Raw(std::vector<uint8_t> b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
  }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Pixel (row, column) of a 320 x 240 bottom-up 8-bit bitmap file.
inline uint8_t BmpPixel(const std::vector<uint8_t>& bmp, int row, int col) {
  uint32_t off;
  std::memcpy(&off, bmp.data() + 10, 4);
  return bmp.at(off + static_cast<size_t>(239 - row) * 320 + static_cast<size_t>(col));
}

}  // namespace testlink
