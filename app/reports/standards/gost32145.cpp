#include "app/reports/standards/gost32145.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/charts/harmonic_scale.h"
#include "app/model/configuration.h"
#include "app/model/medida.h"
#include "app/model/record_bits.h"
#include "app/model/record_kinds.h"
#include "app/model/trend_records.h"

namespace ks::reports {
namespace {

using namespace gost_limit;

struct Counts {
  int64_t n = 0;
  int64_t over95 = 0;    // voltage: below; frequency: below the 95 % band
  int64_t over100 = 0;   // voltage: above; frequency: above the 95 % band
  int64_t below100 = 0;  // frequency only
  int64_t above100 = 0;
};

float TimeShare(int64_t count, int64_t n) {
  if (n == 0) return std::numeric_limits<float>::quiet_NaN();
  return static_cast<float>(static_cast<double>(count) / (static_cast<double>(n) * 0.01));
}

void Raise(float& largest, float v) {
  if (v > largest) largest = v;
}

// The samples of n that may lie above a 95 % limit: those above the 95th
// percentile.
int64_t AllowedAbove95(int64_t n) { return n - (n * 95 + 99) / 100; }

// The 95 % value of a series, the value 95 % of its samples do not exceed
// (the sample at rank ceil(0.95 n) of the sorted series), and its 100 %
// value, the largest sample; 0 without a sample.
struct Figures {
  float p95 = 0.0f, p100 = 0.0f;
};
Figures FiguresOf(std::vector<float>& series) {
  if (series.empty()) return {};
  const auto n = static_cast<int64_t>(series.size());
  const auto rank = static_cast<size_t>((n * 95 + 99) / 100 - 1);
  std::nth_element(series.begin(), series.begin() + static_cast<std::ptrdiff_t>(rank), series.end());
  const float p95 = series[rank];
  const float p100 = *std::max_element(series.begin() + static_cast<std::ptrdiff_t>(rank), series.end());
  return {p95, p100};
}

// A statistic's samples and its counts against its 95 % and 100 % limits.
struct Sampled {
  Counts counts;
  std::vector<float> series;
  void Add(float v, float limit95, float limit100) {
    ++counts.n;
    if (v > limit100) ++counts.over100;
    if (v > limit95) ++counts.over95;
    series.push_back(v);
  }
  // The figures and shares of time; a statistic fails with a sample above
  // its 100 % limit or its 95 % value above its 95 % limit.
  void Finish(Statistic& s, bool& pass) {
    const Figures f = FiguresOf(series);
    s.P95.value = f.p95;
    s.P100.value = f.p100;
    s.P95.time = TimeShare(counts.over95, counts.n);
    s.P100.time = TimeShare(counts.over100, counts.n);
    if (counts.over100 > 0 || counts.over95 > AllowedAbove95(counts.n)) pass = false;
  }
};

// The average of channel p of a per-channel record; false when the record
// does not hold the channel or the value is NaN.
bool ChannelAverage(const Medida& m, int p, float& v) {
  if (!MaskBit(p, m.mask)) return false;
  const int slot = MaskBitSlot(p, m.mask);
  if (slot < 0 || static_cast<uint32_t>(slot) >= m.avgValues.size() || slot >= 8) return false;
  v = m.avgValues[static_cast<size_t>(slot)];
  return !std::isnan(v);
}

// At least one minute once rounded to the millisecond (NaN is not).
bool IsOneMinuteOrMore(double span) { return span * 86400000.0 >= 59999.5; }

// What a harmonic record's values are, by the measurement's harmonic scale.
enum class HarmonicScale { PercentOfFundamental, PercentOfRms, Volts };
HarmonicScale ScaleOf(int32_t armon) {
  return armon == 1   ? HarmonicScale::PercentOfRms
         : armon == 2 ? HarmonicScale::Volts
                      : HarmonicScale::PercentOfFundamental;
}

// The averages of phases L1-L3 of a reference record (NaN for a phase it
// lacks, and without the record).
struct PhaseAverages {
  float avg[3] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(),
                  std::numeric_limits<float>::quiet_NaN()};
  void Take(const Medida& m) {
    for (int p = 0; p < 3; ++p)
      if (!ChannelAverage(m, p, avg[p])) avg[p] = std::numeric_limits<float>::quiet_NaN();
  }
};

class Calculation {
 public:
  // Without a limits block every sample lies inside every limit: the largest
  // values are those of all samples, and nothing is judged.
  Calculation(const ReportInputs& in, Gost32145Results& r) : in_(in), r_(r), scale_(ScaleOf(in.harmonicScale)) {
    a_ = in.vNom * 0.01f;
    const float inf = std::numeric_limits<float>::infinity();
    auto limit = [&](size_t offset) { return in.limits ? in.limits->F32At(offset) : inf; };
    voltLower_ = in.limits ? in.vNom - a_ * limit(kVoltBelow) : -inf;
    voltUpper_ = in.limits ? in.vNom + a_ * limit(kVoltAbove) : inf;
    // The frequency limits are percent of the nominal frequency.
    const float af = in.fNom * 0.01f;
    freqLower95_ = in.limits ? in.fNom - af * limit(kFreqBelow95) : -inf;
    freqUpper95_ = in.limits ? in.fNom + af * limit(kFreqAbove95) : inf;
    freqLower100_ = in.limits ? in.fNom - af * limit(kFreqBelow100) : -inf;
    freqUpper100_ = in.limits ? in.fNom + af * limit(kFreqAbove100) : inf;
    thd95_ = limit(kThd95);
    thd100_ = limit(kThd100);
    // The harmonic limits are percentages, as the values are once brought to
    // percent of the fundamental (HarmonicPercent).
    for (int k = 1; k <= 24; ++k) {
      harm95_[k] = limit(kThd95 + kHarmonicStep * static_cast<size_t>(k));
      harm100_[k] = limit(kThd100 + kHarmonicStep * static_cast<size_t>(k));
    }
    unb95_ = limit(kUnb95);
    unb100_ = limit(kUnb100);
    unbZero95_ = limit(kUnbZero95);
    unbZero100_ = limit(kUnbZero100);
  }

