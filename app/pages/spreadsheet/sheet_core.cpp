#include "app/pages/spreadsheet/sheet_core.h"

#include <cmath>
#include <type_traits>

#include "app/charts/kit/label_format.h"
#include "app/model/qorv_auxiliares.h"
#include "app/model/record_bits.h"
#include "app/model/records.h"
#include "app/model/texts/translated_text_table.h"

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

bool NoLoadCurrent(const std::string& text) { return text.empty() || text == "0"; }

namespace {

// One record's cells: the value texts by the kind's row.
class LineWriter {
 public:
  LineWriter(const SheetSource& source, const Base& record, const RecordKind& kind)
      : source_(source), record_(record), kind_(kind) {}

  std::string Unit(int channel) const {
    if (kind_.sheetUnit == SheetUnit::Degree) return "\xC2\xBA";
    if (kind_.sheetUnit != SheetUnit::Own) return {};
    const char device = source_.config.deviceType;
    return VisitRecordClass(record_.type, [&](auto t) -> std::string {
      using C = typename decltype(t)::type;
      if constexpr (std::is_void_v<C>) {
        return {};
      } else if constexpr (requires(const C& c) { c.GetUnitForChannel(0, device); }) {
        return static_cast<const C&>(record_).GetUnitForChannel(channel, device);
      } else if constexpr (requires(const C& c) { c.GetUnitWithFlags(device); }) {
        return static_cast<const C&>(record_).GetUnitWithFlags(device);
      } else {
        return {};
      }
    });
  }

  std::string Value(float v, int channel, int expColumn) const {
    std::string number;
    switch (kind_.sheetValue) {
      case SheetValue::Scaled: {
        int32_t e = source_.exponent ? source_.exponent(kind_.sheetExpPanel, kind_.sheetExpRow, expColumn) : 0;
        return charts::FormatFloatPicture("0.###", static_cast<double>(v) / std::pow(10.0, e)) + UnitPrefixText(e) +
               Unit(channel);
      }
      case SheetValue::Unscaled: return charts::FormatFloatPicture("0.###", v) + Unit(channel);
      case SheetValue::Bare: return charts::FormatFloatPicture("0.###", v);
      case SheetValue::None: break;
    }
    return number;
  }

  int ExpColumn(int channel) const {
    return kind_.sheetExpPerChannel ? kind_.sheetExpColumn + channel : kind_.sheetExpColumn;
  }

  // The Min, Avg and Max of a Medida slot into group g (series left out by
  // the mode-17 rule stay empty).
  void Triple(SheetLine& line, int group, int slot, int channel, bool avgOnly) const {
    const auto& m = static_cast<const Medida&>(record_);
    const auto s = static_cast<size_t>(slot);
    const int col = 3 + 3 * group;
    const int e = ExpColumn(channel);
    if (!avgOnly) line[col] = Value(m.minValues[s], channel, e);
    line[col + 1] = Value(m.avgValues[s], channel, e);
    if (!avgOnly) line[col + 2] = Value(m.maxValues[s], channel, e);
  }

 private:
  const SheetSource& source_;
  const Base& record_;
  const RecordKind& kind_;
};

}  // namespace

std::vector<SheetLine> FillSheetLines(const SheetSource& source, int32_t first, int visibleLines) {
  const ks::vector& items = *source.items;
  visibleLines = std::clamp(visibleLines, 0, kSheetMaxVisibleLines);
  // One spare line for the second line of a two-line record at the bottom.
  std::vector<SheetLine> lines(static_cast<size_t>(visibleLines) + 1);
  const bool mode17 = source.config.appMode == 17;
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
    if (!(typeCode == code::TDD && NoLoadCurrent(source.loadCurrent))) line[0] = SheetTimeCell(record->timeStamp);
    LineWriter w(source, *record, kind);
    const uint8_t mask = record->mask;
    switch (kind.sheetRow) {
      case SheetRow::None: break;
      case SheetRow::Voltage:
      case SheetRow::Current: {
        const bool current = kind.sheetRow == SheetRow::Current;
        bool caption = false;
        for (int c = current ? 4 : 0; c <= (current ? 7 : 3); ++c) {
          if (!MaskBit(c, mask)) continue;
          if (!caption) line[1] = Caption(kind.sheetCaption), caption = true;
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
      case SheetRow::TwoLine: {
        bool caption = false;
        for (int c = 0; c <= 3; ++c) {
          if (!MaskBit(c, mask)) continue;
          if (!caption) line[1] = Caption(kind.sheetCaption), caption = true;
          w.Triple(line, c, MaskBitSlot(c, mask), c, false);
        }
        if (caption) ++filled;
        bool second = false;
        for (int c = 4; c <= 7; ++c) {
          if (!MaskBit(c, mask)) continue;
          SheetLine& next = lines[static_cast<size_t>(filled)];
          if (!second) {
            next = SheetLine{};
            next[0] = SheetTimeCell(record->timeStamp);
            next[1] = Caption(kind.sheetCaption2);
            second = true;
          }
          w.Triple(next, c - 4, MaskBitSlot(c, mask), c, false);
        }
        if (second) ++filled;
        break;
      }
      case SheetRow::Power: {
        line[1] = Caption(kind.sheetCaption);
        for (int c = 0; c <= 3; ++c) {
          if (!MaskBit(c, mask)) continue;
          if (mode17 && kind.sheetApp17 == SheetApp17::NoLowCells && c <= 2) continue;
          w.Triple(line, c == 3 ? 4 : c, MaskBitSlot(c, mask), c, false);
        }
        ++filled;
        break;
      }
      case SheetRow::Total: {
        line[1] = Caption(kind.sheetCaption);
        const auto& u = static_cast<const UnbalanceVn&>(*record);
        const int e = w.ExpColumn(0);
        line[15] = w.Value(u.minValue, 0, e);
        line[16] = w.Value(u.avgValue, 0, e);
        line[17] = w.Value(u.maxValue, 0, e);
        ++filled;
        break;
      }
      case SheetRow::NeutralSlot: {
        line[1] = Caption(kind.sheetCaption);
        // The slot of channel 3, or of the nearest lower present channel; no
        // cells when no voltage channel is present.
        const int slot = MaskBitSlot(3, mask);
        if (slot >= 0) w.Triple(line, 4, slot, 3, false);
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
