// The trend decoding: dispatch, time stamps, sample completion and the
// failure paths, over trend files built apart from the decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/download/parameter_captions.h"
#include "app/download/trend_decoder.h"
#include "app/model/event_records.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/large_blocks.h"
#include "app/model/measurement.h"
#include "app/model/medida_classes.h"
#include "app/model/record_services.h"
#include "app/model/trend_records.h"
#include "app/model/util_time.h"
#include "app/model/work_folder.h"
#include "tests/download/fake_download_ui.h"
#include "tests/download/trend_file_builder.h"

namespace dl = ks::download;
using fake::TrendFile;

namespace {

constexpr double kMinute = 1.0 / 1440;

std::string BinDir() {
  const char* bin = std::getenv("KESTRUM_BIN_DIR");
  return bin ? bin : "bin";
}

class Trend : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ks::RecreateWorkFolder());
    ks::SetKestrumDbLibraryPath(BinDir() + "/libs/libKestrumDB.so");
    view = std::make_unique<ks::Measurement>();
    rig.session = dl::DownloadSession();
    rig.state = dl::DecoderState();
    rig.ui = fake::DownloadUiLog();
    rig.session.Measurements.resize(1);
    rig.session.SelectedMeasurement = 0;
    rig.session.TrendFile = "MeasTrend-1.dat";
    rig.state.FirstPixelTime = ks::InstrumentTimeToDateTime(400000000000ull);
    Configure(4, 15, 12);
  }
  // The selected store and what the import gives the view's configuration.
  void Configure(uint8_t topologyCode, uint32_t appMode, uint32_t intervalCode, int32_t firmware = 5000000) {
    dl::InfoMedida& e = rig.session.Measurements[0];
    e.TopologyCode = topologyCode;
    e.Topology = dl::TopologyFromCode(topologyCode);
    e.AppMode = appMode;
    e.IntervalCode = intervalCode;
    rig.session.FirmwareNumber = firmware;
    view->config.Topol = e.Topology;
    view->config.appMode = static_cast<int32_t>(appMode);
    view->config.firmwareNumber = firmware;
  }
  // Scaling of an id as an overview gives it, and the parameter flags.
  void Scale(int32_t id, std::initializer_list<int> channels, float factor = 0.5f, float offset = 1.0f) {
    for (int ch : channels) rig.state.SetTrendScaling(id, ch, factor, offset);
    if (std::find(rig.state.OverviewParameterIds.begin(), rig.state.OverviewParameterIds.end(), id) ==
        rig.state.OverviewParameterIds.end())
      rig.state.OverviewParameterIds.push_back(id);
    dl::ParameterCaptions(rig.state.OverviewParameterIds, dl::CaptionContext{}, rig.state);
  }
  dl::TrendDecodeResult Decode(const TrendFile& file) {
    file.f.Write(ks::WorkFolder() + rig.session.TrendFile);
    return dl::QueryMeasurementTrend(view->records, view->config, events, rig.context);
  }
  std::vector<const ks::Base*> Records() const {
    std::vector<const ks::Base*> r;
    for (int32_t i = 0; i < view->records.ItemCount(); ++i) r.push_back(view->records.ItemAt(i));
    return r;
  }
  ks::DateTime SampleTime(int k) const {
    return rig.state.FirstPixelTime + k * dl::IntervalDuration(rig.session.Measurements[0].IntervalCode);
  }

  fake::DecoderRig rig;
  std::unique_ptr<ks::Measurement> view;
  std::vector<ks::OwnedRecord> events;
};

// One block per sample, two samples: the class, mask, slot and value of the
// first record.
TEST_F(Trend, DispatchTable) {
  struct Case {
    const char* what;
    int32_t id;
    uint16_t channel;
    uint8_t topologyCode;
    int32_t firmware;
    int16_t raw;  // minimum, maximum and average
    uint8_t typeCode;
    int bit;      // the channel bit the block sets
    float value;  // of the maximum, in the slot of that bit
  } cases[] = {
      {"1 delta", 1, 0, 1, 5000000, 100, ks::code::RMSVoltPhPh, 0, 51.0f},
      {"1 wye", 1, 0, 4, 5000000, 100, ks::code::RMSVoltPhN, 0, 51.0f},
      {"105 delta", 105, 0, 1, 5000000, 100, ks::code::RMSVoltPhN, 0, 51.0f},
      {"123 old firmware", 123, 3, 4, 4056119, 10, ks::code::LossActive, 3, 6.0f},
      {"123 new firmware", 123, 3, 4, 4056120, 10, ks::code::LossLoadActive, 3, 6.0f},
      {"159 cos phi 9900", 159, 0, 4, 5000000, 9900, ks::code::CosPhi_Classic, 0, 1.0f},
      {"33 cos phi 9900 per phase", 33, 3, 1, 5000000, 9900, ks::code::CosenoPhi, 3, 4951.0f},
      {"33 cos phi 9900", 33, 0, 4, 5000000, 9900, ks::code::CosenoPhi, 0, 1.0f},
      {"74 at 32767", 3, 0, 4, 5000000, 32767, ks::code::MedidaCrestFactor, 0, NAN},
      {"0 at 32767", 1, 0, 4, 5000000, 32767, ks::code::RMSVoltPhN, 0, 16384.5f},
      {"current: mask cleared, then phase 0", 6, 0, 4, 5000000, 20, ks::code::RMSCurrent, 4, 11.0f},
      {"energy loss ch 3", 164, 0, 4, 5000000, 8, ks::code::EnergyLossLoadEffective, 3, 5.0f},
      {"total load unbalance", 150, 0, 4, 5000000, 8, ks::code::TotalLoadUnbalance, 3, 5.0f},
      {"win channel 1", 174, 1, 4, 5000000, 8, ks::code::Win, 1, 5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Configure(c.topologyCode, 15, 12, c.firmware);
    Scale(c.id, {0, 1, 2, 3});
    TrendFile t;
    t.Block(c.id, c.channel, c.raw, c.raw, c.raw).Block(c.id, c.channel, 1, 1, 1).End();
    Decode(t);
    const auto r = Records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]->type, c.typeCode);
    EXPECT_TRUE(ks::MaskBit(c.bit, r[0]->mask));
    EXPECT_EQ(r[0]->timeStamp, SampleTime(0));
    EXPECT_EQ(r[1]->timeStamp, SampleTime(1));
    const auto& m = static_cast<const ks::Medida&>(*r[0]);
    const auto slot = static_cast<size_t>(ks::MaskBitSlot(c.bit, m.mask));
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(m.maxValues[slot]));
    } else {
      EXPECT_FLOAT_EQ(m.maxValues[slot], c.value);
    }
  }
}

