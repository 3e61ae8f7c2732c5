// The record kinds: one row per type code 0..184 with everything the program
// asks of a kind (class and family, stored image size, whether the database
// keeps a copy, payload layout in the measurement file, how the open builds it,
// event or not, display scale group, ...). The rows are generated from
// record_kinds.tsv by tools/make_record_kinds.py; behaviour by record kind is a
// column here, read through KindOf(), never a switch on the code.
//
// VisitRecordClass (records.h) is the one place that maps a code to its class.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace ks {
// The fourteen families (direct subclasses of Base), and Base itself.
enum class Family : uint8_t {
  Base,
  Medida,
  UnbalanceVn,
  Pst,
  Espectro,
  VHarm,
  Dip,
  Interrupcion,
  VRT,
  Transitorio,
  PerfilRMS,
  MapaDeBits,
  InrushCurrent,
  EventoVessor,
  Info,
  None,  // not a type code (185..255)
};

inline constexpr int kTypeCodeCount = 185;
inline constexpr uint8_t kLastTypeCode = 184;

// Bytes of the record image of each family. PerfilRMS and MapaDeBits own heap
// data and never leave the program's memory: their figures are the sizes of the
// 32-bit lineage's images (kept for size estimates), not their sizeof here.
constexpr uint32_t FamilySize(Family f) {
  switch (f) {
    case Family::Base: return 16;
    case Family::Medida: return 184;
    case Family::UnbalanceVn: return 32;
    case Family::Pst: return 104;
    case Family::Espectro: return 1712;
    case Family::VHarm: return 4976;
    case Family::Dip: return 48;
    case Family::Interrupcion: return 32;
    case Family::VRT: return 32;
    case Family::Transitorio: return 41056;
    case Family::PerfilRMS: return 848;
    case Family::MapaDeBits: return 24;
    case Family::InrushCurrent: return 2024;
    case Family::EventoVessor: return 364928;
    case Family::Info: return 64;
    case Family::None: return 0;
  }
  return 0;
}

constexpr std::string_view FamilyName(Family f) {
  switch (f) {
    case Family::Base: return "Base";
    case Family::Medida: return "Medida";
    case Family::UnbalanceVn: return "UnbalanceVn";
    case Family::Pst: return "Pst";
    case Family::Espectro: return "Espectro";
    case Family::VHarm: return "VHarm";
    case Family::Dip: return "Dip";
    case Family::Interrupcion: return "Interrupcion";
    case Family::VRT: return "VRT";
    case Family::Transitorio: return "Transitorio";
    case Family::PerfilRMS: return "PerfilRMS";
    case Family::MapaDeBits: return "MapaDeBits";
    case Family::InrushCurrent: return "InrushCurrent";
    case Family::EventoVessor: return "EventoVessor";
    case Family::Info: return "Info";
    case Family::None: return "";
  }
  return "";
}

// The named type codes: code::Dip is 68, code::Base 69, and so on.
namespace code {
#define KS_RECORD_KIND(code, cls, ...) inline constexpr uint8_t cls = code;
#include "app/model/record_kinds.inc"
#undef KS_RECORD_KIND
}  // namespace code

// How the payload of an entry of the measurement file is laid out, in the
// order the layouts are told.
enum class RecordPayloadLayout : uint8_t {
  PerChannelTriple,
  FirstChannelOnly,
  Flicker,
  DipSwell,
  Interruption,
  Rvc,
  Transient,
  RmsProfile,
  Inrush,
  Harmonics,
  WaveEvent,
  Screen,
  DeviceInfo,
  LegacySpectrum,
  LegacyPowerSpectrum,
  InterharmonicPair,
  InOutPair,
  NoPayload,
};

// What an entry of the code carries in a file of application mode 17 (in/out
// measurements): a voltage, current or power pair of an input and an output
// record, or a record of its own.
enum class InOutRole : uint8_t { None, VoltagePair, CurrentPair, PowerPair, OwnRecord };

