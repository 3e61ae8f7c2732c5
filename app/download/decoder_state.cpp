#include "app/download/decoder_state.h"

#include <algorithm>

namespace ks::download {

namespace {

constexpr double kMsPerDay = 86400000.0;

// Milliseconds of the interval codes 0..21.
constexpr uint32_t kIntervalMs[kIntervalCodeCount] = {
    25,    50,    100,    250,    500,    1000,    2000,    3000,    5000,     10000,    15000,
    30000, 60000, 300000, 600000, 900000, 1800000, 3600000, 7200000, 10800000, 21600000, 0};

struct IdRange {
  int32_t lo, hi;
  ScalingSlot slot;
};

// The scaling slot of every single quantity; ids not listed have none.
constexpr IdRange kSlotRanges[] = {
    {1, 3, ScalingSlot::PerChannel},      {4, 5, ScalingSlot::Single},
    {6, 9, ScalingSlot::PerChannel},      {11, 14, ScalingSlot::PerChannel},
    {18, 20, ScalingSlot::PerChannel},    {22, 23, ScalingSlot::PerChannel},
    {25, 26, ScalingSlot::PerChannel},    {28, 28, ScalingSlot::PerChannel},
    {31, 36, ScalingSlot::PerChannel},    {54, 58, ScalingSlot::PerChannel},
    {62, 71, ScalingSlot::PerChannel},    {85, 85, ScalingSlot::PerChannel},
    {87, 93, ScalingSlot::PerChannel},    {99, 104, ScalingSlot::Single},
    {105, 114, ScalingSlot::PerChannel},  {116, 116, ScalingSlot::TotalOnly},
    {117, 117, ScalingSlot::PerChannel},  {123, 146, ScalingSlot::TotalOnly},
    {147, 147, ScalingSlot::AllChannels}, {148, 153, ScalingSlot::TotalOnly},
    {157, 159, ScalingSlot::PerChannel},  {160, 169, ScalingSlot::TotalOnly},
    {171, 171, ScalingSlot::Single},      {172, 173, ScalingSlot::TotalOnly},
    {174, 194, ScalingSlot::PerChannel},  {195, 195, ScalingSlot::TotalOnly},
    {196, 196, ScalingSlot::PerChannel},  {197, 197, ScalingSlot::Single},
    {198, 198, ScalingSlot::PerChannel},  {199, 206, ScalingSlot::TotalOnly},
    {207, 211, ScalingSlot::Single},      {212, 212, ScalingSlot::ThreeChannels},
    {213, 218, ScalingSlot::Single},      {219, 220, ScalingSlot::PerChannel},
};

// Ids that share the slot of another: an entry of either writes the same pairs.
int32_t SlotId(int32_t id) {
  constexpr int32_t kShared[][2] = {{171, 4}, {85, 9}, {18, 14}, {178, 117}};
  for (const auto& s : kShared)
    if (id == s[0]) return s[1];
  return id;
}

// The slots reset to the absent marker at every overview (18 shares 14's).
constexpr int32_t kMarkedIds[] = {2, 3, 7, 8, 11, 12, 13, 14, 54, 55, 62, 63, 64, 65, 66, 67, 68, 69};

struct GroupMember {
  int32_t id;
  GroupCounter counter;
};
constexpr GroupMember kGroupMembers[] = {
    {1, kGroupRms},          {105, kGroupRms},        {219, kGroupRms},       {220, kGroupRms},
    {54, kGroupHalfCycle},   {55, kGroupHalfCycle},   {2, kGroupPeak},        {7, kGroupPeak},
    {11, kGroupFundamental}, {12, kGroupFundamental}, {3, kGroupCrestFactor}, {8, kGroupCrestFactor},
    {13, kGroupPhaseAngle},  {14, kGroupPhaseAngle},  {18, kGroupPhaseAngle}, {62, kGroupThd1},
    {66, kGroupThd1},        {63, kGroupThd2},        {67, kGroupThd2},       {64, kGroupThd3},
    {68, kGroupThd3},        {65, kGroupThd4},        {69, kGroupThd4},       {9, kGroupUnbalance},
    {85, kGroupUnbalance},
};

int GroupCounterOf(int32_t id) {
  if (int g = HarmonicGroupOf(id); g >= 0) return kGroupHarmonicFirst + g;
  for (const auto& m : kGroupMembers)
    if (m.id == id) return m.counter;
  return -1;
}

}  // namespace

DateTime IntervalDuration(uint32_t intervalCode) {
  if (intervalCode >= kIntervalCodeCount) return 0.0;
  return kIntervalMs[intervalCode] / kMsPerDay;
}

int32_t TopologyFromCode(uint8_t topologyCode) {
  constexpr int32_t kTopologies[14] = {2, 5, 3, 6, 0, 4, 7, 8, -1, -1, -1, -1, 1, 9};
  return topologyCode < 14 ? kTopologies[topologyCode] : topologyCode;
}

uint8_t IsDeltaCode(uint8_t topologyCode) {
  constexpr uint8_t kDelta[14] = {0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0};
  return topologyCode < 14 ? kDelta[topologyCode] : topologyCode;
}

int HarmonicGroupOf(int32_t parameterId) {
  if (parameterId < kFirstHarmonicId || parameterId >= kFirstHarmonicId + kHarmonicGroups * kHarmonicOrders) return -1;
  return (parameterId - kFirstHarmonicId) / kHarmonicOrders;
}

ScalingSlot ScalingSlotOf(int32_t parameterId) {
  // Looked up for every trend block: one table, made once.
  static const auto kTable = [] {
    std::array<ScalingSlot, 221> t{};
    t.fill(ScalingSlot::None);
    for (const auto& r : kSlotRanges)
      for (int32_t id = r.lo; id <= r.hi; ++id) t[static_cast<size_t>(id)] = r.slot;
    return t;
  }();
  if (HarmonicGroupOf(parameterId) >= 0) return ScalingSlot::Harmonic;
  if (parameterId < 0 || parameterId > 220) return ScalingSlot::None;
  return kTable[static_cast<size_t>(parameterId)];
}

DecoderState::DecoderState() = default;

ScalingPair* DecoderState::Pair(int32_t parameterId, int channel) {
  if (channel < 0 || channel > 3) return nullptr;
  if (int g = HarmonicGroupOf(parameterId); g >= 0)
    return &harmonic_[static_cast<size_t>(g)][static_cast<size_t>(channel)]
                     [static_cast<size_t>(parameterId - kFirstHarmonicId - g * kHarmonicOrders)];
  if (ScalingSlotOf(parameterId) == ScalingSlot::None) return nullptr;
  return &single_[static_cast<size_t>(SlotId(parameterId))][static_cast<size_t>(channel)];
}

void DecoderState::SetTrendScaling(int32_t parameterId, int32_t channel, float factor, float offset) {
  const ScalingSlot slot = ScalingSlotOf(parameterId);
  if (slot == ScalingSlot::None) return;
  const int counter = GroupCounterOf(parameterId);
  if (counter >= 0 && (counter == kGroupUnbalance || channel == 0))
    ++GroupParameterCounts[static_cast<size_t>(counter)];
  // The instrument writes channels 0..3 only (0..2 for the three-channel
  // slot); an entry of another channel is not stored.
  const ScalingPair pair{static_cast<double>(factor), static_cast<double>(offset)};
  switch (slot) {
    case ScalingSlot::PerChannel:
    case ScalingSlot::Harmonic:
      if (ScalingPair* p = Pair(parameterId, channel)) *p = pair;
      break;
    case ScalingSlot::ThreeChannels:
      if (channel >= 0 && channel <= 2) *Pair(parameterId, channel) = pair;
      break;
    case ScalingSlot::TotalOnly: *Pair(parameterId, 3) = pair; break;
    case ScalingSlot::Single: *Pair(parameterId, 0) = pair; break;
    case ScalingSlot::AllChannels:
      for (int c = 0; c < 4; ++c) *Pair(parameterId, c) = pair;
      break;
    case ScalingSlot::None: break;
  }
}

ScalingPair DecoderState::TrendScaling(int32_t parameterId, int32_t channel) const {
  const ScalingSlot slot = ScalingSlotOf(parameterId);
  if (slot == ScalingSlot::Single) channel = 0;
  auto* self = const_cast<DecoderState*>(this);
  const ScalingPair* p = self->Pair(parameterId, channel);
  return p ? *p : ScalingPair{};
}

int DecoderState::RecordFamilyCount() const {
  return 1 + static_cast<int>(std::count_if(RecordFamilyCounters.begin(), RecordFamilyCounters.end(),
                                            [](int32_t c) { return c != 0; }));
}

void DecoderState::ResetForOverview() {
  GroupParameterCounts.fill(0);
  for (int32_t id : kMarkedIds)
    for (int c = 0; c < 4; ++c) *Pair(id, c) = ScalingPair{kScalingAbsentFactor, kScalingAbsentOffset};
  OverviewParameterIds.clear();
}

void DecoderState::ResetEstimate() {
  HarmonicGroupPending.fill(true);
  RecordFamilyCounters.fill(0);
}

DecoderState& ProgramDecoderState() {
  static DecoderState state;
  return state;
}

}  // namespace ks::download
