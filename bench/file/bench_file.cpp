// Opening and saving a large measurement file beside a raw read of the same
// file and an fwrite of an equal buffer, measured in the same run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "app/file/measurement_file.h"
#include "app/model/event_records.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/medida_classes.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

class QuietDialogs : public ks::file::FileDialogs {
 public:
  Answer Ask(const std::string&, const std::string&) override { return Answer::No; }
  void Notice(const std::string& t) override { std::fprintf(stderr, "%s\n", t.c_str()); }
};

long PeakRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  const bool small = std::getenv("KESTRUM_BENCH_SMALL") != nullptr;
  const long records = small ? 200000 : 5000000;
  const long events = small ? 20 : 1000;
  std::string bin = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().string() + "/bin";
  ks::SetKestrumDbLibraryPath(argc > 1 ? argv[1] : bin + "/libs/libKestrumDB.so");
  std::string dir = std::filesystem::temp_directory_path().string();
  std::string path = dir + "/bench_file.hxqo", copy = dir + "/bench_file_copy.hxqo", raw = dir + "/bench_raw.bin";
  QuietDialogs dialogs;

  {  // the file to open, written from memory mode
    ks::file::Measurement m;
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
    if (!ks::file::SaveMeasurementFile(path, m, dialogs)) return 1;
  }
  const double bytes = static_cast<double>(std::filesystem::file_size(path));
  const double mb = bytes / 1e6;

  // Raw read from the page cache, as `cat file > /dev/null`.
  std::vector<char> buf(1 << 20);
  auto t = Clock::now();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  while (std::fread(buf.data(), 1, buf.size(), f) == buf.size()) {
  }
  std::fclose(f);
  const double readRate = mb / Seconds(t);

  t = Clock::now();
  f = std::fopen(raw.c_str(), "wb");
  for (double left = bytes; left > 0; left -= static_cast<double>(buf.size())) std::fwrite(buf.data(), 1, buf.size(), f);
  std::fclose(f);
  const double writeRate = mb / Seconds(t);
  std::filesystem::remove(raw);

  ks::file::Measurement m;
  bool renamed = false;
  t = Clock::now();
  if (!ks::file::OpenMeasurementFile(path, m, dialogs, {}, renamed)) return 1;
  const double openRate = mb / Seconds(t);
  t = Clock::now();
  if (!ks::file::SaveMeasurementFile(copy, m, dialogs)) return 1;
  const double saveRate = mb / Seconds(t);

  std::printf("file: %.0f MB, %d items (database mode)\n", mb, m.records.ItemCount());
  std::printf("open   %8.1f MB/s   raw read  %8.1f MB/s\n", openRate, readRate);
  std::printf("save   %8.1f MB/s   fwrite    %8.1f MB/s\n", saveRate, writeRate);
  std::printf("peak memory %ld MB\n", PeakRssMb());
  std::printf("file: %.1f MB/s, baseline %.1f MB/s, ratio %.2f\n", openRate, readRate, openRate / readRate);
  std::filesystem::remove(path);
  std::filesystem::remove(copy);
  return 0;
}
