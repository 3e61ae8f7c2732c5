// The fake view, the page and the row-text lookups the spreadsheet printing
// tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <type_traits>

#include "app/model/kestrum_db_binding.h"
#include "app/model/measurement.h"
#include "app/model/records.h"
#include "app/reports/sheetprint/sheet_print.h"
#include "tests/model/record_factory.h"

namespace ks::sheetprint::sheet_test {

using reports::PageFrame;
using reports::PrintJob;
using reports::RecordingCanvas;

constexpr double kDay = 45000.0;
constexpr double kSecond = 1.0 / 86400.0;

inline bool BindDbLibrary() {
  const char* bin = std::getenv("KESTRUM_BIN_DIR");
  if (bin == nullptr) return false;
  SetKestrumDbLibraryPath(std::string(bin) + "/libs/libKestrumDB.so");
  std::string why;
  return KestrumDb(&why) != nullptr;
}

inline OwnedRecord NewRecord(uint8_t typeCode, uint8_t mask, double time) {
  OwnedRecord r = ks::test::NewRecordOfClass(typeCode);
  r->type = typeCode;
  r->mask = mask;
  r->timeStamp = time;
  if (FamilyOf(typeCode) == Family::Medida) {
    auto* m = static_cast<Medida*>(r.get());
    m->SetArrayCounts(8);
    for (size_t s = 0; s < 8; ++s) {
      m->minValues[s] = 100.0f + static_cast<float>(s);
      m->avgValues[s] = 200.0f + static_cast<float>(s);
      m->maxValues[s] = 300.0f + static_cast<float>(s);
      m->statusWords[s] = 0;
    }
  }
  return r;
}

class FakeView : public SheetPrintView {
 public:
  FakeView() { m->records.SetOwnerDeviceType('5'); }
  ColumnFlags Boxes() const override { return boxes; }
  std::string GridHeader(int column) const override {
    static const std::map<int, std::string> h{{0, "Date "},
                                              {1, " Function"},
                                              {2, "Duration"},
                                              {3, "L1N (V) / L1 (A) Min"},
                                              {6, "L2N (V) / L2 (A) Min"},
                                              {9, "L3N (V) / L3 (A) Min"},
                                              {12, "N (V) / N (A) Min"}};
    return h.at(column);
  }
  double TimeRangeFrom() const override { return from; }
  double TimeRangeTo() const override { return to; }
  char Tipo() const override { return tipo; }
  int32_t Topol() const override { return topol; }
  const ks::vector& Items() const override { return m->records; }
  std::string WindowCaption() const override { return "demo.hxqo"; }
  bool ChartShown(ViewPanel panel, int channel) const override { return shown.count({panel, channel}) != 0; }
  bool ChartExists(ViewPanel panel, int channel) const override { return ChartShown(panel, channel); }
  int32_t ScaleExponent(ViewPanel panel, int row, int channel) const override {
    auto it = exponents.find({static_cast<int>(panel), row, channel});
    return it == exponents.end() ? 0 : it->second;
  }
  bool IsSheetRowHidden(uint8_t code) override { return hidden.count(code) != 0; }
  bool EventPhaseShown(int phase) const override { return phases.count(phase) != 0; }

  FakeView& Add(OwnedRecord r) {
    if ((r->mask & 0x0F) != 0) ++voltageCounts[r->type];
    if ((r->mask & 0xF0) != 0) ++currentCounts[r->type];
    m->records.AppendCopy(*r);
    return *this;
  }
  FakeView& Add(uint8_t code, uint8_t mask, double time) { return Add(NewRecord(code, mask, time)); }
  void ShowAll() {
    for (int ch = 0; ch < 8; ++ch) {
      shown.insert({ViewPanel::VoltsAmps, ch});
      shown.insert({ViewPanel::Power, ch});
    }
  }

  bool bound = BindDbLibrary();
  std::unique_ptr<Measurement> m = std::make_unique<Measurement>();
  ColumnFlags boxes{false, true, false, false, false, false};
  double from = kDay - 1.0, to = kDay + 1.0;
  char tipo = '5';
  int32_t topol = 0;
  std::set<std::pair<ViewPanel, int>> shown;
  std::map<std::tuple<int, int, int>, int32_t> exponents;
  std::set<uint8_t> hidden;
  std::set<int> phases{0, 1, 2, 3, 4, 5, 6, 7};

