// Deleting every record class by its type code. Under AddressSanitizer a delete
// through the wrong class shows as a size mismatch, and a class whose own data
// was not freed as a leak.
#include <gtest/gtest.h>

#include <type_traits>

#include "app/model/record_services.h"
#include "app/model/records.h"
#include "app/model/util_time.h"

namespace {

using namespace ks;

// A new record of the class of code, made apart from the code under test.
Base* NewRecordOfClass(uint8_t code) {
  return VisitRecordClass(code, [](auto id) -> Base* {
    using C = typename decltype(id)::type;
    if constexpr (std::is_void_v<C>) {
      return nullptr;
    } else if constexpr (std::is_default_constructible_v<C>) {
      return new C();
    } else if constexpr (std::is_constructible_v<C, char, int32_t>) {
      return new C('5', 0);
    } else if constexpr (std::is_constructible_v<C, char, int32_t, bool, bool>) {
      return new C('5', 0, true, true);
    } else {
      return new C(int32_t{0});
    }
  });
}

TEST(DeleteRecordByType, EveryTypeCodeFreesItsOwnClass) {
  for (int code = 0; code < kTypeCodeCount; ++code) {
    Base* r = NewRecordOfClass(static_cast<uint8_t>(code));
    ASSERT_NE(r, nullptr) << code;
    if (code == 97 || code == 105 || code == 108) {
      r->type = static_cast<uint8_t>(code);  // classes the program never builds: no constructor stamps them
    }
    ASSERT_EQ(r->type, code) << ClassName(code);
    EXPECT_TRUE(DeleteRecordByType(r)) << ClassName(code);
  }
}

TEST(DeleteRecordByType, CodesBeyondTheTableAreLeftAlone) {
  EXPECT_TRUE(DeleteRecordByType(nullptr));
  Base stray;
  stray.type = 185;
  EXPECT_FALSE(DeleteRecordByType(&stray));  // a stack object: deleting it would crash
  stray.type = 255;
  EXPECT_FALSE(DeleteRecordByType(&stray));
}

TEST(FormatSI, MaximumAndAverageOfAMedida) {
  Medida m;
  m.maxValues[0] = 1234.5f;
  m.avgValues[0] = 0.5f;
  EXPECT_EQ(FormatSIMax(m, 0), "1.23 k");
  EXPECT_EQ(FormatSIAvg(m, 0), "500.00 m");
}

}  // namespace
