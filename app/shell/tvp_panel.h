// The main window as the chart panels see it: TVP's side of the panels'
// interaction (menu states, zoom commands, the vertical-scale dialog, the
// cursors, the screen cursor, the transient look-up of the hover label) and
// the colour forms' defaults. (Copy is TVP::EditCopyClick, by page.)
#pragma once

#include <memory>

#include "app/charts/panel_services.h"

namespace ks::shell {

class TVP;

class TvpPanelPort : public charts::PanelMainWindow {
 public:
  explicit TvpPanelPort(TVP& main) : main_(main) {}
  ~TvpPanelPort() override;

  charts::TColor TraceColor(const std::string& name) const override;
  void SetTraceColor(const std::string& name, charts::TColor colour) override;
  charts::TColor PreferenceColor(int page, const std::string& name) const override;
  void* PopupMenuChart() override;
  charts::PanelView* ActivePanelView() override;
  bool MainBoxChecked(std::string_view name) const override;
  bool MainControlEnabled(std::string_view name) const override;
  void EnableMenuItem(std::string_view name, bool on) override;
  void EnableZoomIn(bool on) override;
  void EnableZoomOut(bool on) override;
  void EnableRestoreZoom(bool on) override;
  void ViewCursorsClick() override;
  void ViewMaxMinValuesClick() override;
  void ActivateViewWindow() override;
  double TransientTimeByNumber(int number) const override;
  std::vector<charts::PanelView*> PanelViews() override;
  void SetZoomCursor(bool magnifier) override;
  void RecordAxisDialogTarget(charts::GraficosPanel& panel, charts::TChart* chart) override;
  void ShowAxisScaleDialog(const charts::AxisScaleRequest& request) override;

 private:
  TVP& main_;
  bool magnifier_ = false;
};

// Makes the main window the panels' main window, installs the program's
// panel interaction.
std::unique_ptr<TvpPanelPort> InstallPanelPort(TVP& main);

}  // namespace ks::shell
