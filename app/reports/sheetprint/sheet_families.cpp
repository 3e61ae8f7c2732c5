#include <array>

#include "app/reports/sheetprint/sheet_row_printer.h"

namespace ks::sheetprint {

std::span<const FamilyRow> FamilyRows() {
  static constexpr std::array kFamilies{
      &LossRow,          // power and energy losses
      &EventRow,         // dips, swells, interruptions
      &Rows0To19,        // RMS, deviation, frequency, fundamental power
      &RapidEventRow,    // rapid voltage changes, transients
      &TwoLineRow,       // voltage and current lines
      &CentredRow,       // flicker, power harmonics phase
      &MainsLevelRow,    // mains signalling 1
      &WithTotalRow,     // per phase and the total
      &TotalGroupRow,    // one value in the Total group: unbalances, losses, costs, sequences, in/out power
      &PerPhaseRow,      // per channel, no total, TDD
      &MainsRow,         // mains signalling 2
      &FrequencyRow,     // frequency, its tolerance and modulation
      &InOutRow,         // input and output voltages and currents
      &PowerRows,        // apparent, reactive, active power
      &EnergyFactorRow,  // energies, power factors
      &KFactorRow,       // K-factors
      &PInstRow,         // instantaneous flicker
  };
  return kFamilies;
}

}  // namespace ks::sheetprint
