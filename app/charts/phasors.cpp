/*
 * Computes the fundamental phasors of three voltages and currents and formats them as text. Trend
 * records supply magnitudes and recorded angles; for the wave event and the waveform run, one
 * cycle of samples goes through CycleFundamental instead. Each path fills two arrays by channel
 * and hands them to ReadingOf, which refers the angles to L1 and derives sequence and components.
 * Missing data travels as NaN throughout, and a reading that can't be made comes back with source
 * None. PhasorReadingLines turns NaN into a dash.
 */
#include "app/charts/phasors.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "app/charts/cache_manager.h"
#include "app/charts/wave_event_pages.h"
#include "app/model/configuration.h"
#include "app/model/container.h"
#include "app/model/event_records.h"
#include "app/model/medida.h"
#include "app/model/qorv_auxiliares.h"
#include "app/model/record_bits.h"
#include "app/model/record_kinds.h"
#include "app/model/texts/translation.h"
#include "app/model/trend_records.h"
#include "app/platform/shown_text.h"

namespace ks::charts {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDegree = std::numbers::pi / 180.0;
// The rotation by 120 degrees, counter-clockwise.
const std::complex<double> kA = std::polar(1.0, 120.0 * kDegree);

// An angle in degrees folded into (-180, 180].
double Folded(double degrees) {
  // fmod keeps the sign and leaves a value between -360 and 360, so one turn either way is enough:
  // 270 becomes -90, and -180 becomes 180.
  double a = std::fmod(degrees, 360.0);
  if (a > 180.0) a -= 360.0;
  if (a <= -180.0) a += 360.0;
  return a;
}

Phasor Missing() { return {kNaN, kNaN}; }

// The value of a channel of a record, NaN when the record lacks it.
double ChannelValue(const Medida* r, int channel) {
  if (!r || !MaskBit(channel, r->mask)) return kNaN;
  // The values are indexed by the slot derived from the mask, not by the channel number. The slot
  // is checked against the array as well, so a record with fewer values than its mask promises
  // gives NaN.
  const int slot = MaskBitSlot(channel, r->mask);
  if (slot < 0 || static_cast<uint32_t>(slot) >= r->avgValues.size()) return kNaN;
  return r->avgValues[static_cast<size_t>(slot)];
}

// The record whose time is nearest, the earlier of two as near; nullptr for
// none. The records come in time order.
template <typename T>
T* Nearest(const std::vector<T*>& records, DateTime time) {
  T* best = nullptr;
  double distance = std::numeric_limits<double>::infinity();
  for (T* r : records) {
    const double d = std::fabs(r->timeStamp - time);
    // Strictly less keeps the first of two equally near records. A NaN distance never compares as
    // less, so such a record is not chosen.
    if (d < distance) {
      distance = d;
      best = r;
    }
  }
  return best;
}

// The nearest record's own time when it is the one stamped at `time`; the
// records of one interval share their stamp.
template <typename T>
T* AtStamp(const std::vector<T*>& records, DateTime stamp) {
  T* r = Nearest(records, stamp);
  // Times count in days, so 1e-9 is about 0.09 ms: room for rounding, but far too little to accept
  // a neighbouring interval.
  return r && std::fabs(r->timeStamp - stamp) < 1e-9 ? r : nullptr;
}

double Single(CacheManager& cache, uint8_t code, DateTime stamp) {
  const UnbalanceVn* r = AtStamp(cache.GetUnbalanceVn(code), stamp);
  return r ? r->avgValue : kNaN;
}

RecordedSequence RecordedAt(CacheManager& cache, DateTime stamp) {
  // Filled by position, so the order here must match the fields of RecordedSequence: voltage
  // components, current components, then the voltage and current unbalances.
  return {Single(cache, code::SequenceVpos, stamp),  Single(cache, code::SequenceVneg, stamp),
          Single(cache, code::SequenceVzero, stamp), Single(cache, code::SequenceApos, stamp),
          Single(cache, code::SequenceAneg, stamp),  Single(cache, code::SequenceAzero, stamp),
          Single(cache, code::UnbalanceVn, stamp),   Single(cache, code::UnbalanceVz, stamp),
          Single(cache, code::UnbalanceAn, stamp),   Single(cache, code::UnbalanceAz, stamp)};
}

// What is lost to rounding beside the three magnitudes.
double Negligible(const std::array<Phasor, 3>& phases) {
  // Scales with the input: three phases of 230 V give a limit of 6.9e-7 V. With all magnitudes 0
  // the limit is 0 too, so callers compare in a way that treats equality as negligible.
  return 1e-9 * (std::fabs(phases[0].magnitude) + std::fabs(phases[1].magnitude) + std::fabs(phases[2].magnitude));
}

RecordedSequence NothingRecorded() { return {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN}; }

}  // namespace

