// The view window's side of the main window's commands: bringing a page to
// the front, the sheets' sizes, the event in force, the Power page's hidden
// channels, the Statistics phase list and the page fillers.
#include <QComboBox>
#include <QSignalBlocker>

#include "app/model/event_records.h"
#include "app/view/power_selection.h"
#include "app/view/tven.h"

namespace ks::view {

void TVen::SetActivePage(int page) {
  const QSignalBlocker quiet(HojaPestanyas);
  HojaPestanyas->setCurrentIndex(page);
}

void TVen::LayoutPagePanel(int page, int top) {
  GraficosPanel* panel = Panel(page);
  if (panel && sheets_[page]) panel->LayoutPanel(sheets_[page]->width(), sheets_[page]->height(), top);
}

// The event navigation operations are in tven_navigation.cpp.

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
