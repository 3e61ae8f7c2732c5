#include "app/charts/harmonic_scale.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "app/model/configuration.h"
#include "app/model/record_bits.h"
#include "app/model/record_kinds.h"
#include "app/model/records.h"

namespace ks::charts {
namespace {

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
    const auto* m = position == kNoReference ? nullptr : static_cast<const Medida*>(store.ItemAt(position));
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
  int32_t position_ = kNoReference - 1;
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

bool HarmonicsAreLineToLine(int32_t t) { return t == 1 || t == 4 || t == 5 || t == 6 || t == 8; }

bool IsVoltageRmsReference(uint8_t c, int32_t topology) {
  return c == code::Medida || c == (HarmonicsAreLineToLine(topology) ? code::RMSVoltPhPh : code::RMSVoltPhN);
}

namespace {

// Of the nearest earlier and the nearest later record of a kind, the one a
// harmonic record of time t takes.
int32_t Choose(int32_t before, int32_t after, double t, const std::vector<double>& times) {
  if (before != kNoReference && times[static_cast<size_t>(before)] == t) return before;
  if (after != kNoReference && times[static_cast<size_t>(after)] == t) return after;
  return before != kNoReference ? before : after;
}

// The reference kinds: fundamental, voltage RMS, current RMS, and any RMS
// record of the currents (the RMS current or the generic RMS record of
// voltage and current channels).
enum ReferenceKind { kFundamental, kVoltageRms, kCurrentRms, kAnyCurrentRms, kReferenceKinds };

std::array<bool, kReferenceKinds> KindsOf(uint8_t c, int32_t topology) {
  return {c == code::MedidaFund, IsVoltageRmsReference(c, topology), c == code::RMSCurrent,
          c == code::RMSCurrent || c == code::Medida};
}

}  // namespace

std::vector<HarmonicReferences> FindHarmonicReferences(const std::vector<uint8_t>& codes,
                                                       const std::vector<double>& times, int32_t topology) {
  const auto count = static_cast<int32_t>(std::min(codes.size(), times.size()));
  std::vector<HarmonicReferences> found;
  // The nearest later record of each kind, for each harmonic record, from a
  // backward pass.
  std::vector<std::array<int32_t, kReferenceKinds>> later;
  std::array<int32_t, kReferenceKinds> next;
  next.fill(kNoReference);
  for (int32_t i = count - 1; i >= 0; --i) {
    const uint8_t c = codes[static_cast<size_t>(i)];
    if (c == code::VHarm || c == code::AHarm) later.push_back(next);
    const auto kinds = KindsOf(c, topology);
    for (int k = 0; k < kReferenceKinds; ++k)
      if (kinds[static_cast<size_t>(k)]) next[static_cast<size_t>(k)] = i;
  }
  std::array<int32_t, kReferenceKinds> last;
  last.fill(kNoReference);
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t c = codes[static_cast<size_t>(i)];
    const auto kinds = KindsOf(c, topology);
    for (int k = 0; k < kReferenceKinds; ++k)
      if (kinds[static_cast<size_t>(k)]) last[static_cast<size_t>(k)] = i;
    if (c != code::VHarm && c != code::AHarm) continue;
    const std::array<int32_t, kReferenceKinds>& after = later[later.size() - 1 - found.size()];
    const double t = times[static_cast<size_t>(i)];
    auto take = [&](ReferenceKind k) { return Choose(last[k], after[k], t, times); };
    HarmonicReferences r;
    r.item = i;
    r.current = c == code::AHarm;
    r.fundamental = take(kFundamental);
    if (!r.current) {
      r.rms = take(kVoltageRms);
    } else {
      // The RMS record of the currents of its own interval, else the nearest
      // earlier, else the first later one: an RMS current record or the
      // generic RMS record, whichever it is.
      r.currentRms = take(kCurrentRms);
      r.rms = take(kAnyCurrentRms);
    }
    found.push_back(r);
  }
  return found;
}

namespace {

// A harmonic record and the positions of the references its change uses.
struct Planned {
  int32_t item, fundamental, rms;
  bool current;
  bool lacking;  // a reference record the change needs is not there
};

// The three factors of a harmonic channel (minimum, average, maximum), none
// where a reference lacks the channel or cannot serve.
struct Factors {
  std::optional<long double> min, avg, max;
};

Factors FactorsOf(int32_t from, int32_t to, const Reference& f, const Reference& r) {
  if (!f.has || !r.has) return {};
  return {HarmonicScaleFactor(from, to, f.min, r.min), HarmonicScaleFactor(from, to, f.avg, r.avg),
          HarmonicScaleFactor(from, to, f.max, r.max)};
}

// A value that reads alike in every mode: it needs no factor.
bool Invariant(float v) { return std::isnan(v) || v == 0.0f; }

class Conversion {
 public:
  Conversion(ks::vector& store, int32_t appMode, int32_t from, int32_t to)
      : store_(store),
        from_(from),
        to_(to),
        needs_(NeedsOf(from, to)),
        firstOrder_(appMode == kAppMonitor ? 2 : 0),
        lastOrder_(appMode == kAppMonitor ? 25 : 50) {}

