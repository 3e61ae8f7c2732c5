// Pixel information, overview and trend files over store folders built by the
// test, checked by the test decoder; the window selection by a table.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lib/link/results/trend_writer.h"
#include "tests/link/support/meas_adm_builder.h"
#include "tests/link/support/store_folder_builder.h"
#include "tests/link/support/tagged_decoder.h"
#include "tests/link/support/temp_folder.h"

namespace {

using testlink::Decoded;
using testlink::Section;
using zelvo::test::MakeTempFolder;
using zelvo::test::WriteFile;

zelvo::TrendIndexEntry Idx(uint16_t file, uint16_t rows, uint32_t s, uint32_t e, uint32_t sMs = 0) {
  zelvo::TrendIndexEntry x;
  x.fileNumber = file;
  x.rows = rows;
  x.startSeconds = s;
  x.startMs = sMs;
  x.endSeconds = e;
  return x;
}

// ---------------------------------------------------------------------------
TEST(TrendWindow, SelectionTable) {
  const uint32_t kSec = 1000, kTenMin = 600000;
  // 1 s files: 301 records over 300 seconds each.
  const std::vector<zelvo::TrendIndexEntry> oneS = {Idx(1, 301, 1000, 1300), Idx(2, 301, 1301, 1601)};
  // 10 min files: 100 records over 99 intervals each.
  const std::vector<zelvo::TrendIndexEntry> tenMin = {Idx(7, 100, 60000, 60000 + 99 * 600),
                                                      Idx(8, 100, 120000, 120000 + 99 * 600)};
  struct Case {
    const char* what;
    std::vector<zelvo::TrendIndexEntry> index;
    uint64_t startMs;
    uint32_t count, interval;
    std::vector<std::array<uint16_t, 3>> slices;
    uint64_t firstMs;
  };
  const Case cases[] = {
      {"same-second entry", {Idx(4, 1, 500, 500, 20)}, 900000, 5, kSec, {{4, 0, 0}}, 500020},
      {"start before the data", oneS, 999000, 10, kSec, {}, 0},
      {"start after the data", oneS, 1602000, 10, kSec, {}, 0},
      {"whole download, 1 s", oneS, 1000000, 602, kSec, {{1, 0, 300}, {2, 0, 300}}, 1000000},
      {"mid-file, 1 s", oneS, 1100000, 10, kSec, {{1, 100, 109}}, 1100000},
      {"mid-file across files, 1 s", oneS, 1250000, 100, kSec, {{1, 250, 300}, {2, 0, 48}}, 1250000},
      {"whole download, 10 min", tenMin, 60000000, 5, kTenMin, {{7, 0, 4}}, 60000000},
      {"mid-file, 10 min",
       tenMin,
       (60000 + 30 * 600) * 1000ull,
       5,
       kTenMin,
       {{7, 30, 34}},
       (60000 + 30 * 600) * 1000ull},
      {"mid second file, 10 min",
       tenMin,
       (120000 + 98 * 600) * 1000ull,
       5,
       kTenMin,
       {{8, 98, 99}},
       (120000 + 98 * 600) * 1000ull},
      {"start between records, 10 min",
       tenMin,
       (60000 + 30 * 600 + 599) * 1000ull,
       1,
       kTenMin,
       {{7, 30, 30}},
       (60000 + 30 * 600) * 1000ull},
  };
  for (const Case& c : cases) {
    zelvo::TrendWindow w = zelvo::SelectTrendWindow(c.index, c.startMs, c.count, c.interval);
    std::vector<std::array<uint16_t, 3>> got;
    for (const zelvo::TrendSlice& s : w.slices) got.push_back({s.fileNumber, s.first, s.last});
    EXPECT_EQ(got, c.slices) << c.what;
    EXPECT_EQ(w.firstRecordMs, c.firstMs) << c.what;
  }
}

// The old first-row formula divided the records by the seconds first and gave
// row 0 for every interval above one second.
TEST(TrendWindow, MidFileStartAtTenMinutesIsNotShiftedToTheFileStart) {
  std::vector<zelvo::TrendIndexEntry> index = {Idx(3, 144, 0, 143 * 600)};
  zelvo::TrendWindow w = zelvo::SelectTrendWindow(index, 72 * 600 * 1000ull, 6, 600000);
  ASSERT_EQ(w.slices.size(), 1u);
  EXPECT_EQ(w.slices[0].first, 72);
  EXPECT_EQ(w.slices[0].last, 77);
}

// Index tables of 10000 entries overflowed on longer index files.
TEST(TrendIndex, LongerFilesStopAtTheTableSize) {
  std::vector<testlink::TrendIndexRow> rows;
  for (uint32_t i = 0; i < 10005; ++i) rows.push_back({static_cast<uint16_t>(i), 301, i * 400, 0, i * 400 + 300, 0});
  std::string path = MakeTempFolder("longidx") + "/TRD.IDX";
  WriteFile(path, testlink::TrendIndex(rows, false));
  std::vector<zelvo::TrendIndexEntry> index;
  bool ended = false;
  ASSERT_EQ(zelvo::ReadTrendIndexFile(path, &index, &ended), 0u);
  EXPECT_EQ(index.size(), zelvo::kTrendIndexTableSize);
  EXPECT_TRUE(ended);
  EXPECT_EQ(index.back().fileNumber, 9999);
  // Row counts above a file's 301 records are bounded.
  WriteFile(path, testlink::TrendIndex({{1, 60000, 0, 0, 10, 0}}));
  ASSERT_EQ(zelvo::ReadTrendIndexFile(path, &index, &ended), 0u);
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index[0].rows, 301);
}

