// The download dialog's chain for one store over the serial link: the store
// list, the device information, the trend-index counts, the overview, the
// event list, the trend and the setup, through the loaded instrument library
// against the instrument simulator pacing its bytes at 460800 baud. The
// figure is the store-file bytes received per second, beside the line rate
// (46080 bytes per second at 10 bits a byte). About 2 MB of store files
// (KESTRUM_BENCH_SMALL=1: about 200 KB).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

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
constexpr uint32_t kRate = 460800;
constexpr double kLineBytesPerSecond = kRate / 10.0;

using ks::bench::QuietChainUi;

// A logger of one-second records with 25 parameters on four channels.
ts::DataStore Logger(uint32_t records) {
  ts::DataStore s = ts::TrendLogger();
  s.title = "Serial";
  s.records = records;
  s.recordsPerFile = 301;
  return s;
}

uint64_t FolderBytes(const fs::path& folder) {
  uint64_t n = 0;
  for (const auto& f : fs::recursive_directory_iterator(folder))
    if (f.is_regular_file()) n += f.file_size();
  return n;
}

}  // namespace

int main() {
  if (!std::getenv("TAVIK_SIMULATOR")) setenv("TAVIK_SIMULATOR", TAVIK_SIMULATOR_PATH, 1);
  dl::SetDecoderWaitMilliseconds(0);
  const bool small = std::getenv("KESTRUM_BENCH_SMALL") != nullptr;
  zt::SetLibraryPath(ks::AppRelativePath("../bin/libs/libZelvo_Tavik.so"));
  if (!ks::RecreateWorkFolder()) return 1;
  const std::string card = ks::PrivateTempFolder() + "serialbenchcard";
  fs::remove_all(card);
  // Store-file bytes per record of the logger, from a first small card.
  ts::Card c;
  c.stores.push_back(Logger(600));
  ts::MakeCard(card, c);
  const double perRecord = static_cast<double>(FolderBytes(card + "/ZELVO/DATA")) / 600.0;
  const uint64_t target = small ? 200000 : 2000000;
  fs::remove_all(card);
  c.stores[0] = Logger(static_cast<uint32_t>(target / perRecord));
  ts::MakeCard(card, c);
  const uint64_t storeBytes = FolderBytes(card + "/ZELVO/DATA");

  tavikSim::SimProcess sim;
  const std::string dev = sim.Start(
      {"--store", card, "--rate", std::to_string(kRate), "--pace", "--id", "ZELVO RV5 Tavik;V05.10;2024-01-31"});
  if (zt::SetPortDevice(5, dev) != 0 || zt::InitDLL(ks::WorkFolder()) != 0) return 1;
  char id[128] = {};
  if (zt::InitCommunication(5, kRate, 0, id) != 0 || zt::Connect(5, kRate, id) != 0) {
    std::fprintf(stderr, "no connection to the simulator\n");
    return 1;
  }

  dl::DownloadSession session;
  QuietChainUi ui;
  dl::DecoderState state;
  dl::InlineJobRunner runner;
  dl::DownloadChain chain(session, ui, state, runner);
  const auto t0 = Clock::now();
  session.StoreListDataFile = dl::NewResultFileName("StoreListData", "dat");
  uint32_t found = 0;
  if (zt::QueryStoreList(dl::kStoreData, 0, 0, &found, ks::WorkFolder(), session.StoreListDataFile) != 0) return 1;
  dl::QueryStoreList(dl::kStoreData, chain.context());
  if (session.Measurements.empty()) return 1;
  session.SelectedMeasurement = 0;
  chain.MakeResultFileNames();
  chain.QueryDeviceAndPixelInfo();  // device, pixels, overview, event list
  session.WindowStart = session.MeasurementStart;
  session.WindowEnd = session.MeasurementEnd;
  chain.Download();  // trend, setup, hand-over (none here)
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  zt::Disconnect();
  fs::remove_all(card);
  if (ui.failed || ui.closed != 1 || session.SetupBuffer.size() != 6000) {
    std::fprintf(stderr, "the chain did not run to its end\n");
    return 1;
  }
  const std::vector<dl::DownloadJob> expected = {dl::JobOverview, dl::JobEventList, dl::JobTrend, dl::JobDirectSetup};
  if (chain.JobsStarted() != expected) std::fprintf(stderr, "unexpected jobs\n");
  const double rate = storeBytes / seconds;
  ks::num::PrintC("one store of %llu store-file bytes, %d records, lists to setup in %.2f s\n",
                  static_cast<unsigned long long>(storeBytes), session.Measurements[0].TrendRecords, seconds);
  ks::num::PrintC("serial download: %.0f B/s, baseline %.0f B/s, ratio %.3f\n", rate, kLineBytesPerSecond,
                  rate / kLineBytesPerSecond);
  return 0;
}
