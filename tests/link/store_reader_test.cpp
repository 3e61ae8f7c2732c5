// The store reader's three sources: a card copy opened as a folder, a WiFi
// SD card over HTTP (a local server on 127.0.0.1 serving the same folder),
// and the mirror that the serial link fills.
#include "lib/link/store/store_reader.h"

#include <gtest/gtest.h>

#include <thread>

#include "lib/link/api/instrument_link_app.h"
#include "lib/link/store/http_fetch.h"
#include "tests/link/support/card_http_server.h"
#include "tests/link/support/fake_link.h"
#include "tests/link/support/temp_folder.h"

namespace zelvo {
namespace {

using test::CardHttpServer;
using test::Exists;
using test::MakeTempFolder;
using test::ReadFile;
using test::WriteFile;

// A card as a FAT file system may show it: every name in lower case.
std::string MakeCard() {
  std::string card = MakeTempFolder("card");
  WriteFile(card + "/zelvo/data/used.idx", "used");
  WriteFile(card + "/zelvo/data/dat00001/setup.bin", "setup-bytes");
  WriteFile(card + "/zelvo/data/dat00001/trend/trd.idx", "trend-index");
  WriteFile(card + "/zelvo/data/dat00001/empty.bin", "");
  WriteFile(card + "/zelvo/screens/scrn0001.int", "screen");
  return card;
}

std::string ReadAll(std::FILE* f) {
  std::string s;
  char buf[256];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

HttpLimits Quick() {
  HttpLimits l;
  l.connectTimeoutMs = 2000;
  l.lowSpeedSeconds = 1;
  return l;
}

TEST(StoreReaderFolder, FindsUpperCaseNamesInALowerCaseCard) {
  std::string card = MakeCard();
  StoreReader r;
  ASSERT_TRUE(r.OpenLocalFolder(card + "/ZELVO/DATA"));
  ASSERT_TRUE(r.SelectLocalFolder(r.currentFolder().c_str()));
  EXPECT_EQ(r.source(), StoreReader::Source::Folder);
  EXPECT_EQ(r.RootFolder(), card + "/zelvo/data/");
  EXPECT_TRUE(r.StoreFileExists("USED.IDX"));
  EXPECT_FALSE(r.StoreFileExists("UNUSED.IDX"));

  ASSERT_TRUE(r.EnterFolder("DAT00001"));
  ASSERT_TRUE(r.OpenStoreFile("SETUP.BIN", "rb"));
  EXPECT_EQ(ReadAll(r.storeFile()), "setup-bytes");
  ASSERT_TRUE(r.EnterFolder("TREND"));
  ASSERT_TRUE(r.OpenStoreFile("TRD.IDX", "rb"));  // closes the setup file first
  EXPECT_EQ(ReadAll(r.storeFile()), "trend-index");
  EXPECT_TRUE(r.CloseStoreFile());
  EXPECT_FALSE(r.CloseStoreFile()) << "none open";

  // Back to the root and down again.
  ASSERT_TRUE(r.EnterFolder(r.RootFolder()));
  EXPECT_EQ(r.currentFolder(), card + "/zelvo/data/");
  EXPECT_FALSE(r.EnterFolder("DAT00002")) << "nothing is created in folder mode";
  EXPECT_FALSE(Exists(card + "/zelvo/data/DAT00002"));
  ASSERT_TRUE(r.EnterFolder("dat00001"));
  EXPECT_TRUE(r.StoreFileExists("setup.bin"));
}

TEST(StoreReaderFolder, NamesThatWouldLeaveTheStoreAreRefused) {
  std::string card = MakeCard();
  WriteFile(card + "/zelvo/secret.txt", "secret");
  StoreReader r;
  ASSERT_TRUE(r.OpenLocalFolder(card + "/zelvo/data"));
  r.SelectLocalFolder(r.currentFolder().c_str());
  for (const char* bad : {"..", ".", "", "DAT00001/TREND", "../secret.txt", "a\\b", "bad\nname"}) {
    EXPECT_FALSE(r.EnterFolder(bad)) << bad;
    EXPECT_FALSE(r.OpenStoreFile(bad, "rb")) << bad;
  }
  EXPECT_FALSE(r.OpenStoreFile("DAT00001", "rb")) << "a folder is not a store file";
  EXPECT_FALSE(r.OpenLocalFolder("relative/zelvo/data"));
}

TEST(StoreReaderFolder, StoreKindFromTheSelectedSource) {
  std::string card = MakeCard();
  struct Case {
    std::string folder;
    uint32_t kind;
    bool want;
  };
  const Case cases[] = {
      {card + "/zelvo/data/", kStoreData, true},       {card + "/zelvo/data/", kStoreScreens, false},
      {card + "/zelvo/screens/", kStoreScreens, true}, {card + "/ZELVO/LIMITS", kStoreLimits, true},
      {card + "/zelvo/tasks", kStoreTasks, true},      {card + "/zelvo/data/", 4, false},
      {card + "/zelvo/", kStoreData, false},
  };
  for (const Case& c : cases) {
    StoreReader r;
    r.SelectLocalFolder(c.folder.c_str());
    EXPECT_EQ(r.IsStoreFolder(c.kind), c.want) << c.folder << " " << c.kind;
  }
  // In WiFi mode the card's URL decides, not a folder chosen before.
  StoreReader r;
  r.SelectLocalFolder((card + "/zelvo/data").c_str());
  std::string base = MakeTempFolder("base");
  r.SelectWifiCard("http://127.0.0.1:1/ZELVO/SCREENS/", base);
  EXPECT_TRUE(r.IsStoreFolder(kStoreScreens));
  EXPECT_FALSE(r.IsStoreFolder(kStoreData));
}

TEST(StoreReaderWifi, ReadsTheSameStoreOverHttp) {
  std::string card = MakeCard();
  CardHttpServer server(card);
  std::string base = MakeTempFolder("base");
  StoreReader r;
  r.SetHttpLimits(Quick());
  ASSERT_TRUE(r.SelectWifiCard(server.Url("/ZELVO/DATA/").c_str(), base));
  EXPECT_EQ(r.source(), StoreReader::Source::Wifi);
  EXPECT_EQ(r.RootFolder(), base + "/SD/");

  ASSERT_TRUE(r.EnterFolder("DAT00001"));
  ASSERT_TRUE(r.OpenStoreFile("SETUP.BIN", "rb"));
  EXPECT_EQ(ReadAll(r.storeFile()), "setup-bytes");
  EXPECT_EQ(ReadFile(base + "/SD/DAT00001/SETUP.BIN"), "setup-bytes") << "the local copy";
  r.CloseStoreFile();

  // Entering the root resets the card URL: the same folder twice from the root
  // addresses the same card folder.
  ASSERT_TRUE(r.EnterFolder(r.RootFolder()));
  EXPECT_EQ(r.cardUrl(), server.Url("/ZELVO/DATA/"));
  ASSERT_TRUE(r.EnterFolder("DAT00001"));
  // Read again, the file comes from its copy; once the copies are forgotten
  // (a store list, a new selection), from the card.
  EXPECT_TRUE(r.StoreFileExists("SETUP.BIN"));
  EXPECT_EQ(server.Requests().size(), 1u);
  r.ForgetCardCopies();
  EXPECT_TRUE(r.StoreFileExists("SETUP.BIN"));
  std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], "/ZELVO/DATA/DAT00001/SETUP.BIN");
  EXPECT_EQ(requests[1], requests[0]);

