// The Waveform pages: a sampled waveform as a run of Waveform records, one
// series per channel, voltages left and currents right. The Waveform page
// numbers its x axis by item index, the power-wave page by clock time; the
// printed report draws every waveform record with fixed colours.
#pragma once

#include "app/charts/event_pages_host.h"

namespace ks::charts {

// Items start .. end - 1 of the store. An empty store or a window outside it
// leaves the chart cleared.
void FillWaveformChart(FillerView& view, const EventPageHost& host, TChart* chart, int start, int end);

// Waveform positions start .. end (inclusive) counted from the host's
// power-wave base item. A start past the store leaves the chart cleared.
void FillPowerWaveChart(FillerView& view, const EventPageHost& host, TChart* chart, int start, int end);

// Every waveform record of the store, for the printed report.
void FillReportWaveformChart(FillerView& view, const EventPageHost& host, TChart* chart);

// The legend of a wave chart: shown, naming each trace, when it draws more
// than one; else as the main window's legend item says.
void ShowLegendOfTraces(TChart& chart, bool legendMenu);

// The factor k by which the report divides the left axis' range into the
// current axis' range, for the smaller left bound V and the current
// magnitude S.
double ReportCurrentAxisFactor(double v, double s);

}  // namespace ks::charts
