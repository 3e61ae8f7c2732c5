// The measurement administration file: chunk search and its bounds, the
// parameter table of the fixed and the chunked forms, the monitor record
// widened from the older layouts, the event settings block, the report input
// areas and the GOST accuracy texts.
#include "lib/link/store/meas_admin.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/link/support/store_builder.h"

using namespace zelvo;
using testlink::ChunkedAdm;
using testlink::FixedAdm;
using testlink::PutU16;
using testlink::PutU32;
using testlink::ScalingChunk;
using testlink::SetupImage;

namespace {

template <typename T>
T At(const uint8_t* p, size_t off) {
  T v;
  std::memcpy(&v, p + off, sizeof v);
  return v;
}

// A setup whose rows carry the given channel masks (all other rows empty).
DecodedSetup SetupWithMasks(uint32_t rev, const std::vector<uint8_t>& masks, uint16_t rows) {
  SetupImage img(rev);
  std::vector<uint8_t> cols(150, 0);
  std::copy(masks.begin(), masks.end(), cols.begin());
  EXPECT_TRUE(img.BodyField(5684, cols.data(), cols.size()));
  EXPECT_TRUE(img.BodyU16(196, rows));
  DecodedSetup s;
  EXPECT_EQ(DecodeSetup(img.bytes.data(), img.bytes.size(), 1, &s), ZLV_NO_ERROR);
  return s;
}

// Five rows: 0 voltage on channels 0 and 2; 1 empty; 2 harmonic '=' of order
// 3 on channel 0; 3 harmonic '+' of order 51; 4 harmonic '0' of order 2 on
// channels 1..3.
const std::vector<uint8_t> kMasks = {0x05, 0x00, 0x01, 0x01, 0x0E};
struct Row {
  uint32_t id;
  uint16_t harmonic;
};
const Row kRows[5] = {{5, 0}, {6, 0}, {'=', 3}, {'+', 51}, {'0', 2}};

void FillElements(std::vector<uint8_t>& d, size_t at) {
  for (uint32_t r = 0; r < 5; ++r)
    for (uint32_t c = 0; c < 4; ++c)
      ScalingChunk::Element(d, at, r, c, kRows[r].id, kRows[r].harmonic, 1.0f + r + 0.1f * c, -1.0f * c);
}

void ExpectFiveRowTable(const ParameterTable& t) {
  ASSERT_EQ(t.count, 4u);  // the empty row takes no entry
  EXPECT_EQ(t.entries[0].code, 5u);
  EXPECT_EQ(t.entries[0].mask, 0x05);
  EXPECT_FLOAT_EQ(t.entries[0].factor[2], 1.2f);
  EXPECT_FLOAT_EQ(t.entries[0].offset[2], -2.0f);
  EXPECT_EQ(t.entries[0].factor[1], 0.0f);
  EXPECT_EQ(t.entries[1].code, 711u);  // '=' -> 708 + h
  EXPECT_EQ(t.entries[1].word, 3u);
  EXPECT_FLOAT_EQ(t.entries[1].factor[0], 3.0f);
  EXPECT_EQ(t.entries[2].code, static_cast<uint32_t>('+'));  // order 51 keeps its letter
  EXPECT_EQ(t.entries[3].code, 557u);                        // '0' -> 555 + h
  EXPECT_EQ(t.entries[3].mask, 0x0E);
  EXPECT_FLOAT_EQ(t.entries[3].factor[3], 5.3f);
  EXPECT_EQ(CountActiveChannels(t), 2u + 1 + 1 + 3);
}

std::vector<uint8_t> ChunkedScaling(uint32_t rev, uint32_t pixel, uint32_t counterBase) {
  ChunkedAdm adm(rev);
  adm.Add(5, 33);  // a foreign chunk first
  std::vector<uint8_t>& d = adm.Add(21, ScalingChunk::Length(rev));
  PutU32(d, ScalingChunk::kPixel, pixel);
  FillElements(d, ScalingChunk::kTable);
  const uint32_t words = rev >= 15 ? 34 : 30;
  for (uint32_t i = 0; i < words; ++i) PutU32(d, ScalingChunk::kCounters + 4 * i, counterBase + i);
  return adm.Build();
}

}  // namespace