// A magnitude of 0 is valid; NaN or infinity in either part is not.
bool Phasor::Valid() const { return std::isfinite(magnitude) && std::isfinite(angle); }

std::complex<double> Phasor::Complex() const { return std::polar(magnitude, angle * kDegree); }

// The components are computed from the phasors set just before, which works because the struct
// declares voltages and currents ahead of voltage and current. With missing phasors they come out
// as NaN, so an empty reading never looks like one of 0 V.
PhasorReading::PhasorReading()
    : voltages{Missing(), Missing(), Missing()},
      currents{Missing(), Missing(), Missing()},
      voltage(SymmetricalComponents(voltages)),
      current(SymmetricalComponents(currents)),
      recorded(NothingRecorded()) {}

// One missing phase makes all five figures NaN, since each sum needs all three phasors.
SequenceComponents SymmetricalComponents(const std::array<Phasor, 3>& phases) {
  for (const Phasor& p : phases)
    if (!p.Valid()) return {kNaN, kNaN, kNaN, kNaN, kNaN};
  const std::complex<double> x1 = phases[0].Complex(), x2 = phases[1].Complex(), x3 = phases[2].Complex();
  SequenceComponents s{};
  s.zero = std::abs(x1 + x2 + x3) / 3.0;
  // Multiplying by kA turns a phasor 120 degrees forward, by its square 240. For 100 V at 0, -120
  // and 120 degrees all three terms line up at 0, so positive is 300 / 3 = 100, while the negative
  // and zero sums cancel.
  s.positive = std::abs(x1 + kA * x2 + kA * kA * x3) / 3.0;
  s.negative = std::abs(x1 + kA * kA * x2 + kA * x3) / 3.0;
  // Below this share of the phases the positive part is rounding: no
  // unbalance is relative to it.
  const bool positive = s.positive > Negligible(phases);
  s.negativeUnbalance = positive ? 100.0 * s.negative / s.positive : kNaN;
  s.zeroUnbalance = positive ? 100.0 * s.zero / s.positive : kNaN;
  return s;
}

PhaseSequence SequenceOf(const std::array<Phasor, 3>& voltages) {
  const SequenceComponents s = SymmetricalComponents(voltages);
  // Equal positive and negative parts give no direction. With only L1 live at 230 V both are 76.7
  // V, so the order is Unknown; the same holds when all voltages are 0.
  if (!std::isfinite(s.positive) || std::fabs(s.positive - s.negative) <= Negligible(voltages))
    return PhaseSequence::Unknown;
  return s.positive > s.negative ? PhaseSequence::Positive : PhaseSequence::Negative;
}

// Correlates the samples with one turn of a unit phasor, a single term of a DFT. Over a whole
// cycle a constant offset and the higher harmonics below half the sample rate cancel out, so the
// samples must span exactly one cycle. A cosine with peak 325 that leads by 30 degrees gives a
// magnitude of 229.8 and an angle of 30.
Phasor CycleFundamental(const std::vector<double>& samples) {
  const size_t n = samples.size();
  if (n < 4) return Missing();
  std::complex<double> sum = 0.0;
  for (size_t k = 0; k < n; ++k) {
    // One gap spoils the sum, so the channel is reported as missing rather than too small.
    if (!std::isfinite(samples[k])) return Missing();
    sum += samples[k] * std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n));
  }
  // Peak 2|sum|/n; the RMS value is the peak over the square root of 2.
  const std::complex<double> peak = 2.0 * sum / static_cast<double>(n);
  return {std::abs(peak) / std::numbers::sqrt2, Folded(std::arg(peak) / kDegree)};
}

