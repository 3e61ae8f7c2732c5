// The event list, event detail and power wave over synthetic store folders,
// read back by the independent result-file reader.
#include "lib/link/store/event_files.h"

#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>

#include "tests/link/support/event_file_reader.h"
#include "tests/link/support/event_store_builder.h"
#include "tests/link/support/temp_folder.h"

namespace zelvo {
namespace {

using testlink::EventStoreBuilder;
using testlink::StoredCycle;
using testlink::StoredEvent;
using testlink::StoredWave;

// Builds small synthetic store folders on disk, runs the event list, event detail and power wave
// queries over them, and checks the parsed result files field by field. A fixture holds the
// builder, the folder access and the query context; each test rewrites the store files it cares
// about and then calls a helper that queries into a fresh file. Expected numbers are worked out by
// hand from the synthetic times, so a change to the record spacing in the run builders shifts
// them. Pure functions such as word conversion, index selection, window end and merging are tested
// without a store.
constexpr uint32_t kStore = 7;

// Each byte differs from the others and none is zero (byte 5 is 0x85, byte 127 is 0xFF), so a
// shifted or zero-filled settings block shows up in a single comparison.
std::vector<uint8_t> Settings() {
  std::vector<uint8_t> s(128);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<uint8_t>(0x80 + i);
  return s;
}

// Type t in bits 1..5.
constexpr uint32_t Type(uint32_t t) { return t << 1; }

// The context holds a plain pointer to the folder access, which the fixture owns, so the access
// has to live as long as queries run. Tests may rewrite files between queries, because each query
// gets its own result file.
class EventFiles : public testing::Test {
 protected:
  void SetUp() override {
    root = test::MakeTempFolder("events");
    store = std::make_unique<EventStoreBuilder>(root, kStore);
    // The arguments are revision, frequency code, application mode and duration code. Later calls
    // replace this default where a test needs another kind of store.
    store->Setup(16, 0, 4, 5);
    store->Admin(16, {3}, 0, Settings());
    access = std::make_unique<LocalStoreFolder>(store->dataFolder());
    ctx.store = access.get();
    ctx.storeId = kStore;
    ctx.pausePerEvent = false;
  }

  // Runs a query into a fresh result file and gives its bytes.
  template <typename Fn>
  std::vector<uint8_t> Run(Fn query, ResultCode expect = ZLV_NO_ERROR) {
    // The running number keeps a second query in the same test from overwriting the first result.
    std::string path = root + "/result-" + std::to_string(++runs);
    std::FILE* f = std::fopen(path.c_str(), "w+b");
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(query(f), expect);
    // Closing comes before reading back, as buffered bytes may not have reached the file until
    // then.
    std::fclose(f);
    return testlink::ReadAll(path);
  }
  std::vector<uint8_t> List(ResultCode expect = ZLV_NO_ERROR) {
    return Run([&](std::FILE* f) { return QueryEventList(f, ctx); }, expect);
  }
  std::vector<uint8_t> Detail(uint64_t start, uint32_t count, uint8_t flag, ResultCode expect = ZLV_NO_ERROR) {
    return Run([&](std::FILE* f) { return QueryEventDetail(f, ctx, start, count, flag); }, expect);
  }
  std::vector<uint8_t> Wave(uint64_t start, uint64_t end, ResultCode expect = ZLV_NO_ERROR) {
    return Run([&](std::FILE* f) { return QueryPowerWave(f, ctx, start, end); }, expect);
  }

