/*
 * Keeps one colour per phase in a table of atomics that starts with the defaults and is shared by
 * the whole process. Reads and writes go through Slot, which bounds the index. Setting or
 * resetting changes memory only; StorePhaseColours writes the table to the settings and
 * LoadPhaseColours brings it back.
 */
#include "app/charts/phase_colours.h"

#include <array>
#include <atomic>
#include <utility>
#include <vector>

#include "app/platform/settings_store.h"

namespace ks::charts {
namespace {

// Indexed by the value of Phase, as is kNames, so both must keep the order of the enum. The names
// are also the value names in the settings: changing one orphans the colour stored under it.
constexpr std::array<TColor, kPhaseCount> kDefaults = {
    RGBColor(150, 75, 0),     // L1 brown
    RGBColor(0, 0, 0),        // L2 black
    RGBColor(112, 112, 112),  // L3 grey, darker than the grid's
    RGBColor(0, 0, 255),      // N blue
    RGBColor(96, 128, 0),     // NG green-yellow, dark enough for a white chart
    RGBColor(128, 0, 128),    // Total purple
};
constexpr std::array<const char*, kPhaseCount> kNames = {"L1", "L2", "L3", "N", "NG", "Total"};

// The colours as set, the defaults until then.
struct Table {
  std::array<std::atomic<uint32_t>, kPhaseCount> colours;
  Table() {
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<uint32_t>(kDefaults[i]);
  }
};

std::array<std::atomic<uint32_t>, kPhaseCount>& Colours() {
  // Built on the first call, which the language makes thread-safe, so even an early reader finds
  // the defaults filled in.
  static Table table;
  return table.colours;
}

size_t Slot(Phase phase) {
  const auto i = static_cast<size_t>(phase);
  // A value outside the enum falls back to slot 0, L1, instead of reading past the arrays.
  return i < static_cast<size_t>(kPhaseCount) ? i : 0;
}

}  // namespace

TColor DefaultPhaseColour(Phase phase) { return kDefaults[Slot(phase)]; }

TColor PhaseColour(Phase phase) { return static_cast<TColor>(Colours()[Slot(phase)].load(std::memory_order_relaxed)); }

void SetPhaseColour(Phase phase, TColor colour) {
  // The mask keeps the three colour bytes and clears the top one. Relaxed order is enough because
  // each colour stands alone; a reader during a reset may see some phases old and some new.
  Colours()[Slot(phase)].store(static_cast<uint32_t>(colour) & 0x00FFFFFFu, std::memory_order_relaxed);
}

void ResetPhaseColours() {
  for (int i = 0; i < kPhaseCount; ++i) SetPhaseColour(static_cast<Phase>(i), kDefaults[static_cast<size_t>(i)]);
}

const char* PhaseName(Phase phase) { return kNames[Slot(phase)]; }

Phase PhaseOfChannel(int channel) {
  // The low two bits give the position within a group of four: channel 5 gives 1, so L2. Position
  // 3 needs the whole number: 7 is N, 3 is NG.
  switch (channel & 3) {
    case 0: return Phase::L1;
    case 1: return Phase::L2;
    case 2: return Phase::L3;
    default: return channel >= 4 ? Phase::N : Phase::NG;
  }
}

const ChannelLabels& TraceChannelLabels(char naming) {
  // Both label sets are built once and live until the program ends, so the returned reference
  // stays valid. A naming other than 'E' gets the 'A' labels.
  static const ChannelLabels kE = [] {
    ChannelLabels l = GetChannelLabels('E');
    l[3] = "NG(V)";
    return l;
  }();
  static const ChannelLabels kOther = [] {
    ChannelLabels l = GetChannelLabels('A');
    l[3] = "NG(V)";
    return l;
  }();
  return naming == 'E' ? kE : kOther;
}

bool LoadPhaseColours() {
  if (!settings::KeyExists(kPhaseColourKey)) return false;
  for (int i = 0; i < kPhaseCount; ++i) {
    settings::Value v;
    // A value that can't be read or isn't four bytes long is skipped, and that phase keeps the
    // colour it has in the table at that moment.
    if (settings::ReadValue(kPhaseColourKey, kNames[static_cast<size_t>(i)], v) != settings::Status::Ok ||
        v.data.size() != 4)
      continue;
    // Lowest byte first, the fourth ignored: 96 4B 00 00 in hex gives 0x00004B96, the brown of L1.
    const uint32_t c = static_cast<uint32_t>(v.data[0]) | static_cast<uint32_t>(v.data[1]) << 8 |
                       static_cast<uint32_t>(v.data[2]) << 16;
    SetPhaseColour(static_cast<Phase>(i), static_cast<TColor>(c));
  }
  return true;
}

bool StorePhaseColours() {
  std::vector<std::pair<std::string, settings::Value>> out;
  for (int i = 0; i < kPhaseCount; ++i)
    out.emplace_back(kNames[static_cast<size_t>(i)],
                     settings::DwordValue(static_cast<uint32_t>(PhaseColour(static_cast<Phase>(i)))));
  return settings::WriteValues(kPhaseColourKey, out, true) == settings::Status::Ok;
}

}  // namespace ks::charts
