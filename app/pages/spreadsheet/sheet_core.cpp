#include "app/pages/spreadsheet/sheet_core.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <type_traits>

#include "app/charts/kit/label_format.h"
#include "app/charts/series_helpers.h"
#include "app/model/event_records.h"
#include "app/model/event_texts.h"
#include "app/model/qorv_auxiliares.h"
#include "app/model/record_bits.h"
#include "app/model/records.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/util_time.h"
#include "app/platform/shown_text.h"

namespace ks::spreadsheet {

using texts::Label;
using texts::Tx;

namespace {

bool ShownByKind(uint8_t code, const SheetConfig& config) {
  switch (KindOf(code).sheetList) {
    case SheetList::Shown: return true;
    case SheetList::Unified: return config.pm != 1 && config.pm != 2;
    case SheetList::Ieee: return config.pm == 2;
    case SheetList::Classic:
      // These kinds write their line only in the classic mode or on topology 3.
      return config.pm == 1 || config.topol == 3;
    case SheetList::Never: return false;
  }
  return false;
}

const std::string& Caption(std::string_view name) {
  static const std::string kNone;
  auto label = texts::TranslatedTextTable::FindLabel(name);
  return label ? Tx(*label) : kNone;
}

}  // namespace

bool IsSheetRowHidden(uint8_t code, bool useFilter, const SheetConfig& config, SheetFilterMap& filter) {
  if (!ShownByKind(code, config)) return true;
  if (useFilter) return !filter[code];
  return false;
}

bool IsTwoLineSheetCode(uint8_t code) { return KindOf(code).sheetLines == 2; }

void FirstFillSheetFilter(const ks::vector& items, const SheetConfig& config, SheetFilterMap& filter) {
  if (!filter.empty()) return;
  SheetFilterMap none;
  for (int code = 0; code <= kLastTypeCode; ++code) {
    auto c = static_cast<uint8_t>(code);
    if (items.CountOfType(c) != 0 && !IsSheetRowHidden(c, false, config, none)) filter[c] = true;
  }
}

int64_t SheetRowTotal(const ks::vector& items, const SheetFilterMap& filter) {
  int64_t total = 20;
  for (const auto& [code, listed] : filter)
    if (listed) total += int64_t{items.CountOfType(code)} * (IsTwoLineSheetCode(code) ? 2 : 1);
  return total;
}

void SheetLineIndex::Rebuild(const ks::vector& items, const SheetConfig& config, SheetFilterMap filter) {
  for (size_t i = 0; i < lines_.size(); ++i) {
    auto c = static_cast<uint8_t>(i);
    lines_[c] = IsSheetRowHidden(c, true, config, filter) ? 0 : static_cast<uint8_t>(IsTwoLineSheetCode(c) ? 2 : 1);
  }
  itemCount_ = items.ItemCount();
  blockStart_.assign(static_cast<size_t>(itemCount_ / kBlock) + 1, 0);
  int64_t lines = 0;
  for (int32_t i = 0; i < itemCount_; ++i) {
    if (i % kBlock == 0) blockStart_[static_cast<size_t>(i / kBlock)] = lines;
    lines += LinesOf(items.InfoAt(i).typeCode);
  }
}

int32_t SheetLineIndex::FirstRecordAt(const ks::vector& items, int64_t linePosition) const {
  const int32_t count = std::min(itemCount_, items.ItemCount());
  if (count <= 0) return std::max(count, 0);
  // The last block that starts at or before the position.
  size_t lo = 0, hi = blockStart_.size();
  while (hi - lo > 1) {
    size_t mid = (lo + hi) / 2;
    if (blockStart_[mid] <= linePosition && static_cast<int64_t>(mid) * kBlock < count)
      lo = mid;
    else
      hi = mid;
  }
  int64_t lines = blockStart_[lo];
  for (int32_t i = static_cast<int32_t>(lo) * kBlock; i < count; ++i) {
    int n = LinesOf(items.InfoAt(i).typeCode);
    if (n == 0) continue;
    if (lines >= linePosition) return i;
    lines += n;
  }
  return count;
}

int64_t SheetLineIndex::LinePositionOf(const ks::vector& items, int32_t index) const {
  const int32_t count = std::min(itemCount_, items.ItemCount());
  index = std::clamp(index, 0, std::max(count, 0));
  if (count <= 0) return 0;
  size_t block = static_cast<size_t>(index / kBlock);
  if (block >= blockStart_.size()) block = blockStart_.size() - 1;
  int64_t lines = blockStart_[block];
  for (int32_t i = static_cast<int32_t>(block) * kBlock; i < index; ++i) lines += LinesOf(items.InfoAt(i).typeCode);
  return lines;
}

std::string SheetTimeCell(double time) {
  double frac = time - std::floor(time);
  auto ms = static_cast<int64_t>(std::llround(frac * 86400000.0)) % 1000;
  // The picture's seconds are those of the rounded time, like the milliseconds.
  double shown = std::floor(time) + static_cast<double>(std::llround(frac * 86400000.0) - ms) / 86400000.0;
  return charts::FormatDateTimePicture("ddddd tt ", shown) + std::to_string(ms) + Tx(Label::CadenaMsec);
}

namespace {

// A duration in days as whole days and the parts of the rest below one day;
// nothing for a duration not above 0, not finite, or whose days do not fit.
struct DurationParts {
  int64_t days, hours, minutes, seconds, millis;
};
std::optional<DurationParts> SplitDuration(double days) {
  if (!(days > 0.0) || !std::isfinite(days) || days >= 2147483647.0) return std::nullopt;
  const int64_t total = std::llround(days * 86400000.0);
  const int64_t rest = total % 86400000;
  return DurationParts{total / 86400000, rest / 3600000, rest / 60000 % 60, rest / 1000 % 60, rest % 1000};
}

}  // namespace

std::string DipDurationText(double days) {
  if (!SplitDuration(days)) return {};
  // The one form of every event duration the program shows ("00:01:35.500",
  // a day or more counted in hours).
  return shown::FormatDurationText(days, shown::CurrentLocale());
}

namespace {

// A caption of the table: labels, memo lines ("Memo:line") and quoted
// literals joined by "+".
std::string CaptionText(std::string_view spec) {
  std::string text;
  while (!spec.empty()) {
    const size_t plus = spec.find('+', spec.front() == '\'' ? spec.find('\'', 1) : 0);
    std::string_view part = spec.substr(0, plus);
    spec = plus == std::string_view::npos ? std::string_view{} : spec.substr(plus + 1);
    if (part.size() >= 2 && part.front() == '\'' && part.back() == '\'') {
      text += part.substr(1, part.size() - 2);
    } else if (const size_t colon = part.find(':'); colon != std::string_view::npos) {
      auto memo = texts::TranslatedTextTable::FindMemo(part.substr(0, colon));
      const auto line = static_cast<size_t>(std::atoi(std::string(part.substr(colon + 1)).c_str()));
      if (memo && line < texts::MainTextTable().LineCount(*memo)) text += texts::TxLine(*memo, line);
    } else {
      text += Caption(part);
    }
  }
  return text;
}

// A default object of a record class, for the unit getter of another class.
template <typename C>
constexpr bool kUnitHolderMade = std::is_default_constructible_v<C> || std::is_constructible_v<C, char, int32_t> ||
                                 std::is_constructible_v<C, char, int32_t, bool, bool>;
template <typename C>
C UnitHolder() {
  if constexpr (std::is_default_constructible_v<C>)
    return C();
  else if constexpr (std::is_constructible_v<C, char, int32_t>)
    return C('5', 0);
  else
    return C('5', 0, true, true);
}

constexpr int kLastColumn = kSheetColumns - 1;

// One record's cells: the value texts by the kind's row.
class LineWriter {
 public:
  LineWriter(const SheetSource& source, const Base& record, const RecordKind& kind)
      : source_(source), record_(record), kind_(kind) {}

