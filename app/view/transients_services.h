// The Transients page's part of the view's page services: the current
// transient drawn on the page's chart, and the drag-rectangle zoom of the
// transient and waveform charts.
#pragma once

#include <string>

#include "app/view/page_services.h"

namespace ks::view {

// The chart's title line of a transient: its number of the view's count, its
// time and milliseconds.
std::string TransientTitle(int32_t number, int32_t count, double timeStamp);

// Draws the transient at a record index of the view's store into the chart
// (nothing for an index outside the store or a record of another kind).
void ShowTransientChart(TVen& view, charts::TChart& chart, int32_t index);

// Binds the zoom to the chart's mouse events, with the view's zoom state.
void BindChartZoom(TVen& view, charts::TChart& chart, bool restoreButton);

// Turns the chart cursors of the view on or off through the main window's
// cursor command (which flips its two menu items, set first to the opposite).
void SyncCursorsMenu(TVen& view, bool on);

void InstallTransientsPage(PageServices& services);

}  // namespace ks::view
