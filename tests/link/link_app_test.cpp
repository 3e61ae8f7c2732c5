// The exported interface, driven through the application object with a fake
// serial link: base folders, folder opening, the query pattern, the serial
// road and cancelling.
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "lib/link/api/instrument_link_app.h"
#include "lib/link/results/tagged_file.h"
#include "tests/link/support/fake_link.h"
#include "tests/link/support/temp_folder.h"

namespace zelvo {
namespace {

using test::Exists;
using test::FakeLink;
using test::MakeTempFolder;
using test::ReadFile;
using test::WriteFile;

class LinkApp : public testing::Test {
 protected:
  void SetUp() override {
    auto link = std::make_unique<FakeLink>();
    fake = link.get();
    app = std::make_unique<InstrumentLinkApp>(std::move(link));
    work = MakeTempFolder("work");
    base = work + "/base";
    out = MakeTempFolder("out");
  }
  void Init() { ASSERT_EQ(app->InitDll(base.c_str()), ZLV_NO_ERROR); }
  // A card copy with the store folders in lower case, as a FAT card may show them.
  std::string MakeCard() {
    std::string card = MakeTempFolder("card");
    WriteFile(card + "/zelvo/data/dat00001/setup.bin", "setup");
    WriteFile(card + "/zelvo/screens/used.idx", "idx");
    return card;
  }
  void OpenData() {
    Init();
    ASSERT_EQ(app->OpenFolder((MakeCard() + "/ZELVO/DATA").c_str()), ZLV_NO_ERROR);
  }
  void SerialConnected() {
    Init();
    char id[15000];
    ASSERT_EQ(app->InitCommunication(3, 115200, 0, id), ZLV_NO_ERROR);
    ASSERT_EQ(app->Connect(3, 115200, id), ZLV_NO_ERROR);
  }
  int32_t state() { return app->apiState().state(); }
  std::string Target(const char* name) { return out + "/" + name; }