  template <typename C>
  std::string OwnUnit(int channel, int slot, char device) const {
    const C& r = static_cast<const C&>(record_);
    if constexpr (requires(const C& c, char d) { c.GetUnitForChannel(0, d); }) {
      return r.GetUnitForChannel(std::is_base_of_v<Pst, C> ? slot : channel, device);
    } else if constexpr (requires(const C& c, char d) { c.GetUnitWithFlags(d); }) {
      return r.GetUnitWithFlags(device);
    } else {
      return {};
    }
  }

  // The unit text of a channel's value kept at `slot`. Each getter is given
  // what it looks the status word up by: the per-channel records find the
  // slot from the channel, the flicker records take the slot.
  std::string Unit(int channel, int slot) const {
    if (kind_.sheetUnit == SheetUnit::Degree) return "\xC2\xB0";
    if (kind_.sheetUnit == SheetUnit::None) return {};
    const char device = source_.config.deviceType;
    if (kind_.sheetUnit == SheetUnit::Class) {
      return VisitRecordClass(kind_.sheetUnitCode, [&](auto t) -> std::string {
        using C = typename decltype(t)::type;
        if constexpr (std::is_base_of_v<Medida, C> && !std::is_same_v<Medida, C> && kUnitHolderMade<C>) {
          C holder = UnitHolder<C>();
          static_cast<Medida&>(holder) = static_cast<const Medida&>(record_);
          return holder.GetUnitForChannel(channel, device);
        } else {
          return {};
        }
      });
    }
    const bool plain = kind_.sheetUnit == SheetUnit::Plain;
    return VisitRecordClass(record_.type, [&](auto t) -> std::string {
      using C = typename decltype(t)::type;
      if constexpr (std::is_void_v<C>) {
        return {};
      } else if constexpr (requires(const C& c) { c.GetUnit(); }) {
        if (plain) return static_cast<const C&>(record_).GetUnit();
        return OwnUnit<C>(channel, slot, device);
      } else {
        return plain ? std::string{} : OwnUnit<C>(channel, slot, device);
      }
    });
  }

