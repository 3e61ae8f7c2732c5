// Captions of the instrument's parameter ids for the download dialog's
// parameter list, and the way back from a caption to an id.
//
// Captions come from the main window's text table at the moment of the call,
// so both directions follow the current language. The list keeps each line's
// id as its item data; ParameterIdFromCaption is the fallback for a caption
// alone (default texts collide: "DPF" is the caption of 32 and of 113).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/download/decoder_state.h"

namespace ks::download {

// The firmware number from which the loss parameters 123..128 carry the
// power-loss captions (4.05 build 6120).
inline constexpr int32_t kLossCaptionFirmware = 4056120;

// What the captions depend on besides the id: the chosen measurement's entry
// and its instrument's firmware number.
struct CaptionContext {
  uint8_t topologyCode = 0;
  uint32_t appMode = 0;
  int32_t powerDisplay = 0;
  int32_t firmwareNumber = 0;
  bool Delta() const { return IsDeltaCode(topologyCode) == 1; }
};

struct ParameterCaption {
  int32_t id;
  std::string caption;
};

// One caption per id, in the order of the ids (duplicates stay). Clears the
// four current-presence flags of state and sets those the ids call for.
std::vector<ParameterCaption> ParameterCaptions(const std::vector<int32_t>& ids, const CaptionContext& context,
                                                DecoderState& state);
// The caption of one id.
std::string CaptionOfParameter(int32_t id, const CaptionContext& context);

// The id that a caption stands for, by the fixed chain of candidates; ids of
// the measurement (state.OverviewParameterIds) decide within a family. -1
// when no candidate matches, when a family finds no id of the measurement,
// or when a harmonic caption's order is not a number.
int32_t ParameterIdFromCaption(const std::string& caption, const CaptionContext& context, const DecoderState& state);

}  // namespace ks::download
