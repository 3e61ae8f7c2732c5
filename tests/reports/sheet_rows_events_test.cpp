// The printed rows of rapid voltage changes and transients over the fake view.
#include <gtest/gtest.h>

#include "app/reports/sheetprint/sheet_print.h"
#include "tests/reports/sheet_print_fake.h"

namespace ks::sheetprint {
namespace {

using namespace sheet_test;
using V = std::vector<std::pair<int, std::string>>;

TEST(SheetRowsEvents, RapidVoltageChangesAndTransients) {
  auto rvc = [](uint8_t phase, float level) {
    return [=] {
      auto r = NewRecord(code::VRT, 0, kDay);
      auto* v = static_cast<VRT*>(r.get());
      v->phase = phase;
      v->level = level;
      return r;
    };
  };
  // The mask names channel 0 alone, yet the table expects markers up to the fifth group: they
  // follow the charts shown and the ticked boxes, not the mask.
  auto transient = [] { return NewRecord(code::Transitorio, 0x01, kDay); };
  struct Case {
    const char* name;
    std::function<OwnedRecord()> make;
    ColumnFlags boxes;
    std::set<int> exists;  // charts of the Voltage and Current page
    const char* caption;
    V cells;
  };
  // In the last case Phase1, Phase3 and Total are ticked and form groups 0, 1 and 2. Chart 2 is
  // missing, so columns 3 to 5 stay empty, and the Total marker lands in 2 * 3 + 1 = 7.
  const Case cases[] = {
      {"level in the first value column whatever the phase",
       rvc(2, 12.5f),
       {true, true, true, true, false, false},
       {},
       "Rapid Voltage Change",
       {{0, "12.5 V"}}},
      {"a current phase prints no level",
       rvc(4, 3.0f),
       {true, true, true, true, true, true},
       {},
       "Rapid Voltage Change",
       {}},
      {"the marker in each Avg column, the Total box the fifth chart",
       transient,
       {true, true, true, true, true, true},
       {0, 1, 2, 3, 4},
       "Transient",
       {{1, "Transient"}, {4, "Transient"}, {7, "Transient"}, {10, "Transient"}, {13, "Transient"}}},
      {"a group without its chart stays empty, unticked boxes close up",
       transient,
       {true, true, false, true, false, true},
       {0, 4},
       "Transient",
       {{1, "Transient"}, {7, "Transient"}}},
  };
  for (const Case& c : cases) {
    FakeView v;
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    v.boxes = c.boxes;
    for (int ch : c.exists) v.shown.insert({ViewPanel::VoltsAmps, ch});
    v.Add(c.make());
    Page p;
    p.Print(v);
    int ticked = 0;
    for (int k = kPhase1; k <= kTotal; ++k) ticked += c.boxes[static_cast<size_t>(k)] ? 1 : 0;
    // Integer division gives 467, 389 and 334 for three, four and five ticked boxes. The cases all
    // tick Duration; one without it would need another width for five boxes and another start
    // below.
    const int cw = ticked <= 3 ? 7016 / 15 : ticked == 4 ? 7016 / 18 : 7016 / 21;
    const int valueStart = StepColumns(cw / 2, kTimeColumnFactor, cw) + 3 * cw;  // Duration ticked
    EXPECT_EQ(ValueCells(p, c.caption, valueStart, cw), c.cells) << c.name;
    // ValueCells leaves out texts left of valueStart, so the count covers them: time and caption
    // are the 2, and a duration text would raise it by one.
    EXPECT_EQ(RowTexts(p, c.caption).size(), 2 + c.cells.size()) << c.name;  // no duration text
  }
}

}  // namespace
}  // namespace ks::sheetprint
