// The GOST 32145 compliance figures: the program judges the measurement's
// records itself against the instrument's monitor limits (voltage deviation,
// THD, harmonics 2 to 25, negative- and zero-sequence unbalance, frequency)
// and the monitor events (dips).
#pragma once

#include <cstddef>

#include "app/reports/standards/report_inputs.h"

namespace ks::reports {

// Byte offsets of the limits in the monitor limits block (the leading u32 counts).
namespace gost_limit {
inline constexpr size_t kVoltBelow = 36;  // voltage deviation below and above nominal, % of it
inline constexpr size_t kVoltAbove = 40;
inline constexpr size_t kThd95 = 60;  // THD limits, %; harmonic n: + 12 (n - 1)
inline constexpr size_t kThd100 = 64;
inline constexpr size_t kHarmonicStep = 12;
inline constexpr size_t kUnb95 = 460;
inline constexpr size_t kUnb100 = 464;
inline constexpr size_t kUnbZero95 = 472;
inline constexpr size_t kUnbZero100 = 476;
inline constexpr size_t kFreqBelow95 = 484;  // frequency limits, % of the nominal frequency
inline constexpr size_t kFreqAbove95 = 488;
inline constexpr size_t kFreqBelow100 = 492;
inline constexpr size_t kFreqAbove100 = 496;
}  // namespace gost_limit

// A value and a percentage of time; the time is NaN when the quantity had
// no sample (0 / 0).
struct ValueTime {
  float value = 0.0f;
  float time = 0.0f;
};
// P95: the 95 % value (the value 95 % of the samples do not exceed) and the
// share of time above the 95 % limit; P100: the largest value and the share
// of time above the 100 % limit.
struct Statistic {
  ValueTime P95, P100;
};
struct Deviation {
  ValueTime Neg, Pos;
};

struct Gost32145Results {
  // False when the measurement has no limits block (a measurement file keeps
  // none): nothing but the dips was judged; the 95 % and largest values are
  // those of all samples, and the report prints "-" for every limit, share of
  // time and verdict. A quantity fails with a sample above its 100 % limit or
  // its 95 % value above its 95 % limit.
  bool limitsKnown = true;
  bool VRmsPass = true;
  bool ThdPass = true;
  bool HarmPass = true;
  bool UnbPass = true;
  bool UnbZerPass = true;
  bool FreqPass = true;
  bool DipPass = true;
  // Whether each judged quantity had a sample at all: one without reads "-",
  // neither passed nor failed.
  bool VRmsSampled = false;
  bool ThdSampled = false;
  bool HarmSampled = false;
  bool UnbSampled = false;
  bool UnbZerSampled = false;
  bool FreqSampled = false;
  Deviation VoltDev[3];  // phases A, B, C, in percent of the nominal voltage
  Statistic Thd[3];
  Statistic Harm[25][3];  // harmonic n at n - 1, % of the fundamental; harmonic 1 stays 0
  Statistic Unb, UnbZer;
  Statistic FreqNeg, FreqPos;  // deviations below and above the nominal frequency, in hertz
};

// Runs once over every record of the inputs' reader and over the GOST 32145
// block's events. A record lacking a phase's channel, a harmonic beyond its
// table and a NaN give no sample. Harmonics are judged and kept in percent of
// the fundamental whatever the inputs' harmonic scale, as the limits and the
// instrument's own results are.
void ComputeGost32145(const ReportInputs& inputs, Gost32145Results& results);

}  // namespace ks::reports