constexpr bool IsInOutPair(InOutRole role) {
  return role == InOutRole::VoltagePair || role == InOutRole::CurrentPair || role == InOutRole::PowerPair;
}

// Which constructor the open builds the record of the code with: the default
// one, (instrument type, topology), (instrument type, topology, both channel
// groups) or (topology).
enum class OpenBuild : uint8_t { Default, TypeTopology, TypeTopologyChannels, Topology };

// The part a record of the code plays when the open makes a TDD record from the
// current, the fundamental and a multichannel THD of one interval; Record: the
// entry is read as a TDD record.
enum class TddRole : uint8_t { None, Current, Fundamental, Thd, Record };

// The part of a spectrum an entry of the oldest files carries.
enum class LegacyPart : uint8_t { None, Real, Imaginary };

// What a record of the code gives the GOST 32145 compliance calculation: an RMS
// voltage, a THD, a harmonic table, a negative- or zero-sequence unbalance, or
// a 10-second frequency; None: nothing.
enum class GostRole : uint8_t { None, RmsVoltage, Thd, Harmonics, Unbalance, UnbalanceZero, Frequency };

// How the statistics take one value from a record of the kind: the value
// collection of the summary and histogram (stat_collect) and the extreme-value
// tables (stat_extreme) each have a rule. None: no value.
//  PerChannel      the chosen channel's slot of the min/avg/max array by series; the channel's bit must be set
//  Single          the single min/avg/max value by series; no channel
//  SeriesIgnored   the chosen channel's slot of the flicker values, whatever the series
//  MaximumOnly     as PerChannel, the maximum series only
//  Harmonic        harmonic table = channel, at the chosen order; the table's bit must be set
//  CurrentHarmonic as Harmonic with table = channel - 4
//  FirstSlot       element 0 of the min/avg/max array by series; no channel test
//  ShiftedSlot     as PerChannel with the slot minus 3 (output currents); none below 0
//  AverageOnly     as PerChannel, the average series only
//  ShiftedAverage  as ShiftedSlot, the average series only
// What a count of the kind tells the export dialog when it decides on "Only
// Events": an event record (Event), a parameter record (Parameter), or
// nothing (None: no count, or a kind that is left out of the rule).
enum class ExportSelect : uint8_t { None, Event, Parameter };
// The line an event record writes in an events-only text export.
enum class ExportEventLine : uint8_t { None, Dip, Swell, Interruption, Rvc, Transient, NoMeasurements };
// The reference sets of the text export's header: the first record of the
// set decides which channels the cos-phi (CosPhi) or the load-unbalance,
// loss and cost groups (Loss) name.
enum class ExportHeaderRef : uint8_t { None, CosPhi, Loss };

enum class StatRule : uint8_t {
  None,
  PerChannel,
  Single,
  SeriesIgnored,
  MaximumOnly,
  Harmonic,
  CurrentHarmonic,
  FirstSlot,
  ShiftedSlot,
  AverageOnly,
  ShiftedAverage,
};

// The scale group column names a class, or none.
namespace scale_group {
using namespace code;
inline constexpr int16_t none = -1;
}  // namespace scale_group

// What the measurement view's load does with a record of the code: mark the
// charts of the channels it holds (Channels), the total chart alone (Total),
// only count it (CountOnly), list it among the harmonic records (the four
// *List rules), or handle it as its own kind of record.
enum class ViewRule : uint8_t {
  Skip,
  Channels,
  Total,
  CountOnly,
  VHarmList,
  AHarmList,
  InterVHarmList,
  InterAHarmList,
  Tdd,
  DcGroups,
  DipSwell,
  Interruption,
  Rvc,
  Transient,
  Inrush,
  Profile,
  WaveEvent,
  Waveform,
  Motor,
  MotorDerated,
};

