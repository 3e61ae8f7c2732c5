// A one-second logger of the store maker through the real instrument
// library, from a card folder and through the simulator's serial mirror,
// decoded into database-backed views: both give the same records, equal to
// the store's formula.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "app/download/instrument_library.h"
#include "app/download/overview_decoder.h"
#include "app/download/setup_decoder.h"
#include "app/download/store_list_decoder.h"
#include "app/download/trend_decoder.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/measurement.h"
#include "app/model/record_bits.h"
#include "app/model/records.h"
#include "app/model/trend_records.h"
#include "app/model/work_folder.h"
#include "tests/download/download_flow.h"
#include "tests/download/fake_download_ui.h"
#include "tests/download/real_library_card.h"
#include "tools/simulator/sim_process.h"
#include "tools/store_maker/store_maker.h"

namespace dl = ks::download;
namespace zt = ks::zelvotavik;
namespace ts = tavik::store;

namespace {

struct Downloaded {
  std::vector<std::vector<uint8_t>> records;  // the bytes of every record, in container order
  std::vector<uint8_t> types;
  dl::TrendDecodeResult result;
  ks::DateTime firstPixelTime = 0;
  float demandCurrent = 0;
};

class TrendEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ks::RecreateWorkFolder());
    rig_ = std::make_unique<ks::testing::RealLibraryCard>("trendcard", "trend");
    card_ = rig_->path();
  }
  void TearDown() override { rig_.reset(); }

  Downloaded Download() {
    Downloaded d;
    ks::Measurement view;
    d.result = fake::DownloadWholeStore(view.records, view.config, &d.firstPixelTime);
    EXPECT_TRUE(view.records.IsDatabaseMode());
    for (int32_t i = 0; i < view.records.ItemCount(); ++i) {
      const ks::Base* r = view.records.ItemAt(i);
      const auto* b = reinterpret_cast<const uint8_t*>(r);
      d.records.emplace_back(b, b + ks::KindOf(r->type).bytes);
      d.types.push_back(r->type);
    }
    d.demandCurrent = view.config.demandCurrent;
    return d;
  }

  template <typename Rec>
  static Rec As(const std::vector<uint8_t>& bytes) {
    Rec r;
    std::memcpy(static_cast<void*>(&r), bytes.data(), sizeof r);
    return r;
  }

  void ExpectFormula(const Downloaded& d) {
    const ts::DataStore made = ts::TrendLogger();
    ASSERT_EQ(d.result.blocks, uint64_t{made.records} * 35);
    // Per sample: RMS voltage, RMS current, one power record, frequency, four
    // unbalance records, the voltage harmonics; then the TDD-free hand-over.
    const size_t perSample = 1 + 1 + 1 + 1 + 4 + 1;
    ASSERT_EQ(d.records.size(), perSample * made.records);
    auto word = [&](uint32_t k, uint32_t v, uint32_t w) { return static_cast<int16_t>(made.values.Word(k, v, w)); };
    // Word w of logged value v of record k by the scaling of channel c of
    // parameter i (its factor, then its offset).
    auto scaled = [&](size_t i, uint32_t c, uint32_t k, uint32_t v, uint32_t w) {
      const ts::Parameter& p = made.parameters[i];
      return static_cast<float>(word(k, v, w) * double{p.factor[c]} + double{p.offset[c]});
    };
    for (uint32_t k = 0; k < made.records; k += 97) {
      SCOPED_TRACE(k);
      const size_t at = k * perSample;
      const ks::DateTime t = d.firstPixelTime + k / 86400.0;
      const auto v = As<ks::Medida>(d.records[at]);
      EXPECT_EQ(v.type, ks::code::RMSVoltPhPh);  // delta wiring
      EXPECT_NEAR(v.timeStamp, t, 1e-9);
      for (uint32_t c = 0; c < 4; ++c) {
        const auto slot = static_cast<size_t>(ks::MaskBitSlot(static_cast<int>(c), v.mask));
        EXPECT_FLOAT_EQ(v.minValues[slot], scaled(0, c, k, c, 0));
        EXPECT_FLOAT_EQ(v.maxValues[slot], scaled(0, c, k, c, 1));
        EXPECT_FLOAT_EQ(v.avgValues[slot], scaled(0, c, k, c, 2));
        EXPECT_EQ(v.statusWords[slot], static_cast<uint16_t>(word(k, c, 3)));
      }
      const auto a = As<ks::Medida>(d.records[at + 1]);
      EXPECT_EQ(a.type, ks::code::RMSCurrent);
      const auto aSlot = static_cast<size_t>(ks::MaskBitSlot(6, a.mask));
      EXPECT_FLOAT_EQ(a.maxValues[aSlot], scaled(1, 2, k, 6, 1));
      const auto p = As<ks::Medida>(d.records[at + 2]);
      EXPECT_EQ(p.type, ks::code::PActiva);
      EXPECT_EQ(p.mask & 0x0F, 0x0F);
      const auto pSlot = static_cast<size_t>(ks::MaskBitSlot(3, p.mask));
      EXPECT_FLOAT_EQ(p.avgValues[pSlot], scaled(2, 3, k, 11, 2));
      const auto f = As<ks::UnbalanceVn>(d.records[at + 3]);
      EXPECT_EQ(f.type, ks::code::Frecuencia);
      EXPECT_FLOAT_EQ(f.avgValue, scaled(3, 0, k, 12, 2));
      const uint8_t unbalance[] = {ks::code::UnbalanceVn, ks::code::UnbalanceVz, ks::code::UnbalanceAn,
                                   ks::code::UnbalanceAz};
      for (uint32_t c = 0; c < 4; ++c) {
        const auto u = As<ks::UnbalanceVn>(d.records[at + 4 + c]);
        EXPECT_EQ(u.type, unbalance[c]);
        EXPECT_FLOAT_EQ(u.maxValue, scaled(4, c, k, 13 + c, 1));
      }
      const auto h = As<ks::VHarm>(d.records[at + 8]);
      EXPECT_EQ(h.type, ks::code::VHarm);
      for (uint32_t o = 1; o <= 3; ++o)
        for (uint32_t c = 0; c < 3; ++c) {
          const uint32_t hv = 17 + (o - 1) * 6 + c;  // the harmonic's value index
          const uint32_t av = hv + 3;                // its angle's
          EXPECT_FLOAT_EQ(h.harmonics[c][o].max.real, scaled(5 + (o - 1) * 2, c, k, hv, 1));
          EXPECT_FLOAT_EQ(h.harmonics[c][o].avg.imaginary, scaled(6 + (o - 1) * 2, c, k, av, 2));
        }
    }
  }

  std::unique_ptr<ks::testing::RealLibraryCard> rig_;
  std::string card_;
};

