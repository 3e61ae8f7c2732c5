// The re-aggregation interval of the Energy and Energy Losses toolbars, from
// their minutes and seconds edits.
#pragma once

#include <optional>
#include <string>

#include "app/model/base.h"

namespace ks::view {

// An edit's text as a whole number; 0 for anything that is not one.
int AggregationEditValue(const std::string& text);

// The edit's text after a change: above 99 it becomes "99".
std::string ClampAggregationEdit(const std::string& text);

struct AggregationInterval {
  DateTime interval = 0.0;  // what the view stores
  // The edits' new texts when the interval was raised to the recording
  // interval; empty when the edits keep what they show.
  std::optional<std::string> minutesText, secondsText;
};

// Minutes and seconds carried into hours, minutes and seconds; never shorter
// than the recording interval. A negative edit gives no interval.
std::optional<AggregationInterval> AggregationIntervalOf(const std::string& minutesText, const std::string& secondsText,
                                                         DateTime recordingInterval);

}  // namespace ks::view
