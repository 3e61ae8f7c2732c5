// Trend decoding of a large store: one day at one second with 100
// parameter-channels (KESTRUM_BENCH_SMALL=1: one hour), queried once through
// the loaded instrument library, then decoded into a memory container and
// into a database-backed one. Beside them, in the same run: a plain read of
// the same result file (its record rate: the decoded record count over the
// read's seconds), and the same records appended ready-made to a
// database-backed container. Each step is measured KESTRUM_BENCH_RUNS times
// (3 unless told) and printed as its median and range; its minor page faults
// (of the last run) beside it.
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

  // Each step measured KESTRUM_BENCH_RUNS times (3 unless told), in turn.
  const int runs = ks::bench::BenchRuns();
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
  uint64_t blocks = 0, memRecords = 0, dbRecords = 0;
  long readFaults = 0, memFaults = 0, dbFaults = 0, readyFaults = 0;
  std::vector<double> readSecs, memSecs, dbSecs, readySecs, memRates, dbRates, baseRates, readyRates, memRatios,
      dbRatios, memOverDb;
  std::vector<std::vector<uint8_t>> made;
  for (int run = 0; run < runs; ++run) {
    // Baseline: a plain read of the result file, block by block.
    const StepUsage readUsage;
    auto t1 = Clock::now();
    blocks = 0;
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
    readSecs.push_back(Seconds(t1));
    readFaults = readUsage.MinorFaults();

    const Decoded mem = decode(false, run == 0 ? &made : nullptr);
    const Decoded db = decode(true, nullptr);
    memRecords = mem.records;
    dbRecords = db.records;
    memSecs.push_back(mem.seconds);
    dbSecs.push_back(db.seconds);
    memFaults = mem.faults;
    dbFaults = db.faults;

    // The same records, ready-made, appended to a database-backed container.
    {
      const StepUsage usage;
      ks::vector target;
      target.SetOwnerDeviceType('5');
      t1 = Clock::now();
      for (const auto& bytes : made) target.AppendCopy(*reinterpret_cast<const ks::Base*>(bytes.data()));
      target.Flush();
      readySecs.push_back(Seconds(t1));
      readyFaults = usage.MinorFaults();
    }
    const double base = mem.records / readSecs.back();
    baseRates.push_back(base);
    memRates.push_back(mem.records / mem.seconds);
    dbRates.push_back(db.records / db.seconds);
    readyRates.push_back(made.size() / readySecs.back());
    memRatios.push_back(memRates.back() / base);
    dbRatios.push_back(dbRates.back() / base);
    memOverDb.push_back(memRates.back() / dbRates.back());
  }
  std::filesystem::remove_all(card);
  zt::UnloadInstrumentLibrary();

  using ks::bench::SpreadOf;
  using ks::bench::SpreadText;
  auto text = [](const std::vector<double>& v, const char* format) { return SpreadText(SpreadOf(v), format); };
  ks::num::PrintC("trend file: %llu bytes, %llu blocks, library query %.2f s\n",
                  static_cast<unsigned long long>(fileBytes), static_cast<unsigned long long>(blocks), query);
  ks::num::PrintC("plain read: %s s (%s records/s), %ld minor faults\n", text(readSecs, "%.3f").c_str(),
                  text(baseRates, "%.0f").c_str(), readFaults);
  ks::num::PrintC("decode into memory: %llu records in %s s (%s records/s), %ld minor faults\n",
                  static_cast<unsigned long long>(memRecords), text(memSecs, "%.3f").c_str(),
                  text(memRates, "%.0f").c_str(), memFaults);
  ks::num::PrintC("decode into the database: %llu records in %s s (%s records/s), %ld minor faults\n",
                  static_cast<unsigned long long>(dbRecords), text(dbSecs, "%.3f").c_str(),
                  text(dbRates, "%.0f").c_str(), dbFaults);
  ks::num::PrintC("ready-made appends into the database: %zu records in %s s (%s records/s), %ld minor faults\n",
                  made.size(), text(readySecs, "%.3f").c_str(), text(readyRates, "%.0f").c_str(), readyFaults);
  ks::num::PrintC("trend decode into memory: %s of the plain read\n", text(memRatios, "%.3f").c_str());
  ks::num::PrintC("trend decode into the database: %s of the plain read\n", text(dbRatios, "%.3f").c_str());
  ks::num::PrintC("trend decode into memory over into the database: %s\n", text(memOverDb, "%.2f").c_str());
  return 0;
}
