// The download dialog without widgets: the scan and firmware check, the two
// job chains against the fake instrument library, the progress text, the
// window's indexes and lists, the band snapping, the memory estimate and the
// serial-port listing over fake sysfs trees.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "app/download/download_chain.h"
#include "app/download/download_connection.h"
#include "app/download/download_texts.h"
#include "app/download/download_window.h"
#include "app/download/instrument_library.h"
#include "app/download/memory_estimate.h"
#include "app/download/port_failure.h"
#include "app/download/serial_ports.h"
#include "app/download/setup_decoder.h"
#include "app/model/util_time.h"
#include "app/model/work_folder.h"
#include "kestrum/result_code.h"
#include "tests/download/fake_chain_ui.h"
#include "tests/download/fake_tavik.h"
#include "tests/download/result_file_builder.h"
#include "tests/shell/fake_seam.h"

namespace dl = ks::download;
namespace zt = ks::zelvotavik;
namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- connection

TEST(Scan, TriesFromTheTopAndKeepsTheAnsweringIndexAndTheFirstFailure) {
  struct Case {
    const char* name;
    uint32_t answeringRate;  // 0: none
    bool answered;
    int32_t index, firstFailure;
    std::vector<uint32_t> tried;
  };
  const std::vector<Case> cases = {
      {"only 115200", 115200, true, 10, 4, {460800, 230400, 128000, 115200}},
      {"460800", 460800, true, 13, 0, {460800}},
      {"never", 0, false, -1, 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> tried;
    const dl::ScanResult r = dl::ScanBaudRates(7, true, [&](uint32_t port, uint32_t baud, uint8_t keep, char* id) {
      EXPECT_EQ(port, 7u);
      EXPECT_EQ(keep, 1);
      tried.push_back(baud);
      if (baud == c.answeringRate) {
        std::strcpy(id, "Tavik;V05.00;2024-01-01");
        return 0;
      }
      return baud == 460800 ? 4 : 8;  // the first attempt fails otherwise than the rest
    });
    EXPECT_EQ(r.answered, c.answered);
    EXPECT_EQ(r.baudIndex, c.index);
    if (!c.answered) {
      EXPECT_EQ(r.firstFailure, c.firstFailure);
      EXPECT_EQ(tried.size(), 14u);
    } else {
      EXPECT_EQ(tried, c.tried);
      EXPECT_EQ(r.reply, "Tavik;V05.00;2024-01-01");
    }
  }
}

TEST(Firmware, TextNumberAndCheckOfTheReply) {
  struct Case {
    const char* reply;
    const char* text;
    int32_t number;
    bool accepted;
  };
  const Case cases[] = {
      {"ZELVO Tavik;V04.12;2019-03-04", "V04.12", 4120000, false},
      {"ZELVO Tavik;V05.00;2020-01-31", "V05.00", 5000000, true},
      {"ZELVO Tavik;V05.00.01;2020-01-31", "V05.00.01", 5000001, true},
      {"ZELVO Tavik;V05.01.23;2021-12-01", "V05.01.23", 5010023, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(dl::FirmwareTextOfReply(c.reply), c.text);
    EXPECT_EQ(dl::FirmwareNumberOfReply(c.reply), c.number);
    EXPECT_EQ(dl::FirmwareAccepted(c.reply), c.accepted);
  }
  const dl::IdentificationParts p = dl::SplitIdentification("ZELVO Tavik;V05.00;2020-01-31");
  EXPECT_EQ(p.model, "ZELVO Tavik");
  EXPECT_EQ(p.firmware, "V05.00");
}

TEST(Firmware, AShortReplyOrOneThatDoesNotParseGivesFirmwareZero) {
  for (const char* reply :
       {"", "Tavik", "Tavik;V05.00", "Tavik;;2020-01-31", "Tavik;Vxx.yy;2020-01-31", "Tavik;2020-01-31"}) {
    SCOPED_TRACE(reply);
    EXPECT_EQ(dl::FirmwareNumberOfReply(reply), 0);
    EXPECT_FALSE(dl::FirmwareAccepted(reply));
  }
}

// A WiFi card's codes are told in words; over the cable a failed read
// names the instrument, not an SD card.
TEST(ResultTexts, TheCardsCodesWereShownByTheirNamesAndTheCableSaidSdCard) {
  dl::DownloadTextTable t;
  for (int32_t code = 25; code <= 32; ++code)
    EXPECT_EQ(t.ResultCodeText(code).rfind("ZLV_", 0), std::string::npos) << code << ": " << t.ResultCodeText(code);
  EXPECT_NE(t.ResultCodeText(2).find("SD-Card"), std::string::npos);
  t.SetOverTheCable(true);
  EXPECT_EQ(t.ResultCodeText(2).find("SD-Card"), std::string::npos) << t.ResultCodeText(2);
  EXPECT_EQ(t.ResultCodeText(27), dl::DownloadTextTable().ResultCodeText(27));
}

TEST(Ports, NumberAfterTheFirstM) {
  EXPECT_EQ(dl::PortNumberOfName("COM7"), 7u);
  EXPECT_EQ(dl::PortNumberOfName("COM12"), 12u);
  EXPECT_EQ(dl::PortNumberOfName("ZELVO Tavik (COM3)"), 3u);
  EXPECT_EQ(dl::PortNumberOfName("tty"), 0u);
}

// ---------------------------------------------------------------- through the fake library

class FakeLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ks::RecreateWorkFolder());
    zt::UnloadInstrumentLibrary();
    zt::SetLibraryPath(fake_.path());
    fake_.Reset();
    dl::SetDecoderWaitMilliseconds(0);
  }
  void TearDown() override {
    zt::UnloadInstrumentLibrary();
    zt::SetLibraryPath("");
  }
  fake::FakeTavik fake_{fake::FakeTavik::PathOf("libFakeTavik.so")};
  RecordingSeam seam_;
};

