/*
 * Works out the results of the zoom, event and time commands from plain numbers; the functions
 * share no state and do not call each other.
 */
#include "app/shell/time_commands.h"

#include <algorithm>
#include <cmath>

namespace ks::shell {

uint32_t ApplyTimeZoomFactor(double first, double latest, double from, double to, double recordingInterval) {
  if (recordingInterval == 0.0 || to == from) return 1;
  // With an interval of 5, records over 0..95 and a window 10..20 give a = 19, b = 2 and a factor
  // of ceil(9.5) = 10.
  const double a = (latest - first) / recordingInterval;
  const double b = (to - from) / recordingInterval;
  const double q = std::ceil(a / b);
  if (!(q >= 1.0)) return 1;  // also NaN
  constexpr double kMax = 2147483648.0;
  // Capped before the cast, since converting a double beyond the range of uint32_t is undefined.
  return static_cast<uint32_t>(std::min(q, kMax));
}

double ClampToMeasurement(double t, double first, double last) {
  if (t < first) return first;
  if (t > last) return last;
  return t;
}

int ScreenZoomLevelAfter(int level, int step) { return std::clamp(step == 0 ? 1 : level + step, 1, 3); }

int EventIndexAfter(EventStep step, int index, int count) {
  int next = -1;
  switch (step) {
    case EventStep::First: next = 0; break;
    case EventStep::Previous: next = index - 1; break;
    case EventStep::Next: next = index + 1; break;
    case EventStep::Last: next = count - 1; break;
  }
  // With a count of 0 every step gives -1: even First's 0 is not below it.
  return next >= 0 && next < count ? next : -1;
}

std::string OutOfLimitsMessage(const std::string& label, const std::string& outOfLimits, int count) {
  return label + outOfLimits + std::to_string(count) + ")";
}

}  // namespace ks::shell