  void Run() {
    const RecordReader* records = in_.records;
    const int32_t count = records ? records->Count() : 0;
    if (scale_ != HarmonicScale::PercentOfFundamental) PlanReferences(*records, count);
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t code = records->TypeCode(i);
      const RecordKind& kind = KindOf(code);
      if (kind.gost == GostRole::None) continue;
      OwnedRecord record = records->Copy(i);
      if (!record || record->type != kind.code) continue;
      switch (kind.gost) {
        case GostRole::RmsVoltage:
          if (kind.family == Family::Medida) Voltage(static_cast<const Medida&>(*record));
          break;
        case GostRole::Thd:
          if (kind.family == Family::Medida) Thd(static_cast<const Medida&>(*record));
          break;
        case GostRole::Harmonics:
          if (kind.family == Family::VHarm) Harmonics(i, static_cast<const VHarm&>(*record));
          break;
        case GostRole::Unbalance:
        case GostRole::UnbalanceZero:
        case GostRole::Frequency:
          if (kind.family == Family::UnbalanceVn) Single(kind.gost, static_cast<const UnbalanceVn&>(*record));
          break;
        case GostRole::None: break;
      }
    }
    Finish();
  }

 private:
  void Voltage(const Medida& m) {
    for (int p = 0; p < 3; ++p) {
      float v = 0.0f;
      if (!in_.voltageExists[static_cast<size_t>(p)] || !ChannelAverage(m, p, v)) continue;
      Counts& c = volt_[p];
      ++c.n;
      if (v < voltLower_) {
        ++c.over95;
        r_.VRmsPass = false;
      } else if (v > voltUpper_) {
        ++c.over100;
        r_.VRmsPass = false;
      } else {
        const float d = (in_.vNom - v) / a_;
        if (d > 0.0f) Raise(r_.VoltDev[p].Neg.value, d);
        if (d < 0.0f) Raise(r_.VoltDev[p].Pos.value, -d);
      }
    }
  }

  void Thd(const Medida& m) {
    for (int p = 0; p < 3; ++p) {
      float v = 0.0f;
      if (!in_.harmonicsExists[static_cast<size_t>(p)] || !ChannelAverage(m, p, v)) continue;
      thd_[p].Add(v, thd95_, thd100_);
    }
  }

  // The fundamental and RMS records each harmonic record is brought back to
  // percent of the fundamental with, as the Harmonics page's scale list
  // converts it: those of its own interval, in whatever order it wrote them.
  void PlanReferences(const RecordReader& records, int32_t count) {
    std::vector<uint8_t> codes(static_cast<size_t>(count));
    std::vector<double> times(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      codes[static_cast<size_t>(i)] = records.TypeCode(i);
      times[static_cast<size_t>(i)] = records.Time(i);
    }
    references_ = charts::FindHarmonicReferences(codes, times, in_.topology);
  }