  FakeLink* fake = nullptr;
  std::unique_ptr<InstrumentLinkApp> app;
  std::string work, base, out;
};

TEST_F(LinkApp, InitDllMakesTheBaseFoldersAndEmptiesThemOfRegularFilesOnly) {
  std::string elsewhere = MakeTempFolder("elsewhere");
  WriteFile(elsewhere + "/keep.txt", "keep");
  WriteFile(base + "/TEMP/old.tmp", "old");
  WriteFile(base + "/TEMP/sub/inner.txt", "inner");
  ASSERT_EQ(symlink((elsewhere + "/keep.txt").c_str(), (base + "/TEMP/link.txt").c_str()), 0);

  EXPECT_EQ(app->InitDll(base.c_str()), ZLV_NO_ERROR);
  EXPECT_EQ(state(), kStateReady);
  for (const char* sub : {"SD", "USB", "TEMP", "USB-SD", "USB-SD/ZELVO", "USB-SD/ZELVO/DATA", "USB-SD/ZELVO/LIMITS",
                          "USB-SD/ZELVO/SCREENS", "USB-SD/ZELVO/TASKS"})
    EXPECT_TRUE(std::filesystem::is_directory(base + "/" + sub)) << sub;
  EXPECT_FALSE(Exists(base + "/TEMP/old.tmp"));
  EXPECT_TRUE(Exists(base + "/TEMP/sub/inner.txt")) << "subfolders stay";
  EXPECT_TRUE(Exists(base + "/TEMP/link.txt")) << "a link is not a regular file";
  EXPECT_EQ(ReadFile(elsewhere + "/keep.txt"), "keep") << "a link's target is never touched";
  EXPECT_EQ(app->baseFolder(), base);
  EXPECT_EQ(app->tempFolder(), base + "/TEMP/");
  EXPECT_EQ(fake->tempFolder, base + "/TEMP/");
  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  EXPECT_NE(std::string(cwd).find(base), 0u) << "the process's directory is not changed";
}

TEST_F(LinkApp, InitDllRefusesAMissingRelativeOrOverlongBaseFolder) {
  std::string tooLong = "/" + std::string(259, 'a');
  for (const char* bad : {static_cast<const char*>(nullptr), "", "relative/work", "/", tooLong.c_str()}) {
    InstrumentLinkApp fresh(std::make_unique<FakeLink>());
    EXPECT_EQ(fresh.InitDll(bad), ZLV_NO_WRITE_ACCESS) << (bad ? bad : "null");
    EXPECT_TRUE(fresh.baseFolder().empty());
  }
}

TEST_F(LinkApp, InitDllReportsABaseFolderThatCannotBeMade) {
  std::string missingParent = work + "/no/such/parent";
  EXPECT_EQ(app->InitDll(missingParent.c_str()), ZLV_NO_WRITE_ACCESS);
  EXPECT_NE(state(), kStateReady);
}

TEST_F(LinkApp, TemporaryFolderOnlyForABaseFolderBelow224Characters) {
  std::string root = MakeTempFolder("long");
  for (size_t length : {223u, 224u}) {
    std::string b = root + "/" + std::string(length - root.size() - 1, 'x');
    ASSERT_EQ(b.size(), length);
    InstrumentLinkApp fresh(std::make_unique<FakeLink>());
    ASSERT_EQ(fresh.InitDll(b.c_str()), ZLV_NO_ERROR);
    EXPECT_EQ(fresh.tempFolder().empty(), length >= 224) << length;
    std::string shared;
    EXPECT_EQ(TemporaryFolder(&shared) == ZLV_NO_ERROR, length < 224) << "the library-wide folder agrees";
    if (length < 224) {
      EXPECT_EQ(shared, b + "/TEMP/");
    }
  }
}

TEST_F(LinkApp, InitDllInPortStatesIsRefusedAndKeepsTheOldBase) {
  Init();
  std::string other = work + "/other";
  for (int32_t s : {7, 8, 9}) {
    app->apiState().ForceState(s);
    EXPECT_EQ(app->InitDll(other.c_str()), ZLV_INVALID_SEQUENCE);
    EXPECT_EQ(app->baseFolder(), base);
    EXPECT_EQ(state(), s);
  }
  // In state 4 it keeps the state and empties the mirror folders again.
  app->apiState().ForceState(kStateFolderOpen);
  WriteFile(base + "/USB-SD/ZELVO/DATA/stale.bin", "x");
  EXPECT_EQ(app->InitDll(base.c_str()), ZLV_NO_ERROR);
  EXPECT_EQ(state(), kStateFolderOpen);
  EXPECT_FALSE(Exists(base + "/USB-SD/ZELVO/DATA/stale.bin"));
}

TEST_F(LinkApp, OpenFolderOnACardCopyWithLowerCaseNames) {
  Init();
  std::string card = MakeCard();
  EXPECT_EQ(app->OpenFolder((card + "/ZELVO/DATA").c_str()), ZLV_NO_ERROR);
  EXPECT_EQ(state(), kStateFolderOpen);
  EXPECT_EQ(app->GetDllMode(), 0);
  EXPECT_EQ(app->reader().localFolder(), card + "/zelvo/data/");
  EXPECT_TRUE(app->reader().IsStoreFolder(kStoreData));
  EXPECT_FALSE(app->reader().IsStoreFolder(kStoreScreens));
  ASSERT_TRUE(app->reader().EnterFolder("DAT00001"));
  ASSERT_TRUE(app->reader().OpenStoreFile("SETUP.BIN", "rb"));
  char buf[8] = {};
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, app->reader().storeFile()), 5u);
  EXPECT_STREQ(buf, "setup");
}

