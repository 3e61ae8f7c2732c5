// The main window's channel boxes for the Voltage and Current page's selected
// quantity: the voltage and current box tables (first matching row wins) and
// their further steps, as data. Qt-free: the view reads the boxes into a
// ChannelBoxSet, runs the tables and writes the boxes back.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "app/charts/record_counts.h"
#include "app/model/container.h"

namespace ks::view {

struct ChannelBoxState {
  bool enabled = false;
  bool checked = false;
  bool operator==(const ChannelBoxState&) const = default;
};

// `Canal1`..`Canal4` (phase[0..3]), `Canal12`, `Canal23`, `Canal31`
// (line[0..2]) and `Canal5`..`Canal8` (current[0..3]).
struct ChannelBoxSet {
  ChannelBoxState phase[4];
  ChannelBoxState line[3];
  ChannelBoxState current[4];
};

// What the tables read: the page's ticked controls, the wiring, the record
// counters, the panel's exists flags; shown flags are written by some rows.
struct VoltsAmpsBoxInputs {
  std::function<bool(std::string_view)> selected;
  int32_t topology = 0;
  const charts::RecordCountTable* counts = nullptr;
  const bool* exists = nullptr;  // 8 flags
  bool* shown = nullptr;         // 8 flags
  // The view's store, for the neutral box of the half-cycle rows.
  const ks::vector* store = nullptr;
};

// Sets the voltage boxes, then the current boxes.
void SetVoltsAmpsBoxes(const VoltsAmpsBoxInputs& in, ChannelBoxSet& boxes);

// The neutral-voltage box from the first record of a kind: enabled when its
// mask has the neutral voltage, ticked when that holds and the neutral chart
// is shown. A store without such a record changes nothing.
void UpdateNeutralBox(const ks::vector& store, uint8_t typeCode, bool neutralShown, ChannelBoxState& canal4);

// The line-to-line boxes disabled and unticked.
void DisableLineToLineBoxes(ChannelBoxSet& boxes);

}  // namespace ks::view
