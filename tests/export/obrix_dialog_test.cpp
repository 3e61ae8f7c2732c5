// The export command on the monitor-mode demonstration measurement: the
// main window opens the export dialog on the view in front with "Export as
// Obrix csv format" enabled (a picture of it), and the export it runs is
// read back: both header lines and 129 cells in every row, then the events.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "app/export/obrix_format.h"
#include "app/export/tdlgexport.h"
#include "app/model/kestrum_db_binding.h"
#include "app/shell/forms.h"
#include "app/shell/program_services.h"
#include "app/shell/tvp.h"
#include "app/view/tven.h"
#include "tests/export/export_fixture.h"
#include "tests/export/main_window_opening.h"
#include "tests/shell/desktop_test_support.h"
#include "tests/shell/fake_seam.h"
#include "tests/shell/qt_app.h"

namespace ks::shell {
namespace {

using test::SilentDialogs;

std::vector<std::string> Split(const std::string& s, const std::string& sep) {
  std::vector<std::string> out;
  size_t i = 0;
  for (size_t p; (p = s.find(sep, i)) != std::string::npos; i = p + sep.size()) out.push_back(s.substr(i, p - i));
  out.push_back(s.substr(i));
  return out;
}

std::string Ascii(const std::string& utf16) {
  std::string out;
  for (size_t i = 0; i + 1 < utf16.size(); i += 2) out += utf16[i + 1] == '\0' ? utf16[i] : '?';
  return out;
}

// A name typed into the save dialog ("mon", which the dialog's filter hands
// back as "mon.csv") wrote "mon.csv_trend.csv" and "mon.csv_event.csv". The
// files take the typed name and one extension each.
TEST(ObrixExportCommand, RegressionATypedNameGotADoubleExtension) {
  TestApp();
  SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
  const QString demo = qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/demo/monitor.hxqo";
  ASSERT_TRUE(QFileInfo::exists(demo));
  const std::string folder = exporting::test::TempFolder("obrix_typed_name");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  exporting::test::MainWindowOpening opened(demo);
  auto* dialog = opened.main.findChild<exporting::TDlgExport*>(QStringLiteral("TDlgExport"));
  ASSERT_NE(dialog, nullptr);
  QTimer::singleShot(0, dialog, [&] {
    dialog->chkObrix->click();
    dialog->EditFilename->setText(QString::fromStdString(folder + "/mon.csv"));
    dialog->BotonOKClick();
  });
  opened.main.FileExportClick();
  std::vector<std::string> written;
  for (const auto& f : std::filesystem::directory_iterator(folder)) written.push_back(f.path().filename().string());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"mon_event.csv", "mon_trend.csv"}));
}

TEST(ObrixExportCommand, MonitorDemoExportsThroughTheDialog) {
  TestApp();
  SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
  const QString demo = qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/demo/monitor.hxqo";
  ASSERT_TRUE(QFileInfo::exists(demo));
  const std::string folder = exporting::test::TempFolder("obrix_command");
  for (const char* f : {"/monitor_trend.csv", "/monitor_event.csv"}) std::filesystem::remove(folder + f);

  exporting::test::MainWindowOpening opened(demo);
  TVP& main = opened.main;
  RecordingSeam& seam = opened.seam;
  ASSERT_EQ(main.mdi()->subWindowList().size(), 1);
  auto* dialog = main.findChild<exporting::TDlgExport*>(QStringLiteral("TDlgExport"));
  ASSERT_NE(dialog, nullptr);

  bool enabled = false;
  std::string shownName;
  // The dialog is modal: it is worked from inside its own event loop.
  QTimer::singleShot(0, dialog, [&] {
    enabled = dialog->chkObrix->isEnabled();
    dialog->chkObrix->click();
    dialog->EditFilename->setText(QString::fromStdString(folder + "/monitor"));
    const char* build = std::getenv("KESTRUM_BUILD_DIR");
    const std::string pictures = std::string(build ? build : ".") + "/pictures";
    std::filesystem::create_directories(pictures);
    dialog->grab().save(QString::fromStdString(pictures + "/export_dialog_obrix_monitor.png"));
    dialog->BotonOKClick();
    shownName = dialog->EditFilename->text().toStdString();
  });
  main.FileExportClick();
  EXPECT_TRUE(enabled);
  EXPECT_EQ(shownName, folder + "/monitor_trend.csv");
  EXPECT_TRUE(seam.messages.empty()) << seam.texts().front();

  const std::string trend = Ascii(exporting::test::ReadFile(folder + "/monitor_trend.csv"));
  ASSERT_GT(trend.size(), 2u);
  const auto lines = Split(trend.substr(0, trend.size() - 2), "\r\n");
  // The first unbalance record ends the first interval of the day.
  ASSERT_EQ(lines.size(), 2u + 144u);
  EXPECT_EQ(lines[0] + "\r\n", exporting::obrix::WyeHeaderLine1());
  EXPECT_EQ(lines[1].rfind("2026.03.01 00:00:00,, ,AVG,", 0), 0u) << lines[1].substr(0, 40);
  EXPECT_EQ(lines[2].rfind("2026.03.01 00:10:00,0,0,", 0), 0u) << lines[2].substr(0, 40);
  EXPECT_EQ(lines.back().rfind("2026.03.02 00:00:00,", 0), 0u) << lines.back().substr(0, 40);
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(Split(lines[i], ",").size(), 129u) << "line " << i + 1;
  // Every block of the demonstration is filled (the flicker every two hours).
  const auto row = Split(lines[13], ",");
  for (size_t c = 3; c < row.size(); ++c) EXPECT_FALSE(row[c].empty()) << "column " << c + 1;

  const std::string events = Ascii(exporting::test::ReadFile(folder + "/monitor_event.csv"));
  const auto rows = Split(events, "\n");
  ASSERT_EQ(rows.size(), 1u + 6u + 1u);
  EXPECT_EQ(rows[0], "TIME,INPUT,TYPE,HARMONICS NR,DIRECTION,DURATION,VALUE,UNIT");
  EXPECT_EQ(rows[1].rfind("2026.03.01 05:02:24,L1,SWELL,,,00:00:00:060,254.5000,V", 0), 0u) << rows[1];
  EXPECT_EQ(rows[6], "2026.03.01 19:10:00,L1,HARMONICS,5,,00:10:00:000,6.2000,V");
}

}  // namespace
}  // namespace ks::shell