TEST_F(Trend, CountersFlickerSingleValuesAndHarmonics) {
  Scale(22, {0});
  Scale(35, {0, 1, 2});
  Scale(4, {0}, 0.01f, 45.0f);
  Scale(9, {0, 1, 2, 3});
  Scale(300, {0, 1, 2});
  Scale(302, {0, 1, 2});
  TrendFile t;
  t.Counter(22, 0, 2147483647)
      .Block(35, 1, 5, 6, 7, 3)
      .Block(4, 0, 10, 20, 500)
      .Block(9, 2, 4, 4, 4)
      .Block(300, 0, 2, 4, 3)
      .Block(302, 1, 6, 8, 7)
      .End();
  Decode(t);
  const auto r = Records();
  ASSERT_EQ(r.size(), 4u);
  // The counter at its limit: status bit 3, only the maximum carries the value.
  const auto& e = static_cast<const ks::Medida&>(*r[0]);
  EXPECT_EQ(e.type, ks::code::EActiva);
  EXPECT_EQ(e.statusWords[0] & 8u, 8u);
  EXPECT_EQ(e.minValues[0], 0.0f);
  EXPECT_FLOAT_EQ(e.maxValues[0], static_cast<float>(2147483647 * 0.5 + 1));
  // Flicker of channel 1 is kept at element 1 (the channel itself); it was
  // not started (no channel-0 block), so it is missing: the next record is the frequency.
  EXPECT_EQ(r[1]->type, ks::code::Frecuencia);
  EXPECT_FLOAT_EQ(static_cast<const ks::UnbalanceVn&>(*r[1]).avgValue, 50.0f);
  EXPECT_EQ(r[2]->type, ks::code::UnbalanceAn);
  EXPECT_FLOAT_EQ(static_cast<const ks::UnbalanceVn&>(*r[2]).maxValue, 3.0f);
  const auto& h = static_cast<const ks::VHarm&>(*r[3]);
  EXPECT_EQ(h.type, ks::code::VHarm);
  EXPECT_FLOAT_EQ(h.harmonics[0][0].max.real, 3.0f);
  EXPECT_FLOAT_EQ(h.harmonics[1][2].avg.real, 4.5f);
  EXPECT_EQ(h.mask & 0x03, 0x03);
}

TEST_F(Trend, SampleBoundaryIsTheFirstBlock) {
  Scale(19, {1, 2, 3});
  TrendFile t;
  for (int k = 0; k < 3; ++k) t.Block(19, 1, 1, 1, 1).Block(19, 2, 2, 2, 2).Block(19, 3, 3, 3, 3);
  t.End();
  Decode(t);
  // Without the per-phase topology the rule is R0: no channel-0 block, no record.
  EXPECT_TRUE(Records().empty());
}

