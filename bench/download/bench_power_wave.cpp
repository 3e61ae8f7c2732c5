// Power-wave decoding of ten minutes at 50 Hz (3000 waveform records, 2.25
// million Waveform records; KESTRUM_BENCH_SMALL=1: one minute), queried once
// through the loaded instrument library, then decoded into a database-backed
// container while a sampler watches the resident memory. Beside it, in the
// same run: a plain read of the same result file (its record rate: the
// decoded record count over the read's seconds).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "app/download/instrument_library.h"
#include "app/download/overview_decoder.h"
#include "app/download/power_wave_decoder.h"
#include "app/download/store_list_decoder.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/measurement.h"
#include "app/model/util_program.h"
#include "app/model/work_folder.h"
#include "app/platform/numtext.h"
#include "bench/bench_support.h"
#include "bench/download/quiet_download_ui.h"
#include "tools/store_maker/store_maker.h"

namespace dl = ks::download;
namespace zt = ks::zelvotavik;
namespace ts = tavik::store;

namespace {

using ks::bench::QuietUi;
using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

// The resident set in bytes.
long ResidentBytes() { return ks::bench::RssKb() * 1024; }

}  // namespace

int main() {
  dl::SetDecoderWaitMilliseconds(0);
  const bool small = std::getenv("KESTRUM_BENCH_SMALL") != nullptr;
  const uint32_t waveRecords = small ? 300 : 3000;
  ks::SetKestrumDbLibraryPath(ks::AppRelativePath("../bin/libs/libKestrumDB.so"));
  zt::SetLibraryPath(ks::AppRelativePath("../bin/libs/libZelvo_Tavik.so"));
  if (!ks::RecreateWorkFolder()) return 1;
  const std::string card = ks::PrivateTempFolder() + "benchpowerwave";
  std::filesystem::remove_all(card);
  ts::Card c;
  c.stores.push_back(ts::PowerWaveStore(1, waveRecords));
  ts::MakeCard(card, c);

  dl::DownloadSession session;
  QuietUi ui;
  dl::DecoderState state;
  dl::DecoderContext ctx{session, ui, state};
  if (zt::InitDLL(ks::WorkFolder()) != 0 || zt::OpenFolder(card + "/ZELVO/DATA/") != 0) return 1;
  session.StoreListDataFile = dl::NewResultFileName("StoreListData", "dat");
  uint32_t found = 0;
  if (zt::QueryStoreList(dl::kStoreData, 0, 0, &found, ks::WorkFolder(), session.StoreListDataFile) != 0) return 1;
  dl::QueryStoreList(dl::kStoreData, ctx);
  session.SelectedMeasurement = 0;
  dl::InfoMedida& e = session.Measurements.at(0);
  zt::QueryTrendPixelInfo(e.StoreId, &e.OverviewPixels, &e.TrendRecords, &e.PixelSeconds);
  session.OverviewFile = dl::NewResultFileName("MeasOver", "dat");
  zt::QueryMeasurementOverview(e.StoreId, ks::WorkFolder(), session.OverviewFile);
  dl::QueryMeasurementOverview(ks::WorkFolder() + session.OverviewFile, ctx);
  // The whole measurement, as the download chain asks for it.
  const int64_t start = static_cast<int64_t>(e.StartMs);
  const int64_t end = start + int64_t{e.TrendRecords} * 1000;
  session.PowerWaveFile = dl::NewResultFileName("PowerWave", "dat");
  auto t0 = Clock::now();
  if (zt::QueryPowerWave(e.StoreId, start, end, ks::WorkFolder(), session.PowerWaveFile) != 0) return 1;
  const double query = Seconds(t0);
  const std::string path = ks::WorkFolder() + session.PowerWaveFile;
  const auto fileBytes = std::filesystem::file_size(path);

  // Baseline: a plain read of the result file in 1 MB pieces.
  t0 = Clock::now();
  {
    std::vector<char> buffer(1 << 20);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 1;
    while (std::fread(buffer.data(), 1, buffer.size(), f) == buffer.size()) {
    }
    std::fclose(f);
  }
  const double plainRead = Seconds(t0);

  ks::Measurement view;
  view.config.Topol = e.Topology;
  view.config.appMode = static_cast<int32_t>(e.AppMode);
  view.config.Tipo = '5';
  view.records.SetOwnerDeviceType('5');
  const long before = ResidentBytes();
  std::atomic<bool> done{false};
  std::atomic<long> peak{before};
  std::thread sampler([&] {
    while (!done) {
      const long r = ResidentBytes();
      if (r > peak) peak = r;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  t0 = Clock::now();
  const int rc = dl::QueryPowerWave(view.records, view.config, ctx);
  view.records.Flush();
  const double decode = Seconds(t0);
  done = true;
  sampler.join();
  const int32_t records = view.records.ItemCount();
  const bool database = view.records.IsDatabaseMode();
  std::filesystem::remove_all(card);
  zt::UnloadInstrumentLibrary();
  if (rc != 0) return 1;

  const double growthMb = static_cast<double>(peak - before) / (1024.0 * 1024.0);
  const double rate = records / decode, baseRate = records / plainRead;
  ks::num::PrintC("power-wave file: %llu bytes, %u waveform records, library query %.2f s\n",
                  static_cast<unsigned long long>(fileBytes), waveRecords, query);
  ks::num::PrintC("plain read: %.3f s (%.0f records/s)\n", plainRead, baseRate);
  ks::num::PrintC("decode into the %s: %d records in %.3f s (%.0f records/s)\n", database ? "database" : "MEMORY",
                  records, decode, rate);
  ks::num::PrintC("resident memory: %.1f MB before, growth %.1f MB at its peak (limit 100 MB): %s\n",
                  static_cast<double>(before) / (1024.0 * 1024.0), growthMb, growthMb < 100.0 ? "within" : "ABOVE");
  ks::num::PrintC("power wave decode: %.0f records/s, baseline %.0f records/s, ratio %.3f\n", rate, baseRate,
                  rate / baseRate);
  return 0;
}
