// Decoding of the store-list result files into the dialog's entries.
#pragma once

#include "app/download/decoder_common.h"

namespace ks::download {

// Reads the store list of kind (kStoreScreens, kStoreTasks or kStoreData)
// from the work folder (the session's file name of that kind) into the
// kind's entry list and one line per entry in its list control.
//
// A tag out of order shows "QueryStoreList - Error decoding <item>" and
// stops; the entry list then holds the complete entries only, one per line
// of the list control. A file that ends early raises DataReadError after the
// list has been cut the same way.
void QueryStoreList(StoreKind kind, DecoderContext& context);

}  // namespace ks::download
