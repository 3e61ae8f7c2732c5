#include "app/charts/dips_swells_page.h"

#include <cmath>
#include <limits>

#include "app/model/event_counts.h"
#include "app/model/event_records.h"
#include "app/model/record_kinds.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"

namespace ks::charts {
namespace {

using texts::Label;

struct CurvePoint {
  double x, y;
};
constexpr CurvePoint kIticUpper[] = {{100, 500},    {1000, 200},   {2999, 140},     {3000, 120},     {20000, 120},
                                     {499999, 120}, {500000, 110}, {10000000, 110}, {100000000, 110}};
constexpr CurvePoint kIticLower[] = {{19998, 0},   {19999, 40},   {20000, 70},    {499999, 70},
                                     {500000, 80}, {9999999, 80}, {10000000, 90}, {100000000, 90}};
constexpr CurvePoint kCbemaUpper[] = {{0.002, 350}, {0.006, 300}, {0.019, 250}, {0.06, 200}, {0.2, 150},
                                      {0.5, 130},   {1, 120},     {10, 110},    {120, 106},  {1000, 106}};
constexpr CurvePoint kCbemaLower[] = {{0.5, 0}, {1, 30}, {6, 58}, {30, 80}, {120, 87}, {1000, 87}};

constexpr double kLeftMaximum = 350.0;

// Dip columns: the bounds of 10 ms opens class 1; 200 .. 60000 close theirs.
int DipColumn(uint32_t t) {
  if (t < 10) return 0;
  if (t <= 200) return 1;
  if (t <= 500) return 2;
  if (t <= 1000) return 3;
  if (t <= 5000) return 4;
  if (t <= 60000) return 5;
  return 6;
}
int SwellColumn(uint32_t t) {
  if (t < 10) return 0;
  if (t <= 500) return 1;
  if (t <= 5000) return 2;
  if (t <= 60000) return 3;
  return 4;
}
int DipRow(double u) {
  if (u >= 80 && u < 90) return 0;
  if (u >= 70 && u < 80) return 1;
  if (u >= 40 && u < 70) return 2;
  if (u >= 5 && u < 40) return 3;
  if (u < 5) return 4;
  return -1;
}
int SwellRow(double u) {
  if (u >= 120) return 0;
  if (u > 110 && u < 120) return 1;
  return -1;
}

void CurveSeries(TChart& chart, const char* title, TColor colour, int penWidth, bool inLegend,
                 HorizontalAxisChoice axis, const CurvePoint* points, size_t count) {
  auto* s = chart.AddNew<TFastLineSeries>();
  s->Title = title;
  s->SeriesColor = colour;
  s->Pen.Color = colour;
  s->Pen.Width = penWidth;
  s->ShowInLegend = inLegend;
  s->HorizAxis = axis;
  s->VertAxis = aLeftAxis;
  s->Marks.Visible = false;
  s->Marks.Style = smsValue;
  s->Marks.Font.Size = 7;
  s->Marks.BackColor = clWhite;
  s->Reserve(count);
  for (size_t i = 0; i < count; ++i) s->AddXY(points[i].x, points[i].y);
}

TPointSeries* EventSeries(TChart& chart, const std::string& title, TColor colour, SeriesPointerStyle style,
                          bool active) {
  auto* s = chart.AddNew<TPointSeries>();
  s->Title = title;
  s->SeriesColor = colour;
  s->Active = active;
  s->HorizAxis = aTopAxis;
  s->VertAxis = aLeftAxis;
  s->Pointer.Style = style;
  s->Pointer.Visible = true;
  s->Marks.Visible = false;
  s->Marks.Style = smsValue;
  s->Marks.BackColor = clWhite;
  s->Marks.Font.Size = 7;
  s->Marks.Arrow.Visible = false;
  s->Marks.ArrowLength = 4;
  return s;
}

ClassGrid Frame(std::initializer_list<int> widths, size_t rows) {
  ClassGrid g;
  g.widths = widths;
  for (int w : widths) g.width += w;
  g.width += static_cast<int>(g.widths.size());
  g.texts.assign(rows, std::vector<std::string>(g.widths.size()));
  return g;
}

}  // namespace

namespace classify {
void CountDip(DipClassTable& table, uint32_t durationMs, double percent) {
  const int row = DipRow(percent);
  if (row < 0) return;
  ++table.cell[static_cast<size_t>(row)][static_cast<size_t>(DipColumn(durationMs))];
}

void CountSwell(SwellClassTable& table, uint32_t durationMs, double percent) {
  const int row = SwellRow(percent);
  if (row < 0) return;
  ++table.cell[static_cast<size_t>(row)][static_cast<size_t>(SwellColumn(durationMs))];
}
}  // namespace classify

std::optional<uint32_t> DurationMilliseconds(double days) {
  if (std::isnan(days)) return std::nullopt;
  const double ms = std::round(days * 86400000.0);
  if (ms <= 0) return 0u;
  constexpr double kMax = std::numeric_limits<uint32_t>::max();
  if (ms >= kMax) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(ms);
}

namespace {
// Walks the store's index from its first to its latest time stamp and takes
// the fields of every item of the code at once: the record pointer is good
// only until the next call into the store.
template <class Record, class Take>
std::vector<DipsSwellsEvent> Collect(const ks::vector& store, uint8_t typeCode, Take take) {
  std::vector<DipsSwellsEvent> events;
  if (store.IsEmpty()) return events;
  const auto lock = store.ReadLock();
  const int32_t first = store.FirstIndexFrom(store.FirstTime());
  const int32_t last = store.LastIndexUntil(store.LatestTime());
  for (int32_t i = first; i <= last && i < store.ItemCount(); ++i) {
    if (store.InfoAt(i).typeCode != typeCode) continue;
    const Base* r = store.ItemAt(i);
    if (!r || r->type != typeCode) continue;
    events.push_back(take(*static_cast<const Record*>(r)));
  }
  return events;
}
}  // namespace

std::vector<DipsSwellsEvent> CollectDipRecords(const ks::vector& store, uint8_t typeCode) {
  return Collect<Dip>(store, typeCode, [](const Dip& d) {
    return DipsSwellsEvent{d.duration, d.level, d.phase, d.timeStamp};
  });
}

std::vector<DipsSwellsEvent> CollectInterruptionRecords(const ks::vector& store, uint8_t typeCode) {
  return Collect<Interrupcion>(store, typeCode, [](const Interrupcion& r) {
    return DipsSwellsEvent{r.duration, 0.0f, r.phase, r.timeStamp};
  });
}

ClassGrid DipsGridFrame() {
  ClassGrid g = Frame({120, 40, 85, 85, 90, 95, 100, 55}, 7);
  g.texts[0][0] = texts::Tx(Label::CadenaResidualVoltage);
  g.texts[0][4] = texts::Tx(Label::CadenaDuration);
  const std::string columns[] = {"t < 10",
                                 texts::Tx(Label::Cadena10t200),
                                 texts::Tx(Label::Cadena200t500),
                                 texts::Tx(Label::Cadena500t1000),
                                 texts::Tx(Label::Cadena1000t5000),
                                 texts::Tx(Label::Cadena5000t60000),
                                 "60000 < t"};
  for (size_t c = 0; c < 7; ++c) g.texts[1][c + 1] = columns[c];
  const Label rows[] = {Label::Cadena90u80, Label::Cadena80u70, Label::Cadena70u40, Label::Cadena40u5, Label::Cadena5u};
  for (size_t r = 0; r < 5; ++r) g.texts[r + 2][0] = texts::Tx(rows[r]);
  return g;
}

ClassGrid SwellsGridFrame() {
  ClassGrid g = Frame({110, 40, 85, 90, 100, 55}, 4);
  g.texts[0][0] = texts::Tx(Label::CadenaSwellVoltage);
  g.texts[0][3] = texts::Tx(Label::CadenaDuration);
  const std::string columns[] = {"t < 10", texts::Tx(Label::Cadena10t500), texts::Tx(Label::Cadena500t5000),
                                 texts::Tx(Label::Cadena5000t60000), "60000 < t"};
  for (size_t c = 0; c < 5; ++c) g.texts[1][c + 1] = columns[c];
  g.texts[2][0] = texts::Tx(Label::Cadenau120);
  g.texts[3][0] = texts::Tx(Label::Cadena120u110);
  return g;
}

void WriteDipCounts(const DipClassTable& table, ClassGrid& grid) {
  for (size_t r = 0; r < 5; ++r)
    for (size_t c = 0; c < 7; ++c) grid.texts[r + 2][c + 1] = std::to_string(table.cell[r][c]);
}

void WriteSwellCounts(const SwellClassTable& table, ClassGrid& grid) {
  for (size_t r = 0; r < 2; ++r)
    for (size_t c = 0; c < 5; ++c) grid.texts[r + 2][c + 1] = std::to_string(table.cell[r][c]);
}

void SetupDipsSwellsChart(TChart& chart, float vNom, float fNom) {
  chart.FreeAllSeries();
  CurveSeries(chart, "ITIC", clRed, 2, true, aTopAxis, kIticUpper, std::size(kIticUpper));
  CurveSeries(chart, "ITIC", clRed, 2, false, aTopAxis, kIticLower, std::size(kIticLower));
  CurveSeries(chart, "CBEMA", clBlue, 1, true, aBottomAxis, kCbemaUpper, std::size(kCbemaUpper));
  CurveSeries(chart, "CBEMA", clBlue, 1, false, aBottomAxis, kCbemaLower, std::size(kCbemaLower));

  TChartAxis& left = chart.LeftAxis();
  left.Title.Caption = texts::Tx(Label::CadenaPercentNominalV);
  left.SetMinMax(0.0, kLeftMaximum);
  left.DesiredIncrement = 25.0;
  left.Visible = true;

  TChartAxis& right = chart.RightAxis();
  right.Title.Caption = texts::Tx(Label::CadenaEventVoltage);
  right.SetMinMax(0.0, static_cast<double>(vNom) * left.Maximum * 0.01);
  right.Visible = true;

  chart.Legend.Visible = true;  // it names the two curves

  TChartAxis& bottom = chart.BottomAxis();
  bottom.Title.Caption = texts::Tx(Label::CadenaCycles);
  bottom.Logarithmic = true;
  bottom.SetMinMax(0.001, 1000.0);

  TChartAxis& top = chart.TopAxis();
  top.Title.Caption = texts::Tx(Label::CadenaTimeUsec);
  top.Logarithmic = true;
  top.Automatic = false;
  // The top axis spans in microseconds what the bottom one spans in cycles
  // of the nominal frequency (0.001 to 1000 cycles), so an event's mark
  // stands at its length in both. A minimum of 0 on this logarithmic axis
  // piled every mark at its left edge and left it without labels (a 400 Hz
  // store): any other nominal frequency takes its own period.
  if (fNom == 50.0f || fNom == 0.0f)
    top.SetMinMax(20.0, 20000000.0);
  else if (fNom == 60.0f)
    top.SetMinMax(16.0, 16666666.0);
  else if (fNom > 0.0f && std::isfinite(fNom))
    top.SetMinMax(1000.0 / static_cast<double>(fNom), 1.0e9 / static_cast<double>(fNom));
  else
    top.SetMinMax(20.0, 20000000.0);
}

DipsSwellsCounts FillDipsSwellsChart(TChart& chart, const DipsSwellsInputs& in) {
  DipsSwellsCounts counts;
  // The legend shows the titles in the user's language.
  const std::string dipsTitle = texts::Translate("Dips"), swellsTitle = texts::Translate("Swells"),
                    intrTitle = texts::Translate("Intr");
  for (int i = chart.SeriesCount() - 1; i >= 0; --i) {
    ChartSeries* s = chart.Series(i);
    if (s->Title == dipsTitle || s->Title == swellsTitle || s->Title == intrTitle) chart.FreeSeries(s);
  }
  TPointSeries* dips = EventSeries(chart, dipsTitle, clGreen, psDownTriangle, in.eventsActive);
  TPointSeries* swells = EventSeries(chart, swellsTitle, clRed, psTriangle, in.eventsActive);
  TPointSeries* intr = EventSeries(chart, intrTitle, clYellow, psDownTriangle, in.eventsActive);
  // The two tolerance curves and the events overlay: the legend names them,
  // on screen as in print.
  chart.Legend.Visible = true;
  if (!in.store) return counts;

  auto shown = [&in](uint8_t phase) { return phase < in.channels.size() && in.channels[phase]; };
  if (in.vNom > 0.0f) {
    for (const DipsSwellsEvent& e : CollectDipRecords(*in.store, code::Dip)) {
      const std::optional<uint32_t> t = DurationMilliseconds(e.durationDays);
      if (!shown(e.phase) || !t) continue;
      const double u = static_cast<double>(e.level) * 100.0 / static_cast<double>(in.vNom);
      dips->AddXY(static_cast<double>(*t) * 1000.0, u, std::string(), dips->SeriesColor);
      classify::CountDip(counts.dips, *t, u);
    }
    for (const DipsSwellsEvent& e : CollectDipRecords(*in.store, code::Swell)) {
      const std::optional<uint32_t> t = DurationMilliseconds(e.durationDays);
      if (!shown(e.phase) || !t) continue;
      const double u = static_cast<double>(e.level) * 100.0 / static_cast<double>(in.vNom);
      swells->AddXY(static_cast<double>(*t) * 1000.0, u, std::string(), swells->SeriesColor);
      classify::CountSwell(counts.swells, *t, u);
    }
  }
  // Each phase's interruption is drawn; one loss of the supply on several
  // phases at one time is counted once, at its whole length.
  std::vector<InterruptionSpan> spans;
  for (const DipsSwellsEvent& e : CollectInterruptionRecords(*in.store, code::Interrupcion)) {
    const std::optional<uint32_t> t = DurationMilliseconds(e.durationDays);
    if (!shown(e.phase) || !t) continue;
    intr->AddXY(static_cast<double>(*t) * 1000.0, 0.0, std::string(), intr->SeriesColor);
    spans.push_back({e.start, e.durationDays, e.phase});
  }
  for (const SupplyInterruption& i : GroupInterruptions(spans))
    if (const std::optional<uint32_t> t = DurationMilliseconds(i.duration)) classify::CountDip(counts.dips, *t, 0.0);
  // The legend names the events the chart draws: an interruption longer than
  // the axis (monitor.hxqo's 95.5 s beyond its 20 s) has no mark, and the
  // table beside the chart counts it.
  const TChartAxis& top = chart.TopAxis();
  for (TPointSeries* s : {dips, swells, intr}) {
    bool drawn = false;
    for (double x : s->XValues()) drawn = drawn || (x >= top.Minimum && x <= top.Maximum);
    s->ShowInLegend = s->ShowInLegend && drawn;
  }
  return counts;
}

GridPlacement PlaceDipsSwellsGrids(int desktopWidth, int dipsGridWidth) {
  GridPlacement p;
  p.dipsLeft = desktopWidth == 800 || desktopWidth == 1024 ? 0 : 90;
  p.swellsLeft = p.dipsLeft + dipsGridWidth + 10;
  return p;
}

}  // namespace ks::charts
