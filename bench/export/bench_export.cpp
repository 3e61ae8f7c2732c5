// The text export of a database-mode measurement (RMSVoltPhN with four
// channels and Frecuencia at each time stamp, every series and the status
// ticked) beside two writes of the same number of bytes to the same folder:
// fwrite alone (the bytes left in the page cache) and a write followed by
// fsync (the bytes on the disk, as the export leaves them); then a second run
// cancelled at half way: how long the stop takes and that no file is left.
// Each timed step starts after a sync, so none pays for the one before, and
// prints its minor page faults beside its time.
//
// KESTRUM_BENCH_RECORDS sets the record count (default 10 million; 200000
// with KESTRUM_BENCH_SMALL=1). The export and its baselines are measured
// KESTRUM_BENCH_RUNS times (3 unless told), in turn: the median and the range.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/export/text_export.h"
#include "app/model/container.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/records.h"
#include "app/platform/numtext.h"
#include "bench/bench_support.h"

namespace {

using ks::bench::ExeFolder;
using ks::bench::Now;
using ks::bench::StepUsage;

using namespace ks;
using namespace ks::exporting;

constexpr double kStart = 45000.0;
constexpr double kSecond = 1.0 / 86400.0;

void Fill(ks::vector& c, uint64_t records) {
  for (uint64_t i = 0; i + 1 < records; i += 2) {
    const double t = kStart + static_cast<double>(i / 2) * kSecond;
    auto* v = new RMSVoltPhN('5', 0);
    v->timeStamp = t;
    v->mask = 0x0F;
    v->SetArrayCounts(4);
    for (size_t s = 0; s < 4; ++s) {
      v->minValues[s] = 229.5f + static_cast<float>(s);
      v->avgValues[s] = 230.125f + static_cast<float>(i % 7);
      v->maxValues[s] = 231.75f;
      v->statusWords[s] = (i % 97) == 0 ? 0x02u : 0u;
    }
    c.Append(OwnedRecord(v));
    auto* f = new Frecuencia();
    f->timeStamp = t;
    f->mask = 0x08;
    f->minValue = 49.98f;
    f->avgValue = 50.0f + static_cast<float>(i % 5) * 0.001f;
    f->maxValue = 50.02f;
    c.Append(OwnedRecord(f));
  }
}

// Runs the job while a second thread polls the progress as the dialog's
// timer does; with cancelAtHalf it asks the stop at half way and returns the
// seconds from the request to the end of the job.
double RunJob(const ExportSnapshot& s, bool cancelAtHalf, int32_t& result, double& stopLatency) {
  TextExportJob job(s, ProgramWriters());
  JobControl control;
  std::atomic<bool> over{false};
  std::atomic<double> stopAt{0.0};
  std::thread poll([&] {
    while (!over) {
      const int64_t total = control.total;
      if (cancelAtHalf && total > 0 && control.done >= total / 2 && !control.stop) {
        stopAt = Now();
        control.stop = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(cancelAtHalf ? 1 : 50));
    }
  });
  const double t0 = Now();
  result = job.Run(control);
  const double t1 = Now();
  over = true;
  poll.join();
  stopLatency = stopAt > 0 ? t1 - stopAt : 0.0;
  return t1 - t0;
}

// Writes bytes to path in blocks of 64 KiB; with synced, fsyncs before the
// close. The seconds taken, 0 when the file cannot be written.
double Fwrite(const std::string& path, uintmax_t bytes, bool synced) {
  std::vector<char> block(1 << 16, 'x');
  ::sync();
  const double t0 = Now();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  bool ok = true;
  for (uintmax_t left = bytes; left > 0 && ok;) {
    const size_t n = left < block.size() ? static_cast<size_t>(left) : block.size();
    ok = std::fwrite(block.data(), 1, n, f) == n;
    left -= n;
  }
  if (synced) ok = std::fflush(f) == 0 && ::fsync(fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  return ok ? Now() - t0 : 0;
}

double Ratio(double a, double b) { return b > 0 ? a / b : 0.0; }

}  // namespace

int main() {
  uint64_t n = std::getenv("KESTRUM_BENCH_SMALL") ? 200000 : 10000000;
  if (const char* e = std::getenv("KESTRUM_BENCH_RECORDS")) n = std::strtoull(e, nullptr, 10);

  if (!ks::bench::BindBuiltDatabase()) return 0;
  ks::vector records;
  records.SetOwnerDeviceType('5');
  double t0 = Now();
  StepUsage fillUsage;
  Fill(records, n);
  ks::num::PrintC("filled %d records in database mode: %.2f s, %ld minor faults\n", records.ItemCount(), Now() - t0,
                  fillUsage.MinorFaults());

  // The floor of the export's reader: one walk of the store, each record
  // read once, on one thread.
  t0 = Now();
  double sum = 0.0;
  records.VisitItems(0, records.ItemCount(), [&sum](int32_t, const Base* r) {
    if (r) sum += r->timeStamp;
    return true;
  });
  ks::num::PrintC("one walk of the store (the reader's floor): %.2f s (%g)\n", Now() - t0, sum > 0 ? 1.0 : 0.0);

  const std::string folder = (std::filesystem::temp_directory_path() / "kestrum_bench_export").string();
  std::filesystem::create_directories(folder);
  ExportSnapshot s;
  s.path = folder + "/export.txt";
  s.selection.Set(Param::VoltagePhN);
  s.selection.Set(Param::Frequency);
  s.options = {true, true, true, true, false};
  s.tipo = '5';
  s.nomFa = 'E';
  for (auto& p : s.panels) p.fill(true);
  s.powerChannelFlags.fill(true);
  s.records = &records;

  int32_t result = 0;
  double latency = 0;
  uintmax_t bytes = 0;
  std::vector<double> exportTimes, fwriteTimes, syncedTimes, ratios, syncedRatios;
  long exportFaults = 0, syncedFaults = 0;
  const int runs = ks::bench::BenchRuns();
  for (int run = 0; run < runs; ++run) {
    std::filesystem::remove(s.path);
    ::sync();
    const StepUsage exportUsage;
    const double exportTime = RunJob(s, false, result, latency);
    exportFaults = exportUsage.MinorFaults();
    const double exportCpu = exportUsage.CpuSeconds(), exportKernel = exportUsage.KernelSeconds();
    bytes = std::filesystem::exists(s.path) ? std::filesystem::file_size(s.path) : 0;
    ks::num::PrintC(
        "export: result %d, %ju bytes, %.2f s, %ld minor faults, processor %.2f s (kernel %.2f s) on %u cores\n",
        result, bytes, exportTime, exportFaults, exportCpu, exportKernel, std::thread::hardware_concurrency());
    std::filesystem::remove(s.path);
    const std::string raw = folder + "/fwrite.bin";
    const StepUsage fwriteUsage;
    const double fwriteTime = Fwrite(raw, bytes, false);
    const long fwriteFaults = fwriteUsage.MinorFaults();
    std::filesystem::remove(raw);
    ks::num::PrintC("fwrite of the same bytes: %.2f s, %ld minor faults\n", fwriteTime, fwriteFaults);
    const StepUsage syncedUsage;
    const double syncedTime = Fwrite(raw, bytes, true);
    syncedFaults = syncedUsage.MinorFaults();
    const double syncedCpu = syncedUsage.CpuSeconds();
    std::filesystem::remove(raw);
    ks::num::PrintC("fwrite and fsync of the same bytes: %.2f s, %ld minor faults, processor %.2f s\n", syncedTime,
                    syncedFaults, syncedCpu);
    exportTimes.push_back(exportTime);
    fwriteTimes.push_back(fwriteTime);
    syncedTimes.push_back(syncedTime);
    ratios.push_back(Ratio(exportTime, fwriteTime));
    syncedRatios.push_back(Ratio(exportTime, syncedTime));
  }
  const ks::bench::Spread exportSpread = ks::bench::SpreadOf(exportTimes);
  const ks::bench::Spread fwriteSpread = ks::bench::SpreadOf(fwriteTimes);
  const ks::bench::Spread syncedSpread = ks::bench::SpreadOf(syncedTimes);
  const ks::bench::Spread ratioSpread = ks::bench::SpreadOf(ratios);
  const ks::bench::Spread syncedRatioSpread = ks::bench::SpreadOf(syncedRatios);
  ks::num::PrintC("export %s s, fwrite %s s, ratio %s\n", ks::bench::SpreadText(exportSpread, "%.2f").c_str(),
                  ks::bench::SpreadText(fwriteSpread, "%.2f").c_str(),
                  ks::bench::SpreadText(ratioSpread, "%.2f").c_str());
  ks::num::PrintC("export %s s, fwrite and fsync %s s, ratio %s\n", ks::bench::SpreadText(exportSpread, "%.2f").c_str(),
                  ks::bench::SpreadText(syncedSpread, "%.2f").c_str(),
                  ks::bench::SpreadText(syncedRatioSpread, "%.2f").c_str());

  ::sync();
  const StepUsage cancelUsage;
  const double cancelled = RunJob(s, true, result, latency);
  bool left = std::filesystem::exists(s.path);
  for (const auto& e : std::filesystem::directory_iterator(folder)) left = true, (void)e;
  ks::num::PrintC("cancelled at half way: result %d after %.2f s, stop answered in %.3f s, %s, %ld minor faults\n",
                  result, cancelled, latency, left ? "a file was left" : "no file left", cancelUsage.MinorFaults());
  std::filesystem::remove_all(folder);
  // The medians of the runs; the ratio is the median of each run's own.
  ks::num::PrintC("export_text: %.2f s, baseline %.2f s, ratio %.2f\n", exportSpread.median, fwriteSpread.median,
                  ratioSpread.median);
  // The export waits for its pages to reach the disk: this is the ratio that counts (at most 1.3).
  ks::num::PrintC("export_text: %.2f s, synced baseline %.2f s, ratio %.2f (minor faults %ld, baseline %ld)\n",
                  exportSpread.median, syncedSpread.median, syncedRatioSpread.median, exportFaults, syncedFaults);
  return 0;
}
