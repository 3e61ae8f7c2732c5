// The TDD records from a demand load current the user enters: the check of
// the entered value and the recomputation of every TDD record from the
// nearest earlier base (fundamental or RMS current) and THD records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/model/container.h"

namespace ks::view {

enum class DemandCurrentCheck {
  Invalid,       // "Demand Load Current value is invalid. Please, modify it."
  NotDisplayed,  // "TDD won't be displayed."
  Accepted,
};

inline constexpr double kMinDemandCurrent = 0.001;
inline constexpr double kMaxDemandCurrent = 999999.0;

// text: the edit's text; parsed: its number as the user's locale reads it
// (none when it reads none); currentThd: the measurement holds current THD.
DemandCurrentCheck CheckDemandLoadCurrent(const std::string& text, std::optional<double> parsed, bool currentThd);

// Rewrites every TDD record of the store, in store order, from the nearest
// earlier THD record and base record (armon 0: fundamental, 1 and 2: RMS
// current): value = base x THD / demand current, per current channel and per
// statistics array. A record with no earlier THD or base record, and a
// channel missing from either, keep their values; another harmonic scale
// changes nothing. One forward pass; each record is written back with
// UpdateItem. Returns the number of records rewritten.
int RecomputeTddRecords(ks::vector& store, int32_t armon, float demandCurrent);

}  // namespace ks::view