// The view page whose chart panel a rule marks, numbered as the view's page
// index; None for no panel.
enum class ViewPanel : int8_t {
  None = -1,
  VoltsAmps = 2,
  EventProfiles = 5,
  Transients = 6,
  Power = 8,
  PowerUnbalance = 9,
  Energy = 10,
  EnergyLosses = 11,
  Flicker = 12,
  MainsSignaling = 14,
  PowerHarmonics = 15,
  Inrush = 17,
  Harmonics = 19,
  MotorAnalyzer = 23,
};

// How a record adds to its record counters: once when a tested channel is
// present, always, to the voltage and the current counters by the groups of
// its present channels, or to its all-channel counter always and then so.
enum class ViewCount : uint8_t { None, Once, Always, VoltsAmps, AllVoltsAmps };

// The value that raises a display exponent cell: the channel's maximum
// (signed or absolute), the single value's maximum (absolute), or an energy's
// maximum (instrument '5') or average (others), or always its maximum.
enum class ViewExpValue : uint8_t { None, Max, Abs, Single, Energy, EnergyMax };

// The spreadsheet: when a kind is listed (always; only in the unified power
// mode; only in the IEEE mode; only in the classic mode or on topology 3;
// never), the shape of its line, its value cells, its unit and what
// application mode 17 leaves of its cells.
enum class SheetList : uint8_t { Shown, Unified, Ieee, Classic, Never };
// Line shapes: channel loops (voltage 0-3 or current 4-7 into groups 0-3,
// "Always" ones using their line without a present channel, "Each" writing
// the caption at every present channel), the two-line kinds, the power loop
// (channel 3 in the Total group), single values in the Total or L1 group, the
// slot of channel 3 or slot 0 in one group, the channel grouping (group =
// channel), the demand-current line, the event lines and the spectrum.
enum class SheetRow : uint8_t {
  None,
  Voltage,
  Current,
  TwoLine,
  Power,
  Total,
  NeutralSlot,
  VoltageAlways,
  CurrentAlways,
  VoltageEach,
  Channel,
  SlotZeroL1,
  SlotZeroTotal,
  SingleL1,
  LoadCurrent,
  DipSwell,
  Interruption,
  Rvc,
  Transient,
  Spectrum
};
enum class SheetValue : uint8_t { None, Scaled, Unscaled, Bare };
// The unit text: none, the class's channel getter (with status flags), its
// plain GetUnit, the degree sign, or the channel getter of another class of
// the family (sheetUnitCode).
enum class SheetUnit : uint8_t { None, Own, Plain, Degree, Class };
enum class SheetApp17 : uint8_t { None, VoltageAvg, CurrentAvg, NoLowCells, NoL1L2 };
// The number: "0.###", "0.##", "0.####", or the SI text of the channel's
// average or maximum.
enum class SheetFormat : uint8_t { Dec3, Dec2, Dec4, SIAvg, SIMax };
// The columns of a group written: Min, Avg and Max, or one of them.
enum class SheetSeries : uint8_t { All, Min, Avg, Max };
// Between number and unit: nothing, a blank, or a blank and the currency.
enum class SheetGap : uint8_t { None, Blank, Currency };
// Special rules: the caption follows the power display; "0L" for a value
// that is not a number.
enum class SheetRule : uint8_t { None, PowerDisplay, NanMarker };

// The statistics page: the lists a chosen parameter sets up (by the page whose
// chart panel decides its phases; None keeps the lists as they are; NoPhase
// leaves the phase list at its prompt), and the series a chosen phase imposes
// (None leaves the series list as it is).
enum class StatGroup : uint8_t {
  None,
  VoltsAmps,
  Power,
  KFactor,
  Flicker,
  Energy,
  Mains,
  Thd,
  VoltageHarmonics,
  CurrentHarmonics,
  PowerHarmonics,
  Counter,
  NoPhase
};
enum class StatPhaseSeries : uint8_t { None, Prompt, Average, Maximum };

