#include "app/model/event_counts.h"

#include <algorithm>
#include <cmath>

namespace ks {

namespace {
// Two spans a millisecond apart or closer are one instant.
constexpr double kSameInstant = 1.0 / 86400000.0;
}  // namespace

std::vector<SupplyInterruption> GroupInterruptions(std::vector<InterruptionSpan> spans) {
  std::vector<SupplyInterruption> out;
  // Those without a time after the others, each alone.
  const auto timeless = std::stable_partition(spans.begin(), spans.end(),
                                              [](const InterruptionSpan& s) { return std::isfinite(s.start); });
  std::stable_sort(spans.begin(), timeless,
                   [](const InterruptionSpan& a, const InterruptionSpan& b) { return a.start < b.start; });
  double end = 0.0;
  for (const InterruptionSpan& s : spans) {
    const double length = std::isfinite(s.duration) && s.duration > 0.0 ? s.duration : 0.0;
    const uint32_t bit = s.phase >= 0 && s.phase < 32 ? 1u << s.phase : 0u;
    const bool joins = !out.empty() && std::isfinite(s.start) && std::isfinite(end) && s.start <= end + kSameInstant &&
                       bit != 0 && (out.back().phaseBits & bit) == 0;
    if (joins) {
      end = std::max(end, s.start + length);
      out.back().duration = end - out.back().start;
      ++out.back().phases;
      out.back().phaseBits |= bit;
      continue;
    }
    out.push_back({s.start, length, 1, bit});
    end = s.start + length;
  }
  return out;
}

int32_t CountInterruptions(const std::vector<InterruptionSpan>& spans) {
  return static_cast<int32_t>(GroupInterruptions(spans).size());
}

int32_t CountListedInterruptions(const MonitorEventList& events) {
  std::vector<InterruptionSpan> spans;
  for (const auto& e : events)
    if (e && e->SubType == MET_INT) spans.push_back({e->Start, e->Duration, static_cast<int>(e->Phase)});
  return CountInterruptions(spans);
}

}  // namespace ks
