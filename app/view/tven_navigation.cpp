// Event navigation: which transient, event profile, screen, inrush record or
// wave event a page shows, chosen by the main window's event selector, the
// spreadsheet and the charts' event labels. An index outside its list changes
// nothing. A page is made the active one as the form's code does it: the
// page control's change handler does not run (SetActivePage).
#include "app/model/records.h"
#include "app/view/tven.h"

namespace ks::view {

using namespace ks::charts;

namespace {

bool Within(int index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }

}  // namespace

void TVen::GotoTransient(int number) {
  const ks::vector& store = measurement().records;
  for (int32_t k = 0; k < store.ItemCount(); ++k) {
    if (store.InfoAt(k).typeCode != code::Transitorio) continue;
    const auto* t = static_cast<const Transitorio*>(store.ItemAt(k));
    if (t && t->number == number) {
      CurrentTransient = k;
      break;
    }
  }
  SetActivePage(kPageTransients);
  ShowActivePage();
}

void TVen::GotoWaveEventOfTransient(int number) {
  if (EventoVessorList.empty()) return;
  const ks::vector& store = measurement().records;
  double time = 0.0;
  bool found = false;
  for (int32_t k = 0; k < store.ItemCount() && !found; ++k) {
    if (store.InfoAt(k).typeCode != code::Transitorio) continue;
    const auto* t = static_cast<const Transitorio*>(store.ItemAt(k));
    if (t && t->number == number) {
      time = t->timeStamp;
      found = true;
    }
  }
  if (!found || time == 0.0) return;
  for (size_t e = 0; e < EventoVessorList.size(); ++e) {
    const Base* r = store.ItemAt(EventoVessorList[e]);
    if (r && r->timeStamp == time) {
      GotoWaveEvent(static_cast<int>(e));
      return;
    }
  }
}

void TVen::GotoEventProfile(int entry) {
  if (!Within(entry, ProfileList.size())) return;
  CurrentProfile = entry;
  SetActivePage(kPageEventProfiles);
  GraficosPanel& panel = *Panel(kPageEventProfiles);
  const PageServices::Filler& fill = InstalledPageServices().fillers[kPageEventProfiles];
  if (CurrentMainWindowPort().RedrawAllowed && !ProfileList.empty() && fill) {
    bool legend = true;
    for (int c = 0; c < kPanelCharts; ++c) {
      if (!panel.shown[c] || !panel.exists[c] || !panel.charts[c]) continue;
      fill(*this, kPageEventProfiles, panel.charts[c], c, entry, entry, legend);
      legend = false;
    }
  }
  panel.LayoutPanel(sheets_[kPageEventProfiles]->width(), sheets_[kPageEventProfiles]->height(), 0);
  SetupPanelChannelBoxes(panel.exists, panel.shown);
}

void TVen::ShowScreen(int index) {
  if (!Within(index, measurement().screens.size())) return;
  CurrentScreen = index;
  ShowScreenImage();
  CurrentMainWindowPort().UpdateEventButtons(*this);
}

void TVen::GotoInrush(int number) {
  const ks::vector& store = measurement().records;
  for (int32_t k = 0; k < store.ItemCount(); ++k) {
    if (store.InfoAt(k).typeCode != code::InrushCurrent) continue;
    const auto* r = static_cast<const InrushCurrent*>(store.ItemAt(k));
    if (r && r->traceNumber == number) {
      CurrentInrush = k;
      break;
    }
  }
  SetActivePage(kPageInrush);
  ShowActivePage();
}

void TVen::GotoWaveEvent(int entry) {
  if (!HasWaveEvents || !Within(entry, EventoVessorList.size())) return;
  SelectWaveEvent(entry);
  SetActivePage(kPageWaveEvent);
  ShowActivePage();
}

void TVen::GotoRmsEvent(int entry) {
  if (!HasRmsEvents || !Within(entry, EventoVessorList.size())) return;
  SelectWaveEvent(entry);
  SetActivePage(kPageRMSEvent);
  ShowActivePage();
}

}  // namespace ks::view