  std::string root;
  std::unique_ptr<EventStoreBuilder> store;
  std::unique_ptr<LocalStoreFolder> access;
  EventQueryContext ctx;
  int runs = 0;
};

// ------------------------------------------------------------------ event words

TEST(EventWord, OldLayoutBitMap) {
  struct Case {
    int old_bit;
    int new_bit;  // -1: dropped
  };
  const Case cases[] = {
      {0, 0},   {1, 1},   {2, 2},   {3, 3},   {4, 4},   {5, 6},   {6, 7},   {7, 8},   {8, 9},   {9, 10},  {10, 11},
      {11, 12}, {12, 13}, {13, 14}, {14, 15}, {15, 16}, {16, 17}, {17, 18}, {18, -1}, {19, -1}, {24, -1}, {31, -1},
  };
  for (const Case& c : cases) {
    uint32_t expect = c.new_bit < 0 ? 0u : 1u << c.new_bit;
    EXPECT_EQ(ConvertOldEventWord(1u << c.old_bit), expect) << "old bit " << c.old_bit;
  }
  // With all old bits set, the result is bits 0 to 18 without bit 5, that is 0x7FFDF. This also
  // proves that the dropped high bits do not leak into the others.
  EXPECT_EQ(ConvertOldEventWord(0xFFFFFFFFu), 0x7FFFFu & ~0x20u);
}

TEST(EventWord, OldRevisionsOnly) {
  for (uint32_t rev : {1u, 2u, 11u, 12u, 13u, 14u}) EXPECT_TRUE(HasOldEventWord(rev)) << rev;
  // 3 and 10 are lower than 14 and still not old, so the check cannot be a plain comparison with a
  // limit.
  for (uint32_t rev : {15u, 16u, 3u, 10u}) EXPECT_FALSE(HasOldEventWord(rev)) << rev;
}

// ------------------------------------------------------------------ selection

TEST(EventIndex, SelectsTheWindowAndCountsPairs) {
  testlink::Bytes b;
  b.u32(16);
  const uint32_t entries[][2] = {{0, 90}, {0, 100}, {0, 110}, {1, 120}, {1, 130}, {2, 200}, {2, 90}};
  for (const auto& e : entries) b.u32(e[0]).u32(e[1]).u16(0).u8('0').u8(0);
  b.u32(65535).zeros(8);
  std::vector<EventFilePair> pairs;
  // The window is in milliseconds and the entries in seconds: 90 lies before 100000, while 100,
  // 110, 120 and 130 fall inside, the last as 130000 against an end of 130999.
  ASSERT_EQ(SelectFromEventIndex(b.b.data(), b.b.size(), 100000, 1, 130999, &pairs), ZLV_NO_ERROR);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].fileNumber, 0u);
  EXPECT_EQ(pairs[0].events, 2u);
  EXPECT_EQ(pairs[1].fileNumber, 1u);
  EXPECT_EQ(pairs[1].events, 2u);  // second 200 ends the selection; the later 90 is not taken

  // All zeros set no window, so every file is selected and the early 90 of file 2 counts as well.
  // The vector still holds two pairs from the call before; a size of 3 and not 5 shows that the
  // contents are replaced.
  ASSERT_EQ(SelectFromEventIndex(b.b.data(), b.b.size(), 0, 0, 0, &pairs), ZLV_NO_ERROR);
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[2].events, 2u);
}

TEST(EventIndex, RefusesFileNumbersBeyondTheTableAndUnknownRevisions) {
  testlink::Bytes b;
  b.u32(16).u32(50000).u32(1).u16(0).u8('0').u8(0);
  std::vector<EventFilePair> pairs;
  EXPECT_EQ(SelectFromEventIndex(b.b.data(), b.b.size(), 0, 0, 0, &pairs), ZLV_SD_CARD_ERROR);
  // The file number 50000 is still in the table, so getting the format error shows that the
  // revision is judged before the entries.
  b.put32(0, 7);
  EXPECT_EQ(SelectFromEventIndex(b.b.data(), b.b.size(), 0, 0, 0, &pairs), ZLV_INCOMPATIBLE_DLL_FORMAT);
  // Three bytes cannot hold the revision word; the length is checked first, hence the card error
  // and not the format error.
  EXPECT_EQ(SelectFromEventIndex(b.b.data(), 3, 0, 0, 0, &pairs), ZLV_SD_CARD_ERROR);
}

TEST(EventIndex, WindowEndByApplicationMode) {
  auto setup = [](int32_t mode, uint32_t duration) {
    EventSetup s;
    s.applicationMode = mode;
    s.durationCode = duration;
    return s;
  };
  // The count of 7 has no effect for a logger; the window is one hour regardless.
  EXPECT_EQ(EventWindowEnd(1000, 7, setup(15, 0)), 1000u + 3600000u);   // logger: one hour
  EXPECT_EQ(EventWindowEnd(1000, 150, setup(4, 0)), 1000u + 1800000u);  // 150 of 300 parts of an hour
  // One part is 3600000 / 300 = 12000 ms.
  EXPECT_EQ(EventWindowEnd(1000, 1, setup(4, 0)), 1000u + 12000u);
  // With this mode and duration code the window has no length: its end is its start.
  EXPECT_EQ(EventWindowEnd(1000, 1, setup(1, 99)), 1000u);
}

// ------------------------------------------------------------------ event list

TEST_F(EventFiles, EventTotalZeroGivesEmptyFilesAndSuccess) {
  store->Admin(16, {0, 0}, 0, Settings());
  store->Index({{0, 100, 0}});
  store->Bin(0, 16, {{0, 100, 0, 101, 0, 0}});
  EXPECT_TRUE(List().empty());
  EXPECT_TRUE(Detail(100000, 1, 0).empty());
}

