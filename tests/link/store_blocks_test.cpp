// Instrument store blocks: monitor tables, status bitmaps, letter codes, the
// parameter list and trend values from a synthetic MEAS.ADM, the index files
// and the size check of a store folder.
#include "lib/link/store/store_blocks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/link/support/meas_adm_builder.h"
#include "tests/link/support/tagged_decoder.h"

namespace fs = std::filesystem;
using namespace zelvo;
using testlink::MeasAdmBuilder;

namespace {

// Checks the code that takes apart the instrument's binary store files, using bytes made in memory
// or in small temporary files. MeasAdmBuilder makes a MEAS.ADM image, Load turns it into a
// MonitorDataSet, and the table, bitmap, parameter and trend functions then read from that set.
// Index and event parsers get word lists from U32s, which writes low byte first. Many cases sit on
// both sides of a limit, such as 9999 and 10000. The folder check at the end works on real files.
std::vector<uint8_t> U32s(std::initializer_list<uint32_t> v) {
  std::vector<uint8_t> out;
  for (uint32_t x : v)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(x >> (8 * i)));
  return out;
}

// The built bytes are gone when this returns, so the tests depend on the set keeping what it needs
// itself.
MonitorDataSet Load(const MeasAdmBuilder& b) {
  MonitorDataSet set;
  auto adm = b.Build();
  EXPECT_EQ(set.LoadFromAdm(adm.data(), adm.size()), ZLV_NO_ERROR);
  return set;
}

}  // namespace

TEST(MonitorTables, SectionsGroupsAndShapes) {
  // Starting from 1 shows that the refused section 10 really sets both values to 0 and does not
  // just leave them alone.
  uint32_t off = 1, size = 1;
  ASSERT_TRUE(AdminSection(0, &off, &size));
  EXPECT_EQ(off, 16152u);
  EXPECT_EQ(size, 23232u);
  ASSERT_TRUE(AdminSection(7, &off, &size));
  EXPECT_EQ(off, 2104008u);
  EXPECT_EQ(size, 236u);
  EXPECT_FALSE(AdminSection(10, &off, &size));
  EXPECT_EQ(off, 0u);
  EXPECT_EQ(size, 0u);

  // Group 3 is the odd one out: one record with one channel, but 60480 intervals, 60 times the
  // 1008 of the others.
  struct Case {
    uint32_t group, items, channels, intervals;
  } cases[] = {{0, 2, 4, 1008}, {1, 25, 3, 1008}, {2, 2, 4, 1008}, {3, 1, 1, 60480},
               {4, 2, 1, 1008}, {5, 2, 3, 1008},  {6, 2, 4, 1008}};
  for (const auto& c : cases) {
    uint32_t items, ch, iv;
    ASSERT_TRUE(GroupItems(c.group, &items));
    ASSERT_TRUE(GroupShape(c.group, &ch, &iv));
    EXPECT_EQ(items, c.items) << c.group;
    EXPECT_EQ(ch, c.channels) << c.group;
    EXPECT_EQ(iv, c.intervals) << c.group;
    // Ties the test builder to the library's table; if a block size changes in just one of them,
    // the later tests would read from wrong places.
    EXPECT_EQ(MeasAdmBuilder::BlockBytes(c.group), kMonitorBlocks[c.group].block_size) << c.group;
  }
  uint32_t x, y;
  EXPECT_FALSE(GroupItems(7, &x));
  EXPECT_FALSE(GroupShape(7, &x, &y));
}

TEST(LetterCodes, HarmonicParameterIndex) {
  // The code is both input and output. For '+' the order is added to 300, so orders 2 and 25 give
  // 302 and 325. A refused letter or order leaves the code as it was: 'A' stays 'A', and '=' takes
  // order 0 but not 51.
  struct Case {
    char letter;
    uint32_t order;
    bool ok;
    uint32_t code;
  } cases[] = {{'+', 2, true, 302},  {'+', 25, true, 325},  {',', 1, true, 352}, {'5', 50, true, 911},
               {'=', 0, true, 708},  {'=', 51, false, '='}, {'3', 2, true, 761}, {'A', 2, false, 'A'},
               {'*', 2, false, '*'}, {'6', 2, false, '6'}};
  for (const auto& c : cases) {
    // HarmonicParameterIndex changes the code in place, so each case starts from a new copy of the
    // letter.
    uint32_t code = static_cast<uint8_t>(c.letter);
    EXPECT_EQ(HarmonicParameterIndex(&code, c.order), c.ok) << c.letter << c.order;
    EXPECT_EQ(code, c.code) << c.letter << c.order;
  }
  EXPECT_FALSE(HarmonicParameterIndex(nullptr, 1));
}

