// The printing state of the Spreadsheet page and the steps every row family
// shares: the frame's cursor and widths, the page header, the time, caption
// and duration steps, the cells and the per-channel loops over a row table.
// Each family of type codes has its own printer (a FamilyRow) that uses it.
#pragma once

#include <array>
#include <cmath>
#include <span>
#include <string>

#include "app/charts/kit/label_format.h"
#include "app/model/qorv_auxiliares.h"
#include "app/model/record_bits.h"
#include "app/model/records.h"
#include "app/model/texts/translated_text_table.h"
#include "app/reports/sheetprint/sheet_print.h"

namespace ks::sheetprint {

using texts::Label;
using texts::Tx;

// The row families of the printed table.
enum class RowForm : uint8_t {
  Channels,     // per voltage or current channel, no chart flag
  Power,        // phases and total, the Power panel's chart flags
  PowerFactor,  // as Power, unscaled, no unit, the no-data rule on '4'
  FirstPhase,   // one value in the Phase1 columns (frequency)
  TotalOnly,    // one value after the ticked groups (unbalance power)
};
// The unit text: none, the class's plain text, its text with the status
// flags of the channel, or the single-value record's text with its flags.
enum class UnitForm : uint8_t { None, Plain, ChannelFlags, RecordFlags };
// The step before the total cells.
enum class SkipForm : uint8_t { CountRule, TopologyTable };
// When the count rule steps over the Neutral group.
enum class NeutralWhen : uint8_t { Always, Topol03, Topol03TipoF5, Topol03TipoF };

struct RowSpec {
  uint8_t code;
  RowForm form;
  Label caption;
  ViewPanel panel;       // of the exponent
  int8_t expRow;         // -1 unscaled
  int8_t expChannelAdd;  // added to the channel (12: 4); -1 a fixed column 3
  int8_t firstChannel;   // of the channel loop
  UnitForm unit;
  SkipForm skip;
  uint8_t allSkipTopols;  // bit t: the count rule skips every ticked group on Topol t
  NeutralWhen neutral;
  bool noDataHundredths;  // the no-data texts are "99.01", "0.01", "0.01"
};

constexpr uint8_t kSkip145 = (1u << 1) | (1u << 4) | (1u << 5);
constexpr uint8_t kSkip14 = (1u << 1) | (1u << 4);

// The unit text of the record's own class: plain, or with the status flags
// of a channel (the class finds the channel's slot), or of the record.
std::string UnitText(const Base& record, UnitForm form, int channel, char tipo);

// A family's rows indexed by type code: the entry of the code, or null.
// Spec has a `code` member, or key gives the code of an entry.
template <typename Spec>
class RowsByCode {
 public:
  template <size_t N>
  explicit RowsByCode(const Spec (&rows)[N]) : RowsByCode(rows, [](const Spec& r) { return r.code; }) {}
  template <size_t N, typename Key>
  RowsByCode(const Spec (&rows)[N], Key key) {
    for (const Spec& r : rows) table_[key(r)] = &r;
  }
  const Spec* operator()(uint8_t code) const { return table_[code]; }

