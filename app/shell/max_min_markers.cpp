#include "app/shell/max_min_markers.h"

#include <algorithm>
#include <limits>

#include "app/charts/kit/axis_title.h"
#include "app/charts/kit/chart_painter.h"
#include "app/charts/kit/label_format.h"
#include "app/model/texts/translated_text_table.h"

namespace ks::shell {

using charts::ChartSeries;
using charts::TChart;
using charts::TPointSeries;
using texts::Label;
using texts::Tx;

MarkerCaptions MarkerCaptions::FromTextTable() {
  MarkerCaptions c;
  c.max = Tx(Label::CadenaMax);
  c.min = Tx(Label::CadenaMin);
  c.channel = Tx(Label::CadenaChannel);
  c.energy = Tx(Label::CadenaEnergy);
  c.lossWords = {Tx(Label::CadenaActive),   Tx(Label::CadenaReactive), Tx(Label::CadenaUnbalance),
                 Tx(Label::CadenaHarmonic), Tx(Label::CadenaNeutral),  Tx(Label::CadenaTotal)};
  c.flicker = {Tx(Label::CadenaPst), Tx(Label::CadenaPlt), Tx(Label::CadenaPst1min), Tx(Label::CadenaPInst)};
  return c;
}

std::string MarkerLabel(const std::string& caption, double value, const QLocale& locale, const std::string& unit) {
  // "0.###" in the locale's notation (no thousands separator), written by the
  // program's one service of numbers for a person.
  return caption + " " +
         shown::FormatFloatPicture("0.###", value, charts::LabelLocaleOf(charts::UserLocaleTextsOf(locale))) +
         (unit.empty() ? std::string() : " " + unit);
}

int MarkerArrowLength(bool maximum, double value, double axisMin, double axisMax) {
  const double tenth = 0.1 * (axisMax - axisMin);
  if (maximum) return value >= axisMax - tenth ? -18 : 3;
  return value <= axisMin + tenth ? 3 : -18;
}

namespace {

bool Contains(const std::string& title, const std::string& word) {
  return !word.empty() && title.find(word) != std::string::npos;
}

bool ContainsAny(const std::string& title, const std::vector<std::string>& words) {
  return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return Contains(title, w); });
}

bool EqualsAny(const std::string& title, const std::vector<std::string>& words) {
  return std::find(words.begin(), words.end(), title) != words.end();
}

// Which markers a panel's rule gives a series.
struct Pick {
  bool max = false;
  bool min = false;
};

Pick PickOf(int panel, const ChartSeries& s, const MarkerCaptions& c) {
  Pick p;
  if (!s.Active) return p;
  const std::string& t = s.Title;
  switch (panel) {
    case 10:
    case 11: p.max = p.min = Contains(t, c.channel); break;
    case 6: p.max = p.min = Contains(t, c.energy); break;
    case 14: p.max = p.min = ContainsAny(t, c.lossWords); break;
    case 3:
      p.max = EqualsAny(t, c.flicker) || Contains(t, c.max);
      p.min = EqualsAny(t, c.flicker) || Contains(t, c.min);
      break;
    default:
      p.max = Contains(t, c.max);
      p.min = !p.max && Contains(t, c.min);
      break;
  }
  return p;
}

// The extreme non-null point of s; false when it has none.
bool Extreme(const ChartSeries& s, bool maximum, double& x, float& y) {
  float best = maximum ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  bool found = false;
  for (int i = 0; i < s.Count(); ++i) {
    if (s.IsNull(i)) continue;
    const auto v = static_cast<float>(s.YValue(i));
    if (maximum ? v > best : v < best) {
      best = v;
      x = s.XValue(i);
      found = true;
    }
  }
  y = best;
  return found;
}

void AddMarker(TChart& chart, const ChartSeries& s, bool maximum, const MarkerCaptions& c, const QLocale& locale) {
  double x = 0.0;
  float y = 0.0f;
  if (!Extreme(s, maximum, x, y)) return;
  auto* m = chart.AddNew<TPointSeries>();
  m->ShowInLegend = false;
  m->Pointer.Style = charts::psCircle;
  m->Pointer.HorizSize = 3;
  m->Pointer.VertSize = 3;
  m->Pointer.Pen.Visible = false;
  m->Title = maximum ? kMaxMarkerTitle : kMinMarkerTitle;
  m->SeriesColor = s.SeriesColor;
  m->Marks.Visible = true;
  m->Marks.ArrowLength = maximum ? 3 : -18;
  m->Marks.Font.Color = s.SeriesColor;
  m->Marks.Font.Bold = true;
  m->Marks.Arrow.Visible = false;
  m->Marks.BackColor = charts::clWhite;
  m->Marks.Transparent = false;
  m->Marks.Frame.Visible = false;
  m->Pointer.Visible = true;
  m->VertAxis = s.VertAxis;
  m->CustomVertAxis = s.CustomVertAxis;
  m->HorizAxis = s.HorizAxis;
  m->CustomHorizAxis = s.CustomHorizAxis;
  m->XDateTime = s.XDateTime;
  // The unit of the series' axis, where its title names one.
  const charts::TChartAxis* axis = s.GetVertAxis();
  const std::string unit = axis ? charts::UnitOfAxisTitle(axis->Title.Caption) : std::string();
  m->AddXY(x, y, MarkerLabel(maximum ? c.max : c.min, y, locale, unit), s.SeriesColor);
  m->Active = true;
  if (axis != nullptr) {
    const int arrow = MarkerArrowLength(maximum, y, axis->Min(), axis->Max());
    if (maximum ? arrow == -18 : arrow == 3) m->Marks.ArrowLength = arrow;
  }
  chart.Repaint();
}

template <typename Test>
void RemoveFrom(TChart& chart, Test test) {
  for (int i = chart.SeriesCount() - 1; i >= 0; --i)
    if (test(chart.Series(i)->Title)) chart.FreeSeries(chart.Series(i));
}

template <typename Visit>
void ForShownCharts(charts::GraficosPanel* panels, Visit visit) {
  for (int slot = 0; slot < charts::kPanelCharts; ++slot)
    for (int panel : kMarkerPanels) {
      charts::GraficosPanel& p = panels[panel];
      if (p.shown[slot] && p.charts[slot] != nullptr) visit(panel, *p.charts[slot]);
    }
}

}  // namespace

void RemoveMaxMinMarkers(charts::GraficosPanel* panels) {
  ForShownCharts(panels, [](int, TChart& chart) {
    RemoveFrom(chart, [](const std::string& t) { return t == kMaxMarkerTitle || t == kMinMarkerTitle; });
  });
}

void BuildMaxMinMarkers(charts::GraficosPanel* panels, const MarkerCaptions& captions, const QLocale& locale) {
  ForShownCharts(panels, [&](int panel, TChart& chart) {
    RemoveFrom(chart,
               [](const std::string& t) { return Contains(t, kMaxMarkerTitle) || Contains(t, kMinMarkerTitle); });
    // The count is read at every step: markers added here are visited too
    // (their titles pass no rule).
    for (int i = 0; i < chart.SeriesCount(); ++i) {
      ChartSeries* s = chart.Series(i);
      const Pick pick = PickOf(panel, *s, captions);
      if (pick.max) AddMarker(chart, *s, true, captions, locale);
      if (pick.min) AddMarker(chart, *chart.Series(i), false, captions, locale);
    }
  });
}

}  // namespace ks::shell
