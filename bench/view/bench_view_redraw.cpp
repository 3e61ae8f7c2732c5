// The Voltage and Current page's redraw offscreen on a store in database mode:
// the whole measurement as the window, every channel chart shown. The redraw
// after a new window (a new, cold cache), a second one (warm cache) and one
// after a new window again (a new cache in the blocks the last one gave
// back), each beside two baselines measured in the same run: a min/max pass
// over the same values held in memory (each chart's series folded into its
// pixel columns' minimum and maximum, the least a redraw must do), and one
// plain pass over the container (index entry, record, one value read); with
// the peak memory, the minor page faults and the fresh bytes per record of
// each step, and the threads the cache's copies used. Each step is measured
// KESTRUM_BENCH_RUNS times (3 by default; each cold redraw in memory the
// program has not had before): the median and the range.
//
// KESTRUM_BENCH_RECORDS sets the record count (default 10 million; 300000
// with KESTRUM_BENCH_SMALL=1).
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "app/charts/cache_manager.h"
#include "app/charts/panel_tables.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/large_blocks.h"
#include "app/model/records.h"
#include "app/platform/numtext.h"
#include "app/platform/processors.h"
#include "app/view/tven.h"
#include "bench/bench_support.h"
#include "tests/view/fake_port.h"

namespace {

using ks::bench::ExeFolder;
using ks::bench::Now;
using ks::bench::Spread;
using ks::bench::SpreadOf;
using ks::bench::SpreadText;
using ks::bench::StepUsage;

// Peak resident memory of the process so far, MiB.
double PeakMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) {
      const std::string_view kib = ks::num::TrimBlanks(std::string_view(line).substr(6));
      return ks::num::ParseDouble(kib.substr(0, kib.find(' '))).value_or(0.0) / 1024.0;
    }
  return 0.0;
}

constexpr double kStart = 46000.0;
constexpr double kInterval = 1.0 / 86400.0;

// One interval: the phase voltages and the currents, and now and then a dip.
void AppendInterval(ks::vector& store, uint64_t i) {
  const double t = kStart + static_cast<double>(i) * kInterval;
  auto medida = [&](uint8_t code, uint8_t mask, float v) {
    ks::Medida m;
    m.type = code;
    m.timeStamp = t;
    m.SetChannels(mask, ks::MaskBitCount(mask));
    for (uint32_t s = 0; s < static_cast<uint32_t>(m.channelCount); ++s)
      m.maxValues[s] = m.avgValues[s] = m.minValues[s] = v + static_cast<float>((i + s) % 17);
    store.AppendCopy(m);
  };
  medida(ks::code::RMSVoltPhN, 0x0F, 230.0f);
  medida(ks::code::RMSCurrent, 0xF0, 60.0f);
  if (i % 100000 == 50000) {
    ks::Dip d;
    d.type = ks::code::Dip;
    d.timeStamp = t;
    d.mask = 0x01;
    d.phase = 0;
    d.level = 180.0f;
    d.duration = 0.1 * kInterval;
    store.AppendCopy(d);
  }
}

// The plain pass: every index entry, every record, one value of it; its
// minor page faults into faults.
double PlainPass(const ks::vector& store, double& sink, long& faults) {
  const StepUsage usage;
  const double t0 = Now();
  double sum = 0.0;
  for (int32_t k = 0; k < store.ItemCount(); ++k) {
    const ks::ItemInfo& info = store.InfoAt(k);
    const ks::Base* r = store.ItemAt(k);
    sum += r->timeStamp + info.channelMask;
  }
  sink += sum;
  const double seconds = Now() - t0;
  faults = usage.MinorFaults();
  return seconds;
}

// The values the page draws, held in memory as plain arrays: for each chart
// (a channel of a code) its maximum, average and minimum series, and the
// times of its code's records.
struct HeldValues {
  std::vector<std::vector<double>> times;  // by code
  std::vector<std::vector<float>> series;  // by chart and statistic
  std::vector<size_t> codeOfSeries;        // the times each series takes
};

HeldValues HoldValues(const ks::vector& store) {
  HeldValues h;
  const uint8_t codes[] = {ks::code::RMSVoltPhN, ks::code::RMSCurrent};
  h.times.resize(2);
  for (size_t c = 0; c < 2; ++c) {
    const size_t first = h.series.size();
    for (int32_t k = 0; k < store.ItemCount(); ++k) {
      if (store.InfoAt(k).typeCode != codes[c]) continue;
      const auto* m = static_cast<const ks::Medida*>(store.ItemAt(k));
      if (h.times[c].empty()) {
        for (int s = 0; s < m->channelCount * 3; ++s) {
          h.series.emplace_back();
          h.codeOfSeries.push_back(c);
        }
      }
      h.times[c].push_back(m->timeStamp);
      for (uint32_t s = 0; s < static_cast<uint32_t>(m->channelCount); ++s) {
        h.series[first + 3 * s].push_back(m->maxValues[s]);
        h.series[first + 3 * s + 1].push_back(m->avgValues[s]);
        h.series[first + 3 * s + 2].push_back(m->minValues[s]);
      }
    }
  }
  return h;
}

