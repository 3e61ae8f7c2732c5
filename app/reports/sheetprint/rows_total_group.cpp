// The rows of one value in the Total group: the unbalance, sequence and
// imbalance quantities (one value of the record, shown when any chart of the
// Voltage and Current or the Power page is) and the input and output power
// (the total channel, shown by the Power page's total chart).
#include <array>

#include "app/reports/sheetprint/sheet_row_printer.h"

namespace ks::sheetprint {

namespace {

struct GroupRow {
  uint8_t code;
  Label caption;
  Label second;  // joined to the caption by a blank when `joined`
  bool joined;
  bool total;  // the Medida total channel, scaled, shown by its own chart
};

constexpr auto U = Label::CadenaUnbalance;

constexpr GroupRow kRows[] = {
    {code::UnbalanceAz, U, Label::CadenaAz, true, false},
    {code::UnbalanceVz, U, Label::CadenaVz, true, false},
    {code::UnbalanceAn, U, Label::CadenaAn, true, false},
    {code::SequenceApos, U, Label::CadenaApos, true, false},
    {code::SequenceAneg, U, Label::CadenaAneg, true, false},
    {code::VoltImbal, Label::CadenaVImb, Label::CadenaVImb, false, false},
    {code::AmpImbal, Label::CadenaAImb, Label::CadenaAImb, false, false},
    {code::UnbPower_IEEE, Label::CadenaUnbPowerIEEE, Label::CadenaUnbPowerIEEE, false, false},
    {code::Win, Label::CadenaWIn, Label::CadenaWIn, false, true},
    {code::Wout, Label::CadenaWOut, Label::CadenaWOut, false, true},
};

// The total channel and the Power page's exponent cell of the in/out power.
constexpr int kTotalChannel = 3;
constexpr int kPowerExpRow = 0;

const GroupRow* RowOf(uint8_t code) {
  static const auto table = [] {
    std::array<const GroupRow*, 256> t{};
    for (const GroupRow& r : kRows) t[r.code] = &r;
    return t;
  }();
  return table[code];
}

}  // namespace

bool TotalGroupRow(RowPrinter& p, const Base& record) {
  const GroupRow* spec = RowOf(record.type);
  if (spec == nullptr) return false;
  if (FamilyOf(record.type) != (spec->total ? Family::Medida : Family::UnbalanceVn)) return true;
  p.TimeAndCaption(record, RowPrinter::CaptionOf(spec->caption, spec->second, spec->joined));
  p.DurationStep();
  p.TotalGroupStep();
  const char tipo = p.view_.Tipo();
  if (spec->total) {
    const auto& m = static_cast<const Medida&>(record);
    std::array<float, 3> values{};
    if (MaskBit(kTotalChannel, m.mask) && p.view_.ChartShown(ViewPanel::Power, kTotalChannel) &&
        RowPrinter::SlotTriple(m, kTotalChannel, values)) {
      const int32_t e = p.view_.ScaleExponent(ViewPanel::Power, kPowerExpRow, kTotalChannel);
      const std::string unit = UnitText(record, UnitForm::Plain, kTotalChannel, tipo);
      for (float v : values) p.Cell(ScaledNumber(v, e) + unit);
    }
  } else if (p.AnyChartShown()) {
    p.SingleCells(static_cast<const UnbalanceVn&>(record), RowPrinter::kUnscaled,
                  UnitText(record, UnitForm::RecordFlags, 0, tipo));
  }
  p.EndRow();
  return true;
}

}  // namespace ks::sheetprint
