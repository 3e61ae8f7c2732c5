// A scroll step of the power-wave Waveform page offscreen on a store in
// database mode: a one-hour measurement (one-second voltage and current
// trends) with a power wave after them; each step moves the window of 751
// waveform records of eight channels, refills the chart and renders the page.
// Beside it, in the same run, reading the same 751 records alone (index
// entry, record, the eight values).
//
// KESTRUM_BENCH_STEPS sets the number of steps (default 200; 40 with
// KESTRUM_BENCH_SMALL=1).
#include <unistd.h>

#include <QApplication>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/charts/panel_tables.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/medida_classes.h"
#include "app/model/records.h"
#include "app/platform/numtext.h"
#include "app/view/event_pages_services.h"
#include "app/view/tven.h"
#include "bench/bench_support.h"
#include "tests/view/fake_port.h"

namespace {

using ks::bench::ExeFolder;
using ks::bench::Now;

constexpr double kStart = 46000.0;
constexpr double kSecond = 1.0 / 86400.0;
constexpr int kWindow = 750;  // samples a cycle at 50 Hz

void AppendTrends(ks::vector& store) {
  for (int i = 0; i < 3600; ++i) {
    for (auto [code, mask, v] : {std::tuple{ks::code::RMSVoltPhN, uint8_t{0x0F}, 230.0f},
                                 std::tuple{ks::code::RMSCurrent, uint8_t{0xF0}, 60.0f}}) {
      ks::Medida m;
      m.type = code;
      m.timeStamp = kStart + i * kSecond;
      m.SetChannels(mask, ks::MaskBitCount(mask));
      for (uint32_t s = 0; s < static_cast<uint32_t>(m.channelCount); ++s)
        m.maxValues[s] = m.avgValues[s] = m.minValues[s] = v + static_cast<float>((i + s) % 7);
      store.AppendCopy(m);
    }
  }
}

void AppendWave(ks::vector& store, int samples) {
  const double t0 = kStart + 3600 * kSecond;
  const double step = 0.02 / kWindow * kSecond;
  for (int i = 0; i < samples; ++i) {
    ks::Waveform w('5', 0, true, true);
    w.timeStamp = t0 + i * step;
    w.SetChannels(0xFF, 8);
    for (uint32_t c = 0; c < 8; ++c) {
      const double a = 2 * 3.14159265358979 * i / kWindow - (c % 4) * 2.0943951;
      w.avgValues[c] = static_cast<float>((c < 4 ? 325.0 : 90.0) * std::sin(a));
      w.maxValues[c] = w.minValues[c] = 0.0f;
    }
    store.AppendCopy(w);
  }
}

// Reads the records of a window as the filler walks them: index entry, and
// for a waveform record the record and its eight values.
double ReadWindow(const ks::vector& store, int from, int count, double& sink) {
  const double t0 = Now();
  double sum = 0.0;
  for (int g = from, p = 0; g < store.ItemCount() && p < count; ++g) {
    if (store.InfoAt(g).typeCode != ks::code::Waveform) continue;
    ++p;
    const auto* r = static_cast<const ks::Medida*>(store.ItemAt(g));
    for (uint32_t c = 0; c < 8; ++c) sum += r->avgValues[c];
    sum += r->timeStamp;
  }
  sink += sum;
  return Now() - t0;
}

}  // namespace

int main(int argc, char** argv) {
  ks::bench::QuietOffscreen();
  QApplication app(argc, argv);
  if (!ks::bench::BindBuiltDatabase()) return 1;
  int steps = std::getenv("KESTRUM_BENCH_SMALL") ? 40 : 200;
  if (const char* n = std::getenv("KESTRUM_BENCH_STEPS")) steps = std::max(1, std::atoi(n));
  ks::view::TVen::LoadingWaitMs = 0;
  ks::view::InstallEventPages(ks::view::InstalledPageServices());

  ks::view::testing::FakePort port;
  for (const char* box : {"Canal1", "Canal2", "Canal3", "Canal4", "Canal5", "Canal6", "Canal7", "Canal8"})
    port.checked.insert(box);
  port.checked.insert("ViewLegend");

  auto* v = new ks::view::TVen();
  v->resize(1600, 1000);
  ks::Configuration& config = v->measurement().config;
  config.Tipo = '5';
  config.appMode = ks::kAppPowerWave;
  config.FNom = 50.0f;
  config.recordingInterval = kSecond;
  ks::vector& store = v->measurement().records;
  store.SetOwnerDeviceType('5');
  const int samples = (steps + 2) * kWindow;
  double t0 = Now();
  AppendTrends(store);
  AppendWave(store, samples);
  ks::num::PrintC("store of %d records (%s mode) built in %.2f s\n", store.ItemCount(),
                  store.IsDatabaseMode() ? "database" : "memory", Now() - t0);
  v->LoadView();
  v->show();
  v->Pages()->setCurrentIndex(ks::charts::kPagePowerWave);
  QApplication::processEvents();
  for (int c = 0; c < 8; ++c) v->PowerWaveChannelsShown[c] = true;

  auto* bar = v->ControlAs<QScrollBar>("ScrollBarPowerWave");
  ks::charts::TChart* chart = v->Panel(ks::charts::kPagePowerWave)->charts[0];
  double sink = 0.0, fillAll = 0.0, renderAll = 0.0, readAll = 0.0;
  int64_t points = 0;
  for (int s = 1; s <= steps; ++s) {
    t0 = Now();
    v->ScrollBarPowerWaveScroll(0, s * kWindow);
    const double fill = Now() - t0;
    t0 = Now();
    QImage shot = v->grab().toImage();
    renderAll += Now() - t0;
    fillAll += fill;
    sink += shot.width();
    for (int i = 0; chart && i < chart->SeriesCount(); ++i) points += chart->Series(i)->Count();
    readAll += ReadWindow(store, v->PowerWaveFrom, kWindow + 1, sink);
  }
  const double stepMs = (fillAll + renderAll) / steps * 1000.0;
  const double readMs = readAll / steps * 1000.0;
  ks::num::PrintC("steps: %d, window %d records x 8 channels, points per step %.0f (bar maximum %d)\n", steps,
                  kWindow + 1, static_cast<double>(points) / steps, bar ? bar->maximum() : -1);
  ks::num::PrintC("fill %.2f ms + render %.2f ms per step; reading the records alone %.3f ms (%g)\n",
                  fillAll / steps * 1000.0, renderAll / steps * 1000.0, readMs, sink > 0 ? 1.0 : 0.0);
  ks::num::PrintC("power-wave scroll step: %.2f ms, baseline %.3f ms, ratio %.1f\n", stepMs, readMs, stepMs / readMs);
  v->UnsavedChanges = false;
  v->close();
  delete v;
  return 0;
}
