// The database library loaded with dlopen from build/bin/libs, as the program
// loads it, and driven through its exports only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "app/model/record_kinds.h"
#include "tests/db/db_library.h"
#include "tests/db/record_builder.h"

namespace ks::dbtest {
namespace {

DbLibrary& Lib() {
  static DbLibrary* lib = new DbLibrary();  // never unloaded
  return *lib;
}

class DbExports : public ::testing::Test {
 protected:
  void SetUp() override {
    h = Lib().InitiateDBInstance();
    ASSERT_NE(h, 0);
  }
  void TearDown() override {
    if (h) Lib().Clear(h);
  }
  int32_t Add(uint8_t code, double time, uint64_t seed = 1) {
    BuildRecord(rec, code, time, seed);
    return Lib().Insert(h, rec.data());
  }
  DbLibrary& db = Lib();
  int32_t h = 0;
  std::vector<uint8_t> rec;
};

TEST(DbLibraryLoad, BindsAllExportsByName) {
  EXPECT_EQ(Lib().bound, 27);  // the 24 of the interface, UpdateItem, KestrumDB_Version and CopyItems
  EXPECT_NE(dlsym(Lib().module, "KestrumDB_Version"), nullptr);
  // Nothing but the exports is visible.
  EXPECT_EQ(dlsym(Lib().module, "_ZN2ks2db10DbInstance6InsertEPKv"), nullptr);
}

TEST(DbRecordSizes, TestTableAgreesWithTheSharedTypeCodeTable) {
  for (int c = 0; c <= 184; ++c) EXPECT_EQ(RecordBytesOfCode(static_cast<uint32_t>(c)), ks::RecordSize(c)) << c;
}

TEST_F(DbExports, EveryTypeCodeIsAcceptedAndCopiedAsItsFamily) {
  uint64_t used = 0;
  for (int c = 0; c <= 184; ++c) {
    const uint8_t code = static_cast<uint8_t>(c);
    ASSERT_EQ(Add(code, 40179.0 + c, static_cast<uint64_t>(c)), c);
    const void* got = db.GetItem(h, c);
    if (CodeWithoutCopy(code)) {
      EXPECT_EQ(got, nullptr) << c;
    } else {
      ASSERT_NE(got, nullptr) << c;
      EXPECT_EQ(std::memcmp(got, rec.data(), rec.size()), 0) << c;
      used += rec.size();
    }
  }
  EXPECT_EQ(db.CountOfVectors(h), 12);
  EXPECT_EQ(db.UsedMemory(h), used + 11u * 136u + 185u * 16u);
}

TEST_F(DbExports, FreshInstanceIsEmpty) {
  EXPECT_EQ(db.UsedMemory(h), 0u);
  EXPECT_EQ(db.CountOfVectors(h), 0);
  EXPECT_EQ(db.GetSize(h), 0);
  EXPECT_EQ(db.IsEmpty(h), 1);
  EXPECT_EQ(db.GetLastItem(h), nullptr);
  EXPECT_EQ(db.GetItem(h, 0), nullptr);
  EXPECT_EQ(db.IndexOfFirst(h, 1.0), 0);
  EXPECT_EQ(db.IndexOfLast(h, 1.0), 0);
  EXPECT_EQ(db.VirtMemoryPerVector(h), 3145728u);
}

TEST_F(DbExports, OneMedidaCostsOneVectorAndOneEntry) {
  ASSERT_EQ(Add(77, 40179.5), 0);
  EXPECT_EQ(db.UsedMemory(h), 336u);  // 184 + 136 + 16
  EXPECT_EQ(db.CountOfVectors(h), 2);
  EXPECT_EQ(db.IsEmpty(h), 0);
  const void* got = db.GetItem(h, 0);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(std::memcmp(got, rec.data(), 184), 0);
  const void* last = db.GetLastItem(h);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(std::memcmp(last, rec.data(), 184), 0);
}

TEST_F(DbExports, CodesWithoutCopyGetOnlyAnIndexEntry) {
  ASSERT_EQ(Add(0, 40179.0), 0);
  const uint64_t before = db.UsedMemory(h);
  int32_t pos = 1;
  for (uint8_t code : {82, 66, 69, 108}) {
    EXPECT_EQ(Add(code, 40179.1), pos) << int(code);
    EXPECT_EQ(db.GetSize(h), pos + 1);
    EXPECT_EQ(db.GetItem(h, pos), nullptr) << int(code);
    EXPECT_EQ(db.UsedMemory(h), before + 16u * static_cast<uint64_t>(pos)) << int(code);
    ++pos;
  }
  EXPECT_EQ(db.CountOfVectors(h), 2);
  EXPECT_EQ(db.GetLastItem(h), nullptr);
}

TEST_F(DbExports, EveryFamilyKeepsItsRecordBytes) {
  // One code of each family, the record of each read back whole.
  const uint8_t codes[] = {77, 85, 75, 65, 68, 92, 83, 84, 73, 48, 95};
  uint64_t expected = 0;
  for (size_t i = 0; i < sizeof(codes); ++i) {
    ASSERT_EQ(Add(codes[i], 40180.0 + static_cast<double>(i), i), static_cast<int32_t>(i));
    expected += RecordBytesOfCode(codes[i]) + 136u + 16u;
  }
  EXPECT_EQ(db.CountOfVectors(h), 12);
  EXPECT_EQ(db.UsedMemory(h), expected);
  for (size_t i = 0; i < sizeof(codes); ++i) {
    BuildRecord(rec, codes[i], 40180.0 + static_cast<double>(i), i);
    const void* got = db.GetItem(h, static_cast<int32_t>(i));
    ASSERT_NE(got, nullptr) << int(codes[i]);
    EXPECT_EQ(std::memcmp(got, rec.data(), rec.size()), 0) << int(codes[i]);
  }
}

// A run of records copied into the caller's room: across the ends of the
// index's blocks (24576 entries each) and of the record vectors' blocks, an
// empty run, runs at and past the end, a passed-by item and an item without
// copy. Each room starts as 0xEE; a room the copy should not touch keeps it.
TEST_F(DbExports, CopyItemsCopiesARunIntoTheCallersRoom) {
  // More index blocks than the cache holds, so that a block walked is not
  // the one beside it in memory.
  constexpr int32_t kPerBlock = 24576;
  constexpr int32_t kItems = 10 * kPerBlock + 300;
  constexpr int32_t kNoCopy = 10 * kPerBlock + 200;  // a screen: indexed, no copy
  auto codeAt = [](int32_t i) -> uint8_t { return i == kNoCopy ? 66 : i % 3 == 0 ? 0 : 68; };
  for (int32_t i = 0; i < kItems; ++i) ASSERT_EQ(Add(codeAt(i), 40000.0 + i * 1e-6, static_cast<uint64_t>(i)), i);
  struct Case {
    const char* what;
    int32_t position, count;
    int32_t answer;
    int32_t skip = -1;  // an item passed by with a null destination
  };
  const Case cases[] = {
      {"up to the end", kItems - 4, 4, 4},
      {"across the first index block's end", kPerBlock - 5, 10, 10},
      {"across two block ends", 3 * kPerBlock - 2, kPerBlock + 4, kPerBlock + 4},
      {"the first items, one passed by", 0, 7, 7, 3},
      {"a single item", 12345, 1, 1},
      {"an empty run", 10, 0, 0},
      {"a negative count", 10, -4, 0},
      {"a negative position", -1, 5, 0},
      {"past the end", kItems - 4, 50, 4},
      {"at the end", kItems, 3, 0},
      {"stops before an item without copy", kNoCopy - 3, 6, 3},
      {"passes an item without copy by", kNoCopy - 1, 3, 3, kNoCopy},
  };
  constexpr size_t kRoom = 256;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t n = static_cast<size_t>(std::max(c.count, 0));
    std::vector<std::vector<uint8_t>> room(n, std::vector<uint8_t>(kRoom, 0xEE));
    std::vector<void*> dst(n);
    for (size_t i = 0; i < n; ++i) dst[i] = c.position + static_cast<int32_t>(i) == c.skip ? nullptr : room[i].data();
    ASSERT_EQ(db.CopyItems(h, c.position, c.count, dst.data()), c.answer);
    for (size_t i = 0; i < n; ++i) {
      const int32_t p = c.position + static_cast<int32_t>(i);
      const bool copied = static_cast<int32_t>(i) < c.answer && p != c.skip;
      if (copied) {
        BuildRecord(rec, codeAt(p), 40000.0 + p * 1e-6, static_cast<uint64_t>(p));
        ASSERT_EQ(std::memcmp(room[i].data(), rec.data(), rec.size()), 0) << "position " << p;
        ASSERT_EQ(room[i][rec.size()], 0xEE) << "beyond the record at " << p;
      } else {
        EXPECT_EQ(room[i][0], 0xEE) << "position " << p;
      }
    }
  }
  EXPECT_EQ(db.CopyItems(h + 1, 0, 1, std::vector<void*>{nullptr}.data()), 0);
}

// Appends fill a block in memory that goes to the disk whole while the next
// fills, and walks over the positions read blocks ahead from the disk; reads,
// walks, updates and removals meet records in that block, in the block being
// written, in blocks read ahead and in blocks on the disk. A random run of them over more
// blocks than the cache holds, for a family with 2137 records a block, one
// with 194 and one with a single record a block, against a plain model.
TEST_F(DbExports, RandomRunAcrossDiskBlocksMatchesAPlainModel) {
  struct Model {
    uint8_t code;
    std::vector<uint8_t> bytes;
  };
  std::vector<Model> model;
  uint64_t x = 88172645463325252ull;
  auto next = [&x](uint64_t n) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x % n;
  };
  auto check = [&](size_t p) {
    const void* got = db.GetItem(h, static_cast<int32_t>(p));
    ASSERT_NE(got, nullptr) << p;
    ASSERT_EQ(std::memcmp(got, model[p].bytes.data(), model[p].bytes.size()), 0) << "position " << p;
  };
  double time = 40000.0;
  for (int step = 0; step < 60000; ++step) {
    const uint64_t op = next(100000);
    auto nearEnd = [&] { return model.size() - 1 - next(std::min<size_t>(model.size(), 3000)); };
    if (model.empty() || (op >= 1000 && op < 91000)) {
      const uint64_t kind = next(100);
      const uint8_t code = kind < 90 ? 0 : kind < 99 ? 48 : 95;
      time += 0.001;
      BuildRecord(rec, code, time, static_cast<uint64_t>(step));
      ASSERT_EQ(db.Insert(h, rec.data()), static_cast<int32_t>(model.size()));
      model.push_back({code, rec});
    } else if (op < 1000) {
      // Now and then a long run of removals reaches back past the start of
      // the block in memory.
      for (uint64_t k = op < 18 ? 1 + next(3000) : 1; k > 0 && !model.empty(); --k) {
        db.RemoveLastItem(h);
        model.pop_back();
      }
    } else if (op < 94000) {
      const size_t p = op < 92500 ? nearEnd() : next(model.size());
      BuildRecord(rec, model[p].code, 0.0, 7000000u + static_cast<uint64_t>(step));
      std::memcpy(rec.data(), model[p].bytes.data(), 16);  // the same header
      ASSERT_EQ(db.UpdateItem(h, static_cast<int32_t>(p), rec.data()), 1);
      model[p].bytes = rec;
    } else if (op < 99500) {
      check(op < 97000 ? nearEnd() : next(model.size()));
    } else if (op < 99650) {
      // A walk over a stretch of positions, read ahead from the disk.
      for (size_t p = next(model.size()), end = std::min(model.size(), p + 1 + next(6000)); p < end; ++p) {
        check(p);
        if (HasFatalFailure()) return;
      }
    } else if (op < 99800) {
      // A walk close behind the appends: the block read ahead can be the one
      // just handed to the disk.
      size_t p = model.size() - std::min(model.size(), static_cast<size_t>(next(3 * 2137)));
      for (int k = 0; k < 5000; ++k, ++p) {
        check(p);
        if (HasFatalFailure()) return;
        time += 0.001;
        BuildRecord(rec, 0, time, 9000000u + static_cast<uint64_t>(step) * 5000u + static_cast<uint64_t>(k));
        ASSERT_EQ(db.Insert(h, rec.data()), static_cast<int32_t>(model.size()));
        model.push_back({0, rec});
      }
    } else {
      db.Flush(h);
    }
    if (HasFatalFailure()) return;
  }
  ASSERT_EQ(db.GetSize(h), static_cast<int32_t>(model.size()));
  ASSERT_GT(model.size(), 8u * 2137u);
  for (size_t p = 0; p < model.size(); ++p) {
    check(p);
    if (HasFatalFailure()) return;
  }
}

