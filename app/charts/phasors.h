// The fundamental phasors of the three voltages and currents at one time, and
// what follows from them: the angles with the L1 voltage at 0 degrees, the
// phase sequence, the symmetrical components and the unbalance. They come
// from the trend's fundamental and phase-angle records, or from one cycle of
// a waveform run. No widgets: the phasor window only shows a reading.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "app/model/base.h"

namespace ks {
class EventoVessor;
class vector;
class Configuration;
}  // namespace ks

namespace ks::charts {

class CacheManager;

// One phasor: the RMS magnitude and the angle in degrees, counter-clockwise
// positive, in (-180, 180]. NaN parts when the channel has no value.
struct Phasor {
  double magnitude;
  double angle;
  bool Valid() const;
  std::complex<double> Complex() const;
};

// Where a reading's phasors came from.
enum class PhasorSource : uint8_t {
  None,            // nothing at that time
  PhaseAngles,     // the fundamental and the phase-angle records
  HarmonicAngles,  // the fundamental and the angle of order 1 of the harmonic records
  WaveformCycle,   // one cycle of the waveform run, through a DFT
  WaveEventCycle,  // one cycle of a wave event's samples, through a DFT
};

enum class PhaseSequence : uint8_t {
  Unknown,   // a voltage missing or no clear order
  Positive,  // L1, L2, L3
  Negative,  // L1, L3, L2
};

// The symmetrical components (RMS magnitudes) and the unbalance in percent:
// negative over positive, zero over positive (NaN when positive is 0).
struct SequenceComponents {
  double positive;
  double negative;
  double zero;
  double negativeUnbalance;
  double zeroUnbalance;
};

// The sequence figures the instrument recorded for the same interval, as the
// Frequency / Unbalance page draws them (NaN when not recorded).
struct RecordedSequence {
  double voltagePositive, voltageNegative, voltageZero;
  double currentPositive, currentNegative, currentZero;
  double voltageUnbalance, voltageZeroUnbalance;  // %
  double currentUnbalance, currentZeroUnbalance;  // %
};

struct PhasorReading {
  PhasorSource source = PhasorSource::None;
  DateTime time = 0.0;  // of the record or of the cycle's first sample
  std::array<Phasor, 3> voltages;
  std::array<Phasor, 3> currents;
  PhaseSequence sequence = PhaseSequence::Unknown;
  SequenceComponents voltage;
  SequenceComponents current;
  RecordedSequence recorded;
  PhasorReading();
};

// The symmetrical components of three phasors; NaN when one is missing.
SequenceComponents SymmetricalComponents(const std::array<Phasor, 3>& phases);

// The order in which the three voltages pass through their maxima.
PhaseSequence SequenceOf(const std::array<Phasor, 3>& voltages);

// The fundamental of samples equally spaced over one whole cycle: the RMS
// magnitude and the angle of the cosine, counter-clockwise positive.
Phasor CycleFundamental(const std::vector<double>& samples);

// The reading of magnitudes and angles by channel (voltages 0-3, currents
// 4-7; 3 and 7 are the neutral, not used). The angles are as recorded:
// degrees by which a channel lies behind a common reference. The reading
// turns every angle to the L1 voltage at 0 and counter-clockwise positive,
// and computes sequence and components.
PhasorReading ReadingOf(const std::array<double, 8>& magnitudes, const std::array<double, 8>& lagAngles,
                        PhasorSource source, DateTime time);

// The reading of the trend at the record nearest the time: the magnitudes of
// the fundamental records, the angles of the phase-angle records, else of
// order 1 of the harmonic records; and the recorded sequence figures there.
PhasorReading TrendPhasorsAt(CacheManager& cache, DateTime time);

// The reading of the cycle of the waveform run that starts at item `item`
// of the store (moved back when the run ends sooner), at the measurement's
// nominal frequency and recording interval.
PhasorReading WaveformPhasorsAt(const ks::vector& store, const Configuration& config, int item);

// The reading of the cycle of a wave event's samples that starts at the
// first sample at or after the time (moved back when the samples end sooner),
// at the nominal frequency.
PhasorReading WaveEventPhasorsAt(const EventoVessor& event, double frequency, DateTime time);

// The item of the store's waveform run nearest the time; -1 when none.
int WaveformItemNear(const ks::vector& store, DateTime time);

}  // namespace ks::charts

namespace ks::charts {

// The lines the phasor window writes beside the diagram, in the user's
// language and number format: the source and time, a line per phasor, the
// phase sequence, the computed components and unbalance of the voltages and
// of the currents, and the recorded ones when the trend holds them.
std::vector<std::string> PhasorReadingLines(const PhasorReading& reading);

}  // namespace ks::charts
