// How the events of a measurement are counted: a loss of the supply on
// several phases at one time is one interruption, though the instrument keeps
// a record (or a list entry) of it on each phase it lost.
#pragma once

#include <cstdint>
#include <vector>

#include "app/model/base.h"
#include "app/model/monitor_report.h"

namespace ks {

// One phase's interruption: its start and its length, in days, and its phase.
struct InterruptionSpan {
  DateTime start = 0.0;
  DateTime duration = 0.0;
  int phase = 0;
};

// One interruption of the supply: the phases' spans that overlap one another,
// from the earliest start to the latest end, and how many phase records it
// joins.
struct SupplyInterruption {
  DateTime start = 0.0;
  DateTime duration = 0.0;
  int32_t phases = 0;
  uint32_t phaseBits = 0;  // bit p: phase p is among them
};

// The interruptions of the supply among per-phase spans (in any order), in
// time order: spans of other phases that overlap it, or touch it within a
// millisecond, are one interruption and count once; spans apart in time are
// two, and so are two of one phase (each its own record of the phase). A span
// with a NaN time stands alone.
std::vector<SupplyInterruption> GroupInterruptions(std::vector<InterruptionSpan> spans);

// The number of interruptions among per-phase spans (GroupInterruptions).
int32_t CountInterruptions(const std::vector<InterruptionSpan>& spans);

// The number of interruptions of an event list: its entries of the
// interruption type, grouped as above.
int32_t CountListedInterruptions(const MonitorEventList& events);

}  // namespace ks
