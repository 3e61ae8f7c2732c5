#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "app/model/event_records.h"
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
  EXPECT_EQ(d.GetUnitForChannel(3), "V");
  EXPECT_EQ(d.GetUnitForChannel(4), "A");
}

TEST(EventRecords, EventoVessorCountsFromWindowsAndZeroedArrays) {
  auto a = std::make_unique<EventoVessor>(5, 900, 300);
  EXPECT_EQ(a->type, 95);
  EXPECT_EQ(a->sampleCount, 4500u);
  EXPECT_EQ(a->sampleCount, a->sampleTimes.size());
  EXPECT_EQ(a->waveforms[7].samples.size(), 4500u);
  EXPECT_EQ(a->halfCycleCount, 300u);
  EXPECT_EQ(EventoVessor(5, 750, 300).sampleCount, 3750u);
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
    EXPECT_TRUE(r.at_end());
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
