// Measurement container: appends in memory mode and database mode, one record
// a call (Append) and in batches (AppendCopies), beside the library's raw
// Insert and a std::vector push of the same records; late event
// records beside the same events appended in order; ReaggregatePower beside a
// plain float sum over the same values.
//
// KESTRUM_BENCH_RECORDS sets the append count (default 10 million; 200000
// with KESTRUM_BENCH_SMALL=1); late events are 100000 (20000 small), the
// re-aggregation input 1 million (100000 small). Each append is measured
// KESTRUM_BENCH_RUNS times (3 by default): the median and the range.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/model/container.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/qorv_auxiliares.h"
#include "app/model/records.h"
#include "app/platform/numtext.h"
#include "bench/bench_support.h"

namespace {

using ks::bench::ExeFolder;
using ks::bench::Now;
using ks::bench::Spread;
using ks::bench::SpreadOf;
using ks::bench::SpreadText;

constexpr double kStart = 45000.0;
constexpr double kSecond = 1.0 / 86400.0;

ks::UnbalanceVn MakeTrend(uint64_t i) {
  ks::UnbalanceVn r;
  r.timeStamp = kStart + static_cast<double>(i) * kSecond;
  r.mask = 0x08;
  r.avgValue = static_cast<float>(i % 1000);
  return r;
}

ks::OwnedRecord NewTrend(uint64_t i) { return ks::OwnedRecord(new ks::UnbalanceVn(MakeTrend(i))); }

ks::OwnedRecord NewDip(double time) {
  auto* d = new ks::Dip();
  d->timeStamp = time;
  d->mask = 0x01;
  return ks::OwnedRecord(d);
}

double AppendTrends(char owner, uint64_t n) {
  ks::vector c;
  c.SetOwnerDeviceType(owner);
  const double t0 = Now();
  for (uint64_t i = 0; i < n; ++i) c.Append(NewTrend(i));
  const double dt = Now() - t0;
  if (c.ItemCount() != static_cast<int32_t>(n)) std::fprintf(stderr, "count mismatch\n");
  return dt;
}

// The same records handed over by value in batches of kBatch, as a decoder
// hands over what it read: its records filled where they are, one
// AppendCopies call per batch, the count told first (Reserve) as the trend
// download tells it.
constexpr size_t kBatch = 1024;

double AppendTrendBatches(char owner, uint64_t n) {
  ks::vector c;
  c.SetOwnerDeviceType(owner);
  std::vector<ks::UnbalanceVn> batch(kBatch, MakeTrend(0));
  std::vector<const ks::Base*> records(kBatch);
  for (size_t k = 0; k < kBatch; ++k) records[k] = &batch[k];
  const double t0 = Now();
  c.Reserve(static_cast<int32_t>(n));
  for (uint64_t i = 0; i < n; i += kBatch) {
    const size_t m = static_cast<size_t>(std::min<uint64_t>(kBatch, n - i));
    for (size_t k = 0; k < m; ++k) {
      // What MakeTrend(i + k) gives: its other fields are those of every record.
      batch[k].timeStamp = kStart + static_cast<double>(i + k) * kSecond;
      batch[k].avgValue = static_cast<float>((i + k) % 1000);
    }
    c.AppendCopies(records.data(), m);
  }
  const double dt = Now() - t0;
  if (c.ItemCount() != static_cast<int32_t>(n)) std::fprintf(stderr, "count mismatch\n");
  return dt;
}

// trends trend records one second apart, then events dip records: late
// (random times inside the trend span, after the trends) or merged in order.
double LateEvents(char owner, uint64_t trends, uint64_t events, bool late) {
  std::mt19937_64 rng(7);
  std::vector<double> times(events);
  for (double& t : times) {
    t = kStart + static_cast<double>(rng() % (trends * 1000)) / 1000.0 * kSecond;
  }
  ks::vector c;
  c.SetOwnerDeviceType(owner);
  double t0;
  if (late) {
    for (uint64_t i = 0; i < trends; ++i) c.Append(NewTrend(i));
    t0 = Now();
    for (double t : times) c.Append(NewDip(t));
  } else {
    std::sort(times.begin(), times.end());
    t0 = Now();
    size_t e = 0;
    for (uint64_t i = 0; i < trends; ++i) {
      const double ti = kStart + static_cast<double>(i) * kSecond;
      while (e < times.size() && times[e] < ti) c.Append(NewDip(times[e++]));
      c.Append(NewTrend(i));
    }
    while (e < times.size()) c.Append(NewDip(times[e++]));
  }
  (void)c.FirstIndexFrom(kStart);  // the late events are in place after the first read
  return Now() - t0;
}

}  // namespace

