// The view's event list on the demonstration files and a card download, in
// the real main window: its rows are the printed event list's lines, the
// events of the "Only Events" export and of the RTF reports' event lists,
// with the same figures; a row opened leads to the event's picture or to its
// time on a trend page; a click on an event's mark does the same.
#include "app/model/event_list.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/charts/graficos_panel.h"
#include "app/charts/kit/label_format.h"
#include "app/charts/panel_interaction.h"
#include "app/charts/series_helpers.h"
#include "app/export/text_export.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"
#include "app/platform/numtext.h"
#include "app/reports/dialog/event_list_printer.h"
#include "app/reports/dialog/event_list_rows.h"
#include "app/reports/dialog/page_frame.h"
#include "app/reports/dialog/print_canvas.h"
#include "app/reports/standards/report_parts.h"
#include "app/view/event_list_panel.h"
#include "tests/shell/page_tour.h"

namespace ks::test {
namespace {

using namespace ks::charts;
using reports::EventPicture;
using reports::EventRow;

// The texts of a row as the list shows them, its empty cells left out.
std::vector<std::string> Shown(const view::EventListModel& model, int row) {
  std::vector<std::string> out;
  for (int c = 0; c <= static_cast<int>(reports::EventColumn::Channel); ++c) {
    const std::string t = model.data(model.index(row, c), Qt::DisplayRole).toString().toStdString();
    if (!t.empty()) out.push_back(t);
  }
  return out;
}

// The printed event list's texts after its headings, empty ones left out.
std::vector<std::string> Printed(const Measurement& m) {
  reports::RecordingCanvas canvas(4960, 7016);
  reports::PrintJob job(canvas);
  job.Begin();
  reports::PageFrame frame(job, reports::FrameSettings{}, nullptr, [](const std::string&) {});
  const reports::EventListTexts texts = reports::EventListTexts::FromTextTable("Level");
  const MonitorEventList none;
  reports::PrintEventListPage(frame, m.records, m.config.NomFa, "m.hxqo", texts,
                              m.report50160 ? m.report50160->Events : none);
  std::vector<std::string> out;
  bool headed = false;
  for (const auto& e : canvas.entries()) {
    if (e.op != reports::RecordingCanvas::Op::Text) continue;
    if (headed && !e.text.empty() && e.text.find("m.hxqo") == std::string::npos) out.push_back(e.text);
    headed = headed || e.text == texts.channel;
  }
  return out;
}

std::vector<std::string> Split(const std::string& s, const std::string& by) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t at; (at = s.find(by, from)) != std::string::npos; from = at + by.size())
    out.push_back(s.substr(from, at - from));
  out.push_back(s.substr(from));
  return out;
}

// The number a text starts with, its decimal comma read as a point; NaN for
// none.
double LeadingNumber(std::string t) {
  for (char& c : t)
    if (c == ',') c = '.';
  const size_t end = t.find_first_not_of("-0123456789.");
  const std::optional<double> v = num::ParseDouble(std::string_view(t).substr(0, end));
  return v ? *v : NAN;
}

// Seconds of a shown duration "hh:mm:ss.mmm" (the hours past a day too).
double ShownSeconds(const std::string& t) {
  const std::vector<std::string> p = Split(t, ":");
  if (p.size() != 3) return NAN;
  return LeadingNumber(p[0]) * 3600 + LeadingNumber(p[1]) * 60 + LeadingNumber(p[2]);
}