// ---------------------------------------------------------------------------
// A logger store: rows 0 (id 5, channels 0 and 2), 1 (harmonic "+" order 3,
// channel 0), 2 (no channel); interval code 9 (10 s); 351 trend records and
// 4 overview pixels of 800 s.
constexpr uint32_t kStart = 5000;
constexpr uint32_t kInterval = 10;

uint16_t Word(uint32_t file, uint32_t rec, uint32_t value, uint32_t w) {
  return static_cast<uint16_t>(file * 4096 + rec * 12 + value * 4 + w);
}

std::string LoggerStore(const std::string& base, uint32_t id = 1) {
  std::string root = base + "/DATA";
  std::string dat = testlink::DataFolder(root, id);
  WriteFile(dat + "/SETUP.BIN", testlink::SetupFile()
                                    .title("logger")
                                    .start(kStart, 500)
                                    .stop(9999, 0)
                                    .configuration(0x1203)
                                    .fdin(0x10001)
                                    .mode(15)
                                    .duration(4)
                                    .interval(9)
                                    .rows(3)
                                    .mask(0, 0b0101)
                                    .mask(1, 0b0001)
                                    .mask(2, 0)
                                    .bytes());
  WriteFile(dat + "/MEAS.ADM", testlink::ScalingAdm()
                                   .third(800)
                                   .element(0, 0, 5, 0, 1.5f, -1.0f)
                                   .element(0, 2, 5, 0, 2.5f, -2.0f)
                                   .element(1, 0, 0x2B, 3, 0.25f, 0.5f)
                                   .bytes());
  // 4 overview pixels of 3 values.
  WriteFile(dat + "/TREND/TRD.OVR",
            testlink::ValueFile(4, 3, [](uint32_t r, uint32_t v, uint32_t w) { return Word(0, r, v, w); }));
  // File 1: 301 records over 3000 s; file 2: 50 records.
  WriteFile(dat + "/TREND/TRD.IDX",
            testlink::TrendIndex({{1, 301, kStart, 0, kStart + 3000, 0}, {2, 50, kStart + 3010, 0, kStart + 3500, 0}}));
  WriteFile(dat + "/TREND/TRD00001.DAT",
            testlink::ValueFile(301, 3, [](uint32_t r, uint32_t v, uint32_t w) { return Word(1, r, v, w); }));
  WriteFile(dat + "/TREND/TRD00002.DAT",
            testlink::ValueFile(50, 3, [](uint32_t r, uint32_t v, uint32_t w) { return Word(2, r, v, w); }));
  return root;
}

std::vector<uint8_t> WriteResult(const std::function<uint32_t(std::FILE*)>& work, uint32_t* rc) {
  std::string path = MakeTempFolder("out") + "/result.bin";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  *rc = work(f);
  std::fclose(f);
  std::string s = zelvo::test::ReadFile(path);
  return {s.begin(), s.end()};
}

void ExpectFramed(const Section& s) {
  EXPECT_EQ(s.storedCrc, s.computedCrc);
  EXPECT_EQ(s.storedCount, s.countedBlocks);
}

const std::vector<std::pair<uint16_t, uint16_t>> kPairs = {{309, 0}, {309, 2}, {607, 0}};

// Section of value records: pairs in table order per record, words w3 w0 w1 w2.
void ExpectValues(const Section& s, uint32_t file, const std::vector<uint32_t>& records) {
  ASSERT_EQ(s.blocks.size(), records.size() * 3);
  for (size_t i = 0; i < s.blocks.size(); ++i) {
    const testlink::Block& b = s.blocks[i];
    uint32_t rec = records[i / 3], v = static_cast<uint32_t>(i % 3);
    EXPECT_EQ(b.tag, kPairs[v].first) << i;
    EXPECT_EQ(b.sub, kPairs[v].second) << i;
    EXPECT_EQ(b.at<uint16_t>(0), Word(file, rec, v, 3)) << i;
    EXPECT_EQ(b.at<uint16_t>(2), Word(file, rec, v, 0)) << i;
    EXPECT_EQ(b.at<uint16_t>(4), Word(file, rec, v, 1)) << i;
    EXPECT_EQ(b.at<uint16_t>(6), Word(file, rec, v, 2)) << i;
  }
}