  const char* Picture() const {
    return kind_.sheetFormat == SheetFormat::Dec2   ? "0.##"
           : kind_.sheetFormat == SheetFormat::Dec4 ? "0.####"
                                                    : "0.###";
  }

  std::string Number(double v, int expColumn) const {
    const char* picture = Picture();
    if (kind_.sheetValue != SheetValue::Scaled) return charts::FormatFloatPicture(picture, v);
    const int32_t e = source_.exponent ? source_.exponent(kind_.sheetExpPanel, kind_.sheetExpRow, expColumn) : 0;
    return charts::FormatFloatPicture(picture, v / std::pow(10.0, e)) + UnitPrefixText(e);
  }

  std::string Gap() const {
    switch (kind_.sheetGap) {
      case SheetGap::None: return {};
      case SheetGap::Blank: return " ";
      case SheetGap::Currency: return " " + source_.config.currency;
    }
    return {};
  }

  // The cell of value v of a channel at `slot`; `number` when the number is
  // already made (the SI texts).
  std::string Value(float v, int channel, int slot, int expColumn) const {
    if (kind_.sheetRule == SheetRule::NanMarker && std::isnan(v)) return "0L";
    if (kind_.sheetValue != SheetValue::Scaled) return Joined(Number(v, expColumn) + Gap(), Unit(channel, slot));
    // A scaled number, its unit prefix and its unit: one blank after the
    // number, the prefix at the unit ("1.2 kV", "230.1 V").
    const int32_t e = source_.exponent ? source_.exponent(kind_.sheetExpPanel, kind_.sheetExpRow, expColumn) : 0;
    return charts::FormatFloatPicture(Picture(), v / std::pow(10.0, e)) + " " +
           WithoutLeadingBlanks(UnitPrefixText(e)) + WithoutLeadingBlanks(Gap()) +
           WithoutLeadingBlanks(Unit(channel, slot));
  }

  static std::string WithoutLeadingBlanks(const std::string& s) {
    const size_t at = s.find_first_not_of(' ');
    return at == std::string::npos ? std::string() : s.substr(at);
  }

  // A number and its unit with one blank between them where both bring one
  // (" %" after the row's blank, " Wh" after the blank of an SI number
  // without a prefix).
  static std::string Joined(const std::string& number, const std::string& unit) {
    std::string text = number + unit;
    for (size_t at; (at = text.find("  ")) != std::string::npos;) text.erase(at, 1);
    return text;
  }

