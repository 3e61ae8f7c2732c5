#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/file/monitor_report_io.h"
#include "tests/file/hxqo_builder.h"

namespace ks {
namespace {

using kstest::Bytes;

std::vector<uint8_t> Written50160(const MONITOR_50160_REPORT& b) {
  io::BufferWriter w;
  io::BufferSink sink(w);
  EXPECT_TRUE(WriteMonitor50160(&b, &sink));
  return w.data();
}
std::vector<uint8_t> Written32145(const MONITOR_32145_REPORT& b) {
  io::BufferWriter w;
  io::BufferSink sink(w);
  EXPECT_TRUE(WriteMonitor32145(&b, &sink));
  return w.data();
}

std::shared_ptr<MONITOR_EVENT> Event(double start, uint32_t sub, uint32_t crossing, uint32_t harmonic) {
  auto e = std::make_shared<MONITOR_EVENT>();
  e->Start = start;
  e->Duration = 0.0001;
  e->Level = 187.5f;
  e->MainType = 1;
  e->SubType = sub;
  e->Phase = 2;
  e->Crossing = crossing;
  e->Harmonic = harmonic;
  return e;
}

TEST(MonitorBlocks, En50160RoundTripKeepsEverythingButTheCreationDate) {
  auto in = std::make_unique<MONITOR_50160_REPORT>();
  SetMonitorText(in->DeviceType, "Tavik 5");
  SetMonitorText(in->DeviceSerial, "SN-0042");
  SetMonitorText(in->DeviceOwner, "Owner");
  SetMonitorText(in->DeviceAddress, "Main street 1");
  SetMonitorText(in->DeviceCreationDate, "01/02/2025");
  in->Frequency = 2;
  in->UDin = 230.0f;
  SetMonitorText(in->Limits, "EN50160");
  SetMonitorText(in->LimitTexts[20], "5.0");
  in->MonitorMode = 3;
  in->MonitorNrOfHarmonicForThd = 40;
  in->Results[3] = {81, 0, {"95", "12", "13", "1"}};
  in->Results[10] = {1743, 31, {"a", "b", "c", "0"}};
  in->Events = {Event(46000.5, 4, 1, 7), Event(46000.75, 6, 0, 0)};

  auto bytes = Written50160(*in);
  auto out = std::make_unique<MONITOR_50160_REPORT>();
  io::SpanSource src(bytes);
  EXPECT_TRUE(ReadMonitor50160(&src, out.get(), true, 5300, 54));
  EXPECT_EQ(src.remaining(), 0u);

  EXPECT_EQ(MonitorText(out->DeviceType), "Tavik 5");
  EXPECT_EQ(MonitorText(out->DeviceSerial), "SN-0042");
  EXPECT_EQ(MonitorText(out->DeviceAddress), "Main street 1");
  EXPECT_EQ(MonitorText(out->DeviceCreationDate), "");  // not stored in a measurement file
  EXPECT_EQ(out->Frequency, 2u);
  EXPECT_EQ(out->UDin, 230.0f);
  EXPECT_EQ(MonitorText(out->Limits), "EN50160");
  EXPECT_EQ(MonitorText(out->LimitTexts[20]), "5.0");
  EXPECT_EQ(out->MonitorMode, 3u);
  EXPECT_EQ(out->MonitorNrOfHarmonicForThd, 40u);
  // Stored lines fill positions from 0 upwards.
  EXPECT_EQ(out->Results[0].Parameter, 81u);
  EXPECT_EQ(MonitorText(out->Results[0].Texts[1]), "12");
  EXPECT_EQ(out->Results[1].Parameter, 1743u);
  EXPECT_EQ(out->Results[1].Phase, 31u);
  EXPECT_EQ(out->Results[2].Parameter, 0u);
  ASSERT_EQ(out->Events.size(), 2u);
  EXPECT_EQ(out->Events[0]->Start, 46000.5);
  EXPECT_EQ(out->Events[0]->SubType, 4u);
  EXPECT_EQ(out->Events[0]->Crossing, 1u);
  EXPECT_EQ(out->Events[0]->Harmonic, 7u);
  EXPECT_EQ(out->Events[1]->Level, 187.5f);
}

TEST(MonitorBlocks, Gost32145RoundTrip) {
  auto in = std::make_unique<MONITOR_32145_REPORT>();
  SetMonitorText(in->DeviceCreationDate, "03/04/2025");
  SetMonitorText(in->SpecTexts[0], "act");
  SetMonitorText(in->SpecTexts[11], "tol");
  SetMonitorText(in->LimitTexts[26], "last");
  in->MinMeasHz = 49.9f;
  in->MaxMeasHz = 50.1f;
  in->MinMeasVolt = 210.0f;
  in->MaxMeasVolt = 245.0f;
  in->Results[999] = {197, 1, {"95", "1", "2", "1", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6"}};
  in->Events = {Event(46001.0, 5, 0, 0)};

  auto bytes = Written32145(*in);
  auto out = std::make_unique<MONITOR_32145_REPORT>();
  io::SpanSource src(bytes);
  ReadMonitor32145(&src, out.get(), true, 5300);
  EXPECT_EQ(src.remaining(), 0u);
  EXPECT_EQ(MonitorText(out->DeviceCreationDate), "03/04/2025");
  EXPECT_EQ(MonitorText(out->SpecTexts[0]), "act");
  EXPECT_EQ(MonitorText(out->SpecTexts[11]), "tol");
  EXPECT_EQ(MonitorText(out->LimitTexts[26]), "last");
  EXPECT_EQ(out->MaxMeasVolt, 245.0f);
  EXPECT_EQ(out->Results[0].Parameter, 197u);
  EXPECT_EQ(MonitorText(out->Results[0].Texts[9]), "0.6");
  ASSERT_EQ(out->Events.size(), 1u);
  EXPECT_EQ(out->Events[0]->SubType, 5u);
}

TEST(MonitorBlocks, EmptyBlockStoresCountZeroAndTwoEndBlocks) {
  auto in = std::make_unique<MONITOR_50160_REPORT>();
  const unsigned tag = 281u << 5;
  Bytes expect;
  expect.u32(0).u16(tag).zeros(5 * 32 + 3 * 80);
  expect.u16(tag).u32(0).u16(tag).f32(0).u16(tag).zeros(20).u16(tag).zeros(21 * 40).u16(tag).u32(0).u16(tag).u32(0);
  expect.add(kstest::MonitorEnd(0, 0)).add(kstest::MonitorEnd(0, 0));
  EXPECT_EQ(Written50160(*in), expect.d);
}

TEST(MonitorBlocks, OldConfigurationsRead32ByteEvents) {
  Bytes b;
  b.add(kstest::MonitorEvents({{0, 4, 46000.0, 0.001, 100.0f, 1, 9, 9}, {1, 5, 46000.5, 0.002, 0.0f, 3, 9, 9}}, false));
  b.add(kstest::MonitorDevice(281u << 5, "x", false)).add(kstest::MonitorItems(false)).add(kstest::MonitorEnd(6, 0));
  b.add(kstest::MonitorResults({{kstest::EntryTag(10, 2), 4}})).add(kstest::MonitorEnd(1, 0));
  auto out = std::make_unique<MONITOR_50160_REPORT>();
  io::SpanSource src(b.d);
  ReadMonitor50160(&src, out.get(), true, 4202, 52);
  EXPECT_EQ(src.remaining(), 0u);
  ASSERT_EQ(out->Events.size(), 2u);
  EXPECT_EQ(out->Events[1]->SubType, 5u);
  EXPECT_EQ(out->Events[1]->Phase, 3u);
  EXPECT_EQ(out->Events[1]->Crossing, 0u);
  EXPECT_EQ(out->Events[1]->Harmonic, 0u);
  EXPECT_EQ(MonitorText(out->DeviceType), "xType");
  EXPECT_EQ(MonitorText(out->LimitTexts[20]), "L20");
  EXPECT_EQ(out->Frequency, 1u);
  EXPECT_EQ(out->Results[0].Parameter, 10u);
  EXPECT_EQ(out->Results[0].Phase, 2u);
  EXPECT_EQ(MonitorText(out->Results[0].Texts[3]), "10-3");
}

TEST(MonitorBlocks, ResultFilesCarryTheCreationDateAndAreClosedAfterReading) {
  Bytes b;
  b.add(kstest::MonitorDevice(277u << 5, "r", true))
      .add(kstest::MonitorItems(false))
      .add(kstest::MonitorEnd(6, 0xBEEF));
  // a zero word advances the position without a line
  b.add(kstest::MonitorResults({{kstest::EntryTag(1, 0), 4}, {0, 0}, {kstest::EntryTag(2, 1), 4}}));
  b.add(kstest::MonitorEnd(2, 0x1234));
  auto path = (std::filesystem::temp_directory_path() / "en50160.res").string();
  {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.d.data()), static_cast<std::streamsize>(b.size()));
  }
  auto out = std::make_unique<MONITOR_50160_REPORT>();
  ASSERT_TRUE(ReadMonitor50160ResultFile(path, out.get()));
  EXPECT_EQ(MonitorText(out->DeviceCreationDate), "01/02/2025");
  EXPECT_EQ(MonitorText(out->DeviceOwner), "rOwner");
  EXPECT_EQ(out->Results[0].Parameter, 1u);
  EXPECT_EQ(out->Results[1].Parameter, 0u);
  EXPECT_EQ(out->Results[2].Parameter, 2u);
  EXPECT_EQ(out->Results[2].Phase, 1u);
  EXPECT_TRUE(out->Events.empty());
  EXPECT_FALSE(ReadMonitor50160ResultFile(path + ".missing", out.get()));

  Bytes g;
  g.add(kstest::MonitorDevice(277u << 5, "g", true)).add(kstest::MonitorItems(true)).add(kstest::MonitorEnd(22, 0x55));
  g.add(kstest::MonitorResults({{kstest::EntryTag(300, 4), 10}})).add(kstest::MonitorEnd(1, 0x66));
  {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(g.d.data()), static_cast<std::streamsize>(g.size()));
  }
  auto gost = std::make_unique<MONITOR_32145_REPORT>();
  ASSERT_TRUE(ReadMonitor32145ResultFile(path, gost.get()));
  EXPECT_EQ(MonitorText(gost->SpecTexts[11]), "S11");
  EXPECT_EQ(gost->MinMeasHz, 49.5f);
  EXPECT_EQ(gost->MaxMeasVolt, 250.0f);
  EXPECT_EQ(gost->Results[0].Parameter, 300u);
  EXPECT_EQ(MonitorText(gost->Results[0].Texts[9]), "300-9");
}

TEST(MonitorBlocks, ShortOrDamagedBlocksStopQuietly) {
  auto in = std::make_unique<MONITOR_32145_REPORT>();
  in->Events = {Event(46000.0, 4, 0, 0)};
  SetMonitorText(in->DeviceSerial, "S");
  in->Results[0] = {5, 0, {}};
  auto full = Written32145(*in);
  // Every cut of the block reads without a fault, and what was read is kept.
  for (size_t cut = 0; cut < full.size(); cut += 37) {
    auto out = std::make_unique<MONITOR_32145_REPORT>();
    io::SpanSource src(full.data(), cut);
    EXPECT_TRUE(ReadMonitor32145(&src, out.get(), true, 5300));
    if (cut >= 4 + 40 + 2 + 5 * 32) {
      EXPECT_EQ(MonitorText(out->DeviceSerial), "S");
    }
  }
  // An event count far beyond the data reads the events that are there.
  Bytes huge;
  huge.u32(0xFFFFFFFFu).u32(1).u32(4).f64(46000.0).f64(0.1).f32(1.0f).u32(0).u32(0).u32(0);
  auto out = std::make_unique<MONITOR_50160_REPORT>();
  io::SpanSource src(huge.d);
  EXPECT_TRUE(ReadMonitor50160(&src, out.get(), true, 5300, 54));
  EXPECT_EQ(out->Events.size(), 1u);
  EXPECT_FALSE(ReadMonitor50160(nullptr, out.get(), true, 5300, 54));
  EXPECT_FALSE(WriteMonitor50160(out.get(), nullptr));
}

// The blocks a measurement file stores are read whole or refused: a cut, a
// tag word out of place, an event count beyond the data.
TEST(MonitorBlocks, StoredBlockCutOrMistaggedIsRefused) {
  auto en = std::make_unique<MONITOR_50160_REPORT>();
  en->Events = {Event(46000.0, 4, 0, 0)};
  en->Results[0] = {5, 0, {"a"}};
  auto gost = std::make_unique<MONITOR_32145_REPORT>();
  gost->Results[0] = {5, 1, {"b"}};
  // Every line of the list: the end block still follows.
  auto full = std::make_unique<MONITOR_32145_REPORT>();
  for (size_t i = 0; i < kMonitorResultLines; ++i) full->Results[i] = {static_cast<uint32_t>(i % 1700 + 1), 0, {}};
  const auto enBytes = Written50160(*en);
  const auto gostBytes = Written32145(*gost);
  const auto fullBytes = Written32145(*full);
  auto edited = [](std::vector<uint8_t> b, size_t at, uint8_t v) {
    b[at] = v;
    return b;
  };
  const size_t enDevice = 4 + 40;                                       // after the event list
  const size_t enItems = enDevice + 2 + 5 * 32 + 3 * 80;                // the first fixed item
  const size_t enEnd = enItems + 6 * 2 + 4 + 4 + 20 + 21 * 40 + 4 + 4;  // the end block of the items
  Bytes hugeCount;
  hugeCount.u32(0x10000000u).u32(1).u32(4).f64(46000.0).f64(0.1).f32(1.0f).u32(0).u32(0).u32(0);
  struct Case {
    const char* what;
    bool isGost;
    std::vector<uint8_t> bytes;
    MonitorBlockRead want;
  } cases[] = {
      {"EN 50160 whole", false, enBytes, MonitorBlockRead::Whole},
      {"GOST 32145 whole", true, gostBytes, MonitorBlockRead::Whole},
      {"GOST 32145 with 1000 lines", true, fullBytes, MonitorBlockRead::Whole},
      {"EN 50160 without its last byte", false, {enBytes.begin(), enBytes.end() - 1}, MonitorBlockRead::Short},
      {"EN 50160 cut in its event list", false, {enBytes.begin(), enBytes.begin() + 20}, MonitorBlockRead::Short},
      {"GOST 32145 cut in its items", true, {gostBytes.begin(), gostBytes.begin() + 700}, MonitorBlockRead::Short},
      {"GOST 32145 with 1000 lines, its end block cut",
       true,
       {fullBytes.begin(), fullBytes.end() - 8},
       MonitorBlockRead::Short},
      {"an event count beyond the data", false, hugeCount.d, MonitorBlockRead::Short},
      {"device tag changed", false, edited(enBytes, enDevice + 1, 0x11), MonitorBlockRead::Damaged},
      {"item tag changed", false, edited(enBytes, enItems + 1, 0x11), MonitorBlockRead::Damaged},
      {"end tag changed", false, edited(enBytes, enEnd + 1, 0x23), MonitorBlockRead::Damaged},
  };
  for (const Case& c : cases) {
    io::SpanSource src(c.bytes);
    MonitorBlockRead got;
    if (c.isGost) {
      auto out = std::make_unique<MONITOR_32145_REPORT>();
      got = ReadStoredMonitor32145(src, *out, 5300);
    } else {
      auto out = std::make_unique<MONITOR_50160_REPORT>();
      got = ReadStoredMonitor50160(src, *out, 5300, 54);
    }
    EXPECT_EQ(got, c.want) << c.what;
    if (c.want == MonitorBlockRead::Whole) {
      EXPECT_EQ(src.remaining(), 0u) << c.what;
    }
  }
}

TEST(MonitorBlocks, LinesWhoseCodeDoesNotFitTheTagWordAreNotWritten) {
  auto in = std::make_unique<MONITOR_50160_REPORT>();
  in->Results[0] = {1744, 0, {"x"}};  // would wrap to tag word 0
  in->Results[1] = {12, 32, {"y"}};   // phase beyond 5 bits
  in->Results[2] = {12, 3, {"z"}};
  auto bytes = Written50160(*in);
  auto out = std::make_unique<MONITOR_50160_REPORT>();
  io::SpanSource src(bytes);
  ReadMonitor50160(&src, out.get(), true, 5300, 54);
  EXPECT_EQ(src.remaining(), 0u);
  EXPECT_EQ(out->Results[0].Parameter, 12u);
  EXPECT_EQ(out->Results[0].Phase, 3u);
  EXPECT_EQ(MonitorText(out->Results[0].Texts[0]), "z");
  EXPECT_EQ(out->Results[1].Parameter, 0u);
}

TEST(MonitorBlocks, MoreThan65535EventsReadBack) {
  auto in = std::make_unique<MONITOR_32145_REPORT>();
  for (uint32_t i = 0; i < 70000; ++i) in->Events.push_back(Event(46000.0 + i, 4, 0, i % 32));
  auto bytes = Written32145(*in);
  auto out = std::make_unique<MONITOR_32145_REPORT>();
  io::SpanSource src(bytes);
  ReadMonitor32145(&src, out.get(), true, 5300);
  ASSERT_EQ(out->Events.size(), 70000u);
  EXPECT_EQ(out->Events[69999]->Start, 46000.0 + 69999);
  EXPECT_EQ(out->Events[69999]->Harmonic, 69999u % 32);
  EXPECT_EQ(src.remaining(), 0u);
}

TEST(MonitorBlocks, EventTypeNames) {
  EXPECT_STREQ(MonitorEventTypeName(0), "RMS");
  EXPECT_STREQ(MonitorEventTypeName(16), "UNB_VZERO");
  EXPECT_STREQ(MonitorEventTypeName(17), "MAX");
  EXPECT_STREQ(MonitorEventTypeName(18), "");
}

}  // namespace
}  // namespace ks
