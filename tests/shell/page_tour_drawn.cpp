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

constexpr double kMsPerDay = 86400000.0;

std::string Figure(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 9);
  return std::string(buf, r.ptr);
}

std::string At(int page, const std::string& what) { return "page " + std::to_string(page) + " " + what + ": "; }

// The charts the page in front shows, each with its place in the page's
// panel (-1: a chart of the page's own).
struct ShownChart {
  int place;
  TChart* chart;
};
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
  std::set<double> xs;
  for (int i = 0; i < chart.SeriesCount(); ++i) {
    const ChartSeries& s = *chart.Series(i);
    if (!s.Active || s.GetHorizAxis() != &axis) continue;
    for (int k = 0; k < s.Count(); ++k)
      if (!s.IsNull(k) && s.XValue(k) >= axis.Min() && s.XValue(k) <= axis.Max()) xs.insert(s.XValue(k));
  }
  return xs.size();
}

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
  if (axis.IsDateTime()) {
    const double res = DateTimePatternStep(axis.DateTimeFormatInUse()) * kMsPerDay;
    const double ms = l.Value * kMsPerDay;
    const double off = std::fabs(ms - std::round(ms / res) * res);
    if (off > 0.05)
      return "\"" + l.Text + "\" stands for " + Figure(off) + " ms off its pattern's step of " + Figure(res);
    return {};
  }
  std::string text = l.Text;
  const char group = CurrentLabelLocale().ThousandSeparator;
  if (group != CurrentLabelLocale().DecimalSeparator) std::erase(text, group);
  while (!text.empty() && !std::isdigit(static_cast<unsigned char>(text.back()))) text.pop_back();
  const std::optional<double> read = ParseLocaleNumber(text);
  if (!read) return "\"" + l.Text + "\" is no number";
  if (std::fabs(*read - l.Value) > std::max(1e-6 * std::fabs(step), 1e-12 * std::fabs(l.Value)))
    return "\"" + l.Text + "\" at the gridline of " + Figure(l.Value);
  return {};
}

bool Overlap(const PixelRect& a, const PixelRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

std::string BoxText(const PixelRect& r) {
  return "[" + std::to_string(r.Left) + "," + std::to_string(r.Top) + " " + std::to_string(r.Right) + "," +
         std::to_string(r.Bottom) + "]";
}

}  // namespace

std::vector<std::string> ChartLabelFaults(const TChart& chart, bool bottomShowsValues, const std::string& name) {
  std::vector<std::string> faults;
  if (chart.Width() <= 0 || chart.Height() <= 0) return faults;
  std::vector<std::pair<const char*, std::vector<AxisLabel>>> drawn;
  bool anyPoints = false;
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
        const bool on = axis->Horizontal() ? l.Box.Left <= at + 1 && at - 1 <= l.Box.Right
                                           : l.Box.Top <= at + 1 && at - 1 <= l.Box.Bottom;
        if (!on)
          faults.push_back(where + " label \"" + l.Text + "\" at " + BoxText(l.Box) + " off its gridline at " +
                           Figure(at) + " (plot " + BoxText(plot) + ")");
      }
    }
    drawn.emplace_back(side, std::move(labels));
  }
  // No label is drawn over another.
  for (size_t a = 0; a < drawn.size(); ++a)
    for (size_t b = a; b < drawn.size(); ++b)
      for (size_t i = 0; i < drawn[a].second.size(); ++i)
        for (size_t j = a == b ? i + 1 : 0; j < drawn[b].second.size(); ++j) {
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
  for (const ShownChart& c : charts)
    if (c.place >= 0) lowestOfPanel = c.chart;
  for (const ShownChart& c : charts)
    for (std::string& f : ChartLabelFaults(*c.chart, c.place < 0 || c.chart == lowestOfPanel, At(page, ChartName(c))))
      faults.push_back(std::move(f));
  return faults;
}

std::vector<std::string> PlotEdgeFaults(view::TVen& view) {
  std::vector<std::string> faults;
  const int page = view.ActivePageIndex();
  const ShownChart* first = nullptr;
  const std::vector<ShownChart> charts = DrawnCharts(view);
  for (const ShownChart& c : charts) {
    if (c.place < 0) continue;
    if (!first) {
      first = &c;
      continue;
    }
    const PixelRect a = first->chart->ChartRect(), b = c.chart->ChartRect();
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
    window = {b.Min(), b.Max()};
    return window.to > window.from;
  }
  return false;
}

// What the bar scrolls over: the records' time span (the time bar), the wave
// event's samples, the power-wave records.
bool Extent(view::TVen& view, const QScrollBar& bar, Span& all) {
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
  bar.setSliderPosition(position);
  bar.triggerAction(QAbstractSlider::SliderMove);  // as a drag let go there
  QApplication::processEvents();
}

}  // namespace

std::vector<std::string> ScrollBarFaults(view::TVen& view) {
  std::vector<std::string> faults;
  const int page = view.ActivePageIndex();
  for (const char* name : {"BarraDesplGrafico", "ScrollBarPowerWave"}) {
    auto* bar = view.ControlAs<QScrollBar>(name);
    if (!bar || !bar->isVisible()) continue;
    const std::string where = At(page, name);
    Span all, window;
    if (!Extent(view, *bar, all) || !DrawnWindow(view, window)) continue;
    const double visible = std::clamp(window.Length() / all.Length(), 0.0, 1.0);
    const int range = bar->maximum() - bar->minimum();
    // One position of the bar, in the extent's units.
    const double unit = all.Length() / std::max(1, range + bar->pageStep());
    // How far a drawn window may stand from where the bar puts it: a position
    // and a bit; on a time page the charts draw the records of the window,
    // up to one recording interval inside its ends.
    const double interval = view.measurement().config.recordingInterval;
    const double slackWindow =
        std::max(1.5 * unit, bar->objectName() == "BarraDesplGrafico" && interval > 0 ? 1.01 * interval : 0.0) +
        1e-9 * all.Length();
    const int minimumThumb = bar->style()->pixelMetric(QStyle::PM_ScrollBarSliderMin, nullptr, bar);
    const QRect track = bar->rect();
    const double shown = ThumbShare(*bar);
    const double slack = std::max(0.02, 4.0 / std::max(1, track.width()));
    if (std::fabs(shown - visible) > slack && !(shown * track.width() <= minimumThumb + 2 && visible < shown))
      faults.push_back(where + "thumb takes " + Figure(100 * shown) + " % of the track while " + Figure(100 * visible) +
                       " % is drawn");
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
    const double expected = std::min(before.Length(), all.to - before.to);
    if (std::fabs(moved - expected) > 2 * slackWindow)
      faults.push_back(where + "a page step moves the window by " + Figure(moved / before.Length()) +
                       " of its span (to " + Figure((after.from - all.from) / all.Length()) + " of the way)");
    // Every position draws its window, where the thumb stands.
    std::set<double> starts;
    const int steps = 4;
    for (int k = 0; k <= steps; ++k) {
      const int position = bar->minimum() + static_cast<int>(static_cast<long long>(range) * k / steps);
      MoveBar(*bar, position);
      Span w;
      DrawnWindow(view, w);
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
    MoveBar(*bar, original);
  }
  return faults;
}

std::vector<std::string> DrawnFaults(view::TVen& view) {
  std::vector<std::string> faults = AxisLabelFaults(view);
  for (std::string& f : PlotEdgeFaults(view)) faults.push_back(std::move(f));
  for (std::string& f : ScrollBarFaults(view)) faults.push_back(std::move(f));
  return faults;
}

}  // namespace ks::test
