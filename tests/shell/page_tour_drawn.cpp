/*
 * Checks what the charts and scroll bars of the page in front actually draw, and returns each
 * mismatch as a line of text, so an empty list means nothing was found. DrawnCharts collects the
 * visible charts from top to bottom, and the page checks take their charts from it. Labels,
 * titles, plot edges and mark texts are judged from the chart model's geometry, while the scroll
 * bar check moves the real bars and reads the bottom axis after each move. DrawnFaults runs all
 * the checks in turn, and the bar check puts each bar it has moved back where it stood, so that
 * the check after it sees the same page.
 */
#include "tests/shell/page_tour_drawn.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "app/charts/graficos_panel.h"
#include "app/charts/kit/chart_widget.h"
#include "app/charts/kit/label_format.h"
#include "app/model/record_kinds.h"

namespace ks::test {

using namespace ks::charts;

namespace {

// Date-time axis values count in days. This factor turns them into milliseconds, so that label
// errors can be judged and printed in a readable unit.
constexpr double kMsPerDay = 86400000.0;

// Prints at most nine significant digits through to_chars, which ignores the locale, so the fault
// texts read the same whatever separators the chart labels use.
std::string Figure(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 9);
  return std::string(buf, r.ptr);
}

std::string At(int page, const std::string& what) { return "page " + std::to_string(page) + " " + what + ": "; }

// The charts the page in front shows, each with its place in the page's
// panel (-1: a chart of the page's own).
struct ShownChart {
  // Index into the panel's charts, or -1. Other checks rely on the sign: a chart with -1 is named
  // by its title, always has its bottom axis judged and is left out of the plot edge comparison.
  int place;
  TChart* chart;
};
// Walks the chart widgets below the page's sheet and keeps those where both the widget and its
// chart are visible. The page may have no panel, in which case every place stays -1. The order is
// by top edge, then by place, and callers depend on it: AxisLabelFaults takes the last panel chart
// as the lowest, and PlotEdgeFaults takes the first as its reference.
std::vector<ShownChart> DrawnCharts(view::TVen& view) {
  const int page = view.ActivePageIndex();
  std::vector<ShownChart> out;
  GraficosPanel* panel = view.Panel(page);
  for (ChartWidget* w : view.Sheet(page)->findChildren<ChartWidget*>()) {
    TChart* chart = w->Chart();
    if (!chart || !w->isVisible() || !chart->Visible()) continue;
    int place = -1;
    for (int i = 0; panel && i < kPanelCharts; ++i)
      if (panel->charts[i] == chart) place = i;
    out.push_back({place, chart});
  }
  std::sort(out.begin(), out.end(), [](const ShownChart& a, const ShownChart& b) {
    return a.chart->Top() != b.chart->Top() ? a.chart->Top() < b.chart->Top() : a.place < b.place;
  });
  return out;
}

std::string ChartName(const ShownChart& c) {
  return c.place >= 0 ? "chart " + std::to_string(c.place) : "chart \"" + c.chart->Title.Text + "\"";
}

// True if an active, non-empty series hangs on this axis, vertically or horizontally. It decides
// whether an axis owes the reader labels: one without such a series may stay bare without a fault.
bool AxisCarriesPoints(const TChart& chart, const TChartAxis& axis) {
  for (int i = 0; i < chart.SeriesCount(); ++i) {
    const ChartSeries& s = *chart.Series(i);
    if (!s.Active || s.Count() == 0) continue;
    // Points without a pointer carry their marks' texts, not values.
    if (s.Kind() == skPoint && !static_cast<const TPointSeries&>(s).Pointer.Visible) continue;
    if (s.GetVertAxis() == &axis || s.GetHorizAxis() == &axis) return true;
  }
  return false;
}

// The places along a horizontal axis where its drawn series have points.
size_t DrawnPlaces(const TChart& chart, const TChartAxis& axis) {
  // A set, so that several series with a point at the same x count as one place. Both ends of the
  // axis range are included.
  std::set<double> xs;
  for (int i = 0; i < chart.SeriesCount(); ++i) {
    const ChartSeries& s = *chart.Series(i);
    if (!s.Active || s.GetHorizAxis() != &axis) continue;
    for (int k = 0; k < s.Count(); ++k)
      if (!s.IsNull(k) && s.XValue(k) >= axis.Min() && s.XValue(k) <= axis.Max()) xs.insert(s.XValue(k));
  }
  return xs.size();
}

// Compares with a tolerance relative to x, but never below 1e-9, so that values near zero still
// match. At x = 45000 the tolerance is 4.5e-5, which on an axis in days is about four seconds.
bool PointAt(const TChart& chart, const TChartAxis& axis, double x) {
  for (int i = 0; i < chart.SeriesCount(); ++i) {
    const ChartSeries& s = *chart.Series(i);
    if (!s.Active || s.GetHorizAxis() != &axis) continue;
    for (int k = 0; k < s.Count(); ++k)
      if (!s.IsNull(k) && std::fabs(s.XValue(k) - x) <= 1e-9 * std::max(1.0, std::fabs(x))) return true;
  }
  return false;
}

// Whether the text of a label reads its value: a number parsed back, or a
// date-time whose pattern resolves the value.
std::string Misread(const TChartAxis& axis, const AxisLabel& l, double step) {
  // An empty result means the label reads correctly. For a date-time label the value's distance to
  // the nearest multiple of the pattern's step is measured: with a step of one minute (60000 ms),
  // a label standing at 10:30:15 is 15000 ms off. The 0.05 ms allowed absorbs the rounding of day
  // values held as doubles.
  if (axis.IsDateTime()) {
    const double res = DateTimePatternStep(axis.DateTimeFormatInUse()) * kMsPerDay;
    const double ms = l.Value * kMsPerDay;
    const double off = std::fabs(ms - std::round(ms / res) * res);
    if (off > 0.05)
      return "\"" + l.Text + "\" stands for " + Figure(off) + " ms off its pattern's step of " + Figure(res);
    return {};
  }
  // The text is reduced to its number before parsing: group separators go, then everything after
  // the last digit. With a comma as group separator "1,250 %" becomes "1250". If both separators
  // were the same character, erasing it would also remove the decimal mark, so it is then kept.
  std::string text = l.Text;
  const char group = CurrentLabelLocale().ThousandSeparator;
  if (group != CurrentLabelLocale().DecimalSeparator) std::erase(text, group);
  while (!text.empty() && !std::isdigit(static_cast<unsigned char>(text.back()))) text.pop_back();
  const std::optional<double> read = ParseLocaleNumber(text);
  if (!read) return "\"" + l.Text + "\" is no number";
  // The tolerance is the larger of a millionth of the step and a rounding allowance on the value.
  // A gridline at 0.25 labelled "0.3" with a step of 0.25 is off by 0.05, far above 2.5e-7, and so
  // is reported as rounded too coarsely.
  if (std::fabs(*read - l.Value) > std::max(1e-6 * std::fabs(step), 1e-12 * std::fabs(l.Value)))
    return "\"" + l.Text + "\" at the gridline of " + Figure(l.Value);
  return {};
}

// The comparisons are strict, so boxes that merely share an edge do not overlap.
bool Overlap(const PixelRect& a, const PixelRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

std::string BoxText(const PixelRect& r) {
  return "[" + std::to_string(r.Left) + "," + std::to_string(r.Top) + " " + std::to_string(r.Right) + "," +
         std::to_string(r.Bottom) + "]";
}

}  // namespace

// Takes the left, right and bottom axis in turn, judges the labels of those that have something to
// show, then compares the label boxes of all three with each other. The caller clears
// bottomShowsValues for a chart whose bottom axis is not expected to carry labels; name is put in
// front of every fault.
std::vector<std::string> ChartLabelFaults(const TChart& chart, bool bottomShowsValues, const std::string& name) {
  std::vector<std::string> faults;
  // A chart without area has no layout to judge, so it yields no faults.
  if (chart.Width() <= 0 || chart.Height() <= 0) return faults;
  std::vector<std::pair<const char*, std::vector<AxisLabel>>> drawn;
  bool anyPoints = false;
  // The bottom axis is judged only if one of the vertical axes carries points; a vertical axis is
  // judged on its own series alone.
  for (const TChartAxis* a : {&chart.LeftAxis(), &chart.RightAxis()}) anyPoints |= AxisCarriesPoints(chart, *a);
  for (const TChartAxis* axis : {&chart.LeftAxis(), &chart.RightAxis(), &chart.BottomAxis()}) {
    const char* side = axis == &chart.LeftAxis() ? "left" : axis == &chart.RightAxis() ? "right" : "bottom";
    std::vector<AxisLabel> labels = AxisLabels(*axis);
    const bool shows = axis->Horizontal() ? anyPoints && axis->Visible && bottomShowsValues
                                          : axis->Visible && AxisCarriesPoints(chart, *axis);
    if (shows) {
      const PixelRect plot = chart.ChartRect();
      std::string texts;
      for (const AxisLabel& l : labels) texts += " \"" + l.Text + "\"";
      const std::string where = name + side + " axis over [" + Figure(axis->Min()) + ", " + Figure(axis->Max()) + "]";
      // Text labels name points instead of values, so they are not read back as numbers. They need
      // two labels only if their points stand at two or more places; with a single place one label
      // is enough.
      const bool text = axis->LabelStyle == talText || (axis->LabelStyle == talMark && !axis->TextLabels.empty());
      // A text axis names its points: one of a single one.
      const size_t needed = text ? std::min<size_t>(2, DrawnPlaces(chart, *axis)) : 2;
      if (labels.size() < needed)
        faults.push_back(where + " shows " + std::to_string(labels.size()) + " labels on a plot " +
                         std::to_string(plot.Width()) + "x" + std::to_string(plot.Height()) + ":" + texts);
      std::set<std::string> seen;
      const double step = text ? 0 : axis->CalcIncrement();
      const auto m = axis->GetMapping();
      for (const AxisLabel& l : labels) {
        if (!seen.insert(l.Text).second) faults.push_back(where + " repeats \"" + l.Text + "\":" + texts);
        // Labels of a logarithmic axis are not read back either, but they still go through the
        // checks for repeats, gridline and frame.
        if (!text && !axis->Logarithmic) {
          const std::string wrong = Misread(*axis, l, step);
          if (!wrong.empty()) faults.push_back(where + " label " + wrong + ":" + texts);
        }
        // A text label names a point drawn at its place.
        if (text && !PointAt(chart, *axis, l.Value))
          faults.push_back(where + " label \"" + l.Text + "\" at " + Figure(l.Value) +
                           " names no point there:" + texts);
        // The box stands on its gridline.
        const double at = m.Map(l.Value);
        // One pixel of rounding is allowed on either side: a box from 40 to 60 accepts a gridline
        // anywhere from 39 to 61.
        const bool on = axis->Horizontal() ? l.Box.Left <= at + 1 && at - 1 <= l.Box.Right
                                           : l.Box.Top <= at + 1 && at - 1 <= l.Box.Bottom;
        if (!on)
          faults.push_back(where + " label \"" + l.Text + "\" at " + BoxText(l.Box) + " off its gridline at " +
                           Figure(at) + " (plot " + BoxText(plot) + ")");
        // A time or value label along the chart keeps clear of the frame
        // drawn down its sides.
        const int edge = chart.Frame.Visible ? chart.Frame.Width + 1 : 0;
        // With a frame of width 1 the edge is 2, so in a chart 300 wide the box must lie within 2
        // to 298. Without a frame it must only stay inside the chart.
        if (axis->Horizontal() && (l.Box.Left < edge || l.Box.Right > chart.Width() - edge))
          faults.push_back(where + " label \"" + l.Text + "\" at " + BoxText(l.Box) + " under the frame of a chart " +
                           std::to_string(chart.Width()) + "x" + std::to_string(chart.Height()));
      }
    }
    // Added even when the axis was not judged above, so its labels still take part in the overlap
    // comparison. The labels are moved away here and must not be used after this line.
    drawn.emplace_back(side, std::move(labels));
  }
  // No label is drawn over another.
  for (size_t a = 0; a < drawn.size(); ++a)
    for (size_t b = a; b < drawn.size(); ++b)
      for (size_t i = 0; i < drawn[a].second.size(); ++i)
        for (size_t j = a == b ? i + 1 : 0; j < drawn[b].second.size(); ++j) {
          // Within one axis j starts after i, and between axes b runs only upwards from a, so each
          // pair is compared once and no label meets itself.
          const AxisLabel& x = drawn[a].second[i];
          const AxisLabel& y = drawn[b].second[j];
          if (Overlap(x.Box, y.Box))
            faults.push_back(name + drawn[a].first + " label \"" + x.Text + "\" " + BoxText(x.Box) + " over " +
                             drawn[b].first + " label \"" + y.Text + "\" " + BoxText(y.Box));
        }
  return faults;
}

std::vector<std::string> AxisLabelFaults(view::TVen& view) {
  std::vector<std::string> faults;
  const int page = view.ActivePageIndex();
  const std::vector<ShownChart> charts = DrawnCharts(view);
  // The chart whose bottom axis labels the panel's stack: the lowest.
  const TChart* lowestOfPanel = nullptr;
  // The charts come sorted from top to bottom, so the last panel chart to be assigned is the
  // lowest one.
  for (const ShownChart& c : charts)
    if (c.place >= 0) lowestOfPanel = c.chart;
  // Among the panel's charts only the lowest has its bottom axis judged, as the stack shares that
  // axis. A chart outside the panel stands alone and always has its own judged.
  for (const ShownChart& c : charts)
    for (std::string& f : ChartLabelFaults(*c.chart, c.place < 0 || c.chart == lowestOfPanel, At(page, ChartName(c))))
      faults.push_back(std::move(f));
  return faults;
}

// Returns the first fault found, or an empty string. A title without parentheses passes. "Voltage
// (V, kV), Current (A)" passes too: each group has a single blank before it, its units are parted
// by a comma and one blank, and it is followed by a comma or the end of the title.
std::string AxisTitleFault(const std::string& title) {
  for (size_t open = title.find('('); open != std::string::npos; open = title.find('(', open + 1)) {
    // A parenthesis that opens the title needs no blank. Anywhere else exactly one blank must
    // stand before it, with some other character before that blank.
    if (open > 0 && (title[open - 1] != ' ' || open < 2 || title[open - 2] == ' '))
      return "no single blank before its unit";
    const size_t close = title.find(')', open);
    if (close == std::string::npos) return "no closing parenthesis";
    const std::string inside = title.substr(open + 1, close - open - 1);
    if (inside.empty() || inside.front() == ' ' || inside.back() == ' ') return "a blank inside the parentheses";
    std::set<std::string> units;
    // Cuts the inside at the commas and leaves after the last unit. In "V, A" the comma is at 1,
    // so the next unit starts at 3. A second blank after the comma ends up at the front of the
    // next unit and is caught there.
    for (size_t from = 0;;) {
      const size_t comma = inside.find(',', from);
      const std::string unit = inside.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
      if (unit.empty() || unit.front() == ' ' || unit.back() == ' ') return "a unit with a blank beside it";
      if (unit.find(' ') != std::string::npos) return "a blank inside the unit " + unit;
      if (unit.find("\u00BA") != std::string::npos) return "the ordinal sign \u00BA in " + unit + " for \u00B0";
      if (!units.insert(unit).second) return "the unit " + unit + " twice";
      if (comma == std::string::npos) break;
      if (comma + 1 >= inside.size() || inside[comma + 1] != ' ') return "units not parted by \", \"";
      from = comma + 2;
    }
    // The dash stands for a quantity without a unit, so it may only be alone in its parentheses.
    if (units.count("-") && units.size() > 1) return "the dash of no unit beside a unit";
    if (close + 1 < title.size() && title[close + 1] != ',') return "more after its units";
  }
  return {};
}

std::vector<std::string> ChartTitleFaults(const TChart& chart, const std::string& name) {
  std::vector<std::string> faults;
  for (const TChartAxis* a : {&chart.LeftAxis(), &chart.RightAxis()}) {
    // A hidden axis draws no title, so its caption is not judged.
    if (!a->Visible) continue;
    const std::string fault = AxisTitleFault(a->Title.Caption);
    if (!fault.empty()) faults.push_back(name + "axis title \"" + a->Title.Caption + "\": " + fault);
  }
  return faults;
}

std::vector<std::string> AxisTitleFaults(view::TVen& view) {
  std::vector<std::string> faults;
  const int page = view.ActivePageIndex();
  for (const ShownChart& c : DrawnCharts(view))
    for (std::string& f : ChartTitleFaults(*c.chart, At(page, ChartName(c)))) faults.push_back(std::move(f));
  return faults;
}

// The charts stacked in a panel share one time axis, so their plots must begin and end at the same
// x, or the same moment would stand at different places from chart to chart. Each is compared with
// the topmost panel chart, to the exact pixel.
std::vector<std::string> PlotEdgeFaults(view::TVen& view) {
  std::vector<std::string> faults;
  const int page = view.ActivePageIndex();
  const ShownChart* first = nullptr;
  const std::vector<ShownChart> charts = DrawnCharts(view);
  for (const ShownChart& c : charts) {
    if (c.place < 0) continue;
    if (!first) {
      // Points into the charts vector, which is constant and outlives the loop, so the pointer
      // stays valid.
      first = &c;
      continue;
    }
    const PixelRect a = first->chart->ChartRect(), b = c.chart->ChartRect();
    // The plot rectangle is relative to its chart, so the chart's own left is added: a plot from
    // 50 to 600 in a chart at 10 spans 60 to 610 on the page.
    const int al = first->chart->Left() + a.Left, ar = first->chart->Left() + a.Right;
    const int bl = c.chart->Left() + b.Left, br = c.chart->Left() + b.Right;
    if (al != bl || ar != br)
      faults.push_back(At(page, ChartName(c)) + "plot spans x " + std::to_string(bl) + ".." + std::to_string(br) +
                       ", " + ChartName(*first) + "'s " + std::to_string(al) + ".." + std::to_string(ar));
  }
  return faults;
}

namespace {

// What a scroll bar of the page moves over, and the window drawn of it.
struct Span {
  double from = 0, to = 0;
  double Length() const { return to - from; }
};

// The window the page draws: the bottom axis of its first shown chart.
bool DrawnWindow(view::TVen& view, Span& window) {
  for (const ShownChart& c : DrawnCharts(view)) {
    const TChartAxis& b = c.chart->BottomAxis();
    // The span is written even when the result is false for an empty or reversed axis range. With
    // no chart shown it is left untouched.
    window = {b.Min(), b.Max()};
    return window.to > window.from;
  }
  return false;
}

// What the bar scrolls over: the records' time span (the time bar), the wave
// event's samples, the power-wave records.
bool Extent(view::TVen& view, const QScrollBar& bar, Span& all) {
  // The result is false when there is nothing to scroll over: no time between first and last
  // record, fewer than two waveforms, or no series with two points. The caller then skips the bar.
  // The time bar is recognised by its object name on any page; for another bar the page in front
  // decides.
  const ks::vector& store = view.measurement().records;
  if (bar.objectName() == "BarraDesplGrafico") {
    all = {store.FirstTime(), store.LatestTime()};
    return all.to > all.from;
  }
  const int page = view.ActivePageIndex();
  if (page == kPagePowerWave) {
    const std::vector<ItemInfo> waves = store.ItemsOfType(code::Waveform);
    if (waves.size() < 2) return false;
    all = {store.TimeAt(waves.front().index), store.TimeAt(waves.back().index)};
    return all.to > all.from;
  }
  if (page == kPageWaveEvent) {
    for (const ShownChart& c : DrawnCharts(view))
      for (int i = 0; i < c.chart->SeriesCount(); ++i) {
        const ChartSeries& s = *c.chart->Series(i);
        // The first series with two points or more stands for the whole event; a shorter one gives
        // no span.
        if (s.Count() < 2) continue;
        all = {s.MinXValue(), s.MaxXValue()};
        return all.to > all.from;
      }
  }
  return false;
}

// The share of its track the drawn thumb takes.
double ThumbShare(QScrollBar& bar) {
  QStyleOptionSlider opt;
  // The option is filled by hand because QScrollBar's own initStyleOption is protected. The style
  // then computes groove and thumb as it would for painting, including any minimum thumb length.
  // Widths are compared, so the share is meaningful for a horizontal bar only.
  opt.initFrom(&bar);
  opt.subControls = QStyle::SC_All;
  opt.orientation = bar.orientation();
  opt.minimum = bar.minimum();
  opt.maximum = bar.maximum();
  opt.sliderPosition = bar.sliderPosition();
  opt.sliderValue = bar.value();
  opt.singleStep = bar.singleStep();
  opt.pageStep = bar.pageStep();
  opt.upsideDown = bar.invertedAppearance();
  QStyle* style = bar.style();
  const QRect groove = style->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, &bar);
  const QRect thumb = style->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, &bar);
  return groove.width() > 0 ? static_cast<double>(thumb.width()) / groove.width() : 0.0;
}