 private:
  std::array<const Spec*, 256> table_{};
};

class RowPrinter;
// A family of rows: prints the record's line and returns true when the
// record is of the family; false leaves the record to the next family.
using FamilyRow = bool (*)(RowPrinter&, const Base&);
// The families in the order they are tried (sheet_families.cpp).
std::span<const FamilyRow> FamilyRows();

// The families.
bool LossRow(RowPrinter& p, const Base& record);   // codes 152..170
bool EventRow(RowPrinter& p, const Base& record);  // dips, swells, interruptions
bool Rows0To19(RowPrinter& p, const Base& record);
bool RapidEventRow(RowPrinter& p, const Base& record);    // rapid voltage changes, transients
bool TwoLineRow(RowPrinter& p, const Base& record);       // a voltage and a current line per record
bool CentredRow(RowPrinter& p, const Base& record);       // flicker, power harmonics phase: one value per group
bool MainsLevelRow(RowPrinter& p, const Base& record);    // mains signalling 1 in % and in V
bool WithTotalRow(RowPrinter& p, const Base& record);     // per phase and the total
bool TotalGroupRow(RowPrinter& p, const Base& record);    // one value in the Total group
bool PerPhaseRow(RowPrinter& p, const Base& record);      // per channel, no total, TDD
bool MainsRow(RowPrinter& p, const Base& record);         // mains signalling 2
bool FrequencyRow(RowPrinter& p, const Base& record);     // frequency, its tolerance and modulation
bool InOutRow(RowPrinter& p, const Base& record);         // input and output voltages and currents
bool PowerRows(RowPrinter& p, const Base& record);        // apparent, reactive, active power
bool EnergyFactorRow(RowPrinter& p, const Base& record);  // energies, power factors
bool KFactorRow(RowPrinter& p, const Base& record);       // K-factors
bool PInstRow(RowPrinter& p, const Base& record);         // instantaneous flicker

class RowPrinter {
 public:
  RowPrinter(reports::PageFrame& frame, SheetPrintView& view)
      : frame_(frame), canvas_(frame.job().canvas()), view_(view) {}

  void Run() {
    f_.flags = view_.Boxes();
    f_.lineHeight = canvas_.TextHeight("1lfgjpAZ");
    f_.cursorY = 0;
    const ks::vector& items = view_.Items();
    const double from = view_.TimeRangeFrom();
    const double to = view_.TimeRangeTo();
    for (int32_t i = 0; i < items.ItemCount(); ++i) {
      const uint8_t code = items.InfoAt(i).typeCode;
      if (view_.IsSheetRowHidden(code)) continue;
      const Base* record = items.ItemAt(i);
      if (record == nullptr) continue;
      if (record->timeStamp < from) continue;
      if (record->timeStamp > to) break;
      if (f_.cursorY == 0) Header();
      f_.cursorX = f_.columnWidth / 2;
      Row(*record);
      if (static_cast<double>(f_.cursorY) >= kPageBreakShare * static_cast<double>(canvas_.PageHeight())) {
        frame_.job().NewPage();
        f_.cursorY = 0;
      }
    }
  }

  const SheetFrame& frame() const { return f_; }

  static int Ticked(const ColumnFlags& b, bool withTotal) {
    int n = 0;
    for (int k = kPhase1; k <= (withTotal ? kTotal : kNeutral); ++k) n += b[static_cast<size_t>(k)] ? 1 : 0;
    return n;
  }

  static std::string HeadOf(const std::string& text) {
    const size_t close = text.find(')');
    return close == std::string::npos ? std::string{} : text.substr(0, close + 1);
  }

  static std::string Trimmed(const std::string& text) {
    const size_t a = text.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    const size_t b = text.find_last_not_of(" \t");
    return text.substr(a, b - a + 1);
  }

  void Print(const std::string& text) { canvas_.TextOut(f_.cursorX, f_.cursorY, text); }

