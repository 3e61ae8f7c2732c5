#include "app/download/preview_rules.h"

#include <initializer_list>
#include <utility>

namespace ks::download {

namespace {

using Ranges = std::initializer_list<std::pair<int32_t, int32_t>>;

bool InRanges(int32_t id, Ranges ranges) {
  for (const auto& [lo, hi] : ranges)
    if (id >= lo && id <= hi) return true;
  return false;
}

// Parameter ids (not record type codes) of one value per interval.
constexpr Ranges kSingleValue = {{22, 23},   {31, 31},   {57, 58},   {116, 116},
                                 {123, 146}, {164, 169}, {199, 211}, {213, 218}};
// Parameter ids whose fourth channel is the total of the phases.
constexpr Ranges kTotalChannel = {{19, 20},   {22, 23},   {25, 25},   {31, 31},   {33, 33},   {57, 58},
                                  {110, 114}, {116, 117}, {123, 147}, {164, 169}, {199, 211}, {213, 218}};

}  // namespace

bool HasMinAvgMax(int32_t parameterId) { return !InRanges(parameterId, kSingleValue); }
bool ShowsTotalChannel(int32_t parameterId) { return InRanges(parameterId, kTotalChannel); }

}  // namespace ks::download
