// The maximum and minimum markers of the View "Max/Min values" switch: one
// point series "Superior" at the largest value of each maximum series and one
// "Inferior" at the smallest value of each minimum series, on every shown
// chart of the panels that carry them. Works on a view's chart panels; the
// main window's switch calls it for the view in front.
#pragma once

#include <QLocale>
#include <string>
#include <vector>

#include "app/charts/graficos_panel.h"

namespace ks::shell {

// The captions the panels' pick rules test titles against, as translated.
struct MarkerCaptions {
  std::string max = "Max", min = "Min", channel = "Channel", energy = "Energy";
  std::vector<std::string> lossWords = {"Active", "Reactive", "Unbalance", "Harmonic", "Neutral", "Total"};
  std::vector<std::string> flicker = {"Pst", "Plt", "Pst1min", "PInst"};
  // The captions of the main window's text table in force now.
  static MarkerCaptions FromTextTable();
};

inline constexpr const char* kMaxMarkerTitle = "Superior";
inline constexpr const char* kMinMarkerTitle = "Inferior";

// The panels visited, in the order they are visited within each slot.
inline constexpr int kMarkerPanels[] = {1, 10, 8, 2, 13, 3, 5, 6, 14, 7, 11, 9, 12};

// "Max 7.062 V": the caption, a blank, the value with up to three decimals
// in the locale's notation and, when given, a blank and the unit.
std::string MarkerLabel(const std::string& caption, double value, const QLocale& locale, const std::string& unit = {});

// Arrow length of a marker's label: 3 puts it above the point, -18 below.
// A maximum in the top tenth of the axis goes below, a minimum in the bottom
// tenth above.
int MarkerArrowLength(bool maximum, double value, double axisMin, double axisMax);

// Removes the series titled exactly "Superior" or "Inferior" from the shown
// charts of the marker panels (panels: the view's 18 panels, by number).
void RemoveMaxMinMarkers(charts::GraficosPanel* panels);

// Rebuilds the markers of every shown chart of the marker panels. A picked
// series without a non-null point gets no marker.
void BuildMaxMinMarkers(charts::GraficosPanel* panels, const MarkerCaptions& captions,
                        const QLocale& locale = QLocale());

}  // namespace ks::shell
