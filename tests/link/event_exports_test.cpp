// The event list, event detail and power-wave exports: through the
// application object on a card folder and on the serial mirror (a fake link
// that serves a built store), cancelled from another thread, and through the
// loaded library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "kestrum/zelvo_tavik.h"
#include "lib/link/api/instrument_link_app.h"
#include "tests/link/support/event_file_reader.h"
#include "tests/link/support/event_store_builder.h"
#include "tests/link/support/fake_link.h"
#include "tests/link/support/temp_folder.h"

namespace zelvo {
namespace {

using testlink::EventStoreBuilder;
using testlink::StoredEvent;

constexpr uint32_t kStore = 7;
// The type number is moved up one bit and bit 0 stays clear: TypeBits(4) is 8.
constexpr uint32_t TypeBits(uint32_t t) { return t << 1; }

// A card copy "<card>/ZELVO/DATA/DAT00007" with three events in two files and
// a power-wave file.
std::string MakeEventCard(uint32_t eventsPerFile = 2) {
  std::string card = test::MakeTempFolder("evcard");
  EventStoreBuilder b(card + "/ZELVO", kStore);
  b.Setup(16, 0, 4, 5);
  // The total has to agree with the two files written below, hence twice eventsPerFile. The 0x5A
  // bytes are what the detail export must hand back as its settings.
  b.Admin(16, {2 * eventsPerFile}, 0, std::vector<uint8_t>(128, 0x5A));
  std::vector<std::array<uint32_t, 3>> index;
  for (uint32_t file = 0; file < 2; ++file) {
    std::vector<StoredEvent> ev;
    for (uint32_t k = 0; k < eventsPerFile; ++k) {
      // File 0 starts at second 1000 and file 1 at second 2000, and each event lasts one second.
      // The default of two per file gives four events, at 1000, 1001, 2000 and 2001. Up to 1000
      // events per file the two ranges do not overlap.
      uint32_t s = 1000 + file * 1000 + k;
      ev.push_back({TypeBits(4), s, 0, s + 1, 0, k});
      // The index gets one entry per event, in the order the events are stored, with the file
      // number and the same start second.
      index.push_back({file, s, 0});
    }
    b.Bin(file, 16, ev);
  }
  b.Index(index);
  std::vector<testlink::StoredWave> wave(4);
  for (uint32_t k = 0; k < 4; ++k) {
    wave[k].s = 1000 + k;
    wave[k].startS = 1000 + k;
    wave[k].end_s = 1001 + k;
  }
  b.Wav(0, 16, true, wave);
  testlink::Bytes used;
  // Both lists open and end with the same numbers; only the used list has the store number between
  // them.
  used.u32(16).u32(kStore).u32(65535);
  EventStoreBuilder::Write(card + "/ZELVO/DATA/USED.IDX", used.b);
  testlink::Bytes unused;
  unused.u32(16).u32(65535);
  EventStoreBuilder::Write(card + "/ZELVO/DATA/UNUSED.IDX", unused.b);
  return card;
}

class EventExports : public testing::Test {
 protected:
  void SetUp() override {
    auto link = std::make_unique<test::FakeLink>();
    // The application object takes ownership of the link in the next line. The raw pointer is
    // taken first and stays usable only as long as app lives.
    fake = link.get();
    app = std::make_unique<InstrumentLinkApp>(std::move(link));
    base = test::MakeTempFolder("evwork") + "/base";
    out = test::MakeTempFolder("evout");
    ASSERT_EQ(app->InitDll(base.c_str()), ZLV_NO_ERROR);
    card = MakeEventCard();
  }
  // The store list and the overview of the store are someone else's
  // queries here: the call state is moved on as they would move it.
  void MeasurementSelected() {
    // Call this only after a folder is open. The order is that of the real calls, store list first
    // and overview second; before both, the event queries answer ZLV_INVALID_SEQUENCE.
    ASSERT_EQ(app->apiState().Commit(kCallStoreListData), ZLV_NO_ERROR);
    ASSERT_EQ(app->apiState().Commit(kCallQueryOverview), ZLV_NO_ERROR);
  }
  void SerialMirror() {
    char id[15000];
    ASSERT_EQ(app->InitCommunication(3, 115200, 0, id), ZLV_NO_ERROR);
    ASSERT_EQ(app->Connect(3, 115200, id), ZLV_NO_ERROR);
    // The instrument's files are the card's; one it does not have comes as
    // an empty fetch, as the instrument answers it.
    fake->fetch = [this](const std::string& remote, const std::string& name, const std::string& local) {
      if (!std::filesystem::exists(card + remote + name)) return 0;
      std::error_code ec;
      std::filesystem::copy_file(card + remote + name, local + "/" + name,
                                 std::filesystem::copy_options::overwrite_existing, ec);
      return ec ? 8 : 0;
    };
    uint32_t found = 0;
    ASSERT_EQ(app->QueryStoreList(3, 0, 0, &found, out.c_str(), "stores"), ZLV_NO_ERROR);
    // The return code is not checked; what the tests need is the state this call leaves behind,
    // which the next line asserts.
    app->QueryMeasurementOverview(kStore, out.c_str(), "overview");
    ASSERT_EQ(app->apiState().state(), kStateMeasurementSelected);
  }
  std::string Target(const char* name) { return out + "/" + name; }

