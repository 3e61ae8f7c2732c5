// The load's pass over the records of a measurement view: counts the records
// into the view's counters, marks which channel charts exist on each chart
// page, chooses the display exponents, builds the item lists of the event
// profiles, wave events and harmonic records and numbers the transient, inrush,
// profile and wave-event records. Every rule by record kind is a column of the
// record-kind table (view_rule, view_panel, view_channels, view_count,
// view_exp). Plain C++: a function of the view's store and configuration.
#pragma once

#include "app/view/view_state.h"

namespace ks::view {

// What the pass found that the main window keeps.
struct LoadPassFlags {
  bool inrushLoaded = false;
  bool profilesLoaded = false;
};

// Runs the pass over view.measurement().records in store order. Counters,
// lists, flags and exponents add to what the view holds (a new view starts
// from zero). Writes into records go through ks::vector::UpdateItem.
LoadPassFlags RunLoadPass(ViewState& view);

}  // namespace ks::view
