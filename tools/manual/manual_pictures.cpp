// Takes the manual's pictures of the real program: the main window built
// offscreen at a fixed size, the demonstration files opened through its Open
// dialog, a copy of an instrument's SD card opened in the download dialog,
// each page and dialog brought to the front and grabbed. The language is the
// program's own choice (KESTRUM_TAVIK_LANG, else the locale).
//   manual_pictures PROGRAM_FOLDER DEMO_FOLDER OUT_FOLDER
#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app/charts/kit/chart_painter.h"
#include "app/charts/panel_tables.h"
#include "app/download/dialog/tdescargavessor.h"
#include "app/model/texts/translation.h"
#include "app/model/ui_seam.h"
#include "app/pages/stat_page/statistics_page.h"
#include "app/reports/dialog/tdlg_report.h"
#include "app/shell/sheet_page_hooks.h"
#include "app/shell/tremote_tavik.h"
#include "app/view/page_services.h"
#include "tools/desktop/demo_window.h"

namespace {

using namespace ks;

constexpr int kWidth = 1200, kHeight = 800;

// Message boxes of the program go to stderr: nothing here waits for a click.
class QuietSeam : public UiSeam {
 public:
  void ShowMessage(const std::string& text, const std::string& caption, uint32_t) override {
    std::fprintf(stderr, "manual_pictures: message \"%s\": %s\n", caption.c_str(), text.c_str());
  }
  void ProcessPendingEvents() override { QApplication::processEvents(); }
  std::string ResultCodeText(int32_t result) override { return "result " + std::to_string(result); }
};

std::string gOut;
int gFaults = 0;

// Saves the widget's picture, or the part of it given.
void Save(QWidget& w, const std::string& name, const QRect& part = QRect()) {
  QApplication::processEvents();
  const std::string path = gOut + "/" + name + ".png";
  if (!w.grab(part.isNull() ? QRect(QPoint(0, 0), QSize(-1, -1)) : part).save(QString::fromStdString(path))) {
    std::fprintf(stderr, "manual_pictures: cannot write %s\n", path.c_str());
    ++gFaults;
  }
}

// Grabs the modal dialog that open() runs, after prepare() has set it up,
// and closes it.
void GrabModal(const std::string& name, const std::function<void()>& open,
               const std::function<void(QWidget&)>& prepare = {}) {
  bool shown = false;
  QTimer::singleShot(0, qApp, [&] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) return;
    shown = true;
    if (prepare) prepare(*w);
    QApplication::processEvents();
    Save(*w, name);
    if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
  });
  open();
  if (!shown) {
    std::fprintf(stderr, "manual_pictures: no dialog for %s\n", name.c_str());
    ++gFaults;
  }
}

// The file names of the pages' pictures, by page.
const char* PageName(int page) {
  static const char* const names[] = {
      "summary",    "spreadsheet", "voltage_current", "statistics",  "dips_swells", "event_profiles",
      "transients", "freq_unbal",  "power",           "power_unbal", "energy",      "energy_losses",
      "flicker",    "rvc",         "mains_signaling", "power_harm",  "waveform",    "inrush",
      "screens",    "harmonics",   "wave_event",      "rms_event",   "power_wave",  "motor_analyzer"};
  return page >= 0 && page < 24 ? names[page] : "unknown";
}

void CloseViews(desktop::DemoWindow& w) {
  w.main().mdi()->closeAllSubWindows();
  QApplication::processEvents();
}