TEST(Overview, PixelInfoThenOverviewOfALoggerStore) {
  std::string root = LoggerStore(MakeTempFolder("logger"));
  zelvo::TrendSession session;
  zelvo::ProgressCounters progress;
  int32_t ov = -1, tr = -1, third = -1;
  ASSERT_EQ(zelvo::QueryPixelInfo(root, 1, &session, &progress, &ov, &tr, &third), 0u);
  EXPECT_EQ(ov, 4);
  EXPECT_EQ(tr, 351);
  EXPECT_EQ(third, 800);

  uint32_t rc = 0;
  auto bytes =
      WriteResult([&](std::FILE* f) { return zelvo::WriteOverviewFile(f, root, 1, &session, &progress); }, &rc);
  ASSERT_EQ(rc, 0u);
  Decoded d = testlink::DecodeTaggedFile(bytes, false);
  ASSERT_EQ(d.sections.size(), 2u);
  const Section& a = d.sections[0];
  ExpectFramed(a);
  const uint16_t order[] = {260, 280, 279, 261, 262, 257, 263, 265, 278, 264, 265, 309, 309, 607};
  ASSERT_EQ(a.blocks.size(), std::size(order));
  for (size_t i = 0; i < std::size(order); ++i) EXPECT_EQ(a.blocks[i].tag, order[i]) << i;
  EXPECT_EQ(a.storedCount, 14u);
  EXPECT_EQ(a.blocks[0].at<uint8_t>(0), 0x03);  // low byte of the configuration
  EXPECT_EQ(a.blocks[1].at<uint32_t>(0), 16u);  // store version
  EXPECT_EQ(a.blocks[2].at<uint16_t>(0), 1);    // low 16 bits of fDin
  EXPECT_EQ(a.blocks[3].at<uint16_t>(0), 2);    // two table entries
  EXPECT_EQ(a.blocks[4].at<uint32_t>(0), 4u);
  EXPECT_EQ(a.blocks[5].at<uint8_t>(0), 1);  // 5000 s: 01:23:20.500
  EXPECT_EQ(a.blocks[5].at<uint8_t>(1), 23);
  EXPECT_EQ(a.blocks[5].at<uint8_t>(2), 20);
  EXPECT_EQ(a.blocks[5].at<uint16_t>(3), 500);
  EXPECT_EQ(a.blocks[6].at<uint32_t>(0), 9u);
  EXPECT_EQ(a.blocks[7].at<int64_t>(0), kStart * 1000ll - kInterval * 1000);
  EXPECT_EQ(a.blocks[8].at<int64_t>(0), (kStart + 3500) * 1000ll);
  EXPECT_EQ(a.blocks[9].at<uint32_t>(0), 15u);
  EXPECT_EQ(a.blocks[10].at<int64_t>(0), kStart * 1000ll);
  EXPECT_EQ(a.blocks[11].sub, 0);
  EXPECT_FLOAT_EQ(a.blocks[11].at<float>(0), 1.5f);
  EXPECT_FLOAT_EQ(a.blocks[11].at<float>(4), -1.0f);
  EXPECT_EQ(a.blocks[12].sub, 2);
  EXPECT_FLOAT_EQ(a.blocks[12].at<float>(0), 2.5f);
  EXPECT_FLOAT_EQ(a.blocks[13].at<float>(4), 0.5f);

  const Section& b = d.sections[1];
  ExpectFramed(b);
  ExpectValues(b, 0, {0, 1, 2, 3});
  EXPECT_EQ(progress.received.load(), 4u * 3 * 8);
  EXPECT_EQ(progress.expected.load(), 4u * 3 * 8);
}

TEST(Overview, EmptyCurveSectionWithoutPixelInfo) {
  std::string root = LoggerStore(MakeTempFolder("nopix"));
  zelvo::TrendSession session;
  uint32_t rc = 0;
  auto bytes = WriteResult([&](std::FILE* f) { return zelvo::WriteOverviewFile(f, root, 1, &session, nullptr); }, &rc);
  ASSERT_EQ(rc, 0u);
  Decoded d = testlink::DecodeTaggedFile(bytes, false);
  ASSERT_EQ(d.sections.size(), 2u);
  EXPECT_TRUE(d.sections[1].blocks.empty());
  EXPECT_EQ(d.sections[1].storedCount, 0u);
  EXPECT_EQ(d.sections[1].storedCrc, 0u);
}

TEST(Overview, Failures) {
  std::string base = MakeTempFolder("fail");
  std::string root = LoggerStore(base);
  zelvo::TrendSession session;
  int32_t a, b, c;
  EXPECT_EQ(zelvo::QueryPixelInfo(root, 2, &session, nullptr, &a, &b, &c), 13u);  // no DAT00002
  EXPECT_EQ(zelvo::QueryPixelInfo(base + "/NONE", 1, &session, nullptr, &a, &b, &c), 2u);
  uint32_t rc = 0;
  // An index without its end mark, before the setup's stop: the overview of
  // the entries left, and the store ends early.
  WriteFile(testlink::DataFolder(root, 1) + "/TREND/TRD.IDX",
            testlink::TrendIndex({{1, 301, kStart, 0, kStart + 3000, 0}}, false));
  WriteResult([&](std::FILE* f) { return zelvo::WriteOverviewFile(f, root, 1, &session, nullptr); }, &rc);
  EXPECT_EQ(rc, 35u);
  // A parameter id beyond what a tag word carries.
  WriteFile(
      testlink::DataFolder(root, 1) + "/MEAS.ADM",
      testlink::ScalingAdm().element(0, 0, 5000, 0, 1, 0).element(0, 2, 5, 0, 1, 0).element(1, 0, 7, 0, 1, 0).bytes());
  EXPECT_EQ(zelvo::QueryPixelInfo(root, 1, &session, nullptr, &a, &b, &c), 2u);
  // No setup.
  std::filesystem::remove(testlink::DataFolder(root, 1) + "/SETUP.BIN");
  EXPECT_EQ(zelvo::QueryPixelInfo(root, 1, &session, nullptr, &a, &b, &c), 2u);
}

// A logger of no channel logs records of no value: its overview and trend
// files hold their revision word alone. (The same setup beside a trend that
// holds values has lost its channels: DamagedCard's setup regression.)
TEST(Overview, NoActiveChannelGivesNoPixels) {
  std::string root = LoggerStore(MakeTempFolder("nochan"));
  const std::string dat = testlink::DataFolder(root, 1);
  WriteFile(dat + "/SETUP.BIN", testlink::SetupFile().rows(3).interval(9).bytes());
  auto none = [](uint32_t, uint32_t, uint32_t) -> uint16_t { return 0; };
  WriteFile(dat + "/TREND/TRD.OVR", testlink::ValueFile(4, 0, none));
  WriteFile(dat + "/TREND/TRD00001.DAT", testlink::ValueFile(301, 0, none));
  WriteFile(dat + "/TREND/TRD00002.DAT", testlink::ValueFile(50, 0, none));
  zelvo::TrendSession session;
  int32_t ov = -1, tr = -1, third = -1;
  ASSERT_EQ(zelvo::QueryPixelInfo(root, 1, &session, nullptr, &ov, &tr, &third), 0u);
  EXPECT_EQ(ov, 0);
  uint32_t rc = 0;
  auto bytes = WriteResult([&](std::FILE* f) { return zelvo::WriteOverviewFile(f, root, 1, &session, nullptr); }, &rc);
  ASSERT_EQ(rc, 0u);
  Decoded d = testlink::DecodeTaggedFile(bytes, false);
  ASSERT_EQ(d.sections.size(), 2u);
  EXPECT_EQ(d.sections[0].blocks.size(), 11u);
  EXPECT_TRUE(d.sections[1].blocks.empty());
}

