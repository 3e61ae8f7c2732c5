/*
 * Supplies fixed lookups that turn a page number into a panel slot, a count of chart positions or
 * a list of trace colour entries. PanelSlotOfPage searches the slot table, while the other two
 * functions are plain switches with a default case for the remaining pages. PageColourEntries
 * builds a fresh list on each call through two small helpers, which number the names and place
 * them at their entries. Nothing here changes at run time, so the functions need no set-up and no
 * order of calls.
 */
#include "app/charts/panel_tables.h"

namespace ks::charts {

// The index in this array is the slot number, so reordering the pages moves the panels. Each page
// stands here once, which makes the search in PanelSlotOfPage unambiguous. Pages such as
// kPageSummary and kPageRVC have no slot.
const int kPanelSlotPage[kPanelCount] = {
    kPageMotorAnalyzer, kPageVoltsAmps,      kPagePower,        kPageFlicker,   kPagePowerHarmonics, kPageEventProfiles,
    kPageEnergy,        kPageMainsSignaling, kPageFreqUnbal,    kPageInrush,    kPageTransients,     kPageWaveform,
    kPageHarmonics,     kPagePowerUnbalance, kPageEnergyLosses, kPageWaveEvent, kPageRMSEvent,       kPagePowerWave};

// A linear search over the slots: kPagePower is found at slot 2, kPagePowerWave at 17.
int PanelSlotOfPage(int page) {
  for (int s = 0; s < kPanelCount; ++s)
    if (kPanelSlotPage[s] == page) return s;
  // Callers must test for -1 before they index anything by slot.
  return -1;
}

// The default case also answers 8 for pages that have no panel, so the result doesn't tell whether
// a panel exists.
int PanelPositionCount(int page) {
  switch (page) {
    case kPageMotorAnalyzer: return 4;
    case kPageTransients:
    case kPageWaveform:
    case kPageWaveEvent:
    case kPagePowerWave: return 1;
    default: return kPanelCharts;
  }
}

namespace {
// One quantity with three colours: the first of its three consecutive entries and the name stem
// they share.
struct Triple {
  int entry;
  const char* name;
};

// Appends three entries per quantity, with the same offset added to the entry and to the name. {3,
// "ColorCurrent"} gives (3, "ColorCurrent0"), (4, "ColorCurrent1") and (5, "ColorCurrent2").
void AddTriples(std::vector<std::pair<int, std::string>>& out, std::initializer_list<Triple> list) {
  for (const Triple& t : list)
    for (int k = 0; k < 3; ++k) out.emplace_back(t.entry + k, std::string(t.name) + std::to_string(k));
}
// Gives each of the eight channels one entry, three apart, so entry and name suffix differ:
// channel 2 becomes (6, name + "2") and channel 7 becomes (21, name + "7"). The entries between
// stay unnamed.
void AddPerChannel(std::vector<std::pair<int, std::string>>& out, const char* name) {
  for (int c = 0; c < 8; ++c) out.emplace_back(3 * c, std::string(name) + std::to_string(c));
}
}  // namespace

std::vector<std::pair<int, std::string>> PageColourEntries(int page) {
  std::vector<std::pair<int, std::string>> e;
  switch (page) {
    case kPageVoltsAmps:
      AddTriples(e, {{0, "ColorVoltage"},
                     {3, "ColorCurrent"},
                     {6, "ColorCrestFactor"},
                     {9, "ColorVoltTol"},
                     {12, "ColorVoltMod"}});
      break;
    case kPageFreqUnbal:
      // The entries jump from 35 to 39, so the numbers must be written out and can't be counted
      // from the position in the list. The last triple ends at 54 + 2 = 56, the highest index that
      // kPanelColours (57) allows.
      AddTriples(e, {{0, "ColorFrequency"},
                     {3, "ColorFreq10s"},
                     {6, "ColorUnbalVn"},
                     {9, "ColorUnbalVz"},
                     {12, "ColorUnbalAn"},
                     {15, "ColorUnbalAz"},
                     {18, "ColorSequenceVpos"},
                     {21, "ColorSequenceVneg"},
                     {24, "ColorSequenceVzero"},
                     {27, "ColorSequenceApos"},
                     {30, "ColorSequenceAneg"},
                     {33, "ColorSequenceAzero"},
                     {39, "ColorVoltImbal"},
                     {42, "ColorAmpImbal"},
                     {45, "ColorFrecTol"},
                     {48, "ColorFrecTolPerc"},
                     {51, "ColorFrecMod"},
                     {54, "ColorFrecModPerc"}});
      break;
    case kPagePower:
      AddTriples(e, {{0, "ColorPActiva"},
                     {3, "ColorPReactiva"},
                     {6, "ColorPAparente"},
                     {9, "ColorDistPower"},
                     {12, "ColorPowerFactor"},
                     {15, "ColorDPF"},
                     {18, "ColorCosPhi"},
                     {21, "ColorVAHarm"},
                     {24, "ColorVAUnb"},
                     {27, "ColorEffFactor"},
                     {30, "ColorPActivaIn"},
                     {33, "ColorPActivaOut"},
                     {36, "ColorHarmPollution"}});
      break;
    case kPagePowerUnbalance:
      AddTriples(e, {{0, "ColorActUnbal"},
                     {3, "ColorActUnbalAngle"},
                     {6, "ColorReactUnbal"},
                     {9, "ColorReactUnbalAngle"},
                     {12, "ColorIndUnbal"},
                     {15, "ColorIndUnbalAngle"},
                     {18, "ColorCapUnbal"},
                     {21, "ColorCapUnbalAngle"},
                     {24, "ColorTotalUnbal"},
                     {27, "ColorTotalUnbalAngle"}});
      break;
    case kPageFlicker:
      AddTriples(e, {{0, "ColorPst"}, {3, "ColorPlt"}, {6, "ColorPst1min"}, {9, "ColorPInst"}, {12, "ColorDVV"}});
      break;
    case kPageEnergy:
      AddTriples(e, {{0, "ColorActEnergy"},
                     {3, "ColorReactEnergy"},
                     {6, "ColorAppEnergy"},
                     {9, "ColorWhForward"},
                     {12, "ColorWhReverse"}});
      break;
    case kPageEnergyLosses:
      AddTriples(e, {{0, "ColorActive"},
                     {3, "ColorReactive"},
                     {6, "ColorUnbalance"},
                     {9, "ColorHarmonic"},
                     {12, "ColorNeutral"},
                     {15, "ColorTotal"}});
      break;
    case kPageMainsSignaling:
      AddTriples(e, {{0, "ColorMains1V3s"}, {3, "ColorMains2V3s"}, {6, "ColorMains1"}, {9, "ColorMains2"}});
      break;
    case kPageEventProfiles: AddTriples(e, {{0, "ColorEventProf"}}); break;
    // A single trace, so it is one entry and not a triple.
    case kPageTransients: e.emplace_back(0, "ColorTransient0"); break;
    case kPageWaveform: AddPerChannel(e, "ColorWaveform"); break;
    case kPageInrush: AddTriples(e, {{0, "ColorInrush"}}); break;
    case kPageWaveEvent: AddPerChannel(e, "ColorWaveEvent"); break;
    case kPageRMSEvent: AddTriples(e, {{0, "ColorRMSEvent"}}); break;
    case kPageMotorAnalyzer:
      // Entries 30 to 32 are left out here; ColorMotOverload starts at 33.
      AddTriples(e, {{0, "ColorMotPower"},
                     {3, "ColorMotTorque"},
                     {6, "ColorMotSpeed"},
                     {9, "ColorMotRelDera"},
                     {12, "ColorMotNemaLVU"},
                     {15, "ColorMotEff"},
                     {18, "ColorMotNemaHVF"},
                     {21, "ColorMotNemaHDF"},
                     {24, "ColorMotNemaUDF"},
                     {27, "ColorMotNemaTDF"},
                     {33, "ColorMotOverload"}});
      break;
    // Pages with a panel can end here too, such as kPageHarmonics, kPagePowerHarmonics and
    // kPagePowerWave, so callers must accept an empty list.
    default: break;
  }
  return e;
}

}  // namespace ks::charts
