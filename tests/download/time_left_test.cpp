// The time left that the download tells over the cable, through the real
// instrument library against the simulator, the chain run as the dialog runs
// it (each call on a thread of its own while the progress is read). What
// each look says is judged against the bytes that really came after it, at
// the line's rate, not against the clock: the simulator sends as fast as it
// can, and a loaded machine changes nothing of what is judged.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/download/download_chain.h"
#include "app/download/instrument_library.h"
#include "app/download/store_list_decoder.h"
#include "app/model/work_folder.h"
#include "tests/download/fake_chain_ui.h"
#include "tools/simulator/sim_process.h"
#include "tools/store_maker/store_maker.h"

namespace dl = ks::download;
namespace zt = ks::zelvotavik;
namespace ts = tavik::store;

namespace {

constexpr uint32_t kRate = 115200;

std::string LibraryPath() {
  const char* bin = std::getenv("KESTRUM_BIN_DIR");
  return std::string(bin ? bin : "bin") + "/libs/libZelvo_Tavik.so";
}

// One logger whose trend, events with their details and a screen each take a
// good share of the download: about 90 KB of trend files, 410 KB of event
// files (the instrument keeps eight waveform records an event, the detail
// reads five) and 75 KB of screen.
ts::Card SmallCard() {
  ts::DataStore s = ts::EventLogger(1, 0);
  s.records = 1200;
  s.recordsPerFile = 301;
  s.pixels = 120;
  s.events.resize(3);
  ts::Card card;
  card.stores = {s};
  card.screens = {{1, "Screen one"}};
  return card;
}

// What a status text tells: the kilobytes come, the seconds left, and whether
// it said "about" (false: "at least", or no time at all).
struct Said {
  uint64_t cameKb = 0;
  double seconds = -1;
  bool about = false;
};
Said Read(const std::string& text) {
  Said s;
  size_t kb = text.find(" kB / ");
  if (kb == std::string::npos) kb = text.find(" kB");  // no total told
  if (kb == std::string::npos) return s;
  size_t from = text.rfind(' ', kb - 1);
  for (size_t i = from == std::string::npos ? 0 : from + 1; i < kb; ++i)
    if (text[i] >= '0' && text[i] <= '9') s.cameKb = s.cameKb * 10 + static_cast<uint64_t>(text[i] - '0');
  size_t at = text.find(", about ");
  s.about = at != std::string::npos;
  if (!s.about) at = text.find(", at least ");
  const size_t left = text.find(" left", at == std::string::npos ? 0 : at);
  if (at == std::string::npos || left == std::string::npos) return s;
  const std::string t = text.substr(at, left - at);
  double value = 0, seconds = 0;
  bool number = false;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') {
      value = value * 10 + (t[i] - '0');
      number = true;
    } else if (number && t[i] != ' ') {
      seconds += value * (t.compare(i, 3, "min") == 0 ? 60 : t[i] == 'h' ? 3600 : 1);
      value = 0;
      number = false;
    }
  }
  s.seconds = seconds;
  return s;
}

// Runs each call on a thread of its own, reading the progress as the
// dialog's timer does: once as the call begins, then as often as it can
// until the call ends. It counts what each call brought.
class Watch {
 public:
  void Attach(dl::DownloadChain* chain, fake::ChainUiLog* ui) { chain_ = chain, ui_ = ui; }
  int32_t Run(const std::function<int32_t()>& call) {
    Look();
    std::atomic<bool> done{false};
    int32_t result = 0;
    std::thread worker([&] {
      result = call();
      done = true;
    });
    while (!done) {
      Look();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    worker.join();
    int32_t received = 0, toDo = 0;
    EXPECT_EQ(zt::QueryBytesReceivedToDo(&received, &toDo), 0);
    came += static_cast<uint32_t>(received);
    return result;
  }
  std::vector<std::string> texts;
  std::vector<uint32_t> bars;  // the bar's position at each look, in hundredths
  uint64_t came = 0;

 private:
  void Look() {
    chain_->UpdateProgress();
    texts.push_back(ui_->status);
    bars.push_back(ui_->progressMax == 0 ? 0 : static_cast<uint32_t>(uint64_t{ui_->progress} * 100 / ui_->progressMax));
  }
  dl::DownloadChain* chain_ = nullptr;
  fake::ChainUiLog* ui_ = nullptr;
};

struct WatchedUi : fake::ChainUiLog {
  Watch* watch = nullptr;
  int32_t RunCall(const std::function<int32_t()>& call) override { return watch ? watch->Run(call) : call(); }
};

class WatchedRunner : public dl::JobRunner {
 public:
  explicit WatchedRunner(Watch& watch) : watch_(watch) {}
  void Start(dl::DownloadJob, std::function<int32_t()> body, std::function<void(int32_t)> done) override {
    running_ = true;
    const int32_t result = watch_.Run(body);
    running_ = false;
    done(result);
  }
  bool Running() const override { return running_; }
  void Terminate() override {}

