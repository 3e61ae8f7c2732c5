/*
 * Looks over the page a view has in front and gives back each fault found as a line of text; an
 * empty list means none was found. ChartFaults checks plots, points and axis labels, RadioFaults
 * the radio groups, and ChannelBoxFaults the window's channel boxes against the traces and charts
 * on show; PageFaults joins their lists with those of DrawnFaults and SeenFaults. The checks don't
 * change the page, so a caller opens a file through TourWindow and brings the wanted page to the
 * front first.
 */
#include "tests/shell/page_tour.h"

#include <QApplication>
#include <QRadioButton>
#include <algorithm>
#include <charconv>
#include <map>
#include <set>

#include "app/charts/kit/chart_painter.h"
#include "app/charts/kit/chart_widget.h"
#include "app/pages/stat_page/statistics_page.h"
#include "app/shell/sheet_page_hooks.h"
#include "app/view/main_window_port.h"
#include "app/view/page_services.h"
#include "app/view/view_pages.h"
#include "tests/shell/page_tour_drawn.h"
#include "tests/shell/page_tour_seen.h"
#include "tests/shell/qt_app.h"

namespace ks::test {

using namespace ks::charts;

namespace {

// An unset variable reads as an empty string, and the paths built from it would then start at the
// root folder.
std::string BinDir() { return qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString(); }
std::string BuildDir() { return qEnvironmentVariable("KESTRUM_BUILD_DIR").toStdString(); }

// The position in the list is the channel's index, the same one that counts the channel flags and
// a panel's charts; the first three charts also match kLineBoxes.
const char* const kPhaseBoxes[8] = {"Canal1", "Canal2", "Canal3", "Canal4", "Canal5", "Canal6", "Canal7", "Canal8"};
const char* const kLineBoxes[3] = {"Canal12", "Canal23", "Canal31"};

std::string Name(int page, int chart) {
  return "page " + std::to_string(page) + " chart " + std::to_string(chart) + ": ";
}

// The charts a person sees on the page in front, by their place.
std::vector<std::pair<int, TChart*>> ShownChartsOf(view::TVen& view) {
  const int page = view.ActivePageIndex();
  std::vector<std::pair<int, TChart*>> out;
  if (GraficosPanel* panel = view.Panel(page))
    for (int i = 0; i < kPanelCharts; ++i)
      if (panel->exists[i] && panel->shown[i] && panel->charts[i] && panel->charts[i]->Visible())
        out.emplace_back(i, panel->charts[i]);
  // These two pages have a chart that is looked up by name and has no slot in a panel, so it gets
  // place 0.
  if (page == kPageDipsSwells) out.emplace_back(0, view.FixedChart("GrDipsSwells"));
  if (page == kPageRVC) out.emplace_back(0, view.FixedChart("GrVRT"));
  return out;
}

// Both ends belong to the range. A NaN fails both comparisons and so counts as outside.
bool Inside(double v, double lo, double hi) { return v >= lo && v <= hi; }

std::string Num(double v) {
  char buf[32];
  // std::to_chars ignores the locale, so fault texts read the same on every machine. It writes six
  // significant digits, 1234567 giving "1.23457e+06", and no closing null, hence the end pointer.
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
  return std::string(buf, r.ptr);
}

std::string Range(const TChartAxis* axis) {
  return axis ? "[" + Num(axis->Min()) + ", " + Num(axis->Max()) + "]" : "none";
}

// The series of a chart, for a fault's text: title, points, ranges.
std::string SeriesText(const TChart& chart) {
  std::string text;
  for (int i = 0; i < chart.SeriesCount(); ++i) {
    const ChartSeries& s = *chart.Series(i);
    text += " \"" + s.Title + "\"" + (s.Active ? "" : " (off)") + " " + std::to_string(s.Count());
    // The ranges are asked for only when there are points, as an empty series has no smallest or
    // largest value to tell.
    if (s.Count() > 0)
      text += " x " + Num(s.MinXValue()) + ".." + Num(s.MaxXValue()) + " in " + Range(s.GetHorizAxis()) + ", y " +
              Num(s.MinYValue()) + ".." + Num(s.MaxYValue()) + " in " + Range(s.GetVertAxis());
    text += ";";
  }
  return text;
}

// One point that is not null and lies within both axes is enough. A series that is off or lacks an
// axis never counts.
bool HasPointInside(const ChartSeries& s) {
  if (!s.Active) return false;
  const TChartAxis* h = s.GetHorizAxis();
  const TChartAxis* v = s.GetVertAxis();
  if (!h || !v) return false;
  const double x0 = h->Min(), x1 = h->Max(), y0 = v->Min(), y1 = v->Max();
  for (int i = 0; i < s.Count(); ++i)
    if (!s.IsNull(i) && Inside(s.XValue(i), x0, x1) && Inside(s.YValue(i), y0, y1)) return true;
  return false;
}

// The labels an axis repeats.
std::string RepeatedLabels(const TChartAxis& axis) {
  // Labels that are not drawn cannot repeat before a reader's eyes, so such an axis gives an empty
  // text.
  if (!axis.Visible || !axis.Labels || axis.LabelStyle == talNone) return {};
  // A label is reported each time it comes again: ticks "0", "1", "1", "1" give "1" twice. Empty
  // texts are passed over.
  std::set<std::string> seen;
  std::string repeated;
  for (const TChartAxis::Tick& t : axis.Ticks())
    if (!t.Text.empty() && !seen.insert(t.Text).second) repeated += " \"" + t.Text + "\"";
  return repeated;
}

// Axes are compared by address, so `axis` must be the chart's own object and not a copy.
bool AxisUsed(const TChart& chart, const TChartAxis& axis) {
  for (int i = 0; i < chart.SeriesCount(); ++i) {
    const ChartSeries& s = *chart.Series(i);
    if (s.Active && s.Count() > 0 && (s.GetVertAxis() == &axis || s.GetHorizAxis() == &axis)) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> DemoFiles() {
  return {"demo.hxqo", "monitor.hxqo", "waveform.hxqo", "powerwave.hxqo", "inrush.hxqo"};
}

TourWindow::TourWindow(const std::string& cardProfile) {
  // Widgets need a running QApplication, so this comes first and the window last.
  TestApp();
  InstallQtChartEnvironment();  // as the program does at start
  window_ = std::make_unique<desktop::DemoWindow>(BinDir(), cardProfile, 1200, 800);
}

view::TVen* TourWindow::OpenDemo(const std::string& file) { return window_->Open(BuildDir() + "/demo/" + file); }

std::vector<std::string> ChartFaults(view::TVen& view) {
  std::vector<std::string> faults;
  const int page = view.ActivePageIndex();
  // Times on the axes are counted in days, so this is one millisecond. It is the slack given at
  // both ends of the view's window, to keep rounding from being reported.
  const double ms = 1.0 / 86400000.0;
  for (const auto& [place, chart] : ShownChartsOf(view)) {
    const std::string name = Name(page, place);
    const PixelRect plot = chart->ChartRect();
    // Without a plot area the later checks would say nothing useful, so the chart gets this one
    // fault and the loop goes on to the next.
    if (chart->Width() <= 0 || chart->Height() <= 0 || plot.Width() <= 0 || plot.Height() <= 0) {
      faults.push_back(name + "no plot (" + std::to_string(plot.Width()) + "x" + std::to_string(plot.Height()) + ")");
      continue;
    }
    bool points = false;
    for (int i = 0; i < chart->SeriesCount() && !points; ++i) points = HasPointInside(*chart->Series(i));
    if (!points) faults.push_back(name + "no series with points inside its axes:" + SeriesText(*chart));
    for (const TChartAxis* axis : {&chart->BottomAxis(), &chart->LeftAxis(), &chart->RightAxis()}) {
      // The bottom axis is checked in any case, the left and right ones only when an active series
      // with points uses them.
      if (axis != &chart->BottomAxis() && !AxisUsed(*chart, *axis)) continue;
      const std::string repeated = RepeatedLabels(*axis);
      if (!repeated.empty())
        faults.push_back(name +
                         (axis == &chart->BottomAxis() ? "bottom"
                          : axis == &chart->LeftAxis() ? "left"
                                                       : "right") +
                         " labels repeat:" + repeated + " over " + Range(axis) + ";" + SeriesText(*chart));
    }
    const TChartAxis& bottom = chart->BottomAxis();
    if (view::ChartsTheTimeWindow(page) && bottom.IsDateTime() && bottom.LabelStyle != talText &&
        (bottom.Min() < view.WindowStart - ms || bottom.Max() > view.WindowEnd + ms)) {
      // The tick texts go into the message so that the reader sees which times the axis showed.
      std::string labels;
      for (const TChartAxis::Tick& t : bottom.Ticks()) labels += " " + t.Text;
      faults.push_back(name + "time axis outside the view's window:" + labels);
    }
  }
  return faults;
}

std::vector<std::string> RadioFaults(view::TVen& view) {
  std::vector<std::string> faults;
  const int page = view.ActivePageIndex();
  QWidget* sheet = view.Sheet(page);
  // Qt makes radio buttons exclusive among those with the same parent, so the parent widget stands
  // for the group.
  std::map<QWidget*, std::vector<QRadioButton*>> groups;
  for (QRadioButton* r : sheet->findChildren<QRadioButton*>())
    if (r->isVisibleTo(sheet)) groups[r->parentWidget()].push_back(r);
  for (const auto& [parent, radios] : groups) {
    // A group that is greyed throughout may have nothing ticked; one enabled button is enough to
    // have the group checked.
    if (std::none_of(radios.begin(), radios.end(), [](QRadioButton* r) { return r->isEnabled(); })) continue;
    const auto ticked = std::count_if(radios.begin(), radios.end(), [](QRadioButton* r) { return r->isChecked(); });
    // None ticked is as much a fault as two, and the text names the whole group, as in "0 of A B
    // ticked".
    if (ticked != 1) {
      std::string names;
      for (QRadioButton* r : radios) names += " " + r->objectName().toStdString();
      faults.push_back("page " + std::to_string(page) + ": " + std::to_string(ticked) + " of" + names + " ticked");
    }
  }
  return faults;
}

std::vector<std::string> ChannelBoxFaults(shell::TVP& main, view::TVen& view) {
  std::vector<std::string> faults;
  // With the toolbar hidden nobody sees the boxes, so their state cannot mislead.
  if (!main.Visible("ChannelsToolbar")) return faults;
  const int page = view.ActivePageIndex();
  const std::string at = "page " + std::to_string(page) + ": ";
  // Pages that draw the channels of one chart from flags of their own.
  const bool* flags = nullptr;
  switch (page) {
    case kPageTransients: flags = view.TransientChannels; break;
    case kPageWaveform: flags = view.WaveformChannelsShown; break;
    case kPageWaveEvent: flags = view.WaveEventChannels; break;
    case kPagePowerWave: flags = view.PowerWaveChannelsShown; break;
    default: break;
  }
  // On these pages each of the eight boxes must agree with its flag in both directions. The check
  // ends here, as the rules for panel charts below do not apply.
  if (flags) {
    for (int c = 0; c < 8; ++c)
      if (main.Checked(kPhaseBoxes[c]) != flags[c])
        faults.push_back(at + kPhaseBoxes[c] +
                         (flags[c] ? " unticked while its trace is drawn" : " ticked while its trace is not drawn"));
    for (const char* box : kLineBoxes)
      if (main.Checked(box)) faults.push_back(at + box + " ticked on a page without line-to-line traces");
    return faults;
  }
  // The Power Unbalance page keeps the boxes of the page before (its one
  // chart is the total); the event profiles and inrush pages draw no
  // channel of their own by them.
  GraficosPanel* panel = view.Panel(page);
  if (!panel || page == kPageEventProfiles || page == kPageInrush || page == kPagePowerUnbalance) return faults;
  // The boxes that govern a chart of the panel.
  const bool lineCharts =
      page == kPageMotorAnalyzer ||
      (page == kPageHarmonics && view::MainWindowPort::UsesLineToLineChannels(view.measurement().config.Topol));
  // Gives the boxes that may show chart k. For k = 0 that is Canal1 and Canal12 on the Volts/Amps
  // page, but Canal12 alone on the Motor Analyzer page or on Harmonics with a line-to-line
  // topology. kPhaseBoxes is indexed by k, so kPanelCharts must not exceed its 8 names.
  auto governing = [&](int k) {
    std::vector<const char*> boxes;
    if (page == kPageMotorAnalyzer) {
      if (k < 3) boxes.push_back(kLineBoxes[k]);
      if (k == 3) boxes.push_back("Canal4");
      return boxes;
    }
    if (!(lineCharts && k < 3)) boxes.push_back(kPhaseBoxes[k]);
    if (k < 3 && (lineCharts || page == kPageVoltsAmps)) boxes.push_back(kLineBoxes[k]);
    return boxes;
  };
  // Holds the boxes of charts on show, ticked or not, for the reverse check after the loop. It
  // stores strings, so names are compared by their text and not by pointer.
  std::set<std::string> governs;
  for (int k = 0; k < kPanelCharts; ++k) {
    const bool exists = panel->exists[k] && panel->charts[k];
    bool ticked = false;
    for (const char* box : governing(k)) {
      // One ticked box is enough to account for a shown chart, so on Volts/Amps either Canal1 or
      // Canal12 will do for the first.
      ticked = ticked || main.Checked(box);
      if (exists && panel->shown[k]) governs.insert(box);
    }
    if (exists && panel->shown[k] && !ticked) faults.push_back(Name(page, k) + "shown while its box is unticked");
    if (exists && !panel->shown[k] && ticked) faults.push_back(Name(page, k) + "hidden while its box is ticked");
  }
  // The loop above starts from the charts and passes over slots without one. Starting from the
  // boxes finds those ticked for a chart that does not exist.
  for (const char* box : kPhaseBoxes)
    if (main.Checked(box) && !governs.count(box)) faults.push_back(at + box + " ticked over no shown chart of its own");
  for (const char* box : kLineBoxes)
    if (main.Checked(box) && !governs.count(box)) faults.push_back(at + box + " ticked over no shown chart of its own");
  return faults;
}

std::vector<std::string> PageFaults(shell::TVP& main, view::TVen& view) {
  std::vector<std::string> faults = ChartFaults(view);
  for (std::string& f : RadioFaults(view)) faults.push_back(std::move(f));
  for (std::string& f : ChannelBoxFaults(main, view)) faults.push_back(std::move(f));
  for (std::string& f : DrawnFaults(view)) faults.push_back(std::move(f));
  for (std::string& f : SeenFaults(view)) faults.push_back(std::move(f));
  return faults;
}

// Gives other sources the list that ChartFaults works from, so both mean the same charts by
// "shown".
std::vector<std::pair<int, TChart*>> ShownCharts(view::TVen& view) { return ShownChartsOf(view); }

void InstallProgramPages(shell::TVP& main) {
  shell::InstallSpreadsheetPage(&main);
  statpage::InstallStatisticsPage(view::InstalledPageServices());
}

void SavePicture(shell::TVP& main, const std::string& name) {
  // Lets waiting layout and paint events run first, so the picture shows the page's present state.
  QApplication::processEvents();
  main.grab().save(QString::fromStdString(PictureFolder() + "/" + name + ".png"));
}

}  // namespace ks::test
