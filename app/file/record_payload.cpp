#include "app/file/record_payload.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

#include "app/model/configuration.h"
#include "app/model/record_bits.h"

namespace ks::file {

namespace {

constexpr double kMinimumTime = 1.0;

void Check(bool ok) {
  if (!ok) ThrowCorrupted();
}

double ReadTime(io::ByteSource& in) {
  double t = in.f64();
  // A time stamp that is not a number passes, as it always did.
  Check(!(t < kMinimumTime));
  return t;
}

// A growable list of K floats: K must fit in the bytes left.
void CheckListFits(io::ByteSource& in, uint32_t k, size_t elem) {
  uint64_t left = in.remaining();
  if (left != UINT64_MAX) Check(uint64_t{k} * elem <= left);
}

// n values of T stored back to back: one bulk read when the bytes are there,
// else field by field, so a short file fails as it always did.
template <typename T>
void ReadValues(io::ByteSource& in, T* dst, uint32_t n) {
  static_assert(std::is_arithmetic_v<T>);
  if (n == 0) return;
  const uint64_t bytes = uint64_t{n} * sizeof(T);
  if (bytes <= in.remaining()) {
    in.bytes(dst, static_cast<size_t>(bytes));
    return;
  }
  for (uint32_t i = 0; i < n; ++i) dst[i] = in.get<T>();
}

template <typename T>
void WriteValues(io::ByteSink& out, const T* src, uint32_t n) {
  static_assert(std::is_arithmetic_v<T>);
  if (n) out.bytes(src, size_t{n} * sizeof(T));
}

bool IsEnergyCode(uint8_t code) { return KindOf(code).energy; }
bool IsThdCode(uint8_t code) { return KindOf(code).tdd == TddRole::Thd; }

// ------------------------------------------------------------------ readers

// The channel blocks after the count n (checked already); Source is the byte
// source or a reader over its buffered bytes.
template <typename Source>
void ReadChannelTriples(Medida& r, Source& in, ReadContext& ctx, uint32_t n) {
  const bool status = ctx.version >= 40;
  size_t slot = 0;
  for (uint32_t c = 0; c < n; ++c) {
    const uint8_t flag = in.u8();
    SetMaskBit(r.mask, static_cast<int>(c), flag != 0);
    // Every channel's status word goes into the slot the next present channel
    // fills, absent channels' too, so a slot keeps the last word of its
    // blocks: the present channel's own. An absent channel's word is no value
    // of the record, and any word is one the record may carry: none refuses
    // the file. (A copy writes the slot's word in each of its blocks.)
    if (status) r.statusWords[slot] = in.u32();
    if (flag == 0) continue;
    r.minValues[slot] = in.f32();
    r.maxValues[slot] = in.f32();
    r.avgValues[slot] = in.f32();
    if (ctx.version == 20 && IsEnergyCode(r.type) && r.minValues[slot] == 0.0f && r.maxValues[slot] == 0.0f)
      std::swap(r.maxValues[slot], r.avgValues[slot]);
    if (n > 3 && IsThdCode(r.type)) ctx.multichannelThd = true;
    ++slot;
  }
  // The element counts are not stored. A record can carry more channels than
  // its constructor's rule gives (the download fills every channel the
  // instrument logged and grows the counts to them): the counts grow to the
  // slots read in the same way, so the channels past the rule stay readable
  // (copies, export, reports) and a reopened record equals the saved one.
  if (slot > r.minValues.size()) r.SetArrayCounts(static_cast<uint32_t>(slot));
}

void ReadPerChannelTriple(Medida& r, io::ByteSource& in, ReadContext& ctx) {
  const uint32_t n = in.u32();
  Check(n <= kMaxChannels);
  // The most the blocks can take: a flag, a status word and three values each.
  const size_t most = size_t{n} * (1 + 4 + 3 * 4);
  if (const uint8_t* p = in.buffered(most)) {
    io::SpanReader block(p, most);
    ReadChannelTriples(r, block, ctx, n);
    in.consume(block.pos());
    return;
  }
  ReadChannelTriples(r, in, ctx, n);
}

void ReadFirstChannelOnly(UnbalanceVn& r, io::ByteSource& in, const ReadContext& ctx) {
  const uint32_t n = in.u32();
  const uint8_t flag = in.u8();
  if (ctx.version >= 40) r.statusFlags = in.u32();
  if (flag == 1) {
    r.minValue = in.f32();
    r.maxValue = in.f32();
    r.avgValue = in.f32();
  }
  for (uint32_t c = 1; c < n; ++c) {
    if (in.u8() == 1) in.skip(3);
  }
}

void ReadFlicker(Pst& r, io::ByteSource& in, const ReadContext& ctx) {
  const uint32_t n = in.u32();
  Check(n <= kMaxChannels);
  r.values.resize(n);
  for (uint32_t c = 0; c < n; ++c) {
    const uint8_t flag = in.u8();
    SetMaskBit(r.mask, static_cast<int>(c), flag != 0);
    if (ctx.version >= 40) r.statusFlags[c] = in.u32();
    if (flag == 1) r.values[c] = in.f32();
  }
}

void ReadDipSwell(Dip& r, io::ByteSource& in, const ReadContext& ctx) {
  r.duration = in.f64();
  r.level = in.f32();
  if (ctx.version >= 51) r.eventWord = in.u32();
  r.phase = in.u8();
}

void ReadInterruption(Interrupcion& r, io::ByteSource& in, const ReadContext& ctx) {
  r.duration = in.f64();
  if (ctx.version >= 53) r.eventWord = in.u32();
  r.phase = in.u8();
}

void ReadRvc(VRT& r, io::ByteSource& in) {
  r.level = in.f32();
  r.phase = in.u8();
}

void ReadTransient(Transitorio& r, io::ByteSource& in) {
  r.duration = in.f64();
  const uint32_t n = in.u32();
  Check(n <= kMaxChannels);
  for (uint32_t c = 0; c < n; ++c) {
    if (in.u8() != 1) continue;
    const uint32_t k = in.u32();
    Check(k <= kMaxTransientSamples);
    SetMaskBit(r.mask, static_cast<int>(c), true);
    r.samples[c].resize(k);
    ReadValues(in, r.samples[c].data(), k);
  }
}

void ReadProfileList(io::ByteSource& in, std::vector<float>& list) {
  const uint32_t k = in.u32();
  CheckListFits(in, k, sizeof(float));
  std::vector<float> v(k);
  for (auto& x : v) x = in.f32();
  list = std::move(v);
}

void ReadRmsProfile(PerfilRMS& r, io::ByteSource& in, const ReadContext& ctx) {
  r.interval = in.f64();
  r.hasMaxProfile = in.u8();
  r.hasAvgProfile = in.u8();
  r.hasMinProfile = in.u8();
  if (ctx.version >= 40) {
    for (uint32_t i = 0; i < 8; ++i) r.statusFlags[i] = in.u32();
  } else {
    for (uint32_t i = 0; i < 4; ++i) r.statusFlags[i] = 0;
  }
  in.u32();  // channel count: always 8 blocks follow
  for (int c = 0; c < 8; ++c) {
    if (in.u8() == 0) continue;
    SetMaskBit(r.profileMask, c, true);
    if (r.hasMaxProfile) ReadProfileList(in, r.maxProfile[c]);
    if (r.hasAvgProfile) ReadProfileList(in, r.avgProfile[c]);
    if (r.hasMinProfile) ReadProfileList(in, r.minProfile[c]);
  }
}

void ReadCurve(io::ByteSource& in, bounded_array<float, 240>& curve) {
  const uint32_t k = in.u32();
  Check(k <= kMaxInrushPoints);
  curve.resize(k);
  for (uint32_t i = 0; i < k; ++i) curve[i] = in.f32();
}

void ReadInrush(InrushCurrent& r, io::ByteSource& in, const ReadContext& ctx) {
  r.traceNumber = in.i32();
  r.timeBase = in.i32();
  r.triggerLevel = in.f32();
  r.hasMaxCurve = in.u8();
  r.hasMinCurve = in.u8();
  r.param1 = in.u32();
  r.param2 = in.u32();
  for (uint32_t i = 0; i < 8; ++i) r.statusFlags[i] = ctx.version >= 40 ? in.u32() : 0;
  if (r.hasMaxCurve) ReadCurve(in, r.maxCurve);
  if (r.hasMinCurve) ReadCurve(in, r.minCurve);
}

void ReadHarmonics(VHarm& r, io::ByteSource& in, const ReadContext& ctx) {
  r.marker = in.u8();
  const uint32_t n = in.u32();
  Check(n <= kMaxHarmonicChannels);
  for (uint32_t c = 0; c < n; ++c) {
    const uint8_t flag = in.u8();
    if (ctx.version >= 40) r.statusFlags[c] = in.u32();
    if (flag == 0) continue;
    const uint32_t k = in.u32();
    Check(k <= kMaxHarmonicOrders);
    SetMaskBit(r.mask, static_cast<int>(c), true);
    r.harmonics[c].resize(k);
    for (uint32_t i = 0; i < k; ++i) {
      ArmMaxMedMin& e = r.harmonics[c][i];
      e.max.real = in.f32();
      e.max.imaginary = in.f32();
      e.avg.real = in.f32();
      e.avg.imaginary = in.f32();
      e.min.real = in.f32();
      e.min.imaginary = in.f32();
    }
  }
}

void ReadWaveEvent(EventoVessor& r, io::ByteSource& in, const ReadContext& ctx) {
  r.eventWord = ctx.version >= 50 ? in.u32() : 62;
  const uint32_t a = in.u32();
  const uint32_t b = in.u32();
  const uint32_t c = in.u32();
  Check(a <= kMaxWaveChannels);
  Check(!(c == 0 && b != 0));
  Check(uint64_t{b} * c <= kMaxWaveSamples);
  if (b > 0 && c > 0) {
    const uint32_t s = b * c;
    r.sampleCount = s;
    ReadValues(in, r.sampleTimes.data(), s);
    for (uint32_t ch = 0; ch < a; ++ch) ReadValues(in, r.waveforms[ch].samples.data(), s);
  } else {
    r.sampleCount = 0;
  }
  const uint32_t d = in.u32();
  Check(d <= kMaxHalfCycleRows);
  r.halfCycleCount = d;
  const uint32_t a2 = in.u32();
  Check(a2 <= kMaxWaveChannels);
  ReadValues(in, r.halfCycleTimes.data(), d);
  for (uint32_t i = 0; i < d; ++i) {
    for (uint32_t j = 0; j < a2; ++j) {
      CycData& e = r.halfCycles[i].channels[j];
      if (ctx.version >= 51) {
        e.value1 = in.f32();
        e.value2 = in.f32();
        e.value3 = in.f32();
        e.flags = in.u32();
      } else {
        e.flags = in.u16();
        e.value1 = static_cast<float>(in.i16());
        e.value2 = static_cast<float>(in.i16());
        e.value3 = static_cast<float>(in.i16());
      }
    }
  }
}

// ------------------------------------------------------------------ writers

void WritePerChannelTriple(io::ByteSink& out, const Medida& r) {
  const uint32_t n = KindOf(r.type).fileChannels;
  out.u32(n);
  size_t slot = 0;
  for (uint32_t c = 0; c < n; ++c) {
    const bool present = MaskBit(static_cast<int>(c), r.mask);
    out.u8(present ? 1 : 0);
    out.u32(r.statusWords[slot]);
    if (!present) continue;
    out.f32(r.minValues[slot]);
    out.f32(r.maxValues[slot]);
    out.f32(r.avgValues[slot]);
    ++slot;
  }
}

void WriteFirstChannelOnly(io::ByteSink& out, const UnbalanceVn& r) {
  out.u32(1);
  out.u8(1);
  out.u32(r.statusFlags);
  out.f32(r.minValue);
  out.f32(r.maxValue);
  out.f32(r.avgValue);
}

void WriteFlicker(io::ByteSink& out, const Pst& r) {
  const uint32_t n = std::min(r.values.size(), kMaxChannels);
  out.u32(n);
  for (uint32_t c = 0; c < n; ++c) {
    const bool present = MaskBit(static_cast<int>(c), r.mask);
    out.u8(present ? 1 : 0);
    out.u32(r.statusFlags[c]);
    if (present) out.f32(r.values[c]);
  }
}

void WriteTransient(io::ByteSink& out, const Transitorio& r) {
  out.f64(r.duration);
  out.u32(8);
  for (int c = 0; c < 8; ++c) {
    const bool present = MaskBit(c, r.mask);
    out.u8(present ? 1 : 0);
    if (!present) continue;
    const uint32_t k = std::min(r.samples[c].size(), kMaxTransientSamples);
    out.u32(k);
    WriteValues(out, r.samples[c].data(), k);
  }
}

void WriteProfileList(io::ByteSink& out, const std::vector<float>& list) {
  out.u32(static_cast<uint32_t>(list.size()));
  for (float v : list) out.f32(v);
}

void WriteRmsProfile(io::ByteSink& out, const PerfilRMS& r) {
  out.f64(r.interval);
  out.u8(r.hasMaxProfile);
  out.u8(r.hasAvgProfile);
  out.u8(r.hasMinProfile);
  for (uint32_t i = 0; i < 8; ++i) out.u32(r.statusFlags[i]);
  out.u32(8);
  for (int c = 0; c < 8; ++c) {
    const bool present = MaskBit(c, r.profileMask);
    out.u8(present ? 1 : 0);
    if (!present) continue;
    if (r.hasMaxProfile) WriteProfileList(out, r.maxProfile[c]);
    if (r.hasAvgProfile) WriteProfileList(out, r.avgProfile[c]);
    if (r.hasMinProfile) WriteProfileList(out, r.minProfile[c]);
  }
}

void WriteCurve(io::ByteSink& out, const bounded_array<float, 240>& curve) {
  const uint32_t k = std::min(curve.size(), kMaxInrushPoints);
  out.u32(k);
  for (uint32_t i = 0; i < k; ++i) out.f32(curve[i]);
}

void WriteInrush(io::ByteSink& out, const InrushCurrent& r) {
  out.i32(r.traceNumber);
  out.i32(r.timeBase);
  out.f32(r.triggerLevel);
  out.u8(r.hasMaxCurve);
  out.u8(r.hasMinCurve);
  out.u32(r.param1);
  out.u32(r.param2);
  for (uint32_t i = 0; i < 8; ++i) out.u32(r.statusFlags[i]);
  if (r.hasMaxCurve) WriteCurve(out, r.maxCurve);
  if (r.hasMinCurve) WriteCurve(out, r.minCurve);
}

void WriteHarmonics(io::ByteSink& out, const VHarm& r) {
  out.u8(r.marker);
  out.u32(4);
  for (int c = 0; c < 4; ++c) {
    const bool present = MaskBit(c, r.mask);
    out.u8(present ? 1 : 0);
    out.u32(r.statusFlags[static_cast<size_t>(c)]);
    if (!present) continue;
    const uint32_t k = std::min(r.harmonics[c].size(), kMaxHarmonicOrders);
    out.u32(k);
    for (uint32_t i = 0; i < k; ++i) {
      const ArmMaxMedMin& e = r.harmonics[c][i];
      for (float v : {e.max.real, e.max.imaginary, e.avg.real, e.avg.imaginary, e.min.real, e.min.imaginary})
        out.f32(v);
    }
  }
}

// The waveform block shape: C samples per block (900 at exactly 60 Hz, 750
// otherwise) and B = S / C blocks when C divides S; otherwise one block of
// all S samples, so that no sample is dropped.
std::pair<uint32_t, uint32_t> WaveBlocks(uint32_t s, float fnom) {
  if (s == 0) return {0, 0};
  const uint32_t c = fnom == 60.0f ? 900 : 750;
  if (s % c == 0) return {s / c, c};
  return {1, s};
}

void WriteWaveEvent(io::ByteSink& out, const EventoVessor& r, const WriteContext& ctx) {
  out.u32(r.eventWord);
  out.u32(8);
  const uint32_t s = std::min(r.sampleCount, kMaxWaveSamples);
  const auto [b, c] = WaveBlocks(s, ctx.nominalFrequency);
  out.u32(b);
  out.u32(c);
  WriteValues(out, r.sampleTimes.data(), s);
  for (uint32_t ch = 0; ch < 8; ++ch) WriteValues(out, r.waveforms[ch].samples.data(), s);
  const uint32_t d = std::min(r.halfCycleCount, kMaxHalfCycleRows);
  out.u32(d);
  out.u32(8);
  WriteValues(out, r.halfCycleTimes.data(), d);
  for (uint32_t i = 0; i < d; ++i) {
    for (const CycData& e : r.halfCycles[i].channels) {
      out.f32(e.value1);
      out.f32(e.value2);
      out.f32(e.value3);
      out.u32(e.flags);
    }
  }
}

void WriteSpectrum(io::ByteSink& out, const Espectro& r) {
  out.u32(8);
  for (int c = 0; c < 8; ++c) {
    const bool present = MaskBit(c, r.mask);
    out.u8(present ? 1 : 0);
    if (!present) continue;
    const uint32_t k = std::min(r.spectra[c].size(), kMaxHarmonicOrders);
    out.u32(k);
    for (uint32_t i = 0; i < k; ++i) out.f32(r.spectra[c][i]);
  }
}

// One legacy spectrum entry: N channel blocks of a flag and K values.
struct SpectrumEntry {
  uint32_t channels = 0;
  bool present[8] = {};
  uint32_t count[8] = {};
  float values[8][kMaxHarmonicOrders] = {};
  uint32_t lastCount = 0;
};

// Reads an entry's channel blocks; blocks of channels beyond keep are read
// and dropped.
void ReadSpectrumBlocks(io::ByteSource& in, SpectrumEntry& e, uint32_t keep) {
  const uint32_t n = in.u32();
  Check(n <= kMaxChannels);
  e.channels = n;
  for (uint32_t c = 0; c < n; ++c) {
    if (in.u8() == 0) continue;
    const uint32_t k = in.u32();
    Check(k <= kMaxHarmonicOrders);
    e.lastCount = k;
    if (c >= keep) {
      in.skip(uint64_t{k} * 4);
      continue;
    }
    e.present[c] = true;
    e.count[c] = k;
    for (uint32_t i = 0; i < k; ++i) e.values[c][i] = in.f32();
  }
}

// Puts channels first..first+3 of an entry into a harmonics record.
void ApplySpectrum(const SpectrumEntry& e, uint32_t first, uint8_t code, VHarm& h, bool setCounts) {
  for (uint32_t i = 0; i < 4; ++i) {
    h.statusFlags[i] = 0;
    const uint32_t c = first + i;
    if (!e.present[c]) continue;
    SetMaskBit(h.mask, static_cast<int>(i), true);
    // Every channel of an entry carries the same order count in the files
    // this layout comes from; the last one is taken for all of them. Values
    // beyond a channel's own count are left as they were.
    if (setCounts) h.harmonics[i].resize(e.lastCount);
    for (uint32_t k = 0; k < e.count[c]; ++k) SetHarmonicPart(h.harmonics[i][k], code, 0.0f, e.values[c][k], 0.0f);
  }
}

struct InOutValues {
  bool present[8] = {};
  float v[8][3] = {};
};

InOutValues ReadInOut(io::ByteSource& in, Base& a, Base& b) {
  const double t = ReadTime(in);
  a.timeStamp = t;
  b.timeStamp = t;
  InOutValues r;
  const uint32_t n = in.u32();
  Check(n <= kMaxChannels);
  for (uint32_t c = 0; c < n; ++c) {
    const uint8_t flag = in.u8();
    in.u32();  // status word, not used
    if (flag == 0) continue;
    r.present[c] = true;
    for (float& x : r.v[c]) x = in.f32();
  }
  return r;
}

// The three values as minimum, maximum and average into slot 0.
void PutTriple(Medida& m, const float (&v)[3]) {
  m.minValues[0] = v[0];
  m.maxValues[0] = v[1];
  m.avgValues[0] = v[2];
}

void ReadAveragesPair(io::ByteSource& in, Medida& inRec, Medida& outRec, uint8_t inMask, uint8_t outMask) {
  InOutValues v = ReadInOut(in, inRec, outRec);
  inRec.mask = inMask;
  outRec.mask = outMask;
  for (int c = 0; c < 3; ++c) {
    if (!v.present[c]) continue;
    outRec.avgValues[static_cast<size_t>(c)] = v.v[c][2];
    outRec.maxValues[static_cast<size_t>(c)] = 0.0f;
    outRec.minValues[static_cast<size_t>(c)] = 0.0f;
  }
  if (v.present[3]) PutTriple(inRec, v.v[3]);
}

}  // namespace

// ------------------------------------------------------------------ public

void ReadMeasurementRecord(Base& rec, io::ByteSource& in, ReadContext& ctx) {
  rec.timeStamp = ReadTime(in);
  switch (PayloadLayoutOf(rec.type)) {
    case RecordPayloadLayout::PerChannelTriple: ReadPerChannelTriple(static_cast<Medida&>(rec), in, ctx); break;
    case RecordPayloadLayout::FirstChannelOnly: ReadFirstChannelOnly(static_cast<UnbalanceVn&>(rec), in, ctx); break;
    case RecordPayloadLayout::Flicker: ReadFlicker(static_cast<Pst&>(rec), in, ctx); break;
    case RecordPayloadLayout::DipSwell: ReadDipSwell(static_cast<Dip&>(rec), in, ctx); break;
    case RecordPayloadLayout::Interruption: ReadInterruption(static_cast<Interrupcion&>(rec), in, ctx); break;
    case RecordPayloadLayout::Rvc: ReadRvc(static_cast<VRT&>(rec), in); break;
    case RecordPayloadLayout::Transient: ReadTransient(static_cast<Transitorio&>(rec), in); break;
    case RecordPayloadLayout::RmsProfile: ReadRmsProfile(static_cast<PerfilRMS&>(rec), in, ctx); break;
    case RecordPayloadLayout::Inrush: ReadInrush(static_cast<InrushCurrent&>(rec), in, ctx); break;
    case RecordPayloadLayout::Harmonics: ReadHarmonics(static_cast<VHarm&>(rec), in, ctx); break;
    case RecordPayloadLayout::WaveEvent: ReadWaveEvent(static_cast<EventoVessor&>(rec), in, ctx); break;
    case RecordPayloadLayout::Screen:
    case RecordPayloadLayout::DeviceInfo:
    case RecordPayloadLayout::LegacySpectrum:
    case RecordPayloadLayout::LegacyPowerSpectrum:
    case RecordPayloadLayout::InterharmonicPair:
    case RecordPayloadLayout::InOutPair:
    case RecordPayloadLayout::NoPayload:
      // These entries have readers of their own; a record of such a code
      // here has no layout to be read with.
      ThrowCorrupted();
  }
}

bool IsWritableRecordCode(uint8_t code) {
  switch (PayloadLayoutOf(code)) {
    case RecordPayloadLayout::Screen:
    case RecordPayloadLayout::DeviceInfo:
    case RecordPayloadLayout::InterharmonicPair:
    case RecordPayloadLayout::NoPayload:
    case RecordPayloadLayout::InOutPair: return false;
    default: return true;
  }
}

void WriteMeasurementRecord(io::ByteSink& out, const Base& rec, const WriteContext& ctx) {
  if (!IsWritableRecordCode(rec.type))
    throw io::WriteError("record of type " + std::to_string(rec.type) + " cannot be stored");
  out.u8(rec.type);
  out.f64(rec.timeStamp);
  switch (PayloadLayoutOf(rec.type)) {
    case RecordPayloadLayout::PerChannelTriple: WritePerChannelTriple(out, static_cast<const Medida&>(rec)); break;
    case RecordPayloadLayout::FirstChannelOnly: WriteFirstChannelOnly(out, static_cast<const UnbalanceVn&>(rec)); break;
    case RecordPayloadLayout::Flicker: WriteFlicker(out, static_cast<const Pst&>(rec)); break;
    case RecordPayloadLayout::DipSwell: {
      const auto& r = static_cast<const Dip&>(rec);
      out.f64(r.duration);
      out.f32(r.level);
      out.u32(r.eventWord);
      out.u8(r.phase);
      break;
    }
    case RecordPayloadLayout::Interruption: {
      const auto& r = static_cast<const Interrupcion&>(rec);
      out.f64(r.duration);
      out.u32(r.eventWord);
      out.u8(r.phase);
      break;
    }
    case RecordPayloadLayout::Rvc: {
      const auto& r = static_cast<const VRT&>(rec);
      out.f32(r.level);
      out.u8(r.phase);
      break;
    }
    case RecordPayloadLayout::Transient: WriteTransient(out, static_cast<const Transitorio&>(rec)); break;
    case RecordPayloadLayout::RmsProfile: WriteRmsProfile(out, static_cast<const PerfilRMS&>(rec)); break;
    case RecordPayloadLayout::Inrush: WriteInrush(out, static_cast<const InrushCurrent&>(rec)); break;
    case RecordPayloadLayout::Harmonics: WriteHarmonics(out, static_cast<const VHarm&>(rec)); break;
    case RecordPayloadLayout::WaveEvent: WriteWaveEvent(out, static_cast<const EventoVessor&>(rec), ctx); break;
    case RecordPayloadLayout::LegacySpectrum:
    case RecordPayloadLayout::LegacyPowerSpectrum: WriteSpectrum(out, static_cast<const Espectro&>(rec)); break;
    case RecordPayloadLayout::Screen:
    case RecordPayloadLayout::DeviceInfo:
    case RecordPayloadLayout::InterharmonicPair:
    case RecordPayloadLayout::InOutPair:
    case RecordPayloadLayout::NoPayload: break;  // refused above
  }
}

void ReadScreenEntry(io::ByteSource& in, MapaDeBits& screen) {
  try {
    screen.Read(in);
  } catch (const io::ReadError& e) {
    if (e.kind() == io::ReadFailure::Corrupt) ThrowCorrupted();
    throw;
  }
}

void WriteScreenEntry(io::ByteSink& out, const MapaDeBits& screen) {
  if (screen.length && !screen.bytes) throw io::WriteError("screen without image");
  screen.Write(out);
}

void ReadDeviceInfoRecord(io::ByteSource& in, Configuration& c) {
  in.f64();  // time stamp, not used
  c.KSVer = static_cast<int32_t>(in.u32());
  auto text = [&in](size_t width) {
    char buf[18];
    in.bytes(buf, width);
    size_t n = 0;
    while (n < width && buf[n] != '\0') ++n;
    return std::string(buf, n);
  };
  c.deviceType = text(18);
  c.fw = text(10);
  c.ns = text(12);
}

void ReadLegacyHarmonics(io::ByteSource& in, uint8_t code, VHarm& voltage, VHarm& current, bool setCounts) {
  const double t = ReadTime(in);
  voltage.timeStamp = t;
  current.timeStamp = t;
  auto e = std::make_unique<SpectrumEntry>();
  ReadSpectrumBlocks(in, *e, 8);
  ApplySpectrum(*e, 0, code, voltage, setCounts);
  ApplySpectrum(*e, 4, code, current, setCounts);
}

void ReadLegacyPowerHarmonics(io::ByteSource& in, uint8_t code, VHarm& power, bool setCounts) {
  power.timeStamp = ReadTime(in);
  auto e = std::make_unique<SpectrumEntry>();
  ReadSpectrumBlocks(in, *e, 4);
  ApplySpectrum(*e, 0, code, power, setCounts);
}

void ReadInterharmonicPair(io::ByteSource& in, ReadContext& ctx, VHarm& voltage, VHarm& current) {
  ReadMeasurementRecord(voltage, in, ctx);
  ReadMeasurementRecord(current, in, ctx);
}

void ReadVoltageInOutPair(io::ByteSource& in, Medida& vin, Medida& vout) {
  ReadAveragesPair(in, vin, vout, 0x01, 0x07);
}

void ReadCurrentInOutPair(io::ByteSource& in, Medida& ain, Medida& aout) {
  ReadAveragesPair(in, ain, aout, 0x10, 0x77);
}

void ReadPowerInOutPair(io::ByteSource& in, Medida& win, Medida& wout) {
  InOutValues v = ReadInOut(in, win, wout);
  win.mask = 0x08;
  wout.mask = 0x08;
  if (v.present[2]) PutTriple(win, v.v[2]);
  if (v.present[3]) PutTriple(wout, v.v[3]);
}

void SetHarmonicPart(ArmMaxMedMin& e, uint8_t code, float max, float avg, float min) {
  SetArmMaxMedMinPart(e, KindOf(code).legacyPart == LegacyPart::Real, max, avg, min);
}

void SetArmMaxMedMinPart(ArmMaxMedMin& e, bool realPart, float max, float avg, float min) {
  if (realPart) {
    e.max.real = max;
    e.avg.real = avg;
    e.min.real = min;
  } else {
    e.max.imaginary = max;
    e.avg.imaginary = avg;
    e.min.imaginary = min;
  }
}

}  // namespace ks::file