  void Header() {
    const int w = canvas_.PageWidth();
    const int h = canvas_.PageHeight();
    frame_.DrawPageHeader(w, h, "", view_.WindowCaption());
    const ColumnFlags boxes = view_.Boxes();
    const int ticked = Ticked(boxes, true);
    if (ticked <= 3) {
      f_.columnWidth = w / 15;
      f_.fontSize = 8;
    } else if (ticked == 4) {
      f_.columnWidth = w / 18;
      f_.fontSize = 7;
    } else {
      f_.columnWidth = boxes[kDuration] ? w / 21 : w / 20;
      f_.fontSize = 6;
    }
    canvas_.SetFontSize(f_.fontSize);
    const int cw = f_.columnWidth;
    const std::string mins = Tx(Label::CadenaMin), avgs = Tx(Label::CadenaAvg), maxs = Tx(Label::CadenaMax);
    static constexpr int kGroupColumn[] = {3, 6, 9, 12};

    f_.cursorY = h / 8;
    // Voltage captions over the value groups.
    f_.cursorX = StepColumns(cw / 2, kTimeColumnFactor, cw);
    f_.cursorX = StepColumns(f_.cursorX, 1.5, cw);
    if (f_.flags[kDuration]) f_.cursorX = StepColumns(f_.cursorX, 1.5, cw);
    for (int g = 0; g < 4; ++g) {
      if (!f_.flags[static_cast<size_t>(kPhase1 + g)]) continue;
      const std::string head = HeadOf(view_.GridHeader(kGroupColumn[g]));
      for (const std::string* s : {&mins, &avgs, &maxs}) {
        Print(head + " " + *s);
        f_.cursorX += cw;
      }
    }
    if (f_.fontSize == 6)
      f_.cursorY = StepColumns(f_.cursorY, 0.7, f_.lineHeight);
    else
      f_.cursorY += f_.lineHeight;

    // Column names and current captions.
    f_.cursorX = cw / 2;
    Print(Trimmed(view_.GridHeader(0)));
    f_.cursorX = StepColumns(f_.cursorX, kTimeColumnFactor, cw);
    Print(Trimmed(view_.GridHeader(1)));
    f_.cursorX = StepColumns(f_.cursorX, 1.5, cw);
    if (f_.flags[kDuration]) {
      Print(Trimmed(view_.GridHeader(2)));
      f_.cursorX = StepColumns(f_.cursorX, 1.5, cw);
    }
    for (int g = 0; g < 4; ++g) {
      if (!f_.flags[static_cast<size_t>(kPhase1 + g)]) continue;
      const std::string text = view_.GridHeader(kGroupColumn[g]);
      const size_t slash = text.find('/');
      const std::string after =
          slash == std::string::npos || slash + 2 > text.size() ? std::string{} : text.substr(slash + 2);
      const std::string head = HeadOf(after);
      for (const std::string* s : {&mins, &avgs, &maxs}) {
        Print(head + " " + *s);
        f_.cursorX += cw;
      }
    }
    if (f_.flags[kTotal]) {
      for (const std::string* s : {&mins, &avgs, &maxs}) {
        Print(Tx(Label::CadenaTotal) + " " + *s);
        f_.cursorX += cw;
      }
    }
    f_.cursorY += f_.lineHeight;
    canvas_.SetPenWidth(1);
    f_.cursorY = StepColumns(f_.cursorY, 0.3, f_.lineHeight);
    canvas_.Line(StepColumns(0, 0.025, w), f_.cursorY, StepColumns(0, 0.975, w), f_.cursorY);
    f_.cursorY = StepColumns(f_.cursorY, 0.3, f_.lineHeight);
  }

  void TimeAndCaption(const Base& record, const std::string& caption) {
    Print(SheetPrintTimeText(record.timeStamp));
    f_.cursorX = StepColumns(f_.cursorX, kTimeColumnFactor, f_.columnWidth);
    Print(caption);
  }

  void DurationStep() {
    if (f_.flags[kDuration])
      f_.cursorX += 3 * f_.columnWidth;
    else
      f_.cursorX = StepColumns(f_.cursorX, 1.5, f_.columnWidth);
  }

  void EndRow(int lines = 1) {
    f_.cursorY += lines * f_.lineHeight;
    f_.cursorX = f_.columnWidth / 2;
  }

  void Cell(const std::string& text) {
    Print(text);
    f_.cursorX += f_.columnWidth;
  }

