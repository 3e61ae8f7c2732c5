// Faults a new user met page by page in the program, each caught here on the
// real main window with the demonstration files and the demonstration card.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "app/charts/graficos_panel.h"
#include "app/charts/panel_copy.h"
#include "app/shell/page_printer.h"
#include "app/view/energy_loss_services.h"
#include "app/view/main_window_port.h"
#include "app/view/tven_form.h"
#include "tests/shell/page_tour.h"
#include "tests/shell/page_tour_drawn.h"

namespace ks::test {
namespace {

using namespace ks::charts;

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += "\n  " + l;
  return all;
}

bool PageVisible(view::TVen& view, int page) { return view.Pages()->isTabVisible(page); }

// The Harmonics set-up unticked the line-to-line boxes with their handler
// attached, and `Canal12` addresses slot 0: after the Motor Analyzer (whose
// boxes are the line-to-line ones) the L1N, L2N and L3N charts went. The
// wave-event set-ups had the same pattern.
TEST(ViewPages, PagesReachedFromTheMotorAnalyzerKeepTheirPhaseCharts) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("demo.hxqo");
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(PageVisible(*v, kPageMotorAnalyzer));
  for (int page : {kPageHarmonics, kPageRMSEvent, kPageWaveEvent, kPageMotorAnalyzer}) {
    ASSERT_TRUE(PageVisible(*v, page)) << page;
    // The flags the page draws by, as the first visit leaves them.
    TourWindow::ShowPage(*v, page);
    const bool* flags = page == kPageRMSEvent    ? v->RmsEventChannels
                        : page == kPageWaveEvent ? v->WaveEventChannels
                                                 : v->Panel(page)->shown;
    std::vector<bool> before(flags, flags + kPanelCharts);
    TourWindow::ShowPage(*v, page == kPageMotorAnalyzer ? kPageHarmonics : kPageMotorAnalyzer);
    TourWindow::ShowPage(*v, page);
    EXPECT_EQ(std::vector<bool>(flags, flags + kPanelCharts), before) << "page " << page;
    EXPECT_EQ(Joined(ChannelBoxFaults(w.main(), *v)), "") << "page " << page;
    for (const std::string& f : ChartFaults(*v))
      EXPECT_EQ(f.find("no series"), std::string::npos) << f;  // the charts are drawn
  }
}

// No view button was ticked on a first visit, so the page drew its phase
// angles (three empty charts where Phase Angle is disabled).
TEST(ViewPages, HarmonicsPagesOpenOnTheTimeEvolution) {
  struct Case {
    const char* file;
    int page;
    const char* button;
  } cases[] = {
      {"demo.hxqo", kPageHarmonics, "ArmTimeEvol"},
      {"demo.hxqo", kPagePowerHarmonics, "ArmWTimeEvol"},
      {"monitor.hxqo", kPageHarmonics, "ArmTimeEvol"},
  };
  for (const Case& c : cases) {
    TourWindow w;
    view::TVen* v = w.OpenDemo(c.file);
    ASSERT_NE(v, nullptr) << c.file;
    ASSERT_TRUE(PageVisible(*v, c.page)) << c.file << " " << c.page;
    TourWindow::ShowPage(*v, c.page);
    EXPECT_TRUE(v->PageBoxChecked(c.button)) << c.file << " " << c.page;
    EXPECT_EQ(Joined(RadioFaults(*v)), "") << c.file;
  }
}

// monitor.hxqo's Harmonics page (three time charts) saved as SVG cut the
// last chart's time-axis labels in half, in rsvg as in a browser: the
// picture was 12 pixels shorter than its charts. Every chart's axis labels
// stand inside the saved picture.
TEST(ViewPages, RegressionTheHarmonicsSvgCutItsTimeLabelsInHalf) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("monitor.hxqo");
  ASSERT_NE(v, nullptr);
  TourWindow::ShowPage(*v, kPageHarmonics);
  const GraficosPanel& panel = *v->Panel(kPageHarmonics);
  QTemporaryDir dir;
  const QString path = dir.filePath("harmonics.svg");
  w.main().SavePictureDialog = [&path](const shell::FileDialogRequest&) { return path; };
  w.main().PopupSaveEMFClick();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString svg = QString::fromUtf8(file.readAll());
  const QRegularExpressionMatch size =
      QRegularExpression(
          QStringLiteral("<svg[^>]* height=\"([0-9.]+)(mm|px)?\"[^>]* viewBox=\"0 0 ([0-9]+) ([0-9]+)\""))
          .match(svg);
  ASSERT_TRUE(size.hasMatch()) << svg.left(400).toStdString();
  const int height = size.captured(4).toInt();
  const charts::PanelCopyLayout layout = charts::LayoutPanelCopy(panel);
  ASSERT_GE(layout.charts.size(), 3u);
  int labels = 0;
  for (const auto& p : layout.charts) {
    const TChart* chart = panel.charts[p.index];
    for (const AxisLabel& l : AxisLabels(chart->BottomAxis())) {
      ++labels;
      EXPECT_LE(p.y + l.Box.Bottom, height)
          << "chart " << p.index << " label \"" << l.Text << "\" ends at " << p.y + l.Box.Bottom << " of " << height;
    }
  }
  EXPECT_GT(labels, 0);
  if (!QStandardPaths::findExecutable("rsvg-convert").isEmpty())
    QProcess::execute("rsvg-convert",
                      {path, "-o", QString::fromStdString(test::PictureFolder()) + "/view_pages_harmonics_svg.png"});
}

// An empty time chart showed day zero (29/12-31/12) on its time axis.
TEST(ViewPages, TimeChartsShowTheViewsWindowWithOrWithoutPoints) {
  struct Case {
    const char* file;
    int page;
  } cases[] = {{"demo.hxqo", kPagePowerHarmonics}, {"monitor.hxqo", kPageHarmonics}};
  for (const Case& c : cases) {
    TourWindow w;
    view::TVen* v = w.OpenDemo(c.file);
    ASSERT_NE(v, nullptr);
    TourWindow::ShowPage(*v, c.page);
    const GraficosPanel& panel = *v->Panel(c.page);
    for (int i = 0; i < kPanelCharts; ++i) {
      if (!panel.exists[i] || !panel.shown[i] || !panel.charts[i]) continue;
      const TChartAxis& bottom = panel.charts[i]->BottomAxis();
      EXPECT_GE(bottom.Min(), v->WindowStart - 1e-9) << c.file << " chart " << i;
      EXPECT_LE(bottom.Max(), v->WindowEnd + 1e-9) << c.file << " chart " << i;
    }
  }
}

// The time evolution's lines were built from the order flags read before
// the automatic tick: the first chart (L1N) of the visit had no line.
TEST(ViewPages, PowerHarmonicsFirstChartHasItsLineWhateverThePageBefore) {
  for (int before : {kPageHarmonics, kPageSummary, kPageMainsSignaling}) {
    TourWindow w;
    view::TVen* v = w.OpenDemo("demo.hxqo");
    ASSERT_NE(v, nullptr);
    if (!PageVisible(*v, before)) continue;
    TourWindow::ShowPage(*v, before);
    TourWindow::ShowPage(*v, kPagePowerHarmonics);
    const TChart* first = v->Panel(kPagePowerHarmonics)->charts[0];
    ASSERT_NE(first, nullptr);
    int points = 0;
    for (int s = 0; s < first->SeriesCount(); ++s) points += first->Series(s)->Count();
    EXPECT_GT(points, 0) << "after page " << before;
  }
}