TEST(ParameterList, BuiltFromTheMonitorRecords) {
  MeasAdmBuilder b;
  b.SetRecord(0, 0, 10, {1, 1, 1, 0}, {0.1f, 0.2f, 0.3f, 9.f}, {1.f, 2.f, 3.f, 9.f});
  b.SetRecord(0, 1, 11, {0, 0, 0, 0});  // nothing present: no entry
  // All 25 records carry the same letter, and the record's place gives the order: record 0 keeps
  // '+', record 1 becomes 302 and record 24 becomes 325.
  for (uint32_t k = 0; k < 25; ++k) b.SetRecord(1, k, '+', {1, 0, 1, 0}, {1.f, 0, 2.f, 0});
  b.SetRecord(2, 0, 20, {0, 0, 0, 1}, {0, 0, 0, 4.f}, {0, 0, 0, -4.f});
  b.SetRecord(3, 0, 30, {1});
  b.SetRecord(6, 1, 60, {1, 1, 1, 1});
  MonitorDataSet set = Load(b);
  ParameterScalingList list;
  for (auto& e : list) e.code = 0xDEAD;  // prove the builder sets what it uses
  uint32_t count = 0;
  ASSERT_TRUE(BuildParameterList(&set, &list, &count));
  // One entry for each record with a channel present. The terminating entry, at index 29, is not
  // counted, so the list needs room for one more than count.
  ASSERT_EQ(count, 1u + 25u + 1u + 1u + 1u);
  EXPECT_EQ(list[0].code, 10u);
  // Bit c stands for channel c: {1, 1, 1, 0} gives binary 0111, and {1, 0, 1, 0} further down
  // gives 0101.
  EXPECT_EQ(list[0].mask, 0b0111);
  EXPECT_FLOAT_EQ(list[0].factor[1], 0.2f);
  EXPECT_FLOAT_EQ(list[0].offset[2], 3.f);
  EXPECT_EQ(list[0].factor[3], 0.f);                    // an absent channel's scaling is not copied
  EXPECT_EQ(list[1].code, static_cast<uint32_t>('+'));  // record 0 keeps its letter
  EXPECT_EQ(list[2].code, 302u);
  EXPECT_EQ(list[25].code, 325u);
  EXPECT_EQ(list[1].mask, 0b0101);
  EXPECT_EQ(list[26].code, 20u);
  EXPECT_EQ(list[26].mask, 0b1000);
  EXPECT_FLOAT_EQ(list[26].offset[3], -4.f);
  EXPECT_EQ(list[27].code, 30u);
  EXPECT_EQ(list[28].code, 60u);
  EXPECT_EQ(list[29].code, 0u);  // terminating entry
  EXPECT_EQ(list[29].mask, 0u);
  EXPECT_EQ(list[29].word, 0u);
  EXPECT_FALSE(BuildParameterList(nullptr, &list, &count));

  // This reads the record itself, not the list, so the values come by group and record number.
  // Group 3 has a single record, so record 1 is refused.
  MonitorRecordHeader h;
  ASSERT_TRUE(ReadMonitorRecordHeader(&set, 2, 0, &h));
  EXPECT_EQ(h.code, 20u);
  EXPECT_EQ(h.present[3], 1);
  EXPECT_FLOAT_EQ(h.factor[3], 4.f);
  EXPECT_FALSE(ReadMonitorRecordHeader(&set, 3, 1, &h));
  EXPECT_FALSE(ReadMonitorRecordHeader(&set, 7, 0, &h));
}

