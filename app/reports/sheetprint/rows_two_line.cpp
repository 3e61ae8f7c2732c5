// The two-line rows: quantities measured on voltage and current channels
// alike print a voltage line (channels 0-3) and a current line (channels
// 4-7) per record, each when the view counts records of the code with a
// channel of that group, whatever the record itself holds.
#include <array>
#include <cmath>

#include "app/reports/sheetprint/sheet_row_printer.h"

namespace ks::sheetprint {

namespace {

// When a line ends before its cells: the first channel holding -666 in all
// three values (no measurement).
enum class Sentinel : uint8_t {
  None,
  CurrentAlwaysVoltageOn3,  // the current line always, the voltage line on type '3'
  BothOn3,                  // both lines on type '3'
};

struct TwoLineSpec {
  uint8_t code;
  Label voltageCaption, currentCaption;
  const char* captionPrefixV;  // before the voltage caption
  const char* captionPrefixA;  // before the current caption
  int8_t expRow;               // of the Voltage and Current panel; -1 unscaled
  UnitForm unit;
  Sentinel sentinel;
  ViewPanel gate;        // whose shown chart a channel also needs (None: no gate)
  bool halfCycle;        // Neutral also prints channel 1; type '1' current line gaps
  bool nanText;          // a NaN cell prints "0L"
  bool avgOnlyVoltage1;  // the voltage line of type '1' prints the average only
};

using enum UnitForm;
constexpr auto kNone = ViewPanel::None;
constexpr auto kHarm = ViewPanel::Harmonics;

constexpr TwoLineSpec kTwoLines[] = {
    {code::Medida, Label::CadenaVoltage, Label::CadenaCurrent, "", "", 4, ChannelFlags,
     Sentinel::CurrentAlwaysVoltageOn3, kNone, false, false, false},
    {code::MedidaHalfCycle, Label::CadenaHalfCycleVoltage, Label::CadenaHalfCycleCurrent, "", "", 2, ChannelFlags,
     Sentinel::None, kNone, true, false, false},
    {code::MedidaPeak, Label::CadenaPeakVoltage, Label::CadenaPeakCurrent, "", "", 1, ChannelFlags, Sentinel::None,
     kNone, false, false, false},
    {code::MedidaCrestFactor, Label::CadenaCrestFactor, Label::CadenaCrestFactor, "V ", "A ", 10, Plain, Sentinel::None,
     kNone, false, true, false},
    {code::THD, Label::CadenaTHDV, Label::CadenaTHDA, "", "", -1, Plain, Sentinel::None, kNone, false, false, true},
    {code::MedidaFund, Label::CadenaFundVoltage, Label::CadenaFundCurrent, "", "", 3, ChannelFlags, Sentinel::None,
     kNone, false, false, false},
    {code::MedidaDC, Label::CadenaDCVoltage, Label::CadenaDCCurrent, "", "", 0, ChannelFlags, Sentinel::BothOn3, kNone,
     false, false, false},
    {code::THD_GF, Label::CadenaVTHDGF, Label::CadenaATHDGF, "", "", -1, ChannelFlags, Sentinel::None, kHarm, false,
     false, true},
    {code::THD_GR, Label::CadenaVTHDGR, Label::CadenaATHDGR, "", "", -1, ChannelFlags, Sentinel::None, kHarm, false,
     false, true},
    {code::THD_SF, Label::CadenaVTHDSF, Label::CadenaATHDSF, "", "", -1, ChannelFlags, Sentinel::None, kHarm, false,
     false, true},
    {code::THD_SR, Label::CadenaVTHDSR, Label::CadenaATHDSR, "", "", -1, ChannelFlags, Sentinel::None, kHarm, false,
     false, true},
};

const RowsByCode<TwoLineSpec> TwoLineOf(kTwoLines);

constexpr float kNoMeasurement = -666.0f;

bool NoMeasurement(const std::array<float, 3>& v) {
  return v[0] == kNoMeasurement && v[1] == kNoMeasurement && v[2] == kNoMeasurement;
}

// One line of the record: channels first..first+3 under the boxes Phase1..Neutral.
void TwoLine(RowPrinter& p, const TwoLineSpec& spec, const Medida& m, bool current) {
  const char tipo = p.view_.Tipo();
  const int first = current ? 4 : 0;
  p.TimeAndCaption(m, std::string(current ? spec.captionPrefixA : spec.captionPrefixV) +
                          Tx(current ? spec.currentCaption : spec.voltageCaption));
  p.DurationStep();
  const bool sentinel = spec.sentinel == Sentinel::BothOn3                   ? tipo == '3'
                        : spec.sentinel == Sentinel::CurrentAlwaysVoltageOn3 ? current || tipo == '3'
                                                                             : false;
  const bool avgOnly = spec.avgOnlyVoltage1 && !current && tipo == '1';
  for (int ch = first; ch < first + 4; ++ch) {
    bool ticked = p.BoxTicked(kPhase1 + ch % 4);
    if (spec.halfCycle && !current && ch == 1 && p.BoxTicked(kNeutral)) ticked = true;
    if (!ticked) continue;
    if (spec.halfCycle && current && tipo == '1') {
      if (ch == 7) continue;
      if (ch == 5) p.Advance(6);
      if (ch == 6) p.Advance(3);
    }
    if (!MaskBit(ch, m.mask)) continue;
    std::array<float, 3> v{};
    if (!RowPrinter::SlotTriple(m, ch, v)) continue;
    if (sentinel && ch == first && NoMeasurement(v)) break;
    if (spec.gate != ViewPanel::None && !p.view_.ChartShown(spec.gate, ch)) continue;
    const int32_t e = spec.expRow < 0 ? 0 : p.view_.ScaleExponent(ViewPanel::VoltsAmps, spec.expRow, ch);
    const std::string unit = UnitText(m, spec.unit, ch, tipo);
    for (int k = 0; k < 3; ++k) {
      if (avgOnly && k != 1) {
        p.Advance(1);
        continue;
      }
      std::string text;
      if (spec.nanText && std::isnan(v[static_cast<size_t>(k)]))
        text = "0L";
      else if (spec.expRow < 0)
        text = WithUnit(v[static_cast<size_t>(k)], unit);
      else
        text = ScaledNumber(v[static_cast<size_t>(k)], e) + unit;
      p.Cell(text);
    }
  }
}

}  // namespace

bool TwoLineRow(RowPrinter& p, const Base& record) {
  const TwoLineSpec* spec = TwoLineOf(record.type);
  if (spec == nullptr) return false;
  if (FamilyOf(record.type) != Family::Medida) return true;
  const auto& m = static_cast<const Medida&>(record);
  if (p.view_.VoltageGroupCounter(record.type) != 0) {
    TwoLine(p, *spec, m, false);
    p.EndRow();
  }
  if (p.view_.CurrentGroupCounter(record.type) != 0) {
    TwoLine(p, *spec, m, true);
    p.EndRow();
  }
  return true;
}

}  // namespace ks::sheetprint