// In application mode 1 the total comes from the separate monitor count, the third argument of
// Admin. The counters are ignored both when they say more and when they say less than it.
TEST_F(EventFiles, MonitorStoreTakesTheMonitorEventCount) {
  store->Setup(16, 0, 1, 7);
  store->Admin(16, {5, 5}, 0, Settings());  // counters say 10, the monitor block 0
  store->Index({{0, 100, 0}});
  store->Bin(0, 16, {{0, 100, 0, 101, 0, 0}});
  EXPECT_TRUE(List().empty());
  store->Admin(16, {0}, 1, Settings());
  EXPECT_EQ(testlink::ReadEventList(List()).count, 1);
}

// Records merge when start second, start millisecond and type agree. The merged event keeps the
// place of the first record and takes end and level from the later one: 105500 - 100250 = 5250 ms.
// The index has three entries and the file four records, yet all four are considered, so the index
// entries do not limit how many records are read.
TEST_F(EventFiles, TwoRecordsOfOneEventMergeWithTheLaterEnd) {
  store->Index({{0, 100, 0}, {0, 100, 0}, {0, 200, 0}});
  store->Bin(0, 16,
             {{Type(4), 100, 250, 101, 0, 0x11},
              {Type(4), 100, 250, 105, 500, 0x22},
              {Type(6), 100, 250, 102, 0, 0x33},        // another type stays apart
              {Type(4) | 1, 100, 250, 109, 0, 0x44}});  // a secondary event is never merged
  auto l = testlink::ReadEventList(List());
  ASSERT_EQ(l.count, 3);
  ASSERT_EQ(l.events.size(), 3u);
  EXPECT_EQ(l.events[0].start, 100250u);
  EXPECT_EQ(l.events[0].duration, 105500u - 100250u);
  EXPECT_EQ(l.events[0].level, 0x22u);
  EXPECT_EQ(l.events[1].word, Type(6));
  EXPECT_EQ(l.events[2].word, Type(4) | 1);
  EXPECT_EQ(l.end.count, 3u);
  EXPECT_EQ(l.end.crc, l.end.computed);
}

// A start time of zero marks a record that was never written. Both the count at the head and the
// one at the end must leave such records out.
TEST_F(EventFiles, EventListDropsNeverWrittenEventsBeforeCounting) {
  store->Index({{0, 100, 0}});
  store->Bin(0, 16, {{Type(4), 100, 0, 101, 0, 1}, {Type(4), 0, 0, 0, 0, 0}, {Type(5), 0, 0, 0, 0, 0}});
  auto l = testlink::ReadEventList(List());
  EXPECT_EQ(l.count, 1);
  EXPECT_EQ(l.events.size(), 1u);
  EXPECT_EQ(l.end.count, 1u);
}

TEST_F(EventFiles, EventDurationIsTheWholeDifferenceAndNeverNegative) {
  store->Index({{0, 100, 0}});
  store->Bin(0, 16,
             {{Type(4), 100, 0, 100 + 50 * 86400, 50, 1},  // beyond 32 bits of milliseconds
              {Type(5), 200, 500, 199, 0, 2}});            // end before start
  auto l = testlink::ReadEventList(List());
  ASSERT_EQ(l.events.size(), 2u);
  // This is 4320000050 ms, above the 4294967295 that 32 bits can hold, so the subtraction and the
  // stored field both need 64 bits.
  EXPECT_EQ(l.events[0].duration, 50ull * 86400000 + 50);
  EXPECT_EQ(l.events[1].duration, 0u);
}

TEST_F(EventFiles, EventListOpensTheFileNumbersTheIndexNames) {
  // Files 1 and 3, none numbered 0: the pair index would find nothing.
  store->Index({{1, 100, 0}, {3, 300, 0}});
  store->Bin(1, 16, {{Type(4), 100, 0, 101, 0, 1}});
  store->Bin(3, 16, {{Type(7), 300, 0, 301, 0, 3}});
  auto l = testlink::ReadEventList(List());
  ASSERT_EQ(l.events.size(), 2u);
  EXPECT_EQ(l.events[0].start, 100000u);
  EXPECT_EQ(l.events[1].start, 300000u);
  // The detail finds them too.
  auto d = testlink::ReadEventDetail(Detail(100000, 300, 0));
  // A count of 300 in mode 4 covers a full hour, up to 3700000 ms, so the event at second 300 in
  // file 3 is inside the window too.
  EXPECT_EQ(d.events.size(), 2u);
}

