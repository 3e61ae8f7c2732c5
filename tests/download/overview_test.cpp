// The overview into the selected entry, the decoder state and the parameter
// list; the preview of one parameter; the size estimate.
#include <gtest/gtest.h>

#include <cmath>

#include "app/download/overview_decoder.h"
#include "app/model/util_time.h"
#include "app/model/work_folder.h"
#include "tests/download/fake_download_ui.h"
#include "tests/download/result_file_builder.h"

namespace dl = ks::download;
using fake::ResultFile;

namespace {

constexpr uint64_t kStart = 86400000ull * 366 + 3723004;  // 2011-01-02 01:02:03.004
constexpr uint64_t kStop = kStart + 600000;

class Overview : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ks::RecreateWorkFolder());
    rig.session.Measurements.resize(1);
    rig.session.SelectedMeasurement = 0;
    path = ks::WorkFolder() + "MeasOver-1.dat";
  }
  // Section A with head and scaling entries, then section B.
  int Decode(const fake::OverviewHead& head, const std::function<void(ResultFile&)>& scaling,
             const std::function<void(ResultFile&)>& pixels = nullptr) {
    ResultFile f;
    head.Write(f);
    if (scaling) scaling(f);
    f.end();
    if (pixels) pixels(f);
    f.end();
    f.Write(path);
    return dl::QueryMeasurementOverview(path, rig.context);
  }
  dl::InfoMedida& entry() { return rig.session.Measurements[0]; }
  fake::DecoderRig rig;
  std::string path;
};

TEST_F(Overview, HeaderIntoTheEntryAndTheSession) {
  fake::OverviewHead h;
  h.topology = 1;
  h.storeVersion = 16;
  h.fdin = 1;
  h.parameterCount = 2;
  h.duration = 4;
  h.interval = 9;
  h.startMs = kStart;
  h.stopMs = kStop;
  h.appMode = 15;
  h.firstPixelMs = kStart + 10000;
  ASSERT_EQ(Decode(
                h,
                [](ResultFile& f) {
                  fake::Scaling(f, 1, 0, 0.5f, 1.0f);
                  fake::Scaling(f, 1, 1, 0.5f, 1.0f);
                  fake::Scaling(f, 32, 0, 1.0f, 0.0f);
                  fake::Scaling(f, 113, 0, 1.0f, 0.0f);
                },
                [](ResultFile& f) { fake::Pixel(f, 1, 0, 1, 2, 3, 4); }),
            0);
  const dl::InfoMedida& e = entry();
  EXPECT_EQ(e.TopologyCode, 1);
  EXPECT_EQ(e.Topology, 5);
  EXPECT_EQ(e.StoreVersion, 16u);
  EXPECT_EQ(e.FrequencyCode, 1.0f);
  EXPECT_EQ(e.ParameterCount, 2u);
  EXPECT_EQ(e.LoggerDuration, 4u);
  EXPECT_EQ(e.IntervalCode, 9u);
  EXPECT_EQ(e.StartMs, kStart);
  EXPECT_EQ(e.StopMs, kStop);
  EXPECT_EQ(e.AppMode, 15u);
  EXPECT_EQ(e.FirstPixelMs, kStart + 10000);
  EXPECT_EQ(std::make_tuple(e.Year, e.Month, e.Day, e.Hour, e.Minute, e.Second, e.Millisecond),
            std::make_tuple(2011u, uint8_t{1}, uint8_t{2}, uint8_t{1}, uint8_t{2}, uint8_t{3}, 4u));
  EXPECT_EQ(rig.state.OverviewStartTime, ks::InstrumentTimeToDateTime(kStart));
  EXPECT_EQ(rig.session.MeasurementEnd, ks::InstrumentTimeToDateTime(kStop));
  EXPECT_EQ(rig.state.FirstPixelTime, ks::InstrumentTimeToDateTime(kStart + 10000));
  EXPECT_DOUBLE_EQ(rig.session.Interval, 10.0 / 86400);
  EXPECT_EQ(rig.session.NominalVoltage, -1.0);
  EXPECT_EQ(rig.state.OverviewParameterIds, (std::vector<int32_t>{1, 32, 113}));
  // Each line keeps its id: 32 and 113 share the default caption "DPF".
  const auto& lines = rig.ui.lists[dl::ListControl::ListaParametros];
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::make_pair(std::string("Vrms ph-ph"), 1));
  EXPECT_EQ(lines[1], std::make_pair(std::string("DPF"), 32));
  EXPECT_EQ(lines[2], std::make_pair(std::string("DPF"), 113));
  EXPECT_EQ(rig.ui.configuration, "Single phase without neutral mode");
  EXPECT_EQ(rig.ui.appMode, "Logger");
  EXPECT_EQ(rig.ui.firstParameterSelections, 1);
  EXPECT_EQ(rig.ui.status, "");
}

