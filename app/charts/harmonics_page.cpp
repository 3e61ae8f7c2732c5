#include "app/charts/harmonics_page.h"

#include <cmath>
#include <vector>

#include "app/charts/auto_scale.h"
#include "app/charts/harmonic_scale.h"
#include "app/charts/kit/axis_title.h"
#include "app/charts/kit/label_format.h"
#include "app/charts/panel_tables.h"
#include "app/model/record_bits.h"
#include "app/model/record_kinds.h"
#include "app/model/texts/translated_text_table.h"

namespace ks::charts {
namespace {

using texts::Label;
using texts::Memo;

constexpr TColor kLime = 0x00FF00;
constexpr TColor kSilver = 0xC0C0C0;
constexpr TColor kGreen = 0x008000;
constexpr TColor kRed = 0x0000FF;
constexpr TColor kBlue = 0xFF0000;
constexpr TColor kRightVoltageBar = 0xFF8000;
constexpr TColor kRightCurrentBar = 0x6565FF;
constexpr int kAllOrders = 51;
constexpr int kMonitorOrders = 26;
constexpr double kNoLargest = -10000.0;
constexpr double kNoSmallest = 10000.0;

constexpr const char* kOrderBoxes[] = {"Arm0", "Arm1", "Arm2", "Arm3", "Arm4",  "Arm5",
                                       "Arm6", "Arm7", "Arm8", "Arm9", "Arm10", "Arm11"};
constexpr int kOrderBoxCount = 12;

bool IsCurrent(int channel) { return channel >= 4; }

// The kinds whose records of the chart's group a further THD record needs.
struct ThdKind {
  uint8_t code;
  CountRow all, voltage, current;
};
constexpr ThdKind kThdKinds[] = {
    {code::THD_GF, CountTHD_GFAll, CountTHD_GFV, CountTHD_GFA},
    {code::THD_GR, CountTHD_GRAll, CountTHD_GRV, CountTHD_GRA},
    {code::THD_SF, CountTHD_SFAll, CountTHD_SFV, CountTHD_SFA},
    {code::THD_SR, CountTHD_SRAll, CountTHD_SRV, CountTHD_SRA},
};

bool GroupCounted(const RecordCountTable& counts, const ThdKind& k, int channel) {
  return counts.Present(IsCurrent(channel) ? k.current : k.voltage);
}

// The THD kind a chart draws: one measurement gives one THD per channel and
// time, whichever kinds its file holds, so a chart takes the first kind, the
// THD record before the group ones, that has its channel; two kinds of one
// time would otherwise alternate on one line. 0 when none has it.
uint8_t ThdKindOfChart(CacheManager& cache, const RecordCountTable& counts, int channel) {
  auto hasChannel = [&](uint8_t kind) {
    for (const Medida* m : cache.GetMedida(kind))
      if (MaskBit(channel, m->mask)) return true;
    return false;
  };
  if (hasChannel(code::THD)) return code::THD;
  for (const ThdKind& kind : kThdKinds)
    if (GroupCounted(counts, kind, channel) && hasChannel(kind.code)) return kind.code;
  return 0;
}

bool AnyThdRecords(const RecordCountTable& c) {
  return c.Present(CountTHDV) || c.Present(CountTHDA) || c.Present(CountTHD_GFAll) || c.Present(CountTHD_GRAll) ||
         c.Present(CountTHD_SFAll) || c.Present(CountTHD_SRAll);
}

int OrdersOnPage(const Configuration& config) { return config.appMode == kAppMonitor ? kMonitorOrders : kAllOrders; }

// Orders a record's table gives.
int OrdersOfTable(const Configuration& config, const bounded_array<ArmMaxMedMin, 51>& table) {
  if (config.appMode == kAppMonitor) return kMonitorOrders;
  const uint32_t n = table.size();
  return n < static_cast<uint32_t>(kAllOrders) ? static_cast<int>(n) : kAllOrders;
}

const bounded_array<ArmMaxMedMin, 51>& TableOf(const VHarm& record, int channel) {
  return record.harmonics[static_cast<size_t>(channel % 4)];
}

// The channel's average of a Medida-family record; nullopt-like NaN when the
// record's mask lacks the channel (a record without the channel adds nothing).
bool ChannelAverage(const Medida& m, int channel, double& value) {
  if (!MaskBit(channel, m.mask)) return false;
  value = static_cast<double>(m.avgValues[static_cast<size_t>(MaskBitSlot(channel, m.mask))]);
  return true;
}

struct Orders {
  int n = 0;
  bool ticked[kAllOrders] = {};
  bool enabled[kAllOrders] = {};
  bool AnyTicked() const {
    for (int k = 0; k < n; ++k)
      if (ticked[k]) return true;
    return false;
  }
  bool AnyEnabled() const {
    for (int k = 0; k < n; ++k)
      if (enabled[k]) return true;
    return false;
  }
};

Orders ReadOrders(const FillerView& view, int n) {
  Orders o;
  o.n = n;
  for (int k = 0; k < n; ++k) {
    const char* box = k < kOrderBoxCount ? kOrderBoxes[k] : "ArmRest";
    o.ticked[k] = view.PageBoxChecked(box);
    o.enabled[k] = view.PageBoxEnabled(box);
  }
  return o;
}

void Guarded(const HarmonicsHost& host, const std::function<void()>& tick) {
  if (host.setRedrawAllowed) host.setRedrawAllowed(false);
  tick();
  if (host.setRedrawAllowed) host.setRedrawAllowed(true);
}

// The default selection of the time evolution and the histogram; the boxes
// are read again afterwards.
void DefaultSelection(FillerView& view, const HarmonicsHost& host, int n) {
  const Orders o = ReadOrders(view, n);
  const RecordCountTable& counts = view.Counters();
  Guarded(host, [&] {
    if (o.AnyTicked()) return;
    if (o.AnyEnabled()) {
      if (!view.PageBoxChecked("ArmTHD") && !view.PageBoxChecked("ArmTDD") && !view.PageBoxChecked("CheckKFactorA") &&
          !view.PageBoxChecked("CheckInterarm"))
        view.SetPageBoxChecked("Arm3", true);
    } else if (AnyThdRecords(counts)) {
      view.SetPageBoxChecked("ArmTHD", true);
    } else if (counts.Present(CountKFactorA)) {
      view.SetPageBoxChecked("CheckKFactorA", true);
    }
  });
}

void SetBox(FillerView& view, const HarmonicsHost& host, std::string_view name, bool enabled, bool untick) {
  if (host.setBoxEnabled) host.setBoxEnabled(name, enabled);
  if (untick) view.SetPageBoxChecked(name, false);
}
void Enable(FillerView& view, const HarmonicsHost& host, std::string_view name, bool on) {
  SetBox(view, host, name, on, false);
}
void Retire(FillerView& view, const HarmonicsHost& host, std::string_view name) {
  SetBox(view, host, name, false, true);
}

void SetUpLegend(const HarmonicsHost& host, TChart& chart, bool firstShown) {
  SetUpFillerLegend(chart, firstShown, host.legendMenuChecked);
  if (host.cursorsChecked && chart.ToolCount() > 0) chart.Tool(0)->Active = true;
}

TFastLineSeries* AddLine(TChart& chart, const std::string& title, TColor colour, int width, VerticalAxisChoice axis) {
  auto* s = chart.AddNew<TFastLineSeries>();
  s->Title = title;
  s->SeriesColor = colour;
  s->Pen.Color = colour;
  s->Pen.Width = width;
  s->XDateTime = true;
  s->Stairs = true;
  s->InvertedStairs = true;
  s->VertAxis = axis;
  return s;
}

void AddAuxiliary(TChart& chart, const char* title) {
  auto* aux = chart.AddNew<TPointSeries>();
  aux->Title = title;
  aux->ShowInLegend = false;
  chart.BottomAxis().MinimumOffset = 0;
  chart.BottomAxis().MaximumOffset = 0;
}

// Shows value labels and the grid of the axes in use; an unused axis is
// hidden and its title cleared.
void ShowUsedAxes(TChart& chart, bool leftUsed, bool rightUsed) {
  TChartAxis& left = chart.LeftAxis();
  TChartAxis& right = chart.RightAxis();
  left.Labels = leftUsed;
  right.Labels = rightUsed;
  if (leftUsed && !rightUsed) right.Title.Caption = "";
  if (rightUsed && !leftUsed) left.Title.Caption = "";
  left.Visible = leftUsed;
  left.Grid.Visible = leftUsed;
  right.Visible = rightUsed;
  right.Grid.Visible = rightUsed;
}

bool HarmonicKindForChart(uint8_t code, int channel, bool inter) {
  const bool current = IsCurrent(channel);
  if (code == code::VHarm) return !current && !inter;
  if (code == code::AHarm) return current && !inter;
  if (code == code::InterVHarm) return !current && inter;
  if (code == code::InterAHarm) return current && inter;
  return false;
}

bool InWindow(double t, double start, double end) { return start <= t && t <= end; }

}  // namespace

constexpr std::array<OrderPen, 51> MakeOrderPens() {
  constexpr TColor cycle[7] = {0xFF0000, 0x0000FF, 0x008000, 0xFFFF00, 0x008080, 0x808080, 0x000000};
  std::array<OrderPen, 51> pens{};
  pens[0] = {0x000000, 2};
  pens[1] = {0x0000FF, 2};
  for (int k = 2; k < 51; ++k) pens[static_cast<size_t>(k)] = {cycle[((k - 2) / 2) % 7], k % 2 == 1 ? 2 : 1};
  return pens;
}
const std::array<OrderPen, 51> kOrderPens = MakeOrderPens();
constexpr TColor kThdColour = 0x800080;  // purple, no order's colour

std::string HarmonicsPhaseLabel(const Configuration& config, int channel) {
  const bool eu = config.NomFa == 'E';
  // A current chart is titled with its current channel's name ("L1", "A"),
  // never with the voltage channel of the same line.
  if (IsCurrent(channel))
    return texts::TxLine(eu ? Memo::CorrientesEU : Memo::CorrientesUS, static_cast<size_t>(channel % 4));
  const bool delta = HarmonicsAreLineToLine(config.Topol) && channel < 4;
  const Memo memo = delta ? (eu ? Memo::FasesEU_Delta : Memo::FasesUS_Delta) : (eu ? Memo::FasesEU : Memo::FasesUS);
  return texts::TxLine(memo, static_cast<size_t>(channel % 4));
}

void SetHarmonicsAxisTitles(FillerView& view, TChart& chart, int channel) {
  const Configuration& config = view.MeasurementConfig();
  const std::string phase = HarmonicsPhaseLabel(config, channel);
  std::string extra;
  auto append = [&extra](Label l) {
    if (!extra.empty()) extra += ", ";
    extra += texts::Tx(l);
  };
  if (view.PageBoxChecked("CheckKFactorA")) append(Label::CadenaKFactorA);
  if (view.PageBoxChecked("ArmTDD")) append(Label::CadenaTDD);
  if (view.PageBoxChecked("ArmTHD")) append(Label::CadenaTHD);
  switch (config.Armon) {
    case 0: chart.LeftAxis().Title.Caption = AxisTitle(texts::Tx(Label::CadenaPorcentajeH1) + " " + phase, "%"); break;
    case 1: chart.LeftAxis().Title.Caption = AxisTitle(texts::Tx(Label::CadenaPorcentajeRMS) + " " + phase, "%"); break;
    case 2:
      if (!extra.empty()) chart.LeftAxis().Title.Caption = AxisTitle(extra + " " + phase, "%");
      chart.RightAxis().Title.Caption =
          AxisTitle(texts::Tx(Label::CadenaRMS) + " " + phase, IsCurrent(channel) ? "A" : "V");
      break;
    default: break;
  }
}

void FillHarmonicsCharts(FillerView& view, const HarmonicsHost& host, TChart* chart, int channel, double start,
                         double end, bool firstShown) {
  if (!chart || channel < 0 || channel >= kPanelCharts) return;
  const RecordCountTable& c = view.Counters();
  const Configuration& config = view.MeasurementConfig();
  // 1.
  chart->FreeAllSeries();
  // 2. Interharmonics by default.
  const bool harmonicKinds = c.Present(CountVHarm) || c.Present(CountAHarm) || c.Present(CountTHD_GRAll) ||
                             c.Present(CountTHD_GFAll) || c.Present(CountTHD_SRAll) || c.Present(CountTHD_SFAll) ||
                             c.Present(CountEspectroV) || c.Present(CountEspectroA) || c.Present(CountTHDV) ||
                             c.Present(CountTHDA) || c.Present(CountEspectroFV) || c.Present(CountEspectroFA);
  if (!harmonicKinds && c.Present(CountInterVHarm) && c.Present(CountInterAHarm) && c.Present(CountKFactorA))
    view.SetPageBoxChecked("CheckInterarm", true);
  // 3.
  if (view.PageBoxChecked("CheckInterarm")) {
    Retire(view, host, "ArmTHD");
    Retire(view, host, "ArmTDD");
  } else {
    Enable(view, host, "ArmTHD", true);
    const bool tdd = c.Present(CountTDD) && LoadCurrentEntered(host.loadCurrentText);
    SetBox(view, host, "ArmTDD", tdd, !tdd);
    Enable(view, host, "ArmTHD", AnyThdRecords(c));
    Enable(view, host, "Arm0", true);
  }
  const bool phaseAngle = view.PageBoxChecked("ArmPhaseAngle");
  // 4.
  if ((c.Present(CountVHarm) || c.Present(CountAHarm)) && phaseAngle) {
    Retire(view, host, "ArmTHD");
    Retire(view, host, "CheckKFactorA");
  }
  // 5.
  if (!AnyThdRecords(c) && config.Tipo != '1') {
    Retire(view, host, "ArmTHD");
    Retire(view, host, "ArmTDD");
  }
  // 6.
  if (!c.Present(CountInterVHarm) && !c.Present(CountInterAHarm)) Retire(view, host, "CheckInterarm");
  // 7.
  if (phaseAngle)
    Retire(view, host, "Arm0");
  else
    Enable(view, host, "Arm0", true);
  // 8.
  if (!c.Present(CountVHarm) && !c.Present(CountAHarm) && !c.Present(CountInterVHarm) && !c.Present(CountInterAHarm) &&
      !c.Present(CountEspectroFV) && !c.Present(CountEspectroFA) && !c.Present(CountEspectroV) &&
      !c.Present(CountEspectroA)) {
    for (const char* box : kOrderBoxes) Retire(view, host, box);
    Retire(view, host, "ArmRest");
  }
  // 9.
  const bool histogram = view.PageBoxChecked("ArmHistogram");
  const bool timeEvol = view.PageBoxChecked("ArmTimeEvol");
  Enable(view, host, "CheckKFactorA", c.Present(CountKFactorA) && (histogram || timeEvol));
  // 10.
  if (host.harmonicsPageActive && host.setZoomCommands) host.setZoomCommands(histogram);
  if (histogram)
    FillHarmonicsSpectrum(view, host, chart, channel, start, end, false);
  else if (timeEvol)
    FillHarmonicsTimeEvolution(view, host, chart, channel, start, end, firstShown);
  else
    FillHarmonicsPhaseAngles(view, host, chart, channel, start, end, firstShown);
  // 11.
  if (host.harmonicsPageActive && host.setScrollBar) host.setScrollBar(histogram);
}

void FillHarmonicsTimeEvolution(FillerView& view, const HarmonicsHost& host, TChart* chart, int channel, double start,
                                double end, bool firstShown) {
  if (!chart || channel < 0 || channel >= kPanelCharts) return;
  const RecordCountTable& c = view.Counters();
  const Configuration& config = view.MeasurementConfig();
  // 1.
  if (!c.Present(CountVHarm) && !c.Present(CountAHarm) && !c.Present(CountTHD_GFAll) && !c.Present(CountTHD_GRAll) &&
      !c.Present(CountTHD_SFAll) && !c.Present(CountTHD_SRAll) && !c.Present(CountTDD) && !c.Present(CountTHDV) &&
      !c.Present(CountTHDA) && !c.Present(CountInterVHarm) && !c.Present(CountInterAHarm) &&
      !c.Present(CountKFactorA) && !c.Present(CountEspectroFV) && !c.Present(CountEspectroFA))
    return;
  // 2., 3.
  const int n = OrdersOnPage(config);
  chart->FreeAllSeries();
  SetUpLegend(host, *chart, firstShown);
  // The legend names the traces, also when one is drawn (else it would list
  // that trace's values, "2.25" nine times).
  chart->Legend.LegendStyle = lsSeries;
  SetHarmonicsAxisTitles(view, *chart, channel);
  chart->BottomAxis().Title.Caption = "";
  chart->BottomAxis().LabelStyle = talValue;
  // 4.
  DefaultSelection(view, host, n);
  const Orders orders = ReadOrders(view, n);
  const bool kFactor = view.PageBoxChecked("CheckKFactorA");
  const bool tdd = view.PageBoxChecked("ArmTDD");
  const bool thd = view.PageBoxChecked("ArmTHD");
  const bool inter = view.PageBoxChecked("CheckInterarm");
  // 5. Series.
  bool anyOrderBox = false;
  for (int k = 0; k < kOrderBoxCount && k < n; ++k) anyOrderBox = anyOrderBox || orders.ticked[k];
  const bool ordersRight = config.Armon == 2 && anyOrderBox;
  bool leftUsed = !ordersRight;
  const bool rightUsed = ordersRight;
  TFastLineSeries* kLine = nullptr;
  TFastLineSeries* tddLine = nullptr;
  TFastLineSeries* thdLine = nullptr;
  if (kFactor && IsCurrent(channel)) {
    kLine = AddLine(*chart, texts::Tx(Label::CadenaKFactorA), kLime, 1, aLeftAxis);
    leftUsed = true;
  }
  if (tdd) {
    tddLine = AddLine(*chart, texts::Tx(Label::CadenaTDD), kOrderPens[0].colour, 2, aLeftAxis);
    leftUsed = true;
  }
  if (thd) {
    // Its own colour, not the black of order 0 (nor TDD's).
    thdLine = AddLine(*chart, texts::Tx(Label::CadenaTHD), kThdColour, 2, aLeftAxis);
    leftUsed = true;
  }
  const int firstOrderSeries = chart->SeriesCount();
  for (int k = 0; k < n; ++k)
    if (orders.ticked[k])
      AddLine(*chart, texts::Tx(Label::CadenaOrder) + std::to_string(k), kOrderPens[static_cast<size_t>(k)].colour,
              kOrderPens[static_cast<size_t>(k)].width, ordersRight ? aRightAxis : aLeftAxis);
  BreakTrendLines(host.series, *chart);
  // 6., 7. Points.
  CacheManager* cache = view.CurrentCache();
  if (cache) {
    double v = 0.0;
    auto add = [](TFastLineSeries* line, double t, double value) {
      if (line && !std::isnan(value)) line->AddXY(t, value);
    };
    if (const uint8_t kind = thd ? ThdKindOfChart(*cache, c, channel) : 0)
      for (Medida* m : cache->GetMedida(kind))
        if (ChannelAverage(*m, channel, v)) add(thdLine, m->timeStamp, v);
    for (Medida* m : cache->GetMedida(code::TDD))
      if (tdd && IsCurrent(channel) && ChannelAverage(*m, channel, v)) add(tddLine, m->timeStamp, v);
    for (Medida* m : cache->GetMedida(code::KFactorA))
      if (kFactor && IsCurrent(channel) && ChannelAverage(*m, channel, v)) add(kLine, m->timeStamp, v);
    for (uint8_t kind : {code::VHarm, code::AHarm, code::InterVHarm, code::InterAHarm}) {
      if (!HarmonicKindForChart(kind, channel, inter)) continue;
      for (VHarm* h : cache->GetVHarm(kind)) {
        const auto& table = TableOf(*h, channel);
        const int count = OrdersOfTable(config, table);
        int index = firstOrderSeries;
        for (int k = 0; k < count && k < n; ++k) {
          if (!orders.ticked[k]) continue;
          const double value = static_cast<double>(table[static_cast<size_t>(k)].avg.real);
          if (!std::isnan(value)) chart->Series(index)->AddXY(h->timeStamp, value);
          ++index;
        }
      }
    }
    cache->GetEspectro(code::EspectroF);  // loaded with the others, never drawn
  }
  // 8., 9.
  AddAuxiliary(*chart, "auxTimeEvol");
  ShowUsedAxes(*chart, leftUsed, rightUsed);
  // 10., 11.
  SetTimeAxisWindow(host.series, *chart, start, end);
  AutoScaleAxes(host.panelView, chart, kPageHarmonics, channel);
}

namespace {

struct Accumulator {
  double sum = 0.0;
  double largest = kNoLargest;
  double smallest = kNoSmallest;
  int count = 0;
  void Add(double v) {
    sum += v;
    if (v > largest) largest = v;
    if (v < smallest) smallest = v;
  }
  double Average(int n) const { return n == 0 || std::isnan(sum) ? 0.0 : sum / n; }
  double Minimum() const { return smallest == kNoSmallest || std::isnan(smallest) ? 0.0 : smallest; }
  double Maximum() const { return largest == kNoLargest || std::isnan(largest) ? 0.0 : largest; }
};

struct Group {
  BarSeries* avg = nullptr;
  TPointSeries* min = nullptr;
  TPointSeries* max = nullptr;
  void Null(double x) {
    avg->AddNullXY(x, 0.0);
    min->AddNullXY(x, 0.0);
    max->AddNullXY(x, 0.0);
  }
};

Group AddGroup(TChart& chart, const SeriesSwitches& flags, VerticalAxisChoice axis) {
  Group g;
  g.avg = chart.AddNew<BarSeries>();
  g.avg->BarWidthPercent = 40;
  g.avg->Title = texts::Tx(Label::CadenaAvg);
  g.avg->Active = flags.avg;
  g.min = chart.AddNew<TPointSeries>();
  g.min->Pointer.Style = psDownTriangle;
  g.min->Title = texts::Tx(Label::CadenaMin);
  g.min->Active = flags.min;
  g.max = chart.AddNew<TPointSeries>();
  g.max->Pointer.Style = psTriangle;
  g.max->Title = texts::Tx(Label::CadenaMax);
  g.max->Active = flags.max;
  for (ChartSeries* s :
       {static_cast<ChartSeries*>(g.avg), static_cast<ChartSeries*>(g.min), static_cast<ChartSeries*>(g.max)}) {
    s->Marks.Visible = false;
    s->VertAxis = axis;
  }
  return g;
}

// An entry's bar and markers; its label also goes to the bottom axis, whose
// labels are the entries' texts.
void AddEntry(Group& g, double x, const std::string& label, const Accumulator& a, int count, TColor bar) {
  g.avg->ParentChart()->BottomAxis().TextLabels.emplace_back(x, label);
  const bool nanSum = std::isnan(a.sum);
  g.avg->AddXY(x, a.Average(count), label, nanSum ? kSilver : bar);
  g.min->AddXY(x, a.Minimum(), label, nanSum ? kSilver : kGreen);
  g.max->AddXY(x, a.Maximum(), label, nanSum ? kSilver : kRed);
}

}  // namespace

void FillHarmonicsSpectrum(FillerView& view, const HarmonicsHost& host, TChart* chart, int channel, double start,
                           double end, bool) {
  if (!chart || channel < 0 || channel >= kPanelCharts) return;
  // 1.
  GraficosPanel* panel = view.PanelOfPage(kPageHarmonics);
  if (!panel || !panel->exists[channel]) return;
  const RecordCountTable& c = view.Counters();
  const Configuration& config = view.MeasurementConfig();
  const ks::vector& store = view.Store();
  const bool current = IsCurrent(channel);
  // 2., 3.
  const int n = OrdersOnPage(config);
  chart->FreeAllSeries();
  chart->BottomAxis().TextLabels.clear();
  SetHarmonicsAxisTitles(view, *chart, channel);
  chart->Legend.Visible = false;
  Accumulator orders[64];
  Accumulator thd, tddAcc, kFactorAcc;
  int h = 0;
  // 4.
  DefaultSelection(view, host, n);
  const Orders ticked = ReadOrders(view, n);
  const bool inter = view.PageBoxChecked("CheckInterarm");
  // 5. THD, TDD and K factor, whatever the boxes.
  CacheManager* cache = view.CurrentCache();
  if (cache) {
    auto collect = [&](uint8_t kind, Accumulator& into, bool take) {
      if (!take || store.CountOfType(kind) == 0) return;
      double v = 0.0;
      for (Medida* m : cache->GetMedida(kind))
        if (InWindow(m->timeStamp, start, end) && ChannelAverage(*m, channel, v) && !std::isnan(v)) {
          into.Add(v);
          ++into.count;
        }
    };
    if (const uint8_t kind = ThdKindOfChart(*cache, c, channel)) collect(kind, thd, true);
    collect(code::TDD, tddAcc, current);
    collect(code::KFactorA, kFactorAcc, current);
    // 6. Harmonic tables.
    for (uint8_t kind : {code::VHarm, code::AHarm, code::InterVHarm, code::InterAHarm}) {
      if (!HarmonicKindForChart(kind, channel, inter) || store.CountOfType(kind) == 0) continue;
      for (VHarm* r : cache->GetVHarm(kind)) {
        if (!InWindow(r->timeStamp, start, end)) continue;
        const auto& table = TableOf(*r, channel);
        const int count = OrdersOfTable(config, table);
        if (count < 1)
          for (int k = 0; k < kAllOrders; ++k) orders[k].largest = orders[k].smallest = 0.0;
        for (int k = 0; k < count; ++k) orders[k].Add(static_cast<double>(table[static_cast<size_t>(k)].avg.real));
        ++h;
      }
    }
  }
  // 7.
  if (h != 0 || thd.count != 0 || tddAcc.count != 0 || kFactorAcc.count != 0) {
    // 8. Groups.
    const bool kFactor = view.PageBoxChecked("CheckKFactorA");
    const bool tdd = view.PageBoxChecked("ArmTDD");
    const bool thdBox = view.PageBoxChecked("ArmTHD");
    bool anyOrder = view.PageBoxChecked("ArmRest");
    for (const char* box : kOrderBoxes) anyOrder = anyOrder || view.PageBoxChecked(box);
    const bool rms = config.Armon == 2;
    const bool leftGroup = kFactor || tdd || thdBox || (!rms && anyOrder);
    const bool rightGroup = rms && anyOrder;
    Group left, right;
    if (leftGroup) left = AddGroup(*chart, host.harmonics, aLeftAxis);
    if (rightGroup) right = AddGroup(*chart, host.harmonics, aRightAxis);
    const bool both = leftGroup && rightGroup;
    Group& orderGroup = rightGroup ? right : left;
    chart->BottomAxis().LabelStyle = talText;
    chart->BottomAxis().Automatic = true;
    // 9. Points.
    const TColor leftBar = current ? kRed : kBlue;
    auto fixed = [&](bool on, double x, const std::string& label, const Accumulator& a) {
      if (!on || !leftGroup) return;
      AddEntry(left, x, label, a, a.count, leftBar);
      if (both) right.Null(x);
    };
    fixed(kFactor, 0, texts::Tx(Label::CadenaKFactorA), kFactorAcc);
    fixed(tdd, 1, "TDD", tddAcc);
    fixed(thdBox, 2, "THD", thd);
    if (leftGroup || rightGroup) {
      const TColor orderBar = both ? (current ? kRightCurrentBar : kRightVoltageBar) : leftBar;
      for (int k = 0; k < n; ++k) {
        if (!ticked.ticked[k]) continue;
        const double x = 3 + k;
        AddEntry(orderGroup, x, std::to_string(k), orders[k], h, orderBar);
        if (both) left.Null(x);
      }
    }
    // 10. Offsets and axes.
    if (chart->SeriesCount() > 0) {
      const BarSeries* first = dynamic_cast<const BarSeries*>(chart->Series(0));
      const int offset = first ? (first->BarWidth() / 2) * 3 : 0;
      chart->BottomAxis().MinimumOffset = offset;
      chart->BottomAxis().MaximumOffset = offset;
      if (both) {
        left.avg->OffsetPercent = 50;
        right.avg->OffsetPercent = -50;
      }
      ShowUsedAxes(*chart, leftGroup, rightGroup);
    }
  }
  // 11.
  AutoScaleAxes(host.panelView, chart, kPageHarmonics, channel);
}

void FillHarmonicsPhaseAngles(FillerView& view, const HarmonicsHost& host, TChart* chart, int channel, double start,
                              double end, bool firstShown) {
  if (!chart || channel < 0 || channel >= kPanelCharts) return;
  const RecordCountTable& c = view.Counters();
  const Configuration& config = view.MeasurementConfig();
  // 1.
  if (!c.Present(CountVHarm) && !c.Present(CountAHarm) && !c.Present(CountTHD_GFAll) && !c.Present(CountTHD_GRAll) &&
      !c.Present(CountTHD_SFAll) && !c.Present(CountTHD_SRAll) && !c.Present(CountTHDV) && !c.Present(CountTHDA) &&
      !c.Present(CountEspectroFV) && !c.Present(CountEspectroFA))
    return;
  // 2., 3.
  chart->FreeAllSeries();
  SetUpLegend(host, *chart, firstShown);
  chart->LeftAxis().Title.Caption =
      AxisTitle(HarmonicsPhaseLabel(config, channel) + (IsCurrent(channel) ? " - A" : " - V"), "\u00B0");
  chart->BottomAxis().Title.Caption = "";
  chart->BottomAxis().LabelStyle = talValue;
  // 4.
  {
    const Orders o = ReadOrders(view, kAllOrders);
    if (!o.AnyTicked() && o.AnyEnabled()) Guarded(host, [&view] { view.SetPageBoxChecked("Arm3", true); });
  }
  const Orders orders = ReadOrders(view, kAllOrders);
  // 5.
  for (int k = 0; k < kAllOrders; ++k)
    if (orders.ticked[k])
      AddLine(*chart, texts::Tx(Label::CadenaOrder) + std::to_string(k), kOrderPens[static_cast<size_t>(k)].colour,
              kOrderPens[static_cast<size_t>(k)].width, aLeftAxis);
  BreakTrendLines(host.series, *chart);
  // 6.
  if (CacheManager* cache = view.CurrentCache()) {
    const uint8_t kind = IsCurrent(channel) ? code::AHarm : code::VHarm;
    for (VHarm* h : cache->GetVHarm(kind)) {
      const auto& table = TableOf(*h, channel);
      const int count = OrdersOfTable(config, table);
      int index = 0;
      for (int k = 0; k < count; ++k) {
        if (!orders.ticked[k]) continue;
        const double value = static_cast<double>(table[static_cast<size_t>(k)].avg.imaginary);
        if (!std::isnan(value)) chart->Series(index)->AddXY(h->timeStamp, value);
        ++index;
      }
    }
  }
  // 7., 8.
  AddAuxiliary(*chart, "auxPhaseAngle");
  SetTimeAxisWindow(host.series, *chart, start, end);
  AutoScaleAxes(host.panelView, chart, kPageHarmonics, channel);
}

bool HasHarmonicPhases(FillerView& view, uint8_t code) {
  CacheManager* cache = view.CurrentCache();
  if (!cache) return false;
  const bool power = code == code::WHarm;
  const bool current = code == code::AHarm;
  GraficosPanel* panel = view.PanelOfPage(power ? kPagePowerHarmonics : kPageHarmonics);
  if (!panel) return false;
  const bool monitor = view.MeasurementConfig().appMode == kAppMonitor;
  const int first = monitor ? (code == code::VHarm ? 2 : 3) : 1;
  const int last = monitor ? 25 : 50;
  for (VHarm* r : cache->GetVHarm(code))
    for (int j = 0; j < 4; ++j) {
      if (!panel->exists[current ? j + 4 : j]) continue;
      for (int k = first; k <= last; ++k)
        if (!std::isnan(r->harmonics[static_cast<size_t>(j)][static_cast<size_t>(k)].avg.imaginary)) return true;
    }
  return false;
}

}  // namespace ks::charts
