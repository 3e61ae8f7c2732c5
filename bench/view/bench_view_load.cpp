// The measurement view's load: LoadView offscreen and its pass over the
// records alone, on a store in database mode, beside one plain pass over the
// same container (index entry, record, one value read), in the same run.
//
// KESTRUM_BENCH_RECORDS sets the record count (default 10 million; 300000
// with KESTRUM_BENCH_SMALL=1). Two stores of that size are built: one for the
// pass alone and the plain pass, one for LoadView.
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/model/kestrum_db_binding.h"
#include "app/model/records.h"
#include "app/platform/numtext.h"
#include "app/view/load_pass.h"
#include "app/view/tven.h"
#include "bench/bench_support.h"

namespace {

using ks::bench::ExeFolder;
using ks::bench::Now;

constexpr double kStart = 46000.0;
constexpr double kInterval = 1.0 / 86400.0;

// A trend mix of one interval: voltages, currents, power, THD, frequency and
// flicker; six records.
void AppendInterval(ks::vector& store, uint64_t i) {
  const double t = kStart + static_cast<double>(i) * kInterval;
  auto medida = [&](uint8_t code, uint8_t mask, float v) {
    ks::Medida m;
    m.type = code;
    m.timeStamp = t;
    m.SetChannels(mask, ks::MaskBitCount(mask));
    for (uint32_t s = 0; s < static_cast<uint32_t>(m.channelCount); ++s)
      m.maxValues[s] = m.avgValues[s] = m.minValues[s] = v + static_cast<float>(s);
    store.AppendCopy(m);
  };
  medida(ks::code::RMSVoltPhN, 0x0F, 230.0f);
  medida(ks::code::RMSCurrent, 0xF0, 60.0f);
  medida(ks::code::PActiva, 0x0F, 14000.0f);
  medida(ks::code::THD_GF, 0xFF, 3.0f);
  ks::UnbalanceVn f;
  f.type = ks::code::Frecuencia;
  f.timeStamp = t;
  f.mask = 0x08;
  f.avgValue = f.maxValue = f.minValue = 50.0f;
  store.AppendCopy(f);
  ks::Pst p(0);
  p.timeStamp = t;
  store.AppendCopy(p);
}

void Fill(ks::vector& store, uint64_t records) {
  store.SetOwnerDeviceType('5');
  store.Reserve(static_cast<int32_t>(records));
  for (uint64_t i = 0; i * 6 < records; ++i) AppendInterval(store, i);
}

// The plain pass: every index entry, every record, one value of it.
double PlainPass(const ks::vector& store, double& sink) {
  const double t0 = Now();
  double sum = 0.0;
  for (int32_t k = 0; k < store.ItemCount(); ++k) {
    const ks::ItemInfo& info = store.InfoAt(k);
    const ks::Base* r = store.ItemAt(k);
    sum += r->timeStamp + info.channelMask;
  }
  sink += sum;
  return Now() - t0;
}

}  // namespace

int main(int argc, char** argv) {
  ks::bench::QuietOffscreen();
  QApplication app(argc, argv);
  if (!ks::bench::BindBuiltDatabase()) return 1;
  uint64_t records = std::getenv("KESTRUM_BENCH_SMALL") ? 300000 : 10000000;
  if (const char* n = std::getenv("KESTRUM_BENCH_RECORDS")) records = std::strtoull(n, nullptr, 10);
  ks::view::TVen::LoadingWaitMs = 0;

  double sink = 0.0;
  double passTime = 0.0, plainTime = 0.0;
  int64_t copied = 0;
  int32_t counted = 0;
  {
    ks::view::ViewState view;
    view.measurement().config.Tipo = '5';
    double t0 = Now();
    Fill(view.measurement().records, records);
    ks::num::PrintC("store of %d records (%s mode) built in %.2f s\n", view.measurement().records.ItemCount(),
                    view.measurement().records.IsDatabaseMode() ? "database" : "memory", Now() - t0);
    plainTime = PlainPass(view.measurement().records, sink);
    t0 = Now();
    const ks::view::LoadPassFlags flags = ks::view::RunLoadPass(view);
    passTime = Now() - t0;
    copied = flags.recordsCopied;
    counted = view.Counts[ks::charts::CountRMSVoltPhN];
    // The plain pass once more after the pass, so neither runs on a colder cache.
    plainTime = std::min(plainTime, PlainPass(view.measurement().records, sink));
  }
  double loadTime = 0.0;
  {
    auto* v = new ks::view::TVen();
    v->measurement().config.Tipo = '5';
    v->measurement().config.recordingInterval = kInterval;
    Fill(v->measurement().records, records);
    const double t0 = Now();
    v->LoadView();
    loadTime = Now() - t0;
    v->UnsavedChanges = false;
    v->close();
    delete v;
  }
  ks::num::PrintC("plain pass (index entry, record, one value): %.3f s (%g)\n", plainTime, sink > 0 ? 1.0 : 0.0);
  ks::num::PrintC("load pass alone: %.3f s, %lld records copied, %d voltage records counted\n", passTime,
                  static_cast<long long>(copied), counted);
  ks::num::PrintC("LoadView offscreen: %.3f s\n", loadTime);
  ks::num::PrintC("view load: %.3f s, baseline %.3f s, ratio %.2f\n", passTime, plainTime, passTime / plainTime);
  return 0;
}
