// The instantaneous flicker row: channels 0..4 in the Phase1, Phase2,
// Phase3, Neutral and Total groups, by the Flicker page's chart flags, each
// value alone in its group's Max column.
#include "app/reports/sheetprint/sheet_row_printer.h"

namespace ks::sheetprint {

namespace {

struct PInstSpec {
  uint8_t code;
  Label caption;
  ViewPanel panel;
  int8_t channels;  // 0..channels-1 fill the groups from Phase1 on
};

constexpr PInstSpec kPInst{code::PInst, Label::CadenaPInst, ViewPanel::Flicker, 5};

}  // namespace

bool PInstRow(RowPrinter& p, const Base& record) {
  if (record.type != kPInst.code) return false;
  if (FamilyOf(record.type) != Family::Pst) return true;
  const auto& pst = static_cast<const Pst&>(record);
  p.TimeAndCaption(record, Tx(kPInst.caption));
  // One column further than the other rows: the value stands in the Max column.
  p.WideDurationStep();
  for (int ch = 0; ch < kPInst.channels; ++ch) {
    if (!p.frame().flags[static_cast<size_t>(kPhase1 + ch)] || !MaskBit(ch, pst.mask) ||
        !p.view().ChartShown(kPInst.panel, ch))
      continue;
    const int slot = MaskBitSlot(ch, pst.mask);
    if (slot < 0 || static_cast<uint32_t>(slot) >= pst.values.size()) continue;
    p.Advance();
    p.Print(charts::FormatFloatPicture("0.###", pst.values[static_cast<size_t>(slot)]));
    p.Advance(2);
  }
  p.EndRow();
  return true;
}

}  // namespace ks::sheetprint
