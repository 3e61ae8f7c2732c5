// The chart panel's interaction as the program installs it in place of the
// do-nothing default: the zoom drag, the hover label of transient marks, the
// popup items and the vertical-scale dialog of an axis, the cursors' double
// click and arrow keys, and the cursor read-out on every snap. It works on the
// main window's active view and its active page.
#pragma once

#include <string>
#include <vector>

#include "app/charts/panel_services.h"

namespace ks::charts {

// Title of the hover label series.
inline constexpr const char* kHoverLabelTitle = "Bandera";
// The largest zoom factor a zoom drag gives.
inline constexpr uint32_t kMaxDragZoomFactor = 2147483647u;

class ProgramPanelInteraction : public PanelInteraction {
 public:
  void OnChartClickAxis(GraficosPanel& panel, TChart* sender, TChartAxis* axis, MouseButton button, unsigned shift,
                        int x, int y) override;
  void OnChartMouseDown(GraficosPanel& panel, TChart* sender, MouseButton button, unsigned shift, int x,
                        int y) override;
  void OnChartMouseUp(GraficosPanel& panel, TChart* sender, MouseButton button, unsigned shift, int x, int y) override;
  void OnChartMouseMove(GraficosPanel& panel, TChart* sender, unsigned shift, int x, int y) override;
  void OnChartDblClick(GraficosPanel& panel, TChart* sender) override;
  void OnChartKeyDown(GraficosPanel& panel, TChart* sender, uint16_t& key, unsigned shift) override;
  void OnCursorSnap(GraficosPanel& panel, TCursorTool* tool, int x, int y, double xValue, double yValue,
                    ChartSeries* series, int index) override;
  void OnMarksDragging(GraficosPanel& panel, TDragMarksTool* tool) override;
  void OnMarksDragged(GraficosPanel& panel, TDragMarksTool* tool) override;
};

// The one instance the program installs.
ProgramPanelInteraction& TheProgramPanelInteraction();

// Opens the vertical-scale dialog for an axis of a chart of the panel (the
// popup items and axis clicks). With editsOnlyWhenManual the limit edits
// stay empty while the axis scales itself (an axis click).
void ShowAxisScaleDialog(GraficosPanel& panel, TChart* chart, TChartAxis* axis, bool editsOnlyWhenManual = false);

// Repaints the panel's charts and switches cursors that a zoom drag
// suspended back on.
void RepaintAfterZoom(GraficosPanel& panel);

// Click on the hover label: opens the wave event or the transient it names.
void OnLabelClick(GraficosPanel& panel);

// The hover label's text of transient number `label`, whose time stamp is t:
// the time alone below 1, the date alone without a fraction, else both.
std::string TransientLabelText(const std::string& label, double t);

// Where the copy of a panel puts its shown charts: a picture of width x
// height, each chart drawn at (left, y) with its own width and height.
struct PanelCopyLayout {
  struct Placement {
    int index;
    int left, y, width, height;
  };
  int width = 0;
  int height = 0;
  std::vector<Placement> charts;
};
// The copy's stacking: the picture is the last shown chart's width and -12
// plus the shown heights high; each chart stands at its top less the first
// shown chart's top, the last shown one 2 pixels higher when 7 or 8 show.
PanelCopyLayout LayoutPanelCopy(const GraficosPanel& panel);

}  // namespace ks::charts
