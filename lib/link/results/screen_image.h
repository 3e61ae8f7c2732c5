// The instrument's run-length-coded screen image ("FBRLE2D") and its
// conversion into a 320 x 240 Windows bitmap with 8 bits per pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace zelvo {

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 240;
constexpr size_t kScreenPixelBytes = size_t{kScreenWidth} * kScreenHeight;  // 76800
constexpr size_t kScreenMagicSize = 8;                                      // "FBRLE2D" and NUL
constexpr size_t kScreenSkippedSize = 7;                                    // bytes after the magic, not used
constexpr size_t kScreenPaletteColours = 64;                                // entries given by the stream
constexpr size_t kScreenStreamHeaderSize = kScreenMagicSize + kScreenSkippedSize + 3 * kScreenPaletteColours;
static_assert(kScreenStreamHeaderSize == 207);

// Layout of the bitmap file.
constexpr size_t kBmpFileHeaderSize = 14;
constexpr size_t kBmpInfoHeaderSize = 40;
constexpr size_t kBmpPaletteEntries = 256;
constexpr size_t kBmpPaletteSize = 4 * kBmpPaletteEntries;
constexpr size_t kBmpPixelOffset = kBmpFileHeaderSize + kBmpInfoHeaderSize + kBmpPaletteSize;
constexpr size_t kScreenBmpSize = kBmpPixelOffset + kScreenPixelBytes;
static_assert(kBmpPixelOffset == 1078);
static_assert(kScreenBmpSize == 77878);

// Where a screen row sits in the bitmap's pixel area: rows are stored bottom-up.
constexpr size_t ScreenRowOffset(int row) { return size_t(kScreenHeight - 1 - row) * kScreenWidth; }

// Decodes one coded stream from its first byte into the whole bitmap file
// (bmp receives kScreenBmpSize bytes). False when the magic text differs or
// the stream ends before the last pixel of row 239; bmp then holds no usable
// image. Runs that would pass column 319 end at the row's end; a copy from a
// row above row 0 paints colour 0. Nothing outside bmp is ever written.
bool DecodeScreenImage(const uint8_t* stream, size_t size, uint8_t* bmp, size_t* used = nullptr);

// Reads one coded stream from the current position of in (exactly the bytes
// the decoding takes) and writes the 77878-byte bitmap to out in one piece.
// False, with nothing written to out, for a wrong magic text, an input that
// ends early, null files or a failed write. Neither file is closed.
bool ConvertScreenToBmp(std::FILE* in, std::FILE* out);

}  // namespace zelvo
