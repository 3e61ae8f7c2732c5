// Print current page on a fake view, printed to a PDF and read back with the
// poppler tools: orientation by page and restored, legends shown while
// printing, the empty Statistics message, the stored screen in the middle
// half of the page, the job title.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>

#include "app/charts/kit/chart_painter.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/medida.h"
#include "app/model/records.h"
#include "app/model/texts/translated_text_table.h"
#include "app/reports/dialog/report_view.h"
#include "app/shell/tvp.h"
#include "tests/shell/desktop_test_support.h"
#include "tests/shell/fake_seam.h"
#include "tests/shell/fake_view.h"
#include "tests/shell/qt_app.h"

namespace ks::shell {
namespace {

using test::RunTool;

using namespace charts;  // page numbers

const int kVoltsAmpsSlot = PanelSlotOfPage(kPageVoltsAmps);

// Page printers that write their own name on the page.
struct NamingPrinter : PagePrinter {
  std::vector<std::string> calls;
  std::vector<bool> legendsAtPrint;
  DateTime summaryFrom = -1, summaryTo = -1;
  void Name(QPainter& p, const char* name) {
    calls.push_back(name);
    p.drawText(QPointF(200, 400), QString::fromLatin1(name));
  }
  void PrintSummaryPage(QPainter& p, QPrinter&, view::ViewWindowPort&, DateTime from, DateTime to) override {
    summaryFrom = from;
    summaryTo = to;
    Name(p, "PrintSummaryPage");
  }
  void PrintSpreadsheetPage(QPainter& p, QPrinter&, view::ViewWindowPort&) override { Name(p, "PrintSpreadsheetPage"); }
  void PrintPanelPage(QPainter& p, QPrinter&, GraficosPanel& panel) override {
    Name(p, "PrintPanelPage");
    for (int i = 0; i < kPanelCharts; ++i)
      if (panel.shown[i] && panel.charts[i]) legendsAtPrint.push_back(panel.charts[i]->Legend.Visible);
  }
  void PrintStatisticsPage(QPainter& p, QPrinter&, view::ViewWindowPort&) override { Name(p, "PrintStatisticsPage"); }
  void PrintDipsSwellsPage(QPainter& p, QPrinter&, view::ViewWindowPort&) override { Name(p, "PrintDipsSwellsPage"); }
  void PrintFreqUnbalPage(QPainter& p, QPrinter&, view::ViewWindowPort&) override { Name(p, "PrintFreqUnbalPage"); }
  void PrintRvcPage(QPainter& p, QPrinter&, view::ViewWindowPort&) override { Name(p, "PrintRvcPage"); }
};

struct Print {
  Print() {
    TestApp();
    SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
    view = std::make_unique<testing::FakeView>();
    ShellServices services;
    services.listNetworks = [] { return QList<VisibleNetwork>{}; };
    w = std::make_unique<TVP>(QStringList{"kestrum"}, services);
    w->ActiveViewSource = [this] { return view.get(); };
    w->PagePrinters = &printers;
    w->PrintDialog = [this](QPrinter&) { return confirm; };
    pdf = dir.path() + "/page.pdf";
    QPrinter& printer = TVP::Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
  }
  // "Page size: 841.89 x 595.276 pts (A4)": true when wider than high.
  bool PrintedLandscape() const {
    const QString info = RunTool("pdfinfo", {pdf});
    const qsizetype at = info.indexOf("Page size:");
    const QStringList words = info.mid(at + 10).simplified().split(' ');
    return words.size() > 2 && words[0].toDouble() > words[2].toDouble();
  }
  QString Text() const { return RunTool("pdftotext", {pdf, "-"}); }
  QTemporaryDir dir;
  QString pdf;
  bool confirm = true;
  NamingPrinter printers;
  RecordingSeam seam;
  std::unique_ptr<testing::FakeView> view;
  std::unique_ptr<TVP> w;
};

// The print dialog proposed the file printed before: confirmed, it wrote
// over it.
TEST(PrintPage, DialogProposesANewFileBesideTheOnePrintedBefore) {
  QTemporaryDir dir;
  const QString last = dir.path() + "/report.pdf";
  EXPECT_EQ(TVP::FreshOutputFileName(last), last);  // nothing there yet
  QFile(last).open(QIODevice::WriteOnly);
  EXPECT_EQ(TVP::FreshOutputFileName(last), dir.path() + "/report (2).pdf");
  QFile(dir.path() + "/report (2).pdf").open(QIODevice::WriteOnly);
  EXPECT_EQ(TVP::FreshOutputFileName(last), dir.path() + "/report (3).pdf");
  EXPECT_EQ(TVP::FreshOutputFileName(QString()), QString());
}

TEST(PrintPage, SummaryPortraitOthersLandscapeThePrinterKeepsItsOrientation) {
  struct Case {
    int page;
    const char* printer;
    bool landscape;
  };
  const Case cases[] = {
      {kPageSummary, "PrintSummaryPage", false},     {kPageSpreadsheet, "PrintSpreadsheetPage", true},
      {kPageVoltsAmps, "PrintPanelPage", true},      {kPageDipsSwells, "PrintDipsSwellsPage", true},
      {kPageFreqUnbal, "PrintFreqUnbalPage", true},  {kPageRVC, "PrintRvcPage", true},
      {kPagePowerUnbalance, "PrintPanelPage", true},
  };
  for (const Case& k : cases)
    for (QPageLayout::Orientation before : {QPageLayout::Portrait, QPageLayout::Landscape}) {
      Print c;
      TVP::Printer().setPageOrientation(before);
      c.view->page = k.page;
      c.w->FilePrintPageClick();
      EXPECT_EQ(c.printers.calls, (std::vector<std::string>{k.printer})) << k.page;
      EXPECT_EQ(c.PrintedLandscape(), k.landscape) << k.page;
      EXPECT_TRUE(c.Text().contains(k.printer)) << k.page;
      EXPECT_EQ(TVP::Printer().pageLayout().orientation(), before) << k.page;
    }
}

TEST(PrintPage, TheSummaryPrintsFromTheFirstToTheLastItem) {
  Print c;
  for (double t : {45000.5, 45001.0, 45000.75}) {  // the last item is not the latest
    Medida m;
    m.type = RMSVoltPhN::kTypeCode;
    m.timeStamp = t;
    c.view->measurement().records.AppendCopy(m);
  }
  c.view->page = kPageSummary;
  c.w->FilePrintPageClick();
  EXPECT_DOUBLE_EQ(c.printers.summaryFrom, 45000.5);
  EXPECT_DOUBLE_EQ(c.printers.summaryTo, 45000.75);
}

// A view that also offers the report dialog its Summary texts, as the
// measurement view does.
struct ReportingView : testing::FakeView, reports::ReportView {
  const Measurement& ReportMeasurement() const override { return measurement(); }
  reports::ReportViewFacts ReportFacts() const override { return {}; }
  reports::SummaryPageSource ReportSummary() const override {
    reports::SummaryPageSource s;
    s.measurementPath = "/data/substation.hxqo";
    s.instrument = {"Instrument", {{"Serial Number", "TV-40417"}}, true};
    s.location = "North feeder";
    return s;
  }
  reports::ReportInputs ReportInputsSnapshot() const override { return {}; }
  std::shared_ptr<void> HoldForJob() override { return nullptr; }
};

TEST(PrintPage, TheSummaryPrintsTheViewsSummaryTextsWithoutAStandIn) {
  Print c;
  c.w->PagePrinters = nullptr;  // the program's own printers
  c.view = std::make_unique<ReportingView>();
  c.view->page = kPageSummary;
  c.w->FilePrintPageClick();
  const QString text = c.Text();
  EXPECT_TRUE(text.contains("TV-40417")) << text.toStdString();
  EXPECT_TRUE(text.contains("North feeder")) << text.toStdString();
  EXPECT_TRUE(text.contains("substation.hxqo")) << text.toStdString();
  EXPECT_FALSE(c.PrintedLandscape());
}

TEST(PrintPage, TheJobCarriesTheReportTitle) {
  Print c;
  c.view->page = kPageVoltsAmps;
  c.w->FilePrintPageClick();
  EXPECT_TRUE(
      RunTool("pdfinfo", {c.pdf})
          .contains("Title:           " + QString::fromStdString(texts::Tx(texts::Label::CadenaPowQualMonReport))));
}

TEST(PrintPage, HiddenLegendsShowInPrintThenHideAgainWithOneRedraw) {
  Print c;
  c.view->page = kPageVoltsAmps;
  for (int s = 0; s < 2; ++s) c.view->Chart(kVoltsAmpsSlot, s).Legend.Visible = false;
  ASSERT_FALSE(c.w->ViewLegend->isChecked());
  c.w->FilePrintPageClick();
  EXPECT_EQ(c.printers.legendsAtPrint, (std::vector<bool>{true, true}));
  for (int s = 0; s < 2; ++s) EXPECT_FALSE(c.view->Panels[kVoltsAmpsSlot].charts[s]->Legend.Visible);
  EXPECT_FALSE(c.w->ViewLegend->isChecked());
  EXPECT_FALSE(c.w->LegendRefreshSuppressed);
  EXPECT_EQ(c.view->Count("RefreshViewCharts"), 1);
  EXPECT_TRUE(c.w->SkipNextActivation);
}

TEST(PrintPage, ACancelledDialogPrintsNothingAndRestoresTheLegends) {
  Print c;
  c.confirm = false;
  c.view->page = kPageVoltsAmps;
  c.view->Chart(kVoltsAmpsSlot, 0).Legend.Visible = false;
  c.w->FilePrintPageClick();
  EXPECT_TRUE(c.printers.calls.empty());
  EXPECT_FALSE(QFile::exists(c.pdf));
  EXPECT_FALSE(c.view->Panels[kVoltsAmpsSlot].charts[0]->Legend.Visible);
}

TEST(PrintPage, AnEmptyStatisticsChartGivesItsMessageAndNoDocument) {
  Print c;
  c.view->page = kPageStatistics;
  c.view->fixed["GrStatistics"] = std::make_unique<TChart>();
  c.w->FilePrintPageClick();
  ASSERT_EQ(c.seam.messages.size(), 1u);
  EXPECT_EQ(c.seam.messages[0].text, texts::Tx(texts::Label::CadenaStatisticsVaciaPrintCurrentPage));
  EXPECT_TRUE(c.printers.calls.empty());
  EXPECT_FALSE(QFile::exists(c.pdf));
  EXPECT_EQ(TVP::Printer().pageLayout().orientation(), QPageLayout::Portrait);
  EXPECT_FALSE(c.w->LegendRefreshSuppressed);
}

TEST(PrintPage, TheScreenFillsTheMiddleHalfOfThePage) {
  Print c;
  QImage red(320, 240, QImage::Format_RGB32);
  red.fill(Qt::red);
  c.view->ShowScreen(red);
  c.w->FilePrintPageClick();
  EXPECT_TRUE(c.PrintedLandscape());
  RunTool("pdftoppm", {"-r", "40", "-png", "-singlefile", c.pdf, c.dir.path() + "/page"});
  QImage page(c.dir.path() + "/page.png");
  ASSERT_FALSE(page.isNull());
  const int w = page.width(), h = page.height();
  // The image goes into the PDF compressed: a channel may be off by a little.
  auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 && std::abs(a.blue() - b.blue()) < 8;
  };
  EXPECT_TRUE(near(page.pixelColor(w / 2, h / 2), Qt::red)) << page.pixelColor(w / 2, h / 2).name().toStdString();
  EXPECT_TRUE(near(page.pixelColor(w / 8, h / 8), Qt::white));
  EXPECT_TRUE(near(page.pixelColor(w - w / 8, h - h / 8), Qt::white));
}

// The program's panel page printer on a Voltage and Current page of two
// charts; the page is left as print_current_page.png in the build folder to
// be looked at.
TEST(PrintPage, TheProgramPrintsTheShownChartsOfAPanelPage) {
  Print c;
  InstallQtChartEnvironment();
  c.w->PagePrinters = nullptr;
  c.view->page = kPageVoltsAmps;
  const char* titles[] = {"Voltage L1", "Current L1"};
  const TColor colours[] = {clRed, clBlue};
  for (int s = 0; s < 2; ++s) {
    TChart& chart = c.view->Chart(kVoltsAmpsSlot, s);
    chart.SetBounds(0, s * 300, 1000, 300);
    chart.Title.Text = titles[s];
    auto* line = chart.AddNew<TFastLineSeries>();
    line->Title = titles[s];
    line->SeriesColor = colours[s];
    for (int i = 0; i < 200; ++i) line->AddXY(i, (s ? 5.0 : 230.0) + std::sin(i / 10.0) * (s ? 2.0 : 8.0));
  }
  c.w->FilePrintPageClick();
  EXPECT_TRUE(c.PrintedLandscape());
  RunTool("pdftoppm", {"-r", "60", "-png", "-singlefile", c.pdf, c.dir.path() + "/page"});
  QImage page(c.dir.path() + "/page.png");
  ASSERT_FALSE(page.isNull());
  int red = 0, blue = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QColor p = page.pixelColor(x, y);
      red += p.red() > 200 && p.green() < 60 && p.blue() < 60;
      blue += p.blue() > 200 && p.red() < 60 && p.green() < 60;
    }
  EXPECT_GT(red, 100);
  EXPECT_GT(blue, 100);
  const QString shots = qEnvironmentVariable("KESTRUM_BUILD_DIR", ".");
  page.save(shots + "/print_current_page.png");
}

