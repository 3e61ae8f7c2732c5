// The codes past the printed table (the motor, NEMA and DC quantities): no
// time, caption or value, and the next row stays where it would be.
#include <gtest/gtest.h>

#include "app/reports/sheetprint/sheet_print.h"
#include "tests/reports/sheet_print_fake.h"

namespace ks::sheetprint {
namespace {

using namespace sheet_test;

std::vector<std::tuple<int, int, std::string>> Drawn(const Page& p) {
  std::vector<std::tuple<int, int, std::string>> out;
  for (const auto& e : p.canvas.entries()) out.emplace_back(e.rect.left, e.rect.top, e.text);
  return out;
}

TEST(SheetRowsNone, CodesAboveTheTableLeaveThePageAsItWas) {
  FakeView only;
  if (!only.bound) GTEST_SKIP() << "KestrumDB not found";
  only.ShowAll();
  only.boxes = {true, true, true, true, true, true};
  only.Add(code::RMSVoltPhN, 0x0F, kDay);
  Page expected;
  expected.Print(only);
  for (int c = code::EnergyLossTotal + 1; c <= code::AmpsDC; ++c) {
    FakeView v;
    v.ShowAll();
    v.boxes = only.boxes;
    v.Add(static_cast<uint8_t>(c), 0xFF, kDay).Add(code::RMSVoltPhN, 0x0F, kDay);
    Page p;
    p.Print(v);
    EXPECT_EQ(Drawn(p), Drawn(expected)) << "code " << c;
  }
}

}  // namespace
}  // namespace ks::sheetprint