void MoveBar(QScrollBar& bar, int position) {
  // If the bar does not track, this call moves only the slider and the action below commits the
  // position as the value. The events are processed afterwards so that queued updates have run
  // before a caller reads the axes.
  bar.setSliderPosition(position);
  bar.triggerAction(QAbstractSlider::SliderMove);  // as a drag let go there
  QApplication::processEvents();
}

}  // namespace

// Compares each visible bar with the window the charts draw, first as found and then while moving
// it: the thumb's length, its place, one page step, and five positions from start to end. This
// really scrolls the view and runs the event loop, so it must be called on a shown page in the GUI
// thread.
std::vector<std::string> ScrollBarFaults(view::TVen& view) {
  std::vector<std::string> faults;
  const int page = view.ActivePageIndex();
  for (const char* name : {"BarraDesplGrafico", "ScrollBarPowerWave"}) {
    auto* bar = view.ControlAs<QScrollBar>(name);
    if (!bar || !bar->isVisible()) continue;
    const std::string where = At(page, name);
    Span all, window;
    if (!Extent(view, *bar, all) || !DrawnWindow(view, window)) continue;
    // The share of the extent that is drawn, which the thumb's share of the track should match: a
    // window of 2 in an extent of 10 gives 0.2.
    const double visible = std::clamp(window.Length() / all.Length(), 0.0, 1.0);
    // The full track stands for the range plus one page step, because the thumb itself covers a
    // page. With a range of 800, a page step of 200 and an extent of 10, one position is worth
    // 0.01.
    const int range = bar->maximum() - bar->minimum();
    // One position of the bar, in the extent's units.
    const double unit = all.Length() / std::max(1, range + bar->pageStep());
    // How far a drawn window may stand from where the bar puts it: a position
    // and a bit; on a time page the charts draw the records of the window,
    // up to one recording interval inside its ends.
    const double interval = view.measurement().config.recordingInterval;
    // The larger allowance wins. With a unit of 0.01 the bar gives 0.015; a recording interval of
    // 0.02 gives 0.0202 on the time bar and is used instead. The last term only covers rounding.
    const double slackWindow =
        std::max(1.5 * unit, bar->objectName() == "BarraDesplGrafico" && interval > 0 ? 1.01 * interval : 0.0) +
        1e-9 * all.Length();
    const int minimumThumb = bar->style()->pixelMetric(QStyle::PM_ScrollBarSliderMin, nullptr, bar);
    const QRect track = bar->rect();
    const double shown = ThumbShare(*bar);
    // Two percent, or four pixels on a short track: 400 pixels give 0.02, 100 pixels give 0.04.
    const double slack = std::max(0.02, 4.0 / std::max(1, track.width()));
    // A thumb longer than the drawn share is accepted if it is at the style's minimum length, give
    // or take two pixels, since the style draws none shorter.
    if (std::fabs(shown - visible) > slack && !(shown * track.width() <= minimumThumb + 2 && visible < shown))
      faults.push_back(where + "thumb takes " + Figure(100 * shown) + " % of the track while " + Figure(100 * visible) +
                       " % is drawn");
    // When everything is drawn there is nowhere to scroll, so the bar must be disabled or have no
    // range. The checks that move it would mean nothing and are skipped.
    if (visible >= 1.0 - slack) {
      if (bar->isEnabled() && range > 0)
        faults.push_back(where + "moves " + std::to_string(range) + " positions over a window that shows all");
      continue;
    }
    if (!bar->isEnabled()) {
      faults.push_back(where + "disabled while " + Figure(100 * visible) + " % is drawn");
      continue;
    }
    const int original = bar->value();
    // The thumb stands where the drawn window does.
    auto thumbOff = [&](int position, const Span& w) {
      // Both places are fractions of the whole. Position 400 with a range of 800 and a page step
      // of 200 puts the thumb at 0.4, so in an extent from 0 to 10 the window should start at 4.
      // An empty string means they agree.
      const double thumbAt = static_cast<double>(position - bar->minimum()) / std::max(1, range + bar->pageStep());
      const double drawnAt = (w.from - all.from) / all.Length();
      if (std::fabs(thumbAt - drawnAt) * all.Length() <= slackWindow) return std::string();
      return "position " + std::to_string(position) + " of " + std::to_string(bar->minimum()) + ".." +
             std::to_string(bar->maximum()) + " (thumb at " + Figure(thumbAt) + ") draws the window at " +
             Figure(drawnAt) + ".." + Figure((w.to - all.from) / all.Length());
    };
    if (const std::string off = thumbOff(original, window); !off.empty()) faults.push_back(where + "first " + off);
    // A page step from the start moves the window by its span.
    MoveBar(*bar, bar->minimum());
    Span before;
    DrawnWindow(view, before);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QApplication::processEvents();
    Span after;
    DrawnWindow(view, after);
    const double moved = after.from - before.from;
    // Near the end the step is cut to what is left: a window of 6 in an extent of 10 can move by 4
    // only. The tolerance below is doubled because the windows before and after may each be off by
    // the slack.
    const double expected = std::min(before.Length(), all.to - before.to);
    if (std::fabs(moved - expected) > 2 * slackWindow)
      faults.push_back(where + "a page step moves the window by " + Figure(moved / before.Length()) +
                       " of its span (to " + Figure((after.from - all.from) / all.Length()) + " of the way)");
    // Every position draws its window, where the thumb stands.
    std::set<double> starts;
    const int steps = 4;
    for (int k = 0; k <= steps; ++k) {
      // Five positions from minimum to maximum, for a range of 800 at 0, 200, 400, 600 and 800.
      // The product is formed in long long so that a large range cannot overflow int.
      const int position = bar->minimum() + static_cast<int>(static_cast<long long>(range) * k / steps);
      MoveBar(*bar, position);
      Span w;
      DrawnWindow(view, w);
      // A window start seen before means that moving the bar did not move the charts. It is
      // reported only if the position was not already reported as off.
      const bool repeated = !starts.insert(w.from).second;
      if (const std::string off = thumbOff(position, w); !off.empty()) {
        faults.push_back(where + off);
      } else if (repeated) {
        faults.push_back(where + "position " + std::to_string(position) + " draws the window of one before");
      }
      if (k == steps && std::fabs(w.to - all.to) > slackWindow)
        faults.push_back(where + "the last position draws up to " + Figure((w.to - all.from) / all.Length()) +
                         " of the way, not the end");
    }
    // Puts the bar back, since the page is judged further after this check and should show the
    // window it started with.
    MoveBar(*bar, original);
  }
  return faults;
}