// A view brought to the front after a view of the other wiring kept that
// wiring's channel boxes (a delta logger of a card, then the wye
// demonstration: L12, L23 and L31 ticked over the L1N charts).
TEST(ViewPages, AViewInFrontAfterOneOfTheOtherWiringShowsItsOwnBoxes) {
  TourWindow w("trend");
  view::TVen* wye = w.OpenDemo("demo.hxqo");
  ASSERT_NE(wye, nullptr);
  view::TVen* delta = nullptr;
  for (size_t store = 0; store < w.StoreCount() && !delta; ++store) {
    view::TVen* v = w.DownloadStore(store);
    if (v && v->measurement().config.Topol != wye->measurement().config.Topol) delta = v;
  }
  ASSERT_NE(delta, nullptr) << "the card holds no store of another wiring";
  for (int page : VisiblePages(*wye)) {
    if (!PageVisible(*delta, page)) continue;
    w.Activate(*delta);
    TourWindow::ShowPage(*delta, page);
    w.Activate(*wye);
    TourWindow::ShowPage(*wye, page);
    EXPECT_EQ(Joined(ChannelBoxFaults(w.main(), *wye)), "") << "wye after delta, page " << page;
    w.Activate(*delta);
    EXPECT_EQ(Joined(ChannelBoxFaults(w.main(), *delta)), "") << "delta after wye, page " << page;
  }
}

// The wave event's scroll bar moved the bottom axis' range and nothing
// repainted.
TEST(ViewPages, WaveEventScrollBarRepaintsTheChart) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("demo.hxqo");
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(PageVisible(*v, kPageWaveEvent));
  TourWindow::ShowPage(*v, kPageWaveEvent);
  TChart* chart = v->Panel(kPageWaveEvent)->charts[0];
  ASSERT_NE(chart, nullptr);
  auto* bar = v->ControlAs<QScrollBar>("ScrollBarPowerWave");
  ASSERT_TRUE(bar->isVisible());
  const double from = chart->BottomAxis().Min();
  const int repaints = chart->RepaintCount();
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_GT(chart->BottomAxis().Min(), from);
  EXPECT_GT(chart->RepaintCount(), repaints);
  SavePicture(w.main(), "view_pages_wave_event");
}

// Every bottom label of an event shorter than a second read the same second.
TEST(ViewPages, RmsEventLabelsOfAShortEventAreDistinct) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("demo.hxqo");
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(PageVisible(*v, kPageRMSEvent));
  TourWindow::ShowPage(*v, kPageRMSEvent);
  EXPECT_EQ(Joined(ChartFaults(*v)), "");
  const TChart* first = nullptr;
  for (const TChart* c : v->Panel(kPageRMSEvent)->charts)
    if (c && !first) first = c;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->BottomAxis().DateTimeFormat, "hh:mm:ss zzz");
  SavePicture(w.main(), "view_pages_rms_event");
}

// RMS Event No. 1 of demo.hxqo as it opens: the last label of its time axis,
// "07:24:00 700", ended on the chart's right edge, its last digit under the
// chart's frame. The event pages' labels keep clear of the frame (the tour
// holds every page to it).
TEST(ViewPages, RegressionTheLastTimeLabelRanUnderTheChartsFrame) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("demo.hxqo");
  ASSERT_NE(v, nullptr);
  for (int page : {kPageRMSEvent, kPageWaveEvent, kPageEventProfiles}) {
    ASSERT_TRUE(PageVisible(*v, page)) << page;
    TourWindow::ShowPage(*v, page);
    EXPECT_EQ(Joined(AxisLabelFaults(*v)), "") << page;
  }
}

// waveform.hxqo opened first showed every channel box unticked while every
// trace was drawn: the page's steps set no boxes.
TEST(ViewPages, WaveformAsTheStartFileTicksTheBoxesOfItsTraces) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("waveform.hxqo");
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(PageVisible(*v, kPageWaveform));
  TourWindow::ShowPage(*v, kPageWaveform);
  EXPECT_EQ(Joined(ChannelBoxFaults(w.main(), *v)), "");
  int ticked = 0;
  for (int c = 0; c < 8; ++c) ticked += w.main().Checked(std::string("Canal") + char('1' + c));
  EXPECT_GT(ticked, 0);
}

// waveform.hxqo's Waveform page showed samples 0..300, 2.3 of the record's
// five cycles, and its chart menu's Zoom out stayed greyed: the other cycles
// could not be reached. Zoom out widens the window until every sample shows;
// Restore zoom gives the first window back with Zoom out on again.
TEST(ViewPages, RegressionWaveformPageZoomOutStayedGreyedOverFiveCycles) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("waveform.hxqo");
  ASSERT_NE(v, nullptr);
  TourWindow::ShowPage(*v, kPageWaveform);
  const TChart* chart = v->Panel(kPageWaveform)->charts[0];
  ASSERT_NE(chart, nullptr);
  ASSERT_GT(chart->SeriesCount(), 0);
  const int samples = v->measurement().records.CountOfType(code::Waveform);
  ASSERT_GT(samples, 300);
  EXPECT_LT(chart->Series(0)->Count(), samples);
  QAction* zoomOut = w.main().PopupZoomOut;
  for (int step = 0; step < 8 && chart->Series(0)->Count() < samples; ++step) {
    ASSERT_TRUE(zoomOut->isEnabled()) << "after " << step << " zoom outs, " << chart->Series(0)->Count() << " of "
                                      << samples << " samples shown";
    zoomOut->trigger();
  }
  EXPECT_EQ(chart->Series(0)->Count(), samples);
  EXPECT_FALSE(zoomOut->isEnabled());
  EXPECT_GE(chart->BottomAxis().Max(), samples - 1);
  ASSERT_TRUE(w.main().PopupRestoreZoom->isEnabled());
  w.main().PopupRestoreZoom->trigger();
  EXPECT_LT(chart->Series(0)->Count(), samples);
  EXPECT_TRUE(zoomOut->isEnabled());
}

// The wave event's time axis showed no label at any scroll position (its
// 23 ms increment was widened to the value pattern's 0.001, a day's
// thousandth), and its page opened on the channels of the store's last
// event: the demonstration's first dip, on L3, showed L2's traces.
TEST(ViewPages, WaveEventLabelsItsTimesAndOpensOnTheEventsPhase) {
  struct Case {
    const char* file;  // or a card store of that title
    const char* phase;
  } cases[] = {{"demo.hxqo", "L3"}, {"Events 50 Hz", nullptr}};
  for (const Case& c : cases) {
    TourWindow w;
    view::TVen* v = nullptr;
    if (std::string(c.file).find(".hxqo") != std::string::npos) {
      v = w.OpenDemo(c.file);
    } else {
      for (size_t i = 0; i < w.StoreCount() && !v; ++i)
        if (w.StoreName(i).find(c.file) != std::string::npos) v = w.DownloadStore(i);
    }
    ASSERT_NE(v, nullptr) << c.file;
    ASSERT_TRUE(PageVisible(*v, kPageWaveEvent)) << c.file;
    TourWindow::ShowPage(*v, kPageWaveEvent);
    EXPECT_EQ(Joined(AxisLabelFaults(*v)), "") << c.file;
    const TChart* chart = v->Panel(kPageWaveEvent)->charts[0];
    ASSERT_NE(chart, nullptr);
    EXPECT_GE(AxisLabels(chart->BottomAxis()).size(), 2u) << c.file;
    auto* bar = v->ControlAs<QScrollBar>("ScrollBarPowerWave");
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_GE(AxisLabels(chart->BottomAxis()).size(), 2u) << c.file << " scrolled";
    if (!c.phase) continue;
    // The first event's phase is drawn and named.
    EXPECT_NE(chart->Title.Text.find(std::string(" --- ") + c.phase), std::string::npos) << chart->Title.Text;
    for (int i = 0; i < chart->SeriesCount(); ++i)
      EXPECT_EQ(chart->Series(i)->Title.rfind(c.phase, 0), 0u) << chart->Series(i)->Title;
    EXPECT_GT(chart->SeriesCount(), 0);
  }
}

