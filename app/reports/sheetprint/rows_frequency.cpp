// The frequency tolerance and modulation rows: one value in the Phase1
// group when that box is ticked; all but the tolerance in Hz only when a chart
// of the Voltage and Current or the Power page is shown.
#include <array>

#include "app/reports/sheetprint/sheet_row_printer.h"

namespace ks::sheetprint {

namespace {

struct FrequencyRowSpec {
  uint8_t code;
  Label caption;
  bool needsChart;
};

constexpr FrequencyRowSpec kRows[] = {
    {code::FrecTol, Label::CadenaHzTol, false},
    {code::FrecTolPerc, Label::CadenaHzTolPerc, true},
    {code::FrecMod, Label::CadenaHzMod, true},
    {code::FrecModPerc, Label::CadenaHzModPerc, true},
};

const FrequencyRowSpec* RowOf(uint8_t code) {
  static const auto table = [] {
    std::array<const FrequencyRowSpec*, 256> t{};
    for (const FrequencyRowSpec& r : kRows) t[r.code] = &r;
    return t;
  }();
  return table[code];
}

}  // namespace

bool FrequencyRow(RowPrinter& p, const Base& record) {
  const FrequencyRowSpec* spec = RowOf(record.type);
  if (spec == nullptr) return false;
  if (FamilyOf(record.type) != Family::UnbalanceVn) return true;
  p.TimeAndCaption(record, Tx(spec->caption));
  p.DurationStep();
  if (p.f_.flags[kPhase1] && (!spec->needsChart || p.AnyChartShown()))
    p.SingleCells(static_cast<const UnbalanceVn&>(record), RowPrinter::kUnscaled,
                  UnitText(record, UnitForm::RecordFlags, 0, p.view_.Tipo()));
  p.EndRow();
  return true;
}

}  // namespace ks::sheetprint
