// What a person sees of the page in front, beyond the chart model: the tabs
// of the view within reach, Min <= Avg <= Max on every chart that draws the
// three, no grid text cut at its column's width, no '.' as the decimal
// separator of a number under a locale that writes another, and the
// Summary's counts against what the pages show. One line a fault.
#pragma once

#include <string>
#include <vector>

#include "app/view/tven.h"

namespace ks::test {

// All of the checks below, for the page in front.
std::vector<std::string> SeenFaults(view::TVen& view);

// Every tab whose page is shown is reachable at the view's size: it lies
// inside the tab row as it stands or after the row's scroll arrows, and the
// row starts at its left edge.
std::vector<std::string> TabReachFaults(view::TVen& view);
// On every shown chart, each group of series titled Min, Avg and Max (the
// same caption before the word) keeps Min <= Avg <= Max at every time the
// three share.
std::vector<std::string> TripleFaults(view::TVen& view);
// No header and no cell of a grid of the page is wider than its column at the
// column's width (the first rows of a long grid).
std::vector<std::string> ElidedTextFaults(view::TVen& view);
// Under a label locale whose decimal separator is not '.', no number in the
// page's texts (labels, buttons, grids, chart titles, axis labels, legends,
// notices) is written with '.' between its digits. Dates (three parts) pass.
std::vector<std::string> DecimalPointFaults(view::TVen& view);
// On the Summary page: "Number of screens" equals "Screens" and the screens
// the Screens page offers; "Number of events" equals the events its event
// rows count; the wave and RMS events equal the events of their pages.
std::vector<std::string> SummaryCountFaults(view::TVen& view);

// The numbers written with '.' as their decimal separator in a text.
std::vector<std::string> PointedNumbers(const std::string& text);

}  // namespace ks::test
