#include "app/reports/standards/report_parts.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/model/event_counts.h"
#include "app/model/record_bits.h"
#include "app/platform/numtext.h"

namespace ks::reports {

const std::array<const char*, 21> kLimitKeys = {"RmsLimitGt",       "RmsLimitLt",       "RmsLimitPercentage",
                                                "ThdLimitGt",       "ThdLimitLt",       "ThdLimitPercentage",
                                                "PltLimitGt",       "PltLimitLt",       "PltLimitPercentage",
                                                "DipLimitGt",       "DipLimitLt",       "DipLimitPercentage",
                                                "SwellLimitGt",     "SwellLimitLt",     "SwellLimitPercentage",
                                                "UnbalanceLimitGt", "UnbalanceLimitLt", "UnbalanceLimitPercentage",
                                                "HertzLimitGt",     "HertzLimitLt",     "HertzLimitPercentage"};

std::string FrequencyText(uint32_t frequency) {
  static const char* const kTexts[] = {"50 Hz", "60 Hz", "400 Hz"};
  return frequency < std::size(kTexts) ? kTexts[frequency] : "-";
}

std::string LimitValueText(size_t i, const char* field, size_t width, const shown::Locale& locale) {
  // The quantity of each group of three (RMS, THD, Plt, dips, swells,
  // unbalance, frequency): its two limits, then a share of time or, for the
  // dips and swells, a number of events.
  static const Quantity kLimits[7] = {Quantity::Volts, Quantity::Percent, Quantity::Flicker, Quantity::Volts,
                                      Quantity::Volts, Quantity::Percent, Quantity::Hertz};
  const size_t group = i / 3;
  if (group >= std::size(kLimits)) return NumberFieldText(field, width, locale);
  const bool events = kLimits[group] == Quantity::Volts && group != 0;
  const Quantity q = i % 3 < 2 ? kLimits[group] : events ? Quantity::Count : Quantity::Percent;
  return QuantityFieldText(q, field, width, locale);
}

namespace {

// The instrument's parameter ids of a monitor store's result lines.
constexpr uint32_t kParVrms = 78;         // PAR_PQM_VRMS
constexpr uint32_t kParFlicker = 80;      // PAR_PQM_FLCK
constexpr uint32_t kParUnbalance = 85;    // the unbalance of the voltages
constexpr uint32_t kParFrequency = 86;    // PAR_PQM_FREQUENCY
constexpr uint32_t kParSignal1 = 94;      // PAR_PQM_MSIG1
constexpr uint32_t kParSignal2 = 95;      // PAR_PQM_MSIG2
constexpr uint32_t kParFlickerPst = 198;  // PAR_PQM_FLCK_PST
constexpr uint32_t kParFirstHarmonic = 300, kParLastHarmonic = 324;

// A result line's parameter: the prefix of its report keys (none: it has no
// keys of its own), whether the keys name the phase, and its quantity.
struct ResultParameter {
  uint32_t id;
  const char* prefix;
  bool perPhase;
  Quantity quantity;
};

constexpr ResultParameter kResultParameters[] = {
    {kParVrms, "Rms", true, Quantity::Volts},           {kParFlicker, "Flc", true, Quantity::Flicker},
    {kParUnbalance, "Unb", false, Quantity::Percent},   {kParFrequency, "PFreq", false, Quantity::Hertz},
    {kParSignal1, "M1", true, Quantity::Percent},       {kParSignal2, "M2", true, Quantity::Percent},
    {kParFlickerPst, nullptr, true, Quantity::Flicker},
};

const ResultParameter* ResultParameterOf(uint32_t id) {
  for (const ResultParameter& p : kResultParameters)
    if (p.id == id) return &p;
  return nullptr;
}

}  // namespace

Quantity ResultQuantity(uint32_t parameter) {
  const ResultParameter* p = ResultParameterOf(parameter);
  return p ? p->quantity : Quantity::Percent;  // THD and the harmonics
}

std::string PhaseName(char nomFa, int phase) {
  if (phase < 0 || phase > 2) return "-";
  const std::string label = GetChannelLabels(nomFa)[static_cast<size_t>(phase)];
  return label.substr(0, label.find('('));
}

void AppendPhaseKeys(str_map& items, char nomFa) {
  for (int p = 0; p < 3; ++p) items.emplace_back("Phase" + std::to_string(p + 1), PhaseName(nomFa, p));
}

void AppendDeviceKeys(str_map& items, const MonitorDeviceTexts& d, const shown::Locale& locale) {
  items.emplace_back("DeviceType", FieldText(d.DeviceType));
  items.emplace_back("DeviceSwVersion", FieldText(d.DeviceSwVersion));
  items.emplace_back("DeviceSwDate", DateFieldText(d.DeviceSwDate, locale));
  items.emplace_back("DeviceSwSubVersion", FieldText(d.DeviceSwSubVersion));
  items.emplace_back("DeviceSerial", FieldText(d.DeviceSerial));
  items.emplace_back("DeviceOwner", FieldText(d.DeviceOwner));
  items.emplace_back("DeviceSite", FieldText(d.DeviceSite));
  items.emplace_back("DeviceAddress", FieldText(d.DeviceAddress));
}

std::string ResultKeyPrefix(uint32_t parameter, uint32_t phase) {
  const std::string n = std::to_string(static_cast<uint64_t>(phase) + 1);
  if (parameter >= kParFirstHarmonic && parameter <= kParLastHarmonic)
    return "H" + std::to_string(parameter - kParFirstHarmonic + 1) + "-L" + n + "-";
  const ResultParameter* p = ResultParameterOf(parameter);
  if (!p || !p->prefix) return {};
  return std::string(p->prefix) + (p->perPhase ? "-L" + n + "-" : "-");
}

std::string EventListRowDefinition() {
  std::string row = "\\trowd\\trkeep\\trgaph70\\trleft0";
  for (const int right : kEventListCellRights)
    row +=
        "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
        "\\clbrdrr\\brdrs\\brdrw10\\cellx" +
        std::to_string(right);
  return row;
}

std::string EventListText(const MonitorEventList& events, char nomFa, const ReportCaptions& captions,
                          const shown::Locale& locale) {
  std::vector<const MONITOR_EVENT*> inTime;
  inTime.reserve(events.size());
  for (const auto& e : events)
    if (e) inTime.push_back(e.get());
  if (inTime.empty()) return "\\pard\\fs18 " + RtfEscape(captions.noEvents) + "\\par\n";
  std::stable_sort(inTime.begin(), inTime.end(),
                   [](const MONITOR_EVENT* a, const MONITOR_EVENT* b) { return a->Start < b->Start; });
  const ChannelLabels& labels = GetChannelLabels(nomFa);
  const std::string definition = EventListRowDefinition() + "\n\\pard\\intbl\\fs18 ";
  std::string out;
  for (const MONITOR_EVENT* e : inTime) {
    out += definition;
    out += RtfEscapeBytes(EventStartText(e->Start, locale)) + "\\cell ";
    out += (e->Phase <= 3 ? std::string(labels[e->Phase]) : std::string("-")) + "\\cell ";
    out +=
        (e->SubType < kMonitorEventTypes ? RtfEscape(captions.eventTypes[e->SubType]) : std::string("-")) + "\\cell ";
    out += RtfEscapeBytes(EventLevelText(e->SubType, e->Level, locale)) + "\\cell ";
    out += RtfEscapeBytes(EventDurationText(e->Duration, locale)) + "\\cell\\row\n";
  }
  return out;
}

void AppendEventKeys(str_map& items, const MonitorEventList& events, char nomFa, const ReportCaptions& captions,
                     const shown::Locale& locale) {
  int64_t byType[kMonitorEventTypes] = {}, rvc[4] = {};
  for (const auto& e : events) {
    if (!e || e->SubType >= kMonitorEventTypes) continue;
    ++byType[e->SubType];
    if (e->SubType == MET_CHG && e->Phase >= 1 && e->Phase <= 3) ++rvc[e->Phase];
  }
  items.emplace_back("EventList", EventListText(events, nomFa, captions, locale));
  items.emplace_back("NoOfDips", IntText(byType[MET_DIP]));
  // One loss of the supply on several phases at one time is one interruption.
  items.emplace_back("NoOfIntr", IntText(CountListedInterruptions(events)));
  items.emplace_back("NoOfSwell", IntText(byType[MET_SWL]));
  items.emplace_back("NoOfRVC_L1", IntText(rvc[1]));
  items.emplace_back("NoOfRVC_L2", IntText(rvc[2]));
  items.emplace_back("NoOfRVC_L3", IntText(rvc[3]));
  items.emplace_back("NoOfPst", IntText(byType[MET_PST]));
  items.emplace_back("NoOfUnbVz", IntText(byType[MET_UNB_VZERO]));
  items.emplace_back("NoOfMax", IntText(byType[MET_MAX]));
  static const std::pair<const char*, uint32_t> kOthers[] = {
      {"NoOfRms", MET_RMS},   {"NoOfHarm", MET_HX}, {"NoOfThd", MET_THD},   {"NoOfPlt", MET_PLT},
      {"NoOfHz", MET_HZ},     {"NoOfUnb", MET_UNB}, {"NoOfSig1", MET_SIG1}, {"NoOfSig2", MET_SIG2},
      {"NoOfFull", MET_FULL}, {"NoOfTra", MET_TRA}, {"NoOfISwl", MET_I_SWL}};
  for (const auto& [key, type] : kOthers) items.emplace_back(key, IntText(byType[type]));
}

}  // namespace ks::reports
