/*
 * Decodes a run-length-coded screen into a complete bitmap file held in memory. Decode takes its
 * input through a next-byte function, so the memory and the file entry points share one decoder.
 * It checks the magic text, lays down the headers, fills the palette and then paints the rows from
 * the top. Rows must be finished in that order, because a run may copy pixels from a row above.
 */
#include "lib/link/results/screen_image.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace zelvo {
namespace {

constexpr uint8_t kMagic[kScreenMagicSize] = {'F', 'B', 'R', 'L', 'E', '2', 'D', 0};

void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void WriteBmpHeaders(uint8_t* bmp) {
  // Clearing everything up to the pixels also zeroes the fourth byte of the palette entries and
  // the entries 64 to 255, which the stream does not supply.
  std::memset(bmp, 0, kBmpPixelOffset);
  bmp[0] = 'B';
  bmp[1] = 'M';
  PutU32(bmp + 2, kScreenBmpSize);
  PutU32(bmp + 10, kBmpPixelOffset);
  PutU32(bmp + 14, kBmpInfoHeaderSize);
  PutU32(bmp + 18, kScreenWidth);
  // A positive height tells bitmap readers that rows are stored bottom-up, which matches
  // ScreenRowOffset.
  PutU32(bmp + 22, kScreenHeight);
  PutU16(bmp + 26, 1);
  PutU16(bmp + 28, 8);
  PutU32(bmp + 46, kBmpPaletteEntries);
  PutU32(bmp + 50, kScreenPaletteColours);
}

// The decoder over any byte source: next(&b) gives the next byte or false at
// the end of the input.
template <typename Next>
bool Decode(Next&& next, uint8_t* bmp) {
  uint8_t magic[kScreenMagicSize];
  for (uint8_t& m : magic)
    if (!next(&m)) return false;
  if (std::memcmp(magic, kMagic, sizeof magic) != 0) return false;
  uint8_t b = 0;
  for (size_t i = 0; i < kScreenSkippedSize; ++i)
    if (!next(&b)) return false;

  WriteBmpHeaders(bmp);
  uint8_t* palette = bmp + kBmpFileHeaderSize + kBmpInfoHeaderSize;
  for (size_t e = 0; e < kScreenPaletteColours; ++e)
    for (int k = 0; k < 3; ++k)
      if (!next(&palette[4 * e + k])) return false;

  uint8_t* image = bmp + kBmpPixelOffset;
  for (int r = 0; r < kScreenHeight; ++r) {
    uint8_t* row = image + ScreenRowOffset(r);
    int c = 0;
    while (c < kScreenWidth) {
      if (!next(&b)) return false;
      if (b < 0x80) {
        row[c++] = b;
        continue;
      }
      uint8_t n = 0;
      if (!next(&n)) return false;
      const int v = b - 0x80;
      // A run covers n + 2 pixels: b = 0x85 with n = 3 paints five pixels in colour 5.
      const int len = std::min(n + 2, kScreenWidth - c);  // a run ends at the row's end
      if (v < 64) {
        std::memset(row + c, v, static_cast<size_t>(len));
      } else {
        // Values from 64 up copy from 128 - v rows above: b = 0xFF gives v = 127, the row just
        // above, and b = 0xC0 gives v = 64, 64 rows up.
        const int srcRow = r - (128 - v);
        if (srcRow < 0)
          std::memset(row + c, 0, static_cast<size_t>(len));
        else
          std::memcpy(row + c, image + ScreenRowOffset(srcRow) + c, static_cast<size_t>(len));
      }
      c += len;
    }
  }
  return true;
}

}  // namespace

bool DecodeScreenImage(const uint8_t* stream, size_t size, uint8_t* bmp, size_t* used) {
  if (!bmp || (!stream && size)) return false;
  size_t pos = 0;
  bool ok = Decode(
      [&](uint8_t* b) {
        if (pos >= size) return false;
        *b = stream[pos++];
        return true;
      },
      bmp);
  // Set after a failure too, to the number of bytes taken until then.
  if (used) *used = pos;
  return ok;
}

bool ConvertScreenToBmp(std::FILE* in, std::FILE* out) {
  if (!in || !out) return false;
  auto bmp = std::make_unique<uint8_t[]>(kScreenBmpSize);
  bool ok = Decode(
      [in](uint8_t* b) {
        // The int keeps EOF apart from a real 0xFF byte.
        int ch = std::fgetc(in);
        if (ch == EOF) return false;
        *b = static_cast<uint8_t>(ch);
        return true;
      },
      bmp.get());
  if (!ok) return false;
  return std::fwrite(bmp.get(), 1, kScreenBmpSize, out) == kScreenBmpSize;
}

}  // namespace zelvo
