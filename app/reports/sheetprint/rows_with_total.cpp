// The per-channel rows with a total of the Power, Energy, Voltage and Current
// and Flicker pages: the three phases in their groups, then the total after
// the step to the Total group; a channel prints when the record holds it and
// its chart is shown on the row's page.
#include <array>

#include "app/reports/sheetprint/sheet_row_printer.h"

namespace ks::sheetprint {

namespace {

// The cells an instrument type leaves empty (their columns keep their place).
enum class Gaps : uint8_t {
  None,
  Energy,       // '3' and '5' the maximum only, '4' and 'F' the average only
  PowerFactor,  // '3' the maximum only, '4' and 'F' the average only
};

struct TotalRow {
  RowSpec row;           // caption, exponent, unit and the step before the total
  ViewPanel shownPanel;  // whose chart flags gate a channel
  bool noData;           // "99", "0", "0" on type '4' print "--" three times
  Gaps gaps;
};

// Which of the minimum, average and maximum cells print.
std::array<bool, 3> PrintedCells(Gaps gaps, char tipo) {
  switch (gaps) {
    case Gaps::None: break;
    case Gaps::Energy:
      if (tipo == '3' || tipo == '5') return {false, false, true};
      if (tipo == '4' || tipo == 'F') return {false, true, false};
      break;
    case Gaps::PowerFactor:
      if (tipo == '3') return {false, false, true};
      if (tipo == '4' || tipo == 'F') return {false, true, false};
      break;
  }
  return {true, true, true};
}

using enum RowForm;
using enum UnitForm;
constexpr auto VA = ViewPanel::VoltsAmps;
constexpr auto PW = ViewPanel::Power;
constexpr auto EN = ViewPanel::Energy;
constexpr auto FL = ViewPanel::Flicker;
constexpr auto CR = SkipForm::CountRule;
constexpr auto TT = SkipForm::TopologyTable;
constexpr auto F5 = NeutralWhen::Topol03TipoF5;
constexpr auto FO = NeutralWhen::Topol03TipoF;
constexpr auto T03 = NeutralWhen::Topol03;
constexpr auto ALL = NeutralWhen::Always;

// The rows by code: exponent row -1 prints the plain value.
constexpr TotalRow kRows[] = {
    {{code::VAFullClassic, Power, Label::CadenaVAFullClassic, PW, 13, 4, 0, Plain, CR, kSkip145, F5, false},
     PW,
     false,
     Gaps::None},
    {{code::DPotencia, Power, Label::CadenaDistortionPower, PW, 15, 4, 0, Plain, CR, kSkip145, FO, false},
     PW,
     false,
     Gaps::None},
    {{code::EReactiva, Power, Label::CadenaReactiveEnergy, EN, 0, 0, 0, Plain, CR, kSkip145, F5, false},
     EN,
     false,
     Gaps::Energy},
    {{code::EActiva, Power, Label::CadenaActiveEnergy, EN, 0, 0, 0, Plain, CR, kSkip145, F5, false},
     EN,
     false,
     Gaps::Energy},
    {{code::PF_Pos, PowerFactor, Label::CadenaPF_Pos, PW, -1, 0, 0, None, CR, kSkip145, ALL, false},
     EN,
     false,
     Gaps::PowerFactor},
    {{code::VoltTol, Power, Label::CadenaVTol, VA, 0, 0, 0, Plain, CR, kSkip145, ALL, false}, VA, false, Gaps::None},
    {{code::VoltMod, Power, Label::CadenaVMod, VA, 0, 0, 0, Plain, CR, kSkip145, ALL, false}, VA, false, Gaps::None},
    {{code::VAFullIEEE, Power, Label::CadenaVAFullIEEE, PW, 13, 4, 0, Plain, TT, 0, ALL, false}, PW, false, Gaps::None},
    {{code::VAFundIEEE, Power, Label::CadenaVAFundIEEE, PW, 14, 0, 0, Plain, TT, 0, ALL, false}, PW, false, Gaps::None},
    {{code::VARFundIEEE, Power, Label::CadenaVARIEEE, PW, 13, 0, 0, Plain, TT, 0, ALL, false}, PW, false, Gaps::None},
    {{code::PF_IEEE, PowerFactor, Label::CadenaPFIEEE, PW, -1, 0, 0, None, TT, 0, ALL, false}, PW, true, Gaps::None},
    {{code::DPF_IEEE, PowerFactor, Label::CadenaDPFIEEE, PW, -1, 0, 0, None, TT, 0, ALL, false}, PW, true, Gaps::None},
    {{code::CosPhi_IEEE, PowerFactor, Label::CadenaCosPhiIEEE, PW, -1, 0, 0, None, TT, 0, ALL, false},
     PW,
     false,
     Gaps::None},
    {{code::HarmDist_IEEE, Power, Label::CadenaHarmDistIEEE, PW, 14, 4, 0, Plain, TT, 0, ALL, false},
     PW,
     false,
     Gaps::None},
    {{code::EffFactor_IEEE, Power, Label::CadenaEffFactorIEEE, PW, 2, 0, 0, Plain, CR, kSkip145, T03, false},
     PW,
     false,
     Gaps::None},
    {{code::DVV, Power, Label::CadenaDVV, FL, 0, 0, 0, Plain, CR, kSkip145, F5, false}, FL, false, Gaps::None},
};

const RowsByCode<TotalRow> RowOf(kRows, [](const TotalRow& r) { return r.row.code; });

// The three cells of a channel: plain or scaled texts, the no-data marker,
// the instrument type's empty cells.
void ChannelCells(RowPrinter& p, const TotalRow& spec, const Medida& m, int ch) {
  std::array<float, 3> values{};
  if (!RowPrinter::SlotTriple(m, ch, values)) return;
  const char tipo = p.view_.Tipo();
  std::string texts[3];
  if (spec.row.expRow < 0) {
    for (int k = 0; k < 3; ++k) texts[k] = charts::FormatFloatPicture("0.###", values[k]);
    if (spec.noData && tipo == '4' && texts[0] == "99" && texts[1] == "0" && texts[2] == "0")
      for (std::string& t : texts) t = "--";
  } else {
    const int32_t e = p.view_.ScaleExponent(spec.row.panel, spec.row.expRow, ch + spec.row.expChannelAdd);
    const std::string unit = UnitText(m, spec.row.unit, ch, tipo);
    for (int k = 0; k < 3; ++k) texts[k] = ScaledNumber(values[k], e) + unit;
  }
  const std::array<bool, 3> printed = PrintedCells(spec.gaps, tipo);
  for (int k = 0; k < 3; ++k) {
    if (printed[static_cast<size_t>(k)])
      p.Cell(texts[k]);
    else
      p.f_.cursorX += p.f_.columnWidth;
  }
}

}  // namespace

bool WithTotalRow(RowPrinter& p, const Base& record) {
  const TotalRow* spec = RowOf(record.type);
  if (spec == nullptr) return false;
  if (FamilyOf(record.type) != Family::Medida) return true;
  const auto& m = static_cast<const Medida&>(record);
  p.TimeAndCaption(record, Tx(spec->row.caption));
  p.DurationStep();
  for (int ch = 0; ch < 4; ++ch) {
    if (ch < 3 && !p.f_.flags[static_cast<size_t>(kPhase1 + ch)]) continue;
    if (ch == 3) {
      if (!p.view_.Boxes()[kTotal] || !p.f_.flags[kTotal]) continue;
      p.TotalSkip(spec->row);
    }
    if (!MaskBit(ch, m.mask) || !p.view_.ChartShown(spec->shownPanel, ch)) continue;
    ChannelCells(p, *spec, m, ch);
  }
  p.EndRow();
  return true;
}

}  // namespace ks::sheetprint
