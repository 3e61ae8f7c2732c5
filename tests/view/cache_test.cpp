// The measurement cache of a time window, and which cache the chart fillers
// read, in both container modes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "app/charts/cache_manager.h"
#include "app/charts/window_copies.h"
#include "tests/support/narrowed_processors.h"
#include "tests/view/view_fixture.h"

namespace ks::charts {
namespace {

using view::testing::ModeName;
using view::testing::ViewStoreTest;

class Cache : public ViewStoreTest {
 protected:
  // Ten minutes of voltage records with their minute as value, a dip and a
  // flicker value in the middle; the window covers minutes 3..6.
  void SetUp() override {
    ViewStoreTest::SetUp();
    for (int i = 0; i < 10; ++i) {
      AddMedida(code::RMSVoltPhN, 0x01, static_cast<float>(i));
      times_.push_back(t_);
      if (i == 4) {
        AddDip(code::Dip, 0, 0u);
        AddMedida(code::DVV, 0x01, 42.0f);
      }
    }
  }
  double T(int minute) const { return times_[static_cast<size_t>(minute)]; }
  std::vector<double> times_;
};

std::vector<float> Values(const std::vector<Medida*>& v) {
  std::vector<float> out;
  for (const Medida* m : v) out.push_back(m->maxValues[0]);
  return out;
}

TEST_P(Cache, ACodeIsCopiedOnceAndAgainAfterItsRelease) {
  CacheManager cache(T(3), T(6), &Store());
  std::vector<Medida*> a = cache.GetMedida(code::RMSVoltPhN);
  std::vector<Medida*> b = cache.GetMedida(code::RMSVoltPhN);
  EXPECT_EQ(Values(a), (std::vector<float>{3, 4, 5, 6}));
  EXPECT_EQ(a, b);
  const int64_t walked = cache.PositionsWalked();

  Medida changed(*static_cast<const Medida*>(Store().ItemAt(4)));
  changed.maxValues[0] = 99.0f;
  Store().UpdateItem(4, changed);
  EXPECT_EQ(cache.GetMedida(code::RMSVoltPhN)[1]->maxValues[0], 4.0f);  // copies do not follow the store
  EXPECT_EQ(cache.PositionsWalked(), walked);
  cache.ReleaseType(code::RMSVoltPhN);
  EXPECT_TRUE(cache.HasEntry(code::RMSVoltPhN));
  EXPECT_EQ(Values(cache.GetMedida(code::RMSVoltPhN)), (std::vector<float>{3, 99, 5, 6}));
}

TEST_P(Cache, FamiliesComeFromTheRecordKindTable) {
  CacheManager cache(T(0), T(9), &Store());
  EXPECT_TRUE(cache.GetMedida(code::Dip).empty());  // the dip goes to its own map
  EXPECT_EQ(cache.GetDip(code::Dip).size(), 1u);
  EXPECT_EQ(Values(cache.GetMedida(code::DVV)), (std::vector<float>{42}));
  cache.ReleaseType(code::DVV);
  EXPECT_TRUE(cache.HasEntry(code::DVV));
  // Screens, Base and device information are never cached.
  cache.LoadType(code::MapaDeBits);
  cache.LoadType(code::Info);
  cache.ReleaseType(code::Base);
  EXPECT_FALSE(cache.HasEntry(code::MapaDeBits));
  EXPECT_FALSE(cache.HasEntry(code::Info));
  EXPECT_TRUE(cache.GetMedida(code::Base).empty());
}

TEST_P(Cache, ACodeWithRecordsOutsideTheWindowIsWalkedOnEveryRequest) {
  CacheManager cache(T(5), T(6), &Store());
  EXPECT_TRUE(cache.GetDip(code::Dip).empty());
  const int64_t once = cache.PositionsWalked();
  EXPECT_GT(once, 0);
  EXPECT_TRUE(cache.GetDip(code::Dip).empty());
  EXPECT_EQ(cache.PositionsWalked(), 2 * once);
  EXPECT_TRUE(cache.GetVRT(code::VRT).empty());  // none in the store: nothing walked
  EXPECT_EQ(cache.PositionsWalked(), 2 * once);
}

TEST_P(Cache, AWindowWithNoRecordCopiesNothing) {
  struct Case {
    double start, end;
  };
  const Case cases[] = {{T(9) + 1.0, T(9) + 2.0}, {T(0) - 2.0, T(0) - 1.0}, {T(3) + 1e-6, T(3) + 2e-6}};
  for (const Case& c : cases) {
    CacheManager cache(c.start, c.end, &Store());
    EXPECT_TRUE(cache.GetMedida(code::RMSVoltPhN).empty()) << c.start;
  }
}

TEST_P(Cache, ProfilesInrushAndWaveEventsAreLoadedAndFreed) {
  PerfilRMS p;
  p.timeStamp = T(9) + 1e-5;
  p.mask = p.profileMask = 0x01;
  p.maxProfile[0] = {1.0f, 2.0f};
  Store().AppendCopy(p);
  InrushCurrent in;
  in.timeStamp = T(9) + 2e-5;
  Store().AppendCopy(in);
  auto* cache = new CacheManager(T(0), T(9) + 1.0, &Store());
  cache->LoadType(code::PerfilRMS);
  cache->LoadType(code::InrushCurrent);
  cache->LoadType(code::EventoVessor);
  ASSERT_EQ(cache->PerfilRMSEntries().at(code::PerfilRMS).size(), 1u);
  EXPECT_EQ(cache->PerfilRMSEntries().at(code::PerfilRMS)[0]->maxProfile[0], (std::vector<float>{1.0f, 2.0f}));
  EXPECT_EQ(cache->InrushCurrentEntries().at(code::InrushCurrent).size(), 1u);
  EXPECT_TRUE(cache->EventoVessorEntries().at(code::EventoVessor).empty());
  cache->ReleaseType(code::PerfilRMS);
  EXPECT_TRUE(cache->PerfilRMSEntries().at(code::PerfilRMS).empty());
  delete cache;  // the sanitizer build finds a copy freed twice or never
}

// The copies live in blocks of their code, sized from the code's records in
// the window: a smaller code takes one block of its size, a larger one
// several large blocks, faulted in ahead while the one before fills. Either
// must still give every record as the store held it (and its status words
// cleared, as a copy always had them), and a release and reload must not
// hand out records of the freed blocks (a reload takes the blocks given
// back).
TEST_P(Cache, CopiesSpanningSeveralBlocksKeepEveryRecord) {
  std::vector<double> times;
  for (const int many : {12000, 200000}) {
    while (static_cast<int>(times.size()) < many) {
      AddMedidaSlots(code::RMSCurrent, 0x30, {static_cast<float>(times.size()), -1.0f});
      times.push_back(t_);
    }
    CacheManager cache(T(0), t_, &Store());
    for (int round = 0; round < 2; ++round) {
      const std::vector<Medida*> copies = cache.GetMedida(code::RMSCurrent);
      ASSERT_EQ(copies.size(), static_cast<size_t>(many));
      if (many < 40000)
        EXPECT_EQ(cache.BlocksOf(code::RMSCurrent), 1u);
      else
        EXPECT_GT(cache.BlocksOf(code::RMSCurrent), 2u);
      int wrong = 0;
      for (int i = 0; i < many; ++i) {
        const Medida& m = *copies[static_cast<size_t>(i)];
        const bool same = m.type == code::RMSCurrent && m.mask == 0x30 && m.channelCount == 2 &&
                          m.timeStamp == times[static_cast<size_t>(i)] && m.maxValues[0] == static_cast<float>(i) &&
                          m.avgValues[0] == static_cast<float>(i) && m.minValues[1] == -1.0f &&
                          m.statusWords[0] == 0u && m.statusWords[1] == 0u;
        wrong += same ? 0 : 1;
      }
      EXPECT_EQ(wrong, 0) << many << " records, round " << round;
      cache.ReleaseType(code::RMSCurrent);
      EXPECT_EQ(cache.BlocksOf(code::RMSCurrent), 0u);
    }
  }
}

// The window copies pick their records from the cache's heads instead of the
// records: for every window, channel and scaling they must give what the
// copies read from the records give, and a released code has no heads left.
TEST_P(Cache, WindowCopiesFromTheHeadsReadAsFromTheRecords) {
  for (int i = 0; i < 6; ++i) AddMedidaSlots(code::RMSVoltPhN, i % 2 ? 0x06 : 0x03, {float(10 + i), float(20 + i)});
  CacheManager cache(T(0), t_, &Store());
  const std::vector<Medida*>& source = cache.MedidaOf(code::RMSVoltPhN);
  const MedidaHeads& heads = cache.MedidaHeadsOf(code::RMSVoltPhN);
  ASSERT_EQ(heads.times.size(), source.size());
  EXPECT_EQ(heads.channels, 0x07);
  struct Case {
    double start, end;
    int channel, exponent;
  };
  const Case cases[] = {{T(0), t_, 0, 0},   {T(0), t_, 1, 0}, {T(0), t_, 2, 3}, {T(3), T(6), 0, 0},
                        {T(3), T(6), 1, 3}, {T(9), t_, 2, 0}, {T(0), t_, 5, 0}, {t_ + 1.0, t_ + 2.0, 0, 0}};
  for (const Case& c : cases) {
    int exps[8] = {};
    exps[c.channel] = c.exponent;
    const WindowCopies a = CopyRMSVoltPhNInWindow(source, code::RMSVoltPhN, c.channel, exps, 0, '5', c.start, c.end);
    const WindowCopies b =
        CopyRMSVoltPhNInWindow(source, heads, code::RMSVoltPhN, c.channel, exps, 0, '5', c.start, c.end);
    ASSERT_EQ(a.size(), b.size()) << c.channel << " " << c.exponent;
    for (size_t k = 0; k < a.size(); ++k) {
      EXPECT_EQ(a.records[k]->timeStamp, b.records[k]->timeStamp);
      EXPECT_EQ(a.records[k]->mask, b.records[k]->mask);
      const auto slot = static_cast<uint32_t>(MaskBitSlot(c.channel, a.records[k]->mask));
      EXPECT_EQ(a.records[k]->maxValues[slot], b.records[k]->maxValues[slot]);
      EXPECT_EQ(a.records[k]->minValues[slot], b.records[k]->minValues[slot]);
    }
  }
  cache.ReleaseType(code::RMSVoltPhN);
  EXPECT_TRUE(cache.MedidaHeadsOf(code::RMSVoltPhN).times.empty());
  const size_t reloaded = cache.MedidaOf(code::RMSVoltPhN).size();
  EXPECT_EQ(cache.MedidaHeadsOf(code::RMSVoltPhN).times.size(), reloaded);
}

// A chart that reads only times, masks and values takes slim copies: each
// value must be the one a full copy of its record holds, for every channel,
// scaling and kind of slot, a record counting fewer values than its mask
// holds (a full copy holds 0 past the count) and one holding no channel
// included. Once the full copies are cached, they are read instead.
TEST_P(Cache, SlimCopiesReadAsTheFullCopies) {
  auto add = [&](uint8_t code, uint8_t mask, uint32_t counted) {
    Medida m;
    m.type = code;
    m.timeStamp = NextTime();
    m.SetChannels(mask, MaskBitCount(mask));
    for (uint32_t s = 0; s < 8; ++s) {
      m.minValues[s] = float(100 * mask + s);
      m.maxValues[s] = float(100 * mask + s) + 0.5f;
      m.avgValues[s] = float(100 * mask + s) + 0.25f;
    }
    m.maxValues.resize(counted);
    m.avgValues.resize(counted);
    m.minValues.resize(counted);
    Store().AppendCopy(m);
  };
  for (uint8_t code : {code::RMSVoltPhN, code::LossActive}) {
    add(code, 0x0F, 4);
    add(code, 0xF0, 4);
    add(code, 0x05, 1);
    add(code, 0x00, 0);
    add(code, 0xFF, 8);
  }
  for (uint8_t code : {code::RMSVoltPhN, code::LossActive}) {
    CacheManager slim(T(0), t_, &Store());
    CacheManager full(T(0), t_, &Store());
    const MedidaRecords fromSlim = slim.MedidaRecordsOf(code);
    const std::vector<Medida*>& source = full.MedidaOf(code);
    const MedidaRecords fromFull = full.MedidaRecordsOf(code);
    EXPECT_EQ(slim.BlocksOf(code), 0u);  // no full copy made
    ASSERT_GE(source.size(), 5u);
    ASSERT_EQ(fromSlim.size(), source.size());
    ASSERT_EQ(fromFull.size(), source.size());
    for (size_t i = 0; i < source.size(); ++i) EXPECT_EQ(fromFull.Record(i), source[i]);
    for (int channel = 0; channel < 8; ++channel)
      for (int exponent : {0, 3}) {
        int exps[8] = {};
        exps[channel] = exponent;
        const WindowCopyValues value(code, channel, exps);
        for (size_t i = 0; i < source.size(); ++i) {
          EXPECT_EQ(fromSlim.Time(i), source[i]->timeStamp);
          EXPECT_EQ(fromSlim.Mask(i), source[i]->mask);
          for (CopyValue which : {CopyValue::Min, CopyValue::Max, CopyValue::Avg}) {
            const float a = value(fromSlim, i, which);
            const float b = value(*source[i], which);
            if (!MaskBit(channel, source[i]->mask))
              EXPECT_TRUE(std::isnan(a));
            else
              EXPECT_EQ(a, b) << int(code) << " record " << i << " channel " << channel << " exponent " << exponent;
            EXPECT_TRUE(std::isnan(a) ? std::isnan(value(fromFull, i, which)) : a == value(fromFull, i, which));
          }
        }
      }
  }
}

// Slim copies go with their code's release; the next request copies the
// store's current records.
TEST_P(Cache, SlimCopiesAreTakenAnewAfterTheirRelease) {
  CacheManager cache(T(3), T(6), &Store());
  auto maxima = [&] {
    std::vector<float> out;
    const MedidaRecords r = cache.MedidaRecordsOf(code::RMSVoltPhN);
    for (size_t i = 0; i < r.size(); ++i) out.push_back(r.Slots(i, 1)[0]);
    return out;
  };
  EXPECT_EQ(maxima(), (std::vector<float>{3, 4, 5, 6}));
  const int64_t walked = cache.PositionsWalked();
  Medida changed(*static_cast<const Medida*>(Store().ItemAt(4)));
  changed.maxValues[0] = 99.0f;
  Store().UpdateItem(4, changed);
  EXPECT_EQ(maxima(), (std::vector<float>{3, 4, 5, 6}));
  EXPECT_EQ(cache.PositionsWalked(), walked);
  cache.ReleaseType(code::RMSVoltPhN);
  EXPECT_EQ(maxima(), (std::vector<float>{3, 99, 5, 6}));
}

// Several codes taken in one walk must give what loading them one by one
// gives: the same copies in each family's map, codes already loaded or of no
// cached family left as they were.
TEST_P(Cache, SeveralCodesInOneWalkGiveTheCopiesOfSingleLoads) {
  CacheManager single(T(3), T(6), &Store());
  CacheManager together(T(3), T(6), &Store());
  const std::vector<Medida*> before = together.GetMedida(code::RMSVoltPhN);
  const int64_t once = together.PositionsWalked();
  together.LoadTypes({code::RMSVoltPhN, code::DVV, code::Dip, code::DVV, code::MapaDeBits, code::VRT});
  EXPECT_EQ(together.PositionsWalked(), 2 * once);  // one walk for the dip and the flicker value
  EXPECT_EQ(together.GetMedida(code::RMSVoltPhN), before);
  EXPECT_EQ(Values(together.GetMedida(code::DVV)), Values(single.GetMedida(code::DVV)));
  EXPECT_EQ(together.MedidaHeadsOf(code::DVV).times, single.MedidaHeadsOf(code::DVV).times);
  ASSERT_EQ(together.GetDip(code::Dip).size(), single.GetDip(code::Dip).size());
  EXPECT_EQ(together.GetDip(code::Dip)[0]->timeStamp, single.GetDip(code::Dip)[0]->timeStamp);
  EXPECT_TRUE(together.HasEntry(code::VRT));
  EXPECT_FALSE(together.HasEntry(code::MapaDeBits));
  EXPECT_EQ(together.PositionsWalked(), 2 * once);  // nothing walked again
}

// A large load builds its copies on helper threads: the walk takes each
// copy's room in order and stages the record, and the helpers build whole
// chunks of copies. Split into chunks of a few records (so chunks end inside
// a run of one code and between codes) over copies spanning several blocks,
// with a family the walk still copies itself (profiles) in between, the
// copies must be those a walk without helpers makes, byte for byte and in
// the same order, heads included.
TEST_P(Cache, CopiesBuiltOnHelpersAreThoseOfTheWalkAlone) {
  constexpr int kIntervals = 60000;  // the voltage copies span two large blocks
  for (int i = 0; i < kIntervals; ++i) {
    AddMedidaSlots(code::RMSVoltPhN, 0x0F, {float(i), float(i) + 0.5f, -float(i), 7.0f});
    AddMedidaSlots(code::RMSCurrent, i % 3 ? 0x30 : 0x70, {float(i) * 2.0f, 1.0f / float(i + 1), 3.0f});
    if (i % 5000 == 17) {
      AddDip(code::Dip, 1, static_cast<uint32_t>(i));
      PerfilRMS p;
      p.timeStamp = NextTime();
      p.mask = p.profileMask = 0x01;
      p.maxProfile[0] = {float(i), 2.0f};
      Store().AppendCopy(p);
    }
  }
  const std::vector<uint8_t> codes = {code::RMSVoltPhN, code::Dip, code::RMSCurrent, code::PerfilRMS};
  const ParallelCacheCopy before = ParallelCacheCopy::Current();
  struct Restore {
    ParallelCacheCopy s;
    ~Restore() { ParallelCacheCopy::Set(s); }
  } restore{before};

  ParallelCacheCopy alone = before;
  alone.helpers = 0;
  ParallelCacheCopy::Set(alone);
  CacheManager walk(T(0), t_, &Store());
  walk.LoadTypes(codes);

  for (const size_t chunkBytes : {size_t{1000}, size_t{64} << 10}) {
    SCOPED_TRACE(chunkBytes);
    ParallelCacheCopy split = before;
    split.helpers = 3;
    split.minimumPositions = 1;
    split.chunkBytes = chunkBytes;
    ParallelCacheCopy::Set(split);
    CacheManager helped(T(0), t_, &Store());
    helped.LoadTypes(codes);
    for (const uint8_t code : {code::RMSVoltPhN, code::RMSCurrent}) {
      const std::vector<Medida*>& a = walk.MedidaOf(code);
      const std::vector<Medida*>& b = helped.MedidaOf(code);
      ASSERT_EQ(a.size(), static_cast<size_t>(Store().CountOfType(code)));
      ASSERT_GE(a.size(), static_cast<size_t>(kIntervals));
      ASSERT_EQ(b.size(), a.size());
      size_t differ = 0;
      for (size_t k = 0; k < a.size(); ++k) differ += std::memcmp(a[k], b[k], sizeof(Medida)) == 0 ? 0 : 1;
      EXPECT_EQ(differ, 0u) << int(code);
      EXPECT_EQ(helped.MedidaHeadsOf(code).times, walk.MedidaHeadsOf(code).times);
      EXPECT_EQ(helped.MedidaHeadsOf(code).masks, walk.MedidaHeadsOf(code).masks);
      EXPECT_EQ(helped.MedidaHeadsOf(code).channels, walk.MedidaHeadsOf(code).channels);
    }
    EXPECT_GT(helped.BlocksOf(code::RMSVoltPhN), 1u);
    const std::vector<Dip*> dips = helped.GetDip(code::Dip);
    ASSERT_EQ(dips.size(), walk.GetDip(code::Dip).size());
    for (size_t k = 0; k < dips.size(); ++k) EXPECT_EQ(std::memcmp(dips[k], walk.GetDip(code::Dip)[k], sizeof(Dip)), 0);
    const auto& profiles = helped.PerfilRMSEntries().at(code::PerfilRMS);
    ASSERT_EQ(profiles.size(), walk.PerfilRMSEntries().at(code::PerfilRMS).size());
    for (size_t k = 0; k < profiles.size(); ++k)
      EXPECT_EQ(profiles[k]->maxProfile[0], walk.PerfilRMSEntries().at(code::PerfilRMS)[k]->maxProfile[0]);
    EXPECT_EQ(helped.PositionsWalked(), walk.PositionsWalked());
  }
}

INSTANTIATE_TEST_SUITE_P(BothModes, Cache, ::testing::Values('4', '5'), ModeName);

// The view cache covering the report's stretch handed every printed window
// the whole stretch.
// The copy helpers were as many as the machine has processors (15 on a
// machine whose scheduler gave the process 2), so three helpers and the
// walk shared two processors. Each count of processors the test may run on,
// its own affinity narrowed to that many.
TEST(CacheCopyHelpers, RegressionTheHelpersCountedTheMachinesProcessorsNotTheProcesss) {
  const std::map<int, int> helpers = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {8, 3}};
  kstest::WithEachProcessorCount({1, 2, 3, 4, 8}, [&](int processors) {
    EXPECT_EQ(ParallelCacheCopy::Default().helpers, helpers.at(processors)) << processors << " processors";
  });
}

TEST(CurrentCache, ViewCacheEqualToTheStretchHidesTheReportWindow) {
  KS_REQUIRE_DB_LIBRARY();
  view::ViewState v;
  v.RebuildCache(1.0, 2.0);
  CacheManager report(1.0, 3.0, &v.measurement().records);
  v.ReportCache = &report;
  EXPECT_EQ(v.CurrentCache(), v.Cache.get());
  v.ReportWindowActive = true;
  struct Case {
    double start, end;
    bool report;
  };
  for (const Case& c : {Case{1.0, 2.0, true}, Case{1.0, 3.0, true}, Case{0.5, 2.0, true}}) {
    v.ReportWindowStart = c.start;
    v.ReportWindowEnd = c.end;
    EXPECT_EQ(v.CurrentCache(), c.report ? &report : v.Cache.get()) << c.start << " " << c.end;
  }
  v.ReportWindowActive = false;
  EXPECT_EQ(v.CurrentCache(), v.Cache.get());
  v.ReportCache = nullptr;
}

}  // namespace
}  // namespace ks::charts