  // A file that the card serves empty counts as missing; its copy goes.
  EXPECT_FALSE(r.OpenStoreFile("EMPTY.BIN", "rb"));
  EXPECT_FALSE(Exists(base + "/SD/DAT00001/EMPTY.BIN"));
  EXPECT_EQ(r.FetchUrl(server.Url("/ZELVO/DATA/DAT00001/EMPTY.BIN"), base + "/e.bin"), ZLV_URL_HTTP_RETURNED_ERROR);
  EXPECT_FALSE(Exists(base + "/e.bin"));
  EXPECT_FALSE(r.OpenStoreFile("MISSING.BIN", "rb"));

  EXPECT_EQ(r.Close(), ZLV_NO_ERROR);
  EXPECT_FALSE(r.wifi());
  EXPECT_EQ(r.storeFile(), nullptr);
}

TEST(HttpGet, FailuresRemoveTheLocalFileAndMapToTheirCodes) {
  std::string card = MakeCard();
  std::string local = MakeTempFolder("dl") + "/file.bin";
  {
    CardHttpServer server(card);
    EXPECT_EQ(HttpGet(server.Url("/zelvo/data/nothing.bin"), local, Quick(), nullptr, nullptr),
              ZLV_URL_HTTP_RETURNED_ERROR);
    EXPECT_FALSE(Exists(local));
    std::atomic<uint32_t> received{0};
    EXPECT_EQ(HttpGet(server.Url("/ZELVO/DATA/USED.IDX"), local, Quick(), nullptr, &received), ZLV_NO_ERROR);
    EXPECT_EQ(ReadFile(local), "used");
    EXPECT_EQ(received.load(), 4u);
  }
  {
    // Redirects are not followed: the answer is an HTTP error.
    CardHttpServer server(card, CardHttpServer::Mode::Redirect);
    EXPECT_EQ(HttpGet(server.Url("/ZELVO/DATA/USED.IDX"), local, Quick(), nullptr, nullptr),
              ZLV_URL_HTTP_RETURNED_ERROR);
    EXPECT_FALSE(Exists(local));
    EXPECT_EQ(server.Requests().size(), 1u);
  }
  {
    // More than the size limit.
    CardHttpServer server(card, CardHttpServer::Mode::Huge);
    HttpLimits small = Quick();
    small.maxFileBytes = 1000;
    EXPECT_EQ(HttpGet(server.Url("/ZELVO/DATA/USED.IDX"), local, small, nullptr, nullptr), ZLV_URL_CONNECTION_ERROR);
    EXPECT_FALSE(Exists(local));
  }
  // Nothing listens there.
  EXPECT_EQ(HttpGet("http://127.0.0.1:9/ZELVO/DATA/", local, Quick(), nullptr, nullptr), ZLV_URL_CONNECTION_ERROR);
}

TEST(HttpGet, StalledCardTimesOut) {
  CardHttpServer server(MakeCard(), CardHttpServer::Mode::Stall);
  std::string local = MakeTempFolder("dl") + "/file.bin";
  EXPECT_EQ(HttpGet(server.Url("/ZELVO/DATA/USED.IDX"), local, Quick(), nullptr, nullptr), ZLV_URL_CONNECTION_TIMEOUT);
  EXPECT_FALSE(Exists(local));
}

TEST(HttpGet, CancelStopsARunningDownload) {
  CardHttpServer server(MakeCard(), CardHttpServer::Mode::Stall);
  std::string local = MakeTempFolder("dl") + "/file.bin";
  HttpLimits patient = Quick();
  patient.lowSpeedSeconds = 600;  // only the cancel can end it
  std::atomic<bool> cancel{false};
  int32_t rc = -1;
  std::thread worker([&] { rc = HttpGet(server.Url("/ZELVO/DATA/USED.IDX"), local, patient, &cancel, nullptr); });
  while (server.Requests().empty()) std::this_thread::yield();
  cancel = true;
  worker.join();
  EXPECT_EQ(rc, ZLV_URL_CONNECTION_ERROR);
  EXPECT_FALSE(Exists(local));
}

TEST(HttpGet, OnlyPlainHttpAndCleanAddresses) {
  struct Case {
    const char* url;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"http://10.0.0.1/ZELVO/DATA/", "http://10.0.0.1/ZELVO/DATA/"},
      {"HTTP://10.0.0.1/ZELVO/DATA/", "HTTP://10.0.0.1/ZELVO/DATA/"},
      {"http://10.0.0.1/Z/caf\xC3\xA9.bin", "http://10.0.0.1/Z/caf%C3%A9.bin"},
      {"ftp://10.0.0.1/ZELVO/DATA/", std::nullopt},
      {"https://10.0.0.1/ZELVO/DATA/", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"http://10.0.0.1/ZELVO/\r\nDATA/", std::nullopt},
      {"http://10.0.0.1/ZELVO/\x7F", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PrepareCardUrl(c.url), c.want) << c.url;
  std::string local = MakeTempFolder("dl") + "/file.bin";
  EXPECT_EQ(HttpGet("ftp://127.0.0.1/ZELVO/DATA/", local, Quick(), nullptr, nullptr), ZLV_URL_INVALID);
  EXPECT_FALSE(Exists(local));

  // Non-ASCII parts reach the card percent-encoded.
  std::string card = MakeCard();
  WriteFile(card + "/zelvo/data/caf\xC3\xA9.bin", "x");
  CardHttpServer server(card);
  EXPECT_EQ(HttpGet(server.Url("/ZELVO/DATA/caf\xC3\xA9.bin"), local, Quick(), nullptr, nullptr), ZLV_NO_ERROR);
  EXPECT_EQ(server.Requests().back(), "/ZELVO/DATA/caf%C3%A9.bin");
}

class RecordingFetcher : public MirrorFetcher {
 public:
  int32_t result = 0;
  std::vector<std::string> calls;
  int32_t FetchFile(const std::string& remote, const std::string& name, const std::string& local) override {
    calls.push_back(remote + "|" + name + "|" + local);
    if (result == 0) WriteFile(local + name, "fetched " + remote + name);
    return result;
  }
};

TEST(StoreReaderMirror, FetchesEveryFileIntoTheMirrorBeforeReadingIt) {
  std::string mirror = MakeTempFolder("mirror") + "/ZELVO/DATA/";
  std::filesystem::create_directories(mirror);
  RecordingFetcher fetcher;
  StoreReader r;
  EXPECT_FALSE(r.SelectSerialMirror(nullptr, mirror.c_str(), &fetcher));
  EXPECT_FALSE(r.mirror());
  ASSERT_TRUE(r.SelectSerialMirror("/ZELVO/DATA/", mirror.c_str(), &fetcher));
  EXPECT_EQ(r.source(), StoreReader::Source::Mirror);
  EXPECT_TRUE(r.IsStoreFolder(kStoreData));
  ASSERT_TRUE(r.EnterFolder("DAT00007"));
  EXPECT_TRUE(std::filesystem::is_directory(mirror + "DAT00007"));
  ASSERT_TRUE(r.OpenStoreFile("SETUP.BIN", "rb"));
  EXPECT_EQ(ReadAll(r.storeFile()), "fetched /ZELVO/DATA/DAT00007/SETUP.BIN");
  ASSERT_EQ(fetcher.calls.size(), 1u);
  EXPECT_EQ(fetcher.calls[0], "/ZELVO/DATA/DAT00007/|SETUP.BIN|" + mirror + "DAT00007/");
  ASSERT_TRUE(r.EnterFolder(r.RootFolder()));
  EXPECT_EQ(r.mirrorRemoteFolder(), "/ZELVO/DATA/");
  fetcher.result = ZLV_COMMUNICATION_ERROR;
  EXPECT_FALSE(r.OpenStoreFile("USED.IDX", "rb"));
  EXPECT_TRUE(r.LeaveSerialMirror());
  EXPECT_EQ(r.source(), StoreReader::Source::Folder);
}

TEST(StoreReaderProgress, ToDoIsNeverNegative) {
  StoreReader r;
  uint32_t rec = 9, todo = 9;
  EXPECT_EQ(r.QueryBytesReceivedToDo(nullptr, &todo), ZLV_SD_CARD_ERROR);
  r.SetExpected(1000);
  r.AddReceived(400);
  EXPECT_EQ(r.QueryBytesReceivedToDo(&rec, &todo), ZLV_NO_ERROR);
  EXPECT_EQ(rec, 400u);
  EXPECT_EQ(todo, 600u);
  r.AddReceived(700);
  r.QueryBytesReceivedToDo(&rec, &todo);
  EXPECT_EQ(todo, 0u);
  r.ResetProgress();
  r.QueryBytesReceivedToDo(&rec, &todo);
  EXPECT_EQ(rec, 0u);
}

TEST(OpenFolderOnAWifiCard, ProbesTheCardAndSelectsIt) {
  std::string card = MakeCard();
  CardHttpServer server(card);
  InstrumentLinkApp app(std::make_unique<test::FakeLink>());
  std::string base = MakeTempFolder("base") + "/work";
  ASSERT_EQ(app.InitDll(base.c_str()), ZLV_NO_ERROR);
  app.reader().SetHttpLimits(Quick());
  EXPECT_EQ(app.OpenFolder(server.Url("/zelvo/data/DAT00001").c_str()), ZLV_NO_ERROR);
  EXPECT_EQ(app.apiState().state(), kStateFolderOpen);
  EXPECT_TRUE(app.reader().wifi());
  EXPECT_EQ(app.reader().cardRootUrl(), server.Url("/zelvo/DATA/"));
  EXPECT_TRUE(Exists(base + "/TEMP/connection.dat"));
  EXPECT_TRUE(app.reader().IsStoreFolder(kStoreData));
  ASSERT_TRUE(app.reader().EnterFolder("DAT00001"));
  EXPECT_TRUE(app.reader().StoreFileExists("SETUP.BIN"));

  // A card that stalls: the time-out's code, and the state still moves on.
  InstrumentLinkApp stalled(std::make_unique<test::FakeLink>());
  ASSERT_EQ(stalled.InitDll(base.c_str()), ZLV_NO_ERROR);
  stalled.reader().SetHttpLimits(Quick());
  server.SetMode(CardHttpServer::Mode::Stall);
  EXPECT_EQ(stalled.OpenFolder(server.Url("/ZELVO/SCREENS/").c_str()), ZLV_URL_CONNECTION_TIMEOUT);
  EXPECT_EQ(stalled.apiState().state(), kStateFolderOpen);
  EXPECT_FALSE(stalled.reader().wifi());
}

TEST(OpenFolderOnAWifiCard, CancelFromAnotherThreadEndsTheProbe) {
  CardHttpServer server(MakeCard(), CardHttpServer::Mode::Stall);
  InstrumentLinkApp app(std::make_unique<test::FakeLink>());
  std::string base = MakeTempFolder("base") + "/work";
  ASSERT_EQ(app.InitDll(base.c_str()), ZLV_NO_ERROR);
  HttpLimits patient = Quick();
  patient.lowSpeedSeconds = 600;
  app.reader().SetHttpLimits(patient);
  int32_t rc = -1;
  std::thread worker([&] { rc = app.OpenFolder(server.Url("/ZELVO/DATA/").c_str()); });
  while (server.Requests().empty()) std::this_thread::yield();
  EXPECT_EQ(app.CancelDll(), ZLV_NO_ERROR);
  worker.join();
  EXPECT_EQ(rc, ZLV_INVALID_SEQUENCE) << "the cancel reset the state before the commit";
  EXPECT_EQ(app.apiState().state(), kStateLoaded);
  EXPECT_FALSE(app.reader().wifi());
  // The next initialisation starts clean: the cancel flag is down again.
  ASSERT_EQ(app.InitDll(base.c_str()), ZLV_NO_ERROR);
  server.SetMode(CardHttpServer::Mode::Serve);
  app.reader().SetHttpLimits(Quick());
  EXPECT_EQ(app.OpenFolder(server.Url("/ZELVO/DATA/").c_str()), ZLV_NO_ERROR);
}

}  // namespace
}  // namespace zelvo
