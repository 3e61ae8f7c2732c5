// The main window's "Export waveform" on the demonstration measurements: the
// command opens the export dialog on the view in front in its waveform mode,
// and "Save As" accepted writes the table of the page shown, read back here.
// The dialog is modal: it is worked from timers inside its own event loop,
// and a later timer closes it should the flow ever stall.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QMdiSubWindow>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <optional>

#include "app/charts/panel_tables.h"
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

// Answers the dialog's request for a save path with the one given at construction, whatever it is
// asked, so no file dialog waits for a user.
class FixedChooser : public exporting::ExportFileChooser {
 public:
  explicit FixedChooser(std::string path) : path_(std::move(path)) {}
  std::optional<std::string> ChooseSaveFile(const std::string&, const std::string&, bool) override { return path_; }

 private:
  std::string path_;
};

// Cuts the text at each CRLF. A closing CRLF adds no empty entry, but a blank line inside does:
// "a\r\n\r\nb" gives "a", "" and "b". An unended tail is kept as a line of its own.
std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  for (size_t p; (p = s.find("\r\n", i)) != std::string::npos; i = p + 2) out.push_back(s.substr(i, p - i));
  if (i < s.size()) out.push_back(s.substr(i));
  return out;
}

// Cells are parted by tabs, so a row with empty cells still counts the same as a full one.
size_t Tabs(const std::string& s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '\t')); }

struct Case {
  const char* file;
  int page;
  const char* headerStart;
};

TEST(ExportWaveformCommand, DialogShownWithoutItsViewWroteNoTable) {
  TestApp();
  SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
  const std::string build = qEnvironmentVariable("KESTRUM_BUILD_DIR").toStdString();
  const Case cases[] = {
      {"demo.hxqo", charts::kPageTransients, "Time\tChannel "},
      {"demo.hxqo", charts::kPageWaveEvent, "Date\tTime\t"},
      {"waveform.hxqo", charts::kPageWaveform, "Date\tTime\t"},
  };
  const std::string folder = exporting::test::TempFolder("export_waveform_command");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " page " + std::to_string(c.page));
    const QString demo = QString::fromStdString(build + "/demo/" + c.file);
    ASSERT_TRUE(QFileInfo::exists(demo));
    const std::string target = folder + "/table_" + std::to_string(c.page) + ".txt";
    // A table left by an earlier run would satisfy the existence check below even if nothing were
    // written now.
    std::filesystem::remove(target);

    exporting::test::MainWindowOpening opened(demo);
    TVP& main = opened.main;
    RecordingSeam& seam = opened.seam;
    ASSERT_EQ(main.mdi()->subWindowList().size(), 1);
    view::TVen* view = main.ActiveMeasurementView();
    ASSERT_NE(view, nullptr);
    view->SetActivePage(c.page);
    view->ShowActivePage();
    auto* dialog = main.findChild<exporting::TDlgExport*>(QStringLiteral("TDlgExport"));
    ASSERT_NE(dialog, nullptr);
    // The dialog is lent a pointer to this local, so it is taken back after the command returns
    // and before the chooser goes out of scope.
    FixedChooser chooser(target);
    dialog->SetFileChooser(&chooser);

    bool started = false;
    bool stalled = false;
    // Both timers must be set before the trigger, which returns only once the modal dialog has
    // closed; they fire inside its event loop.
    QTimer::singleShot(0, dialog, [&] {
      dialog->BotonBrowseClick();
      started = dialog->Exporting();
    });
    QTimer::singleShot(20000, dialog, [&] {
      // A dialog already closed means the export ran to its end, so there is nothing to break off.
      if (!dialog->isVisible()) return;
      stalled = true;
      dialog->done(QDialog::Rejected);
    });
    main.TransientsExportWaveform->trigger();
    dialog->SetFileChooser(nullptr);
    EXPECT_TRUE(started);
    EXPECT_FALSE(stalled);
    // The streamed text is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(seam.messages.empty()) << seam.texts().front();
    // The window's flag is down again after the command, while the snapshot taken for the job
    // still holds the waveform mode.
    EXPECT_FALSE(main.ExportWaveformMode);
    ASSERT_NE(dialog->LastSnapshot(), nullptr);
    EXPECT_TRUE(dialog->LastSnapshot()->waveformMode);
    EXPECT_EQ(dialog->LastSnapshot()->activePage, c.page);

    ASSERT_TRUE(std::filesystem::exists(target));
    const std::string table = exporting::test::ReadFile(target);
    const std::vector<std::string> lines = Lines(table);
    ASSERT_GT(lines.size(), 2u) << table.substr(0, 200);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(lines[0].rfind(c.headerStart, 0), 0u) << lines[0];
    // Every table ends its last line too.
    EXPECT_TRUE(table.size() >= 2 && table.compare(table.size() - 2, 2, "\r\n") == 0)
        << table.substr(table.size() - 40);
    // Every line of samples has the header's columns.
    const size_t columns = Tabs(lines[0]);
    // More than two tabs means at least four columns: date, time and two values, or time and three
    // channels.
    EXPECT_GT(columns, 2u);
    for (size_t i = 1; i < lines.size(); ++i) {
      // The waveform table leaves a blank line for a record of another kind, and such a line has
      // no tabs to compare.
      if (lines[i].empty()) continue;
      EXPECT_EQ(Tabs(lines[i]), columns) << "line " << i + 1;
    }
  }
}

}  // namespace
}  // namespace ks::shell
