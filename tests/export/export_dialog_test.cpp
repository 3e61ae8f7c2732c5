// The export dialog offscreen: its controls for a view, the selection it
// hands its job, the refusals, Save As, progress and Cancel on the program's
// worker thread, and pictures of it idle and exporting.
#include <gtest/gtest.h>

#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

#include "app/export/tdlgexport.h"
#include "app/shell/quit_on_signals.h"
#include "app/shell/thread.h"
#include "tests/export/export_fixture.h"
#include "tests/shell/fake_seam.h"
#include "tests/shell/qt_app.h"

namespace ks::exporting {
namespace {

using test::AddMedida;
using test::At;

// Stands in for the view the dialog reads. Each getter but HasRmsProfiles hands out a public
// field, so a test sets the fields before it calls FormShow. The counters are not derived from the
// records: a record put into m.records without AddVoltage must be counted by hand.
class FakeView : public ExportView {
 public:
  const ks::Measurement& ExportMeasurement() const override { return m; }
  RecordCounts ExportRecordCounts() const override { return counts; }
  ChannelFlags ExportChannelFlags(Panel panel) const override { return panels[static_cast<size_t>(panel)]; }
  bool HasRmsProfiles() const override { return false; }
  int ActivePageIndex() const override { return page; }
  std::string LoadCurrentText() const override { return loadCurrent; }
  std::string ViewCaption() const override { return caption; }

  // Adds a record and counts it as the view's counters would.
  void AddVoltage(double time) {
    AddMedida(m.records, code::Medida, time, 0x07, {230, 231, 232});
    ++counts.all[code::Medida];
    ++counts.voltage[code::Medida];
  }

  ks::Measurement m;
  RecordCounts counts;
  std::array<ChannelFlags, kPanelCount> panels{};
  int page = 2;
  std::string loadCurrent = "0";
  // The slash and the control byte are there to be stripped from the proposed file name. The hex
  // escape ends at the dot, which is no hex digit, so the byte is 0x01.
  std::string caption = "meas/site\x01.hxqo";
};

class FakeShell : public ExportShell {
 public:
  bool ExportWaveformMode() const override { return waveformMode; }
  // Really drops the flag, so a test can see that FormClose called it, and must set the flag again
  // before the next FormShow.
  void ClearExportWaveformMode() override { waveformMode = false; }
  bool MaximumGraph() const override { return maxGraph; }
  bool AverageGraph() const override { return avgGraph; }
  bool MinimumGraph() const override { return minGraph; }
  bool waveformMode = false, maxGraph = true, avgGraph = false, minGraph = true;
};

class FakeChooser : public ExportFileChooser {
 public:
  // Notes the proposal before it answers, so the proposals can be checked whatever the answer. The
  // answer is nullopt until a test sets one.
  std::optional<std::string> ChooseSaveFile(const std::string& proposed, const std::string&, bool obrix) override {
    proposals.push_back(proposed);
    lastObrix = obrix;
    return answer;
  }
  std::vector<std::string> proposals;
  std::optional<std::string> answer;
  bool lastObrix = false;
};

// A cell writer slow enough that a cancel lands in the middle.
void SlowVoltage(const Base& record, RowBuilder& row) {
  // At 2 ms a record, the 3000 records of the cancel tests need at least 6 s, far more than the
  // one second a cancel may take.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // The cast is unchecked. It holds because this writer is registered for code::Medida alone. The
  // last argument gives empty text for its cells.
  row.StandardGroup(static_cast<const Medida&>(record), Param::Voltage, SegmentOf(Param::Voltage),
                    row.job().Flags(Panel::VoltsAmps), 0, 3, [](int, int) { return std::string(); });
}

class ExportDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    test::RequireDbLibrary();
    view = std::make_unique<FakeView>();
    view->m.config.Tipo = '5';
    view->m.config.Topol = 0;
    view->m.config.appMode = 0;
    view->m.records.SetOwnerDeviceType('4');
    view->panels[static_cast<size_t>(Panel::VoltsAmps)] = {true, true, true, false};
    dialog = std::make_unique<TDlgExport>(nullptr);
    dialog->SetFileChooser(&chooser);
    // Runs the body on a shell::Thread and tells done whether the thread succeeded. Both functions
    // are captured by copy, since the starter's parameters are gone once it returns, while the
    // thread may still need them.
    dialog->SetJobStarter([](std::function<int32_t()> body, std::function<void(bool)> done) {
      new shell::Thread([body](void*) { return body(); }, nullptr, [done](shell::Thread* t) { done(t->succeeded()); });
    });
    writers.Register(code::Medida, SlowVoltage);
    dialog->SetWriters(&writers);
    // The folder has a fixed name and is not emptied, so files outlive a test. A test that relies
    // on earlier content writes it first, and no test may create x.txt, which the refusals expect
    // to be absent.
    folder = test::TempFolder("dialog");
  }
  // The place of a parameter in Items(), which serves as its row in CLBParams too; -1 when the
  // view does not offer it.
  int Row(Param p) {
    const auto items = dialog->Items();
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].param == p) return static_cast<int>(i);
    return -1;
  }
  void SavePng(const char* name) {
    const char* build = std::getenv("KESTRUM_BUILD_DIR");
    const std::string dir = std::string(build ? build : ".") + "/pictures";
    std::filesystem::create_directories(dir);
    dialog->grab().save(QString::fromStdString(dir + "/" + name));
  }

  RecordingSeam seam;
  std::unique_ptr<FakeView> view;
  FakeShell shell;
  FakeChooser chooser;
  ExportWriters writers;
  // Declared after the view, shell, chooser and writers it is given, so it is destroyed before
  // them.
  std::unique_ptr<TDlgExport> dialog;
  std::string folder;
};

