// Every record class against the record-kind rows (record_kinds.inc, generated
// from record_kinds.tsv by tools/make_record_kinds.py): its own type code, its
// parent, its family and its size; and the code-to-class switch.
#include <gtest/gtest.h>

#include <memory>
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
#define KS_RECORD_KIND(code, cls, base, family, bytes, ...) \
  CheckClass<cls, base, family>(code, bytes, #cls);         \
  ++rows;
#include "app/model/record_kinds.inc"
#undef KS_RECORD_KIND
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

// Builds a record of class C with the constructor its creators use.
template <class C>
std::unique_ptr<C> Build(char type, int32_t topology) {
  if constexpr (std::is_constructible_v<C, char, int32_t>)
    return std::make_unique<C>(type, topology);
  else if constexpr (std::is_constructible_v<C, char, int32_t, bool, bool>)
    return std::make_unique<C>(type, topology, true, true);
  else if constexpr (std::is_constructible_v<C, int32_t>)
    return std::make_unique<C>(topology);
  else
    return std::make_unique<C>();
}

// Every class that the program builds stamps its own code; the two old
// spectrum kinds have no constructor of their own and are never built.
TEST(RecordClasses, EveryConstructorStampsItsOwnCode) {
  for (int code = 0; code < kTypeCodeCount; ++code) {
    SCOPED_TRACE(code);
    VisitRecordClass(uint8_t(code), [&](auto t) {
      using C = typename decltype(t)::type;
      if constexpr (!std::is_void_v<C>) {
        const int want = code == 97 || code == 105 ? 65 : code;
        for (int32_t topology : {0, 3, 12}) {
          EXPECT_EQ(Build<C>('5', topology)->type, want);
        }
        if constexpr (std::is_default_constructible_v<C>) {
          EXPECT_EQ(std::make_unique<C>()->type, want);
        }
      }
    });
  }
}

// The single-value family: only the motor and NEMA classes set a mask (8).
TEST(RecordClasses, SingleValueClassesMaskOnlyForMotorQuantities) {
  for (int code = 0; code < kTypeCodeCount; ++code) {
    if (FamilyOf(code) != Family::UnbalanceVn) continue;
    SCOPED_TRACE(code);
    VisitRecordClass(uint8_t(code), [&](auto t) {
      using C = typename decltype(t)::type;
      if constexpr (std::is_base_of_v<UnbalanceVn, C>) {
        C r;
        const int want = std::is_base_of_v<MotorPowerW, C> ? 8 : 0;
        EXPECT_EQ(r.mask, want);
        EXPECT_EQ(r.statusFlags, 0u);
      }
    });
  }
}

}  // namespace
}  // namespace ks