  // The averages of a reference record, read once for the harmonic records
  // that share it.
  struct ReferenceRecord {
    int32_t position = charts::kNoReference - 1;
    PhaseAverages averages;
  };
  const PhaseAverages& Averages(ReferenceRecord& cache, int32_t position) {
    if (cache.position == position) return cache.averages;
    cache.position = position;
    cache.averages = PhaseAverages{};
    if (position == charts::kNoReference) return cache.averages;
    const OwnedRecord record = in_.records->Copy(position);
    if (record && KindOf(record->type).family == Family::Medida)
      cache.averages.Take(static_cast<const Medida&>(*record));
    return cache.averages;
  }

  // The references of the harmonic record at an index: the planned ones, met
  // in index order.
  void TakeReferences(int32_t index) {
    while (nextReference_ < references_.size() && references_[nextReference_].item < index) ++nextReference_;
    const bool planned = nextReference_ < references_.size() && references_[nextReference_].item == index;
    const charts::HarmonicReferences none;
    const charts::HarmonicReferences& r = planned ? references_[nextReference_] : none;
    fundamental_ = Averages(fundamentalRecord_, r.fundamental);
    rms_ = Averages(rmsRecord_, r.rms);
  }

  // A harmonic's value in percent of the fundamental, the unit of the limits
  // and of the instrument's own results, whatever the measurement's harmonic
  // scale. A %H1 value is one already. A %RMS or RMS value is brought back as
  // the Harmonics page's scale list converts, from the fundamental and RMS
  // records of its interval; without them, outside the monitor mode, by the
  // fundamental of its own table (entry 1, in the same scale). Else a %RMS
  // value stands as it is (it differs from %H1 only by the distortion's share
  // of the RMS value), and an RMS value is taken against the RMS record, or
  // against the nominal voltage without one.
  float HarmonicPercent(const bounded_array<ArmMaxMedMin, 51>& table, int phase, float v) const {
    if (scale_ == HarmonicScale::PercentOfFundamental) return v;
    const int32_t from = scale_ == HarmonicScale::Volts ? charts::kScaleRms : charts::kScalePercentRms;
    const long double f = fundamental_.avg[phase], r = rms_.avg[phase];
    if (const auto factor = charts::HarmonicScaleFactor(from, charts::kScalePercentFundamental, f, r))
      return static_cast<float>(v * *factor);
    const float own = table.size() > 1 ? table[1].avg.real : std::numeric_limits<float>::quiet_NaN();
    if (in_.appMode != kAppMonitor && std::isfinite(own) && own > 0.0f) return v / own * 100.0f;
    if (scale_ == HarmonicScale::PercentOfRms) return v;
    if (const auto factor = charts::HarmonicScaleFactor(charts::kScaleRms, charts::kScalePercentRms, f, r))
      return static_cast<float>(v * *factor);
    return v / a_;
  }

  void Harmonics(int32_t index, const VHarm& h) {
    if (scale_ != HarmonicScale::PercentOfFundamental) TakeReferences(index);
    for (int p = 0; p < 3; ++p) {
      if (!in_.harmonicsExists[static_cast<size_t>(p)] || !MaskBit(p, h.mask)) continue;
      // Table entry n holds order n (entry 0 the direct part, entry 1 the
      // fundamental): harmonic k + 1 is entry k + 1, kept at k.
      const auto& table = h.harmonics[p];
      for (int k = 1; k <= 24; ++k) {
        const auto entry = static_cast<uint32_t>(k + 1);
        if (entry >= table.size()) break;
        const float v = HarmonicPercent(table, p, table[entry].avg.real);
        if (std::isnan(v)) continue;
        harm_[k][p].Add(v, harm95_[k], harm100_[k]);
      }
    }
  }

  void Single(GostRole role, const UnbalanceVn& u) {
    const float v = u.avgValue;
    if (std::isnan(v)) return;
    if (role == GostRole::Unbalance) {
      unb_.Add(v, unb95_, unb100_);
    } else if (role == GostRole::UnbalanceZero) {
      unbZero_.Add(v, unbZero95_, unbZero100_);
    } else {
      // A record of the ten-second values keeps their lowest and highest of
      // its interval too (a minimum and a maximum about its value): the
      // 100 % values are theirs.
      const bool extremes = u.minValue <= v && v <= u.maxValue;
      Frequency(v, extremes ? u.minValue : v, extremes ? u.maxValue : v);
    }
  }

