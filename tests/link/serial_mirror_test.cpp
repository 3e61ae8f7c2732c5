// The serial mirror: the store files that the library reads over the cable,
// against the instrument simulator on a pseudo-terminal, compared with what
// the same card gives when it is opened as a folder. A mirror file is read
// again only while it is the instrument's current file; a file that does not
// arrive whole, or arrives under another name, fails its query.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "lib/link/api/instrument_link_app.h"
#include "lib/link/wire/serial_link_port.h"
#include "tests/link/support/card_http_server.h"
#include "tests/link/support/temp_folder.h"
#include "tools/simulator/sim_process.h"
#include "tools/store_maker/store_maker.h"

namespace zelvo {
namespace {

namespace fs = std::filesystem;
using test::MakeTempFolder;
using test::ReadFile;

constexpr uint32_t kPort = 4;

std::string MakeCard(const std::string& profile) {
  const std::string card = MakeTempFolder("mirror-card-" + profile);
  const std::string cmd = tavikSim::SimulatorPath() + " --make-store " + card + " --profile " + profile;
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return card;
}

// A card of the store maker, every file of it dated the same, so that two
// cards of stores with files of the same sizes list them alike.
std::string MakeCard(const tavik::store::Card& card, const std::string& name) {
  const std::string root = MakeTempFolder("mirror-card-" + name);
  tavik::store::MakeCard(root, card);
  const fs::file_time_type day = fs::last_write_time(root) - std::chrono::hours(24);
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) fs::last_write_time(e.path(), day);
  return root;
}

// What a query gives: its result code and its result file (or buffer).
struct Answer {
  int32_t rc = -1;
  std::string bytes;
  bool operator==(const Answer& o) const { return rc == o.rc && bytes == o.bytes; }
};
void PrintTo(const Answer& a, std::ostream* os) {
  *os << "code " << a.rc << ", " << a.bytes.size() << " bytes (crc " << std::hash<std::string>{}(a.bytes) % 10000
      << ")";
}

// One library instance, on a card folder or over the cable.
class Library {
 public:
  explicit Library(std::unique_ptr<LinkPort> link) : app(std::move(link)) {
    base = MakeTempFolder("mirror-base") + "/work";
    out = MakeTempFolder("mirror-out");
    EXPECT_EQ(app.InitDll(base.c_str()), ZLV_NO_ERROR);
  }
  int32_t ListData() {
    uint32_t found = 0;
    return app.QueryStoreList(3, 0, 0, &found, out.c_str(), Name("list").c_str());
  }
  Answer DirectSetup(uint32_t id) {
    std::string buffer(6000, '\0');
    Answer a;
    a.rc = app.QueryDirectSetup(id, reinterpret_cast<int32_t*>(buffer.data()));
    if (a.rc == ZLV_NO_ERROR) a.bytes = buffer;
    return a;
  }
  Answer Overview(uint32_t id) {
    const std::string name = Name("overview");
    Answer a;
    int32_t p = 0, t = 0, s = 0;
    a.rc = app.QueryTrendPixelInfo(id, &p, &t, &s);
    if (a.rc != ZLV_NO_ERROR) return a;
    a.rc = app.QueryMeasurementOverview(id, out.c_str(), name.c_str());
    a.bytes = ReadFile(out + "/" + name);
    return a;
  }
  // The whole trend of a store, as the download asks for it after its
  // pixel information and overview.
  Answer Trend(uint32_t id) {
    Answer a = Overview(id);
    if (a.rc != ZLV_NO_ERROR) return a;
    uint64_t firstPixelMs = 0;
    if (a.bytes.size() < 72) return {};
    std::memcpy(&firstPixelMs, a.bytes.data() + 64, sizeof firstPixelMs);
    int32_t p = 0, records = 0, s = 0;
    a.rc = app.QueryTrendPixelInfo(id, &p, &records, &s);
    if (a.rc != ZLV_NO_ERROR) return a;
    const std::string name = Name("trend");
    a.rc = app.QueryMeasurementTrend(id, firstPixelMs, static_cast<uint32_t>(records), out.c_str(), name.c_str());
    a.bytes = std::to_string(records) + " records: " + ReadFile(out + "/" + name);
    return a;
  }
  Answer EventList(uint32_t id) {
    const std::string name = Name("events");
    Answer a;
    a.rc = app.QueryMeasurementEventList(id, out.c_str(), name.c_str());
    a.bytes = ReadFile(out + "/" + name);
    return a;
  }
  std::string Name(const char* stem) { return std::string(stem) + std::to_string(++files_); }