TEST_F(Trend, TimesFromTheFirstRecordIndexAndInMonitorMode) {
  Configure(4, 15, 14);
  rig.session.FirstRecordIndex = 12;
  Scale(1, {0});
  TrendFile t;
  t.Block(1, 0, 1, 1, 1).Block(1, 0, 2, 2, 2).End();
  Decode(t);
  auto r = Records();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_NEAR((r[0]->timeStamp - rig.state.FirstPixelTime) / kMinute, 120.0, 1e-6);
  EXPECT_NEAR((r[1]->timeStamp - r[0]->timeStamp) / kMinute, 10.0, 1e-6);

  // Monitor mode: one interval later; the ten-second frequencies of a sample
  // 10 s, 20 s, 30 s after the start of its interval, and ahead of the others.
  SetUp();
  Configure(4, 1, 14);
  Scale(1, {0});
  Scale(5, {0});
  view->config.fileEndTime = SampleTime(3) + 1e-9;
  TrendFile m;
  for (int k = 0; k < 5; ++k) {
    m.Block(1, 0, 1, 1, 1);
    for (int j = 0; j < 3; ++j) m.Block(5, 0, 5, 5, 5);
  }
  // No end block: the walk stops at the first block after MeasEnd.
  const dl::TrendDecodeResult res = Decode(m);
  EXPECT_TRUE(res.decoded) << (rig.ui.messages.empty() ? "" : rig.ui.messages[0]);
  r = Records();
  ASSERT_EQ(r.size(), 3u * 4);
  EXPECT_DOUBLE_EQ(r[0]->timeStamp, SampleTime(1) - dl::IntervalDuration(14) + 10.0 / 86400);
  EXPECT_EQ(r[0]->type, ks::code::Frecuencia10s);
  EXPECT_NEAR((r[2]->timeStamp - (SampleTime(1) - dl::IntervalDuration(14))) * 86400, 30.0, 1e-6);
  EXPECT_EQ(r[3]->type, ks::code::RMSVoltPhN);
  EXPECT_DOUBLE_EQ(r[3]->timeStamp, SampleTime(1));
  EXPECT_DOUBLE_EQ(r[11]->timeStamp, SampleTime(3));
}

TEST_F(Trend, MonitorModeTakesTheAverageForEmptyExtremes) {
  Configure(4, 1, 14);
  Scale(1, {0}, 1.0f, 0.0f);
  view->config.fileEndTime = SampleTime(10);
  TrendFile t;
  t.Block(1, 0, 0, 0, 231).Block(1, 0, 0, 0, 231).End();
  Decode(t);
  const auto& m = static_cast<const ks::Medida&>(*Records().at(0));
  EXPECT_EQ(m.minValues[0], 231.0f);
  EXPECT_EQ(m.maxValues[0], 231.0f);
}

// In the monitor mode a sample's ten-second frequencies go first, then each
// other record after the events not later than it: an event at the sample's
// own time comes after the frequencies, an older one before everything, a
// later one waits for the next sample.
TEST_F(Trend, MonitorSampleFrequenciesGoBeforeTheEventsOfTheirTime) {
  const ks::DateTime t = SampleTime(3);
  dl::DecoderState& s = rig.state;
  auto add = [&](ks::UnbalanceVn* r, float id) {
    r->timeStamp = t;
    r->avgValue = id;
    s.TrendRecordList.push_back(ks::OwnedRecord(r));
  };
  add(new ks::Frecuencia(), 1);
  add(new ks::Frecuencia10s(), 2);
  add(new ks::Frecuencia(), 3);
  for (const auto& [time, id] : {std::pair{t - kMinute, 10.0f}, {t, 11.0f}, {t + kMinute, 12.0f}}) {
    auto d = std::make_unique<ks::Dip>();
    d->timeStamp = time;
    d->level = id;
    events.push_back(ks::OwnedRecord(d.release()));
  }
  uint64_t appended = 0;
  dl::FlushTrendRecords(events, false, true, view->records, s, &appended);
  EXPECT_EQ(appended, 3u);
  const std::vector<float> want = {10, 2, 11, 1, 3};
  ASSERT_EQ(view->records.ItemCount(), static_cast<int32_t>(want.size()));
  for (int32_t i = 0; i < view->records.ItemCount(); ++i) {
    const ks::Base* r = view->records.ItemAt(i);
    const float id = r->type == ks::Dip::kTypeCode ? static_cast<const ks::Dip*>(r)->level
                                                   : static_cast<const ks::UnbalanceVn*>(r)->avgValue;
    EXPECT_EQ(id, want[static_cast<size_t>(i)]) << i;
  }
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(static_cast<const ks::Dip*>(events[0].get())->level, 12.0f);
  EXPECT_TRUE(s.TrendRecordList.empty());
}

TEST_F(Trend, EventsMergeInTimeOrder) {
  Scale(1, {0});
  auto event = [&](ks::DateTime t) {
    auto d = std::make_unique<ks::Dip>();
    d->timeStamp = t;
    events.push_back(ks::OwnedRecord(d.release()));
  };
  event(SampleTime(0) - kMinute);
  event(SampleTime(1));  // equal to the second sample's record: before it
  event(SampleTime(9));  // later than every record: at the end
  TrendFile t;
  t.Block(1, 0, 1, 1, 1).Block(1, 0, 2, 2, 2).End();
  Decode(t);
  const auto r = Records();
  ASSERT_EQ(r.size(), 5u);
  const uint8_t order[] = {ks::code::Dip, ks::code::RMSVoltPhN, ks::code::Dip, ks::code::RMSVoltPhN, ks::code::Dip};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(r[i]->type, order[i]) << i;
  EXPECT_TRUE(events.empty());
}