// ---------------------------------------------------------------------------
TEST(AdmChunks, SearchAndBounds) {
  ChunkedAdm adm(16);
  adm.Add(3, 10)[0] = 0x11;
  adm.Add(4, 0);
  adm.Add(3, 2)[0] = 0x22;
  std::vector<uint8_t> img = adm.Build();
  AdmCursor c(img.data(), img.size());
  uint32_t len = 0;
  ASSERT_EQ(c.FindChunk(3, true, &len), ZLV_NO_ERROR);
  EXPECT_EQ(len, 10u);
  EXPECT_EQ(c.pos(), 12u);
  ASSERT_TRUE(c.Skip(10));
  ASSERT_EQ(c.FindChunk(3, false, &len), ZLV_NO_ERROR);  // the next one from here
  EXPECT_EQ(len, 2u);
  EXPECT_EQ(c.FindChunk(9, true, &len), ZLV_SD_CARD_ERROR);

  uint8_t dst[10] = {};
  EXPECT_EQ(c.ReadChunk(3, dst, 10), ZLV_NO_ERROR);
  EXPECT_EQ(dst[0], 0x11);
  EXPECT_EQ(c.ReadChunk(3, dst, 9), ZLV_SD_CARD_ERROR);  // longer than its destination

  // A stated length beyond the end of the file is refused, not skipped over.
  adm.StateLength(4, 0x7FFFFFF0);
  img = adm.Build();
  AdmCursor d(img.data(), img.size());
  EXPECT_EQ(d.FindChunk(3, true, &len), ZLV_NO_ERROR);
  EXPECT_EQ(d.ReadChunk(99, dst, sizeof dst), ZLV_SD_CARD_ERROR);
  EXPECT_FALSE(d.Seek(img.size() + 1));
  EXPECT_TRUE(d.Seek(img.size()));
  EXPECT_FALSE(d.Skip(1));
}

// ---------------------------------------------------------------------------
TEST(ParameterTable, ChunkedFormOfRevision16) {
  const std::vector<uint8_t> img = ChunkedScaling(16, 777, 1);
  ParameterTable t;
  ASSERT_EQ(ReadParameterTable(SetupWithMasks(16, kMasks, 0), img.data(), img.size(), &t), ZLV_NO_ERROR);
  ExpectFiveRowTable(t);
  EXPECT_EQ(t.thirdPixel, 777u);
  EXPECT_EQ(t.eventTotal, 34u * 35 / 2);  // 1 + 2 + ... + 34
}

TEST(ParameterTable, ChunkedFormCountsFifteenCountersBeforeRevision15) {
  const std::vector<uint8_t> img = ChunkedScaling(12, 5, 1);
  ParameterTable t;
  ASSERT_EQ(ReadParameterTable(SetupWithMasks(12, kMasks, 0), img.data(), img.size(), &t), ZLV_NO_ERROR);
  ExpectFiveRowTable(t);
  EXPECT_EQ(t.eventTotal, 30u * 31 / 2);
}

TEST(ParameterTable, FixedFormOfRevision2) {
  FixedAdm adm(2);
  PutU32(adm.bytes, FixedAdm::kScaling, 4242);
  FillElements(adm.bytes, FixedAdm::kScaling + 12);  // the logged rows only, back to back
  for (uint32_t i = 0; i < 30; ++i) PutU32(adm.bytes, FixedAdm::kCounters + 4 * i, 2);
  PutU32(adm.bytes, FixedAdm::kCounters + 120, 1000);  // beyond the counters
  ParameterTable t;
  ASSERT_EQ(ReadParameterTable(SetupWithMasks(2, kMasks, 5), adm.bytes.data(), adm.bytes.size(), &t), ZLV_NO_ERROR);
  ExpectFiveRowTable(t);
  EXPECT_EQ(t.thirdPixel, 4242u);
  EXPECT_EQ(t.eventTotal, 60u);

  // Only the setup's logged rows are read.
  ASSERT_EQ(ReadParameterTable(SetupWithMasks(2, kMasks, 2), adm.bytes.data(), adm.bytes.size(), &t), ZLV_NO_ERROR);
  EXPECT_EQ(t.count, 1u);
}

