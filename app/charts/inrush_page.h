// The Inrush Current page: one inrush capture, Min and Max stairs over the
// seconds from the first point, the sample period and span in the bottom title.
#pragma once

#include <string>

#include "app/charts/event_pages_host.h"

namespace ks::charts {

// One row of the six time bases: the sample period and the texts that the
// bottom title shows for it and for the span.
struct InrushTimeBaseRow {
  double period;  // seconds
  std::string periodText;
  std::string spanText;
};
// The row of a time-base index 0..5; false for any other index.
bool InrushTimeBase(int index, InrushTimeBaseRow& row);

// Draws the inrush record at `item` of the store; an item that is not an
// inrush record leaves the chart as it is.
void FillInrushChart(FillerView& view, const EventPageHost& host, TChart* chart, int item, bool firstShown);

}  // namespace ks::charts
