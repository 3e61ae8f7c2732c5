// The report dialog on the demonstration measurements, opened by the main
// window: its boxes and lists, the standards tab and its job (stub writer and
// opener), pictures of both tabs, and the demo's Summary page and event list
// printed to a PDF file that is read back with pdftotext (page 1 as a PNG).
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "app/charts/kit/chart.h"
#include "app/charts/kit/chart_painter.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/util_program.h"
#include "app/model/util_settings.h"
#include "app/reports/dialog/chart_picture.h"
#include "app/reports/dialog/qt_print_canvas.h"
#include "app/reports/dialog/tdlg_report.h"
#include "app/reports/standards/compliance_reports.h"
#include "app/shell/forms.h"
#include "app/shell/program_services.h"
#include "app/shell/tvp.h"
#include "app/view/tven.h"
#include "tests/reports/opened_demo.h"
#include "tests/shell/desktop_test_support.h"
#include "tests/shell/fake_seam.h"
#include "tests/shell/qt_app.h"
#include "tests/support/program_language.h"

namespace ks::shell {
namespace {

using test::PictureFolder;
using test::RunTool;
using test::SilentDialogs;

// The main window with one demonstration measurement open, and its report dialog.
struct Opened : test::OpenedDemo {
  explicit Opened(const char* file)
      : OpenedDemo(file), dialog(main->findChild<reports::TDlgReport*>(QStringLiteral("TDlgReport"))) {}
  reports::TDlgReport* dialog;
};

// The dialog kept the status of the print before: a view that printed
// nothing read "Printing is finished!".
TEST(ReportDialog, OpensWithoutTheStatusOfThePrintBefore) {
  Opened o("monitor.hxqo");
  ASSERT_TRUE(o.view && o.dialog);
  o.dialog->lblStatus->setText("Printing is finished!");
  QString status;
  QTimer::singleShot(0, o.dialog, [&] {
    status = o.dialog->lblStatus->text();
    o.dialog->done(QDialog::Rejected);
  });
  o.dialog->exec();
  EXPECT_EQ(status, "");
}

// The logo setting names the default logo where an earlier version kept it
// (beside the program, /usr/lib/kestrum/templates/): once the data had moved
// to their own folder, every report was printed without the logo. That path,
// gone, is the default logo; a logo of the user's own is kept as it stands,
// also when it is missing (the print says so).
TEST(ReportDialog, RegressionTheDefaultLogoOfAnEarlierVersionWasLostAfterTheUpdate) {
  TestApp();
  const std::string logo = DataPath("templates/Zelvo-800x235.jpg");
  struct Case {
    const char* stored;
    std::string shown;
  } cases[] = {
      {"/usr/lib/kestrum/templates/Zelvo-800x235.jpg", logo},
      {"", logo},
      {"/home/someone/our-logo.png", "/home/someone/our-logo.png"},
  };
  // The program's key is there, as any run before leaves it: a path setting
  // is written into it, never creates it (run first, the test wrote nothing).
  RegWriteDword("PrintLogo", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    SetPathSetting("ReportLogo", c.stored);
    reports::TDlgReport dialog(nullptr);
    EXPECT_EQ(dialog.EditPathLogo->text().toStdString(), c.shown);
  }
  SetPathSetting("ReportLogo", "");
}

TEST(ReportDialog, DemoWeekBoxesListsAndPictures) {
  Opened o("demo.hxqo");
  ASSERT_TRUE(o.view && o.dialog);
  bool shown = false;
  QTimer::singleShot(0, o.dialog, [&] {
    shown = true;
    auto* d = o.dialog;
    EXPECT_TRUE(d->CBVoltsAmps->isChecked() && d->CBVoltsAmps->isEnabled());
    EXPECT_TRUE(d->CBHarmonics->isChecked());
    EXPECT_TRUE(d->CBMotorAnalyzer->isChecked());
    EXPECT_TRUE(d->CBDipsSwells->isChecked());
    EXPECT_TRUE(d->CBEventList->isChecked());
    EXPECT_EQ(d->ComboVA->currentIndex(), 0);  // 10-minute trends: "1 week"
    EXPECT_EQ(d->CBInitialDate->count(), 8);   // a week and its last stamp at midnight
    EXPECT_EQ(d->CBFinalTime->currentIndex(), d->CBFinalTime->count() - 1);
    EXPECT_EQ(d->CBInitialTime->itemText(0), "0 h.");
    EXPECT_EQ(d->CBInitialTime->itemData(0).toInt(), 0);
    EXPECT_FALSE(d->ReportTabs->isTabVisible(1));  // no monitor block
    d->grab().save(QString::fromStdString(PictureFolder() + "/report_dialog_print_tab.png"));
    d->BotonCancelClick();
  });
  o.main->BotonPrintReportClick();
  EXPECT_TRUE(shown);

  // The Summary page and the event list on a PDF printer.
  const QString pdf = QString::fromStdString(PictureFolder() + "/report_demo_summary_events.pdf");
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    reports::QtPrintCanvas canvas(printer);
    ASSERT_TRUE(canvas.active());
    reports::PrintJob job(canvas);
    job.Begin();
    reports::QtLogoLoader logos;
    o.dialog->CBLogo->setChecked(true);
    o.dialog->EditPathLogo->setText(qEnvironmentVariable("KESTRUM_BIN_DIR") + "/templates/Zelvo-800x235.jpg");
    reports::PageFrame frame = o.dialog->MakeFrame(job, &logos);
    o.dialog->PrintSummaryPage(frame, *o.view);
    job.NewPage();
    o.dialog->PrintEventListPage(frame, *o.view);
    job.End();
    canvas.End();
    EXPECT_TRUE(frame.logoPrinted());
  }
  const QString text = RunTool("pdftotext", {"-layout", pdf, "-"});
  for (const char* caption : {"Instrument Information", "General Information", "Measurement Summary",
                              "Recording Summary", "Events Summary", "Motor Information", "Event List", "Duration",
                              "Channel", "Dip", "Swell", "Interruption", "Transient", "Page 1", "Filename"})
    EXPECT_TRUE(text.contains(QString::fromLatin1(caption))) << caption;
  EXPECT_TRUE(text.contains("Demo Industries"));
  // The events' starts and durations with their milliseconds, as the RTF reports give them.
  EXPECT_TRUE(text.contains(QRegularExpression(R"(\d\d:\d\d:\d\d[.,]\d\d\d)"))) << text.toStdString();
  RunTool("pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "1", pdf,
                       QString::fromStdString(PictureFolder() + "/report_demo_page")});
  std::ofstream(PictureFolder() + "/report_demo_summary_events.txt") << text.toStdString();
}

