// Shared set-up of the container tests: the built database library and small
// record builders.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/model/container.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/records.h"

namespace ks::test {

// Points the container at the library of the build tree.
inline void UseBuiltLibrary() {
  const char* bin = std::getenv("KESTRUM_BIN_DIR");
  ASSERT_NE(bin, nullptr) << "KESTRUM_BIN_DIR is not set";
  SetKestrumDbLibraryPath(std::string(bin) + "/libs/libKestrumDB.so");
}

// Binds the built library; the test fails when it cannot.
#define KS_REQUIRE_DB_LIBRARY()                         \
  do {                                                  \
    ::ks::test::UseBuiltLibrary();                      \
    std::string why_;                                   \
    ASSERT_NE(::ks::KestrumDb(&why_), nullptr) << why_; \
  } while (0)

constexpr char kMemoryOwner = '4';
constexpr char kDatabaseOwner = '5';

inline OwnedRecord Trend(double time, float id) {
  auto* r = new UnbalanceVn();
  r->timeStamp = time;
  r->mask = 0x08;
  r->avgValue = id;
  return OwnedRecord(r);
}

inline OwnedRecord DipAt(double time, float id) {
  auto* r = new Dip();
  r->timeStamp = time;
  r->mask = 0x01;
  r->level = id;
  return OwnedRecord(r);
}

inline OwnedRecord InterruptionAt(double time, float id) {
  auto* r = new Interrupcion();
  r->timeStamp = time;
  r->mask = 0x01;
  r->eventWord = static_cast<uint32_t>(id);
  return OwnedRecord(r);
}

inline OwnedRecord ProfileAt(double time, float id) {
  auto* r = new PerfilRMS();
  r->timeStamp = time;
  r->mask = 0x01;
  r->profileMask = 0x01;
  r->hasAvgProfile = 1;
  r->avgProfile[0] = {id, id + 1.0f, id + 2.0f};
  return OwnedRecord(r);
}

// The number a builder above put into a record, or -1.
inline float IdOf(const Base* r) {
  if (!r) return -1.0f;
  switch (r->type) {
    case UnbalanceVn::kTypeCode: return static_cast<const UnbalanceVn*>(r)->avgValue;
    case Dip::kTypeCode: return static_cast<const Dip*>(r)->level;
    case Interrupcion::kTypeCode: return static_cast<float>(static_cast<const Interrupcion*>(r)->eventWord);
    case PerfilRMS::kTypeCode: {
      const auto* p = static_cast<const PerfilRMS*>(r);
      return p->avgProfile[0].empty() ? -1.0f : p->avgProfile[0][0];
    }
    default: return -1.0f;
  }
}

}  // namespace ks::test
