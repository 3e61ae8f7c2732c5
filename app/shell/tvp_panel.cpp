/*
 * Passes the chart panels' requests on to the main window and keeps little state of its own.
 * InstallPanelPort registers the port as the panels' main window; from then on calls arrive
 * through the PanelMainWindow interface, and most go straight to a TVP method. The zoom cursor and
 * the vertical-scale dialog take more work: the first remembers whether it is on, the second fills
 * the dialog found under the main window and runs it.
 */
#include "app/shell/tvp_panel.h"

#include <QApplication>
#include <QMdiSubWindow>

#include "app/charts/panel_copy.h"
#include "app/charts/panel_interaction.h"
#include "app/prefs/pref_descriptors.h"
#include "app/shell/small_forms.h"
#include "app/shell/tvp.h"
#include "app/view/tven.h"

namespace ks::shell {

using namespace ks::charts;

// Withdraws the registration only if it still points to this port, so a port installed later stays
// in place, and takes back a magnifier cursor left on.
TvpPanelPort::~TvpPanelPort() {
  if (CurrentPanelMainWindow() == this) InstallPanelMainWindow(nullptr);
  SetZoomCursor(false);
}

TColor TvpPanelPort::TraceColor(const std::string& name) const { return static_cast<TColor>(main_.TraceColor(name)); }

void TvpPanelPort::SetTraceColor(const std::string& name, TColor colour) {
  main_.SetTraceColor(name, static_cast<uint32_t>(colour));
}

// The colour forms' defaults are one table by value name, whatever the page.
TColor TvpPanelPort::PreferenceColor(int, const std::string& name) const {
  return static_cast<TColor>(prefs::ColourDefault(name));
}

void* TvpPanelPort::PopupMenuChart() { return main_.PopupMenuChart; }

PanelView* TvpPanelPort::ActivePanelView() { return main_.ActiveMeasurementView(); }

bool TvpPanelPort::MainBoxChecked(std::string_view name) const { return main_.Checked(name); }

bool TvpPanelPort::MainControlEnabled(std::string_view name) const { return main_.Enabled(name); }

void TvpPanelPort::EnableMenuItem(std::string_view name, bool on) { main_.SetEnabled(name, on); }

void TvpPanelPort::EnableZoomIn(bool on) { main_.EnableZoomIn(on); }
void TvpPanelPort::EnableZoomOut(bool on) { main_.EnableZoomOut(on); }
void TvpPanelPort::EnableRestoreZoom(bool on) { main_.EnableRestoreZoom(on); }

void TvpPanelPort::ViewCursorsClick() { main_.ViewCursorsClick(); }

void TvpPanelPort::ViewMaxMinValuesClick() { main_.ViewMaxMinValuesClick(); }

void TvpPanelPort::ActivateViewWindow() { main_.ActivateViewWindow(); }

double TvpPanelPort::TransientTimeByNumber(int number) const { return main_.TransientTimeByNumber(number); }

std::vector<PanelView*> TvpPanelPort::PanelViews() {
  std::vector<PanelView*> views;
  // Subwindows that hold another kind of widget fail the cast and are left out.
  for (QMdiSubWindow* sub : main_.mdi()->subWindowList())
    if (auto* v = qobject_cast<view::TVen*>(sub->widget())) views.push_back(v);
  return views;
}

void TvpPanelPort::SetZoomCursor(bool magnifier) {
  // Qt keeps override cursors on a stack, so each one set needs exactly one restore. Ignoring a
  // repeated request keeps the two in balance.
  if (magnifier == magnifier_ || !qApp) return;
  magnifier_ = magnifier;
  if (magnifier)
    QApplication::setOverrideCursor(MagnifierCursor());
  else
    QApplication::restoreOverrideCursor();
}

void TvpPanelPort::RecordAxisDialogTarget(GraficosPanel& panel, TChart* chart) {
  auto* dialog = main_.findChild<TDialogoGraficos*>();
  if (!dialog) return;
  dialog->DialogPanel = &panel;
  dialog->DialogChart = chart;
}

void TvpPanelPort::ShowAxisScaleDialog(const AxisScaleRequest& rq) {
  auto* dialog = main_.findChild<TDialogoGraficos*>();
  if (!dialog || !rq.chart) return;
  dialog->DialogAxisChart = rq.chart;
  dialog->DialogAxisRight = rq.rightAxis;
  if (rq.chartIndex >= 0) dialog->DialogChartIndex = rq.chartIndex;  // else as it was
  dialog->DialogChart = rq.chart;
  dialog->DialogPanel = rq.panel;
  dialog->CBApplyToAll->setChecked(rq.applyToAll);
  dialog->RBAutomatic->setChecked(rq.automatic);
  dialog->RBManual->setChecked(!rq.automatic);
  dialog->EscalaInf->setText(QString::fromStdString(rq.minimumText));
  dialog->EscalaSup->setText(QString::fromStdString(rq.maximumText));
  dialog->EscalaInf->setEnabled(rq.editsEnabled);
  dialog->EscalaSup->setEnabled(rq.editsEnabled);
  dialog->GBVertScale->setTitle(QString::fromStdString(rq.caption));
  // Has to come before exec, which does not return until the dialog is closed.
  main_.FillMarkerHook(*dialog);
  dialog->exec();
}

std::unique_ptr<TvpPanelPort> InstallPanelPort(TVP& main) {
  // The caller owns the port while the panels hold a plain pointer to it; it must live as long as
  // they may call it.
  auto port = std::make_unique<TvpPanelPort>(main);
  InstallPanelMainWindow(port.get());
  InstallPanelInteraction(&TheProgramPanelInteraction());
  return port;
}

}  // namespace ks::shell
