#include "app/charts/panel_interaction.h"

#include "app/charts/cursor_readout.h"

namespace ks::charts {

void ProgramPanelInteraction::OnCursorSnap(GraficosPanel&, TCursorTool*, int, int, double xValue, double, ChartSeries*,
                                           int) {
  // The read-out always works on the active view, whichever panel snapped.
  if (PanelMainWindow* main = CurrentPanelMainWindow()) RunCursorReadout(*main, xValue);
}

ProgramPanelInteraction& TheProgramPanelInteraction() {
  static ProgramPanelInteraction interaction;
  return interaction;
}

}  // namespace ks::charts
