// Decoding of the power-wave result file: one Waveform record per sample
// instant, evenly spaced over the downloaded span, straight into the view's
// container.
#pragma once

#include <cstdint>

#include "app/download/decoder_common.h"
#include "app/model/container.h"

namespace ks::download {

// The fixed layout of the file: the head (tag and four u32, the scaling
// block's tag and 32 f32), the records (u32, u64, 8 x 900 i16, start and end
// u64), the end block.
inline constexpr uint64_t kPowerWaveHeadBytes = 2 + 16 + 2 + 128;
inline constexpr uint32_t kPowerWaveSamples = 900;
inline constexpr uint64_t kPowerWaveRecordBytes = 4 + 8 + 8 * kPowerWaveSamples * 2 + 8 + 8;
inline constexpr uint64_t kPowerWaveEndBytes = 2 + 4 + 2;
// The span one instrument record stands for when the file has no usable end.
inline constexpr double kPowerWaveRecordMs = 200.0;

// The power-wave file (session PowerWaveFile) into records, each Waveform
// built for config's topology. 0 when decoded or when there is no file;
// non-zero after a format error, with nothing appended. A file declaring more
// samples per block than the instrument's 900, or more records than it
// holds, is refused with its format message. Records are read and appended
// one at a time.
int QueryPowerWave(ks::vector& records, const Configuration& config, DecoderContext& context);

}  // namespace ks::download