TEST_F(FakeLibrary, NoAnswerAtAnyRateShowsOneBoxWithTheFirstAttemptsCode) {
  dl::DownloadSession s;
  s.ComPortName = "COM3";
  fake_.Script("InitCommunication", 4);
  EXPECT_FALSE(dl::InitCommunicationScan(s, true, "http://example.invalid/firmware"));
  ASSERT_EQ(seam_.messages.size(), 1u);
  EXPECT_EQ(seam_.messages[0].caption, "Kestrum - Connecting to the instrument");
  EXPECT_EQ(seam_.messages[0].text, "Unspecified error with comport.");
  EXPECT_NE(fake_.Log().find("Disconnect()"), std::string::npos);
  EXPECT_EQ(s.ComPortNumber, 3u);
}

// A port the user may not open (not in the group that owns it: the most
// common fault on a desktop) was tried at every rate and told "Comport is
// already open." in a box titled "Kestrum - DLL Error - InitCommunication".
// The scan ends at the port, the box is titled with what the user did and
// says what is wrong with which device.
TEST_F(FakeLibrary, PortTheUserMayNotOpenWasToldItWasAlreadyOpen) {
  dl::DownloadSession s;
  s.ComPortName = "COM3";
  fake_.Script("InitCommunication", 16);
  fake_.Script("PortFailureKind", zelvo::kPortAccessDenied);
  fake_.Script("PortFailureError", EACCES);
  EXPECT_FALSE(dl::InitCommunicationScan(s, true, "page"));
  EXPECT_EQ(fake_.Entered("InitCommunication"), 1);
  ASSERT_EQ(seam_.messages.size(), 1u);
  EXPECT_EQ(seam_.messages[0].caption, "Kestrum - Connecting to the instrument");
  EXPECT_EQ(seam_.messages[0].text.rfind("You may not open the serial port COM3", 0), 0u) << seam_.messages[0].text;
}

// What each failure of a port says, with the device it names.
TEST(PortFailure, PortTheUserMayNotOpenWasToldItWasAlreadyOpen) {
  const dl::PortAccess outside{"dialout", "anna", false, false};
  const dl::PortAccess letInSince{"dialout", "anna", true, false};
  const dl::PortAccess unknown{"", "anna", false, false};
  struct Case {
    uint32_t kind;
    int32_t error;
    dl::PortAccess access;
    const char* text;
  } cases[] = {
      {zelvo::kPortAccessDenied, EACCES, outside,
       "You may not open the serial port /dev/ttyUSB0: it belongs to the group dialout, and your user anna is not in "
       "it.\nAsk your administrator to let you in (sudo adduser anna dialout), then log out and in again."},
      {zelvo::kPortAccessDenied, EACCES, letInSince,
       "You may not open the serial port /dev/ttyUSB0 in this session: your user anna was let into the group dialout "
       "after you logged in.\nLog out and in again."},
      {zelvo::kPortAccessDenied, EPERM, unknown,
       "You may not open the serial port /dev/ttyUSB0. Ask your administrator for access to it."},
      {zelvo::kPortDeviceMissing,
       ENOENT,
       {},
       "There is no serial port /dev/ttyUSB0. Is the instrument's cable plugged in?"},
      {zelvo::kPortNotATerminal, ENOTTY, {}, "/dev/ttyUSB0 is not a serial port."},
      {zelvo::kPortOpenFailed, EIO, {}, "The serial port /dev/ttyUSB0 can not be opened: Input/output error."},
      {zelvo::kPortInUse, EBUSY, {}, ""},  // the result code's own words serve
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(dl::PortFailureText(c.kind, c.error, "/dev/ttyUSB0", c.access), c.text);
  }
}

// A device that opens but where nothing answers (a terminal typed as the
// port) was told "Instrument is off or in GPS mode." without the device.
TEST(PortFailure, DeviceWhereNothingAnswersWasNotNamed) {
  EXPECT_EQ(dl::ConnectionFailureText(zelvo::ZLV_INSTRUMENT_IN_GPS_MODE, "/dev/pts/5"),
            "No instrument answers at /dev/pts/5. Instrument is off or in GPS mode.");
  EXPECT_EQ(dl::ConnectionFailureText(zelvo::ZLV_INCOMPATIBLE_INSTRUMENT, "/dev/pts/5"),
            "Connected instrument is not a ZELVO Tavik.");
}

// /dev/null typed as the port was tried at every rate before its message.
TEST(Scan, PortThatCannotBeOpenedWasTriedAtEveryRate) {
  for (int32_t failure : {zelvo::ZLV_ILLEGAL_COMPORT, zelvo::ZLV_COMPORT_ALREADY_OPEN}) {
    int tries = 0;
    const dl::ScanResult r = dl::ScanBaudRates(7, true, [&](uint32_t, uint32_t, uint8_t, char*) {
      ++tries;
      return failure;
    });
    EXPECT_FALSE(r.answered);
    EXPECT_EQ(r.firstFailure, failure);
    EXPECT_EQ(tries, 1) << failure;
  }
}

TEST_F(FakeLibrary, OldFirmwareShowsTheFirmwareMessageWithoutDisconnecting) {
  dl::DownloadSession s;
  s.ComPortName = "COM3";
  EXPECT_FALSE(dl::InitCommunicationScan(s, true, "page", [](uint32_t, uint32_t baud, uint8_t, char* id) {
    std::strcpy(id, "ZELVO Tavik;V04.12;2019-03-04");
    return baud == 115200 ? 0 : 8;
  }));
  ASSERT_EQ(seam_.messages.size(), 1u);
  EXPECT_EQ(seam_.messages[0].text.rfind("Instrument firmware V05.00 or newer", 0), 0u);
  EXPECT_EQ(fake_.Log().find("Disconnect()"), std::string::npos);
  EXPECT_EQ(s.BaudIndex, 10);
  EXPECT_EQ(s.FirmwareNumber, 4120000);
  EXPECT_TRUE(s.IdentificationText.empty());
}

