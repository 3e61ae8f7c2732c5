// What the trend pages of the power analysis (Energy, Energy Losses, Power
// Unbalance, Mains Signaling, Power Harmonics) take from the windows around
// them beyond the view's data, and the small rules they share.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/charts/filler_view.h"
#include "app/charts/kit/chart.h"
#include "app/charts/panel_services.h"
#include "app/charts/series_helpers.h"
#include "app/model/qorv_auxiliares.h"

namespace ks::charts {

struct TrendPageHost {
  // Switches of the series groups, store times, events box, nominal voltage.
  SeriesEnv series;
  // The main window's `ViewLegend` item.
  bool legendMenuChecked = true;
  // The main window's `TVP::CheckClicksEnabled`, cleared while a filler ticks
  // a box itself.
  std::function<void(bool)> setClicksEnabled;
  // Enables a popup item of the main window (`PopupLeftVertScale`).
  std::function<void(std::string_view, bool)> enableMenuItem;
  // The view as its panels see it: control captions and texts, axis scaling.
  PanelView* panelView = nullptr;
  // `TVen::EnergyAggregationInterval` and `TVen::LossAggregationInterval`.
  DateTime energyInterval = 0.0;
  DateTime lossInterval = 0.0;
  // The item index of the Energy Losses page's `CBLossesType`.
  int lossesTypeIndex = 0;

  // The Power Harmonics page's needs.
  // The page's own group of series switches (its histogram's bars and
  // markers), not the Power page's.
  SeriesSwitches powerHarmonics;
  // Sets a page box as a user's click would (its handler runs on a change).
  std::function<void(std::string_view, bool)> clickBox;
  // Enables or disables a page box.
  std::function<void(std::string_view, bool)> setBoxEnabled;
  // The main window's zoom commands (each with its tool button and items).
  std::function<void(bool)> enableZoomIn, enableZoomOut, enableRestoreZoom;
  // `TVen::CanZoomIn`, `TVen::CanZoomOut`, `TVen::OldBuildFile`.
  bool canZoomIn = false, canZoomOut = false, oldBuildFile = false;
  // Shows or hides the view's time scroll bar `BarraDesplGrafico`, giving the
  // page control the height left (the full client height, or 14 less).
  std::function<void(bool)> showTimeScrollBar;
  // The main window's `PopupCursors` item.
  bool popupCursorsChecked = false;
};

// Ticks a page box with the main window's click flag cleared around it.
void TickQuietly(FillerView& view, const TrendPageHost& host, std::string_view box, bool on);

// The phase part of an axis title: line `channel` of the phase memos, the
// line-to-line memos for the topologies of `deltaTopologies`, the EU memos
// when `nomFa` is 'E'; channel 3 reads "Total" when `totalForChannel3`.
enum class DeltaRule : uint8_t { Wide, Narrow };  // Wide: 1, 4, 5, 6, 8; Narrow: 1, 4, 6
std::string PhaseTitle(const Configuration& config, int channel, DeltaRule rule, bool totalForChannel3);

// Row `row` of a page panel's exponent table; zeros without a panel.
ExponentRow PanelExponents(const GraficosPanel* panel, int row);

// The pointers of owned records.
template <typename T>
std::vector<Medida*> MedidaPointers(const std::vector<Owned<T>>& owned) {
  std::vector<Medida*> out;
  out.reserve(owned.size());
  for (const Owned<T>& r : owned) out.push_back(r.get());
  return out;
}

// The dips and swells of phase 0 (scaled by the row's channel-0 exponent),
// drawn with their texts hidden when any are in the cache.
void AddPhaseZeroDipSwellMarks(FillerView& view, const TrendPageHost& host, TChart& chart,
                               const ExponentRow& exponents);
// The interruptions and no-measurement intervals of the channel in the axis
// mode; a negative mode draws nothing.
void AddChannelInterruptionMarks(FillerView& view, const TrendPageHost& host, TChart& chart, int channel, int axisMode);

}  // namespace ks::charts
