#include "app/model/monitor_report.h"

namespace ks {

namespace {
const char* const kEventTypeNames[] = {"RMS", "HX",   "THD",  "PLT",  "DIP", "INT",   "SWL", "CHG",       "HZ",
                                       "UNB", "SIG1", "SIG2", "FULL", "TRA", "I_SWL", "PST", "UNB_VZERO", "MAX"};
static_assert(sizeof kEventTypeNames / sizeof kEventTypeNames[0] == MET_MAX + 1);
}  // namespace

const char* MonitorEventTypeName(uint32_t type) { return type <= MET_MAX ? kEventTypeNames[type] : ""; }

}  // namespace ks
