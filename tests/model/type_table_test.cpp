// The record-kind table against its source rows (record_kinds.inc, generated
// from record_kinds.tsv by tools/make_record_kinds.py): one row per code.
#include <gtest/gtest.h>

#include <string_view>

#include "app/model/records.h"

namespace ks {
namespace {

// Expands the record-kind rows into a second, text-valued array and holds the model's lookups
// against it. One test takes each row's code through the kind table, the family and the size.
// Another feeds codes that must find nothing, and the last ties the C++ class sizes to the family
// sizes.
struct Row {
  int code;
  std::string_view cls, base, family;
  uint32_t bytes;
};

// The macro turns bare tokens into text, so a base written as none arrives here as "none"; columns
// after bytes are dropped.
constexpr Row kRows[] = {
#define KS_RECORD_KIND(code, cls, base, family, bytes, ...) {code, #cls, #base, #family, bytes},
#include "app/model/record_kinds.inc"
#undef KS_RECORD_KIND
};

TEST(TypeCodeTable, EveryCodeHasClassBaseFamilyAndSizeOfTheTable) {
  // ASSERT, not EXPECT: a differing row count ends the test before the loop indexes the table by
  // code.
  ASSERT_EQ(std::size(kRows), size_t(kTypeCodeCount));
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.code);
    const RecordKind& t = kRecordKinds[r.code];
    EXPECT_EQ(t.code, r.code);
    EXPECT_EQ(t.className, r.cls);
    // A root class has an empty base in the table, so "none" is mapped to an empty view before
    // comparing.
    EXPECT_EQ(t.baseClass, r.base == "none" ? std::string_view{} : r.base);
    EXPECT_EQ(FamilyName(FamilyOf(r.code)), r.family);
    EXPECT_EQ(RecordSize(r.code), r.bytes);
  }
}

TEST(TypeCodeTable, CodesOutsideTheTableHaveNoFamily) {
  // The -1 needs a lower bound in the lookups as well as an upper one.
  for (int code : {185, 200, 255, -1}) {
    EXPECT_EQ(FamilyOf(code), Family::None);
    EXPECT_EQ(RecordSize(code), 0u);
    EXPECT_TRUE(ClassName(code).empty());
  }
}

// The size of each family's class here is its record image (the heap-owning
// PerfilRMS and MapaDeBits excepted).
TEST(TypeCodeTable, FamilyClassesHaveTheirRecordSize) {
  // sizeof counts padding too, so a new or reordered member can fail here.
  EXPECT_EQ(sizeof(Base), FamilySize(Family::Base));
  EXPECT_EQ(sizeof(Medida), FamilySize(Family::Medida));
  EXPECT_EQ(sizeof(UnbalanceVn), FamilySize(Family::UnbalanceVn));
  EXPECT_EQ(sizeof(Pst), FamilySize(Family::Pst));
  EXPECT_EQ(sizeof(Espectro), FamilySize(Family::Espectro));
  EXPECT_EQ(sizeof(VHarm), FamilySize(Family::VHarm));
  EXPECT_EQ(sizeof(Dip), FamilySize(Family::Dip));
  EXPECT_EQ(sizeof(Interrupcion), FamilySize(Family::Interrupcion));
  EXPECT_EQ(sizeof(VRT), FamilySize(Family::VRT));
  EXPECT_EQ(sizeof(Transitorio), FamilySize(Family::Transitorio));
  EXPECT_EQ(sizeof(InrushCurrent), FamilySize(Family::InrushCurrent));
  EXPECT_EQ(sizeof(EventoVessor), FamilySize(Family::EventoVessor));
  EXPECT_EQ(sizeof(Info), FamilySize(Family::Info));
}

}  // namespace
}  // namespace ks