// Events after the first were drawn on the first event's phase: the
// demonstration's "RMS Event No. 2", a dip on L2, showed L3N and L3(A)
// without a dip, and its Wave Event page, titled "--- L2N", drew L3N.
TEST(ViewPages, EventsAfterTheFirstAreDrawnOnTheirOwnPhase) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("demo.hxqo");
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(PageVisible(*v, kPageRMSEvent) && PageVisible(*v, kPageWaveEvent));
  const size_t events = v->EventoVessorList.size();
  ASSERT_GE(events, 2u);
  std::set<unsigned> phases;
  // Stepped with the main window's "next event" on one page, looked at on
  // both (the two pages share the event).
  for (int stepOn : {kPageRMSEvent, kPageWaveEvent}) {
    TourWindow::ShowPage(*v, stepOn);
    w.main().BotonPrimerEvento->click();
    for (size_t e = 0; e < events; ++e) {
      if (e > 0) w.main().BotonEventoSiguiente->click();
      QApplication::processEvents();
      ASSERT_EQ(v->CurrentWaveEvent, static_cast<int>(e));
      const auto* record = static_cast<const EventoVessor*>(v->measurement().records.ItemAt(v->EventoVessorList[e]));
      const unsigned phase = (record->eventWord >> 6) & 3u;
      phases.insert(phase);
      const std::string at = "event " + std::to_string(e + 1) + " stepped on page " + std::to_string(stepOn);
      for (int page : {kPageRMSEvent, kPageWaveEvent}) {
        if (page != stepOn) TourWindow::ShowPage(*v, page);
        EXPECT_EQ(Joined(ChannelBoxFaults(w.main(), *v)), "") << at;
        std::vector<int> drawn;
        for (const auto& [place, chart] : ShownCharts(*v)) drawn.push_back(place);
        if (page == kPageRMSEvent) {
          // Its voltage and current, and the voltage dips.
          EXPECT_EQ(drawn, (std::vector<int>{static_cast<int>(phase), static_cast<int>(phase) + 4})) << at;
          const TChart* voltage = v->Panel(page)->charts[phase];
          ASSERT_NE(voltage, nullptr) << at;
          double lowest = 1e9;
          for (int i = 0; i < voltage->SeriesCount(); ++i)
            if (voltage->Series(i)->Active && voltage->Series(i)->Count() > 0)
              lowest = std::min(lowest, voltage->Series(i)->MinYValue());
          EXPECT_LT(lowest, 0.8 * 230.0) << at << ": no dip on " << voltage->LeftAxis().Title.Caption;
        } else {
          // Titled and drawn on the same phase.
          const TChart* chart = v->Panel(page)->charts[0];
          ASSERT_NE(chart, nullptr) << at;
          const size_t named = chart->Title.Text.rfind(" --- ");
          ASSERT_NE(named, std::string::npos) << chart->Title.Text;
          const std::string phaseName = chart->Title.Text.substr(named + 5, 2);
          ASSERT_GT(chart->SeriesCount(), 0) << at;
          for (int i = 0; i < chart->SeriesCount(); ++i)
            EXPECT_EQ(chart->Series(i)->Title.rfind(phaseName, 0), 0u)
                << at << ": \"" << chart->Series(i)->Title << "\" under \"" << chart->Title.Text << "\"";
        }
        if (page != stepOn) TourWindow::ShowPage(*v, stepOn);
      }
    }
  }
  EXPECT_GE(phases.size(), 2u) << "the demonstration's events are on one phase";
  // A box unticked on one event leaves the next event its own charts.
  TourWindow::ShowPage(*v, kPageRMSEvent);
  w.main().BotonPrimerEvento->click();
  w.main().Canal7->click();  // L3(A) of the first event, a dip on L3
  QApplication::processEvents();
  ASSERT_FALSE(w.main().Canal7->isChecked());
  w.main().BotonEventoSiguiente->click();
  QApplication::processEvents();
  std::vector<int> drawn;
  for (const auto& [place, chart] : ShownCharts(*v)) drawn.push_back(place);
  EXPECT_EQ(drawn, (std::vector<int>{1, 5})) << "the second event, a dip on L2";
}

// The interruption's length, "1m:34s", was drawn over the NG traces of the
// Voltage and Current page and over the Total charts of the Power and
// Energy Losses pages; a swell's level at the top of a small chart was
// pushed down over the traces.
TEST(ViewPages, MarkLabelsKeepClearOfTheTraces) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("demo.hxqo");
  ASSERT_NE(v, nullptr);
  for (bool maximised : {false, true}) {
    if (maximised) v->parentWidget()->showMaximized();
    QApplication::processEvents();
    for (int page : {kPageVoltsAmps, kPagePower, kPageEnergyLosses}) {
      ASSERT_TRUE(PageVisible(*v, page)) << page;
      TourWindow::ShowPage(*v, page);
      EXPECT_EQ(Joined(MarkLabelFaults(*v)), "") << (maximised ? "maximised" : "at its own size");
    }
  }
}

// The main window's channel boxes are shared by every page and view, and a
// page took them as the page before left them: demo (restored), Motor
// Analyzer, Summary, Spreadsheet, Voltage and Current showed L1N-L3N
// unticked and L12, L23, L31 ticked over the L1N-L3N charts; after a Motor
// Analyzer every later file's Voltage and Current drew line-to-line charts.
TEST(ViewPages, ChannelBoxesShowWhatThePageDrawsWhateverCameBefore) {
  TourWindow w;
  InstallProgramPages(w.main());
  view::TVen* demo = w.OpenDemo("demo.hxqo");
  ASSERT_NE(demo, nullptr);
  demo->parentWidget()->showNormal();
  QApplication::processEvents();
  // The voltage charts draw phase-to-neutral values, as their boxes say.
  auto phaseCharts = [&](view::TVen& v) {
    std::string wrong;
    for (const auto& [place, chart] : ShownCharts(v))
      if (place < 3 && chart->LeftAxis().Title.Caption.rfind("L" + std::to_string(place + 1) + "N", 0) != 0)
        wrong += " chart " + std::to_string(place) + " \"" + chart->LeftAxis().Title.Caption + "\"";
    return wrong;
  };
  for (int page : VisiblePages(*demo)) {
    if (page == kPageMotorAnalyzer) continue;
    for (const std::vector<int>& before :
         {std::vector<int>{kPageMotorAnalyzer}, {kPageMotorAnalyzer, kPageSummary, kPageSpreadsheet}}) {
      for (int p : before) TourWindow::ShowPage(*demo, p);
      TourWindow::ShowPage(*demo, page);
      EXPECT_EQ(Joined(ChannelBoxFaults(w.main(), *demo)), "") << "page " << page << " after " << before.size();
      if (page == kPageVoltsAmps) {
        EXPECT_EQ(phaseCharts(*demo), "") << "after " << before.size();
      }
    }
  }
  // Other files after the Motor Analyzer of the demonstration.
  TourWindow::ShowPage(*demo, kPageMotorAnalyzer);
  for (const char* file : {"monitor.hxqo", "inrush.hxqo", "demo.hxqo"}) {
    view::TVen* v = w.OpenDemo(file);
    ASSERT_NE(v, nullptr) << file;
    TourWindow::ShowPage(*v, kPageVoltsAmps);
    EXPECT_EQ(Joined(ChannelBoxFaults(w.main(), *v)), "") << file;
    EXPECT_EQ(phaseCharts(*v), "") << file;
    TourWindow::ShowPage(*v, kPageSummary);
  }
  for (size_t store = 0; store < w.StoreCount(); ++store) {
    w.Activate(*demo);
    TourWindow::ShowPage(*demo, kPageMotorAnalyzer);
    view::TVen* v = w.DownloadStore(store);
    ASSERT_NE(v, nullptr) << w.StoreName(store);
    if (!PageVisible(*v, kPageVoltsAmps)) continue;
    TourWindow::ShowPage(*v, kPageVoltsAmps);
    EXPECT_EQ(Joined(ChannelBoxFaults(w.main(), *v)), "") << w.StoreName(store);
  }
}

