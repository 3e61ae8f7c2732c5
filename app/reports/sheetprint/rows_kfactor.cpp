// The K-factor rows: four channels in the Phase1, Phase2, Phase3 and Neutral
// groups, by the chart flags and exponents of the Harmonics page (the
// current's K-factor, channels 4..7) or of the Power Harmonics page (the
// power's, channels 0..3); no total.
#include "app/reports/sheetprint/sheet_row_printer.h"

namespace ks::sheetprint {

namespace {

using enum RowForm;
using enum UnitForm;
constexpr auto CR = SkipForm::CountRule;
constexpr auto T03 = NeutralWhen::Topol03;

constexpr RowSpec kRows[] = {
    {code::KFactorA, Channels, Label::CadenaKFactorA, ViewPanel::Harmonics, 0, 0, 4, ChannelFlags, CR, 0, T03, false},
    {code::KFactorW, Channels, Label::CadenaKFactorW, ViewPanel::PowerHarmonics, 0, 0, 0, ChannelFlags, CR, 0, T03,
     false},
};

const RowsByCode<RowSpec> RowOf(kRows);

}  // namespace

bool KFactorRow(RowPrinter& p, const Base& record) {
  const RowSpec* spec = RowOf(record.type);
  if (spec == nullptr) return false;
  if (FamilyOf(record.type) != Family::Medida) return true;
  const auto& m = static_cast<const Medida&>(record);
  p.TimeAndCaption(record, Tx(spec->caption));
  p.DurationStep();
  for (int ch = spec->firstChannel; ch < spec->firstChannel + 4; ++ch) {
    if (!p.frame().flags[static_cast<size_t>(kPhase1 + ch % 4)] || !MaskBit(ch, m.mask) ||
        !p.view().ChartShown(spec->panel, ch))
      continue;
    // Scaled by the panel's row 0 at the channel; the getter takes the
    // channel and finds its status word.
    p.MedidaCells(*spec, m, ch);
  }
  p.EndRow();
  return true;
}

}  // namespace ks::sheetprint
