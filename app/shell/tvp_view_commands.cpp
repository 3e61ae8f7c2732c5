// The main window's commands on the view in front: the "Max/Min values"
// switch and its markers.
#include <QMdiSubWindow>
#include <QSignalBlocker>
#include <QToolButton>

#include "app/shell/max_min_markers.h"
#include "app/shell/small_forms.h"
#include "app/shell/tvp.h"
#include "app/view/tven.h"

namespace ks::shell {

view::TVen* TVP::ActiveMeasurementView() const { return qobject_cast<view::TVen*>(ActiveView()); }

// A set ActiveViewSource replaces the lookup altogether, even when it returns null. Otherwise the
// result is null unless the window in front is a TVen, so callers test it.
view::ViewWindowPort* TVP::ActiveWindowPort() const {
  if (ActiveViewSource) return ActiveViewSource();
  return ActiveMeasurementView();
}

void TVP::SwitchMaxMin(bool on) {
  {
    // The blockers keep the two setChecked calls from setting off handlers of the items' change
    // signals. Both items take the mark even when no view is in front.
    const QSignalBlocker a(ViewMaxMinValues), b(PopupMaxMin);
    ViewMaxMinValues->setChecked(on);
    PopupMaxMin->setChecked(on);
  }
  view::ViewWindowPort* v = ActiveWindowPort();
  if (v == nullptr) return;
  if (on)
    ks::shell::BuildMaxMinMarkers(v->Panels, MarkerCaptions::FromTextTable());
  else
    RemoveMaxMinMarkers(v->Panels);
}

// For callers that have not toggled the item yet, unlike the triggered handlers below, which read
// the mark after the click has changed it.
void TVP::ViewMaxMinValuesClick() { SwitchMaxMin(!ViewMaxMinValues->isChecked()); }

void TVP::BuildMaxMinMarkers() {
  if (view::ViewWindowPort* v = ActiveWindowPort())
    ks::shell::BuildMaxMinMarkers(v->Panels, MarkerCaptions::FromTextTable());
}

void TVP::FillMarkerHook(TDialogoGraficos& dialog) {
  // Both hooks capture this window, so the dialog must not call them after the window is gone.
  dialog.MaxMinShown = [this] { return ViewMaxMinValues->isChecked(); };
  dialog.SwitchMaxMin = [this](bool on) { SwitchMaxMin(on); };
}

// Meant to run once per window: a second call would connect everything again and run each handler
// twice per click.
void TVP::ConnectViewCommands() {
  // The items are checkable: a click has toggled the mark already.
  connect(ViewMaxMinValues, &QAction::triggered, this, [this] { SwitchMaxMin(ViewMaxMinValues->isChecked()); });
  connect(PopupMaxMin, &QAction::triggered, this, [this] { SwitchMaxMin(PopupMaxMin->isChecked()); });
  // The event list of the measurement in front.
  const auto eventList = [this] {
    if (view::TVen* v = ActiveMeasurementView()) v->ShowEventList();
  };
  connect(ViewEventList, &QAction::triggered, this, eventList);
  connect(BotonEventList, &QToolButton::clicked, this, eventList);
  ConnectPageCommands();
  ConnectSeriesCommands();
  ConnectEventCommands();
}

}  // namespace ks::shell