TEST(StatusBitmaps, AreasAndBits) {
  MeasAdmBuilder b;
  // 1007 is the last interval of the 1008, which tests the end of the bitmap.
  b.SetStatusBit(0, 1, 0, 1007);   // type 0 record 1 uses area 1: A
  b.SetStatusBit(0, 1, 2, 1007);   // and C
  b.SetStatusBit(1, 0, 1, 33);     // type 1: every record uses area 0
  b.SetStatusBit(3, 0, 0, 60479);  // type 3: long bitmaps
  b.SetStatusBit(3, 0, 1, 60479);
  b.SetStatusBit(3, 0, 2, 60479);
  MonitorDataSet set = Load(b);
  // Bitmaps A, B and C count 1, 2 and 4, so A and C together give 5. The neighbours, record 0 and
  // interval 1006, must stay 0. 1008 and 60480 are the first intervals past the end, group 2 has
  // no status bitmaps, and record 2 is one too many for group 4.
  struct Case {
    uint32_t group, index, record;
    bool ok;
    uint32_t status;
  } cases[] = {{0, 1007, 1, true, 5},  {0, 1007, 0, true, 0},   {0, 1006, 1, true, 0},  {1, 33, 24, true, 2},
               {3, 60479, 0, true, 7}, {3, 60480, 0, false, 0}, {0, 1008, 0, false, 0}, {2, 0, 0, false, 0},
               {7, 0, 0, false, 0},    {4, 0, 2, false, 0}};
  for (const auto& c : cases) {
    uint32_t st = 0;
    EXPECT_EQ(StatusBits(&set, c.group, c.index, &st, c.record), c.ok) << c.group << "/" << c.index;
    if (c.ok) {
      EXPECT_EQ(st, c.status) << c.group << "/" << c.index;
    }
  }
  uint32_t st;
  EXPECT_FALSE(StatusBits(nullptr, 0, 0, &st, 0));
  EXPECT_FALSE(StatusBits(&set, 0, 0, nullptr, 0));
}

TEST(TrendValues, WordsRotatedAndStatusFromBitmaps) {
  MeasAdmBuilder b;
  b.SetRecord(2, 1, 77, {1, 1, 1, 1});
  // The stored words 10, 30, 20, 1 come out as 1, 10, 30, 20: the last word moves to the front.
  b.SetWords(1, 3, 500, 10, 30, 20, 1);
  b.SetRecord(0, 0, 12, {1, 1, 0, 0});
  // A group with one word per value. The high bit is set, so the word must pass through without
  // being treated as signed or cut.
  b.SetValue(0, 0, 1, 7, 0x8001);
  b.SetStatusBit(0, 0, 0, 7);
  MonitorDataSet set = Load(b);
  ParameterScalingEntry list[2];
  list[0].code = 77;
  list[1].code = 12;

  FixedRecordBuffer<64> buf;
  uint32_t n = 0;
  // The selector is group, record, channel and interval. The arguments after the list give its
  // length, the entry whose code makes the tag, and the channel: 304 + 77 for entry 0, 304 + 12
  // for entry 1.
  TrendValueSelector sel{2, 1, 3, 500};
  ASSERT_TRUE(WriteTrendValue(&buf, &n, sel, &set, list, 2, 0, 3));
  TrendValueSelector raw{0, 0, 1, 7};
  ASSERT_TRUE(WriteTrendValue(&buf, &n, raw, &set, list, 2, 1, 1));
  // Each value takes ten bytes, eight of them the four words checked below.
  ASSERT_EQ(buf.size(), 20u);
  std::vector<uint8_t> bytes(buf.data(), buf.end());
  // WriteTrendValue adds no ending of its own, so the test appends one before decoding.
  bytes.insert(bytes.end(), {0x00, 0x24, 0, 0, 0, 0, 0, 0});
  auto d = testlink::DecodeTaggedFile(bytes, false);
  const auto& v = d.sections.at(0).blocks;
  EXPECT_EQ(v[0].tag, 304 + 77);
  EXPECT_EQ(v[0].sub, 3);
  EXPECT_EQ(v[0].at<uint16_t>(0), 1);
  EXPECT_EQ(v[0].at<uint16_t>(2), 10);
  EXPECT_EQ(v[0].at<uint16_t>(4), 30);
  EXPECT_EQ(v[0].at<uint16_t>(6), 20);
  EXPECT_EQ(v[1].tag, 304 + 12);
  // Bitmap A, which StatusBits reports as 1, is written as 4 here.
  EXPECT_EQ(v[1].at<uint16_t>(0), 4);  // bitmap A
  EXPECT_EQ(v[1].at<uint16_t>(2), 0);
  EXPECT_EQ(v[1].at<uint16_t>(4), 0);
  EXPECT_EQ(v[1].at<uint16_t>(6), 0x8001);

  // Selectors and entries outside the tables write nothing.
  buf.Reset();
  // Each selector breaks one limit: record, channel, interval, channel in the single-channel group
  // 3, group, and record 25 of the 25 in group 1.
  TrendValueSelector bad[] = {{0, 2, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 1008}, {3, 0, 1, 0}, {7, 0, 0, 0}, {1, 25, 0, 0}};
  for (const auto& s : bad) EXPECT_FALSE(WriteTrendValue(&buf, &n, s, &set, list, 2, 0, 0));
  // The list has two entries, so index 2 is the first one outside it.
  EXPECT_FALSE(WriteTrendValue(&buf, &n, raw, &set, list, 2, 2, 0));
  EXPECT_FALSE(WriteTrendValue(&buf, &n, raw, nullptr, list, 2, 0, 0));
  // A refusal must leave no partial record, since the buffer's contents go straight into the
  // output.
  EXPECT_EQ(buf.size(), 0u);
}