TEST_F(LinkApp, OpenFolderRefusals) {
  EXPECT_EQ(app->OpenFolder("/x/DATA"), ZLV_INVALID_SEQUENCE) << "before InitDLL";
  Init();
  std::string card = MakeCard();
  std::string tooLong = card + "/DATA/" + std::string(260, 'a');
  struct Case {
    const char* text;
    int32_t want;
  };
  const Case cases[] = {
      {nullptr, ZLV_SD_CARD_ERROR},
      {"", ZLV_SD_CARD_ERROR},
      {tooLong.c_str(), ZLV_SD_CARD_ERROR},
      {"ftp://192.168.0.1/ZELVO/DATA", ZLV_URL_INVALID},
      {"http://192.168.0.1/DATA", ZLV_URL_INVALID},            // no "ZELVO"
      {"http://192.168.0.1/ZELVO/OTHER", ZLV_URL_INVALID},     // no store word
      {"http://192.168.0.1/\x01ZELVO/DATA", ZLV_URL_INVALID},  // control character in the URL
      {"relative/ZELVO/DATA", ZLV_SD_CARD_ERROR},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app->OpenFolder(c.text), c.want) << (c.text ? c.text : "null");
    EXPECT_EQ(state(), kStateReady);
  }
  std::string noWord = card + "/zelvo";
  EXPECT_EQ(app->OpenFolder(noWord.c_str()), ZLV_SD_CARD_NO_ZELVO_DIR);
  EXPECT_EQ(state(), kStateReady);
}

TEST_F(LinkApp, OpenFolderWithACardThatDoesNotAnswerStillMovesOn) {
  Init();
  app->reader().SetHttpLimits({2000, 1, 2, 1 << 20});
  // A port on loopback that nothing listens on.
  int32_t rc = app->OpenFolder("http://127.0.0.1:9/ZELVO/DATA");
  EXPECT_GE(rc, ZLV_URL_CONNECTION_ERROR);
  EXPECT_LE(rc, ZLV_URL_HTTP_RETURNED_ERROR);
  EXPECT_EQ(state(), kStateFolderOpen);
  EXPECT_FALSE(app->reader().wifi());
}

TEST_F(LinkApp, QueryPatternTargetChecks) {
  OpenData();
  app->apiState().ForceState(kStateEventsListed);
  WriteFile(Target("exists.bin"), "mine");
  struct Case {
    const char* folder;
    const char* name;
    int32_t want;
  };
  const Case cases[] = {
      {nullptr, "a.bin", ZLV_COMMUNICATION_ERROR},
      {out.c_str(), nullptr, ZLV_COMMUNICATION_ERROR},
      {"", "a.bin", ZLV_ILLEGAL_FILENAME},
      {out.c_str(), "", ZLV_ILLEGAL_FILENAME},
      {out.c_str(), "exists.bin", ZLV_ILLEGAL_FILENAME},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app->QueryMeasurementOverview(1, c.folder, c.name), c.want);
    EXPECT_EQ(app->QueryMeasurementEventList(1, c.folder, c.name), c.want);
  }
  EXPECT_EQ(ReadFile(Target("exists.bin")), "mine") << "an existing target is left untouched";
}

TEST_F(LinkApp, QueryPatternStoreIdLimitsAndFailedTargetsAreDeleted) {
  OpenData();
  app->apiState().ForceState(kStateEventsListed);
  // 0xFFFF passes the id check (there is no such store, and no file is left).
  EXPECT_EQ(app->QuerySetup(0xFFFF, out.c_str(), "s.bin"), ZLV_INVALID_ID);
  EXPECT_FALSE(Exists(Target("s.bin")));
  EXPECT_EQ(app->QuerySetup(0x10000, out.c_str(), "s.bin"), ZLV_INVALID_ID);
  EXPECT_EQ(app->QueryMeasurementTrend(0x10000, 1, 1, out.c_str(), "t.bin"), ZLV_INVALID_ID);
  EXPECT_EQ(app->QueryDirectSetup(0x10000, nullptr), ZLV_INVALID_ID);
  EXPECT_EQ(app->QueryDeviceInformation(0x10000, nullptr, nullptr), ZLV_INVALID_ID) << "id first";
  EXPECT_EQ(app->QueryScreen(0x10000, out.c_str(), "q.bmp"), ZLV_INVALID_ID);
  EXPECT_EQ(app->RestoreStore(0, 0x10000, out.c_str(), "r.bin"), ZLV_INVALID_ID);
  // A retry with the same name is not refused as existing (the card's setup
  // file is not one).
  EXPECT_EQ(app->QuerySetup(1, out.c_str(), "s.bin"), ZLV_INCOMPATIBLE_SETUP);
  EXPECT_FALSE(Exists(Target("s.bin")));
}