// The overview that ended early told "promised" as its whole pixels + 1,
// a count nothing in the store gave. It is the pixels the trend's span covers
// at the seconds of a pixel (351 records of 10 s, 800 s a pixel: 4), which
// the pixel information tells for a TRD.OVR cut before it read it, and the
// overview for one cut after.
TEST(Overview, ShortfallPromisedOneMoreThanTheWholePixels) {
  constexpr uint64_t kPixelBytes = 3 * 8;  // three values a pixel
  struct Case {
    const char* what;
    uint64_t cutBeforePixelInfo, cutAfterPixelInfo;  // TRD.OVR's size, 0 leaves it
    uint32_t pixelInfoRc;
    int32_t pixelInfo;
    uint32_t whole, promised;
  } cases[] = {
      {"cut inside pixel 3", 4 + 2 * kPixelBytes + 10, 0, zelvo::ZLV_STORE_ENDS_EARLY, 2, 2, 4},
      {"cut inside pixel 2 after the pixel information", 0, 4 + kPixelBytes + 10, 0, 4, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string root = LoggerStore(MakeTempFolder("ovr-cut"));
    const std::string ovr = testlink::DataFolder(root, 1) + "/TREND/TRD.OVR";
    if (c.cutBeforePixelInfo) std::filesystem::resize_file(ovr, c.cutBeforePixelInfo);
    zelvo::TrendSession session;
    int32_t ov = -1, tr = -1, third = -1;
    ASSERT_EQ(zelvo::QueryPixelInfo(root, 1, &session, nullptr, &ov, &tr, &third), c.pixelInfoRc);
    EXPECT_EQ(ov, c.pixelInfo);
    if (c.cutAfterPixelInfo) std::filesystem::resize_file(ovr, c.cutAfterPixelInfo);
    zelvo::StoreShortfall shortfall;
    uint32_t rc = 0;
    WriteResult([&](std::FILE* f) { return zelvo::WriteOverviewFile(f, root, 1, &session, nullptr, &shortfall); }, &rc);
    EXPECT_EQ(rc, zelvo::ZLV_STORE_ENDS_EARLY);
    EXPECT_EQ(shortfall.kind, zelvo::kShortfallOverviewPixels);
    EXPECT_EQ(shortfall.whole, c.whole);
    EXPECT_EQ(shortfall.promised, c.promised);
  }
}

TEST(Overview, InrushIntervalFromTheInrushDuration) {
  std::string root = LoggerStore(MakeTempFolder("inrush"));
  const std::pair<uint32_t, uint32_t> cases[] = {{0, 3}, {2, 5}, {5, 9}, {6, 3}};
  for (auto [duration, code] : cases) {
    WriteFile(testlink::DataFolder(root, 1) + "/SETUP.BIN",
              testlink::SetupFile().mode(11).inrush(duration).interval(15).rows(1).mask(0, 1).bytes());
    zelvo::TrendSession session;
    uint32_t rc = 0;
    auto bytes =
        WriteResult([&](std::FILE* f) { return zelvo::WriteOverviewFile(f, root, 1, &session, nullptr); }, &rc);
    ASSERT_EQ(rc, 0u);
    Decoded d = testlink::DecodeTaggedFile(bytes, false);
    EXPECT_EQ(d.sections[0].blocks[6].at<uint32_t>(0), code) << duration;
  }
}

// ---------------------------------------------------------------------------
// The fetch plan names exactly the trend files the writer then reads.
TEST(TrendPlan, FilesOfTheWindowAndNoneWhenTheStoreCannotBeRead) {
  std::string root = LoggerStore(MakeTempFolder("tplan"));
  struct Case {
    const char* what;
    uint64_t startMs;
    uint32_t count;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"first file", kStart * 1000ull, 2, {"TRD00001.DAT"}},
      {"across the files", (kStart + 2990) * 1000ull, 5, {"TRD00001.DAT", "TRD00002.DAT"}},
      {"before the data", (kStart - 10) * 1000ull, 3, {}},
  };
  for (const Case& k : cases) {
    zelvo::TrendFetchPlan plan;
    ASSERT_EQ(zelvo::PlanTrendFetch(root, 1, k.startMs, k.count, &plan), 0u) << k.what;
    EXPECT_EQ(plan.files, k.files) << k.what;
    ASSERT_EQ(plan.window.slices.size(), k.files.size()) << k.what;
  }

  zelvo::TrendFetchPlan plan;
  EXPECT_EQ(zelvo::PlanTrendFetch(root, 2, kStart * 1000ull, 2, &plan), 13u) << "no such store";
  EXPECT_TRUE(plan.files.empty());
  ASSERT_EQ(zelvo::PlanTrendFetch(root, 1, kStart * 1000ull, 2, &plan), 0u);
  std::filesystem::remove(testlink::DataFolder(root, 1) + "/TREND/TRD.IDX");
  EXPECT_NE(zelvo::PlanTrendFetch(root, 1, kStart * 1000ull, 2, &plan), 0u) << "no trend index";
  EXPECT_TRUE(plan.files.empty()) << "a failed plan is empty";
}

struct TrendRun {
  uint32_t rc = 0;
  Decoded file;
};

TrendRun Trend(const std::string& root, zelvo::TrendSession* s, uint64_t start, uint32_t count,
               zelvo::ProgressSink* progress = nullptr) {
  TrendRun r;
  auto bytes =
      WriteResult([&](std::FILE* f) { return zelvo::WriteTrendFile(f, root, 1, start, count, s, progress); }, &r.rc);
  if (r.rc == 0) r.file = testlink::DecodeTaggedFile(bytes, false);
  return r;
}

