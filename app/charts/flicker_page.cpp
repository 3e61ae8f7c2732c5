/*
 * Draws one channel's flicker chart: up to four severity lines and the relative voltage change, as
 * the page's boxes select. When no box is ticked, the first quantity with records is ticked before
 * anything is drawn. The severities use the cache's own records filtered to the window, whereas
 * the voltage change works on copies made for the channel. Scaling comes after the series, and the
 * interruption bars come last.
 */
#include "app/charts/flicker_page.h"

#include "app/charts/auto_scale.h"
#include "app/charts/panel_tables.h"
#include "app/charts/window_copies.h"
#include "app/model/record_kinds.h"
#include "app/model/texts/translated_text_table.h"

namespace ks::charts {
namespace {

using texts::Label;
using texts::Memo;

// Ties a box to its record code, colours and name. The table order also decides which quantity is
// ticked by default.
struct Row {
  const char* box;
  uint8_t code;
  uint8_t colours;  // first entry of the quantity's triple
  Label name;
};
// Rows 1 to 4 draw one line in the average colour of their triple; the
// relative voltage change (last) draws the whole triple.
constexpr Row kRows[] = {
    {"CheckPst", code::Pst, 0, Label::CadenaPst},
    {"CheckPlt", code::Plt, 3, Label::CadenaPlt},
    {"CheckPst1min", code::Pst1min, 6, Label::CadenaPst1min},
    {"CheckPInst", code::PInst, 9, Label::CadenaPInst},
    {"CheckDVV", code::DVV, 12, Label::CadenaDVV},
};
// Must stay the index of the voltage change row: the severity loop runs over the rows before it,
// so a new severity belongs above that row and raises this number.
constexpr size_t kDvvRow = 4;

// A negative `own` means the code has no counter, so it is tested before being turned into an
// index.
bool HasRecords(const FillerView& view, uint8_t code) {
  const CodeCounters& c = CountersOfCode(code);
  return c.own >= 0 && view.Counters().value[static_cast<size_t>(c.own)] > 0;
}

// Both window ends are included. The list is taken by value, so only this copy of the pointers
// shrinks; the records themselves are not touched.
template <class T>
std::vector<T*> InWindow(std::vector<T*> records, double start, double end) {
  std::erase_if(records, [start, end](const T* r) { return !(start <= r->timeStamp && r->timeStamp <= end); });
  return records;
}

}  // namespace

std::string FlickerChannelName(int32_t topology, char nomFa, int channel) {
  const bool delta = topology == 1 || topology == 4 || topology == 5 || topology == 6 || topology == 8;
  const bool eu = nomFa == 'E';
  const auto line = static_cast<size_t>(channel % 4 < 0 ? 0 : channel % 4);
  if (delta && channel < 4) return texts::TxLine(eu ? Memo::FasesEU_Delta : Memo::FasesUS_Delta, line);
  return texts::TxLine(eu ? Memo::FasesEU : Memo::FasesUS, line);
}

void FillFlickerCharts(FillerView& view, const ChartPageHost& host, TChart* chart, int channel, double start,
                       double end, bool showLegend) {
  if (!chart || channel < 0 || channel >= kPanelCharts) return;
  // 1. Default selection.
  bool any = false;
  for (const Row& r : kRows) any = any || view.PageBoxChecked(r.box);
  if (!any) {
    // Redrawing is held off while the box is ticked and must be allowed again on every path out of
    // this block. If no quantity has records, nothing is ticked.
    if (host.setRedrawAllowed) host.setRedrawAllowed(false);
    for (const Row& r : kRows)
      if (HasRecords(view, r.code)) {
        view.SetPageBoxChecked(r.box, true);
        break;
      }
    if (host.setRedrawAllowed) host.setRedrawAllowed(true);
  }

  // 2. Chart set-up and axes.
  chart->FreeAllSeries();
  SetUpFillerLegend(*chart, showLegend, host.legendMenuChecked);
  const Configuration& config = view.MeasurementConfig();
  TChartAxis& left = chart->LeftAxis();
  left.Visible = true;
  left.Grid.Visible = true;
  left.Automatic = false;
  left.LabelStyle = talValue;
  left.Title.Caption = FlickerChannelName(config.Topol, config.NomFa, channel);
  TChartAxis& right = chart->RightAxis();
  right.Visible = true;
  right.Grid.Visible = false;
  right.Title.Caption = " ";
  right.Labels = false;

  CacheManager* cache = view.CurrentCache();
  GraficosPanel* panel = view.PanelOfPage(kPageFlicker);
  // Without a cache or a panel no series is added, but the axes are still set up and scaled.
  if (cache && panel) {
    // 4. The severities: the cache's own records, one line each.
    for (size_t i = 0; i < kDvvRow; ++i) {
      const Row& r = kRows[i];
      if (!view.PageBoxChecked(r.box)) continue;
      const std::vector<Pst*> records = InWindow(cache->GetPst(r.code), start, end);
      // The colour is the middle entry of the triple: Plt starts at 3 and so draws with entry 4.
      // An empty window adds no series.
      if (!records.empty())
        AddPstSeries(host.series, *chart, panel->colours[r.colours + 1], records, channel, aLeftAxis,
                     texts::Tx(r.name));
    }
    // 5. The relative voltage change: window copies of the channel.
    const Row& dvv = kRows[kDvvRow];
    if (view.PageBoxChecked(dvv.box)) {
      int exponents[8];
      for (int c = 0; c < 8; ++c) exponents[c] = panel->unitExponent[0][c];
      WindowCopies copies = CopyRMSVoltPhNInWindow(cache->MedidaOf(dvv.code), dvv.code, channel, exponents,
                                                   config.Topol, config.Tipo, start, end);
      if (!copies.empty())
        AddRMSVoltPhNSeries(host.series, *chart, &panel->colours[dvv.colours], copies.records, channel, aLeftAxis,
                            texts::Tx(dvv.name));
    }
  }

  // 6. Time axis and scaling.
  SetTimeAxisWindow(host.series, *chart, start, end);
  // Must precede the interruption marks, whose bars span the left axis and so need its final
  // limits.
  AutoScaleAxes(host.panelView, chart, kPageFlicker, channel);

  // 7. The interruptions of every phase, as bars spanning the left axis.
  if (cache) {
    // A separate list, so appending the SinMedidas records leaves the cache's own list unchanged;
    // both kinds are then marked alike.
    std::vector<Interrupcion*> interruptions = cache->GetInterrupcion(code::Interrupcion);
    for (Interrupcion* r : cache->GetInterrupcion(code::SinMedidas)) interruptions.push_back(r);
    AddInterruptionMarks(host.series, *chart, interruptions, 2);
  }
}

}  // namespace ks::charts