TEST(ParameterTable, Failures) {
  const DecodedSetup s16 = SetupWithMasks(16, kMasks, 0);
  ParameterTable t;
  std::vector<uint8_t> img = ChunkedScaling(16, 1, 1);
  struct Case {
    std::vector<uint8_t> image;
    DecodedSetup setup;
    ResultCode want;
  };
  std::vector<uint8_t> short21 = img;
  short21.resize(short21.size() - 1);  // the chunk runs past the end
  std::vector<uint8_t> rev17 = img;
  rev17[0] = 17;
  FixedAdm fixed(1);
  std::vector<uint8_t> fixedShort = fixed.bytes;
  fixedShort.resize(FixedAdm::kCounters + 100);
  ChunkedAdm no21(14);
  no21.Add(8, 4);
  const Case cases[] = {
      {short21, s16, ZLV_SD_CARD_ERROR},
      {rev17, s16, ZLV_INCOMPATIBLE_DLL_FORMAT},
      {no21.Build(), s16, ZLV_SD_CARD_ERROR},
      {fixedShort, SetupWithMasks(1, kMasks, 5), ZLV_SD_CARD_ERROR},
      {fixed.bytes, SetupWithMasks(1, kMasks, 151), ZLV_SD_CARD_ERROR},  // more rows than the table holds
      {std::vector<uint8_t>{16, 0}, s16, ZLV_SD_CARD_ERROR},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadParameterTable(c.setup, c.image.data(), c.image.size(), &t), c.want);
}

TEST(ParameterTable, QueryOfAStoreDecodesItsSetupFirst) {
  testlink::StoreTree tree("param_table");
  SetupImage img(16);
  std::vector<uint8_t> cols(150, 0);
  cols[0] = 0x0F;
  ASSERT_TRUE(img.BodyField(5684, cols.data(), 150));
  tree.Put(1, "SETUP.BIN", img.bytes);
  tree.Put(1, "MEAS.ADM", ChunkedScaling(16, 3, 0));
  ParameterTable t;
  ASSERT_EQ(QueryParameterTable(tree.Store(1), 1, &t), ZLV_NO_ERROR);
  EXPECT_EQ(t.count, 1u);
  EXPECT_EQ(CountActiveChannels(t), 4u);
  tree.Put(2, "SETUP.BIN", SetupImage(17).bytes);
  tree.Put(2, "MEAS.ADM", ChunkedScaling(16, 3, 0));
  EXPECT_EQ(QueryParameterTable(tree.Store(2), 2, &t), ZLV_INCOMPATIBLE_SETUP);
  tree.Put(3, "SETUP.BIN", img.bytes);
  EXPECT_EQ(QueryParameterTable(tree.Store(3), 3, &t), ZLV_SD_CARD_ERROR);
}

// ---------------------------------------------------------------------------
namespace {

// Marks set at in-block offsets of the older layout and where the current
// layout must show them.
struct Mark {
  uint32_t type;
  size_t oldAt, newAt;
  uint32_t value;
};
const Mark kMarks[] = {
    {0, 6864, 7248, 7},                                             // record 0 code
    {0, 6868, 7252, 0x00010101},                                    // its channel flags
    {0, 6480, 6480, 0xA5A5A5A5},                                    // first status bitmap word
    {0, 6864 + 8184, 7248 + 8184, 8},                               // record 1 code
    {1, 6864 + 24 * 6148 + 6144, 7248 + 24 * 6148 + 6144, 0xBEEF},  // end of the last record
    {2, 6480 + 32376, 6480 + 32376, 9},                             // the long-term series (record 1 code)
    {3, 6480, 6480, 0x5A5A5A5A},                                    // the 10-second status bitmaps
    {3, 29172, 51864, 12},                                          // the 10-second record code
    {4, 6864, 7248, 13},  // the older layout keeps one record of types 4 and 5
    {5, 6864 + 6144, 7248 + 6144, 14},
    {6, 6864 + 8180, 7248 + 8180, 15},  // and moves the first record of type 6
    {7, 28, 28, 0x11111111},            // first of the 48 bytes
    {7, 76, 76, 21},                    // event counters, first group
    {7, 76 + 14 * 4, 76 + 14 * 4, 22},
    {7, 136, 144, 23},          // second group, two words further on
    {7, 196, 212, 0x33333333},  // the 8 bytes
    {7, 204, 220, 0x44444444},  // the last 32 bytes
};
constexpr uint16_t kEvents = 321;
constexpr size_t kOldEventsAt = 212, kNewEventsAt = 228;

void ExpectMarks(const MonitorDataSet& set, bool withHeaders) {
  for (const Mark& m : kMarks)
    EXPECT_EQ(At<uint32_t>(set.data(), testlink::kNewMonitorPlaces[m.type] + m.newAt), m.value)
        << "type " << m.type << " at " << m.newAt;
  // The current layout's second status area and the space the old layout
  // lacks are zero.
  EXPECT_EQ(At<uint32_t>(set.data(), 6864), 0u);
  EXPECT_EQ(At<uint32_t>(set.data(), testlink::kNewMonitorPlaces[7] + 136), 0u);
  EXPECT_EQ(At<uint32_t>(set.data(), 23616 - 4), 0u);
  EXPECT_EQ(At<uint32_t>(set.data(), 52), withHeaders ? 900u : 0u);
}

}  // namespace

