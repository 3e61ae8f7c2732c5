// Trend decoding of a large store: one day at one second with 100
// parameter-channels (KESTRUM_BENCH_SMALL=1: one hour), queried once through
// the loaded instrument library, then decoded into a memory container and
// into a database-backed one. Beside them, in the same run: a plain read of
// the same result file (its record rate: the decoded record count over the
// read's seconds), and the same records appended ready-made to a
// database-backed container. Each step's minor page faults beside its time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/download/instrument_library.h"
#include "app/download/overview_decoder.h"
#include "app/download/store_list_decoder.h"
#include "app/download/trend_decoder.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/measurement.h"
#include "app/model/records.h"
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
using ks::bench::StepUsage;
using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

ts::DataStore LargeStore(uint32_t records) {
  ts::DataStore s;
  s.title = "Large";
  s.configuration = 4;
  s.interval = 5;  // one second
  s.startSeconds = 300000000;
  const uint32_t ids[25] = {1,  6,  2,  7,  3,  8,   11,  12,  13,  14, 62, 66, 63,
                            67, 70, 71, 89, 87, 157, 158, 219, 220, 90, 91, 92};
  for (uint32_t id : ids) s.parameters.push_back({id, 0, 0x0F, {0.1f, 0.1f, 0.1f, 0.1f}, {0, 0, 0, 0}});
  s.records = records;
  s.recordsPerFile = 301;
  s.pixels = 10;
  s.pixelSeconds = 600;
  return s;
}

}  // namespace

int main() {
  ks::download::SetDecoderWaitMilliseconds(0);
  const bool small = std::getenv("KESTRUM_BENCH_SMALL") != nullptr;
  const uint32_t records = small ? 3600 : 86400;
  ks::SetKestrumDbLibraryPath(ks::AppRelativePath("../bin/libs/libKestrumDB.so"));
  zt::SetLibraryPath(ks::AppRelativePath("../bin/libs/libZelvo_Tavik.so"));
  if (!ks::RecreateWorkFolder()) return 1;
  const std::string card = ks::PrivateTempFolder() + "benchcard";
  std::filesystem::remove_all(card);
  ts::Card c;
  c.stores.push_back(LargeStore(records));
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
  session.TrendFile = dl::NewResultFileName("MeasTrend", "dat");
  auto t0 = Clock::now();
  if (zt::QueryMeasurementTrend(e.StoreId, e.FirstPixelMs, static_cast<uint32_t>(e.TrendRecords), ks::WorkFolder(),
                                session.TrendFile) != 0)
    return 1;
  const double query = Seconds(t0);
  const std::string path = ks::WorkFolder() + session.TrendFile;
  const auto fileBytes = std::filesystem::file_size(path);

  // Baseline: a plain read of the result file, block by block.
  const StepUsage readUsage;
  t0 = Clock::now();
  uint64_t blocks = 0;
  {
    ks::io::FileReader f;
    f.open(path);
    f.skip(2 + 8 + 2 + 4 + 8);
    uint8_t body[8];
    for (uint16_t w = f.u16(); (w >> 5) != 288; w = f.u16()) {
      f.bytes(body, sizeof body);
      ++blocks;
    }
  }
  const double plainRead = Seconds(t0);
  const long readFaults = readUsage.MinorFaults();

  struct Decoded {
    uint64_t records;
    double seconds;
    long faults;
  };
  auto decode = [&](bool database, std::vector<std::vector<uint8_t>>* keep) {
    ks::Measurement view;
    view.config.Topol = e.Topology;
    view.config.appMode = static_cast<int32_t>(e.AppMode);
    if (database) view.records.SetOwnerDeviceType('5');
    std::vector<ks::OwnedRecord> events;
    const StepUsage usage;
    const auto start = Clock::now();
    const dl::TrendDecodeResult r = dl::QueryMeasurementTrend(view.records, view.config, events, ctx);
    const double secs = Seconds(start);
    const long faults = usage.MinorFaults();
    if (keep) {
      for (int32_t i = 0; i < view.records.ItemCount(); ++i) {
        const ks::Base* b = view.records.ItemAt(i);
        const auto* p = reinterpret_cast<const uint8_t*>(b);
        keep->emplace_back(p, p + ks::KindOf(b->type).bytes);
      }
    }
    return Decoded{r.records, secs, faults};
  };
  std::vector<std::vector<uint8_t>> made;
  const auto [memRecords, memSecs, memFaults] = decode(false, &made);
  const auto [dbRecords, dbSecs, dbFaults] = decode(true, nullptr);

  // The same records, ready-made, appended to a database-backed container.
  double readySecs = 0;
  long readyFaults = 0;
  {
    const StepUsage usage;
    ks::vector target;
    target.SetOwnerDeviceType('5');
    t0 = Clock::now();
    for (const auto& bytes : made) target.AppendCopy(*reinterpret_cast<const ks::Base*>(bytes.data()));
    target.Flush();
    readySecs = Seconds(t0);
    readyFaults = usage.MinorFaults();
  }
  std::filesystem::remove_all(card);
  zt::UnloadInstrumentLibrary();

  const double memRate = memRecords / memSecs, dbRate = dbRecords / dbSecs;
  const double baseRate = memRecords / plainRead, readyRate = made.size() / readySecs;
  ks::num::PrintC("trend file: %llu bytes, %llu blocks, library query %.2f s\n",
                  static_cast<unsigned long long>(fileBytes), static_cast<unsigned long long>(blocks), query);
  ks::num::PrintC("plain read: %.3f s (%.0f records/s), %ld minor faults\n", plainRead, baseRate, readFaults);
  ks::num::PrintC("decode into memory: %llu records in %.3f s (%.0f records/s), %ld minor faults\n",
                  static_cast<unsigned long long>(memRecords), memSecs, memRate, memFaults);
  ks::num::PrintC("decode into the database: %llu records in %.3f s (%.0f records/s), %ld minor faults\n",
                  static_cast<unsigned long long>(dbRecords), dbSecs, dbRate, dbFaults);
  ks::num::PrintC(
      "ready-made appends into the database: %zu records in %.3f s (%.0f records/s), decode %.2fx of it, %ld minor "
      "faults\n",
      made.size(), readySecs, readyRate, dbSecs / readySecs, readyFaults);
  ks::num::PrintC("trend decode: %.0f records/s, baseline %.0f records/s, ratio %.2f (into the database %.2f)\n",
                  memRate, baseRate, memRate / baseRate, dbRate / baseRate);
  return 0;
}
