#include "app/model/event_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "app/platform/le_io.h"

namespace ks {
namespace {

TEST(EventRecords, Defaults) {
  Dip d;
  EXPECT_EQ(d.type, 68);
  EXPECT_EQ(d.level, -1.0f);
  EXPECT_EQ(d.duration, 0.0);
  EXPECT_EQ(d.reserved2, -1);
  EXPECT_EQ(d.eventWord, 0u);
  Interrupcion i;
  EXPECT_EQ(i.type, 73);
  EXPECT_EQ(i.phase, 0);
  InrushCurrent r;
  EXPECT_EQ(r.traceNumber, -1);
  EXPECT_EQ(r.timeBase, -1);
  EXPECT_EQ(r.maxCurve.size(), 240u);
  EXPECT_EQ(r.statusFlags.size(), 8u);
  EXPECT_EQ(r.GetUnit(), "A");
  EXPECT_EQ(VRT().GetUnit(), " V");
  EXPECT_EQ(d.GetUnitForChannel(3, '5'), "V");
  EXPECT_EQ(d.GetUnitForChannel(4, '5'), "A");
}

TEST(EventRecords, EventoVessorCountsFromWindowsAndZeroedArrays) {
  auto a = std::make_unique<EventoVessor>(5, 900, 300);
  EXPECT_EQ(a->type, 95);
  EXPECT_EQ(a->sampleCount, 4500u);
  EXPECT_EQ(a->sampleCount, a->sampleTimes.size());
  EXPECT_EQ(a->waveforms[7].samples.size(), 4500u);
  EXPECT_EQ(a->halfCycleCount, 300u);
  EXPECT_EQ(EventoVessor(5, 750, 300).sampleCount, 3750u);
  EXPECT_TRUE(a->CountsWithinCapacity());
  EXPECT_FALSE(EventoVessor(5, 901, 300).CountsWithinCapacity());
  EXPECT_FALSE(EventoVessor(1, 750, 301).CountsWithinCapacity());
  // a product that would wrap into range stays out of range
  EXPECT_FALSE(EventoVessor(0x10000u, 0x10001u, 300).CountsWithinCapacity());
  // later cuts of the half-cycle list find zeros, not leftovers
  EXPECT_EQ(a->halfCycleTimes[299], 0.0);
  EXPECT_EQ(a->halfCycles[299].channels[7].flags, 0u);
  EXPECT_EQ(a->waveforms[3].samples[4499], 0.0);
  EXPECT_EQ(a->sampleTimes[4499], 0.0);
}

TEST(EventRecords, TransitorioCopyKeepsDurationAndMaskedChannelsOnly) {
  auto t = std::make_unique<Transitorio>();
  t->mask = 0x05;
  t->duration = 0.25;
  t->number = 7;
  for (int c = 0; c < 8; ++c) {
    t->samples[c].resize(10);
    t->samples[c][0] = float(c + 1);
  }
  auto copy = std::make_unique<Transitorio>(*t);
  EXPECT_EQ(copy->duration, 0.25);
  EXPECT_EQ(copy->number, 7);
  EXPECT_EQ(copy->samples[0].size(), 10u);
  EXPECT_EQ(copy->samples[2][0], 3.0f);
  EXPECT_EQ(copy->samples[1].size(), 1280u);
  EXPECT_EQ(copy->samples[1][0], 0.0f);
}

TEST(MapaDeBits, WriteAndReadBack) {
  for (uint32_t n : {0u, 5u}) {
    MapaDeBits m;
    m.timeStamp = 40179.25;
    const uint8_t img[5] = {'B', 'M', 1, 2, 3};
    m.Assign(img, n);
    io::BufferWriter w;
    m.Write(w);
    ASSERT_EQ(w.size(), 1 + 8 + 4 + n);
    io::SpanReader r(w.data());
    EXPECT_EQ(r.u8(), 66);
    MapaDeBits back;
    back.Read(r);
    EXPECT_EQ(back.timeStamp, 40179.25);
    EXPECT_EQ(back.length, n);
    if (n) {
      EXPECT_EQ(0, std::memcmp(back.bytes.get(), img, n));
    }
    EXPECT_TRUE(r.atEnd());
    MapaDeBits copy(back);
    EXPECT_EQ(copy.length, n);
  }
}

TEST(MapaDeBits, LengthBeyondTheBytesLeftIsRefusedBeforeAllocating) {
  io::BufferWriter w;
  w.f64(40179.0);
  w.u32(0xFFFFFFF0u);
  w.bytes("abc", 3);
  io::SpanReader r(w.data());
  MapaDeBits m;
  try {
    m.Read(r);
    FAIL() << "no error";
  } catch (const io::ReadError& e) {
    EXPECT_EQ(e.kind(), io::ReadFailure::Corrupt);
  }
  EXPECT_EQ(m.length, 0u);
  EXPECT_EQ(m.bytes, nullptr);
}

TEST(MapaDeBits, ShortImageFailsWithTheReadersError) {
  io::BufferWriter w;
  w.f64(40179.0);
  w.u32(4);
  w.bytes("abcd", 4);
  io::SpanReader r(w.data().data(), w.size() - 1);
  MapaDeBits m;
  EXPECT_THROW(m.Read(r), io::ReadError);
}

}  // namespace
}  // namespace ks