  // The two-line codes' group counters, raised by Add from each record's mask.
  int32_t VoltageGroupCounter(uint8_t code) const override {
    auto it = voltageCounts.find(code);
    return it == voltageCounts.end() ? 0 : it->second;
  }
  int32_t CurrentGroupCounter(uint8_t code) const override {
    auto it = currentCounts.find(code);
    return it == currentCounts.end() ? 0 : it->second;
  }
  std::map<uint8_t, int32_t> voltageCounts, currentCounts;
  double LoadCurrent() const override { return loadCurrent; }
  int32_t Counter(uint8_t code) const override {
    auto it = counters.find(code);
    return it == counters.end() ? 0 : it->second;
  }
  double loadCurrent = 0;
  std::map<uint8_t, int32_t> counters;
  std::string CheckPFCaption() const override { return pfCaption; }
  std::string CheckDPFCaption() const override { return dpfCaption; }
  std::string CurrencyText() const override { return currency; }
  std::string pfCaption = "PF", dpfCaption = "DPF", currency = "EUR";
};

struct Page {
  RecordingCanvas canvas{7016, 4960};
  PrintJob job{canvas};
  PageFrame frame{job, reports::FrameSettings{}, nullptr, [](const std::string&) {}};
  Page() { job.Begin(); }
  void Print(FakeView& v) { PrintSpreadsheetPage(frame, v); }
  // The texts of the line that starts with the time text of `time`, as
  // (x in column widths from the row's value start, text).
  const RecordingCanvas::Entry* Find(const std::string& text) const { return canvas.FindText(text); }
  std::vector<const RecordingCanvas::Entry*> LineAt(int y) const {
    std::vector<const RecordingCanvas::Entry*> out;
    for (const auto& e : canvas.entries())
      if (e.op == RecordingCanvas::Op::Text && e.rect.top == y) out.push_back(&e);
    return out;
  }
};

// The texts of the first row line (the one with the caption).
inline std::vector<std::pair<int, std::string>> RowTexts(const Page& p, const std::string& caption) {
  const auto* c = p.Find(caption);
  std::vector<std::pair<int, std::string>> out;
  if (c == nullptr) return out;
  for (const auto* e : p.LineAt(c->rect.top)) out.emplace_back(e->rect.left, e->text);
  return out;
}

// The cells of a row line as (column widths after valueStart, text); the
// time, caption and duration texts left of valueStart are left out.
inline std::vector<std::pair<int, std::string>> ValueCells(const Page& p, const std::string& caption, int valueStart,
                                                           int cw) {
  std::vector<std::pair<int, std::string>> out;
  for (auto& [x, text] : RowTexts(p, caption))
    if (x >= valueStart) out.emplace_back((x - valueStart) / cw, text);
  return out;
}

// Where a row's value cells begin: after the time, caption and duration
// columns of the frame's boxes.
inline int ValueStart(const ColumnFlags& boxes, int cw) {
  const int caption = StepColumns(cw / 2, kTimeColumnFactor, cw);
  return boxes[kDuration] ? caption + 3 * cw : StepColumns(caption, 1.5, cw);
}

// The column width of the frame's boxes on the 7016-unit page.
inline int WidthOf(const ColumnFlags& boxes) {
  int n = 0;
  for (int k = kPhase1; k <= kTotal; ++k) n += boxes[static_cast<size_t>(k)] ? 1 : 0;
  if (n <= 3) return 7016 / 15;
  if (n == 4) return 7016 / 18;
  return boxes[kDuration] ? 7016 / 21 : 7016 / 20;
}

using Cells = std::vector<std::pair<int, std::string>>;
// The value cells of the line with the caption, at the column width and value
// start of the boxes.
inline Cells ValueCells(const Page& p, const std::string& caption, const ColumnFlags& boxes) {
  const int cw = WidthOf(boxes);
  return ValueCells(p, caption, ValueStart(boxes, cw), cw);
}

}  // namespace ks::sheetprint::sheet_test
