// The printed report's run on a PDF printer: kit charts painted into their
// slots through the page's painter, read back with pdftotext.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <stdexcept>

#include "app/charts/kit/chart_painter.h"
#include "app/reports/dialog/chart_picture.h"
#include "app/reports/dialog/qt_print_canvas.h"
#include "app/reports/dialog/report_job.h"
#include "tests/shell/desktop_test_support.h"
#include "tests/shell/qt_app.h"

namespace ks::reports {
namespace {

using test::RunTool;

// Prints five one-record windows through a real PDF printer, once to the end and once with a
// filler that throws on its second call. The host keeps one line chart and paints it into the slot
// the run gives it, using the Qt canvas's own painter. After the job and the canvas have ended and
// the printer is gone, command line tools read the page count, the page text and a rendered image
// back from the file.
struct ChartHost : ReportHost {
  // Borrowed, and set before the run starts, because PaintChart takes the painter from here and
  // not from its canvas argument.
  QtPrintCanvas* canvas = nullptr;
  charts::TChart chart;
  bool legend = false, open = false;
  void OpenReportCache(double, double) override { open = true; }
  void CloseReportCache() override { open = false; }
  void SetUseReportCache(bool) override {}
  bool LegendChecked() override { return legend; }
  void SetLegendChecked(bool c) override { legend = c; }
  void Status(const std::string&) override {}
  std::string RangeText(double a, double b) override {
    return "From " + std::to_string(static_cast<int>(a)) + " To " + std::to_string(static_cast<int>(b));
  }
  void StyleChartForPrint() override {
    chart.Color = charts::clWhite;
    chart.Title.Font.Color = charts::clBlack;
  }
  void SetChartTitle(const std::string& t) override { chart.Title.Text = t; }
  void PaintChart(PrintCanvas&, const PrintRect& r) override { PaintChartPicture(canvas->painter(), chart, r); }
};

std::vector<PlanStretch> Plan(int windows) {
  PlanStretch s;
  s.last = windows - 1;
  s.start = 1.0;
  s.end = windows;
  for (int i = 0; i < windows; ++i) s.windows.push_back({1.0 + i, 1.0 + i, i});
  return {s};
}

TEST(ReportPicture, ChartsPrintInTheirSlotsAndAThrowingFillerStillLeavesAValidPdf) {
  // Comes first, since Qt's printers and fonts need an application object.
  TestApp();
  charts::InstallQtChartEnvironment();
  QTemporaryDir dir;
  // When the variable names a directory the PDFs are written there and outlive the test; otherwise
  // they vanish with the temporary directory.
  const QString keep = qEnvironmentVariable("KESTRUM_KEEP_REPORT_PDF");
  struct Case {
    const char* name;
    bool throwInSecond;
    int pages;
  };
  // Five charts at three to a page take 2 pages. With the throw at the second filler only the
  // first chart is printed, on 1 page.
  for (const Case& c : {Case{"five charts", false, 2}, Case{"throwing filler", true, 1}}) {
    const QString pdf = (keep.isEmpty() ? dir.path() : keep) + "/" + QString::fromUtf8(c.name) + ".pdf";
    ChartHost host;
    auto* series = host.chart.AddNew<charts::TFastLineSeries>();
    for (int i = 0; i < 50; ++i) series->AddXY(i, (i * 7) % 13);
    bool threw = false;
    {
      // The inner block destroys the canvas and the printer before the tools below open the file.
      QPrinter printer(QPrinter::HighResolution);
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(pdf);
      QtPrintCanvas canvas(printer);
      host.canvas = &canvas;
      PrintJob job(canvas);
      job.Begin();
      PageFrame frame(job, FrameSettings{}, nullptr, [](const std::string&) {});
      ReportRun run(job, frame, host, {"demo.kst"});
      int n = 0;
      WindowedSection va{"", "Voltage ", {0}, [&](int) {
                           if (c.throwInSecond && ++n == 2) throw std::runtime_error("filler failed");
                         }};
      try {
        run.Run(Plan(5), {va}, {});
      } catch (const std::runtime_error&) {
        threw = true;
      }
      // Checked before the canvas is ended, so it is the run itself that must have finished the
      // job, even after a throw.
      EXPECT_FALSE(job.printing()) << c.name;
      canvas.End();
    }
    EXPECT_EQ(threw, c.throwInSecond) << c.name;
    EXPECT_FALSE(host.legend) << c.name;
    EXPECT_FALSE(host.open) << c.name;
    const QString info = RunTool("pdfinfo", {pdf});
    // The word boundary keeps an expected 1 from matching a count such as 12.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(c.pages))))
        << c.name << " " << info.toStdString();
    // Every page closes with its header band.
    const QString text = RunTool("pdftotext", {pdf, "-"});
    EXPECT_TRUE(text.contains(QStringLiteral("Page %1").arg(c.pages))) << c.name;
    // The first slot holds the chart's picture: ink inside the slot.
    const QString png = pdf + ".p1";
    // With -singlefile the tool adds only ".png" to the given name, with no page number, which is
    // the name loaded next.
    RunTool("pdftoppm", {"-r", "30", "-f", "1", "-l", "1", "-png", "-singlefile", pdf, png});
    const QImage page(png + ".png");
    ASSERT_FALSE(page.isNull()) << c.name;
    int ink = 0;
    // Counts dark pixels in a strip from 12% to 35% of the height, away from the side edges; the
    // white chart background adds nothing, so the count comes from drawn lines and text.
    for (int y = page.height() * 12 / 100; y < page.height() * 35 / 100; ++y)
      for (int x = page.width() / 10; x < page.width() * 9 / 10; ++x) ink += qGray(page.pixel(x, y)) < 128;
    EXPECT_GT(ink, 100) << c.name;
  }
}

}  // namespace
}  // namespace ks::reports