// monitor.hxqo's printed report said "Number of events 6" over an event
// list of five: the harmonic event (6.2 % at 19:10) that its RTF reports
// and its Obrix file list was left out, and its interruptions had no level
// where the reports give 4.60 V. The list names the reports' events with
// their figures.
TEST(ReportDialog, RegressionThePrintedEventListLeftOutTheHarmonicEventAndTheInterruptionsLevel) {
  Opened o("monitor.hxqo");
  ASSERT_TRUE(o.view && o.dialog);
  const QString pdf = QString::fromStdString(PictureFolder() + "/report_monitor_events.pdf");
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    reports::QtPrintCanvas canvas(printer);
    ASSERT_TRUE(canvas.active());
    reports::PrintJob job(canvas);
    job.Begin();
    reports::PageFrame frame = o.dialog->MakeFrame(job, nullptr);
    o.dialog->PrintEventListPage(frame, *o.view);
    job.End();
    canvas.End();
  }
  const QStringList lines = RunTool("pdftotext", {"-layout", pdf, "-"}).split('\n');
  int events = 0;
  QStringList harmonic, interruptions;
  for (const QString& line : lines) {
    if (!line.contains(QRegularExpression(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\.\d\d\d)"))) continue;
    ++events;
    if (line.contains("6.2 %")) harmonic << line;
    if (line.contains("Interruption")) interruptions << line;
  }
  EXPECT_EQ(events, 6) << lines.join('\n').toStdString();
  EXPECT_EQ(harmonic.size(), 1) << lines.join('\n').toStdString();
  ASSERT_EQ(interruptions.size(), 3);
  for (const QString& line : interruptions) EXPECT_TRUE(line.contains("4.60 V")) << line.toStdString();
}

// The German Print current page stored "Veff" in its PDF's text layer with
// the "ff" ligature (U+FB00): a search for "Veff" found nothing. The page's
// texts and its charts' texts keep their letters.
TEST(ReportDialog, RegressionThePrintsTextLayerStoredVeffWithALigature) {
  TestApp();
  charts::InstallQtChartEnvironment();
  const QString pdf = QString::fromStdString(PictureFolder() + "/print_veff.pdf");
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    reports::QtPrintCanvas canvas(printer);
    ASSERT_TRUE(canvas.active());
    canvas.TextOut(100, 100, "Veff Ph-N Kopf");
    charts::TChart chart;
    chart.SetBounds(0, 0, 1000, 400);
    chart.Title.Text = "Veff Ph-N Titel";
    chart.Legend.Visible = true;
    auto* line = chart.AddNew<charts::TFastLineSeries>();
    line->Title = "Veff Ph-N Max";
    for (int i = 0; i < 50; ++i) line->AddXY(i, 230.0 + i % 3);
    reports::PaintChartPicture(canvas.painter(), chart, {200, 400, 4000, 2400});
    canvas.End();
  }
  const QString text = RunTool("pdftotext", {pdf, "-"});
  for (const char* want : {"Veff Ph-N Kopf", "Veff Ph-N Titel"})
    EXPECT_TRUE(text.contains(QString::fromLatin1(want))) << want << " in " << text.toStdString();
  EXPECT_FALSE(text.contains(QChar(0xFB00))) << text.toStdString();
}

