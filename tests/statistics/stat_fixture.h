// Small measurements for the statistics tests: records of one family with
// known values, in a measurement of the memory or the database mode.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "app/model/kestrum_db_binding.h"
#include "app/model/measurement.h"
#include "app/model/records.h"
#include "tests/model/record_factory.h"

namespace ks::statistics::test {

inline void RequireDbLibrary() {
  const char* bin = std::getenv("KESTRUM_BIN_DIR");
  ASSERT_NE(bin, nullptr) << "KESTRUM_BIN_DIR is not set";
  SetKestrumDbLibraryPath(std::string(bin) + "/libs/libKestrumDB.so");
  std::string why;
  ASSERT_NE(KestrumDb(&why), nullptr) << why;
}

constexpr char kMemoryOwner = '4';
constexpr char kDatabaseOwner = '5';
constexpr double kDay = 45000.0;  // 2023-03-15
constexpr double kMinute = 1.0 / 1440.0;

// A record of the class of a code, built as the program builds it, then
// given the code (two old spectrum classes stamp another).
inline OwnedRecord NewRecord(uint8_t code) {
  OwnedRecord r = ks::test::NewRecordOfClass(code);
  if (r) r->type = code;
  return r;
}

// A per-channel record of a code: slot s holds min 100 + s, avg 200 + s,
// max 300 + s.
inline OwnedRecord PerChannel(uint8_t code, uint8_t mask, double time) {
  OwnedRecord r = NewRecord(code);
  auto& m = static_cast<Medida&>(*r);
  m.mask = mask;
  m.timeStamp = time;
  for (size_t s = 0; s < 8; ++s) {
    m.minValues[s] = 100.0f + static_cast<float>(s);
    m.avgValues[s] = 200.0f + static_cast<float>(s);
    m.maxValues[s] = 300.0f + static_cast<float>(s);
  }
  return r;
}

// An L1 voltage record (code 0, mask 1) whose average is v.
inline OwnedRecord Voltage(float v, double time) {
  OwnedRecord r = PerChannel(code::RMSVoltPhN, 0x01, time);
  static_cast<Medida&>(*r).avgValues[0] = v;
  return r;
}

// A measurement of one mode holding copies of the records.
inline std::unique_ptr<Measurement> MeasurementOf(const std::vector<OwnedRecord>& records, char owner = kMemoryOwner) {
  auto m = std::make_unique<Measurement>();
  m->records.SetOwnerDeviceType(owner);
  for (const OwnedRecord& r : records) m->records.AppendCopy(*r);
  return m;
}

// L1 voltage records with these averages, one minute apart after kDay.
inline std::unique_ptr<Measurement> VoltagesOf(const std::vector<float>& values, char owner = kMemoryOwner) {
  std::vector<OwnedRecord> records;
  for (size_t i = 0; i < values.size(); ++i)
    records.push_back(Voltage(values[i], kDay + kMinute * static_cast<double>(i + 1)));
  return MeasurementOf(records, owner);
}

}  // namespace ks::statistics::test
