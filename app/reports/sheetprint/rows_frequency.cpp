// The frequency rows: one value triple under the Phase1 group when that box
// is ticked. The frequency prints when the chart of any channel is shown on
// the Voltage and Current or the Power page (on a type '3' instrument channel
// 4 counts only on the Voltage and Current page); its tolerance in Hz always;
// the tolerance in percent and the modulation when any chart of either page
// is shown.
#include <array>

#include "app/reports/sheetprint/sheet_row_printer.h"

namespace ks::sheetprint {

namespace {

// When the row's values print.
enum class FrequencyGate : uint8_t {
  ChannelCharts,  // a channel's chart, the type '3' current channel only on Voltage and Current
  Always,
  AnyChart,
};

struct FrequencyRowSpec {
  uint8_t code;
  Label caption;
  FrequencyGate gate;
};

constexpr FrequencyRowSpec kRows[] = {
    {code::Frecuencia, Label::CadenaFrequency, FrequencyGate::ChannelCharts},
    {code::FrecTol, Label::CadenaHzTol, FrequencyGate::Always},
    {code::FrecTolPerc, Label::CadenaHzTolPerc, FrequencyGate::AnyChart},
    {code::FrecMod, Label::CadenaHzMod, FrequencyGate::AnyChart},
    {code::FrecModPerc, Label::CadenaHzModPerc, FrequencyGate::AnyChart},
};

// The instrument type whose channel 4 counts on the Voltage and Current page only.
constexpr char kVoltsAmpsOnlyTipo = '3';
constexpr int kVoltsAmpsOnlyChannel = 4;

const RowsByCode<FrequencyRowSpec> RowOf(kRows);

bool ChannelQualifies(SheetPrintView& view, int ch) {
  const bool voltsAmps = view.ChartShown(ViewPanel::VoltsAmps, ch);
  if (view.Tipo() == kVoltsAmpsOnlyTipo && ch == kVoltsAmpsOnlyChannel) return voltsAmps;
  return voltsAmps || view.ChartShown(ViewPanel::Power, ch);
}

bool Shown(RowPrinter& p, FrequencyGate gate) {
  switch (gate) {
    case FrequencyGate::Always: return true;
    case FrequencyGate::AnyChart: return p.AnyChartShown();
    case FrequencyGate::ChannelCharts:
      for (int ch = 0; ch < 8; ++ch)
        if (ChannelQualifies(p.view(), ch)) return true;
      return false;
  }
  return false;
}

}  // namespace

bool FrequencyRow(RowPrinter& p, const Base& record) {
  const FrequencyRowSpec* spec = RowOf(record.type);
  if (spec == nullptr) return false;
  if (FamilyOf(record.type) != Family::UnbalanceVn) return true;
  p.TimeAndCaption(record, Tx(spec->caption));
  p.DurationStep();
  if (p.frame().flags[kPhase1] && Shown(p, spec->gate))
    p.SingleCells(static_cast<const UnbalanceVn&>(record), RowPrinter::kUnscaled,
                  UnitText(record, UnitForm::RecordFlags, 0, p.view().Tipo()));
  p.EndRow();
  return true;
}

}  // namespace ks::sheetprint
