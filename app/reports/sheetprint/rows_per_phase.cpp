// The per-channel rows without a total: the THD W quantities in the Phase1 to
// Neutral groups, and the total demand distortion of the current channels,
// printed only when the view has TDD records and a demand load current.
#include <array>

#include "app/reports/sheetprint/sheet_row_printer.h"

namespace ks::sheetprint {

namespace {

struct PhaseRow {
  uint8_t code;
  Label caption;
  int8_t firstChannel;  // of the channel loop (4: the current channels)
  UnitForm unit;
  ViewPanel shownPanel;  // None: no chart flag gates a channel
  bool loadCurrent;      // the line needs TDD records and a load current
};

constexpr PhaseRow kRows[] = {
    {code::THDW, Label::CadenaTHDW, 0, UnitForm::Plain, ViewPanel::None, false},
    {code::THDW_GF, Label::CadenaTHDW, 0, UnitForm::ChannelFlags, ViewPanel::None, false},
    {code::THDW_GR, Label::CadenaTHDW, 0, UnitForm::ChannelFlags, ViewPanel::None, false},
    {code::TDD, Label::CadenaTDD, 4, UnitForm::ChannelFlags, ViewPanel::Harmonics, true},
};

const RowsByCode<PhaseRow> RowOf(kRows);

}  // namespace

bool PerPhaseRow(RowPrinter& p, const Base& record) {
  const PhaseRow* spec = RowOf(record.type);
  if (spec == nullptr) return false;
  if (FamilyOf(record.type) != Family::Medida) return true;
  // Without TDD records or a demand load current the record has no line.
  if (spec->loadCurrent) {
    const int32_t records = p.view_.Counter(spec->code);
    if (records <= 0 || !(p.view_.LoadCurrent() > 0)) return true;
  }
  const auto& m = static_cast<const Medida&>(record);
  const char tipo = p.view_.Tipo();
  p.TimeAndCaption(record, Tx(spec->caption));
  p.DurationStep();
  for (int ch = spec->firstChannel; ch < spec->firstChannel + 4; ++ch) {
    if (!p.f_.flags[static_cast<size_t>(kPhase1 + ch - spec->firstChannel)] || !MaskBit(ch, m.mask)) continue;
    if (spec->shownPanel != ViewPanel::None && !p.view_.ChartShown(spec->shownPanel, ch)) continue;
    std::array<float, 3> values{};
    if (!RowPrinter::SlotTriple(m, ch, values)) continue;
    const std::string unit = UnitText(record, spec->unit, ch, tipo);
    for (float v : values) p.Cell(WithUnit(v, unit));
  }
  p.EndRow();
  return true;
}

}  // namespace ks::sheetprint
