// A deterministic synthetic measurement for demonstrations and end-to-end
// tests: one week of 10-minute trends of a three-phase, four-wire installation
// with voltage, current, frequency, power, harmonics and flicker, and a few
// dips, swells and an interruption.
#pragma once

#include <functional>

#include "app/model/base.h"
#include "app/model/configuration.h"

namespace ks::demo {

constexpr int kIntervals = 7 * 24 * 6;  // a week of 10-minute intervals
constexpr DateTime kStart = 46082.0;    // 2026-03-02 00:00

// Fills the configuration and hands every record, in time order, to sink,
// which takes ownership of the new record.
void BuildDemoMeasurement(Configuration& config, const std::function<void(Base*)>& sink);

}  // namespace ks::demo