TEST_F(ExportDialog, ViewWithOnlyEventsExportsThemWithoutRefusals) {
  test::Add<Dip>(view->m.records, At(10));
  // The dip went straight into the records, so its counter is set here. The voltage counters stay
  // at zero, which leaves the parameter list empty.
  view->counts.all[code::Dip] = 1;
  dialog->FormShow(*view, shell);
  EXPECT_EQ(dialog->CLBParams->count(), 0);
  EXPECT_TRUE(dialog->CBEvents->isChecked());
  EXPECT_TRUE(dialog->CBEvents->isEnabled());
  // The answer must be set before the click: BotonBrowseClick asks the chooser and then starts the
  // export itself, without a click on OK.
  chooser.answer = folder + "/events.txt";
  dialog->BotonBrowseClick();
  ASSERT_TRUE(WaitUntil([&] { return !dialog->Exporting(); }));
  EXPECT_TRUE(seam.messages.empty());
  EXPECT_NE(test::ReadFile(folder + "/events.txt").find("\tDip\t"), std::string::npos);
  EXPECT_EQ(chooser.proposals.front(), "meassite.hxqo.txt");  // separators and controls stripped
}

TEST_F(ExportDialog, ViewWithoutEventsHasOnlyEventsOffAndDisabled) {
  view->AddVoltage(At(10));
  dialog->FormShow(*view, shell);
  EXPECT_FALSE(dialog->CBEvents->isChecked());
  EXPECT_FALSE(dialog->CBEvents->isEnabled());
  ASSERT_EQ(dialog->CLBParams->count(), 1);
  EXPECT_TRUE(dialog->CheckStatus->isChecked());
  EXPECT_FALSE(dialog->chkObrix->isEnabled());  // no Obrix job installed, and not a monitor view
}

