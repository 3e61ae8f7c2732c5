#include "app/charts/window_copies.h"

#include <cmath>
#include <limits>

#include "app/model/medida_classes.h"
#include "app/model/record_bits.h"
#include "app/model/record_kinds.h"

namespace ks::charts {
namespace {

// The copies are kept as Medida: each class adds no field of its own.
static_assert(sizeof(RMSVoltPhN) == sizeof(Medida) && sizeof(RMSCurrent) == sizeof(Medida) &&
              sizeof(MedidaPhi) == sizeof(Medida) && sizeof(Overdeviation) == sizeof(Medida) &&
              sizeof(VoltTol) == sizeof(Medida));

// The block of the copies and the pointer vector freed last on this thread,
// kept for the next copies (a page's charts copy about as many records each:
// fresh memory for each would cost more than the copying).
thread_local std::vector<Medida> spareBlock;
thread_local std::vector<Medida*> spareRecords;

// heads: the time stamps and masks of the source's records, or nullptr to
// read them from the records.
template <typename Make>
WindowCopies CopyInWindow(const std::vector<Medida*>& source, const MedidaHeads* heads, uint8_t code, int channel,
                          const int (&exponents)[8], double start, double end, Make make) {
  WindowCopies out;
  const WindowPick pick(source, heads, channel, start, end);
  if (pick.TakesNone()) return out;
  auto inWindow = [&pick](size_t i) { return pick.Takes(i); };
  const WindowCopyValues value(code, channel, exponents);
  out.records.swap(spareRecords);
  out.records.clear();
  if (!value.Copies()) {
    out.records.reserve(source.size());
    for (size_t i = 0; i < source.size(); ++i)
      if (inWindow(i)) out.records.push_back(source[i]);
    return out;
  }
  size_t count = 0;
  for (size_t i = 0; i < source.size(); ++i) count += inWindow(i) ? 1 : 0;
  if (count == 0) return out;
  out.records.reserve(count);
  // The constructor of the class runs once; every copy starts from it.
  const Medida prototype = make();
  // Every copy is assigned whole below: records left in a reused block may stay.
  out.pool.swap(spareBlock);
  out.pool.resize(count);
  size_t next = 0;
  for (size_t i = 0; i < source.size(); ++i) {
    if (!inWindow(i)) continue;
    const Medida* r = source[i];
    Medida& copy = out.pool[next++];
    copy = prototype;
    copy.timeStamp = r->timeStamp;
    copy.mask = r->mask;
    const auto slot = static_cast<size_t>(MaskBitSlot(channel, r->mask));
    copy.avgValues[slot] = value(*r, CopyValue::Avg);
    copy.minValues[slot] = value(*r, CopyValue::Min);
    copy.maxValues[slot] = value(*r, CopyValue::Max);
    copy.type = code;
    out.records.push_back(&copy);
  }
  return out;
}

}  // namespace

WindowCopyValues::WindowCopyValues(uint8_t code, int channel, const int (&exponents)[8]) : channel_(channel) {
  if (channel < 0 || channel > 7) return;
  const RecordKind& kind = KindOf(code);
  sharedSlot_ = kind.viewPanel == ViewPanel::EnergyLosses;
  divisor_ = kind.chartScaled ? std::pow(10.0, exponents[channel]) : 1.0;
}

float WindowCopyValue(const Medida& source, uint8_t code, int channel, const int (&exponents)[8], CopyValue which) {
  return WindowCopyValues(code, channel, exponents)(source, which);
}

void ReleaseSpareWindowCopies() {
  std::vector<Medida>().swap(spareBlock);
  std::vector<Medida*>().swap(spareRecords);
}

WindowCopies::~WindowCopies() {
  if (pool.capacity() > spareBlock.capacity()) spareBlock.swap(pool);
  if (records.capacity() > spareRecords.capacity()) spareRecords.swap(records);
}

#define KS_WINDOW_COPY(Fn, Make)                                                                                  \
  WindowCopies Fn(const std::vector<Medida*>& source, uint8_t code, int channel, const int(&exponents)[8],        \
                  int32_t topology, char deviceType, double start, double end) {                                  \
    return CopyInWindow(source, nullptr, code, channel, exponents, start, end, [&]() -> Medida { return Make; }); \
  }                                                                                                               \
  WindowCopies Fn(const std::vector<Medida*>& source, const MedidaHeads& heads, uint8_t code, int channel,        \
                  const int(&exponents)[8], int32_t topology, char deviceType, double start, double end) {        \
    return CopyInWindow(source, &heads, code, channel, exponents, start, end, [&]() -> Medida { return Make; });  \
  }
KS_WINDOW_COPY(CopyRMSVoltPhNInWindow, RMSVoltPhN(deviceType, topology))
KS_WINDOW_COPY(CopyMedidaInWindow, Medida(deviceType, topology, true, true))
KS_WINDOW_COPY(CopyRMSCurrentInWindow, RMSCurrent(deviceType, topology))
KS_WINDOW_COPY(CopyMedidaPhiInWindow, MedidaPhi(deviceType, topology, true, true))
KS_WINDOW_COPY(CopyOverdeviationInWindow, Overdeviation(deviceType, topology))
KS_WINDOW_COPY(CopyVoltTolInWindow, VoltTol(deviceType, topology))
#undef KS_WINDOW_COPY

}  // namespace ks::charts
