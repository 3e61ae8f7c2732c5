// What the page in front draws, read from the renderer's layout (the kit's
// label boxes and plot rectangles, the style's scroll-bar thumb), against
// what it stands for. The tour's per-page check runs them all.
#pragma once

#include <string>
#include <vector>

#include "app/view/tven.h"

namespace ks::test {

// Every axis that shows values (a value axis with a drawn series, the time
// or sample axis under a stack of charts) has at least two labels, distinct,
// each reading the value of the gridline its box stands on as the axis'
// pattern prints it (a number parsed back equals it, a date-time pattern
// resolves it), a horizontal axis' labels clear of the frame down the chart's
// sides; no two labels of a chart overlap.
std::vector<std::string> AxisLabelFaults(view::TVen& view);
// The same for one chart, as laid out now (its bottom axis counted when it
// should show values), each fault led by name.
std::vector<std::string> ChartLabelFaults(const charts::TChart& chart, bool bottomShowsValues, const std::string& name);

// A unit in an axis title has one form, on screen and in print: the name, one
// blank, the units in parentheses joined by ", " with no blank inside the
// parentheses nor in a unit, each unit once, an angle in degrees "°" ("L1N
// (kW)", "Total (W, var)", "(Wh)", "L1N (°)"). What is wrong with a title
// against it ("" when nothing): "L1N ( kW)", "Frequency(Hz)", "( Wh )",
// "Total (W,VA)", "Total (W, VA, VA)", "Total (k W)", "L1N (º)" (the
// ordinal sign), "Total (-, kVA)" (a ratio and a power on one axis).
std::string AxisTitleFault(const std::string& title);
// The vertical axes' titles of a chart by AxisTitleFault, each fault led by
// name; those of the shown charts of the page in front.
std::vector<std::string> ChartTitleFaults(const charts::TChart& chart, const std::string& name);
std::vector<std::string> AxisTitleFaults(view::TVen& view);

// The stacked charts of the page's panel start and end their plots at the
// same x.
std::vector<std::string> PlotEdgeFaults(view::TVen& view);

// A shown scroll bar's thumb takes the share of its track that the drawn
// window takes of what the bar moves over; a page step moves the window by
// its span; every position draws its own window, the last one the end. The
// bar is put back where it was.
std::vector<std::string> ScrollBarFaults(view::TVen& view);

// No label of a mark (an event's level, an interruption's length) is drawn
// over a trace of its chart.
std::vector<std::string> MarkLabelFaults(view::TVen& view);

// All five.
std::vector<std::string> DrawnFaults(view::TVen& view);

}  // namespace ks::test
