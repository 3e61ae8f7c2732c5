// The rows of one value triple at the place of the Total group: the load
// unbalances and their angles, the power losses, the actual and accumulated
// costs, the energy losses, the unbalance, sequence and imbalance quantities
// (printed as stored, no exponent, when any chart of the Voltage and Current
// or the Power page is shown), and the input and output power (the total
// channel, scaled, shown by the Power page's total chart).
#include <array>
#include <optional>

#include "app/reports/sheetprint/sheet_row_printer.h"

namespace ks::sheetprint {

namespace {

// The unit text after each value.
enum class TotalUnit : uint8_t {
  Fixed,        // the class's unit text (" W", " °", " var", " VA")
  Bare,         // the number alone
  FlaggedWh,    // " Wh" and the status flags of element 0
  Currency,     // a blank, the currency text and "/h"
  RecordFlags,  // the single-value record's unit text and its status flags
  PowerTotal,   // the Medida total channel, scaled, with its class's unit text
};

struct TotalGroupSpec {
  uint8_t code;
  Label caption;
  std::optional<Label> second;  // joined after a blank ("Unbalance" "Vn")
  TotalUnit unit;
};

using enum TotalUnit;
constexpr Label kUnb = Label::CadenaUnbalance;

constexpr TotalGroupSpec kRows[] = {
    {code::ActLoadUnbalance, Label::CadenaActLoadUnbal, {}, Fixed},
    {code::ActLoadUnbalancePhase, Label::CadenaActLoadUnbalAngle, {}, Fixed},
    {code::ReactLoadUnbalance, Label::CadenaReactLoadUnbal, {}, Fixed},
    {code::ReactLoadUnbalancePhase, Label::CadenaReactLoadUnbalAngle, {}, Fixed},
    {code::InducLoadUnbalance, Label::CadenaIndLoadUnbal, {}, Fixed},
    {code::InducLoadUnbalancePhase, Label::CadenaIndLoadUnbalAngle, {}, Fixed},
    {code::CapacLoadUnbalance, Label::CadenaCapLoadUnbal, {}, Fixed},
    {code::CapacLoadUnbalancePhase, Label::CadenaCapLoadUnbalAngle, {}, Fixed},
    {code::TotalLoadUnbalance, Label::CadenaTotLoadUnbal, {}, Fixed},
    {code::TotalLoadUnbalancePhase, Label::CadenaTotLoadUnbalAngle, {}, Fixed},
    {code::LossActive, Label::CadenaLossAct, {}, Fixed},
    {code::LossReactive, Label::CadenaLossReact, {}, Fixed},
    {code::LossUnbalance, Label::CadenaLossUnbal, {}, Fixed},
    {code::LossHarmonic, Label::CadenaLossHarm, {}, Fixed},
    {code::LossNeutral, Label::CadenaLossNeutral, {}, Fixed},
    {code::LossTotal, Label::CadenaLossTotal, {}, Fixed},
    {code::ActualCostActive, Label::CadenaActCostAct, {}, Bare},
    {code::ActualCostReactive, Label::CadenaActCostReact, {}, Bare},
    {code::ActualCostUnbalance, Label::CadenaActCostUnbal, {}, Bare},
    {code::ActualCostHarmonic, Label::CadenaActCostHarm, {}, Bare},
    {code::ActualCostNeutral, Label::CadenaActCostNeutral, {}, Bare},
    {code::ActualCostTotal, Label::CadenaActCostTotal, {}, Bare},
    {code::EnergyLossActive, Label::CadenaEnergyLossAct, {}, FlaggedWh},
    {code::EnergyLossReactive, Label::CadenaEnergyLossReact, {}, FlaggedWh},
    {code::EnergyLossUnbalance, Label::CadenaEnergyLossUnb, {}, FlaggedWh},
    {code::EnergyLossHarmonic, Label::CadenaEnergyLossHarm, {}, FlaggedWh},
    {code::SequenceAzero, kUnb, Label::CadenaAzero, RecordFlags},
    {code::EnergyLossNeutral, Label::CadenaEnergyLossNeut, {}, FlaggedWh},
    {code::EnergyLossWhTotal, Label::CadenaEnergyLossTot, {}, FlaggedWh},
    {code::CurrencyCostActive, Label::CadenaCurrCostAct, {}, Currency},
    {code::CurrencyCostReactive, Label::CadenaCurrCostReact, {}, Currency},
    {code::CurrencyCostUnbalance, Label::CadenaCurrCostUnb, {}, Currency},
    {code::CurrencyCostHarmonic, Label::CadenaCurrCostHarm, {}, Currency},
    {code::CurrencyCostNeutral, Label::CadenaCurrCostNeut, {}, Currency},
    {code::UnbalanceVn, kUnb, Label::CadenaVn, RecordFlags},
    {code::SequenceVzero, kUnb, Label::CadenaVzero, RecordFlags},
    {code::SequenceVpos, kUnb, Label::CadenaVpos, RecordFlags},
    {code::SequenceVneg, kUnb, Label::CadenaVneg, RecordFlags},
    {code::CurrencyCostTotal, Label::CadenaCurrCostTot, {}, Currency},
    {code::UnbalanceAz, kUnb, Label::CadenaAz, RecordFlags},
    {code::UnbalanceVz, kUnb, Label::CadenaVz, RecordFlags},
    {code::UnbalanceAn, kUnb, Label::CadenaAn, RecordFlags},
    {code::SequenceApos, kUnb, Label::CadenaApos, RecordFlags},
    {code::SequenceAneg, kUnb, Label::CadenaAneg, RecordFlags},
    {code::VoltImbal, Label::CadenaVImb, {}, RecordFlags},
    {code::AmpImbal, Label::CadenaAImb, {}, RecordFlags},
    {code::UnbPower_IEEE, Label::CadenaUnbPowerIEEE, {}, RecordFlags},
    {code::Win, Label::CadenaWIn, {}, PowerTotal},
    {code::Wout, Label::CadenaWOut, {}, PowerTotal},
};

// The total channel and the Power page's exponent cell of the in/out power.
constexpr int kTotalChannel = 3;
constexpr int kPowerExpRow = 0;

const RowsByCode<TotalGroupSpec> SpecOf(kRows);

// The lowest channel of the mask: the one whose values are element 0.
int FirstChannel(uint8_t mask) {
  int channel = 0;
  while (channel < 8 && !MaskBit(channel, mask)) ++channel;
  return channel;
}

}  // namespace

bool TotalGroupRow(RowPrinter& p, const Base& record) {
  const TotalGroupSpec* spec = SpecOf(record.type);
  if (spec == nullptr) return false;
  const bool single = spec->unit == RecordFlags;
  // A record of another layout than its code's prints nothing.
  if (FamilyOf(record.type) != (single ? Family::UnbalanceVn : Family::Medida)) return true;
  SheetPrintView& view = p.view();
  const char tipo = view.Tipo();
  std::string caption = Tx(spec->caption);
  if (spec->second) caption += " " + Tx(*spec->second);
  p.TimeAndCaption(record, caption);
  p.DurationStep();
  p.GroupStep();
  if (spec->unit == PowerTotal) {
    const auto& m = static_cast<const Medida&>(record);
    std::array<float, 3> values{};
    if (MaskBit(kTotalChannel, m.mask) && view.ChartShown(ViewPanel::Power, kTotalChannel) &&
        RowPrinter::SlotTriple(m, kTotalChannel, values)) {
      const int32_t e = view.ScaleExponent(ViewPanel::Power, kPowerExpRow, kTotalChannel);
      const std::string unit = UnitText(record, UnitForm::Plain, kTotalChannel, tipo);
      for (float v : values) p.Cell(ScaledNumber(v, e) + unit);
    }
  } else if (p.AnyChartShown()) {
    if (single) {
      p.SingleCells(static_cast<const UnbalanceVn&>(record), RowPrinter::kUnscaled,
                    UnitText(record, UnitForm::RecordFlags, 0, tipo));
    } else {
      const auto& m = static_cast<const Medida&>(record);
      std::array<float, 3> values{};
      if (RowPrinter::SlotValues(m, 0, values)) {
        std::string unit;
        switch (spec->unit) {
          case Fixed: unit = UnitText(record, UnitForm::Plain, 0, tipo); break;
          case FlaggedWh:
            // The getter takes the channel and finds its slot: element 0's
            // (without a channel in the mask, no status word and no flags).
            unit = UnitText(record, UnitForm::ChannelFlags, FirstChannel(m.mask), tipo);
            break;
          case Currency: unit = " " + view.CurrencyText() + Tx(Label::CadenaPerHour); break;
          case Bare:
          case RecordFlags:
          case PowerTotal: break;
        }
        for (float v : values) p.Cell(WithUnit(v, unit));
      }
    }
  }
  p.EndRow();
  return true;
}

}  // namespace ks::sheetprint
