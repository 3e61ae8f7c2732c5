/*
 * Turns the power-wave file into evenly spaced waveform records. The head, the declared sizes and
 * the end block are all checked first, with seeks to the places the fixed layout gives; only then
 * does the reader go back to the first record and append. Each block of raw integers is scaled
 * channel by channel, and its samples then go out one instant at a time through a single reused
 * record.
 */
#include "app/download/power_wave_decoder.h"

#include <array>

#include "app/download/download_texts.h"
#include "app/download/event_decoder.h"
#include "app/model/medida_classes.h"
#include "app/model/util_time.h"
#include "app/model/work_folder.h"

namespace ks::download {

namespace {
constexpr uint16_t kTagPowerWave = 276;
constexpr uint16_t kTagScalingBlock = 1280;
}  // namespace

int QueryPowerWave(ks::vector& records, const Configuration& config, DecoderContext& context) {
  DownloadUi& ui = context.ui;
  ui.SetStatusText(Dx(DialogLabel::CadenaDecodPowerWave));
  ui.SetLoadingText(Dx(DialogLabel::CadenaDecodPowerWave));
  DecoderWait();
  io::FileReader f;
  if (!OpenDataFile(WorkFolder() + context.session.PowerWaveFile, f)) {
    ui.SetStatusText(std::string());
    return 0;
  }
  auto fail = [&](const char* text) {
    ui.ShowMessage(text);
    ui.SetStatusText(std::string());
    return 1;
  };
  constexpr const char* kHeadError = "QueryPowerWave - Error decoding TAG_POWER_WAVE_DATA";
  constexpr const char* kEndError = "QueryPowerWave - Error decoding TAG_FINAL_BLOCK";
  if (TagOf(ReadField<uint16_t>(f)) != kTagPowerWave) return fail(kHeadError);
  ReadField<uint32_t>(f);  // setup version
  const uint32_t samples = ReadField<uint32_t>(f);
  ReadField<uint32_t>(f);  // the instrument's record size
  const uint32_t count = ReadField<uint32_t>(f);
  // The channel buffers hold 900 samples; the records must all be there.
  const uint64_t endBlockAt = kPowerWaveHeadBytes + uint64_t(count) * kPowerWaveRecordBytes;
  // The end is computed in 64 bits, so a huge count cannot wrap around and pass. With 2 records
  // the end block starts at 148 + 2 * 14428 = 29004, and the file needs at least 29012 bytes.
  if (samples > kPowerWaveSamples || endBlockAt + kPowerWaveEndBytes > f.size()) return fail(kHeadError);
  if (TagOf(ReadField<uint16_t>(f)) != kTagScalingBlock)
    return fail("QueryPowerWave - Error decoding TAG_SCALING_BLOCK");
  ScalingBlock scaling;
  for (auto& g : scaling.groups)
    for (float& v : g) v = ReadField<float>(f);

  // The span comes from the first record's start and the last record's end;
  // the end block is checked before anything reaches the container.
  uint64_t start = 0, end = 0;
  if (count > 0) {
    // Skips the first record's number, its 64-bit field and its samples, to reach the start time
    // behind them.
    f.seek(kPowerWaveHeadBytes + 4 + 8 + 8 * kPowerWaveSamples * 2);
    start = ReadField<uint64_t>(f);
    f.seek(endBlockAt - 8);
    end = ReadField<uint64_t>(f);
  }
  f.seek(endBlockAt);
  if (TagOf(ReadField<uint16_t>(f)) != kTagEndBlock) return fail(kEndError);
  f.seek(kPowerWaveHeadBytes);

  const uint64_t total = uint64_t(samples) * count;
  // Five records of 900 samples over 1000 ms give 1000 / 4500, about 0.222 ms per sample. The
  // signed cast keeps an end before the start negative instead of huge until the next test
  // replaces it.
  double spacingMs = total ? static_cast<double>(static_cast<int64_t>(end - start)) / static_cast<double>(total) : 0.0;
  // Older store revisions leave the end at 0: take the record's span instead.
  if (end <= start && samples > 0) spacingMs = kPowerWaveRecordMs / samples;
  const DateTime base = InstrumentTimeToDateTime(start);

  Waveform record('5', config.Topol, true, true);
  std::array<int, 8> slot{};
  for (int c = 0; c < 8; ++c) {
    slot[static_cast<size_t>(c)] = -1;
    // A channel's slot is the number of used channels below it: mask 0x0B gives channels 0, 1 and
    // 3 the slots 0, 1 and 2, and channel 2 stays at -1.
    if (record.mask & (1u << c)) slot[static_cast<size_t>(c)] = __builtin_popcount(record.mask & ((1u << c) - 1u));
  }
  std::array<std::array<float, kPowerWaveSamples>, 8> buffers{};
  std::array<uint8_t, 8 * kPowerWaveSamples * 2> raw{};
  uint64_t index = 0;
  for (uint32_t r = 0; r < count; ++r) {
    ReadField<uint32_t>(f);
    ReadField<uint64_t>(f);
    ReadBytes(f, raw.data(), raw.size());
    for (auto c = 0u; c < 8; ++c)
      for (uint32_t k = 0; k < kPowerWaveSamples; ++k) {
        const size_t at = (c * kPowerWaveSamples + k) * 2;
        // Low byte first: 0x18 0xFC becomes 0xFC18, which is -1000.
        const auto v = static_cast<int16_t>(raw[at] | raw[at + 1] << 8);
        buffers[c][k] = static_cast<float>(scaling.Waveform(static_cast<int>(c), v));
      }
    // Both times must be consumed, though unused here, to reach the next record.
    ReadField<uint64_t>(f);
    ReadField<uint64_t>(f);
    for (uint32_t k = 0; k < samples; ++k, ++index) {
      for (size_t c = 0; c < 8; ++c) {
        const int s = slot[c];
        if (s < 0) continue;
        record.avgValues[static_cast<size_t>(s)] = buffers[c][k];
        record.maxValues[static_cast<size_t>(s)] = 0.0f;
        record.minValues[static_cast<size_t>(s)] = 0.0f;
      }
      // Computed from the running index rather than by adding up steps, so rounding errors do not
      // accumulate.
      record.timeStamp = base + static_cast<double>(index) * spacingMs / static_cast<double>(kMsPerDay);
      records.AppendCopy(record);
    }
  }
  ReadField<uint16_t>(f);
  SkipEndBlockRest(f);
  f.close();
  ui.SetStatusText(std::string());
  return 0;
}

}  // namespace ks::download
