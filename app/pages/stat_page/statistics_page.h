// The Statistics page of a measurement view (`HojaStatistics`): the settings
// and the behaviour of the controls the view's form places there, and the
// view's operations on them. The lists' rules and the statistics themselves
// are worked out without widgets (stat_lists.h, the statistics engine); this
// part moves them into the controls.
#pragma once

#include <cstdint>

#include "app/view/page_services.h"

namespace ks::view {
class TVen;
}

namespace ks::statpage {

// Installs the page's calls into the view's page services.
void InstallStatisticsPage(view::PageServices& services);

// The controls' settings, the scroll box of the grids and the handlers on
// `activated` (an index set by code runs nothing); done once per view.
void SetUpStatisticsPage(view::TVen& view);

// Rebuilds the parameter list and `StatParams`, resets the three lists to
// their prompts and writes the grids' captions.
void FillStatisticsParams(view::TVen& view);
// The defaults (first parameter, its first phase, "Average") and two
// refreshes. With no parameter offered the page stays as it is.
void UpdateStatistics(view::TVen& view);
// The chart, the summary and both extreme-value tables from the selection.
void RefreshStatistics(view::TVen& view);
// The printed report's call: the defaults, while the chart has no series.
void UpdateStatisticsForReport(view::TVen& view);

// The handlers; `sender` is false when the view calls them itself.
void CBParamSelect(view::TVen& view, bool sender);
void CBPhaseSelect(view::TVen& view, bool sender);
void CBSeriesSelect(view::TVen& view);
void BotonShowStatisticsClick(view::TVen& view);
// The click handlers of the lists: the series and order lists' does nothing;
// the parameter and phase lists' (bound to no event) refresh.
void CBSeriesClick(view::TVen& view);
void CBParamClick(view::TVen& view);
void CBPhaseClick(view::TVen& view);

// The channel index of the current phase text for the current parameter.
int32_t StatChannelFromPhase(const view::TVen& view);

// The order list's own shown flag (not whether it is on screen, which it is
// not on a page that is not shown).
bool HarmOrderShown(const view::TVen& view);
// Refreshes run on this view so far.
int StatisticsRefreshCount(const view::TVen& view);

}  // namespace ks::statpage
