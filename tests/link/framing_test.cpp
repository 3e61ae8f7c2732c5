// Result-file framing: CRC, sections, item writers (read back by the test
// decoder), the raw store-file readers, the value tables and temporary names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "lib/link/results/tagged_file.h"
#include "lib/link/store/store_blocks.h"
#include "lib/link/wire/crc16.h"
#include "tests/link/support/tagged_decoder.h"

namespace fs = std::filesystem;
using namespace zelvo;
using testlink::DecodeTaggedFile;

namespace {

fs::path TempDir(const std::string& name) {
  fs::path p = fs::temp_directory_path() / name;
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

// A file in memory written through a real FILE*.
struct MemFile {
  std::FILE* f = std::tmpfile();
  ~MemFile() {
    if (f) std::fclose(f);
  }
  std::vector<uint8_t> Bytes() {
    std::fflush(f);
    long end = std::ftell(f);
    std::vector<uint8_t> out(static_cast<size_t>(end));
    std::rewind(f);
    size_t got = std::fread(out.data(), 1, out.size(), f);
    out.resize(got);
    std::fseek(f, 0, SEEK_END);
    return out;
  }
};

std::FILE* FileOf(const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

}  // namespace

TEST(Crc16, CheckValueAndEmpty) {
  const char* digits = "123456789";
  EXPECT_EQ(Crc16(digits, 9), 0x31C3);
  EXPECT_EQ(Crc16(nullptr, 0), 0);
  uint16_t running = 0;
  CrcUpdate(digits, 4, &running);
  EXPECT_EQ(CrcUpdate(digits + 4, 5, &running), 0x31C3);
  EXPECT_EQ(running, 0x31C3);
}

// The CRC folds eight bytes per step; every length and split must give what
// the bit-by-bit definition gives.
TEST(Crc16, EightByteStepsMatchTheBitwiseCrc) {
  uint8_t data[67];
  for (size_t i = 0; i < sizeof data; ++i) data[i] = static_cast<uint8_t>(i * 37 + 11);
  auto bitwise = [](const uint8_t* p, size_t n) {
    uint16_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
      crc ^= static_cast<uint16_t>(p[i] << 8);
      for (int b = 0; b < 8; ++b) crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
  };
  for (size_t n = 0; n <= sizeof data; ++n) {
    EXPECT_EQ(Crc16(data, n), bitwise(data, n)) << n;
    uint16_t running = 0;
    CrcUpdate(data, n / 3, &running);
    EXPECT_EQ(CrcUpdate(data + n / 3, n - n / 3, &running), bitwise(data, n)) << n;
  }
}

TEST(Section, FourBlocksWrittenAsTwoEntriesHaveCountFourAndOneCrc) {
  MemFile file;
  FixedRecordBuffer<256> buf;
  SectionWriter section(file.f);
  uint32_t n = 0;
  ASSERT_TRUE(WriteTrendHeader(&buf, 1234567, 10, &n));
  ASSERT_TRUE(section.Flush(buf, n));
  uint32_t total = 0;
  ASSERT_TRUE(WriteValueItem(&buf, &n, 7, 0, 1, 2, 3, 4));
  total += n;
  ASSERT_TRUE(WriteValueItem(&buf, &n, 7, 1, 5, 6, 7, 8));
  total += n;
  ASSERT_TRUE(section.Flush(buf, total));
  ASSERT_TRUE(section.Finish(buf));
  // An empty second section: count 0 and CRC 0.
  ASSERT_TRUE(section.Finish(buf));

  auto bytes = file.Bytes();
  ASSERT_EQ(bytes.size(), 16u + 20u + 8u + 8u);
  auto d = DecodeTaggedFile(bytes, false);
  ASSERT_EQ(d.sections.size(), 2u);
  const auto& s = d.sections[0];
  EXPECT_EQ(s.storedCount, 4u);
  EXPECT_EQ(s.countedBlocks, 4u);
  EXPECT_EQ(s.storedCrc, s.computedCrc);
  EXPECT_EQ(s.storedCrc, testlink::ReferenceCrc(bytes.data(), 36));
  EXPECT_EQ(d.sections[1].storedCount, 0u);
  EXPECT_EQ(d.sections[1].storedCrc, 0u);
}

TEST(Section, WriteFailureIsReported) {
  FixedRecordBuffer<64> buf;
  SectionWriter none(nullptr);
  uint32_t n;
  ASSERT_TRUE(WriteTrendHeader(&buf, 1, 1, &n));
  EXPECT_FALSE(none.Flush(buf, n));
  std::FILE* ro = std::fopen("/dev/null", "rb");  // writes to a read-only stream fail
  SectionWriter readonly(ro);
  EXPECT_FALSE(readonly.Flush(buf, n));
  std::fclose(ro);
  EXPECT_FALSE(WriteRange(nullptr, buf.data(), buf.end()));
}

TEST(ItemWriters, EveryWriterReadsBackThroughTheDecoder) {
  MemFile file;
  FixedRecordBuffer<4096> buf;
  SectionWriter section(file.f);
  uint16_t leading = 1;
  ASSERT_TRUE(section.WriteUncounted(&leading, 2));

  // Store-list entry.
  StoreListEntry e;
  e.storeId = 42;
  e.hour = 13, e.minute = 14, e.second = 15, e.milliseconds = 0;
  e.year = 2016, e.month = 5, e.day = 31;
  std::memcpy(e.description, "Substation north", 16);
  uint32_t n = 0;
  ASSERT_TRUE(WriteStoreListEntry(&buf, e, &n));
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(buf.size(), 59u);
  ASSERT_TRUE(section.Flush(buf, n));
  ASSERT_TRUE(section.Finish(buf));

  // Overview header with two parameters: channels 0 and 2 of id 5, none of id 6, all of "+"-harmonic 302.
  OverviewHeader h;
  h.configuration = 3, h.storeVersion = 16, h.fdin = 1, h.numParameters = 3, h.durationCode = 7;
  h.hour = 1, h.minute = 2, h.second = 3, h.milliseconds = 400, h.intervalCode = 14;
  h.startTime = 1000, h.stopTime = -5, h.applicationMode = 15, h.firstPixelTime = 601000;
  ParameterScalingEntry list[3];
  list[0].code = 5, list[0].mask = 0b0101, list[0].factor[0] = 0.5f, list[0].offset[0] = 1.5f;
  list[0].factor[2] = 2.0f, list[0].offset[2] = -3.0f;
  list[1].code = 6, list[1].mask = 0;
  list[2].code = 302, list[2].mask = 0b1111;
  ASSERT_TRUE(WriteOverviewHeader(&buf, h, list, 3, &n));
  EXPECT_EQ(n, 11u + 2u + 4u);
  ASSERT_TRUE(section.Flush(buf, n));
  ASSERT_TRUE(section.Finish(buf));

  // Event-detail header, an event, a sample, a half-cycle record.
  uint16_t words[4] = {3, 750, 5, 300};
  uint8_t scaling[kScalingBlockSize];
  for (size_t i = 0; i < sizeof scaling; ++i) scaling[i] = static_cast<uint8_t>(i);
  ASSERT_TRUE(WriteEventHeader(&buf, words, scaling, &n));
  EXPECT_EQ(n, 4u);
  ASSERT_TRUE(section.Flush(buf, n));
  ASSERT_TRUE(section.Finish(buf));

  InstrumentEventRecord ev{0x48, 100, 250, 100 + 50 * 86400, 300, 0x40490FDB, 0};
  ASSERT_TRUE(WriteEventEntry(&buf, &n, &ev));
  ASSERT_TRUE(section.Flush(buf, n));
  ASSERT_TRUE(WriteSampleValue(&buf, &n, 123456789012ull, 0xFFFE));
  ASSERT_TRUE(section.Flush(buf, n));
  uint16_t cycle[4] = {10, 30, 20, 1};  // minimum, maximum, average, status
  ASSERT_TRUE(WriteCycleValues(&buf, &n, 7, 0x10009, cycle));
  ASSERT_TRUE(section.Flush(buf, n));
  ASSERT_TRUE(section.Finish(buf));

  auto d = DecodeTaggedFile(file.Bytes(), true);
  EXPECT_EQ(d.leadingCount, 1);
  ASSERT_EQ(d.sections.size(), 4u);
  for (const auto& s : d.sections) {
    EXPECT_EQ(s.storedCrc, s.computedCrc);
    EXPECT_EQ(s.storedCount, s.countedBlocks);
  }

  const auto& sl = d.sections[0].blocks;
  ASSERT_EQ(sl.size(), 4u);
  EXPECT_EQ(sl[0].tag, 256);
  EXPECT_EQ(sl[0].at<uint16_t>(0), 42);
  EXPECT_EQ(sl[1].tag, 257);
  EXPECT_EQ(sl[1].value[0], 13);
  EXPECT_EQ(sl[1].value[2], 15);
  EXPECT_EQ(sl[2].tag, 258);
  EXPECT_EQ(sl[2].at<uint16_t>(0), 2016);
  EXPECT_EQ(sl[2].value[3], 31);
  EXPECT_EQ(sl[3].tag, 259);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sl[3].value.data())), "Substation north");

  const auto& ov = d.sections[1].blocks;
  ASSERT_EQ(ov.size(), 17u);
  const uint16_t order[11] = {260, 280, 279, 261, 262, 257, 263, 265, 278, 264, 265};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(ov[i].tag, order[i]) << i;
  EXPECT_EQ(ov[0].value[0], 3);
  EXPECT_EQ(ov[3].at<uint16_t>(0), 3);
  EXPECT_EQ(ov[5].at<uint16_t>(3), 400);
  EXPECT_EQ(ov[8].at<int64_t>(0), -5);
  EXPECT_EQ(ov[10].at<int64_t>(0), 601000);
  EXPECT_EQ(ov[11].tag, 304 + 5);
  EXPECT_EQ(ov[11].sub, 0);
  EXPECT_FLOAT_EQ(ov[11].at<float>(0), 0.5f);
  EXPECT_FLOAT_EQ(ov[11].at<float>(4), 1.5f);
  EXPECT_EQ(ov[12].sub, 2);
  EXPECT_FLOAT_EQ(ov[12].at<float>(4), -3.0f);
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(ov[13 + c].tag, 304 + 302);
    EXPECT_EQ(ov[13 + c].sub, c);
  }

  const auto& eh = d.sections[2];
  ASSERT_EQ(eh.blocks.size(), 5u);  // four counted items and the scaling block
  EXPECT_EQ(eh.storedCount, 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(eh.blocks[i].at<uint16_t>(0), words[i]);
  EXPECT_EQ(eh.blocks[4].tag, 1280);
  EXPECT_EQ(eh.blocks[4].value[127], 127);

  const auto& data = d.sections[3].blocks;
  ASSERT_EQ(data.size(), 3u);
  EXPECT_EQ(data[0].tag, 271);
  EXPECT_EQ(data[0].at<int64_t>(0), 100250);
  EXPECT_EQ(data[0].at<uint32_t>(8), 0x40490FDBu);
  // 50 days = 4 320 000 050 ms: the whole difference, beyond 32 bits.
  EXPECT_EQ(data[0].at<uint64_t>(12), 50ull * 86400000 + 50);
  EXPECT_EQ(data[0].at<uint32_t>(20), 0x48u);
  EXPECT_EQ(data[1].tag, 272);
  EXPECT_EQ(data[1].at<int64_t>(0), 123456789012);
  EXPECT_EQ(data[1].at<uint16_t>(8), 0xFFFE);
  EXPECT_EQ(data[2].tag, 273);
  EXPECT_EQ(data[2].at<int64_t>(0), 7009);  // only the low 16 bits of the milliseconds
  EXPECT_EQ(data[2].at<uint16_t>(8), 1);    // status first
  EXPECT_EQ(data[2].at<uint16_t>(10), 10);
  EXPECT_EQ(data[2].at<uint16_t>(12), 30);
  EXPECT_EQ(data[2].at<uint16_t>(14), 20);
}