TEST(Trend, WindowsOfALoggerStore) {
  std::string root = LoggerStore(MakeTempFolder("trend"));
  zelvo::TrendSession session;
  int32_t a, b, c;
  ASSERT_EQ(zelvo::QueryPixelInfo(root, 1, &session, nullptr, &a, &b, &c), 0u);

  struct Case {
    const char* what;
    uint64_t startMs;
    uint32_t count;
    std::vector<std::pair<uint32_t, uint32_t>> records;  // (file, record)
  };
  std::vector<std::pair<uint32_t, uint32_t>> spanning;
  for (uint32_t r = 299; r <= 300; ++r) spanning.push_back({1, r});
  for (uint32_t r = 0; r < 3; ++r) spanning.push_back({2, r});
  const Case cases[] = {
      {"whole first file", kStart * 1000ull, 2, {{1, 0}, {1, 1}}},
      {"mid-file at 10 s", (kStart + 1000) * 1000ull, 3, {{1, 100}, {1, 101}, {1, 102}}},
      {"across the files", (kStart + 2990) * 1000ull, 5, spanning},
      {"before the data", (kStart - 10) * 1000ull, 3, {}},
      {"after the data", (kStart + 4000) * 1000ull, 3, {}},
  };
  for (const Case& k : cases) {
    zelvo::ProgressCounters progress;
    TrendRun r = Trend(root, &session, k.startMs, k.count, &progress);
    ASSERT_EQ(r.rc, 0u) << k.what;
    ASSERT_EQ(r.file.sections.size(), 2u) << k.what;
    const Section& head = r.file.sections[0];
    ExpectFramed(head);
    ASSERT_EQ(head.blocks.size(), 2u);
    EXPECT_EQ(head.blocks[0].tag, 265);
    EXPECT_EQ(head.blocks[0].at<uint64_t>(0), k.startMs);
    EXPECT_EQ(head.blocks[1].tag, 266);
    EXPECT_EQ(head.blocks[1].at<uint32_t>(0), k.count);
    const Section& body = r.file.sections[1];
    ExpectFramed(body);
    ASSERT_EQ(body.blocks.size(), k.records.size() * 3) << k.what;
    for (size_t i = 0; i < k.records.size(); ++i) {
      Section one;
      one.blocks.assign(body.blocks.begin() + static_cast<long>(3 * i),
                        body.blocks.begin() + static_cast<long>(3 * i + 3));
      ExpectValues(one, k.records[i].first, {k.records[i].second});
    }
    EXPECT_EQ(progress.received.load(), k.records.size() * 24) << k.what;
    EXPECT_EQ(progress.expected.load(), k.count * 24u) << k.what;
  }
}

TEST(Trend, Failures) {
  std::string root = LoggerStore(MakeTempFolder("tfail"));
  zelvo::TrendSession session;
  int32_t a, b, c;
  ASSERT_EQ(zelvo::QueryPixelInfo(root, 1, &session, nullptr, &a, &b, &c), 0u);
  // A trend file that is gone holds no whole record: the others are kept, and the trend ends early.
  std::filesystem::remove(testlink::DataFolder(root, 1) + "/TREND/TRD00002.DAT");
  EXPECT_EQ(Trend(root, &session, (kStart + 2990) * 1000ull, 5).rc, 35u);
  WriteFile(testlink::DataFolder(root, 1) + "/TREND/TRD00002.DAT", testlink::IndexFile({}, 4));
  EXPECT_EQ(Trend(root, &session, (kStart + 2990) * 1000ull, 5).rc, 1u);
  std::filesystem::remove_all(testlink::DataFolder(root, 1) + "/TREND");
  EXPECT_EQ(Trend(root, &session, kStart * 1000ull, 5).rc, 2u);
}