TEST_F(Trend, HarmonicAnglesAndTdd) {
  // Two voltage harmonic records in a sample (both sets) take the first and
  // the second angle record.
  Scale(305, {0});
  Scale(458, {0});
  Scale(611, {0}, 1.0f, 0.0f);
  TrendFile t;
  t.Block(305, 0, 1, 1, 1).Block(458, 0, 1, 1, 1).Block(611, 0, 0, 0, 30).Block(611, 0, 0, 0, 60).End();
  // 611 counts one member of its group: each channel-0 block starts an angle record.
  Decode(t);
  auto r = Records();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(static_cast<const ks::VHarm&>(*r[0]).harmonics[0][5].avg.imaginary, 30.0f);
  EXPECT_EQ(static_cast<const ks::VHarm&>(*r[1]).harmonics[0][5].avg.imaginary, 60.0f);

  // Armon 0: THD A 5 % x fundamental current 10 A = 50 on that phase, at the THD record's time.
  SetUp();
  view->config.Armon = 0;
  Scale(62, {0}, 1, 0);
  Scale(66, {0, 1, 2}, 1, 0);
  Scale(11, {0}, 1, 0);
  Scale(12, {0, 1, 2}, 1, 0);
  TrendFile d;
  for (int k = 0; k < 2; ++k)
    d.Block(62, 0, 1, 1, 1).Block(66, 1, 5, 5, 5).Block(11, 0, 230, 230, 230).Block(12, 1, 10, 10, 10);
  d.End();
  Decode(d);
  r = Records();
  const ks::Medida* tdd = nullptr;
  for (const ks::Base* b : r)
    if (b->type == ks::code::TDD) tdd = static_cast<const ks::Medida*>(b);
  ASSERT_NE(tdd, nullptr);
  EXPECT_EQ(tdd->timeStamp, SampleTime(0));
  const int slot = ks::MaskBitSlot(5, tdd->mask);
  EXPECT_FLOAT_EQ(tdd->maxValues[static_cast<size_t>(slot)], 50.0f);
  EXPECT_FLOAT_EQ(tdd->avgValues[static_cast<size_t>(slot)], 50.0f);
}

TEST_F(Trend, LargestCurrentIsTheDownloadsOwn) {
  // A second download in the session gets its own DemandCurrent.
  Scale(6, {0});
  Scale(66, {0});
  TrendFile big;
  big.Block(6, 0, 100, 100, 100).End();
  Decode(big);
  EXPECT_FLOAT_EQ(view->config.demandCurrent, 51.0f);
  SetUp();
  Scale(6, {0});
  Scale(66, {0});
  TrendFile small;
  small.Block(6, 0, 10, 10, 10).End();
  Decode(small);
  EXPECT_FLOAT_EQ(view->config.demandCurrent, 6.0f);
  // Without an RMS current: 1, not -1.
  SetUp();
  Scale(1, {0});
  TrendFile none;
  none.Block(1, 0, 10, 10, 10).End();
  Decode(none);
  EXPECT_EQ(view->config.demandCurrent, 1.0f);
}

TEST_F(Trend, UnbalanceOnChannelThreeOnlyKeepsTheSampleTimes) {
  // The unbalance counter must not move the samples two intervals apart.
  Scale(9, {3});
  TrendFile t;
  for (int k = 0; k < 3; ++k) t.Block(9, 3, 1, 1, 1);
  t.End();
  Decode(t);
  const auto r = Records();
  ASSERT_EQ(r.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(r[static_cast<size_t>(k)]->type, ks::code::UnbalanceAz);
    EXPECT_DOUBLE_EQ(r[static_cast<size_t>(k)]->timeStamp, SampleTime(k));
  }
}

TEST_F(Trend, ChannelsAboveThreeAreDropped) {
  Scale(1, {0});
  TrendFile t;
  t.Block(1, 0, 1, 1, 1).Block(1, 9, 7, 7, 7).Block(212, 3, 7, 7, 7).End();
  Decode(t);
  const auto r = Records();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_FLOAT_EQ(static_cast<const ks::Medida&>(*r[0]).maxValues[0], 1.5f);
}

// Every cut of the file and every wrong section-A tag: nothing leaks (the
// sanitizer build checks), the container is flushed, the events are freed.
int gFlushes = 0;
void (*gRealFlush)(int32_t) = nullptr;
void CountingFlush(int32_t handle) {
  ++gFlushes;
  gRealFlush(handle);
}