TEST(ItemWriters, RefuseNullPositionAndFullBuffer) {
  uint32_t n = 99;
  StoreListEntry e;
  EXPECT_FALSE(WriteStoreListEntry(nullptr, e, &n));
  EXPECT_FALSE(WriteTrendHeader(nullptr, 1, 1, &n));
  EXPECT_FALSE(WriteSampleItem(nullptr, &n, 1, 1));
  EXPECT_FALSE(WriteEndBlock(nullptr, &n, nullptr));
  EXPECT_EQ(n, 99u);
  FixedRecordBuffer<58> small;  // one byte short of a store-list entry
  EXPECT_FALSE(WriteStoreListEntry(&small, e, &n));
  EXPECT_EQ(small.size(), 0u);
  FixedRecordBuffer<16> tiny;
  EXPECT_FALSE(WriteValueItem(&tiny, &n, 3000, 0, 0, 0, 0, 0));  // id beyond a tag word
  EXPECT_FALSE(WriteValueItem(&tiny, &n, 1, 4, 0, 0, 0, 0));     // channel beyond 3
  EXPECT_EQ(tiny.size(), 0u);
  uint32_t count = 7;
  uint16_t crc = 0xBEEF;
  ASSERT_TRUE(WriteEndBlock(&tiny, &count, &crc));
  const uint8_t want[8] = {0x00, 0x24, 7, 0, 0, 0, 0xEF, 0xBE};
  EXPECT_EQ(std::memcmp(tiny.data(), want, 8), 0);
}

