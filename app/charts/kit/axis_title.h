// The one form of a value axis' title, on screen and in print: what the axis
// shows, one blank, and its units in parentheses without blanks inside them
// ("L1N (kW)", "Total (W, var)", "(Wh)" where no name is given). Every page
// filler and printer that names a unit in an axis title writes it through
// AxisTitle.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ks::charts {

// A unit with the SI prefix of a display exponent of 3, 6 or 9 ("kW", "MVA",
// "GWh"); the unit alone for any other exponent. The unit is taken without
// its blanks.
std::string PrefixedUnit(int exponent, std::string_view unit);

// The title of an axis: the name, a blank and "(units)" with the units joined
// by ", "; the name alone when no unit is given; "(units)" alone for no name.
// Blanks around the name and each unit are dropped, empty units are passed
// over, and a unit given twice is written once, where it came first.
std::string AxisTitle(std::string_view name, const std::vector<std::string>& units);
inline std::string AxisTitle(std::string_view name, std::string_view unit) {
  return AxisTitle(name, std::vector<std::string>{std::string(unit)});
}

// The one unit a title in that form names: "V" of "L1N (V)", "kW" of
// "Total (kW)"; "" when it names none, several ("Total (W, var)", "L1N
// Crest Factor (-), V mod (V)") or the dash of a ratio ("Total (-)").
std::string UnitOfAxisTitle(std::string_view title);

}  // namespace ks::charts