  void TotalSkip(const RowSpec& spec) {
    const int m = Ticked(f_.flags, false);
    const int32_t topol = view_.Topol();
    const char tipo = view_.Tipo();
    const int cw = f_.columnWidth;
    const bool neutral = f_.flags[kNeutral];
    if (spec.skip == SkipForm::TopologyTable) {
      static constexpr int kTopol2[] = {0, 1, 3, 6, 9};
      if (topol == 0 || topol == 3) {
        if (neutral) f_.cursorX += 3 * cw;
      } else if (topol == 1 || topol == 4 || topol == 5) {
        f_.cursorX += 3 * m * cw;
      } else if (topol == 2) {
        f_.cursorX += kTopol2[m] * cw;
      }
      return;
    }
    if (topol >= 0 && topol < 8 && ((spec.allSkipTopols >> topol) & 1u) != 0) {
      f_.cursorX += 3 * m * cw;
      return;
    }
    const bool t03 = topol == 0 || topol == 3;
    bool cond = false;
    switch (spec.neutral) {
      case NeutralWhen::Always: cond = true; break;
      case NeutralWhen::Topol03: cond = t03; break;
      case NeutralWhen::Topol03TipoF5: cond = t03 && (tipo == 'F' || tipo == '5'); break;
      case NeutralWhen::Topol03TipoF: cond = t03 && tipo == 'F'; break;
    }
    if (neutral && cond) f_.cursorX += 3 * cw;
  }

  // True when any channel's chart is shown on the Voltage and Current or the
  // Power panel: the rule of the rows whose values no channel of their own
  // decides.
  bool AnyChartShown() const {
    for (int ch = 0; ch < 8; ++ch)
      if (view_.ChartShown(ViewPanel::VoltsAmps, ch) || view_.ChartShown(ViewPanel::Power, ch)) return true;
    return false;
  }

  // The three cells of a Medida record's channel; nothing when its slot is
  // past the record's counts.
  void MedidaCells(const RowSpec& spec, const Medida& m, int ch) {
    const int slot = MaskBitSlot(ch, m.mask);
    const auto s = static_cast<uint32_t>(slot);
    if (slot < 0 || s >= 8 || s >= m.minValues.size() || s >= m.avgValues.size() || s >= m.maxValues.size()) return;
    const float values[3] = {m.minValues[s], m.avgValues[s], m.maxValues[s]};
    const char tipo = view_.Tipo();
    if (spec.form == RowForm::PowerFactor) {
      std::string texts[3];
      for (int k = 0; k < 3; ++k) texts[k] = charts::FormatFloatPicture("0.###", values[k]);
      if (tipo == '4') {
        const std::string sep(1, charts::CurrentLabelLocale().DecimalSeparator);
        const bool noData = spec.noDataHundredths ? texts[0] == "99" + sep + "01" && texts[1] == "0" + sep + "01" &&
                                                        texts[2] == "0" + sep + "01"
                                                  : texts[0] == "99" && texts[1] == "0" && texts[2] == "0";
        if (noData) {
          for (int k = 0; k < 3; ++k) Cell("--");
          return;
        }
      }
      for (const std::string& t : texts) Cell(t);
      return;
    }
    const int expChannel = ch + spec.expChannelAdd;
    const int32_t e = view_.ScaleExponent(spec.panel, spec.expRow, expChannel);
    const std::string unit = UnitText(m, spec.unit, ch, tipo);
    for (float v : values) Cell(ScaledNumber(v, e) + unit);
  }

  void ChannelsRow(const RowSpec& spec, const Base& record) {
    const auto& m = static_cast<const Medida&>(record);
    for (int ch = spec.firstChannel; ch < spec.firstChannel + 4; ++ch) {
      if (!f_.flags[static_cast<size_t>(kPhase1 + ch % 4)] || !MaskBit(ch, m.mask)) continue;
      MedidaCells(spec, m, ch);
    }
  }

