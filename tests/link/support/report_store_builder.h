// A monitor-mode data store with a standards report for tests: SETUP.BIN,
// LIMITS.BIN and MEAS.ADM (revision 16: the report header chunk, the voltage,
// harmonics, frequency and unbalance blocks and the instrument's result
// block), laid out from the store's descriptions on their own, apart from
// the library's report model and writer.
//
// The default store: uDin 230 V, fDin 0 (50 Hz), device "Quade-II"; scales
// and factors powers of two, so every value below is exact.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/link/support/meas_adm_builder.h"
#include "tests/link/support/store_builder.h"

namespace testlink {

// Offsets of the limits record (528 bytes) by limit id.
inline size_t LimitAt(uint32_t id) {
  if (id <= 8) return 28 + 4 * id;
  if (id <= 11) return 356 + 4 * (id - 9);
  return 372 + 4 * (id - 12);
}
inline size_t HarmonicLimitAt(uint32_t h, uint32_t k) { return 52 + 12 * h + 4 * k; }

// The instrument's result block (2388 bytes).
class ResultsBlock {
 public:
  ResultsBlock() : b_(2388, 0) {}
  // Scales: 0 RMS, 1 RMS offset, 2 harmonics, 3 flicker, 4 unbalance,
  // 5 frequency, 6 frequency offset, 7 mains signalling, 8 ratio.
  ResultsBlock& Scale(size_t i, float v) {
    PutF32(b_, 4 * i, v);
    return *this;
  }
  ResultsBlock& Rms(uint32_t phase, uint32_t half, uint32_t valid, int32_t ratio, int32_t value) {
    return Triple(36 + 36 * phase + 12 * half, valid, ratio, value);
  }
  ResultsBlock& Pair(uint32_t record, uint32_t half, uint32_t valid, int32_t ratio, int32_t value) {
    return Triple(144 + 24 * record + 12 * half, valid, ratio, value);
  }
  ResultsBlock& Single(uint32_t record, uint32_t valid, int32_t ratio, int32_t value) {
    return Triple(2112 + 12 * record, valid, ratio, value);
  }
  const std::vector<uint8_t>& bytes() const { return b_; }

 private:
  ResultsBlock& Triple(size_t at, uint32_t valid, int32_t ratio, int32_t value) {
    PutU32(b_, at, valid);
    PutU32(b_, at + 4, static_cast<uint32_t>(ratio));
    PutU32(b_, at + 8, static_cast<uint32_t>(value));
    return *this;
  }
  std::vector<uint8_t> b_;
};

struct ReportStore {
  // --- SETUP.BIN ---
  SetupImage setup{16};
  // --- LIMITS.BIN: the record at 480 ---
  std::vector<uint8_t> limits = LimitsImage(16);
  // --- MEAS.ADM blocks (with their 28-byte headers) ---
  MeasAdmBuilder blocks{16};
  ResultsBlock results;

  static constexpr float kVoltFactor = 1.0f / 64, kHarmFactor = 1.0f / 256, kHzFactor = 1.0f / 128,
                         kUnbFactor = 1.0f / 256;

