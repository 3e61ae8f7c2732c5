// The screen image decoder: literal pixels, colour runs, copies from rows
// above, the bitmap headers and palette, and the mended edges of the stream
// (runs past the row's end, copies from above row 0, streams that end early).
#include "lib/link/results/screen_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "tests/link/support/screen_stream_builder.h"

using namespace zelvo;
using testlink::BmpPixel;
using testlink::ScreenStreamBuilder;

namespace {

struct MemFile {
  std::FILE* f = std::tmpfile();
  ~MemFile() {
    if (f) std::fclose(f);
  }
  void Put(const std::vector<uint8_t>& b) {
    std::fwrite(b.data(), 1, b.size(), f);
    std::rewind(f);
  }
  std::vector<uint8_t> Bytes() {
    std::fflush(f);
    long end = std::ftell(f);
    std::vector<uint8_t> out(static_cast<size_t>(end));
    std::rewind(f);
    if (!out.empty()) {
      EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
    }
    return out;
  }
};

// Converts through files, as the queries do; empty when the conversion fails.
std::vector<uint8_t> Convert(const std::vector<uint8_t>& stream, bool* ok = nullptr) {
  MemFile in, out;
  in.Put(stream);
  bool r = ConvertScreenToBmp(in.f, out.f);
  if (ok) *ok = r;
  return out.Bytes();
}

uint32_t U32At(const std::vector<uint8_t>& b, size_t off) {
  uint32_t v;
  std::memcpy(&v, b.data() + off, 4);
  return v;
}
uint16_t U16At(const std::vector<uint8_t>& b, size_t off) {
  uint16_t v;
  std::memcpy(&v, b.data() + off, 2);
  return v;
}

// Every pixel a literal: colour (row * 7 + col) % 64.
ScreenStreamBuilder LiteralScreen() {
  ScreenStreamBuilder s;
  for (int r = 0; r < 240; ++r)
    for (int c = 0; c < 320; ++c) s.Literal(static_cast<uint8_t>((r * 7 + c) % 64));
  return s;
}

}  // namespace

