#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/model/medida_classes.h"
#include "app/model/record_bits.h"
#include "tests/file/file_test_support.h"
#include "tests/file/hxqo_builder.h"

namespace ks::file {
namespace {

using kstest::Bytes;
using kstest::RecordPtr;

// Writes one record and reads it back into a fresh record of its family.
template <typename T>
std::shared_ptr<T> RoundTrip(const T& rec, float fnom = 50.0f, size_t* written = nullptr) {
  io::BufferWriter w;
  io::BufferSink out(w);
  WriteContext wc;
  wc.nominalFrequency = fnom;
  WriteMeasurementRecord(out, rec, wc);
  if (written) *written = w.size();
  io::SpanSource in(w.data());
  EXPECT_EQ(in.u8(), rec.type);
  Configuration c;
  c.FNom = fnom;
  auto back = std::static_pointer_cast<T>(kstest::NewRecord(rec.type, c));
  ReadContext rc;
  ReadMeasurementRecord(*back, in, rc);
  EXPECT_EQ(in.remaining(), 0u);
  EXPECT_EQ(back->timeStamp, rec.timeStamp);
  EXPECT_EQ(back->type, rec.type);
  return back;
}

TEST(PayloadRoundTrip, PerChannelTripleKeepsSlotsAndStatusWords) {
  for (uint8_t mask : {uint8_t{0x0F}, uint8_t{0xF0}, uint8_t{0x77}, uint8_t{0x00}}) {
    Medida m;
    m.type = 0;
    m.timeStamp = 46000.5;
    m.mask = mask;
    for (size_t s = 0; s < 8; ++s) {
      m.minValues[s] = 1.0f + s, m.maxValues[s] = 10.0f + s, m.avgValues[s] = 5.0f + s;
      m.statusWords[s] = 0x100u + s;
    }
    auto r = RoundTrip(m);
    EXPECT_EQ(r->mask, mask);
    for (int s = 0; s < MaskBitCount(mask); ++s) {
      EXPECT_EQ(r->minValues[s], 1.0f + s);
      EXPECT_EQ(r->maxValues[s], 10.0f + s);
      EXPECT_EQ(r->avgValues[s], 5.0f + s);
    }
    // Every channel block carries the status word of its current slot; absent
    // channels after the last present one carry the next slot's.
    for (int s = 0; s < MaskBitCount(mask); ++s) EXPECT_EQ(r->statusWords[s], 0x100u + s);
    if (!(mask & 0x80)) {
      EXPECT_EQ(r->statusWords[MaskBitCount(mask)], 0x100u + MaskBitCount(mask));
    }
  }
  Medida dvv;
  dvv.type = 151;
  dvv.timeStamp = 46000.0;
  dvv.mask = 0x01;
  dvv.minValues[0] = 0.1f, dvv.maxValues[0] = 0.3f, dvv.avgValues[0] = 0.2f;
  size_t n = 0;
  auto r = RoundTrip(dvv, 50.0f, &n);
  EXPECT_EQ(n, 1 + 8 + 4 + 4 * 5 + 12u);  // four channel blocks
  EXPECT_EQ(r->avgValues[0], 0.2f);
}

// A status word of an absent channel other than that of the slot the next
// present channel fills refused the whole file ("Record 106 of the 68570 the
// file holds is damaged"). Every block's word goes into its slot, absent
// channels' too, so the slot keeps the last word of its blocks, the present
// channel's own; a copy writes that word in each block of the slot.
TEST(PayloadReader, RegressionAStatusWordOfAnAbsentChannelRefusedTheRecord) {
  struct Case {
    const char* name;
    std::vector<kstest::Triple> blocks;
    std::vector<uint32_t> words;  // the slots' words read
  };
  const Case cases[] = {
      {"an absent channel's word before the present one's", {{false, 1, 0, 0, 0}, {true, 2, 1, 3, 2}}, {2}},
      {"absent channels after the last present one",
       {{true, 5, 1, 3, 2}, {false, 7, 0, 0, 0}, {false, 0xFFFFFFFF, 0, 0, 0}},
       {5, 0xFFFFFFFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes b = kstest::PerChannelTriple(46000.0, c.blocks, true);
    RMSVoltPhN r('5', 0);
    io::SpanSource in(b.d);
    ReadContext ctx;
    ASSERT_NO_THROW(ReadMeasurementRecord(r, in, ctx));
    for (size_t s = 0; s < c.words.size(); ++s) EXPECT_EQ(r.statusWords[s], c.words[s]) << s;
    EXPECT_EQ(r.minValues[0], 1.0f);
    EXPECT_EQ(r.maxValues[0], 3.0f);
    EXPECT_EQ(r.avgValues[0], 2.0f);
  }
}

// The element counts are not in the file: a record read into its
// constructor's counts lost the channels that lie past them (a single-phase
// monitor store logs three line-to-line voltages; the record's copies, the
// export and the reports then saw one), and a reopened record differed from
// the downloaded one. The counts grow to the slots read, never shrink.
TEST(PayloadReader, ChannelsPastTheConstructorCountLostOnReopening) {
  struct Case {
    const char* name;
    uint8_t code;
    int32_t topology;
    std::vector<bool> present;  // channels 0.. of the file's blocks
    uint32_t counts;            // the element counts after reading
  };
  const Case cases[] = {
      {"line-to-line, single phase, three logged", code::RMSVoltPhPh, 5, {1, 1, 1, 0, 0, 0, 0, 0}, 3},
      {"phase-to-neutral, two-wire rule, four logged", code::RMSVoltPhN, 2, {1, 1, 1, 1, 0, 0, 0, 0}, 4},
      {"constructor's counts above the channels read", code::RMSVoltPhN, 0, {1, 0, 0, 0, 0, 0, 0, 0}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<kstest::Triple> blocks;
    uint32_t wordSlot = 0;  // an absent channel carries the word of the slot the next present one fills
    for (size_t ch = 0; ch < c.present.size(); ++ch) {
      const float v = 100.0f * static_cast<float>(ch + 1);
      blocks.push_back({c.present[ch], 0x100u + wordSlot, v, v + 2, v + 1});
      wordSlot += c.present[ch] ? 1 : 0;
    }
    const Bytes b = kstest::PerChannelTriple(46000.0, blocks, true);
    RMSVoltPhPh lineToLine('5', c.topology);
    RMSVoltPhN phaseToNeutral('5', c.topology);
    Medida& r = c.code == code::RMSVoltPhPh ? static_cast<Medida&>(lineToLine) : phaseToNeutral;
    const int32_t builtCount = r.channelCount;
    io::SpanSource in(b.d);
    ReadContext ctx;
    ReadMeasurementRecord(r, in, ctx);
    EXPECT_EQ(r.minValues.size(), c.counts);
    EXPECT_EQ(r.avgValues.size(), c.counts);
    EXPECT_EQ(r.maxValues.size(), c.counts);
    EXPECT_EQ(r.statusWords.size(), c.counts);
    EXPECT_EQ(r.channelCount, builtCount);  // the constructor's, as the download leaves it
    // A copy (the chart cache's) holds every channel read.
    const Medida copy(r);
    size_t slot = 0;
    for (size_t ch = 0; ch < c.present.size(); ++ch) {
      if (!c.present[ch]) continue;
      const float v = 100.0f * static_cast<float>(ch + 1);
      EXPECT_EQ(copy.minValues[slot], v) << ch;
      EXPECT_EQ(copy.maxValues[slot], v + 2) << ch;
      EXPECT_EQ(copy.avgValues[slot], v + 1) << ch;
      ++slot;
    }
  }
  // The download's record of three channels on the one-channel rule, saved and
  // read into a record built as the opening builds it: the same bytes.
  RMSVoltPhPh downloaded('5', 5);
  downloaded.timeStamp = 46000.25;
  downloaded.mask = 0x07;
  downloaded.SetArrayCounts(3);
  for (size_t s = 0; s < 3; ++s) {
    downloaded.minValues[s] = 118.0f + s, downloaded.maxValues[s] = 122.0f + s, downloaded.avgValues[s] = 120.0f + s;
    downloaded.statusWords[s] = static_cast<uint32_t>(s);
  }
  io::BufferWriter w;
  io::BufferSink out(w);
  WriteMeasurementRecord(out, downloaded, WriteContext{});
  io::SpanSource in(w.data());
  ASSERT_EQ(in.u8(), downloaded.type);
  RMSVoltPhPh reopened('5', 5);
  ReadContext ctx;
  ReadMeasurementRecord(reopened, in, ctx);
  EXPECT_EQ(std::memcmp(&reopened, &downloaded, sizeof(RMSVoltPhPh)), 0);
}

TEST(PayloadRoundTrip, SingleValueFlickerAndEventGroups) {
  UnbalanceVn u;
  u.type = 70;
  u.timeStamp = 46000.1;
  u.mask = 0;
  u.minValue = 49.9f, u.maxValue = 50.1f, u.avgValue = 50.0f, u.statusFlags = 6;
  auto ru = RoundTrip(u);
  EXPECT_EQ(ru->minValue, 49.9f);
  EXPECT_EQ(ru->maxValue, 50.1f);
  EXPECT_EQ(ru->avgValue, 50.0f);
  EXPECT_EQ(ru->statusFlags, 6u);

  Pst p;
  p.type = 76;
  p.timeStamp = 46000.2;
  p.mask = 0x05;
  p.values.resize(3);
  p.values[0] = 0.5f, p.values[2] = 0.7f;
  p.statusFlags[0] = 1, p.statusFlags[1] = 2, p.statusFlags[2] = 3;
  auto rp = RoundTrip(p);
  EXPECT_EQ(rp->mask, 0x05);
  EXPECT_EQ(rp->values.size(), 3u);
  EXPECT_EQ(rp->values[0], 0.5f);
  EXPECT_EQ(rp->values[2], 0.7f);
  EXPECT_EQ(rp->statusFlags[1], 2u);

  Dip d;
  d.type = 80;
  d.timeStamp = 46000.3;
  d.duration = 0.00001, d.level = 260.5f, d.eventWord = 0x2C8D, d.phase = 2;
  auto rd = RoundTrip(d);
  EXPECT_EQ(rd->duration, d.duration);
  EXPECT_EQ(rd->level, d.level);
  EXPECT_EQ(rd->eventWord, d.eventWord);
  EXPECT_EQ(rd->phase, 2);

  Interrupcion i;
  i.type = 106;
  i.timeStamp = 46000.4;
  i.duration = 0.5, i.eventWord = 11, i.phase = 3;
  auto ri = RoundTrip(i);
  EXPECT_EQ(ri->duration, 0.5);
  EXPECT_EQ(ri->eventWord, 11u);
  EXPECT_EQ(ri->phase, 3);

  VRT v;
  v.timeStamp = 46000.45;
  v.level = -4.5f, v.phase = 1;
  auto rv = RoundTrip(v);
  EXPECT_EQ(rv->level, -4.5f);
  EXPECT_EQ(rv->phase, 1);
}

TEST(PayloadRoundTrip, TransientProfileInrushAndHarmonics) {
  auto t = std::make_unique<Transitorio>();
  t->timeStamp = 46000.6;
  t->mask = 0x05;
  t->duration = 0.001;
  t->samples[0].resize(1280);
  for (uint32_t k = 0; k < 1280; ++k) t->samples[0][k] = static_cast<float>(k) * 0.5f;
  t->samples[2].resize(3);
  t->samples[2][0] = 1, t->samples[2][1] = 2, t->samples[2][2] = 3;
  auto rt = RoundTrip(*t);
  EXPECT_EQ(rt->mask, 0x05);
  EXPECT_EQ(rt->duration, 0.001);
  ASSERT_EQ(rt->samples[0].size(), 1280u);
  EXPECT_EQ(rt->samples[0][1279], 639.5f);
  EXPECT_EQ(rt->samples[2].size(), 3u);
  EXPECT_EQ(rt->samples[2][2], 3.0f);

  PerfilRMS p;
  p.timeStamp = 46000.7;
  p.interval = 0.0001;
  p.hasMaxProfile = 1, p.hasAvgProfile = 0, p.hasMinProfile = 1;
  p.profileMask = 0x12;
  p.maxProfile[1] = {1, 2, 3};
  p.minProfile[1] = {0.5f};
  p.maxProfile[4] = {};
  p.minProfile[4] = {9, 8};
  for (uint32_t s = 0; s < 8; ++s) p.statusFlags[s] = s;
  auto rp = RoundTrip(p);
  EXPECT_EQ(rp->interval, 0.0001);
  EXPECT_EQ(rp->profileMask, 0x12);
  EXPECT_EQ(rp->maxProfile[1], (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(rp->minProfile[1], (std::vector<float>{0.5f}));
  EXPECT_EQ(rp->minProfile[4], (std::vector<float>{9, 8}));
  EXPECT_TRUE(rp->avgProfile[1].empty());
  EXPECT_EQ(rp->statusFlags[7], 7u);
  EXPECT_EQ(rp->hasMaxProfile, 1);
  EXPECT_EQ(rp->hasAvgProfile, 0);

  InrushCurrent in;
  in.timeStamp = 46000.8;
  in.traceNumber = 3, in.timeBase = 2, in.triggerLevel = 12.5f, in.param1 = 7, in.param2 = 8;
  in.hasMaxCurve = 1;
  in.maxCurve.resize(100);
  for (uint32_t k = 0; k < 100; ++k) in.maxCurve[k] = static_cast<float>(k);
  in.statusFlags[4] = 0x08;
  auto ri = RoundTrip(in);
  EXPECT_EQ(ri->maxCurve.size(), 100u);
  EXPECT_EQ(ri->maxCurve[99], 99.0f);
  EXPECT_EQ(ri->traceNumber, 3);
  EXPECT_EQ(ri->timeBase, 2);
  EXPECT_EQ(ri->triggerLevel, 12.5f);
  EXPECT_EQ(ri->param2, 8u);
  EXPECT_EQ(ri->statusFlags[4], 0x08u);
  EXPECT_EQ(ri->hasMinCurve, 0);

  VHarm h;
  h.type = 93;
  h.timeStamp = 46000.9;
  h.mask = 0x09;
  h.harmonics[0].resize(51);
  h.harmonics[3].resize(2);
  h.harmonics[0][50] = {{1, 2}, {3, 4}, {5, 6}};
  h.harmonics[3][1] = {{7, 8}, {9, 10}, {11, 12}};
  h.statusFlags[0] = 1, h.statusFlags[1] = 2, h.statusFlags[2] = 3, h.statusFlags[3] = 4;
  auto rh = RoundTrip(h);
  EXPECT_EQ(rh->mask, 0x09);
  EXPECT_EQ(rh->marker, 1);
  EXPECT_EQ(rh->harmonics[0].size(), 51u);
  EXPECT_EQ(rh->harmonics[0][50].min.imaginary, 6.0f);
  EXPECT_EQ(rh->harmonics[3].size(), 2u);
  EXPECT_EQ(rh->harmonics[3][1].avg.real, 9.0f);
  EXPECT_EQ(rh->statusFlags[1], 2u);
}

TEST(PayloadRoundTrip, WaveEventBlockShapes) {
  struct Case {
    float fnom;
    uint32_t samples;
    uint32_t blocks, perBlock;
  } cases[] = {
      {60.0f, 4500, 5, 900},
      {50.0f, 3750, 5, 750},
      {400.0f, 750, 1, 750},
      {50.0f, 0, 0, 0},
      // Not a multiple of the block length: one block of all samples, none dropped.
      {50.0f, 1000, 1, 1000},
      {60.0f, 4499, 1, 4499},
  };
  for (const auto& c : cases) {
    auto e = std::make_unique<EventoVessor>(5, 900, 300);
    e->timeStamp = 46001.0;
    e->eventWord = 0x1A;
    e->sampleCount = c.samples;
    for (uint32_t i = 0; i < c.samples; ++i) {
      e->sampleTimes[i] = 46001.0 + i * 1e-8;
      for (int ch = 0; ch < 8; ++ch) e->waveforms[ch].samples[i] = ch * 1000.0 + i;
    }
    e->halfCycleCount = 2;
    e->halfCycleTimes[1] = 46001.5;
    e->halfCycles[1].channels[7] = {1.5f, -2.5f, 3.5f, 9};
    io::BufferWriter w;
    io::BufferSink out(w);
    WriteContext wc;
    wc.nominalFrequency = c.fnom;
    WriteMeasurementRecord(out, *e, wc);
    io::SpanReader peek(w.data());
    peek.skip(1 + 8 + 4);
    EXPECT_EQ(peek.u32(), 8u);
    EXPECT_EQ(peek.u32(), c.blocks) << c.samples;
    EXPECT_EQ(peek.u32(), c.perBlock) << c.samples;
    auto r = RoundTrip(*e, c.fnom);
    EXPECT_EQ(r->sampleCount, c.samples);
    EXPECT_EQ(r->eventWord, 0x1Au);
    if (c.samples) {
      EXPECT_EQ(r->sampleTimes[c.samples - 1], e->sampleTimes[c.samples - 1]);
      EXPECT_EQ(r->waveforms[7].samples[c.samples - 1], 7000.0 + c.samples - 1);
    }
    EXPECT_EQ(r->halfCycleCount, 2u);
    EXPECT_EQ(r->halfCycleTimes[1], 46001.5);
    EXPECT_EQ(r->halfCycles[1].channels[7].value2, -2.5f);
    EXPECT_EQ(r->halfCycles[1].channels[7].flags, 9u);
  }
}

TEST(PayloadRoundTrip, SpectraAreWrittenAsLegacySpectrumEntries) {
  auto s = std::make_unique<Espectro>();
  s->type = 98;
  s->timeStamp = 46002.0;
  s->mask = 0x11;  // voltage L1 and current L1
  for (uint32_t k = 0; k < 51; ++k) s->spectra[0][k] = 0.5f * k, s->spectra[4][k] = 2.0f * k;
  io::BufferWriter w;
  io::BufferSink out(w);
  WriteMeasurementRecord(out, *s, WriteContext{});
  io::SpanSource in(w.data());
  ASSERT_EQ(in.u8(), 98);
  VHarm v, a;
  ReadLegacyHarmonics(in, 98, v, a, true);
  EXPECT_EQ(in.remaining(), 0u);
  EXPECT_EQ(v.timeStamp, 46002.0);
  EXPECT_EQ(a.timeStamp, 46002.0);
  EXPECT_EQ(v.mask, 0x01);
  EXPECT_EQ(a.mask, 0x01);
  EXPECT_EQ(v.harmonics[0].size(), 51u);
  EXPECT_EQ(v.harmonics[0][10].avg.imaginary, 5.0f);
  EXPECT_EQ(v.harmonics[0][10].max.imaginary, 0.0f);
  EXPECT_EQ(a.harmonics[0][10].avg.imaginary, 20.0f);
  EXPECT_EQ(v.statusFlags[0], 0u);
}

TEST(PayloadRoundTrip, ScreensKeepTimeLengthAndBytes) {
  MapaDeBits s;
  s.timeStamp = 46003.0;
  const uint8_t img[] = {'B', 'M', 0, 1, 2, 255};
  s.Assign(img, sizeof img);
  io::BufferWriter w;
  io::BufferSink out(w);
  WriteScreenEntry(out, s);
  io::SpanSource in(w.data());
  EXPECT_EQ(in.u8(), 66);
  MapaDeBits r;
  ReadScreenEntry(in, r);
  EXPECT_EQ(r.timeStamp, 46003.0);
  ASSERT_EQ(r.length, sizeof img);
  EXPECT_EQ(std::memcmp(r.bytes.get(), img, sizeof img), 0);
  MapaDeBits empty;
  empty.timeStamp = 46003.5;
  io::BufferWriter w2;
  io::BufferSink out2(w2);
  WriteScreenEntry(out2, empty);
  EXPECT_EQ(w2.size(), 1 + 8 + 4u);
}

TEST(PayloadWriter, CodesWithoutAReadableEntryAreNeverWritten) {
  for (int code : {66, 69, 105, 108, 185, 200, 255}) {
    EXPECT_FALSE(IsWritableRecordCode(static_cast<uint8_t>(code))) << code;
    Base b;
    b.type = static_cast<uint8_t>(code);
    b.timeStamp = 46000.0;
    io::BufferWriter w;
    io::BufferSink out(w);
    EXPECT_THROW(WriteMeasurementRecord(out, b, WriteContext{}), io::WriteError);
    EXPECT_EQ(w.size(), 0u);
  }
  for (int code : {0, 48, 65, 82, 84, 95, 97, 98, 99, 112, 151, 184}) EXPECT_TRUE(IsWritableRecordCode(code)) << code;
}

TEST(LegacyLayouts, DeviceInfoSpectraAndInOutPairs) {
  Bytes info;
  info.f64(45000.0).u32(4100).fixed("Tavik-Model-Name-X", 18).fixed("V04.10", 10).fixed("SERIAL-99", 12);
  Configuration c;
  io::SpanSource in(info.d);
  ReadDeviceInfoRecord(in, c);
  EXPECT_EQ(c.KSVer, 4100);
  EXPECT_EQ(c.deviceType, "Tavik-Model-Name-X");
  EXPECT_EQ(c.fw, "V04.10");
  EXPECT_EQ(c.ns, "SERIAL-99");

  // A code-65 entry then a code-98 entry of the same interval: real and
  // imaginary parts of the same records; the counts are set by the first.
  Bytes amp, phase;
  amp.f64(45000.5).u32(8);
  phase.f64(45000.5).u32(8);
  for (int ch = 0; ch < 8; ++ch) {
    amp.u8(ch == 1 || ch == 6);
    phase.u8(ch == 1 || ch == 6);
    if (ch == 1 || ch == 6) {
      amp.u32(3).f32(1.0f).f32(2.0f).f32(3.0f);
      phase.u32(2).f32(-1.0f).f32(-2.0f);
    }
  }
  VHarm v, a;
  io::SpanSource ia(amp.d);
  ReadLegacyHarmonics(ia, 65, v, a, true);
  io::SpanSource ip(phase.d);
  ReadLegacyHarmonics(ip, 98, v, a, false);
  EXPECT_EQ(v.mask, 0x02);
  EXPECT_EQ(a.mask, 0x04);
  EXPECT_EQ(v.harmonics[1].size(), 3u);
  EXPECT_EQ(v.harmonics[1][2].avg.real, 3.0f);
  EXPECT_EQ(v.harmonics[1][1].avg.imaginary, -2.0f);
  EXPECT_EQ(a.harmonics[2][0].avg.real, 1.0f);

  // Power spectra: channels beyond 3 are read and dropped.
  Bytes pw;
  pw.f64(45001.0).u32(5).u8(1).u32(1).f32(4.0f).u8(0).u8(0).u8(0).u8(1).u32(2).f32(9).f32(9);
  VHarm w;
  io::SpanSource ipw(pw.d);
  ReadLegacyPowerHarmonics(ipw, 97, w, true);
  EXPECT_EQ(ipw.remaining(), 0u);
  EXPECT_EQ(w.mask, 0x01);
  EXPECT_EQ(w.harmonics[0].size(), 2u);  // the last block's count, as the layout says
  EXPECT_EQ(w.harmonics[0][0].avg.real, 4.0f);

  // In/out pairs of application mode 17.
  Bytes io0;
  io0.f64(45002.0).u32(4);
  for (int ch = 0; ch < 4; ++ch) io0.u8(1).u32(0xFF).f32(1.0f + ch).f32(2.0f + ch).f32(3.0f + ch);
  Medida vin, vout;
  io::SpanSource i0(io0.d);
  ReadVoltageInOutPair(i0, vin, vout);
  EXPECT_EQ(vin.mask, 0x01);
  EXPECT_EQ(vout.mask, 0x07);
  EXPECT_EQ(vout.avgValues[2], 5.0f);
  EXPECT_EQ(vout.maxValues[2], 0.0f);
  EXPECT_EQ(vin.minValues[0], 4.0f);
  EXPECT_EQ(vin.maxValues[0], 5.0f);
  EXPECT_EQ(vin.avgValues[0], 6.0f);
  EXPECT_EQ(vin.timeStamp, 45002.0);
  Medida win, wout;
  io::SpanSource i87(io0.d);
  ReadPowerInOutPair(i87, win, wout);
  EXPECT_EQ(win.mask, 0x08);
  EXPECT_EQ(win.avgValues[0], 5.0f);
  EXPECT_EQ(wout.avgValues[0], 6.0f);
  Medida ain, aout;
  io::SpanSource i2(io0.d);
  ReadCurrentInOutPair(i2, ain, aout);
  EXPECT_EQ(ain.mask, 0x10);
  EXPECT_EQ(aout.mask, 0x77);

  // Code 105: two harmonics entries, each with its own time stamp.
  Bytes pair;
  for (double t : {45003.0, 45003.5}) pair.f64(t).u8(1).u32(1).u8(1).u32(0).u32(1).zeros(24);
  VHarm iv, ia2;
  iv.type = 102, ia2.type = 103;
  ReadContext ctx;
  io::SpanSource ipair(pair.d);
  ReadInterharmonicPair(ipair, ctx, iv, ia2);
  EXPECT_EQ(iv.timeStamp, 45003.0);
  EXPECT_EQ(ia2.timeStamp, 45003.5);
  EXPECT_EQ(ia2.harmonics[0].size(), 1u);
}

}  // namespace
}  // namespace ks::file

namespace ks::file {
namespace {

// Stands in for the measurement container: keeps what it is given.
struct KeepingContainer {
  std::vector<std::unique_ptr<Medida>> items;
  void Append(std::unique_ptr<Medida> r) { items.push_back(std::move(r)); }
};

TEST(RecordReader, ReadRecordsGoToTheContainer) {
  auto b = kstest::PerChannelTriple(46000.0, {{true, 0, 1, 3, 2}}, true);
  io::SpanSource in(b.d);
  ReadContext ctx;
  KeepingContainer c;
  auto r = std::make_unique<Medida>();
  r->type = 2;
  ReadMeasurementRecord(std::move(r), in, ctx, c);
  ASSERT_EQ(c.items.size(), 1u);
  EXPECT_EQ(c.items[0]->avgValues[0], 2.0f);
  // A failed read appends nothing.
  Bytes bad;
  bad.f64(0.0);
  io::SpanSource in2(bad.d);
  auto r2 = std::make_unique<Medida>();
  EXPECT_THROW(ReadMeasurementRecord(std::move(r2), in2, ctx, c), io::ReadError);
  EXPECT_EQ(c.items.size(), 1u);
}

}  // namespace
}  // namespace ks::file
