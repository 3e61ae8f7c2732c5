// The demonstration's Spreadsheet page printed by "Print current page" to a
// PDF file, read back with pdftotext; page 1 as a PNG for a person to look at.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>

#include "app/model/kestrum_db_binding.h"
#include "app/reports/dialog/tdlg_report.h"
#include "app/shell/forms.h"
#include "app/shell/program_services.h"
#include "app/shell/sheet_page_hooks.h"
#include "app/shell/tvp.h"
#include "app/view/tven.h"
#include "tests/reports/opened_demo.h"
#include "tests/shell/desktop_test_support.h"
#include "tests/shell/qt_app.h"

namespace ks::shell {
namespace {

using test::RunTool;
using test::SilentDialogs;

TEST(SheetPrintDemo, SpreadsheetPageToPdf) {
  test::OpenedDemo demo("demo.hxqo", [](TVP& main) { InstallSpreadsheetPage(&main); });
  TVP* main = demo.main.get();
  view::TVen* v = main->ActiveMeasurementView();
  ASSERT_NE(v, nullptr);
  // The page as the user brings it to the front (its handler fills the filter).
  v->SetActivePage(charts::kPageSpreadsheet);
  v->QuitarCursores();
  // One day of the week, so the file stays small.
  v->WindowEnd = v->WindowStart + 1.0;

  QTemporaryDir dir;
  const QString pdf = dir.path() + "/sheet.pdf";
  main->PrintDialog = [](QPrinter&) { return true; };
  QPrinter& printer = TVP::Printer();
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  main->FilePrintPageClick();

  // The first pages: the first recording interval's rows of every kind.
  const QString text = RunTool("pdftotext", {"-l", "3", pdf, "-"});
  // The group heads are the page's box captions up to their ")" (the demo's
  // channel captions are "L1N(V)" and "L1(A)").
  EXPECT_TRUE(text.contains("L1N(V) Min")) << text.left(2000).toStdString();
  EXPECT_TRUE(text.contains("L1(A) Min"));
  EXPECT_TRUE(text.contains("Total Min"));
  EXPECT_TRUE(text.contains("Vrms ph-n"));
  // The two-line, flicker and mains-signalling rows of the first interval.
  EXPECT_TRUE(text.contains("Half Cycle Current"));
  EXPECT_TRUE(text.contains("A Crest Factor"));
  EXPECT_TRUE(text.contains("Pst1min"));
  EXPECT_TRUE(text.contains("Mains Signaling 1%"));
  // Rows of the single-value and per-phase families through the view's adapter.
  EXPECT_TRUE(text.contains("Unbalance Vz") && text.contains("THD W") && text.contains("Active Energy"));
  // Power, K-factor and Total-group rows; the angle's sign reaches the PDF as U+00B0.
  EXPECT_TRUE(text.contains("Active Power"));
  EXPECT_TRUE(text.contains("K-Factor A"));
  EXPECT_TRUE(text.contains("Active Load Unbalance Angle"));
  EXPECT_TRUE(text.contains(QString(" ") + QChar(0x00B0)));

  const char* build = std::getenv("KESTRUM_BUILD_DIR");
  const std::string pictures = std::string(build ? build : ".") + "/pictures";
  std::filesystem::create_directories(pictures);
  RunTool("pdftoppm", {"-f", "1", "-l", "1", "-r", "60", "-png", "-singlefile", pdf,
                       QString::fromStdString(pictures + "/sheet_print_page1")});
}

// "Print current page" of the Summary and the Spreadsheet built their frame
// from the text table's defaults, so they never printed the logo the report
// dialog's box and file name; they take the dialog's frame, as the chart
// pages do.
TEST(SheetPrintDemo, SummaryAndSpreadsheetPagesPrintTheReportDialogsLogo) {
  test::OpenedDemo demo("demo.hxqo", [](TVP& main) { InstallSpreadsheetPage(&main); });
  TVP* main = demo.main.get();
  view::TVen* v = main->ActiveMeasurementView();
  ASSERT_NE(v, nullptr);
  auto* dialog = main->findChild<reports::TDlgReport*>();
  ASSERT_NE(dialog, nullptr);
  main->PrintDialog = [](QPrinter&) { return true; };
  QTemporaryDir dir;
  struct Case {
    int page;
    bool logo;
  };
  for (const Case& c : {Case{charts::kPageSummary, true}, Case{charts::kPageSummary, false},
                        Case{charts::kPageSpreadsheet, true}, Case{charts::kPageSpreadsheet, false}}) {
    const std::string what = std::to_string(c.page) + (c.logo ? " with logo" : " without logo");
    dialog->CBLogo->setChecked(c.logo);
    dialog->LogoPrinted = false;
    v->SetActivePage(c.page);
    v->QuitarCursores();
    v->WindowEnd = v->WindowStart + 0.01;  // a quarter of an hour of rows
    const QString pdf = dir.path() + "/page.pdf";
    QFile::remove(pdf);
    QPrinter& printer = TVP::Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    main->FilePrintPageClick();
    ASSERT_GT(test::PdfPages(pdf), 0) << what;
    EXPECT_EQ(RunTool("pdfimages", {"-list", pdf}).contains("image"), c.logo) << what;
    EXPECT_EQ(dialog->LogoPrinted, c.logo) << what;
  }
}

}  // namespace
}  // namespace ks::shell
