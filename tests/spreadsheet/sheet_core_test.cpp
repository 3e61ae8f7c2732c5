// The spreadsheet's listing, row total, first record and line texts.
#include "app/pages/spreadsheet/sheet_core.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <type_traits>

#include "app/charts/kit/label_format.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/measurement.h"
#include "app/model/records.h"

namespace ks::spreadsheet {
namespace {

constexpr double kDay = 45000.0;
constexpr double kSecond = 1.0 / 86400.0;

OwnedRecord NewRecord(uint8_t typeCode, uint8_t mask, double time) {
  OwnedRecord r = VisitRecordClass(typeCode, [](auto t) -> OwnedRecord {
    using C = typename decltype(t)::type;
    if constexpr (std::is_void_v<C>)
      return OwnedRecord();
    else if constexpr (std::is_default_constructible_v<C>)
      return OwnedRecord(new C());
    else if constexpr (std::is_constructible_v<C, char, int32_t>)
      return OwnedRecord(new C('5', 0));
    else if constexpr (std::is_constructible_v<C, char, int32_t, bool, bool>)
      return OwnedRecord(new C('5', 0, true, true));
    else
      return OwnedRecord(new C(int32_t{0}));
  });
  r->type = typeCode;
  r->mask = mask;
  r->timeStamp = time;
  if (FamilyOf(typeCode) == Family::Medida) {
    auto* m = static_cast<Medida*>(r.get());
    for (size_t s = 0; s < 8; ++s) {
      m->minValues[s] = 100.0f + static_cast<float>(s);
      m->avgValues[s] = 200.0f + static_cast<float>(s);
      m->maxValues[s] = 300.0f + static_cast<float>(s);
    }
  }
  return r;
}

// The container binds the database library even in memory mode.
bool BindDbLibrary() {
  const char* bin = std::getenv("KESTRUM_BIN_DIR");
  if (bin == nullptr) return false;
  SetKestrumDbLibraryPath(std::string(bin) + "/libs/libKestrumDB.so");
  std::string why;
  return KestrumDb(&why) != nullptr;
}

struct Sheet {
  bool bound = BindDbLibrary();
  std::unique_ptr<Measurement> m = std::make_unique<Measurement>();
  SheetFilterMap filter;
  SheetConfig config;
  Sheet() { m->records.SetOwnerDeviceType('4'); }
  Sheet& Add(uint8_t typeCode, uint8_t mask, double time) {
    m->records.AppendCopy(*NewRecord(typeCode, mask, time));
    return *this;
  }
  std::vector<SheetLine> Fill(int first = 0, int visible = 45, const std::string& load = "") {
    FirstFillSheetFilter(m->records, config, filter);
    SheetSource s{&m->records, config, &filter, load, exponent};
    return FillSheetLines(s, first, visible);
  }
  std::function<int32_t(ViewPanel, int, int)> exponent;
};

TEST(SheetListing, PowerModesHideTheirKinds) {
  struct Case {
    uint8_t code;
    bool hiddenPm0, hiddenPm1, hiddenPm2;
  };
  const Case cases[] = {
      {code::WFund, false, true, true},     {code::VAPos, false, true, true},
      {code::WFundIEEE, true, true, false}, {code::RMSVoltPhN, false, false, false},
      {code::Dip, false, false, false},     {code::WFundClassic, true, false, true},
  };
  for (const Case& c : cases) {
    SheetFilterMap filter;
    for (int pm = 0; pm <= 2; ++pm) {
      SheetConfig config{pm, 0, 0, '5'};
      bool expected = pm == 0 ? c.hiddenPm0 : pm == 1 ? c.hiddenPm1 : c.hiddenPm2;
      EXPECT_EQ(IsSheetRowHidden(c.code, false, config, filter), expected) << int(c.code) << " pm " << pm;
    }
  }
  SheetFilterMap filter;
  EXPECT_TRUE(IsSheetRowHidden(code::RMSVoltPhN, true, SheetConfig{}, filter));
  EXPECT_EQ(filter.count(code::RMSVoltPhN), 1u);  // the lookup inserts false
  EXPECT_FALSE(filter[code::RMSVoltPhN]);
}

TEST(SheetListing, ClassicKindsListedOnlyWhereTheyWriteALine) {
  SheetFilterMap filter;
  for (uint8_t c : {code::WFundClassic, code::VAFundClassic, code::VARFund, code::PF_Classic, code::DPF_Classic,
                    code::CosPhi_Classic}) {
    EXPECT_FALSE(IsSheetRowHidden(c, false, SheetConfig{0, 3, 0, '5'}, filter)) << int(c);
    EXPECT_TRUE(IsSheetRowHidden(c, false, SheetConfig{0, 0, 0, '5'}, filter)) << int(c);
  }
}

TEST(SheetFilter, FirstFillListsOnlyKindsWithRecords) {
  Sheet only55;
  only55.Add(code::Waveform, 0x01, kDay);
  only55.Fill();
  EXPECT_TRUE(only55.filter.empty());

  Sheet s;
  s.Add(code::RMSVoltPhN, 0x01, kDay).Add(code::MedidaPhi, 0x11, kDay);
  s.Fill();
  EXPECT_EQ(s.filter, (SheetFilterMap{{code::RMSVoltPhN, true}, {code::MedidaPhi, true}}));
}

TEST(SheetRows, TwoLineKindsCountTwice) {
  Sheet s;
  for (int i = 0; i < 10; ++i) s.Add(code::MedidaPhi, 0x11, kDay + i * kSecond);
  for (int i = 0; i < 5; ++i) s.Add(code::RMSVoltPhN, 0x01, kDay + (20 + i) * kSecond);
  s.Fill();
  EXPECT_EQ(SheetRowTotal(s.m->records, s.filter), 45);
}

TEST(SheetRows, FirstRecordCountsLinesPastHiddenAndTwoLineKinds) {
  Sheet s;
  s.Add(code::Waveform, 0x01, kDay)                      // hidden
      .Add(code::MedidaPhi, 0x11, kDay)                  // lines 0, 1
      .Add(code::Waveform, 0x01, kDay)                   // hidden
      .Add(code::RMSVoltPhN, 0x01, kDay + kSecond)       // line 2
      .Add(code::RMSVoltPhN, 0x01, kDay + 2 * kSecond);  // line 3
  s.Fill();
  SheetLineIndex index;
  index.Rebuild(s.m->records, s.config, s.filter);
  const auto& items = s.m->records;
  EXPECT_EQ(index.FirstRecordAt(items, 0), 1);
  EXPECT_EQ(index.FirstRecordAt(items, 1), 3);
  EXPECT_EQ(index.FirstRecordAt(items, 2), 3);
  EXPECT_EQ(index.FirstRecordAt(items, 3), 4);
  EXPECT_EQ(index.FirstRecordAt(items, 4), 5);
  EXPECT_EQ(index.LinePositionOf(items, 3), 2);
  EXPECT_EQ(index.LinePositionOf(items, 4), 3);
}

TEST(SheetLines, TimeGroupsPartedByOneEmptyLine) {
  Sheet s;
  s.Add(code::RMSVoltPhN, 0x01, kDay).Add(code::RMSCurrent, 0x10, kDay).Add(code::Frecuencia10s, 0, kDay);
  s.Add(code::RMSVoltPhN, 0x01, kDay + kSecond).Add(code::RMSCurrent, 0x10, kDay + kSecond);
  auto lines = s.Fill();
  EXPECT_EQ(lines[0][1], "Vrms ph-n");
  EXPECT_EQ(lines[1][1], "Arms");
  EXPECT_EQ(lines[2][1], "Frequency 10s");
  EXPECT_EQ(lines[3][0], "");
  EXPECT_EQ(lines[4][1], "Vrms ph-n");
  EXPECT_EQ(lines[5][1], "Arms");
  EXPECT_EQ(lines[6][0], "");
}

TEST(SheetLines, TimeCellEndsInRoundedMilliseconds) {
  const double t = kDay + 0.5 + 0.045 * kSecond;
  const std::string cell = SheetTimeCell(t);
  EXPECT_EQ(cell, charts::FormatDateTimePicture("ddddd tt ", kDay + 0.5) + "45msec");
  EXPECT_NE(cell.find("12:00:00 45msec"), std::string::npos) << cell;
}

TEST(SheetLines, MaskedChannelsFillTheirGroups) {
  Sheet s;
  s.Add(code::RMSVoltPhN, 0x05, kDay);
  auto l = s.Fill()[0];
  EXPECT_EQ(l[3], "100 V");
  EXPECT_EQ(l[5], "300 V");
  EXPECT_EQ(l[6], "");
  EXPECT_EQ(l[9], "101 V");
}

TEST(SheetLines, ScaledCellUsesThePanelExponent) {
  Sheet s;
  s.Add(code::RMSVoltPhN, 0x01, kDay);
  static_cast<Medida&>(*const_cast<Base*>(s.m->records.ItemAt(0))).minValues[0] = 23412.7f;
  s.exponent = [](ViewPanel p, int row, int col) { return p == ViewPanel::VoltsAmps && row == 4 && col == 0 ? 3 : 0; };
  EXPECT_EQ(s.Fill()[0][3], "23.413 kV");
}

TEST(SheetLines, ApplicationMode17DropsCells) {
  Sheet s;
  s.config.appMode = 17;
  s.Add(code::RMSVoltPhN, 0x0F, kDay).Add(code::RMSCurrent, 0xF0, kDay).Add(code::EfficiencyFactor, 0x0F, kDay);
  auto lines = s.Fill();
  EXPECT_EQ(lines[0][3], "");
  EXPECT_EQ(lines[0][4], "200 V");
  EXPECT_EQ(lines[0][12], "103 V");  // N keeps all three
  // Current: slots 0..3 lowered by 4 are before the arrays: no cells.
  EXPECT_EQ(lines[1][1], "Arms");
  EXPECT_EQ(lines[1][4], "");
  EXPECT_EQ(lines[2][3], "");
  EXPECT_EQ(lines[2][15], "103 ");  // channel 3 goes to Total; exponent 0 gives the one-blank prefix
}

TEST(SheetLines, PowerLoopFillsTotalNotNeutral) {
  Sheet s;
  s.Add(code::WFund, 0x0F, kDay);
  auto l = s.Fill()[0];
  EXPECT_EQ(l[1], "W Fund");
  EXPECT_EQ(l[9], "102 W");
  EXPECT_EQ(l[12], "");
  EXPECT_EQ(l[15], "103 W");
}

TEST(SheetLines, PhaseAngleTakesTwoLinesWithOwnTimeCell) {
  Sheet s;
  s.Add(code::MedidaPhi, 0x11, kDay);
  auto lines = s.Fill();
  EXPECT_EQ(lines[0][1], "Voltage Phi");
  EXPECT_EQ(lines[1][1], "Current Phi");
  EXPECT_EQ(lines[1][0], lines[0][0]);
  EXPECT_EQ(lines[1][3], "101 \xC2\xBA");
}

TEST(SheetLines, TddWithoutLoadCurrentHasNoTimeCell) {
  for (const char* load : {"", "0"}) {
    Sheet s;
    s.Add(code::TDD, 0x10, kDay);
    EXPECT_EQ(s.Fill(0, 45, load)[0][0], "") << load;
  }
  Sheet s;
  s.Add(code::TDD, 0x10, kDay);
  EXPECT_NE(s.Fill(0, 45, "100")[0][0], "");
}

TEST(SheetLines, LoadUnbalanceWithoutVoltageChannelHasNoCells) {
  Sheet s;
  s.Add(code::ActLoadUnbalance, 0x10, kDay).Add(code::ActLoadUnbalance, 0x03, kDay);
  auto lines = s.Fill();
  EXPECT_EQ(lines[0][1], "Active Load Unbalance");
  EXPECT_EQ(lines[0][15], "");
  EXPECT_EQ(lines[1][15], "101 W");  // nearest lower channel's slot
}

}  // namespace
}  // namespace ks::spreadsheet

namespace ks::spreadsheet {
namespace {

TEST(SheetScrollBar, ThirtyRecordsOnFortyFiveLines) {
  SheetScroll s;
  SetSheetScrollRange(s, 30 + 20, 45);
  EXPECT_TRUE(s.enabled);
  EXPECT_EQ(s.pageSize, 45);
  EXPECT_EQ(s.maximum, 50);
  EXPECT_EQ(SheetScrollTarget(s, SheetScrollCode::LineUp, 0), 0);
  EXPECT_EQ(SheetScrollTarget(s, SheetScrollCode::Bottom, 0), 6);
  EXPECT_EQ(SheetScrollTarget(s, SheetScrollCode::Thumb, 3), 3);
  SheetScroll small;
  SetSheetScrollRange(small, 20, 45);
  EXPECT_FALSE(small.enabled);
}

}  // namespace
}  // namespace ks::spreadsheet
