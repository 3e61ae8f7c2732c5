#include "app/charts/harmonic_scale.h"

#include <cmath>
#include <optional>
#include <vector>

#include "app/model/configuration.h"
#include "app/model/record_bits.h"
#include "app/model/record_kinds.h"
#include "app/model/records.h"

namespace ks::charts {
namespace {

constexpr int32_t kNone = -1;

// What a conversion needs of the references.
struct Needs {
  bool fundamental;
  bool rms;
  // Percent of the fundamental to absolute: no RMS value is used, but a
  // current record needs an RMS current record before it.
  bool currentRmsPresent;
};

Needs NeedsOf(int32_t from, int32_t to) {
  if (from == kScalePercentFundamental && to == kScaleRms) return {true, false, true};
  if (from == kScaleRms && to == kScalePercentFundamental) return {true, false, false};
  if (to == kScaleRms || from == kScaleRms) return {false, true, false};
  return {true, true, false};
}

// The three value arrays of a reference at a channel.
struct Reference {
  bool has = false;
  long double max = 0, avg = 0, min = 0;
};

// A reference record's mask and values, read once per record: consecutive
// harmonic records often share their references.
class ReferenceRecord {
 public:
  void Load(const ks::vector& store, int32_t position) {
    if (position == position_) return;
    position_ = position;
    mask_ = 0;
    const auto* m = position == kNone ? nullptr : static_cast<const Medida*>(store.ItemAt(position));
    if (!m) return;
    mask_ = m->mask;
    for (size_t s = 0; s < 8; ++s) {
      max_[s] = m->maxValues[s];
      avg_[s] = m->avgValues[s];
      min_[s] = m->minValues[s];
    }
  }
  Reference At(int channel) const {
    Reference r;
    if (!MaskBit(channel, mask_)) return r;
    const auto slot = static_cast<size_t>(MaskBitSlot(channel, mask_));
    r = {true, max_[slot], avg_[slot], min_[slot]};
    return r;
  }

 private:
  int32_t position_ = kNone - 1;
  uint8_t mask_ = 0;
  float max_[8] = {}, avg_[8] = {}, min_[8] = {};
};

bool Usable(long double ref) { return !std::isnan(ref) && ref != 0.0L; }

}  // namespace

std::optional<long double> HarmonicScaleFactor(int32_t from, int32_t to, long double f, long double r) {
  const bool needF = !(from == kScalePercentRms && to == kScaleRms) && !(from == kScaleRms && to == kScalePercentRms);
  const bool needR =
      !(from == kScalePercentFundamental && to == kScaleRms) && !(from == kScaleRms && to == kScalePercentFundamental);
  if ((needF && !Usable(f)) || (needR && !Usable(r))) return std::nullopt;
  if (from == kScalePercentFundamental && to == kScalePercentRms) return f / r;
  if (from == kScalePercentFundamental && to == kScaleRms) return f * 0.01L;
  if (from == kScalePercentRms && to == kScalePercentFundamental) return r / f;
  if (from == kScalePercentRms && to == kScaleRms) return r * 0.01L;
  if (from == kScaleRms && to == kScalePercentFundamental) return 100.0L / f;
  return 100.0L / r;
}

bool IsVoltageRmsReference(uint8_t c) { return c == code::Medida || c == code::RMSVoltPhN || c == code::RMSVoltPhPh; }

HarmonicScaleResult ConvertHarmonicScale(ks::vector& store, int32_t appMode, int32_t from, int32_t to) {
  HarmonicScaleResult result;
  if (from == to || from < 0 || from > 2 || to < 0 || to > 2) return result;
  const Needs needs = NeedsOf(from, to);
  const int firstOrder = appMode == kAppMonitor ? 2 : 0;
  const int lastOrder = appMode == kAppMonitor ? 25 : 50;

  // One forward pass carrying the last position of each reference kind: the
  // records a backward walk from each harmonic record would find.
  const std::vector<ItemInfo> index = store.CopyItemIndex();
  int32_t lastFund = kNone, lastVoltageRms = kNone, lastCurrentRms = kNone;
  // The RMS record of the last voltage harmonic record, when it was a
  // generic RMS record (code 77, voltage and current channels).
  int32_t partnerRms = kNone;
  ReferenceRecord fundamental, rmsRecord;
  for (int32_t i = 0; i < static_cast<int32_t>(index.size()); ++i) {
    const uint8_t c = index[static_cast<size_t>(i)].typeCode;
    if (c == code::MedidaFund) lastFund = i;
    if (IsVoltageRmsReference(c)) lastVoltageRms = i;
    if (c == code::RMSCurrent) lastCurrentRms = i;
    if (c != code::VHarm && c != code::AHarm) continue;
    const bool current = c == code::AHarm;

    int32_t rms = kNone;
    if (needs.rms) {
      if (!current) {
        rms = lastVoltageRms;
        partnerRms = rms != kNone && index[static_cast<size_t>(rms)].typeCode == code::Medida ? rms : kNone;
      } else {
        rms = partnerRms != kNone ? partnerRms : lastCurrentRms;
      }
    }
    const bool missing = (needs.fundamental && lastFund == kNone) || (needs.rms && rms == kNone) ||
                         (needs.currentRmsPresent && current && lastCurrentRms == kNone);
    if (missing) {
      ++result.unchanged;
      continue;
    }

    if (needs.fundamental) fundamental.Load(store, lastFund);
    if (needs.rms) rmsRecord.Load(store, rms);
    OwnedRecord copy = store.CopyItemAt(i);
    auto* harm = static_cast<VHarm*>(copy.get());
    for (int j = 0; j < 4; ++j) {
      if (!MaskBit(j, harm->mask)) continue;
      const int channel = current ? j + 4 : j;
      const Reference f = needs.fundamental ? fundamental.At(channel) : Reference{true};
      const Reference r = needs.rms ? rmsRecord.At(channel) : Reference{true};
      if (!f.has || !r.has) continue;  // the reference lacks the channel
      auto& table = harm->harmonics[static_cast<size_t>(j)];
      const std::optional<long double> fMin = HarmonicScaleFactor(from, to, f.min, r.min);
      const std::optional<long double> fAvg = HarmonicScaleFactor(from, to, f.avg, r.avg);
      const std::optional<long double> fMax = HarmonicScaleFactor(from, to, f.max, r.max);
      for (int k = firstOrder; k <= lastOrder; ++k) {
        ArmMaxMedMin& e = table[static_cast<size_t>(k)];
        if (fMin) e.min.real = static_cast<float>(e.min.real * *fMin);
        if (fAvg) e.avg.real = static_cast<float>(e.avg.real * *fAvg);
        if (fMax) e.max.real = static_cast<float>(e.max.real * *fMax);
      }
    }
    store.UpdateItem(i, *harm);
    ++result.converted;
  }
  return result;
}

}  // namespace ks::charts
