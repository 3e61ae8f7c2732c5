// The demonstration's chart pages printed by "Print current page" to PDF:
// each page's header title and tables read back with pdftotext, the view's
// charts as they were before (bounds, colour), each page left as a PNG in
// the build folder's pictures/ to be looked at. (The view never shows the
// Rapid Voltage Changes tab, so that page is left to the printers' tests.)
#include <gtest/gtest.h>

#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <cmath>
#include <filesystem>

#include "app/charts/kit/label_format.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/texts/translated_text_table.h"
#include "app/pages/stat_page/statistics_page.h"
#include "app/reports/dialog/tdlg_report.h"
#include "app/shell/forms.h"
#include "app/shell/program_services.h"
#include "app/shell/tvp.h"
#include "app/view/tven.h"
#include "tests/reports/opened_demo.h"
#include "tests/shell/desktop_test_support.h"
#include "tests/shell/qt_app.h"

namespace ks::shell {
namespace {

using test::RunTool;
using test::SilentDialogs;

using namespace charts;  // page numbers
using texts::Label;
using texts::Tx;

struct Bounds {
  int left, top, width, height;
  TColor colour;
  bool operator==(const Bounds&) const = default;
};
Bounds BoundsOf(const TChart& c) { return {c.Left(), c.Top(), c.Width(), c.Height(), c.Color}; }

// Print current page of the view's active page into a PDF of the test's
// pictures folder; returns the PDF's path.
QString PrintCurrentPageToPdf(TVP& main, const char* name) {
  const QString pdf = QString::fromStdString(test::PictureFolder()) + "/" + name + ".pdf";
  QFile::remove(pdf);
  QPrinter& printer = TVP::Printer();
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  main.FilePrintPageClick();
  return pdf;
}

TEST(ChartPagePrintDemo, TheDemonstrationsChartPagesToPdf) {
  test::OpenedDemo demo("demo.hxqo", [](TVP&) { statpage::InstallStatisticsPage(view::InstalledPageServices()); });
  TVP* main = demo.main.get();
  view::TVen* v = main->ActiveMeasurementView();
  ASSERT_NE(v, nullptr);
  main->PrintDialog = [](QPrinter&) { return true; };
  // The report dialog's logo, as the program finds it beside itself.
  auto* dialog = main->findChild<reports::TDlgReport*>();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->CBLogo->isChecked());
  dialog->EditPathLogo->setText(qEnvironmentVariable("KESTRUM_BIN_DIR") + "/templates/Zelvo-800x235.jpg");

  const char* build = std::getenv("KESTRUM_BUILD_DIR");
  const std::string pictures = std::string(build ? build : ".") + "/pictures";
  std::filesystem::create_directories(pictures);
  QTemporaryDir dir;

