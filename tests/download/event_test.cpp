// The event-list readers, the event-detail decoding and the power-wave
// decoding over result files built apart from the decoders.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/download/event_decoder.h"
#include "app/download/power_wave_decoder.h"
#include "app/model/event_records.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/medida_classes.h"
#include "app/model/util_time.h"
#include "app/model/work_folder.h"
#include "tests/download/event_file_builder.h"
#include "tests/download/fake_download_ui.h"

namespace dl = ks::download;
using fake::EventWord;
using fake::ListedEvent;

namespace {

constexpr uint64_t kT0 = 400000000000ull;  // instrument ms
constexpr double kMs = 1.0 / 86400000.0;

class Events : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ks::RecreateWorkFolder());
    rig.session.Measurements.resize(1);
    rig.session.SelectedMeasurement = 0;
    rig.session.EventListFile = "EventList-1.dat";
    rig.session.EventFile = "Event-1.dat";
    rig.session.PowerWaveFile = "PowerWave-1.dat";
    rig.session.WindowStart = ks::InstrumentTimeToDateTime(kT0);
    rig.session.WindowEnd = ks::InstrumentTimeToDateTime(kT0 + 60000);
    Mode(15);
  }
  void Mode(uint32_t appMode) { rig.session.Measurements[0].AppMode = appMode; }
  dl::InfoMedida& Entry() { return rig.session.Measurements[0]; }
  void WriteList(const std::vector<ListedEvent>& events) {
    fake::EventListFile(events).Write(ks::WorkFolder() + rig.session.EventListFile);
  }
  fake::DecoderRig rig;
};

float LevelBits(float v, uint32_t* bits) {
  std::memcpy(bits, &v, 4);
  return v;
}

TEST_F(Events, ListRecordsByKind) {
  uint32_t level = 0;
  LevelBits(187.5f, &level);
  // word 136: a dip on phase 2; word 218: a transient on phase N.
  WriteList({{kT0 + 10, level, 1500, 136},
             {kT0 + 20, level, 90, 218},
             {kT0 + 30, level, 40, EventWord(ks::kEventKindSwell, 1)},
             {kT0 + 40, level, 70000, EventWord(ks::kEventKindInterruption, 0)},
             {kT0 + 50, level, 0, EventWord(ks::kEventKindRapidVoltageChange, 2)},
             {kT0 + 60, level, 0, EventWord(9 /* unbalance: no record */)}});
  std::vector<ks::OwnedRecord> records;
  ks::MonitorEventList entries;
  dl::ImportMeasurementEventList(records, entries, rig.context);
  ASSERT_EQ(entries.size(), 6u);
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0]->type, ks::code::Dip);
  const auto& dip = static_cast<const ks::Dip&>(*records[0]);
  EXPECT_EQ(dip.phase, 2);
  EXPECT_EQ(dip.level, 187.5f);
  EXPECT_EQ(dip.eventWord, 136u);
  EXPECT_DOUBLE_EQ(dip.duration, 1500 * kMs);
  EXPECT_EQ(records[1]->type, ks::code::Transitorio);
  EXPECT_EQ(records[1]->mask, 0x08);
  EXPECT_EQ(records[2]->type, ks::code::Swell);
  EXPECT_EQ(records[3]->type, ks::code::Interrupcion);
  EXPECT_EQ(records[4]->type, ks::code::VRT);
  EXPECT_EQ(records[0]->timeStamp, ks::InstrumentTimeToDateTime(kT0 + 10));
  // Entries for every event.
  EXPECT_EQ(entries[1]->SubType, 13u);
  EXPECT_EQ(entries[1]->Phase, 3u);
  EXPECT_EQ(entries[5]->SubType, 9u);
  EXPECT_EQ(entries[0]->Level, 187.5f);
  EXPECT_EQ(entries[0]->Start, ks::InstrumentTimeToDateTime(kT0 + 10));
}

