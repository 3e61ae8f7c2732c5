#include "app/platform/le_io.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace ks::io {
namespace {

std::string TempPath(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

void WriteBytes(const std::string& path, size_t n) {
  std::ofstream f(path, std::ios::binary);
  for (size_t i = 0; i < n; ++i) f.put(static_cast<char>(i));
}

TEST(SpanReader, ReadsLittleEndianFieldsAndStopsAtTheEnd) {
  const uint8_t data[] = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xAA};
  SpanReader r(data, sizeof data);
  EXPECT_EQ(r.u16(), 0x1234);
  EXPECT_EQ(r.u32(), 0x12345678u);
  EXPECT_EQ(r.remaining(), 1u);
  try {
    r.u16();
    FAIL();
  } catch (const ReadError& e) {
    EXPECT_EQ(e.kind(), ReadFailure::Short);
  }
  EXPECT_EQ(r.u8(), 0xAA);  // a failed read consumes nothing
}

// Fields at an offset of a block: the last whole field fits, one byte further
// (or an offset past the end, where offset + size would wrap) is refused.
TEST(LoadStoreLE, FieldsAtAnOffsetStayInsideTheBlock) {
  uint8_t block[6] = {0x78, 0x56, 0x34, 0x12, 0xCD, 0xAB};
  const std::span<const uint8_t> in(block);
  EXPECT_EQ(LoadLE<uint32_t>(in, 0), 0x12345678u);
  EXPECT_EQ(LoadLE<uint16_t>(in, 4), 0xABCDu);
  EXPECT_EQ(LoadLE<uint16_t>(block + 1), 0x3456u);
  struct Case {
    size_t offset;
    bool fits;  // for a 4-byte field
  };
  const Case cases[] = {{2, true}, {3, false}, {6, false}, {7, false}, {SIZE_MAX - 1, false}};
  for (const Case& c : cases) {
    if (c.fits) {
      EXPECT_NO_THROW(LoadLE<uint32_t>(in, c.offset)) << c.offset;
      EXPECT_NO_THROW(StoreLE(std::span<uint8_t>(block), c.offset, uint32_t{0})) << c.offset;
      continue;
    }
    try {
      LoadLE<uint32_t>(in, c.offset);
      ADD_FAILURE() << c.offset;
    } catch (const ReadError& e) {
      EXPECT_EQ(e.kind(), ReadFailure::Short) << c.offset;
    }
    EXPECT_THROW(StoreLE(std::span<uint8_t>(block), c.offset, uint32_t{0}), WriteError) << c.offset;
  }
  uint8_t out[4] = {};
  StoreLE(std::span<uint8_t>(out), 1, uint16_t{0xBEEF});
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0xEF);
  EXPECT_EQ(out[2], 0xBE);
  EXPECT_EQ(out[3], 0);
}

TEST(BufferWriter, WritesWhatTheReaderReads) {
  BufferWriter w;
  w.f64(40179.0);
  w.i32(-5);
  w.u16be(0xABCD);
  w.patchU32(8, 7);
  SpanReader r(w.data());
  EXPECT_EQ(r.f64(), 40179.0);
  EXPECT_EQ(r.i32(), 7);
  EXPECT_EQ(r.u16be(), 0xABCD);
  EXPECT_THROW(w.patchU32(12, 1), WriteError);
}

// The checked-read rules: a read ending exactly at the end succeeds, the next
// comes back short, and only a read after that fails as "at end".
TEST(FileReader, EndOfFileRules) {
  auto path = TempPath("ten.bin");
  WriteBytes(path, 10);
  FileReader f;
  ASSERT_TRUE(f.open(path));
  uint8_t buf[16];
  EXPECT_EQ(f.read(buf, 1, 10), 10u);
  try {
    f.read(buf, 1, 1);
    FAIL();
  } catch (const ReadError& e) {
    EXPECT_EQ(e.kind(), ReadFailure::Short);
    EXPECT_STREQ(e.what(), "Did not read the correct number of fields");
  }
  try {
    f.read(buf, 1, 1);
    FAIL();
  } catch (const ReadError& e) {
    EXPECT_EQ(e.kind(), ReadFailure::AtEnd);
    EXPECT_STREQ(e.what(), "Error reading file");
  }

  FileReader g;
  ASSERT_TRUE(g.open(path));
  EXPECT_THROW(g.read(buf, 8, 2, false), ReadError);
  FileReader h;
  ASSERT_TRUE(h.open(path));
  EXPECT_EQ(h.read(buf, 8, 2, true), 1u);
}