  struct Case {
    int page;
    const char* name;
    std::vector<const char*> grids;  // grids whose first cells print
    std::vector<const char*> labels;
  };
  const Case cases[] = {
      {kPageVoltsAmps, "volts_amps", {}, {}},
      {kPageStatistics, "statistics", {"RejillaStatistics", "RejillaMaxs"}, {"LabelMaxs", "LabelMins"}},
      {kPageDipsSwells, "dips_swells", {"RejillaDips", "RejillaSwells"}, {}},
      {kPageFreqUnbal, "freq_unbal", {}, {}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(v->PageVisible(c.page)) << c.name;
    v->SetActivePage(c.page);
    v->QuitarCursores();
    if (c.page == kPageStatistics) statpage::UpdateStatistics(*v);
    std::vector<std::pair<TChart*, Bounds>> before;
    if (GraficosPanel* panel = PanelSlotOfPage(c.page) >= 0 ? v->Panel(c.page) : nullptr)
      for (TChart* chart : panel->charts)
        if (chart) before.emplace_back(chart, BoundsOf(*chart));
    for (const char* fixed : {"GrStatistics", "GrDipsSwells", "GrVRT"})
      if (TChart* chart = v->FixedChart(fixed)) before.emplace_back(chart, BoundsOf(*chart));

    const QString pdf = dir.path() + "/" + c.name + ".pdf";
    QPrinter& printer = TVP::Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    main->FilePrintPageClick();

    const QString text = RunTool("pdftotext", {"-layout", pdf, "-"});
    const QString caption = v->Pages()->tabText(c.page);
    EXPECT_TRUE(text.contains(caption + ". From ")) << c.name << "\n" << text.left(1500).toStdString();
    EXPECT_TRUE(text.contains("demo.hxqo")) << c.name;
    // The report dialog's logo in the header band (it is ticked by default).
    EXPECT_TRUE(RunTool("pdfimages", {"-list", pdf}).contains("image")) << c.name;
    EXPECT_TRUE(dialog->LogoPrinted) << c.name;
    for (const char* name : c.grids) {
      auto* grid = v->findChild<QTableWidget*>(name);
      ASSERT_NE(grid, nullptr) << name;
      ASSERT_NE(grid->item(0, 0), nullptr) << name;
      const QString cell = grid->item(0, 0)->text().simplified();
      if (!cell.isEmpty()) {
        EXPECT_TRUE(text.contains(cell)) << c.name << " " << name << " " << cell.toStdString();
      }
    }
    for (const char* name : c.labels) {
      auto* label = v->findChild<QLabel*>(name);
      ASSERT_NE(label, nullptr) << name;
      EXPECT_TRUE(text.contains(label->text())) << c.name << " " << name;
    }
    // The charts' own texts print as texts (a legend line of the first).
    if (c.page == kPageVoltsAmps && !before.empty() && before.front().first->SeriesCount() > 0) {
      const QString legend = QString::fromStdString(before.front().first->Series(0)->Title);
      EXPECT_TRUE(legend.isEmpty() || text.contains(legend)) << c.name << " " << legend.toStdString();
    }
    // The view's charts stay where they were, in their own colours.
    for (const auto& [chart, bounds] : before) EXPECT_EQ(BoundsOf(*chart), bounds) << c.name;
    RunTool("pdftoppm",
            {"-r", "60", "-png", "-singlefile", pdf, QString::fromStdString(pictures + "/current_page_" + c.name)});
  }
}

// demo.hxqo's week ends at midnight: Print current page on Voltage and
// Current titled the page "From 01/03/2026 00:10:00 To 08/03/2026", the end
// without its time. Both ends carry their time of day.
TEST(ChartPagePrintDemo, RegressionPrintCurrentPageDroppedTheEndTimeAtMidnight) {
  test::OpenedDemo demo("demo.hxqo");
  TVP* main = demo.main.get();
  view::TVen* v = main->ActiveMeasurementView();
  ASSERT_NE(v, nullptr);
  main->PrintDialog = [](QPrinter&) { return true; };
  v->SetActivePage(kPageVoltsAmps);
  v->QuitarCursores();
  ASSERT_EQ(v->WindowEnd, std::floor(v->WindowEnd));  // the window ends at 00:00:00
  const QString pdf = PrintCurrentPageToPdf(*main, "current_page_title");
  const QString text = RunTool("pdftotext", {"-layout", pdf, "-"}).simplified();
  const std::string end =
      FormatDateTimePicture("ddddd", v->WindowEnd) + " " + FormatDateTimePicture("tt", v->WindowEnd);
  const QString period = QString::fromStdString(Tx(Label::CadenaToConEspacio) + end).simplified();
  EXPECT_TRUE(text.contains(period)) << period.toStdString() << "\n" << text.left(400).toStdString();
}

// The Summary page used to print every line of the view's grids (38 each, most
// of them spare), so the demo's Summary took 7 pages, two of them with the
// header band alone. It prints each grid's fixed rows at the fixed breaks:
// 3 pages, each holding a section.
TEST(ChartPagePrintDemo, SummaryPrintsTheFixedRowsOfItsGridsNotEveryGridLine) {
  test::OpenedDemo demo("demo.hxqo");
  TVP* main = demo.main.get();
  view::TVen* v = main->ActiveMeasurementView();
  ASSERT_NE(v, nullptr);
  main->PrintDialog = [](QPrinter&) { return true; };
  v->SetActivePage(kPageSummary);
  auto* grid = v->findChild<QTableWidget*>("RejillaMeasSummary");
  ASSERT_NE(grid, nullptr);
  ASSERT_GT(grid->rowCount(), 22);  // the demo's real grid, with its spare lines

  const QString pdf = PrintCurrentPageToPdf(*main, "current_page_summary");

  const int pages = test::PdfPages(pdf);
  EXPECT_EQ(pages, 3);
  const char* captions[] = {"GBInstInfo",   "GBSoftwareInfo",  "GBMeasSummary", "GBScaling",
                            "GBRecSummary", "GBEventsSummary", "GBTarif",       "GBMotorInfo"};
  for (int p = 1; p <= pages; ++p) {
    const QString text = RunTool("pdftotext", {"-f", QString::number(p), "-l", QString::number(p), pdf, "-"});
    bool section = false;
    for (const char* name : captions)
      if (auto* box = v->findChild<QGroupBox*>(name); box && !box->isHidden() && !box->title().isEmpty())
        section = section || text.contains(box->title());
    EXPECT_TRUE(section) << "page " << p << " holds no section:\n" << text.toStdString();
  }
  RunTool("pdftoppm", {"-r", "60", "-png", "-f", "2", "-l", "2", "-singlefile", pdf,
                       QString::fromStdString(test::PictureFolder() + "/current_page_summary_2")});
}

// The words pdftotext finds on a page, with their boxes in points.
struct PdfWord {
  QString text;
  double xMin, yMin, xMax, yMax;
};
std::vector<PdfWord> PdfWords(const QString& pdf, double& pageWidth) {
  const QString html = RunTool("pdftotext", {"-bbox", pdf, "-"});
  std::vector<PdfWord> words;
  const QRegularExpression page(QStringLiteral("<page width=\"([0-9.]+)\""));
  pageWidth = page.match(html).captured(1).toDouble();
  const QRegularExpression word(QStringLiteral(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
  for (auto it = word.globalMatch(html); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    words.push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                     m.captured(4).toDouble()});
  }
  return words;
}

// Print current page on demo.hxqo's Voltage and Current drew the legend of
// the first chart alone: the lower charts' legends (their own traces,
// "Vrms n-gnd", "Arms") were written in white, text in the PDF that no one
// saw. Each chart's legend words are drawn in ink where the PDF has them.
TEST(ChartPagePrintDemo, RegressionPrintCurrentPageDrewNoLegendOnTheLowerCharts) {
  test::OpenedDemo demo("demo.hxqo");
  TVP* main = demo.main.get();
  view::TVen* v = main->ActiveMeasurementView();
  ASSERT_NE(v, nullptr);
  main->PrintDialog = [](QPrinter&) { return true; };
  v->SetActivePage(kPageVoltsAmps);
  v->QuitarCursores();
  const QString pdf = PrintCurrentPageToPdf(*main, "current_page_legends");
  constexpr int kDpi = 100;
  RunTool("pdftoppm", {"-r", QString::number(kDpi), "-png", "-singlefile", pdf, pdf});
  const QImage page(pdf + ".png");
  ASSERT_FALSE(page.isNull());
  double width = 0;
  const std::vector<PdfWord> words = PdfWords(pdf, width);
  const double scale = kDpi / 72.0;
  int legendWords = 0;
  for (const PdfWord& w : words) {
    if (w.text != "Min" && w.text != "Max" && w.text != "Avg") continue;
    if (w.xMin < 0.8 * width) continue;  // the legends stand at the right
    ++legendWords;
    int ink = 0;
    for (int y = static_cast<int>(w.yMin * scale); y <= static_cast<int>(w.yMax * scale); ++y)
      for (int x = static_cast<int>(w.xMin * scale); x <= static_cast<int>(w.xMax * scale); ++x)
        ink += page.valid(x, y) && qGray(page.pixel(x, y)) < 128;
    EXPECT_GT(ink, 0) << w.text.toStdString() << " at " << w.xMin << ", " << w.yMin << " is not drawn";
  }
  EXPECT_GE(legendWords, 3 * 8);  // Min, Max and Avg on each of the eight charts
}

// demo.hxqo zoomed over 02/03 on Voltage and Current, then RMS Event No. 2
// (06/03) printed by Print current page: its header read "From 02/03/2026
// 05:36:25 To 02/03/2026 22:20:0", the trend zoom's period four days before
// the event, and ran into the "Report Date/Time" box. The header of each
// event page names the event's own period, whole, left of that box.
TEST(ChartPagePrintDemo, RegressionAnEventPagesPrintGaveTheTrendZoomsPeriod) {
  test::OpenedDemo demo("demo.hxqo");
  TVP* main = demo.main.get();
  view::TVen* v = main->ActiveMeasurementView();
  ASSERT_NE(v, nullptr);
  main->PrintDialog = [](QPrinter&) { return true; };

  // The zoom: a drag over 02/03 on the first chart of Voltage and Current.
  v->SetActivePage(kPageVoltsAmps);
  v->QuitarCursores();
  GraficosPanel* panel = v->Panel(kPageVoltsAmps);
  TChart* c = nullptr;
  for (int k = 0; k < kPanelCharts && !c; ++k)
    if (panel->shown[k] && panel->charts[k] && panel->charts[k]->SeriesCount() > 0) c = panel->charts[k];
  ASSERT_NE(c, nullptr);
  const double day = std::floor(v->WindowStart) + 1.0;  // 02/03 00:00
  const PixelRect r = c->ChartRect();
  const int y = (r.Top + r.Bottom) / 2;
  const int x0 = c->BottomAxis().CalcXPosValue(day + 0.2), x1 = c->BottomAxis().CalcXPosValue(day + 0.95);
  c->MouseMove(0, x0, y);
  c->MouseDown(mbLeft, ssLeft, x0, y);
  c->MouseDown(mbLeft, ssLeft, x0, y);
  c->MouseMove(ssLeft, x1, y);
  c->MouseUp(mbLeft, 0, x1, y);
  ASSERT_GT(v->ZoomFactor, 1u);
  ASSERT_LT(v->WindowEnd - v->WindowStart, 1.0);

  // Event No. 2 on each of its pages, as the main window's event list goes
  // to it; each page's period is that of what it draws of the event.
  ASSERT_GE(v->EventoVessorList.size(), 2u);
  const auto* e = static_cast<const EventoVessor*>(v->measurement().records.ItemAt(v->EventoVessorList[1]));
  ASSERT_NE(e, nullptr);
  ASSERT_GT(e->halfCycleCount, 0u);
  ASSERT_GT(e->sampleCount, 0u);
  struct Case {
    int page;
    const char* name;
    double from, to;
  };
  const Case cases[] = {
      {kPageRMSEvent, "rms_event", e->halfCycleTimes[0], e->halfCycleTimes[e->halfCycleCount - 1]},
      {kPageWaveEvent, "wave_event", e->sampleTimes[0], e->sampleTimes[e->sampleCount - 1]},
  };
  for (const Case& c : cases) {
    if (c.page == kPageRMSEvent)
      v->GotoRmsEvent(1);
    else
      v->GotoWaveEvent(1);
    ASSERT_EQ(v->ActivePageIndex(), c.page) << c.name;
    const std::string from = FormatDateTimeText(c.from), to = FormatDateTimeText(c.to);

    const QString pdf = PrintCurrentPageToPdf(*main, ("current_page_" + std::string(c.name)).c_str());
    RunTool("pdftoppm", {"-r", "60", "-png", "-singlefile", pdf,
                         QString::fromStdString(test::PictureFolder() + "/current_page_" + c.name)});

    const QString text = RunTool("pdftotext", {"-layout", pdf, "-"}).simplified();
    const QString caption = v->Pages()->tabText(c.page).simplified() + ".";
    const QString period = QString::fromStdString(Tx(Label::CadenaFrom) + from + Tx(Label::CadenaToConEspacio) + to);
    EXPECT_TRUE(text.contains(caption)) << c.name << " " << caption.toStdString() << "\n"
                                        << text.left(600).toStdString();
    EXPECT_TRUE(text.contains(period.simplified())) << c.name << " " << period.toStdString() << "\n"
                                                    << text.left(600).toStdString();
    EXPECT_FALSE(text.contains(QString::fromStdString(FormatDateTimeText(v->WindowStart))))
        << c.name << "\n"
        << text.left(600).toStdString();

    // The period's last word keeps clear of the date box (from 0.725 of the
    // width).
    double width = 0;
    const std::vector<PdfWord> words = PdfWords(pdf, width);
    ASSERT_GT(width, 0);
    const QString last = QString::fromStdString(to).split(' ').last();
    bool seen = false;
    for (const PdfWord& w : words) {
      if (w.yMax > 0.1 * width) continue;  // the header band
      if (w.text == last && w.xMin > 0.3 * width) {
        seen = true;
        EXPECT_LE(w.xMax, (0.725 - 0.005) * width) << c.name << " " << w.text.toStdString() << " ends at " << w.xMax;
      }
    }
    EXPECT_TRUE(seen) << c.name << " " << last.toStdString();
  }
}

}  // namespace
}  // namespace ks::shell
