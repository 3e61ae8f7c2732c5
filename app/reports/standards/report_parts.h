// The pieces both compliance reports build alike: the device texts, the limit
// texts, the result lines of an instrument report, the event list and its
// counters, and the duration texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/model/monitor_report.h"
#include "app/reports/standards/report_inputs.h"
#include "app/reports/standards/rtf_report.h"

namespace ks::reports {

// The keys of the 21 limit texts of the EN 50160 template, in order.
extern const std::array<const char*, 21> kLimitKeys;

// "50 Hz", "60 Hz", "400 Hz" for the codes 0, 1, 2 (a blank before the unit,
// as the report's other values have it); "-" for any other.
std::string FrequencyText(uint32_t frequency);

// The text of limit i (an index of kLimitKeys) with the user's decimal
// separator. A share of the time within the limit (the third text of every
// quantity but the dips and swells, whose third is a number of events) is
// written with one decimal, whatever the instrument wrote ("95" and "95.0"
// are both "95.0"); a text that is no number stays as it is.
std::string LimitValueText(size_t i, const char* field, size_t width, const shown::Locale& locale);
template <size_t N>
std::string LimitValueText(size_t i, const char (&field)[N], const shown::Locale& locale) {
  return LimitValueText(i, field, N, locale);
}

// DeviceType .. DeviceAddress, eight pairs; the firmware date in the report's
// date form.
void AppendDeviceKeys(str_map& items, const MonitorDeviceTexts& device, const shown::Locale& locale);

// The key prefix of a result line ("H5-L2-", "Rms-L1-", "Unb-", ...); empty
// for a parameter that gives no keys.
std::string ResultKeyPrefix(uint32_t parameter, uint32_t phase);

// Four pairs per result line with a prefix: Per, Val, 100Val (texts 0-2, the
// instrument's numbers with the user's decimal separator) and Pass (text 3).
template <size_t NTexts>
void AppendResultKeys(str_map& items, const MonitorResult<NTexts> (&results)[kMonitorResultLines],
                      const ReportCaptions& captions, const shown::Locale& locale) {
  static_assert(NTexts >= 4);
  for (const MonitorResult<NTexts>& line : results) {
    if (line.Parameter == 0) continue;
    const std::string prefix = ResultKeyPrefix(line.Parameter, line.Phase);
    if (prefix.empty()) continue;
    items.emplace_back(prefix + "Per", NumberFieldText(line.Texts[0], locale));
    items.emplace_back(prefix + "Val", NumberFieldText(line.Texts[1], locale));
    items.emplace_back(prefix + "100Val", NumberFieldText(line.Texts[2], locale));
    items.emplace_back(prefix + "Pass", PassFailText(MonitorText(line.Texts[3]), captions));
  }
}

// The event list: one row per event in the order of their start times (the
// instrument's list is not; events that start together keep its order): tab
// stops, start, channel, type, level, duration, the data escaped and joined by
// RTF control words; msText is the escaped text after each millisecond figure.
std::string EventListText(const MonitorEventList& events, char nomFa, const ReportCaptions& captions,
                          const std::string& msText, const shown::Locale& locale);

// EventList and the nine counters (NoOfDips .. NoOfMax) of the normal events.
void AppendEventKeys(str_map& items, const MonitorEventList& events, char nomFa, const ReportCaptions& captions,
                     const std::string& msText, const shown::Locale& locale);

// The text of a UTF-16 field of the inputs, escaped.
inline std::string Escaped(const std::u16string& text) { return RtfEscape(text); }

}  // namespace ks::reports
