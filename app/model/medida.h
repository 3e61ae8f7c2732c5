// The Medida trend record: per channel of its mask, the maximum, average and
// minimum of one interval and a status word, in packed slots. Root of 127
// record classes that share its 184-byte layout.
#pragma once

#include <cstdint>
#include <string>

#include "app/model/base.h"
#include "app/model/bounded_array.h"
#include "app/model/layout_check.h"
#include "app/model/record_bits.h"
#include "app/model/topology_masks.h"

namespace ks {

class Medida : public Base {
 public:
  static constexpr uint8_t kTypeCode = code::Medida;

  // Array counts 8, values zero; mask and channel count are the creator's.
  Medida();
  // Copies header, channel count, reserved flag and the three value arrays
  // (count and first min(count, 8) values); all eight status words become 0.
  Medida(const Medida& other);
  Medida& operator=(const Medida&) = default;
  // The full channel rule: for type '5' and topology 0..9 the mask is the
  // voltage set (has-voltage) combined with the current set (has-current);
  // counts follow it and the used slots are zeroed.
  Medida(char deviceType, int32_t topology, bool hasVoltage, bool hasCurrent);

  using Parent = Base;

  std::string GetUnit() const { return ""; }
  // "V" for channels 0..3, "A" for 4..7, with the marks of the channel's slot
  // (for a measurement of instrument type deviceType, see AppendStatusFlags).
  std::string GetUnitForChannel(int channel, char deviceType) const;

  // Sets mask and channel count, and the element counts of the four arrays.
  void SetChannels(uint8_t newMask, int32_t count);
  void SetArrayCounts(uint32_t count);
  // The status word of a channel's packed slot (0 when the slot is out of range).
  uint32_t StatusOfChannel(int channel) const;
  // Mask and channel count from a topology rule (array counts untouched).
  void SetMaskByRule(MaskRule rule, int32_t topology);
  // The mask rule with array counts following the count.
  void ApplyRule(MaskRule rule, int32_t topology) {
    SetMaskByRule(rule, topology);
    SetArrayCounts(static_cast<uint32_t>(channelCount));
  }
  // Takes the channel-information entry of a parameter id (under
  // ChannelInfoMode) when its count is at least minCount; true when taken.
  bool TakeChannelInfo(char deviceType, int32_t topology, uint32_t parameter, uint32_t minCount);

  bounded_array<float, 8> maxValues;
  bounded_array<float, 8> avgValues;
  bounded_array<float, 8> minValues;
  bounded_array<uint32_t, 8> statusWords;
  int32_t channelCount = 0;
  uint8_t reservedFlag = 0;
  uint8_t pad_[3] = {};
};

KS_LAYOUT_CHECKS_BEGIN
static_assert(sizeof(Medida) == 184);
static_assert(offsetof(Medida, maxValues) == 16);
static_assert(offsetof(Medida, avgValues) == 56);
static_assert(offsetof(Medida, minValues) == 96);
static_assert(offsetof(Medida, statusWords) == 136);
static_assert(offsetof(Medida, channelCount) == 176);
static_assert(offsetof(Medida, reservedFlag) == 180);
KS_LAYOUT_CHECKS_END

}  // namespace ks
