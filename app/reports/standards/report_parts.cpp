#include "app/reports/standards/report_parts.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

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
  const bool share = i % 3 == 2 && kLimitKeys[i] != std::string_view("DipLimitPercentage") &&
                     kLimitKeys[i] != std::string_view("SwellLimitPercentage");
  if (share) {
    size_t n = 0;
    while (n < width && field[n] != '\0') ++n;
    if (const std::optional<double> v = num::ParseDouble(std::string_view(field, n)))
      return RtfEscapeBytes(shown::FormatFloatPicture("0.0", *v, locale));
  }
  return NumberFieldText(field, width, locale);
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
  if (parameter >= 300 && parameter <= 324) return "H" + std::to_string(parameter - 299) + "-L" + n + "-";
  switch (parameter) {
    case 78: return "Rms-L" + n + "-";
    case 80: return "Flc-L" + n + "-";
    case 85: return "Unb-";
    case 86: return "PFreq-";
    case 94: return "M1-L" + n + "-";
    case 95: return "M2-L" + n + "-";
    default: return {};
  }
}

std::string EventListText(const MonitorEventList& events, char nomFa, const ReportCaptions& captions,
                          const std::string& msText, const shown::Locale& locale) {
  std::string out = events.empty() ? RtfEscape(captions.noEvents) + "\n" : std::string("\n");
  const ChannelLabels& labels = GetChannelLabels(nomFa);
  std::vector<const MONITOR_EVENT*> inTime;
  inTime.reserve(events.size());
  for (const auto& e : events)
    if (e) inTime.push_back(e.get());
  std::stable_sort(inTime.begin(), inTime.end(),
                   [](const MONITOR_EVENT* a, const MONITOR_EVENT* b) { return a->Start < b->Start; });
  for (const MONITOR_EVENT* e : inTime) {
    out += "\\tx2880\\tx4320\\tx5760\\tx7200 ";
    out += RtfEscapeBytes(EventStartText(e->Start, locale));
    out += ' ' + std::to_string(MillisecondPart(e->Start)) + msText + "\\tab ";
    out += (e->Phase <= 3 ? std::string(labels[e->Phase]) : std::string("-")) + "\\tab ";
    out += (e->SubType < kMonitorEventTypes ? RtfEscape(captions.eventTypes[e->SubType]) : std::string("-")) + "\\tab ";
    out += LevelText(e->Level, locale) + "\\tab ";
    out += RtfEscapeBytes(EventDurationText(e->Duration, locale));
    out += ' ' + std::to_string(MillisecondPart(e->Duration)) + msText + "\\par\n";
  }
  return out;
}

void AppendEventKeys(str_map& items, const MonitorEventList& events, char nomFa, const ReportCaptions& captions,
                     const std::string& msText, const shown::Locale& locale) {
  int64_t dips = 0, intr = 0, swell = 0, rvc[4] = {}, pst = 0, unbVz = 0, max = 0;
  for (const auto& e : events) {
    if (!e || e->MainType != 0) continue;
    switch (e->SubType) {
      case MET_DIP: ++dips; break;
      case MET_INT: ++intr; break;
      case MET_SWL: ++swell; break;
      case MET_CHG:
        if (e->Phase >= 1 && e->Phase <= 3) ++rvc[e->Phase];
        break;
      case MET_PST: ++pst; break;
      case MET_UNB_VZERO: ++unbVz; break;
      case MET_MAX: ++max; break;
      default: break;
    }
  }
  items.emplace_back("EventList", EventListText(events, nomFa, captions, msText, locale));
  items.emplace_back("NoOfDips", IntText(dips));
  items.emplace_back("NoOfIntr", IntText(intr));
  items.emplace_back("NoOfSwell", IntText(swell));
  items.emplace_back("NoOfRVC_L1", IntText(rvc[1]));
  items.emplace_back("NoOfRVC_L2", IntText(rvc[2]));
  items.emplace_back("NoOfRVC_L3", IntText(rvc[3]));
  items.emplace_back("NoOfPst", IntText(pst));
  items.emplace_back("NoOfUnbVz", IntText(unbVz));
  items.emplace_back("NoOfMax", IntText(max));
}

}  // namespace ks::reports