  InstrumentLinkApp app;
  std::string base, out;

 private:
  int files_ = 0;
};

// The card opened as a folder: what the cable must give too.
class CardFolder : public Library {
 public:
  explicit CardFolder(const std::string& card) : Library(nullptr) {
    EXPECT_EQ(app.OpenFolder((card + "/ZELVO/DATA/").c_str()), ZLV_NO_ERROR);
    EXPECT_EQ(ListData(), ZLV_NO_ERROR);
  }
};

class SerialMirror : public ::testing::Test {
 protected:
  SerialMirror() : port(new SerialLinkPort), cable(std::unique_ptr<LinkPort>(port)) {}

  // The simulator on card with extra options; the library connected to it.
  void Plug(const std::string& card, std::vector<std::string> extra = {}) {
    sim.Stop();
    std::vector<std::string> args = {"--store", card, "--timeout", "300"};
    args.insert(args.end(), extra.begin(), extra.end());
    const std::string device = sim.Start(args);
    ASSERT_EQ(cable.app.SetPortDevice(kPort, device.c_str()), ZLV_NO_ERROR);
    char id[15000] = {};
    ASSERT_EQ(cable.app.InitCommunication(kPort, 115200, 1, id), ZLV_NO_ERROR);
    ASSERT_EQ(cable.app.Connect(kPort, 115200, id), ZLV_NO_ERROR);
    ASSERT_EQ(cable.ListData(), ZLV_NO_ERROR);
  }
  // What the program does between two downloads: the library cancelled and
  // initialised again.
  void Unplug() {
    cable.app.Disconnect();
    cable.app.CancelDll();
    sim.Stop();
    ASSERT_EQ(cable.app.InitDll(cable.base.c_str()), ZLV_NO_ERROR);
  }

