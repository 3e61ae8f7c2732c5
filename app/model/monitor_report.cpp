#include "app/model/monitor_report.h"

#include <limits>
#include <span>

#include "app/platform/le_io.h"

namespace ks {

namespace {
const char* const kEventTypeNames[] = {"RMS", "HX",   "THD",  "PLT",  "DIP", "INT",   "SWL", "CHG",       "HZ",
                                       "UNB", "SIG1", "SIG2", "FULL", "TRA", "I_SWL", "PST", "UNB_VZERO", "MAX"};
static_assert(sizeof kEventTypeNames / sizeof kEventTypeNames[0] == MET_MAX + 1);
}  // namespace

const char* MonitorEventTypeName(uint32_t type) { return type <= MET_MAX ? kEventTypeNames[type] : ""; }

float MonitorLimits::F32At(size_t offset) const {
  if (offset > kBytes || kBytes - offset < sizeof(float)) return std::numeric_limits<float>::quiet_NaN();
  return io::LoadLE<float>(std::span<const uint8_t>(bytes, kBytes), offset);
}

}  // namespace ks
