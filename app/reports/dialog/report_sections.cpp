#include "app/reports/dialog/report_sections.h"

#include <memory>
#include <utility>

#include "app/charts/panel_tables.h"
#include "app/model/record_kinds.h"

namespace ks::reports {

using namespace charts;  // page numbers

namespace {

// One windowed section's rules.
struct WindowedRow {
  int page;
  const char* progress;  // hidden text name of its progress label
  std::vector<int> charts;
  // The filler and whether it is given the window's bounds (else the stretch's).
  SectionFiller filler;
  bool windowBounds = false;
};

std::vector<int> ShownOf(const SectionView& view, int page, std::vector<int> candidates) {
  std::vector<int> out;
  for (int k : candidates)
    if (view.ChartShown(page, k)) out.push_back(k);
  return out;
}

std::vector<int> Range(int n) {
  std::vector<int> out;
  for (int k = 0; k < n; ++k) out.push_back(k);
  return out;
}

// The harmonic display mode by the exact caption of the list's item.
enum class HarmMode { Histogram, TimeEvolution, PhaseAngle, None };

HarmMode ModeOf(const std::string& item, const SectionChoice& c) {
  if (item == c.histogram) return HarmMode::Histogram;
  if (item == c.timeEvolution) return HarmMode::TimeEvolution;
  if (item == c.phaseAngle) return HarmMode::PhaseAngle;
  return HarmMode::None;
}

WindowedSection Windowed(SectionView& view, const SectionChoice& c, const WindowedRow& row, std::string title) {
  WindowedSection s;
  s.progress = c.text(row.progress);
  s.titlePrefix = std::move(title);
  s.charts = ShownOf(view, row.page, row.charts);
  const WindowedRow r = row;
  s.fillWindow = [&view, r](int k, const PlanStretch& stretch, const PlanWindow& w) {
    view.CopyScreenScales(r.page, k);
    view.SetLegendSeries(ReportPicture::OffScreen);
    if (r.windowBounds)
      view.Fill(r.filler, k, w.start, w.end);
    else
      view.Fill(r.filler, k, stretch.start, stretch.end);
  };
  return s;
}

// The Harmonics and Power Harmonics sections: the filler by the mode.
WindowedSection Harmonic(SectionView& view, const SectionChoice& c, bool power) {
  const int page = power ? kPagePowerHarmonics : kPageHarmonics;
  WindowedSection s;
  s.progress = c.text(power ? "T_PrintPowerHarm" : "T_PrintHarm");
  s.titlePrefix = view.PageCaption(page) + ". ";
  s.charts = ShownOf(view, page, Range(8));
  const HarmMode mode = ModeOf(power ? c.powerHarmMode : c.harmMode, c);
  s.fillWindow = [&view, page, power, mode](int k, const PlanStretch& stretch, const PlanWindow&) {
    view.CopyScreenScales(page, k);
    if (power) view.SetLeftAxisAutomatic();
    if (mode != HarmMode::Histogram) view.SetLegendSeries(ReportPicture::OffScreen);
    SectionFiller f = SectionFiller::HarmonicsSpectrum;
    switch (mode) {
      case HarmMode::Histogram:
        f = power ? SectionFiller::PowerHarmonicsSpectrum : SectionFiller::HarmonicsSpectrum;
        break;
      case HarmMode::TimeEvolution:
        f = power ? SectionFiller::PowerHarmonicsTimeEvolution : SectionFiller::HarmonicsTimeEvolution;
        break;
      case HarmMode::PhaseAngle:
        f = power ? SectionFiller::PowerHarmonicsPhaseAngles : SectionFiller::HarmonicsPhaseAngles;
        break;
      case HarmMode::None:
        // No filler runs: the chart prints empty with its title.
        view.ClearChart();
        return;
    }
    view.Fill(f, k, stretch.start, stretch.end);
  };
  if (!power) s.afterChart = [&view](int) { view.ResetBottomOffsets(); };
  return s;
}

// A whole-range section over a list of jobs prepared once: each job fills the
// off-screen chart (or names the view chart) for one picture. before runs
// ahead of the first, after once the last has printed, afterEach after every
// picture; the next picture is the off-screen chart's again. stacks, when
// given, names the stack of each job (the charts of one event).
WholeRangeSection Jobs(SectionView& view, std::vector<std::function<void()>> jobs, std::function<void()> before = {},
                       std::function<void()> after = {}, std::function<void()> afterEach = {},
                       std::vector<int> stacks = {}) {
  auto list = std::make_shared<std::vector<std::function<void()>>>(std::move(jobs));
  WholeRangeSection s;
  if (!stacks.empty())
    s.stackOf = [stacks = std::move(stacks)](int n) {
      return n >= 0 && static_cast<size_t>(n) < stacks.size() ? stacks[static_cast<size_t>(n)] : -1;
    };
  s.prepare = [list, before, after](int n) {
    if (n == 0 && before) before();
    if (static_cast<size_t>(n) >= list->size()) {
      if (after) after();
      return false;
    }
    (*list)[static_cast<size_t>(n)]();
    return true;
  };
  s.afterChart = [&view, afterEach](int) {
    if (afterEach) afterEach();
    view.SetPicture(ReportPicture::OffScreen);
  };
  return s;
}

// The common start of an event chart: styling, the screen chart's scales,
// one legend line per series, the progress text.
void EventChartStart(SectionView& view, int page, int k, const std::string& progress) {
  view.SetPicture(ReportPicture::OffScreen);
  view.StyleForPrint();
  view.CopyScreenScales(page, k);
  view.SetLegendSeries(ReportPicture::OffScreen);
  view.Status(progress);
}

}  // namespace

ReportSections BuildReportSections(SectionView& view, const SectionChoice& c, std::function<std::string()> lastRange) {
  ReportSections out;
  const auto caption = [&view](int page) { return view.PageCaption(page); };

  // Windowed sections, in their order.
  if (c.voltsAmps)
    out.windowed.push_back(Windowed(view, c,
                                    {kPageVoltsAmps, "T_PrintVoltsCurrent", Range(8), SectionFiller::VoltsAmps, true},
                                    caption(kPageVoltsAmps) + ". "));
  if (c.harmonics) out.windowed.push_back(Harmonic(view, c, false));
  if (c.freqUnb) {
    // Titled as every other section ("Frequency / Unbalance. From ..."): the
    // "%" that followed the page's caption belongs to no word of it.
    WindowedSection s = Windowed(view, c, {kPageFreqUnbal, "T_PrintFreq", {0}, SectionFiller::FreqUnbal},
                                 caption(kPageFreqUnbal) + ". ");
    // A failing window is left out and the section goes on at the next one.
    s.skipFailingWindow = true;
    out.windowed.push_back(std::move(s));
  }
  if (c.unbalance)
    out.windowed.push_back(Windowed(view, c, {kPageFreqUnbal, "T_PrintUnbal", {1}, SectionFiller::FreqUnbal},
                                    c.unbalanceCaption + " V/A. "));
  if (c.flicker)
    out.windowed.push_back(Windowed(view, c, {kPageFlicker, "T_PrintFlicker", Range(4), SectionFiller::Flicker},
                                    caption(kPageFlicker) + ". "));
  if (c.power)
    out.windowed.push_back(
        Windowed(view, c, {kPagePower, "T_PrintPower", Range(4), SectionFiller::Power}, caption(kPagePower) + ". "));
  if (c.energy) {
    WindowedSection s =
        Windowed(view, c, {kPageEnergy, "T_PrintEnergy", Range(4), SectionFiller::Energy}, caption(kPageEnergy) + ". ");
    if (view.ViewBoxChecked("CheckAggregate"))
      s.titleSecondLine =
          c.text("CadenaAggregInterval") + view.ViewText("MinAgregarE") + "m. " + view.ViewText("SecAgregarE") + "s.";
    out.windowed.push_back(std::move(s));
  }
  if (c.motorAnalyzer)
    out.windowed.push_back(
        Windowed(view, c, {kPageMotorAnalyzer, "T_PrintMotorAnalyzer", Range(4), SectionFiller::MotorAnalyzer},
                 caption(kPageMotorAnalyzer) + ". "));
  if (c.energyLosses)
    out.windowed.push_back(Windowed(view, c,
                                    {kPageEnergyLosses, "T_PrintEnergyLosses", {3}, SectionFiller::EnergyLosses},
                                    caption(kPageEnergyLosses) + " (" + view.ViewText("CBEnergyLosses") + "). "));
  if (c.mains)
    out.windowed.push_back(Windowed(view, c,
                                    {kPageMainsSignaling, "T_PrintMains", Range(8), SectionFiller::MainsSignaling},
                                    caption(kPageMainsSignaling) + ". "));
  if (c.powerHarm) out.windowed.push_back(Harmonic(view, c, true));

  // Sections after the stretch scan.
  if (c.waveforms) {
    const std::string waveform = c.text("T_PrintWaveform") + "..........";
    const std::string powerWave = c.text("T_PrintPowerwave") + "..........";
    out.whole.push_back(Jobs(view, {[&view, waveform, powerWave, lastRange] {
                               if (view.PowerWaveMeasurement()) {
                                 view.SetLegendSeries(ReportPicture::Waveform);
                                 view.Status(waveform);
                                 view.Fill(SectionFiller::ReportWaveform, 0, 0, 0);
                                 view.SetPicture(ReportPicture::Waveform);
                               } else if (view.ChartShown(kPagePowerWave, 0)) {
                                 EventChartStart(view, kPagePowerWave, 0, powerWave);
                                 view.Fill(SectionFiller::PowerWave, 0, view.PowerWaveFirst(), view.PowerWaveLast());
                                 view.SetChartTitle(view.PageCaption(kPagePowerWave) + ". " +
                                                    (lastRange ? lastRange() : std::string()));
                               } else {
                                 // Neither: the slot stays empty.
                                 view.SetPicture(ReportPicture::None);
                               }
                             }}));
  }
  if (c.dipsSwells)
    out.whole.push_back(Jobs(view, {[&view] {
                               view.Fill(SectionFiller::DipsSwells, 0, 0, 0);
                               view.SetPicture(ReportPicture::DipsSwells);
                             }}));
  if (c.statistics) {
    const bool enabled = c.statisticsEnabled;
    WholeRangeSection s = Jobs(view, {[&view, enabled] {
                                 if (enabled && view.StatisticsEmpty()) view.UpdateStatistics();
                                 view.SetPicture(ReportPicture::Statistics);
                               }});
    // The page's figures (maximum and minimum with their times, mean,
    // deviation, percentiles, band shares, the extremes) under the histogram.
    s.belowChart = [&view](int, PrintCanvas& canvas, const PrintRect& r) {
      WriteStatisticsTables(canvas, view.StatisticsFigures(), r);
    };
    out.whole.push_back(std::move(s));
  }
  if (c.eventProfiles) {
    std::vector<std::function<void()>> jobs;
    std::vector<int> stacks;  // a profile's channels
    const std::string progress = c.text("T_PrintProfiles") + "...........";
    const std::string head = caption(kPageEventProfiles) + ". ";
    int position = 0;
    for (int32_t i = 0; i < view.ItemCount(); ++i) {
      if (view.ItemCode(i) != code::PerfilRMS) continue;
      const uint8_t mask = view.ProfileMask(i);
      for (int k = 0; k < 8; ++k)
        if ((mask >> k & 1) && view.ChartExists(kPageEventProfiles, k) && view.HasProfiles()) {
          jobs.push_back([&view, k, position, progress, head] {
            EventChartStart(view, kPageEventProfiles, k, progress);
            view.Fill(SectionFiller::EventProfile, k, position, 0);
            view.SetChartTitle(head + view.ChartTitle());
          });
          stacks.push_back(position);
        }
      ++position;
    }
    out.whole.push_back(Jobs(view, std::move(jobs), {}, {}, {}, std::move(stacks)));
  }
  if (c.inrush) {
    std::vector<std::function<void()>> jobs;
    const std::string progress = c.text("T_PrintInrush") + "..............";
    const std::string head = caption(kPageInrush) + ". ";
    for (int32_t i = 0; i < view.ItemCount(); ++i)
      if (view.ItemCode(i) == code::InrushCurrent && view.ChartExists(kPageInrush, 0))
        jobs.push_back([&view, i, progress, head] {
          EventChartStart(view, kPageInrush, 0, progress);
          view.Fill(SectionFiller::Inrush, i, 0, 0);
          view.SetChartTitle(head + view.ChartTitle());
        });
    out.whole.push_back(Jobs(view, std::move(jobs)));
  }
  // The wave and RMS event sections start at the first event, whichever the
  // view showed, and leave the view at entry 0.
  int events = 0;
  for (int32_t i = 0; i < view.ItemCount(); ++i) events += view.ItemCode(i) == code::EventoVessor;
  if (c.waveEvents) {
    std::vector<std::function<void()>> jobs;
    const std::string progress = c.text("T_PrintWaveEvent") + "...........";
    // Each event's title starts with the tab caption that event has (the
    // tab shows the caption of the event on screen only).
    for (int e = 0; e < events; ++e)
      jobs.push_back([&view, e, progress] {
        view.SetCurrentEventEntry(e);
        EventChartStart(view, kPageWaveEvent, 0, progress);
        view.Fill(SectionFiller::WaveEvent, 0, 0, 0);
        view.SetChartTitle(view.EventPageCaption(kPageWaveEvent) + ". " + view.ChartTitle());
      });
    out.whole.push_back(Jobs(
        view, std::move(jobs), [&view] { view.SetCurrentEventEntry(0); }, [&view] { view.SetCurrentEventEntry(0); }));
  }
  if (c.rmsEvents) {
    std::vector<std::function<void()>> jobs;
    std::vector<int> stacks;  // an event's channels
    const std::string progress = c.text("T_PrintRMSEvent") + ".......";
    // Each event prints the channels of its own phase (the panel shows the
    // channels of the event on screen only).
    for (int e = 0; e < events; ++e)
      for (int k = 0; k < 8; ++k)
        if (view.EventChannelDrawn(e, k)) {
          jobs.push_back([&view, e, k, progress] {
            view.SetCurrentEventEntry(e);
            EventChartStart(view, kPageRMSEvent, k, progress);
            view.Fill(SectionFiller::RmsEvent, k, 0, 0);
            view.SetChartTitle(view.EventPageCaption(kPageRMSEvent) + ". " + std::to_string(e + 1));
          });
          stacks.push_back(e);
        }
    out.whole.push_back(Jobs(
        view, std::move(jobs),
        [&view] {
          view.SetCurrentEventEntry(0);
          view.SetBottomAxisAutomatic();
        },
        [&view] { view.SetCurrentEventEntry(0); }, {}, std::move(stacks)));
  }
  return out;
}

void StyleChartAxesForPrint(TChart& chart) {
  chart.BottomAxis().Visible = true;
  chart.LeftAxis().Visible = true;
  chart.TopAxis().Visible = false;
  chart.RightAxis().Visible = false;
  for (TChartAxis* a : {&chart.BottomAxis(), &chart.LeftAxis()}) {
    a->AxisPen.Visible = true;
    a->AxisPen.Width = 1;
    a->LabelsFont.Size = 10;
    a->Title.Font.Size = 10;
  }
  chart.TopAxis().AxisPen.Visible = false;
  chart.RightAxis().AxisPen.Visible = false;
  chart.BackWallPen.Visible = true;
  chart.BackWallPen.Width = 2;
  chart.BackWallPen.Color = clBlack;
}

void StyleChartForPrint(TChart& chart, int labelWidth) {
  chart.Legend.ShadowSize = 0;
  chart.View3D = false;
  chart.Color = clWhite;
  chart.Legend.Visible = false;
  StyleChartAxesForPrint(chart);
  chart.LeftAxis().LabelsSize = labelWidth;
  for (TChartAxis* a : {&chart.LeftAxis(), &chart.BottomAxis()}) {
    a->Grid.Color = clGray;
    a->Grid.Style = psDot;
  }
  chart.BottomAxis().LabelStyle = talValue;
  chart.BottomAxis().Title.Caption.clear();
  // Every section draws into the one chart: what a filler before switched
  // off or fixed (the value labels, the time step of its own) does not stay
  // for the next one, which sets what it needs itself.
  for (TChartAxis* a : {&chart.LeftAxis(), &chart.RightAxis(), &chart.BottomAxis()}) {
    a->Labels = true;
    a->DesiredIncrement = 0;
  }
  // A section that shows no right axis must not show the title an earlier
  // section left on it.
  chart.RightAxis().Title.Caption.clear();
  chart.RightAxis().Grid.Visible = false;
  chart.Title.Font.Color = clBlack;
  chart.Title.Font.Size = 10;
}

}  // namespace ks::reports