PhasorReading ReadingOf(const std::array<double, 8>& magnitudes, const std::array<double, 8>& lagAngles,
                        PhasorSource source, DateTime time) {
  PhasorReading r;
  r.source = source;
  r.time = time;
  // Channel 0, the L1 voltage, is the reference for voltages and currents alike. Without its angle
  // no other angle has a meaning, and all six phasors stay missing.
  const double reference = lagAngles[0];
  for (int p = 0; p < 3; ++p) {
    for (int kind = 0; kind < 2; ++kind) {
      // Phase p of the currents lies four channels above the voltage of the same phase: p = 2
      // gives channels 2 and 6.
      const size_t c = static_cast<size_t>(p + 4 * kind);
      Phasor ph = Missing();
      if (std::isfinite(magnitudes[c]) && std::isfinite(lagAngles[c]) && std::isfinite(reference))
        ph = {magnitudes[c], Folded(reference - lagAngles[c])};
      (kind == 0 ? r.voltages : r.currents)[static_cast<size_t>(p)] = ph;
    }
  }
  r.sequence = SequenceOf(r.voltages);
  r.voltage = SymmetricalComponents(r.voltages);
  r.current = SymmetricalComponents(r.currents);
  return r;
}

PhasorReading TrendPhasorsAt(CacheManager& cache, DateTime time) {
  const Medida* fundamental = Nearest(cache.GetMedida(code::MedidaFund), time);
  if (!fundamental) return {};
  // The fundamental record found nearest sets the stamp, and every other record must carry that
  // same stamp. Taking the nearest of each kind would mix values of different intervals.
  const DateTime stamp = fundamental->timeStamp;
  std::array<double, 8> magnitudes{}, angles{};
  for (int c = 0; c < 8; ++c) magnitudes[static_cast<size_t>(c)] = ChannelValue(fundamental, c);
  // NaN and not 0, because 0 would pass as a real angle for a channel that no record covers.
  angles.fill(kNaN);
  PhasorSource source = PhasorSource::None;
  // A phase-angle record is used alone when there is one; channels it lacks are not filled in from
  // the harmonics.
  if (const Medida* phi = AtStamp(cache.GetMedida(code::MedidaPhi), stamp)) {
    source = PhasorSource::PhaseAngles;
    for (int c = 0; c < 8; ++c) angles[static_cast<size_t>(c)] = ChannelValue(phi, c);
  } else {
    // Order 1 of each table: the voltages' tables are channels 0-3, the
    // currents' channels 4-7.
    const VHarm* v = AtStamp(cache.GetVHarm(code::VHarm), stamp);
    const VHarm* a = AtStamp(cache.GetVHarm(code::AHarm), stamp);
    for (int kind = 0; kind < 2; ++kind) {
      const VHarm* h = kind == 0 ? v : a;
      if (!h) continue;
      // Only the three phases are read, not the neutral. Index 1 is the fundamental, so the table
      // needs at least two orders; the angle is taken from the imaginary member.
      for (int t = 0; t < 3; ++t)
        if (MaskBit(t, h->mask) && h->harmonics[static_cast<size_t>(t)].size() > 1)
          angles[static_cast<size_t>(t + 4 * kind)] = h->harmonics[static_cast<size_t>(t)][1].avg.imaginary;
    }
    if (v || a) source = PhasorSource::HarmonicAngles;
  }
  // Magnitudes without any source of angles give an empty reading, not a partial one.
  if (source == PhasorSource::None) return {};
  PhasorReading r = ReadingOf(magnitudes, angles, source, stamp);
  r.recorded = RecordedAt(cache, stamp);
  return r;
}

