// Large blocks: given back and taken again by the next taker of their size,
// kept only up to their limit, faulted in ahead in order; and the record
// arena's chunks, sized from what it is told is to come and taken again by
// the next arena.
#include "app/model/large_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "app/model/record_arena.h"

namespace ks {
namespace {

constexpr size_t kMiB = size_t{1} << 20;

// Every test starts with nothing kept and the limit at its default.
class LargeBlocks : public ::testing::Test {
 protected:
  void SetUp() override { ReleaseKeptBlocks(); }
  void TearDown() override {
    SetKeptBlockLimit(SIZE_MAX);
    ReleaseKeptBlocks();
  }
};

TEST_F(LargeBlocks, ABlockGivenBackIsTakenAgainByTheNextTakerOfItsSize) {
  LargeBlock a = LargeBlock::Take(3 * kMiB);
  ASSERT_TRUE(a);
  EXPECT_EQ(a.size(), 4 * kMiB);  // whole huge pages
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a.data()) % kHugePageBytes, 0u);
  std::memset(a.data(), 0x5A, a.size());
  std::byte* const base = a.data();
  a = LargeBlock();
  EXPECT_EQ(KeptBlockBytes(), 4 * kMiB);

  LargeBlock other = LargeBlock::Take(6 * kMiB);  // another size: a mapping of its own
  EXPECT_NE(other.data(), base);
  LargeBlock again = LargeBlock::Take(4 * kMiB);
  EXPECT_EQ(again.data(), base);
  EXPECT_EQ(KeptBlockBytes(), 0u);
  std::memset(again.data(), 0x33, again.size());  // its pages are there to write
  EXPECT_EQ(again.data()[again.size() - 1], std::byte{0x33});
}

TEST_F(LargeBlocks, NoMoreIsKeptThanTheLimit) {
  SetKeptBlockLimit(4 * kMiB);
  {
    LargeBlock a = LargeBlock::Take(4 * kMiB), b = LargeBlock::Take(4 * kMiB);
    a.FaultIn();
    b.FaultIn();
  }
  EXPECT_EQ(KeptBlockBytes(), 4 * kMiB);  // the second went back to the system
  SetKeptBlockLimit(0);
  EXPECT_EQ(KeptBlockBytes(), 0u);
}

TEST_F(LargeBlocks, BlocksAheadComeBackInTheOrderHandedAndTheRestIsGivenBack) {
  std::vector<std::byte*> handed;
  BlocksAhead ahead;
  for (int i = 0; i < 3; ++i) {
    LargeBlock b = LargeBlock::Take(2 * kMiB);
    handed.push_back(b.data());
    ahead.Hand(std::move(b));
  }
  EXPECT_EQ(ahead.QueuedBytes(), 6 * kMiB);
  for (int i = 0; i < 2; ++i) {
    LargeBlock b = ahead.Take();
    EXPECT_EQ(b.data(), handed[static_cast<size_t>(i)]);
    b.data()[0] = std::byte{1};
  }
  ahead.Drop();
  EXPECT_EQ(ahead.Queued(), 0u);
  EXPECT_FALSE(ahead.Take());
  EXPECT_EQ(KeptBlockBytes(), 6 * kMiB);
}

// Told what is to come, the arena takes it in large chunks: the records of a
// large expectation lie side by side far beyond a first chunk of a small
// arena. Its chunks go back for the next arena, which takes them again.
TEST_F(LargeBlocks, AnArenaToldWhatIsToComeTakesItInLargeChunksAndGivesThemToTheNext) {
  constexpr size_t kRecord = 1024;
  constexpr size_t kRecords = 24 * 1024;  // 24 MiB
  auto fill = [&](RecordArena& arena) {
    std::vector<char*> at;
    for (size_t i = 0; i < kRecords; ++i) {
      auto* p = static_cast<char*>(arena.Allocate(kRecord));
      EXPECT_NE(p, nullptr);
      if (!p) break;
      std::memset(p, static_cast<int>(i), kRecord);
      at.push_back(p);
    }
    return at;
  };
  auto sideBySide = [&](const std::vector<char*>& at) {
    size_t n = 1;
    while (n < at.size() && at[n] == at[n - 1] + kRecord) ++n;
    return n;
  };
  char* first = nullptr;
  {
    RecordArena arena;
    arena.Expect(kRecords * kRecord);
    const std::vector<char*> at = fill(arena);
    ASSERT_EQ(at.size(), kRecords);
    EXPECT_EQ(sideBySide(at), kRecords);
    first = at.front();
  }
  EXPECT_GE(KeptBlockBytes(), kRecords * kRecord);
  {
    RecordArena small;  // told nothing: small chunks first
    const std::vector<char*> at = fill(small);
    EXPECT_LT(sideBySide(at), kRecords / 8);
  }
  RecordArena next;
  next.Expect(kRecords * kRecord);
  const std::vector<char*> at = fill(next);
  ASSERT_FALSE(at.empty());
  EXPECT_EQ(at.front(), first);
}

}  // namespace
}  // namespace ks
