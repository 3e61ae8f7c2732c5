#include "app/reports/sheetprint/sheet_print.h"

#include <cmath>
#include <type_traits>

#include "app/platform/shown_text.h"
#include "app/reports/sheetprint/sheet_row_printer.h"

namespace ks::sheetprint {

int StepColumns(int x, double k, int width) {
  return static_cast<int>(std::trunc(static_cast<double>(x) + k * static_cast<double>(width)));
}

std::string SheetPrintTimeText(double time) {
  const double day = std::floor(time);
  const auto ticks = static_cast<int64_t>(std::llround((time - day) * 86400000.0));
  const int64_t ms = ticks % 1000;
  // The date and time shown are those of the rounded time, like the milliseconds.
  const double shown = day + static_cast<double>(ticks - ms) / 86400000.0;
  return charts::FormatDateTimePicture("ddddd tt", shown) + " " + std::to_string(ms) + Tx(Label::CadenaMsec);
}

std::string ScaledNumber(double value, int32_t exponent) {
  const long double v = static_cast<long double>(value) / std::pow(10.0L, static_cast<long double>(exponent));
  return charts::FormatFloatPicture("0.###", static_cast<double>(v)) + UnitPrefixText(exponent);
}

std::string WithUnit(double value, const std::string& unit) {
  const std::string number = charts::FormatFloatPicture("0.###", value);
  const size_t from = unit.find_first_not_of(' ');
  return from == std::string::npos ? number : number + " " + unit.substr(from);
}

std::string EventDurationText(double days, bool) {
  if (!std::isfinite(days) || days < 0 || days > 1e7) return {};
  // The one form of every event duration the program shows and prints.
  return shown::FormatDurationText(days, shown::CurrentLocale());
}

// The unit text of the record's own class: plain, or with the status flags
// of a channel (the class finds the channel's slot), or of the record.
std::string UnitText(const Base& record, UnitForm form, int channel, char tipo) {
  if (form == UnitForm::None) return {};
  std::string unit = VisitRecordClass(record.type, [&](auto t) -> std::string {
    using C = typename decltype(t)::type;
    if constexpr (std::is_void_v<C>) {
      return {};
    } else {
      const C& r = static_cast<const C&>(record);
      if (form == UnitForm::Plain) {
        if constexpr (requires { r.GetUnit(); }) return r.GetUnit();
      } else if (form == UnitForm::ChannelFlags) {
        if constexpr (requires { r.GetUnitForChannel(0, tipo); }) return r.GetUnitForChannel(channel, tipo);
      } else if constexpr (requires { r.GetUnitWithFlags(tipo); }) {
        return r.GetUnitWithFlags(tipo);
      }
      return {};
    }
  });
  // Some classes write their unit after a blank of their own: the cells put
  // the one blank there themselves.
  unit.erase(0, unit.find_first_not_of(' ') == std::string::npos ? unit.size() : unit.find_first_not_of(' '));
  return unit;
}

namespace {

using enum RowForm;
using enum UnitForm;
constexpr auto VA = ViewPanel::VoltsAmps;
constexpr auto PW = ViewPanel::Power;
constexpr auto CR = SkipForm::CountRule;
constexpr auto TT = SkipForm::TopologyTable;
constexpr auto F5 = NeutralWhen::Topol03TipoF5;
constexpr auto T03 = NeutralWhen::Topol03;

// The rows of the codes 0..19 (3 prints nothing).
constexpr RowSpec kRows[] = {
    {code::RMSVoltPhN, Channels, Label::CadenaVrmsPhN, VA, 4, 0, 0, ChannelFlags, CR, 0, F5, false},
    {code::RMSVoltPhPh, Channels, Label::CadenaVrmsPhPh, VA, 4, 0, 0, ChannelFlags, CR, 0, F5, false},
    {code::RMSCurrent, Channels, Label::CadenaARms, VA, 4, 0, 4, Plain, CR, 0, F5, false},
    {code::Overdeviation, Channels, Label::CadenaOverdeviation, VA, 7, 0, 0, Plain, CR, 0, F5, false},
    {code::Underdeviation, Channels, Label::CadenaUnderdeviation, VA, 8, 0, 0, Plain, CR, 0, F5, false},
    {code::Frecuencia10s, FirstPhase, Label::CadenaFrequency10s, VA, -1, 0, 0, RecordFlags, CR, 0, F5, false},
    {code::WFund, Power, Label::CadenaWFund, PW, 3, 0, 0, Plain, CR, kSkip145, F5, false},
    {code::WFundClassic, Power, Label::CadenaWFundClassic, PW, 3, 0, 0, Plain, CR, kSkip145, F5, false},
    {code::WFundIEEE, Power, Label::CadenaWFundIEEE, PW, 3, 0, 0, Plain, TT, 0, F5, false},
    {code::VAPos, Power, Label::CadenaVAFund, PW, 14, 0, 0, Plain, CR, kSkip145, T03, false},
    {code::VAFundClassic, Power, Label::CadenaVAFundClassic, PW, 14, 0, 0, Plain, CR, kSkip145, F5, false},
    {code::HarmDistortion, Power, Label::CadenaHarmonicPower, PW, 14, 4, 0, Plain, CR, kSkip145, F5, false},
    {code::UnbalancePower, TotalOnly, Label::CadenaUnbalancePower, PW, 1, -1, 0, RecordFlags, CR, 0, F5, false},
    {code::VARFund, Power, Label::CadenaVARClassic, PW, 13, 0, 0, Plain, CR, kSkip145, F5, false},
    {code::PF_Classic, PowerFactor, Label::CadenaPFClassic, PW, -1, 0, 0, None, CR, kSkip145, F5, false},
    {code::DPF_Classic, PowerFactor, Label::CadenaDPFClassic, PW, -1, 0, 0, None, CR, kSkip145, F5, false},
    {code::CosPhi_Classic, PowerFactor, Label::CadenaCosPhiClassic, PW, -1, 0, 0, None, CR, kSkip14, T03, true},
    {code::EfficiencyFactor, Power, Label::CadenaEfficiencyFactor, PW, 2, 0, 0, Plain, CR, kSkip145, F5, false},
    {code::HarmPollution, Power, Label::CadenaHarmonicPollution, PW, 15, 0, 0, Plain, CR, kSkip145, F5, false},
};

const RowsByCode<RowSpec> RowOf(kRows);

}  // namespace

bool Rows0To19(RowPrinter& p, const Base& record) { return p.TableRow(RowOf(record.type), record); }
bool LossRow(RowPrinter& p, const Base& record) { return p.LossRow(record); }
bool EventRow(RowPrinter& p, const Base& record) { return p.EventRow(record); }

void PrintSpreadsheetPage(reports::PageFrame& frame, SheetPrintView& view) {
  RowPrinter printer(frame, view);
  printer.Run();
}

void PrintSheetRow(reports::PrintCanvas& canvas, const Base& record, int& cursorX, int& cursorY,
                   const ColumnFlags& flags, int columnWidth, int lineHeight, bool shown, char tipo,
                   const std::string& caption) {
  const int a = columnWidth;
  canvas.TextOut(cursorX, cursorY, SheetPrintTimeText(record.timeStamp));
  cursorX = StepColumns(cursorX, kTimeColumnFactor, a);
  canvas.TextOut(cursorX, cursorY, caption);
  if (flags[kDuration])
    cursorX += 3 * a;
  else
    cursorX = StepColumns(cursorX, 1.5, a);
  int groups = 0;
  for (int k = kPhase1; k <= kNeutral; ++k) groups += flags[static_cast<size_t>(k)] ? 1 : 0;
  cursorX += 3 * groups * a;
  if (shown && FamilyOf(record.type) == Family::Medida) {
    const auto& m = static_cast<const Medida&>(record);
    if (m.minValues.size() > 0 && m.avgValues.size() > 0 && m.maxValues.size() > 0) {
      // The first element's unit: the status word of the lowest channel of the mask.
      int channel = 0;
      while (channel < 8 && !MaskBit(channel, m.mask)) ++channel;
      const std::string unit = channel < 8 ? UnitText(record, UnitForm::ChannelFlags, channel, tipo) : std::string{};
      for (float v : {m.minValues[0], m.avgValues[0], m.maxValues[0]}) {
        canvas.TextOut(cursorX, cursorY, WithUnit(v, unit));
        cursorX += a;
      }
    }
  }
  cursorY += lineHeight;
}

}  // namespace ks::sheetprint
