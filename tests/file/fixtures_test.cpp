// Whole files of each version, built byte by byte with the builder, read
// through the file layer; and a whole measurement written and read back.
#include <gtest/gtest.h>

#include "tests/file/file_test_support.h"
#include "tests/file/hxqo_builder.h"

namespace ks::file {
namespace {

using kstest::As;
using kstest::Bytes;
using kstest::Triple;

// A text block for a version: KSVer and appMode as given.
kstest::ConfigText Text(int ksver, int appMode, std::string fnom = "50.00") {
  kstest::ConfigText t;
  t.ksver = ksver;
  t.fnom = std::move(fnom);
  t.tags = kstest::StandardTags(appMode);
  return t;
}

// An EN 50160 block as a measurement file holds it (three 80-character texts).
Bytes En50160Block(bool fullEvents) {
  Bytes b;
  b.add(kstest::MonitorEvents({{1, 4, 46000.0, 0.001, 180.0f, 2, 1, 3}}, fullEvents));
  b.add(kstest::MonitorDevice(281u << 5, "en", false)).add(kstest::MonitorItems(false)).add(kstest::MonitorEnd(0, 0));
  b.add(kstest::MonitorResults({{kstest::EntryTag(81, 0), 4}})).add(kstest::MonitorEnd(0, 0));
  return b;
}
Bytes Gost32145Block() {
  Bytes b;
  b.add(kstest::MonitorEvents({}, true));
  b.add(kstest::MonitorDevice(281u << 5, "go", true)).add(kstest::MonitorItems(true)).add(kstest::MonitorEnd(0, 0));
  b.add(kstest::MonitorResults({{kstest::EntryTag(197, 1), 10}})).add(kstest::MonitorEnd(0, 0));
  return b;
}

TEST(VersionFixtures, Version20CorrectsEnergyEntries) {
  for (const char* version : {"2.0", "2.1"}) {
    Bytes f = kstest::FileHead(version, Text(2000, 6), {"old"}, false);
    f.f64(1.0 / 96).u32(3);
    // EActiva with minimum and maximum 0: maximum and average exchanged in 2.0.
    f.u8(119).add(kstest::PerChannelTriple(40000.5, {{true, 0, 0.0f, 0.0f, 7.5f}}, false));
    // The same for an RMS voltage record: never exchanged.
    f.u8(0).add(kstest::PerChannelTriple(40000.5, {{true, 0, 0.0f, 0.0f, 7.5f}}, false));
    // Medida itself: never exchanged.
    f.u8(77).add(kstest::PerChannelTriple(40000.5, {{true, 0, 0.0f, 0.0f, 7.5f}}, false));
    auto m = kstest::ReadImage(f.d);
    EXPECT_EQ(m.start.version, std::string(version) == "2.0" ? 20 : 21);
    ASSERT_EQ(m.records.size(), 3u);
    const auto& e = As<Medida>(m.records[0]);
    const bool corrected = std::string(version) == "2.0";
    EXPECT_EQ(e.maxValues[0], corrected ? 7.5f : 0.0f) << version;
    EXPECT_EQ(e.avgValues[0], corrected ? 0.0f : 7.5f) << version;
    EXPECT_EQ(As<Medida>(m.records[1]).avgValues[0], 7.5f);
    EXPECT_EQ(As<Medida>(m.records[2]).avgValues[0], 7.5f);
    EXPECT_EQ(m.config.notes, std::vector<std::string>{"old"});
    EXPECT_EQ(m.config.recordingInterval, 1.0 / 96);
    EXPECT_EQ(m.config.fileStartTime, 0.0);  // KSVer 2000: no tail
    EXPECT_EQ(m.bytesLeft, 0u);
  }
}

TEST(VersionFixtures, Version30HasNoStatusWordsAndReadsTheEn50160Block) {
  Bytes f = kstest::FileHead("3.0", Text(4010, 1), {}, false);
  f.f64(46000.0).f64(46001.0);  // KSVer 4010: the two times only
  f.f64(1.0 / 144).u32(2);
  std::vector<Triple> ch(8);
  for (int c = 0; c < 8; ++c) ch[c] = {c >= 4, 0, 1.0f * c, 2.0f * c, 1.5f * c};
  f.u8(2).add(kstest::PerChannelTriple(46000.25, ch, false));
  f.u8(72).add(kstest::PerChannelTriple(46000.25, {{true, 0, 1, 3, 2}, {false}, {true, 0, 4, 6, 5}}, false));
  f.add(En50160Block(false));  // KSVer below 4203: 32-byte events
  auto m = kstest::ReadImage(f.d);
  EXPECT_EQ(m.start.version, 30);
  EXPECT_EQ(m.config.fileEndTime, 46001.0);
  ASSERT_EQ(m.records.size(), 2u);
  const auto& a = As<Medida>(m.records[0]);
  EXPECT_EQ(a.mask, 0xF0);
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(a.minValues[s], 1.0f * (s + 4));
    EXPECT_EQ(a.maxValues[s], 2.0f * (s + 4));
    EXPECT_EQ(a.avgValues[s], 1.5f * (s + 4));
  }
  const auto& t = As<Medida>(m.records[1]);
  EXPECT_EQ(t.mask, 0x05);
  EXPECT_EQ(t.avgValues[1], 5.0f);
  ASSERT_EQ(m.en->Events.size(), 1u);
  EXPECT_EQ(m.en->Events[0]->Phase, 2u);
  EXPECT_EQ(m.en->Events[0]->Crossing, 0u);
  EXPECT_EQ(m.en->Results[0].Parameter, 81u);
  EXPECT_EQ(MonitorText(m.en->DeviceSite), "enSite");
  EXPECT_EQ(m.bytesLeft, 0u);
}

TEST(VersionFixtures, Version45IsAcceptedWithStatusWordsAndOldEvents) {
  Bytes f = kstest::FileHead("4.5", Text(4201, 4), {}, false);
  f.f64(46000.0).f64(46002.0).u8(1).u8(1).f32(80.0f);
  f.f64(1.0 / 1440).u32(4);
  f.u8(0).add(kstest::PerChannelTriple(46000.5, {{true, 0x0A, 220, 240, 230}}, true));
  f.u8(68).f64(46000.6).f64(0.0001).f32(150.0f).u8(1);  // no event word before 5.1
  f.u8(73).f64(46000.7).f64(0.5).u8(2);                 // no event word before 5.3
  // EventoVessor of 4.5: no leading word, 2-byte half-cycles.
  f.u8(95).f64(46000.8).u32(1).u32(1).u32(2).f64(46000.8).f64(46000.9).f64(3.0).f64(4.0);
  f.u32(1).u32(1).f64(46000.85).u16(2).i16(-1).i16(2).i16(-3);
  auto m = kstest::ReadImage(f.d);
  EXPECT_EQ(m.start.version, 45);
  EXPECT_TRUE(m.start.accepted);
  EXPECT_EQ(m.config.demandCurrent, 80.0f);
  EXPECT_EQ(m.config.screensDownloaded, 1);
  ASSERT_EQ(m.records.size(), 4u);
  EXPECT_EQ(As<Medida>(m.records[0]).statusWords[0], 0x0Au);
  const auto& d = As<Dip>(m.records[1]);
  EXPECT_EQ(d.level, 150.0f);
  EXPECT_EQ(d.eventWord, 0u);
  EXPECT_EQ(d.phase, 1);
  EXPECT_EQ(As<Interrupcion>(m.records[2]).phase, 2);
  const auto& e = As<EventoVessor>(m.records[3]);
  EXPECT_EQ(e.eventWord, 62u);
  EXPECT_EQ(e.sampleCount, 2u);
  EXPECT_EQ(e.waveforms[0].samples[1], 4.0);
  EXPECT_EQ(e.halfCycleCount, 1u);
  EXPECT_EQ(e.halfCycles[0].channels[0].flags, 2u);
  EXPECT_EQ(e.halfCycles[0].channels[0].value3, -3.0f);
  EXPECT_EQ(m.bytesLeft, 0u);
}

TEST(VersionFixtures, SingleValueEntriesWithoutChannelsStillCarryTheirFirstBlock) {
  Bytes f = kstest::FileHead("5.4", Text(5300, 3), {}, true);
  f.f64(46000.0).f64(46002.0).u8(0).u8(0).f32(1.0f).zeros(96).i32(0);
  f.f64(1.0 / 1440).u32(2);
  f.u8(85).f64(46000.1).u32(0).u8(1).u32(4).f32(1.0f).f32(3.0f).f32(2.0f);  // N = 0
  // N = 3: the blocks of channels 1 and 2 are a flag and, for flag 1, three bytes.
  f.u8(70).f64(46000.2).u32(3).u8(1).u32(0).f32(49.0f).f32(51.0f).f32(50.0f).u8(1).raw("abc").u8(0);
  auto m = kstest::ReadImage(f.d);
  ASSERT_EQ(m.records.size(), 2u);
  EXPECT_EQ(As<UnbalanceVn>(m.records[0]).avgValue, 2.0f);
  EXPECT_EQ(As<UnbalanceVn>(m.records[0]).statusFlags, 4u);
  EXPECT_EQ(As<UnbalanceVn>(m.records[1]).maxValue, 51.0f);
  EXPECT_EQ(m.bytesLeft, 0u);
}

TEST(VersionFixtures, Version35IsRefused) {
  Bytes f = kstest::FileHead("3.5", Text(4010, 0), {}, false);
  auto m = kstest::ReadImage(f.d);
  EXPECT_EQ(m.start.version, 35);
  EXPECT_FALSE(m.start.accepted);
  EXPECT_EQ(m.config.recordingLocation, "");  // nothing after the header is read
}

TEST(VersionFixtures, Version50HasTwoByteHalfCycles) {
  Bytes f = kstest::FileHead("5.0", Text(4300, 3, "60.00"), {}, false);
  f.f64(46000.0).f64(46002.0).u8(0).u8(0).f32(1.0f);
  f.f64(1.0 / 1440).u32(1);
  f.u8(95).f64(46000.8).u32(0x0D).u32(8).u32(0).u32(0);  // no samples
  f.u32(2).u32(8).f64(46000.81).f64(46000.82);
  for (int row = 0; row < 2; ++row)
    for (int ch = 0; ch < 8; ++ch) f.u16(5).i16(-3).i16(0).i16(7);
  auto m = kstest::ReadImage(f.d);
  EXPECT_EQ(m.start.version, 50);
  ASSERT_EQ(m.records.size(), 1u);
  const auto& e = As<EventoVessor>(m.records[0]);
  EXPECT_EQ(e.eventWord, 0x0Du);
  EXPECT_EQ(e.sampleCount, 0u);
  EXPECT_EQ(e.halfCycleCount, 2u);
  EXPECT_EQ(e.halfCycleTimes[1], 46000.82);
  const CycData& cd = e.halfCycles[1].channels[7];
  EXPECT_EQ(cd.flags, 5u);
  EXPECT_EQ(cd.value1, -3.0f);
  EXPECT_EQ(cd.value2, 0.0f);
  EXPECT_EQ(cd.value3, 7.0f);
  EXPECT_EQ(m.bytesLeft, 0u);
}

TEST(VersionFixtures, Version52ReadsNoNdeAndBothBlocks) {
  auto t = Text(5200, 1);
  Bytes f = kstest::FileHead("5.2", t, {}, false);
  f.f64(46000.0).f64(46002.0).u8(0).u8(0).f32(1.0f);
  f.f64(1.0 / 1440).u32(3);
  f.u8(80).f64(46000.6).f64(0.0002).f32(260.0f).u32(0x0C).u8(3);  // event word from 5.1
  f.u8(106).f64(46000.7).f64(0.25).u8(0);                         // none before 5.3
  f.u8(95).f64(46000.8).u32(0x0D).u32(8).u32(0).u32(0).u32(1).u32(8).f64(46000.81);
  for (int ch = 0; ch < 8; ++ch) f.f32(1.0f * ch).f32(2.0f).f32(3.0f).u32(ch);
  f.add(En50160Block(true)).add(Gost32145Block());
  auto m = kstest::ReadImage(f.d);
  EXPECT_EQ(m.start.version, 52);
  EXPECT_EQ(m.config.nde, -1);  // the tag stands in line 12 but 5.2 files never read it
  EXPECT_EQ(m.config.ne, 7);
  ASSERT_EQ(m.records.size(), 3u);
  EXPECT_EQ(As<Dip>(m.records[0]).eventWord, 0x0Cu);
  EXPECT_EQ(As<Dip>(m.records[0]).type, 80);
  EXPECT_EQ(As<Interrupcion>(m.records[1]).duration, 0.25);
  EXPECT_EQ(As<EventoVessor>(m.records[2]).halfCycles[0].channels[6].value1, 6.0f);
  EXPECT_EQ(As<EventoVessor>(m.records[2]).halfCycles[0].channels[6].flags, 6u);
  ASSERT_EQ(m.en->Events.size(), 1u);
  EXPECT_EQ(m.en->Events[0]->Harmonic, 3u);
  EXPECT_EQ(m.gost->Results[0].Parameter, 197u);
  EXPECT_EQ(MonitorText(m.gost->SpecTexts[3]), "S3");
  EXPECT_EQ(m.bytesLeft, 0u);
}

TEST(VersionFixtures, Version54FullFile) {
  auto t = Text(5300, 20);
  t.topol = 2;
  Bytes f = kstest::FileHead("5.4", t, {"note 1"}, true, "Tavik 5 Pro");
  f.f64(46000.0).f64(46002.0).u8(1).u8(0).f32(2.5f);
  f.zeros(24 * 4).i32(510);
  for (int i = 0; i < 11; ++i) f.f32(10.0f + i);
  f.f64(1.0 / 1440).u32(9);
  f.u8(151).add(kstest::PerChannelTriple(46000.1, {{true, 3, 0.1f, 0.3f, 0.2f}, {false}, {false}, {false}}, true));
  f.u8(123).add(kstest::PerChannelTriple(46000.1, {{true, 0, 1, 2, 3}, {false}, {false}, {false}, {true, 0, 4, 5, 6}},
                                         true));  // a THD record with more than three blocks
  f.u8(172).f64(46000.1).u32(1).u8(1).u32(2).f32(10).f32(30).f32(20);
  f.u8(75).f64(46000.1).u32(2).u8(1).u32(0).f32(0.4f).u8(0).u32(1);
  f.u8(84).f64(46000.2).f64(0.001).u32(8).u8(0).u8(1).u32(2).f32(5).f32(-5).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
  f.u8(82).f64(46000.3).f64(0.0001).u8(1).u8(1).u8(0).zeros(32).u32(8);
  for (int c = 0; c < 8; ++c) {
    f.u8(c == 0);
    if (c == 0) f.u32(2).f32(1).f32(2).u32(1).f32(1.5f);
  }
  f.u8(48).f64(46000.4).i32(1).i32(0).f32(20.0f).u8(0).u8(1).u32(5).u32(6).zeros(32).u32(2).f32(7).f32(8);
  f.u8(66).f64(46000.5).u32(4).raw("BM\x01\x02");
  f.u8(200);  // codes 185..255 carry nothing
  f.raw("trailing bytes are ignored");
  auto m = kstest::ReadImage(f.d);
  EXPECT_EQ(m.start.version, 54);
  EXPECT_EQ(m.config.deviceType, "Tavik 5 Pro");
  EXPECT_EQ(m.config.appMode, 20);
  EXPECT_EQ(m.config.nde, 2);
  EXPECT_EQ(m.config.Topol, 2);
  EXPECT_EQ(m.config.firmwareNumber, 510);
  EXPECT_EQ(m.config.motorRatings.ratedPowerKW, 10.0f);
  EXPECT_EQ(m.config.motorRatings.torqueUnit, 20.0f);
  EXPECT_EQ(m.config.eventsDownloaded, 1);
  EXPECT_EQ(m.config.demandCurrent, 2.5f);
  ASSERT_EQ(m.records.size(), 7u);
  EXPECT_EQ(As<Medida>(m.records[0]).avgValues[0], 0.2f);
  EXPECT_EQ(As<Medida>(m.records[0]).statusWords[0], 3u);
  EXPECT_TRUE(m.multichannelThd);
  EXPECT_EQ(As<Medida>(m.records[1]).mask, 0x11);
  EXPECT_EQ(As<UnbalanceVn>(m.records[2]).avgValue, 20.0f);
  EXPECT_EQ(As<UnbalanceVn>(m.records[2]).statusFlags, 2u);
  const auto& p = As<Pst>(m.records[3]);
  EXPECT_EQ(p.values.size(), 2u);
  EXPECT_EQ(p.values[0], 0.4f);
  EXPECT_EQ(p.mask & 0x03, 0x01);
  EXPECT_EQ(p.statusFlags[1], 1u);
  const auto& tr = As<Transitorio>(m.records[4]);
  EXPECT_EQ(tr.mask, 0x02);
  EXPECT_EQ(tr.samples[1].size(), 2u);
  EXPECT_EQ(tr.samples[1][1], -5.0f);
  const auto& pr = As<PerfilRMS>(m.records[5]);
  EXPECT_EQ(pr.profileMask, 0x01);
  EXPECT_EQ(pr.maxProfile[0], (std::vector<float>{1, 2}));
  EXPECT_EQ(pr.avgProfile[0], (std::vector<float>{1.5f}));
  const auto& in = As<InrushCurrent>(m.records[6]);
  EXPECT_EQ(in.minCurve.size(), 2u);
  EXPECT_EQ(in.minCurve[1], 8.0f);
  EXPECT_EQ(in.param2, 6u);
  ASSERT_EQ(m.screens.size(), 1u);
  EXPECT_EQ(m.screens[0]->length, 4u);
  EXPECT_EQ(m.screens[0]->bytes[0], 'B');
}

TEST(WholeFile, WrittenMeasurementReadsBackWithItsBlocks) {
  Configuration c;
  c.appMode = 1;
  c.FNom = 60.0f;
  c.KSVer = 4100;
  c.deviceType = "Tavik 5";
  c.notes = {"a", "b"};
  c.recordingInterval = 1.0 / 144;
  std::vector<kstest::RecordPtr> records;
  auto v = std::make_shared<Medida>();
  v->type = 0, v->timeStamp = 46000.0, v->mask = 0x07;
  for (int s = 0; s < 3; ++s) v->avgValues[s] = 230.0f + s, v->statusWords[s] = 0;
  records.push_back(v);
  auto e = std::make_shared<EventoVessor>(5, 900, 300);
  e->timeStamp = 46000.5;
  e->sampleCount = 4500;
  e->halfCycleCount = 0;
  records.push_back(e);
  auto skipped = std::make_shared<Base>();
  skipped->type = 69, skipped->timeStamp = 46000.7;
  records.push_back(skipped);
  auto screen = std::make_shared<MapaDeBits>();
  screen->timeStamp = 46001.0;
  const uint8_t img[] = {1, 2, 3};
  screen->Assign(img, 3);
  auto en = std::make_unique<MONITOR_50160_REPORT>();
  en->Results[5] = {12, 1, {"95"}};
  auto ev = std::make_shared<MONITOR_EVENT>();
  ev->Crossing = 1;
  en->Events = {ev};
  auto gost = std::make_unique<MONITOR_32145_REPORT>();
  gost->Events = en->Events;  // shared, as after a download
  auto bytes = kstest::WriteImage(c, records, {screen}, en.get(), gost.get());
  EXPECT_EQ(c.KSVer, 5300);
  auto m = kstest::ReadImage(bytes);
  EXPECT_EQ(m.count, 3u);  // two records and the screen: code 69 is not written
  ASSERT_EQ(m.records.size(), 2u);
  EXPECT_EQ(As<Medida>(m.records[0]).avgValues[2], 232.0f);
  EXPECT_EQ(As<EventoVessor>(m.records[1]).sampleCount, 4500u);
  ASSERT_EQ(m.screens.size(), 1u);
  EXPECT_EQ(m.screens[0]->bytes[2], 3);
  EXPECT_EQ(m.config.notes, c.notes);
  EXPECT_EQ(m.en->Results[0].Parameter, 12u);
  ASSERT_EQ(m.en->Events.size(), 1u);
  EXPECT_EQ(m.en->Events[0]->Crossing, 1u);  // 40-byte events: the file carries KSVer 5300
  ASSERT_EQ(m.gost->Events.size(), 1u);
  EXPECT_EQ(m.bytesLeft, 0u);

  // Another mode: only the GOST 32145 block, left unread at the end.
  c.appMode = 3;
  auto other = kstest::ReadImage(kstest::WriteImage(c, records, {}));
  EXPECT_GT(other.bytesLeft, 0u);
  EXPECT_TRUE(other.gost->Events.empty());
}

}  // namespace
}  // namespace ks::file
