// The export dialog's parameter list, worked out from the view's record
// counters: one item per parameter the measurement holds, in the dialog's
// order, each carrying its parameter; the "Only Events" rule; and the
// selection the ticked items give.
#pragma once

#include <string>
#include <vector>

#include "app/export/export_params.h"
#include "app/export/snapshot.h"

namespace ks::exporting {

struct ListContext {
  RecordCounts counts;
  char tipo = '5';
  int32_t topol = 0;
  int32_t pm = 0;
  bool waveformMode = false;
  // The view's demand-load-current text: TDD is offered only for a load
  // current above 0.
  std::string loadCurrentText;
  bool hasProfiles = false;   // the view's RMS-profile list is not empty
  int32_t waveformCount = 0;  // records of the Waveform kind in the container
};

struct ListItem {
  Param param;
  std::string caption;  // as the table holds it (the dialog translates box captions)
  bool ticked = false;
  bool enabled = true;
};

// The items, in the dialog's order, with the captions of `table`.
std::vector<ListItem> BuildParameterList(const ListContext& context, const texts::TranslatedTextTable& table);

// The view holds event records, and parameter records.
bool HoldsEventRecords(const ListContext& context);
bool HoldsParameterRecords(const ListContext& context);

// The selection of the ticked, enabled items; none while the list itself is
// disabled.
Selection SelectionOf(const std::vector<ListItem>& items, bool listEnabled);

}  // namespace ks::exporting
