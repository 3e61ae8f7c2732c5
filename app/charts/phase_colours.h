// The program's phase colours: one colour each for L1, L2, L3, N, the
// neutral-to-ground voltage and the total, set once for the program and used
// by every page, legend, print and SVG that draws a phase. Max, Avg and Min of
// a phase share its colour and are told apart by their line style
// (`StatisticPen` in series_helpers.h).
//
// The defaults follow the wire colours (brown, black, grey, blue, green and
// yellow), made legible on a white chart: L3 a mid grey darker than the
// grid's, the neutral-to-ground voltage a dark green, the total purple.
// The colours are kept in the settings key kPhaseColourKey, one DWORD
// (0x00BBGGRR) per phase, apart from the per-quantity colours.
//
// Plain C++; the colours may be read from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "app/charts/kit/tcolor.h"
#include "app/model/record_bits.h"

namespace ks::charts {

enum class Phase : uint8_t { L1, L2, L3, N, NG, Total };
inline constexpr int kPhaseCount = 6;

inline constexpr const char* kPhaseColourKey = "Software\\Zelvo\\Kestrum Tavik\\PhaseColor";

// The default colour of a phase.
TColor DefaultPhaseColour(Phase phase);
// The colour the program draws a phase in: the user's, else the default.
TColor PhaseColour(Phase phase);
void SetPhaseColour(Phase phase, TColor colour);
// Every phase back to its default (not stored).
void ResetPhaseColours();

// The phase's short name as the dialog and the settings value name it
// ("L1", "L2", "L3", "N", "NG", "Total").
const char* PhaseName(Phase phase);

// The phase a measurement channel belongs to: channels 0 to 2 and 4 to 6
// are L1 to L3; channel 3 is the neutral-to-ground voltage, channel 7 the
// neutral current.
Phase PhaseOfChannel(int channel);

// The channel names of the traces the wave and transient pages draw, in
// their legends and cursor readouts: the measurement's channel labels with
// channel 3 named for what it holds and for the colour it is drawn in, the
// neutral-to-ground voltage "NG(V)" (as the axis titles name it "NG").
const ChannelLabels& TraceChannelLabels(char naming);

// Reads the stored colours; a phase without a stored DWORD keeps its
// default. False when the key does not exist.
bool LoadPhaseColours();
// Stores the six colours, making the key when it is missing.
bool StorePhaseColours();

}  // namespace ks::charts
