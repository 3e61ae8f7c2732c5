// The events of a demonstration measurement in its trends, as an instrument's
// interval values hold what happened in the interval: the lowest and the
// highest RMS value of a dip, a swell or an interruption, the step of a rapid
// voltage change, the peak of a transient, the loss of the supply while an
// interruption lasts, and a harmonic's level over an interval it exceeded its
// limit; and the long-term flicker of the short-term values it is made of.
#pragma once

#include <cstdint>
#include <vector>

#include "app/model/base.h"

namespace ks::demo {

// A harmonic of one phase above its limit over the interval that starts at
// `start`, at `level` percent of the fundamental.
struct HarmonicEvent {
  DateTime start = 0.0;
  int phase = 0;
  uint32_t order = 0;
  float level = 0.0f;
};

// The share of a phase's voltage (of the nominal voltage) and of its current
// left while an interruption lasts: below the instrument's threshold (5 %).
constexpr double kInterruptionResidual = 0.02;

// Brings the events among `records` (dips, swells, interruptions, rapid
// voltage changes, transients) and the harmonic events into the trend records
// of the intervals they fall in (each stamped with its interval's end, an
// interval `interval` days long). An interruption is a loss of the supply on
// its phase: the phase's voltage and current fall to their residual while it
// lasts, its power and energy are lost, and the interval's averages hold it;
// every value of such an interval is flagged (the status word's flag), as an
// instrument marks what it could not measure without a supply. What an RMS
// profile or a wave event shows lies within its interval's minimum and
// maximum, of the voltages and the currents.
void CarryEventsInTrends(const std::vector<Base*>& records, DateTime interval, float nominalVoltage,
                         const std::vector<HarmonicEvent>& harmonics = {});

// Each long-term flicker record (Plt) the cubic mean of the short-term values
// (Pst, `interval` days apart) of its two hours, per phase: never above the
// largest of them nor below the smallest.
void PltOfItsPst(const std::vector<Base*>& records, DateTime interval);

}  // namespace ks::demo