  void PowerRow(const RowSpec& spec, const Base& record) {
    const auto& m = static_cast<const Medida&>(record);
    for (int ch = 0; ch < 4; ++ch) {
      if (ch < 3 && !f_.flags[static_cast<size_t>(kPhase1 + ch)]) continue;
      if (ch == 3) {
        if (!view_.Boxes()[kTotal] || !f_.flags[kTotal]) continue;
        TotalSkip(spec);
      }
      if (!MaskBit(ch, m.mask) || !view_.ChartShown(ViewPanel::Power, ch)) continue;
      MedidaCells(spec, m, ch);
    }
  }

  void SingleCells(const UnbalanceVn& u, int32_t e, const std::string& unit) {
    for (float v : {u.minValue, u.avgValue, u.maxValue})
      Cell(e == kUnscaled ? WithUnit(v, unit) : ScaledNumber(v, e) + unit);
  }
  static constexpr int32_t kUnscaled = -1000;

  // The power and energy losses: their caption from the memo line of the
  // code, the line from the shared row printer, shown when any chart is.
  bool LossRow(const Base& record) {
    const uint8_t c = record.type;
    const bool power = c >= code::LossLoadActive && c <= code::LossSourceTotal;
    const bool energy = c >= code::EnergyLossLoadEffective && c <= code::EnergyLossTotal;
    if (!power && !energy) return false;
    const texts::Memo memo = power ? texts::Memo::MemoPowerLoss : texts::Memo::MemoEnergyLoss;
    const auto line = static_cast<size_t>(c - (power ? code::LossLoadActive : code::EnergyLossLoadEffective));
    const std::string caption =
        line < texts::MainTextTable().LineCount(memo) ? texts::TxLine(memo, line) : std::string{};
    PrintSheetRow(canvas_, record, f_.cursorX, f_.cursorY, f_.flags, f_.columnWidth, f_.lineHeight, AnyChartShown(),
                  view_.Tipo(), caption);
    f_.cursorX = f_.columnWidth / 2;
    return true;
  }

  // The phase of a dip, swell or interruption when its events are shown;
  // a phase past the channels prints nothing.
  bool PhaseShown(int phase) const { return phase >= 0 && phase < 8 && view_.EventPhaseShown(phase); }
  void PhaseSteps(int phase) {
    for (int i = 0; i < phase; ++i)
      if (PhaseShown(i)) f_.cursorX += 3 * f_.columnWidth;
  }
  void EventDuration(double days, bool dip) {
    if (!f_.flags[kDuration]) return;
    f_.cursorX = StepColumns(f_.cursorX, 1.5, f_.columnWidth);
    Print(EventDurationText(days, dip));
  }

  // Dips, swells and interruptions: one line with the duration and the value
  // under the group of its phase.
  bool EventRow(const Base& record) {
    const uint8_t c = record.type;
    if (c == code::Dip || c == code::Swell) {
      const auto& d = static_cast<const Dip&>(record);
      if (!PhaseShown(d.phase)) return true;
      const bool dip = c == code::Dip;
      const bool current = d.phase >= 4;
      TimeAndCaption(
          record, current ? (dip ? "Low Current" : "High Current") : Tx(dip ? Label::CadenaDip : Label::CadenaSwell));
      EventDuration(d.duration, dip);
      f_.cursorX = StepColumns(f_.cursorX, dip ? 1.5 : 3.5, f_.columnWidth);
      PhaseSteps(d.phase);
      Print(charts::FormatFloatPicture("0.###", d.level) + " " + (current ? "A" : "V"));
      EndRow();
      return true;
    }
    if (c == code::Interrupcion) {
      const auto& in = static_cast<const Interrupcion&>(record);
      if (!PhaseShown(in.phase)) return true;
      TimeAndCaption(record, Tx(Label::CadenaInterruption));
      EventDuration(in.duration, false);
      f_.cursorX = StepColumns(f_.cursorX, 1.5, f_.columnWidth);
      PhaseSteps(in.phase);
      const int groups = view_.Tipo() == '1' ? 2 : 1;
      for (int g = 0; g < groups; ++g) {
        if (g > 0) f_.cursorX += f_.columnWidth;
        for (int k = 0; k < 3; ++k) {
          if (k > 0) f_.cursorX += f_.columnWidth;
          Print("0");
        }
      }
      EndRow();
      return true;
    }
    return false;
  }