TEST_F(ExportDialog, WaveformModeSeriesByPage) {
  // Medida is counted as well, to show that waveform mode keeps it out of the list: only one row
  // is expected below.
  view->counts.all[code::InterVHarm] = 1;
  view->counts.all[code::Medida] = 1;
  view->counts.voltage[code::Medida] = 1;
  struct Case {
    int page;
    bool max, avg, min;
  };
  shell.maxGraph = true;
  shell.avgGraph = false;
  shell.minGraph = true;
  // The RmsEvent case repeats the shell's own choice of on, off, on. The other two pages ignore
  // it: WaveEvent ticks no series and Transients ticks all three.
  for (const Case& c : {Case{page::RmsEvent, true, false, true}, Case{page::WaveEvent, false, false, false},
                        Case{page::Transients, true, true, true}}) {
    // Set on each pass, because the FormClose at the end of the pass before cleared it.
    shell.waveformMode = true;
    view->page = c.page;
    dialog->FormShow(*view, shell);
    EXPECT_EQ(dialog->CBMax->isChecked(), c.max) << c.page;
    EXPECT_EQ(dialog->CBAvg->isChecked(), c.avg) << c.page;
    EXPECT_EQ(dialog->CBMin->isChecked(), c.min) << c.page;
    EXPECT_EQ(dialog->CBMax->isEnabled(), c.page == page::RmsEvent) << c.page;
    EXPECT_TRUE(dialog->CBEvents->isChecked());
    EXPECT_FALSE(dialog->CheckStatus->isEnabled());
    EXPECT_FALSE(dialog->BotonAll->isEnabled());
    ASSERT_EQ(dialog->CLBParams->count(), 1);  // the interharmonics only
    // "Only Events" cannot be unticked in this mode.
    dialog->CBEvents->setChecked(false);
    // setChecked does not emit clicked(), so the handler is called by hand, as a user's click
    // would.
    dialog->CheckboxEventsClick();
    EXPECT_TRUE(dialog->CBEvents->isChecked());
    dialog->FormClose();
    EXPECT_FALSE(shell.waveformMode);
    EXPECT_EQ(dialog->CLBParams->count(), 0);
  }
}

TEST_F(ExportDialog, AmpsHarmonicsTicksTheFirstBox) {
  view->counts.all[code::AHarm] = 1;
  view->AddVoltage(At(10));
  dialog->FormShow(*view, shell);
  const int row = Row(Param::AmpsHarmVessor);
  ASSERT_GE(row, 0);
  EXPECT_EQ(dialog->CLBParams->item(row)->text(), "Amps Harmonics");
  dialog->SetItemTicked(row, true);
  chooser.answer = folder + "/amps.txt";
  dialog->BotonBrowseClick();
  // Read straight after the click, without waiting: the selection is fixed when the export starts,
  // not when it ends.
  ASSERT_NE(dialog->LastSnapshot(), nullptr);
  EXPECT_TRUE(dialog->LastSnapshot()->selection.Has(Param::AmpsHarmVessor));
  EXPECT_FALSE(dialog->LastSnapshot()->selection.Has(Param::AmpsHarm));
  // Lets the job finish before the fixture's records and writers are destroyed.
  ASSERT_TRUE(WaitUntil([&] { return !dialog->Exporting(); }));
}

constexpr int kKindsCounted = 66;

// The list's pixel width was made for another font: the last column of
// parameters was cut ("Volts Harm Phase Angl...").
TEST_F(ExportDialog, ParameterListShowsEveryColumnWhole) {
  // Sets the counters of codes 0 to 65 with no records behind them. The list is filled from the
  // counters, so this is enough for more than 20 rows.
  for (int c = 0; c < kKindsCounted; ++c) view->counts.all[static_cast<size_t>(c)] = 1;
  view->AddVoltage(At(10));
  dialog->FormShow(*view, shell);
  dialog->show();
  // Lets the pending show and layout events run, since the rectangles below mean nothing before
  // the list has its final size.
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  ASSERT_GT(dialog->CLBParams->count(), 20);
  const QRect shown = dialog->CLBParams->viewport()->rect();
  for (int i = 0; i < dialog->CLBParams->count(); ++i) {
    const QRect item = dialog->CLBParams->visualItemRect(dialog->CLBParams->item(i));
    const int text = dialog->CLBParams->fontMetrics().horizontalAdvance(dialog->CLBParams->item(i)->text());
    // The whole item must lie inside the viewport, so a column that is reached only by scrolling
    // fails too.
    EXPECT_TRUE(shown.contains(item)) << dialog->CLBParams->item(i)->text().toStdString();
    EXPECT_GT(item.width(), text) << dialog->CLBParams->item(i)->text().toStdString();
  }
  SavePng("export_dialog_parameters.png");
}

