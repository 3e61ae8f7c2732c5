#include "app/platform/le_io.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace ks::io {
namespace {

std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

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

TEST(BufferWriter, WritesWhatTheReaderReads) {
  BufferWriter w;
  w.f64(40179.0);
  w.i32(-5);
  w.u16be(0xABCD);
  w.patch_u32(8, 7);
  SpanReader r(w.data());
  EXPECT_EQ(r.f64(), 40179.0);
  EXPECT_EQ(r.i32(), 7);
  EXPECT_EQ(r.u16be(), 0xABCD);
  EXPECT_THROW(w.patch_u32(12, 1), WriteError);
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

}  // namespace
}  // namespace ks::io