// The honest baseline: every series folded into the minimum and maximum of
// each of width pixel columns over the span.
double MinMaxPass(const HeldValues& h, double start, double end, int width, double& sink) {
  const double t0 = Now();
  std::vector<float> low(static_cast<size_t>(width)), high(static_cast<size_t>(width));
  const double perColumn = width / (end - start);
  for (size_t s = 0; s < h.series.size(); ++s) {
    std::fill(low.begin(), low.end(), 1e30f);
    std::fill(high.begin(), high.end(), -1e30f);
    const std::vector<double>& times = h.times[h.codeOfSeries[s]];
    const std::vector<float>& values = h.series[s];
    for (size_t k = 0; k < values.size(); ++k) {
      const auto col = std::min(static_cast<size_t>((times[k] - start) * perColumn), low.size() - 1);
      low[col] = std::min(low[col], values[k]);
      high[col] = std::max(high[col], values[k]);
    }
    sink += low[0] + high[low.size() - 1];
  }
  return Now() - t0;
}

int64_t Points(ks::view::TVen& v) {
  int64_t n = 0;
  ks::charts::GraficosPanel* p = v.Panel(ks::charts::kPageVoltsAmps);
  for (ks::charts::TChart* c : p->charts)
    if (c)
      for (int i = 0; i < c->SeriesCount(); ++i) n += c->Series(i)->Count();
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  ks::bench::QuietOffscreen();
  QApplication app(argc, argv);
  if (!ks::bench::BindBuiltDatabase()) return 1;
  uint64_t records = std::getenv("KESTRUM_BENCH_SMALL") ? 300000 : 10000000;
  if (const char* n = std::getenv("KESTRUM_BENCH_RECORDS")) records = std::strtoull(n, nullptr, 10);
  ks::view::TVen::LoadingWaitMs = 0;

  ks::view::testing::FakePort port;
  for (const char* box : {"Canal1", "Canal2", "Canal3", "Canal4", "Canal5", "Canal6", "Canal7", "Canal8"})
    port.checked.insert(box);
  port.checked.insert("ViewLegend");

  auto* v = new ks::view::TVen();
  v->resize(1600, 1000);
  v->measurement().config.Tipo = '5';
  v->measurement().config.recordingInterval = kInterval;
  ks::vector& store = v->measurement().records;
  store.SetOwnerDeviceType('5');
  store.Reserve(static_cast<int32_t>(records));
  double t0 = Now();
  for (uint64_t i = 0; static_cast<uint64_t>(store.ItemCount()) < records; ++i) AppendInterval(store, i);
  ks::num::PrintC("store of %d records (%s mode) built in %.2f s, peak %.0f MiB\n", store.ItemCount(),
                  store.IsDatabaseMode() ? "database" : "memory", Now() - t0, PeakMiB());
  v->LoadView();
  v->show();

  double sink = 0.0;
  long plainFaults = 0;
  double plain = PlainPass(store, sink, plainFaults);

  // The page with every channel chart shown, the whole measurement as window.
  v->Pages()->setCurrentIndex(ks::charts::kPageVoltsAmps);
  ks::charts::GraficosPanel* panel = v->Panel(ks::charts::kPageVoltsAmps);
  for (int k = 0; k < ks::charts::kPanelCharts; ++k) panel->shown[k] = panel->exists[k];
  ks::DateTime first = 0.0, latest = 0.0;
  v->RecordTimes(first, latest);
  v->WindowStart = first;
  v->WindowEnd = latest;
  const double peakBefore = PeakMiB();

  const int runs = ks::bench::BenchRuns();
  std::vector<double> colds, warms, anews, coldBytes, minMaxes;
  long coldFaults = 0, warmFaults = 0, anewFaults = 0;
  double coldKernel = 0.0, coldCpu = 0.0, peakCold = 0.0, peakWarm = 0.0, peakAnew = 0.0;
  int64_t points = 0;
  const HeldValues held = HoldValues(store);
  const int width = panel->charts[0] ? std::max(panel->charts[0]->Width(), 1) : 1600;
  const double perRecord = 4096.0 / static_cast<double>(store.ItemCount());
  for (int run = 0; run < runs; ++run) {
    // Each cold redraw in memory the program has not had before.
    ks::ReleaseKeptBlocks();
    const StepUsage coldUsage;
    t0 = Now();
    v->ApplyTimeWindow();  // a new cache, then the page's redraw
    colds.push_back(Now() - t0);
    coldFaults = coldUsage.MinorFaults();
    coldBytes.push_back(static_cast<double>(coldFaults) * perRecord);
    coldKernel = coldUsage.KernelSeconds(), coldCpu = coldUsage.CpuSeconds();
    peakCold = PeakMiB();
    points = Points(*v);

    const StepUsage warmUsage;
    t0 = Now();
    v->RedrawPageCharts();
    warms.push_back(Now() - t0);
    warmFaults = warmUsage.MinorFaults();
    peakWarm = PeakMiB();

    // A new window once more: the new cache takes the blocks the last one gave back.
    const StepUsage anewUsage;
    t0 = Now();
    v->ApplyTimeWindow();
    anews.push_back(Now() - t0);
    anewFaults = anewUsage.MinorFaults();
    peakAnew = PeakMiB();

    minMaxes.push_back(MinMaxPass(held, first, latest, width, sink));
  }
  const Spread cold = SpreadOf(colds), warm = SpreadOf(warms), anew = SpreadOf(anews), minMax = SpreadOf(minMaxes);

  t0 = Now();
  QImage shot = v->grab().toImage();
  const double render = Now() - t0;

  // The cache's part of the cold redraw: the copies of both trend codes, in
  // one walk, slim as the page takes them and full as the other pages take
  // them, each with the kernel's share of it (the page faults of the copies'
  // fresh memory).
  struct CacheStep {
    double load = 0.0, free = 0.0, system = 0.0;
    long faults = 0;
  };
  auto cacheStep = [&](bool slim) {
    CacheStep step;
    ks::ReleaseKeptBlocks();
    const StepUsage cacheUsage;
    t0 = Now();
    {
      ks::charts::CacheManager cache(first, latest, &store);
      const std::vector<uint8_t> codes = {ks::code::RMSVoltPhN, ks::code::RMSCurrent};
      if (slim)
        cache.LoadTypesSlim(codes);
      else
        cache.LoadTypes(codes);
      for (uint8_t code : codes) sink += static_cast<double>(cache.MedidaRecordsOf(code).size());
      step.load = Now() - t0;
      step.faults = cacheUsage.MinorFaults();
      step.system = cacheUsage.KernelSeconds();
    }
    step.free = Now() - t0 - step.load;
    return step;
  };
  const CacheStep slimStep = cacheStep(true);
  const CacheStep fullStep = cacheStep(false);

  long againFaults = 0;
  const double again = PlainPass(store, sink, againFaults);
  if (again < plain) plain = again, plainFaults = againFaults;
  int shown = 0;
  for (int k = 0; k < ks::charts::kPanelCharts; ++k) shown += panel->shown[k] && panel->charts[k] ? 1 : 0;
  ks::num::PrintC("plain pass (index entry, record, one value): %.3f s, %ld minor faults (%g)\n", plain, plainFaults,
                  sink > 0 ? 1.0 : 0.0);
  std::printf("charts shown: %d, points drawn: %lld\n", shown, static_cast<long long>(points));
  const ks::charts::ParallelCacheCopy copies = ks::charts::ParallelCacheCopy::Current();
  ks::num::PrintC("threads of the cache's copies: the walk and %d helpers (processors usable: %d)\n", copies.helpers,
                  ks::platform::UsableProcessors());
  ks::num::PrintC("min/max pass over the same values in memory (%zu series, %d columns): %s s\n", held.series.size(),
                  width, SpreadText(minMax).c_str());
  ks::num::PrintC(
      "redraw after a new window (cold cache): %s s, ratio %.2f to the min/max pass, %.2f to the plain pass, peak %.0f "
      "MiB (before %.0f MiB), %ld minor faults, fresh bytes per record %s, processor %.3f s (kernel %.3f s)\n",
      SpreadText(cold).c_str(), cold.median / minMax.median, cold.median / plain, peakCold, peakBefore, coldFaults,
      SpreadText(SpreadOf(coldBytes), "%.0f").c_str(), coldCpu, coldKernel);
  ks::num::PrintC(
      "redraw again (warm cache): %s s, ratio %.2f to the min/max pass, %.2f to the plain pass, peak %.0f MiB, %ld "
      "minor faults\n",
      SpreadText(warm).c_str(), warm.median / minMax.median, warm.median / plain, peakWarm, warmFaults);
  ks::num::PrintC(
      "redraw after another new window (blocks reused): %s s, ratio %.2f to the min/max pass, peak %.0f MiB, %ld minor "
      "faults\n",
      SpreadText(anew).c_str(), anew.median / minMax.median, peakAnew, anewFaults);
  ks::num::PrintC("of it the cache's slim copies of the two trend codes: %.3f s, freeing them %.3f s\n", slimStep.load,
                  slimStep.free);
  ks::num::PrintC("  the copies' page faults: %ld, kernel time of all threads %.3f s\n", slimStep.faults,
                  slimStep.system);
  ks::num::PrintC("full copies of the same (other pages): %.3f s, freeing them %.3f s\n", fullStep.load, fullStep.free);
  ks::num::PrintC("  the copies' page faults: %ld, kernel time of all threads %.3f s\n", fullStep.faults,
                  fullStep.system);
  ks::num::PrintC("rendering the page (%dx%d): %.3f s\n", shot.width(), shot.height(), render);
  ks::num::PrintC(
      "view redraw: %.3f s, baseline %.3f s, ratio %.2f (warm %.3f s, ratio %.2f; plain pass %.3f s, cold ratio %.2f; "
      "minor faults %ld cold, %ld warm)\n",
      cold.median, minMax.median, cold.median / minMax.median, warm.median, warm.median / minMax.median, plain,
      cold.median / plain, coldFaults, warmFaults);
  v->UnsavedChanges = false;
  v->close();
  delete v;
  return 0;
}
