// The report dialog's rules without widgets: which section boxes a view
// ticks, the items of the two harmonics lists, the preselected group interval
// and the interval spans, the date and hour lists, and the standard chosen on
// the standards tab with its file stem and folder setting.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/charts/record_counts.h"
#include "app/model/container.h"
#include "app/model/measurement.h"

namespace ks::reports {

// What the section boxes are decided from.
struct ReportViewFacts {
  const charts::RecordCountTable* counts = nullptr;
  int32_t waveformRecords = 0;  // the store's count of waveform records
  int32_t profiles = 0;         // entries of the view's RMS-profile list
  int32_t waveEvents = 0;       // entries of its list of events with waveform
  bool eventsDownloaded = false;
  // The view's count of the records it counts apart from the counter block
  // (the kinds whose view rule is Inrush: CountInrushCurrent).
  int32_t inrushRecords = 0;
};

// Ticked (and so enabled) boxes, and the items of the two harmonics lists.
struct SectionBoxes {
  bool voltsAmps = false, statistics = false, harmonics = false, freqUnb = false, flicker = false, power = false;
  bool energy = false, energyLosses = false, mains = false, unbalance = false, powerHarm = false, motor = false;
  bool dipsSwells = false, inrush = false, waveforms = false, eventProfiles = false, waveEvents = false;
  bool rmsEvents = false, eventList = false;
  // "Histogram" and "Time Evolution", "Phase Angle" in ComboHarm / ComboPowerHarm.
  bool harmTime = false, harmPhase = false, powerHarmTime = false, powerHarmPhase = false;
};

// The sum of the counters of every code of a report_box bit (split counters
// of a code all enter the sum), and the view's inrush count when a kind the
// view counts apart from the block has the bit.
int64_t BoxCount(const charts::RecordCountTable& counts, uint32_t box, int32_t inrushRecords = 0);
SectionBoxes SectionBoxesOf(const ReportViewFacts& facts);

// The ComboVA item preselected by the recording interval (days): above 7
// minutes "1 week" (0), above 1 minute "1 day" (1), else "12 hours" (2).
int InitialGroupInterval(double recordingInterval);
inline constexpr int kGroupIntervalCount = 11;
// The spans of the 11 ComboVA items, in days.
std::array<double, kGroupIntervalCount> ReportIntervals();

// The positions of the first and the last record that is neither a screen nor
// a device-information record; none when there is no such record.
struct FirstLast {
  int32_t first = -1, last = -1;
  double firstTime = 0.0, lastTime = 0.0;
};
std::optional<FirstLast> FindFirstLast(const ks::vector& records);

// An hour list: the hours, each shown as "<hour> h." (the hour is the item's data).
std::string HourText(int hour);
std::vector<int> HourRange(int from, int to);

struct DateLists {
  std::vector<double> days;  // the date of each item (first time + k days)
  std::vector<int> initialHours;
  std::vector<int> finalHours;  // after the final date's change has run
};
// The lists FormShow builds from the first and last time (initial date
// selects its first item, final date its last).
DateLists BuildDateLists(double firstTime, double lastTime);
// The initial-hour list for chosen initial (d0) and final (d1) dates.
std::vector<int> InitialHours(double d0, double d1, double firstTime, double lastTime);
// The final-hour list for chosen dates (its last item selected).
std::vector<int> FinalHours(double d0, double d1, double lastTime);

// The standards tab: 1 EN 50160, 2 GR54149 (EN 50160 with a user interface
// language beginning with "ru", exactly), 3 GOST 32145.
inline constexpr int kStandardEN50160 = 1;
int ReportStandardFor(bool gostTicked, const std::string& languageCode);
// Whether a measurement gets the standards tab: one of the monitor mode whose
// EN 50160 block names the instrument.
bool OffersStandardsReports(const Measurement& m);
// "EN50160-Report", "GR54149-Report", "G32145-Report"; empty for others.
std::string ReportStem(int standard);
// The name the save dialog proposes for a report of a standard, in the user's
// language ("EN50160-Bericht" in German); the work folder's files keep the stems.
std::string ProposedReportName(int standard);
// The folder setting names "EN50160", "GR54149", "G32145".
std::string ReportFolderName(int standard);

}  // namespace ks::reports
