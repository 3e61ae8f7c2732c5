// What the chart panel needs of the windows around it, as narrow interfaces:
// the main window installs its implementation, tests install fakes.
#pragma once

#include <string>
#include <string_view>

#include "app/charts/kit/chart.h"
#include "app/charts/kit/tab_sheet.h"
#include "app/model/configuration.h"

namespace ks::charts {

class GraficosPanel;

// A measurement view window (`TVen`) as the panel sees it. Each panel is
// handed the view it belongs to (GraficosPanel::ownerView).
class PanelView {
 public:
  virtual ~PanelView() = default;
  // `ViewPageIndex` of the page shown.
  virtual int ActivePageIndex() const = 0;
  // The panel of a page, nullptr for a page without one.
  virtual GraficosPanel* PanelOfPage(int page) = 0;
  // The `ViewPageIndex` of one of this view's tab sheets, -1 for any other.
  virtual int PageOfSheet(const TTabSheet* sheet) const = 0;
  // Refills the charts of the active page (`TVen::RedrawPageCharts`).
  virtual void RedrawPageCharts() = 0;

  // What the cursor read-out reads of the view's page toolbars, by form name:
  // a control's caption, a selector's text, whether a box or radio button is
  // ticked. Unknown names read empty and false.
  virtual std::string ControlCaption(std::string_view /*name*/) const { return {}; }
  virtual std::string ControlText(std::string_view /*name*/) const { return {}; }
  virtual bool ControlChecked(std::string_view /*name*/) const { return false; }
  // The measurement's configuration; nullptr while the view has none.
  virtual const Configuration* ViewConfiguration() const { return nullptr; }
};

// The main window (`TVP`) and the colour-preference dialogs as the panel
// sees them.
class PanelMainWindow {
 public:
  virtual ~PanelMainWindow() = default;
  // `TraceColorTable` entry by its registry value name ("ColorPActiva1").
  virtual TColor TraceColor(const std::string& name) const = 0;
  virtual void SetTraceColor(const std::string& name, TColor colour) = 0;
  // The colour that the colour-preference dialog of a page holds for an entry.
  virtual TColor PreferenceColor(int page, const std::string& name) const = 0;
  // `PopupMenuChart`, as an opaque handle for the chart's host.
  virtual void* PopupMenuChart() = 0;

  // The active measurement view window, nullptr when there is none.
  virtual PanelView* ActivePanelView() { return nullptr; }
  // A check box of the main window's toolbars by form name (`MaximumGraph`,
  // `Canal1`..`Canal8`); unknown names read false.
  virtual bool MainBoxChecked(std::string_view /*name*/) const { return false; }
};

void InstallPanelMainWindow(PanelMainWindow* mainWindow);
PanelMainWindow* CurrentPanelMainWindow();

// The chart handlers of the panel's interaction (mouse, keys, zoom, axis
// dialog, cursor read-out) are bound by `CreatePanelChart` and forwarded to
// the installed interaction; without one they do nothing.
class PanelInteraction {
 public:
  virtual ~PanelInteraction() = default;
  virtual void OnChartClickAxis(GraficosPanel&, TChart*, TChartAxis*, MouseButton, unsigned, int, int) {}
  virtual void OnChartMouseDown(GraficosPanel&, TChart*, MouseButton, unsigned, int, int) {}
  virtual void OnChartMouseUp(GraficosPanel&, TChart*, MouseButton, unsigned, int, int) {}
  virtual void OnChartMouseMove(GraficosPanel&, TChart*, unsigned, int, int) {}
  virtual void OnChartDblClick(GraficosPanel&, TChart*) {}
  virtual void OnChartKeyDown(GraficosPanel&, TChart*, uint16_t&, unsigned) {}
  virtual void OnCursorSnap(GraficosPanel&, TCursorTool*, int, int, double, double, ChartSeries*, int) {}
  virtual void OnMarksDragging(GraficosPanel&, TDragMarksTool*) {}
  virtual void OnMarksDragged(GraficosPanel&, TDragMarksTool*) {}
};

void InstallPanelInteraction(PanelInteraction* interaction);
PanelInteraction* CurrentPanelInteraction();

}  // namespace ks::charts