// "L1N ( kW)", "Total ( W, VA, VA, VA, W)", "L1N ( kWh)", "Total ( -)" on the
// Power, Power Unbalance, Energy, Energy Losses and Motor Analyzer pages, on
// screen and in print, where the other pages wrote "L1N (V)"; "Frequency(Hz)"
// and "V mod(V)" beside them. Every page of every demonstration file, as it
// opens and with every box of its toolbar ticked, writes each unit of its axis
// titles in the one form (the page tour and the printed report hold their
// first look and their prints to it too).
TEST(ViewPages, RegressionPowerAndEnergyAxisTitlesHadABlankInsideTheirUnits) {
  TourWindow w;
  InstallProgramPages(w.main());
  int titled = 0;
  for (const std::string& file : DemoFiles()) {
    view::TVen* v = w.OpenDemo(file);
    ASSERT_NE(v, nullptr) << file;
    for (int page : VisiblePages(*v)) {
      TourWindow::ShowPage(*v, page);
      EXPECT_EQ(Joined(AxisTitleFaults(*v)), "") << file << " as it opens";
      for (QCheckBox* box : v->Sheet(page)->findChildren<QCheckBox*>()) {
        if (!box->isVisibleTo(v->Sheet(page)) || !box->isEnabled() || box->isChecked()) continue;
        v->TickPageBox(box->objectName().toStdString(), true);
        QApplication::processEvents();
      }
      EXPECT_EQ(Joined(AxisTitleFaults(*v)), "") << file << " with every box ticked";
      for (const auto& [place, chart] : ShownCharts(*v))
        titled += chart->LeftAxis().Title.Caption.find('(') != std::string::npos;
    }
  }
  EXPECT_GT(titled, 0);
}

// The angle axes read "L1N (\u00BA)", "L1 - A (\u00BA)": the ordinal sign,
// where the field writes the degree sign "\u00B0". Each page of a
// demonstration file that draws an angle titles it in degrees; the title
// check refuses the ordinal sign, and a blank inside a unit ("k W"), which it
// passed.
TEST(ViewPages, RegressionAnglesWereWrittenWithTheOrdinalSign) {
  const struct {
    const char* title;
    bool fault;
  } titles[] = {
      {"L1N (kW)", false},        {"L1N (\u00B0)", false},  {"Total (W, var)", false},
      {"Total (k W)", true},      {"L1N (\u00BA)", true},   {"Total (W, k var)", true},
      {"L1 - A (\u00B0)", false}, {"Total (-, kVA)", true}, {"L1N Crest Factor (-), V mod (V)", false},
  };
  for (const auto& t : titles) EXPECT_EQ(!AxisTitleFault(t.title).empty(), t.fault) << t.title;

  TourWindow w;
  const struct {
    int page;
    const char* control;  // the angle's box or view
  } angles[] = {{kPagePowerUnbalance, "CheckActUnbAngle"},
                {kPageHarmonics, "ArmPhaseAngle"},
                {kPagePowerHarmonics, "ArmWPhaseAngle"}};
  std::map<std::string, int> seen;
  for (const std::string& file : DemoFiles()) {
    view::TVen* v = w.OpenDemo(file);
    ASSERT_NE(v, nullptr) << file;
    for (const auto& a : angles) {
      if (!PageVisible(*v, a.page)) continue;
      TourWindow::ShowPage(*v, a.page);
      QWidget* control = v->Control(a.control);
      if (!control || !control->isVisibleTo(v->Sheet(a.page)) || !control->isEnabled()) continue;
      v->TickPageBox(a.control, true);
      QApplication::processEvents();
      const std::string what = file + " " + a.control;
      EXPECT_EQ(Joined(AxisTitleFaults(*v)), "") << what;
      for (const auto& [place, chart] : ShownCharts(*v))
        for (const TChartAxis* axis : {&chart->LeftAxis(), &chart->RightAxis()})
          if (axis->Visible && axis->Title.Caption.find("\u00B0)") != std::string::npos) ++seen[a.control];
    }
  }
  for (const auto& a : angles) EXPECT_GT(seen[a.control], 0) << a.control << ": no angle axis in degrees drawn";
}

// demo.hxqo's Power Harmonics titled its axes "%H1 L1N (W)", a percent of
// the fundamental and watts in one title; its fourth chart, "NG", was an
// empty 0-1 frame (harmonic power is recorded by phase only), and the page
// showed the voltage channel boxes "L1N(V)".."LNG(V)", which stayed over
// Power Unbalance's one Total chart after it. The charts read a percent of
// the phase's or the total's power, the total's chart shows while its THD
// is ticked, and the boxes name the power's channels.
TEST(ViewPages, RegressionPowerHarmonicsTitledAPercentInWattsOverAnEmptyNeutral) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("demo.hxqo");
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(PageVisible(*v, kPagePowerHarmonics));
  TourWindow::ShowPage(*v, kPagePowerHarmonics);
  GraficosPanel* panel = v->Panel(kPagePowerHarmonics);
  ASSERT_TRUE(panel->exists[3]);  // the THD and K-factor of the total
  const view::MainWindowPort& port = w.main();
  struct Case {
    const char* view;
    bool thd;    // ticked
    bool total;  // the total's chart shown
    const char* title3;
  } cases[] = {
      {"ArmWTimeEvol", false, false, ""},
      {"ArmWTimeEvol", true, true, "%H1 Total (%)"},
      {"ArmWHistogram", true, true, "%H1 Total (%)"},
      {"ArmWHistogram", false, false, ""},
  };
  for (const Case& c : cases) {
    v->TickPageBox(c.view, true);
    v->TickPageBox("ArmWTHD", c.thd);
    QApplication::processEvents();
    const std::string what = std::string(c.view) + (c.thd ? " with THD" : "");
    EXPECT_EQ(Joined(ChartFaults(*v)), "") << what;
    EXPECT_EQ(Joined(AxisTitleFaults(*v)), "") << what;
    std::set<int> shown;
    for (const auto& [place, chart] : ShownCharts(*v)) {
      shown.insert(place);
      const std::string& title = chart->LeftAxis().Title.Caption;
      EXPECT_EQ(title.substr(title.size() - 3), "(%)") << what << " chart " << place << ": " << title;
    }
    EXPECT_EQ(shown, (c.total ? std::set<int>{0, 1, 2, 3} : std::set<int>{0, 1, 2})) << what;
    if (c.total) {
      EXPECT_EQ(panel->charts[3]->LeftAxis().Title.Caption, c.title3) << what;
    }
    EXPECT_EQ(port.Caption("Canal1"), "L1N(W)") << what;
    EXPECT_EQ(port.Caption("Canal4"), "Total") << what;
    EXPECT_EQ(port.Enabled("Canal4"), c.total) << what;
  }
  SavePicture(w.main(), "view_pages_power_harmonics");

  TourWindow::ShowPage(*v, kPagePowerUnbalance);
  EXPECT_FALSE(port.Visible("ChannelsToolbar"));
  EXPECT_TRUE(port.Visible("GraphControlToolbar"));
  EXPECT_EQ(Joined(PageFaults(w.main(), *v)), "");
}