  // A frequency sample: its deviations below and above the nominal frequency
  // (0 on the other side) are the two series of the largest deviations, its
  // deviation's size the series of the 95 % value, counted against the bands.
  // The 95 % criterion takes the sample (f); the 100 % band and the largest
  // deviations its interval's lowest and highest ten-second values.
  void Frequency(float f, float low, float high) {
    Counts& c = freq_;
    ++c.n;
    if (f < freqLower95_) ++c.over95;
    if (f > freqUpper95_) ++c.over100;
    if (low < freqLower100_) ++c.below100;
    if (high > freqUpper100_) ++c.above100;
    const float d = in_.fNom - f;
    freqSize_.push_back(std::fabs(d));
    freqBelow_.push_back(std::max(0.0f, in_.fNom - low));
    freqAbove_.push_back(std::max(0.0f, high - in_.fNom));
  }

  void Finish() {
    for (int p = 0; p < 3; ++p) {
      r_.VoltDev[p].Neg.time = TimeShare(volt_[p].over95, volt_[p].n);
      r_.VoltDev[p].Pos.time = TimeShare(volt_[p].over100, volt_[p].n);
      thd_[p].Finish(r_.Thd[p], r_.ThdPass);
      for (int k = 1; k <= 24; ++k) harm_[k][p].Finish(r_.Harm[k][p], r_.HarmPass);
      r_.VRmsSampled = r_.VRmsSampled || volt_[p].n > 0;
      r_.ThdSampled = r_.ThdSampled || thd_[p].counts.n > 0;
      for (int k = 1; k <= 24; ++k) r_.HarmSampled = r_.HarmSampled || harm_[k][p].counts.n > 0;
    }
    r_.UnbSampled = unb_.counts.n > 0;
    r_.UnbZerSampled = unbZero_.counts.n > 0;
    r_.FreqSampled = freq_.n > 0;
    unb_.Finish(r_.Unb, r_.UnbPass);
    unbZero_.Finish(r_.UnbZer, r_.UnbZerPass);
    // The 95 % criterion is on the deviation, whichever side: the samples
    // outside the 95 % band below and above count together, and the 95 %
    // value is that of the deviation's size. No sample lies outside the 100 %
    // band; the largest deviations are each side's.
    const Figures below = FiguresOf(freqBelow_), above = FiguresOf(freqAbove_), size = FiguresOf(freqSize_);
    r_.FreqNeg.P95.value = size.p95;
    r_.FreqNeg.P100.value = below.p100;
    r_.FreqPos.P95.value = size.p95;
    r_.FreqPos.P100.value = above.p100;
    r_.FreqNeg.P95.time = TimeShare(freq_.over95, freq_.n);
    r_.FreqPos.P95.time = TimeShare(freq_.over100, freq_.n);
    r_.FreqNeg.P100.time = TimeShare(freq_.below100, freq_.n);
    r_.FreqPos.P100.time = TimeShare(freq_.above100, freq_.n);
    const int64_t allowed = AllowedAbove95(freq_.n);
    if (freq_.below100 > 0 || freq_.above100 > 0 || freq_.over95 + freq_.over100 > allowed) r_.FreqPass = false;
  }

  const ReportInputs& in_;
  Gost32145Results& r_;
  const HarmonicScale scale_;
  PhaseAverages fundamental_, rms_;  // the references of a harmonic record in %RMS or RMS
  std::vector<charts::HarmonicReferences> references_;
  size_t nextReference_ = 0;
  ReferenceRecord fundamentalRecord_, rmsRecord_;
  float a_ = 0.0f;
  float voltLower_ = 0.0f, voltUpper_ = 0.0f;
  float freqLower95_ = 0.0f, freqUpper95_ = 0.0f, freqLower100_ = 0.0f, freqUpper100_ = 0.0f;
  float thd95_ = 0.0f, thd100_ = 0.0f;
  float harm95_[25] = {}, harm100_[25] = {};
  float unb95_ = 0.0f, unb100_ = 0.0f, unbZero95_ = 0.0f, unbZero100_ = 0.0f;
  Counts volt_[3], freq_;
  Sampled thd_[3], harm_[25][3], unb_, unbZero_;
  std::vector<float> freqBelow_, freqAbove_;  // deviations below and above the nominal frequency
  std::vector<float> freqSize_;               // the deviations' sizes
};

}  // namespace

void ComputeGost32145(const ReportInputs& inputs, Gost32145Results& results) {
  results = Gost32145Results{};
  Calculation(inputs, results).Run();
  results.limitsKnown = inputs.limits != nullptr;
  if (inputs.block32145) {
    for (const auto& e : inputs.block32145->Events) {
      if (e && e->MainType == 0 && e->SubType == MET_DIP && IsOneMinuteOrMore(e->Duration)) results.DipPass = false;
    }
  }
}

}  // namespace ks::reports
