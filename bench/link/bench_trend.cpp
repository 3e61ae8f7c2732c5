// Overview and trend queries over a generated store, beside a plain copy of
// the same store files (read and write) measured in the same run.
// Store size: 200 MB of trend files, 8 MB with KESTRUM_BENCH_SMALL=1.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/platform/numtext.h"
#include "lib/link/results/trend_writer.h"

namespace fs = std::filesystem;

namespace {

// Builds a synthetic logger store, times a plain copy of its bulk files, then times the pixel,
// overview and trend queries over the same store. MakeStore returns the paths of the trend files
// and the overview file; that list feeds both the copy and the byte count behind the two rates.
// The queries share one session and one set of progress counters, and the pixel query has to run
// first because the trend query takes its record count.
constexpr uint32_t kRows = 100;  // parameter rows, four channels each
// 100 rows of 4 channels at 8 bytes make 3200 bytes a record, so a trend file of 301 records is
// 963200 bytes after its 4-byte head.
constexpr uint32_t kRecordBytes = kRows * 4 * 8;
constexpr uint32_t kRecordsPerFile = 301;

void Put(const fs::path& p, const std::vector<uint8_t>& bytes) {
  fs::create_directories(p.parent_path());
  std::FILE* f = std::fopen(p.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Stores the bytes of v at off in the machine's own byte order, growing b with zeros when it is
// too short and never shrinking it. The copy by memcpy allows offsets that are not aligned for T.
template <typename T>
void At(std::vector<uint8_t>& b, size_t off, T v) {
  if (b.size() < off + sizeof v) b.resize(off + sizeof v);
  std::memcpy(b.data() + off, &v, sizeof v);
}

// One logger store with `files` trend files and an overview of `pixels`.
std::vector<fs::path> MakeStore(const fs::path& root, uint32_t files, uint32_t pixels) {
  fs::path dat = root / "DAT00001";
  std::vector<uint8_t> setup(4 + 6416, 0);
  At<uint32_t>(setup, 0, 16);
  At<uint32_t>(setup, 184 + 424, 15);  // logger mode
  At<uint16_t>(setup, 196 + 424, kRows);
  At<uint32_t>(setup, 472 + 424, 5);  // 1 s interval
  for (uint32_t r = 0; r < kRows; ++r) setup[5684 + 424 + r] = 0x0F;
  Put(dat / "SETUP.BIN", setup);

  std::vector<uint8_t> adm;
  At<uint32_t>(adm, 0, 16);
  At<uint32_t>(adm, 4, 21);
  At<uint32_t>(adm, 8, 9704 + 136);
  for (uint32_t r = 0; r < kRows; ++r)
    for (uint32_t c = 0; c < 4; ++c) {
      size_t e = 12 + 52 + (r * 4 + c) * 16;
      At<uint32_t>(adm, e, r);
      At<float>(adm, e + 8, 1.0f);
    }
  // The last entry starts at 6448 and its float ends at 6460, so this pads the block with zeros to
  // 9852 bytes: the 12 in front plus the 9840 stored at offset 8.
  adm.resize(12 + 9704 + 136, 0);
  Put(dat / "MEAS.ADM", adm);

  std::vector<fs::path> data;
  std::vector<uint8_t> idx;
  At<uint32_t>(idx, 0, 16);
  std::vector<uint8_t> trd(4 + size_t{kRecordsPerFile} * kRecordBytes);
  // Starts at 4 to leave the head alone. The one buffer is written to every trend file, so the
  // files differ only in name and in their index entries.
  for (size_t i = 4; i < trd.size(); ++i) trd[i] = static_cast<uint8_t>(i * 7);
  At<uint32_t>(trd, 0, 16);
  for (uint32_t f = 0; f < files; ++f) {
    size_t e = 4 + f * 20;
    At<uint16_t>(idx, e, static_cast<uint16_t>(f));
    At<uint16_t>(idx, e + 2, kRecordsPerFile);
    At<uint32_t>(idx, e + 4, 1000 + f * kRecordsPerFile);
    // The last number is inclusive, and the ranges follow on without a gap: file 0 covers 1000 to
    // 1300, file 1 covers 1301 to 1601.
    At<uint32_t>(idx, e + 12, 1000 + f * kRecordsPerFile + kRecordsPerFile - 1);
    char name[16];
    std::snprintf(name, sizeof name, "TRD%05u.DAT", f);
    Put(dat / "TREND" / name, trd);
    data.push_back(dat / "TREND" / name);
  }
  // One more entry, with 0xFFFF where the others have their file number, closes the index; the
  // resize fills the rest of its 20 bytes with zeros. With 9 files it starts at 184 and the index
  // is 204 bytes long.
  At<uint16_t>(idx, 4 + files * 20, 0xFFFF);
  idx.resize(4 + (files + 1) * 20, 0);
  Put(dat / "TREND" / "TRD.IDX", idx);
  std::vector<uint8_t> ovr(4 + size_t{pixels} * kRecordBytes, 0x5A);
  At<uint32_t>(ovr, 0, 16);
  Put(dat / "TREND" / "TRD.OVR", ovr);
  data.push_back(dat / "TREND" / "TRD.OVR");
  return data;
}

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// cp-like: read each file and write it to a new one.
void CopyAll(const std::vector<fs::path>& files, const fs::path& to) {
  fs::create_directories(to);
  std::vector<char> buf(1 << 16);
  for (const fs::path& p : files) {
    std::FILE* in = std::fopen(p.c_str(), "rb");
    std::FILE* out = std::fopen((to / p.filename()).c_str(), "wb");
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), in)) > 0) std::fwrite(buf.data(), 1, n, out);
    std::fclose(in);
    std::fclose(out);
  }
}

}  // namespace

