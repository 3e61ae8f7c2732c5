// The chart panel's interaction as the program installs it in place of the
// do-nothing default: for now the cursor read-out on every snap.
#pragma once

#include "app/charts/panel_services.h"

namespace ks::charts {

class ProgramPanelInteraction : public PanelInteraction {
 public:
  void OnCursorSnap(GraficosPanel& panel, TCursorTool* tool, int x, int y, double xValue, double yValue,
                    ChartSeries* series, int index) override;
};

// The one instance the program installs.
ProgramPanelInteraction& TheProgramPanelInteraction();

}  // namespace ks::charts
