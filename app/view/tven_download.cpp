// The view window as the target of a download's import: the import fills the
// view's own document and sets its marks; LoadView then works on them.
#include "app/view/tven.h"

namespace ks::view {

void TVen::SetHasWaveEvents(bool on) { HasWaveEvents = on; }

void TVen::SetHasRmsEvents(bool on) { HasRmsEvents = on; }

// The load divides every TDD value by the configuration's demand current while this is set.
void TVen::SetTddNeedsScaling(bool on) { measurement().tddScaled = on; }

void TVen::SetUnsavedData(bool on) { UnsavedChanges = on; }

}  // namespace ks::view