  int ExpColumn(int channel) const {
    return kind_.sheetExpPerChannel ? kind_.sheetExpColumn + channel : kind_.sheetExpColumn;
  }

  bool Writes(int series) const {
    return kind_.sheetSeries == SheetSeries::All || static_cast<int>(kind_.sheetSeries) == series + 1;
  }

  // The Min, Avg and Max of a channel's slot into group g (series left out
  // by the kind or by the mode-17 rule stay empty; nothing past the last
  // column).
  void Triple(SheetLine& line, int group, int slot, int channel, bool avgOnly) const {
    const int col = 3 + 3 * group;
    const int e = ExpColumn(channel);
    const auto s = static_cast<size_t>(slot);
    for (int series = 0; series < 3; ++series) {
      if (!Writes(series) || (avgOnly && series != 1) || col + series > kLastColumn) continue;
      std::string& cell = line[static_cast<size_t>(col + series)];
      if (FamilyOf(record_.type) == Family::Pst) {
        cell = Value(static_cast<const Pst&>(record_).values[s], channel, slot, e);
      } else if (FamilyOf(record_.type) == Family::UnbalanceVn) {
        const auto& u = static_cast<const UnbalanceVn&>(record_);
        cell = Value(series == 0 ? u.minValue : series == 1 ? u.avgValue : u.maxValue, channel, slot, e);
      } else {
        const auto& m = static_cast<const Medida&>(record_);
        if (kind_.sheetFormat == SheetFormat::SIAvg || kind_.sheetFormat == SheetFormat::SIMax) {
          const auto& values = kind_.sheetFormat == SheetFormat::SIAvg ? m.avgValues : m.maxValues;
          cell = Joined(FormatSIValue(values, s), Unit(channel, slot));
        } else {
          const auto& values = series == 0 ? m.minValues : series == 1 ? m.avgValues : m.maxValues;
          cell = Value(values[s], channel, slot, e);
        }
      }
    }
  }

  std::string LineCaption() const {
    if (kind_.sheetRule == SheetRule::PowerDisplay && source_.config.pd == 1) return Tx(Label::CadenaDPF);
    return CaptionText(kind_.sheetCaption);
  }

  // The one cell of an event on its channel: the series column of the
  // channel's group; nothing past the last column.
  void EventCell(SheetLine& line, int channel, std::string text) const {
    const int series = kind_.sheetSeries == SheetSeries::All ? 0 : static_cast<int>(kind_.sheetSeries) - 1;
    const int col = 3 + 3 * channel + series;
    if (col <= kLastColumn) line[static_cast<size_t>(col)] = std::move(text);
  }

