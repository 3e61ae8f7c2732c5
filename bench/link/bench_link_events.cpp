// Event list of a store with many events (50 000; 5 000 with
// KESTRUM_BENCH_SMALL=1): the query beside one plain read of its event files.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/platform/numtext.h"
#include "bench/bench_support.h"
#include "lib/link/store/event_files.h"
#include "tests/link/support/event_store_builder.h"

namespace {

using ks::bench::Now;

}  // namespace

// Generates an event store in a temporary folder, then times two things over the same files: plain
// reads of the event files and the event list query writing its result file. Both are averaged
// over the same number of rounds and turned into events per second. The store must be complete,
// index included, before either timing starts, and it is removed only after both.
int main() {
  const uint32_t events = std::getenv("KESTRUM_BENCH_SMALL") ? 5000 : 50000;
  const uint32_t perFile = 1000;
  const uint32_t files = (events + perFile - 1) / perFile;
  std::filesystem::path root = std::filesystem::temp_directory_path() / "bench_link_events";
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);

  testlink::EventStoreBuilder b(root.string(), 1);
  b.Setup(16, 0, 4, 5);
  b.Admin(16, {events}, 0, std::vector<uint8_t>(128, 0));
  std::vector<std::array<uint32_t, 3>> index;
  uint32_t made = 0;
  for (uint32_t f = 0; f < files; ++f) {
    std::vector<testlink::StoredEvent> ev;
    for (uint32_t k = 0; k < perFile && made < events; ++k, ++made) {
      // Every fourth record continues the event before it (same start and type).
      uint32_t id = made - (made % 4 == 3 ? 1 : 0);
      // Records 2 and 3 both get id 2 and so start at 100004, but they end at 100007 and 100008
      // because the end uses made. A file holds 1000 records, a multiple of four, so such a pair
      // is never split between two files.
      uint32_t s = 100000 + id * 2;
      ev.push_back({(id % 7) << 1, s, 0, s + 1 + made % 5, 0, made});
      index.push_back({f, s, 0});
    }
    b.Bin(f, 16, ev);
  }
  b.Index(index);

  // Baseline: one read of every event file and the index.
  const int rounds = 5;
  std::vector<uint8_t> buf(1 << 16);
  // Adds up over all rounds, so the report divides it by rounds to give the size of one pass.
  uint64_t bytes = 0;
  double t0 = Now();
  for (int r = 0; r < rounds; ++r) {
    for (uint32_t f = 0; f < files; ++f) {
      std::FILE* in = std::fopen(b.EventFile(f, "BIN").c_str(), "rb");
      size_t n;
      while ((n = std::fread(buf.data(), 1, buf.size(), in)) > 0) bytes += n;
      std::fclose(in);
    }
  }
  double raw = (Now() - t0) / rounds;

  zelvo::LocalStoreFolder folder(b.dataFolder());
  zelvo::EventQueryContext ctx;
  ctx.store = &folder;
  ctx.storeId = 1;
  ctx.pausePerEvent = false;
  std::string out = (root / "list.bin").string();
  long size = 0;
  t0 = Now();
  for (int r = 0; r < rounds; ++r) {
    std::FILE* f = std::fopen(out.c_str(), "wb");
    if (zelvo::QueryEventList(f, ctx) != zelvo::ZLV_NO_ERROR) {
      std::fprintf(stderr, "event list failed\n");
      return 1;
    }
    // Asked before fclose, after which the stream can no longer be used. Each round truncates the
    // file, so the size printed is that of the last list.
    size = std::ftell(f);
    std::fclose(f);
  }
  double query = (Now() - t0) / rounds;
  std::filesystem::remove_all(root);

  // Both rates share the event count, so their ratio is raw / query: 0.01 s of reading beside a
  // query of 0.04 s gives 0.25.
  double qRate = events / query, rRate = events / raw;
  ks::num::PrintC("events: %u in %u files (%.1f MB read %d times)   result file %ld bytes\n", events, files,
                  bytes / rounds / 1e6, rounds, size);
  ks::num::PrintC("event list: %8.4f s   one read of the files: %8.4f s\n", query, raw);
  ks::num::PrintC("link_events: %.0f events/s, baseline %.0f events/s, ratio %.2f\n", qRate, rRate, qRate / rRate);
  return 0;
}