  // Every family in turn, until one prints the record.
  void Row(const Base& record) {
    for (FamilyRow family : FamilyRows())
      if (family(*this, record)) return;
  }

  // The line of a record whose row is described by spec: true when printed
  // (or spec is null, which prints nothing), false when the record is not of
  // the class the row form reads.
  bool TableRow(const RowSpec* spec, const Base& record) {
    if (spec == nullptr) return false;
    const bool single = spec->form == RowForm::FirstPhase || spec->form == RowForm::TotalOnly;
    if (FamilyOf(record.type) != (single ? Family::UnbalanceVn : Family::Medida)) return true;
    TimeAndCaption(record, Tx(spec->caption));
    DurationStep();
    switch (spec->form) {
      case RowForm::Channels: ChannelsRow(*spec, record); break;
      case RowForm::Power:
      case RowForm::PowerFactor: PowerRow(*spec, record); break;
      case RowForm::FirstPhase:
        if (f_.flags[kPhase1]) {
          const auto& u = static_cast<const UnbalanceVn&>(record);
          SingleCells(u, kUnscaled, UnitText(record, spec->unit, 0, view_.Tipo()));
        }
        break;
      case RowForm::TotalOnly: {
        f_.cursorX += 3 * Ticked(f_.flags, false) * f_.columnWidth;
        if (AnyChartShown()) {
          const auto& u = static_cast<const UnbalanceVn&>(record);
          SingleCells(u, view_.ScaleExponent(spec->panel, spec->expRow, 3),
                      UnitText(record, spec->unit, 0, view_.Tipo()));
        }
        break;
      }
    }
    EndRow();
    return true;
  }

  SheetPrintView& view() { return view_; }
  // True when the box (kDuration..kTotal) was ticked at entry.
  bool BoxTicked(int box) const { return box >= 0 && box < kColumnBoxes && f_.flags[static_cast<size_t>(box)]; }
  // CursorX += columns x ColumnWidth, nothing printed.
  void Advance(int columns = 1) { f_.cursorX += columns * f_.columnWidth; }
  // Over the ticked Phase1, Phase2, Phase3 and Neutral groups, to the Total
  // group's first column.
  void GroupStep() { Advance(3 * Ticked(f_.flags, false)); }
  // The duration step one column wider (the value of a group in its Max column).
  void WideDurationStep() {
    if (f_.flags[kDuration])
      Advance(4);
    else
      f_.cursorX = StepColumns(f_.cursorX, 2.5, f_.columnWidth);
  }
  // The Min, Avg and Max of a Medida record's element `slot`; false when the
  // slot is past the record's counts.
  static bool SlotValues(const Medida& m, int slot, std::array<float, 3>& out) {
    const auto s = static_cast<uint32_t>(slot);
    if (slot < 0 || s >= 8 || s >= m.minValues.size() || s >= m.avgValues.size() || s >= m.maxValues.size())
      return false;
    out = {m.minValues[s], m.avgValues[s], m.maxValues[s]};
    return true;
  }
  // The same of a channel, at its slot.
  static bool SlotTriple(const Medida& m, int ch, std::array<float, 3>& out) {
    return SlotValues(m, MaskBitSlot(ch, m.mask), out);
  }

  // The caption of a row kind: its label, or two labels joined by a blank.
  static std::string CaptionOf(Label first, Label second, bool joined) {
    return joined ? Tx(first) + " " + Tx(second) : Tx(first);
  }

  reports::PageFrame& frame_;
  reports::PrintCanvas& canvas_;
  SheetPrintView& view_;
  SheetFrame f_;
};

}  // namespace ks::sheetprint