// The report dialog: the section boxes a kind's records tick, and the items of
// its two harmonics lists ("Histogram"/"Time Evolution", "Phase Angle"), as bits.
namespace report_box {
inline constexpr uint32_t VoltsAmps = 1u << 0;
inline constexpr uint32_t Statistics = 1u << 1;
inline constexpr uint32_t Harmonics = 1u << 2;
inline constexpr uint32_t HarmTime = 1u << 3;
inline constexpr uint32_t HarmPhase = 1u << 4;
inline constexpr uint32_t FreqUnb = 1u << 5;
inline constexpr uint32_t Flicker = 1u << 6;
inline constexpr uint32_t Power = 1u << 7;
inline constexpr uint32_t Energy = 1u << 8;
inline constexpr uint32_t EnergyLosses = 1u << 9;
inline constexpr uint32_t Mains = 1u << 10;
inline constexpr uint32_t Unbalance = 1u << 11;
inline constexpr uint32_t PowerHarm = 1u << 12;
inline constexpr uint32_t PowerHarmTime = 1u << 13;
inline constexpr uint32_t PowerHarmPhase = 1u << 14;
inline constexpr uint32_t Motor = 1u << 15;
inline constexpr uint32_t DipsSwells = 1u << 16;
inline constexpr uint32_t Inrush = 1u << 17;
}  // namespace report_box

struct RecordKind {
  uint8_t code;
  std::string_view className;
  std::string_view baseClass;  // empty for Base
  Family family;
  uint32_t bytes;  // the record image: its family's size
  bool stored;     // the database keeps a copy (no copy: index entry only)
  RecordPayloadLayout payload;
  InOutRole inOut;
  OpenBuild build;
  TddRole tdd;
  // An event record: the export passes over it while writing trend rows, the
  // view counts it among the events. Dips, swells, interruptions, RMS profiles,
  // RVC, transients, wave events and intervals without measurements.
  bool event;
  // An event the instrument reports after the trend records its time falls
  // among: the container places a late one by its time stamp, and none of them
  // marks the start of the measurement. The events above without the RMS
  // profile and the intervals without measurements.
  bool lateEvent;
  int16_t scaleGroup;    // the code whose display scale exponents it shares; -1 none
  bool energy;           // an energy quantity (the oldest files swapped its values)
  uint8_t fileChannels;  // channel blocks of its per-channel payload
  LegacyPart legacyPart;
  bool powerScaled;      // re-aggregation scales it as a power
  bool mainsScaled;      // ... and as a mains-signalling power
  bool singleScaled;     // re-aggregation scales its single value
  GostRole gost;         // its part in the GOST 32145 compliance calculation
  StatRule statCollect;  // how the statistics collect its value
  bool statNanSkip;      // the collection passes over a value that is not a number
  StatRule statExtreme;  // how the extreme-value tables read its value
  // The view's load: rule, panel, channels tested (-1 none) and the chart of
  // channel n (n + viewChartShift), counting, and the display exponent cell
  // (panel, row, column; the column plus n when per channel) and its value.
  ViewRule viewRule;
  ViewPanel viewPanel;
  int8_t viewFirstChannel;
  int8_t viewLastChannel;
  int8_t viewChartShift;
  ViewCount viewCount;
  ViewPanel expPanel;
  int8_t expRow;
  int8_t expColumn;
  bool expPerChannel;
  ViewExpValue expValue;
  ExportSelect exportSelect;        // what its count tells the export dialog's "Only Events" rule
  ExportEventLine exportEventLine;  // the event line it writes in an events-only text export
  ExportHeaderRef exportHeaderRef;  // the header reference set whose channels it decides
  bool chartScaled;                 // the chart fillers' window copies divide it by the display exponent
  // The spreadsheet: listing, lines per record (1 or 2), line shape, caption
  // labels by name (the second for two-line kinds), value cells, exponent
  // cell (panel, row, column; plus the channel when per channel), unit and
  // application-mode-17 rule.
  SheetList sheetList;
  uint8_t sheetLines;
  SheetRow sheetRow;
  std::string_view sheetCaption;
  std::string_view sheetCaption2;
  SheetValue sheetValue;
  ViewPanel sheetExpPanel;
  int8_t sheetExpRow;
  int8_t sheetExpColumn;
  bool sheetExpPerChannel;
  SheetUnit sheetUnit;
  uint8_t sheetUnitCode;  // the class of SheetUnit::Class; 255 none
  SheetApp17 sheetApp17;
  StatGroup statGroup;              // the statistics page's lists for the parameter
  StatPhaseSeries statPhaseSeries;  // the series its phase choice imposes
  SheetFormat sheetFormat;
  SheetSeries sheetSeries;
  SheetGap sheetGap;
  SheetRule sheetRule;
  uint32_t reportBoxes;  // report_box bits
};

