#include "app/platform/cp1252.h"

#include <gtest/gtest.h>

namespace ks::text {
namespace {

TEST(Cp1252, HighBytesMapToTheirCharacters) {
  struct Case {
    unsigned char byte;
    char32_t cp;
  } cases[] = {
      {0x80, 0x20AC}, {0x83, 0x0192}, {0x8A, 0x0160}, {0x99, 0x2122}, {0x9F, 0x0178},
      {0x81, 0x0081}, {0x9D, 0x009D}, {0xBA, 0x00BA}, {0xE9, 0x00E9}, {0x41, 0x41},
  };
  for (auto c : cases) {
    EXPECT_EQ(Cp1252ToCodePoint(c.byte), c.cp) << int(c.byte);
    EXPECT_EQ(CodePointToCp1252(c.cp), c.byte) << int(c.byte);
  }
  EXPECT_EQ(CodePointToCp1252(0x4E2D), -1);
}

TEST(Cp1252, EveryByteRoundTripsThroughUtf8) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
  EXPECT_EQ(Cp1252ToUtf8("\x83"), "\xC6\x92");   // f with hook, the flagged mark
  EXPECT_EQ(Cp1252ToUtf8("\xB0"), "\xC2\xB0");   // degree sign of the angle units
  EXPECT_EQ(Cp1252ToUtf8("\xBA"), "\xC2\xBA");   // masculine ordinal, no angle's
  EXPECT_EQ(Utf8ToCp1252("\xE4\xB8\xAD"), "?");  // no byte for it
  EXPECT_EQ(Utf8ToCp1252("a\xFF"
                         "b"),
            "a?b");  // broken UTF-8
}

TEST(Utf16, RoundTripsIncludingSurrogates) {
  std::u16string s = u"\u20AC\u00E4x\U0001F600";
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(s)), s);
  EXPECT_EQ(Utf16ToUtf8(u"\u00E4"), "\xC3\xA4");
}

}  // namespace
}  // namespace ks::text
