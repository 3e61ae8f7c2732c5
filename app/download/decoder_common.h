// Helpers of the result-file decoders: what they share besides the decoder
// state (the dialog's fields, its controls), the wait before each decode, the
// checked field reads and the tag test.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/download/decoder_state.h"
#include "app/download/download_session.h"
#include "app/model/util_files.h"
#include "app/platform/le_io.h"

namespace ks::download {

// What a decoder works on.
struct DecoderContext {
  DownloadSession& session;
  DownloadUi& ui;
  DecoderState& state;
};

// The pause of each decoder before it opens its file, during which the
// window messages are handled (500 ms in the program; tests set 0). After it,
// a stop the user asked for (SetDecoderStopRequest) ends the decode with
// DecodeStopped.
uint32_t DecoderWaitMilliseconds();
void SetDecoderWaitMilliseconds(uint32_t milliseconds);
void DecoderWait();

// Thrown by DecoderWait when the stop request holds: the import that runs
// the decoders ends without a word (ImportMeasurement answers false).
struct DecodeStopped {};
// What tells the decoders that the user asked them to stop (the loading
// notice's Cancel while a download is imported); none: they never stop.
void SetDecoderStopRequest(std::function<bool()> stopRequested);

// A field of a result file, through the checked read: a short file raises
// DataReadError with the main window's text.
template <typename T>
T ReadField(io::FileReader& file) {
  T v{};
  ReadFields(&v, sizeof v, 1, file, false);
  return v;
}
inline void ReadBytes(io::FileReader& file, void* dst, size_t n) { ReadFields(dst, 1, n, file, false); }

// The tag of a tag word.
inline uint16_t TagOf(uint16_t word) { return static_cast<uint16_t>(word >> 5); }
// A tag word's low bits (the channel of a parameter value).
inline uint16_t ChannelOf(uint16_t word) { return static_cast<uint16_t>(word & 15); }
inline constexpr uint16_t kTagEndBlock = 288;
inline constexpr int32_t kParameterTagBase = 304;

// Reads the end block's count and CRC, which are not checked.
inline void SkipEndBlockRest(io::FileReader& file) {
  ReadField<uint32_t>(file);
  ReadField<uint16_t>(file);
}

// A fresh name for a file that the instrument library writes into the work
// folder: MakeTempFileName's unique name, whose reservation is removed again,
// since the library creates its result files itself and refuses a target
// that exists. The work folder is the user's own (mode 0700), so nobody else
// can take the name in between.
std::string NewResultFileName(const std::string& stem, const std::string& extension);

// The calendar fields of an instrument time (milliseconds since 2010-01-01 00:00).
struct CalendarTime {
  uint32_t year = 0;
  uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
  uint32_t millisecond = 0;
};
CalendarTime CalendarFromInstrumentTime(uint64_t milliseconds);

}  // namespace ks::download