inline constexpr std::array<RecordKind, kTypeCodeCount> kRecordKinds{{
#define KS_RECORD_KIND(code, cls, base, family, bytes, stored, payload, inOut, build, tdd, event, lateEvent,         \
                       scaleGroup, energy, fileChannels, legacyPart, powerScaled, mainsScaled, singleScaled, gost,   \
                       statCollect, statNanSkip, statExtreme, viewRule, viewPanel, firstChannel, lastChannel,        \
                       chartShift, viewCount, expPanel, expRow, expColumn, expPerChannel, expValue, exportSelect,    \
                       exportEventLine, exportHeaderRef, chartScaled, sheetList, sheetLines, sheetRow, sheetCaption, \
                       sheetCaption2, sheetValue, sheetExpPanel, sheetExpRow, sheetExpColumn, sheetExpPerChannel,    \
                       sheetUnit, sheetUnitCode, sheetApp17, statGroup, statPhaseSeries, sheetFormat, sheetSeries,   \
                       sheetGap, sheetRule, reportBoxes)                                                             \
  {code,                                                                                                             \
   #cls,                                                                                                             \
   std::string_view(#base) == "none" ? std::string_view{} : std::string_view(#base),                                 \
   Family::family,                                                                                                   \
   bytes,                                                                                                            \
   stored,                                                                                                           \
   RecordPayloadLayout::payload,                                                                                     \
   InOutRole::inOut,                                                                                                 \
   OpenBuild::build,                                                                                                 \
   TddRole::tdd,                                                                                                     \
   event,                                                                                                            \
   lateEvent,                                                                                                        \
   int16_t{scale_group::scaleGroup},                                                                                 \
   energy,                                                                                                           \
   fileChannels,                                                                                                     \
   LegacyPart::legacyPart,                                                                                           \
   powerScaled,                                                                                                      \
   mainsScaled,                                                                                                      \
   singleScaled,                                                                                                     \
   GostRole::gost,                                                                                                   \
   StatRule::statCollect,                                                                                            \
   statNanSkip,                                                                                                      \
   StatRule::statExtreme,                                                                                            \
   ViewRule::viewRule,                                                                                               \
   ViewPanel::viewPanel,                                                                                             \
   firstChannel,                                                                                                     \
   lastChannel,                                                                                                      \
   chartShift,                                                                                                       \
   ViewCount::viewCount,                                                                                             \
   ViewPanel::expPanel,                                                                                              \
   expRow,                                                                                                           \
   expColumn,                                                                                                        \
   expPerChannel,                                                                                                    \
   ViewExpValue::expValue,                                                                                           \
   ExportSelect::exportSelect,                                                                                       \
   ExportEventLine::exportEventLine,                                                                                 \
   ExportHeaderRef::exportHeaderRef,                                                                                 \
   chartScaled,                                                                                                      \
   SheetList::sheetList,                                                                                             \
   sheetLines,                                                                                                       \
   SheetRow::sheetRow,                                                                                               \
   sheetCaption,                                                                                                     \
   sheetCaption2,                                                                                                    \
   SheetValue::sheetValue,                                                                                           \
   ViewPanel::sheetExpPanel,                                                                                         \
   sheetExpRow,                                                                                                      \
   sheetExpColumn,                                                                                                   \
   sheetExpPerChannel,                                                                                               \
   SheetUnit::sheetUnit,                                                                                             \
   sheetUnitCode,                                                                                                    \
   SheetApp17::sheetApp17,                                                                                           \
   StatGroup::statGroup,                                                                                             \
   StatPhaseSeries::statPhaseSeries,                                                                                 \
   SheetFormat::sheetFormat,                                                                                         \
   SheetSeries::sheetSeries,                                                                                         \
   SheetGap::sheetGap,                                                                                               \
   SheetRule::sheetRule,                                                                                             \
   reportBoxes},
#include "app/model/record_kinds.inc"
#undef KS_RECORD_KIND
}};

