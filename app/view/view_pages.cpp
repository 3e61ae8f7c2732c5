/*
 * Holds the fixed facts about the view's pages: a table with one row per page, the list of
 * counters for the Power page, and a test for pages that follow the time window. The table and the
 * counter list are read-only data; the test is a plain switch that does not consult the table, so
 * a new page has to be entered in both places.
 */
#include "app/view/view_pages.h"

#include "app/view/view_state.h"

namespace ks::view {

// Each row's first field equals its position, so the table can be indexed by page number and rows
// must stay in order. A row left out at the end would still compile, with null names and slot 0
// instead of -1. The drawn flags run from 0 to 6 and index `ViewState::PageDrawn`, which has seven
// elements, so another flag needs a larger array there. `ViewState::Panel` gets its slot from
// `charts::PanelSlotOfPage` and not from this table, so the two must agree.
const std::array<ViewPageInfo, kPageCount> kViewPages{{
    {0, "HojaSummary", "Summary", -1, "PagesSummary", -1, 0, -1},
    {1, "HojaSpreadsheet", "Spreadsheet", -1, "PagesSpreadsheet", -1, 0, -1},
    {2, "HojaVoltsAmps", "Voltage and Current", 1, "PagesVoltsAmps", kSeriesVoltsAmps, 22, 0},
    {3, "HojaStatistics", "Statistics", -1, "PagesStatistics", -1, 0, -1},
    {4, "HojaDipsSwells", "Dips and Swells", -1, "PagesDipsSwells", -1, 0, -1},
    {5, "HojaEventProf", "Event Profiles", 5, "PagesEventProf", kSeriesEventProfiles, 0, -1},
    {6, "HojaTransients", "Transients", 10, "PagesTransients", -1, 0, -1},
    {7, "HojaFreqUnbal", "Frequency / Unbalance", 8, "PagesFreqUnbal", kSeriesFreqUnbal, 22, -1},
    {8, "HojaPower", "Power", 2, "PagesPower", kSeriesPower, 22, 1},
    {9, "HojaPowerUnbalance", "Power Unbalance", 13, "", kSeriesPowerUnbalance, 44, 2},
    {10, "HojaEnergy", "Energy", 6, "PagesEnergy", kSeriesEnergyBoxes, 22, 4},
    {11, "HojaEnergyLosses", "Energy Losses", 14, "PagesEnergyLosses", kSeriesEnergyLosses, 22, 5},
    {12, "HojaFlicker", "Flicker", 3, "PagesFlicker", -1, 22, 3},
    {13, "HojaRVC", "Rapid Voltage Changes", -1, "PagesRVC", -1, 0, -1},
    {14, "HojaMainsSign", "Mains Signaling", 7, "PagesMainsSign", kSeriesMainsSignaling, 22, 6},
    {15, "HojaPowerHarm", "Power Harmonics", 4, "PagesPowerHarm", kSeriesPowerHarmonics, 22, -1},
    {16, "HojaWaveform", "Waveform", 11, "PagesWaveform", -1, 0, -1},
    {17, "HojaInrush", "Inrush Current", 9, "PagesInrushCurrent", kSeriesInrush, 0, -1},
    {18, "HojaScreens", "Screens", -1, "PagesScreens", -1, 0, -1},
    {19, "HojaNuevosArmonicos", "Harmonics", 12, "PagesHarmonics", kSeriesHarmonics, 22, -1},
    {20, "HojaWaveEvent", "Wave Event", 15, "PagesWaveEvent", -1, 0, -1},
    {21, "HojaRMSEvent", "RMS Event", 16, "PagesRMSEvent", kSeriesRmsEvent, 0, -1},
    {22, "HojaPowerWave", "Waveform", 17, "PagesPowerWave", -1, 0, -1},
    {23, "HojaMotorAnalyzer", "Motor Analyzer", 0, "PagesMotorAnalyzer", kSeriesMotorAnalyzer, 22, -1},
}};

// The list is built on the first call and shared by later ones, so callers hold a reference to the
// same vector. Classic and IEEE variants have counters of their own and are listed beside the
// plain ones; a quantity missing here could not make the page draw by itself.
const std::vector<charts::CountRow>& PowerPageCounters() {
  using namespace charts;
  // Active, apparent and reactive power come first, then the factors, then distortion, unbalance
  // and the rest.
  static const std::vector<CountRow> rows{CountPActiva,
                                          CountWFund,
                                          CountWFundClassic,
                                          CountWFundIEEE,
                                          CountPAparente,
                                          CountVAFullClassic,
                                          CountVAFullIEEE,
                                          CountVAPos,
                                          CountVAFundClassic,
                                          CountVAFundIEEE,
                                          CountPReactiva,
                                          CountVARFund,
                                          CountVARFundIEEE,
                                          CountFactorPotencia,
                                          CountPF_Classic,
                                          CountPF_IEEE,
                                          CountDFactorPotencia,
                                          CountDPF_Classic,
                                          CountDPF_IEEE,
                                          CountPF_Pos,
                                          CountCosenoPhi,
                                          CountCosPhi_Classic,
                                          CountCosPhi_IEEE,
                                          CountHarmDistortion,
                                          CountHarmDist_IEEE,
                                          CountUnbalancePower,
                                          CountUnbPower_IEEE,
                                          CountEfficiencyFactor,
                                          CountEffFactor_IEEE,
                                          CountHarmPollution,
                                          CountDPotencia,
                                          CountWin,
                                          CountWout};
  return rows;
}

// A page number outside the list, -1 included, answers false. The Rapid Voltage Changes page is in
// the list although its table row has no panel slot, so a true answer does not promise that
// `ViewState::Panel` returns a panel.
bool ChartsTheTimeWindow(int page) {
  switch (page) {
    case kPageVoltsAmps:
    case kPageFreqUnbal:
    case kPagePower:
    case kPagePowerUnbalance:
    case kPageEnergy:
    case kPageEnergyLosses:
    case kPageFlicker:
    case kPageRVC:
    case kPageMainsSignaling:
    case kPagePowerHarmonics:
    case kPageHarmonics:
    case kPageMotorAnalyzer: return true;
    default: return false;
  }
}

}  // namespace ks::view