TEST(StoreReaders, EndOfFileBehaviour) {
  std::FILE* f = FileOf({0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xAA});
  uint16_t v16;
  uint32_t v32;
  ASSERT_TRUE(TryReadU16(f, &v16));
  EXPECT_EQ(v16, 0x1234);
  ASSERT_TRUE(TryReadU32(f, &v32));  // ends exactly at the last byte but one: still good
  EXPECT_EQ(v32, 0x12345678u);
  EXPECT_FALSE(TryReadU16(f, &v16));  // one byte left: end reported after the read
  EXPECT_EQ(v16, 0xFFAA);             // bytes past the end read as 0xFF
  EXPECT_EQ(ReadU32(f), 0xFFFFFFFFu);
  EXPECT_FALSE(TryReadU32(f, &v32));
  std::fclose(f);

  EXPECT_FALSE(TryReadU16(nullptr, &v16));
  EXPECT_FALSE(TryReadBytes(nullptr, &v32, 4));

  f = FileOf(std::vector<uint8_t>(10, 1));
  uint8_t big[8] = {};
  EXPECT_TRUE(TryReadBytes(f, big, 65536 + 8));  // n modulo 65536: eight bytes
  EXPECT_EQ(big[7], 1);
  std::fclose(f);
}

TEST(StoreReaders, TimeStampAndCalendar) {
  // 2012-03-01 12:34:56.789 is 790 days after 2010-01-01 (2012 is a leap year).
  uint32_t secs = 790u * 86400 + 12 * 3600 + 34 * 60 + 56;
  std::vector<uint8_t> b(8);
  std::memcpy(b.data(), &secs, 4);
  uint16_t ms = 789;
  std::memcpy(b.data() + 4, &ms, 2);
  b[6] = '1';
  b[7] = 0x5A;
  std::FILE* f = FileOf(b);
  StampDate d;
  uint64_t s = 0;
  ASSERT_TRUE(TryReadTimeStampAsDate(f, &d, &s));
  EXPECT_EQ(s, secs);
  EXPECT_EQ(d.year, 2012);
  EXPECT_EQ(d.month, 3);
  EXPECT_EQ(d.day, 1);
  EXPECT_EQ(d.hour, 12);
  EXPECT_EQ(d.minute, 34);
  EXPECT_EQ(d.second, 56);
  EXPECT_EQ(d.millisecond, 789);
  EXPECT_EQ(d.dst, 1);
  EXPECT_EQ(d.weekday, 4);  // a Thursday
  std::rewind(f);
  TimeStamp ts;
  ASSERT_TRUE(TryReadTimeStamp(f, &ts));
  EXPECT_EQ(ts.spare, 0x5A);
  EXPECT_FALSE(TryReadTimeStamp(f, &ts));
  std::fclose(f);

  StampDate first = StampDateFromSeconds(0, 0);
  EXPECT_EQ(first.year, 2010);
  EXPECT_EQ(first.weekday, 5);  // Friday
  StampDate leap = StampDateFromSeconds(789u * 86400, 0);
  EXPECT_EQ(leap.month, 2);
  EXPECT_EQ(leap.day, 29);
}