  test::FakeLink* fake = nullptr;
  std::unique_ptr<InstrumentLinkApp> app;
  std::string base, out, card;
};

TEST_F(EventExports, FromACardFolder) {
  ASSERT_EQ(app->OpenFolder((card + "/ZELVO/DATA").c_str()), ZLV_NO_ERROR);
  // Refused because no measurement is selected yet, and the refusal must not leave a target file
  // behind.
  EXPECT_EQ(app->QueryMeasurementEventList(kStore, out.c_str(), "early"), ZLV_INVALID_SEQUENCE);
  EXPECT_FALSE(test::Exists(Target("early")));
  MeasurementSelected();

  ASSERT_EQ(app->QueryMeasurementEventList(kStore, out.c_str(), "list"), ZLV_NO_ERROR);
  EXPECT_EQ(app->apiState().state(), kStateEventsListed);
  auto list = testlink::ReadEventList(testlink::ReadAll(Target("list")));
  EXPECT_EQ(list.count, 4);
  EXPECT_EQ(list.events.size(), 4u);

  EXPECT_EQ(app->QueryMeasurementEvent(kStore, 0, 5, 0, out.c_str(), "zero"), ZLV_INVALID_START_LENGTH);
  EXPECT_FALSE(test::Exists(Target("zero")));
  // The start is in milliseconds: 2000000 is second 2000, the first event of the second file. The
  // events at 1000 and 1001 lie before it and are left out, while a start of 1000000 in the serial
  // test gives all four.
  ASSERT_EQ(app->QueryMeasurementEvent(kStore, 2000000, 300, 0, out.c_str(), "detail"), ZLV_NO_ERROR);
  auto detail = testlink::ReadEventDetail(testlink::ReadAll(Target("detail")));
  EXPECT_EQ(detail.header[0], 2);  // the second file's two events
  EXPECT_EQ(detail.settings[0], 0x5A);
  int32_t received = 0, todo = 0;
  EXPECT_EQ(app->QueryBytesReceivedToDo(&received, &todo), ZLV_NO_ERROR);
  EXPECT_GT(received, 0);

  ASSERT_EQ(app->QueryPowerWave(kStore, 1001000, 1002000, out.c_str(), "wave"), ZLV_NO_ERROR);
  auto wave = testlink::ReadPowerWave(testlink::ReadAll(Target("wave")));
  EXPECT_EQ(wave.blocks, 2u);  // 1000.5 .. 1002.0

  // A store without events folder: the failure removes the file.
  std::filesystem::remove_all(card + "/ZELVO/DATA/DAT00007/EVENTS");
  EXPECT_EQ(app->QueryPowerWave(kStore, 1001000, 1002000, out.c_str(), "nowave"), ZLV_SD_CARD_ERROR);
  EXPECT_FALSE(test::Exists(Target("nowave")));
  // 70000 does not fit in 16 bits and is refused as a store number.
  EXPECT_EQ(app->QueryMeasurementEventList(70000, out.c_str(), "bad"), ZLV_INVALID_ID);
  // An existing target is refused.
  EXPECT_EQ(app->QueryMeasurementEventList(kStore, out.c_str(), "list"), ZLV_ILLEGAL_FILENAME);
}

TEST_F(EventExports, OverTheSerialMirror) {
  SerialMirror();
  ASSERT_EQ(app->QueryMeasurementEventList(kStore, out.c_str(), "list"), ZLV_NO_ERROR);
  EXPECT_EQ(testlink::ReadEventList(testlink::ReadAll(Target("list"))).events.size(), 4u);
  // The second event file was asked for under its path on the instrument, so the list does not
  // stop after the first file.
  EXPECT_TRUE(fake->Logged("QQ /ZELVO/DATA/DAT00007/EVENTS/EVT00001.BIN"));
  EXPECT_TRUE(fake->Logged("LL 1"));
  ASSERT_EQ(app->QueryMeasurementEvent(kStore, 1000000, 300, 0, out.c_str(), "detail"), ZLV_NO_ERROR);
  EXPECT_EQ(testlink::ReadEventDetail(testlink::ReadAll(Target("detail"))).events.size(), 4u);
  // The detail query has also brought the wave file into the local mirror.
  EXPECT_TRUE(test::Exists(app->mirrorFolder() + "DAT00007/EVENTS/EVT00000.WAV"));
}

TEST_F(EventExports, CancelFromAnotherThreadEndsTheQueryThroughTheFlag) {
  // Assigned before SerialMirror, whose queries already fetch from this card. With 300 events per
  // file there are 600 in all.
  card = MakeEventCard(300);
  SerialMirror();
  std::mutex m;
  std::condition_variable cv;
  bool reached = false, cancelled = false;
  auto copy = fake->fetch;
  // The wrapper first lets the original hook copy the file, then holds the querying thread inside
  // the fetch until the cancel has happened. The copy's own result is returned, so the query's
  // failure comes from the cancel and not from the link.
  fake->fetch = [&](const std::string& remote, const std::string& name, const std::string& local) {
    int32_t rc = copy(remote, name, local);
    if (name == "EVT00000.BIN") {
      std::unique_lock<std::mutex> lock(m);
      reached = true;
      cv.notify_all();
      // Waiting releases the mutex, which lets the other thread in. The conditions on reached and
      // cancelled cover a notification that comes before the wait as well as a spurious wakeup.
      cv.wait(lock, [&] { return cancelled; });
    }
    return rc;
  };
  std::thread other([&] {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return reached; });
    // The query is still blocked in the fetch at this point, so CancelDll must return without
    // waiting for it; otherwise neither thread could go on.
    EXPECT_EQ(app->CancelDll(), ZLV_NO_ERROR);
    cancelled = true;
    cv.notify_all();
  });
  int32_t rc = app->QueryMeasurementEvent(kStore, 1000000, 300, 0, out.c_str(), "detail");
  // Joined before the locals the thread refers to go away. If the query never fetched
  // EVT00000.BIN, the thread would never wake and the test would hang here.
  other.join();
  EXPECT_NE(rc, ZLV_NO_ERROR);
  EXPECT_FALSE(test::Exists(Target("detail")));
  // Ended at its first event: nothing written, the next file never fetched.
  int32_t received = -1, todo = 0;
  app->QueryBytesReceivedToDo(&received, &todo);
  EXPECT_EQ(received, 0);
  EXPECT_FALSE(fake->Logged("QQ /ZELVO/DATA/DAT00007/EVENTS/EVT00001.BIN"));
  EXPECT_EQ(app->apiState().state(), kStateLoaded);
}

