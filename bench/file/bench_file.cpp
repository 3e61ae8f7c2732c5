// Opening and saving a large measurement file beside a raw read of the same
// file and an fwrite of an equal buffer, measured in the same run.
//
// The file is made by a child process from a measurement in memory mode (its
// save is the memory-mode save rate); the parent then opens it (a measurement
// file opens in database mode) and saves it again. Peak memory is the
// resident high-water mark of the open and save alone.
//
// Two more rates show where the open's time goes: the file's records read
// into reused records and dropped ("reading alone"), and the same records
// stored through the container into the database library without a file
// ("database insert alone", in a child process so that, like the open, it is
// the first use of the library's disk); an open in database mode does both.
//
// KESTRUM_BENCH_SMALL=1: 200 000 trend records and 20 events instead of
// 5 000 000 and 1 000. KESTRUM_BENCH_KEEP=1: keep the generated file and use
// it again on the next run (for profiling the open alone); KESTRUM_BENCH_OPEN_ONLY=1
// skips the save.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/file/hxqo_config.h"
#include "app/file/measurement_file.h"
#include "app/file/record_payload.h"
#include "app/model/container.h"
#include "app/model/event_records.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/medida_classes.h"
#include "app/platform/le_io.h"
#include "app/platform/numtext.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

class QuietDialogs : public ks::file::FileDialogs {
 public:
  Answer Ask(const std::string&, const std::string&) override { return Answer::No; }
  void Notice(const std::string& t) override { std::fprintf(stderr, "%s\n", t.c_str()); }
};

// Resets the resident high-water mark of this process.
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

long PeakMemoryMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
  }
  return -1;
}

bool Flag(const char* name) { return std::getenv(name) != nullptr; }

// Builds the measurement in memory mode and saves it; prints the save rate.
int MakeFile(const std::string& path, long records, long events) {
  QuietDialogs dialogs;
  ks::Measurement m;
  m.records.SetOwnerDeviceType('X');
  m.config.FNom = 50.0f;
  for (long i = 0; i < records; ++i) {
    auto* r = new ks::RMSVoltPhN('5', 0);
    r->timeStamp = 46000.0 + i / 8640.0;
    for (int s = 0; s < 4; ++s) r->avgValues[s] = r->maxValues[s] = r->minValues[s] = 230.0f + s;
    m.records.Append(ks::OwnedRecord(r));
    if (events && i % (records / events) == 0) {
      auto* e = new ks::EventoVessor(5, 750, 300);
      e->timeStamp = r->timeStamp;
      e->sampleCount = 3750;
      e->halfCycleCount = 300;
      m.records.Append(ks::OwnedRecord(e));
    }
  }
  auto t = Clock::now();
  if (!ks::file::SaveMeasurementFile(path, m, dialogs)) return 1;
  const double s = Seconds(t);
  ks::num::PrintC("save   %8.1f MB/s   (memory mode, %d items)\n",
                  static_cast<double>(std::filesystem::file_size(path)) / 1e6 / s, m.records.ItemCount());
  return 0;
}

// Processor time of the whole process (every thread), user and system.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// What the open cannot do faster than: every record of the file read into a
// reused record and dropped (no container). Returns seconds.
double ReadOnly(const std::string& path) {
  ks::io::FileReader reader;
  if (!reader.open(path)) return -1.0;
  ks::io::FileSource in(reader);
  ks::Configuration c;
  const ks::file::FileStart start = ks::file::ReadFileStart(in, c);
  auto t = Clock::now();
  ks::file::ReadConfigBlock(in, c, start.version);
  const ks::file::RecordSection section = ks::file::ReadRecordSection(in);
  ks::file::ReadContext ctx;
  ctx.version = start.version;
  ks::RMSVoltPhN trend('5', 0);
  ks::EventoVessor event(5, 750, 300);
  for (uint32_t i = 0; i < section.count; ++i) {
    const uint8_t code = in.u8();
    ks::file::ReadMeasurementRecord(code == 95 ? static_cast<ks::Base&>(event) : trend, in, ctx);
  }
  return Seconds(t);
}

// The same records stored in the database library through the container,
// one reused record each (what database mode must write). Returns seconds.
double DatabaseOnly(long records, long events) {
  ks::vector v;
  v.SetOwnerDeviceType('5');
  v.Reserve(static_cast<int32_t>(records + events));
  ks::RMSVoltPhN trend('5', 0);
  ks::EventoVessor event(5, 750, 300);
  event.sampleCount = 3750;
  event.halfCycleCount = 300;
  auto t = Clock::now();
  for (long i = 0; i < records; ++i) {
    trend.timeStamp = 46000.0 + i / 8640.0;
    v.AppendCopy(trend);
    if (events && i % (records / events) == 0) {
      event.timeStamp = trend.timeStamp;
      v.AppendCopy(event);
    }
  }
  v.Flush();
  return Seconds(t);
}