namespace {

// Whether the segment from a to b passes through the inside of the box.
bool SegmentThrough(double x0, double y0, double x1, double y1, const PixelRect& box) {
  // The part of the segment inside the box runs from t0 to t1 and shrinks with each edge. For a
  // box from 10 to 20 both ways, the segment from (0, 15) to (30, 15) is cut to 1/3 at the left
  // edge and 2/3 at the right, so it passes through. If nothing is left, as when it only touches
  // an edge or a corner, the answer is no.
  double t0 = 0.0, t1 = 1.0;
  const double dx = x1 - x0, dy = y1 - y0;
  // The four edges as p t <= q (Liang-Barsky).
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - box.Left, box.Right - x0, y0 - box.Top, box.Bottom - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] <= 0.0) return false;  // parallel and outside (or on the edge)
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 >= t1) return false;
  }
  return true;
}

// The first line series of the chart but one drawn through the box, or null.
const ChartSeries* TraceThrough(const TChart& chart, const PixelRect& box, const ChartSeries* but) {
  for (int i = 0; i < chart.SeriesCount(); ++i) {
    const ChartSeries& s = *chart.Series(i);
    // Only fast lines count as traces, and this test on the kind is what makes the cast below
    // valid.
    if (&s == but || !s.Active || s.Kind() != skFastLine || !s.GetHorizAxis() || !s.GetVertAxis()) continue;
    const auto& line = static_cast<const TFastLineSeries&>(s);
    const auto hm = s.GetHorizAxis()->GetMapping();
    const auto vm = s.GetVertAxis()->GetMapping();
    bool have = false;
    double px = 0, py = 0;
    for (int k = 0; k < s.Count(); ++k) {
      if (s.IsNull(k) || std::isnan(s.YValue(k))) {
        // A null or NaN point breaks the line, so no segment is tested across the gap and the next
        // point starts afresh.
        have = false;
        continue;
      }
      const double x = hm.Map(s.XValue(k)), y = vm.Map(s.YValue(k));
      if (have) {
        if (line.Stairs) {
          // Across at the old value, then up or down at the new x (or the
          // other way round).
          const double cx = line.InvertedStairs ? px : x, cy = line.InvertedStairs ? y : py;
          // Both legs of the step are tested. From (0, 10) to (5, 20) the corner is (5, 10), or
          // (0, 20) when the stairs are inverted.
          if (SegmentThrough(px, py, cx, cy, box) || SegmentThrough(cx, cy, x, y, box)) return &s;
        } else if (SegmentThrough(px, py, x, y, box)) {
          return &s;
        }
      } else if (x > box.Left && x < box.Right && y > box.Top && y < box.Bottom) {
        // The first point after a start or a gap has no segment leading to it, so the point itself
        // is tested against the box.
        return &s;
      }
      have = true;
      px = x;
      py = y;
    }
  }
  return nullptr;
}

}  // namespace