TEST_F(ExportDialog, RefusalsLeaveTheDialogAsItWas) {
  view->AddVoltage(At(10));
  dialog->FormShow(*view, shell);
  // Each click on OK gets one check further: first no file name, then a name but no parameter,
  // then a parameter but no series. The expected messages stand in that order.
  dialog->BotonOKClick();
  dialog->EditFilename->setText(QString::fromStdString(folder + "/x.txt"));
  dialog->BotonOKClick();
  dialog->SetItemTicked(0, true);
  for (QCheckBox* b : {dialog->CBMax, dialog->CBAvg, dialog->CBMin}) b->setChecked(false);
  dialog->BotonOKClick();
  EXPECT_EQ(seam.texts(), (std::vector<std::string>{"Filename field is blank. Please specify.",
                                                    "Please select some parameter to export",
                                                    "Please select some series (max, avg, min) to export"}));
  EXPECT_FALSE(dialog->Exporting());
  EXPECT_TRUE(dialog->BotonBrowse->isEnabled());
  EXPECT_FALSE(std::filesystem::exists(folder + "/x.txt"));
}

TEST_F(ExportDialog, SaveAsProposals) {
  struct Case {
    const char* edit;
    const char* caption;
    bool obrix;
    const char* proposed;
  };
  // An empty edit falls back to the caption. A plain export adds ".txt" unless it is there
  // already: "out" gives "out.txt". An Obrix one puts "_trend" in place of the extension:
  // "old.hxq" gives "old_trend". Slashes and tabs are dropped, so "../up\tname" gives
  // "..upname.txt", while ".." alone leaves just ".txt".
  const Case cases[] = {
      {"", "site.hxqo", false, "site.hxqo.txt"},  {"out.txt", "x", false, "out.txt"}, {"out", "x", false, "out.txt"},
      {"", "site.hxqo", true, "site_trend"},      {"", "old.hxq", true, "old_trend"}, {"a_trend", "x", true, "a_trend"},
      {"", "../up\tname", false, "..upname.txt"}, {"", "..", false, ".txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProposedExportName(c.edit, c.caption, c.obrix), c.proposed) << c.proposed;
}

TEST_F(ExportDialog, CancelStopsTheJobWithinASecondAndKeepsTheEarlierFile) {
  // Times are in days, so i / 86400.0 is i seconds: one record a second, the last 2999 s after
  // midnight.
  for (int i = 0; i < 3000; ++i) view->AddVoltage(At(0) + i / 86400.0);
  const std::string path = folder + "/big.txt";
  test::WriteFile(path, "earlier");
  dialog->FormShow(*view, shell);
  dialog->SetItemTicked(0, true);
  dialog->show();
  SavePng("export_dialog_idle.png");
  chooser.answer = path;
  dialog->BotonBrowseClick();
  ASSERT_TRUE(dialog->Exporting());
  EXPECT_FALSE(dialog->GBParameters->isEnabled());
  // Progress above zero shows that the job is at work, so the cancel lands in the middle and not
  // before the start.
  ASSERT_TRUE(WaitUntil([&] { return dialog->ProgressExport->value() > 0; }));
  SavePng("export_dialog_exporting.png");
  const auto start = std::chrono::steady_clock::now();
  dialog->BotonCancelClick();
  ASSERT_TRUE(WaitUntil([&] { return !dialog->Exporting(); }));
  // The slow writer would need seconds more to finish by itself, so only a cancel that is obeyed
  // meets this limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(test::ReadFile(path), "earlier");
  EXPECT_TRUE(seam.messages.empty());
  EXPECT_FALSE(dialog->isVisible());
}

// SIGTERM while the dialog exported stopped the export (the earlier file
// stayed, as it should) but was swallowed: the dialog refused the close that
// ends the program, and it ran on until a second signal. The first now ends
// the program once the export has stopped.
TEST_F(ExportDialog, RegressionASigtermDuringAnExportWasSwallowed) {
  for (int i = 0; i < 3000; ++i) view->AddVoltage(At(0) + i / 86400.0);
  const std::string path = folder + "/big.txt";
  test::WriteFile(path, "earlier");
  // The dialog of a main window, as in the program.
  QMainWindow window;
  window.show();
  // A child on the stack must be declared after its parent: it is then destroyed first and leaves
  // the window's children, which the window would otherwise delete.
  TDlgExport owned(&window);
  owned.SetFileChooser(&chooser);
  owned.SetJobStarter([](std::function<int32_t()> body, std::function<void(bool)> done) {
    new shell::Thread([body](void*) { return body(); }, nullptr, [done](shell::Thread* t) { done(t->succeeded()); });
  });
  owned.SetWriters(&writers);
  // Must be in place before the signal is raised, as the default action of SIGTERM ends the test
  // process.
  shell::QuitOnSignals quitOnSignals;  // the program's end: QCoreApplication::quit
  ASSERT_TRUE(quitOnSignals.installed());
  bool signalled = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // Waits for real progress, then raises once. The flag is set before the signal, so no later
    // tick sends a second one, and the first alone has to end the program.
    if (signalled || !owned.Exporting() || owned.ProgressExport->value() == 0) return;
    signalled = true;
    std::raise(SIGTERM);
  });
  // Exec holds this callback while the dialog is open. The inner timer is therefore queued before
  // it and fires in the dialog's own event loop, when the list is filled and a row can be ticked.
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [&] {
      owned.SetItemTicked(0, true);
      chooser.answer = path;
      owned.BotonBrowseClick();
      poll.start(5);
    });
    owned.Exec(*view, shell);
  });
  QTimer guard;  // only against a test that would never end
  guard.setSingleShot(true);
  // Makes exec() return 2, so a hang fails the check for 0 below. The 20 s leave ample room beside
  // the 6 s of a full export.
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
  guard.start(20000);
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_TRUE(signalled);
  EXPECT_TRUE(quitOnSignals.requested());
  EXPECT_FALSE(owned.Exporting());
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(test::ReadFile(path), "earlier");
  EXPECT_TRUE(seam.messages.empty());
}