// Every page of a measurement whose tab shows; the file's own name for the
// pages listed in only.
void PagesOf(desktop::DemoWindow& w, const std::string& file, std::initializer_list<int> only = {},
             const std::string& prefix = "page_") {
  view::TVen* v = w.Open(file);
  if (!v) {
    std::fprintf(stderr, "manual_pictures: cannot open %s\n", file.c_str());
    ++gFaults;
    return;
  }
  for (int page : desktop::VisiblePages(*v)) {
    if (only.size() && std::find(only.begin(), only.end(), page) == only.end()) continue;
    desktop::DemoWindow::ShowPage(*v, page);
    Save(w.main(), prefix + PageName(page));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: manual_pictures PROGRAM_FOLDER DEMO_FOLDER OUT_FOLDER\n");
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
  charts::InstallQtChartEnvironment();
  QApplication::setApplicationName("Kestrum");
  const std::string bin = argv[1], demo = std::string(argv[2]) + "/";
  gOut = argv[3];
  std::filesystem::create_directories(gOut);
  texts::SetUpTranslation(bin + "/locale");
  QuietSeam seam;
  InstallUiSeam(&seam);
  statpage::InstallStatisticsPage(view::InstalledPageServices());
  // A run that meets a question it cannot answer ends rather than waits.
  QTimer::singleShot(300000, qApp, [] {
    std::fprintf(stderr, "manual_pictures: still running after five minutes\n");
    std::_Exit(1);
  });

  {
    desktop::DemoWindow w(bin, "events", kWidth, kHeight);
    shell::InstallSpreadsheetPage(&w.main());
    PagesOf(w, demo + "demo.hxqo");
    view::TVen* week = w.main().ActiveMeasurementView();
    if (week) {
      desktop::DemoWindow::ShowPage(*week, charts::kPageVoltsAmps);
      // The main window as it works: its menus and toolbars over a view.
      Save(w.main(), "main_window");
      // The logo the program finds beside itself (this tool runs from elsewhere).
      if (auto* report = w.main().findChild<reports::TDlgReport*>())
        report->EditPathLogo->setText(QString::fromStdString(bin + "/templates/Zelvo-800x235.jpg"));
      GrabModal("report_print", [&] { w.main().BotonPrintReportClick(); });
      GrabModal("export_text", [&] { w.main().FileExportClick(); });
      GrabModal("colours_volts_amps", [&] { w.main().EditColorPrefClick(); });
      // The remote-control window before it has a connection (grabbed
      // without showing it, so it asks the instrument nothing).
      if (auto* remote = w.main().findChild<shell::TRemoteTavik*>()) Save(*remote, "remote_control");
    }
    CloseViews(w);

    PagesOf(w, demo + "monitor.hxqo", {charts::kPageSummary}, "monitor_");
    if (w.main().ActiveMeasurementView()) {
      GrabModal(
          "report_standards", [&] { w.main().BotonPrintReportClick(); },
          [](QWidget& d) {
            if (auto* r = qobject_cast<reports::TDlgReport*>(&d)) r->ReportTabs->setCurrentWidget(r->TabSheet2);
          });
      GrabModal("export_obrix", [&] { w.main().FileExportClick(); });
    }
    CloseViews(w);
    for (const char* f : {"waveform.hxqo", "powerwave.hxqo", "inrush.hxqo"}) {
      PagesOf(w, demo + f, {charts::kPageWaveform, charts::kPagePowerWave, charts::kPageInrush});
      CloseViews(w);
    }

    // The download dialog on the card copy: a store chosen, its preview;
    // then the screens and the tasks.
    download::TDescargaVessor& d = w.SelectStore(0);
    d.resize(d.sizeHint().expandedTo(d.size()));
    Save(d, "download_card");
    d.Pestanyas->setCurrentIndex(1);
    QApplication::processEvents();
    Save(d, "download_screens");
  }
  // The tasks of a card that holds one.
  {
    desktop::DemoWindow w(bin, "download", kWidth, kHeight);
    download::TDescargaVessor& d = w.SelectStore(0);
    d.resize(d.sizeHint().expandedTo(d.size()));
    d.Pestanyas->setCurrentIndex(2);
    QApplication::processEvents();
    if (d.ListaTasks->count() > 0) d.ListaTasks->setCurrentRow(0);
    Save(d, "download_tasks");
  }
  return gFaults == 0 ? 0 : 1;
}