TEST_F(LinkApp, TrendOrEventWithStartOrCountZeroGives14AndNoFile) {
  OpenData();
  app->apiState().ForceState(kStateMeasurementSelected);
  for (auto [start, count] : {std::pair<uint64_t, uint32_t>{0, 5}, {5, 0}, {0, 0}}) {
    EXPECT_EQ(app->QueryMeasurementTrend(1, start, count, out.c_str(), "t.bin"), ZLV_INVALID_START_LENGTH);
    EXPECT_EQ(app->QueryMeasurementEvent(1, start, count, 1, out.c_str(), "e.bin"), ZLV_INVALID_START_LENGTH);
  }
  EXPECT_TRUE(std::filesystem::is_empty(out));
}

TEST_F(LinkApp, FolderQueriesNeedAFolderOfTheirStoreKind) {
  Init();
  ASSERT_EQ(app->OpenFolder((MakeCard() + "/ZELVO/SCREENS").c_str()), ZLV_NO_ERROR);
  app->apiState().ForceState(kStateEventsListed);
  EXPECT_EQ(app->QueryMeasurementOverview(1, out.c_str(), "o.bin"), ZLV_SD_CARD_ERROR);
  EXPECT_EQ(app->QueryDirectLimits(1, nullptr), ZLV_SD_CARD_ERROR);
  EXPECT_EQ(app->QueryScreen(1, out.c_str(), "s.bmp"), ZLV_INVALID_ID) << "a screens folder without screen 1";
  EXPECT_TRUE(std::filesystem::is_empty(out));
}

TEST_F(LinkApp, CommitWhateverTheResult) {
  OpenData();
  app->apiState().ForceState(kStateStoreListed);
  // A failed overview (a setup of no known revision) still moves to 10, and
  // the trend can then be asked (and fails for the same setup).
  EXPECT_EQ(app->QueryMeasurementOverview(1, out.c_str(), "o.bin"), ZLV_INCOMPATIBLE_SETUP);
  EXPECT_EQ(state(), kStateMeasurementSelected);
  EXPECT_EQ(app->QueryMeasurementTrend(1, 1, 1, out.c_str(), "t.bin"), ZLV_INCOMPATIBLE_SETUP);
  // The card's SETUP.BIN is no setup: the event list fails with 21 and still commits.
  EXPECT_EQ(app->QueryMeasurementEventList(1, out.c_str(), "l.bin"), ZLV_INCOMPATIBLE_SETUP);
  EXPECT_EQ(state(), kStateEventsListed);
  // Power wave, reports and device information never commit.
  app->apiState().ForceState(kStateMeasurementSelected);
  EXPECT_EQ(app->QueryPowerWave(1, 0, 1, out.c_str(), "p.bin"), ZLV_INCOMPATIBLE_SETUP);
  // The report file begins with the device information, which a setup of no known revision cannot give.
  EXPECT_EQ(app->Query50160Report(1, out.c_str(), "r.bin"), ZLV_INCOMPATIBLE_DLL_FORMAT);
  EXPECT_EQ(app->QueryDeviceInformation(2, out.c_str(), "d.bin"), ZLV_INVALID_ID);  // no such store
  EXPECT_EQ(state(), kStateMeasurementSelected);
  // Out of order: 34 and nothing written.
  app->apiState().ForceState(kStateStoreListed);
  EXPECT_EQ(app->QueryMeasurementTrend(1, 1, 1, out.c_str(), "t.bin"), ZLV_INVALID_SEQUENCE);
  EXPECT_EQ(app->QueryDllDataRevisionNr(nullptr), ZLV_INVALID_SEQUENCE);
  EXPECT_TRUE(std::filesystem::is_empty(out));
}