  ReportStore() {
    setup.Device("14001234", "Quade-II", "4.1.7", "2026-03-01", "b", "Owner Ltd", "Substation 4", "Main street 1");
    setup.Start(530000000, 250);
    setup.BodyU32(76, 1);  // configuration
    UDin(230.0f);
    FDin(0);
    const uint32_t monitor[4] = {1, 2, 3, 40};  // mode, start mode, duration, harmonics for THD
    for (size_t i = 0; i < 4; ++i) setup.BodyU32(200 + 4 * i, monitor[i]);

    std::memset(limits.data() + 480, 0, 528);
    std::memcpy(limits.data() + 480, "EN50160 LV", 10);
    const std::pair<uint32_t, float> kLimits[] = {
        {0, 95}, {1, 10}, {2, 10},  {9, 95}, {10, 1}, {12, 99},   {13, 1}, {16, 90}, {20, 110}, {32, 95},
        {33, 2}, {34, 3}, {35, 98}, {36, 1}, {37, 2}, {38, 99.5}, {39, 1}, {40, 1},  {41, 2},   {44, 99},
    };
    for (const auto& [id, v] : kLimits) Limit(id, v);
    LimitCount(18, 3);
    LimitCount(22, 2);
    for (uint32_t h = 0; h < 25; ++h) HarmonicLimits(h, 95, 50, 60);
    HarmonicLimits(0, 99, 8, 12);
    HarmonicLimits(4, 95, 6, 7.5f);

    // Voltage: three phases at 230 V; phase 0 101 values below 207 V, 50
    // above 253 V. Channel trailers: minimum, maximum.
    blocks.SetRecord(0, 0, 'V', {1, 1, 1, 1}, {kVoltFactor, kVoltFactor, kVoltFactor, kVoltFactor});
    for (uint32_t p = 0; p < 3; ++p)
      for (uint32_t i = 0; i < 1008; ++i) Volt(p, i, 230.0f);
    for (uint32_t i = 0; i < 101; ++i) Volt(0, i, 200.0f);
    for (uint32_t i = 101; i < 151; ++i) Volt(0, i, 260.0f);
    blocks.SetValidCount(0, 1008);
    Trailer(0, 0, 0, 199.0f, 260.0f);
    Trailer(0, 0, 1, 205.0f, 261.5f);
    Trailer(0, 0, 2, 198.5f, 255.0f);

    // Harmonics: THD phase 0: 10 values at 13 %, 494 at 10 %, 100 at 8 %
    // (the limit), the rest at 2 %; harmonic 5 phase 2: 252 values at 7 %.
    for (uint32_t h = 0; h < 25; ++h)
      blocks.SetRecord(1, h, '+', {1, 1, 1, 0}, {kHarmFactor, kHarmFactor, kHarmFactor});
    for (uint32_t i = 0; i < 1008; ++i) Harm(0, 0, i, i < 10 ? 13.0f : i < 504 ? 10.0f : i < 604 ? 8.0f : 2.0f);
    for (uint32_t i = 0; i < 252; ++i) Harm(4, 2, i, 7.0f);
    blocks.SetValidCount(1, 1008);

    // Frequency: 1512 values at 48.5 Hz, 6048 at 49.0, 3024 at 49.5, the rest
    // at 50.0.
    blocks.SetRecord(3, 0, 'F', {1, 0, 0, 0}, {kHzFactor});
    for (uint32_t i = 0; i < 60480; ++i) Hz(i, i < 1512 ? 48.5f : i < 7560 ? 49.0f : i < 10584 ? 49.5f : 50.0f);
    blocks.SetValidCount(3, 60480);
    Trailer(3, 0, 0, 48.5f, 50.75f);

    // Unbalance: 100 values at 3.5 %, 404 at 2.5 %, the rest at 1 %.
    blocks.SetRecord(4, 0, 'U', {1, 0, 0, 0}, {kUnbFactor});
    blocks.SetRecord(4, 1, 'Z', {1, 0, 0, 0}, {kUnbFactor});
    for (uint32_t i = 0; i < 1008; ++i) Unb(0, i, i < 100 ? 3.5f : i < 504 ? 2.5f : 1.0f);
    blocks.SetValidCount(4, 1008);

    // Result block: RMS phase 0 valid 1 only with ratio 1.0 and 230.25 V;
    // phase 1 ratio 1.0009765625; phase 2 valid word 2 (bit 0 clear); two dips.
    results.Scale(0, 1.0f / 64).Scale(2, 1.0f / 256).Scale(3, 1.0f / 256).Scale(4, 1.0f / 256);
    results.Scale(5, 1.0f / 1024).Scale(7, 1.0f / 256).Scale(8, 1.0f / 1024);
    results.Rms(0, 0, 1, 1024, static_cast<int32_t>(230.25f * 64));
    results.Rms(1, 0, 1, 1025, static_cast<int32_t>(231.0f * 64));
    results.Rms(2, 0, 2, 0, 0);
    results.Pair(81, 0, 1, 0, 2);
  }

