// The demonstration's chart pages printed by "Print current page" to PDF:
// each page's header title and tables read back with pdftotext, the view's
// charts as they were before (bounds, colour), each page left as a PNG in
// the build folder's pictures/ to be looked at. (The view never shows the
// Rapid Voltage Changes tab, so that page is left to the printers' tests.)
#include <gtest/gtest.h>

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <filesystem>

#include "app/model/kestrum_db_binding.h"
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

struct Bounds {
  int left, top, width, height;
  TColor colour;
  bool operator==(const Bounds&) const = default;
};
Bounds BoundsOf(const TChart& c) { return {c.Left(), c.Top(), c.Width(), c.Height(), c.Color}; }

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

  const QString pdf = QString::fromStdString(test::PictureFolder()) + "/current_page_summary.pdf";
  QFile::remove(pdf);
  QPrinter& printer = TVP::Printer();
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  main->FilePrintPageClick();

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

}  // namespace
}  // namespace ks::shell
