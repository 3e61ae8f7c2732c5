// The demonstration files' events on the pages of the real main window: an
// interruption's mark stands, on every chart page, on the charts of the
// phases that lost their supply, and the Summary's event overview counts
// what the event list holds.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QTableView>
#include <QTableWidget>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/charts/graficos_panel.h"
#include "app/charts/panel_tables.h"
#include "app/model/event_counts.h"
#include "app/model/event_records.h"
#include "app/model/monitor_report.h"
#include "app/reports/standards/compliance_reports.h"
#include "tests/reports/opened_demo.h"

namespace ks::view {
namespace {

using namespace ks::charts;

// The charts of a page (by their index) that hold a mark of an
// interruption starting at `start`, the page shown as a user shows it.
std::set<int> ChartsMarking(TVen& v, int page, double start) {
  v.Pages()->setCurrentIndex(page);
  v.AjustarTamanyoHojaP();
  v.RedrawPageCharts();
  QApplication::processEvents();
  std::set<int> marked;
  GraficosPanel* panel = v.Panel(page);
  for (int c = 0; panel && c < kPanelCharts; ++c) {
    const TChart* chart = panel->charts[c];
    if (!chart || !panel->exists[c]) continue;
    for (int i = 0; i < chart->SeriesCount(); ++i) {
      const auto* bar = dynamic_cast<const TChartShape*>(chart->Series(i));
      if (bar && bar->Title == "Interr" && std::fabs(bar->X0 - start) < 1e-6) marked.insert(c);
    }
  }
  return marked;
}

std::set<int> Charts(TVen& v, int page) {
  std::set<int> charts;
  const GraficosPanel* panel = v.Panel(page);
  for (int c = 0; panel && c < kPanelCharts; ++c)
    if (panel->charts[c] && panel->exists[c]) charts.insert(c);
  return charts;
}

std::string Text(const std::set<int>& charts) {
  std::string s;
  for (int c : charts) s += (s.empty() ? "" : ", ") + std::to_string(c);
  return "{" + s + "}";
}

// demo.hxqo listed its interruption of 04/03 18:04:24 on "N(V)": its mark
// stood on NG in Voltage and Current, on all three phases in Flicker and on
// Total in Power, Energy, Power Unbalance, Energy Losses and Motor Analyzer,
// while no phase voltage, current or power dropped there. An interruption is
// a loss of phase voltages: on every page that charts the phases by channel
// its mark stands on the charts of the phases lost (charts 0 to 2 are the
// phases L1 to L3), and on no other (the neutral's, a current's or a total's
// chart marks the interruptions of no phase). The Frequency & Unbalance page
// marks those of L1 on both its charts.
TEST(EventMarksDemo, RegressionAnInterruptionsMarkStoodOnChannelsThatLostNoSupply) {
  test::OpenedDemo d("demo.hxqo");
  ASSERT_NE(d.view, nullptr);
  TVen& v = *d.view;
  const Measurement& m = v.measurement();
  // The interruptions by their start, with the phases each lost.
  std::map<double, std::set<int>> lost;
  for (int32_t i = 0; i < m.records.ItemCount(); ++i) {
    const Base* r = m.records.ItemAt(i);
    if (r && r->type == code::Interrupcion) lost[r->timeStamp].insert(static_cast<const Interrupcion*>(r)->phase);
  }
  ASSERT_FALSE(lost.empty());
  const int perChannel[] = {kPageVoltsAmps,    kPagePower,   kPagePowerUnbalance, kPageEnergy,
                            kPageEnergyLosses, kPageFlicker, kPageMainsSignaling, kPageMotorAnalyzer};
  for (const auto& [start, phases] : lost) {
    for (int phase : phases) EXPECT_LT(phase, 3) << "the interruption at " << start << " lost the neutral's voltage";
    size_t marks = 0;
    for (int page : perChannel) {
      if (!v.PageVisible(page)) continue;
      std::set<int> expected;
      for (int c : Charts(v, page))
        if (phases.count(c) && c < 3) expected.insert(c);
      const std::set<int> marked = ChartsMarking(v, page, start);
      marks += marked.size();
      EXPECT_EQ(Text(marked), Text(expected))
          << v.Pages()->tabText(page).toStdString() << ": the charts marking the interruption at " << start;
    }
    EXPECT_GT(marks, 0u) << "no page marks the interruption at " << start;
    if (v.PageVisible(kPageFreqUnbal)) {
      const std::set<int> marked = ChartsMarking(v, kPageFreqUnbal, start);
      EXPECT_EQ(Text(marked), Text(phases.count(0) ? Charts(v, kPageFreqUnbal) : std::set<int>{}));
    }
  }
}

// One number of the Summary's events grid (row: 0 dips, 1 swells, 2
// transients, 3 interruptions, 5 rapid voltage changes) and of its
// measurement grid (row 12: the number of events).
long SummaryNumber(TVen& v, const char* grid, int row) {
  auto* table = v.Sheet(kPageSummary)->findChild<QTableView*>(grid);
  if (!table || row >= table->model()->rowCount()) return -1;
  bool ok = false;
  const long n = table->model()->data(table->model()->index(row, 1)).toString().trimmed().toLong(&ok);
  return ok ? n : -1;
}

// monitor.hxqo's Summary (and the printed report's copy of it) read Dips 0,
// Swells 0, Interruptions 0 under "Number of events 6" while its event list
// held one swell, one dip and one interruption: the overview counts the
// list's dips, swells and interruptions, and its number of events is the
// list's (its rows and the events of kinds without a row).
TEST(EventMarksDemo, RegressionTheEventOverviewCountedNoneOfTheListedEvents) {
  test::OpenedDemo d("monitor.hxqo");
  ASSERT_NE(d.view, nullptr);
  TVen& v = *d.view;
  const MonitorEventList& list = v.measurement().report50160->Events;
  ASSERT_FALSE(list.empty());
  auto listed = [&](uint32_t type) {
    long n = 0;
    for (const auto& e : list) n += e->SubType == type ? 1 : 0;
    return n;
  };
  const struct {
    int row;
    uint32_t type;
    const char* what;
  } rows[] = {{0, MET_DIP, "Dips"},
              {1, MET_SWL, "Swells"},
              {2, MET_TRA, "Transients"},
              {3, MET_INT, "Interruptions"},
              {5, MET_CHG, "Rapid voltage changes"}};
  long counted = 0;
  for (const auto& r : rows) {
    const long shown = SummaryNumber(v, "RejillaEventsSummary", r.row);
    counted += shown;
    // One loss of the supply on three phases is one interruption.
    const long expected = r.type == MET_INT ? CountListedInterruptions(list) : listed(r.type);
    EXPECT_EQ(shown, expected) << r.what << " beside the event list's";
  }
  // The list's events, an interruption of three phases once.
  EXPECT_EQ(SummaryNumber(v, "RejillaMeasSummary", 12),
            static_cast<long>(list.size()) - listed(MET_INT) + CountListedInterruptions(list))
      << "\"Number of events\" beside the event list's, " << counted << " of them in the rows";
}

// demo.hxqo's and monitor.hxqo's Summary read "Interruptions 3" for one loss
// of the supply on all three phases at one time (three records, L1, L2, L3),
// and the Dips and Swells table counted it three times below 5 %: a
// polyphase interruption is one, on the Summary and in the table, while each
// phase keeps its record for the lists and the marks.
TEST(EventMarksDemo, RegressionOneInterruptionOfThreePhasesWasCountedThree) {
  for (const char* file : {"demo.hxqo", "monitor.hxqo"}) {
    SCOPED_TRACE(file);
    test::OpenedDemo d(file);
    ASSERT_NE(d.view, nullptr);
    TVen& v = *d.view;
    EXPECT_EQ(v.measurement().records.CountOfType(code::Interrupcion), 3) << "each phase's record";
    EXPECT_EQ(SummaryNumber(v, "RejillaEventsSummary", 3), 1) << "Interruptions on the Summary";
    v.Pages()->setCurrentIndex(kPageDipsSwells);
    QApplication::processEvents();
    auto* grid = v.ControlAs<QTableWidget>("RejillaDips");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), 7);
    int belowFive = 0;
    for (int c = 1; c < grid->columnCount(); ++c) belowFive += grid->item(6, c)->text().toInt();
    EXPECT_EQ(belowFive, 1) << "the Dips and Swells table's row \"5 > u\"";
    // The standards reports of the monitor's event list.
    if (!v.measurement().report50160->Events.empty()) {
      for (const auto& [key, value] : reports::Build50160Items(v.ReportInputsSnapshot()))
        if (key == "NoOfIntr") EXPECT_EQ(value, "1") << "the EN 50160 report's interruptions";
    }
  }
}

}  // namespace
}  // namespace ks::view