// demo.hxqo's Motor Analyzer drew its "Max Derated Power" (38.5-41) on the
// Total chart's right axis titled "Total (-)", as a factor beside the
// derating factors, while the mechanical power (10-35) read kW on the left
// and the motor's rating is 37 kW. The derated power is a power: on the left
// axis with the mechanical power, in its kW, below the rating times the
// service factor, and the right axis stays for the factors.
TEST(ViewPages, RegressionTheMaxDeratedPowerWasDrawnAsAUnitlessFactor) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("demo.hxqo");
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(PageVisible(*v, kPageMotorAnalyzer));
  TourWindow::ShowPage(*v, kPageMotorAnalyzer);
  const MotorRatings& m = v->MeasurementConfig().motorRatings;
  ASSERT_EQ(m.mechanicalPowerUnit, 0.0f);
  const double ceiling = m.ratedPowerKW * m.ratedServiceFactor / 1000.0;  // kW (the rating is kept in W)
  ASSERT_GT(ceiling, 1.0);
  struct Case {
    bool totalDerating;  // ticked beside the power
    const char* right;   // the Total chart's right axis, "" unused
  } cases[] = {{false, ""}, {true, "Total (-)"}};
  for (const Case& c : cases) {
    v->TickPageBox("RB_Power", true);
    v->TickPageBox("CHB_Overload", true);
    v->TickPageBox("CHB_NemaTDF", c.totalDerating);
    QApplication::processEvents();
    const std::string what = c.totalDerating ? "with Total Derating" : "power alone";
    TChart* total = v->Panel(kPageMotorAnalyzer)->charts[3];
    ASSERT_NE(total, nullptr);
    const ChartSeries* derated = nullptr;
    for (int i = 0; i < total->SeriesCount(); ++i)
      if (total->Series(i)->Title.find("Max Derated Power") == 0) derated = total->Series(i);
    ASSERT_NE(derated, nullptr) << what;
    ASSERT_GT(derated->Count(), 0) << what;
    EXPECT_EQ(derated->VertAxis, aLeftAxis) << what;
    EXPECT_EQ(total->LeftAxis().Title.Caption, "Total (kW)") << what;
    EXPECT_GT(derated->MinYValue(), 0.5 * ceiling) << what;
    EXPECT_LE(derated->MaxYValue(), ceiling * 1.0001) << what;
    EXPECT_EQ(total->RightAxis().Visible ? total->RightAxis().Title.Caption : std::string(), c.right) << what;
    EXPECT_EQ(Joined(AxisTitleFaults(*v)), "") << what;
    EXPECT_EQ(Joined(ChartFaults(*v)), "") << what;
  }
  v->TickPageBox("CHB_NemaTDF", false);
  QApplication::processEvents();
  SavePicture(w.main(), "view_pages_motor_derated");
}

// demo.hxqo's Motor Analyzer read a Max Derated Power of about 40 kW against
// the motor's rated 37.0 kW (the rating times its service factor 1.15 times
// the derating): a derating never lifts a motor above its rating. The line
// lies at or below the rating and its legend says the service factor it is
// drawn at.
TEST(ViewPages, RegressionTheMaxDeratedPowerLayAboveTheMotorsRating) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("demo.hxqo");
  ASSERT_NE(v, nullptr);
  TourWindow::ShowPage(*v, kPageMotorAnalyzer);
  const MotorRatings& m = v->MeasurementConfig().motorRatings;
  ASSERT_GT(m.ratedServiceFactor, 1.0f);
  const double rating = m.ratedPowerKW / 1000.0;  // kW (the rating is kept in W)
  v->TickPageBox("RB_Power", true);
  v->TickPageBox("CHB_Overload", true);
  QApplication::processEvents();
  TChart* total = v->Panel(kPageMotorAnalyzer)->charts[3];
  ASSERT_NE(total, nullptr);
  const ChartSeries* derated = nullptr;
  for (int i = 0; i < total->SeriesCount(); ++i)
    if (total->Series(i)->Title.find("Max Derated Power") == 0) derated = total->Series(i);
  ASSERT_NE(derated, nullptr);
  ASSERT_GT(derated->Count(), 0);
  EXPECT_LE(derated->MaxYValue(), rating * 1.0001) << "the rating is " << rating << " kW";
  EXPECT_EQ(derated->Title, "Max Derated Power (service factor 1.0) Min");
  SavePicture(w.main(), "view_pages_motor_derated_rating");
}

// demo.hxqo's Energy Losses titled its axis "Total (kW)" over the six loss
// components it draws: the phase's name read as that of one of them, "Loss
// Load Total". The axis names the quantity chosen, of which they are parts.
TEST(ViewPages, RegressionTheLossComponentsWereTitledTotal) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("demo.hxqo");
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(PageVisible(*v, kPageEnergyLosses));
  TourWindow::ShowPage(*v, kPageEnergyLosses);
  auto* families = v->ControlAs<QComboBox>("CBEnergyLosses");
  ASSERT_NE(families, nullptr);
  ASSERT_GE(families->findText("Power Loss"), 0);
  // Each family the file holds, the power loss last as it opens.
  std::vector<int> order;
  for (int i = 0; i < families->count(); ++i)
    if (families->itemText(i) != "Power Loss") order.push_back(i);
  order.push_back(families->findText("Power Loss"));
  for (int i : order) {
    const std::string choice = families->itemText(i).toStdString();
    families->setCurrentIndex(i);
    view::CBEnergyLossesSelect(*v);
    QApplication::processEvents();
    TChart* chart = v->Panel(kPageEnergyLosses)->charts[3];
    ASSERT_NE(chart, nullptr);
    ASSERT_GT(chart->SeriesCount(), 1) << choice;
    const std::string title = chart->LeftAxis().Title.Caption;
    EXPECT_EQ(title.rfind(choice + " (", 0), 0u) << title;
    EXPECT_EQ(Joined(AxisTitleFaults(*v)), "") << choice;
  }
  EXPECT_EQ(v->Panel(kPageEnergyLosses)->charts[3]->LeftAxis().Title.Caption, "Power Loss (kW)");
  SavePicture(w.main(), "view_pages_energy_losses");
}

// With View > Legend unticked, as the program starts, a chart that overlays
// quantities told the user nothing of which line was which: Frequency /
// Unbalance's frequency and unbalance on two axes, its current and voltage
// components in the same red, black and green; Power Unbalance with its
// angle ticked, six traces in three colours; the Motor Analyzer's mechanical
// power beside its derated maximum, both red; the Power page's power beside
// its Cos Phi in the same colours; Waveform and Wave Event,
// voltages and currents phase by phase; Dips and Swells' two tolerance
// curves. Print drew their legends. Each now shows its legend on screen,
// naming each trace, and the traces of a chart differ in colour or, a wave
// chart's current beside its phase's voltage, in the width of their lines
// (which the legend's symbols show). The charts stacked over one with a
// legend keep its room: their plots still end at one x.
TEST(ViewPages, RegressionChartsThatOverlayQuantitiesShowedNoLegend) {
  TourWindow w;
  const struct {
    const char* file;
    int page;
    const char* tick;   // a box ticked first, or nullptr
    const char* fixed;  // the page's fixed chart, or nullptr for its panel's
    int slot;           // the panel's chart
  } cases[] = {
      {"demo.hxqo", kPageFreqUnbal, nullptr, nullptr, 0},
      {"demo.hxqo", kPageFreqUnbal, nullptr, nullptr, 1},
      {"demo.hxqo", kPagePowerUnbalance, "CheckActUnbAngle", nullptr, 3},
      {"demo.hxqo", kPageMotorAnalyzer, "CHB_Overload", nullptr, 3},
      {"demo.hxqo", kPagePower, "CheckCosPhi", nullptr, 0},
      {"demo.hxqo", kPageWaveEvent, nullptr, nullptr, 0},
      {"waveform.hxqo", kPageWaveform, nullptr, nullptr, 0},
      {"demo.hxqo", kPageDipsSwells, nullptr, "GrDipsSwells", 0},
  };
  std::map<std::string, view::TVen*> open;
  for (const auto& c : cases) {
    if (!open[c.file]) open[c.file] = w.OpenDemo(c.file);
    view::TVen* v = open[c.file];
    ASSERT_NE(v, nullptr) << c.file;
    ASSERT_FALSE(w.main().ViewLegend->isChecked());
    ASSERT_TRUE(PageVisible(*v, c.page)) << c.file << " " << c.page;
    w.Activate(*v);
    TourWindow::ShowPage(*v, c.page);
    if (c.tick) v->TickPageBox(c.tick, true);
    QApplication::processEvents();
    const std::string what = std::string(c.file) + " page " + std::to_string(c.page) + " chart " +
                             (c.fixed ? std::string(c.fixed) : std::to_string(c.slot));
    TChart* chart = c.fixed ? v->FixedChart(c.fixed) : v->Panel(c.page)->charts[c.slot];
    ASSERT_NE(chart, nullptr) << what;
    EXPECT_TRUE(chart->Legend.Visible) << what;
    const std::vector<ChartLegend::Item> items = chart->Legend.Items(*chart);
    EXPECT_GE(items.size(), 2u) << what;
    std::set<std::tuple<TColor, int, int>> looks;  // colour, line width and pattern
    for (const ChartLegend::Item& item : items) {
      EXPECT_FALSE(item.Text.empty()) << what;
      const ChartPen& pen = chart->Series(item.SeriesIndex)->Pen;
      EXPECT_TRUE(looks.insert({item.Color, pen.Width, static_cast<int>(pen.Style)}).second)
          << what << ": " << item.Text << " looks as another";
    }
    EXPECT_EQ(Joined(PlotEdgeFaults(*v)), "") << what;
    SavePicture(w.main(), "view_pages_legend_" + std::to_string(c.page));
  }
}

