// What a person sees of the page in front, beyond the chart model: the tabs
// of the view within reach, Min <= Avg <= Max on every chart that draws the
// three, no grid text cut at its column's width, no '.' as the decimal
// separator of a number under a locale that writes another, and the
// Summary's counts against what the pages show. One line a fault.
#pragma once

#include <string>
#include <vector>

#include "app/shell/tvp.h"
#include "app/view/tven.h"

namespace ks::test {

// All of the checks below but the Summary's counts, for the page in front.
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
// What the pages that offer one item at a time offered when they were in
// front: the entries of the main window's selector on the Screens page and
// on the Wave Event and RMS Event pages (0 for a page whose tab is not
// shown, or whose selector is hidden).
struct OfferedCounts {
  long screens = 0;
  long waveEvents = 0;
  long rmsEvents = 0;
};
// Notes what the page in front offers, when it is one of those pages.
void NoteOfferedCounts(shell::TVP& main, view::TVen& view, OfferedCounts& offered);
// Shows each of those pages whose tab is shown, notes what it offers, and
// shows the page that was in front again.
OfferedCounts VisitOfferingPages(shell::TVP& main, view::TVen& view);
// The Summary's counts against what the pages offered: "Number of screens"
// and "Screens" equal the screens the Screens page offered; "Wave events"
// and "RMS events" the events of their pages; "Number of events" equals the
// events its event rows count. The Summary need not be in front.
std::vector<std::string> SummaryCountFaults(view::TVen& view, const OfferedCounts& offered);

// The numbers written with '.' as their decimal separator in a text.
std::vector<std::string> PointedNumbers(const std::string& text);

}  // namespace ks::test