// ---------------------------------------------------------------------------
TEST(Monitor, PixelInfoOverviewAndTrendFromTheMonitorBlocks) {
  std::string root = MakeTempFolder("monitor") + "/DATA";
  std::string dat = testlink::DataFolder(root, 1);
  WriteFile(dat + "/SETUP.BIN", testlink::SetupFile().kind(1).mode(1).title("week").interval(14).bytes());
  testlink::MeasAdmBuilder adm;
  adm.SetRecord(0, 0, 20, {1, 0, 0, 0}, {2.0f}, {0.5f});  // one channel of type 0
  adm.SetRecord(3, 0, 21, {1, 0, 0, 0}, {1.0f}, {0.0f});  // the 10-second series
  for (uint32_t k = 0; k < 1008; ++k) adm.SetValue(0, 0, 0, k, static_cast<uint16_t>(k + 1));
  for (uint32_t i = 0; i < 60480; ++i) adm.SetValue(3, 0, 0, i, static_cast<uint16_t>(i));
  auto& head = adm.Block(0);
  uint32_t start = 777, stop = 999;
  uint16_t stopMs = 5;
  std::memcpy(head.data() + 28, &start, 4);
  std::memcpy(head.data() + 44, &stop, 4);
  std::memcpy(head.data() + 48, &stopMs, 2);
  auto bytes = adm.Build();
  WriteFile(dat + "/MEAS.ADM", std::string(bytes.begin(), bytes.end()));

  zelvo::TrendSession session;
  int32_t ov = -1, tr = -1, third = -1;
  ASSERT_EQ(zelvo::QueryPixelInfo(root, 1, &session, nullptr, &ov, &tr, &third), 0u);
  EXPECT_EQ(ov, 0);
  EXPECT_EQ(tr, 1008);
  EXPECT_EQ(third, 0);

  uint32_t rc = 0;
  auto ovb = WriteResult([&](std::FILE* f) { return zelvo::WriteOverviewFile(f, root, 1, &session, nullptr); }, &rc);
  ASSERT_EQ(rc, 0u);
  Decoded d = testlink::DecodeTaggedFile(ovb, false);
  ASSERT_EQ(d.sections.size(), 2u);
  EXPECT_EQ(d.sections[0].blocks[3].at<uint16_t>(0), 2);  // two monitor table entries
  EXPECT_EQ(d.sections[0].blocks[7].at<int64_t>(0), 777000);
  EXPECT_EQ(d.sections[0].blocks[8].at<int64_t>(0), 999005);
  EXPECT_EQ(d.sections[0].blocks[10].at<int64_t>(0), 777000);
  EXPECT_TRUE(d.sections[1].blocks.empty());
  // Section 2 is its final block alone: 8 bytes at the end.
  ASSERT_GE(ovb.size(), 8u);
  EXPECT_EQ(ovb[ovb.size() - 8], 0x00);
  EXPECT_EQ(ovb[ovb.size() - 7], 0x24);

  zelvo::ProgressCounters progress;
  TrendRun t = Trend(root, &session, 777000, 1008, &progress);
  ASSERT_EQ(t.rc, 0u);
  EXPECT_EQ(progress.expected.load(), 1008u * 61 * 8);
  EXPECT_EQ(progress.received.load(), progress.expected.load());
  ASSERT_EQ(t.file.sections.size(), 2u);
  const Section& body = t.file.sections[1];
  ExpectFramed(body);
  ASSERT_EQ(body.blocks.size(), 1008u * 61);
  // Interval 0: the type-0 value, then the 60 sub-intervals of type 3.
  EXPECT_EQ(body.blocks[0].tag, 304 + 20);
  EXPECT_EQ(body.blocks[0].at<uint16_t>(6), 1);
  EXPECT_EQ(body.blocks[1].tag, 304 + 21);
  EXPECT_EQ(body.blocks[60].at<uint16_t>(6), 59);
  EXPECT_EQ(body.blocks[61].at<uint16_t>(6), 2);   // interval 1 of type 0
  EXPECT_EQ(body.blocks[62].at<uint16_t>(6), 60);  // sub-interval 60 of type 3
}

}  // namespace

// ---------------------------------------------------------------------------
// The four queries through the exported interface of the built library.
#include <dlfcn.h>

#include "kestrum/zelvo_tavik.h"
#include "tests/link/support/card_http_server.h"
#include "tools/simulator/sim_process.h"

namespace {

class Exports : public testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("KESTRUM_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    handle_ = dlopen((std::string(bin) + "/libs/libZelvo_Tavik.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
// clang-format off
#define BIND(name) name = reinterpret_cast<zelvo::name##_fn>(dlsym(handle_, #name)); ASSERT_NE(name, nullptr);
    BIND(ZelvoTavik_InitDLL) BIND(ZelvoTavik_OpenFolder) BIND(ZelvoTavik_CancelDLL) BIND(ZelvoTavik_QueryStoreList)
    BIND(ZelvoTavik_QueryTrendPixelInfo) BIND(ZelvoTavik_QueryMeasurementOverview)
    BIND(ZelvoTavik_QueryMeasurementTrend) BIND(ZelvoTavik_QueryBytesReceivedToDo) BIND(ZelvoTavik_SetPortDevice)
    BIND(ZelvoTavik_InitCommunication) BIND(ZelvoTavik_Connect) BIND(ZelvoTavik_InstrumentHold)
    BIND(ZelvoTavik_Disconnect)
#undef BIND
        // clang-format on
        base_ = MakeTempFolder("exports");
    out_ = base_ + "/out";
    std::filesystem::create_directories(out_);
    ASSERT_EQ(ZelvoTavik_InitDLL((base_ + "/work").c_str()), 0);
  }
  void TearDown() override {
    if (ZelvoTavik_CancelDLL) ZelvoTavik_CancelDLL();
    if (handle_) dlclose(handle_);
  }

  Decoded Read(const std::string& name, bool leading) {
    std::string s = zelvo::test::ReadFile(out_ + "/" + name);
    return testlink::DecodeTaggedFile(std::vector<uint8_t>(s.begin(), s.end()), leading);
  }

  // Pixel information, overview and a mid-file trend window of store 1.
  // transfer: over the cable or from a WiFi card, where the progress is the
  // transfer's (the trend files' bytes as they come), not the result file's.
  void QueryStoreOne(bool transfer = false) {
    int32_t ov = -1, tr = -1, third = -1;
    ASSERT_EQ(ZelvoTavik_QueryTrendPixelInfo(1, &ov, &tr, &third), 0);
    EXPECT_EQ(ov, 4);
    EXPECT_EQ(tr, 351);
    EXPECT_EQ(third, 800);
    ASSERT_EQ(ZelvoTavik_QueryMeasurementOverview(1, out_.c_str(), "o.bin"), 0);
    Decoded o = Read("o.bin", false);
    ASSERT_EQ(o.sections.size(), 2u);
    ExpectFramed(o.sections[0]);
    EXPECT_EQ(o.sections[0].blocks.size(), 14u);
    ExpectValues(o.sections[1], 0, {0, 1, 2, 3});
    ASSERT_EQ(ZelvoTavik_QueryMeasurementTrend(1, (kStart + 1000) * 1000ull, 3, out_.c_str(), "t.bin"), 0);
    Decoded t = Read("t.bin", false);
    ASSERT_EQ(t.sections.size(), 2u);
    EXPECT_EQ(t.sections[0].blocks[0].at<uint64_t>(0), (kStart + 1000) * 1000ull);
    ExpectFramed(t.sections[1]);
    ExpectValues(t.sections[1], 1, {100, 101, 102});
    int32_t received = -1, toDo = -1;
    ASSERT_EQ(ZelvoTavik_QueryBytesReceivedToDo(&received, &toDo), 0);
    if (transfer) {
      EXPECT_GT(received, 3 * 24);  // the files that hold the window
    } else {
      EXPECT_EQ(received, 3 * 24);
    }
    EXPECT_EQ(toDo, 0);
    // The trend of a store without a folder: 13 and no file.
    EXPECT_EQ(ZelvoTavik_QueryMeasurementTrend(9, 1000, 3, out_.c_str(), "t9.bin"), 13);
    EXPECT_FALSE(zelvo::test::Exists(out_ + "/t9.bin"));
  }