PhasorReading WaveEventPhasorsAt(const EventoVessor& e, double frequency, DateTime time) {
  // The smaller of the two counts keeps the time lookups within the array even when they disagree.
  const uint32_t n = std::min(e.sampleCount, e.sampleTimes.size());
  // Written as a negation so that a NaN frequency is refused along with 0 and negative ones.
  if (n < 2 || !(frequency > 0)) return {};
  // The mean spacing over all n - 1 gaps, so jitter in single time stamps hardly matters.
  const double step = (e.sampleTimes[n - 1] - e.sampleTimes[0]) / (n - 1) * 86400.0;  // seconds
  if (!(step > 0)) return {};
  // Rounded to whole samples: 50 Hz with a step of 0.0002 s gives 100. Fewer than 4 can't resolve
  // the cycle, and more than n means that no whole cycle was sampled.
  const auto perCycle = static_cast<uint32_t>(std::lround(1.0 / (frequency * step)));
  if (perCycle < 4 || perCycle > n) return {};
  uint32_t first = 0;
  while (first < n && e.sampleTimes[first] < time) ++first;
  // Moves the start back so that a full cycle fits: with 1000 samples and 100 per cycle it is at
  // most 900. The check above ensures that the unsigned difference can't wrap.
  first = std::min(first, n - perCycle);
  std::array<double, 8> magnitudes{}, lags{};
  for (int c = 0; c < 8; ++c) {
    Phasor p = Missing();
    // A channel whose samples end before the cycle does stays missing without affecting the
    // others.
    if (WaveSampleCount(e, c) >= first + perCycle) {
      const auto& samples = e.waveforms[static_cast<uint32_t>(c)].samples;
      p = CycleFundamental(std::vector<double>(samples.begin() + first, samples.begin() + first + perCycle));
    }
    magnitudes[static_cast<size_t>(c)] = p.magnitude;
    // ReadingOf expects angles of lag, while CycleFundamental returns lead, hence the minus sign.
    // A NaN angle stays NaN.
    lags[static_cast<size_t>(c)] = -p.angle;
  }
  return ReadingOf(magnitudes, lags, PhasorSource::WaveEventCycle, e.sampleTimes[first]);
}

int WaveformItemNear(const ks::vector& store, DateTime time) {
  int best = -1;
  double distance = std::numeric_limits<double>::infinity();
  for (const ItemInfo& info : store.ItemsOfType(code::Waveform)) {
    const double d = std::fabs(store.TimeAt(info.index) - time);
    if (d < distance) {
      distance = d;
      // Returns the index within the store, not the position among the waveform items;
      // WaveformPhasorsAt takes the same kind of index.
      best = info.index;
    }
  }
  return best;
}

PhasorReading WaveformPhasorsAt(const ks::vector& store, const Configuration& config, int item) {
  const std::vector<ItemInfo> items = store.ItemsOfType(code::Waveform);
  // Without a nominal frequency 50 Hz is assumed, which decides how many items make up a cycle.
  const double frequency = config.FNom > 0 ? config.FNom : 50.0;
  const double step = config.recordingInterval * 86400.0;  // seconds
  if (items.empty() || !(step > 0)) return {};
  // The items are taken as one recording interval apart; their own time stamps are not consulted
  // for the spacing.
  const auto perCycle = static_cast<size_t>(std::lround(1.0 / (frequency * step)));
  if (perCycle < 4 || perCycle > items.size()) return {};
  // Finds the first waveform item at or after the given store index, then steps back if less than
  // a cycle remains. An index past the last item therefore gives the final whole cycle.
  size_t first = 0;
  while (first < items.size() && items[first].index < item) ++first;
  first = std::min(first, items.size() - perCycle);
  // Decided once for the store, so that all samples of the cycle hold the same kind of value.
  const bool averages = WaveformDrawsAverages(store);
  std::array<std::vector<double>, 8> samples;
  for (size_t k = first; k < first + perCycle; ++k) {
    const auto* r = static_cast<const Medida*>(store.ItemAt(items[k].index));
    for (int c = 0; c < 8; ++c) {
      double y = kNaN;
      // A missing value is still appended, as NaN, to keep every sample at its place in the cycle.
      // CycleFundamental then rejects that channel alone.
      if (!r || !WaveformValue(*r, c, averages, y)) y = kNaN;
      samples[static_cast<size_t>(c)].push_back(y);
    }
  }
  std::array<double, 8> magnitudes{}, lags{};
  for (size_t c = 0; c < 8; ++c) {
    const Phasor p = CycleFundamental(samples[c]);
    magnitudes[c] = p.magnitude;
    lags[c] = -p.angle;
  }
  PhasorReading r = ReadingOf(magnitudes, lags, PhasorSource::WaveformCycle, store.TimeAt(items[first].index));
  return r;
}

}  // namespace ks::charts

