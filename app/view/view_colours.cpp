/*
 * Builds once, and then hands out, the list that pairs colour value names with page panel entries.
 * Build appends the rows through two helpers, one for quantities with three values each and one
 * for traces with eight channels, and ViewColourCopyTable keeps the finished list for later
 * callers. Row order is the processing order, so a moved call changes which colour is handled
 * first.
 */
#include "app/view/view_colours.h"

#include <initializer_list>

#include "app/charts/panel_tables.h"

namespace ks::view {

using namespace ks::charts;

namespace {

// A run: the three values 0, 1, 2 of each quantity to consecutive entries
// from `first`.
void Triples(std::vector<ColourCopyRow>& out, const char* form, int page, int first,
             std::initializer_list<const char*> quantities) {
  // The entry number runs on across quantities: with `first` 39, the second quantity's value 1
  // lands at 39 + 3 + 1 = 43.
  int entry = first;
  for (const char* q : quantities)
    for (int k = 0; k < 3; ++k) out.push_back({std::string(q) + std::to_string(k), page, entry++, form});
}

// A run of one value per channel 0..7 to the entries 3c.
void Channels(std::vector<ColourCopyRow>& out, const char* form, int page, const char* trace) {
  // The step of 3 puts channel 7 at entry 21; the entries between are not written by this run.
  for (int c = 0; c < 8; ++c) out.push_back({std::string(trace) + std::to_string(c), page, 3 * c, form});
}

std::vector<ColourCopyRow> Build() {
  std::vector<ColourCopyRow> t;
  Triples(t, "TPrefVoltsAmps", kPageVoltsAmps, 0,
          {"ColorVoltage", "ColorCurrent", "ColorCrestFactor", "ColorVoltTol", "ColorVoltMod"});
  t.push_back({"ColorTransient0", kPageTransients, 0, "TPrefTransients"});
  Triples(t, "TPrefFreqUnbal", kPageFreqUnbal, 0,
          {"ColorFrequency", "ColorFreq10s", "ColorUnbalVn", "ColorUnbalVz", "ColorUnbalAn", "ColorUnbalAz",
           "ColorSequenceVpos", "ColorSequenceVneg", "ColorSequenceVzero", "ColorSequenceApos", "ColorSequenceAneg",
           "ColorSequenceAzero"});
  // The first run ends at entry 35, so this one, starting at 39, leaves 36 to 38 without a row.
  Triples(t, "TPrefFreqUnbal", kPageFreqUnbal, 39,
          {"ColorVoltImbal", "ColorAmpImbal", "ColorFrecTol", "ColorFrecTolPerc", "ColorFrecMod", "ColorFrecModPerc"});
  Triples(t, "TPrefPower", kPagePower, 0, {"ColorPActiva"});
  // These take entries 30 to 35, ahead of the run from 3 to 20 below; entries 21 to 29 get no row.
  Triples(t, "TPrefPower", kPagePower, 30, {"ColorPActivaIn", "ColorPActivaOut"});
  Triples(t, "TPrefPower", kPagePower, 3,
          {"ColorPReactiva", "ColorPAparente", "ColorDistPower", "ColorPowerFactor", "ColorDPF", "ColorCosPhi"});
  Triples(t, "TPrefFlicker", kPageFlicker, 0, {"ColorPst", "ColorPlt", "ColorPst1min", "ColorPInst"});
  Triples(t, "TPrefEnergy", kPageEnergy, 0,
          {"ColorActEnergy", "ColorReactEnergy", "ColorAppEnergy", "ColorWhForward", "ColorWhReverse"});
  Triples(t, "TPrefMainsSign", kPageMainsSignaling, 0,
          {"ColorMains1V3s", "ColorMains2V3s", "ColorMains1", "ColorMains2"});
  Triples(t, "TPrefEventProf", kPageEventProfiles, 0, {"ColorEventProf"});
  Channels(t, "TPrefWaveform", kPageWaveform, "ColorWaveform");
  Triples(t, "TPrefInrush", kPageInrush, 0, {"ColorInrush"});
  Channels(t, "TPrefWaveEvent", kPageWaveEvent, "ColorWaveEvent");
  Triples(t, "TPrefRMSEvent", kPageRMSEvent, 0, {"ColorRMSEvent"});
  Triples(t, "TPrefMotAnalyzer", kPageMotorAnalyzer, 0, {"ColorMotPower"});
  Triples(t, "TPrefMotAnalyzer", kPageMotorAnalyzer, 33, {"ColorMotOverload"});
  Triples(t, "TPrefMotAnalyzer", kPageMotorAnalyzer, 3,
          {"ColorMotTorque", "ColorMotSpeed", "ColorMotRelDera", "ColorMotNemaLVU", "ColorMotEff", "ColorMotNemaHVF",
           "ColorMotNemaHDF", "ColorMotNemaUDF", "ColorMotNemaTDF"});
  return t;
}

}  // namespace

const std::vector<ColourCopyRow>& ViewColourCopyTable() {
  // Built on the first call; later calls return the same vector, so references to it stay valid.
  static const std::vector<ColourCopyRow> table = Build();
  return table;
}

}  // namespace ks::view
