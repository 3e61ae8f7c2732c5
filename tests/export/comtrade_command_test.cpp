// File > "Export waveforms (COMTRADE)" on the demonstration measurements, as a
// user reaches it: the file opened through File > Open, the command from the
// menu, the folder from the folder dialog. Every waveform record of the view
// becomes a file pair there, named after the file, and the notice says how
// many; a measurement without waveforms says so and writes nothing.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <filesystem>
#include <set>
#include <string>

#include "app/export/comtrade_capture.h"
#include "app/model/kestrum_db_binding.h"
#include "app/shell/tvp.h"
#include "app/view/tven.h"
#include "tests/export/export_fixture.h"
#include "tests/export/main_window_opening.h"
#include "tests/shell/qt_app.h"

namespace ks::shell {
namespace {

std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

TEST(ComtradeCommand, EveryWaveformRecordOfTheViewBecomesAFilePairInTheFolderChosen) {
  TestApp();
  SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
  const std::string build = qEnvironmentVariable("KESTRUM_BUILD_DIR").toStdString();
  const struct {
    const char* file;
    std::set<std::string> names;
  } cases[] = {
      {"demo.hxqo",
       {"Demo week -- demo_wave_event_001", "Demo week -- demo_wave_event_002", "Demo week -- demo_transient_001",
        "Demo week -- demo_transient_002"}},
      {"waveform.hxqo", {"Demo waveform -- waveform_waveform"}},
      {"inrush.hxqo",
       {"Demo inrush -- inrush_inrush_001", "Demo inrush -- inrush_inrush_002", "Demo inrush -- inrush_inrush_003"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string folder = exporting::test::TempFolder(std::string("comtrade_command_") + c.file);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    exporting::test::MainWindowOpening opened(QString::fromStdString(build + "/demo/" + c.file),
                                              QString::fromStdString(folder));
    ASSERT_NE(opened.main.ActiveMeasurementView(), nullptr);
    ASSERT_TRUE(opened.main.FileExportComtrade->isEnabled());
    opened.main.FileExportComtrade->trigger();

    std::set<std::string> expected;
    for (const std::string& n : c.names) expected.insert({n + ".cfg", n + ".dat"});
    EXPECT_EQ(FilesIn(folder), expected);
    ASSERT_EQ(opened.notices.size(), 1);
    EXPECT_EQ(opened.notices.front().toStdString(),
              std::to_string(expected.size()) + " COMTRADE files written to " + folder + ".");
    EXPECT_TRUE(opened.seam.messages.empty());

    // The files are those of the view's measurement, named after its title
    // as the export dialog names its files.
    view::TVen* view = opened.main.ActiveMeasurementView();
    for (const auto& n :
         exporting::comtrade::MeasurementRecordings(view->measurement().records, view->measurement().config,
                                                    exporting::comtrade::RecordingStemOfCaption(view->ViewCaption()))) {
      const exporting::comtrade::Files f = WriteFiles(n.recording, exporting::comtrade::DataFormat::Binary);
      EXPECT_EQ(exporting::test::ReadFile(folder + "/" + n.name + ".cfg"), f.cfg) << n.name;
      EXPECT_EQ(exporting::test::ReadFile(folder + "/" + n.name + ".dat"), f.dat) << n.name;
    }
    std::filesystem::remove_all(folder);
  }
}

TEST(ComtradeCommand, AMeasurementWithoutWaveformsSaysSoAndWritesNothing) {
  TestApp();
  SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
  const std::string build = qEnvironmentVariable("KESTRUM_BUILD_DIR").toStdString();
  const std::string folder = exporting::test::TempFolder("comtrade_command_none");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  exporting::test::MainWindowOpening opened(QString::fromStdString(build + "/demo/monitor.hxqo"),
                                            QString::fromStdString(folder));
  ASSERT_NE(opened.main.ActiveMeasurementView(), nullptr);
  opened.main.FileExportComtrade->trigger();
  EXPECT_TRUE(FilesIn(folder).empty());
  ASSERT_EQ(opened.notices.size(), 1);
  EXPECT_EQ(opened.notices.front().toStdString(), "This measurement holds no waveform record to export.");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace ks::shell
