// The store-list result file over a local store folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "kestrum/result_code.h"

namespace zelvo {

// Writes the list of store kind `kind` (0 screens, 1 limits, 2 tasks,
// 3 data) of the folder kindRoot, positions first.. of USED.IDX (count 0:
// to position 9999 for data stores, 65534 for the others). *found gets the
// number of entries written. A damaged store is listed as invalid, and so is
// a store the index names whose folder or file is gone; a store the index
// names twice is listed once. findLost: kindRoot is the card's own folder
// (not a copy of the files a list reads, as of a WiFi card): a logger whose
// TREND folder is gone is damaged, and a walk to the index's end also lists,
// after the others, the stores of the folder that neither index names (the
// stores it has lost): the index is then damaged, whole as it may read.
// A whole USED.IDX that lost nothing: ZLV_NO_ERROR. One that ends inside an
// id or in a zero-filled tail, or that lost a store: ZLV_STORE_INDEX_DAMAGED
// with the list written whole. One that does not read (gone, blank, random)
// names nothing: the stores found so are listed with ZLV_STORE_INDEX_DAMAGED,
// and with none found the index's failure is the answer. An index or a file
// of a newer revision (a small count this library does not know) ends the
// list with ZLV_INCOMPATIBLE_DLL_FORMAT.
ResultCode WriteStoreList(std::FILE* out, const std::string& kindRoot, uint32_t kind, uint32_t first, uint32_t count,
                          uint32_t* found, bool findLost = true);

inline constexpr char kInvalidStoreName[] = "Invalid Store";

}  // namespace zelvo