// ------------------------------------------------------------------ the loaded library

class LoadedEvents : public testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("KESTRUM_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    // RTLD_NOW makes an unresolved symbol fail at this load instead of at the first call.
    // RTLD_LOCAL keeps the library's symbols from serving libraries loaded later.
    handle = dlopen((std::string(bin) + "/libs/libZelvo_Tavik.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
  }
  void TearDown() override {
    // TearDown also runs when SetUp has failed, and handle is then still null.
    if (handle) dlclose(handle);
  }
  template <typename Fn>
  Fn Bind(const char* name) {
    // The cast cannot be checked by the compiler, so Fn has to match the exported function. An
    // unknown name gives null, which the test asserts against before its first call.
    return reinterpret_cast<Fn>(dlsym(handle, name));
  }
  void* handle = nullptr;
};

TEST_F(LoadedEvents, QueriesFromAFolder) {
  auto init = Bind<ZelvoTavik_InitDLL_fn>("ZelvoTavik_InitDLL");
  auto open = Bind<ZelvoTavik_OpenFolder_fn>("ZelvoTavik_OpenFolder");
  auto cancel = Bind<ZelvoTavik_CancelDLL_fn>("ZelvoTavik_CancelDLL");
  auto stores = Bind<ZelvoTavik_QueryStoreList_fn>("ZelvoTavik_QueryStoreList");
  auto overview = Bind<ZelvoTavik_QueryMeasurementOverview_fn>("ZelvoTavik_QueryMeasurementOverview");
  auto list = Bind<ZelvoTavik_QueryMeasurementEventList_fn>("ZelvoTavik_QueryMeasurementEventList");
  auto event = Bind<ZelvoTavik_QueryMeasurementEvent_fn>("ZelvoTavik_QueryMeasurementEvent");
  auto wave = Bind<ZelvoTavik_QueryPowerWave_fn>("ZelvoTavik_QueryPowerWave");
  ASSERT_TRUE(init && open && cancel && stores && overview && list && event && wave);

  std::string card = MakeEventCard();
  std::string work = test::MakeTempFolder("evlib") + "/work";
  std::string out = test::MakeTempFolder("evlibout");
  ASSERT_EQ(init(work.c_str()), ZLV_NO_ERROR);
  ASSERT_EQ(open((card + "/ZELVO/DATA").c_str()), ZLV_NO_ERROR);
  EXPECT_EQ(list(kStore, out.c_str(), "early"), ZLV_INVALID_SEQUENCE) << "the overview comes first";
  uint32_t found = 0;
  int32_t rc = stores(3, 0, 0, &found, out.c_str(), "stores");
  if (rc == ZLV_NOT_SUPPORTED) {
    // GTEST_SKIP leaves the test body at once, so the cancel at the end would not be reached.
    cancel();
    GTEST_SKIP() << "this build lists no stores in folder mode yet, so no store can be selected";
  }
  ASSERT_EQ(rc, ZLV_NO_ERROR);
  overview(kStore, out.c_str(), "overview");
  ASSERT_EQ(list(kStore, out.c_str(), "list"), ZLV_NO_ERROR);
  EXPECT_EQ(testlink::ReadEventList(testlink::ReadAll(out + "/list")).events.size(), 4u);
  ASSERT_EQ(event(kStore, 1000000, 300, 1, out.c_str(), "detail"), ZLV_NO_ERROR);
  EXPECT_EQ(testlink::ReadEventDetail(testlink::ReadAll(out + "/detail")).events.size(), 4u);
  // With 0 as the last time the export runs through all four blocks, where the range 1001000 to
  // 1002000 in the card test gives two.
  ASSERT_EQ(wave(kStore, 1000500, 0, out.c_str(), "wave"), ZLV_NO_ERROR);
  EXPECT_EQ(testlink::ReadPowerWave(testlink::ReadAll(out + "/wave")).blocks, 4u);
  EXPECT_EQ(cancel(), ZLV_NO_ERROR);
}

}  // namespace
}  // namespace zelvo
