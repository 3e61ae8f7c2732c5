/*
 * Works out, without any widgets, what a report dialog offers for a set of records: ticked
 * sections, group intervals, date and hour lists, and the standard with its names. SectionBoxesOf
 * turns record counts into ticks through BoxCount. FindFirstLast gives the outer record times, and
 * BuildDateLists turns such a pair into lists, using FinalHours for the last one. The number from
 * ReportStandardFor selects the case in the three naming functions. Times are in days, the whole
 * part being the date, and no state is kept between calls.
 */
#include "app/reports/dialog/report_rules.h"

#include <cmath>

#include "app/charts/kit/label_format.h"
#include "app/model/record_kinds.h"
#include "app/model/texts/translation.h"

namespace ks::reports {

namespace {

// Rounding to whole milliseconds keeps a limit such as 7 minutes, which has no exact value as a
// fraction of a day, from falling on the wrong side of a comparison.
long long Milliseconds(double days) { return std::llround(days * 86400000.0); }
int HourOf(double t) { return charts::DecodeDateTime(t).hour; }
double DayOf(double t) { return std::floor(t); }

bool DecidesDates(uint8_t code) {
  const RecordPayloadLayout payload = KindOf(code).payload;
  return payload != RecordPayloadLayout::Screen && payload != RecordPayloadLayout::DeviceInfo;
}

}  // namespace

int64_t BoxCount(const charts::RecordCountTable& counts, uint32_t box, int32_t inrushRecords) {
  // counts.value runs parallel to kCountRowTable, so one index serves both. Rows of the Screens
  // group are left out even if their kind has the bit.
  int64_t sum = 0;
  for (size_t r = 0; r < charts::kCountRowTable.size(); ++r) {
    const auto& row = charts::kCountRowTable[r];
    if (row.group == charts::CountGroup::Screens) continue;
    if (KindOf(row.code).reportBoxes & box) sum += counts.value[r];
  }
  // The view counts the records of its Inrush rule in one counter of its own.
  for (const RecordKind& kind : kRecordKinds)
    if (kind.viewRule == ViewRule::Inrush && (kind.reportBoxes & box)) {
      sum += inrushRecords;
      // One matching kind is enough: the counter covers them together, so going on could add it
      // twice.
      break;
    }
  return sum;
}

// Without a counter table the count-based boxes stay false, while the ones below the block are
// still decided from their own facts.
SectionBoxes SectionBoxesOf(const ReportViewFacts& facts) {
  SectionBoxes b;
  if (facts.counts) {
    const auto on = [&](uint32_t box) { return BoxCount(*facts.counts, box, facts.inrushRecords) > 0; };
    b.voltsAmps = on(report_box::VoltsAmps);
    b.statistics = on(report_box::Statistics);
    b.harmonics = on(report_box::Harmonics);
    b.freqUnb = on(report_box::FreqUnb);
    b.flicker = on(report_box::Flicker);
    b.power = on(report_box::Power);
    b.energy = on(report_box::Energy);
    b.energyLosses = on(report_box::EnergyLosses);
    b.mains = on(report_box::Mains);
    b.unbalance = on(report_box::Unbalance);
    b.powerHarm = on(report_box::PowerHarm);
    b.motor = on(report_box::Motor);
    b.dipsSwells = on(report_box::DipsSwells);
    b.inrush = on(report_box::Inrush);
    b.harmTime = on(report_box::HarmTime);
    b.harmPhase = on(report_box::HarmPhase);
    b.powerHarmTime = on(report_box::PowerHarmTime);
    b.powerHarmPhase = on(report_box::PowerHarmPhase);
  }
  b.waveforms = facts.waveformRecords > 0;
  b.eventProfiles = facts.profiles > 0;
  b.waveEvents = b.rmsEvents = facts.waveEvents > 0;
  b.eventList = facts.eventsDownloaded;
  return b;
}

// The limits are exclusive: exactly 7 minutes is 420000 ms, not above the first limit, and gives
// 1.
int InitialGroupInterval(double recordingInterval) {
  const long long ms = Milliseconds(recordingInterval);
  if (ms > 7 * 60000) return 0;
  if (ms > 60000) return 1;
  return 2;
}

std::array<double, kGroupIntervalCount> ReportIntervals() {
  const auto time = [](int h, int m) { return (h * 3600000.0 + m * 60000.0) / 86400000.0; };
  // The order is tied to InitialGroupInterval, whose results 0, 1 and 2 are the positions of 7
  // days, 1 day and 12 hours.
  return {7.0,         1.0,         time(12, 0), time(6, 0), time(3, 0), time(1, 0),
          time(0, 30), time(0, 15), time(0, 10), time(0, 5), time(0, 1)};
}

std::optional<FirstLast> FindFirstLast(const ks::vector& records) {
  const int32_t n = records.ItemCount();
  FirstLast out;
  bool found = false;
  for (int32_t i = 0; i < n && !found; ++i)
    if (DecidesDates(records.InfoAt(i).typeCode)) {
      out.first = i;
      found = true;
    }
  if (!found) return std::nullopt;
  out.last = out.first;
  // Stopping above out.first leaves a single qualifying record as both first and last.
  for (int32_t i = n - 1; i > out.first; --i)
    if (DecidesDates(records.InfoAt(i).typeCode)) {
      out.last = i;
      break;
    }
  const OwnedRecord first = records.CopyItemAt(out.first);
  const OwnedRecord last = records.CopyItemAt(out.last);
  if (!first || !last) return std::nullopt;
  out.firstTime = first->timeStamp;
  out.lastTime = last->timeStamp;
  return out;
}

std::string HourText(int hour) { return std::to_string(hour) + " h."; }

std::vector<int> HourRange(int from, int to) {
  std::vector<int> out;
  for (int h = from; h <= to; ++h) out.push_back(h);
  return out;
}

DateLists BuildDateLists(double firstTime, double lastTime) {
  DateLists out;
  out.days.push_back(firstTime);
  const double firstDay = DayOf(firstTime);
  const double lastDay = DayOf(lastTime);
  if (lastDay > firstDay) {
    // Whole days are compared, so the last day is listed even when its item is later than
    // lastTime: 10.9 to 12.1 gives 10.9, 11.9 and 12.9.
    for (int k = 1; DayOf(firstTime + k) <= lastDay; ++k) out.days.push_back(firstTime + k);
    out.initialHours = HourRange(HourOf(firstTime), 23);
  } else {
    out.initialHours = HourRange(HourOf(firstTime), HourOf(lastTime));
  }
  out.finalHours = FinalHours(out.days.front(), out.days.back(), lastTime);
  return out;
}

std::vector<int> InitialHours(double d0, double d1, double firstTime, double lastTime) {
  if (DayOf(d0) > DayOf(firstTime)) return HourRange(0, DayOf(d0) < DayOf(d1) ? 23 : HourOf(lastTime));
  return HourRange(HourOf(firstTime), 23);
}

std::vector<int> FinalHours(double d0, double d1, double lastTime) {
  // A final date before the last recorded day offers all 24 hours; on the last day the list stops
  // at the hour of lastTime.
  const bool fullDay = DayOf(d1) >= DayOf(d0) && DayOf(d1) < DayOf(lastTime);
  return HourRange(0, fullDay ? 23 : HourOf(lastTime));
}

int ReportStandardFor(bool gostTicked, const std::string& languageCode) {
  // The tick wins over the language. The comparison below also accepts codes shorter than two
  // characters, which simply do not match.
  if (gostTicked) return 3;
  return languageCode.compare(0, 2, "ru") == 0 ? 2 : kStandardEN50160;
}

bool OffersStandardsReports(const Measurement& m) {
  return m.config.appMode == kAppMonitor && m.report50160 && m.report50160->DeviceType[0] != '\0';
}

std::string ReportStem(int standard) {
  switch (standard) {
    case 1: return "EN50160-Report";
    case 2: return "GR54149-Report";
    case 3: return "G32145-Report";
  }
  return {};
}

std::string ProposedReportName(int standard) {
  switch (standard) {
    case 1: return texts::Translate("EN50160-Report");
    case 2: return texts::Translate("GR54149-Report");
    case 3: return texts::Translate("G32145-Report");
  }
  return {};
}

// A further standard needs a case here and in both functions above, or its names come back empty.
std::string ReportFolderName(int standard) {
  switch (standard) {
    case 1: return "EN50160";
    case 2: return "GR54149";
    case 3: return "G32145";
  }
  return {};
}

}  // namespace ks::reports
