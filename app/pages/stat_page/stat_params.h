// The statistics page's parameter list: the parameters in their fixed order,
// each offered when its record counter is not zero, with the captions the
// main window's text table gives at the moment of the call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/charts/record_counts.h"

namespace ks::statpage {

struct ParameterItem {
  std::string caption;
  uint8_t code;
};

// The offered parameters in list order (without the prompt). `normalPeriod`
// is the caption of the view's normal-period button; TDD also needs a load
// current (`loadCurrent`, the Summary page's edit text).
std::vector<ParameterItem> OfferedParameters(const charts::RecordCountTable& counts, const std::string& normalPeriod,
                                             const std::string& loadCurrent);

// Number of entries of the fixed list.
int ParameterEntryCount();

}  // namespace ks::statpage
