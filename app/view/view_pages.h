// The view's page index: per page its sheet, caption, chart-panel slot, the
// View/Pages menu item, its series-flag group, the room its toolbars take
// above the charts and its first-visit flag.
#pragma once

#include <array>
#include <vector>

#include "app/charts/record_counts.h"
#include "app/view/tven_form.h"

namespace ks::view {

struct ViewPageInfo {
  int page;
  const char* sheet;
  const char* caption;
  int panelSlot;          // -1: no panel
  const char* pagesItem;  // "" for none
  int seriesGroup;        // -1: none
  int topOffset;          // pixels of toolbars above the charts
  int drawnFlag;          // index into PageDrawn, -1 for a page redrawn on every visit
};

extern const std::array<ViewPageInfo, kPageCount> kViewPages;

// The counters of the Power page's quantities: the page draws when one of
// them is present.
const std::vector<charts::CountRow>& PowerPageCounters();

// The pages that chart the measurement over the view's time window.
bool ChartsTheTimeWindow(int page);

}  // namespace ks::view
