// The Transients page's chart: one transient record's sampled channels over
// milliseconds, voltages on the left axis and currents on a right axis scaled
// to fill the voltage range; and the drag-rectangle zoom of the transient and
// waveform charts.
#pragma once

#include <array>
#include <string>

#include "app/charts/kit/chart.h"
#include "app/model/event_records.h"

namespace ks::charts {

// Raw sample units to volts or amperes: 1 / (32 x square root of 2).
inline constexpr double kTransientSampleScale = 0.022097087398377982;

// Volts per ampere on the paper for a voltage range vr and a largest current
// imax: a power of ten times 1, 2, 5 or 10 so the currents fill the range; 1
// when the currents are tiny (imax <= 0.05) or the range is empty.
double CurrentAxisFactor(double vr, double imax);

// Draws the shown channels of the record (channels[c] and its mask bit); a
// sample rate at or below 0 draws nothing. At most 1280 samples a channel.
// Returns the current-axis factor used for the right axis.
double FillTransientChart(TChart& chart, const Transitorio& record, const std::array<bool, 8>& channels,
                          int32_t sampleRate, const std::array<std::string, 8>& labels, const std::string& title);

// The zoom state one view shares between its zoomable charts.
struct ZoomDrag {
  bool& dragging;
  bool& buttonDown;
  bool& zoomed;
  void*& shape;  // the rectangle shape on the chart, owned by the chart
};
// The three mouse events; Up returns true when it zoomed the chart.
void ZoomMouseDown(TChart& chart, ZoomDrag state, MouseButton button, int x, int y);
void ZoomMouseMove(TChart& chart, ZoomDrag state, bool leftHeld, int x, int y);
bool ZoomMouseUp(TChart& chart, ZoomDrag state, MouseButton button, int x, int y);

}  // namespace ks::charts
