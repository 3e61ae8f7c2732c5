// The Voltage and Current page's exponent row and left-axis unit, as data.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ks::charts {

// Whether a page box (by form name) is ticked.
using BoxChecked = std::function<bool(std::string_view)>;

// The display exponent row of the ticked quantity: the last ticked control of
// the row list wins; with none of them ticked (crest factor, tolerance or
// modulation alone) the RMS row 4.
int VoltsAmpsExponentRow(const BoxChecked& checked, bool currentChart);
// The left axis' unit, "kV", "A", "%", "°", ..., for the row's exponent of
// the chart's channel.
std::string VoltsAmpsUnit(const BoxChecked& checked, bool currentChart, int exponent);

}  // namespace ks::charts
