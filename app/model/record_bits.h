// Channel masks, packed slots, status words and channel labels: the small bit
// and label functions that every reader of records uses.
//
// Channel mask: bit n stands for channel n; bits 0..3 voltage L1, L2, L3, N,
// bits 4..7 current L1, L2, L3, N. A record keeps per-channel values only for
// the channels of its mask, in ascending bit order from slot 0.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/model/record_kinds.h"

namespace ks {

// True when bit `bit` (0..7) of `mask` is set; false for any other bit number.
constexpr bool MaskBit(int bit, uint8_t mask) { return bit >= 0 && bit <= 7 && ((mask >> bit) & 1u) != 0; }
// The same test; used by the harmonic-record constructors.
constexpr bool IsBitSet(int bit, uint8_t value) { return MaskBit(bit, value); }

// Sets (on) or clears bit `bit` (0..7) of `mask`; other bit numbers change nothing.
constexpr void SetMaskBit(uint8_t& mask, int bit, bool on) {
  if (bit < 0 || bit > 7) return;
  if (on)
    mask = static_cast<uint8_t>(mask | (1u << bit));
  else
    mask = static_cast<uint8_t>(mask & ~(1u << bit));
}

// The packed slot of a channel: the number of set mask bits among bits
// 0..channel, minus one. -1 for a negative channel or when no bit up to the
// channel is set. For a channel whose own bit is clear it is the slot of the
// nearest lower present channel; callers ask only for present channels.
constexpr int MaskBitSlot(int channel, uint8_t mask) {
  int slot = -1;
  for (int b = 0; b <= channel && b <= 7; ++b)
    if (MaskBit(b, mask)) ++slot;
  return slot;
}

constexpr int MaskBitCount(uint8_t mask) {
  int n = 0;
  for (int b = 0; b < 8; ++b) n += (mask >> b) & 1;
  return n;
}

// Status word bits (low byte only; the other bits are carried, never read).
inline constexpr uint32_t kStatusUnstable = 0x02;
inline constexpr uint32_t kStatusFlagged = 0x04;
inline constexpr uint32_t kStatusOverload = 0x08;

constexpr bool IsUnstable(uint32_t status) { return (status & kStatusUnstable) != 0; }
constexpr bool IsFlagged(uint32_t status) { return (status & kStatusFlagged) != 0; }
constexpr bool IsOverload(uint32_t status) { return (status & kStatusOverload) != 0; }

// The flagged mark: the code-page byte 0x83 as UTF-8.
const std::string& FlaggedMark();

// A narrow literal of the program (Windows-1252 bytes) as UTF-8 text.
std::string NarrowText(std::string_view cp1252);

// The unit text decorated with the status marks of one status word, UTF-8.
// Marks are added only for a measurement of instrument type '5' (deviceType,
// the measurement's Configuration::Tipo): "V" with bits 1 and 3 gives
// "V (U,OL)".
std::string AppendStatusFlags(const std::string& unit, uint32_t status, char deviceType);

// True for the type codes of event records (the event column of the record
// kinds): dips, interruptions, swells, RMS profiles, RVC, transients, wave
// events and intervals without measurements.
constexpr bool IsEventCode(int code) { return KindOf(code).event; }

using ChannelLabels = std::array<const char*, 8>;

// The eight channel labels for a naming character ('E': "L1(V)".."N(A)";
// any other: "A(V)".."N(A)"), indexed by channel 0..7.
const ChannelLabels& GetChannelLabels(char naming);

}  // namespace ks