 private:
  Watch& watch_;
  bool running_ = false;
};

class TimeLeft : public ::testing::Test {
 protected:
  void SetUp() override {
    dl::SetDecoderWaitMilliseconds(0);
    ASSERT_TRUE(ks::RecreateWorkFolder());
    zt::UnloadInstrumentLibrary();
    zt::SetLibraryPath(LibraryPath());
    card_ = (std::filesystem::path(ks::PrivateTempFolder()) / "timeleftcard").string();
    std::filesystem::remove_all(card_);
    ts::MakeCard(card_, SmallCard());
  }
  // The simulator on the card, the library connected to it.
  void Connect(tavikSim::SimProcess& sim) {
    const std::string dev = sim.Start({"--store", card_});
    ASSERT_EQ(zt::SetPortDevice(5, dev), 0);
    ASSERT_EQ(zt::InitDLL(ks::WorkFolder()), 0);
    char id[128] = {};
    ASSERT_EQ(zt::InitCommunication(5, kRate, 0, id), 0);
    ASSERT_EQ(zt::Connect(5, kRate, id), 0);
  }
  // The lists, as the dialog reads them on connecting, and the card's one
  // store selected.
  void ListAndSelect(dl::DownloadSession& session, dl::DownloadChain& chain) {
    for (dl::StoreKind kind : {dl::kStoreScreens, dl::kStoreData}) {
      std::string& file = kind == dl::kStoreScreens ? session.StoreListScreenFile : session.StoreListDataFile;
      file = dl::NewResultFileName(kind == dl::kStoreScreens ? "StoreListScreen" : "StoreListData", "dat");
      uint32_t found = 0;
      ASSERT_EQ(zt::QueryStoreList(kind, 0, 0, &found, ks::WorkFolder(), file), 0);
      dl::QueryStoreList(kind, chain.context());
    }
    ASSERT_EQ(session.Measurements.size(), 1u);
    session.SelectedMeasurement = 0;
    chain.MakeResultFileNames();
  }
  void TearDown() override {
    zt::UnloadInstrumentLibrary();
    zt::SetLibraryPath("");
    std::filesystem::remove_all(card_);
  }
  std::string card_;
};

// The status bar told the time left of the query that ran: the trend's
// seconds at the start, then the events' as if nothing came after them, and
// the events' own too short (planned at the records the detail reads, where
// the instrument keeps more). Every look once a tenth has come tells the
// whole download's time left within a quarter of the line's time for what
// came after it.
TEST_F(TimeLeft, RegressionTheTimeLeftOverTheCableCountedOnlyTheRunningQuery) {
  tavikSim::SimProcess sim;
  ASSERT_NO_FATAL_FAILURE(Connect(sim));

  dl::DownloadSession session;
  WatchedUi ui;
  dl::DecoderState state;
  Watch watch;
  WatchedRunner runner(watch);
  dl::DownloadChain chain(session, ui, state, runner);
  watch.Attach(&chain, &ui);
  chain.SetLineRate(kRate);
  ASSERT_NO_FATAL_FAILURE(ListAndSelect(session, chain));
  ASSERT_EQ(session.Screens.size(), 1u);
  chain.QueryDeviceAndPixelInfo();
  ASSERT_EQ(session.EventTimes.size(), 3u);
  session.WindowStart = session.MeasurementStart;
  session.WindowEnd = session.MeasurementEnd;
  for (dl::CheckBox box : {dl::CheckBox::CBEvents, dl::CheckBox::CBDetailedEvents, dl::CheckBox::CBAllScreens})
    ui.SetCheckBox(box, true, true);

  ui.watch = &watch;
  chain.Download();
  ui.watch = nullptr;
  EXPECT_EQ(ui.closeRequests, 1);
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
  EXPECT_EQ(chain.JobsStarted(), (std::vector<dl::DownloadJob>{dl::JobOverview, dl::JobEventList, dl::JobTrend,
                                                               dl::JobEvent, dl::JobDirectSetup}));
  const uint64_t total = watch.came;
  ASSERT_GT(total, 500000u) << "the trend, the event files and the screen";

  int judged = 0;
  for (const std::string& text : watch.texts) {
    const Said said = Read(text);
    if (said.seconds < 0 || said.cameKb * 1024 * 10 < total) continue;
    SCOPED_TRACE(text);
    ++judged;
    const uint64_t came = said.cameKb * 1024;
    const double real = static_cast<double>(total > came ? total - came : 0) * 10.0 / kRate;
    EXPECT_TRUE(said.about) << "every size is known before the download";
    EXPECT_NEAR(said.seconds, real, 0.25 * real + 1.0) << total << " bytes came in all";
  }
  // At least where each part began: the events, the setup, the screen.
  EXPECT_GE(judged, 3);
  EXPECT_EQ(zt::Disconnect(), 0);
}

// The selection of a monitor store over the cable (its device information,
// pixel information and overview, as the dialog asks them) brings the
// store's half megabyte of results, some 45 seconds at the line's rate. It
// told only the kilobytes come, no total and no time left, its bar at 0 %.
// Every look once a tenth has come tells the time left within a quarter of
// the line's time for what came after it, and the bar moves.
TEST_F(TimeLeft, RegressionTheMonitorStoresPreviewOverTheCableToldNoTotal) {
  std::filesystem::remove_all(card_);
  ts::Card card;
  card.stores = {ts::Profile("download").stores[1]};
  ASSERT_EQ(card.stores[0].kind, 1u) << "a monitor store";
  ts::MakeCard(card_, card);
  tavikSim::SimProcess sim;
  ASSERT_NO_FATAL_FAILURE(Connect(sim));

  dl::DownloadSession session;
  WatchedUi ui;
  dl::DecoderState state;
  Watch watch;
  WatchedRunner runner(watch);
  dl::DownloadChain chain(session, ui, state, runner);
  watch.Attach(&chain, &ui);
  chain.SetLineRate(kRate);
  ASSERT_NO_FATAL_FAILURE(ListAndSelect(session, chain));
  ui.watch = &watch;
  chain.QueryDeviceAndPixelInfo();
  ui.watch = nullptr;
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
  const uint64_t total = watch.came;
  ASSERT_GT(total, 400000u) << "the monitor store's results";

  int judged = 0;
  uint32_t highestBar = 0;
  for (size_t i = 0; i < watch.texts.size(); ++i) {
    const Said said = Read(watch.texts[i]);
    if (said.cameKb * 1024 * 10 < total || said.cameKb * 1024 * 10 > total * 9) continue;
    SCOPED_TRACE(watch.texts[i]);
    ++judged;
    const uint64_t came = said.cameKb * 1024;
    const double real = static_cast<double>(total > came ? total - came : 0) * 10.0 / kRate;
    ASSERT_TRUE(said.about) << "a total and the time left";
    EXPECT_NEAR(said.seconds, real, 0.25 * real + 1.0) << total << " bytes came in all";
    highestBar = std::max(highestBar, watch.bars[i]);
  }
  EXPECT_GE(judged, 3) << "looks while the results came";
  EXPECT_GE(highestBar, 50u) << "the bar moves with the bytes";
  EXPECT_EQ(zt::Disconnect(), 0);
}

}  // namespace
