#include "app/reports/standards/gost32145.h"

#include <cmath>
#include <limits>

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

// One sample of a statistic against its 95 % and 100 % limits; q is the
// value the largest values keep (the sample itself, or it in percent).
void Judge(float v, float q, float limit95, float limit100, Counts& c, Statistic& s, bool& pass) {
  ++c.n;
  if (v > limit100) {
    ++c.over100;
    pass = false;
  } else {
    Raise(s.P100.value, q);
  }
  if (v > limit95)
    ++c.over95;
  else
    Raise(s.P95.value, q);
}

void FinishStatistic(const Counts& c, Statistic& s) {
  s.P95.time = TimeShare(c.over95, c.n);
  s.P100.time = TimeShare(c.over100, c.n);
}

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

// The averages of phases L1-L3 of the last reference record of a kind met
// (NaN for a phase it lacks, and before the first).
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
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t code = records->TypeCode(i);
      const RecordKind& kind = KindOf(code);
      const bool reference = scale_ != HarmonicScale::PercentOfFundamental && kind.family == Family::Medida &&
                             (code == code::MedidaFund || charts::IsVoltageRmsReference(code, in_.topology));
      if (kind.gost == GostRole::None && !reference) continue;
      OwnedRecord record = records->Copy(i);
      if (!record || record->type != kind.code) continue;
      if (reference) (code == code::MedidaFund ? fundamental_ : rms_).Take(static_cast<const Medida&>(*record));
      switch (kind.gost) {
        case GostRole::RmsVoltage:
          if (kind.family == Family::Medida) Voltage(static_cast<const Medida&>(*record));
          break;
        case GostRole::Thd:
          if (kind.family == Family::Medida) Thd(static_cast<const Medida&>(*record));
          break;
        case GostRole::Harmonics:
          if (kind.family == Family::VHarm) Harmonics(static_cast<const VHarm&>(*record));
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
      Judge(v, v, thd95_, thd100_, thd_[p], r_.Thd[p], r_.ThdPass);
    }
  }

  // A harmonic's value in percent of the fundamental, the unit of the limits
  // and of the instrument's own results, whatever the measurement's harmonic
  // scale. A %H1 value is one already. A %RMS or RMS value is brought back as
  // the Harmonics page's scale list converts, from the fundamental and RMS
  // records before it; without them, outside the monitor mode, by the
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

  void Harmonics(const VHarm& h) {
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
        Judge(v, v, harm95_[k], harm100_[k], harm_[k][p], r_.Harm[k][p], r_.HarmPass);
      }
    }
  }

  void Single(GostRole role, const UnbalanceVn& u) {
    const float v = u.avgValue;
    if (std::isnan(v)) return;
    if (role == GostRole::Unbalance) {
      Judge(v, v, unb95_, unb100_, unb_, r_.Unb, r_.UnbPass);
    } else if (role == GostRole::UnbalanceZero) {
      Judge(v, v, unbZero95_, unbZero100_, unbZero_, r_.UnbZer, r_.UnbZerPass);
    } else {
      Frequency(v);
    }
  }

  void Frequency(float f) {
    Counts& c = freq_;
    ++c.n;
    const float d = in_.fNom - f;
    if (f < freqLower95_) {
      ++c.over95;
    } else if (f > freqUpper95_) {
      ++c.over100;
    } else {
      if (d > 0.0f) Raise(r_.FreqNeg.P95.value, d);
      if (d < 0.0f) Raise(r_.FreqPos.P95.value, -d);
    }
    if (f < freqLower100_) {
      ++c.below100;
      r_.FreqPass = false;
    } else if (f > freqUpper100_) {
      ++c.above100;
      r_.FreqPass = false;
    } else {
      if (d > 0.0f) Raise(r_.FreqNeg.P100.value, d);
      if (d < 0.0f) Raise(r_.FreqPos.P100.value, -d);
    }
  }

  void Finish() {
    for (int p = 0; p < 3; ++p) {
      r_.VoltDev[p].Neg.time = TimeShare(volt_[p].over95, volt_[p].n);
      r_.VoltDev[p].Pos.time = TimeShare(volt_[p].over100, volt_[p].n);
      FinishStatistic(thd_[p], r_.Thd[p]);
      for (int k = 1; k <= 24; ++k) FinishStatistic(harm_[k][p], r_.Harm[k][p]);
      r_.VRmsSampled = r_.VRmsSampled || volt_[p].n > 0;
      r_.ThdSampled = r_.ThdSampled || thd_[p].n > 0;
      for (int k = 1; k <= 24; ++k) r_.HarmSampled = r_.HarmSampled || harm_[k][p].n > 0;
    }
    r_.UnbSampled = unb_.n > 0;
    r_.UnbZerSampled = unbZero_.n > 0;
    r_.FreqSampled = freq_.n > 0;
    FinishStatistic(unb_, r_.Unb);
    FinishStatistic(unbZero_, r_.UnbZer);
    r_.FreqNeg.P95.time = TimeShare(freq_.over95, freq_.n);
    r_.FreqPos.P95.time = TimeShare(freq_.over100, freq_.n);
    r_.FreqNeg.P100.time = TimeShare(freq_.below100, freq_.n);
    r_.FreqPos.P100.time = TimeShare(freq_.above100, freq_.n);
  }

  const ReportInputs& in_;
  Gost32145Results& r_;
  const HarmonicScale scale_;
  PhaseAverages fundamental_, rms_;  // the references of a harmonic record in %RMS or RMS
  float a_ = 0.0f;
  float voltLower_ = 0.0f, voltUpper_ = 0.0f;
  float freqLower95_ = 0.0f, freqUpper95_ = 0.0f, freqLower100_ = 0.0f, freqUpper100_ = 0.0f;
  float thd95_ = 0.0f, thd100_ = 0.0f;
  float harm95_[25] = {}, harm100_[25] = {};
  float unb95_ = 0.0f, unb100_ = 0.0f, unbZero95_ = 0.0f, unbZero100_ = 0.0f;
  Counts volt_[3], thd_[3], harm_[25][3], unb_, unbZero_, freq_;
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
