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
// a screen, limit or task whose file is gone; a data store whose folder is
// gone is left out, and a store the index names twice is listed once. A
// whole USED.IDX (ids after its revision) is listed as it stands:
// ZLV_NO_ERROR. One that ends inside an id is damaged:
// ZLV_STORE_INDEX_DAMAGED with the list written whole, and a walk to its end
// with findLost also lists the stores of the folder that neither index names
// (the stores it has lost).
ResultCode WriteStoreList(std::FILE* out, const std::string& kindRoot, uint32_t kind, uint32_t first, uint32_t count,
                          uint32_t* found, bool findLost = true);

inline constexpr char kInvalidStoreName[] = "Invalid Store";

}  // namespace zelvo
