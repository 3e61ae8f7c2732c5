/*
 * Maps the ticked boxes to an exponent row through an ordered table and to a unit through a
 * separate chain of tests, where the first match decides.
 */
#include "app/charts/volts_amps_rows.h"

#include "app/charts/kit/axis_title.h"

namespace ks::charts {
namespace {

struct RowOf {
  const char* box;
  int voltageRow;
  int currentRow;
};
// In order; the last ticked entry wins.
constexpr RowOf kRows[] = {
    {"RBNormalPeriod", 4, 4}, {"RBHalfCycle", 2, 2}, {"RBPeak", 1, 1},          {"RBDC", 11, 11},
    {"RBFundamental", 3, 3},  {"RBPhi", 9, 9},       {"RBOverdeviation", 7, 7}, {"RBUnderdeviation", 8, 8},
    {"CBVin", 0, 0},          {"CBVout", 0, 0},      {"CBAin", 0, 0},           {"CBAout", 0, 0},
    {"RB_Vdc_Adc", 5, 6},     {"CBAout", 6, 6},
};
constexpr int kFallbackRow = 4;

}  // namespace

int VoltsAmpsExponentRow(const BoxChecked& checked, bool currentChart) {
  int row = -1;
  // Runs to the end without a break: RBPeak ticked with RB_Vdc_Adc gives row 5 on a voltage chart,
  // 6 on a current chart.
  for (const RowOf& r : kRows)
    if (checked(r.box)) row = currentChart ? r.currentRow : r.voltageRow;
  return row < 0 ? kFallbackRow : row;
}

std::string VoltsAmpsUnit(const BoxChecked& checked, bool currentChart, int exponent) {
  if (!currentChart && (checked("RBOverdeviation") || checked("RBUnderdeviation"))) return "%";
  if (checked("RBPhi")) return "\xC2\xB0";
  const char* unit = currentChart ? "A" : "V";
  // Other exponents, such as 0, leave the bare unit.
  return exponent == 3 || exponent == 6 ? PrefixedUnit(exponent, unit) : std::string(unit);
}

}  // namespace ks::charts
