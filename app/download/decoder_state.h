// The values that the result-file decoders share for one download: the
// interval durations, the times and parameter ids of the overview last
// decoded, the scaling of every parameter (filled by the overview, used by the
// trend), the parameter and record-family counters, the decoders' own
// configuration and the working values of the trend walk.
//
// One object, DecoderState, with its operations; the program keeps one
// (ProgramDecoderState()) for the decoders of its one download dialog, tests
// make their own.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "app/model/base.h"
#include "app/model/configuration.h"
#include "app/model/record_owner.h"

namespace ks {
class vector;
}

namespace ks::download {

// Durations of the trend-interval codes 0..21 (21: none); kIntervalCodeCount entries.
inline constexpr uint32_t kIntervalCodeCount = 22;
DateTime IntervalDuration(uint32_t intervalCode);

// The program's topology number for the instrument's wiring-topology code.
int32_t TopologyFromCode(uint8_t topologyCode);
// 1 for the codes of topologies without a neutral conductor; the code itself above 13.
uint8_t IsDeltaCode(uint8_t topologyCode);

// Harmonic parameter ids: twelve groups of 51 orders, 300..911.
inline constexpr int32_t kFirstHarmonicId = 300;
inline constexpr int32_t kHarmonicOrders = 51;
inline constexpr int kHarmonicGroups = 12;
// The group of a harmonic id (0..11), -1 for any other id.
int HarmonicGroupOf(int32_t parameterId);

// The marker of a scaling slot that the overview last decoded did not carry.
inline constexpr double kScalingAbsentFactor = -123.4;
inline constexpr double kScalingAbsentOffset = -432.1;

struct ScalingPair {
  double factor = 0.0;
  double offset = 0.0;
  bool operator==(const ScalingPair&) const = default;
};

// How the scaling of a parameter id is kept.
enum class ScalingSlot { None, PerChannel, ThreeChannels, TotalOnly, Single, AllChannels, Harmonic };
ScalingSlot ScalingSlotOf(int32_t parameterId);

// The counters of GroupParameterCounts.
enum GroupCounter : int {
  kGroupHarmonicFirst = 0,  // 0..11: the harmonic groups in id order
  kGroupRms = 12,           // 1, 105, 219, 220
  kGroupHalfCycle,          // 54, 55
  kGroupPeak,               // 2, 7
  kGroupFundamental,        // 11, 12
  kGroupCrestFactor,        // 3, 8
  kGroupPhaseAngle,         // 13, 14, 18
  kGroupThd1,               // 62, 66
  kGroupThd2,               // 63, 67
  kGroupThd3,               // 64, 68
  kGroupThd4,               // 65, 69
  kGroupUnbalance,          // 9, 85 (every channel)
  kGroupCounterCount
};

// The counters of RecordFamilyCounters.
enum FamilyCounter : int {
  kFamilyMedida,
  kFamily32Byte,
  kFamilyPst,
  kFamilyEspectro,
  kFamilyVHarm,
  kFamilyDipSwell,
  kFamilyInterruption,
  kFamilyRvc,
  kFamilyTransient,
  kFamilyCounterCount
};

class DecoderState {
 public:
  DecoderState();

  // Overview times (date-times), 0 until an overview is decoded.
  DateTime OverviewStartTime = 0;
  DateTime OverviewEndTime = 0;
  DateTime FirstPixelTime = 0;
  // The distinct parameter ids of the overview last decoded, in the order of their first entry.
  std::vector<int32_t> OverviewParameterIds;

  std::array<int32_t, kGroupCounterCount> GroupParameterCounts{};
  std::array<int32_t, kFamilyCounterCount> RecordFamilyCounters{};
  std::array<bool, kHarmonicGroups> HarmonicGroupPending{};

  Configuration DecoderConfiguration;

  // Working values of the trend walk.
  DateTime TrendSampleTime = 0;
  struct RawValues {
    int32_t minimum = 0, average = 0, maximum = 0;
    uint32_t status = 0;
  } TrendRawValues;
  // The records of the sample in hand, owned until the container takes them.
  std::vector<OwnedRecord> TrendRecordList;
  std::array<std::vector<OwnedRecord>, 3> SpectrumRecordLists;
  // Records that a database-backed container has copied, kept by type code
  // for the next records of their class (fewer allocations per sample).
  std::array<std::vector<OwnedRecord>, 256> SpareRecords;
  // The first event of the events list not handed to the container yet.
  uint32_t EventCursor = 0;
  ks::vector* TrendTargetVector = nullptr;
  bool TrackLargestCurrent = false, HasCurrentHarmonics = false, HasCurrentRms = false, HasFundamentalCurrent = false;
  float LargestCurrent = -1.0f;

  // Stores the scaling of one overview entry and counts it (see the .cpp).
  void SetTrendScaling(int32_t parameterId, int32_t channel, float factor, float offset);
  // The pair of a parameter and channel (order: harmonic orders); a default
  // pair for an id without a slot or a channel outside the slot.
  ScalingPair TrendScaling(int32_t parameterId, int32_t channel) const;

  // 1 + the number of record-family counters that are not 0.
  int RecordFamilyCount() const;

  // Start of an overview decode: group counters 0, the marked slots to the
  // absent marker, the parameter ids emptied.
  void ResetForOverview();
  // Before the parameter entries: every harmonic group pending, family counters 0.
  void ResetEstimate();

 private:
  ScalingPair* Pair(int32_t parameterId, int channel);
  // Single quantities 0..220 (shared slots folded onto one id); harmonic groups.
  std::array<std::array<ScalingPair, 4>, 221> single_{};
  std::array<std::array<std::array<ScalingPair, kHarmonicOrders>, 4>, kHarmonicGroups> harmonic_{};
};

// The program's decoder state, built at start.
DecoderState& ProgramDecoderState();

}  // namespace ks::download
