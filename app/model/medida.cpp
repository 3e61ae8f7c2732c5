#include "app/model/medida.h"

#include "app/model/record_bits.h"
#include "app/model/record_parts.h"
#include "app/model/topology_masks.h"

namespace ks {

Medida::Medida() {
  type = kTypeCode;
  FillAll(maxValues, 0.0f);
  FillAll(avgValues, 0.0f);
  FillAll(minValues, 0.0f);
  FillAll(statusWords, 0u);
}

Medida::Medida(const Medida& o) : Medida() {
  type = o.type;
  timeStamp = o.timeStamp;
  mask = o.mask;
  channelCount = o.channelCount;
  reservedFlag = o.reservedFlag;
  CopyCounted(maxValues, o.maxValues);
  CopyCounted(minValues, o.minValues);
  CopyCounted(avgValues, o.avgValues);
  FillAll(statusWords, 0u);
}

Medida::Medida(char deviceType, int32_t topology, bool hasVoltage, bool hasCurrent) : Medida() {
  if (deviceType != '5' || !IsTopology(topology)) return;
  uint8_t m = 0;
  if (hasVoltage) m |= TopologyMask(MaskRule::VoltageSet, topology);
  if (hasCurrent) m |= TopologyMask(MaskRule::CurrentSet, topology);
  SetChannels(m, MaskBitCount(m));
  for (int32_t s = 0; s < channelCount; ++s) {
    maxValues[s] = avgValues[s] = minValues[s] = 0.0f;
    statusWords[s] = 0;
  }
}

void Medida::SetArrayCounts(uint32_t count) {
  maxValues.resize(count);
  avgValues.resize(count);
  minValues.resize(count);
  statusWords.resize(count);
}

void Medida::SetChannels(uint8_t newMask, int32_t count) {
  mask = newMask;
  channelCount = count;
  SetArrayCounts(static_cast<uint32_t>(count));
}

uint32_t Medida::StatusOfChannel(int channel) const {
  int slot = MaskBitSlot(channel, mask);
  if (slot < 0 || slot >= 8) return 0;
  return statusWords[static_cast<size_t>(slot)];
}

std::string Medida::GetUnitForChannel(int channel) const {
  return AppendStatusFlags(channel <= 3 ? "V" : "A", StatusOfChannel(channel));
}

}  // namespace ks