TEST_F(EventFiles, EventListConvertsOldEventWords) {
  store->Index({{0, 100, 0}});
  store->Bin(0, 14, {{0x61, 100, 0, 101, 0, 1}});  // bit 0, type bits, phase bits 5-6
  auto l = testlink::ReadEventList(List());
  ASSERT_EQ(l.events.size(), 1u);
  // 0x61 has bits 0, 5 and 6 set; bit 0 stays and the other two move to 6 and 7, giving 0x01 +
  // 0x40 + 0x80 = 0xC1.
  EXPECT_EQ(l.events[0].word, 0xC1u);
}

TEST_F(EventFiles, EventTotalOfAnOldStoreWithoutLoggedRows) {
  // An events-only measurement logs no parameter rows: its counters still count.
  store->Setup(1, 0, 4, 5);
  testlink::Bytes setup;
  setup.b = testlink::ReadAll(store->storeFolder() + "/SETUP.BIN");
  // The patch has to follow Setup, which writes the file anew. It clears a 16-bit field at offset
  // 188; the total must still be the sum of the counters, 1 + 1.
  setup.put16(48 + 16 + 124, 0);
  EventStoreBuilder::Write(store->storeFolder() + "/SETUP.BIN", setup.b);
  store->Admin(1, {1, 1}, 0, {});
  EventSetup s;
  ASSERT_EQ(ReadEventSetup(store->storeFolder() + "/SETUP.BIN", &s), ZLV_NO_ERROR);
  uint32_t total = 0;
  EXPECT_EQ(ReadEventTotal(store->storeFolder() + "/MEAS.ADM", s, &total), ZLV_NO_ERROR);
  EXPECT_EQ(total, 2u);
}

TEST_F(EventFiles, EventListErrors) {
  store->Index({{0, 100, 0}});
  List(ZLV_SD_CARD_ERROR);  // the index names file 0, which is missing
  store->Bin(0, 9, {{Type(4), 100, 0, 101, 0, 1}});
  List(ZLV_INCOMPATIBLE_DLL_FORMAT);
  ctx.storeId = 8;
  List(ZLV_INVALID_ID);
  // A total already known to the context does not hide the missing store: the query still reports
  // the invalid id.
  ctx.eventTotal = 2;  // the total from the last administration read
  List(ZLV_INVALID_ID);
}

// A merge written the plain quadratic way, as the reference.
std::vector<InstrumentEventRecord> QuadraticMerge(std::vector<InstrumentEventRecord> ev) {
  size_t absorbed = 0;
  std::vector<bool> gone(ev.size());
  for (size_t i = 0; i < ev.size(); ++i) {
    // Skips secondary events and also absorbed records, since absorbing sets this same bit. That
    // is why a record before i can never match here: it would have absorbed i already.
    if (ev[i].status & 1) continue;
    for (size_t j = 0; j < ev.size(); ++j) {
      if (j == i || (ev[j].status & 1)) continue;
      if (ev[j].startSeconds == ev[i].startSeconds && ev[j].startMs == ev[i].startMs &&
          ((ev[j].status >> 1) & 31) == ((ev[i].status >> 1) & 31)) {
        ev[i].endSeconds = ev[j].endSeconds;
        ev[i].endMs = ev[j].endMs;
        ev[i].levelBits = ev[j].levelBits;
        ev[j].startSeconds = ev[j].startMs = ev[j].levelBits = 0;
        ev[j].status |= 1;
        // Kept apart from the status bit, because genuine secondary events carry that bit as well
        // and must stay in the output.
        gone[j] = true;
        ++absorbed;
      }
    }
  }
  std::vector<InstrumentEventRecord> out;
  for (size_t i = 0; i < ev.size(); ++i)
    if (!gone[i]) out.push_back(ev[i]);
  // Would fail if a record had been absorbed twice.
  EXPECT_EQ(out.size(), ev.size() - absorbed);
  return out;
}