 private:
  const SheetSource& source_;
  const Base& record_;
  const RecordKind& kind_;
};

// True when the chart of the channel exists on the voltage-and-current, power
// or flicker page.
bool ChannelCharted(const SheetSource& source, int channel) {
  if (!source.exists) return false;
  for (ViewPanel p : {ViewPanel::VoltsAmps, ViewPanel::Power, ViewPanel::Flicker})
    if (source.exists(p, channel)) return true;
  return false;
}

}  // namespace

std::vector<SheetLine> FillSheetLines(const SheetSource& source, int32_t first, int visibleLines) {
  const ks::vector& items = *source.items;
  visibleLines = std::clamp(visibleLines, 0, kSheetMaxVisibleLines);
  // One spare line for the second line of a two-line record at the bottom.
  std::vector<SheetLine> lines(static_cast<size_t>(visibleLines) + 1);
  const bool mode17 = source.config.appMode == 17;
  const bool noLoadCurrent = !charts::LoadCurrentEntered(source.loadCurrent);
  int filled = 0;
  double lastTime = 0.0;
  for (int32_t index = std::max(first, 0); filled < visibleLines && index < items.ItemCount(); ++index) {
    const uint8_t typeCode = items.InfoAt(index).typeCode;
    if (IsSheetRowHidden(typeCode, true, source.config, *source.filter)) continue;
    const Base* record = items.ItemAt(index);
    if (record == nullptr) continue;
    if (filled == 0) lastTime = record->timeStamp;
    if (record->timeStamp != lastTime) {
      lastTime = record->timeStamp;
      ++filled;
      if (filled >= visibleLines) break;
    }
    const RecordKind& kind = KindOf(typeCode);
    SheetLine& line = lines[static_cast<size_t>(filled)];
    const bool loadCurrentRow = kind.sheetRow == SheetRow::LoadCurrent;
    if (!(loadCurrentRow && noLoadCurrent)) line[0] = SheetTimeCell(record->timeStamp);
    LineWriter w(source, *record, kind);
    const uint8_t mask = record->mask;
    // A loop over channels lo..hi into group channel - shift: the caption at
    // the first present channel (or at each, or before the loop).
    auto loop = [&](SheetLine& l, int lo, int hi, int shift, bool captionEach) {
      bool caption = false;
      for (int c = lo; c <= hi; ++c) {
        if (!MaskBit(c, mask)) continue;
        if (!caption || captionEach) l[1] = w.LineCaption(), caption = true;
        w.Triple(l, c - shift, MaskBitSlot(c, mask), c, false);
      }
      return caption;
    };
    switch (kind.sheetRow) {
      case SheetRow::None: break;
      case SheetRow::Voltage:
      case SheetRow::Current: {
        const bool current = kind.sheetRow == SheetRow::Current;
        bool caption = false;
        for (int c = current ? 4 : 0; c <= (current ? 7 : 3); ++c) {
          if (!MaskBit(c, mask)) continue;
          if (!caption) line[1] = w.LineCaption(), caption = true;
          int slot = MaskBitSlot(c, mask);
          bool avgOnly = false;
          if (mode17 && kind.sheetApp17 == SheetApp17::VoltageAvg) avgOnly = c <= 2;
          if (mode17 && kind.sheetApp17 == SheetApp17::CurrentAvg) {
            slot -= 4;
            if (slot < 0) continue;  // a lowered slot before the arrays has no values
            avgOnly = slot <= 2;
          }
          w.Triple(line, current ? c - 4 : c, slot, c, avgOnly);
        }
        if (caption) ++filled;
        break;
      }
      case SheetRow::VoltageAlways:
      case SheetRow::CurrentAlways: {
        line[1] = w.LineCaption();
        const int lo = kind.sheetRow == SheetRow::CurrentAlways ? 4 : 0;
        loop(line, lo, lo + 3, lo, false);
        ++filled;
        break;
      }
      case SheetRow::VoltageEach:
        loop(line, 0, 3, 0, true);
        ++filled;
        break;
      case SheetRow::LoadCurrent:
        if (noLoadCurrent) break;
        line[1] = w.LineCaption();
        loop(line, 4, 7, 4, false);
        ++filled;
        break;
      case SheetRow::Channel:
        line[1] = w.LineCaption();
        loop(line, 0, 7, 0, false);
        ++filled;
        break;
      case SheetRow::TwoLine: {
        if (loop(line, 0, 3, 0, false)) ++filled;
        bool second = false;
        for (int c = 4; c <= 7; ++c) {
          if (!MaskBit(c, mask)) continue;
          SheetLine& next = lines[static_cast<size_t>(filled)];
          if (!second) {
            next = SheetLine{};
            next[0] = SheetTimeCell(record->timeStamp);
            next[1] = CaptionText(kind.sheetCaption2);
            second = true;
          }
          w.Triple(next, c - 4, MaskBitSlot(c, mask), c, false);
        }
        if (second) ++filled;
        break;
      }
      case SheetRow::Power: {
        line[1] = w.LineCaption();
        for (int c = 0; c <= 3; ++c) {
          if (!MaskBit(c, mask)) continue;
          if (mode17 && kind.sheetApp17 == SheetApp17::NoLowCells && c <= 2) continue;
          if (mode17 && kind.sheetApp17 == SheetApp17::NoL1L2 && c <= 1) continue;
          w.Triple(line, c == 3 ? 4 : c, MaskBitSlot(c, mask), c, false);
        }
        ++filled;
        break;
      }
      case SheetRow::Total:
      case SheetRow::SingleL1:
        line[1] = w.LineCaption();
        w.Triple(line, kind.sheetRow == SheetRow::Total ? 4 : 0, 0, 0, false);
        ++filled;
        break;
      case SheetRow::SlotZeroL1:
      case SheetRow::SlotZeroTotal:
        // Slot 0 whatever the mask.
        line[1] = w.LineCaption();
        w.Triple(line, kind.sheetRow == SheetRow::SlotZeroTotal ? 4 : 0, 0, 0, false);
        ++filled;
        break;
      case SheetRow::NeutralSlot: {
        line[1] = w.LineCaption();
        // The slot of channel 3, or of the nearest lower present channel; no
        // cells when no voltage channel is present.
        const int slot = MaskBitSlot(3, mask);
        if (slot >= 0) w.Triple(line, 4, slot, 3, false);
        ++filled;
        break;
      }
      case SheetRow::DipSwell:
      case SheetRow::Interruption: {
        const bool dip = kind.sheetRow == SheetRow::DipSwell;
        const uint32_t word =
            dip ? static_cast<const Dip&>(*record).eventWord : static_cast<const Interrupcion&>(*record).eventWord;
        const double duration =
            dip ? static_cast<const Dip&>(*record).duration : static_cast<const Interrupcion&>(*record).duration;
        line[1] = w.LineCaption() + EventFlagText(word);
        line[2] = dip ? DipDurationText(duration) : charts::InterruptionDurationLabel(duration);
        if (dip) {
          const auto& d = static_cast<const Dip&>(*record);
          w.EventCell(line, d.phase,
                      LineWriter::Joined(w.Number(d.level, 0) + w.Gap(),
                                         d.GetUnitForChannel(d.phase, source.config.deviceType)));
        } else {
          w.EventCell(line, static_cast<const Interrupcion&>(*record).phase, "0");
        }
        ++filled;
        break;
      }
      case SheetRow::Rvc: {
        const auto& v = static_cast<const VRT&>(*record);
        line[1] = w.LineCaption();
        w.EventCell(line, v.phase, w.Number(v.level, 0) + v.GetUnit());
        ++filled;
        break;
      }
      case SheetRow::Transient: {
        const auto& t = static_cast<const Transitorio&>(*record);
        line[1] = w.LineCaption();
        for (int c = 0; c <= 7; ++c)
          if (MaskBit(c, mask) && ChannelCharted(source, c))
            w.EventCell(line, c, Tx(Label::CadenaTransientNum) + std::to_string(t.number));
        ++filled;
        break;
      }
      case SheetRow::Spectrum: {
        // The spectra are kept by channel number, not packed by slot.
        const auto& e = static_cast<const Espectro&>(*record);
        line[1] = w.LineCaption();
        for (int c = 0; c <= 3; ++c)
          if (MaskBit(c, mask)) w.EventCell(line, c, w.Number(e.spectra[static_cast<size_t>(c)][1], 0));
        ++filled;
        break;
      }
    }
  }
  lines.resize(static_cast<size_t>(visibleLines));
  return lines;
}

}  // namespace ks::spreadsheet

namespace ks::spreadsheet {

void SetSheetScrollRange(SheetScroll& scroll, int64_t rowTotal, int visibleLines) {
  if (rowTotal < visibleLines) {
    scroll.enabled = false;
    return;
  }
  scroll.enabled = true;
  scroll.pageSize = visibleLines;
  scroll.maximum = rowTotal;
}

int64_t SheetScrollTarget(const SheetScroll& scroll, SheetScrollCode code, int64_t reported) {
  int64_t p = scroll.position;
  switch (code) {
    case SheetScrollCode::LineUp: p -= 1; break;
    case SheetScrollCode::LineDown: p += 1; break;
    case SheetScrollCode::PageUp: p -= scroll.pageSize; break;
    case SheetScrollCode::PageDown: p += scroll.pageSize; break;
    case SheetScrollCode::Thumb: p = reported; break;
    case SheetScrollCode::Top: p = 0; break;
    case SheetScrollCode::Bottom: p = scroll.maximum; break;
    case SheetScrollCode::EndScroll: break;
  }
  if (p < 0) p = 0;
  if (p > scroll.maximum - scroll.pageSize) p = scroll.maximum - scroll.pageSize + 1;
  return p;
}

}  // namespace ks::spreadsheet
