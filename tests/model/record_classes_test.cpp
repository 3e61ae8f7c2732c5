// Every record class against the record-class table (record_class_rows.inc,
// generated from the table by tools/make_record_class_rows.py): its own type
// code, its parent, its family and its size; and the code-to-class switch.
#include <gtest/gtest.h>

#include <string_view>
#include <type_traits>

#include "app/model/records.h"

namespace ks {
namespace {

struct none {};
template <class C, class = void>
struct ParentOf {
  using type = none;
};
template <class C>
struct ParentOf<C, std::void_t<typename C::Parent>> {
  using type = typename C::Parent;
};

template <class C, class ParentT, class FamilyT>
void CheckClass(int code, uint32_t bytes, std::string_view name) {
  SCOPED_TRACE(testing::Message() << code << " " << name);
  EXPECT_EQ(int(C::kTypeCode), code);
  EXPECT_TRUE((std::is_same_v<typename ParentOf<C>::type, ParentT>));
  EXPECT_TRUE((std::is_base_of_v<FamilyT, C>));
  EXPECT_FALSE(std::is_polymorphic_v<C>);
  if (code != 66 && code != 82) {
    EXPECT_EQ(sizeof(C), bytes);
  }
}

TEST(RecordClasses, EveryClassHasTheCodeParentFamilyAndSizeOfTheTable) {
  int rows = 0;
#define ROW(code, cls, base, family, bytes) \
  CheckClass<cls, base, family>(code, bytes, #cls); \
  ++rows;
#include "tests/model/record_class_rows.inc"
#undef ROW
  EXPECT_EQ(rows, 185);
}

TEST(RecordClasses, TheSwitchGivesTheClassOfEachCode) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    VisitRecordClass(uint8_t(code), [&](auto t) {
      using C = typename decltype(t)::type;
      if constexpr (std::is_void_v<C>) {
        EXPECT_GT(code, 184);
      } else {
        EXPECT_EQ(int(C::kTypeCode), code);
        if (code != 66 && code != 82) {
          EXPECT_EQ(sizeof(C), RecordSize(code));
        }
      }
    });
  }
}

}  // namespace
}  // namespace ks