TEST(ScreenImage, LiteralStreamGivesRawIndicesAndTheFixedHeaders) {
  bool ok = false;
  std::vector<uint8_t> bmp = Convert(LiteralScreen().bytes(), &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(bmp.size(), 77878u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(U32At(bmp, 2), 77878u);
  EXPECT_EQ(U32At(bmp, 6), 0u);
  EXPECT_EQ(U32At(bmp, 10), 1078u);
  EXPECT_EQ(U32At(bmp, 14), 40u);
  EXPECT_EQ(U32At(bmp, 18), 320u);
  EXPECT_EQ(U32At(bmp, 22), 240u);
  EXPECT_EQ(U16At(bmp, 26), 1u);
  EXPECT_EQ(U16At(bmp, 28), 8u);
  for (size_t off : {30u, 34u, 38u, 42u}) EXPECT_EQ(U32At(bmp, off), 0u) << off;
  EXPECT_EQ(U32At(bmp, 46), 256u);
  EXPECT_EQ(U32At(bmp, 50), 64u);
  for (int r = 0; r < 240; ++r)
    for (int c = 0; c < 320; ++c) ASSERT_EQ(BmpPixel(bmp, r, c), (r * 7 + c) % 64) << r << "," << c;
}

TEST(ScreenImage, PaletteKeepsTheStreamOrderAndLeavesEntriesAbove63Black) {
  std::vector<uint8_t> bmp = Convert(LiteralScreen().bytes());
  ASSERT_EQ(bmp.size(), 77878u);
  for (int e = 0; e < 64; ++e) {
    const uint8_t* p = bmp.data() + 54 + 4 * e;
    EXPECT_EQ(p[0], e);
    EXPECT_EQ(p[1], e * 2);
    EXPECT_EQ(p[2], 255 - e);
    EXPECT_EQ(p[3], 0);
  }
  for (size_t i = 54 + 256; i < 1078; ++i) ASSERT_EQ(bmp[i], 0) << i;
}

TEST(ScreenImage, ColourRunsOfTwoAndOf257Pixels) {
  ScreenStreamBuilder s;
  s.Run(5, 0x00).Literals(1, 318);  // row 0: 2 pixels of colour 5
  s.Run(5, 0xFF).Literals(2, 63);   // row 1: 257 pixels of colour 5
  for (int r = 2; r < 240; ++r) s.Literals(3, 320);
  bool ok = false;
  std::vector<uint8_t> bmp = Convert(s.bytes(), &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(BmpPixel(bmp, 0, 0), 5);
  EXPECT_EQ(BmpPixel(bmp, 0, 1), 5);
  EXPECT_EQ(BmpPixel(bmp, 0, 2), 1);
  EXPECT_EQ(BmpPixel(bmp, 1, 256), 5);
  EXPECT_EQ(BmpPixel(bmp, 1, 257), 2);
  EXPECT_EQ(BmpPixel(bmp, 1, 319), 2);
  EXPECT_EQ(BmpPixel(bmp, 2, 0), 3);
}

TEST(ScreenImage, CopiesFromTheRowAboveAndFrom64RowsAbove) {
  ScreenStreamBuilder s;
  for (int r = 0; r < 64; ++r)
    for (int c = 0; c < 320; ++c) s.Literal(static_cast<uint8_t>((r + c) % 64));
  // Row 64: 0xFF 0x3E copies 64 pixels of row 63, then literals 9.
  s.Run(0x7F, 0x3E).Literals(9, 256);
  // Row 65: 10 literals, then 0xC0 0x3E copies 64 pixels of row 1 at columns 10..73.
  s.Literals(8, 10).Run(0x40, 0x3E).Literals(7, 246);
  for (int r = 66; r < 240; ++r) s.Literals(4, 320);
  bool ok = false;
  std::vector<uint8_t> bmp = Convert(s.bytes(), &ok);
  ASSERT_TRUE(ok);
  for (int c = 0; c < 64; ++c) EXPECT_EQ(BmpPixel(bmp, 64, c), (63 + c) % 64) << c;
  EXPECT_EQ(BmpPixel(bmp, 64, 64), 9);
  for (int c = 10; c < 74; ++c) EXPECT_EQ(BmpPixel(bmp, 65, c), (1 + c) % 64) << c;
  EXPECT_EQ(BmpPixel(bmp, 65, 9), 8);
  EXPECT_EQ(BmpPixel(bmp, 65, 74), 7);
}

TEST(ScreenImage, BadMagicInAnyByteIsRefusedAndNothingWritten) {
  for (size_t i = 0; i < 8; ++i) {
    std::vector<uint8_t> stream = LiteralScreen().bytes();
    stream[i] ^= 0x01;
    bool ok = true;
    EXPECT_TRUE(Convert(stream, &ok).empty()) << i;
    EXPECT_FALSE(ok) << i;
  }
}

// A run that would pass column 319 ends at the row's end; the byte after it
// starts the next row.
TEST(ScreenImage, RunPastTheRowEndIsClippedAtColumn319) {
  ScreenStreamBuilder s;
  s.Literals(1, 300).Run(6, 0xFF);     // 257 pixels asked, 20 fit
  s.Literals(2, 320);                  // row 1
  s.Literals(3, 300).Run(0x7F, 0xFF);  // row 2: copy from row 1 clipped
  for (int r = 3; r < 240; ++r) s.Literals(4, 320);
  bool ok = false;
  std::vector<uint8_t> bmp = Convert(s.bytes(), &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(bmp.size(), 77878u);
  EXPECT_EQ(BmpPixel(bmp, 0, 299), 1);
  EXPECT_EQ(BmpPixel(bmp, 0, 300), 6);
  EXPECT_EQ(BmpPixel(bmp, 0, 319), 6);
  EXPECT_EQ(BmpPixel(bmp, 1, 0), 2);
  EXPECT_EQ(BmpPixel(bmp, 2, 319), 2);
  EXPECT_EQ(BmpPixel(bmp, 3, 0), 4);
}

TEST(ScreenImage, CopyFromAboveRowZeroPaintsColourZero) {
  ScreenStreamBuilder s;
  s.Run(0x7F, 0x3E).Literals(5, 256);  // row 0 copies from row -1
  s.Literals(6, 320);
  s.Run(0x40, 0x3E).Literals(5, 256);  // row 2 copies from row -62
  for (int r = 3; r < 240; ++r) s.Literals(4, 320);
  bool ok = false;
  std::vector<uint8_t> bmp = Convert(s.bytes(), &ok);
  ASSERT_TRUE(ok);
  for (int c = 0; c < 64; ++c) {
    EXPECT_EQ(BmpPixel(bmp, 0, c), 0) << c;
    EXPECT_EQ(BmpPixel(bmp, 2, c), 0) << c;
  }
  EXPECT_EQ(BmpPixel(bmp, 0, 64), 5);
}

TEST(ScreenImage, StreamEndingEarlyFailsWithoutOutput) {
  std::vector<uint8_t> full = LiteralScreen().bytes();
  // Cut inside the magic, the skipped bytes, the palette, the pixels, between
  // a code byte and its count, and one pixel short of the end.
  std::vector<uint8_t> runCut = ScreenStreamBuilder().Literals(1, 10).bytes();
  runCut.push_back(0x85);
  const std::vector<std::vector<uint8_t>> cases = {
      std::vector<uint8_t>(full.begin(), full.begin() + 4),
      std::vector<uint8_t>(full.begin(), full.begin() + 12),
      std::vector<uint8_t>(full.begin(), full.begin() + 100),
      std::vector<uint8_t>(full.begin(), full.begin() + 207 + 5000),
      runCut,
      std::vector<uint8_t>(full.begin(), full.end() - 1),
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    bool ok = true;
    EXPECT_TRUE(Convert(cases[i], &ok).empty()) << i;
    EXPECT_FALSE(ok) << i;
  }
}

TEST(ScreenImage, ReadsExactlyTheStreamAndLeavesTheRestOfTheFile) {
  std::vector<uint8_t> stream = LiteralScreen().bytes();
  const size_t length = stream.size();
  stream.push_back(0xEE);
  MemFile in, out;
  in.Put(stream);
  ASSERT_TRUE(ConvertScreenToBmp(in.f, out.f));
  EXPECT_EQ(std::ftell(in.f), static_cast<long>(length));
  EXPECT_EQ(std::fgetc(in.f), 0xEE);

  std::vector<uint8_t> bmp(kScreenBmpSize);
  size_t used = 0;
  ASSERT_TRUE(DecodeScreenImage(stream.data(), stream.size(), bmp.data(), &used));
  EXPECT_EQ(used, length);
  EXPECT_EQ(bmp, out.Bytes());
}

TEST(ScreenImage, NullFilesAreRefused) {
  MemFile f;
  EXPECT_FALSE(ConvertScreenToBmp(nullptr, f.f));
  EXPECT_FALSE(ConvertScreenToBmp(f.f, nullptr));
}
