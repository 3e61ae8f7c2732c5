// The Wave Event page (the sampled waveforms of one event with waveform, a
// scroll bar moving a time window over them) and the RMS Event page (one
// chart per channel with the event's half-cycle values).
#pragma once

#include "app/charts/event_pages_host.h"

namespace ks::charts {

// The desired bottom increment of the wave event chart in milliseconds for a
// nominal frequency and sample count; false for a frequency without a rule.
bool WaveEventIncrementMs(double nominalFrequency, uint32_t samples, int& milliseconds);

// The samples and half cycles a record may be read up to: its counts, never
// past its arrays.
uint32_t WaveSampleCount(const EventoVessor& e, int channel);
uint32_t HalfCycleCount(const EventoVessor& e);

// Draws the event at the view's current position of its event list. A
// position outside the list clears the chart and draws nothing.
void FillWaveEventChart(FillerView& view, const EventPageHost& host, TChart* chart);

// Draws `channel` (0..7) of the current event's half-cycle values.
void FillRmsEventChart(FillerView& view, const EventPageHost& host, TChart* chart, int channel, bool firstShown);

}  // namespace ks::charts
