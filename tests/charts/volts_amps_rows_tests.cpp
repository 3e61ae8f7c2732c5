// The Voltage and Current page's exponent row and axis unit.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/charts/volts_amps_rows.h"

namespace ks::charts {
namespace {

BoxChecked Ticked(std::set<std::string> names) {
  return [names](std::string_view n) { return names.count(std::string(n)) != 0; };
}

TEST(VoltsAmpsRows, ExponentRowAndUnit) {
  struct Case {
    std::set<std::string> ticked;
    bool current;
    int exponent;
    int row;
    const char* unit;
  } cases[] = {
      {{"RBNormalPeriod"}, false, 3, 4, "kV"},
      {{"RBNormalPeriod"}, true, 3, 4, "kA"},
      {{"RBNormalPeriod"}, false, 9, 4, "V"},
      {{"RBNormalPeriod"}, true, 9, 4, "A"},
      {{"RB_Vdc_Adc"}, false, 6, 5, "MV"},
      {{"RB_Vdc_Adc"}, true, 0, 6, "A"},
      {{"CBVin", "CBAout"}, false, 0, 6, "V"},
      {{"RBUnderdeviation"}, false, 0, 8, "%"},
      {{"RBPhi"}, true, 0, 9, "\xC2\xB0"},
      // Crest factor alone ticks no row of the list: the RMS row.
      {{"CBCrestFactor"}, false, 3, 4, "kV"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VoltsAmpsExponentRow(Ticked(c.ticked), c.current), c.row);
    EXPECT_EQ(VoltsAmpsUnit(Ticked(c.ticked), c.current, c.exponent), c.unit);
  }
}

}  // namespace
}  // namespace ks::charts
