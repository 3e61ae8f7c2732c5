// The mains-signalling 2 rows: per voltage channel, shown by the Mains
// Signaling page's chart of the channel, scaled by its exponent; a shown
// chart without its channel leaves an empty group, and a ticked Phase3 box is
// followed by one more empty group.
#include <array>

#include "app/reports/sheetprint/sheet_row_printer.h"

namespace ks::sheetprint {

namespace {

struct MainsRowSpec {
  uint8_t code;
  Label caption;
  Label second;  // joined to the caption by a blank when `joined`
  bool joined;
};

constexpr MainsRowSpec kRows[] = {
    {code::Mains2, Label::CadenaMains2, Label::CadenaMains2, false},
    {code::Mains2V3s, Label::CadenaSignaling, Label::Cadena2V3s, true},
};

// One exponent cell for both codes: row 0 of the channel.
constexpr int kExpRow = 0;
// The channel after which one more group is stepped over.
constexpr int kThirdPhase = 2;

const RowsByCode<MainsRowSpec> RowOf(kRows);

}  // namespace

bool MainsRow(RowPrinter& p, const Base& record) {
  const MainsRowSpec* spec = RowOf(record.type);
  if (spec == nullptr) return false;
  if (FamilyOf(record.type) != Family::Medida) return true;
  const auto& m = static_cast<const Medida&>(record);
  const char tipo = p.view_.Tipo();
  const int cw = p.f_.columnWidth;
  p.TimeAndCaption(record, RowPrinter::CaptionOf(spec->caption, spec->second, spec->joined));
  p.DurationStep();
  for (int ch = 0; ch < 4; ++ch) {
    if (!p.f_.flags[static_cast<size_t>(kPhase1 + ch)]) continue;
    const bool shown = p.view_.ChartShown(ViewPanel::MainsSignaling, ch);
    std::array<float, 3> values{};
    if (shown && MaskBit(ch, m.mask) && RowPrinter::SlotTriple(m, ch, values)) {
      const int32_t e = p.view_.ScaleExponent(ViewPanel::MainsSignaling, kExpRow, ch);
      const std::string unit = UnitText(record, UnitForm::Plain, ch, tipo);
      for (float v : values) p.Cell(ScaledNumber(v, e) + unit);
    } else if (shown) {
      p.f_.cursorX += 3 * cw;
    }
    if (ch == kThirdPhase) p.f_.cursorX += 3 * cw;
  }
  p.EndRow();
  return true;
}

}  // namespace ks::sheetprint
