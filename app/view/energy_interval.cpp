/*
 * Turns the minutes and seconds texts into an interval stored as a fraction of a day, and falls
 * back to the recording interval when the typed one is shorter.
 */
#include "app/view/energy_interval.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace ks::view {

int AggregationEditValue(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The whole text must be a number: an empty text, "12a", " 5" and a value too large for int all
  // give 0.
  if (ec != std::errc() || ptr != end) return 0;
  return value;
}

std::string ClampAggregationEdit(const std::string& text) {
  return AggregationEditValue(text) > 99 ? std::string("99") : text;
}

std::optional<AggregationInterval> AggregationIntervalOf(const std::string& minutesText, const std::string& secondsText,
                                                         DateTime recordingInterval) {
  int64_t m = AggregationEditValue(minutesText);
  int64_t s = AggregationEditValue(secondsText);
  if (m < 0 || s < 0) return std::nullopt;
  // For 90 minutes and 75 seconds: 91 min 15 s, then 1 h 31 min 15 s, so 5475 s.
  m += s / 60;
  s %= 60;
  const int64_t h = m / 60;
  m %= 60;
  const int64_t totalSeconds = h * 3600 + m * 60 + s;
  AggregationInterval out;
  // Compared in whole milliseconds, because a day fraction is seldom exact in floating point.
  const auto recordingMs = static_cast<int64_t>(std::llround(recordingInterval * 86400000.0));
  if (totalSeconds * 1000 < recordingMs) {
    out.interval = recordingInterval;
    out.minutesText = std::to_string((recordingMs / 60000) % 60);
    out.secondsText = std::to_string((recordingMs / 1000) % 60);
  } else {
    out.interval = static_cast<DateTime>(totalSeconds) / 86400.0;
  }
  return out;
}

}  // namespace ks::view
