// What the chart panel needs of the windows around it, as narrow interfaces:
// the main window installs its implementation, tests install fakes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/charts/kit/chart.h"
#include "app/charts/kit/tab_sheet.h"
#include "app/model/configuration.h"
#include "app/model/container.h"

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

  // What the zoom, the hover label and the arrow keys read and change.
  // The measurement's records; nullptr while the view has none.
  virtual const ks::vector* ViewStore() const { return nullptr; }
  // The zoom factor of the time window (`TVen::ZoomFactor`).
  virtual uint32_t ViewZoomFactor() const { return 1; }
  // Sets `WindowSpan`, `WindowStart`, `WindowEnd` and `ZoomFactor`; then
  // ApplyTimeWindow rebuilds the cache and refills the page.
  virtual void SetTimeWindow(double /*span*/, double /*start*/, double /*end*/, uint32_t /*zoomFactor*/) {}
  virtual void ApplyTimeWindow() {}
  // Item index of the transient shown on the Transients page, -1 for none.
  virtual int CurrentTransientItem() const { return -1; }
  // The sample range of the Transients page and the item range of the
  // Waveform page (end exclusive), each marking its page zoomed.
  virtual void SetTransientRange(uint32_t /*start*/, uint32_t /*end*/) {}
  virtual void SetWaveformRange(int /*start*/, int /*end*/) {}
  // The time window on the main window's pickers, and the refill of the
  // active page after a range change.
  virtual void ShowTimeWindowOnMainForm() {}
  virtual void RefreshViewCharts() {}
  // Cursors of the view's charts on or off, with the main window's items.
  virtual void SyncCursorsMenu(bool /*on*/) {}
  // Number of event-with-waveform entries (`EventoVessorList`).
  virtual int WaveEventCount() const { return 0; }
  // Event navigation: the wave event at a list position, the transient with
  // an event link.
  virtual void GotoWaveEvent(int /*position*/) {}
  virtual void GotoTransient(int /*link*/) {}
  // The cursor of the active page snapped to X (a time, or a sample number
  // on a page whose axis counts samples).
  virtual void CursorMovedTo(double /*x*/) {}
  // Shows the event that starts at a time as the event list opens it.
  virtual void OpenEventAt(double /*start*/) {}
};

// What the vertical-scale dialog is opened with: the axis of a chart of a
// panel and the texts and states of its controls.
struct AxisScaleRequest {
  GraficosPanel* panel = nullptr;
  TChart* chart = nullptr;
  bool rightAxis = false;
  int chartIndex = -1;        // -1: the chart is none of the panel's
  bool applyToAll = false;    // CBApplyToAll
  bool automatic = true;      // RBAutomatic checked
  bool editsEnabled = false;  // EscalaInf, EscalaSup
  std::string minimumText;    // EscalaInf
  std::string maximumText;    // EscalaSup
  std::string caption;        // GBVertScale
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
  // A check box or checkable item of the main window by form name
  // (`MaximumGraph`, `Canal1`..`Canal8`, `ViewCursors`, `PopupCursors`,
  // `ViewMaxMinValues`); unknown names read false.
  virtual bool MainBoxChecked(std::string_view /*name*/) const { return false; }

  // What the panel's interaction reads and calls.
  // A control's enabled state (`BotonZoomMas`); unknown names read false.
  virtual bool MainControlEnabled(std::string_view /*name*/) const { return false; }
  // Enables a popup item (`PopupLeftVertScale`, `PopupRightVertScale`).
  virtual void EnableMenuItem(std::string_view /*name*/, bool /*on*/) {}
  // The zoom commands, each with its tool button and menu items.
  virtual void EnableZoomIn(bool /*on*/) {}
  virtual void EnableZoomOut(bool /*on*/) {}
  virtual void EnableRestoreZoom(bool /*on*/) {}
  // The Cursors and Max/Min values commands on the active view
  // (`TVP::ViewCursorsClick`, `TVP::ViewMaxMinValuesClick`) and the refresh of
  // the main window for it (`TVP::ActivateViewWindow`).
  virtual void ViewCursorsClick() {}
  virtual void ViewMaxMinValuesClick() {}
  virtual void ActivateViewWindow() {}
  // Time stamp of the active view's transient with that number, 0 for none.
  virtual double TransientTimeByNumber(int /*number*/) const { return 0.0; }
  // Every view window of the main window, the active one among them.
  virtual std::vector<PanelView*> PanelViews() { return {}; }
  // The screen cursor: the magnifier of the zoom drag, or the default.
  virtual void SetZoomCursor(bool /*magnifier*/) {}
  // The vertical-scale dialog: the panel and chart of the last right click
  // recorded in it, and the dialog shown modally for an axis.
  virtual void RecordAxisDialogTarget(GraficosPanel& /*panel*/, TChart* /*chart*/) {}
  virtual void ShowAxisScaleDialog(const AxisScaleRequest& /*request*/) {}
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