// The row of a code that names no record kind (185..255).
inline constexpr RecordKind kNoRecordKind{0xFF,
                                          {},
                                          {},
                                          Family::None,
                                          0,
                                          false,
                                          RecordPayloadLayout::NoPayload,
                                          InOutRole::None,
                                          OpenBuild::Default,
                                          TddRole::None,
                                          false,
                                          false,
                                          -1,
                                          false,
                                          8,
                                          LegacyPart::None,
                                          false,
                                          false,
                                          false,
                                          GostRole::None,
                                          StatRule::None,
                                          false,
                                          StatRule::None,
                                          ViewRule::Skip,
                                          ViewPanel::None,
                                          -1,
                                          -1,
                                          0,
                                          ViewCount::None,
                                          ViewPanel::None,
                                          0,
                                          0,
                                          false,
                                          ViewExpValue::None,
                                          ExportSelect::None,
                                          ExportEventLine::None,
                                          ExportHeaderRef::None,
                                          false,
                                          SheetList::Never,
                                          1,
                                          SheetRow::None,
                                          {},
                                          {},
                                          SheetValue::None,
                                          ViewPanel::None,
                                          0,
                                          0,
                                          false,
                                          SheetUnit::None,
                                          255,
                                          SheetApp17::None,
                                          StatGroup::None,
                                          StatPhaseSeries::None,
                                          SheetFormat::Dec3,
                                          SheetSeries::All,
                                          SheetGap::None,
                                          SheetRule::None,
                                          0};

constexpr bool IsTypeCode(int code) { return code >= 0 && code <= kLastTypeCode; }

// The row of a type code; kNoRecordKind for 185..255.
constexpr const RecordKind& KindOf(int code) { return IsTypeCode(code) ? kRecordKinds[code] : kNoRecordKind; }

// Calls f(kind) for every record kind, in code order.
template <typename F>
constexpr void ForEachRecordKind(F&& f) {
  for (const RecordKind& k : kRecordKinds) f(k);
}

// The family of a type code; Family::None for 185..255.
constexpr Family FamilyOf(int code) { return KindOf(code).family; }

// Bytes of the record image of a type code (its family's); 0 for 185..255.
constexpr uint32_t RecordSize(int code) { return KindOf(code).bytes; }

// The class name of a type code; empty for 185..255.
constexpr std::string_view ClassName(int code) { return KindOf(code).className; }

namespace detail {
constexpr bool RecordKindsInOrder() {
  for (int i = 0; i < kTypeCodeCount; ++i)
    if (kRecordKinds[i].code != i || kRecordKinds[i].bytes != FamilySize(kRecordKinds[i].family)) return false;
  return true;
}
}  // namespace detail
static_assert(detail::RecordKindsInOrder(), "row i of the record-kind table must hold code i");
static_assert(FamilyOf(code::Medida) == Family::Medida && RecordSize(code::EventoVessor) == 364928 &&
              RecordSize(kLastTypeCode + 1) == 0);

}  // namespace ks