// Frequency / Unbalance drew the current's positive sequence in blue where
// the colour preferences, and their dialog, give it black: a trace sharing
// its colour with one drawn before it was given another colour, so the
// dialog no longer showed what was drawn. Each trace is drawn in its
// preferences' colour; one sharing a colour is drawn dashed, as its legend
// symbol shows.
TEST(ViewPages, RegressionTheColourDialogShowedAnotherColourThanTheChartDrew) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("demo.hxqo");
  ASSERT_NE(v, nullptr);
  w.Activate(*v);
  TourWindow::ShowPage(*v, kPageFreqUnbal);
  QApplication::processEvents();
  const GraficosPanel* panel = v->Panel(kPageFreqUnbal);
  ASSERT_NE(panel, nullptr);
  TChart* chart = panel->charts[1];
  ASSERT_NE(chart, nullptr);
  const struct {
    const char* title;
    int entry;  // the quantity's colours: maximum, average, minimum
    const char* stem;
  } cases[] = {
      {"Vpos Max", 18, "ColorSequenceVpos0"}, {"Vpos Avg", 19, "ColorSequenceVpos1"},
      {"Vpos Min", 20, "ColorSequenceVpos2"}, {"Apos Max", 27, "ColorSequenceApos0"},
      {"Apos Avg", 28, "ColorSequenceApos1"}, {"Apos Min", 29, "ColorSequenceApos2"},
  };
  for (const auto& c : cases) {
    const ChartSeries* s = nullptr;
    for (int i = 0; i < chart->SeriesCount(); ++i)
      if (chart->Series(i)->Title == c.title) s = chart->Series(i);
    ASSERT_NE(s, nullptr) << c.title;
    EXPECT_EQ(static_cast<uint32_t>(s->SeriesColor), w.main().TraceColor(c.stem)) << c.title;
    EXPECT_EQ(s->SeriesColor, panel->colours[c.entry]) << c.title;
  }
  SavePicture(w.main(), "view_pages_freq_unbal_colours");
}

// monitor.hxqo's value axes labelled one scale in several number forms:
// Frequency "50.05 / 50.025 / 50 / 49.975", Unbalance "1 / 0.9 / 0.8", the
// signalling voltages "0.11 / 0.105 / 0.1". Every label of an axis has as
// many decimals as its step needs.
TEST(ViewPages, RegressionAnAxisLabelledItsScaleInSeveralNumberForms) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("monitor.hxqo");
  ASSERT_NE(v, nullptr);
  w.Activate(*v);
  int axes = 0;
  for (int page : {kPageFreqUnbal, kPageMainsSignaling, kPageVoltsAmps}) {
    TourWindow::ShowPage(*v, page);
    QApplication::processEvents();
    for (const auto& [place, chart] : ShownCharts(*v))
      for (const TChartAxis* axis : {&chart->LeftAxis(), &chart->RightAxis()}) {
        if (!axis->Visible || axis->LabelStyle != talValue || axis->IsDateTime()) continue;
        std::set<size_t> decimals;
        std::string shown;
        for (const AxisLabel& l : AxisLabels(*axis)) {
          const size_t point = l.Text.find_last_of(".,");
          decimals.insert(point == std::string::npos ? 0 : l.Text.size() - point - 1);
          shown += " " + l.Text;
        }
        if (decimals.empty()) continue;
        ++axes;
        EXPECT_EQ(decimals.size(), 1u) << place << ":" << shown;
      }
  }
  EXPECT_GE(axes, 3);
}

// The Max/Min values read "Max 232.117": a number without its unit. Each
// label names the unit of its axis ("Max 232.117 V").
TEST(ViewPages, RegressionAValuesLabelNamedNoUnit) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("demo.hxqo");
  ASSERT_NE(v, nullptr);
  const struct {
    int page;
    const char* unit;  // the labels' end
  } cases[] = {{kPageVoltsAmps, " V"}, {kPageFreqUnbal, " Hz"}};
  for (const auto& c : cases) {
    TourWindow::ShowPage(*v, c.page);
    if (!w.main().ViewMaxMinValues->isChecked()) w.main().ViewMaxMinValues->trigger();
    QApplication::processEvents();
    int labels = 0;
    for (const auto& [place, chart] : ShownCharts(*v))
      for (int i = 0; i < chart->SeriesCount(); ++i) {
        const ChartSeries& s = *chart->Series(i);
        if (s.Title != "Superior" && s.Title != "Inferior") continue;
        if (s.Count() == 0) continue;
        const std::string label = s.Label(0);
        const std::string axis = s.GetVertAxis() ? s.GetVertAxis()->Title.Caption : std::string();
        if (axis.find(std::string("(") + (c.unit + 1) + ")") == std::string::npos) continue;
        ++labels;
        EXPECT_EQ(label.substr(label.size() - std::strlen(c.unit)), c.unit) << label << " on " << axis;
      }
    EXPECT_GT(labels, 0) << c.page;
    SavePicture(w.main(), "view_pages_max_min_" + std::to_string(c.page));
  }
}

// Gridlines labelled with what their pattern does not print: monitor.hxqo's
// harmonics at a step of 0.0016 read 0.055, 0.053, 0.052 ...; the Motor
// Analyzer's right axis 0.019, 0.022 at 0.0185, 0.0215; the inrush axes
// stepped 0.504 and 0.048. And the Motor Analyzer's HVF charts, without a
// left axis, began their plots 45 px left of the Total chart's, whose "8/3"
// stood over its right axis' lowest label.
TEST(ViewPages, AxesLabelTheirGridlinesAtRoundStepsAndStackedPlotsLineUp) {
  struct Case {
    const char* file;
    int page;
  } cases[] = {{"monitor.hxqo", kPageHarmonics},
               {"demo.hxqo", kPageHarmonics},
               {"demo.hxqo", kPageMotorAnalyzer},
               {"inrush.hxqo", kPageInrush}};
  for (const Case& c : cases) {
    TourWindow w;
    view::TVen* v = w.OpenDemo(c.file);
    ASSERT_NE(v, nullptr) << c.file;
    ASSERT_TRUE(PageVisible(*v, c.page)) << c.file << " " << c.page;
    TourWindow::ShowPage(*v, c.page);
    EXPECT_EQ(Joined(AxisLabelFaults(*v)), "") << c.file;
    EXPECT_EQ(Joined(PlotEdgeFaults(*v)), "") << c.file;
  }
}