TEST_F(LinkApp, StoreListRefusesAStoreTypeAbove3BeforeAnyWork) {
  OpenData();
  uint32_t found = 7;
  EXPECT_EQ(app->QueryStoreList(4, 0, 0, &found, out.c_str(), "l.bin"), ZLV_COMMUNICATION_ERROR);
  EXPECT_EQ(found, 7u);
  EXPECT_EQ(state(), kStateFolderOpen);
  EXPECT_TRUE(std::filesystem::is_empty(out));
  // In folder mode the list of another kind's folder: 2.
  EXPECT_EQ(app->QueryStoreList(0, 0, 0, &found, out.c_str(), "l.bin"), ZLV_SD_CARD_ERROR);
  EXPECT_EQ(app->QueryStoreList(3, 0, 0, nullptr, out.c_str(), "l.bin"), ZLV_COMMUNICATION_ERROR);
  EXPECT_EQ(state(), kStateFolderOpen) << "a store list commits on success only";
  // Of its own kind without USED.IDX: its store is found by its folder, the
  // index said to be damaged (a warning, which commits).
  EXPECT_EQ(app->QueryStoreList(3, 0, 0, &found, out.c_str(), "l.bin"), ZLV_STORE_INDEX_DAMAGED);
  EXPECT_EQ(found, 1u);
}

TEST_F(LinkApp, DataRevisionOfTheLibrary) {
  int32_t rev = 0;
  for (int32_t s : {0, 1, 2, 4, 7, 8, 10, 11}) {
    app->apiState().ForceState(s);
    rev = 0;
    EXPECT_EQ(app->QueryDllDataRevisionNr(&rev), ZLV_NO_ERROR);
    EXPECT_EQ(rev, 16);
  }
  app->apiState().ForceState(kStateStoreListed);
  EXPECT_EQ(app->QueryDllDataRevisionNr(&rev), ZLV_INVALID_SEQUENCE);
}

TEST_F(LinkApp, SerialRoad) {
  Init();
  ASSERT_EQ(app->SetPortDevice(3, "/dev/ttyACM0"), ZLV_NO_ERROR);
  char id[15000] = {};
  EXPECT_EQ(app->InitCommunication(3, 115200, 0, id), ZLV_NO_ERROR);
  EXPECT_EQ(fake->openedDevice, "/dev/ttyACM0");
  EXPECT_STREQ(id, fake->idReply.c_str());
  EXPECT_FALSE(fake->IsOpen()) << "InitCommunication closes the port";
  EXPECT_EQ(app->GetDllMode(), 1);
  EXPECT_EQ(state(), kStatePortFound);
  EXPECT_EQ(app->Connect(3, 115200, id), ZLV_NO_ERROR);
  EXPECT_TRUE(fake->IsOpen());
  EXPECT_EQ(state(), kStateConnected);

  // Keys: 1 to 17 are sent, others refused.
  EXPECT_EQ(app->SendKeyCommand(0), ZLV_ILLEGAL_KEYCODE);
  EXPECT_EQ(app->SendKeyCommand(18), ZLV_ILLEGAL_KEYCODE);
  EXPECT_EQ(app->SendKeyCommand(1), ZLV_NO_ERROR);
  EXPECT_EQ(app->SendKeyCommand(17), ZLV_NO_ERROR);
  EXPECT_TRUE(fake->Logged("KY 1") && fake->Logged("KY 17"));
  EXPECT_FALSE(fake->Logged("KY 0") || fake->Logged("KY 18"));

  // A store list mirrors the kind's folder and brackets the transfer with the lock.
  WriteFile(base + "/USB-SD/ZELVO/DATA/stale.bin", "x");
  fake->log.clear();
  uint32_t found = 0;
  EXPECT_EQ(app->QueryStoreList(3, 0, 0, &found, out.c_str(), "l.bin"), ZLV_NO_ERROR);
  EXPECT_EQ(found, 1u);
  EXPECT_EQ(ReadFile(Target("l.bin")), "list");
  EXPECT_EQ(state(), kStateStoreListed);
  EXPECT_EQ(fake->log, (std::vector<std::string>{"IM", "LL 1", "GS 3", "LL 0"}));
  EXPECT_FALSE(Exists(base + "/USB-SD/ZELVO/DATA/stale.bin"));
  EXPECT_TRUE(app->reader().mirror());
  EXPECT_EQ(app->reader().mirrorRemoteFolder(), "/ZELVO/DATA/");
  EXPECT_EQ(app->mirrorFolder(), base + "/USB-SD/ZELVO/DATA/");

  // Not in hold: 5 and no file.
  fake->instrumentMode = 1;
  fake->holdResult = ZLV_INSTRUMENT_NOT_IN_HOLD;
  EXPECT_EQ(app->QueryMeasurementOverview(1, out.c_str(), "o.bin"), ZLV_INSTRUMENT_NOT_IN_HOLD);
  EXPECT_FALSE(Exists(Target("o.bin")));
  EXPECT_EQ(state(), kStateMeasurementSelected);
  // A failed status exchange is not reported by the query pattern.
  fake->holdResult = ZLV_COMMUNICATION_ERROR;
  fake->log.clear();
  // (The instrument has no SETUP.BIN here, an empty fetch: 2.)
  fake->fetch = [](const std::string&, const std::string&, const std::string&) { return 0; };
  EXPECT_EQ(app->QueryMeasurementEventList(1, out.c_str(), "e.bin"), ZLV_SD_CARD_ERROR);
  EXPECT_EQ(fake->log, (std::vector<std::string>{"IM", "IS", "LL 1", "QQ /ZELVO/DATA/DAT00001/SETUP.BIN", "LL 0"}));

  // The live screen goes through the screen query; the port is all it needs.
  fake->log.clear();
  EXPECT_EQ(app->QueryCurrentScreen(out.c_str(), "live.bmp"), ZLV_NO_ERROR);
  EXPECT_EQ(ReadFile(Target("live.bmp")), "BM");
  EXPECT_EQ(fake->log, (std::vector<std::string>{"LL 1", "QP 65535", "LL 0"}));

  EXPECT_EQ(app->Disconnect(), ZLV_NO_ERROR);
  EXPECT_EQ(state(), kStatePortFound);
  EXPECT_FALSE(fake->IsOpen());
  EXPECT_EQ(app->Disconnect(), ZLV_COMPORT_NOT_OPEN);
}