TEST(MonitorDataSetLoad, ChecksRevisionsAndChunkSizes) {
  MeasAdmBuilder b;
  b.SetValidCount(1, 1008);
  // One more than the 60480 values of group 3. Loading still succeeds; only ValidCount refuses
  // this group.
  b.SetValidCount(3, 60481);
  MonitorDataSet set;
  auto adm = b.Build();
  ASSERT_EQ(set.LoadFromAdm(adm.data(), adm.size()), ZLV_NO_ERROR);
  uint32_t valid = 0;
  EXPECT_TRUE(set.ValidCount(1, &valid));
  EXPECT_EQ(valid, 1008u);
  EXPECT_FALSE(set.ValidCount(3, &valid));  // more valid values than the series holds
  EXPECT_FALSE(set.ValidCount(7, &valid));

  auto shortened = b.Build(3);
  EXPECT_EQ(set.LoadFromAdm(shortened.data(), shortened.size()), ZLV_SD_CARD_ERROR);
  auto cut = adm;
  cut.resize(cut.size() - 10);  // the last chunk runs past the end of the file
  EXPECT_EQ(set.LoadFromAdm(cut.data(), cut.size()), ZLV_SD_CARD_ERROR);
  // The two codes differ: 12 is reported as not supported, 7 as an incompatible format.
  MeasAdmBuilder old(12), odd(7);
  auto o = old.Build(), x = odd.Build();
  EXPECT_EQ(set.LoadFromAdm(o.data(), o.size()), ZLV_NOT_SUPPORTED);
  EXPECT_EQ(set.LoadFromAdm(x.data(), x.size()), ZLV_INCOMPATIBLE_DLL_FORMAT);
  // A chunk whose length points past the end is never followed.
  auto lie = U32s({16, 99, 0xFFFFFFF0u});
  size_t at;
  uint32_t len;
  EXPECT_FALSE(FindAdmChunk(lie.data(), lie.size(), 8, &at, &len));
}

TEST(MonitorBlockReader, RevisionOneBlocksLandInTheirStagingPlace) {
  std::vector<uint8_t> staging(kMonitorStagingSize, 0);
  std::vector<uint8_t> data(8940, 0x44);
  std::FILE* f = std::tmpfile();
  std::fwrite(data.data(), 1, data.size(), f);
  std::rewind(f);
  // Block 4 starts at byte 101305 * 4 = 405220 of the staging area. The bytes just before and just
  // after the 8940 must stay 0, so the block neither starts early nor runs over.
  ASSERT_TRUE(ReadMonitorBlock(4, staging.data(), staging.size(), 8940, f));
  EXPECT_EQ(staging[101305 * 4 - 1], 0);
  EXPECT_EQ(staging[101305 * 4], 0x44);
  EXPECT_EQ(staging[101305 * 4 + 8939], 0x44);
  EXPECT_EQ(staging[101305 * 4 + 8940], 0);
  std::rewind(f);
  EXPECT_FALSE(ReadMonitorBlock(4, staging.data(), staging.size(), 8941, f));      // not whole chunks
  // 17880 bytes are asked for, but the file has 8940. The read may move the file position, hence
  // the rewind that follows.
  EXPECT_FALSE(ReadMonitorBlock(4, staging.data(), staging.size(), 2 * 8940, f));  // short read
  std::rewind(f);
  EXPECT_FALSE(ReadMonitorBlock(8, staging.data(), staging.size(), 8940, f));
  EXPECT_FALSE(ReadMonitorBlock(7, staging.data(), staging.size(), 236 * 2, f));  // past the staging area
  EXPECT_FALSE(ReadMonitorBlock(4, staging.data(), staging.size(), 8940, nullptr));
  std::fclose(f);
}