namespace ks {
namespace {

TEST(EventWord, FieldsByBit) {
  struct Case {
    uint32_t word;
    bool detailed;
    int kind, phase, harmonic;
    bool crossing;
  };
  const Case cases[] = {
      {0x00000000, false, 0, 0, 0, false},
      {0x00000009, true, 4, 0, 0, false},
      {(13u << 1) | (3u << 6), false, 13, 3, 0, false},
      {(6u << 1) | (2u << 6) | (31u << 8) | (1u << 13), false, 6, 2, 31, true},
      {0xFFFFFFFF, true, 31, 3, 31, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EventWordFields f = DecodeEventWord(c.word);
    EXPECT_EQ(f.detailed, c.detailed);
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_EQ(f.phase, c.phase);
    EXPECT_EQ(f.harmonic, c.harmonic);
    EXPECT_EQ(f.crossing, c.crossing);
  }
}

TEST(EventList, OneRecordPerKnownKind) {
  auto word = [](uint32_t kind, uint32_t phase) { return (kind << 1) | (phase << 6) | 1u; };
  EventListEntry e{word(4, 2), 40179.5, 0.001, 187.5f};
  std::unique_ptr<Dip> d(static_cast<Dip*>(NewEventListRecord(e)));
  EXPECT_EQ(d->type, 68);
  EXPECT_EQ(d->timeStamp, 40179.5);
  EXPECT_EQ(d->duration, 0.001);
  EXPECT_EQ(d->level, 187.5f);
  EXPECT_EQ(d->phase, 2);
  EXPECT_EQ(d->eventWord, e.eventWord);
  e.eventWord = word(6, 1);
  std::unique_ptr<Swell> s(static_cast<Swell*>(NewEventListRecord(e)));
  EXPECT_EQ(s->type, 80);
  EXPECT_EQ(s->phase, 1);
  e.eventWord = word(5, 3);
  std::unique_ptr<Interrupcion> i(static_cast<Interrupcion*>(NewEventListRecord(e)));
  EXPECT_EQ(i->type, 73);
  EXPECT_EQ(i->duration, 0.001);
  EXPECT_EQ(i->phase, 3);
  e.eventWord = word(7, 0);
  std::unique_ptr<VRT> v(static_cast<VRT*>(NewEventListRecord(e)));
  EXPECT_EQ(v->type, 83);
  EXPECT_EQ(v->level, 187.5f);
  for (uint32_t phase = 0; phase < 4; ++phase) {
    e.eventWord = word(13, phase);
    std::unique_ptr<Transitorio> t(static_cast<Transitorio*>(NewEventListRecord(e)));
    EXPECT_EQ(t->type, 84);
    EXPECT_EQ(t->mask, 1 << phase);
    EXPECT_EQ(t->duration, 0.001);
  }
  for (uint32_t kind : {0u, 3u, 8u, 12u, 31u}) {
    e.eventWord = word(kind, 0);
    EXPECT_EQ(NewEventListRecord(e), nullptr) << kind;
  }
}

TEST(EventRecords, SwellSinMedidasAndCopies) {
  Swell s;
  EXPECT_EQ(s.type, 80);
  EXPECT_EQ(s.level, -1.0f);
  EXPECT_EQ(s.reserved2, -1);
  EXPECT_EQ(s.GetUnitForChannel(5, '5'), "A");
  EXPECT_EQ(SinMedidas().type, 106);
  s.reserved1 = 5;
  s.phase = 2;
  Dip c(s);
  EXPECT_EQ(c.type, 80);
  EXPECT_EQ(c.reserved1, 5u);
  EXPECT_EQ(c.phase, 2);

  InrushCurrent r;
  r.maxCurve.resize(12);
  r.maxCurve[11] = 3.0f;
  r.minCurve.resize(0);
  r.param3 = 17;
  r.hasMaxCurve = 1;
  InrushCurrent rc(r);
  EXPECT_EQ(rc.maxCurve.size(), 12u);
  EXPECT_EQ(rc.maxCurve[11], 3.0f);
  EXPECT_EQ(rc.minCurve.size(), 0u);
  EXPECT_EQ(rc.param3, 17u);
  EXPECT_EQ(rc.hasMaxCurve, 1);

  auto ev = std::make_unique<EventoVessor>(1, 750, 300);
  ev->eventNumber = 4;
  ev->eventWord = 62;
  ev->sampleTimes.resize(750);
  ev->sampleTimes[749] = 1.5;
  ev->waveforms[5].samples.resize(750);
  ev->waveforms[5].samples[749] = -2.5;
  ev->halfCycleTimes.resize(20);
  ev->halfCycles.resize(20);
  ev->halfCycles[19].channels[7].value3 = 9.0f;
  auto evc = std::make_unique<EventoVessor>(*ev);
  EXPECT_EQ(evc->eventNumber, 4u);
  EXPECT_EQ(evc->eventWord, 62u);
  EXPECT_EQ(evc->sampleCount, 750u);
  EXPECT_EQ(evc->halfCycleCount, 300u);
  EXPECT_EQ(evc->sampleTimes.size(), 750u);
  EXPECT_EQ(evc->sampleTimes[749], 1.5);
  EXPECT_EQ(evc->waveforms[5].samples.size(), 750u);
  EXPECT_EQ(evc->waveforms[5].samples[749], -2.5);
  EXPECT_EQ(evc->waveforms[4].samples.size(), 4500u);
  EXPECT_EQ(evc->halfCycles.size(), 20u);
  EXPECT_EQ(evc->halfCycles[19].channels[7].value3, 9.0f);
}

TEST(PerfilRMS, DefaultsAndOwnedProfiles) {
  PerfilRMS p;
  EXPECT_EQ(p.type, 82);
  EXPECT_DOUBLE_EQ(p.interval * 86400000.0, 1.0);
  EXPECT_EQ(p.profileMask, 0);
  EXPECT_EQ(p.hasAvgProfile + p.hasMinProfile + p.hasMaxProfile, 0);
  EXPECT_EQ(p.statusFlags.size(), 8u);
  p.maxProfile[2] = {1.0f, 2.0f};
  PerfilRMS c(p);
  p.maxProfile[2].clear();
  EXPECT_EQ(c.maxProfile[2].size(), 2u);
}

}  // namespace
}  // namespace ks

namespace ks {
namespace {

TEST(SetCountFromInput, CountsAboveTheCapacityAreRefused) {
  auto t = std::make_unique<Transitorio>();
  SetCountFromInput(t->samples[2], 1280);
  EXPECT_EQ(t->samples[2].size(), 1280u);
  SetCountFromInput(t->samples[2], 0);
  EXPECT_EQ(t->samples[2].size(), 0u);
  try {
    SetCountFromInput(t->samples[2], 1281, "transient samples");
    FAIL() << "no error";
  } catch (const io::ReadError& e) {
    EXPECT_EQ(e.kind(), io::ReadFailure::Corrupt);
  }
  EXPECT_EQ(t->samples[2].size(), 0u);
  EXPECT_THROW(SetCountFromInput(t->samples[2], uint64_t(1) << 32), io::ReadError);
}

}  // namespace
}  // namespace ks

#include <cstdlib>
#include <filesystem>

#include "app/model/util_files.h"

namespace ks {
namespace {

std::string ScreenFile(const char* name, uint32_t length, size_t imageBytes) {
  std::string path = (std::filesystem::temp_directory_path() / name).string();
  io::FileWriter w;
  EXPECT_TRUE(w.open(path));
  w.f64(40179.75);
  w.u32(length);
  for (size_t i = 0; i < imageBytes; ++i) w.u8(uint8_t(i));
  w.close();
  return path;
}

TEST(MapaDeBits, ReadsFromAMeasurementFileThroughTheCheckedReader) {
  io::FileReader r;
  ASSERT_TRUE(r.open(ScreenFile("screen-ok.bin", 6, 6)));
  MapaDeBits m;
  m.Read(r);
  EXPECT_EQ(m.timeStamp, 40179.75);
  ASSERT_EQ(m.length, 6u);
  EXPECT_EQ(m.bytes[5], 5);
}

TEST(MapaDeBits, FileLengthBeyondTheBytesLeftIsCorruptData) {
  io::FileReader r;
  ASSERT_TRUE(r.open(ScreenFile("screen-long.bin", 0x7FFFFFFF, 6)));
  MapaDeBits m;
  try {
    m.Read(r);
    FAIL() << "no error";
  } catch (const DataReadError& e) {
    EXPECT_EQ(e.kind(), io::ReadFailure::Corrupt);
    EXPECT_STREQ(e.what(), "Did not read the correct number of fields");
  }
  EXPECT_EQ(m.bytes, nullptr);
}

TEST(MapaDeBits, TruncatedHeaderFailsWithTheCheckedReadersText) {
  std::string path = (std::filesystem::temp_directory_path() / "screen-cut.bin").string();
  {
    io::FileWriter w;
    ASSERT_TRUE(w.open(path));
    w.f64(1.0);
    w.u8(1);
    w.close();
  }
  io::FileReader r;
  ASSERT_TRUE(r.open(path));
  MapaDeBits m;
  EXPECT_THROW(m.Read(r), DataReadError);
}

}  // namespace
}  // namespace ks
