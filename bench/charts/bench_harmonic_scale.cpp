// The harmonic scale conversion (%f to %r) on voltage harmonic records of a
// store in database mode, beside reading and rewriting the same records
// (ItemAt, UpdateItem) in the same run: once with a fundamental and an RMS
// record every interval, once with no fundamental at all (nothing converts,
// the pass still reads the index). KESTRUM_BENCH_RECORDS sets the harmonic
// record count (default 100 000; 20 000 with KESTRUM_BENCH_SMALL=1).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/charts/harmonic_scale.h"
#include "app/model/configuration.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/record_bits.h"
#include "app/model/records.h"
#include "app/platform/numtext.h"
#include "bench/bench_support.h"

namespace {

using ks::bench::Now;

void AddMedida(ks::vector& store, uint8_t type, double t, uint8_t mask, float value) {
  auto* m = new ks::Medida();
  m->type = type;
  m->timeStamp = t;
  m->SetChannels(mask, ks::MaskBitCount(mask));
  for (uint32_t s = 0; s < static_cast<uint32_t>(ks::MaskBitCount(mask)); ++s)
    m->maxValues[s] = m->avgValues[s] = m->minValues[s] = value;
  store.Append(ks::OwnedRecord(m));
}

void AddHarm(ks::vector& store, double t) {
  auto* h = new ks::VHarm();
  h->type = ks::code::VHarm;
  h->timeStamp = t;
  h->mask = 0x0F;
  for (auto& table : h->harmonics) {
    table.resize(51);
    for (size_t k = 0; k < 51; ++k) table[k].max = table[k].avg = table[k].min = {5.0f, 10.0f};
  }
  store.Append(ks::OwnedRecord(h));
}

std::unique_ptr<ks::vector> MakeStore(long n, bool references) {
  auto store = std::make_unique<ks::vector>();
  store->SetOwnerDeviceType('5');
  for (long i = 0; i < n; ++i) {
    const double t = 46000.0 + static_cast<double>(i) / 144.0;
    if (references) {
      AddMedida(*store, ks::code::MedidaFund, t, 0xFF, 230.0f);
      AddMedida(*store, ks::code::RMSVoltPhN, t, 0x0F, 231.0f);
    }
    AddHarm(*store, t);
  }
  return store;
}

// Reads every harmonic record and writes it back unchanged.
double Rewrite(ks::vector& store) {
  const double t0 = Now();
  for (int32_t i = 0; i < store.ItemCount(); ++i) {
    if (store.InfoAt(i).typeCode != ks::code::VHarm) continue;
    ks::OwnedRecord copy = store.CopyItemAt(i);
    store.UpdateItem(i, *copy);
  }
  return Now() - t0;
}

}  // namespace

int main(int argc, char** argv) {
  long n = std::getenv("KESTRUM_BENCH_SMALL") ? 20000 : 100000;
  if (const char* e = std::getenv("KESTRUM_BENCH_RECORDS")) n = std::strtol(e, nullptr, 10);
  const std::string bin = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().string() + "/bin";
  ks::SetKestrumDbLibraryPath(argc > 1 ? argv[1] : bin + "/libs/libKestrumDB.so");
  for (bool references : {true, false}) {
    std::unique_ptr<ks::vector> store = MakeStore(n, references);
    if (!store->IsDatabaseMode()) {
      std::fprintf(stderr, "the database library did not load\n");
      return 1;
    }
    const double rewrite = Rewrite(*store);
    const double t0 = Now();
    const ks::charts::HarmonicScaleResult r = ks::charts::ConvertHarmonicScale(
        *store, ks::kAppNotSet, 0, ks::charts::kScalePercentFundamental, ks::charts::kScalePercentRms);
    const double convert = Now() - t0;
    ks::num::PrintC("%s: %ld VHarm records, %d converted: conversion %.3f s, read and rewrite %.3f s (%.2fx)\n",
                    references ? "fundamental and RMS every interval" : "no fundamental", n, r.converted, convert,
                    rewrite, convert / rewrite);
  }
  return 0;
}