TEST_F(ExportDialog, OpenFailureIsShownOnScreen) {
  view->AddVoltage(At(10));
  dialog->FormShow(*view, shell);
  dialog->SetItemTicked(0, true);
  chooser.answer = folder + "/no/such/folder.txt";
  dialog->BotonBrowseClick();
  ASSERT_TRUE(WaitUntil([&] { return !dialog->Exporting(); }));
  // The job meets the failure, so the message is read after it has ended. The reason comes from
  // strerror, as its wording depends on the system.
  EXPECT_EQ(seam.texts(),
            std::vector<std::string>{"Cannot open file: " + *chooser.answer + ": " + std::strerror(ENOENT)});
}

TEST_F(ExportDialog, PowerChannelFlagsOfLineToLineWiring) {
  // All four flags are on in the view, so any flag that is off in the result was turned off by the
  // wiring.
  view->panels[static_cast<size_t>(Panel::Power)] = {true, true, true, true};
  for (int32_t topol : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) {
    view->m.config.Topol = topol;
    // Shown anew for each wiring, after Topol has changed. Topol 1 must leave only the fourth
    // flag, Topol 0 all four.
    dialog->FormShow(*view, shell);
    const bool lineToLine = topol == 1 || topol == 4 || topol == 6 || topol == 7 || topol == 8;
    const ChannelFlags expected =
        lineToLine ? ChannelFlags{false, false, false, true} : ChannelFlags{true, true, true, true};
    EXPECT_EQ(dialog->PowerChannelFlags(), expected) << topol;
  }
}

}  // namespace
}  // namespace ks::exporting