TEST(EventRecord, ParsedFieldByField) {
  // Seven words make 28 bytes, so a length of 27 below is one short.
  std::vector<uint8_t> b = U32s({0x21, 5, 0x10007, 6, 8, 0x3F800000, 0xFFFFFFFF});
  InstrumentEventRecord ev;
  ASSERT_TRUE(ParseInstrumentEventRecord(b.data(), b.size(), &ev));
  EXPECT_EQ(ev.startMs, 0x10007u);
  // The record keeps the full word 0x10007, but the stamp ignores the bit above the low 16: 5 *
  // 1000 + 7 = 5007.
  EXPECT_EQ(StampMs(ev.startSeconds, ev.startMs), 5007u);
  EXPECT_EQ(ev.levelBits, 0x3F800000u);
  EXPECT_FALSE(ParseInstrumentEventRecord(b.data(), 27, &ev));
  FixedRecordBuffer<32> buf;
  uint32_t n;
  EXPECT_FALSE(WriteEventEntry(&buf, &n, nullptr));
}

TEST(StoreIndex, UsedListIsChecked) {
  struct Case {
    std::vector<uint8_t> bytes;
    ResultCode rc;
    std::vector<uint32_t> stores;
  } cases[] = {
      {U32s({16, 3, 1, 9999, 0xFFFF, 5}), ZLV_NO_ERROR, {3, 1, 9999}},
      {U32s({1, 4, 2}), ZLV_NO_ERROR, {4, 2}},  // ended by the end of the file
      {U32s({2}), ZLV_NO_ERROR, {}},
      {U32s({17, 1}), ZLV_INCOMPATIBLE_DLL_FORMAT, {}},
      {U32s({16, 10000}), ZLV_SD_CARD_ERROR, {}},
      {{16, 0, 0, 0, 1, 0}, ZLV_SD_CARD_ERROR, {}},  // a partial number at the end
      {{16, 0}, ZLV_SD_CARD_ERROR, {}},
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> got;
    EXPECT_EQ(ParseStoreIndex(c.bytes.data(), c.bytes.size(), &got), c.rc);
    if (c.rc == ZLV_NO_ERROR) {
      EXPECT_EQ(got, c.stores);
    }
  }
  // More numbers than there are stores.
  std::vector<uint8_t> many = U32s({16});
  // The list has 10001 numbers, all in range, the last one being 0 again.
  for (int i = 0; i < 10001; ++i) {
    auto n = U32s({static_cast<uint32_t>(i % 10000)});
    many.insert(many.end(), n.begin(), n.end());
  }
  std::vector<uint32_t> got;
  EXPECT_EQ(ParseStoreIndex(many.data(), many.size(), &got), ZLV_SD_CARD_ERROR);
}

TEST(StoreIndex, TrendIndexIsChecked) {
  // Makes one 20-byte entry: file number, row count, then start and end, each as seconds and
  // milliseconds.
  auto entry = [](uint16_t file, uint16_t rows, uint32_t s, uint32_t ms, uint32_t e, uint32_t ems) {
    std::vector<uint8_t> v(4);
    std::memcpy(v.data(), &file, 2);
    std::memcpy(v.data() + 2, &rows, 2);
    auto rest = U32s({s, ms, e, ems});
    v.insert(v.end(), rest.begin(), rest.end());
    return v;
  };
  auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  struct Case {
    std::vector<uint8_t> bytes;
    ResultCode rc;
    size_t entries;
    bool ended;
  } cases[] = {
      {join({U32s({16}), entry(1, 301, 10, 0, 20, 0), entry(2, 5, 20, 0, 25, 0), entry(0xFFFF, 0, 0, 0, 0, 0)}),
       ZLV_NO_ERROR, 2, true},
      {join({U32s({16}), entry(1, 301, 10, 0, 20, 0)}), ZLV_NO_ERROR, 1, false},
      {join({U32s({16}), entry(1, 302, 10, 0, 20, 0)}), ZLV_SD_CARD_ERROR, 0, false},
      {join({U32s({16}), entry(1, 3, 20, 0, 10, 0)}), ZLV_SD_CARD_ERROR, 0, false},
      {join({U32s({16}), std::vector<uint8_t>(19, 1)}), ZLV_SD_CARD_ERROR, 0, false},
      {join({U32s({3}), entry(1, 3, 20, 0, 30, 0)}), ZLV_INCOMPATIBLE_DLL_FORMAT, 0, false},
  };
  for (const auto& c : cases) {
    std::vector<TrendIndexEntry> got;
    // Starts as true so that the list without an end mark has to clear it.
    bool ended = true;
    EXPECT_EQ(ParseTrendIndex(c.bytes.data(), c.bytes.size(), &got, &ended), c.rc);
    if (c.rc == ZLV_NO_ERROR) {
      EXPECT_EQ(got.size(), c.entries);
      EXPECT_EQ(ended, c.ended);
    }
  }
}

