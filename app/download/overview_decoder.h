// Decoding of the measurement overview: the selected entry's header, the
// dialog's times and parameter list, the decoder state for the trend, the
// size estimate of one trend interval, and the preview of one parameter.
#pragma once

#include <string>

#include "app/download/decoder_common.h"

namespace ks::download {

// The overview file at path into the selected measurement entry, the session
// and the decoder state. 0 when decoded or when the file could not be opened,
// 1 when decoding stopped with a message. A file that ends early raises
// DataReadError.
int QueryMeasurementOverview(const std::string& path, DecoderContext& context);

// The overview pixels of one parameter as preview records (session
// PreviewRecords), one per pixel and a last one at the measurement's end.
// Values of a channel above 3, or of a channel without a scaling entry of the
// parameter, are left out. 0 or 1 as above.
int ReadOverviewPreview(const std::string& path, int32_t parameterId, DecoderContext& context);

// Bytes of the records that a parameter adds to one trend interval; raises
// the record-family counter of the parameter's class. A harmonic group counts
// once, at the first of its ids.
uint32_t EstimateRecordBytes(int32_t parameterId, int32_t channel, DecoderState& state);

// The main window's text of an instrument topology code ("N/A" for the
// unused codes); above 15 the text given.
std::string TopologyText(uint8_t topologyCode, const std::string& otherwise = std::string());

}  // namespace ks::download
