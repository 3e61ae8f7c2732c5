// Decoding of what the library gives about one stored measurement: the
// decoded setup in the session's setup buffer, into the new view's
// configuration and the selected entry; the device-information file, into a
// configuration (the dialog's device configuration); the firmware text.
#pragma once

#include <cstdint>
#include <string>

#include "app/download/decoder_common.h"

namespace ks::download {

inline constexpr size_t kSetupBufferBytes = 6000;
inline constexpr size_t kLimitsBufferBytes = 532;

// The setup buffer into config and the selected entry; 0 when copied, 1
// otherwise (no decoded setup, no selected entry, a failure while copying).
// The buffer is released either way.
int QueryDirectSetup(Configuration& config, DecoderContext& context);

// The device-information file (work folder + the session's DeviceInfoFile)
// into config; 1 when its tag is wrong, else 0 (also when there is no file).
// A short file raises DataReadError; the texts read before it stay.
int QueryDeviceInformation(Configuration& config, DecoderContext& context);

// "V05.01.23" -> 5 x 1000000 + 1 x 10000 + 23; "V05.00" -> 5000000. 0 when a
// part is not a number or the result does not fit.
int32_t ParseFWVersion(const std::string& text);

}  // namespace ks::download