// Builds a folder that passes the check, so each test adds the one thing that should change the
// result. The path is the same every time, so SetUp first removes what an earlier run left.
class DataSizeCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / "DAT00001";
    fs::remove_all(root_);
    fs::create_directories(root_ / "TREND");
    fs::create_directories(root_ / "EVENTS");
    Put("SETUP.BIN", 100);
    Put("TREND/TRD00000.DAT", 2);
  }
  // The temporary stream closes at the end of the statement, so the file has its full size before
  // the check runs. Writing the same name again replaces the old contents.
  void Put(const std::string& rel, size_t size) { std::ofstream(root_ / rel) << std::string(size, 'x'); }
  std::string Root() const { return root_.string() + "/"; }
  fs::path root_;
};

TEST_F(DataSizeCheck, FileSizes) {
  // Two bytes is the smallest size that passes; 0 and 1 both fail.
  struct Case {
    size_t size;
    ResultCode rc;
  } cases[] = {{0, ZLV_FOLDER_CHECK_FAIL}, {1, ZLV_FOLDER_CHECK_FAIL}, {2, ZLV_NO_ERROR}};
  for (const auto& c : cases) {
    Put("EVENTS/EVT00000.BIN", c.size);
    std::FILE* log = std::tmpfile();
    EXPECT_EQ(CheckDataSize(Root().c_str(), log), c.rc) << c.size;
    std::rewind(log);
    char text[512] = {};
    size_t n = std::fread(text, 1, sizeof text - 1, log);
    std::string s(text, n);
    // The opening log line is expected on success as well; the error line with name and size only
    // on failure.
    EXPECT_NE(s.find("\tCheckDataSize on "), std::string::npos);
    if (c.rc != ZLV_NO_ERROR) {
      EXPECT_NE(s.find("ERROR\tEVT00000.BIN (" + std::to_string(c.size) + " bytes)"), std::string::npos) << s;
    }
    std::fclose(log);
  }
  EXPECT_EQ(CheckDataSize(nullptr, nullptr), ZLV_NO_WRITE_ACCESS);
  // Without a trailing slash the folder is checked the same way.
  EXPECT_EQ(CheckDataSize(root_.c_str(), nullptr), ZLV_NO_ERROR);
}

// An unlistable folder used to pass the check.
TEST_F(DataSizeCheck, FolderThatCannotBeListedFails) {
  EXPECT_EQ(CheckDataSize((root_ / "MISSING").c_str(), nullptr), ZLV_FOLDER_CHECK_FAIL);
}

TEST_F(DataSizeCheck, LinksAreNotFollowedAndDepthIsCapped) {
  // If links were followed, this one would lead round until the depth limit failed the check, and
  // the link to an empty file below would fail it on size. One ZLV_NO_ERROR therefore covers both.
  fs::create_directory_symlink(root_, root_ / "TREND" / "loop");  // a link back to the top
  fs::path outside = fs::temp_directory_path() / "outside-empty";
  std::ofstream(outside).close();
  fs::create_symlink(outside, root_ / "EVENTS" / "empty-link");
  EXPECT_EQ(CheckDataSize(Root().c_str(), nullptr), ZLV_NO_ERROR);

  fs::path deep = root_ / "EVENTS";
  // Goes past kMaxDepth using folders without files, so no file size can be the cause of the
  // failure.
  for (int i = 0; i < FolderChecker::kMaxDepth + 2; ++i) deep /= "d";
  fs::create_directories(deep);
  EXPECT_EQ(CheckDataSize(Root().c_str(), nullptr), ZLV_FOLDER_CHECK_FAIL);
}