// A session with one selected measurement ready to download.
struct ChainRig {
  ChainRig(uint32_t appMode, fake::HeldJobRunner* held = nullptr)
      : chain(session, ui, state, held ? static_cast<dl::JobRunner&>(*held) : inlineRunner) {
    dl::InfoMedida e;
    e.StoreId = 4;
    e.AppMode = appMode;
    e.TrendRecords = 144;
    e.OverviewPixels = 144;
    e.StartMs = 1000000;
    e.StopMs = 1000000 + 144 * 600000ull;
    e.FirstPixelMs = 1000000;
    session.Measurements.push_back(e);
    session.SelectedMeasurement = 0;
    session.Interval = 10.0 / 1440.0;
    session.MeasurementStart = ks::InstrumentTimeToDateTime(e.StartMs);
    session.MeasurementEnd = ks::InstrumentTimeToDateTime(e.StopMs);
    session.WindowStart = session.MeasurementStart;
    session.WindowEnd = session.MeasurementEnd;
    session.EventTimes.push_back({e.StartMs + 5000, 200, 1, 4});
    ui.checkBoxes[dl::CheckBox::CBEvents] = {true, true};
    chain.MakeResultFileNames();
  }
  dl::DownloadSession session;
  fake::ChainUiLog ui;
  dl::DecoderState state;
  dl::InlineJobRunner inlineRunner;
  dl::DownloadChain chain;
};

class CountingHandOver : public dl::DownloadHandOver {
 public:
  dl::DownloadTarget* NewDownloadView() override {
    ++views;
    return nullptr;
  }
  void ImportInto(dl::DownloadTarget&, dl::DecoderContext&) override {}
  void CloseDownloadView(dl::DownloadTarget&) override {}
  int views = 0;
};

TEST_F(FakeLibrary, TheDownloadChainOfEachMode) {
  using J = dl::DownloadJob;
  struct Case {
    const char* name;
    uint32_t appMode;
    std::vector<J> jobs;
  };
  const std::vector<Case> cases = {
      {"logger", ks::kAppNotSet, {dl::JobTrend, dl::JobEvent, dl::JobDirectSetup}},
      {"power wave", ks::kAppPowerWave, {dl::JobTrend, dl::JobPowerWave, dl::JobDirectSetup}},
      {"monitor, no reports",
       ks::kAppMonitor,
       {dl::JobTrend, dl::JobEvent, dl::JobDirectSetup, dl::JobDirectLimits, dl::Job50160Report, dl::Job32145Report}},
  };
  fake_.Script("Query50160Report", 9);
  fake_.Script("Query32145Report", 9);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChainRig rig(c.appMode);
    CountingHandOver handOver;
    rig.chain.SetHandOver(&handOver);
    rig.chain.Download();
    EXPECT_EQ(rig.chain.JobsStarted(), c.jobs);
    EXPECT_EQ(handOver.views, 1) << "handed over";
    EXPECT_EQ(rig.ui.closeRequests, 1);
    EXPECT_TRUE(seam_.messages.empty());
    EXPECT_EQ(rig.session.SetupBuffer.size(), dl::kSetupBufferBytes);
    EXPECT_EQ(rig.session.Measurements[0].EventCount, c.appMode == ks::kAppPowerWave ? 0 : 1);
  }
}

// A view of the import's, and a hand-over whose import fails.
class FakeTarget : public dl::DownloadTarget {
 public:
  // Never asked: the import that would fill it fails first.
  ks::Measurement& TargetMeasurement() override { return *m; }
  void SetHasWaveEvents(bool) override {}
  void SetHasRmsEvents(bool) override {}
  void SetTddNeedsScaling(bool) override {}
  void SetUnsavedData(bool on) override { unsaved = on; }
  std::unique_ptr<ks::Measurement> m;
  bool unsaved = true;
};

class FailingHandOver : public dl::DownloadHandOver {
 public:
  dl::DownloadTarget* NewDownloadView() override { return &made; }
  void ImportInto(dl::DownloadTarget&, dl::DecoderContext&) override { throw std::runtime_error("cut short"); }
  void CloseDownloadView(dl::DownloadTarget& v) override { closed.push_back(&v); }
  FakeTarget made;
  std::vector<dl::DownloadTarget*> closed;
};

TEST_F(FakeLibrary, AFailedImportClosesOnlyTheViewThisDownloadMade) {
  ChainRig rig(ks::kAppNotSet);
  FailingHandOver handOver;
  rig.chain.SetHandOver(&handOver);
  rig.chain.FinishDownload();
  ASSERT_EQ(seam_.messages.size(), 1u);
  EXPECT_EQ(seam_.messages[0].text, "cut short");
  ASSERT_EQ(handOver.closed.size(), 1u);
  EXPECT_EQ(handOver.closed[0], &handOver.made);
  EXPECT_FALSE(handOver.made.unsaved) << "closed without asking to save";
  EXPECT_EQ(rig.ui.hiddenChanges, (std::vector<bool>{true, false}));
  EXPECT_EQ(rig.ui.closeRequests, 1);
}

TEST_F(FakeLibrary, AFailingJobStopsTheChainWithItsMessageAndTheSelectionUsable) {
  ChainRig rig(ks::kAppNotSet);
  fake_.Script("QueryMeasurementEvent", 8);
  rig.chain.Download();
  EXPECT_EQ(rig.chain.JobsStarted(), (std::vector<dl::DownloadJob>{dl::JobTrend, dl::JobEvent}));
  ASSERT_EQ(seam_.messages.size(), 1u);
  EXPECT_NE(seam_.messages[0].caption.find("QueryMeasurementEvent"), std::string::npos);
  EXPECT_EQ(rig.ui.selectionEnabled, 1);
  EXPECT_EQ(rig.ui.closeRequests, 0);
}

TEST_F(FakeLibrary, ClosingDuringTheTrendJobShowsNothingAndTheNextOpeningIsClean) {
  fake::HeldJobRunner held;
  ChainRig rig(ks::kAppNotSet, &held);
  rig.chain.Download();
  ASSERT_TRUE(rig.chain.JobRunning());
  rig.chain.Cancel();
  EXPECT_TRUE(rig.session.CancelRequested);
  EXPECT_EQ(held.terminations, 1);
  EXPECT_NE(fake_.Log().find("CancelDLL()"), std::string::npos);
  held.Finish(8);  // the cancelled transfer's failure
  EXPECT_TRUE(seam_.messages.empty());
  EXPECT_FALSE(rig.session.CancelRequested);
  EXPECT_EQ(held.jobs, (std::vector<dl::DownloadJob>{dl::JobTrend}));
  // Opened again: the chain runs through.
  rig.chain.Download();
  for (int i = 0; i < 5 && rig.chain.JobRunning(); ++i) held.Finish();
  EXPECT_EQ(held.jobs, (std::vector<dl::DownloadJob>{dl::JobTrend, dl::JobTrend, dl::JobEvent, dl::JobDirectSetup}));
  EXPECT_TRUE(seam_.messages.empty());
}

