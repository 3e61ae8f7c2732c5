// The input and output voltages and currents: the input's one channel in
// the Phase1 group, each output channel's average in the middle of its group;
// scaled by the Voltage and Current page's RMS exponent of the channel.
#include <array>

#include "app/reports/sheetprint/sheet_row_printer.h"

namespace ks::sheetprint {

namespace {

struct InOutRowSpec {
  uint8_t code;
  Label caption;
  int8_t firstChannel;  // 0 the voltages, 4 the currents
  bool output;          // per channel, the average only
};

constexpr InOutRowSpec kRows[] = {
    {code::Vin, Label::CadenaVIn, 0, false},
    {code::Vout, Label::CadenaVOut, 0, true},
    {code::Ain, Label::CadenaAIn, 4, false},
    {code::Aout, Label::CadenaAOut, 4, true},
};

// The RMS row of the Voltage and Current page's exponents.
constexpr int kExpRow = 4;

const RowsByCode<InOutRowSpec> RowOf(kRows);

}  // namespace

bool InOutRow(RowPrinter& p, const Base& record) {
  const InOutRowSpec* spec = RowOf(record.type);
  if (spec == nullptr) return false;
  if (FamilyOf(record.type) != Family::Medida) return true;
  const auto& m = static_cast<const Medida&>(record);
  const char tipo = p.view_.Tipo();
  const int cw = p.f_.columnWidth;
  p.TimeAndCaption(record, Tx(spec->caption));
  p.DurationStep();
  // The unit getter takes the channel and finds its slot itself.
  auto scaled = [&](float v, int c) {
    return ScaledNumber(v, p.view_.ScaleExponent(ViewPanel::VoltsAmps, kExpRow, c)) +
           UnitText(record, UnitForm::ChannelFlags, c, tipo);
  };
  std::array<float, 3> values{};
  if (!spec->output) {
    const int c = spec->firstChannel;
    if (p.f_.flags[kPhase1] && MaskBit(c, m.mask) && RowPrinter::SlotTriple(m, c, values))
      for (float v : values) p.Cell(scaled(v, c));
  } else {
    for (int ch = 0; ch < 4; ++ch) {
      const int c = spec->firstChannel + ch;
      if (!p.f_.flags[static_cast<size_t>(kPhase1 + ch)] || !MaskBit(c, m.mask)) continue;
      if (!RowPrinter::SlotTriple(m, c, values)) continue;
      p.f_.cursorX += cw;
      p.Print(scaled(values[1], c));
      p.f_.cursorX += 2 * cw;
    }
  }
  p.EndRow();
  return true;
}

}  // namespace ks::sheetprint