TEST(ReportDialog, MonitorDemoStandardsTabAndJob) {
  Opened o("monitor.hxqo");
  ASSERT_TRUE(o.view && o.dialog);
  const std::string folder = (std::filesystem::temp_directory_path() / "report_dialog_job").string() + "/";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::vector<std::string> opened;
  o.dialog->SetWorkFolder(folder);
  o.dialog->SetDocumentOpener([&](const std::string& p) { opened.push_back(p); });
  o.dialog->SetReportWriter([](const reports::ReportInputs& in, const std::string& path, int) -> reports::ReportStatus {
    std::ofstream(path) << "{\\rtf1 " << (in.block50160 ? in.block50160->DeviceSerial : "") << "}";
    return {true, {}};
  });
  // A cancelled save dialog starts nothing.
  int started = 0;
  std::function<int32_t()> pendingBody;
  std::function<void(int32_t)> pendingDone;
  o.dialog->SetJobStarter([&](std::function<int32_t()> body, std::function<void(int32_t)> done) {
    ++started;
    pendingBody = body;
    pendingDone = done;
  });
  o.dialog->SetSaveFileChooser([](const std::string&, const std::string&) { return std::optional<std::string>(); });
  bool shown = false;
  QTimer::singleShot(0, o.dialog, [&] {
    shown = true;
    auto* d = o.dialog;
    EXPECT_TRUE(d->ReportTabs->isTabVisible(1));
    EXPECT_TRUE(d->CBEventList->isChecked());
    d->ReportTabs->setCurrentWidget(d->TabSheet2);
    d->grab().save(QString::fromStdString(PictureFolder() + "/report_dialog_standards_tab.png"));
    d->RBSaveReport->setChecked(true);
    d->BotonOKClick();
    EXPECT_EQ(started, 0);
    EXPECT_TRUE(d->BotonOK->isEnabled());
    // Open mode: the job starts; a close while it runs cancels it.
    d->RBOpenReport->setChecked(true);
    d->BotonOKClick();
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(d->BotonOK->isEnabled());
    d->BotonCancelClick();
  });
  o.main->BotonPrintReportClick();
  ASSERT_TRUE(shown);
  ASSERT_TRUE(pendingBody);
  EXPECT_FALSE(o.dialog->isVisible());
  int32_t result = 0;
  std::thread worker([&] { result = pendingBody(); });
  worker.join();
  pendingDone(result);
  QCoreApplication::processEvents();
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(std::filesystem::is_empty(folder));

  // Run to the end: stem-<ms>.rtf in the work folder, then opened.
  o.dialog->SetJobStarter([](std::function<int32_t()> body, std::function<void(int32_t)> done) {
    int32_t r = 0;
    std::thread t([&] { r = body(); });
    t.join();
    done(r);
  });
  QTimer::singleShot(0, o.dialog, [&] {
    o.dialog->ReportTabs->setCurrentWidget(o.dialog->TabSheet2);
    o.dialog->RBOpenReport->setChecked(true);
    o.dialog->BotonOKClick();
  });
  o.main->BotonPrintReportClick();
  QCoreApplication::processEvents();
  ASSERT_EQ(opened.size(), 1u);
  const std::string name = std::filesystem::path(opened[0]).filename().string();
  EXPECT_EQ(name.rfind("EN50160-Report-", 0), 0u) << name;
  EXPECT_EQ(std::filesystem::path(opened[0]).parent_path().string() + "/", folder);
  std::ifstream in(opened[0]);
  std::string body((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(body, "{\\rtf1 TV5-001401}");
}

// Open Report on a machine without an RTF viewer showed nothing and said
// nothing, and the report went with the work folder at exit.
TEST(ReportDialog, ReportNoViewerShowsIsSaidAndCanBeSaved) {
  Opened o("monitor.hxqo");
  ASSERT_TRUE(o.view && o.dialog);
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "report_dialog_unshown";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "work");
  o.dialog->SetWorkFolder((folder / "work").string() + "/");
  o.dialog->SetReportWriter([](const reports::ReportInputs&, const std::string& path, int) -> reports::ReportStatus {
    std::ofstream(path) << "{\\rtf1 report}";
    return {true, {}};
  });
  o.dialog->SetJobStarter([](std::function<int32_t()> body, std::function<void(int32_t)> done) {
    int32_t r = 0;
    std::thread t([&] { r = body(); });
    t.join();
    done(r);
  });
  // The desktop's opener starts, and later no viewer takes the file.
  std::function<void()> noViewer;
  o.dialog->SetWatchedDocumentOpener([&](const std::string&, std::function<void()> failed) {
    noViewer = failed;
    return true;
  });
  std::vector<std::string> questions;
  o.dialog->SetQuestion([&](const std::string& text) {
    questions.push_back(text);
    return true;
  });
  const std::string kept = (folder / "kept.rtf").string();
  o.dialog->SetSaveFileChooser(
      [&](const std::string&, const std::string&) { return std::optional<std::string>(kept); });
  QTimer::singleShot(0, o.dialog, [&] {
    o.dialog->ReportTabs->setCurrentWidget(o.dialog->TabSheet2);
    o.dialog->RBOpenReport->setChecked(true);
    o.dialog->BotonOKClick();
  });
  o.main->BotonPrintReportClick();
  QCoreApplication::processEvents();
  ASSERT_TRUE(noViewer);
  EXPECT_TRUE(questions.empty());  // said only when the opener gives up
  noViewer();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("Cannot open file: " + (folder / "work").string()), std::string::npos) << questions[0];
  std::ifstream in(kept);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "{\\rtf1 report}");

  // An opener that cannot start says so at once.
  questions.clear();
  o.dialog->SetWatchedDocumentOpener([](const std::string&, std::function<void()>) { return false; });
  o.dialog->SetQuestion([&](const std::string& text) {
    questions.push_back(text);
    return false;
  });
  QTimer::singleShot(0, o.dialog, [&] {
    o.dialog->ReportTabs->setCurrentWidget(o.dialog->TabSheet2);
    o.dialog->RBOpenReport->setChecked(true);
    o.dialog->BotonOKClick();
  });
  o.main->BotonPrintReportClick();
  QCoreApplication::processEvents();
  EXPECT_EQ(questions.size(), 1u);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace ks::shell