TEST_F(FakeLibrary, AFailedOverviewDecodeClosesTheDialogWithoutStartingTheEventList) {
  ChainRig rig(ks::kAppNotSet);
  // An overview whose first tag is wrong.
  fs::create_directories(ks::WorkFolder());
  std::ofstream(ks::WorkFolder() + rig.session.OverviewFile, std::ios::binary)
      << std::string("\x01\x00\x00\x00\xff\xff\xff\xff", 8);
  rig.chain.QueryDeviceAndPixelInfo();
  EXPECT_EQ(rig.chain.JobsStarted(), (std::vector<dl::DownloadJob>{dl::JobOverview}));
  EXPECT_EQ(rig.ui.closeRequests, 1);
}

TEST_F(FakeLibrary, TaskBackupAndRestoreJobsTakeTheirFolderAndFile) {
  ChainRig rig(ks::kAppNotSet);
  rig.session.Tasks.push_back({7, "Task seven"});
  rig.session.SelectedTask = 0;
  rig.session.BackupFolder = "/backups/";
  rig.session.BackupFileName = "Task seven.dat";
  rig.chain.BackupTask();
  rig.chain.RestoreTask();
  const std::string log = fake_.Log();
  EXPECT_NE(log.find("BackupStore(2,7,/backups/,Task seven.dat)"), std::string::npos) << log;
  EXPECT_NE(log.find("RestoreStore(2,0,/backups/,Task seven.dat)"), std::string::npos) << log;
  EXPECT_EQ(rig.ui.status, "Task restored");
}

TEST(TaskBackup, ProposedNameDropsSeparatorsAndControlCharacters) {
  const struct {
    std::string text, name;
  } cases[] = {
      {"Task seven", "Task seven.dat"},
      {"Grid/survey 2026", "Gridsurvey 2026.dat"},
      {"../../etc\\passwd", "....etcpasswd.dat"},
      {"a\tb\nc\x7f", "abc.dat"},
      {"..", ".dat"},
      {"Tarea \xc3\xb1", "Tarea \xc3\xb1.dat"},
  };
  for (const auto& c : cases) EXPECT_EQ(dl::ProposedBackupName(c.text), c.name) << c.text;
}

TEST_F(FakeLibrary, AFailedBackupLeavesTheChosenFileAsItWas) {
  const fs::path folder = fs::path(ks::PrivateTempFolder()) / "backup-kept";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string target = (folder / "Task seven.dat").string();
  std::ofstream(target) << "the old backup";
  ChainRig rig(ks::kAppNotSet);
  rig.session.Tasks.push_back({7, "Task seven"});
  rig.session.SelectedTask = 0;
  rig.session.BackupFolder = folder.string() + "/";
  rig.session.BackupFileName = dl::TemporaryBackupName(rig.session.BackupFolder, "Task seven.dat");
  rig.session.BackupTarget = target;
  std::ofstream(folder / rig.session.BackupFileName) << "half a backup";  // what a cut transfer leaves
  fake_.Script("BackupStore", 27);
  rig.chain.BackupTask();
  std::ifstream in(target);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "the old backup");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "the partial file is gone";
  EXPECT_NE(rig.ui.status, "Task saved");
  fs::remove_all(folder);
}

// The dialog's close empties the backup folder and file name while the
// cancelled backup still runs; its end still removes the partial file.
TEST_F(FakeLibrary, ClosingDuringABackupLeftItsPartialFile) {
  const fs::path folder = fs::path(ks::PrivateTempFolder()) / "backup-closed";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string target = (folder / "Task seven.dat").string();
  std::ofstream(target) << "the old backup";
  fake::HeldJobRunner held;
  ChainRig rig(ks::kAppNotSet, &held);
  rig.session.Tasks.push_back({7, "Task seven"});
  rig.session.SelectedTask = 0;
  rig.session.BackupFolder = folder.string() + "/";
  rig.session.BackupFileName = dl::TemporaryBackupName(rig.session.BackupFolder, "Task seven.dat");
  rig.session.BackupTarget = target;
  std::ofstream(folder / rig.session.BackupFileName) << "half a backup";
  rig.chain.BackupTask();
  ASSERT_TRUE(rig.chain.JobRunning());
  rig.chain.Cancel();
  rig.session.BackupFolder.clear();  // as the dialog's close leaves them
  rig.session.BackupFileName.clear();
  held.Finish(8);
  std::ifstream in(target);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "the old backup");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "the partial file is gone";
  EXPECT_TRUE(seam_.messages.empty());
  fs::remove_all(folder);
}

// Once the overview is read and the event list runs, the scratch bar starts
// again from 0.
TEST_F(FakeLibrary, TheOverviewLeftTheScratchBarAsItWas) {
  fake::HeldJobRunner held;
  ChainRig rig(ks::kAppNotSet, &held);
  fake::ResultFile f;
  fake::OverviewHead h;
  h.topology = 4;
  h.interval = 14;  // ten minutes
  h.startMs = 1000;
  h.stopMs = 1000 + 144 * 600000ull;
  h.Write(f);
  fake::Scaling(f, 1, 0, 1, 0);
  f.end();
  f.end();
  f.Write(ks::WorkFolder() + rig.session.OverviewFile);
  rig.chain.QueryDeviceAndPixelInfo();
  ASSERT_EQ(held.jobs, (std::vector<dl::DownloadJob>{dl::JobOverview}));
  EXPECT_EQ(rig.ui.scratchBarResets, 0);
  held.Finish();
  ASSERT_EQ(held.jobs, (std::vector<dl::DownloadJob>{dl::JobOverview, dl::JobEventList}));
  EXPECT_EQ(rig.ui.scratchBarResets, 1);
  EXPECT_TRUE(seam_.messages.empty()) << seam_.messages.front().text;
}

