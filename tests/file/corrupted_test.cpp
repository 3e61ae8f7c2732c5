// Broken inputs: every length, count and time check of the readers gives the
// corrupted-data error and writes nothing out of bounds (run under ASan).
#include <gtest/gtest.h>

#include <functional>

#include "tests/file/file_test_support.h"
#include "tests/file/hxqo_builder.h"

namespace ks::file {
namespace {

using kstest::Bytes;

// Reads one entry of the code (type byte not included) into a record of its family.
void ReadEntry(uint8_t code, const Bytes& b) {
  Configuration c;
  c.FNom = 50.0f;
  auto r = kstest::NewRecord(code, c);
  ASSERT_TRUE(r);
  io::SpanSource in(b.d);
  ReadContext ctx;
  ReadMeasurementRecord(*r, in, ctx);
}

Bytes Wave(uint32_t a, uint32_t b, uint32_t c) {
  Bytes x;
  x.f64(46000.0).u32(0).u32(a).u32(b).u32(c);
  x.zeros(64);  // whatever follows: the check comes first
  return x;
}

TEST(CorruptedData, EveryCheckGivesTheCorruptedDataError) {
  struct Case {
    const char* what;
    std::function<void()> read;
  };
  const std::vector<Case> cases = {
      {"time stamp 0.0", [] { ReadEntry(0, kstest::PerChannelTriple(0.0, {{}}, true)); }},
      {"time stamp below 1.0", [] { ReadEntry(68, Bytes().f64(0.999).f64(0).f32(0).u32(0).u8(0)); }},
      {"negative time stamp", [] { ReadEntry(84, Bytes().f64(-3.0).f64(0).u32(0)); }},
      {"triple: 9 channels", [] { ReadEntry(2, Bytes().f64(46000).u32(9).zeros(200)); }},
      {"flicker: 9 channels", [] { ReadEntry(75, Bytes().f64(46000).u32(9).zeros(200)); }},
      {"transient: 9 channels", [] { ReadEntry(84, Bytes().f64(46000).f64(0).u32(9).zeros(200)); }},
      {"transient: 1281 samples", [] { ReadEntry(84, Bytes().f64(46000).f64(0).u32(1).u8(1).u32(1281).zeros(6000)); }},
      {"harmonics: 5 channels", [] { ReadEntry(92, Bytes().f64(46000).u8(1).u32(5).zeros(200)); }},
      {"harmonics: 52 orders", [] { ReadEntry(92, Bytes().f64(46000).u8(1).u32(1).u8(1).u32(0).u32(52).zeros(1300)); }},
      {"inrush: 241 points",
       [] {
         ReadEntry(48,
                   Bytes().f64(46000).i32(0).i32(0).f32(0).u8(1).u8(0).u32(0).u32(0).zeros(32).u32(241).zeros(1000));
       }},
      {"inrush: 241 minimum points",
       [] {
         ReadEntry(48,
                   Bytes().f64(46000).i32(0).i32(0).f32(0).u8(0).u8(1).u32(0).u32(0).zeros(32).u32(241).zeros(1000));
       }},
      {"wave: 9 channels", [] { ReadEntry(95, Wave(9, 1, 1)); }},
      {"wave: C 0 with B 1", [] { ReadEntry(95, Wave(8, 1, 0)); }},
      {"wave: 4501 samples", [] { ReadEntry(95, Wave(8, 1, 4501)); }},
      {"wave: B x C overflowing 32 bits", [] { ReadEntry(95, Wave(8, 0x10000, 0x10000)); }},
      {"wave: 301 half-cycle rows",
       [] { ReadEntry(95, Bytes().f64(46000).u32(0).u32(8).u32(0).u32(0).u32(301).u32(8)); }},
      {"wave: 9 half-cycle channels",
       [] { ReadEntry(95, Bytes().f64(46000).u32(0).u32(8).u32(0).u32(0).u32(1).u32(9)); }},
      {"profile: list longer than the data",
       [] {
         ReadEntry(82,
                   Bytes().f64(46000).f64(0.001).u8(1).u8(0).u8(0).zeros(32).u32(8).u8(1).u32(0x40000000).zeros(16));
       }},
      {"legacy spectrum: time 0",
       [] {
         VHarm v, a;
         Bytes b;
         b.f64(0.0).u32(0);
         io::SpanSource in(b.d);
         ReadLegacyHarmonics(in, 65, v, a, true);
       }},
      {"legacy spectrum: 52 orders",
       [] {
         VHarm v, a;
         Bytes b;
         b.f64(46000).u32(1).u8(1).u32(52).zeros(52 * 4);
         io::SpanSource in(b.d);
         ReadLegacyHarmonics(in, 98, v, a, true);
       }},
      {"legacy spectrum: 9 channels",
       [] {
         VHarm v, a;
         Bytes b;
         b.f64(46000).u32(9).zeros(9);
         io::SpanSource in(b.d);
         ReadLegacyHarmonics(in, 65, v, a, true);
       }},
      {"legacy power spectrum: 52 orders",
       [] {
         VHarm w;
         Bytes b;
         b.f64(46000).u32(1).u8(1).u32(52).zeros(52 * 4);
         io::SpanSource in(b.d);
         ReadLegacyPowerHarmonics(in, 97, w, true);
       }},
      {"in/out pair: time 0.5",
       [] {
         Medida a, b;
         Bytes x;
         x.f64(0.5).u32(0);
         io::SpanSource in(x.d);
         ReadVoltageInOutPair(in, a, b);
       }},
      {"in/out pair: 9 channels",
       [] {
         Medida a, b;
         Bytes x;
         x.f64(46000).u32(9).zeros(200);
         io::SpanSource in(x.d);
         ReadPowerInOutPair(in, a, b);
       }},
      {"screen longer than the data",
       [] {
         MapaDeBits s;
         Bytes x;
         x.f64(46000).u32(100).zeros(99);
         io::SpanSource in(x.d);
         ReadScreenEntry(in, s);
       }},
      {"string of 256 bytes",
       [] {
         Bytes x;
         x.u32(256).zeros(256);
         io::SpanSource in(x.d);
         ReadString(in);
       }},
      {"header text of 300 bytes",
       [] {
         Bytes x;
         x.raw(kstest::Header("5.4")).u32(300).zeros(300);
         Configuration c;
         io::SpanSource in(x.d);
         ReadFileStart(in, c);
       }},
      {"configuration line of 256 bytes",
       [] {
         Bytes x;
         x.str("\0Canal= 0").u32(256).zeros(256);
         Configuration c;
         io::SpanSource in(x.d);
         ReadConfigBlock(in, c, 54);
       }},
  };
  for (const auto& c : cases) {
    try {
      c.read();
      ADD_FAILURE() << c.what << ": read without an error";
    } catch (const io::ReadError& e) {
      EXPECT_EQ(e.kind(), io::ReadFailure::Corrupt) << c.what;
      EXPECT_STREQ(e.what(), "File can not be opened as it contains corrupted data") << c.what;
    }
  }
}

TEST(CorruptedData, LimitsThemselvesAreAccepted) {
  // Blocks of one slot with one status word, as every writer writes them,
  // and with others: a status word is no value, and none is damage.
  ReadEntry(2, kstest::PerChannelTriple(46000, {{false, 9}, {true, 9}, {false, 4}, {false, 4}, {true, 4}}, true));
  ReadEntry(2, kstest::PerChannelTriple(46000, {{true, 5}, {false, 7}, {false, 0xFFFFFFFF}}, true));
  ReadEntry(2, kstest::PerChannelTriple(46000, {{false, 1}, {true, 2}}, true));
  // The largest counts the arrays hold read without an error.
  ReadEntry(84, Bytes().f64(46000).f64(0).u32(8).u8(1).u32(1280).zeros(1280 * 4).zeros(7));
  ReadEntry(92, Bytes().f64(46000).u8(1).u32(4).u8(1).u32(0).u32(51).zeros(51 * 24).zeros(15));
  Bytes w;
  w.f64(46000).u32(0).u32(8).u32(5).u32(900).zeros(4500 * 8 * 9).u32(300).u32(8).zeros(300 * 8 + 300 * 8 * 16);
  ReadEntry(95, w);
  ReadEntry(
      48,
      Bytes().f64(46000).i32(0).i32(0).f32(0).u8(1).u8(1).u32(0).u32(0).zeros(32).u32(240).zeros(960).u32(240).zeros(
          960));
}

// Every prefix of a whole file either reads or ends with a read error; the
// readers never run past their buffers (the ASan build checks that).
TEST(CorruptedData, EveryCutOfAFileEndsWithAReadError) {
  Configuration c;
  c.appMode = 1;
  std::vector<kstest::RecordPtr> records;
  auto m = std::make_shared<Medida>();
  m->type = 0, m->timeStamp = 46000, m->mask = 0x0F;
  records.push_back(m);
  auto t = std::make_shared<Transitorio>();
  t->timeStamp = 46000.1, t->mask = 0x01, t->duration = 0.1;
  t->samples[0].resize(5);
  records.push_back(t);
  auto p = std::make_shared<PerfilRMS>();
  p->timeStamp = 46000.2, p->hasMaxProfile = 1, p->profileMask = 1, p->maxProfile[0] = {1, 2, 3};
  records.push_back(p);
  auto e = std::make_shared<EventoVessor>(1, 750, 300);
  e->timeStamp = 46000.3, e->sampleCount = 10, e->halfCycleCount = 2;
  records.push_back(e);
  auto screen = std::make_shared<MapaDeBits>();
  screen->timeStamp = 46000.4;
  const uint8_t img[] = {9, 9, 9, 9};
  screen->Assign(img, 4);
  auto full = kstest::WriteImage(c, records, {screen});
  size_t errors = 0;
  for (size_t cut = 0; cut < full.size(); ++cut) {
    std::vector<uint8_t> part(full.begin(), full.begin() + static_cast<long>(cut));
    try {
      kstest::ReadImage(part);
    } catch (const io::ReadError&) {
      ++errors;
    }
  }
  EXPECT_GT(errors, 100u);
}

}  // namespace
}  // namespace ks::file