namespace ks::shell {
namespace {

// The value of a key of a report's pairs (empty when it has none).
std::string ValueOf(const reports::str_map& items, const std::string& key) {
  for (const auto& [k, v] : items)
    if (k == key) return v;
  return {};
}

// The GOST 32145 report of monitor.hxqo divided its harmonics by 1 % of the
// nominal voltage, whatever the measurement's harmonic scale (%H1: harmonic 3
// read 0.88 beside the 2.0 of the Harmonics page and of the EN 50160
// report), and a measurement file, which keeps no limits block, got no
// figure at all; once the Harmonics page showed %RMS or RMS, it took the
// converted values as they stood (harmonic 3 at 8.3 in RMS). Both reports
// as the user writes them from the open file, in English and in German, at
// each scale of the Harmonics page: harmonic 3 and the THD of every phase
// read alike in both, in the same unit (percent of the fundamental) and form.
TEST(ReportDialog, RegressionTheMonitorFilesGostReportGaveHarmonicsAtAnotherScale) {
  for (const char* language : {"en", "de"}) {
    SCOPED_TRACE(language);
    test::ProgramLanguage texts(language);
    Opened o("monitor.hxqo");
    ASSERT_TRUE(o.view);
    ASSERT_EQ(o.view->ReportInputsSnapshot().harmonicScale, 0);  // %H1
    for (const int scale : {0, 1, 2}) {
      SCOPED_TRACE("harmonic scale " + std::to_string(scale));
      o.view->SelectorHarmChange(scale);  // the Harmonics page's scale list
      reports::ReportInputs in = o.view->ReportInputsSnapshot();
      // The file has no fundamental record: every change from %H1 needs one,
      // so the page stays in %H1 (the report's own tests convert the others).
      ASSERT_EQ(in.harmonicScale, 0);
      reports::Gost32145Results results;
      reports::ComputeGost32145(in, results);
      const reports::str_map en = reports::Build50160Items(in);
      const reports::str_map gost = reports::Build32145Items(in, reports::kStandardGost32145, results);
      for (int p = 1; p <= 3; ++p) {
        const std::string phase = ValueOf(en, "Phase" + std::to_string(p)), letter(1, static_cast<char>('A' + p - 1));
        const std::pair<std::string, std::string> keys[] = {
            {"H1-L" + std::to_string(p) + "-100Val", "THD_" + letter + "100"},
            {"H3-L" + std::to_string(p) + "-100Val", "H3" + letter + "100"}};
        for (const auto& [enKey, gostKey] : keys) {
          const std::string a = ValueOf(en, enKey), b = ValueOf(gost, gostKey);
          std::printf("monitor.hxqo %s scale %d %s %s: EN 50160 %s, GOST 32145 %s\n", language, scale, phase.c_str(),
                      enKey.c_str(), a.c_str(), b.c_str());
          const std::optional<double> x = shown::ParseLocaleNumber(a, in.locale),
                                      y = shown::ParseLocaleNumber(b, in.locale);
          ASSERT_TRUE(x && y) << enKey << " " << a << ", " << gostKey << " " << b;
          EXPECT_GT(*x, 0.5) << enKey;
          EXPECT_NEAR(*x, *y, 0.051) << enKey << " " << a << ", " << gostKey << " " << b;
          EXPECT_EQ(a.find(in.locale.DecimalSeparator), b.find(in.locale.DecimalSeparator)) << "one form";
        }
      }
    }
  }
}

}  // namespace
}  // namespace ks::shell