// The faults of the list against the printed list, the "Only Events"
// export's lines and the RTF reports' event list; one line each.
std::vector<std::string> ListFaults(view::TVen& v) {
  std::vector<std::string> faults;
  v.ShowEventList();
  QApplication::processEvents();
  view::EventListPanel* panel = v.EventList();
  if (!panel || !panel->isVisible()) return {"no event list shown"};
  const view::EventListModel& model = *panel->model();
  const Measurement& m = v.measurement();
  // The printed list, line by line.
  std::vector<std::string> shown;
  for (int r = 0; r < model.rowCount(); ++r)
    for (const std::string& t : Shown(model, r)) shown.push_back(t);
  if (shown != Printed(m)) faults.push_back("the rows are not the printed list's lines");
  // The "Only Events" export: its lines but the gaps without measurements.
  exporting::ExportSnapshot s;
  s.records = &m.records;
  s.options.eventsOnly = true;
  s.topol = m.config.Topol;
  s.nomFa = m.config.NomFa;
  s.texts = texts::MainTextTable();
  s.locale = CurrentLabelLocale();
  s.panels[static_cast<size_t>(exporting::Panel::DipsSwells)] = v.ExportChannelFlags(exporting::Panel::DipsSwells);
  if (m.report50160)
    for (const auto& e : m.report50160->Events)
      if (e) s.monitorEvents.push_back(*e);
  std::vector<std::vector<std::string>> exported;
  for (const ListedEvent& e : MeasurementEventList(m.records, s.monitorEvents)) {
    if (e.record == ExportEventLine::NoMeasurements) continue;
    std::string line = exporting::EventLine(e, s);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    exported.push_back(Split(line, "\t"));
  }
  if (exported.size() != static_cast<size_t>(model.rowCount())) {
    faults.push_back("export lines " + std::to_string(exported.size()) + ", rows " + std::to_string(model.rowCount()));
    return faults;
  }
  for (int r = 0; r < model.rowCount(); ++r) {
    const EventRow& row = *model.RowAt(r);
    const std::vector<std::string>& cells = exported[static_cast<size_t>(r)];
    const std::string at = " at row " + std::to_string(r) + " " + row.line.date;
    // Date, time, type, seconds, channels, unit, the level under its channel.
    if (cells.size() < 6) {
      faults.push_back("short export line" + at);
      continue;
    }
    if (row.line.date.size() < 12 || cells[1] != row.line.date.substr(row.line.date.size() - 12))
      faults.push_back("export time " + cells[1] + at);
    if (!cells[3].empty() && std::fabs(LeadingNumber(cells[3]) - ShownSeconds(row.line.duration)) > 0.0005)
      faults.push_back("export duration " + cells[3] + " against " + row.line.duration + at);
    double level = NAN;
    for (size_t c = 6; c < cells.size(); ++c)
      if (!cells[c].empty()) level = LeadingNumber(cells[c]);
    // The export holds a level under its channel's column: a transient, of
    // no one channel, has none there.
    if (row.event.channel < 0) continue;
    if (std::isnan(level) != row.line.level.empty() ||
        (!std::isnan(level) && std::fabs(level - LeadingNumber(row.line.level)) > 0.0051))
      faults.push_back("export level " + cells.back() + " against " + row.line.level + at);
  }
  // The RTF reports list the instrument's events: each is a row of the list,
  // its start, its duration and its level the same.
  if (m.report50160) {
    reports::ReportCaptions captions;
    const std::string rtf =
        reports::EventListText(m.report50160->Events, m.config.NomFa, captions, shown::CurrentLocale());
    const std::string rowStart = reports::EventListRowDefinition() + "\n\\pard\\intbl\\fs18 ";
    for (const std::string& line : Split(rtf, "\\cell\\row\n")) {
      const std::vector<std::string> cells = Split(line, "\\cell ");
      if (cells.size() != 5) continue;
      const size_t row = cells[0].find(rowStart);
      if (row == std::string::npos) continue;
      const std::string start = cells[0].substr(row + rowStart.size());
      bool found = false;
      for (int r = 0; r < model.rowCount() && !found; ++r) {
        const EventRow& row = *model.RowAt(r);
        found = row.line.date == start && row.line.duration == cells[4] &&
                std::fabs(LeadingNumber(row.line.level) - LeadingNumber(cells[3])) <= 0.0051;
      }
      if (!found) {
        std::string near;
        for (int r = 0; r < model.rowCount(); ++r)
          if (model.RowAt(r)->line.date.substr(0, 16) == start.substr(0, 16))
            near += " [" + model.RowAt(r)->line.date + " " + model.RowAt(r)->line.type + " " +
                    model.RowAt(r)->line.level + " " + model.RowAt(r)->line.duration + "]";
        faults.push_back("the report's event " + start + " " + cells[2] + " " + cells[3] + " " + cells[4] +
                         " is no row" + near);
      }
    }
  }
  return faults;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += "\n  " + l;
  return all;
}

