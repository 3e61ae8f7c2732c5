// Decoding of the trend result file into the records of the new view: the
// walk of the file's blocks, the dispatch of each block by its parameter id to
// a record maker and a filler, and the completion of every sample (harmonic
// phase angles, the derived TDD record, the hand-over to the container in
// time order with the downloaded events).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/download/decoder_common.h"
#include "app/model/configuration.h"
#include "app/model/container.h"
#include "app/model/record_owner.h"

namespace ks::download {

// The id ranges of the dispatch: how a block of a parameter becomes record contents.
enum class TrendRule : uint8_t {
  R0,           // a channel-0 block starts a record; every block fills the current one
  R1,           // every block starts a record
  R2,           // grouped: a channel-0 block when the group counter has come round
  R3,           // per-phase power (R0 without the per-phase topology)
  R3x,          // R3, and channels 1 or 2 of a parameter counted once drop the record
  R4,           // total energy: with the per-phase topology channel-3 blocks only
  R5Total,      // one record per sample, channel-3 blocks only
  R5,           // one record per sample
  R6,           // a channel-3 block starts a record
  R7,           // a block of another channel than 0 starts a record
  Unbalance,    // ids 9 and 85: the class by channel
  UnbalanceVz,  // id 197: a record per block
};

enum class TrendFiller : uint8_t { Channel, Current, Energy, Single, Scaled, Harmonic, Spectrum, Flicker };
enum class FillChannel : uint8_t { Block, Three, Zero, BlockPlusThree };
// The constructor of a class: ('5', topology), ('5', topology, hasV, hasA),
// (topology), the default one, or the inverter-efficiency one.
enum class TrendCtor : uint8_t { DeviceTopology, DeviceTopologyParts, Topology, Default, Inverter };

struct TrendDispatch {
  int32_t firstId, lastId;
  uint8_t typeCode;     // the class; for 1, 105 and 123..128 the class without delta wiring / at old firmware
  uint8_t altTypeCode;  // with delta wiring (1, 105) / from kLossCaptionFirmware on (123..128); else typeCode
  TrendRule rule;
  TrendFiller filler;
  FillChannel channel;
  TrendCtor ctor;
  int group;                     // GroupCounter of R2 rows; -1 otherwise
  int32_t voltageId, currentId;  // the two parts of a grouped measured-value class (their absent markers)
  bool currentPart;              // the block fills the current channels (filler Current)
};

// The row of a parameter id; nullptr for an id without one (the block is skipped).
const TrendDispatch* TrendDispatchOf(int32_t parameterId);
// The class of a row for a block: by delta wiring and firmware.
uint8_t TrendClassOf(const TrendDispatch& row, int32_t parameterId, bool delta, int32_t firmwareNumber);

struct TrendDecodeResult {
  bool decoded = false;          // the walk ran (false: no file, or section A was wrong)
  bool tddNeedsScaling = false;  // the view divides the TDD values by DemandCurrent
  uint64_t blocks = 0;
  uint64_t records = 0;  // trend records handed to the container (events not counted)
  // A time item of the file was no time of the store's records: the walk
  // ended there with the whole records before it (and said so).
  bool timeDamaged = false;
  // The samples walked whole by the plan of the first sample's blocks.
  uint64_t plannedSamples = 0;
};

// The walk hands its whole samples to the appending thread in batches of at
// least this many records (the last batch may hold fewer).
inline constexpr size_t kTrendAppendBatchRecords = 4096;

// Whether the walk follows a plan of the first sample's blocks for the
// samples whose blocks come in the same order (on unless told; tests turn
// it off to compare with the general path's records).
bool TrendDecodePlans();
void SetTrendDecodePlans(bool on);

// Decodes the work folder's trend file (session TrendFile) into records (the
// view's container),
// merging events (sorted by time stamp; the decoder takes them over and
// frees or appends every one). Reads view.config whole at the start (its
// Topol, appMode and firmwareNumber as the import set them, fileEndTime in
// monitor mode) and writes its demandCurrent at the end. A short file raises
// DataReadError after the records, the events and the lists are freed and the
// container flushed.
TrendDecodeResult QueryMeasurementTrend(ks::vector& records, Configuration& config, std::vector<OwnedRecord>& events,
                                        DecoderContext& context);

// The sample completion, for tests: harmonic angles into the harmonic
// records of typeCode from the given angle list (which is freed).
void MergeHarmonicAngles(uint8_t harmonicTypeCode, std::vector<OwnedRecord>& angles, DecoderState& state);
// A TDD record from a distortion record and the record that the harmonics
// setting selects (fundamental for 0, RMS current for 1 and 2), listed after
// the sample's records with the distortion record's time stamp.
void SynthesizeTdd(int32_t harmonicsSetting, const Base& distortion, const Base* rms, const Base* fundamental,
                   int32_t topology, DecoderState& state);
// Hands the sample's records to the container, each after the events not
// later than it; with appendRest the remaining events at the end.
void FlushTrendRecords(std::vector<OwnedRecord>& events, bool appendRest, bool monitorMode, ks::vector& target,
                       DecoderState& state, uint64_t* appended = nullptr);

}  // namespace ks::download
