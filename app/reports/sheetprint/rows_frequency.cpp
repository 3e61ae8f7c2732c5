// The frequency row: its one value triple under the Phase1 group, when the
// chart of any channel is shown on the Voltage and Current or the Power page
// (on a type '3' instrument channel 4 counts only on the Voltage and Current
// page).
#include "app/reports/sheetprint/sheet_row_printer.h"

namespace ks::sheetprint {

namespace {

struct FrequencySpec {
  uint8_t code;
  Label caption;
  char currentOnVoltsAmpsOnly;  // the instrument type whose channel 4 counts on one page
  int8_t thatChannel;
};

constexpr FrequencySpec kFrequency{code::Frecuencia, Label::CadenaFrequency, '3', 4};

bool Qualifies(SheetPrintView& view, int ch) {
  const bool voltsAmps = view.ChartShown(ViewPanel::VoltsAmps, ch);
  if (view.Tipo() == kFrequency.currentOnVoltsAmpsOnly && ch == kFrequency.thatChannel) return voltsAmps;
  return voltsAmps || view.ChartShown(ViewPanel::Power, ch);
}

}  // namespace

bool FrequencyRow(RowPrinter& p, const Base& record) {
  if (record.type != kFrequency.code) return false;
  if (FamilyOf(record.type) != Family::UnbalanceVn) return true;
  SheetPrintView& view = p.view();
  p.TimeAndCaption(record, Tx(kFrequency.caption));
  p.DurationStep();
  if (p.frame().flags[kPhase1]) {
    for (int ch = 0; ch < 8; ++ch) {
      if (!Qualifies(view, ch)) continue;
      p.SingleCells(static_cast<const UnbalanceVn&>(record), RowPrinter::kUnscaled,
                    UnitText(record, UnitForm::RecordFlags, 0, view.Tipo()));
      break;
    }
  }
  p.EndRow();
  return true;
}

}  // namespace ks::sheetprint