TEST(FileReader, SkipAndSeekStayInsideTheFile) {
  auto path = TempPath("hundred.bin");
  WriteBytes(path, 100);
  FileReader f;
  ASSERT_TRUE(f.open(path));
  EXPECT_EQ(f.size(), 100u);
  f.skip(50);
  EXPECT_EQ(f.u8(), 50);
  EXPECT_THROW(f.skip(100), ReadError);
  f.seek(99);
  EXPECT_EQ(f.u8(), 99);
}

TEST(FileWriter, RoundTripThroughABufferLargerThanItsOwn) {
  auto path = TempPath("big.bin");
  FileWriter w;
  ASSERT_TRUE(w.open(path));
  std::vector<uint8_t> big(200000, 0x5A);
  w.u32(1);
  w.bytes(big.data(), big.size());
  w.zeros(3);
  w.close();
  std::vector<uint8_t> back;
  ASSERT_TRUE(ReadWholeFile(path, back));
  ASSERT_EQ(back.size(), 4u + big.size() + 3u);
  EXPECT_EQ(back[4 + 1000], 0x5A);
  EXPECT_EQ(back.back(), 0);
  FileWriter x;
  EXPECT_FALSE(x.open(path, /*exclusive=*/true));
}

TEST(FileWriter, ReportsAFullDisk) {
  FileWriter w;
  ASSERT_TRUE(w.open("/dev/full"));
  std::vector<uint8_t> big(1 << 17, 1);
  bool failed = false;
  try {
    w.bytes(big.data(), big.size());
    w.close();
  } catch (const WriteError&) {
    failed = true;
  }
  EXPECT_TRUE(failed);
}

TEST(FileWriter, PatchOverwritesBytesInTheBufferAndInTheFile) {
  auto path = TempPath("patched.bin");
  FileWriter w;
  ASSERT_TRUE(w.open(path));
  w.u32(0);  // patched after it reached the file
  std::vector<uint8_t> big(150000, 0x11);
  w.bytes(big.data(), big.size());
  const uint64_t late = w.pos();
  w.u32(0);  // patched while still buffered
  w.u8(7);
  w.patchU32(0, 0xA1B2C3D4u);
  w.patchU32(late, 0x01020304u);
  EXPECT_THROW(w.patchU32(late + 2, 1), WriteError);  // past the written bytes
  w.u8(8);
  w.close(/*sync=*/false);
  std::vector<uint8_t> back;
  ASSERT_TRUE(ReadWholeFile(path, back));
  ASSERT_EQ(back.size(), 4u + big.size() + 4u + 2u);
  SpanReader r(back);
  EXPECT_EQ(r.u32(), 0xA1B2C3D4u);
  r.skip(big.size());
  EXPECT_EQ(r.u32(), 0x01020304u);
  EXPECT_EQ(r.u8(), 7);
  EXPECT_EQ(r.u8(), 8);
}

// Fields taken from the reader's buffer by the byte source agree with the
// reader's own position, remaining count and end rules across refills.
TEST(FileSource, SmallFieldsAcrossBufferRefillsKeepThePositionAndTheEndRules) {
  auto path = TempPath("fields.bin");
  const size_t n = 3 * 65536 + 7;
  WriteBytes(path, n);
  FileReader f;
  ASSERT_TRUE(f.open(path));
  FileSource in(f);
  size_t at = 0;
  auto byteAt = [](size_t i) { return static_cast<uint8_t>(i); };
  while (in.remaining() >= 7) {
    uint8_t a = in.u8();
    uint16_t b = in.u16();
    uint32_t c = in.u32();
    ASSERT_EQ(a, byteAt(at));
    ASSERT_EQ(b, byteAt(at + 1) | byteAt(at + 2) << 8);
    ASSERT_EQ(c & 0xFF, byteAt(at + 3));
    at += 7;
    ASSERT_EQ(f.pos(), at);
    if (at % 7000 == 0) {
      in.skip(3);
      at += 3;
    }
  }
  ASSERT_EQ(in.remaining(), n - at);
  ASSERT_LT(n - at, 7u);
  try {
    in.f64();
    FAIL() << "read past the end";
  } catch (const ReadError& e) {
    EXPECT_EQ(e.kind(), ReadFailure::Short);
  }
  try {
    in.u8();
    FAIL() << "read after the end";
  } catch (const ReadError& e) {
    EXPECT_EQ(e.kind(), ReadFailure::AtEnd);
  }
}

}  // namespace
}  // namespace ks::io
