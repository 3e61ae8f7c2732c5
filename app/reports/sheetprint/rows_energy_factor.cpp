// The rows of the forward, reverse and apparent energies (the Energy page)
// and of the power factor, displacement power factor and cos phi (the Power
// page): the phases and the total, by that page's chart flags.
#include <cstring>

#include "app/reports/sheetprint/sheet_row_printer.h"

namespace ks::sheetprint {

namespace {

// Where the caption comes from: a main-window label or a Power page box.
enum class CaptionFrom : uint8_t { Text, CheckPF, CheckDPF };

struct EnergyFactorSpec {
  // Form Power (energy cells, scaled by row 0 of the page's exponents) or
  // PowerFactor; the panel of the chart flags; the total step's sets.
  RowSpec row;
  CaptionFrom from;
  // The instrument types on which the Min, Avg and Max cell stays blank.
  const char* blankOn[3];
};

using enum RowForm;
using enum UnitForm;
constexpr auto EN = ViewPanel::Energy;
constexpr auto PW = ViewPanel::Power;
constexpr auto CR = SkipForm::CountRule;
constexpr auto Always = NeutralWhen::Always;
constexpr auto F5 = NeutralWhen::Topol03TipoF5;
constexpr auto T03 = NeutralWhen::Topol03;
constexpr auto F = NeutralWhen::Topol03TipoF;
constexpr auto T = CaptionFrom::Text;

constexpr EnergyFactorSpec kRows[] = {
    {{code::EForward, Power, Label::CadenaWhForward, EN, 0, 0, 0, ChannelFlags, CR, kSkip145, Always, false},
     T,
     {"F43", "3", "F4"}},
    {{code::EReverse, Power, Label::CadenaWhReverse, EN, 0, 0, 0, ChannelFlags, CR, kSkip145, Always, false},
     T,
     {"F43", "3", "F4"}},
    {{code::EAparente, Power, Label::CadenaApparentEnergy, EN, 0, 0, 0, Plain, CR, kSkip145, F5, false},
     T,
     {"F435", "35", "F4"}},
    {{code::FactorPotencia, PowerFactor, Label::CadenaNA, PW, -1, 0, 0, None, CR, kSkip145, T03, false},
     CaptionFrom::CheckPF,
     {"", "", ""}},
    {{code::DFactorPotencia, PowerFactor, Label::CadenaNA, PW, -1, 0, 0, None, CR, kSkip145, F, false},
     CaptionFrom::CheckDPF,
     {"", "", ""}},
    {{code::CosenoPhi, PowerFactor, Label::CadenaCosPhi, PW, -1, 0, 0, None, CR, kSkip14, F5, true}, T, {"", "", ""}},
};

const RowsByCode<EnergyFactorSpec> SpecOf(kRows, [](const EnergyFactorSpec& r) { return r.row.code; });

std::string CaptionOf(const EnergyFactorSpec& spec, SheetPrintView& view) {
  switch (spec.from) {
    case CaptionFrom::CheckPF: return view.CheckPFCaption();
    case CaptionFrom::CheckDPF: return view.CheckDPFCaption();
    case CaptionFrom::Text: break;
  }
  return Tx(spec.row.caption);
}

// The energy cells of a channel: each cell place is a column, printed
// unless the instrument type leaves it blank.
void EnergyCells(RowPrinter& p, const EnergyFactorSpec& spec, const Medida& m, int ch) {
  std::array<float, 3> values{};
  if (!RowPrinter::SlotTriple(m, ch, values)) return;
  SheetPrintView& view = p.view();
  const char tipo = view.Tipo();
  const int32_t e = view.ScaleExponent(spec.row.panel, spec.row.expRow, ch);
  // The class's getter takes the channel and finds its slot.
  const std::string unit = UnitText(m, spec.row.unit, ch, tipo);
  for (int k = 0; k < 3; ++k) {
    if (tipo == '\0' || std::strchr(spec.blankOn[k], tipo) == nullptr) p.Print(ScaledNumber(values[k], e) + unit);
    p.Advance();
  }
}

}  // namespace

bool EnergyFactorRow(RowPrinter& p, const Base& record) {
  const EnergyFactorSpec* spec = SpecOf(record.type);
  if (spec == nullptr) return false;
  if (FamilyOf(record.type) != Family::Medida) return true;
  SheetPrintView& view = p.view();
  const auto& m = static_cast<const Medida&>(record);
  p.TimeAndCaption(record, CaptionOf(*spec, view));
  p.DurationStep();
  for (int ch = 0; ch < 4; ++ch) {
    if (ch < 3 && !p.frame().flags[static_cast<size_t>(kPhase1 + ch)]) continue;
    if (ch == 3) {
      if (!view.Boxes()[kTotal] || !p.frame().flags[kTotal]) continue;
      p.TotalSkip(spec->row);
    }
    if (!MaskBit(ch, m.mask) || !view.ChartShown(spec->row.panel, ch)) continue;
    if (spec->row.form == PowerFactor)
      p.MedidaCells(spec->row, m, ch);
    else
      EnergyCells(p, *spec, m, ch);
  }
  p.EndRow();
  return true;
}

}  // namespace ks::sheetprint
