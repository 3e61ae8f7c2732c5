// The time left that the download dialog's status bar tells over the cable,
// against the time the transfer really still took: the events card's
// "Events 50 Hz" with its events, their details and both screens, through the
// loaded instrument library against the instrument simulator paced at 115200
// baud (KESTRUM_BENCH_SMALL=1: 460800 baud). The chain runs as the dialog
// runs it: each job and each call on a thread of its own while the progress
// is read every 500 ms. The figure is the time left said once a tenth of the
// bytes had come, beside the time the transfer took from there.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/download/download_chain.h"
#include "app/download/instrument_library.h"
#include "app/download/store_list_decoder.h"
#include "app/model/util_program.h"
#include "app/model/work_folder.h"
#include "app/platform/numtext.h"
#include "bench/download/quiet_chain_ui.h"
#include "tools/simulator/sim_process.h"
#include "tools/store_maker/store_maker.h"

namespace dl = ks::download;
namespace zt = ks::zelvotavik;
namespace ts = tavik::store;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPoll = std::chrono::milliseconds(500);

double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// One look of the progress timer: when, the bytes that had come over the
// line in all (counted here, apart from what the chain shows), and the text.
struct Look {
  double at = 0;
  uint64_t came = 0;
  std::string text;
};

// The seconds of "about 2 min 5 s left" in a status text; -1 without one.
double SaidSeconds(const std::string& text) {
  const size_t about = text.rfind("about "), left = text.rfind(" left");
  if (about == std::string::npos || left == std::string::npos || left < about) return -1;
  const std::string t = text.substr(about + 6, left - about - 6);
  double seconds = 0, value = 0;
  bool number = false;
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      number = true;
    } else if (number && c != ' ') {
      seconds += value * (t.compare(i, 3, "min") == 0 ? 60 : c == 'h' ? 3600 : 1);
      value = 0;
      number = false;
    }
  }
  return seconds;
}

class PacedRun;

// The dialog's share of the chain: every check box of the download ticked,
// the status text kept with the time of each look.
class WatchingUi : public ks::bench::QuietChainUi {
 public:
  explicit WatchingUi(PacedRun& run) : run_(run) {}
  void SetStatusText(const std::string& t) override { status = t; }
  bool Checked(dl::CheckBox box) const override {
    return box == dl::CheckBox::CBEvents || box == dl::CheckBox::CBDetailedEvents || box == dl::CheckBox::CBAllScreens;
  }
  int32_t RunCall(const std::function<int32_t()>& call) override;

  std::string status;

 private:
  PacedRun& run_;
};

// Runs a library call on a thread of its own and reads the progress every
// 500 ms meanwhile, as the dialog's timer does.
class PacedRun {
 public:
  void Attach(dl::DownloadChain* chain, WatchingUi* ui) { chain_ = chain, ui_ = ui; }
  void Begin() {
    t0_ = Clock::now();
    watching_ = true;
  }
  int32_t Run(const std::function<int32_t()>& call) {
    std::atomic<bool> done{false};
    int32_t result = 0;
    std::thread worker([&] {
      result = call();
      done = true;
    });
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!watching_ || Clock::now() < next_) continue;
      next_ = Clock::now() + kPoll;
      int32_t received = 0, toDo = 0;
      zt::QueryBytesReceivedToDo(&received, &toDo);
      chain_->UpdateProgress();
      looks.push_back({Since(t0_), came_ + static_cast<uint32_t>(received), ui_->status});
    }
    worker.join();
    // What the call brought in all.
    int32_t received = 0, toDo = 0;
    zt::QueryBytesReceivedToDo(&received, &toDo);
    if (watching_) {
      came_ += static_cast<uint32_t>(received);
      end = Since(t0_);
    }
    return result;
  }

  std::vector<Look> looks;
  double end = 0;  // when the last call of the transfer returned
  uint64_t came() const { return came_; }

 private:
  dl::DownloadChain* chain_ = nullptr;
  WatchingUi* ui_ = nullptr;
  Clock::time_point t0_, next_;
  bool watching_ = false;
  uint64_t came_ = 0;
};

int32_t WatchingUi::RunCall(const std::function<int32_t()>& call) { return run_.Run(call); }

// Each job on a thread of its own, its completion after it on this thread.
class ThreadJobRunner : public dl::JobRunner {
 public:
  explicit ThreadJobRunner(PacedRun& run) : run_(run) {}
  void Start(dl::DownloadJob, std::function<int32_t()> body, std::function<void(int32_t)> done) override {
    running_ = true;
    const int32_t result = run_.Run(body);
    running_ = false;
    done(result);
  }
  bool Running() const override { return running_; }
  void Terminate() override {}

 private:
  PacedRun& run_;
  bool running_ = false;
};

}  // namespace