// A short identification block was reported as read.
TEST(StoreReaders, ShortIdentificationBlockIsAFailure) {
  uint8_t texts[kIdentificationBlockSize];
  std::FILE* f = FileOf(std::vector<uint8_t>(kIdentificationBlockSize - 1, 'x'));
  EXPECT_FALSE(ReadIdentificationTexts(f, texts));
  std::fclose(f);
  f = FileOf(std::vector<uint8_t>(kIdentificationBlockSize, 'y'));
  EXPECT_TRUE(ReadIdentificationTexts(f, texts));
  EXPECT_EQ(texts[431], 'y');
  std::fclose(f);
  EXPECT_FALSE(ReadIdentificationTexts(nullptr, texts));
}

TEST(ValueTables, IntervalsAndDurations) {
  struct Case {
    uint32_t code, ms, s;
  } cases[] = {{0, 25, 0},        {4, 500, 0},           {5, 1000, 1}, {12, 60000, 60},
               {13, 300000, 300}, {20, 21600000, 21600}, {21, 0, 0},   {0xFFFFFFFF, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(TrendIntervalMs(c.code), c.ms) << c.code;
    EXPECT_EQ(TrendIntervalSeconds(c.code), c.s) << c.code;
  }
  EXPECT_EQ(DurationSeconds(0), 3600u);
  EXPECT_EQ(DurationSeconds(7), 604800u);
  EXPECT_EQ(DurationSeconds(11), 31104000u);
  EXPECT_EQ(DurationSeconds(12), 0u);
}

TEST(TemporaryFiles, NameFromStemAndTick) {
  ClearTemporaryFolder();
  std::string name;
  EXPECT_EQ(TemporaryFileName(&name, "tempMeasScreen"), ZLV_NO_WRITE_ACCESS);
  EXPECT_EQ(TemporaryFolder(&name), ZLV_NO_WRITE_ACCESS);

  fs::path dir = TempDir("tmpnames");
  SetTemporaryFolder(dir.c_str());
  std::string folder;
  ASSERT_EQ(TemporaryFolder(&folder), ZLV_NO_ERROR);
  EXPECT_EQ(folder, dir.string() + "/");
  SetTemporaryFolder("");                             // ignored
  SetTemporaryFolder(std::string(230, 'a').c_str());  // too long: ignored
  ASSERT_EQ(TemporaryFolder(&folder), ZLV_NO_ERROR);
  EXPECT_EQ(folder, dir.string() + "/");

  ASSERT_EQ(TemporaryFileName(&name, "tempMeasScreen"), ZLV_NO_ERROR);
  std::string prefix = folder + "tempMeasScreen-";
  ASSERT_EQ(name.rfind(prefix, 0), 0u) << name;
  ASSERT_GT(name.size(), prefix.size() + 4);
  std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
  EXPECT_EQ(digits.find_first_not_of("0123456789-"), std::string::npos) << digits;
  EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
  struct stat st;
  ASSERT_EQ(lstat(name.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ClearTemporaryFolder();
}

// The temporary name used to delete a file of the same name, links included.
TEST(TemporaryFiles, TakenNamesAndLinksAreNeverDeletedOrFollowed) {
  fs::path dir = TempDir("tmptaken");
  fs::path victim = TempDir("tmpvictim") / "keep.txt";
  std::ofstream(victim) << "precious";
  SetTemporaryFolder(dir.c_str());
  uint64_t now = TickCountMs();
  for (uint64_t t = now; t < now + 200; ++t) {
    std::string base = dir.string() + "/s-" + std::to_string(static_cast<int32_t>(t)) + ".tmp";
    if (t % 2)
      fs::create_symlink(victim, base);
    else
      std::ofstream(base) << "taken";
  }
  std::string name;
  ASSERT_EQ(TemporaryFileName(&name, "s"), ZLV_NO_ERROR);
  struct stat st;
  ASSERT_EQ(lstat(name.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_size, 0);
  std::ifstream in(victim);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "precious");
  size_t taken = 0;
  for (auto& e : fs::directory_iterator(dir)) taken += e.path() != fs::path(name);
  EXPECT_EQ(taken, 200u);

  // A temporary folder that is a link is refused.
  fs::path link = dir.parent_path() / "tmplink";
  fs::remove(link);
  fs::create_directory_symlink(dir, link);
  SetTemporaryFolder(link.c_str());
  EXPECT_EQ(TemporaryFileName(&name, "s"), ZLV_NO_WRITE_ACCESS);
  ClearTemporaryFolder();
}

namespace {
struct EchoWriter : OutputWriter {
  bool ok = true;
  bool DumpAsText(std::FILE*, std::FILE* out) override {
    std::fputs("dump", out);
    return ok;
  }
};
}  // namespace

TEST(OutputWriterDump, ReplacesTheTargetAndReportsFailures) {
  fs::path dir = TempDir("dump");
  fs::path victim = dir / "victim.txt";
  std::ofstream(victim) << "keep";
  fs::path target = dir / "out.txt";
  fs::create_symlink(victim, target);
  EchoWriter w;
  std::FILE* in = std::tmpfile();
  EXPECT_EQ(w.DumpToFile(nullptr, target.c_str()), ZLV_COMMUNICATION_ERROR);
  EXPECT_EQ(w.DumpToFile(in, nullptr), ZLV_COMMUNICATION_ERROR);
  EXPECT_EQ(w.DumpToFile(in, target.c_str()), ZLV_NO_ERROR);
  EXPECT_FALSE(fs::is_symlink(target));
  std::string text;
  std::ifstream(victim) >> text;
  EXPECT_EQ(text, "keep");
  std::ifstream(target) >> text;
  EXPECT_EQ(text, "dump");
  w.ok = false;
  EXPECT_EQ(w.DumpToFile(in, target.c_str()), ZLV_COMMUNICATION_ERROR);
  // A file that cannot be created is a failure, not a silent success.
  EXPECT_EQ(w.DumpToFile(in, (dir / "no" / "such" / "x").c_str()), ZLV_FILE_ACCESS_ERROR);
  std::fclose(in);
}
