// The rows of one value per channel, in the middle (Avg) column of its
// group: the flicker severities and the power harmonics' phase. A channel
// prints when its box is ticked, the record holds it and its chart is shown
// on the row's page.
#include "app/reports/sheetprint/sheet_row_printer.h"

namespace ks::sheetprint {

namespace {

// Where the value of a channel is kept.
enum class CentredValue : uint8_t {
  PstSlot,        // the flicker value at the channel's packed slot
  SpectrumFirst,  // element 1 of the spectrum kept under the channel's number
};

struct CentredSpec {
  uint8_t code;
  Label caption;
  const char* captionSuffix;
  ViewPanel panel;     // whose shown charts gate the channels
  int8_t lastChannel;  // the loop runs 0..lastChannel, the boxes Phase1.. in order
  CentredValue value;
};

constexpr CentredSpec kCentred[] = {
    {code::Pst, Label::CadenaPst, " ", ViewPanel::Flicker, 4, CentredValue::PstSlot},
    {code::Plt, Label::CadenaPlt, " ", ViewPanel::Flicker, 4, CentredValue::PstSlot},
    {code::Pst1min, Label::CadenaPst1min, "", ViewPanel::Flicker, 4, CentredValue::PstSlot},
    {code::EspectroFW, Label::CadenaPowerHarmPhase, "", ViewPanel::PowerHarmonics, 3, CentredValue::SpectrumFirst},
};

const RowsByCode<CentredSpec> CentredOf(kCentred);

// The channel's value as "0.###", or false when the record does not keep it.
bool ValueText(const CentredSpec& spec, const Base& record, int ch, std::string& text) {
  const Family family = FamilyOf(record.type);
  if (spec.value == CentredValue::PstSlot) {
    if (family != Family::Pst) return false;
    const auto& r = static_cast<const Pst&>(record);
    const int slot = MaskBitSlot(ch, r.mask);
    if (slot < 0 || static_cast<uint32_t>(slot) >= r.values.size()) return false;
    text = charts::FormatFloatPicture("0.###", r.values[static_cast<size_t>(slot)]);
    return true;
  }
  if (family != Family::Espectro || ch < 0 || ch >= 8) return false;
  const auto& spectrum = static_cast<const Espectro&>(record).spectra[static_cast<size_t>(ch)];
  if (spectrum.size() < 2) return false;
  text = charts::FormatFloatPicture("0.###", spectrum[1]);
  return true;
}

}  // namespace

bool CentredRow(RowPrinter& p, const Base& record) {
  const CentredSpec* spec = CentredOf(record.type);
  if (spec == nullptr) return false;
  p.TimeAndCaption(record, Tx(spec->caption) + spec->captionSuffix);
  p.DurationStep();
  for (int ch = 0; ch <= spec->lastChannel; ++ch) {
    if (!p.BoxTicked(kPhase1 + ch) || !MaskBit(ch, record.mask) || !p.view_.ChartShown(spec->panel, ch)) continue;
    std::string text;
    if (!ValueText(*spec, record, ch, text)) continue;
    p.Advance(1);
    p.Print(text);
    p.Advance(2);
  }
  p.EndRow();
  return true;
}

}  // namespace ks::sheetprint