  void UDin(float v) { setup.BodyField(84, &v, 4); }
  void FDin(uint32_t v) { setup.BodyU32(88, v); }
  void Limit(uint32_t id, float v) { PutF32(limits, 480 + LimitAt(id), v); }
  void LimitCount(uint32_t id, uint32_t v) { PutU32(limits, 480 + LimitAt(id), v); }
  void HarmonicLimits(uint32_t h, float a, float b, float c) {
    PutF32(limits, 480 + HarmonicLimitAt(h, 0), a);
    PutF32(limits, 480 + HarmonicLimitAt(h, 1), b);
    PutF32(limits, 480 + HarmonicLimitAt(h, 2), c);
  }

  void Volt(uint32_t phase, uint32_t i, float v) { Raw(0, 0, phase, i, v / kVoltFactor); }
  void Harm(uint32_t record, uint32_t phase, uint32_t i, float v) { Raw(1, record, phase, i, v / kHarmFactor); }
  void Hz(uint32_t i, float v) { Raw(3, 0, 0, i, v / kHzFactor); }
  void Unb(uint32_t record, uint32_t i, float v) { Raw(4, record, 0, i, v / kUnbFactor); }
  void Trailer(uint32_t type, uint32_t record, uint32_t ch, float minimum, float maximum) {
    const auto& s = MeasAdmBuilder::ShapeOf(type);
    const size_t at = s.recordsAt + record * s.recordSize + 40 + s.channels * s.values * s.width + ch * 20;
    PutF32(blocks.Block(type), at, minimum);
    PutF32(blocks.Block(type), at + 4, maximum);
  }

  // MEAS.ADM: revision, report header chunk 2, chunks 8, 9, 12, 13 (block
  // header and data) and chunk 19 (a 28-byte head and the result block).
  std::vector<uint8_t> MeasAdm(uint32_t revision = 16) {
    ChunkedAdm adm(revision);
    adm.Add(2, 64).assign(64, 0x5A);
    for (uint32_t type : {0u, 1u, 3u, 4u}) {
      const std::vector<uint8_t>& block = blocks.Block(type);
      adm.Add(MeasAdmBuilder::ShapeOf(type).chunk, block.size()) = block;
    }
    std::vector<uint8_t>& f = adm.Add(19, 28 + 2388);
    std::memcpy(f.data() + 28, results.bytes().data(), 2388);
    return adm.Build();
  }

  void WriteTo(const StoreTree& tree, uint32_t id) {
    tree.Put(id, "SETUP.BIN", setup.bytes);
    tree.Put(id, "LIMITS.BIN", limits);
    tree.Put(id, "MEAS.ADM", MeasAdm());
  }
  // The same below a card folder "<card>/ZELVO/DATA/DAT%05u/".
  void WriteToCard(const std::string& card, uint32_t id) {
    char name[16];
    std::snprintf(name, sizeof name, "DAT%05u", id);
    const std::string folder = card + "/ZELVO/DATA/" + name + "/";
    std::filesystem::create_directories(folder);
    Spill(folder + "SETUP.BIN", setup.bytes);
    Spill(folder + "LIMITS.BIN", limits);
    Spill(folder + "MEAS.ADM", MeasAdm());
  }

 private:
  void Raw(uint32_t type, uint32_t record, uint32_t ch, uint32_t i, float raw) {
    blocks.SetValue(type, record, ch, i, static_cast<uint16_t>(static_cast<int16_t>(raw)));
  }
  static void Spill(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
};

}  // namespace testlink