TEST(MonitorRecord, Revision12IsWidenedWordByWord) {
  ChunkedAdm adm(12);
  adm.Add(2, 10);
  for (int t = 7; t >= 0; --t) adm.Add(testlink::kMonitorChunkIds[t], testlink::kOldMonitorSizes[t]);
  for (const Mark& m : kMarks) PutU32(adm.Chunk(testlink::kMonitorChunkIds[m.type]), m.oldAt, m.value);
  PutU32(adm.Chunk(8), 52, 900);  // valid count in the header
  PutU16(adm.Chunk(23), kOldEventsAt, kEvents);
  const std::vector<uint8_t> img = adm.Build();
  MonitorDataSet set;
  ParameterTable t;
  ASSERT_EQ(ReadMonitorRecord(img.data(), img.size(), &set, &t), ZLV_NO_ERROR);
  ExpectMarks(set, true);
  EXPECT_EQ(At<uint16_t>(set.data(), testlink::kNewMonitorPlaces[7] + kNewEventsAt), kEvents);
  EXPECT_EQ(t.eventTotal, kEvents);
  // Records with a code and channels: type 0 record 0 (channels 0..2).
  ASSERT_GE(t.count, 1u);
  EXPECT_EQ(t.entries[0].code, 7u);
  EXPECT_EQ(t.entries[0].mask, 0x07);
}

TEST(MonitorRecord, Revision2FromFixedPlaces) {
  FixedAdm adm(2);
  for (const Mark& m : kMarks) PutU32(adm.bytes, FixedAdm::kPlace[m.type] + m.oldAt, m.value);
  PutU32(adm.bytes, FixedAdm::kPlace[0] + 52, 900);  // not among the 24 header bytes these revisions carry
  PutU16(adm.bytes, FixedAdm::kPlace[7] + kOldEventsAt, kEvents);
  MonitorDataSet set;
  ParameterTable t;
  ASSERT_EQ(ReadMonitorRecord(adm.bytes.data(), adm.bytes.size(), &set, &t), ZLV_NO_ERROR);
  ExpectMarks(set, false);
  EXPECT_EQ(t.eventTotal, kEvents);

  std::vector<uint8_t> cut = adm.bytes;
  cut.resize(cut.size() - 1);
  EXPECT_EQ(ReadMonitorRecord(cut.data(), cut.size(), &set, &t), ZLV_SD_CARD_ERROR);
}

TEST(MonitorRecord, Revision16ChunksLandInPlace) {
  ChunkedAdm adm(16);
  for (uint32_t t = 0; t < 8; ++t) {
    std::vector<uint8_t>& d = adm.Add(testlink::kMonitorChunkIds[t], testlink::kNewMonitorSizes[t]);
    PutU32(d, 100, 1000 + t);
  }
  PutU16(adm.Chunk(23), kNewEventsAt, 0);
  const std::vector<uint8_t> img = adm.Build();
  MonitorDataSet set;
  ParameterTable t;
  ASSERT_EQ(ReadMonitorRecord(img.data(), img.size(), &set, &t), ZLV_NO_ERROR);
  for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(At<uint32_t>(set.data(), testlink::kNewMonitorPlaces[k] + 100), 1000 + k);
  EXPECT_EQ(t.eventTotal, 0u);
  EXPECT_EQ(t.count, 0u);
}

