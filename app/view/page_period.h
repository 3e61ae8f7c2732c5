// The period a page shows, as its printed header names it: a page that
// draws one record of its own (an event profile, a transient, an inrush
// capture, a wave event, an RMS event) shows that record's time, every other
// page the view's time window.
#pragma once

#include "app/model/base.h"
#include "app/view/view_state.h"

namespace ks::view {

struct PagePeriod {
  DateTime from = 0.0;
  DateTime to = 0.0;
};

// The period of `page` of the view: its record's first and last time drawn,
// or `window` for a page of the time window (and for a record page without a
// record in force).
PagePeriod PeriodOfPage(const ViewState& view, int page, PagePeriod window);

}  // namespace ks::view
