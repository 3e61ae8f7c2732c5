// Small measurements and job snapshots for the export tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/charts/kit/label_format.h"
#include "app/export/snapshot.h"
#include "app/model/container.h"
#include "app/model/event_records.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/medida.h"
#include "app/model/record_owner.h"
#include "app/model/records.h"
#include "app/model/trend_records.h"
#include "tests/model/record_factory.h"

namespace ks::exporting::test {

// A time on one fixed day, 2 January 2024, so results do not depend on the clock: At(10) is ten in
// the morning.
inline double At(int hour, int minute = 0, int second = 0, int msec = 0) {
  return charts::EncodeDateTime(2024, 1, 2, hour, minute, second, msec);
}

inline void RequireDbLibrary() {
  const char* bin = std::getenv("KESTRUM_BIN_DIR");
  ASSERT_NE(bin, nullptr) << "KESTRUM_BIN_DIR is not set";
  // The path must be set before KestrumDb is first asked for the library.
  SetKestrumDbLibraryPath(std::string(bin) + "/libs/libKestrumDB.so");
  std::string why;
  ASSERT_NE(KestrumDb(&why), nullptr) << why;
}

// A container of records kept in memory.
inline std::unique_ptr<ks::vector> MemoryContainer() {
  auto v = std::make_unique<ks::vector>();
  v->SetOwnerDeviceType('4');
  return v;
}

// The container takes over the record. The returned pointer is for further filling only and must
// not be deleted.
template <class R>
R* Add(ks::vector& v, double time, uint8_t mask = 0) {
  auto* r = new R();
  r->timeStamp = time;
  r->mask = mask;
  v.Append(OwnedRecord(r));
  return r;
}

// A Medida-family record of a code with per-channel values (min, avg, max =
// v - 1, v, v + 1 for channel slot values v).
inline OwnedRecord NewRecord(uint8_t code) { return ks::test::NewRecordOfClass(code); }

// The code must be one whose record class derives from Medida, as the cast is unchecked. Values
// fill the slots from 0, so 230 gives 229, 230 and 231. The list must not be longer than the value
// arrays.
inline void AddMedida(ks::vector& v, uint8_t code, double time, uint8_t mask, std::initializer_list<float> values) {
  OwnedRecord owned = NewRecord(code);
  auto* r = static_cast<Medida*>(owned.get());
  r->timeStamp = time;
  r->mask = mask;
  size_t i = 0;
  for (float x : values) {
    r->minValues[i] = x - 1;
    r->avgValues[i] = x;
    r->maxValues[i] = x + 1;
    ++i;
  }
  v.Append(std::move(owned));
}

// Borrows the records, which must outlive the snapshot. Every channel flag is on, so a test turns
// off what it wants left out.
inline ExportSnapshot Snapshot(const ks::vector* records) {
  ExportSnapshot s;
  s.records = records;
  s.tipo = '5';
  s.appMode = 0;
  s.topol = 0;
  s.pm = 0;
  s.nomFa = 'E';
  for (auto& p : s.panels) p.fill(true);
  s.powerChannelFlags.fill(true);
  return s;
}

// Binary, so that CR LF arrives unchanged. A file that cannot be opened gives an empty string.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  // Replaces any earlier content. The temporary stream closes at the end of the statement, so the
  // bytes are written out before the caller goes on.
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string TempFolder(const std::string& name) {
  const std::string dir = (std::filesystem::temp_directory_path() / name).string();
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace ks::exporting::test
