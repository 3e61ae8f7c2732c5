// Deleting every record class by its type code. Under AddressSanitizer a delete
// through the wrong class shows as a size mismatch, and a class whose own data
// was not freed as a leak.
#include "app/model/record_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

#include "app/model/record_kinds.h"
#include "app/model/records.h"
#include "app/model/util_time.h"
#include "tests/model/record_factory.h"

namespace {

using namespace ks;

// A new record of the class of code, made apart from the code under test.
Base* NewRecordOfClass(uint8_t code) { return test::NewRecordOfClass(code).release(); }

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

// Every byte of a record image after the header set to a pattern (counts
// included: a copy takes at most an array's capacity), then cloned: the copy
// has the same image. The classes that own heap data have no flat image and
// are left out; their copies are deep.
TEST(CloneRecord, CopyKeepsEveryByteOfTheImage) {
  for (int code = 0; code < kTypeCodeCount; ++code) {
    const Family family = FamilyOf(code);
    if (family == Family::PerfilRMS || family == Family::MapaDeBits) continue;
    Base* r = NewRecordOfClass(static_cast<uint8_t>(code));
    ASSERT_NE(r, nullptr) << code;
    r->type = static_cast<uint8_t>(code);
    r->timeStamp = 40179.25;
    r->mask = 0x5A;
    const size_t size = RecordSize(code);
    auto* bytes = reinterpret_cast<uint8_t*>(r);
    for (size_t i = sizeof(Base); i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    OwnedRecord copy = CloneRecord(*r);
    ASSERT_TRUE(copy) << code;
    EXPECT_EQ(std::memcmp(copy.get(), r, size), 0) << ClassName(code);
    DeleteRecordByType(r);
  }
}

TEST(FormatSI, MaximumAndAverageOfAMedida) {
  Medida m;
  m.maxValues[0] = 1234.5f;
  m.avgValues[0] = 0.5f;
  EXPECT_EQ(FormatSIMax(m, 0), "1.23 k");
  EXPECT_EQ(FormatSIAvg(m, 0), "500.00 m");
}

}  // namespace
