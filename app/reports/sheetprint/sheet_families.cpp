#include <array>

#include "app/reports/sheetprint/sheet_row_printer.h"

namespace ks::sheetprint {

std::span<const FamilyRow> FamilyRows() {
  static constexpr std::array kFamilies{
      &LossRow,        // power and energy losses
      &EventRow,       // dips, swells, interruptions
      &Rows0To19,      // RMS, deviation, frequency, fundamental power
      &RapidEventRow,  // rapid voltage changes, transients
      &TwoLineRow,     // voltage and current lines
      &CentredRow,     // flicker, power harmonics phase
      &MainsLevelRow,  // mains signalling 1
  };
  return kFamilies;
}

}  // namespace ks::sheetprint