TEST(EventList, RowsAreThePrintedExportedAndReportedEvents) {
  TourWindow w;
  struct Source {
    const char* name;
    std::function<view::TVen*()> open;
  };
  const Source sources[] = {
      {"demo.hxqo", [&] { return w.OpenDemo("demo.hxqo"); }},
      {"monitor.hxqo", [&] { return w.OpenDemo("monitor.hxqo"); }},
      {"a card download", [&] { return w.DownloadStore(0); }},
  };
  for (const Source& s : sources) {
    SCOPED_TRACE(s.name);
    view::TVen* v = s.open();
    ASSERT_NE(v, nullptr);
    ASSERT_GT(reports::BuildEventRows(v->measurement().records, {}, 'E', {}).size() +
                  (v->measurement().report50160 ? v->measurement().report50160->Events.size() : 0),
              0u)
        << "no events to compare";
    EXPECT_EQ(Joined(ListFaults(*v)), "");
    // The counts of the Summary stand above the list.
    EXPECT_FALSE(v->EventList()->counts()->text().isEmpty());
  }
}

// The page and the entry a row's picture opens on.
struct Opened {
  int page;
  int entry;  // the view's current event of that page
};

Opened OpenedOf(view::TVen& v, EventPicture picture) {
  switch (picture) {
    case EventPicture::RmsEvent: return {v.ActivePageIndex(), v.CurrentWaveEvent};
    case EventPicture::WaveEvent: return {v.ActivePageIndex(), v.CurrentWaveEvent};
    case EventPicture::Profile: return {v.ActivePageIndex(), v.CurrentProfile};
    case EventPicture::Transient: {
      const Base* r = v.CurrentTransient >= 0 ? v.measurement().records.ItemAt(v.CurrentTransient) : nullptr;
      return {v.ActivePageIndex(), r ? static_cast<const Transitorio*>(r)->number : -1};
    }
    case EventPicture::Inrush: {
      const Base* r = v.CurrentInrush >= 0 ? v.measurement().records.ItemAt(v.CurrentInrush) : nullptr;
      return {v.ActivePageIndex(), r ? static_cast<const InrushCurrent*>(r)->traceNumber : -1};
    }
    case EventPicture::None: break;
  }
  return {v.ActivePageIndex(), -1};
}

int PageOf(EventPicture picture) {
  switch (picture) {
    case EventPicture::RmsEvent: return kPageRMSEvent;
    case EventPicture::WaveEvent: return kPageWaveEvent;
    case EventPicture::Profile: return kPageEventProfiles;
    case EventPicture::Transient: return kPageTransients;
    case EventPicture::Inrush: return kPageInrush;
    case EventPicture::None: break;
  }
  return -1;
}

// The cursors of the page in front, where they stand ("" when none is on).
std::vector<double> CursorTimes(view::TVen& v) {
  std::vector<double> at;
  GraficosPanel* panel = v.Panel(v.ActivePageIndex());
  for (int c = 0; panel && c < kPanelCharts; ++c) {
    TChart* chart = panel->charts[c];
    if (!chart || !panel->exists[c] || !panel->shown[c]) continue;
    for (int t = 0; t < chart->ToolCount(); ++t)
      if (auto* cursor = dynamic_cast<TCursorTool*>(chart->Tool(t)); cursor && cursor->Active)
        at.push_back(cursor->XValue());
  }
  return at;
}