// Order matters as well as content, since the results are compared index by index. The fixed seed
// makes a failing round repeatable.
TEST(EventMerge, HashMergeEqualsTheQuadraticMerge) {
  std::mt19937 rng(15);
  for (int round = 0; round < 200; ++round) {
    std::vector<InstrumentEventRecord> ev(rng() % 40);
    for (auto& e : ev) {
      // Four types, three seconds and two milliseconds give only 24 keys for up to 39 records, so
      // repeats are frequent. About one record in five is secondary.
      e.status = (rng() % 4) << 1 | (rng() % 5 == 0 ? 1 : 0);
      // Starts at 1, so no record has the zero start of a never-written one.
      e.startSeconds = 1 + rng() % 3;
      e.startMs = rng() % 2;
      e.endSeconds = rng();
      e.endMs = rng() % 1000;
      e.levelBits = rng();
    }
    auto fast = MergeEventRecords(ev);
    auto slow = QuadraticMerge(ev);
    ASSERT_EQ(fast.size(), slow.size()) << "round " << round;
    for (size_t i = 0; i < fast.size(); ++i) {
      EXPECT_EQ(fast[i].startSeconds, slow[i].startSeconds);
      EXPECT_EQ(fast[i].endSeconds, slow[i].endSeconds);
      EXPECT_EQ(fast[i].endMs, slow[i].endMs);
      EXPECT_EQ(fast[i].levelBits, slow[i].levelBits);
      EXPECT_EQ(fast[i].status, slow[i].status);
    }
  }
}

// ------------------------------------------------------------------ event detail

// Waveform records every 100 ms from second 1000, long form.
std::vector<StoredWave> WaveRun(int n, bool longForm) {
  std::vector<StoredWave> w(n);
  for (int k = 0; k < n; ++k) {
    uint64_t t = 1000000 + 100 * k;
    w[k].first = 0xA0 + k;
    w[k].s = static_cast<uint32_t>(t / 1000);
    w[k].ms = static_cast<uint16_t>(t % 1000);
    if (longForm) {
      w[k].startS = w[k].s, w[k].startMs = w[k].ms;
      uint64_t e = t + 150;
      w[k].end_s = static_cast<uint32_t>(e / 1000), w[k].endMs = static_cast<uint16_t>(e % 1000);
    }
    // The value names its record and channel and is the same for all samples of a channel: record
    // 5, channel 7 gives 87.
    w[k].sample = [k](uint32_t c, uint32_t i) { return static_cast<uint16_t>(k * 16 + c + (i << 4) * 0); };
  }
  return w;
}

// Half-cycle records 10 ms apart. Within a record the values span 0 to 31 above k x 100, so a
// value tells its record, group and word.
std::vector<StoredCycle> CycleRun(int n) {
  std::vector<StoredCycle> c(n);
  for (int k = 0; k < n; ++k) {
    uint64_t t = 1000000 + 10 * k;
    c[k].s = static_cast<uint32_t>(t / 1000);
    c[k].ms = static_cast<uint32_t>(t % 1000);
    for (int g = 0; g < 8; ++g)
      for (int w = 0; w < 4; ++w) c[k].w[g][w] = static_cast<uint16_t>(k * 100 + g * 4 + w);
  }
  return c;
}

TEST_F(EventFiles, DetailWritesWaveformFromTwoRecordsBeforeAndHalfCyclesFrom150Before) {
  store->Admin(16, {1}, 0, Settings());
  store->Index({{0, 1000, 0}});
  // The start coincides with half-cycle record 45 exactly; the first record after it is 46, so
  // "after" is strict.
  store->Bin(0, 16, {{Type(4), 1000, 450, 1001, 0, 7}});
  store->Wav(0, 16, true, WaveRun(12, true));
  store->Cyc(0, 16, CycleRun(400));
  auto d = testlink::ReadEventDetail(Detail(1000000, 300, 0));
  EXPECT_EQ(d.header[0], 1);
  EXPECT_EQ(d.header[1], 750);
  EXPECT_EQ(d.header[2], 5);
  EXPECT_EQ(d.header[3], 300);
  EXPECT_EQ(d.settings[5], 0x85);
  EXPECT_EQ(d.endA.count, 4u);
  EXPECT_EQ(d.endA.crc, d.endA.computed);
  ASSERT_EQ(d.events.size(), 1u);
  const auto& e = d.events[0];
  // The first record after 1000.450 s is record 5 (1000.500): blocks from record 3.
  ASSERT_EQ(e.samples.size(), 5u * 8 * 750);
  EXPECT_EQ(e.samples[0].value, 3 * 16 + 0);
  EXPECT_EQ(e.samples[750].value, 3 * 16 + 1);  // the next channel
  EXPECT_EQ(e.samples[8 * 750].value, 4 * 16);  // the next block
  // Newer files: start + (end - start) x i / 750, rounded.
  EXPECT_EQ(e.samples[0].time, 1000300u);
  EXPECT_EQ(e.samples[1].time, 1000300u);    // 0.2 ms
  EXPECT_EQ(e.samples[3].time, 1000301u);    // 0.6 ms
  EXPECT_EQ(e.samples[749].time, 1000450u);  // 149.8 ms
  // Half-cycles: first after 1000.450 is record 46: from record 0 (not before the first), 300 records.
  ASSERT_EQ(e.cycles.size(), 300u * 8);
  EXPECT_EQ(e.cycles[0].time, 1000000u);
  EXPECT_EQ(e.cycles[0].v[0], 3);  // w3, w0, w1, w2
  EXPECT_EQ(e.cycles[0].v[1], 0);
  EXPECT_EQ(e.cycles[0].v[2], 1);
  EXPECT_EQ(e.cycles[0].v[3], 2);
  EXPECT_EQ(e.cycles[8].time, 1000010u);
  EXPECT_EQ(d.endB.count, d.itemsB);
  EXPECT_EQ(d.endB.crc, d.endB.computed);
}