// A file that ends short gives the container the samples read whole before
// its end, in order, each with the events not later than its records; the
// one it cut off gives nothing. The walk hands the appending thread batches
// of whole samples, so the file is cut inside the first batch, in the first
// sample after a batch boundary and inside a later batch.
TEST_F(Trend, ShortFileKeepsTheSamplesReadWholeBeforeItsEnd) {
  Scale(1, {0});
  Scale(305, {0});
  constexpr int kSamples = 7000;
  TrendFile whole;
  std::vector<size_t> sampleEnd;  // the file's length after each sample
  for (int k = 0; k < kSamples; ++k) {
    const auto v = static_cast<int16_t>(k % 1000);
    whole.Block(1, 0, v, v, v).Block(305, 0, v, v, v);
    sampleEnd.push_back(whole.f.bytes.size());
  }
  whole.End();
  dl::TrendDecodeResult full = Decode(whole);
  ASSERT_EQ(full.records % kSamples, 0u);
  const int perSample = static_cast<int>(full.records / kSamples);
  ASSERT_GT(perSample, 0);
  const int batchSamples = static_cast<int>((dl::kTrendAppendBatchRecords + perSample - 1) / perSample);
  ASSERT_LT(2 * batchSamples + 20, kSamples) << "the file holds fewer than three batches";
  // The sample whose last block the cut falls in: the samples before it are kept.
  for (const int cutSample : {2, batchSamples, batchSamples + 1, 2 * batchSamples + 17}) {
    for (const bool database : {false, true}) {
      SCOPED_TRACE(std::string(database ? "database" : "memory") + ", cut in sample " + std::to_string(cutSample));
      ks::vector records;
      if (database) records.SetOwnerDeviceType('5');
      events.clear();
      auto d = std::make_unique<ks::Dip>();
      d->timeStamp = 0.0;  // before every sample: it goes first
      events.push_back(ks::OwnedRecord(d.release()));
      fake::ResultFile f;
      f.bytes.assign(whole.f.bytes.begin(), whole.f.bytes.begin() + static_cast<long>(sampleEnd[cutSample] - 3));
      f.Write(ks::WorkFolder() + rig.session.TrendFile);
      EXPECT_THROW(dl::QueryMeasurementTrend(records, view->config, events, rig.context), ks::DataReadError);
      ASSERT_EQ(records.ItemCount(), cutSample * perSample + 1);
      EXPECT_EQ(records.CountOfType(ks::Dip::kTypeCode), 1);
      EXPECT_EQ(records.ItemAt(0)->type, ks::Dip::kTypeCode);
      int wrong = 0;
      for (int32_t i = 1; i < records.ItemCount(); ++i) {
        const int k = (i - 1) / perSample;
        if (records.ItemAt(i)->timeStamp != SampleTime(k) && wrong++ < 3) {
          ADD_FAILURE() << "record " << i << " is not of sample " << k;
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

// A time item of the trend file (tag 265: the time of the record after it)
// was followed with no bound or order: one a day before the first record, one
// in 2099, 2^64-1 ms, 0, one that goes back, one from inside a record, all
// gave records at those times. A time item outside the store's span, not
// after the record before it, or not before a record's first block is
// damage: the whole records before it are kept, and the decoder says so.
TEST_F(Trend, RegressionATimeItemWasFollowedWithoutBoundOrOrder) {
  Scale(1, {0});
  Scale(305, {0});
  constexpr uint64_t kFirst = 400000000000ull, kMinuteMs = 60000;
  dl::InfoMedida& e = rig.session.Measurements[0];
  e.FirstPixelMs = kFirst;
  e.StopMs = kFirst + 9 * kMinuteMs;  // ten one-minute records
  const uint64_t k2099 = static_cast<uint64_t>(89 * 365.25 * 86400) * 1000;
  const struct {
    const char* what;
    std::vector<uint64_t> items;  // before the third record
    bool insideRecord;            // the items between its two blocks
    size_t samples;               // kept
  } cases[] = {
      {"a time after the record before it", {kFirst + 5 * kMinuteMs}, false, 4},
      {"the store's last record", {kFirst + 9 * kMinuteMs}, false, 4},
      {"a day before the first record", {kFirst - 86400000}, false, 2},
      {"in 2099", {k2099}, false, 2},
      {"2^64-1 ms", {UINT64_MAX}, false, 2},
      {"0", {0}, false, 2},
      {"after the store's last record", {kFirst + 10 * kMinuteMs}, false, 2},
      {"the time of the record before it", {kFirst + kMinuteMs}, false, 2},
      {"back before the records before it", {kFirst}, false, 2},
      {"two in a row", {kFirst + 5 * kMinuteMs, kFirst + 6 * kMinuteMs}, false, 2},
      {"from inside a record", {kFirst + 5 * kMinuteMs}, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    view = std::make_unique<ks::Measurement>();
    rig.ui = fake::DownloadUiLog();
    TrendFile t;
    for (int k = 0; k < 4; ++k) {
      const auto v = static_cast<int16_t>(10 * k);
      if (k == 2 && !c.insideRecord)
        for (uint64_t item : c.items) t.f.tag(265).u64(item);
      t.Block(1, 0, v, v, v);
      if (k == 2 && c.insideRecord)
        for (uint64_t item : c.items) t.f.tag(265).u64(item);
      t.Block(305, 0, v, v, v);
    }
    t.End();
    Decode(t);
    std::vector<double> times;
    for (const ks::Base* r : Records())
      if (times.empty() || times.back() != r->timeStamp) times.push_back(r->timeStamp);
    ASSERT_EQ(times.size(), c.samples);
    EXPECT_EQ(times[0], SampleTime(0));
    EXPECT_EQ(times[1], SampleTime(1));
    if (c.samples == 4) {
      EXPECT_NEAR((times[2] - ks::InstrumentTimeToDateTime(c.items[0])) * 86400000.0, 0.0, 0.01);
      EXPECT_TRUE(rig.ui.messages.empty());
    } else {
      EXPECT_EQ(rig.ui.messages,
                std::vector<std::string>{"The trend file is damaged: one of its times is no time of the store's "
                                         "records. The whole records before it are kept."});
    }
  }
}

TEST_F(Trend, FailurePathsFreeAndFlush) {
  const ks::KestrumDbApi* real = ks::KestrumDb();
  ASSERT_NE(real, nullptr);
  ks::KestrumDbApi api = *real;
  gRealFlush = real->Flush;
  api.Flush = CountingFlush;
  Scale(1, {0});
  Scale(305, {0});
  Scale(611, {0});
  TrendFile whole;
  for (int k = 0; k < 3; ++k) whole.Block(1, 0, 1, 1, 1).Block(305, 0, 2, 2, 2).Block(611, 0, 3, 3, 3);
  whole.End();
  const std::vector<uint8_t> bytes = whole.f.bytes;
  auto decodeCut = [&](size_t n, bool expectThrow) {
    ks::vector records(api);
    records.SetOwnerDeviceType('5');
    events.clear();
    auto d = std::make_unique<ks::Dip>();
    events.push_back(ks::OwnedRecord(d.release()));
    fake::ResultFile f;
    f.bytes.assign(bytes.begin(), bytes.begin() + static_cast<long>(n));
    f.Write(ks::WorkFolder() + rig.session.TrendFile);
    gFlushes = 0;
    if (expectThrow)
      EXPECT_THROW(dl::QueryMeasurementTrend(records, view->config, events, rig.context), ks::DataReadError) << n;
    else
      dl::QueryMeasurementTrend(records, view->config, events, rig.context);
    EXPECT_GE(gFlushes, 1) << n;
    EXPECT_TRUE(events.empty()) << n;
    EXPECT_TRUE(rig.state.TrendRecordList.empty()) << n;
  };
  const size_t sectionA = 2 + 8 + 2 + 4 + 8;
  for (size_t n = sectionA; n < bytes.size(); n += 5) decodeCut(n, true);
  // Wrong tags in section A.
  for (size_t at : {size_t{0}, size_t{10}, size_t{16}}) {
    std::vector<uint8_t> wrong = bytes;
    wrong[at] = 0x00;  // tag 264 in place of the expected one
    wrong[at + 1] = 0x21;
    view = std::make_unique<ks::Measurement>();
    events.clear();
    events.push_back(ks::OwnedRecord(new ks::Dip()));
    fake::ResultFile f;
    f.bytes = wrong;
    f.Write(ks::WorkFolder() + rig.session.TrendFile);
    rig.ui.messages.clear();
    EXPECT_FALSE(dl::QueryMeasurementTrend(view->records, view->config, events, rig.context).decoded);
    EXPECT_EQ(rig.ui.messages.size(), 1u);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(view->records.ItemCount(), 0);
  }
}

TEST(TrendDispatch, EveryRowNamesAClassOfItsFamily) {
  int rows = 0;
  for (int32_t id = -1; id <= 912; ++id) {
    const dl::TrendDispatch* row = dl::TrendDispatchOf(id);
    if (!row) continue;
    ++rows;
    EXPECT_FALSE(ks::KindOf(row->typeCode).className.empty()) << id;
    EXPECT_LE(row->firstId, id);
    EXPECT_GE(row->lastId, id);
  }
  EXPECT_GT(rows, 612 + 150);
  EXPECT_EQ(dl::TrendDispatchOf(10), nullptr);
  EXPECT_EQ(dl::TrendDispatchOf(250), nullptr);
  EXPECT_EQ(dl::TrendClassOf(*dl::TrendDispatchOf(128), 128, false, dl::kLossCaptionFirmware), ks::code::LossLoadTotal);
}

}  // namespace

namespace {

TEST_F(Trend, PerPhasePowerByChannelCounts) {
  // Topology code 5 (the program's 4) in logger mode: id 19 has four channels, 113 the total only, 194 none.
  Configure(5, 15, 12);
  Scale(19, {0, 1, 2, 3});
  Scale(113, {3});
  Scale(194, {0, 1, 2, 3});
  TrendFile t;
  for (int k = 0; k < 3; ++k) {
    for (uint16_t ch = 0; ch < 4; ++ch) t.Block(19, ch, static_cast<int16_t>(ch + 1), 1, 1);
    t.Block(113, 1, 5, 5, 5).Block(113, 3, 7, 7, 7);
    for (uint16_t ch = 0; ch < 4; ++ch) t.Block(194, ch, 9, 9, 9);
  }
  t.End();
  Decode(t);
  int power = 0, pfPos = 0, harmDist = 0;
  for (const ks::Base* r : Records()) {
    if (r->type == ks::code::PActiva) {
      ++power;
      EXPECT_EQ(r->mask & 0x0F, 0x0F);
      EXPECT_FLOAT_EQ(static_cast<const ks::Medida&>(*r).minValues[3], 4 * 0.5f + 1);
    }
    // A parameter counted once starts a record at the channel-3 block of every
    // sample, not only of the first one.
    if (r->type == ks::code::PF_Pos) ++pfPos;
    if (r->type == ks::code::HarmDist_IEEE) ++harmDist;
  }
  EXPECT_EQ(power, 3);
  EXPECT_EQ(pfPos, 3);
  EXPECT_EQ(harmDist, 3);
}

TEST_F(Trend, MonitorRecordsBetweenTenSecondFrequenciesAreKept) {
  Configure(4, 1, 14);
  Scale(1, {0});
  Scale(5, {0});
  Scale(6, {0});
  view->config.fileEndTime = SampleTime(10);
  TrendFile t;
  for (int k = 0; k < 2; ++k) t.Block(1, 0, 2, 2, 2).Block(5, 0, 1, 1, 1).Block(6, 0, 2, 2, 2).Block(5, 0, 3, 3, 3);
  t.End();
  Decode(t);
  const auto r = Records();
  ASSERT_EQ(r.size(), 8u);
  const uint8_t order[] = {ks::code::Frecuencia10s, ks::code::Frecuencia10s, ks::code::RMSVoltPhN,
                           ks::code::RMSCurrent};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(r[i]->type, order[i % 4]) << i;
}

TEST_F(Trend, TddValuesSitInThePackedSlotOfTheirChannel) {
  // Single phase: the TDD record holds fewer than eight channels; the view
  // reads its values by packed slot.
  Configure(0, 15, 12);
  view->config.Armon = 1;
  Scale(62, {0}, 1, 0);
  Scale(66, {0}, 1, 0);
  Scale(6, {0}, 1, 0);
  TrendFile t;
  for (int k = 0; k < 2; ++k) t.Block(62, 0, 1, 1, 1).Block(66, 0, 4, 4, 4).Block(6, 0, 3, 3, 3);
  t.End();
  Decode(t);
  const ks::Medida* tdd = nullptr;
  for (const ks::Base* b : Records())
    if (b->type == ks::code::TDD && !tdd) tdd = static_cast<const ks::Medida*>(b);
  ASSERT_NE(tdd, nullptr);
  ASSERT_TRUE(ks::MaskBit(4, tdd->mask));
  const auto slot = static_cast<size_t>(ks::MaskBitSlot(4, tdd->mask));
  EXPECT_LT(slot, 4u);
  EXPECT_FLOAT_EQ(tdd->maxValues[slot], 12.0f);
  EXPECT_FLOAT_EQ(view->config.demandCurrent, 3.0f);
}

// The room a memory container takes for a large decode is told from the first
// sample's records, its TDD record among them: the records then fill what was
// told, and no further chunk is taken (and faulted in by the appends
// themselves) for what the first sample seemed to lack.
TEST_F(Trend, TheRoomToldBeforehandHoldsTheTddRecordsToo) {
  ks::ReleaseKeptBlocks();
  Configure(0, 15, 12);
  view->config.Armon = 1;
  Scale(62, {0}, 1, 0);
  Scale(66, {0}, 1, 0);
  Scale(6, {0}, 1, 0);
  constexpr int kSamples = 30000;  // three records of 184 bytes a sample: some 16 MB
  TrendFile t;
  for (int k = 0; k < kSamples; ++k) t.Block(62, 0, 1, 1, 1).Block(66, 0, 4, 4, 4).Block(6, 0, 3, 3, 3);
  t.End();
  ASSERT_FALSE(view->records.IsDatabaseMode());
  Decode(t);
  ASSERT_EQ(view->records.ItemCount(), 3 * kSamples);
  ASSERT_EQ(view->records.CountOfType(ks::code::TDD), kSamples);
  uint64_t bytes = 0;
  for (int32_t i = 0; i < view->records.ItemCount(); ++i)
    bytes += ks::RecordClassBytes(view->records.InfoAt(i).typeCode);
  // The container's large chunks are kept when it goes: exactly the room told.
  view.reset();
  const uint64_t told = (bytes + ks::kHugePageBytes - 1) / ks::kHugePageBytes * ks::kHugePageBytes;
  EXPECT_EQ(ks::KeptBlockBytes(), told);
  ks::ReleaseKeptBlocks();
}

// The walk follows a plan of the first sample's blocks while the later
// samples' blocks come in the same order, and walks a sample by the general
// path again from its start where a block breaks that order. Every record
// is the general path's, byte for byte: the group counters, the cos phi
// rule, the channels of 212, the unbalance channels, the counters, the
// angles and TDD, the ten-second frequencies of the monitor mode, a time
// item, and a sample cut short by the file's end.
TEST_F(Trend, PlanGivesTheGeneralPathsRecordsWhereverTheOrderBreaks) {
  struct B {
    int32_t id;
    uint16_t channel;
  };
  const std::vector<B> sample = {{1, 0},   {1, 1},   {1, 2},   {1, 3},   {6, 0},   {6, 1},  {6, 2},  {6, 3},   {2, 0},
                                 {2, 1},   {7, 0},   {7, 1},   {159, 0}, {159, 1}, {33, 0}, {33, 3}, {212, 0}, {212, 2},
                                 {212, 3}, {9, 0},   {9, 1},   {9, 2},   {9, 3},   {22, 0}, {22, 3}, {117, 3}, {62, 0},
                                 {66, 0},  {301, 0}, {301, 1}, {607, 0}, {607, 1}, {5, 0},  {4, 0},  {5, 0}};
  enum class Change { None, Missing, Swapped, Extra, GroupShort, TimeItem, TimeInside, CutShort, Truncated };
  const struct {
    const char* what;
    Change change;
    bool monitor;
    bool angles;  // with harmonic angles (into memory, the records of a
                  // sample without them are built in the container's room)
  } cases[] = {
      {"the same order throughout", Change::None, false, true},
      {"a block missing in the fourth sample", Change::Missing, false, true},
      {"two blocks swapped in the fourth sample", Change::Swapped, false, true},
      {"a block more in the fourth sample", Change::Extra, false, true},
      {"a group's block missing: its counter out of step", Change::GroupShort, false, true},
      {"a time item before the fourth sample", Change::TimeItem, false, true},
      {"a time item inside the fourth sample", Change::TimeInside, false, true},
      {"the file ends inside the fourth sample", Change::CutShort, false, true},
      {"the file is cut off inside the fourth sample", Change::Truncated, false, true},
      {"monitor mode, the same order", Change::None, true, true},
      {"monitor mode, two blocks swapped", Change::Swapped, true, true},
      {"no angles, the same order", Change::None, false, false},
      {"no angles, a block missing", Change::Missing, false, false},
      {"no angles, a time item inside", Change::TimeInside, false, false},
      {"no angles, the file ends inside a sample", Change::CutShort, false, false},
      {"no angles, the file is cut off inside a sample", Change::Truncated, false, false},
      {"no angles, monitor mode, two blocks swapped", Change::Swapped, true, false},
  };
  constexpr uint64_t kFirst = 400000000000ull, kMinuteMs = 60000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::vector<uint8_t>> images[2];
    dl::TrendDecodeResult results[2];
    for (const bool plans : {false, true}) {
      SetUp();
      if (c.monitor) {
        Configure(4, 1, 14);
        view->config.fileEndTime = SampleTime(100);
      }
      view->config.Armon = 0;
      dl::InfoMedida& e = rig.session.Measurements[0];
      e.FirstPixelMs = kFirst;
      e.StopMs = kFirst + 20 * kMinuteMs;
      std::vector<B> blocksOfASample = sample;
      if (!c.angles)
        blocksOfASample.erase(
            std::remove_if(blocksOfASample.begin(), blocksOfASample.end(), [](const B& b) { return b.id == 607; }),
            blocksOfASample.end());
      for (size_t i = 0; i < blocksOfASample.size(); ++i)
        if (i == 0 || blocksOfASample[i].id != blocksOfASample[i - 1].id)
          Scale(blocksOfASample[i].id, {0, 1, 2, 3}, 0.25f, 0.5f);
      // Events before, between and after the samples, one at a sample's time.
      for (const ks::DateTime at :
           {SampleTime(0) - kMinute, SampleTime(4), SampleTime(5) - kMinute / 2, SampleTime(30)}) {
        auto d = std::make_unique<ks::Dip>();
        d->timeStamp = at;
        events.push_back(ks::OwnedRecord(d.release()));
      }
      TrendFile t;
      int16_t v = 1;
      for (int k = 0; k < 7; ++k) {
        std::vector<B> blocks = blocksOfASample;
        if (k == 3) {
          switch (c.change) {
            case Change::Missing: blocks.erase(blocks.begin() + 5); break;
            case Change::Swapped: std::swap(blocks[9], blocks[10]); break;
            case Change::Extra: blocks.insert(blocks.begin() + 20, B{9, 2}); break;
            case Change::GroupShort: blocks.erase(blocks.begin() + 10, blocks.begin() + 12); break;
            case Change::TimeItem: t.f.tag(265).u64(kFirst + 10 * kMinuteMs); break;
            case Change::CutShort:
            case Change::Truncated: blocks.resize(17); break;
            default: break;
          }
        }
        for (size_t i = 0; i < blocks.size(); ++i) {
          if (k == 3 && c.change == Change::TimeInside && i == 4) t.f.tag(265).u64(kFirst + 10 * kMinuteMs);
          const B& b = blocks[i];
          // Now and then the value the cos phi rule and the crest factor know.
          const int16_t raw = (v % 7 == 0) ? 9900 : v;
          if (b.id == 22)
            t.Counter(b.id, b.channel, 1000 * v);
          else
            t.Block(b.id, b.channel, static_cast<int16_t>(raw - 1), static_cast<int16_t>(raw + 1), raw,
                    static_cast<uint16_t>(v & 3));
          ++v;
        }
        if (k == 3 && (c.change == Change::CutShort || c.change == Change::Truncated)) break;
      }
      if (c.change != Change::Truncated) t.End();
      dl::SetTrendDecodePlans(plans);
      if (c.change == Change::Truncated) {
        // The whole samples before the cut are kept, and the decode fails.
        EXPECT_THROW(Decode(t), ks::DataReadError);
      } else {
        results[plans] = Decode(t);
      }
      dl::SetTrendDecodePlans(true);
      for (const ks::Base* r : Records()) {
        const auto* p = reinterpret_cast<const uint8_t*>(r);
        if (ks::vector::IsEventType(r->type)) {  // its kind and time alone: an event holds pointers
          std::vector<uint8_t> place(sizeof r->timeStamp + 1, r->type);
          std::memcpy(place.data(), &r->timeStamp, sizeof r->timeStamp);
          images[plans].push_back(place);
        } else {
          images[plans].emplace_back(p, p + ks::RecordClassBytes(r->type));
        }
      }
    }
    EXPECT_EQ(results[1].records, results[0].records);
    EXPECT_EQ(results[1].blocks, results[0].blocks);
    EXPECT_EQ(results[1].timeDamaged, results[0].timeDamaged);
    EXPECT_EQ(results[0].plannedSamples, 0u);
    if (c.change != Change::Truncated) EXPECT_GT(results[1].plannedSamples, 0u);
    EXPECT_EQ(images[1].size(), images[0].size());
    EXPECT_GT(images[0].size(), 20u);
    for (size_t i = 0; i < std::min(images[0].size(), images[1].size()); ++i)
      EXPECT_EQ(images[1][i], images[0][i]) << "record " << i;
  }
}

}  // namespace