TEST_F(DbExports, PositionsOutsideTheIndexGiveNull) {
  ASSERT_EQ(Add(0, 40179.0), 0);
  EXPECT_EQ(db.GetItem(h, -1), nullptr);
  EXPECT_EQ(db.GetItem(h, 1), nullptr);
  EXPECT_EQ(db.GetItem(h, std::numeric_limits<int32_t>::max()), nullptr);
  EXPECT_EQ(db.GetItem(h, std::numeric_limits<int32_t>::min()), nullptr);
}

TEST_F(DbExports, RemoveLastItemThenInsertAgain) {
  ASSERT_EQ(Add(0, 40179.0, 1), 0);
  ASSERT_EQ(Add(2, 40179.1, 2), 1);
  db.RemoveLastItem(h);
  EXPECT_EQ(db.GetSize(h), 1);
  EXPECT_EQ(db.UsedMemory(h), 184u + 136u + 16u);
  ASSERT_EQ(Add(3, 40179.2, 3), 1);
  const void* got = db.GetItem(h, 1);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(std::memcmp(got, rec.data(), 184), 0);

  db.RemoveLastItem(h);
  db.RemoveLastItem(h);
  EXPECT_EQ(db.GetSize(h), 0);
  EXPECT_EQ(db.IsEmpty(h), 0);        // stays false once something was inserted
  EXPECT_EQ(db.UsedMemory(h), 136u);  // the vector stays, empty
  db.RemoveLastItem(h);               // on an empty index: nothing
  EXPECT_EQ(db.GetSize(h), 0);
}