// A chunk longer than the place it lands in is refused before anything is
// copied (the run under AddressSanitizer shows no write past the record).
TEST(MonitorRecord, OversizeChunkIsRefused) {
  for (uint32_t rev : {12u, 16u}) {
    for (uint32_t type : {0u, 3u, 7u}) {
      ChunkedAdm adm(rev);
      for (uint32_t t = 0; t < 8; ++t)
        adm.Add(testlink::kMonitorChunkIds[t],
                (rev == 16 ? testlink::kNewMonitorSizes[t] : testlink::kOldMonitorSizes[t]) + (t == type ? 64 : 0));
      const std::vector<uint8_t> img = adm.Build();
      MonitorDataSet set;
      EXPECT_EQ(ReadMonitorRecord(img.data(), img.size(), &set, nullptr), ZLV_SD_CARD_ERROR) << rev << " type " << type;
    }
  }
  const uint8_t rev20[4] = {20, 0, 0, 0};
  MonitorDataSet set;
  EXPECT_EQ(ReadMonitorRecord(rev20, 4, &set, nullptr), ZLV_INCOMPATIBLE_DLL_FORMAT);
}

// ---------------------------------------------------------------------------
TEST(EventSettings, BlockOfChunk2ByRevision) {
  struct Case {
    uint32_t rev;
    size_t at;
  } cases[] = {{11, 18816}, {12, 18816}, {13, 19056}, {14, 19056}, {15, 19072}, {16, 19236}};
  for (const Case& c : cases) {
    ChunkedAdm adm(c.rev);
    std::vector<uint8_t>& d = adm.Add(2, c.at + 128 + 8);
    for (size_t i = 0; i < 128; ++i) d[c.at + i] = static_cast<uint8_t>(i + 1);
    d[c.at - 1] = 0xEE;
    d[c.at + 128] = 0xEE;
    const std::vector<uint8_t> img = adm.Build();
    uint8_t block[128];
    ASSERT_EQ(ReadEventSettings(img.data(), img.size(), block), ZLV_NO_ERROR) << c.rev;
    for (size_t i = 0; i < 128; ++i) ASSERT_EQ(block[i], i + 1) << c.rev;
  }
  uint8_t block[128];
  FixedAdm fixed(2);
  std::memset(block, 0xEE, sizeof block);
  EXPECT_EQ(ReadEventSettings(fixed.bytes.data(), fixed.bytes.size(), block), ZLV_NO_ERROR);
  for (uint8_t b : block) ASSERT_EQ(b, 0);

  ChunkedAdm none(16);
  none.Add(8, 4);
  std::vector<uint8_t> img = none.Build();
  EXPECT_EQ(ReadEventSettings(img.data(), img.size(), block), ZLV_SD_CARD_ERROR);
  ChunkedAdm huge(16);
  huge.Add(2, 19428 + 1);
  img = huge.Build();
  EXPECT_EQ(ReadEventSettings(img.data(), img.size(), block), ZLV_SD_CARD_ERROR);
}

// A zero-filled MEAS.ADM gave the power wave and the event details a settings
// block of zeros (every scaling factor 0) with code 0. A file of no known
// revision has no settings block to give.
TEST(EventSettings, ZeroFilledAdministrationFileIsAnErrorNotZeroScaling) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    ResultCode rc;
  } cases[] = {
      {"zero-filled", std::vector<uint8_t>(30000, 0), ZLV_SD_CARD_ERROR},
      {"a newer revision", ChunkedAdm(17).Build(), ZLV_INCOMPATIBLE_DLL_FORMAT},
  };
  for (const Case& c : cases) {
    uint8_t block[128];
    EXPECT_EQ(ReadEventSettings(c.file.data(), c.file.size(), block), c.rc) << c.what;
  }
}

