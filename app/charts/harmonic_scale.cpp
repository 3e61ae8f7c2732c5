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

// The three value arrays of a reference at a channel, read once.
struct Reference {
  bool has = false;
  long double max = 0, avg = 0, min = 0;
};

Reference ReadReference(const ks::vector& store, int32_t position, int channel) {
  Reference r;
  if (position == kNone) return r;
  const auto* m = static_cast<const Medida*>(store.ItemAt(position));
  if (!m || !MaskBit(channel, m->mask)) return r;
  const auto slot = static_cast<size_t>(MaskBitSlot(channel, m->mask));
  r.has = true;
  r.max = m->maxValues[slot];
  r.avg = m->avgValues[slot];
  r.min = m->minValues[slot];
  return r;
}

bool Usable(long double ref) { return !std::isnan(ref) && ref != 0.0L; }

// One value by the conversion; nullopt keeps it.
std::optional<float> Convert(int32_t from, int32_t to, long double h, long double f, long double r) {
  long double v = h;
  if (from == kScalePercentFundamental && to == kScalePercentRms) {
    if (!Usable(f) || !Usable(r)) return std::nullopt;
    v = h * f / r;
  } else if (from == kScalePercentFundamental && to == kScaleRms) {
    if (!Usable(f)) return std::nullopt;
    v = f * h * 0.01L;
  } else if (from == kScalePercentRms && to == kScalePercentFundamental) {
    if (!Usable(f) || !Usable(r)) return std::nullopt;
    v = r * h / f;
  } else if (from == kScalePercentRms && to == kScaleRms) {
    if (!Usable(r)) return std::nullopt;
    v = r * h * 0.01L;
  } else if (from == kScaleRms && to == kScalePercentFundamental) {
    if (!Usable(f)) return std::nullopt;
    v = h / f * 100.0L;
  } else if (from == kScaleRms && to == kScalePercentRms) {
    if (!Usable(r)) return std::nullopt;
    v = h / r * 100.0L;
  }
  if (!std::isfinite(v) && std::isfinite(h)) return std::nullopt;
  return static_cast<float>(v);
}

bool IsVoltageRms(uint8_t c) { return c == code::Medida || c == code::RMSVoltPhN || c == code::RMSVoltPhPh; }

}  // namespace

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
  for (int32_t i = 0; i < static_cast<int32_t>(index.size()); ++i) {
    const uint8_t c = index[static_cast<size_t>(i)].typeCode;
    if (c == code::MedidaFund) lastFund = i;
    if (IsVoltageRms(c)) lastVoltageRms = i;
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

    OwnedRecord copy = store.CopyItemAt(i);
    auto* harm = static_cast<VHarm*>(copy.get());
    for (int j = 0; j < 4; ++j) {
      if (!MaskBit(j, harm->mask)) continue;
      const int channel = current ? j + 4 : j;
      const Reference f = needs.fundamental ? ReadReference(store, lastFund, channel) : Reference{true};
      const Reference r = needs.rms ? ReadReference(store, rms, channel) : Reference{true};
      if (!f.has || !r.has) continue;  // the reference lacks the channel
      auto& table = harm->harmonics[static_cast<size_t>(j)];
      for (int k = firstOrder; k <= lastOrder; ++k) {
        ArmMaxMedMin& e = table[static_cast<size_t>(k)];
        if (auto v = Convert(from, to, e.min.real, f.min, r.min)) e.min.real = *v;
        if (auto v = Convert(from, to, e.avg.real, f.avg, r.avg)) e.avg.real = *v;
        if (auto v = Convert(from, to, e.max.real, f.max, r.max)) e.max.real = *v;
      }
    }
    store.UpdateItem(i, *harm);
    ++result.converted;
  }
  return result;
}

}  // namespace ks::charts
