// The printed report's sections as data: eleven windowed sections (filler,
// arguments, progress label, title) run once per window of every stretch,
// and seven whole-range sections (waveforms, dips and swells, statistics,
// event profiles, inrush, wave events, RMS events) after them. Qt-free: the
// sections drive the view through `SectionView`, which the measurement view's
// report host implements and the tests fake.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/charts/kit/chart.h"
#include "app/reports/dialog/current_page_layout.h"
#include "app/reports/dialog/report_job.h"

namespace ks::reports {

// The fillers the sections call, by what they draw.
enum class SectionFiller {
  VoltsAmps,
  HarmonicsSpectrum,
  HarmonicsTimeEvolution,
  HarmonicsPhaseAngles,
  FreqUnbal,
  Flicker,
  Power,
  Energy,
  MotorAnalyzer,
  EnergyLosses,
  MainsSignaling,
  PowerHarmonicsSpectrum,
  PowerHarmonicsTimeEvolution,
  PowerHarmonicsPhaseAngles,
  EventProfile,    // k: channel, a: profile position
  Inrush,          // k: item index
  WaveEvent,       // the event at the current event entry
  RmsEvent,        // k: channel, of the event at the current event entry
  PowerWave,       // a, b: the power-wave page's first and last item
  ReportWaveform,  // the view's waveform chart
  DipsSwells,      // the view's dips and swells chart
};

// Which chart the next picture shows.
enum class ReportPicture { OffScreen, Waveform, DipsSwells, Statistics, None };

// What the sections read and drive of the view and of the report's
// off-screen chart. Pages are the page numbers of the chart panels.
class SectionView {
 public:
  virtual ~SectionView() = default;
  // A page panel's flags of chart k.
  virtual bool ChartShown(int page, int k) const = 0;
  virtual bool ChartExists(int page, int k) const = 0;
  // A page's tab caption.
  virtual std::string PageCaption(int page) const = 0;
  // The caption the Wave Event or RMS Event tab has for the event that
  // SetCurrentEventEntry chose (the tab itself names the event shown).
  virtual std::string EventPageCaption(int page) const = 0;
  // The text of a view control (`CBEnergyLosses`, `MinAgregarE`,
  // `SecAgregarE`) and the tick of a view box (`CheckAggregate`).
  virtual std::string ViewText(std::string_view control) const = 0;
  virtual bool ViewBoxChecked(std::string_view box) const = 0;
  // The item store's codes and the RMS profiles' channel masks.
  virtual int32_t ItemCount() const = 0;
  virtual uint8_t ItemCode(int32_t item) const = 0;
  virtual uint8_t ProfileMask(int32_t item) const = 0;
  // A power-wave measurement: its first record a waveform, the instrument
  // type '5' in the power-wave application.
  virtual bool PowerWaveMeasurement() const = 0;
  virtual bool HasProfiles() const = 0;
  // The power-wave page's item range at its scroll position.
  virtual int PowerWaveFirst() const = 0;
  virtual int PowerWaveLast() const = 0;
  // The event the wave and RMS event fillers draw (on its own phase).
  virtual void SetCurrentEventEntry(int entry) = 0;
  // Whether the RMS Event page draws channel k of event entry e: the
  // channels of the event's own phase.
  virtual bool EventChannelDrawn(int entry, int k) const = 0;
  // The statistics chart: whether it holds no series, and the view's fill
  // of it with its first parameter, phase and the averages.
  virtual bool StatisticsEmpty() const = 0;
  virtual void UpdateStatistics() = 0;
  // The Statistics page's figures as its tables show them (captions and
  // cells), printed under its histogram; none by default.
  virtual StatisticsTables StatisticsFigures() const { return {}; }

  // The off-screen chart: print styling, the screen chart's vertical scales,
  // the legend style (of the waveform chart for the power-wave print), axes,
  // its title (lines joined by "\n", shown), its series cleared.
  virtual void StyleForPrint() = 0;
  virtual void CopyScreenScales(int page, int k) = 0;
  virtual void SetLegendSeries(ReportPicture chart) = 0;
  virtual void SetLeftAxisAutomatic() = 0;
  virtual void SetBottomAxisAutomatic() = 0;
  virtual void ResetBottomOffsets() = 0;
  virtual std::string ChartTitle() const = 0;
  virtual void SetChartTitle(const std::string& title) = 0;
  virtual void ClearChart() = 0;
  virtual void Fill(SectionFiller filler, int k, double a, double b) = 0;
  virtual void SetPicture(ReportPicture picture) = 0;
  virtual void Status(const std::string& text) = 0;
};

// What the dialog's "Print Report" tab chose, and its texts.
struct SectionChoice {
  bool voltsAmps = false, harmonics = false, freqUnb = false, unbalance = false, flicker = false, power = false;
  bool energy = false, motorAnalyzer = false, energyLosses = false, mains = false, powerHarm = false;
  bool waveforms = false, dipsSwells = false, statistics = false, statisticsEnabled = false;
  bool eventProfiles = false, inrush = false, waveEvents = false, rmsEvents = false;
  // The selected items of `ComboHarm` and `ComboPowerHarm`.
  std::string harmMode, powerHarmMode;
  // The main window's captions the modes are compared with, and the
  // unbalance title's caption.
  std::string histogram, timeEvolution, phaseAngle, unbalanceCaption;
  // The dialog's hidden texts by form name (`T_PrintVoltsCurrent`, ...,
  // `CadenaAggregInterval`).
  std::function<std::string(std::string_view)> text;
};

struct ReportSections {
  std::vector<WindowedSection> windowed;
  std::vector<WholeRangeSection> whole;
};

// The sections the choice asks for, in their order. lastRange gives the range
// text composed last (the power-wave chart's title names it).
ReportSections BuildReportSections(SectionView& view, const SectionChoice& choice,
                                   std::function<std::string()> lastRange);

// The print styling of a chart: white, no 3D, no legend or its shadow, the
// print axes, grey dotted grids, value labels, black title of size 10;
// labelWidth is the width of "2000,00" on the chart.
void StyleChartForPrint(charts::TChart& chart, int labelWidth);
void StyleChartAxesForPrint(charts::TChart& chart);

}  // namespace ks::reports
