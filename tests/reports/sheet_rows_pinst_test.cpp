// The printed instantaneous-flicker row: channels 0..4 in the Phase1 to
// Total groups by the Flicker page's charts, each value in its group's Max
// column.
#include <gtest/gtest.h>

#include "tests/reports/sheet_print_fake.h"

namespace ks::sheetprint {
namespace {

using namespace sheet_test;
using V = std::vector<std::pair<int, std::string>>;

TEST(SheetRowsPInst, ValueInEachGroupsMaxColumn) {
  const ColumnFlags all{true, true, true, true, true, true};
  struct Case {
    const char* name;
    ColumnFlags boxes;
    uint8_t mask;
    uint32_t counts;
    int hidden;  // a channel whose chart is not shown, -1 none
    V cells;
  };
  const Case cases[] = {
      {"channels 0 and 1", all, 0x03, 8, -1, V{{2, "0.5"}, {5, "1.5"}}},
      {"five channels up to Total", all, 0x1F, 8, -1, V{{2, "0.5"}, {5, "1.5"}, {8, "2.5"}, {11, "3.5"}, {14, "4.5"}}},
      {"without Duration", {false, true, false, false, false, false}, 0x01, 8, -1, V{{2, "0.5"}}},
      {"a hidden chart leaves no gap", all, 0x03, 8, 0, V{{2, "1.5"}}},
      {"a slot past the count prints nothing", all, 0x03, 1, -1, V{{2, "0.5"}}},
  };
  for (const Case& c : cases) {
    FakeView v;
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    v.boxes = c.boxes;
    for (int ch = 0; ch < 8; ++ch)
      if (ch != c.hidden) v.shown.insert({ViewPanel::Flicker, ch});
    auto r = NewRecord(code::PInst, c.mask, kDay);
    auto* pst = static_cast<Pst*>(r.get());
    for (size_t s = 0; s < 8; ++s) pst->values[s] = 0.5f + static_cast<float>(s);
    pst->values.resize(c.counts);
    v.Add(std::move(r));
    Page p;
    p.Print(v);
    const int cw = WidthOf(c.boxes);
    EXPECT_EQ(ValueCells(p, "PInst", ValueStart(c.boxes, cw), cw), c.cells) << c.name;
  }
}

}  // namespace
}  // namespace ks::sheetprint