TEST_F(FakeLibrary, AStoreOfIntervalZeroShowsNoDataInsteadOfAWindow) {
  ChainRig rig(ks::kAppNotSet);
  fake::ResultFile f;
  fake::OverviewHead h;
  h.topology = 4;
  h.interval = 21;  // the code of no trend interval
  h.startMs = 1000;
  h.stopMs = 900000;
  h.Write(f);
  fake::Scaling(f, 1, 0, 1, 0);
  f.end();
  f.end();
  f.Write(ks::WorkFolder() + rig.session.OverviewFile);
  rig.chain.QueryDeviceAndPixelInfo();
  EXPECT_EQ(rig.chain.JobsStarted(), (std::vector<dl::DownloadJob>{dl::JobOverview}));
  EXPECT_EQ(rig.session.Interval, 0.0);
  EXPECT_EQ(rig.ui.status, "No measurement data available");
  EXPECT_EQ(rig.ui.edits[dl::InfoEdit::EditInterval], "N/A");
  EXPECT_EQ(rig.ui.windowListFills, 0);
  EXPECT_TRUE(seam_.messages.empty());
}

TEST_F(FakeLibrary, ProgressOfTheRunningJob) {
  const dl::Progress p = dl::ProgressOf("Reading Measurement Trend ... ", 1048576, 3145728);
  EXPECT_EQ(p.text, "Reading Measurement Trend ... 1,024 kB / 4,096 kB");
  EXPECT_EQ(p.position, 524288u);
  EXPECT_EQ(p.maximum, 2097152u);
  EXPECT_EQ(dl::GroupThousands(1234567), "1,234,567");
  EXPECT_EQ(dl::GroupThousands(999), "999");
}

// Over the line: the bytes as they come, the time left at the line's rate
// while the bytes to come are known, and a silent line said so.
TEST(Progress, OverTheLineTheBytesTheTimeLeftAndASilentLine) {
  struct Case {
    uint32_t received, toDo, rate;
    uint64_t silenceMs;
    const char* text;
    uint32_t position, maximum;
  } cases[] = {
      {1048576, 3145728, 115200, 0, "T 1,024 kB / 4,096 kB, about 4 min 34 s left", 524288, 2097152},
      {1048576, 11520, 115200, 0, "T 1,024 kB / 1,035 kB, about 1 s left", 524288, 530048},
      {1048576, 0, 115200, 0, "T 1,024 kB", 0, 0},                         // the bytes to come not known
      {1048576, 3145728, 0, 0, "T 1,024 kB / 4,096 kB", 524288, 2097152},  // no line rate (a card)
      {2048, 0, 115200, dl::kSilentLineMs, "T 2 kB - no answer from the instrument for 4 s", 0, 0},
      // Silent, the time left stands still: how long the line has been silent instead.
      {1048576, 3145728, 115200, 125600, "T 1,024 kB / 4,096 kB - no answer from the instrument for 2 min 5 s", 524288,
       2097152},
      {1048576, 3145728, 115200, dl::kSilentLineMs - 1, "T 1,024 kB / 4,096 kB, about 4 min 34 s left", 524288,
       2097152},
  };
  for (const Case& c : cases) {
    const dl::Progress p = dl::LineProgressOf("T ", c.received, c.toDo, c.rate, c.silenceMs);
    EXPECT_EQ(p.text, c.text);
    EXPECT_EQ(p.position, c.position) << c.text;
    EXPECT_EQ(p.maximum, c.maximum) << c.text;
  }
  EXPECT_EQ(dl::TimeLeftText(3725), "1 h 2 min");
}

// The plan of a whole download over the line (115,200 baud: 11,520 bytes a
// second): the bytes come and to come over all its parts from the start, a
// part's own counters taken only once its call has begun (until then the
// library still tells the call before it), a planned part that does not come
// dropped, a part of unknown size said, and the time left stretched once the
// download goes slower than the line.
TEST(Progress, ThePlanOfAWholeDownloadCoversEveryPartFromItsStart) {
  constexpr uint32_t kRate = 115200;
  const uint32_t trend = dl::TransferPlan::JobKey(dl::JobTrend), events = dl::TransferPlan::JobKey(dl::JobEvent),
                 setup = dl::TransferPlan::JobKey(dl::JobDirectSetup), screen = dl::TransferPlan::ScreenKey(1);
  dl::TransferPlan plan;
  plan.Add({trend, 115200, 1, true});
  plan.Add({events, 230400, 2, true});
  plan.Add({setup, 0, 0, true});
  plan.Add({screen, 11520, 1, true});
  struct Look {
    const char* when;
    uint32_t received, toDo, ms;
    uint64_t came, toCome, seconds;
  };
  const auto expect = [&](const Look& l) {
    SCOPED_TRACE(l.when);
    const dl::TransferLook look = plan.Look(l.received, l.toDo, kRate, l.ms);
    EXPECT_EQ(look.came, l.came);
    EXPECT_EQ(look.toCome, l.toCome);
    EXPECT_EQ(look.secondsLeft, l.seconds);
    EXPECT_FALSE(look.atLeast);
  };
  plan.Begin(trend, 0, 500, 0);  // the selection's last call: 500 bytes
  // 31 s of line and four files of 40 ms.
  expect({"the start", 500, 0, 0, 0, 357120, 32});
  expect({"half the trend, at the line's pace", 57600, 57600, 5000, 57600, 299520, 27});
  plan.End(115200, 10000);
  plan.Begin(events, 10000, 115200, 0);
  expect({"the events' call not begun", 115200, 0, 10000, 115200, 241920, 22});
  // 115,200 bytes in 20 s: at two thirds of the line's pace, its 11 s take 17.
  expect({"half the events, at half the line's pace", 115200, 115200, 30000, 230400, 126720, 17});
  plan.End(230400, 40000);
  plan.Begin(screen, 40000, 230400, 0);  // the setup brought nothing and ran as no part
  expect({"the screen", 5760, 5760, 41000, 351360, 5760, 1});
  plan.End(11520, 42000);
  expect({"the end", 11520, 0, 42000, 357120, 0, 0});

  // A part whose size nothing told: what is known of the rest, at least.
  dl::TransferPlan unknown;
  unknown.Add({trend, 11520, 1, true});
  unknown.Add({events, 0, 1, false});
  unknown.Begin(trend, 0);
  const dl::TransferLook look = unknown.Look(0, 0, kRate, 0);
  EXPECT_TRUE(look.atLeast);
  EXPECT_EQ(dl::PlannedProgressOf("T ", look, 0).text, "T 0 kB / 11 kB, at least 2 s left");
  EXPECT_EQ(dl::PlannedProgressOf("T ", {1048576, 3145728, 275, false}, dl::kSilentLineMs).text,
            "T 1,024 kB / 4,096 kB - no answer from the instrument for 4 s");
  const dl::Progress none = dl::PlannedProgressOf("T ", {2048, 0, 0, true}, 0);
  EXPECT_EQ(none.text, "T 2 kB");
  EXPECT_EQ(none.maximum, 0u) << "no bar that would pass for a finished transfer";
}

