// The demand load current check and the TDD recomputation, in both container
// modes.
#include "app/view/tdd_update.h"

#include <gtest/gtest.h>

#include "tests/view/view_fixture.h"

namespace ks::view {
namespace {

using testing::ModeName;
using testing::ViewStoreTest;

// The empty text is NotDisplayed only when current THD is present; without it the same text is
// Invalid. Both ends of the range are accepted: 0.001 and 999999 pass, while 0.0005 and 1000000
// are rejected.
TEST(DemandLoadCurrent, TextsWithAndWithoutCurrentThd) {
  struct Case {
    const char* text;
    std::optional<double> parsed;
    bool currentThd;
    DemandCurrentCheck expected;
  };
  using C = DemandCurrentCheck;
  const Case cases[] = {
      {"0", 0.0, true, C::Invalid},
      {"", std::nullopt, true, C::NotDisplayed},
      {"abc", std::nullopt, true, C::Invalid},
      {"0.0005", 0.0005, true, C::Invalid},
      {"1000000", 1000000.0, true, C::Invalid},
      {"0.001", 0.001, true, C::Accepted},
      {"999999", 999999.0, true, C::Accepted},
      {"100", 100.0, true, C::Accepted},
      // Without current THD the first two steps pass, the range and the
      // conversion reject.
      {"0", 0.0, false, C::Invalid},
      {"", std::nullopt, false, C::Invalid},
      {"12,5", 12.5, false, C::Accepted},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckDemandLoadCurrent(c.text, c.parsed, c.currentThd), c.expected) << c.text << " " << c.currentThd;
}

class TddRecompute : public ViewStoreTest {
 protected:
  // A Medida-family record with per-slot maximum, average and minimum.
  void Add(uint8_t code, uint8_t mask, std::initializer_list<std::array<float, 3>> slots) {
    Medida m;
    m.type = code;
    m.timeStamp = NextTime();
    // Values are packed, one slot per set bit with the lowest channel first, so mask 0x50 puts
    // channel 4 in slot 0 and channel 6 in slot 1. The list needs one entry for each set bit.
    m.SetChannels(mask, MaskBitCount(mask));
    uint32_t s = 0;
    for (const auto& v : slots) {
      m.maxValues[s] = v[0];
      m.avgValues[s] = v[1];
      m.minValues[s] = v[2];
      ++s;
    }
    Store().AppendCopy(m);
  }
  // The cast is unchecked. It holds because Add is the only source of records in these tests and
  // it appends nothing but Medida.
  const Medida& At(int32_t i) { return *static_cast<const Medida*>(Store().ItemAt(i)); }
};

// The three arrays give the same result only if each is paired with its own kind: 40 x 25 / 100,
// 20 x 50 / 100 and 8 x 125 / 100 are all 10. Taking the average THD for the maximum would give 40
// x 50 / 100 = 20.
TEST_P(TddRecompute, EachArrayFromItsOwnArraysWithRmsCurrentBase) {
  Add(code::RMSCurrent, 0x10, {{40.0f, 20.0f, 8.0f}});
  Add(code::THD_GF, 0x10, {{25.0f, 50.0f, 125.0f}});
  Add(code::TDD, 0x10, {{0.0f, 0.0f, 0.0f}});
  EXPECT_EQ(RecomputeTddRecords(Store(), 1, 100.0f), 1);
  const Medida& t = At(2);
  EXPECT_FLOAT_EQ(t.maxValues[0], 10.0f);
  EXPECT_FLOAT_EQ(t.avgValues[0], 10.0f);
  EXPECT_FLOAT_EQ(t.minValues[0], 10.0f);
}

TEST_P(TddRecompute, RecordsBeforeAnyThdOrBaseKeepTheirValues) {
  Add(code::TDD, 0x10, {{7.0f, 7.0f, 7.0f}});  // nothing before it
  Add(code::MedidaFund, 0x10, {{40.0f, 40.0f, 40.0f}});
  Add(code::TDD, 0x10, {{8.0f, 8.0f, 8.0f}});  // a base, no THD yet
  Add(code::THD_SR, 0x10, {{25.0f, 25.0f, 25.0f}});
  Add(code::TDD, 0x10, {{9.0f, 9.0f, 9.0f}});
  Add(code::RMSCurrent, 0x10, {{1.0f, 1.0f, 1.0f}});  // not the base under %H1
  Add(code::TDD, 0x10, {{9.0f, 9.0f, 9.0f}});
  // Only the last two TDD records count as recomputed, each to 40 x 25 / 100 = 10. Had the RMS
  // current of 1 replaced the base, the last would be 0.25.
  EXPECT_EQ(RecomputeTddRecords(Store(), 0, 100.0f), 2);
  EXPECT_FLOAT_EQ(At(0).maxValues[0], 7.0f);
  EXPECT_FLOAT_EQ(At(2).maxValues[0], 8.0f);
  EXPECT_FLOAT_EQ(At(4).maxValues[0], 10.0f);
  EXPECT_FLOAT_EQ(At(6).maxValues[0], 10.0f);
}

// Channel 6 sits in slot 2 of the base record but in slot 1 of the THD and TDD records. Matching
// by slot instead of by channel would give 20 x 3 / 10 = 6 where 9 is expected.
TEST_P(TddRecompute, AMaskOfChannelsFourAndSixReadsTheSameChannelInTheOthers) {
  Add(code::MedidaFund, 0xF0,
      {{10.0f, 10.0f, 10.0f}, {20.0f, 20.0f, 20.0f}, {30.0f, 30.0f, 30.0f}, {40.0f, 40.0f, 40.0f}});
  Add(code::THD_GR, 0x50, {{2.0f, 2.0f, 2.0f}, {3.0f, 3.0f, 3.0f}});
  Add(code::TDD, 0x50, {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}});
  RecomputeTddRecords(Store(), 0, 10.0f);
  EXPECT_FLOAT_EQ(At(2).maxValues[0], 10.0f * 2.0f / 10.0f);  // channel 4
  EXPECT_FLOAT_EQ(At(2).maxValues[1], 30.0f * 3.0f / 10.0f);  // channel 6
}

// Channel 5 has a base but no THD, so slot 1 stays at 2, while channel 4 becomes 10 x 5 / 10 = 5.
TEST_P(TddRecompute, AChannelMissingFromTheThdRecordKeepsItsValue) {
  Add(code::RMSCurrent, 0x30, {{10.0f, 10.0f, 10.0f}, {20.0f, 20.0f, 20.0f}});
  Add(code::THD_GF, 0x10, {{5.0f, 5.0f, 5.0f}});
  Add(code::TDD, 0x30, {{1.0f, 1.0f, 1.0f}, {2.0f, 2.0f, 2.0f}});
  RecomputeTddRecords(Store(), 2, 10.0f);
  EXPECT_FLOAT_EQ(At(2).maxValues[0], 5.0f);
  EXPECT_FLOAT_EQ(At(2).maxValues[1], 2.0f);
}

TEST_P(TddRecompute, AnotherHarmonicScaleChangesNothing) {
  Add(code::RMSCurrent, 0x10, {{40.0f, 40.0f, 40.0f}});
  Add(code::THD_GF, 0x10, {{25.0f, 25.0f, 25.0f}});
  Add(code::TDD, 0x10, {{3.0f, 3.0f, 3.0f}});
  // Scale 3 recomputes nothing even though a base and a THD precede the record; scale 1 would have
  // turned the 3 into 10.
  EXPECT_EQ(RecomputeTddRecords(Store(), 3, 100.0f), 0);
  EXPECT_FLOAT_EQ(At(2).maxValues[0], 3.0f);
}

INSTANTIATE_TEST_SUITE_P(BothModes, TddRecompute, ::testing::Values('4', '5'), ModeName);

}  // namespace
}  // namespace ks::view