// powerwave.hxqo's thumb took 2 % of the track while 20 of 80 ms were drawn,
// a page click moved less than a millisecond, and from 62 % of the track on
// the chart stayed at its last window; the wave event's thumb stood half a
// window before the window drawn; the time bar's thumb took half its track
// over a window that shows everything.
TEST(ViewPages, ScrollBarsTakeTheirWindowsShareAndMoveByIt) {
  struct Case {
    const char* file;
    int page;
    int zoomIns;
  } cases[] = {{"powerwave.hxqo", kPagePowerWave, 0},
               {"demo.hxqo", kPageWaveEvent, 0},
               {"demo.hxqo", kPageVoltsAmps, 0},
               {"demo.hxqo", kPageVoltsAmps, 2}};
  for (const Case& c : cases) {
    TourWindow w;
    view::TVen* v = w.OpenDemo(c.file);
    ASSERT_NE(v, nullptr) << c.file;
    TourWindow::ShowPage(*v, c.page);
    for (int i = 0; i < c.zoomIns; ++i) v->ZoomIn();
    QApplication::processEvents();
    EXPECT_EQ(Joined(ScrollBarFaults(*v)), "") << c.file << " page " << c.page << ", zoomed in " << c.zoomIns;
  }
}

// The Power Harmonics histogram labelled no order (its labels were the bars'
// own, which the axis does not read), and a downloaded power wave's Voltage
// and Current showed one time label, left of its plot.
TEST(ViewPages, HistogramOrdersAndAShortTimeAxisAreLabelled) {
  {
    TourWindow w;
    view::TVen* v = w.OpenDemo("demo.hxqo");
    ASSERT_NE(v, nullptr);
    TourWindow::ShowPage(*v, kPagePowerHarmonics);
    v->TickPageBox("ArmWHistogram", true);
    v->TickPageBox("ArmWTHD", true);  // the THD beside the automatic order 3
    QApplication::processEvents();
    EXPECT_EQ(Joined(AxisLabelFaults(*v)), "");
    // The orders under the stack's lowest chart.
    const GraficosPanel& panel = *v->Panel(kPagePowerHarmonics);
    const TChart* lowest = nullptr;
    for (int i = 0; i < kPanelCharts; ++i)
      if (panel.exists[i] && panel.shown[i] && panel.charts[i]) lowest = panel.charts[i];
    ASSERT_NE(lowest, nullptr);
    EXPECT_GE(AxisLabels(lowest->BottomAxis()).size(), 2u);
  }
  TourWindow w;
  view::TVen* v = nullptr;
  for (size_t i = 0; i < w.StoreCount() && !v; ++i)
    if (w.StoreName(i).find("Power wave") != std::string::npos) v = w.DownloadStore(i);
  ASSERT_NE(v, nullptr);
  TourWindow::ShowPage(*v, kPageVoltsAmps);
  EXPECT_EQ(Joined(AxisLabelFaults(*v)), "");
}

// The view's item of the main window's Windows menu.
QAction* WindowItem(shell::TVP& main, view::TVen& view) {
  for (QAction* a : main.MenuWindows->actions())
    if (a->property("ownerView").value<QObject*>() == &view) return a;
  return nullptr;
}

// What the main window shows of the view in front: its toolbars, the time
// window, the event selector and the channel boxes (shown, enabled, ticked,
// captioned).
std::string MainWindowState(shell::TVP& main) {
  std::string state;
  for (const char* bar : {"TimeIntZoomToolbar", "GraphControlToolbar", "EventsToolbar", "ChannelsToolbar"})
    state += std::string(bar) + (main.Visible(bar) ? " shown\n" : " hidden\n");
  for (const QDateTimeEdit* picker : {main.DtpFromDate, main.DtpFromTime, main.DtpToDate, main.DtpToTime})
    state += picker->objectName().toStdString() + " " + picker->text().toStdString() + "\n";
  state += "CBNumGrafica " + main.CBNumGrafica->currentText().toStdString() + " of " +
           std::to_string(main.CBNumGrafica->count()) + "\n";
  for (const char* box : {"Canal1", "Canal2", "Canal3", "Canal4", "Canal5", "Canal6", "Canal7", "Canal8", "Canal12",
                          "Canal23", "Canal31"})
    state += std::string(box) + " " + main.Caption(box) + (main.Visible(box) ? " shown" : " hidden") +
             (main.Enabled(box) ? " enabled" : " disabled") + (main.Checked(box) ? " ticked\n" : " unticked\n");
  return state;
}

// With demo.hxqo and monitor.hxqo maximised, Print current page on the
// demonstration's RMS Event No. 2 and then Windows > monitor.hxqo left the
// monitor's Harmonics page under the demonstration's event toolbar, L2N(V)
// and L2(A) alone ticked over charts of L1N-L3N (a click on a box changed
// channels nobody chose): the print kept the view that came to the front next
// from bringing the main window into its state. After a print, each view
// brought to the front shows its own toolbars and boxes, as without one.
TEST(ViewPages, RegressionAfterPrintCurrentPageTheNextViewInFrontKeptThePrintedViewsToolbarAndBoxes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Seen {
    std::string monitor, demo;
    std::vector<std::string> monitorFaults, demoFaults;
  };
  auto tour = [&](bool print) {
    Seen seen;
    TourWindow w;
    view::TVen* demo = w.OpenDemo("demo.hxqo");
    view::TVen* monitor = w.OpenDemo("monitor.hxqo");
    if (!demo || !monitor) {
      ADD_FAILURE() << "the demonstration files did not open";
      return seen;
    }
    shell::TVP& main = w.main();
    EXPECT_TRUE(monitor->parentWidget()->isMaximized());
    TourWindow::ShowPage(*monitor, kPageHarmonics);
    WindowItem(main, *demo)->trigger();
    QApplication::processEvents();
    TourWindow::ShowPage(*demo, kPageRMSEvent);
    main.CBNumGrafica->setCurrentIndex(1);
    main.CBNumGraficaChange();
    QApplication::processEvents();
    if (print) {
      // The page's charts as the stand-in prints them (the report frame's
      // logo box would ask for its file).
      static shell::StandInPagePrinter printers;
      main.PagePrinters = &printers;
      main.PrintDialog = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("page.pdf"));
        return true;
      };
      main.FilePrintPageClick();
      QApplication::processEvents();
    }
    WindowItem(main, *monitor)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(main.ActiveMeasurementView(), monitor);
    seen.monitor = MainWindowState(main);
    seen.monitorFaults = ChannelBoxFaults(main, *monitor);
    WindowItem(main, *demo)->trigger();
    QApplication::processEvents();
    seen.demo = MainWindowState(main);
    seen.demoFaults = ChannelBoxFaults(main, *demo);
    for (std::string& f : ChartFaults(*demo)) seen.demoFaults.push_back(std::move(f));
    return seen;
  };
  const Seen plain = tour(false), printed = tour(true);
  EXPECT_TRUE(QFileInfo(dir.filePath("page.pdf")).size() > 0) << "nothing was printed";
  EXPECT_EQ(Joined(plain.monitorFaults), "");
  EXPECT_EQ(Joined(plain.demoFaults), "");
  EXPECT_EQ(printed.monitor, plain.monitor) << "monitor.hxqo in front after the print";
  EXPECT_EQ(Joined(printed.monitorFaults), "") << "monitor.hxqo in front after the print";
  EXPECT_EQ(printed.demo, plain.demo) << "demo.hxqo back in front after the print";
  EXPECT_EQ(Joined(printed.demoFaults), "") << "demo.hxqo back in front after the print";
}