namespace ks::charts {
namespace {

std::string Number(const char* picture, double v) {
  return std::isfinite(v) ? shown::FormatFloatPicture(picture, v) : "-";
}

std::string PhasorLine(const char* name, const Phasor& p, const char* unit) {
  return std::string(name) + "  " + Number("0.0", p.magnitude) + " " + unit + "  " + Number("0.0", p.angle) + "\u00b0";
}

// Two lines: the components, then the unbalance they give.
void ComponentsLines(std::vector<std::string>& lines, const std::string& title, const SequenceComponents& s,
                     const char* unit) {
  const std::string u = std::string(" ") + unit;
  // One dash stands for the whole block only when all five figures are missing; otherwise each
  // missing figure gets its own dash.
  if (!std::isfinite(s.positive) && !std::isfinite(s.negative) && !std::isfinite(s.zero) &&
      !std::isfinite(s.negativeUnbalance) && !std::isfinite(s.zeroUnbalance)) {
    lines.push_back(title + ": -");
    return;
  }
  lines.push_back(title + ": " + texts::Translate("positive") + " " + Number("0.0", s.positive) + u + ", " +
                  texts::Translate("negative") + " " + Number("0.00", s.negative) + u + ", " +
                  texts::Translate("zero") + " " + Number("0.00", s.zero) + u);
  if (!std::isfinite(s.negativeUnbalance) && !std::isfinite(s.zeroUnbalance)) return;
  lines.push_back("    " + texts::Translate("Unbalance") + ": " + texts::Translate("negative") + " " +
                  Number("0.00", s.negativeUnbalance) + " %, " + texts::Translate("zero") + " " +
                  Number("0.00", s.zeroUnbalance) + " %");
}

}  // namespace

std::vector<std::string> PhasorReadingLines(const PhasorReading& r) {
  std::vector<std::string> lines;
  switch (r.source) {
    // Nothing else in the reading holds a value in this case, so the explanation is the only line.
    case PhasorSource::None:
      lines.push_back(texts::Translate("No fundamental with phase angles at this time"));
      return lines;
    case PhasorSource::PhaseAngles:
      lines.push_back(texts::Translate("From the fundamental and phase-angle records"));
      break;
    case PhasorSource::HarmonicAngles:
      lines.push_back(texts::Translate("From the fundamental and the harmonics' phase angles"));
      break;
    case PhasorSource::WaveformCycle: lines.push_back(texts::Translate("From one cycle of the waveform")); break;
    case PhasorSource::WaveEventCycle: lines.push_back(texts::Translate("From one cycle of the wave event")); break;
  }
  // A cycle starts within a second: its time to the millisecond.
  const bool cycle = r.source == PhasorSource::WaveformCycle || r.source == PhasorSource::WaveEventCycle;
  // Rounding down to the whole day leaves the time of day to the millisecond formatter.
  lines.push_back(cycle ? shown::FormatDateTimeText(std::floor(r.time)) + " " +
                              shown::FormatTimeWithMilliseconds(r.time, shown::CurrentLocale())
                        : shown::FormatDateTimeText(r.time));
  const char* const voltageNames[3] = {"U1", "U2", "U3"};
  const char* const currentNames[3] = {"I1", "I2", "I3"};
  for (size_t p = 0; p < 3; ++p) lines.push_back(PhasorLine(voltageNames[p], r.voltages[p], "V"));
  for (size_t p = 0; p < 3; ++p) lines.push_back(PhasorLine(currentNames[p], r.currents[p], "A"));
  const char* sequence = r.sequence == PhaseSequence::Positive   ? "L1-L2-L3"
                         : r.sequence == PhaseSequence::Negative ? "L1-L3-L2"
                                                                 : "-";
  lines.push_back(texts::Translate("Phase sequence") + ": " + sequence);
  ComponentsLines(lines, texts::Translate("Voltage"), r.voltage, "V");
  ComponentsLines(lines, texts::Translate("Current"), r.current, "A");
  const RecordedSequence& rec = r.recorded;
  // Only TrendPhasorsAt fills the recorded figures, so readings from a cycle skip both blocks. The
  // values are passed by name because SequenceComponents orders them differently from
  // RecordedSequence.
  if (std::isfinite(rec.voltagePositive) || std::isfinite(rec.voltageUnbalance))
    ComponentsLines(
        lines, texts::Translate("Recorded voltage"),
        {rec.voltagePositive, rec.voltageNegative, rec.voltageZero, rec.voltageUnbalance, rec.voltageZeroUnbalance},
        "V");
  if (std::isfinite(rec.currentPositive) || std::isfinite(rec.currentUnbalance))
    ComponentsLines(
        lines, texts::Translate("Recorded current"),
        {rec.currentPositive, rec.currentNegative, rec.currentZero, rec.currentUnbalance, rec.currentZeroUnbalance},
        "A");
  return lines;
}

}  // namespace ks::charts