TEST_F(TrendEndToEnd, FolderAndSerialMirrorGiveTheSameRecords) {
  ASSERT_EQ(zt::InitDLL(ks::WorkFolder()), 0);
  ASSERT_EQ(zt::OpenFolder(card_ + "/ZELVO/DATA/"), 0);
  const Downloaded folder = Download();
  ExpectFormula(folder);
  zt::UnloadInstrumentLibrary();

  ASSERT_TRUE(ks::RecreateWorkFolder());
  tavikSim::SimProcess sim;
  const std::string dev = sim.Start({"--store", card_});
  ASSERT_EQ(zt::SetPortDevice(5, dev), 0);
  ASSERT_EQ(zt::InitDLL(ks::WorkFolder()), 0);
  char id[128] = {};
  ASSERT_EQ(zt::InitCommunication(5, 115200, 0, id), 0);
  ASSERT_EQ(zt::Connect(5, 115200, id), 0);
  const Downloaded serial = Download();
  EXPECT_EQ(zt::Disconnect(), 0);
  ASSERT_EQ(serial.records.size(), folder.records.size());
  for (size_t i = 0; i < folder.records.size(); ++i) ASSERT_EQ(serial.records[i], folder.records[i]) << i;
  EXPECT_EQ(serial.demandCurrent, folder.demandCurrent);
}

}  // namespace

namespace {

// A revision-12 monitor store through the library's monitor path: one record
// of each logged parameter per ten-minute interval, sixty ten-second
// frequencies stamped inside it, and nothing after the monitor's end.
TEST_F(TrendEndToEnd, MonitorStore) {
  ts::DataStore monitor = ts::Profile("download").stores[1];
  monitor.id = 1;
  monitor.monitorParameters.push_back({3, 0, 5, {1, 0, 0, 0}, {0.001f, 1, 1, 1}, {45, 0, 0, 0}});
  ts::Card card;
  card.stores.push_back(monitor);
  std::filesystem::remove_all(card_);
  ts::MakeCard(card_, card);
  ASSERT_EQ(zt::InitDLL(ks::WorkFolder()), 0);
  ASSERT_EQ(zt::OpenFolder(card_ + "/ZELVO/DATA/"), 0);
  ks::Measurement view;
  ks::DateTime firstPixel = 0;
  const dl::TrendDecodeResult r = fake::DownloadWholeStore(view.records, view.config, &firstPixel);
  ASSERT_TRUE(r.decoded);
  const int32_t n = view.records.ItemCount();
  ASSERT_GT(n, 0);
  const ks::DateTime interval = 10.0 / 1440;
  int32_t rms = 0, tenSeconds = 0;
  ks::DateTime lastRms = 0;
  for (int32_t i = 0; i < n; ++i) {
    const ks::Base* b = view.records.ItemAt(i);
    if (b->type == ks::code::RMSVoltPhPh) {
      ++rms;
      lastRms = b->timeStamp;
    }
    if (b->type == ks::code::Frecuencia10s) ++tenSeconds;
  }
  EXPECT_EQ(rms, 1008);
  EXPECT_EQ(tenSeconds, 1008 * 60);
  EXPECT_NEAR((lastRms - firstPixel) / interval, 1008.0, 1e-6);
  EXPECT_LE(lastRms, view.config.fileEndTime);
  // The first ten-second frequency lies 10 s after the start of the first interval.
  bool seen = false;
  for (int32_t i = 0; i < n && !seen; ++i) {
    const ks::Base* b = view.records.ItemAt(i);
    if (b->type != ks::code::Frecuencia10s) continue;
    EXPECT_NEAR((b->timeStamp - firstPixel) * 86400, 10.0, 1e-3);
    seen = true;
  }
}

}  // namespace