// A cascaded view squeezed its page toolbars' controls into its width:
// "Histogr", "Time e", "K-Facto". Each keeps its width now, and the row
// scrolls the bar when the sheet is narrower.
TEST(ViewPages, CascadedViewsKeepTheirToolbarCaptionsWhole) {
  TourWindow w;
  view::TVen* first = w.OpenDemo("demo.hxqo");
  ASSERT_NE(first, nullptr);
  first->parentWidget()->showNormal();         // beside a view shown normal the next cascades
  view::TVen* v = w.OpenDemo("monitor.hxqo");  // the second view, cascaded at its default size
  ASSERT_NE(v, nullptr);
  for (const view::ControlSpec& c : view::ControlSpecs()) {
    if (c.kind != view::ControlKind::ToolBar || !PageVisible(*v, c.page)) continue;
    TourWindow::ShowPage(*v, c.page);
    QWidget* bar = v->Control(c.name);
    ASSERT_NE(bar, nullptr) << c.name;
    for (QWidget* control : bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (!control->isVisibleTo(bar)) continue;
      EXPECT_GE(control->width(), control->sizeHint().width())
          << c.name << " " << control->objectName().toStdString() << " on a sheet " << v->Sheet(c.page)->width();
    }
    if (bar->width() <= v->Sheet(c.page)->width()) continue;
    // Wider than the sheet: an arrow scrolls to the rest.
    bool arrow = false;
    for (QToolButton* b : bar->parentWidget()->parentWidget()->findChildren<QToolButton*>())
      arrow = arrow || (b->isVisible() && b->arrowType() == Qt::RightArrow && b->isEnabled());
    EXPECT_TRUE(arrow) << c.name;
  }
}

}  // namespace
// monitor.hxqo's Dips and Swells page: the swell table headed its fourth
// column "5000 <= t <= 60000", so by its headers a swell of 5 s belonged to
// two columns (the dip table beside it reads "5000 < t <= 60000"); and the
// legend listed "Intr" over a chart ending at 1,000 cycles (20 s), where
// none of the file's 95.5 s interruptions has a mark. The header is the dip
// table's, and the legend names what the chart draws.
TEST(ViewPages, RegressionTheSwellTableHeaderAndTheLegendOfUndrawnInterruptions) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("monitor.hxqo");
  ASSERT_NE(v, nullptr);
  TourWindow::ShowPage(*v, kPageDipsSwells);
  QApplication::processEvents();
  auto* swells = v->ControlAs<QTableWidget>("RejillaSwells");
  auto* dips = v->ControlAs<QTableWidget>("RejillaDips");
  ASSERT_TRUE(swells && dips);
  ASSERT_TRUE(swells->item(1, 4) && dips->item(1, 6));
  EXPECT_EQ(swells->item(1, 4)->text().toStdString(), "5000 < t <= 60000");
  EXPECT_EQ(swells->item(1, 4)->text(), dips->item(1, 6)->text());
  TChart* chart = v->FixedChart("GrDipsSwells");
  ASSERT_NE(chart, nullptr);
  std::vector<std::string> named;
  for (const ChartLegend::Item& item : chart->Legend.Items(*chart)) named.push_back(item.Text);
  EXPECT_EQ(std::count(named.begin(), named.end(), "Intr"), 0) << "the legend lists the interruptions";
  EXPECT_EQ(std::count(named.begin(), named.end(), "Dips"), 1);
  EXPECT_EQ(std::count(named.begin(), named.end(), "Swells"), 1);
}

// monitor.hxqo's Spreadsheet showed its "Frequency 10s", "Unbalance Vn"
// and "Unbalance Vz" rows empty for every record: their values stand in the
// Total columns, which stayed hidden (the Total box greyed and unticked) for
// a file without power or energy records. The rows show their values.
TEST(ViewPages, RegressionTheMonitorSpreadsheetsFrequencyAndUnbalanceRowsWereEmpty) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("monitor.hxqo");
  ASSERT_NE(v, nullptr);
  TourWindow::ShowPage(*v, kPageSpreadsheet);
  QApplication::processEvents();
  auto* grid = v->ControlAs<QTableView>("Rejilla");
  ASSERT_TRUE(grid && grid->model());
  const QAbstractItemModel& m = *grid->model();
  std::map<std::string, int> filled, seen;
  for (int r = 0; r < m.rowCount(); ++r) {
    std::string caption;
    int values = 0;
    for (int c = 0; c < m.columnCount(); ++c) {
      const std::string text = m.index(r, c).data().toString().toStdString();
      for (const char* want : {"Frequency 10s", "Unbalance Vn", "Unbalance Vz"})
        if (text == want) caption = want;
      // A value: a cell that begins with a digit or a sign (not the
      // caption, the date or the duration).
      values += !grid->isColumnHidden(c) && !text.empty() && text.find_first_of("0123456789-") == 0 &&
                text.find('/') == std::string::npos && text.find(':') == std::string::npos;
    }
    if (caption.empty()) continue;
    ++seen[caption];
    filled[caption] += values > 0;
  }
  std::set<std::string> captions;  // what the rows are called, for a failure's message
  for (int r = 0; r < m.rowCount(); ++r)
    for (int c = 0; c < m.columnCount(); ++c) {
      const std::string text = m.index(r, c).data().toString().toStdString();
      if (text.find("Freq") != std::string::npos || text.find("Unbal") != std::string::npos) captions.insert(text);
    }
  std::string named;
  for (const std::string& c : captions) named += "\"" + c + "\" ";
  for (const char* want : {"Frequency 10s", "Unbalance Vn", "Unbalance Vz"}) {
    EXPECT_GT(seen[want], 0) << want << " among " << named;
    EXPECT_EQ(filled[want], seen[want]) << want << ": rows without a value";
  }
}

// monitor.hxqo's Harmonics page with THD ticked: every chart drew its line
// in black and listed nine legend entries each reading "2.25" (the values
// of its one series), none named. Each legend names its trace.
TEST(ViewPages, RegressionTheHarmonicsPagesThdLegendListedValuesNotTraces) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("monitor.hxqo");
  ASSERT_NE(v, nullptr);
  TourWindow::ShowPage(*v, kPageHarmonics);
  v->TickPageBox("ArmTHD", true);
  v->TickPageBox("Arm3", false);  // THD alone
  QApplication::processEvents();
  int charts = 0;
  for (const auto& [place, chart] : ShownCharts(*v)) {
    if (chart->SeriesCount() == 0) continue;
    ++charts;
    const std::vector<ChartLegend::Item> items = chart->Legend.Items(*chart);
    std::string texts;
    for (const ChartLegend::Item& item : items) texts += "\"" + item.Text + "\" ";
    for (const ChartLegend::Item& item : items) {
      EXPECT_TRUE(item.Text.find_first_not_of("0123456789.,- ") != std::string::npos) << place << ": " << texts;
      EXPECT_NE(item.Color, clBlack) << place << ": " << item.Text;
    }
  }
  EXPECT_GT(charts, 0);
  SavePicture(w.main(), "view_pages_harmonics_thd");
}

// powerwave.hxqo's Spreadsheet was a grid of empty rows under a long
// scroll bar: none of its records gives the grid a line. The page says so,
// and its bar promises no rows.
TEST(ViewPages, RegressionAnEmptySpreadsheetShowedEmptyRowsUnderALongScrollBar) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("powerwave.hxqo");
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(v->Pages()->isTabVisible(kPageSpreadsheet));
  TourWindow::ShowPage(*v, kPageSpreadsheet);
  QApplication::processEvents();
  auto* nothing = v->findChild<QLabel*>(QStringLiteral("LabelSheetNothing"));
  ASSERT_NE(nothing, nullptr) << "the page says nothing";
  EXPECT_TRUE(nothing->isVisible());
  EXPECT_EQ(nothing->text().toStdString(), "This measurement has no values for the Spreadsheet.");
  auto* bar = v->findChild<QScrollBar*>(QStringLiteral("BarraRejilla"));
  if (bar) EXPECT_EQ(bar->maximum(), 0);
  SavePicture(w.main(), "view_pages_spreadsheet_empty");
  // A measurement with lines keeps its grid.
  view::TVen* demo = w.OpenDemo("monitor.hxqo");
  ASSERT_NE(demo, nullptr);
  TourWindow::ShowPage(*demo, kPageSpreadsheet);
  QApplication::processEvents();
  auto* none = demo->findChild<QLabel*>(QStringLiteral("LabelSheetNothing"));
  EXPECT_TRUE(!none || !none->isVisible());
}

}  // namespace ks::test