  // The harmonic records and their references (FindHarmonicReferences).
  void Plan(int32_t topology) {
    const int32_t count = store_.ItemCount();
    std::vector<ItemInfo> infos(static_cast<size_t>(count));
    std::vector<double> times(static_cast<size_t>(count));
    const int32_t copied = count > 0 ? store_.CopyIndexRun(0, count, infos.data(), times.data()) : 0;
    infos.resize(static_cast<size_t>(copied));
    times.resize(static_cast<size_t>(copied));
    std::vector<uint8_t> codes(infos.size());
    for (size_t i = 0; i < infos.size(); ++i) codes[i] = infos[i].typeCode;
    for (const HarmonicReferences& r : FindHarmonicReferences(codes, times, topology)) {
      const int32_t rms = needs_.rms ? r.rms : kNoReference;
      const bool lacking = (needs_.fundamental && r.fundamental == kNoReference) ||
                           (needs_.rms && rms == kNoReference) ||
                           (needs_.currentRmsPresent && r.current && r.currentRms == kNoReference);
      planned_.push_back({r.item, r.fundamental, rms, r.current, lacking});
    }
  }

  // The harmonic records with a value to rewrite that lacks its factor: the
  // change is possible when there is none.
  int32_t Impossible() {
    int32_t count = 0;
    for (const Planned& p : planned_) {
      OwnedRecord copy = store_.CopyItemAt(p.item);
      if (!Rewrite(p, *static_cast<VHarm*>(copy.get()), false)) ++count;
    }
    return count;
  }

  int32_t Apply() {
    for (const Planned& p : planned_) {
      OwnedRecord copy = store_.CopyItemAt(p.item);
      auto* harm = static_cast<VHarm*>(copy.get());
      Rewrite(p, *harm, true);
      store_.UpdateItem(p.item, *harm);
    }
    return static_cast<int32_t>(planned_.size());
  }

 private:
  // Checks (and with `write`, rewrites) the converted orders of every table of
  // a harmonic record; false at the first value that would need a factor it
  // has not.
  bool Rewrite(const Planned& p, VHarm& harm, bool write) {
    if (needs_.fundamental && !p.lacking) fundamental_.Load(store_, p.fundamental);
    if (needs_.rms && !p.lacking) rms_.Load(store_, p.rms);
    for (int j = 0; j < 4; ++j) {
      if (!MaskBit(j, harm.mask)) continue;
      const int channel = p.current ? j + 4 : j;
      const Reference f = needs_.fundamental ? fundamental_.At(channel) : Reference{true};
      const Reference r = needs_.rms ? rms_.At(channel) : Reference{true};
      const Factors factors = p.lacking ? Factors{} : FactorsOf(from_, to_, f, r);
      auto& table = harm.harmonics[static_cast<size_t>(j)];
      const int last = std::min(lastOrder_, static_cast<int>(table.size()) - 1);
      for (int k = firstOrder_; k <= last; ++k) {
        ArmMaxMedMin& e = table[static_cast<size_t>(k)];
        if (!Scale(e.min.real, factors.min, write) || !Scale(e.avg.real, factors.avg, write) ||
            !Scale(e.max.real, factors.max, write))
          return false;
      }
    }
    return true;
  }

  static bool Scale(float& v, const std::optional<long double>& factor, bool write) {
    if (!factor) return Invariant(v);
    if (write) v = static_cast<float>(v * *factor);
    return true;
  }

  ks::vector& store_;
  const int32_t from_, to_;
  const Needs needs_;
  const int firstOrder_, lastOrder_;
  std::vector<Planned> planned_;
  ReferenceRecord fundamental_, rms_;
};

}  // namespace

HarmonicScaleResult ConvertHarmonicScale(ks::vector& store, int32_t appMode, int32_t topology, int32_t from,
                                         int32_t to) {
  HarmonicScaleResult result;
  if (from < 0 || from > 2 || to < 0 || to > 2) return result;
  if (from == to) {
    result.made = true;
    return result;
  }
  Conversion conversion(store, appMode, from, to);
  conversion.Plan(topology);
  result.unchanged = conversion.Impossible();
  if (result.unchanged > 0) return result;
  result.converted = conversion.Apply();
  result.made = true;
  return result;
}

}  // namespace ks::charts
