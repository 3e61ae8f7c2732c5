#include "app/view/tdd_update.h"

#include <array>

#include "app/model/record_bits.h"
#include "app/model/record_kinds.h"
#include "app/model/records.h"

namespace ks::view {

DemandCurrentCheck CheckDemandLoadCurrent(const std::string& text, std::optional<double> parsed, bool currentThd) {
  if (currentThd && text == "0") return DemandCurrentCheck::Invalid;
  if (currentThd && text.empty()) return DemandCurrentCheck::NotDisplayed;
  if (!parsed) return DemandCurrentCheck::Invalid;
  const double v = *parsed;
  if (!(v >= kMinDemandCurrent && v <= kMaxDemandCurrent)) return DemandCurrentCheck::Invalid;
  return DemandCurrentCheck::Accepted;
}

namespace {

// What is read of a base or THD record: its mask and its three arrays.
struct Values {
  uint8_t mask = 0;
  uint32_t count = 0;
  std::array<float, 8> max{}, avg{}, min{};
};

Values ReadValues(const ks::vector& store, int32_t item) {
  Values v;
  const auto* m = static_cast<const Medida*>(store.ItemAt(item));
  if (!m) return v;
  v.mask = m->mask;
  v.count = std::min<uint32_t>({m->maxValues.size(), m->avgValues.size(), m->minValues.size(), 8u});
  for (uint32_t s = 0; s < v.count; ++s) {
    v.max[s] = m->maxValues[s];
    v.avg[s] = m->avgValues[s];
    v.min[s] = m->minValues[s];
  }
  return v;
}

}  // namespace

int RecomputeTddRecords(ks::vector& store, int32_t armon, float demandCurrent) {
  uint8_t baseCode = 0;
  if (armon == 0)
    baseCode = code::MedidaFund;
  else if (armon == 1 || armon == 2)
    baseCode = code::RMSCurrent;
  else
    return 0;
  int rewritten = 0;
  int32_t lastThd = -1, lastBase = -1;
  const int32_t n = store.ItemCount();
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t type = store.InfoAt(i).typeCode;
    if (KindOf(type).tdd == TddRole::Thd) lastThd = i;
    if (type == baseCode) lastBase = i;
    if (type != code::TDD || lastThd < 0 || lastBase < 0) continue;
    const Values thd = ReadValues(store, lastThd);
    const Values base = ReadValues(store, lastBase);
    OwnedRecord copy = store.CopyItemAt(i);
    if (!copy) continue;
    auto& tdd = static_cast<Medida&>(*copy);
    const uint8_t mask = tdd.mask;
    bool changed = false;
    for (int c = 4; c < 8; ++c) {
      if (!MaskBit(c, mask) || !MaskBit(c, thd.mask) || !MaskBit(c, base.mask)) continue;
      const int ts = MaskBitSlot(c, mask), hs = MaskBitSlot(c, thd.mask), bs = MaskBitSlot(c, base.mask);
      if (ts < 0 || hs < 0 || bs < 0) continue;
      const auto t = static_cast<uint32_t>(ts), h = static_cast<uint32_t>(hs), b = static_cast<uint32_t>(bs);
      if (h >= thd.count || b >= base.count || t >= tdd.maxValues.size() || t >= tdd.avgValues.size() ||
          t >= tdd.minValues.size())
        continue;
      tdd.maxValues[t] = base.max[b] * thd.max[h] / demandCurrent;
      tdd.avgValues[t] = base.avg[b] * thd.avg[h] / demandCurrent;
      tdd.minValues[t] = base.min[b] * thd.min[h] / demandCurrent;
      changed = true;
    }
    if (!changed) continue;
    store.UpdateItem(i, tdd);
    ++rewritten;
  }
  return rewritten;
}

}  // namespace ks::view