// Here enough records lie before the event for the full lead of 150. The last of the 300 is record
// 450, at 1004500 ms.
TEST_F(EventFiles, DetailHalfCyclesStart150RecordsBefore) {
  store->Admin(16, {1}, 0, Settings());
  store->Index({{0, 1003, 0}});
  store->Bin(0, 16, {{Type(4), 1003, 5, 1004, 0, 7}});
  store->Cyc(0, 16, CycleRun(800));
  auto d = testlink::ReadEventDetail(Detail(1000000, 300, 0));
  ASSERT_EQ(d.events.size(), 1u);
  // The first record after 1003.005 is record 301: from record 151.
  ASSERT_EQ(d.events[0].cycles.size(), 2400u);
  EXPECT_EQ(d.events[0].cycles[0].time, 1001510u);
  EXPECT_EQ(d.events[0].cycles.back().time, 1001510u + 2990u);
  EXPECT_TRUE(d.events[0].samples.empty());  // no .WAV file
}

// Short records hold no start and end, so sample times are derived from the record time and the
// frequency code. For code 2 the truncation comes after the subtraction: sample 24 gives 1.04 -
// 200 = -198.96, cut toward zero to -198, where truncating first would give -199.
TEST_F(EventFiles, DetailSampleTimesOfRevisionOneFiles) {
  struct Case {
    uint32_t fdin;
    uint32_t samples, blocks;
    uint32_t i;
    int64_t offset;  // from the record time
  };
  const Case cases[] = {
      {0, 750, 5, 0, -200},   {0, 750, 5, 4, -199},  {0, 750, 5, 749, -1},  // trunc(i x 4/15) - 200
      {1, 900, 5, 9, -198},   {1, 900, 5, 899, -1},                         // trunc(i x 2/9) - 200
      {2, 750, 1, 749, -167}, {2, 750, 1, 24, -198},                        // trunc(i x 32.6/750 - 200)
  };
  for (const Case& c : cases) {
    store->Setup(1, c.fdin, 4, 5);
    store->Admin(1, {1}, 0, {});
    store->Index({{0, 1000, 0}}, 1);
    store->Bin(0, 1, {{Type(4), 1000, 450, 1001, 0, 7}});
    store->Wav(0, 1, false, WaveRun(12, false));
    store->Cyc(0, 1, {});
    auto d = testlink::ReadEventDetail(Detail(1000000, 300, 0));
    ASSERT_EQ(d.events.size(), 1u);
    EXPECT_EQ(d.header[1], c.samples);
    EXPECT_EQ(d.header[2], c.blocks);
    const auto& s = d.events[0].samples;
    // Must stop the test on a mismatch, as the sample is indexed below.
    ASSERT_EQ(s.size(), c.blocks * 8 * c.samples) << c.fdin;
    // At 400 Hz the first record after the start itself (record 5), else two before.
    uint64_t record = c.fdin == 2 ? 1000500 : 1000300;
    EXPECT_EQ(static_cast<int64_t>(s[c.i].time), static_cast<int64_t>(record) + c.offset)
        << "frequency " << c.fdin << " sample " << c.i;
    EXPECT_EQ(d.events[0].cycles.size(), 0u);
    // Settings of a revision 1 store are zero.
    EXPECT_EQ(d.settings[0], 0);
  }
}

// The total of 5 is known before the events are read, but only two are found. The header must end
// up with 2 and a matching checksum, while the checksum of section B stays valid.
TEST_F(EventFiles, DetailRewritesSectionAWhenTheCountsDiffer) {
  store->Admin(16, {2, 3}, 0, Settings());  // the store says 5
  store->Index({{0, 100, 0}, {0, 101, 0}});
  store->Bin(0, 16, {{Type(4), 100, 0, 101, 0, 1}, {Type(4), 101, 0, 102, 0, 2}});
  auto bytes = Detail(100000, 300, 0);
  auto d = testlink::ReadEventDetail(bytes);
  EXPECT_EQ(d.header[0], 2);
  EXPECT_EQ(d.events.size(), 2u);
  EXPECT_EQ(d.endA.count, 4u);
  EXPECT_EQ(d.endA.crc, d.endA.computed);  // its own CRC
  EXPECT_EQ(d.endB.crc, d.endB.computed);
}

