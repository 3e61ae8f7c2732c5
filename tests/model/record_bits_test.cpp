#include "app/model/record_bits.h"

#include <gtest/gtest.h>

#include <string>

#include "app/platform/cp1252.h"

namespace ks {
namespace {

TEST(MaskBitSlot, TableOfCases) {
  struct Case {
    int channel;
    uint8_t mask;
    int slot;
  };
  const Case cases[] = {
      {3, 0x0F, 3},
      {4, 0xF0, 0},
      {5, 0x77, 4},
      {0, 0x00, -1},
      {-1, 0xFF, -1},
      {4, 0x77, 3},
      {2, 0x77, 2},
      {7, 0xFF, 7},
      {6, 0x80, -1},
      // a channel not in the mask: the slot of the nearest lower present channel
      {3, 0x77, 2},
      {7, 0x77, 5},
      {1, 0x01, 0},
      {9, 0xFF, 7},  // bits above 7 count nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "channel " << c.channel << " mask " << int(c.mask));
    EXPECT_EQ(MaskBitSlot(c.channel, c.mask), c.slot);
  }
}

TEST(MaskBit, OnlyBitsZeroToSevenCount) {
  EXPECT_FALSE(MaskBit(8, 0xFF));
  EXPECT_FALSE(MaskBit(-1, 0xFF));
  EXPECT_TRUE(MaskBit(7, 0x80));
  EXPECT_FALSE(IsBitSet(8, 0xFF));
  uint8_t m = 0x12;
  SetMaskBit(m, 9, true);
  SetMaskBit(m, -1, false);
  EXPECT_EQ(m, 0x12);
  SetMaskBit(m, 0, true);
  SetMaskBit(m, 4, false);
  EXPECT_EQ(m, 0x03);
}

TEST(AppendStatusFlags, MarksInOrderOnlyForType5) {
  const std::string f = text::Cp1252ToUtf8("\x83");
  ASSERT_EQ(f, "\xC6\x92");
  struct Case {
    std::string unit;
    uint32_t status;
    std::string want;
  };
  const Case cases[] = {
      {"V", 0x00, "V"},
      {"V", 0x01, "V"},
      {"V", 0xF1, "V"},
      {"V", 0x0A, "V (U,OL)"},
      {"V", 0x04, "V (" + f + ")"},
      {"V", 0x0E, "V (U," + f + ",OL)"},
      {"A", 0xFFFFFF0E, "A (U," + f + ",OL)"},
      {"", 0x02, " (U)"},
      {" Wh", 0x08, " Wh (OL)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(AppendStatusFlags(c.unit, c.status, '5'), c.want);
  }
}

TEST(AppendStatusFlags, NoMarksUnlessTheMeasurementIsType5) {
  EXPECT_EQ(AppendStatusFlags("V", 0x0E, 0), "V");  // no instrument type at all
  EXPECT_EQ(AppendStatusFlags("V", 0x0E, '4'), "V");
}

TEST(IsEventCode, ExactlyTheEightEventCodes) {
  const int events[] = {68, 73, 80, 82, 83, 84, 95, 106};
  for (int code = 0; code < 256; ++code) {
    bool want = std::find(std::begin(events), std::end(events), code) != std::end(events);
    EXPECT_EQ(IsEventCode(code), want) << code;
  }
}

TEST(GetChannelLabels, ByNamingCharacter) {
  EXPECT_STREQ(GetChannelLabels('E')[0], "L1(V)");
  EXPECT_STREQ(GetChannelLabels('E')[7], "N(A)");
  EXPECT_STREQ(GetChannelLabels('E')[5], "L2(A)");
  EXPECT_STREQ(GetChannelLabels('A')[0], "A(V)");
  EXPECT_STREQ(GetChannelLabels('U')[6], "C(A)");
  EXPECT_STREQ(GetChannelLabels('x')[7], "N(A)");
}

}  // namespace
}  // namespace ks
