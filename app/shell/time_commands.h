// The arithmetic of the main window's event, zoom and time-window commands,
// apart from the controls that run it.
#pragma once

#include <cstdint>
#include <string>

namespace ks::shell {

// The zoom factor of a chosen window [from, to] over a measurement whose
// records span [first, latest], both in recording intervals: the ceiling of
// the measurement's length over the window's. An empty window or a recording
// interval of 0 gives 1; otherwise the factor is clamped to 1..2^31.
uint32_t ApplyTimeZoomFactor(double first, double latest, double from, double to, double recordingInterval);

// A picker's date-time moved into the measurement's span: before the first
// record it takes the first record's time, after the last the last's.
double ClampToMeasurement(double t, double first, double last);

// The Screens page's zoom level after a zoom step (+1, -1; 0 restores).
int ScreenZoomLevelAfter(int level, int step);

// The new entry of the event combo for a button (First, Previous, Next,
// Last) from entry `index` of `count`; -1 when it leaves the list, which
// the command then ignores.
enum class EventStep { First, Previous, Next, Last };
int EventIndexAfter(EventStep step, int index, int count);

// "<label> index out of limits (1 -<count>)": label and the text-table part
// " index out of limits (1 -" as given.
std::string OutOfLimitsMessage(const std::string& label, const std::string& outOfLimits, int count);

}  // namespace ks::shell