// A call that waits on the line (a screen for the preview) moves the bar
// while it runs and empties it when it ends: no bar is left standing behind
// the screen it fetched.
TEST_F(FakeLibrary, AScreenFetchedForThePreviewLeftItsBarBehind) {
  struct TickingUi : fake::ChainUiLog {
    std::function<void()> tick;  // the dialog's progress timer, once during the call
    int32_t RunCall(const std::function<int32_t()>& call) override {
      tick();
      return call();
    }
  };
  dl::DownloadSession session;
  TickingUi ui;
  dl::DecoderState state;
  dl::InlineJobRunner runner;
  dl::DownloadChain chain(session, ui, state, runner);
  chain.SetLineRate(115200);
  uint32_t during = 0;
  ui.tick = [&] {
    chain.UpdateProgress();
    during = ui.progressMax;
  };
  EXPECT_EQ(chain.PreviewScreen(1), 0);
  EXPECT_GT(during, 0u) << "the fake library tells 100 bytes come and 50 to come";
  EXPECT_EQ(ui.progress, 0u);
  EXPECT_EQ(ui.progressMax, 0u);
}

// A screens-only download stood half a second at its unmoving bar for every
// screen whose file an earlier fetch (the preview) had left: each removal of
// that file was followed by a wait. The screens now come one after the other.
TEST_F(FakeLibrary, RegressionAScreensDownloadStoodStillAfterRemovingEachPreviewedScreen) {
  struct CountingSeam : RecordingSeam {
    int turns = 0;  // turns of the event loop a wait takes, about one every 2 ms
    void ProcessPendingEvents() override { ++turns; }
  } seam;
  dl::DownloadSession session;
  fake::ChainUiLog ui;
  dl::DecoderState state;
  dl::InlineJobRunner runner;
  dl::DownloadChain chain(session, ui, state, runner);
  for (int32_t id : {3, 4}) {
    dl::InfoPantalla screen;
    screen.StoreId = id;
    screen.Description = "Screen " + std::to_string(id);
    session.Screens.push_back(screen);
    session.CheckedScreens.push_back(true);
    std::ofstream(ks::WorkFolder() + std::to_string(id) + ".bmp") << "the preview's";
  }
  chain.DownloadCheckedScreens();
  EXPECT_EQ(fake_.Entered("QueryScreen"), 2);
  for (int32_t id : {3, 4}) EXPECT_FALSE(fs::exists(ks::WorkFolder() + std::to_string(id) + ".bmp"));
  EXPECT_LT(seam.turns, 20) << "the chain waited between the screens";
}

// ---------------------------------------------------------------- window

TEST(Window, AWindowFiveIntervalsInAtTenMinutesStartsTheTrendThreeMillionMsLater) {
  const ks::DateTime interval = 10.0 / 1440.0;
  // Starts whose difference in days does not divide exactly by the interval in doubles.
  for (double start : {40179.0, 45000.123456789, 45123.987654321, 44444.3333333}) {
    SCOPED_TRACE(start);
    const ks::DateTime windowStart = dl::MsToDateTime(dl::DateTimeToMs(start) + 5 * 600000);
    const int32_t first = dl::FirstRecordIndexOf(windowStart, start, interval);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(dl::TrendQueryStartOf(777, first, dl::IntervalToMs(interval)), 777u + 3000000u);
  }
}

TEST(Window, FiveTenMinuteIntervalsNeverFloorToFour) {
  // In doubles (a - b) / interval may come out just below 5.
  int belowInDoubles = 0;
  for (int k = 0; k < 2000; ++k) {
    const ks::DateTime start = 44000.0 + k * 0.0137;
    const ks::DateTime at = dl::MsToDateTime(dl::DateTimeToMs(start) + 3000000);
    if (static_cast<int>((at - start) / (10.0 / 1440.0)) == 4) ++belowInDoubles;
    ASSERT_EQ(dl::FirstRecordIndexOf(at, start, 10.0 / 1440.0), 5) << k;
  }
  EXPECT_GT(belowInDoubles, 0) << "the fixture no longer shows the double fault";
}

TEST(Window, AnIntervalOfZeroGivesIndexZero) {
  EXPECT_EQ(dl::FirstRecordIndexOf(45000.5, 45000.0, 0.0), 0);
  EXPECT_EQ(dl::LastRecordIndexOf(45000.5, 45000.0, 0.0), 0);
  EXPECT_EQ(dl::LastRecordIndexOf(45000.0 + 1.0 / 86400.0, 45000.0, 10.0 / 1440.0), 1) << "within the first interval";
}

std::vector<std::string> Texts(const std::vector<dl::TimeEntry>& entries) {
  std::vector<std::string> t;
  for (const auto& e : entries) t.push_back(e.text);
  return t;
}

TEST(Window, MonitorTimesRunHourlyAndEndOnTheLastTime) {
  const ks::DateTime day = 45000;
  const ks::DateTime start = day + (10 * 3600 + 17 * 60 + 42) / 86400.0, end = day + 13.0 / 24.0;
  EXPECT_EQ(dl::WindowDays(true, start, end, {}), (std::vector<int64_t>{45000}));
  EXPECT_EQ(Texts(dl::FillTimesMonitor(45000, start, end)), (std::vector<std::string>{"10:17", "11:17", "13:00"}));
  // A day after the start's day begins at 00 with the start's minutes.
  EXPECT_EQ(dl::FillTimesMonitor(45001, start, end + 1.0).front().text, "00:17");
}

