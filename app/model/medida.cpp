#include "app/model/medida.h"

#include "app/model/channel_info.h"
#include "app/model/medida_classes.h"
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

std::string Medida::GetUnitForChannel(int channel, char deviceType) const {
  return AppendStatusFlags(channel <= 3 ? "V" : "A", StatusOfChannel(channel), deviceType);
}

}  // namespace ks

// ---- shared steps of the channel rules --------------------------------------
namespace ks {

void Medida::SetMaskByRule(MaskRule rule, int32_t topology) {
  mask = TopologyMask(rule, topology);
  channelCount = MaskBitCount(mask);
}

bool Medida::TakeChannelInfo(char deviceType, int32_t topology, uint32_t parameter, uint32_t minCount) {
  const ChannelInfo e = LookupChannelInfo(deviceType, topology, parameter);
  if (e.count < minCount) return false;
  SetChannels(e.Mask(), static_cast<int32_t>(e.count));
  return true;
}

namespace {
bool Type5InRange(char deviceType, int32_t topology) { return deviceType == '5' && IsTopology(topology); }
}  // namespace

RMSVoltPhN::RMSVoltPhN(char deviceType, int32_t topology) {
  type = kTypeCode;
  mask = 0;
  reservedFlag = 0;
  if (Type5InRange(deviceType, topology)) ApplyRule(MaskRule::PhaseToNeutral, topology);
}

RMSVoltPhPh::RMSVoltPhPh(char deviceType, int32_t topology) : RMSVoltPhN(deviceType, topology) {
  type = kTypeCode;
  mask = 0;
  reservedFlag = 0;
  if (Type5InRange(deviceType, topology)) ApplyRule(MaskRule::PhaseToPhase, topology);
}

Overdeviation::Overdeviation(char deviceType, int32_t topology) : RMSVoltPhN(deviceType, topology) {
  type = kTypeCode;
  if (Type5InRange(deviceType, topology)) ApplyRule(MaskRule::ThreeValue, topology);
}

THD_GF::THD_GF(char deviceType, int32_t topology, bool hasVoltage, bool hasCurrent) : RMSVoltPhN(deviceType, topology) {
  type = kTypeCode;
  if (!Type5InRange(deviceType, topology)) return;
  uint8_t m = 0;
  if (hasVoltage) m |= TopologyMask(MaskRule::VoltageSet, topology);
  if (hasCurrent) m |= TopologyMask(MaskRule::CurrentSet, topology);
  SetChannels(m, MaskBitCount(m));
}

THDW_GF::THDW_GF(char deviceType, int32_t topology) : THD_GF(deviceType, topology, true, true) {
  type = kTypeCode;
  if (Type5InRange(deviceType, topology)) ApplyRule(MaskRule::ThreeValue, topology);
}

VoltTol::VoltTol(char deviceType, int32_t topology) {
  type = kTypeCode;
  mask = 0;
  reservedFlag = 0;
  if (Type5InRange(deviceType, topology)) SetChannels(0x0F, 4);
}

RMSCurrent::RMSCurrent(char deviceType, int32_t topology) {
  type = kTypeCode;
  mask = 0;
  reservedFlag = 0;
  if (Type5InRange(deviceType, topology)) ApplyRule(MaskRule::CurrentSet, topology);
}

AmpsDC::AmpsDC(char deviceType, int32_t topology) : RMSCurrent(deviceType, topology) {
  type = kTypeCode;
  if (IsTopology(topology)) mask = TopologyMask(MaskRule::VoltageSet, topology);
}

KFactorA::KFactorA(char deviceType, int32_t topology) {
  type = kTypeCode;
  if (Type5InRange(deviceType, topology)) ApplyRule(MaskRule::CurrentKFactor, topology);
}

KFactorW::KFactorW(char deviceType, int32_t topology) {
  type = kTypeCode;
  if (Type5InRange(deviceType, topology)) ApplyRule(MaskRule::ThreeValue, topology);
}

Mains1V3s::Mains1V3s(int32_t topology) {
  type = kTypeCode;
  if (!IsTopology(topology)) return;
  ApplyRule(MaskRule::VoltageSet, topology);
  for (int32_t s = 0; s < channelCount; ++s) maxValues[s] = avgValues[s] = minValues[s] = 0.0f;
}

PActiva::PActiva(char deviceType, int32_t topology) {
  type = kTypeCode;
  if (TakeChannelInfo(deviceType, topology, 19, 2)) return;
  if (IsTopology(topology)) ApplyRule(MaskRule::Power, topology);
}

HarmDistortion::HarmDistortion(char deviceType, int32_t topology) : PActiva(deviceType, topology) {
  type = kTypeCode;
  TakeChannelInfo(deviceType, topology, kParameterId, 1);
}

HarmDist_IEEE::HarmDist_IEEE(char deviceType, int32_t topology) : HarmDistortion(deviceType, topology) {
  type = kTypeCode;
  TakeChannelInfo(deviceType, topology, kParameterId, 2);
}

CosenoPhi::CosenoPhi(char deviceType, int32_t topology) {
  type = kTypeCode;
  if (IsTopology(topology)) SetMaskByRule(MaskRule::PowerFactor, topology);
  if (TakeChannelInfo(deviceType, topology, kParameterId, 2)) return;
  if (channelCount != 0) SetArrayCounts(static_cast<uint32_t>(channelCount));
}

EfficiencyFactor::EfficiencyFactor(char deviceType, int32_t topology) {
  type = kTypeCode;
  if (deviceType == '5' && topology >= -1 && topology <= 9) SetMaskByRule(MaskRule::Efficiency, topology);
  if (TakeChannelInfo(deviceType, topology, kParameterId, 1)) return;
  SetArrayCounts(static_cast<uint32_t>(channelCount));
}

EffFactor_IEEE::EffFactor_IEEE(char deviceType, int32_t topology) : EfficiencyFactor(deviceType, topology) {
  type = kTypeCode;
  TakeChannelInfo(deviceType, topology, kParameterId, 2);
}

HarmPollution::HarmPollution(char deviceType, int32_t topology) : EfficiencyFactor(deviceType, topology) {
  type = kTypeCode;
  ChannelInfo e = LookupChannelInfo(deviceType, topology, kParameterId);
  if (e.count == 0 && topology == 0) e = ChannelInfo{1, 0x08};
  if (e.count >= 1) SetChannels(e.Mask(), static_cast<int32_t>(e.count));
}

ActLoadUnbalance::ActLoadUnbalance(char deviceType, int32_t topology) : RMSVoltPhN(deviceType, topology) {
  type = kTypeCode;
  SetChannels(0x08, 1);
}

NemaHVF::NemaHVF() {
  type = kTypeCode;
  reservedFlag = 0;
  SetChannels(0x07, 3);
}

}  // namespace ks
