// Copies of one channel's trend records within a time window, scaled to the
// chart's display exponent, for the chart fillers. The copies are the
// caller's: they live in one block of the call (no allocation per record) and
// go with it.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "app/charts/cache_manager.h"
#include "app/model/medida.h"
#include "app/model/record_bits.h"

namespace ks::charts {

// The window copies of one call: the records, built by the constructor of the
// function's class into one block (every class of the family has the Medida
// layout), and their pointers. Moving keeps the pointers valid. The block of
// the last copies freed on a thread, and their pointer vector, are kept for
// the next call there.
// A copy that would read exactly as its source (a kind not scaled, or scaled
// by 10^0, read from its own slot) is not made: records then points at the
// source record, which the caller keeps alive and leaves unchanged.
struct WindowCopies {
  WindowCopies() = default;
  WindowCopies(WindowCopies&&) = default;
  WindowCopies& operator=(WindowCopies&&) = default;
  ~WindowCopies();

  std::vector<Medida> pool;
  std::vector<Medida*> records;
  bool empty() const { return records.empty(); }
  size_t size() const { return records.size(); }
};

// Which records of a source the copies of a channel's window take: those
// whose time lies in [start, end] and that hold the channel, read from the
// source's heads when they are its own.
class WindowPick {
 public:
  WindowPick(const std::vector<Medida*>& source, const MedidaHeads* heads, int channel, double start, double end)
      : source_(source), heads_(heads), channel_(channel), start_(start), end_(end) {
    if (heads_ && (heads_->times.size() != source.size() || heads_->masks.size() != source.size())) heads_ = nullptr;
  }
  // None at all: the channel is no channel, or the heads hold it nowhere.
  bool TakesNone() const { return channel_ < 0 || channel_ > 7 || (heads_ && !MaskBit(channel_, heads_->channels)); }
  bool Takes(size_t i) const {
    const double t = heads_ ? heads_->times[i] : source_[i]->timeStamp;
    return start_ <= t && t <= end_ && MaskBit(channel_, heads_ ? heads_->masks[i] : source_[i]->mask);
  }

