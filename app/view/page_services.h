// What the view's pages take from the parts that fill them: a chart filler per
// page, the set-ups of the Dips and Swells and Energy Losses pages, the
// Statistics and Spreadsheet pages, the colour dialogs and the screen drawing.
// Each is empty until its part installs it; the view then does without.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/charts/kit/chart.h"

namespace ks::view {

class TVen;

struct PageServices {
  // Fills chart `index` of a page's panel from the view: (view, page, chart,
  // chart index or channel, from, to, legend shown). From and to are the
  // window, or the sample or item range of the wave pages.
  using Filler = std::function<void(TVen&, int page, charts::TChart*, int index, double from, double to, bool legend)>;
  Filler fillers[24];

  std::function<void(TVen&)> setUpDipsSwells;
  std::function<void(TVen&)> setUpEnergyLosses;
  // Statistics page.
  std::function<void(TVen&)> fillStatisticsParams;
  std::function<void(TVen&)> updateStatistics;
  std::function<void(TVen&)> refreshStatistics;
  // Spreadsheet page.
  std::function<void(TVen&)> initSpreadsheetHeader;
  std::function<void(TVen&, int)> fillSpreadsheet;
  std::function<void(TVen&)> setSheetColumnCaptions;
  // The scroll position (lines of listed records) at which record `index`
  // starts; the time-window sync moves the scroll bar there.
  std::function<int64_t(TVen&, int32_t index)> sheetLinePosition;
  // A colour dialog's copy of the main window's colours into the view
  // (`TPrefPower::ApplyGlobalColors` and the like), by the dialog's form name.
  std::function<void(TVen&, const std::string& form)> applyGlobalColors;
  // Draws a stored screen on the Screens page.
  std::function<void(TVen&, int screen)> showScreenImage;

  // What the page dispatcher and the redraw take from the pages' own parts.
  // Unset, the dispatcher stands in with the page panel's channel boxes, no
  // phases, no grid placement and the plain chart loop.
  std::function<void(TVen&)> redrawVoltsAmpsPage;
  std::function<void(TVen&)> setUpVoltsAmpsChannels;
  std::function<void(TVen&)> setUpHarmonicsChannels;
  std::function<bool(TVen&)> hasVoltageHarmonicPhases;
  std::function<bool(TVen&)> hasCurrentHarmonicPhases;
  std::function<bool(TVen&)> hasPowerHarmonicPhases;
  std::function<void(TVen&)> placeDipsSwellsGrids;
};

// The services in force; a part installs its own by writing into them.
PageServices& InstalledPageServices();

}  // namespace ks::view