// A double click and Return on a row open its picture on its page, or, for
// an event without one, a trend page zoomed on its start with the cursors
// there.
TEST(EventList, AnOpenedRowShowsItsPictureOrItsTimeOnATrendPage) {
  TourWindow w;
  for (const char* file : {"demo.hxqo"}) {
    SCOPED_TRACE(file);
    view::TVen* v = w.OpenDemo(file);
    ASSERT_NE(v, nullptr);
    v->ShowEventList();
    view::EventListPanel& panel = *v->EventList();
    std::set<EventPicture> seen;
    for (int r = 0; r < panel.model()->rowCount(); ++r) {
      const EventRow row = *panel.model()->RowAt(r);
      if (!seen.insert(row.picture).second) continue;
      SCOPED_TRACE(row.line.date + " " + row.line.type);
      // Return on odd kinds, a double click on the others.
      if (seen.size() % 2) {
        panel.table()->setCurrentIndex(panel.model()->index(r, 0));
        QTest::keyClick(panel.table(), Qt::Key_Return);
      } else {
        panel.table()->scrollTo(panel.model()->index(r, 0));
        const QPoint at = panel.table()->visualRect(panel.model()->index(r, 0)).center();
        // The press the double click follows, as the mouse gives it.
        QTest::mouseClick(panel.table()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(panel.table()->viewport(), Qt::LeftButton, {}, at);
      }
      QApplication::processEvents();
      if (row.picture != EventPicture::None) {
        const Opened o = OpenedOf(*v, row.picture);
        EXPECT_EQ(o.page, PageOf(row.picture));
        EXPECT_EQ(o.entry, row.pictureEntry);
        continue;
      }
      EXPECT_TRUE(v->PageVisible(v->ActivePageIndex()));
      EXPECT_GT(v->ZoomFactor, 1u);
      EXPECT_LE(v->WindowStart, row.event.start);
      EXPECT_GE(v->WindowEnd, row.event.start);
      const std::vector<double> cursors = CursorTimes(*v);
      EXPECT_FALSE(cursors.empty()) << "no cursor on";
      for (double t : cursors) EXPECT_NEAR(t, row.event.start, 1e-9);
    }
    EXPECT_TRUE(seen.count(EventPicture::None)) << "no event without a picture";
    EXPECT_GT(seen.size(), 1u) << "no event with a picture";
  }
}

// A click on a dip's mark on the Voltage and Current page opens the dip as
// its row does.
TEST(EventList, AClickOnAnEventsMarkOpensTheEvent) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("demo.hxqo");
  ASSERT_NE(v, nullptr);
  TourWindow::ShowPage(*v, kPageVoltsAmps);
  QApplication::processEvents();
  GraficosPanel* panel = v->Panel(kPageVoltsAmps);
  ASSERT_NE(panel, nullptr);
  TChart* chart = nullptr;
  int point = -1;
  for (int c = 0; c < kPanelCharts && !chart; ++c) {
    TChart* ch = panel->charts[c];
    if (!ch || !panel->exists[c] || !panel->shown[c]) continue;
    for (int s = 0; s < ch->SeriesCount(); ++s)
      if (ch->Series(s)->Title == kDipTitle && ch->Series(s)->Count() > 0) {
        chart = ch;
        point = 0;
        break;
      }
  }
  ASSERT_NE(chart, nullptr) << "no dip marked";
  ChartSeries* dips = nullptr;
  for (int s = 0; s < chart->SeriesCount(); ++s)
    if (chart->Series(s)->Title == kDipTitle) dips = chart->Series(s);
  const double start = dips->XValue(point);
  const std::vector<EventRow> rows = v->ListedEventRows();
  const EventRow* row = nullptr;
  for (const EventRow& r : rows)
    if (std::fabs(r.event.start - start) < 1e-9) row = &r;
  ASSERT_NE(row, nullptr);
  TheProgramPanelInteraction().OnChartMouseDown(*panel, chart, mbLeft, 0, dips->CalcXPos(point), dips->CalcYPos(point));
  QApplication::processEvents();
  if (row->picture != EventPicture::None) {
    EXPECT_EQ(v->ActivePageIndex(), PageOf(row->picture));
  } else {
    EXPECT_GT(v->ZoomFactor, 1u);
    for (double t : CursorTimes(*v)) EXPECT_NEAR(t, start, 1e-9);
    EXPECT_FALSE(CursorTimes(*v).empty());
  }
}

}  // namespace
}  // namespace ks::test
