// Phase items of the statistics page made from the main window's channel
// captions: a caption cut just before its unit marker, kept only for the
// channels the page's panel (and, where asked, the first record's mask) has.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ks::statpage {

// The captions of Canal1..Canal8 (channels 0..7) and Canal12, Canal23, Canal31.
struct ChannelCaptions {
  std::array<std::string, 8> channel;
  std::array<std::string, 3> lineToLine;
};

// The caption up to its first marker ("L1N (V)" gives "L1N "); none without one.
std::optional<std::string> PhaseItem(const std::string& caption, const std::string& marker);

// The THD list: channels 0..2 line-to-line on topologies 1, 4, 5, 6 and 8,
// channel 3 the fourth voltage, each with "  (Voltage)"; channels 4..7 with
// "  (Current)" (the marks in the user's language); each where the panel's
// flag is set.
std::vector<std::string> ThdPhaseItems(const ChannelCaptions& captions, int32_t topology, const bool exists[8]);

// The voltage harmonics list: channels 0..2 line-to-line when the topology
// uses line-to-line channels, channel 3 the fourth voltage; each where the
// panel's flag and the first record's mask bit are set.
std::vector<std::string> VoltageHarmonicPhaseItems(const ChannelCaptions& captions, bool lineToLine,
                                                   const bool exists[8], uint8_t mask);

// The current harmonics list: channels 4..7 where the panel's flag k and
// mask bit k - 4 (the record's table k - 4) are set.
std::vector<std::string> CurrentHarmonicPhaseItems(const ChannelCaptions& captions, const bool exists[8], uint8_t mask);

}  // namespace ks::statpage
