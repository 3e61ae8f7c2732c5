// The chart panel of one chart page: up to eight stacked charts with their
// shown and exists flags, manual vertical limits, unit exponents and the
// page's trace colours. Held by value in the view window, which hands each of
// its panels itself (ownerView).
#pragma once

#include <cstdint>
#include <memory>

#include "app/charts/kit/chart.h"
#include "app/charts/panel_services.h"
#include "app/charts/panel_tables.h"

namespace ks::charts {

class GraficosPanel {
 public:
  GraficosPanel();
  ~GraficosPanel();
  GraficosPanel(const GraficosPanel&) = delete;
  GraficosPanel& operator=(const GraficosPanel&) = delete;

  bool shown[kPanelCharts];
  bool exists[kPanelCharts];
  // A shown chart of which nothing its page draws has its channel (the total
  // of a page whose ticked quantities are recorded by phase only): it is laid
  // out, copied and printed as a chart not shown. Its page's filler sets it.
  bool nothingToDraw[kPanelCharts];
  // Shown, and with something to draw.
  bool LaidOut(int i) const { return i >= 0 && i < kPanelCharts && shown[i] && !nothingToDraw[i]; }
  bool applyToAllPreset;
  int32_t unitExponent[kUnitExponentRows][kPanelCharts];
  // The exponent every trace of a chart was drawn in when its traces share
  // one axis across several exponent cells (the Energy Losses page), so its
  // read-out names the unit the axis shows; -1: each trace keeps its cell's.
  int32_t sharedAxisExponent[kPanelCharts];
  bool zoomDragged;
  bool zoomArmed;
  int32_t seriesCountAtPress;
  bool manualLeft[kPanelCharts];
  bool manualRight[kPanelCharts];
  // Row 0 left maximum, 1 left minimum, 2 right maximum, 3 right minimum.
  double limits[4][kPanelCharts];
  TChart* charts[kPanelCharts];
  bool clickArmed;
  bool cursorsSuspended;
  TColor colours[kPanelColours];
  int32_t hotSpotEvent;
  bool markDragging;
  // Pixels of toolbar lines beyond the one a toolbar takes: a toolbar whose
  // controls wrap onto a second line pushes the charts down by its height
  // (the view sets it as it lays the sheet out); LayoutPanel adds it to top.
  int toolbarExtra = 0;
  // The view window holding the panel; nullptr until the view sets it.
  PanelView* ownerView = nullptr;
  // The panel's charts share one legend width and their axis bands, so their
  // plots line up.
  std::shared_ptr<LegendWidthGroup> legendWidths = std::make_shared<LegendWidthGroup>();
  std::shared_ptr<PlotEdgeGroup> plotEdges = std::make_shared<PlotEdgeGroup>();

  // Creates charts[index] on the sheet with every setting of a panel chart.
  // Leaves exists and shown to the caller. A chart already at the position is
  // removed first. The page colours are loaded when the sheet is one of
  // ownerView's.
  TChart* CreatePanelChart(int index, TTabSheet* sheet);
  // Destroys charts[index] (when there is one) and clears exists and shown.
  void RemovePanelChart(int index);
  // Shows, hides, sizes and stacks the charts on a sheet of width x height
  // below `top` pixels of toolbars (and toolbarExtra more when top is not 0).
  void LayoutPanel(int width, int height, int top);
  // Copies the trace colours of a page into `colours` (the colour refresh).
  void LoadColours(int page);

  // Handlers bound to each chart; they forward to the installed interaction.
  void OnChartClickAxis(TChart* sender, TChartAxis* axis, MouseButton b, unsigned shift, int x, int y);
  void OnChartMouseDown(TChart* sender, MouseButton b, unsigned shift, int x, int y);
  void OnChartMouseUp(TChart* sender, MouseButton b, unsigned shift, int x, int y);
  void OnChartMouseMove(TChart* sender, unsigned shift, int x, int y);
  void OnChartDblClick(TChart* sender);
  void OnChartKeyDown(TChart* sender, uint16_t& key, unsigned shift);
  void OnCursorSnap(TCursorTool* tool, int x, int y, double xv, double yv, ChartSeries* s, int index);
  void OnMarksDragging(TDragMarksTool* tool);
  void OnMarksDragged(TDragMarksTool* tool);
};

// Unit-level state shared by all panels of all view windows. The pointers
// read null as soon as their object is destroyed.
struct PanelUnitState {
  TrackedPtr<TChart> CurrentChart;
  TrackedPtr<TChartShape> ZoomShape;
  TrackedPtr<TPointSeries> HoverLabel;  // the "Bandera" series
  int32_t ReferenceSeriesIndex = -1;
  // The keys move the second cursor (B) rather than the first.
  bool KeysMoveSecondCursor = false;
};
PanelUnitState& PanelState();

// Text whose width on the chart's canvas is the width kept for the vertical
// axes' labels.
inline constexpr const char* kAxisLabelSample = "200,00";

}  // namespace ks::charts
