// The Power page: one chart per phase (channels 0-2) and the total
// (channel 3). Each ticked power quantity the view holds for the chart's
// channel is a group of three stair series; powers on the left axis, the
// factors and the distortion power on the right, each axis titled by the
// channel and the units of what it carries.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "app/charts/freq_unbal_page.h"
#include "app/model/trend_records.h"

namespace ks::charts {

// What the Power filler takes beyond the common host.
struct PowerHost {
  const ChartPageHost* page = nullptr;
  // Clears `TVen::PowerFirstFill` (the box handler then reacts to clicks).
  std::function<void()> firstFillDone;
  // Enables a main-window popup item (`PopupLeftVertScale`, `PopupRightVertScale`).
  std::function<void(std::string_view, bool)> setMainItemEnabled;
};

// Frees the scaled single-value copies a filler made.
void FreeUnbalanceVnCopies(std::vector<UnbalanceVn*> copies);

void FillPowerCharts(FillerView& view, const PowerHost& host, TChart* chart, int channel, double start, double end,
                     bool showLegend);

}  // namespace ks::charts