TEST_F(LinkApp, ConnectFailuresAndOrder) {
  Init();
  char id[15000];
  // In state 2: refused, nothing opened.
  EXPECT_EQ(app->Connect(3, 115200, id), ZLV_INVALID_SEQUENCE);
  EXPECT_FALSE(fake->Logged("open"));
  ASSERT_EQ(app->InitCommunication(3, 115200, 1, id), ZLV_NO_ERROR);
  // A failed Connect still moves to 8 and closes the port.
  fake->on = false;
  EXPECT_EQ(app->Connect(3, 115200, id), ZLV_DEVICE_NOT_ON);
  EXPECT_EQ(state(), kStateConnected);
  EXPECT_FALSE(fake->IsOpen());
  fake->on = true;
  fake->identityResult = ZLV_INCOMPATIBLE_INSTRUMENT;
  EXPECT_EQ(app->Connect(3, 115200, id), ZLV_INCOMPATIBLE_INSTRUMENT);
  fake->identityResult = 0;
  fake->revisionCheck = ZLV_INCOMPATIBLE_DLL_FORMAT;
  EXPECT_EQ(app->Connect(3, 115200, id), ZLV_INCOMPATIBLE_DLL_FORMAT);
  // With the port closed the instrument calls answer 4.
  int32_t mode;
  EXPECT_EQ(app->QueryInstrumentMode(&mode), ZLV_COMPORT_NOT_OPEN);
  EXPECT_EQ(app->SendKeyCommand(1), ZLV_COMPORT_NOT_OPEN);
  // In folder mode they answer 9.
  app->SetDllMode(0);
  EXPECT_EQ(app->QueryInstrumentMode(&mode), ZLV_NOT_SUPPORTED);
  EXPECT_EQ(app->InstrumentHold(), ZLV_NOT_SUPPORTED);
  EXPECT_EQ(app->QueryCurrentScreen(out.c_str(), "x.bmp"), ZLV_NOT_SUPPORTED);
}

TEST_F(LinkApp, InitCommunicationFailureClosesThePort) {
  Init();
  char id[200];
  fake->probeResult = ZLV_INSTRUMENT_IN_GPS_MODE;
  EXPECT_EQ(app->InitCommunication(3, 115200, 0, id), ZLV_INSTRUMENT_IN_GPS_MODE);
  EXPECT_FALSE(fake->IsOpen());
  EXPECT_EQ(state(), kStateReady);
  EXPECT_EQ(app->GetDllMode(), 0);
  fake->probeResult = 0;
  fake->openResult = ZLV_NO_VALID_BAUDRATE;
  EXPECT_EQ(app->InitCommunication(3, 14400, 0, id), ZLV_NO_VALID_BAUDRATE);
}

