// Small fixtures of the report tests: a record reader over records the test
// builds, and the records the GOST calculation reads.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "app/model/record_services.h"
#include "app/model/records.h"
#include "app/reports/standards/report_inputs.h"

namespace ks::reports::test {

class FakeRecords : public RecordReader {
 public:
  template <typename R>
  R& Add(std::unique_ptr<R> r) {
    R& ref = *r;
    records_.emplace_back(r.release());
    return ref;
  }
  int32_t Count() const override { return static_cast<int32_t>(records_.size()); }
  uint8_t TypeCode(int32_t i) const override { return records_[static_cast<size_t>(i)]->type; }
  double Time(int32_t i) const override { return records_[static_cast<size_t>(i)]->timeStamp; }
  OwnedRecord Copy(int32_t i) const override { return CloneRecord(*records_[static_cast<size_t>(i)]); }

 private:
  std::vector<OwnedRecord> records_;
};

// A per-channel record with the averages of the channels of mask, in slot
// order; args go to the class's constructor.
template <typename R, typename... A>
std::unique_ptr<R> PerChannel(uint8_t mask, std::vector<float> averages, A... args) {
  auto r = std::make_unique<R>(args...);
  r->mask = mask;
  r->avgValues.resize(static_cast<uint32_t>(averages.size()));
  for (size_t i = 0; i < averages.size(); ++i) r->avgValues[i] = averages[i];
  return r;
}

template <typename R>
std::unique_ptr<R> Single(float average) {
  auto r = std::make_unique<R>();
  r->avgValue = average;
  return r;
}

// The 532-byte limits block with the f32 limits at their offsets.
inline std::unique_ptr<MonitorLimits> Limits(std::initializer_list<std::pair<size_t, float>> values) {
  auto l = std::make_unique<MonitorLimits>();
  l->bytes[0] = 1;
  for (const auto& [offset, v] : values) std::memcpy(l->bytes + offset, &v, sizeof v);
  return l;
}

inline std::shared_ptr<MONITOR_EVENT> Event(uint32_t mainType, uint32_t subType, uint32_t phase, double start,
                                            double duration, float level = 0.0f) {
  auto e = std::make_shared<MONITOR_EVENT>();
  e->MainType = mainType;
  e->SubType = subType;
  e->Phase = phase;
  e->Start = start;
  e->Duration = duration;
  e->Level = level;
  return e;
}

}  // namespace ks::reports::test