int main() {
  const bool small = std::getenv("KESTRUM_BENCH_SMALL") != nullptr;
  const uint64_t target = small ? (8ull << 20) : (200ull << 20);
  // The division rounds down and the 1 lifts the total over the target: 8388608 / 963200 gives 8,
  // so 9 files; the full size gives 218.
  const uint32_t files = static_cast<uint32_t>(target / (uint64_t{kRecordsPerFile} * kRecordBytes)) + 1;
  const uint32_t pixels = files * 10;
  // The process id keeps runs that overlap in separate folders.
  fs::path base = fs::temp_directory_path() / ("bench_trend_" + std::to_string(::getpid()));
  fs::remove_all(base);
  fs::path root = base / "ZELVO" / "DATA";
  std::vector<fs::path> data = MakeStore(root, files, pixels);
  uint64_t bytes = 0;
  for (const fs::path& p : data) bytes += fs::file_size(p);

  auto t0 = std::chrono::steady_clock::now();
  CopyAll(data, base / "copy");
  const double copyS = Seconds(t0);

  zelvo::TrendSession session;
  zelvo::ProgressCounters progress;
  int32_t ov = 0, tr = 0, third = 0;
  t0 = std::chrono::steady_clock::now();
  // Fills tr, the record count passed to WriteTrendFile below, so it cannot be moved after it.
  int rc = zelvo::QueryPixelInfo(root.string(), 1, &session, &progress, &ov, &tr, &third);
  std::FILE* o = std::fopen((base / "overview.bin").c_str(), "wb");
  // The codes are joined with |=, so a failure in one step survives a later success and a single
  // test after the clock stops is enough.
  rc |= zelvo::WriteOverviewFile(o, root.string(), 1, &session, &progress);
  std::fclose(o);
  std::FILE* t = std::fopen((base / "trend.bin").c_str(), "wb");
  rc |= zelvo::WriteTrendFile(t, root.string(), 1, 1000000, static_cast<uint32_t>(tr), &session, &progress);
  std::fclose(t);
  const double queryS = Seconds(t0);
  if (rc != 0) {
    std::fprintf(stderr, "query failed: %d\n", rc);
    return 1;
  }
  const double mb = static_cast<double>(bytes) / 1e6;
  // Both rates divide the same megabytes, so the ratio is copyS / queryS: a copy of 0.1 s beside
  // queries of 0.2 s gives 0.5.
  const double q = mb / queryS, c = mb / copyS;
  ks::num::PrintC("store %.1f MB (%u trend files, %d pixels, %d records); queries %.3f s, copy %.3f s\n", mb, files, ov,
                  tr, queryS, copyS);
  ks::num::PrintC("trend: %.1f MB/s, baseline %.1f MB/s, ratio %.3f\n", q, c, q / c);
  fs::remove_all(base);
  return 0;
}
