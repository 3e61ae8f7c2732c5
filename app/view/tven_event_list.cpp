// The view's event list and the way from a listed event to its picture or to
// its time on the trend pages.
#include <QTableView>
#include <algorithm>
#include <cmath>

#include "app/model/texts/translation.h"
#include "app/reports/dialog/event_list_rows.h"
#include "app/view/event_list_panel.h"
#include "app/view/tven.h"
#include "app/view/view_pages.h"

namespace ks::view {

using namespace ks::charts;
using reports::EventPicture;

namespace {

// The window an event is shown in: about twenty recording intervals (the
// zoom halves the whole measurement's window).
constexpr double kIntervalsAround = 20.0;

// A mark names the event that starts within a millisecond of it.
constexpr double kMarkReach = 1.0 / 86400000.0;

}  // namespace

std::vector<reports::EventRow> TVen::ListedEventRows() const {
  const Measurement& m = measurement();
  const reports::EventListTexts texts = reports::EventListTexts::FromTextTable(texts::Translate("Level"));
  const MonitorEventList none;
  return reports::BuildEventRows(m.records, m.report50160 ? m.report50160->Events : none, m.config.NomFa, texts,
                                 reports::EventPictureTexts::Translated());
}

void TVen::ShowEventList() {
  if (!eventList_) {
    eventList_ = new EventListPanel(this);
    eventList_->onOpen = [this](const reports::EventRow& row) { OpenListedEvent(row); };
  }
  eventList_->Fill(ListedEventRows(), BuildSummaryTables(SummaryInputsNow()).events.rows);
  eventList_->setWindowTitle(QString::fromStdString(texts::Translate("Event list")) + " - " + windowTitle());
  eventList_->show();
  eventList_->raise();
  eventList_->activateWindow();
  // The keys go to the rows: Return opens the first at once.
  QTableView* table = eventList_->table();
  table->setFocus();
  if (eventList_->model()->rowCount() > 0) table->setCurrentIndex(eventList_->model()->index(0, 0));
}

void TVen::OpenListedEvent(const reports::EventRow& row) {
  switch (row.picture) {
    case EventPicture::RmsEvent: GotoRmsEvent(row.pictureEntry); return;
    case EventPicture::WaveEvent: GotoWaveEvent(row.pictureEntry); return;
    case EventPicture::Profile: GotoEventProfile(row.pictureEntry); return;
    case EventPicture::Transient: GotoTransient(row.pictureEntry); return;
    case EventPicture::Inrush: GotoInrush(row.pictureEntry); return;
    case EventPicture::None: break;
  }
  ShowTimeOnTrend(row.event.start);
}

void TVen::OpenEventAt(double start) {
  const std::vector<reports::EventRow> rows = ListedEventRows();
  const reports::EventRow* best = nullptr;
  for (const reports::EventRow& r : rows)
    if (std::fabs(r.event.start - start) <= kMarkReach &&
        (!best || std::fabs(r.event.start - start) < std::fabs(best->event.start - start)))
      best = &r;
  if (best)
    OpenListedEvent(*best);
  else
    ShowTimeOnTrend(start);
}

void TVen::ShowTimeOnTrend(double time) {
  DateTime first = 0.0, latest = 0.0;
  if (!std::isfinite(time) || !RecordTimes(first, latest)) return;
  int page = ActivePageIndex();
  if (!ChartsTheTimeWindow(page) || !PageVisible(page)) {
    page = -1;
    for (int p = 0; p < kPageCount && page < 0; ++p)
      if (ChartsTheTimeWindow(p) && PageVisible(p)) page = p;
    if (page < 0) return;
  }
  // The largest zoom whose window still holds the span around the event.
  const double interval = TimeScrollUsable() ? RecordingInterval() : 0.0;
  const double total = latest - first;
  const double wanted = kIntervalsAround * interval;
  uint32_t factor = 1;
  while (wanted > 0.0 && factor < kMaxZoomFactor && total / (2.0 * factor) >= wanted) factor *= 2;
  ZoomFactor = factor;
  WindowStart = time - total / factor / 2.0;
  ComputeViewWindow(this);
  for (bool& drawn : PageDrawn) drawn = false;
  SetActivePage(page);
  ShowActivePage();
  ApplyTimeWindow();
  UpdateZoomButtons();
  SyncCursorsMenu(true);
  GraficosPanel* panel = Panel(page);
  for (int c = 0; panel && c < kPanelCharts; ++c) {
    TChart* chart = panel->charts[c];
    if (!chart || !panel->exists[c] || !panel->shown[c]) continue;
    for (int t = 0; t < chart->ToolCount(); ++t)
      if (auto* cursor = dynamic_cast<TCursorTool*>(chart->Tool(t))) cursor->SetXValue(time);
    chart->Repaint();
  }
}

}  // namespace ks::view
