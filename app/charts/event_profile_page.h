// The Event Profiles page: one channel of one RMS event profile per chart,
// inverted stairs over minutes and seconds from the profile's first point.
#pragma once

#include "app/charts/event_pages_host.h"

namespace ks::charts {

// The legend and axis frame the profile and RMS event charts share: the
// chart cleared, the legend by `firstShown`, left and right axes set up.
void SetUpProfileFrame(const EventPageHost& host, TChart& chart, bool firstShown);

// Draws `channel` (0..7) of the profile at `entry` of the view's profile list.
// An entry outside the list, or one the store cannot return, leaves the chart
// cleared with an empty title.
void FillEventProfileChart(FillerView& view, const EventPageHost& host, TChart* chart, int channel, int entry,
                           bool firstShown);

}  // namespace ks::charts
