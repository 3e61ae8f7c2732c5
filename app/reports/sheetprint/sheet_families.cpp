#include <array>

#include "app/reports/sheetprint/sheet_row_printer.h"

namespace ks::sheetprint {

std::span<const FamilyRow> FamilyRows() {
  static constexpr std::array kFamilies{
      // clang-format off
      &LossRow,
      &EventRow,
      &Rows0To19,
      &TotalGroupRow,
      &PowerRows,
      &FrequencyRow,
      &EnergyFactorRow,
      &KFactorRow,
      &PInstRow,
      // clang-format on
  };
  return kFamilies;
}

}  // namespace ks::sheetprint