// The index grows a block of entries at a time and a removed item's entry
// stays as room: searches, Sort, GetItem and UsedMemory see only the items.
TEST_F(DbExports, RoomBeyondTheItemsIsNeverAnItem) {
  ASSERT_EQ(Add(0, 10.0, 1), 0);
  ASSERT_EQ(Add(0, 20.0, 2), 1);
  ASSERT_EQ(Add(0, 30.0, 3), 2);
  db.RemoveLastItem(h);
  db.RemoveLastItem(h);
  ASSERT_EQ(Add(2, 5.0, 4), 1);
  EXPECT_EQ(db.GetSize(h), 2);
  EXPECT_EQ(db.GetItem(h, 2), nullptr);
  EXPECT_EQ(db.IndexOfFirst(h, 25.0), 0) << "the removed item at 30.0";
  EXPECT_EQ(db.IndexOfLast(h, 100.0), 1);
  EXPECT_EQ(db.UsedMemory(h), 2u * 184u + 136u + 2u * 16u);  // one vector, two copies, two entries
  db.Sort(h);
  EXPECT_EQ(db.GetSize(h), 2);
  const auto* first = static_cast<const uint8_t*>(db.GetItem(h, 0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first[8], 2) << "the record at 5.0 first";
  EXPECT_EQ(db.IndexOfFirst(h, 6.0), 1);
  EXPECT_EQ(db.IndexOfLast(h, 100.0), 1);
  EXPECT_EQ(db.GetItem(h, 2), nullptr);
}

TEST_F(DbExports, HandlesAreUniqueAndInstancesSeparate) {
  const int32_t other = db.InitiateDBInstance();
  const int32_t third = db.InitiateDBInstance();
  ASSERT_NE(other, 0);
  ASSERT_NE(third, 0);
  EXPECT_NE(other, h);
  EXPECT_NE(third, h);
  EXPECT_NE(third, other);
  ASSERT_EQ(Add(0, 40179.0), 0);
  EXPECT_EQ(db.GetSize(other), 0);
  EXPECT_EQ(db.GetItem(other, 0), nullptr);
  EXPECT_EQ(db.UsedMemory(other), 0u);
  db.Clear(other);
  db.Clear(third);
  EXPECT_EQ(db.GetSize(h), 1);
}

TEST_F(DbExports, ClearedOrUnknownHandlesDoNothing) {
  const int32_t other = db.InitiateDBInstance();
  db.Clear(other);
  BuildRecord(rec, 0, 40179.0, 1);
  for (int32_t bad : {other, 0}) {
    if (bad == h) continue;
    EXPECT_EQ(db.Insert(bad, rec.data()), 0);
    EXPECT_EQ(db.GetSize(bad), 0);
    EXPECT_EQ(db.GetItem(bad, 0), nullptr);
    EXPECT_EQ(db.UsedMemory(bad), 0u);
    db.RemoveLastItem(bad);
    db.Flush(bad);
    db.Sort(bad);
    db.Clear(bad);
  }
}

TEST_F(DbExports, FailedInsertLeavesTheInstanceUnchanged) {
  ASSERT_EQ(Add(0, 40179.0), 0);
  const uint64_t used = db.UsedMemory(h);
  std::vector<uint8_t> unknown(184, 0);
  for (int code : {185, 200, 255}) {
    unknown[8] = static_cast<uint8_t>(code);
    EXPECT_EQ(db.Insert(h, unknown.data()), 0) << code;
  }
  EXPECT_EQ(db.Insert(h, nullptr), 0);
  EXPECT_EQ(db.GetSize(h), 1);
  EXPECT_EQ(db.UsedMemory(h), used);
  EXPECT_EQ(db.CountOfVectors(h), 2);
  EXPECT_EQ(Add(1, 40179.5), 1);  // and it goes on normally

  // On a fresh instance a refused record does not make it non-empty.
  const int32_t fresh = db.InitiateDBInstance();
  EXPECT_EQ(db.Insert(fresh, unknown.data()), 0);
  EXPECT_EQ(db.IsEmpty(fresh), 1);
  EXPECT_EQ(db.CountOfVectors(fresh), 0);
  db.Clear(fresh);
}

TEST_F(DbExports, TimeSearchesByTable) {
  for (double t : {1.0, 2.0, 2.0, 3.0}) Add(0, t);
  struct Case {
    double time;
    int32_t first, last;
  };
  const Case cases[] = {
      {0.5, 0, 0},  // every key after: first is 0, none for last
      {1.0, 0, 0}, {1.5, 1, 0}, {2.0, 1, 2}, {2.5, 3, 2}, {3.0, 3, 3}, {3.5, 0, 3},  // every key before: no first
  };
  for (const Case& c : cases) {
    EXPECT_EQ(db.IndexOfFirst(h, c.time), c.first) << c.time;
    EXPECT_EQ(db.IndexOfLast(h, c.time), c.last) << c.time;
  }
}

TEST_F(DbExports, TimeSearchesCrossIndexBlocks) {
  // 24576 entries fill one index block; unsorted keys in three blocks.
  const int32_t n = 60000;
  for (int32_t i = 0; i < n; ++i) Add(82, i < 30000 ? 10.0 + i : 100000.0 - i);
  EXPECT_EQ(db.IndexOfFirst(h, 29009.0), 28999);
  EXPECT_EQ(db.IndexOfFirst(h, 40010.0), 30000);
  EXPECT_EQ(db.IndexOfFirst(h, 1e9), 0);
  EXPECT_EQ(db.IndexOfLast(h, 9.0), 0);
  EXPECT_EQ(db.IndexOfLast(h, 40001.0), n - 1);  // 100000 - 59999
  EXPECT_EQ(db.IndexOfLast(h, 24590.0), 24580);
  EXPECT_EQ(db.IndexOfLast(h, 24586.5), 24576);  // first entry of the second block
  EXPECT_EQ(db.IndexOfLast(h, 24585.0), 24575);  // last entry of the first block
}

TEST_F(DbExports, FlushKeepsTheRecords) {
  for (int i = 0; i < 5000; ++i) Add(static_cast<uint8_t>(i % 3 ? 0 : 85), 40179.0 + i, i);
  db.Flush(h);
  for (int i = 0; i < 5000; i += 499) {
    BuildRecord(rec, static_cast<uint8_t>(i % 3 ? 0 : 85), 40179.0 + i, i);
    const void* got = db.GetItem(h, i);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::memcmp(got, rec.data(), rec.size()), 0) << i;
  }
}

