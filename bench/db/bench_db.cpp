// Database throughput: Medida records inserted and read back in order through
// the library's exports, beside fwrite/fread of the same bytes to the same
// folder; and the time searches over the item index beside a plain scan of
// 16-byte entries in memory. KESTRUM_BENCH_RECORDS sets the record count
// (default 10 million; 200000 with KESTRUM_BENCH_SMALL=1).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/platform/numtext.h"
#include "bench/bench_support.h"
#include "tests/db/db_library.h"

namespace {

using ks::bench::ExeFolder;
using ks::bench::Now;

constexpr size_t kMedidaBytes = 184;

void MakeMedida(uint8_t* rec, uint64_t i) {
  for (size_t k = 0; k < kMedidaBytes; k += 8) {
    const uint64_t v = i * 0x9E3779B97F4A7C15ull + k;
    std::memcpy(rec + k, &v, 8);
  }
  const double t = 40179.0 + static_cast<double>(i) / 86400.0;
  std::memcpy(rec, &t, 8);
  rec[8] = 77;
  rec[9] = 0x0F;
}

struct Plain {
  uint32_t typeCode, vectorIndex;
  double key;
};

}  // namespace

int main() {
  uint64_t n = std::getenv("KESTRUM_BENCH_SMALL") ? 200000 : 10000000;
  if (const char* e = std::getenv("KESTRUM_BENCH_RECORDS")) n = std::strtoull(e, nullptr, 10);
  const double mb = static_cast<double>(n * kMedidaBytes) / 1e6;

  ks::dbtest::DbLibrary db(ks::dbtest::DbLibrary::DefaultPath(ExeFolder() + "/../bin"));
  const int32_t h = db.InitiateDBInstance();
  if (!h) {
    std::fprintf(stderr, "InitiateDBInstance failed\n");
    return 1;
  }

  // The library's own disk lives in the private temporary folder; the raw
  // baseline file goes beside it.
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/Zelvo-" + std::to_string(getuid());
  const std::string raw = folder + "/bench_db_raw-" + std::to_string(getpid()) + ".bin";

  std::vector<uint8_t> rec(kMedidaBytes);
  uint64_t check = 0;

  double t0 = Now();
  for (uint64_t i = 0; i < n; ++i) {
    MakeMedida(rec.data(), i);
    if (db.Insert(h, rec.data()) != static_cast<int32_t>(i)) {
      std::fprintf(stderr, "Insert %llu failed\n", static_cast<unsigned long long>(i));
      return 1;
    }
  }
  db.Flush(h);
  const double dbWrite = Now() - t0;

  t0 = Now();
  for (uint64_t i = 0; i < n; ++i) {
    const auto* p = static_cast<const uint8_t*>(db.GetItem(h, static_cast<int32_t>(i)));
    check += p[kMedidaBytes - 8];
  }
  const double dbRead = Now() - t0;

  // Raw baseline: the same records built the same way, written and read with stdio.
  t0 = Now();
  FILE* f = std::fopen(raw.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "cannot create %s\n", raw.c_str());
    return 1;
  }
  for (uint64_t i = 0; i < n; ++i) {
    MakeMedida(rec.data(), i);
    std::fwrite(rec.data(), 1, kMedidaBytes, f);
  }
  std::fflush(f);
  std::fclose(f);
  const double rawWrite = Now() - t0;

  t0 = Now();
  f = std::fopen(raw.c_str(), "rb");
  for (uint64_t i = 0; i < n; ++i) {
    if (std::fread(rec.data(), 1, kMedidaBytes, f) != kMedidaBytes) break;
    check += rec[kMedidaBytes - 8];
  }
  std::fclose(f);
  const double rawRead = Now() - t0;
  std::remove(raw.c_str());

  // Time searches that find nothing walk the whole index.
  t0 = Now();
  const int32_t first = db.IndexOfFirst(h, 1e9);
  const int32_t last = db.IndexOfLast(h, 1.0);
  const double dbScan = Now() - t0;

  std::vector<Plain> plain(n);
  for (uint64_t i = 0; i < n; ++i)
    plain[i] = {77, static_cast<uint32_t>(i), 40179.0 + static_cast<double>(i) / 86400.0};
  t0 = Now();
  int64_t pf = -1, pl = -1;
  for (uint64_t i = 0; i < n && pf < 0; ++i)
    if (plain[i].key >= 1e9) pf = static_cast<int64_t>(i);
  for (uint64_t i = n; i-- > 0 && pl < 0;)
    if (plain[i].key <= 1.0) pl = static_cast<int64_t>(i);
  const double plainScan = Now() - t0;
  check += static_cast<uint64_t>(first + last + pf + pl);

  db.Clear(h);

  const double dbRate = 2 * mb / (dbWrite + dbRead), rawRate = 2 * mb / (rawWrite + rawRead);
  ks::num::PrintC("records: %llu Medida (%.1f MB)   [check %llu]\n", static_cast<unsigned long long>(n), mb,
                  static_cast<unsigned long long>(check % 1000));
  ks::num::PrintC(
      "Insert+Flush:  %8.3f s  %12.0f records/s  %8.1f MB/s   fwrite: %8.3f s  %12.0f records/s  %8.1f MB/s\n", dbWrite,
      n / dbWrite, mb / dbWrite, rawWrite, n / rawWrite, mb / rawWrite);
  ks::num::PrintC(
      "GetItem:       %8.3f s  %12.0f records/s  %8.1f MB/s   fread:  %8.3f s  %12.0f records/s  %8.1f MB/s\n", dbRead,
      n / dbRead, mb / dbRead, rawRead, n / rawRead, mb / rawRead);
  ks::num::PrintC(
      "IndexOfFirst+IndexOfLast, full scans: %8.3f s (%.0f Mentries/s)   plain 16-byte scan: %8.3f s (%.0f "
      "Mentries/s)\n",
      dbScan, 2e-6 * n / dbScan, plainScan, 2e-6 * n / plainScan);
  ks::num::PrintC("db: %.1f MB/s, baseline %.1f MB/s, ratio %.2f\n", dbRate, rawRate, dbRate / rawRate);
  return 0;
}
