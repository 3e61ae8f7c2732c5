/*
 * Fills one channel's chart with harmonic power, THD and K-factor, as bars per order or as lines
 * against time. FillPowerHarmonicsCharts first brings the box states in line with the record
 * counts, then picks one of three fills by ArmWHistogram and ArmWTimeEvol, and last sets the
 * panel's nothingToDraw flag from the boxes as the fill left them. The boxes are the shared state:
 * a fill may tick one itself when no order is ticked, and what it draws follows the boxes after
 * that. Once past its checks, each fill clears the chart, adds its series and points, and scales
 * the axes last.
 */
#include "app/charts/power_harmonics_page.h"

#include <cmath>

#include "app/charts/auto_scale.h"
#include "app/charts/kit/axis_title.h"
#include "app/charts/panel_tables.h"
#include "app/model/record_kinds.h"
#include "app/model/texts/translated_text_table.h"

namespace ks::charts {
namespace {

using texts::Label;

// TColor keeps its bytes as blue, green, red from high to low, so 0xFF0000 is blue and 0x0000FF
// red.
constexpr TColor kBlue = 0xFF0000;
constexpr TColor kRed = 0x0000FF;
constexpr TColor kGreen = 0x008000;
constexpr TColor kSilver = 0xC0C0C0;
// Start values of an extreme search. An extreme still equal to its start value after accumulation
// counts as absent, and the spectrum draws it as 0.
constexpr double kNoMax = -10000.0;
constexpr double kNoMin = 10000.0;

constexpr const char* kOrderBoxes[] = {"ArmW0", "ArmW1", "ArmW2", "ArmW3",  "ArmW4",  "ArmW5",   "ArmW6",
                                       "ArmW7", "ArmW8", "ArmW9", "ArmW10", "ArmW11", "ArmWRest"};

// Changes a box only when its state differs, so a box already in the wanted state does not run its
// handler on each fill. Without a clickBox callback the state is written to the view directly.
void SetBox(const TrendPageHost& host, FillerView& view, std::string_view box, bool on) {
  if (view.PageBoxChecked(box) == on) return;
  if (host.clickBox)
    host.clickBox(box, on);
  else
    view.SetPageBoxChecked(box, on);
}
void EnableBox(const TrendPageHost& host, std::string_view box, bool on) {
  if (host.setBoxEnabled) host.setBoxEnabled(box, on);
}

// Running mean and extremes of one bar. THD and K-factor use Add and their own count; the orders
// are summed in place by the spectrum and divided by the number of harmonic records, so their
// count stays 0.
struct Accumulator {
  double sum = 0.0, max = kNoMax, min = kNoMin;
  int count = 0;
  void Add(double avg, double maxCandidate, double minCandidate) {
    // A NaN average enters neither sum nor count, so it does not shift the mean: 2, NaN, 4 gives 6
    // / 2 = 3.
    if (!std::isnan(avg)) {
      sum += avg;
      ++count;
    }
    // A comparison with NaN is false, so a NaN candidate leaves the extreme as it was.
    if (maxCandidate > max) max = maxCandidate;
    if (minCandidate < min) min = minCandidate;
  }
};

// The value slot of a channel in a record's packed arrays; -1 when the
// record has none.
int SlotOf(const Medida& r, int channel) {
  // The values are packed by the channels in the mask, so the channel number itself is no valid
  // index. The size check covers a mask that names more channels than there are values.
  const int slot = MaskBitSlot(channel, r.mask);
  if (slot < 0 || static_cast<uint32_t>(slot) >= r.avgValues.size()) return -1;
  return slot;
}

// With ownExtremes the record's stored maximum and minimum compete; without it the averages do, so
// averages of 3 and 5 give a minimum of 3 and a maximum of 5 whatever the record stored.
void Accumulate(const std::vector<Medida*>& records, int channel, bool ownExtremes, Accumulator& acc) {
  for (const Medida* r : records) {
    const int slot = SlotOf(*r, channel);
    if (slot < 0) continue;
    const auto s = static_cast<size_t>(slot);
    const double avg = r->avgValues[s];
    acc.Add(avg, ownExtremes ? r->maxValues[s] : avg, ownExtremes ? r->minValues[s] : avg);
  }
}

// Number of orders of a harmonic record for a channel: at most 51, 26 in the
// monitor mode; 0 for a channel without a table.
int OrdersOf(const VHarm& r, int channel, const Configuration& config) {
  // This check also protects the callers that index harmonics by channel: with 0 orders their
  // loops never reach the array.
  if (channel < 0 || channel > 3) return 0;
  int orders = static_cast<int>(std::min<uint32_t>(r.harmonics[channel].size(), kPowerOrders));
  if (config.appMode == kAppMonitor) orders = std::min(orders, 26);
  return orders;
}

void SetUpTimeLegend(TChart& chart, const TrendPageHost& host, bool showLegend) {
  SetUpFillerLegend(chart, showLegend, host.legendMenuChecked);
  chart.Legend.TopPos = 10;
  chart.Legend.VertSpacing = 0;
  // The tool is only switched on here, never off; a chart without tools is left alone.
  if (host.popupCursorsChecked && chart.ToolCount() > 0) chart.Tool(0)->Active = true;
}

// The points are joined by steps, not slopes. SeriesColor is set along with the pen because the
// fills read it back as the colour of each point they add.
TFastLineSeries* AddLine(TChart& chart, TColor colour, int width, const std::string& title) {
  auto* s = chart.AddNew<TFastLineSeries>();
  s->XDateTime = true;
  s->SeriesColor = colour;
  s->Pen.Color = colour;
  s->Pen.Width = width;
  s->Title = title;
  s->Stairs = true;
  s->InvertedStairs = true;
  return s;
}

// The fills add no points to this series, and it stays out of the legend.
void AddAuxSeries(TChart& chart, const char* title) {
  auto* s = chart.AddNew<TPointSeries>();
  s->Title = title;
  s->ShowInLegend = false;
}

// Zoom commands and the time scroll bar are changed only when this holds, so filling a chart while
// another page is in front leaves them as they are. Without a panel view the answer is no.
bool PowerHarmonicsPageActive(const TrendPageHost& host) {
  return host.panelView && host.panelView->ActivePageIndex() == kPagePowerHarmonics;
}

}  // namespace

// Orders from 12 up share the last box: 7 gives ArmW7, while 12 and 50 both give ArmWRest. The
// order must not be negative, as there is no lower bound check.
const char* PowerOrderBox(int order) { return kOrderBoxes[order < 12 ? order : 12]; }

bool PowerHarmonicsOrderSelection::AnyTicked() const {
  for (bool b : ticked)
    if (b) return true;
  return false;
}
bool PowerHarmonicsOrderSelection::AnyEnabled() const {
  for (bool b : enabled)
    if (b) return true;
  return false;
}

// The result is a snapshot that does not follow later ticks, so a fill that ticks a box must read
// again. Entries 12 to 50 all carry the state of ArmWRest.
PowerHarmonicsOrderSelection ReadPowerOrderSelection(const FillerView& view) {
  PowerHarmonicsOrderSelection s;
  for (int n = 0; n < kPowerOrders; ++n) {
    s.ticked[n] = view.PageBoxChecked(PowerOrderBox(n));
    s.enabled[n] = view.PageBoxEnabled(PowerOrderBox(n));
  }
  return s;
}

// The THD and K-factor fallbacks are reached only when every order box is disabled; while one is
// enabled, order 3 is ticked unless THD or K-factor already gives the chart something to show. The
// selection passed in is not updated.
void ApplyPowerHarmonicsAutoSelection(FillerView& view, const TrendPageHost& host,
                                      const PowerHarmonicsOrderSelection& selection) {
  if (selection.AnyTicked()) return;
  const RecordCountTable& counts = view.Counters();
  const bool thd = counts.Present(CountTHDW_GR) || counts.Present(CountTHDW_GF) || counts.Present(CountTHDW);
  if (selection.AnyEnabled()) {
    if (!view.PageBoxChecked("ArmWTHD") && !view.PageBoxChecked("CheckKFactorW"))
      TickQuietly(view, host, "ArmW3", true);
  } else if (thd) {
    TickQuietly(view, host, "ArmWTHD", true);
  } else if (counts.Present(CountKFactorW)) {
    TickQuietly(view, host, "CheckKFactorW", true);
  }
}

std::string PowerHarmonicsAxisTitle(const Configuration& config, int channel) {
  // A share of the fundamental (or of the RMS value) of the channel's power,
  // as the Harmonics page titles its voltages and currents; the fourth
  // channel of a power is the total.
  const std::string reference = texts::Tx(config.Armon == 0 ? Label::CadenaPorcentajeH1 : Label::CadenaPorcentajeRMS);
  return AxisTitle(reference + " " + PhaseTitle(config, channel, DeltaRule::Wide, true), "%");
}

// Reads the boxes as they are now, so the dispatcher calls it after the fill, when an automatic
// tick is already in place.
bool PowerHarmonicsDrawsChannel(const FillerView& view, int channel) {
  auto recorded = [&](uint8_t code) { return MaskBit(channel, view.ChannelMaskOfType(code)); };
  bool orders = false;
  for (const char* box : kOrderBoxes) orders = orders || view.PageBoxChecked(box);
  if (orders && recorded(code::WHarm)) return true;
  // The phase-angle view draws orders only, so ticked THD and K-factor boxes do not count there.
  if (view.PageBoxChecked("ArmWPhaseAngle")) return false;
  if (view.PageBoxChecked("ArmWTHD") && (recorded(code::THDW) || recorded(code::THDW_GF) || recorded(code::THDW_GR)))
    return true;
  return view.PageBoxChecked("CheckKFactorW") && recorded(code::KFactorW);
}

// Order 0 is black, the colour the time evolution also uses for THD; the pen width tells them
// apart, 1 for order 0 and 2 for THD.
TColor PowerOrderColour(int order, bool phaseAngle) {
  static constexpr TColor kCycle[7] = {0xFF0000, 0x0000FF, 0x008000, 0xFFFF00, 0x008080, 0x808080, 0x000000};
  if (order == 0) return 0x000000;
  if (order == 1) return phaseAngle ? 0x008000 : 0x0000FF;
  // Two neighbouring orders share a colour: 2 and 3 take entry 0, 4 and 5 entry 1, 14 and 15 entry
  // 6, and 16 starts again at entry 0. The callers give odd orders the wider pen to separate the
  // pair.
  return kCycle[((order - 2) / 2) % 7];
}

void FillPowerHarmonicsCharts(FillerView& view, const TrendPageHost& host, TChart* chart, int channel, double start,
                              double end, bool showLegend) {
  if (!chart) return;
  const RecordCountTable& counts = view.Counters();
  const bool phaseAngle = view.PageBoxChecked("ArmWPhaseAngle");

  // 1.-4. Box states; a change runs the box's handler.
  if ((!counts.Present(CountTHDW) && !counts.Present(CountTHDW_GF) && !counts.Present(CountTHDW_GR)) || phaseAngle) {
    // Unticked as well as disabled, because the fills look only at the tick: a disabled box left
    // ticked would still be drawn.
    SetBox(host, view, "ArmWTHD", false);
    EnableBox(host, "ArmWTHD", false);
  } else {
    EnableBox(host, "ArmWTHD", true);
  }
  if (!counts.Present(CountEspectroW) && !counts.Present(CountWHarm) && !counts.Present(CountEspectroFW))
    for (const char* box : kOrderBoxes) {
      SetBox(host, view, box, false);
      EnableBox(host, box, false);
    }
  if (!counts.Present(CountKFactorW) || phaseAngle) {
    EnableBox(host, "CheckKFactorW", false);
    SetBox(host, view, "CheckKFactorW", false);
  } else {
    EnableBox(host, "CheckKFactorW", true);
  }
  // The phase-angle fill starts at order 1, so order 0 has nothing to show there.
  if (phaseAngle) {
    EnableBox(host, "ArmW0", false);
    SetBox(host, view, "ArmW0", false);
  } else {
    EnableBox(host, "ArmW0", true);
  }

  const bool active = PowerHarmonicsPageActive(host);
  if (view.PageBoxChecked("ArmWHistogram")) {
    // 5. The spectrum has no time: no zoom, no time scroll bar.
    if (active) {
      if (host.enableZoomIn) host.enableZoomIn(false);
      if (host.enableZoomOut) host.enableZoomOut(false);
      if (host.enableRestoreZoom) host.enableRestoreZoom(false);
    }
    // The spectrum ignores the window and the legend flag; it takes the records as the cache hands
    // them out and hides the legend.
    FillPowerHarmonicsSpectrum(view, host, chart, channel, start, end, false);
    if (active && host.showTimeScrollBar) host.showTimeScrollBar(false);
  } else {
    // 6. The time-based views.
    if (active) {
      // Puts back what the spectrum branch switched off, from the host's own flags. Restore
      // follows canZoomOut, like zoom out itself.
      if (host.enableZoomIn) host.enableZoomIn(host.canZoomIn);
      if (host.enableZoomOut) host.enableZoomOut(host.canZoomOut);
      if (host.enableRestoreZoom) host.enableRestoreZoom(host.canZoomOut);
    }
    // Phase angles are the fallback: they are drawn whenever neither the histogram nor the time
    // evolution is ticked.
    if (view.PageBoxChecked("ArmWTimeEvol"))
      FillPowerHarmonicsTimeEvolution(view, host, chart, channel, start, end, showLegend);
    else
      FillPowerHarmonicsPhaseAngles(view, host, chart, channel, start, end, showLegend);
    if (active && host.showTimeScrollBar) host.showTimeScrollBar(true);
  }
  // The chart of a channel of which nothing ticked is recorded (harmonic
  // power has no total) is laid out as one not shown, once the fill has made
  // its automatic choice.
  if (GraficosPanel* panel = view.PanelOfPage(kPagePowerHarmonics); panel && channel >= 0 && channel < kPanelCharts)
    panel->nothingToDraw[channel] = !PowerHarmonicsDrawsChannel(view, channel);
}

void FillPowerHarmonicsSpectrum(FillerView& view, const TrendPageHost& host, TChart* chart, int channel, double, double,
                                bool) {
  GraficosPanel* panel = view.PanelOfPage(kPagePowerHarmonics);
  // With a panel the channel must lie within its charts and exist there. Without one any channel
  // passes, and the later code makes its own range checks.
  if (!chart || (panel && (channel < 0 || channel >= kPanelCharts || !panel->exists[channel]))) return;
  const Configuration& config = view.MeasurementConfig();
  const ks::vector& store = view.Store();

  // 2.-4.
  chart->FreeAllSeries();
  // addItem only appends labels, so those of the previous fill have to go first.
  chart->BottomAxis().TextLabels.clear();
  chart->LeftAxis().Title.Caption = PowerHarmonicsAxisTitle(config, channel);
  chart->Legend.Visible = false;
  // Indexed by order; OrdersOf never answers more than kPowerOrders, 51, so 64 entries are enough.
  Accumulator orders[64];
  Accumulator thd, kFactor;
  // Read only for the automatic choice. The code below asks the boxes again, so a tick made here
  // already shows in this fill.
  const PowerHarmonicsOrderSelection selection = ReadPowerOrderSelection(view);
  ApplyPowerHarmonicsAutoSelection(view, host, selection);

  // 5.-7. THD and K-factor. A record without a slot for the channel is
  // skipped.
  CacheManager* cache = view.CurrentCache();
  if (cache) {
    // All three THD kinds feed one accumulator, so the THD bar is the mean over their records
    // together. Only THDW may bring its own extremes, and not in files of an old build.
    if (store.CountOfType(code::THDW) > 0) Accumulate(cache->MedidaOf(code::THDW), channel, !host.oldBuildFile, thd);
    for (uint8_t c : {code::THDW_GF, code::THDW_GR})
      if (store.CountOfType(c) > 0) Accumulate(cache->MedidaOf(c), channel, false, thd);
    if (store.CountOfType(code::KFactorW) > 0) Accumulate(cache->MedidaOf(code::KFactorW), channel, false, kFactor);
  }

  // 8. Orders; harmonic tables exist for channels 0..3 only.
  int harmonicRecords = 0, lastOrders = 0;
  if (cache && view.Counters().Present(CountWHarm) && store.CountOfType(code::WHarm) > 0 && channel >= 0 &&
      channel <= 3) {
    const bool oldBuild = host.oldBuildFile;
    for (const VHarm* r : cache->GetVHarm(code::WHarm)) {
      // Ends the loop before the first record is counted. If THD or K-factor still opens the
      // drawing block, the ticked orders 0 to 11 get items of value 0.
      if (view.PageBoxChecked("CheckInterarm")) break;
      const int n = OrdersOf(*r, channel, config);
      if (n < 1)
        for (int k = 0; k < kPowerOrders; ++k) orders[k].max = orders[k].min = 0.0;
      for (int k = 0; k < n; ++k) {
        const ArmMaxMedMin& h = r->harmonics[channel][static_cast<size_t>(k)];
        // The real part is the share that is drawn here and in the time evolution; the imaginary
        // part is the angle of the phase-angle view.
        const double avg = h.avg.real;
        Accumulator& a = orders[k];
        a.sum += avg;  // no NaN test: a NaN makes the order's sum NaN
        const double maxCandidate = oldBuild ? avg : h.max.real;
        const double minCandidate = oldBuild ? avg : h.min.real;
        if (maxCandidate > a.max) a.max = maxCandidate;
        if (minCandidate < a.min) a.min = minCandidate;
      }
      // This one count divides the sums of all orders: three records with 2, 4 and 6 for an order
      // give 12 / 3 = 4.
      ++harmonicRecords;
      // The table length of the last record decides how many orders ArmWRest adds: 51 gives orders
      // 12 to 50, 12 or fewer give none.
      lastOrders = n;
    }
  }

  // 9.-11. The three series and their entries.
  if (harmonicRecords != 0 || thd.count != 0 || kFactor.count != 0) {
    const SeriesSwitches& flags = host.powerHarmonics;
    // The bars must stay the first series, since the margin code below looks for them at
    // Series(0).
    auto* bars = chart->AddNew<BarSeries>();
    bars->Title = texts::Tx(Label::CadenaAvg);
    bars->Marks.Visible = false;
    bars->Active = flags.avg;
    bars->BarWidthPercent = 40;
    auto* mins = chart->AddNew<TPointSeries>();
    mins->Pointer.Style = psDownTriangle;
    mins->Title = texts::Tx(Label::CadenaMin);
    mins->Active = flags.min;
    auto* maxs = chart->AddNew<TPointSeries>();
    maxs->Pointer.Style = psTriangle;
    maxs->Title = texts::Tx(Label::CadenaMax);
    maxs->Active = flags.max;
    // The bars are labelled by their order on the axis, at their place.
    chart->BottomAxis().LabelStyle = talText;

    // Adds one axis label and one point to each of the three series. Without records the bar is 0,
    // which also avoids a division by zero; a NaN sum gives a bar of 0 and turns all three points
    // silver.
    auto addItem = [&](double x, const std::string& label, const Accumulator& a, int count) {
      chart->BottomAxis().TextLabels.emplace_back(x, label);
      const bool nan = std::isnan(a.sum);
      const double bar = count == 0 || nan ? 0.0 : a.sum / count;
      const double lo = a.min == kNoMin || std::isnan(a.min) ? 0.0 : a.min;
      const double hi = a.max == kNoMax || std::isnan(a.max) ? 0.0 : a.max;
      bars->AddXY(x, bar, label, nan ? kSilver : (channel <= 3 ? kBlue : kRed));
      mins->AddXY(x, lo, label, nan ? kSilver : kGreen);
      maxs->AddXY(x, hi, label, nan ? kSilver : kRed);
    };
    // Places 0 and 1 belong to K-factor and THD, so order n stands at n + 2: order 0 at 2, order
    // 50 at 52.
    auto orderItem = [&](int n) { addItem(n + 2, std::to_string(n), orders[n], harmonicRecords); };
    if (view.PageBoxChecked("ArmWRest"))
      for (int n = lastOrders - 1; n >= 12; --n) orderItem(n);
    if (view.PageBoxChecked("CheckKFactorW")) addItem(0, texts::Tx(Label::CadenaKFactorW), kFactor, kFactor.count);
    if (view.PageBoxChecked("ArmWTHD")) addItem(1, texts::Tx(Label::CadenaTHD), thd, thd.count);
    for (int k = 0; k < 12; ++k)
      if (view.PageBoxChecked(kOrderBoxes[k])) orderItem(k);
  }

  // 12.-13. Room for the outer bars, scaling.
  if (chart->SeriesCount() > 0)
    if (auto* bars = dynamic_cast<BarSeries*>(chart->Series(0))) {
      // About one and a half bar widths on each side, halved first in whole numbers: a width of 21
      // gives 10 * 3 = 30.
      const int offset = (bars->BarWidth() / 2) * 3;
      chart->BottomAxis().MinimumOffset = offset;
      chart->BottomAxis().MaximumOffset = offset;
    }
  AutoScaleAxes(host.panelView, chart, kPagePowerHarmonics, channel);
}

void FillPowerHarmonicsTimeEvolution(FillerView& view, const TrendPageHost& host, TChart* chart, int channel,
                                     double start, double end, bool showLegend) {
  if (!chart) return;
  const RecordCountTable& counts = view.Counters();
  // 1.
  if (!counts.Present(CountWHarm) && !counts.Present(CountTHDW_GF) && !counts.Present(CountTHDW_GR) &&
      !counts.Present(CountTHDW) && !counts.Present(CountKFactorW))
    return;
  const Configuration& config = view.MeasurementConfig();

  // 2.-4.
  chart->FreeAllSeries();
  SetUpTimeLegend(*chart, host, showLegend);
  chart->LeftAxis().Title.Caption = PowerHarmonicsAxisTitle(config, channel);
  chart->BottomAxis().Title.Caption.clear();
  // The spectrum leaves text labels and bar margins on the same chart; this line and the zero
  // offsets near the end undo them.
  chart->BottomAxis().LabelStyle = talValue;
  ApplyPowerHarmonicsAutoSelection(view, host, ReadPowerOrderSelection(view));
  // The orders as ticked now: an automatic tick is drawn in this fill (the
  // first chart of a visit would otherwise stay without its line).
  const PowerHarmonicsOrderSelection selection = ReadPowerOrderSelection(view);

  // 5. Lines: THD, the ticked orders, K-factor.
  const bool thdTicked = view.PageBoxChecked("ArmWTHD");
  const bool kTicked = view.PageBoxChecked("CheckKFactorW");
  TFastLineSeries* thdLine =
      thdTicked ? AddLine(*chart, PowerOrderColour(0, false), 2, texts::Tx(Label::CadenaTHD)) : nullptr;
  // Packed: one entry per ticked order in ascending order, not indexed by the order number.
  std::vector<TFastLineSeries*> orderLines;
  for (int n = 0; n < kPowerOrders; ++n)
    if (selection.ticked[n])
      orderLines.push_back(AddLine(*chart, PowerOrderColour(n, false), n % 2 == 0 ? 1 : 2,
                                   texts::Tx(Label::CadenaOrder) + std::to_string(n)));
  TFastLineSeries* kLine = kTicked ? AddLine(*chart, 0x00FF00, 1, texts::Tx(Label::CadenaKFactorW)) : nullptr;
  BreakTrendLines(host.series, *chart);

  // 6. The items of [start, end], both inclusive. FirstIndexFrom and
  // LastIndexUntil answer 0 for "none": an empty window walks nothing.
  const ks::vector& store = view.Store();
  const int32_t first = store.FirstIndexFrom(start);
  const int32_t last = store.LastIndexUntil(end);
  const Base* firstItem = store.ItemAt(first);
  const Base* lastItem = store.ItemAt(last);
  // An index of 0 may mean "none" or the real first item, so the time stamps decide. If all items
  // lie before start, item 0 is earlier than start and the loop does not run.
  const bool inWindow = firstItem && lastItem && firstItem->timeStamp >= start && lastItem->timeStamp <= end;
  const bool interharmonics = view.PageBoxChecked("CheckInterarm");
  // An unticked quantity has a null line and is skipped here, as is a NaN value.
  auto addPoint = [](TFastLineSeries* line, double x, double y) {
    if (line && !std::isnan(y)) line->AddXY(x, y, std::string(), line->SeriesColor);
  };
  for (int32_t i = first; inWindow && i <= last; ++i) {
    const uint8_t type = store.InfoAt(i).typeCode;
    if (type != code::WHarm && type != code::THDW && type != code::THDW_GF && type != code::THDW_GR &&
        type != code::KFactorW)
      continue;
    // Taken only after the type test, so unrelated items cost no lock. It is held until the end of
    // the pass, as long as the item is in use.
    auto lock = store.ReadLock();
    const Base* item = store.ItemAt(i);
    if (!item) continue;
    if (type == code::WHarm) {
      if (channel > 3 || interharmonics) continue;
      const auto& r = static_cast<const VHarm&>(*item);
      const int n = OrdersOf(r, channel, config);
      // Counts ticked orders in step with orderLines. With 1, 3 and 5 ticked, order 3 finds its
      // line at place 1; the counter must advance for each ticked order, drawn or not.
      size_t line = 0;
      for (int k = 0; k < n; ++k) {
        if (!selection.ticked[k]) continue;
        if (line < orderLines.size())
          addPoint(orderLines[line], r.timeStamp, r.harmonics[channel][static_cast<size_t>(k)].avg.real);
        ++line;
      }
      continue;
    }
    // The type test above leaves only the THD kinds and K-factor here, which this cast relies on.
    const auto& m = static_cast<const Medida&>(*item);
    const int slot = SlotOf(m, channel);
    if (slot < 0) continue;  // no slot for the channel
    const double avg = m.avgValues[static_cast<size_t>(slot)];
    // THDW is drawn for any channel with a slot, the two other THD kinds only for channels 0 to 3.
    // All of them go to the same line.
    if (type == code::THDW) {
      addPoint(thdLine, m.timeStamp, avg);
    } else if (type == code::KFactorW) {
      addPoint(kLine, m.timeStamp, avg);
    } else if (channel <= 3 && MaskBit(channel, m.mask) &&
               counts.Present(type == code::THDW_GF ? CountTHDW_GF : CountTHDW_GR)) {
      addPoint(thdLine, m.timeStamp, avg);
    }
  }

  // 7.-8.
  AddAuxSeries(*chart, "auxTimeEvol");
  chart->BottomAxis().MinimumOffset = 0;
  chart->BottomAxis().MaximumOffset = 0;
  SetTimeAxisWindow(host.series, *chart, start, end);
  AutoScaleAxes(host.panelView, chart, kPagePowerHarmonics, channel);
}

// Unlike the time evolution, this fill takes its records from the cache and adds them all; start
// and end only set the time axis.
void FillPowerHarmonicsPhaseAngles(FillerView& view, const TrendPageHost& host, TChart* chart, int channel,
                                   double start, double end, bool showLegend) {
  if (!chart) return;
  const RecordCountTable& counts = view.Counters();
  if (!counts.Present(CountWHarm) && !counts.Present(CountEspectroFW)) return;
  const Configuration& config = view.MeasurementConfig();

  chart->FreeAllSeries();
  SetUpTimeLegend(*chart, host, showLegend);
  chart->LeftAxis().Title.Caption = AxisTitle(PhaseTitle(config, channel, DeltaRule::Wide, true), "\u00B0");
  chart->BottomAxis().Title.Caption.clear();
  chart->BottomAxis().LabelStyle = talValue;

  // Only an order can be ticked automatically here, as THD and K-factor have no angle. The boxes
  // are read again afterwards so the new tick is drawn at once.
  const PowerHarmonicsOrderSelection before = ReadPowerOrderSelection(view);
  if (!before.AnyTicked() && before.AnyEnabled()) TickQuietly(view, host, "ArmW1", true);
  const PowerHarmonicsOrderSelection selection = ReadPowerOrderSelection(view);

  // Indexed by the order itself, with null for an order not ticked; entry 0 is never set.
  TFastLineSeries* lines[kPowerOrders] = {};
  for (int n = 1; n < kPowerOrders; ++n)
    if (selection.ticked[n])
      lines[n] = AddLine(*chart, PowerOrderColour(n, true), n % 2 == 0 ? 1 : 2,
                         texts::Tx(Label::CadenaOrder) + std::to_string(n));
  BreakTrendLines(host.series, *chart);

  CacheManager* cache = view.CurrentCache();
  if (cache && channel >= 0 && channel <= 3)
    for (const VHarm* r : cache->GetVHarm(code::WHarm)) {
      const int n = OrdersOf(*r, channel, config);
      for (int k = 1; k < n; ++k) {
        if (!lines[k]) continue;
        const double angle = r->harmonics[channel][static_cast<size_t>(k)].avg.imaginary;
        if (!std::isnan(angle)) lines[k]->AddXY(r->timeStamp, angle, std::string(), lines[k]->SeriesColor);
      }
    }

  AddAuxSeries(*chart, "auxFaseW");
  chart->BottomAxis().MinimumOffset = 0;
  chart->BottomAxis().MaximumOffset = 0;
  SetTimeAxisWindow(host.series, *chart, start, end);
  AutoScaleAxes(host.panelView, chart, kPagePowerHarmonics, channel);
}

}  // namespace ks::charts