 private:
  const std::vector<Medida*>& source_;
  const MedidaHeads* heads_;
  int channel_;
  double start_, end_;
};

// Frees the block kept for the next copies of this thread (a page's refill
// reuses it from chart to chart, then lets it go).
void ReleaseSpareWindowCopies();

// Each copies the records of the code whose time lies in [start, end] and
// that hold the channel: a new record of its class with the source's time and
// mask, the channel's values read from the source's slot of the channel (slot
// 0 for kinds that keep one value for all channels) and divided by
// 10^exponents[channel] for kinds the charts scale.
WindowCopies CopyRMSVoltPhNInWindow(const std::vector<Medida*>& source, uint8_t code, int channel,
                                    const int (&exponents)[8], int32_t topology, char deviceType, double start,
                                    double end);
WindowCopies CopyMedidaInWindow(const std::vector<Medida*>& source, uint8_t code, int channel,
                                const int (&exponents)[8], int32_t topology, char deviceType, double start, double end);
WindowCopies CopyRMSCurrentInWindow(const std::vector<Medida*>& source, uint8_t code, int channel,
                                    const int (&exponents)[8], int32_t topology, char deviceType, double start,
                                    double end);
WindowCopies CopyMedidaPhiInWindow(const std::vector<Medida*>& source, uint8_t code, int channel,
                                   const int (&exponents)[8], int32_t topology, char deviceType, double start,
                                   double end);
WindowCopies CopyOverdeviationInWindow(const std::vector<Medida*>& source, uint8_t code, int channel,
                                       const int (&exponents)[8], int32_t topology, char deviceType, double start,
                                       double end);
WindowCopies CopyVoltTolInWindow(const std::vector<Medida*>& source, uint8_t code, int channel,
                                 const int (&exponents)[8], int32_t topology, char deviceType, double start,
                                 double end);

// The minimum, maximum or average value of the channel a copy of the record
// would hold (the record's own when no copy is made), as the functions above
// make it for the code and exponents.
// The order is that of MedidaRecords::Slots' arrays.
enum class CopyValue : uint8_t { Min, Max, Avg };
float WindowCopyValue(const Medida& source, uint8_t code, int channel, const int (&exponents)[8], CopyValue which);

// The same for many records of one code and channel, the scaling taken once:
// the one rule of the values a chart draws of a trend record, whether a copy
// is made (the functions above) or the value read straight from the record.
class WindowCopyValues {
 public:
  WindowCopyValues(uint8_t code, int channel, const int (&exponents)[8]);
  // Whether a copy would read otherwise than its source (scaled, or read
  // from another slot than its own).
  bool Copies() const { return divisor_ != 1.0 || sharedSlot_; }
  float operator()(const Medida& source, CopyValue which) const { return (*this)(source, source.mask, which); }
  // The same with the record's mask given (a walk that holds the masks
  // apart from the records, MedidaHeads).
  float operator()(const Medida& source, uint8_t mask, CopyValue which) const {
    const float* from = Source(source, mask, which);
    if (!from) return std::numeric_limits<float>::quiet_NaN();
    if (!Copies()) return *from;
    return static_cast<float>(static_cast<double>(*from) / divisor_);
  }
  // The same for record i of the cache's records as a chart reads them;
  // NaN for a record that does not hold the channel.
  float operator()(const MedidaRecords& records, size_t i, CopyValue which) const {
    const uint8_t mask = records.Mask(i);
    if (channel_ < 0 || channel_ > 7 || !MaskBit(channel_, mask)) return std::numeric_limits<float>::quiet_NaN();
    // The slot is the channel's place among the mask's bits (MaskBitSlot).
    const size_t from =
        sharedSlot_ ? 0 : static_cast<size_t>(std::popcount(static_cast<unsigned>(mask) & ((2u << channel_) - 1u)) - 1);
    const float v = records.Slots(i, static_cast<int>(which))[from];
    if (!Copies()) return v;
    return static_cast<float>(static_cast<double>(v) / divisor_);
  }
  // Where in the record the value is read (nullptr for no channel, or one
  // the mask does not hold); only the address is taken, the record is not read.
  const float* Source(const Medida& source, uint8_t mask, CopyValue which) const {
    if (channel_ < 0 || channel_ > 7 || (!sharedSlot_ && !MaskBit(channel_, mask))) return nullptr;
    const size_t from = sharedSlot_ ? 0 : static_cast<size_t>(MaskBitSlot(channel_, mask));
    const float* values = which == CopyValue::Min   ? source.minValues.data()
                          : which == CopyValue::Max ? source.maxValues.data()
                                                    : source.avgValues.data();
    return values + from;
  }

 private:
  int channel_;
  bool sharedSlot_ = false;
  double divisor_ = 1.0;
};

// The same over the cache's copies of a code with their heads
// (CacheManager::MedidaOf and MedidaHeadsOf of one code): the records of the
// window and channel are picked from the heads.
WindowCopies CopyRMSVoltPhNInWindow(const std::vector<Medida*>& source, const MedidaHeads& heads, uint8_t code,
                                    int channel, const int (&exponents)[8], int32_t topology, char deviceType,
                                    double start, double end);
WindowCopies CopyMedidaInWindow(const std::vector<Medida*>& source, const MedidaHeads& heads, uint8_t code, int channel,
                                const int (&exponents)[8], int32_t topology, char deviceType, double start, double end);
WindowCopies CopyRMSCurrentInWindow(const std::vector<Medida*>& source, const MedidaHeads& heads, uint8_t code,
                                    int channel, const int (&exponents)[8], int32_t topology, char deviceType,
                                    double start, double end);
WindowCopies CopyMedidaPhiInWindow(const std::vector<Medida*>& source, const MedidaHeads& heads, uint8_t code,
                                   int channel, const int (&exponents)[8], int32_t topology, char deviceType,
                                   double start, double end);
WindowCopies CopyOverdeviationInWindow(const std::vector<Medida*>& source, const MedidaHeads& heads, uint8_t code,
                                       int channel, const int (&exponents)[8], int32_t topology, char deviceType,
                                       double start, double end);
WindowCopies CopyVoltTolInWindow(const std::vector<Medida*>& source, const MedidaHeads& heads, uint8_t code,
                                 int channel, const int (&exponents)[8], int32_t topology, char deviceType,
                                 double start, double end);

}  // namespace ks::charts
