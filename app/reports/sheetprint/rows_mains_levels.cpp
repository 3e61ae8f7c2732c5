// The mains-signalling levels of the first signalling frequency: per voltage
// channel whose chart the Mains Signaling page shows, Min, Avg and Max
// scaled by that page's exponent; a shown chart whose channel the record
// lacks keeps its group empty, a hidden one closes up.
#include <array>

#include "app/reports/sheetprint/sheet_row_printer.h"

namespace ks::sheetprint {

namespace {

struct MainsSpec {
  uint8_t code;
  Label caption;
  bool tail;  // the caption is joined with a blank to captionTail
  Label captionTail;
  int8_t expRow;  // of the Mains Signaling panel
};

constexpr MainsSpec kMains[] = {
    {code::Mains1, Label::CadenaMains1, false, Label::CadenaMains1, 0},
    {code::Mains1V3s, Label::CadenaSignaling, true, Label::Cadena1V3s, 0},
};

const RowsByCode<MainsSpec> MainsOf(kMains);

}  // namespace

bool MainsLevelRow(RowPrinter& p, const Base& record) {
  const MainsSpec* spec = MainsOf(record.type);
  if (spec == nullptr) return false;
  if (FamilyOf(record.type) != Family::Medida) return true;
  const auto& m = static_cast<const Medida&>(record);
  std::string caption = Tx(spec->caption);
  if (spec->tail) caption += " " + Tx(spec->captionTail);
  p.TimeAndCaption(record, caption);
  p.DurationStep();
  constexpr auto kPanel = ViewPanel::MainsSignaling;
  const std::string unit = UnitText(record, UnitForm::Plain, 0, p.view_.Tipo());
  for (int ch = 0; ch < 4; ++ch) {
    if (!p.BoxTicked(kPhase1 + ch) || !p.view_.ChartShown(kPanel, ch)) continue;
    std::array<float, 3> v{};
    // A channel the record lacks (or whose slot it does not keep) leaves its group empty.
    if (!MaskBit(ch, m.mask) || !RowPrinter::SlotTriple(m, ch, v)) {
      p.Advance(3);
      continue;
    }
    const int32_t e = p.view_.ScaleExponent(kPanel, spec->expRow, ch);
    for (float value : v) p.Cell(ScaledNumber(value, e) + unit);
  }
  p.EndRow();
  return true;
}

}  // namespace ks::sheetprint