TEST_F(EventFiles, DetailSecondaryEventsOnRequestAndRepeatsOnce) {
  store->Admin(16, {3}, 0, Settings());
  store->Index({{0, 100, 0}, {1, 100, 0}});
  store->Bin(0, 16, {{Type(4), 100, 0, 101, 0, 1}, {Type(4) | 1, 100, 500, 101, 0, 2}});
  store->Bin(1, 16, {{Type(4), 100, 0, 103, 0, 3}});  // the same event again in the next file
  auto plain = testlink::ReadEventDetail(Detail(100000, 300, 0));
  ASSERT_EQ(plain.events.size(), 1u);
  // The copy in the first file stands; the later one, with level 3, is dropped and not merged in.
  EXPECT_EQ(plain.events[0].item.level, 1u);
  // The flag adds the secondary event but does not bring the repeated one back.
  auto all = testlink::ReadEventDetail(Detail(100000, 300, 1));
  ASSERT_EQ(all.events.size(), 2u);
  EXPECT_EQ(all.events[1].item.word, Type(4) | 1);
}

TEST_F(EventFiles, DetailKeepsToTheWindow) {
  store->Setup(16, 0, 15, 0);  // logger, one hour
  store->Admin(16, {3}, 0, Settings());
  store->Index({{0, 100, 0}, {0, 200, 0}, {0, 5000, 0}});
  store->Bin(0, 16, {{Type(4), 100, 0, 101, 0, 1}, {Type(4), 200, 0, 201, 0, 2}, {Type(4), 5000, 0, 5001, 0, 3}});
  // The window runs from 150000 to 3750000 ms, which leaves out the events at 100 s and 5000 s.
  auto d = testlink::ReadEventDetail(Detail(150000, 1, 0));
  ASSERT_EQ(d.events.size(), 1u);
  EXPECT_EQ(d.events[0].item.start, 200000u);
}

TEST_F(EventFiles, DetailErrors) {
  store->Index({{0, 100, 0}});
  store->Bin(0, 16, {{Type(4), 100, 0, 101, 0, 1}});
  store->Wav(0, 15, true, {});
  Detail(100000, 300, 0, ZLV_INCOMPATIBLE_DLL_FORMAT);  // revisions differ
  // Restores matching revisions, so that the next failure can come only from the setup.
  store->Wav(0, 16, true, {});
  store->Setup(16, 3, 4, 5);
  Detail(100000, 300, 0, ZLV_SD_CARD_ERROR);  // unknown frequency code
  // Revision 9 in the setup has its own result code, unlike an unknown revision in an event file.
  store->Setup(9, 0, 4, 5);
  Detail(100000, 300, 0, ZLV_INCOMPATIBLE_SETUP);
}

// ------------------------------------------------------------------ power wave

class PowerWaveFiles : public EventFiles {
 protected:
  void SetUp() override {
    // Must run first, as it creates the builder used below. No index or event file is added: the
    // power wave needs only the waveform file.
    EventFiles::SetUp();
    store->Setup(16, 1, 18, 5);
    store->Wav(0, 16, true, WaveRun(30, true));  // records 1000.0 .. 1002.9
  }
};

TEST_F(PowerWaveFiles, CopiesTheRecordsOfTheWindow) {
  auto p = testlink::ReadPowerWave(Wave(1001000, 1001500));
  EXPECT_EQ(p.revision, 16u);
  EXPECT_EQ(p.samples, 900u);
  // 8 channels x 900 slots x 2 bytes = 14400, plus 28 bytes for the rest of the record.
  EXPECT_EQ(p.block_size, 14428u);
  // From 1000.500 (500 ms earlier) up to the last record not after 1001.500.
  ASSERT_EQ(p.blocks, 11u);
  ASSERT_EQ(p.records.size(), 11u);
  EXPECT_EQ(p.endCount, 11u);
  EXPECT_EQ(p.endCrc, 0);
  EXPECT_EQ(p.records[0].time, 1000500u);
  EXPECT_EQ(p.records[0].first, 0xA5u);
  EXPECT_EQ(p.records[0].start, 1000500u);
  EXPECT_EQ(p.records[0].stop, 1000650u);
  EXPECT_EQ(p.records[0].slots[7 * 900 + 899], 5 * 16 + 7);
  EXPECT_EQ(p.records[10].time, 1001500u);
  EXPECT_EQ(p.settings[127], 0xFF);
}

