// The instrument library's result files of every store of the fuzz card, as
// the download dialog finds them in its work folder, and the list of those
// that the decoders' fuzz target replaces (its seeds follow the same list).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/card_rig.h"

namespace kfuzz {

// The names of the direct buffers among the results.
inline constexpr const char* kSetupBuffer = "(direct setup)";
inline constexpr const char* kLimitsBuffer = "(direct limits)";

struct Download {
  uint32_t storeId = 0;
  QueryResults results;  // with the screen and task lists, and a monitor's reports
};

// One result of one download.
struct ResultItem {
  size_t download;
  std::string name;  // a result file, kSetupBuffer or kLimitsBuffer
};

struct Downloads {
  std::vector<Download> stores;
  std::vector<ResultItem> items;
};

// Made at the first call. The store maker's monitors carry no report, so each
// monitor download takes the report files of the card's report store.
const Downloads& AllDownloads();

}  // namespace kfuzz
