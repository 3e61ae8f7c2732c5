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

// The text of limit i (an index of kLimitKeys) in the form of its quantity,
// whatever the instrument wrote: the voltage band and the dip and swell
// thresholds in volts (" 207.0 " and "207" are both "207.00"), the THD and
// unbalance limits in percent, the Plt limit as flicker, the frequency band
// in hertz; the share of the time within the limit (the third text of every
// quantity but the dips and swells, whose third is a number of events) as a
// percentage ("95" and "95.0" are both "95.0"). A text that is no number
// stays as it is.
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

// The quantity of a result line's values (texts 1 and 2).
Quantity ResultQuantity(uint32_t parameter);

// Four pairs per result line with a prefix: Per (text 0, a share of time),
// Val, 100Val (texts 1 and 2, in the form of the line's quantity) and Pass
// (text 3).
template <size_t NTexts>
void AppendResultKeys(str_map& items, const MonitorResult<NTexts> (&results)[kMonitorResultLines],
                      const ReportCaptions& captions, const shown::Locale& locale) {
  static_assert(NTexts >= 4);
  for (const MonitorResult<NTexts>& line : results) {
    if (line.Parameter == 0) continue;
    const std::string prefix = ResultKeyPrefix(line.Parameter, line.Phase);
    if (prefix.empty()) continue;
    const Quantity q = ResultQuantity(line.Parameter);
    items.emplace_back(prefix + "Per", QuantityFieldText(Quantity::Percent, line.Texts[0], locale));
    items.emplace_back(prefix + "Val", QuantityFieldText(q, line.Texts[1], locale));
    items.emplace_back(prefix + "100Val", QuantityFieldText(q, line.Texts[2], locale));
    items.emplace_back(prefix + "Pass", PassFailText(MonitorText(line.Texts[3]), captions));
  }
}

// The name of phase 0..2 in the measurement's naming ("L1" or "A", as the
// channel labels without their unit).
std::string PhaseName(char nomFa, int phase);
// Phase1 .. Phase3: the phase names the templates' tables print.
void AppendPhaseKeys(str_map& items, char nomFa);

// The right edges (twips) of the event list's cells: start (date, time with
// milliseconds), channel, type, level, duration. The list is a table whose
// header row, in the templates, repeats at the top of every page it runs on.
inline constexpr int kEventListCellRights[] = {2700, 3600, 5900, 7000, 9638};

// The definition (\trowd .. the last \cellx) of each row of the event list:
// the templates' header row has it with \trhdr added.
std::string EventListRowDefinition();

// The event list: one table row per event in the order of their start times
// (the instrument's list is not; events that start together keep its order):
// start, channel, type, level with its unit, duration, the data escaped, each
// in its cell. Without events, a paragraph that says so.
std::string EventListText(const MonitorEventList& events, char nomFa, const ReportCaptions& captions,
                          const shown::Locale& locale);

// EventList and the counters of the events by type, detailed events as well:
// NoOfDips, NoOfIntr, NoOfSwell, NoOfRVC_L1 .. L3 (phases 1-3), NoOfPst,
// NoOfUnbVz, NoOfMax, and the types these leave out (NoOfRms, NoOfHarm,
// NoOfThd, NoOfPlt, NoOfHz, NoOfUnb, NoOfSig1, NoOfSig2, NoOfFull, NoOfTra,
// NoOfISwl).
void AppendEventKeys(str_map& items, const MonitorEventList& events, char nomFa, const ReportCaptions& captions,
                     const shown::Locale& locale);

// The text of a UTF-16 field of the inputs, escaped.
inline std::string Escaped(const std::u16string& text) { return RtfEscape(text); }

}  // namespace ks::reports