  void* handle_ = nullptr;
  std::string base_, out_;
// clang-format off
#define MEMBER(name) zelvo::name##_fn name = nullptr;
  MEMBER(ZelvoTavik_InitDLL) MEMBER(ZelvoTavik_OpenFolder) MEMBER(ZelvoTavik_CancelDLL)
  MEMBER(ZelvoTavik_QueryStoreList) MEMBER(ZelvoTavik_QueryTrendPixelInfo) MEMBER(ZelvoTavik_QueryMeasurementOverview)
  MEMBER(ZelvoTavik_QueryMeasurementTrend) MEMBER(ZelvoTavik_QueryBytesReceivedToDo) MEMBER(ZelvoTavik_SetPortDevice)
  MEMBER(ZelvoTavik_InitCommunication) MEMBER(ZelvoTavik_Connect) MEMBER(ZelvoTavik_InstrumentHold)
  MEMBER(ZelvoTavik_Disconnect)
#undef MEMBER
  // clang-format on
};

TEST_F(Exports, FourQueriesFromAFolder) {
  std::string root = LoggerStore(base_ + "/card/ZELVO");
  WriteFile(root + "/USED.IDX", testlink::IndexFile({1}));
  ASSERT_EQ(ZelvoTavik_OpenFolder(root.c_str()), 0);
  uint32_t found = 0;
  ASSERT_EQ(ZelvoTavik_QueryStoreList(3, 0, 0, &found, out_.c_str(), "l.lst"), 0);
  EXPECT_EQ(found, 1u);
  Decoded l = Read("l.lst", true);
  EXPECT_EQ(l.leadingCount, 1);
  ASSERT_EQ(l.sections.size(), 1u);
  ExpectFramed(l.sections[0]);
  EXPECT_EQ(l.sections[0].blocks.size(), 4u);
  QueryStoreOne();
}

// Pixel information, overview and trend of a WiFi card: the store files are
// fetched over HTTP into the local copy first.
TEST_F(Exports, OverviewAndTrendFromAWifiCard) {
  std::string card = base_ + "/wifi";
  LoggerStore(card + "/ZELVO");
  zelvo::test::CardHttpServer server(card);
  ASSERT_EQ(ZelvoTavik_OpenFolder(server.Url("/ZELVO/DATA/").c_str()), 0);
  uint32_t found = 0;
  // A card without USED.IDX fails its list as a card folder does.
  EXPECT_EQ(ZelvoTavik_QueryStoreList(3, 0, 0, &found, out_.c_str(), "l.lst"), zelvo::ZLV_SD_CARD_ERROR);
  // The call-state machine wants a store list before the store's queries.
  ASSERT_EQ(ZelvoTavik_CancelDLL(), 0);
  ASSERT_EQ(ZelvoTavik_InitDLL((base_ + "/work").c_str()), 0);
  std::string local = LoggerStore(base_ + "/listed/ZELVO");
  WriteFile(local + "/USED.IDX", testlink::IndexFile({}));
  ASSERT_EQ(ZelvoTavik_OpenFolder(local.c_str()), 0);
  // The folder holds store 1, which its empty index does not name: it is
  // found by its folder, and the index is damaged.
  ASSERT_EQ(ZelvoTavik_QueryStoreList(3, 0, 0, &found, out_.c_str(), "l0.lst"), zelvo::ZLV_STORE_INDEX_DAMAGED);
  EXPECT_EQ(found, 1u);
  ASSERT_EQ(ZelvoTavik_OpenFolder(server.Url("/ZELVO/DATA/").c_str()), 0);
  // Remove the local store so that only the card can answer.
  std::filesystem::remove_all(local);
  QueryStoreOne(true);
}

TEST_F(Exports, FourQueriesThroughTheSerialMirror) {
  std::string store = base_ + "/instrument";
  LoggerStore(store + "/ZELVO");
  WriteFile(store + "/ZELVO/DATA/USED.IDX", testlink::IndexFile({1}));
  tavikSim::SimProcess sim;
  std::string dev = sim.Start({"--store", store, "--block", "4096"});
  ASSERT_EQ(ZelvoTavik_SetPortDevice(5, dev.c_str()), 0);
  char id[15000] = {};
  ASSERT_EQ(ZelvoTavik_InitCommunication(5, 115200, 0, id), 0);
  ASSERT_EQ(ZelvoTavik_Connect(5, 115200, id), 0);
  ASSERT_EQ(ZelvoTavik_InstrumentHold(), 0);
  uint32_t found = 0;
  ASSERT_EQ(ZelvoTavik_QueryStoreList(3, 0, 0, &found, out_.c_str(), "l.lst"), 0);
  EXPECT_EQ(found, 1u);
  Decoded l = Read("l.lst", true);
  ASSERT_EQ(l.sections.size(), 1u);
  ExpectFramed(l.sections[0]);
  QueryStoreOne(true);
  // The files came through the mirror folder.
  EXPECT_TRUE(zelvo::test::Exists(base_ + "/work/USB-SD/ZELVO/DATA/DAT00001/TREND/TRD00001.DAT"));
  ZelvoTavik_Disconnect();
}

}  // namespace

