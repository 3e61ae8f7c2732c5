// The printed rows of one value per channel (flicker, power harmonics phase)
// over the fake view.
#include <gtest/gtest.h>

#include <functional>

#include "app/reports/sheetprint/sheet_print.h"
#include "tests/reports/sheet_print_fake.h"

namespace ks::sheetprint {
namespace {

using namespace sheet_test;
using V = std::vector<std::pair<int, std::string>>;

// A flicker record whose slot s holds 0.1 * (s + 8).
std::function<OwnedRecord()> Flicker(uint8_t code, uint8_t mask) {
  // The lambda runs after Flicker has returned, so it must capture code and mask by value;
  // references to them would dangle.
  return [=] {
    auto r = NewRecord(code, mask, kDay);
    auto& f = static_cast<Pst&>(*r);
    // Values go by slot, not by channel number: mask 0x1A names channels 1, 3 and 4, whose slots
    // 0, 1 and 2 hold 0.8, 0.9 and 1.0.
    for (size_t s = 0; s < f.values.size(); ++s) f.values[s] = 0.1f * static_cast<float>(s + 8);
    return r;
  };
}

// A power harmonics phase record: element 1 of channel c's spectrum is 10 + c.
std::function<OwnedRecord()> Spectrum(uint8_t mask) {
  return [=] {
    auto r = NewRecord(code::EspectroFW, mask, kDay);
    auto& e = static_cast<Espectro&>(*r);
    // The index here is the channel number, whatever the mask: with mask 0x0C channels 2 and 3
    // read 12 and 13, where an index by slot would give 10 and 11.
    for (size_t c = 0; c < 8; ++c) e.spectra[c][1] = 10.0f + static_cast<float>(c);
    return r;
  };
}

TEST(SheetRowsCentred, OneValueInTheMiddleOfEachGroup) {
  constexpr auto FL = ViewPanel::Flicker;
  constexpr auto PH = ViewPanel::PowerHarmonics;
  const ColumnFlags all{true, true, true, true, true, true};
  struct Case {
    const char* name;
    std::function<OwnedRecord()> make;
    ColumnFlags boxes;
    std::set<std::pair<ViewPanel, int>> shown;
    const char* caption;
    V cells;
  };
  const Case cases[] = {
      {"single-phase flicker in the Avg column of Phase 1, never scaled",
       Flicker(code::Pst, 0x01),
       {true, true, false, false, false, false},
       {{FL, 0}},
       "Pst ",
       {{1, "0.8"}}},
      {"a channel without its Flicker chart closes up",
       Flicker(code::Plt, 0x07),
       all,
       {{FL, 0}, {FL, 2}},
       "Plt ",
       {{1, "0.8"}, {4, "1"}}},
      {"one-minute flicker up to the Total box, slots packed",
       Flicker(code::Pst1min, 0x1A),
       all,
       {{FL, 0}, {FL, 1}, {FL, 3}, {FL, 4}, {FL, 5}},
       "Pst1min",
       {{1, "0.8"}, {4, "0.9"}, {7, "1"}}},
      {"power harmonics phase at 1, 4, 7 and 10 widths after the duration step",
       Spectrum(0x0F),
       all,
       {{PH, 0}, {PH, 1}, {PH, 2}, {PH, 3}},
       "Power Harmonics Phase",
       {{1, "10"}, {4, "11"}, {7, "12"}, {10, "13"}}},
      {"power harmonics phase reads the spectrum of the channel's number",
       Spectrum(0x0C),
       all,
       {{PH, 2}, {PH, 3}},
       "Power Harmonics Phase",
       {{1, "12"}, {4, "13"}}},
  };
  for (const Case& c : cases) {
    FakeView v;
    // GTEST_SKIP returns from the test body, so the cases still to come are skipped as well.
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    v.boxes = c.boxes;
    v.shown = c.shown;
    v.Add(c.make());
    Page p;
    p.Print(v);
    ASSERT_NE(p.Find(c.caption), nullptr) << c.name;
    // With all boxes ticked a width is 7016 / 21 = 334, and the value of group g, counted from 0,
    // stands in column 3 * g + 1, the middle of the group's three.
    EXPECT_EQ(ValueCells(p, c.caption, c.boxes), c.cells) << c.name;
  }
}

// A flicker record whose counts are short of its mask printed past its values.
TEST(SheetRowsCentred, FlickerSlotPastTheCountPrintsNothing) {
  FakeView v;
  if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
  v.boxes = {false, true, true, true, false, false};
  for (int ch = 0; ch < 3; ++ch) v.shown.insert({ViewPanel::Flicker, ch});
  auto r = Flicker(code::Pst, 0x07)();
  // The mask still names three channels, but only slot 0 has a value left. Channels 1 and 2,
  // though ticked and shown, must add no text.
  static_cast<Pst&>(*r).values.resize(1);
  v.Add(std::move(r));
  Page p;
  p.Print(v);
  // Time, caption and one value make three texts. The assertion also guards the index 2 below,
  // since it ends the test when the row is shorter.
  ASSERT_EQ(RowTexts(p, "Pst ").size(), 3u);
  EXPECT_EQ(RowTexts(p, "Pst ")[2].second, "0.8");
}

}  // namespace
}  // namespace ks::sheetprint
