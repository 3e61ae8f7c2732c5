// The load's pass over the records of a measurement view: counts the records
// into the view's counters, marks which channel charts exist on each chart
// page, chooses the display exponents, builds the item lists of the event
// profiles, wave events and harmonic records and numbers the transient, inrush,
// profile and wave-event records. Every rule by record kind is a column of the
// record-kind table (view_rule, view_panel, view_channels, view_count,
// view_exp). Plain C++: a function of the view's store and configuration.
#pragma once

#include "app/model/work_progress.h"
#include "app/view/view_state.h"

namespace ks::view {

// What the pass found that the main window keeps.
struct LoadPassFlags {
  bool inrushLoaded = false;
  bool profilesLoaded = false;
  // Records copied to write a number or rescaled values back into the store
  // (transients, inrush, profiles, wave events, TDD); trend records are read
  // in place.
  int64_t recordsCopied = 0;
  // The user asked to stop: the pass ended before its last record, and the
  // view is not to be shown.
  bool stopped = false;
};

// Runs the pass over view.measurement().records in store order. Counters,
// lists, flags and exponents add to what the view holds (a new view starts
// from zero). Writes into records go through ks::vector::UpdateItem.
// progress, when given, is told of the records passed, and asked between its
// batches whether to stop (LoadPassFlags::stopped).
LoadPassFlags RunLoadPass(ViewState& view, WorkProgress* progress = nullptr);

// After the pass, for an instrument other than '5' with frequency records:
// the nominal frequency 60 Hz when their mean is above sqrt((50^2 + 60^2) / 2)
// (about 55.227 Hz), else 50 Hz. A view without them, or whose values add up
// to 0, keeps the nominal frequency it came with.
void InferNominalFrequency(ViewState& view);

// The recording interval split as the Energy page shows it: the minutes of the
// hour and the seconds of the minute; subSecond when it has milliseconds (the
// page then shows 0.5 seconds).
struct IntervalParts {
  int64_t minutes = 0;
  int64_t seconds = 0;
  bool subSecond = false;
};
IntervalParts SplitInterval(DateTime interval);

}  // namespace ks::view