TEST(Window, NinetySecondsAtOneSecondGiveTwoEntries) {
  const ks::DateTime start = 45000 + 0.5;
  std::vector<ks::DateTime> records;
  for (int i = 0; i <= 90; ++i) records.push_back(start + i / 86400.0);
  const auto entries = dl::FillTimesFromPreview(45000, records, 90 / 86400.0, 1 / 86400.0);
  EXPECT_EQ(Texts(entries), (std::vector<std::string>{"12:00:00", "12:01:30"}));
}

TEST(Window, LongerMeasurementsStepByTheInterval) {
  const ks::DateTime start = 45000 + 0.5;
  std::vector<ks::DateTime> records;
  for (int i = 0; i <= 5; ++i) records.push_back(start + i * 10 / 1440.0 + (i == 5 ? 1 / 1440.0 : 0));
  const auto entries = dl::FillTimesFromPreview(45000, records, 51 / 1440.0, 10 / 1440.0);
  EXPECT_EQ(Texts(entries),
            (std::vector<std::string>{"12:00:00", "12:10:00", "12:20:00", "12:30:00", "12:40:00", "12:51:00"}));
}

TEST(Window, BandEdgesSnap) {
  const ks::DateTime d = 45000;
  const std::vector<dl::TimeEntry> times = {
      {d + 0.5, "12:00:00"}, {d + 0.5 + 10 / 1440.0, "12:10:00"}, {d + 0.5 + 20 / 1440.0, "12:20:00"}};
  const ks::DateTime last = times.back().time, first = times.front().time;
  EXPECT_DOUBLE_EQ(dl::SnapBandEnd(last + 0.3, last, times), last) << "past the last record";
  EXPECT_DOUBLE_EQ(dl::SnapBandStart(first - 0.3, first, times), first) << "before the first record";
  EXPECT_EQ(dl::FormatHourMinuteSecond(dl::SnapBandEnd(d + 0.5 + 3 / 1440.0, last, times)), "12:00:00");
  EXPECT_EQ(dl::FormatHourMinuteSecond(dl::SnapBandEnd(d + 0.5 + 5 / 1440.0, last, times)), "12:10:00") << "half-way";
  EXPECT_EQ(dl::FormatHourMinuteSecond(dl::SnapBandStart(d + 0.5 + 17 / 1440.0, first, times)), "12:20:00");
}

TEST(Window, WarningsAndTheirTexts) {
  EXPECT_TRUE(dl::WindowReversed(45000.5, 45000.5));
  EXPECT_FALSE(dl::WindowReversed(0, 45000.5));
  EXPECT_EQ(dl::WindowWarningText(dl::WindowWarning::TillBeforeFrom), "Till time must be greater than From time");
  EXPECT_EQ(dl::WindowWarningText(dl::WindowWarning::ShorterInterval), "Please select a shorter interval");
  EXPECT_EQ(dl::WindowWarningText(dl::WindowWarning::None), "");
}

// ---------------------------------------------------------------- memory

TEST(Memory, TheEstimatesOfTheOptions) {
  dl::MemoryInputs in;
  in.available = 1ull << 34;
  in.trendBytes = dl::TrendBytes(0, 1000, 2000, false);
  const dl::MemoryEstimate m = dl::EstimateMemory(in);
  EXPECT_EQ(m.process, 69114864u);
  EXPECT_TRUE(m.Fits());

  std::vector<dl::EventTime> events;
  for (int i = 0; i < 10; ++i) events.push_back({static_cast<uint64_t>(1000 + i), 10, 1, 13});
  events.push_back({5000, 10, 0, 4});  // a dip without details
  const ks::DateTime from = ks::InstrumentTimeToDateTime(0), till = ks::InstrumentTimeToDateTime(100000);
  EXPECT_EQ(dl::EventBytesForOptions(events, from, till, false, true), 4060240u);
  EXPECT_EQ(dl::EventBytesForOptions(events, from, till, true, false), 364928u + 40 + 48);
  EXPECT_EQ(dl::EventBytesForOptions(events, from, till, false, false), 0u);

  EXPECT_EQ(dl::TrendBytes(0, 10, 100, true) - dl::TrendBytes(0, 10, 100, false), 10u * 1888 + 532);
  // Process memory that does not fit: the bar at its maximum.
  in.available = 60000000;
  const dl::MemoryEstimate tight = dl::EstimateMemory(in);
  EXPECT_FALSE(tight.processFits);
  EXPECT_EQ(tight.virtualPosition, tight.virtualMax);
}

TEST(Memory, ViewsHoldingMoreThanTheBudgetLeaveNoScratchInsteadOfWrapping) {
  const uint64_t gib = 1ull << 30;
  EXPECT_EQ(dl::ScratchSpaceLeft(true, dl::kScratchBudget, 17 * gib), 0u);
  EXPECT_EQ(dl::ScratchSpaceLeft(true, dl::kScratchBudget, 15 * gib), gib);
  EXPECT_EQ(dl::ScratchSpaceLeft(false, dl::kScratchBudget, 0), 0u);
  dl::MemoryInputs in;
  in.diskDatabase = true;
  in.available = 1ull << 36;
  in.scratchLeft = dl::ScratchSpaceLeft(true, dl::kScratchBudget, 17 * gib);
  in.trendBytes = dl::TrendBytes(0, 1, 100, false);
  const dl::MemoryEstimate m = dl::EstimateMemory(in);
  EXPECT_FALSE(m.scratchFits);
  EXPECT_EQ(m.scratchPosition, m.scratchMax);
}

TEST(Memory, ANegativeIntervalCountCountsZero) {
  EXPECT_EQ(dl::TrendBytes(10, 3, 2000, false), 6000u);
  EXPECT_EQ(dl::TrendBytes(10, 3, 2000, true), 6000u + 532u);
}