  tavikSim::SimProcess sim;
  SerialLinkPort* port;
  Library cable;
};

TEST_F(SerialMirror, StoreOfAnotherInstrumentIsNotReadFromTheLastOnesMirror) {
  const std::string events = MakeCard("events"), download = MakeCard("download");
  Plug(events);
  ASSERT_EQ(cable.DirectSetup(1), CardFolder(events).DirectSetup(1));
  ASSERT_EQ(cable.Overview(1).rc, ZLV_NO_ERROR);
  ASSERT_EQ(cable.EventList(1).rc, ZLV_NO_ERROR);
  Unplug();
  Plug(download);
  CardFolder folder(download);
  EXPECT_EQ(cable.DirectSetup(1), folder.DirectSetup(1));
  EXPECT_EQ(cable.Overview(1), folder.Overview(1));
  EXPECT_EQ(cable.EventList(1), folder.EventList(1));
}

TEST_F(SerialMirror, StoreListedAnewWithOtherContentIsFetchedAgain) {
  const std::string events = MakeCard("events"), download = MakeCard("download");
  Plug(events);
  ASSERT_EQ(cable.DirectSetup(1), CardFolder(events).DirectSetup(1));
  // The instrument cleared its memory and made store 1 again, while connected.
  fs::remove_all(events + "/ZELVO/DATA/DAT00001");
  fs::copy(download + "/ZELVO/DATA/DAT00001", events + "/ZELVO/DATA/DAT00001", fs::copy_options::recursive);
  ASSERT_EQ(cable.ListData(), ZLV_NO_ERROR);
  CardFolder folder(events);
  EXPECT_EQ(cable.DirectSetup(1), folder.DirectSetup(1));
  EXPECT_EQ(cable.Overview(1), folder.Overview(1));
}

TEST_F(SerialMirror, StoreListedTheSameIsReadFromTheMirror) {
  const std::string events = MakeCard("events");
  Plug(events);
  const Answer whole = CardFolder(events).Overview(1);
  ASSERT_EQ(cable.Overview(1), whole);
  // Unreadable on the instrument's side, its size and time kept (so the
  // store is listed the same): the mirror's copy is read.
  const std::string adm = events + "/ZELVO/DATA/DAT00001/MEAS.ADM";
  const fs::file_time_type time = fs::last_write_time(adm);
  test::WriteFile(adm, std::string(fs::file_size(adm), '\0'));
  fs::last_write_time(adm, time);
  ASSERT_EQ(cable.ListData(), ZLV_NO_ERROR);
  EXPECT_EQ(cable.Overview(1), whole);
}

// The mirror tests passed with the mirror never emptied at a connection or
// at the library's start: their two instruments' stores differed in title
// and start time, which the store list tells apart anyway. Two instruments
// whose store 1 has the same title, start time, sizes and dates but other
// values: after the first one's download, the second one's is its own.
TEST_F(SerialMirror, TrendOfAnotherInstrumentWithTheSameStoreWasReadFromTheLastOnesMirror) {
  const tavik::store::Card a = tavik::store::Profile("download");
  tavik::store::Card b = a;
  b.stores[0].values.base = 700;
  const std::string cardA = MakeCard(a, "a"), cardB = MakeCard(b, "b");
  ASSERT_NE(CardFolder(cardA).Trend(1), CardFolder(cardB).Trend(1));
  Plug(cardA);
  ASSERT_EQ(cable.Trend(1), CardFolder(cardA).Trend(1));
  Unplug();
  Plug(cardB);
  EXPECT_EQ(cable.Trend(1), CardFolder(cardB).Trend(1));
}

// A store kept while it was listed with the same id, name and start time,
// the words of its entry that tell its size and time dropped: a store that
// grew within one connection (the instrument taken out of hold, logging on,
// and back) was read from the mirror as it was before.
TEST_F(SerialMirror, StoreThatGrewWithinTheConnectionWasReadStale) {
  const tavik::store::Card before = tavik::store::Profile("download");
  tavik::store::Card after = before;
  after.stores[0].records += 45;
  after.stores[0].pixels += 4;
  const std::string card = MakeCard(before, "growing"), grown = MakeCard(after, "grown");
  Plug(card);
  ASSERT_EQ(cable.Trend(1), CardFolder(card).Trend(1));
  fs::remove_all(card + "/ZELVO/DATA/DAT00001");
  fs::copy(grown + "/ZELVO/DATA/DAT00001", card + "/ZELVO/DATA/DAT00001", fs::copy_options::recursive);
  ASSERT_EQ(cable.ListData(), ZLV_NO_ERROR);
  EXPECT_EQ(cable.Trend(1), CardFolder(grown).Trend(1));
}

TEST_F(SerialMirror, OverviewAfterAPixelQueryThatBrokeOffFailsToo) {
  const std::string events = MakeCard("events");
  port->link().SetTiming(LinkTiming().Scaled(50));
  Plug(events, {"--crc", "10"});  // the first file gives up after ten bad blocks
  int32_t p = 0, t = 0, s = 0;
  EXPECT_EQ(cable.app.QueryTrendPixelInfo(5, &p, &t, &s), ZLV_COMMUNICATION_ERROR);
  const std::string name = cable.Name("overview");
  EXPECT_EQ(cable.app.QueryMeasurementOverview(5, cable.out.c_str(), name.c_str()), ZLV_COMMUNICATION_ERROR)
      << "an overview without its pixels passed for whole";
  EXPECT_FALSE(test::Exists(cable.out + "/" + name));
  // Asked again, the store comes whole.
  EXPECT_EQ(cable.Overview(5), CardFolder(events).Overview(5));
}

TEST_F(SerialMirror, FilesSentUnderAnotherNameNeverPassForTheOneAsked) {
  const std::string events = MakeCard("events");
  port->link().SetTiming(LinkTiming().Scaled(50));
  Plug(events, {"--item-name", "SETUP.BIN"});  // every file comes as SETUP.BIN
  EXPECT_NE(cable.Overview(1).rc, ZLV_NO_ERROR);
  EXPECT_EQ(cable.DirectSetup(1), CardFolder(events).DirectSetup(1));
  EXPECT_NE(cable.app.BackupStore(3, 1, cable.out.c_str(), "backup"), ZLV_NO_ERROR);
}

TEST_F(SerialMirror, ProgressOverTheCableMovesAsTheTrendArrives) {
  const std::string download = MakeCard("download");
  Plug(download, {"--pace", "--block", "256"});  // at the line's rate: about a second for the trend
  ASSERT_EQ(cable.Overview(1).rc, ZLV_NO_ERROR);
  const std::string name = cable.Name("trend");
  int32_t rc = -1;
  std::atomic<bool> done{false};
  // Joined however the test ends: a failed assertion in the loop below
  // reports the failure and waits for the query.
  std::jthread worker([&] {
    rc = cable.app.QueryMeasurementTrend(1, 100000000000ull, 120, cable.out.c_str(), name.c_str());  // from its start
    done = true;
  });
  int32_t midway = 0, received = 0, toDo = 0;
  while (!done) {
    ASSERT_EQ(cable.app.QueryBytesReceivedToDo(&received, &toDo), ZLV_NO_ERROR);
    if (received > 0 && toDo > 0) ++midway;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  worker.join();
  EXPECT_EQ(rc, ZLV_NO_ERROR);
  EXPECT_GT(midway, 5) << "the bytes received and still to come, while they arrive";
  ASSERT_EQ(cable.app.QueryBytesReceivedToDo(&received, &toDo), ZLV_NO_ERROR);
  // The two trend files of 60 records of nine channels.
  EXPECT_EQ(received, 2 * (4 + 60 * 9 * 8));
  EXPECT_EQ(toDo, 0);
}

// From a WiFi card, the selection of a store (device and pixel information,
// overview, event list) downloads each of its files once.
TEST(WifiCardCopies, ASelectionFetchedTheSetupFiveTimes) {
  const std::string card = MakeCard("download");
  test::CardHttpServer server(card);
  Library wifi(nullptr);
  ASSERT_EQ(wifi.app.OpenFolder(server.Url("/ZELVO/DATA/").c_str()), ZLV_NO_ERROR);
  ASSERT_EQ(wifi.ListData(), ZLV_NO_ERROR);
  const size_t listed = server.Requests().size();
  const std::string info = wifi.Name("info");
  ASSERT_EQ(wifi.app.QueryDeviceInformation(1, wifi.out.c_str(), info.c_str()), ZLV_NO_ERROR);
  ASSERT_EQ(wifi.Overview(1).rc, ZLV_NO_ERROR);
  ASSERT_EQ(wifi.EventList(1).rc, ZLV_NO_ERROR);
  std::map<std::string, int> fetched;
  const std::vector<std::string> requests = server.Requests();
  for (size_t i = listed; i < requests.size(); ++i) ++fetched[requests[i].substr(requests[i].find_last_of('/') + 1)];
  EXPECT_EQ(fetched["SETUP.BIN"], 1);
  EXPECT_EQ(fetched["MEAS.ADM"], 1);
  // A store list reads the card anew.
  ASSERT_EQ(wifi.ListData(), ZLV_NO_ERROR);
  const size_t before = server.Requests().size();
  ASSERT_EQ(wifi.app.QueryDeviceInformation(1, wifi.out.c_str(), wifi.Name("info").c_str()), ZLV_NO_ERROR);
  EXPECT_GT(server.Requests().size(), before);
}

// Every transfer over the cable, not the trend alone, knows the bytes still
// to come while they arrive (so the dialog can tell the time left at the
// line's rate): the event list, the events with their details, the power
// wave, a screen and the device information. The plan comes from the
// store's index and setup (a screen is at most its header and a byte a
// pixel, a setup file at most the largest of its revisions), so what is
// known ahead lies near what came.
TEST_F(SerialMirror, TransfersOverTheCableBesideTheTrendHadNoTimeLeft) {
  const std::string events = MakeCard("events");
  const std::string out = cable.out;
  struct Case {
    const char* what;
    std::vector<std::string> line;  // the simulator's options: long enough a transfer to watch
    uint32_t store;                 // selected first, as the dialog does, unless 0
    std::function<int32_t(const std::string& name)> query;
    bool atMost;  // the plan is a bound, not an estimate
  } cases[] = {
      {"device information",
       {"--pace", "--block", "64"},
       0,
       [&](const std::string& n) { return cable.app.QueryDeviceInformation(1, out.c_str(), n.c_str()); },
       true},
      {"event list",
       {"--pace", "--block", "64"},
       1,
       [&](const std::string& n) { return cable.app.QueryMeasurementEventList(1, out.c_str(), n.c_str()); },
       false},
      {"events with details",
       {"--block", "1024"},
       1,
       [&](const std::string& n) {
         return cable.app.QueryMeasurementEvent(1, 100086400000ull, 300, 1, out.c_str(), n.c_str());
       },
       false},
      {"power wave",
       {"--block", "1024"},
       5,
       [&](const std::string& n) {
         return cable.app.QueryPowerWave(5, 120000000000ll, 120000010000ll, out.c_str(), n.c_str());
       },
       false},
      {"screen",
       {"--block", "1024"},
       1,
       [&](const std::string& n) { return cable.app.QueryScreen(1, out.c_str(), n.c_str()); },
       true},
  };
  bool plugged = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (plugged) Unplug();
    Plug(events, c.line);
    plugged = true;
    if (c.store != 0) {
      ASSERT_EQ(cable.Overview(c.store).rc, ZLV_NO_ERROR);  // the selection, as the dialog makes it
    }
    const std::string name = cable.Name("transfer");
    int32_t rc = -1;
    std::atomic<bool> done{false};
    std::jthread worker([&] {  // joined also when an assertion below ends the test
      rc = c.query(name);
      done = true;
    });
    // Each look while bytes are still to come: what came and what is known in all.
    std::vector<std::pair<int32_t, int32_t>> looks;
    int32_t received = 0, toDo = 0;
    while (!done) {
      ASSERT_EQ(cable.app.QueryBytesReceivedToDo(&received, &toDo), ZLV_NO_ERROR);
      if (received > 0 && toDo > 0) looks.emplace_back(received, received + toDo);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    ASSERT_EQ(rc, ZLV_NO_ERROR);
    EXPECT_GT(looks.size(), 2u) << "the bytes still to come, while they arrive";
    ASSERT_EQ(cable.app.QueryBytesReceivedToDo(&received, &toDo), ZLV_NO_ERROR);
    EXPECT_EQ(toDo, 0);
    // A file whose size nothing tells ahead (the event index, which names the
    // event files to plan) comes first and small: a look while it arrives knows
    // only itself, and a loaded machine looks often enough to catch it. What
    // the plan says is judged once a tenth of the whole has come.
    auto known = std::find_if(looks.begin(), looks.end(), [&](const auto& l) { return l.first >= received / 10; });
    ASSERT_NE(known, looks.end()) << "no look while the bulk arrived; " << received << " came";
    const int32_t firstKnown = known->second;
    EXPECT_GE(firstKnown, c.atMost ? received : received / 2) << received << " came";
    if (!c.atMost) {
      EXPECT_LE(firstKnown, 2 * received) << received << " came";
    }
  }
}

// What a query will bring over the cable, asked before it runs (after the
// selection the dialog makes: pixel information and overview, the event
// list): the trend's files exactly, the event and waveform files about as
// they come, a setup held already nothing, a screen and a limits file at most
// their largest. A file whose size nothing tells yet is said so.
TEST_F(SerialMirror, TheTransferPlanTellsWhatAQueryBringsBeforeItRuns) {
  const std::string events = MakeCard("events");
  const std::string out = cable.out;
  Plug(events);
  for (uint32_t store : {4u, 5u, 1u}) ASSERT_EQ(cable.Overview(store).rc, ZLV_NO_ERROR);
  const std::string overview = cable.Overview(1).bytes;
  ASSERT_GE(overview.size(), 72u);
  uint64_t firstPixelMs = 0;
  std::memcpy(&firstPixelMs, overview.data() + 64, sizeof firstPixelMs);
  ASSERT_EQ(cable.EventList(1).rc, ZLV_NO_ERROR);
  int32_t pixels = 0, records = 0, seconds = 0;
  ASSERT_EQ(cable.app.QueryTrendPixelInfo(1, &pixels, &records, &seconds), ZLV_NO_ERROR);
  struct Case {
    const char* what;
    uint32_t query, id;
    uint64_t start, extent;
    uint32_t basis, files;
    std::function<int32_t(const std::string& name)> run;  // null: not run
  } cases[] = {
      {"events of store 2 before its event list", kPlanEvents, 2, 100172800000ull, 300, kPlanUnknown, 3, nullptr},
      {"trend", kPlanTrend, 1, firstPixelMs, static_cast<uint64_t>(records), kPlanExact, 2,
       [&](const std::string& n) {
         return cable.app.QueryMeasurementTrend(1, firstPixelMs, static_cast<uint32_t>(records), out.c_str(),
                                                n.c_str());
       }},
      {"events with details", kPlanEvents, 1, 100086400000ull, 300, kPlanEstimate, 2,
       [&](const std::string& n) {
         return cable.app.QueryMeasurementEvent(1, 100086400000ull, 300, 1, out.c_str(), n.c_str());
       }},
      {"power wave", kPlanPowerWave, 5, 120000000000ull, 120000010000ull, kPlanEstimate, 1,
       [&](const std::string& n) {
         return cable.app.QueryPowerWave(5, 120000000000ll, 120000010000ll, out.c_str(), n.c_str());
       }},
      {"setup held since the overview", kPlanSetup, 1, 0, 0, kPlanExact, 0,
       [&](const std::string&) { return cable.DirectSetup(1).rc; }},
      {"limits of the monitor", kPlanLimits, 4, 0, 0, kPlanAtMost, 1,
       [&](const std::string&) {
         std::string buffer(532, '\0');
         return cable.app.QueryDirectLimits(4, reinterpret_cast<int32_t*>(buffer.data()));
       }},
      {"screen", kPlanScreen, 1, 0, 0, kPlanAtMost, 1,
       [&](const std::string& n) { return cable.app.QueryScreen(1, out.c_str(), n.c_str()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The store selected, as the dialog does before its download.
    if (c.run && c.query != kPlanScreen) {
      ASSERT_EQ(cable.app.QueryTrendPixelInfo(c.id, &pixels, &records, &seconds), ZLV_NO_ERROR);
    }
    uint32_t bytes = 0, files = 0, basis = 0;
    ASSERT_EQ(cable.app.QueryTransferPlan(c.query, c.id, c.start, c.extent, &bytes, &files, &basis), ZLV_NO_ERROR);
    EXPECT_EQ(basis, c.basis);
    EXPECT_EQ(files, c.files);
    if (!c.run) continue;
    ASSERT_EQ(c.run(cable.Name("planned")), ZLV_NO_ERROR);
    int32_t received = 0, toDo = 0;
    ASSERT_EQ(cable.app.QueryBytesReceivedToDo(&received, &toDo), ZLV_NO_ERROR);
    const auto came = static_cast<uint32_t>(received);
    if (c.basis == kPlanExact) {
      EXPECT_EQ(bytes, came);
    } else if (c.basis == kPlanAtMost) {
      EXPECT_GE(bytes, came);
      EXPECT_GT(came, 0u);
    } else {
      EXPECT_NEAR(bytes, came, came / 50.0) << "planned against what came";
    }
  }
  uint32_t bytes = 0, files = 0, basis = 0;
  EXPECT_EQ(cable.app.QueryTransferPlan(kPlanSetup, 1, 0, 0, nullptr, &files, &basis), ZLV_COMMUNICATION_ERROR);
  EXPECT_EQ(cable.app.QueryTransferPlan(99, 1, 0, 0, &bytes, &files, &basis), ZLV_NOT_SUPPORTED);
  EXPECT_EQ(cable.app.QueryTransferPlan(kPlanSetup, 70000, 0, 0, &bytes, &files, &basis), ZLV_INVALID_ID);
  // A card has no line to wait for.
  EXPECT_EQ(CardFolder(events).app.QueryTransferPlan(kPlanSetup, 1, 0, 0, &bytes, &files, &basis), ZLV_NOT_SUPPORTED);
}

// The event detail over the cable planned each event file at the records the
// detail reads of an event (five waveform records, 300 half cycles), where the
// instrument keeps more (eight, 302): the bytes to come grew by a half while
// they came, and the time left stood still while the waveform file's rest
// arrived. The store's size in its list tells what its event files hold.
TEST_F(SerialMirror, RegressionEventFilesOverTheCableCameLargerThanPlanned) {
  tavik::store::Card small;
  small.stores = {tavik::store::EventLogger(1, 0)};
  small.stores[0].events.resize(3);
  const std::string card = MakeCard(small, "three-events");
  Plug(card, {"--block", "1024"});
  ASSERT_EQ(cable.Overview(1).rc, ZLV_NO_ERROR);
  ASSERT_EQ(cable.EventList(1).rc, ZLV_NO_ERROR);
  uint32_t planned = 0, files = 0, basis = 0;
  ASSERT_EQ(cable.app.QueryTransferPlan(kPlanEvents, 1, 100086400000ull, 300, &planned, &files, &basis), ZLV_NO_ERROR);
  const std::string name = cable.Name("events");
  int32_t rc = -1;
  std::atomic<bool> done{false};
  std::jthread worker([&] {  // joined also when an assertion below ends the test
    rc = cable.app.QueryMeasurementEvent(1, 100086400000ull, 300, 1, cable.out.c_str(), name.c_str());
    done = true;
  });
  std::vector<std::pair<int32_t, int32_t>> looks;  // came, and came with what is to come
  int32_t received = 0, toDo = 0;
  while (!done) {
    ASSERT_EQ(cable.app.QueryBytesReceivedToDo(&received, &toDo), ZLV_NO_ERROR);
    if (received > 0 && toDo > 0) looks.emplace_back(received, received + toDo);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  worker.join();
  ASSERT_EQ(rc, ZLV_NO_ERROR);
  ASSERT_EQ(cable.app.QueryBytesReceivedToDo(&received, &toDo), ZLV_NO_ERROR);
  const double came = received;
  EXPECT_NEAR(planned, came, came / 100) << "planned before the query";
  // Every look while the files came (a loaded machine may look seldom).
  for (const auto& [so, whole] : looks) EXPECT_NEAR(whole, came, came / 100) << so << " had come";
}

// A logger's SETUP.BIN with its second half zeros, asked first over the
// cable (the mirror holds only the setup then): the setup passed as one of no
// channel. Its trend's index and overview are fetched to tell it, as the
// card's folder tells it; a whole setup fetches nothing more.
TEST_F(SerialMirror, RegressionASetupWithAZeroFilledSecondHalfPassedOverTheCable) {
  const std::string card = MakeCard("events");  // stores 1 and 2 loggers
  const std::string setup = card + "/ZELVO/DATA/DAT00001/SETUP.BIN";
  std::string bytes = ReadFile(setup);
  std::fill(bytes.begin() + static_cast<long>(bytes.size() / 2), bytes.end(), '\0');
  test::WriteFile(setup, bytes);
  Plug(card);
  const Answer damaged = cable.DirectSetup(1);
  EXPECT_EQ(damaged.rc, ZLV_SETUP_DAMAGED);
  EXPECT_EQ(damaged, CardFolder(card).DirectSetup(1));
  const std::string mirror = cable.base + "/USB-SD/ZELVO/DATA/";
  EXPECT_TRUE(fs::exists(mirror + "DAT00001/TREND/TRD.OVR"));
  ASSERT_EQ(cable.DirectSetup(2), CardFolder(card).DirectSetup(2));
  EXPECT_FALSE(fs::exists(mirror + "DAT00002/TREND")) << "a whole setup fetched its trend";
}

}  // namespace
}  // namespace zelvo
