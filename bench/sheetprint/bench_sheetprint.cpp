// The printed Spreadsheet page to PDF: the demonstration's records (repeated
// at later times until the row count is reached) through the page printer
// on a PDF printer, rows per second, beside a bare QPainter drawText loop of
// the same texts at the same places to a second PDF, in the same run.
//
// KESTRUM_BENCH_ROWS sets the row count (default 100000; 10000 with
// KESTRUM_BENCH_SMALL=1). KESTRUM_BENCH_PDF names the printed PDF (default a
// file in the temporary folder).
#include <unistd.h>

#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/model/kestrum_db_binding.h"
#include "app/model/measurement.h"
#include "app/model/record_kinds.h"
#include "app/model/records.h"
#include "app/platform/numtext.h"
#include "app/reports/dialog/qt_print_canvas.h"
#include "app/reports/sheetprint/sheet_print.h"
#include "bench/bench_support.h"
#include "bench/forwarding_canvas.h"
#include "tools/demo/demo_measurement.h"

namespace {

using ks::bench::ExeFolder;
using ks::bench::Now;

// The rows the bench prints: every kind the spreadsheet lists.
bool Printed(uint8_t code) {
  const ks::RecordKind& kind = ks::KindOf(code);
  return kind.sheetList != ks::SheetList::Never && kind.sheetRow != ks::SheetRow::None;
}

class BenchView : public ks::sheetprint::SheetPrintView {
 public:
  ks::sheetprint::ColumnFlags Boxes() const override { return {true, true, true, true, true, true}; }
  std::string GridHeader(int column) const override {
    switch (column) {
      case 0: return "Date";
      case 1: return "Function";
      case 2: return "Duration";
      case 3: return "L1N (V) / L1 (A) Min";
      case 6: return "L2N (V) / L2 (A) Min";
      case 9: return "L3N (V) / L3 (A) Min";
      default: return "N (V) / N (A) Min";
    }
  }
  double TimeRangeFrom() const override { return 0.0; }
  double TimeRangeTo() const override { return 1e9; }
  char Tipo() const override { return '5'; }
  int32_t Topol() const override { return config.Topol; }
  const ks::vector& Items() const override { return m.records; }
  std::string WindowCaption() const override { return "demo.hxqo"; }
  bool ChartShown(ks::ViewPanel, int) const override { return true; }
  bool ChartExists(ks::ViewPanel, int) const override { return true; }
  int32_t ScaleExponent(ks::ViewPanel, int, int) const override { return 0; }
  bool IsSheetRowHidden(uint8_t code) override { return !Printed(code); }
  bool EventPhaseShown(int) const override { return true; }
  int32_t VoltageGroupCounter(uint8_t) const override { return 1; }
  int32_t CurrentGroupCounter(uint8_t) const override { return 1; }
  double LoadCurrent() const override { return 0; }
  int32_t Counter(uint8_t) const override { return 0; }
  std::string CheckPFCaption() const override { return "PF"; }
  std::string CheckDPFCaption() const override { return "DPF"; }
  std::string CurrencyText() const override { return "EUR"; }

  ks::Measurement m;
  ks::Configuration config;
};

// Forwards to the PDF canvas and keeps the texts and page breaks for the
// baseline.
class KeepingCanvas : public ks::bench::ForwardingCanvas {
 public:
  using ForwardingCanvas::ForwardingCanvas;
  struct Text {
    int x, y, size;
    std::string text;
  };
  void SetFontSize(int points) override {
    size_ = points;
    to_.SetFontSize(points);
  }
  void TextOut(int x, int y, const std::string& text) override {
    texts.push_back({x, y, size_, text});
    to_.TextOut(x, y, text);
  }
  void NewPage() override {
    texts.push_back({-1, -1, 0, {}});
    to_.NewPage();
  }
  std::vector<Text> texts;

 private:
  int size_ = 10;
};

void PdfPrinter(QPrinter& printer, const std::string& path) {
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(path));
  printer.setPageOrientation(QPageLayout::Landscape);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ks::SetKestrumDbLibraryPath(ExeFolder() + "/../bin/libs/libKestrumDB.so");
  const bool small = std::getenv("KESTRUM_BENCH_SMALL") != nullptr;
  long rows = small ? 10000 : 100000;
  if (const char* r = std::getenv("KESTRUM_BENCH_ROWS")) rows = std::strtol(r, nullptr, 10);
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = tmp ? tmp : "/tmp";
  const char* pdf = std::getenv("KESTRUM_BENCH_PDF");
  const std::string printed = pdf ? pdf : folder + "/bench_sheetprint.pdf";
  const std::string bare = folder + "/bench_sheetprint_bare.pdf";

  BenchView view;
  view.m.records.SetOwnerDeviceType('5');
  std::vector<ks::OwnedRecord> demo;
  ks::demo::BuildDemoMeasurement(view.config, [&](ks::Base* b) { demo.emplace_back(b); });
  long count = 0;
  for (int round = 0; count < rows; ++round) {
    for (auto& r : demo) {
      if (count >= rows) break;
      if (!Printed(r->type)) continue;
      const double t = r->timeStamp;
      r->timeStamp += round * 8.0;
      view.m.records.AppendCopy(*r);
      r->timeStamp = t;
      ++count;
    }
  }

  std::vector<KeepingCanvas::Text> texts;
  double printSeconds = 0;
  {
    QPrinter printer(QPrinter::HighResolution);
    PdfPrinter(printer, printed);
    ks::reports::QtPrintCanvas pdfCanvas(printer);
    KeepingCanvas canvas(pdfCanvas);
    ks::reports::PrintJob job(canvas);
    ks::reports::PageFrame frame(job, ks::reports::FrameSettings{}, nullptr, [](const std::string&) {});
    job.Begin();
    const double t0 = Now();
    ks::sheetprint::PrintSpreadsheetPage(frame, view);
    pdfCanvas.End();
    printSeconds = Now() - t0;
    texts = std::move(canvas.texts);
  }
  double bareSeconds = 0;
  {
    QPrinter printer(QPrinter::HighResolution);
    PdfPrinter(printer, bare);
    QPainter painter(&printer);
    QFont font(QStringLiteral("Arial"));
    const double t0 = Now();
    int size = 0;
    for (const auto& t : texts) {
      if (t.x < 0) {
        printer.newPage();
        continue;
      }
      if (t.size != size) {
        size = t.size;
        font.setPointSize(size);
        painter.setFont(font);
      }
      painter.drawText(QPoint(t.x, t.y), QString::fromUtf8(t.text.data(), static_cast<qsizetype>(t.text.size())));
    }
    painter.end();
    bareSeconds = Now() - t0;
  }
  const double rate = static_cast<double>(count) / printSeconds;
  const double bareRate = static_cast<double>(count) / bareSeconds;
  ks::num::PrintC("printed %ld rows (%zu texts) to %s in %.3f s; bare drawText loop %.3f s\n", count, texts.size(),
                  printed.c_str(), printSeconds, bareSeconds);
  ks::num::PrintC("sheetprint: %.0f rows/s, baseline %.0f rows/s, ratio %.2f\n", rate, bareRate, bareRate / rate);
  return 0;
}