// A MEAS.ADM with a zero-filled or erased tail (its size kept) gave the
// settings block the blank bytes of a chunk the tail cut into with code 0,
// and a chunk after the tail as "Unspecified error". A file of chunks that
// meets a blank chunk header is damaged as a whole: every reader of it tells
// the damaged file, also of a chunk whole before the tail; the same file
// without the tail reads.
TEST(AdministrationFile, EveryReaderOfAChunkFileThatRunsIntoABlankTailSaysItIsDamaged) {
  constexpr size_t kSettings = 19236;  // the block's place in chunk 2 of revision 16
  ChunkedAdm whole(16);
  std::vector<uint8_t>& header = whole.Add(2, kSettings + 128 + 8);
  for (size_t i = 0; i < 128; ++i) header[kSettings + i] = static_cast<uint8_t>(i + 1);
  whole.Add(21, ScalingChunk::Length(16));
  const std::vector<uint8_t> image = whole.Build();
  const struct {
    const char* what;
    size_t from;  // the tail's start; 0: no tail
    uint8_t blank;
  } cases[] = {
      {"zeros from inside the settings block", 4 + 8 + kSettings + 64, 0x00},
      {"erased from inside the settings block", 4 + 8 + kSettings + 64, 0xFF},
      {"zeros after the settings chunk", 4 + 8 + kSettings + 128 + 8, 0x00},
      {"erased after the settings chunk", 4 + 8 + kSettings + 128 + 8, 0xFF},
  };
  const DecodedSetup setup = SetupWithMasks(16, kMasks, 5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> img = image;
    ASSERT_LT(c.from, img.size());
    std::fill(img.begin() + static_cast<long>(c.from), img.end(), c.blank);
    uint8_t block[128];
    EXPECT_EQ(ReadEventSettings(img.data(), img.size(), block), ZLV_ADMIN_DAMAGED);
    for (uint8_t b : block) ASSERT_EQ(b, 0) << "no settings of the blank bytes";
    ParameterTable table;
    EXPECT_EQ(ReadParameterTable(setup, img.data(), img.size(), &table), ZLV_ADMIN_DAMAGED);
    MonitorDataSet record;
    EXPECT_EQ(ReadMonitorRecord(img.data(), img.size(), &record, nullptr), ZLV_ADMIN_DAMAGED);
    ReportInputs inputs;
    EXPECT_EQ(ReadReportInputs(img.data(), img.size(), &inputs), ZLV_ADMIN_DAMAGED);
  }
  uint8_t block[128];
  ASSERT_EQ(ReadEventSettings(image.data(), image.size(), block), ZLV_NO_ERROR);
  EXPECT_EQ(block[127], 128);
  ParameterTable table;
  EXPECT_EQ(ReadParameterTable(setup, image.data(), image.size(), &table), ZLV_NO_ERROR);
}

// ---------------------------------------------------------------------------
namespace {

std::vector<uint8_t>& AddWithHead(ChunkedAdm& adm, uint32_t id, size_t area, uint8_t seed) {
  std::vector<uint8_t>& d = adm.Add(id, 28 + area);
  for (size_t i = 0; i < area; ++i) d[28 + i] = static_cast<uint8_t>(seed + i % 7);
  return d;
}

}  // namespace

TEST(ReportInputs, Revision16FillsEveryArea) {
  ChunkedAdm adm(16);
  std::vector<uint8_t>& h = adm.Add(2, 19428);
  h[0] = 0x42;
  h[19427] = 0x43;
  AddWithHead(adm, 8, 23588, 10);
  AddWithHead(adm, 12, 172856, 20);
  AddWithHead(adm, 9, 160920, 30);
  AddWithHead(adm, 13, 11372, 40);
  AddWithHead(adm, 19, 2388, 50);
  const std::vector<uint8_t> img = adm.Build();
  ReportInputs in;
  ASSERT_EQ(ReadReportInputs(img.data(), img.size(), &in), ZLV_NO_ERROR);
  EXPECT_EQ(in.a[24], 0x42);
  EXPECT_EQ(in.a[19451], 0x43);
  EXPECT_EQ(in.a[23], 0);
  EXPECT_EQ(in.b[0], 10);
  EXPECT_EQ(in.b[23587], 10 + 23587 % 7);
  EXPECT_EQ(in.c[0], 20);
  EXPECT_EQ(in.d[1], 31);
  EXPECT_EQ(in.e[2], 42);
  EXPECT_EQ(in.f[2387], 50 + 2387 % 7);
}