int main() {
  if (!std::getenv("TAVIK_SIMULATOR")) setenv("TAVIK_SIMULATOR", TAVIK_SIMULATOR_PATH, 1);
  dl::SetDecoderWaitMilliseconds(0);
  const bool small = std::getenv("KESTRUM_BENCH_SMALL") != nullptr;
  const uint32_t rate = small ? 460800 : 115200;
  zt::SetLibraryPath(ks::AppRelativePath("../bin/libs/libZelvo_Tavik.so"));
  if (!ks::RecreateWorkFolder()) return 1;
  const std::string card = ks::PrivateTempFolder() + "timeleftbenchcard";
  fs::remove_all(card);
  ts::MakeCard(card, ts::Profile("events"));

  tavikSim::SimProcess sim;
  const std::string dev = sim.Start({"--store", card, "--rate", std::to_string(rate), "--pace"});
  if (zt::SetPortDevice(5, dev) != 0 || zt::InitDLL(ks::WorkFolder()) != 0) return 1;
  char id[15000] = {};
  if (zt::InitCommunication(5, rate, 0, id) != 0 || zt::Connect(5, rate, id) != 0) {
    std::fprintf(stderr, "no connection to the simulator\n");
    return 1;
  }

  dl::DownloadSession session;
  PacedRun run;
  WatchingUi ui(run);
  dl::DecoderState state;
  ThreadJobRunner runner(run);
  dl::DownloadChain chain(session, ui, state, runner);
  run.Attach(&chain, &ui);
  chain.SetLineRate(rate);
  // The store lists, as the dialog reads them on connecting.
  for (dl::StoreKind kind : {dl::kStoreScreens, dl::kStoreData}) {
    std::string& file = kind == dl::kStoreScreens ? session.StoreListScreenFile : session.StoreListDataFile;
    file = dl::NewResultFileName(kind == dl::kStoreScreens ? "StoreListScreen" : "StoreListData", "dat");
    uint32_t found = 0;
    if (zt::QueryStoreList(kind, 0, 0, &found, ks::WorkFolder(), file) != 0) return 1;
    dl::QueryStoreList(kind, chain.context());
  }
  session.SelectedMeasurement = -1;
  for (size_t i = 0; i < session.Measurements.size(); ++i)
    if (session.Measurements[i].StoreId == 1) session.SelectedMeasurement = static_cast<int32_t>(i);
  if (session.SelectedMeasurement < 0) return 1;
  chain.MakeResultFileNames();
  chain.QueryDeviceAndPixelInfo();  // device, pixels, overview, event list
  session.WindowStart = session.MeasurementStart;
  session.WindowEnd = session.MeasurementEnd;
  run.Begin();
  chain.Download();  // trend, events, setup, screens, hand-over (none here)
  zt::Disconnect();
  fs::remove_all(card);
  if (ui.failed || ui.closed != 1) {
    std::fprintf(stderr, "the chain did not run to its end\n");
    return 1;
  }

  const double total = run.end;
  const uint64_t bytes = run.came();
  ks::num::PrintC("Events 50 Hz with events, details and both screens at %u baud: %llu bytes in %.1f s\n", rate,
                  static_cast<unsigned long long>(bytes), total);
  if (std::getenv("KESTRUM_BENCH_LOOKS"))
    for (const Look& l : run.looks)
      ks::num::PrintC("%6.1f s %8llu B  %s\n", l.at, static_cast<unsigned long long>(l.came), l.text.c_str());
  ks::num::PrintC("%-12s %10s %10s %10s %8s\n", "came", "at", "said left", "real left", "said/real");
  double saidAtTenth = 0, realAtTenth = 0;
  for (double part : {0.1, 0.5, 0.9}) {
    const Look* at = nullptr;
    for (const Look& l : run.looks)
      if (static_cast<double>(l.came) >= part * static_cast<double>(bytes) && SaidSeconds(l.text) >= 0) {
        at = &l;
        break;
      }
    if (!at) {
      ks::num::PrintC("%-12s no look told a time left\n", part == 0.1 ? "a tenth" : part == 0.5 ? "half" : "9 tenths");
      continue;
    }
    const double said = SaidSeconds(at->text), real = total - at->at;
    ks::num::PrintC("%-12s %8.1f s %8.0f s %8.1f s %8.2f   %s\n",
                    part == 0.1   ? "a tenth"
                    : part == 0.5 ? "half"
                                  : "9 tenths",
                    at->at, said, real, real > 0 ? said / real : 0.0, at->text.c_str());
    if (part == 0.1) saidAtTenth = said, realAtTenth = real;
  }
  ks::num::PrintC("time left: %.1f s, baseline %.1f s, ratio %.3f\n", saidAtTenth, realAtTenth,
                  realAtTenth > 0 ? saidAtTenth / realAtTenth : 0.0);
  return 0;
}
