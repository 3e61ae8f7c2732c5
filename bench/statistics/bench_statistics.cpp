// Statistics: one refresh (collection, summary, histogram, both extreme
// tables) for the L1 average voltage over a measurement in database mode,
// beside one plain pass over the same container (each index entry's type
// code, and for the voltage records the L1 average through ItemAt, summed).
//
// The measurement: voltage (code 0) and current (code 2) records alternating,
// four channels each. KESTRUM_BENCH_RECORDS sets the record count (default 10
// million; 200000 with KESTRUM_BENCH_SMALL=1).
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/model/kestrum_db_binding.h"
#include "app/model/records.h"
#include "app/pages/statistics/statistics.h"
#include "app/platform/numtext.h"
#include "bench/bench_support.h"

namespace {

using ks::bench::ExeFolder;
using ks::bench::Now;

constexpr double kStart = 45000.0;
constexpr double kSecond = 1.0 / 86400.0;

}  // namespace

int main() {
  const bool small = std::getenv("KESTRUM_BENCH_SMALL") != nullptr;
  uint64_t n = small ? 200000 : 10000000;
  if (const char* e = std::getenv("KESTRUM_BENCH_RECORDS")) n = std::strtoull(e, nullptr, 10);

  if (!ks::bench::BindBuiltDatabase()) return 0;

  auto m = std::make_unique<ks::Measurement>();
  m->records.SetOwnerDeviceType('5');
  m->records.Reserve(static_cast<int32_t>(n));
  ks::RMSVoltPhN voltage('5', 0);
  voltage.mask = 0x0F;
  ks::RMSCurrent current('5', 0);
  current.mask = 0xF0;
  double t0 = Now();
  for (uint64_t i = 0; i < n; ++i) {
    ks::Medida& r = i % 2 == 0 ? static_cast<ks::Medida&>(voltage) : static_cast<ks::Medida&>(current);
    r.timeStamp = kStart + static_cast<double>(i / 2) * kSecond;
    for (size_t s = 0; s < 4; ++s) {
      const float v = 230.0f + static_cast<float>((i * 7919 + s * 104729) % 20011) * 0.001f - 10.0f;
      r.minValues[s] = v - 1.0f;
      r.avgValues[s] = v;
      r.maxValues[s] = v + 1.0f;
    }
    m->records.AppendCopy(r);
  }
  const double fillTime = Now() - t0;
  ks::num::PrintC("filled %llu records in database mode in %.2f s\n", static_cast<unsigned long long>(n), fillTime);

  // Baseline: one plain pass.
  const ks::vector& items = m->records;
  t0 = Now();
  double sum = 0.0;
  int64_t voltages = 0;
  for (int32_t i = 0; i < items.ItemCount(); ++i) {
    if (items.InfoAt(i).typeCode != ks::code::RMSVoltPhN) continue;
    sum += static_cast<const ks::Medida*>(items.ItemAt(i))->avgValues[0];
    ++voltages;
  }
  const double plainTime = Now() - t0;

  // One refresh of the statistics.
  ks::charts::TChart chart;
  ks::statistics::SummaryColumn column;
  const ks::statistics::StatChoice choice{ks::code::RMSVoltPhN, 0, ks::statistics::kSeriesAverage, -1};
  const ks::statistics::StatCaptions captions{"Vrms ph-n", 1, "L1N (V)", 2, "Average"};
  t0 = Now();
  const ks::statistics::StatisticsTables tables =
      ks::statistics::RefreshStatistics(chart, column, *m, choice, captions);
  const double refreshTime = Now() - t0;

  ks::num::PrintC("plain pass: %.3f s (%lld voltage records, L1 average sum %.6g)\n", plainTime,
                  static_cast<long long>(voltages), sum);
  ks::num::PrintC("refresh: %.3f s (mean %s, 5 %% %s, 95 %% %s, %d bars, highest %s, lowest %s)\n", refreshTime,
                  column[6].c_str(), column[8].c_str(), column[9].c_str(),
                  chart.SeriesCount() ? chart.Series(0)->Count() : 0, tables.upper[0][1].c_str(),
                  tables.lower[0][1].c_str());
  ks::num::PrintC("statistics: %.3f s, baseline %.3f s, ratio %.2f\n", refreshTime, plainTime, refreshTime / plainTime);
  return 0;
}