TEST(ReportInputs, Revision12WidensHeaderAndSplitsAreaB) {
  ChunkedAdm adm(12);
  std::vector<uint8_t>& h = adm.Add(2, 1452 + 17516 - 24);
  auto mark = [&](size_t headerAt, uint8_t v) { h.at(headerAt - 24) = v; };  // header offset = chunk offset + 24
  mark(1415, 1);
  mark(1416, 2);
  mark(1451, 3);
  mark(1452, 4);
  mark(1556, 5);
  mark(1624, 6);
  mark(1632 + 128 * 23 + 16 * 7, 7);
  mark(1452 + 17516 - 1, 8);
  std::vector<uint8_t>& b = AddWithHead(adm, 8, 23204, 60);
  b[28 + 6835] = 0xB1;
  b[28 + 6836] = 0xB2;
  AddWithHead(adm, 19, 2292, 70);
  const std::vector<uint8_t> img = adm.Build();
  ReportInputs in;
  ASSERT_EQ(ReadReportInputs(img.data(), img.size(), &in), ZLV_NO_ERROR);
  EXPECT_EQ(in.a[1415], 1);
  for (size_t i = 1416; i < 1464; ++i) ASSERT_EQ(in.a[i], 0) << i;
  EXPECT_EQ(in.a[1464], 2);
  EXPECT_EQ(in.a[1499], 3);
  for (size_t i = 1500; i < 1616; ++i) ASSERT_EQ(in.a[i], 0) << i;
  EXPECT_EQ(in.a[1616 + 17516 - 1], 8);
  EXPECT_EQ(in.a[1960], 5);                      // re-copied from 1556
  EXPECT_EQ(in.a[2028], 6);                      // re-copied from 1624
  EXPECT_EQ(in.a[2036 + 128 * 23 + 16 * 7], 7);  // the last row and column
  EXPECT_EQ(in.b[6835], 0xB1);
  for (size_t i = 6836; i < 7220; ++i) ASSERT_EQ(in.b[i], 0) << i;
  EXPECT_EQ(in.b[7220], 0xB2);
  for (uint8_t x : in.c) ASSERT_EQ(x, 0);
  for (uint8_t x : in.f) ASSERT_EQ(x, 0);
}

TEST(ReportInputs, Failures) {
  ReportInputs in;
  FixedAdm fixed(1);
  EXPECT_EQ(ReadReportInputs(fixed.bytes.data(), fixed.bytes.size(), &in), ZLV_NOT_SUPPORTED);
  const uint8_t rev3[4] = {3, 0, 0, 0};
  EXPECT_EQ(ReadReportInputs(rev3, 4, &in), ZLV_INCOMPATIBLE_DLL_FORMAT);
  ChunkedAdm adm(16);
  adm.Add(2, 100);
  AddWithHead(adm, 8, 23587, 1);  // one byte short
  std::vector<uint8_t> img = adm.Build();
  EXPECT_EQ(ReadReportInputs(img.data(), img.size(), &in), ZLV_SD_CARD_ERROR);
  ChunkedAdm big(15);
  big.Add(2, 19429);  // longer than the header area
  img = big.Build();
  EXPECT_EQ(ReadReportInputs(img.data(), img.size(), &in), ZLV_SD_CARD_ERROR);
}

// ---------------------------------------------------------------------------
TEST(AccuracyTexts, ByModelVariant) {
  struct Case {
    uint32_t variant;
    const char* first;
    const char* fifth;
    const char* last;
  } cases[] = {{1, "0.5%", "0.1%", "0.02%"},
               {2, "0.1%", "0.1%", "0.002%"},
               {3, "0.1%", "0.1%", "0.002%"},
               {0, "", "0.1%", ""},
               {7, "", "0.1%", ""}};
  std::vector<uint8_t> model(2000, 0xCC);
  for (const Case& c : cases) {
    ASSERT_TRUE(SetAccuracyTexts(model.data(), model.size(), c.variant));
    EXPECT_STREQ(reinterpret_cast<const char*>(model.data() + 480), c.first);
    EXPECT_STREQ(reinterpret_cast<const char*>(model.data() + 800), c.fifth);
    EXPECT_STREQ(reinterpret_cast<const char*>(model.data() + 1360), c.last);
    EXPECT_STREQ(reinterpret_cast<const char*>(model.data() + 640), c.variant >= 1 && c.variant <= 3 ? "2.5%" : "");
    EXPECT_EQ(model[1439], 0);
    EXPECT_EQ(model[1440], 0xCC);
    EXPECT_EQ(model[479], 0xCC);
  }
  EXPECT_FALSE(SetAccuracyTexts(model.data(), 1439, 1));
}
