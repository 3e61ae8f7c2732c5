// A deterministic synthetic measurement for demonstrations and end-to-end
// tests: one week of 10-minute trends of a three-phase, four-wire installation
// feeding a motor (motor-analyzer mode, with its name plate): voltage, current
// and their half-cycle, peak, crest-factor and fundamental values, frequency,
// unbalance and sequences, power, energy and losses, harmonics with phase
// angles, flicker, load unbalance and the motor quantities; a few dips, swells
// and an interruption, two transients, two wave events, two RMS profiles,
// rapid voltage changes and three screens.
#pragma once

#include <functional>
#include <memory>

#include "app/model/base.h"
#include "app/model/configuration.h"
#include "app/model/container.h"
#include "app/model/event_records.h"
#include "app/model/monitor_report.h"

namespace ks::demo {

constexpr int kIntervals = 7 * 24 * 6;  // a week of 10-minute intervals
constexpr DateTime kStart = 46082.0;    // 2026-03-01 00:00

// Fills the configuration and hands every record, in time order, to sink,
// which takes ownership of the new record, and every stored screen to
// screens (when given).
void BuildDemoMeasurement(Configuration& config, const std::function<void(Base*)>& sink,
                          const std::function<void(std::unique_ptr<MapaDeBits>)>& screens = {});

// A small monitor-mode measurement (Wye): one day of 10-minute trends of the
// classes the Obrix trend export reads, and a few EN 50160 events in its
// report block (its dips, swells and interruptions records as well).
constexpr int kMonitorIntervals = 24 * 6;
constexpr DateTime kMonitorStart = 46082.0;  // 2026-03-01 00:00
void BuildMonitorDemoMeasurement(Configuration& config, const std::function<void(Base*)>& sink,
                                 MonitorEventList& events);

// The records that would hide the week's Spreadsheet page go into files of
// their own: a waveform run (five cycles of the eight channels), a power-wave
// measurement (four cycles of 750 samples) and three inrush captures.
constexpr int kPowerWaveSamples = 3000;
void BuildWaveformDemoMeasurement(Configuration& config, const std::function<void(Base*)>& sink);
void BuildPowerWaveDemoMeasurement(Configuration& config, const std::function<void(Base*)>& sink);
void BuildInrushDemoMeasurement(Configuration& config, const std::function<void(Base*)>& sink);
// The limits block of the monitor-mode measurement's instrument: the monitor
// limits of the demonstration card's monitor store.
MonitorLimits MonitorDemoLimits();
// The EN 50160 and GOST 32145 report blocks of the monitor-mode measurement as
// its instrument builds them from its records, its events (en.Events) and the
// limits: device texts, limit texts, the complete set of result lines.
void FillMonitorReportBlocks(const ks::vector& records, const MonitorLimits& limits, const Configuration& config,
                             MONITOR_50160_REPORT& en, MONITOR_32145_REPORT& gost);

}  // namespace ks::demo