// ---------------------------------------------------------------------------
// The store queries of one library session over cards of the store maker.
#include "lib/link/api/instrument_link_app.h"

namespace {

// A card of the store maker's profile under base/card.
std::string MakeCard(const std::string& base, const std::string& profile) {
  const std::string card = base + "/card";
  const std::string cmd = tavikSim::SimulatorPath() + " --make-store " + card + " --profile " + profile;
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return card + "/ZELVO/DATA";
}

// The library started on base/work with the card's data stores listed.
void OpenCard(zelvo::InstrumentLinkApp& app, const std::string& base, const std::string& data) {
  ASSERT_EQ(app.InitDll((base + "/work").c_str()), 0);
  ASSERT_EQ(app.OpenFolder(data.c_str()), 0);
  uint32_t found = 0;
  ASSERT_EQ(app.QueryStoreList(3, 0, 0, &found, (base + "/work").c_str(), "stores.lst"), 0);
  std::filesystem::remove(base + "/work/stores.lst");
}

// What the store's queries answer, in the order the download asks them. A
// query that fails leaves no file.
struct StoreAnswers {
  int32_t pixels = -1, overview = -1, trend = -1, eventList = -1, device = -1;
  std::string trendFile;
};
StoreAnswers QueryStore(zelvo::InstrumentLinkApp& app, uint32_t id, const std::string& out) {
  StoreAnswers a;
  const std::string tag = std::to_string(id);
  int32_t ov = 0, tr = 0, third = 0;
  a.pixels = app.QueryTrendPixelInfo(id, &ov, &tr, &third);
  a.overview = app.QueryMeasurementOverview(id, out.c_str(), ("overview" + tag).c_str());
  a.trend = app.QueryMeasurementTrend(id, 1000, 1008, out.c_str(), ("trend" + tag).c_str());
  a.eventList = app.QueryMeasurementEventList(id, out.c_str(), ("events" + tag).c_str());
  a.device = app.QueryDeviceInformation(id, out.c_str(), ("device" + tag).c_str());
  const std::pair<int32_t, const char*> files[] = {
      {a.overview, "overview"}, {a.trend, "trend"}, {a.eventList, "events"}, {a.device, "device"}};
  for (const auto& [rc, name] : files) {
    if (rc != 0) {
      EXPECT_FALSE(zelvo::test::Exists(out + "/" + name + tag)) << name << tag << " failed but was left";
    }
  }
  if (a.trend == 0) a.trendFile = zelvo::test::ReadFile(out + "/trend" + tag);
  return a;
}

// Store 4 of the "events" card is a monitor store; store 5 has lost its
// SETUP.BIN. Whether the library is restarted between the two stores or not,
// store 5 answers every query with an error and never with store 4's values.
TEST(CardSession, StoreWithoutSetupNeverAnswersWithThePreviousStoresTrend) {
  for (bool restart : {true, false}) {
    const std::string base = MakeTempFolder(restart ? "prev-restart" : "prev-same");
    const std::string data = MakeCard(base, "events");
    ASSERT_TRUE(std::filesystem::remove(data + "/DAT00005/SETUP.BIN"));
    const std::string out = base + "/out";
    std::filesystem::create_directories(out);
    zelvo::InstrumentLinkApp app(nullptr);
    OpenCard(app, base, data);
    const StoreAnswers four = QueryStore(app, 4, out);
    ASSERT_EQ(four.pixels, 0);
    ASSERT_EQ(four.trend, 0);
    ASSERT_GT(four.trendFile.size(), 32u);
    if (restart) {
      ASSERT_EQ(app.CancelDll(), 0);
      OpenCard(app, base, data);
    }
    const StoreAnswers five = QueryStore(app, 5, out);
    EXPECT_EQ(five.pixels, zelvo::ZLV_SD_CARD_ERROR) << restart;
    EXPECT_NE(five.overview, 0) << restart;
    EXPECT_NE(five.trend, 0) << restart;
    EXPECT_NE(five.eventList, 0) << restart;
    EXPECT_NE(five.device, 0) << restart;
  }
}

// A store file damaged on the card: the queries that read it fail, none
// answers 0 with its data missing. The device information reads only the
// head of SETUP.BIN, which half of it still holds whole.
TEST(CardSession, DamagedStoreFilesAreAnErrorNotAnEmptyResult) {
  struct Case {
    const char* what;
    std::function<void(const std::string& store)> damage;
    int32_t device;
  } cases[] = {
      {"SETUP.BIN cut to half",
       [](const std::string& s) {
         std::filesystem::resize_file(s + "/SETUP.BIN", std::filesystem::file_size(s + "/SETUP.BIN") / 2);
       },
       0},
      {"MEAS.ADM deleted", [](const std::string& s) { std::filesystem::remove(s + "/MEAS.ADM"); }, 0},
      {"SETUP.BIN deleted", [](const std::string& s) { std::filesystem::remove(s + "/SETUP.BIN"); },
       zelvo::ZLV_SD_CARD_ERROR},
  };
  for (const Case& c : cases) {
    const std::string base = MakeTempFolder("damaged");
    const std::string data = MakeCard(base, "download");
    c.damage(data + "/DAT00001");
    const std::string out = base + "/out";
    std::filesystem::create_directories(out);
    zelvo::InstrumentLinkApp app(nullptr);
    OpenCard(app, base, data);
    const StoreAnswers a = QueryStore(app, 1, out);
    EXPECT_EQ(a.pixels, zelvo::ZLV_SD_CARD_ERROR) << c.what;
    EXPECT_EQ(a.overview, zelvo::ZLV_SD_CARD_ERROR) << c.what;
    EXPECT_EQ(a.trend, zelvo::ZLV_SD_CARD_ERROR) << c.what;
    EXPECT_EQ(a.device, c.device) << c.what;
  }
}

}  // namespace
