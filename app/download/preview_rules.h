// The preview's rules by parameter id: whether a parameter has a minimum,
// average and maximum (three series) or one value per interval, and whether
// its fourth channel is a "Total" rather than N.
#pragma once

#include <cstdint>

namespace ks::download {

bool HasMinAvgMax(int32_t parameterId);
bool ShowsTotalChannel(int32_t parameterId);

}  // namespace ks::download