TEST(Memory, AvailableFromMeminfoAndABudgetCappedByTheDisk) {
  // The private folder of a fresh TMPDIR is made by the first who needs it.
  ASSERT_TRUE(ks::EnsurePrivateFolder(ks::PrivateTempFolder()));
  const std::string path = ks::PrivateTempFolder() + "meminfo-test";
  std::ofstream(path) << "MemTotal:       16000000 kB\nMemFree:  100 kB\nMemAvailable:    8000000 kB\n";
  EXPECT_EQ(dl::AvailableVirtualMemory(path), 8000000ull * 1024);
  EXPECT_EQ(dl::AvailableVirtualMemory(path + "-none"), 0u);
  fs::remove(path);
  EXPECT_LE(dl::ScratchBudget(ks::PrivateTempFolder()), dl::kScratchBudget);
  EXPECT_GT(dl::ScratchBudget(ks::PrivateTempFolder()), 0u);
}

// ---------------------------------------------------------------- serial ports

// A fake /sys/class/tty with devices behind it.
class SysfsTree {
 public:
  SysfsTree() : root_(ks::PrivateTempFolder() + "sysfs-test") {
    fs::remove_all(root_);
    fs::create_directories(root_ / "class/tty");
    fs::create_directories(root_ / "bus/drivers");
  }
  ~SysfsTree() { fs::remove_all(root_); }
  std::string ttyFolder() const { return (root_ / "class/tty").string(); }

  // A tty whose device has a driver; a USB device with vendor and product above it when vendor is given.
  void Add(const std::string& name, const std::string& driver, const std::string& vendor = {},
           const std::string& product = {}, const std::string& productText = {}, const std::string& type = {}) {
    fs::path usb = root_ / "devices" / ("usb-" + name);
    fs::path dev = usb / "if0" / name;
    fs::create_directories(dev);
    fs::create_directories(root_ / "bus/drivers" / driver);
    fs::create_symlink(root_ / "bus/drivers" / driver, dev / "driver");
    if (!vendor.empty()) {
      std::ofstream(usb / "idVendor") << vendor << "\n";
      std::ofstream(usb / "idProduct") << product << "\n";
      std::ofstream(usb / "product") << productText << "\n";
    }
    fs::create_directories(root_ / "class/tty" / name);
    fs::create_directory_symlink(dev, root_ / "class/tty" / name / "device");
    if (!type.empty()) std::ofstream(root_ / "class/tty" / name / "type") << type << "\n";
  }
  void AddWithoutDriver(const std::string& name) { fs::create_directories(root_ / "class/tty" / name); }

 private:
  fs::path root_;
};

TEST(SerialPorts, EntriesOverFakeSysfsTrees) {
  const std::string instrument = "USB\\VID_2F7A&PID_0101";
  struct Device {
    std::string name, driver, vendor, product, text, type;
  };
  struct Case {
    const char* name;
    std::vector<Device> devices;
    std::vector<std::string> entries;
  };
  const std::vector<Case> cases = {
      {"a plain port", {{"ttyS0", "serial8250", "", "", "", "4"}}, {"COM1"}},
      {"a legacy slot without a UART", {{"ttyS1", "serial8250", "", "", "", "0"}}, {}},
      {"the instrument", {{"ttyUSB0", "ftdi_sio", "2f7a", "0101", "Tavik USB", ""}}, {"ZELVO Tavik (COM1)"}},
      {"its vendor's other product", {{"ttyUSB0", "ftdi_sio", "2f7a", "0202", "Pellor USB", ""}}, {}},
      {"another maker's adapter", {{"ttyUSB0", "cp210x", "10c4", "ea60", "CP2102 USB to UART", ""}}, {"COM1"}},
      {"rfcomm", {{"rfcomm0", "rfcomm", "", "", "", ""}}, {}},
      {"none", {}, {}},
      {"several, numbered by name",
       {{"ttyUSB1", "ftdi_sio", "2f7a", "0101", "Tavik USB", ""}, {"ttyACM0", "cdc_acm", "1234", "5678", "Modem", ""}},
       {"COM1", "ZELVO Tavik (COM2)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SysfsTree tree;
    tree.AddWithoutDriver("tty0");
    for (const Device& d : c.devices) tree.Add(d.name, d.driver, d.vendor, d.product, d.text, d.type);
    dl::PortNumbers numbers;
    const auto devices = dl::ScanPortDevices(tree.ttyFolder(), "/dev/", numbers);
    EXPECT_EQ(dl::PortEntries(devices, instrument), c.entries);
  }
}

TEST(SerialPorts, ListingRegistersEachDeviceWithTheLibraryAndKeepsNumbers) {
  SysfsTree tree;
  tree.Add("ttyUSB0", "ftdi_sio", "2f7a", "0101", "Tavik USB");
  tree.Add("ttyS0", "serial8250", "", "", "", "4");
  dl::SetTtyClassFolder(tree.ttyFolder(), "/dev/");
  std::vector<std::pair<uint32_t, std::string>> told;
  std::vector<std::string> list = {"stale"};
  dl::ListComPorts(list, "USB\\VID_2F7A&PID_0101", [&](uint32_t n, const std::string& path) {
    told.emplace_back(n, path);
    return 0;
  });
  const uint32_t s0 = dl::ProgramPortNumbers().NumberOf("ttyS0");
  const uint32_t usb0 = dl::ProgramPortNumbers().NumberOf("ttyUSB0");
  EXPECT_EQ(list,
            (std::vector<std::string>{"COM" + std::to_string(s0), "ZELVO Tavik (COM" + std::to_string(usb0) + ")"}));
  EXPECT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0], std::make_pair(s0, std::string("/dev/ttyS0")));
  EXPECT_EQ(dl::ProgramPortNumbers().PathOf(usb0), "/dev/ttyUSB0") << "what the connection tells the library";
  EXPECT_EQ(dl::ProgramPortNumbers().PathOf(0), "");
  // Listed again, the numbers stay.
  dl::ListComPorts(list, "USB\\VID_2F7A&PID_0101", {});
  EXPECT_EQ(list.front(), "COM" + std::to_string(s0));
  dl::SetTtyClassFolder("/sys/class/tty");
}

TEST(SerialPorts, AtMostNinetyNineNumbers) {
  dl::PortNumbers numbers;
  for (int i = 0; i < 99; ++i) EXPECT_EQ(numbers.NumberOf("tty" + std::to_string(i)), static_cast<uint32_t>(i + 1));
  EXPECT_EQ(numbers.NumberOf("tty99"), 0u);
  EXPECT_EQ(numbers.NumberOf("tty5"), 6u);
}

}  // namespace