// The program's Rapid Voltage Changes printer: the view's chart below the
// fitted header band, on a landscape page.
TEST(PrintPage, TheRapidVoltageChangesChartPrintsBelowTheHeader) {
  Print c;
  InstallQtChartEnvironment();
  c.w->PagePrinters = nullptr;
  c.view->page = kPageRVC;
  auto chart = std::make_unique<TChart>();
  chart->SetBounds(0, 0, 800, 300);
  auto* line = chart->AddNew<TFastLineSeries>();
  line->SeriesColor = clRed;
  for (int i = 0; i < 200; ++i) line->AddXY(i, 230.0 + std::sin(i / 10.0) * 8.0);
  c.view->fixed["GrVRT"] = std::move(chart);
  c.w->FilePrintPageClick();
  EXPECT_TRUE(c.PrintedLandscape());
  RunTool("pdftoppm", {"-r", "40", "-png", "-singlefile", c.pdf, c.dir.path() + "/page"});
  QImage page(c.dir.path() + "/page.png");
  ASSERT_FALSE(page.isNull());
  int redAbove = 0, redBelow = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QColor p = page.pixelColor(x, y);
      if (p.red() > 200 && p.green() < 60 && p.blue() < 60) (y < page.height() / 15 ? redAbove : redBelow)++;
    }
  EXPECT_EQ(redAbove, 0);
  EXPECT_GT(redBelow, 50);
  const TChart& printed = *c.view->fixed["GrVRT"];
  EXPECT_EQ(printed.Width(), 800);  // the view's chart keeps its bounds
  EXPECT_EQ(printed.Height(), 300);
}

}  // namespace
}  // namespace ks::shell
