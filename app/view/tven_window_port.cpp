// The view window's side of the main window's commands: bringing a page to
// the front, the sheets' sizes, the event in force, the Power page's hidden
// channels, the Statistics phase list and the page fillers.
#include <QComboBox>
#include <QSignalBlocker>

#include "app/model/event_records.h"
#include "app/view/power_selection.h"
#include "app/view/tven.h"

namespace ks::view {

namespace {

// Container position of the first record of a type whose number (as read by
// numberOf) is the given one; -1 when none is.
template <typename Record, typename F>
int ItemWithNumber(const ks::vector& store, int number, F numberOf) {
  const auto lock = store.ReadLock();
  for (int32_t i = 0; i < store.ItemCount(); ++i) {
    if (store.InfoAt(i).typeCode != Record::kTypeCode) continue;
    const auto* r = static_cast<const Record*>(store.ItemAt(i));
    if (r && numberOf(*r) == number) return i;
  }
  return -1;
}

}  // namespace

void TVen::SetActivePage(int page) {
  const QSignalBlocker quiet(HojaPestanyas);
  HojaPestanyas->setCurrentIndex(page);
}

void TVen::LayoutPagePanel(int page, int top) {
  GraficosPanel* panel = Panel(page);
  if (panel && sheets_[page]) panel->LayoutPanel(sheets_[page]->width(), sheets_[page]->height(), top);
}

void TVen::GotoEventProfile(int index) {
  if (index < 0 || index >= static_cast<int>(ProfileList.size())) return;
  CurrentProfile = index;
  RefreshViewCharts();
  CurrentMainWindowPort().UpdateEventButtons(*this);
}

void TVen::GotoTransient(int number) {
  const int item =
      ItemWithNumber<Transitorio>(measurement().records, number, [](const Transitorio& t) { return t.number; });
  if (item < 0) return;
  CurrentTransient = item;
  RefreshViewCharts();
  CurrentMainWindowPort().UpdateEventButtons(*this);
}

void TVen::GotoInrush(int number) {
  const int item = ItemWithNumber<InrushCurrent>(measurement().records, number,
                                                 [](const InrushCurrent& r) { return r.traceNumber; });
  if (item < 0) return;
  CurrentInrush = item;
  RefreshViewCharts();
  CurrentMainWindowPort().UpdateEventButtons(*this);
}

void TVen::ShowScreen(int index) {
  if (index < 0 || index >= static_cast<int>(measurement().screens.size())) return;
  CurrentScreen = index;
  RefreshViewCharts();
  CurrentMainWindowPort().UpdateEventButtons(*this);
}

void TVen::GotoWaveEvent(int index) {
  if (index < 0 || index >= static_cast<int>(EventoVessorList.size())) return;
  CurrentWaveEvent = index;
  RefreshViewCharts();
  CurrentMainWindowPort().UpdateEventButtons(*this);
}

void TVen::GotoRmsEvent(int index) { GotoWaveEvent(index); }

void TVen::ShowScreenImage() {
  PageServices& services = InstalledPageServices();
  if (services.showScreenImage && CurrentScreen >= 0 && CurrentScreen < static_cast<int>(measurement().screens.size()))
    services.showScreenImage(*this, CurrentScreen);
}

bool TVen::IsPowerChannelHidden(int channel) const { return view::PowerChannelHidden(*this, channel); }
bool TVen::IsPowerPhaseHidden(int phase) const { return view::PowerPhaseHidden(*this, phase); }

void TVen::SetPhaseItems(const std::vector<std::string>& items) {
  auto* combo = ControlAs<QComboBox>("CBPhase");
  if (!combo) return;
  const QSignalBlocker quiet(combo);
  combo->clear();
  for (const std::string& s : items) combo->addItem(QString::fromStdString(s));
  combo->setCurrentIndex(0);
}

bool TVen::RunFiller(int page, charts::TChart* chart, int index, double from, double to, bool flag) {
  if (page < 0 || page >= kPageCount) return false;
  PageServices::Filler& fill = InstalledPageServices().fillers[page];
  if (!fill) return false;
  fill(*this, page, chart, index, from, to, flag);
  return true;
}

}  // namespace ks::view