TEST_F(DbExports, SortOrdersTheIndexByTime) {
  // Falling times, two families; after Sort position i holds the i-th smallest.
  const int n = 3000;
  for (int i = 0; i < n; ++i) Add(i % 2 ? 0 : 68, 50000.0 - i, i);
  db.Sort(h);
  EXPECT_EQ(db.GetSize(h), n);
  for (int pos = 0; pos < n; pos += 37) {
    const int i = n - 1 - pos;
    BuildRecord(rec, i % 2 ? 0 : 68, 50000.0 - i, i);
    const void* got = db.GetItem(h, pos);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::memcmp(got, rec.data(), rec.size()), 0) << pos;
  }
}

TEST_F(DbExports, SortAnExternalRunKeepsKeysOutsideTheSentinels) {
  // More entries than the sort's memory, so it merges runs against its sentinel
  // keys; times of 0, below zero and infinite must neither be lost nor doubled.
  const int32_t n = 2'500'000;
  const double odd[] = {0.0, -5.0, std::numeric_limits<double>::infinity(), 2.2250738585072014e-308,
                        1.7976931348623157e+308};
  uint8_t header[16] = {};
  header[8] = 82;
  for (int32_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(n - i);
    std::memcpy(header, &t, 8);
    ASSERT_EQ(db.Insert(h, header), i);
  }
  for (double t : odd) Add(82, t);
  db.Sort(h);
  ASSERT_EQ(db.GetSize(h), n + 5);
  // Sorted keys: -5, 0, min, 1..n, max, inf.
  EXPECT_EQ(db.IndexOfFirst(h, -10.0), 0);
  EXPECT_EQ(db.IndexOfLast(h, -5.0), 0);
  EXPECT_EQ(db.IndexOfLast(h, 0.0), 1);
  EXPECT_EQ(db.IndexOfLast(h, 1e-300), 2);
  for (int32_t k = 1; k <= n; k += 99991) {
    EXPECT_EQ(db.IndexOfFirst(h, k), k + 2) << k;
    EXPECT_EQ(db.IndexOfLast(h, k), k + 2) << k;
  }
  EXPECT_EQ(db.IndexOfFirst(h, n + 0.5), n + 3);
  EXPECT_EQ(db.IndexOfFirst(h, std::numeric_limits<double>::infinity()), n + 4);
}

TEST_F(DbExports, RemoveLastItemAfterSortKeepsOtherRecords) {
  // After Sort the last entry may point at a copy other than its vector's last;
  // removing it must not cut the record of another entry.
  ASSERT_EQ(Add(0, 30.0, 30), 0);
  ASSERT_EQ(Add(0, 10.0, 10), 1);
  ASSERT_EQ(Add(0, 20.0, 20), 2);
  db.Sort(h);  // 10, 20, 30: the last entry holds the vector's first copy
  db.RemoveLastItem(h);
  ASSERT_EQ(db.GetSize(h), 2);
  for (int pos = 0; pos < 2; ++pos) {
    const double t = 10.0 * (pos + 1);
    BuildRecord(rec, 0, t, static_cast<uint64_t>(t));
    const void* got = db.GetItem(h, pos);
    ASSERT_NE(got, nullptr) << pos;
    EXPECT_EQ(std::memcmp(got, rec.data(), rec.size()), 0) << pos;
  }
}

}  // namespace
}  // namespace ks::dbtest