// Runs f in a child process, so that it is the first use of the database
// library there, as the open is in the parent; returns what f returned, or
// -1.0.
template <typename F>
double InChild(F f) {
  int fd[2];
  if (pipe(fd) != 0) return -1.0;
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    close(fd[0]);
    const double v = f();
    const bool ok = write(fd[1], &v, sizeof v) == static_cast<ssize_t>(sizeof v);
    _exit(ok ? 0 : 1);
  }
  close(fd[1]);
  double v = -1.0;
  if (child < 0 || read(fd[0], &v, sizeof v) != static_cast<ssize_t>(sizeof v)) v = -1.0;
  close(fd[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  const bool small = Flag("KESTRUM_BENCH_SMALL");
  const long records = small ? 200000 : 5000000;
  const long events = small ? 20 : 1000;
  std::string bin = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().string() + "/bin";
  ks::SetKestrumDbLibraryPath(argc > 1 ? argv[1] : bin + "/libs/libKestrumDB.so");
  std::string dir = std::filesystem::temp_directory_path().string();
  std::string path = dir + (small ? "/bench_file_small.hxqo" : "/bench_file.hxqo");
  std::string copy = dir + "/bench_file_copy.hxqo", raw = dir + "/bench_raw.bin";
  QuietDialogs dialogs;

  if (!Flag("KESTRUM_BENCH_KEEP") || !std::filesystem::exists(path)) {
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
      const int rc = MakeFile(path, records, events);
      std::fflush(stdout);
      _exit(rc);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  }
  const double bytes = static_cast<double>(std::filesystem::file_size(path));
  const double mb = bytes / 1e6;

  // Raw read from the page cache, as `cat file > /dev/null` (a first pass
  // brings the file into the cache).
  std::vector<char> buf(1 << 20);
  double readRate = 0.0;
  for (int pass = 0; pass < 2; ++pass) {
    auto t = Clock::now();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    while (std::fread(buf.data(), 1, buf.size(), f) == buf.size()) {
    }
    std::fclose(f);
    readRate = mb / Seconds(t);
  }

  ::sync();  // each phase starts with no write-back of an earlier one pending
  auto t = Clock::now();
  std::FILE* f = std::fopen(raw.c_str(), "wb");
  for (double left = bytes; left > 0; left -= static_cast<double>(buf.size()))
    std::fwrite(buf.data(), 1, buf.size(), f);
  std::fclose(f);
  const double writeRate = mb / Seconds(t);
  std::filesystem::remove(raw);

  ::sync();
  const double readOnlyRate = mb / ReadOnly(path);
  ::sync();
  const double databaseRate = mb / InChild([&] { return DatabaseOnly(records, events); });
  ::sync();
  ResetPeakMemory();
  ks::Measurement m;
  bool renamed = false;
  t = Clock::now();
  const double cpu0 = CpuSeconds();
  if (!ks::file::OpenMeasurementFile(path, m, dialogs, {}, renamed)) return 1;
  const double openSeconds = Seconds(t);
  const double openCpu = CpuSeconds() - cpu0;
  const double openRate = mb / openSeconds;
  const long openPeak = PeakMemoryMb();
  double saveRate = 0.0;
  if (!Flag("KESTRUM_BENCH_OPEN_ONLY")) {
    ::sync();
    t = Clock::now();
    if (!ks::file::SaveMeasurementFile(copy, m, dialogs)) return 1;
    saveRate = mb / Seconds(t);
  }

  ks::num::PrintC("file: %.0f MB, %d items, opened in %s mode\n", mb, m.records.ItemCount(),
                  m.records.IsDatabaseMode() ? "database" : "memory");
  ks::num::PrintC("open   %8.1f MB/s   raw read  %8.1f MB/s   (ratio %.2f; %.2f s, processor %.2f s)\n", openRate,
                  readRate, openRate / readRate, openSeconds, openCpu);
  ks::num::PrintC("       reading alone %8.1f MB/s, database insert alone %8.1f MB/s (open/insert %.2f)\n",
                  readOnlyRate, databaseRate, openRate / databaseRate);
  ks::num::PrintC("save   %8.1f MB/s   fwrite    %8.1f MB/s   (ratio %.2f)\n", saveRate, writeRate,
                  saveRate / writeRate);
  std::printf("peak memory: open %ld MB, open and save %ld MB\n", openPeak, PeakMemoryMb());
  ks::num::PrintC("file: %.1f MB/s, baseline %.1f MB/s, ratio %.2f\n", openRate, readRate, openRate / readRate);
  if (!Flag("KESTRUM_BENCH_KEEP")) std::filesystem::remove(path);
  std::filesystem::remove(copy);
  return 0;
}