TEST_F(Events, ListChoice) {
  const uint32_t dip = EventWord(ks::kEventKindDip);
  struct Case {
    const char* what;
    uint32_t appMode;
    bool detailedChecked;
    ListedEvent event;
    bool recorded;
  } cases[] = {
      {"at WindowStart", 15, false, {kT0, 0, 1, dip}, true},
      {"at WindowEnd", 15, false, {kT0 + 60000, 0, 1, dip}, true},
      {"before the window", 15, false, {kT0 - 1, 0, 1, dip}, false},
      {"after the window", 15, false, {kT0 + 60001, 0, 1, dip}, false},
      {"detail event unchecked", 15, false, {kT0 + 5, 0, 1, dip | 1u}, false},
      {"detail event checked", 15, true, {kT0 + 5, 0, 1, dip | 1u}, true},
      {"monitor mode ignores the window", 1, false, {kT0 + 999999, 0, 1, dip}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mode(c.appMode);
    rig.ui.checkBoxes[dl::CheckBox::CBDetailedEvents] = {c.detailedChecked, true};
    WriteList({c.event});
    std::vector<ks::OwnedRecord> records;
    ks::MonitorEventList entries;
    dl::ImportMeasurementEventList(records, entries, rig.context);
    EXPECT_EQ(entries.size(), 1u);
    EXPECT_EQ(records.size(), c.recorded ? 1u : 0u);
  }
}

TEST_F(Events, QueryListMonitorModeKeepsTheRecordedKinds) {
  Mode(1);
  std::vector<ListedEvent> list;
  for (uint32_t kind = 0; kind <= 17; ++kind) list.push_back({kT0 + kind, 0, 1, EventWord(kind, 0, kind == 6)});
  list[3].word |= 1u << 18;
  WriteList(list);
  dl::QueryMeasurementEventList(rig.context);
  ASSERT_EQ(rig.session.EventTimes.size(), 5u);
  std::vector<uint8_t> kinds;
  for (const auto& e : rig.session.EventTimes) kinds.push_back(e.EventType);
  EXPECT_EQ(kinds, (std::vector<uint8_t>{4, 5, 6, 7, 13}));
  EXPECT_EQ(Entry().EventCount, 5);
  EXPECT_EQ(Entry().DetailedEventCount, 1);
  EXPECT_TRUE(rig.session.EventDetailsCaptured);  // bit 18 of a dropped event counts too
  EXPECT_EQ(rig.ui.checkBoxes[dl::CheckBox::CBEvents].second, true);
  EXPECT_EQ(rig.ui.checkBoxes[dl::CheckBox::CBDetailedEvents].second, true);
  const auto& n = rig.state.RecordFamilyCounters;
  EXPECT_EQ(n[dl::kFamilyDipSwell], 2);
  EXPECT_EQ(n[dl::kFamilyInterruption], 1);
  EXPECT_EQ(n[dl::kFamilyRvc], 1);
  EXPECT_EQ(n[dl::kFamilyTransient], 1);

  // Only kinds 0..3 in monitor mode: nothing listed, the events box disabled.
  WriteList({{kT0, 0, 1, EventWord(0)}, {kT0, 0, 1, EventWord(3)}});
  dl::QueryMeasurementEventList(rig.context);
  EXPECT_TRUE(rig.session.EventTimes.empty());
  EXPECT_EQ(Entry().EventCount, 0);
  EXPECT_EQ(rig.ui.checkBoxes[dl::CheckBox::CBEvents].second, false);
}

TEST_F(Events, QueryListOfNoEventsZeroesTheCountsAndLeavesTheBoxes) {
  Entry().EventCount = 7;
  Entry().DetailedEventCount = 3;
  rig.ui.checkBoxes[dl::CheckBox::CBEvents] = {true, true};
  WriteList({});
  dl::QueryMeasurementEventList(rig.context);
  EXPECT_EQ(Entry().EventCount, 0);
  EXPECT_EQ(Entry().DetailedEventCount, 0);
  EXPECT_EQ(rig.ui.checkBoxes.size(), 1u);
  EXPECT_EQ(rig.ui.checkBoxes[dl::CheckBox::CBEvents], std::make_pair(true, true));
}

TEST_F(Events, ListWrongTagsAndCuts) {
  fake::ResultFile f;
  f.u16(2);
  fake::Event(f, {kT0, 0, 1, EventWord(4)});
  f.tag(270);
  f.Write(ks::WorkFolder() + rig.session.EventListFile);
  std::vector<ks::OwnedRecord> records;
  ks::MonitorEventList entries;
  dl::ImportMeasurementEventList(records, entries, rig.context);
  EXPECT_EQ(rig.ui.messages, std::vector<std::string>{"QueryMeasurementEventList - Error decoding tag_bin_data"});
  EXPECT_EQ(records.size(), 1u);  // what came before stays

  fake::ResultFile cut;
  cut.u16(1).tag(271).u64(kT0).u32(0);
  cut.Write(ks::WorkFolder() + rig.session.EventListFile);
  EXPECT_THROW(dl::QueryMeasurementEventList(rig.context), ks::DataReadError);
}

// ---- event details

class Details : public Events {
 protected:
  dl::EventDetailResult Decode() { return dl::QueryMeasurementEvent(records, rig.context); }
  void Write(fake::EventDetailFile& f) { f.f.Write(ks::WorkFolder() + rig.session.EventFile); }
  const ks::EventoVessor& Rec(size_t i) { return static_cast<const ks::EventoVessor&>(*records.at(i)); }
  std::vector<ks::OwnedRecord> records;
};

TEST_F(Details, DefaultVoltageScalingByMode) {
  for (uint32_t mode : {10u, 15u}) {
    SCOPED_TRACE(mode);
    Mode(mode);
    records.clear();
    fake::EventDetailFile f(1, 2, 1, 0, fake::ScalingGroups{});
    f.Event({kT0, 0, 0, EventWord(4)}).Wave(kT0, 1000).Wave(kT0 + 1, 1000).End();
    Write(f);
    Decode();
    ASSERT_EQ(records.size(), 1u);
    const double factor = mode == 10 ? 0.18310547f : 0.010789594f;
    EXPECT_DOUBLE_EQ(Rec(0).waveforms[0].samples[0], 1000 * factor);
  }
}

TEST_F(Details, AbsentScalingMarkerIsNotAFactor) {
  // The overview carried neither RMS nor half-cycle voltage: the markers stand there.
  rig.state.ResetForOverview();
  rig.state.SetTrendScaling(6, 0, 2.0f, 0.5f);
  const dl::ScalingBlock b = dl::DefaultEventScaling(rig.context);
  EXPECT_EQ(b.groups[6][0], 1.0f);  // half-cycle voltage factor
  EXPECT_EQ(b.groups[4][0], 0.0f);
  EXPECT_FLOAT_EQ(b.groups[3][0], 0.00019073486f / 2.0f);  // waveform current from RMS current
  EXPECT_EQ(b.groups[7][0], 2.0f);
}

TEST_F(Details, RecordsNumberedAcrossAnUnchosenEvent) {
  fake::EventDetailFile f(3, 2, 1, 0, fake::ScalingGroups::Uniform(1.0f));
  f.Event({kT0 + 1, 0, 0, EventWord(4)}).Waves(kT0 + 1, 16);
  f.Event({kT0 - 5000, 0, 0, EventWord(4)}).Waves(kT0 - 5000, 16);  // before the window
  f.Event({kT0 + 3, 0, 0, EventWord(9)}).Waves(kT0 + 3, 16);        // any kind gets a record here
  f.End();
  Write(f);
  Decode();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(Rec(0).eventNumber, 1u);
  EXPECT_EQ(Rec(1).eventNumber, 2u);
  EXPECT_EQ(Rec(1).eventWord, EventWord(9));
  EXPECT_TRUE(rig.ui.messages.empty());
}

TEST_F(Details, FewerItemsThanTheBlocksHold) {
  fake::EventDetailFile f(1, 4, 2, 0, fake::ScalingGroups::Uniform(1.0f));
  f.Event({kT0, 0, 0, EventWord(4)}).Waves(kT0, 6).End();  // channel 0 full, channel 1 half
  Write(f);
  const auto r = Decode();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(r.hasWaveEvents);
  EXPECT_EQ(Rec(0).sampleCount, 8u);
  EXPECT_EQ(Rec(0).waveforms[0].samples[3], 3.0);
  EXPECT_EQ(Rec(0).waveforms[1].samples[1], 5.0);
  // Spacing: 5 ms over 8 positions.
  EXPECT_DOUBLE_EQ(Rec(0).sampleTimes[2], ks::InstrumentTimeToDateTime(kT0) + 2 * (5 * kMs / 8));
}

// The half-cycle entries were placed 25 ms apart from the first one's time,
// whatever the times the file gives them: a downloaded RMS event drawn 2.5
// times as long as the event list says at 50 Hz (its entries 10 ms apart),
// three times at 60 Hz and twenty times at 400 Hz. Each entry stands at its
// own time.
TEST_F(Details, HalfCyclesWerePlaced25MsApartWhateverTheirOwnTimes) {
  struct Case {
    const char* frequency;
    uint16_t samples;
    std::vector<uint64_t> offsets;  // of the entries' times, ms after kT0 + 100
  } cases[] = {
      {"50 Hz", 750, {0, 10, 20, 30}},
      {"60 Hz", 900, {0, 8, 17, 25}},
      {"400 Hz", 750, {0, 1, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frequency);
    records.clear();
    fake::EventDetailFile f(1, c.samples, 5, 300, fake::ScalingGroups::Uniform(2.0f));
    f.Event({kT0, 0, 0, EventWord(4)});
    for (uint64_t offset : c.offsets) f.HalfEntry(kT0 + 100 + offset);
    f.End();
    Write(f);
    const auto r = Decode();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(r.hasRmsEvents);
    EXPECT_FALSE(r.hasWaveEvents);
    EXPECT_EQ(Rec(0).sampleCount, 0u);
    ASSERT_EQ(Rec(0).halfCycleCount, c.offsets.size());
    for (size_t m = 0; m < c.offsets.size(); ++m)
      EXPECT_DOUBLE_EQ(Rec(0).halfCycleTimes[m], ks::InstrumentTimeToDateTime(kT0 + 100 + c.offsets[m])) << m;
    EXPECT_EQ(Rec(0).halfCycles[1].channels[5].value1, 10.0f);
    EXPECT_EQ(Rec(0).halfCycles[1].channels[5].value3, 14.0f);
  }
}

TEST_F(Details, HalfCyclesStartAtChannelZeroAfterAnIncompleteWaveform) {
  fake::EventDetailFile f(1, 2, 1, 10, fake::ScalingGroups::Uniform(1.0f));
  f.Event({kT0, 0, 0, EventWord(4)}).Waves(kT0, 3).HalfEntry(kT0 + 50).End();
  Write(f);
  Decode();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(Rec(0).halfCycleCount, 1u);
  EXPECT_EQ(Rec(0).halfCycles[0].channels[0].value1, 0.0f);
  EXPECT_EQ(Rec(0).halfCycles[0].channels[7].value1, 7.0f);
  EXPECT_DOUBLE_EQ(Rec(0).halfCycleTimes[0], ks::InstrumentTimeToDateTime(kT0 + 50));
}

TEST_F(Details, CountsBeyondTheRecordAreRefused) {
  struct Case {
    uint16_t samples, blocks, halfCycles;
    const char* message;
  } cases[] = {
      {4501, 1, 300, "QueryMeasurementEvent - Error decoding tag_num_wav_tw"},
      {900, 5, 301, "QueryMeasurementEvent - Error decoding tag_num_half_rms_vals"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    rig.ui.messages.clear();
    fake::EventDetailFile f(1, c.samples, c.blocks, c.halfCycles, fake::ScalingGroups::Uniform(1.0f));
    f.Event({kT0, 0, 0, EventWord(4)}).Waves(kT0, 10).End();
    Write(f);
    Decode();
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(rig.ui.messages, std::vector<std::string>{c.message});
  }
}

TEST_F(Details, ACutFileFreesTheRecordInHand) {
  fake::EventDetailFile f(2, 2, 1, 0, fake::ScalingGroups::Uniform(1.0f));
  f.Event({kT0, 0, 0, EventWord(4)}).Waves(kT0, 16).Event({kT0 + 2, 0, 0, EventWord(4)}).Waves(kT0, 3);
  f.f.bytes.resize(f.f.bytes.size() - 3);
  Write(f);
  EXPECT_THROW(Decode(), ks::DataReadError);
  EXPECT_EQ(records.size(), 1u);
}

TEST(EventFileTime, Low48BitsSigned) {
  EXPECT_EQ(dl::EventFileTimeToDateTime(kT0 | 0xABCD000000000000ull), ks::InstrumentTimeToDateTime(kT0));
  EXPECT_DOUBLE_EQ(dl::EventFileTimeToDateTime(0x0000FFFFFFFFFFFFull), ks::kInstrumentEpoch - kMs);
}

// ---- power wave

std::string BinDir() {
  const char* bin = std::getenv("KESTRUM_BIN_DIR");
  return bin ? bin : "bin";
}

class PowerWave : public Events {
 protected:
  PowerWave() { ks::SetKestrumDbLibraryPath(BinDir() + "/libs/libKestrumDB.so"); }
  void SetUp() override {
    Events::SetUp();
    records = std::make_unique<ks::vector>();
  }
  int Decode() { return dl::QueryPowerWave(*records, config, rig.context); }
  void Write(fake::PowerWaveFile& f) { f.f.Write(ks::WorkFolder() + rig.session.PowerWaveFile); }
  const ks::Waveform& At(int32_t i) { return static_cast<const ks::Waveform&>(*records->ItemAt(i)); }
  ks::Configuration config;
  std::unique_ptr<ks::vector> records;
};

TEST_F(PowerWave, RecordsSpanTheFirstStartToTheLastEnd) {
  fake::PowerWaveFile f(750, 2, fake::ScalingGroups::Uniform(0.5f));
  f.Record(0, 1000, 1200).Record(1, 1200, 1400).End();
  Write(f);
  EXPECT_EQ(Decode(), 0);
  ASSERT_EQ(records->ItemCount(), 1500);
  const double base = ks::InstrumentTimeToDateTime(1000);
  EXPECT_DOUBLE_EQ(At(0).timeStamp, base);
  EXPECT_NEAR(At(1499).timeStamp - base, 1499 * (400.0 / 1500) * kMs, 1e-10);
  // Sample 749 of record 0 is followed by sample 0 of record 1: 150 skipped.
  EXPECT_EQ(At(749).avgValues[0], 0.5f * 749);
  EXPECT_EQ(At(750).avgValues[0], 0.5f * 1);
  EXPECT_EQ(At(750).type, ks::code::Waveform);
  EXPECT_EQ(At(750).maxValues[0], 0.0f);
}

TEST_F(PowerWave, EndsAndCounts) {
  struct Case {
    const char* what;
    uint32_t samples, records;
    uint64_t lastEnd;
    int32_t expected;
    int status;
  } cases[] = {
      {"no records", 750, 0, 0, 0, 0},
      {"an end of 0: 200 ms per record", 900, 2, 0, 1800, 0},
      {"more samples than a block holds", 901, 1, 1200, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig.ui.messages.clear();
    records = std::make_unique<ks::vector>();
    fake::PowerWaveFile f(c.samples, c.records, fake::ScalingGroups::Uniform(1.0f));
    for (uint32_t r = 0; r < c.records; ++r) f.Record(r, 1000 + 200 * r, r + 1 == c.records ? c.lastEnd : 0);
    f.End();
    Write(f);
    EXPECT_EQ(Decode(), c.status);
    EXPECT_EQ(records->ItemCount(), c.expected);
    if (c.expected == 1800) {
      EXPECT_NEAR(At(1799).timeStamp - At(0).timeStamp, 1799 * (200.0 / 900) * kMs, 1e-10);
    }
  }
}

TEST_F(PowerWave, MoreRecordsThanTheFileHoldsAreRefused) {
  fake::PowerWaveFile f(750, 3, fake::ScalingGroups::Uniform(1.0f));
  f.Record(0, 1000, 1200).Record(1, 1200, 1400).End();
  Write(f);
  EXPECT_NE(Decode(), 0);
  EXPECT_EQ(records->ItemCount(), 0);
  EXPECT_EQ(rig.ui.messages, std::vector<std::string>{"QueryPowerWave - Error decoding TAG_POWER_WAVE_DATA"});
}

TEST_F(PowerWave, AWrongEndTagAppendsNothing) {
  fake::PowerWaveFile f(750, 1, fake::ScalingGroups::Uniform(1.0f));
  f.Record(0, 1000, 1200);
  f.f.tag(287).u32(0).u16(0);
  Write(f);
  EXPECT_NE(Decode(), 0);
  EXPECT_EQ(records->ItemCount(), 0);
  EXPECT_EQ(rig.ui.messages, std::vector<std::string>{"QueryPowerWave - Error decoding TAG_FINAL_BLOCK"});
}

}  // namespace