// For each mark text with its point inside the plot's width, looks for a line series of the same
// chart drawn through the text's box. The series the mark belongs to is left out, since a mark
// naturally stands close to its own line.
std::vector<std::string> MarkLabelFaults(view::TVen& view) {
  std::vector<std::string> faults;
  const int page = view.ActivePageIndex();
  for (const ShownChart& c : DrawnCharts(view)) {
    const TChart& chart = *c.chart;
    const PixelRect plot = chart.ChartRect();
    for (int i = 0; i < chart.SeriesCount(); ++i) {
      const ChartSeries& s = *chart.Series(i);
      if (!s.Active || !s.Marks.Visible || !s.GetHorizAxis() || !s.GetVertAxis()) continue;
      const auto hm = s.GetHorizAxis()->GetMapping();
      int shown = 0;
      for (int k = 0; k < s.Count(); ++k)
        shown += !s.IsNull(k) && hm.Map(s.XValue(k)) >= plot.Left && hm.Map(s.XValue(k)) <= plot.Right;
      if (shown > 2000) continue;  // the renderer draws no marks of so many
      for (int k = 0; k < s.Count(); ++k) {
        const double x = hm.Map(s.XValue(k));
        if (s.IsNull(k) || x < plot.Left || x > plot.Right) continue;
        const std::vector<std::string> lines = MarkLines(s, k);
        // A mark without text draws nothing that could cover a trace.
        if (lines.empty() || (lines.size() == 1 && lines[0].empty())) continue;
        const PixelRect box = MarkRect(s, k);
        if (const ChartSeries* trace = TraceThrough(chart, box, &s))
          faults.push_back(At(page, ChartName(c)) + "the label \"" + lines[0] + "\" " + BoxText(box) +
                           " lies over the trace \"" + trace->Title + "\" (plot " + BoxText(plot) + ")");
      }
    }
  }
  return faults;
}

std::vector<std::string> DrawnFaults(view::TVen& view) {
  // Each check adds its faults to one list, grouped in the order of the calls. The checks collect
  // the shown charts themselves, so none depends on the result of another.
  std::vector<std::string> faults = AxisLabelFaults(view);
  for (std::string& f : AxisTitleFaults(view)) faults.push_back(std::move(f));
  for (std::string& f : PlotEdgeFaults(view)) faults.push_back(std::move(f));
  for (std::string& f : ScrollBarFaults(view)) faults.push_back(std::move(f));
  for (std::string& f : MarkLabelFaults(view)) faults.push_back(std::move(f));
  return faults;
}

}  // namespace ks::test