TEST_F(PowerWaveFiles, AWholeSecondEndStopsTheWindow) {
  auto p = testlink::ReadPowerWave(Wave(1001000, 1002000));
  EXPECT_EQ(p.blocks, 16u);  // 1000.5 .. 1002.0, not to the end of the file
  EXPECT_EQ(p.records.back().time, 1002000u);
  auto open = testlink::ReadPowerWave(Wave(1001000, 0));
  // Records 5 to 29, that is 1000.5 to 1002.9.
  EXPECT_EQ(open.blocks, 25u);  // an end of 0 sets no bound
}

TEST_F(PowerWaveFiles, AnEmptyWindowGivesSizeAndCountZero) {
  auto bytes = Wave(5000000, 5001000);
  auto p = testlink::ReadPowerWave(bytes);
  EXPECT_EQ(p.block_size, 0u);
  EXPECT_EQ(p.blocks, 0u);
  EXPECT_EQ(p.endCount, 0u);
  // No records lie between the 148 leading bytes and the 8 closing ones.
  EXPECT_EQ(bytes.size(), 148u + 8u);
}

TEST_F(PowerWaveFiles, ShortRecordsOfOldSetups) {
  store->Setup(2, 0, 18, 5);
  store->Admin(2, {0}, 0, {});
  store->Wav(0, 2, false, WaveRun(5, false));
  auto p = testlink::ReadPowerWave(Wave(1000500, 0));
  EXPECT_EQ(p.samples, 750u);
  // The slots stay 900 wide though only 750 are used, so 14400 remains; the rest is 12 bytes here,
  // 16 fewer than in the long form.
  EXPECT_EQ(p.block_size, 14412u);
  ASSERT_EQ(p.blocks, 5u);
  EXPECT_EQ(p.records[1].start, 1000100u);  // the record time
  EXPECT_EQ(p.records[1].stop, 0u);
}

TEST_F(PowerWaveFiles, Errors) {
  std::remove(store->EventFile(0, "WAV").c_str());
  Wave(1001000, 1002000, ZLV_SD_CARD_ERROR);
  ctx.storeId = 9;
  Wave(1001000, 1002000, ZLV_INVALID_ID);
}

// ------------------------------------------------------------------ cancel

// Holds the query at its first progress step until the other thread has set
// the cancel flag.
class HandshakeFolder : public LocalStoreFolder {
 public:
  using LocalStoreFolder::LocalStoreFolder;
  // Runs on the query's thread. Only the first call blocks, and the wait releases the mutex, so
  // the other thread can take it, set the flags and wake this one. The predicates cover either
  // thread arriving first.
  void AddReceived(uint32_t bytes) override {
    LocalStoreFolder::AddReceived(bytes);
    std::unique_lock<std::mutex> lock(m);
    if (!reached) {
      reached = true;
      cv.notify_all();
      cv.wait(lock, [&] { return released; });
    }
  }
  std::mutex m;
  std::condition_variable cv;
  bool reached = false, released = false;
};

TEST_F(EventFiles, CancelFromAnotherThreadEndsTheQuery) {
  std::vector<StoredEvent> events;
  std::vector<std::array<uint32_t, 3>> index;
  for (uint32_t k = 0; k < 200; ++k) {
    events.push_back({Type(4), 1000 + k, 0, 1001 + k, 0, k});
    index.push_back({0, 1000 + k, 0});
  }
  store->Admin(16, {200}, 0, Settings());
  store->Index(index);
  store->Bin(0, 16, events);
  store->Cyc(0, 16, CycleRun(100));
  HandshakeFolder folder(store->dataFolder());
  std::atomic<bool> cancel{false};
  ctx.store = &folder;
  ctx.cancel = &cancel;
  ctx.pausePerEvent = true;
  std::thread other([&] {
    std::unique_lock<std::mutex> lock(folder.m);
    folder.cv.wait(lock, [&] { return folder.reached; });
    // Set before the query is released, so the flag is certain to be up when the query goes on and
    // the outcome does not depend on timing.
    cancel.store(true);
    folder.released = true;
    folder.cv.notify_all();
  });
  // A cancelled query ends with the communication error code.
  auto bytes = Detail(1000000, 300, 0, ZLV_COMMUNICATION_ERROR);
  other.join();
  EXPECT_TRUE(folder.reached);
}

}  // namespace
}  // namespace zelvo
