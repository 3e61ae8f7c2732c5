#include <array>

#include "app/reports/sheetprint/sheet_row_printer.h"

namespace ks::sheetprint {

std::span<const FamilyRow> FamilyRows() {
  static constexpr std::array kFamilies{
      &LossRow, &EventRow, &Rows0To19, &WithTotalRow, &TotalGroupRow, &PerPhaseRow, &MainsRow, &FrequencyRow, &InOutRow,
  };
  return kFamilies;
}

}  // namespace ks::sheetprint