TEST_F(Overview, TopologyAndIntervalCases) {
  struct Case {
    uint8_t topology;
    uint32_t appMode, interval;
    int result;
    uint8_t topologyCode;
    int32_t programTopology;
    uint32_t intervalCode;
    double intervalSeconds;
    const char* configuration;
    const char* message;
  } cases[] = {
      {15, 15, 9, 0, 4, 0, 9, 10, "N/A", nullptr},
      {0, 1, 9, 0, 0, 2, 14, 600, "Single phase with neutral mode", nullptr},
      {4, 15, 21, 0, 4, 0, 21, 0, "Wye mode", nullptr},
      {4, 15, 22, 1, 4, 0, 22, -1, "", "Interval out of range (22)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    rig.session = dl::DownloadSession();
    rig.ui = fake::DownloadUiLog();
    rig.state = dl::DecoderState();
    rig.session.Measurements.resize(1);
    rig.session.SelectedMeasurement = 0;
    rig.session.Interval = -1;
    fake::OverviewHead h;
    h.topology = c.topology;
    h.appMode = c.appMode;
    h.interval = c.interval;
    EXPECT_EQ(Decode(h, [](ResultFile& f) { fake::Scaling(f, 1, 0, 1, 0); }), c.result);
    EXPECT_EQ(entry().TopologyCode, c.topologyCode);
    EXPECT_EQ(entry().Topology, c.programTopology);
    if (c.message) {
      EXPECT_EQ(rig.ui.messages, std::vector<std::string>{c.message});
      continue;
    }
    EXPECT_EQ(entry().IntervalCode, c.intervalCode);
    EXPECT_NEAR(rig.session.Interval * 86400, c.intervalSeconds, 1e-6);
    EXPECT_EQ(rig.ui.configuration, c.configuration);
    // Monitor mode shows its notice instead of a preview.
    EXPECT_EQ(rig.ui.monitorNotices, c.appMode == 1 ? 1 : 0);
    EXPECT_EQ(rig.ui.firstParameterSelections, c.appMode == 1 ? 0 : 1);
  }
}

TEST_F(Overview, WrongTagStopsWithTheItemsMessage) {
  const char* messages[] = {"tag_config_block",
                            "TAG_STORE_VERSION_ID",
                            "TAG_FDIN_BLOCK",
                            "tag_num_pars_block",
                            "tag_duration_block",
                            "tag_time_block",
                            "tag_interval_block",
                            "tag_start_time_block",
                            "TAG_END_TIME_BLOCK",
                            "tag_application_mode_block",
                            "tag_start_time_block (first pixel)"};
  for (int i = 0; i < 11; ++i) {
    rig.ui.messages.clear();
    fake::OverviewHead h;
    h.wrongAt = i;
    h.wrongTag = 281;
    EXPECT_EQ(Decode(h, nullptr), 1);
    EXPECT_EQ(rig.ui.messages,
              std::vector<std::string>{std::string("QueryMeasurementOverview - Error decoding ") + messages[i]});
  }
}

TEST_F(Overview, RecordSizeEstimateAndCounters) {
  fake::OverviewHead h;
  ASSERT_EQ(Decode(h,
                   [](ResultFile& f) {
                     for (int32_t id : {1, 6, 9})
                       for (uint16_t ch = 0; ch < 4; ++ch) fake::Scaling(f, id, ch, 1, 0);
                     fake::Scaling(f, 4, 0, 1, 0);
                     for (uint16_t ch = 0; ch < 3; ++ch) fake::Scaling(f, 34, ch, 1, 0);
                     for (int32_t id = 300; id <= 350; ++id)
                       for (uint16_t ch = 0; ch < 4; ++ch) fake::Scaling(f, id, ch, 1, 0);
                     for (int32_t id = 606; id <= 656; ++id)
                       for (uint16_t ch = 0; ch < 4; ++ch) fake::Scaling(f, id, ch, 1, 0);
                   }),
            0);
  EXPECT_EQ(rig.session.TrendRecordBytes, 7224u);
  EXPECT_EQ(rig.state.RecordFamilyCount(), 6);
  EXPECT_EQ(rig.state.GroupParameterCounts[dl::kGroupUnbalance], 4);
  EXPECT_EQ(rig.state.GroupParameterCounts[dl::kGroupHarmonicFirst], 51);
  EXPECT_EQ(rig.state.GroupParameterCounts[dl::kGroupRms], 1);

  // Without scaling entries: no bytes, no lines, no preview.
  rig.ui = fake::DownloadUiLog();
  ASSERT_EQ(Decode(h, nullptr), 0);
  EXPECT_EQ(rig.session.TrendRecordBytes, 0u);
  EXPECT_TRUE(rig.ui.Lines(dl::ListControl::ListaParametros).empty());
  EXPECT_EQ(rig.ui.firstParameterSelections, 0);
}

TEST(EstimateRecordBytes, ClassesOfParameters) {
  dl::DecoderState state;
  state.ResetEstimate();
  struct Case {
    int32_t id, channel;
    uint32_t bytes;
  } cases[] = {{1, 0, 184},    {207, 0, 32}, {9, 0, 32},     {9, 4, 250},    {85, 5, 250},   {34, 0, 104},
               {300, 0, 4976}, {301, 0, 0},  {453, 0, 4976}, {606, 1, 1712}, {700, 0, 1712}, {10, 0, 250}};
  for (const Case& c : cases) EXPECT_EQ(dl::EstimateRecordBytes(c.id, c.channel, state), c.bytes) << c.id;
  EXPECT_EQ(state.RecordFamilyCounters[dl::kFamilyVHarm], 2);
  EXPECT_EQ(state.RecordFamilyCounters[dl::kFamilyEspectro], 2);
}

class Preview : public Overview {
 protected:
  // An overview of parameter 1 on channels 1..3 (and values of other kinds),
  // pixels raw values by channel and pixel.
  void WritePreview(int pixels) {
    ResultFile f;
    fake::OverviewHead h;
    h.startMs = kStart;
    h.stopMs = kStop;
    h.Write(f);
    for (uint16_t ch = 1; ch < 4; ++ch) fake::Scaling(f, 1, ch, 2.0f, 1.0f);
    fake::Scaling(f, 6, 0, 1, 0);
    f.end();
    for (int p = 0; p < pixels; ++p) {
      for (uint16_t ch = 1; ch < 4; ++ch) {
        const uint16_t raw = static_cast<uint16_t>(10 * p + ch);
        fake::Pixel(f, 1, ch, 9, raw, static_cast<uint16_t>(raw + 1), p == 1 && ch == 2 ? 65535 : raw);
      }
      fake::Pixel(f, 6, 0, 5, 5, 5, 5);
      fake::Pixel(f, 1, 0, 7, 7, 7, 7);   // channel 0 had no scaling entry
      fake::Pixel(f, 1, 12, 7, 7, 7, 7);  // beyond the four channels
    }
    f.end();
    f.Write(path);
  }
};

TEST_F(Preview, OneRecordPerPixelAndOneAtTheEnd) {
  WritePreview(3);
  entry().PixelSeconds = 90;
  rig.state.OverviewStartTime = ks::InstrumentTimeToDateTime(kStart);
  rig.session.MeasurementEnd = ks::InstrumentTimeToDateTime(kStop);
  ASSERT_EQ(dl::ReadOverviewPreview(path, 1, rig.context), 0);
  ASSERT_EQ(rig.session.PreviewRecords.size(), 4u);
  for (size_t k = 0; k < 3; ++k) {
    const ks::RMSVoltPhN& r = *rig.session.PreviewRecords[k];
    SCOPED_TRACE(k);
    EXPECT_EQ(r.type, ks::code::RMSVoltPhN);
    EXPECT_EQ(r.mask, 0b1110);
    EXPECT_NEAR((r.timeStamp - rig.state.OverviewStartTime) * 86400, 90.0 * k, 1e-4);
    for (int ch = 1; ch < 4; ++ch) {
      const float raw = static_cast<float>(10 * k + ch);
      EXPECT_EQ(r.minValues[ch], raw * 2 + 1);
      EXPECT_EQ(r.maxValues[ch], (raw + 1) * 2 + 1);
    }
  }
  // Raw 65535 is -1.
  EXPECT_EQ(rig.session.PreviewRecords[1]->avgValues[2], -1.0f * 2 + 1);
  const ks::RMSVoltPhN& last = *rig.session.PreviewRecords[3];
  EXPECT_EQ(last.timeStamp, rig.session.MeasurementEnd);
  EXPECT_EQ(last.maxValues[3], rig.session.PreviewRecords[2]->maxValues[3]);
  EXPECT_EQ(last.mask, 0b1110);
}

TEST_F(Preview, ValuesOfUnscaledChannelsOrChannelsAboveThreeAreLeftOut) {
  WritePreview(2);
  ASSERT_EQ(dl::ReadOverviewPreview(path, 1, rig.context), 0);
  for (const auto& r : rig.session.PreviewRecords) EXPECT_EQ(r->mask & 0b0001, 0);
  EXPECT_EQ(rig.session.PreviewRecords.size(), 3u);
  // A parameter without pixels gives no records.
  rig.session.PreviewRecords.clear();
  ASSERT_EQ(dl::ReadOverviewPreview(path, 2, rig.context), 0);
  EXPECT_TRUE(rig.session.PreviewRecords.empty());
}

TEST_F(Preview, IntervalCode22IsAcceptedAbove22Stops) {
  for (uint32_t interval : {22u, 23u}) {
    ResultFile f;
    fake::OverviewHead h;
    h.interval = interval;
    h.Write(f);
    f.end().end();
    f.Write(path);
    rig.ui.messages.clear();
    EXPECT_EQ(dl::ReadOverviewPreview(path, 1, rig.context), interval == 22 ? 0 : 1);
    EXPECT_EQ(rig.ui.messages.size(), interval == 22 ? 0u : 1u);
  }
}

}  // namespace