TEST_F(LinkApp, CancelGoesBackToLoadedAndClosesThePort) {
  SerialConnected();
  fake->log.clear();
  EXPECT_EQ(app->CancelDll(), ZLV_NO_ERROR);
  EXPECT_EQ(state(), kStateLoaded);
  EXPECT_FALSE(fake->IsOpen());
  EXPECT_EQ(fake->log.front(), "LL 0") << "serial mode disconnects first";
  EXPECT_EQ(app->GetDllMode(), 1) << "the link mode stays";
  EXPECT_EQ(app->OpenFolder("/x/DATA"), ZLV_INVALID_SEQUENCE);
}

TEST_F(LinkApp, CancelDuringARunningTransferLetsTheExportCloseItsOwnFiles) {
  SerialConnected();
  std::atomic<bool> started{false};
  fake->storeList = [&](std::FILE*, uint32_t*) {
    started = true;
    while (!fake->aborted) std::this_thread::yield();
    return ZLV_COMMUNICATION_ERROR;
  };
  int32_t rc = -1;
  uint32_t found = 0;
  std::thread worker([&] { rc = app->QueryStoreList(0, 0, 0, &found, out.c_str(), "l.bin"); });
  while (!started) std::this_thread::yield();
  EXPECT_EQ(app->CancelDll(), ZLV_NO_ERROR);
  worker.join();
  EXPECT_EQ(rc, ZLV_COMMUNICATION_ERROR);
  EXPECT_FALSE(Exists(Target("l.bin"))) << "the export deleted its own target";
  EXPECT_FALSE(fake->IsOpen()) << "the port is closed once the export returned";
  EXPECT_EQ(state(), kStateLoaded);
}

TEST_F(LinkApp, ProgressAndTheSmallExports) {
  int32_t r = -1, t = -1;
  EXPECT_EQ(app->QueryBytesReceivedToDo(nullptr, &t), ZLV_COMMUNICATION_ERROR);
  EXPECT_EQ(app->QueryBytesReceivedToDo(&r, nullptr), ZLV_COMMUNICATION_ERROR);
  app->reader().SetExpected(100);
  app->reader().AddReceived(150);
  EXPECT_EQ(app->QueryBytesReceivedToDo(&r, &t), ZLV_NO_ERROR);
  EXPECT_EQ(r, 150);
  EXPECT_EQ(t, 0) << "more received than planned: nothing to do, never negative";
  EXPECT_EQ(app->QueryMeasurementPqm(1, 2, 3), ZLV_NOT_SUPPORTED);
  EXPECT_EQ(app->DebugRegenerateTrendIdx(1, 2), ZLV_NOT_SUPPORTED);
  EXPECT_EQ(app->DebugCheckZelvoFolder(1, 2, 3), ZLV_INVALID_SEQUENCE);
  app->apiState().ForceState(kStateFolderOpen);
  EXPECT_EQ(app->DebugCheckZelvoFolder(1, 2, 3), ZLV_NOT_SUPPORTED);
  EXPECT_EQ(app->SetDllMode(7), ZLV_NO_ERROR);
  EXPECT_EQ(app->GetDllMode(), 7);
  EXPECT_EQ(app->SetPortDevice(100, "/dev/ttyS0"), ZLV_ILLEGAL_COMPORT);
  EXPECT_EQ(app->SetPortDevice(1, "ttyS0"), ZLV_ILLEGAL_COMPORT);
  EXPECT_EQ(app->SetPortDevice(1, nullptr), ZLV_COMMUNICATION_ERROR);
  EXPECT_EQ(app->SetPortDevice(1, "/dev/ttyS0"), ZLV_NO_ERROR);
  EXPECT_EQ(app->DevicePath(1), "/dev/ttyS0");
  EXPECT_EQ(app->SetPortDevice(1, ""), ZLV_NO_ERROR);
  EXPECT_EQ(app->DevicePath(1), "");
}

}  // namespace
}  // namespace zelvo