int main() {
  uint64_t n = std::getenv("KESTRUM_BENCH_SMALL") ? 200000 : 10000000;
  if (const char* e = std::getenv("KESTRUM_BENCH_RECORDS")) n = std::strtoull(e, nullptr, 10);
  const bool small = std::getenv("KESTRUM_BENCH_SMALL") != nullptr;
  const uint64_t lateCount = small ? 20000 : 100000;
  const uint64_t reaggCount = small ? 100000 : 1000000;

  ks::SetKestrumDbLibraryPath(ExeFolder() + "/../bin/libs/libKestrumDB.so");
  std::string why;
  const ks::KestrumDbApi* db = ks::KestrumDb(&why);
  if (!db) {
    std::printf("cannot bind the database library: %s\n", why.c_str());
    return 0;
  }

  // Baselines: std::vector push, raw library Insert; each step as often as
  // the runs ask, in turn, so that what else the machine does meets each alike.
  const double rate = static_cast<double>(n);
  std::vector<double> pushRates, rawRates, memRates, dbRates, ratios, memBatchRates, dbBatchRates, batchRatios;
  for (int run = 0; run < ks::bench::BenchRuns(); ++run) {
    double t0 = Now();
    {
      std::vector<ks::UnbalanceVn> v;
      for (uint64_t i = 0; i < n; ++i) v.push_back(MakeTrend(i));
      if (v.size() != n) return 1;
    }
    pushRates.push_back(rate / (Now() - t0));

    // An instance of its own each run: Clear ends an instance, and inserts
    // into an ended one do nothing.
    const int32_t h = db->InitiateDBInstance();
    t0 = Now();
    for (uint64_t i = 0; i < n; ++i) {
      const ks::UnbalanceVn r = MakeTrend(i);
      db->Insert(h, &r);
    }
    const double rawTime = Now() - t0;
    if (db->GetSize(h) != static_cast<int32_t>(n)) std::fprintf(stderr, "raw insert count mismatch\n");
    rawRates.push_back(rate / rawTime);
    db->Clear(h);

    memRates.push_back(rate / AppendTrends('4', n));
    const double dbTime = AppendTrends('5', n);
    dbRates.push_back(rate / dbTime);
    ratios.push_back(rawTime / dbTime);
    memBatchRates.push_back(rate / AppendTrendBatches('4', n));
    const double dbBatchTime = AppendTrendBatches('5', n);
    dbBatchRates.push_back(rate / dbBatchTime);
    batchRatios.push_back(rawTime / dbBatchTime);
  }
  const Spread raw = SpreadOf(rawRates), inDb = SpreadOf(dbRates), ratio = SpreadOf(ratios);
  const Spread batchInDb = SpreadOf(dbBatchRates), batchRatio = SpreadOf(batchRatios);
  ks::num::PrintC("append %llu records (records/s):\n", static_cast<unsigned long long>(n));
  ks::num::PrintC("  std::vector push %s\n", SpreadText(SpreadOf(pushRates), "%.3g").c_str());
  ks::num::PrintC("  raw Insert %s\n", SpreadText(raw, "%.3g").c_str());
  ks::num::PrintC("  memory mode %s\n", SpreadText(SpreadOf(memRates), "%.3g").c_str());
  ks::num::PrintC("  database mode %s\n", SpreadText(inDb, "%.3g").c_str());
  ks::num::PrintC("  database mode / raw Insert %s\n", SpreadText(ratio, "%.2f").c_str());
  ks::num::PrintC("  memory mode, batches of %zu (AppendCopies) %s\n", kBatch,
                  SpreadText(SpreadOf(memBatchRates), "%.3g").c_str());
  ks::num::PrintC("  database mode, batches of %zu (AppendCopies) %s\n", kBatch, SpreadText(batchInDb, "%.3g").c_str());
  ks::num::PrintC("  database mode batches / raw Insert %s\n", SpreadText(batchRatio, "%.2f").c_str());

  for (char owner : {'4', '5'}) {
    const double lateTime = LateEvents(owner, lateCount, lateCount, true);
    const double orderTime = LateEvents(owner, lateCount, lateCount, false);
    ks::num::PrintC(
        "%s mode, %llu events among %llu trend records: late %.3f s, in order %.3f s "
        "(in-order time includes the trend appends)\n",
        owner == '5' ? "database" : "memory", static_cast<unsigned long long>(lateCount),
        static_cast<unsigned long long>(lateCount), lateTime, orderTime);
  }

  // ReaggregatePower over records of one second, a window of 11.5 days
  // (30 s intervals), beside a float sum of the same averages.
  std::vector<ks::Medida> trend(reaggCount);
  std::vector<ks::Medida*> input(reaggCount);
  for (uint64_t i = 0; i < reaggCount; ++i) {
    ks::Medida& m = trend[i];
    m.type = 119;
    m.mask = 0x0F;
    m.timeStamp = kStart + static_cast<double>(i) * kSecond;
    for (size_t s = 0; s < 4; ++s) {
      m.maxValues[s] = static_cast<float>(i % 97) + 1.0f;
      m.avgValues[s] = static_cast<float>(i % 89);
      m.minValues[s] = static_cast<float>(i % 83) - 1.0f;
    }
    input[i] = &m;
  }
  const double end = kStart + static_cast<double>(reaggCount) * kSecond;
  double t0 = Now();
  auto out = ks::ReaggregatePower(input, kStart, end, 119, 2, 0.0, ks::ExponentRow{}, '5', 0);
  const double reaggTime = Now() - t0;
  t0 = Now();
  double sum = 0.0;
  for (const ks::Medida* m : input) sum += m->avgValues[2];
  const double sumTime = Now() - t0;
  ks::num::PrintC("ReaggregatePower over %llu records: %.4f s (%zu intervals); float sum %.4f s (sum %g)\n",
                  static_cast<unsigned long long>(reaggCount), reaggTime, out.size(), sumTime, sum);

  // The program's bulk appends (a trend download) go in batches.
  ks::num::PrintC("container: %.3g records/s, baseline %.3g records/s, ratio %.2f (database mode, batches)\n",
                  batchInDb.median, raw.median, batchRatio.median);
  return 0;
}
