// The spreadsheet's listing, row total, first record and line texts.
#include "app/pages/spreadsheet/sheet_core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <regex>
#include <type_traits>

#include "app/charts/kit/label_format.h"
#include "app/charts/series_helpers.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/measurement.h"
#include "app/model/record_bits.h"
#include "app/model/records.h"
#include "tests/model/record_factory.h"
#include "tests/support/german_locale.h"

namespace ks::spreadsheet {
namespace {

constexpr double kDay = 45000.0;
constexpr double kSecond = 1.0 / 86400.0;

OwnedRecord NewRecord(uint8_t typeCode, uint8_t mask, double time) {
  OwnedRecord r = ks::test::NewRecordOfClass(typeCode);
  r->type = typeCode;
  r->mask = mask;
  r->timeStamp = time;
  if (FamilyOf(typeCode) == Family::Pst) {
    auto* p = static_cast<Pst*>(r.get());
    for (size_t s = 0; s < 8; ++s) p->values[s] = 1.0f + static_cast<float>(s);
  }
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
    SheetSource s{&m->records, config, &filter, load, exponent, exists};
    return FillSheetLines(s, first, visible);
  }
  std::function<int32_t(ViewPanel, int, int)> exponent;
  std::function<bool(ViewPanel, int)> exists;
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
      SheetConfig config{pm, 0, 0, '5', 0, {}};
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
    EXPECT_FALSE(IsSheetRowHidden(c, false, SheetConfig{0, 3, 0, '5', 0, {}}, filter)) << int(c);
    EXPECT_TRUE(IsSheetRowHidden(c, false, SheetConfig{0, 0, 0, '5', 0, {}}, filter)) << int(c);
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
  EXPECT_EQ(lines[1][3], "101 \xC2\xB0");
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

// ---- rows of the codes 30-184: record, configuration, exponents -> 18 texts

Medida& M(Base& r) { return static_cast<Medida&>(r); }

struct Golden {
  const char* name;
  uint8_t code;
  uint8_t mask;
  std::function<void(Base&)> set;
  std::function<void(Sheet&)> setUp;
  std::map<int, std::string> cells;  // line 0, column -> text; the other value columns empty
};

void ExpectLine(const SheetLine& line, const Golden& g) {
  for (int c = 1; c < kSheetColumns; ++c) {
    auto it = g.cells.find(c);
    const std::string want = it == g.cells.end() ? (c == 1 ? line[1] : std::string()) : it->second;
    EXPECT_EQ(line[static_cast<size_t>(c)], want) << g.name << ", column " << c;
  }
}

const auto kNoSet = [](Base&) {};
const auto kNoSetUp = [](Sheet&) {};
double Seconds(double s) { return s * kSecond; }

TEST(SheetRows30To184, GoldenLines) {
  const Golden cases[] = {
      {"LossActive on channel 3 only",
       code::LossActive,
       0x08,
       kNoSet,
       kNoSetUp,
       {{1, "Loss Active"}, {15, "100 W"}, {16, "200 W"}, {17, "300 W"}}},
      {"EForward from the averages",
       code::EForward,
       0x0F,
       [](Base& r) {
         for (size_t s = 0; s < 3; ++s) M(r).avgValues[s] = 2500.0f;
         M(r).avgValues[3] = 500.0f;
       },
       kNoSetUp,
       {{1, "Wh Forward"}, {5, "2.50 kWh"}, {8, "2.50 kWh"}, {11, "2.50 kWh"}, {17, "500.00 Wh"}}},
      {"EAparente from the maxima",
       code::EAparente,
       0x01,
       [](Base& r) { M(r).maxValues[0] = 2500.0f; },
       kNoSetUp,
       {{1, "Apparent Energy"}, {5, "2.50 kVAh"}}},
      {"EnergyLossTotal in the Max columns",
       code::EnergyLossTotal,
       0x0F,
       kNoSet,
       kNoSetUp,
       {{1, "Energy Loss Total"}, {5, "300 Wh"}, {8, "301 Wh"}, {11, "302 Wh"}, {17, "303 Wh"}}},
      {"CurrencyCostActive with its currency",
       code::CurrencyCostActive,
       0x01,
       [](Base& r) { M(r).maxValues[0] = 12.5f; },
       [](Sheet& s) { s.config.currency = "EUR"; },
       {{1, "Accumulated Costs Active"}, {5, "12.5 EUR"}}},
      {"ActualCostTotal bare",
       code::ActualCostTotal,
       0x08,
       kNoSet,
       kNoSetUp,
       {{1, "Actual cost total"}, {15, "100"}, {16, "200"}, {17, "300"}}},
      {"KFactorA two decimals",
       code::KFactorA,
       0x10,
       [](Base& r) {
         M(r).minValues[0] = 2.346f;
         M(r).avgValues[0] = 2.5f;
       },
       kNoSetUp,
       {{1, "K-Factor A"}, {3, "2.35"}, {4, "2.5"}, {5, "300"}}},
      {"PInst in the Max columns", code::PInst, 0x07, kNoSet, kNoSetUp, {{1, "PInst"}, {5, "1"}, {8, "2"}, {11, "3"}}},
      {"Pst in the Avg columns", code::Pst, 0x07, kNoSet, kNoSetUp, {{1, "Pst"}, {4, "1"}, {7, "2"}, {10, "3"}}},
      {"Plt in the Avg columns", code::Plt, 0x07, kNoSet, kNoSetUp, {{1, "Plt"}, {4, "1"}, {7, "2"}, {10, "3"}}},
      {"Mains1 channel 3 in the N group",
       code::Mains1,
       0x08,
       kNoSet,
       kNoSetUp,
       {{1, "Mains Signaling 1%"}, {12, "100 %"}, {13, "200 %"}, {14, "300 %"}}},
      {"SequenceAzero in the Total group",
       code::SequenceAzero,
       0,
       [](Base& r) {
         auto& u = static_cast<UnbalanceVn&>(r);
         u.minValue = 1, u.avgValue = 2, u.maxValue = 3;
       },
       kNoSetUp,
       {{1, "Unbalance Azero"}, {15, "1 A"}, {16, "2 A"}, {17, "3 A"}}},
      {"Frecuencia in the L1 group",
       code::Frecuencia,
       0,
       [](Base& r) { static_cast<UnbalanceVn&>(r).avgValue = 50.01f; },
       kNoSetUp,
       {{1, "Frequency"}, {3, "0 Hz"}, {4, "50.01 Hz"}, {5, "0 Hz"}}},
      {"Dip of 1.5 s on channel 2",
       code::Dip,
       0,
       [](Base& r) {
         auto& d = static_cast<Dip&>(r);
         d.duration = Seconds(1.5), d.level = 190.5f, d.phase = 2;
       },
       kNoSetUp,
       {{1, "Dip"}, {2, "00:00:01.500"}, {9, "190.5 V"}}},
      {"detailed Dip of 1 h 2 min on channel 4",
       code::Dip,
       0,
       [](Base& r) {
         auto& d = static_cast<Dip&>(r);
         d.duration = Seconds(3720), d.level = 5.0f, d.phase = 4, d.eventWord = 1;
       },
       kNoSetUp,
       {{1, "Dip    ( detail up )"}, {2, "01:02:00.000"}, {15, "5 A"}}},
      {"Swell of 25 h on channel 1",
       code::Swell,
       0,
       [](Base& r) {
         auto& d = static_cast<Dip&>(r);
         d.duration = Seconds(25 * 3600), d.level = 253.1f, d.phase = 1;
       },
       kNoSetUp,
       {{1, "Swell"}, {2, "25:00:00.000"}, {8, "253.1 V"}}},
      {"Swell on channel 6 has no value cell",
       code::Swell,
       0,
       [](Base& r) {
         auto& d = static_cast<Dip&>(r);
         d.duration = Seconds(2), d.phase = 6;
       },
       kNoSetUp,
       {{1, "Swell"}, {2, "00:00:02.000"}}},
      {"Interruption of 2 d 3 h",
       code::Interrupcion,
       0,
       [](Base& r) {
         auto& i = static_cast<Interrupcion&>(r);
         i.duration = 2.0 + 3.0 / 24.0, i.phase = 0;
       },
       kNoSetUp,
       {{1, "Interruption"}, {2, "51:00:00.000"}, {3, "0"}}},
      {"Interruption of 90 s",
       code::Interrupcion,
       0,
       [](Base& r) {
         auto& i = static_cast<Interrupcion&>(r);
         i.duration = Seconds(90), i.phase = 1;
       },
       kNoSetUp,
       {{1, "Interruption"}, {2, "00:01:30.000"}, {6, "0"}}},
      {"Interruption of 0", code::Interrupcion, 0, kNoSet, kNoSetUp, {{1, "Interruption"}, {3, "0"}}},
      {"VRT in the Max column",
       code::VRT,
       0,
       [](Base& r) {
         auto& v = static_cast<VRT&>(r);
         v.level = 7.25f, v.phase = 3;
       },
       kNoSetUp,
       {{1, "Rapid Voltage Change"}, {14, "7.25 V"}}},
      {"crest factor NaN average",
       code::MedidaCrestFactor,
       0x02,
       [](Base& r) { M(r).avgValues[0] = std::nanf(""); },
       kNoSetUp,
       {{1, "Crest Factor Voltage"}, {6, "100 "}, {7, "0L"}, {8, "300 "}}},
      {"THD two decimals and %",
       code::THD,
       0x01,
       [](Base& r) { M(r).minValues[0] = 3.1f; },
       kNoSetUp,
       {{1, "THD V"}, {3, "3.1 %"}, {4, "200 %"}, {5, "300 %"}}},
      // Four THD kinds all read "THD V", and the row's blank stood beside the
      // unit's own ("3.5  %").
      {"THD_GF named as its kind, one blank before the unit",
       code::THD_GF,
       0x01,
       [](Base& r) { M(r).minValues[0] = 3.5f; },
       kNoSetUp,
       {{1, "V THDGF"}, {3, "3.5 %"}, {4, "200 %"}, {5, "300 %"}}},
      {"VAFullIEEE scaled by the Power cell 13, 4",
       code::VAFullIEEE,
       0x01,
       [](Base& r) { M(r).minValues[0] = 12500.0f; },
       [](Sheet& s) {
         s.config.pm = 2;
         s.exponent = [](ViewPanel p, int row, int col) {
           return p == ViewPanel::Power && row == 13 && col == 4 ? 3 : 0;
         };
       },
       {{1, "VA Full IEEE"}, {3, "12.5 kVA"}, {4, "0.2 kVA"}, {5, "0.3 kVA"}}},
      {"Vout with one blank",
       code::Vout,
       0x01,
       [](Base& r) { M(r).minValues[0] = 230.1f; },
       kNoSetUp,
       {{1, "V Out"}, {3, "230.1 V"}, {4, "200 V"}, {5, "300 V"}}},
      {"Vout scaled",
       code::Vout,
       0x01,
       [](Base& r) { M(r).minValues[0] = 1200.0f; },
       [](Sheet& s) {
         s.exponent = [](ViewPanel p, int row, int col) {
           return p == ViewPanel::VoltsAmps && row == 0 && col == 0 ? 3 : 0;
         };
       },
       {{1, "V Out"}, {3, "1.2 kV"}, {4, "0.2 kV"}, {5, "0.3 kV"}}},
      {"Win from slot 0 whatever the mask",
       code::Win,
       0x00,
       kNoSet,
       kNoSetUp,
       {{1, "W In"}, {15, "100 W"}, {16, "200 W"}, {17, "300 W"}}},
      {"Vin from slot 0", code::Vin, 0x00, kNoSet, kNoSetUp, {{1, "V in"}, {3, "100 V"}, {4, "200 V"}, {5, "300 V"}}},
      {"FrecTolPerc in Hz",
       code::FrecTolPerc,
       0,
       kNoSet,
       kNoSetUp,
       {{1, "Hz tol%"}, {15, "0 Hz"}, {16, "0 Hz"}, {17, "0 Hz"}}},
      {"VoltMod bare, N empty",
       code::VoltMod,
       0x0F,
       kNoSet,
       kNoSetUp,
       {{1, "V mod"},
        {3, "100"},
        {4, "200"},
        {5, "300"},
        {6, "101"},
        {7, "201"},
        {8, "301"},
        {9, "102"},
        {10, "202"},
        {11, "302"},
        {15, "103"},
        {16, "203"},
        {17, "303"}}},
      {"PF_Pos caption by the power display",
       code::PF_Pos,
       0x08,
       kNoSet,
       [](Sheet& s) { s.config.pd = 1; },
       {{1, "DPF"}, {15, "100"}, {16, "200"}, {17, "300"}}},
      {"LossLoadTotal by its memo line",
       code::LossLoadTotal,
       0x08,
       kNoSet,
       kNoSetUp,
       {{1, "Loss Load Total"}, {15, "100 W"}, {16, "200 W"}, {17, "300 W"}}},
      {"MotorSpeed on the Motor Analyzer row 16",
       code::MotorSpeed,
       0x08,
       [](Base& r) { static_cast<UnbalanceVn&>(r).avgValue = 1480.0f; },
       [](Sheet& s) {
         s.exponent = [](ViewPanel p, int row, int col) {
           return p == ViewPanel::MotorAnalyzer && row == 16 && col == 2 ? 3 : 0;
         };
       },
       {{1, "Speed"}, {15, "0 krpm"}, {16, "1.48 krpm"}, {17, "0 krpm"}}},
      {"EspectroFW element 1 by channel number",
       code::EspectroFW,
       0x05,
       [](Base& r) {
         auto& e = static_cast<Espectro&>(r);
         for (size_t c = 0; c < 8; ++c) e.spectra[c][1] = 10.0f + static_cast<float>(c) + 0.125f;
       },
       kNoSetUp,
       {{1, "Power Harmonics Phase"}, {4, "10.13"}, {10, "12.13"}}},
      {"Pst1min on every channel drops 5-7",
       code::Pst1min,
       0xFF,
       kNoSet,
       kNoSetUp,
       {{1, "Pst1min"}, {4, "1"}, {7, "2"}, {10, "3"}, {13, "4"}, {16, "5"}}},
      {"CurrencyCostTotal without a currency",
       code::CurrencyCostTotal,
       0x08,
       kNoSet,
       kNoSetUp,
       {{1, "Accumulated Costs Total"}, {17, "300 "}}},
      {"UnbalanceVn caption of two labels",
       code::UnbalanceVn,
       0,
       [](Base& r) { static_cast<UnbalanceVn&>(r).maxValue = 1.25f; },
       kNoSetUp,
       {{1, "Unbalance Vn"}, {15, "0 %"}, {16, "0 %"}, {17, "1.25 %"}}},
      {"EnergyLossLoadEffective by its memo line",
       code::EnergyLossLoadEffective,
       0x01,
       kNoSet,
       kNoSetUp,
       {{1, "Energy Loss Load Effective"}, {5, "300 Wh"}}},
      {"PActiva in mode 17 keeps L3 and Total",
       code::PActiva,
       0x0F,
       kNoSet,
       [](Sheet& s) { s.config.appMode = 17; },
       {{1, "Active Power"}, {9, "102 W"}, {10, "202 W"}, {11, "302 W"}, {15, "103 W"}, {16, "203 W"}, {17, "303 W"}}},
  };
  for (const Golden& g : cases) {
    Sheet s;
    g.setUp(s);
    s.Add(g.code, g.mask, kDay);
    g.set(*const_cast<Base*>(s.m->records.ItemAt(0)));
    auto lines = s.Fill();
    ExpectLine(lines[0], g);
    if (g.cells.count(1)) {
      EXPECT_EQ(lines[0][1], g.cells.at(1)) << g.name;
    }
  }
}

// The energy cells' SI texts kept '.' for a German user beside "9,5 W": their
// separator came from a setting nothing set.
TEST(SheetRows30To184, GermanEnergyCellsTakeTheUsersDecimalSeparator) {
  test::GermanLocale de;
  KS_REQUIRE_GERMAN_LOCALE(de);
  Sheet s;
  s.Add(code::EForward, 0x0F, kDay);
  for (size_t slot = 0; slot < 3; ++slot) M(*const_cast<Base*>(s.m->records.ItemAt(0))).avgValues[slot] = 1830.0f;
  M(*const_cast<Base*>(s.m->records.ItemAt(0))).avgValues[3] = 5500.0f;
  const auto lines = s.Fill();
  EXPECT_EQ(lines[0][5], "1,83 kWh");
  EXPECT_EQ(lines[0][17], "5,50 kWh");
}

// A dip or swell of a day or more dropped its whole days on screen ("1h. 10m.
// ..." for 25 h 10 min) while the printed pages and the export gave the total
// hours; the interruption's own form keeps its days.
TEST(SheetRows30To184, DipsAndSwellsOfADayOrMoreShowTheirTotalHours) {
  const double minute = 60000.0 / 86400000.0;
  const std::pair<double, const char*> cases[] = {
      {(25 * 60 + 10) * minute, "25:10:00.000"},
      {(24 * 60) * minute, "24:00:00.000"},
      {(23 * 60 + 59) * minute, "23:59:00.000"},
      {(49 * 60) * minute + 1.5 * minute / 60, "49:00:01.500"},
  };
  for (const auto& [days, text] : cases) EXPECT_EQ(DipDurationText(days), text) << text;
  Sheet s;
  s.Add(code::Dip, 0, kDay);
  auto& dip = *static_cast<Dip*>(const_cast<Base*>(s.m->records.ItemAt(0)));
  dip.duration = (25 * 60 + 10) * minute, dip.level = 190.5f, dip.phase = 0;
  EXPECT_EQ(s.Fill()[0][2], "25:10:00.000");
  EXPECT_EQ(charts::InterruptionDurationLabel((25 * 60 + 10) * minute), "25:10:00.000");
}

TEST(SheetRows30To184, DurationsFromFilesThatCannotBeSplitLeaveTheCellEmpty) {
  for (double d : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e300, 3e9}) {
    EXPECT_EQ(DipDurationText(d), "") << d;
    EXPECT_EQ(charts::InterruptionDurationLabel(d), "") << d;
  }
  EXPECT_EQ(charts::InterruptionDurationLabel(1000.0), "24000:00:00.000");
}

TEST(SheetRows30To184, TwoLineKindsPutTheCurrentLineBelow) {
  Sheet s;
  s.Add(code::MedidaPeak, 0xFF, kDay).Add(code::MedidaHalfCycle, 0xF0, kDay);
  auto lines = s.Fill();
  EXPECT_EQ(lines[0][1], "Peak Voltage");
  EXPECT_EQ(lines[0][12], "103 V");
  EXPECT_EQ(lines[1][1], "Peak Current");
  EXPECT_EQ(lines[1][0], lines[0][0]);
  EXPECT_EQ(lines[1][3], "104 A");
  EXPECT_EQ(lines[2][1], "Half Cycle Current");  // no voltage line
  EXPECT_EQ(lines[2][3], "100 A");
}

TEST(SheetRows30To184, TransientNumberOnChartedChannels) {
  Sheet s;
  s.exists = [](ViewPanel p, int channel) { return p == ViewPanel::Flicker || channel == 0; };
  s.Add(code::Transitorio, 0xFF, kDay);
  static_cast<Transitorio&>(*const_cast<Base*>(s.m->records.ItemAt(0))).number = 7;
  auto line = s.Fill()[0];
  for (int c = 3; c < kSheetColumns; ++c) {
    const bool avgOfGroup = c == 4 || c == 7 || c == 10 || c == 13 || c == 16;
    EXPECT_EQ(line[static_cast<size_t>(c)], avgOfGroup ? "Transient No. 7" : "") << c;
  }
  Sheet none;
  none.Add(code::Transitorio, 0x01, kDay);
  EXPECT_EQ(none.Fill()[0][4], "");  // no chart of the channel on those pages
}

TEST(SheetRows30To184, GuardsAndRowsWithoutALine) {
  {  // MotorRelDerated then VoltImbal at one time: one line
    Sheet s;
    s.Add(code::MotorRelDerated, 0x08, kDay).Add(code::VoltImbal, 0x08, kDay);
    auto lines = s.Fill();
    EXPECT_EQ(lines[0][1], "V imb%");
    EXPECT_EQ(lines[1][0], "");
  }
  {  // VAFullClassic with pm 0 and Topol 0: no line; with Topol 3 one
    Sheet s;
    s.Add(code::VAFullClassic, 0x0F, kDay);
    EXPECT_EQ(s.Fill()[0][1], "");
    Sheet t;
    t.config.topol = 3;
    t.Add(code::VAFullClassic, 0x0F, kDay);
    EXPECT_EQ(t.Fill()[0][1], "VA Full Classic");
  }
  {  // MedidaDC writes nothing; NemaHVF, VoltsDC without channels 0-3 use no line; Aout shows its time only
    Sheet s;
    s.Add(code::NemaHVF, 0x10, kDay).Add(code::VoltsDC, 0x00, kDay).Add(code::Aout, 0x00, kDay);
    s.Add(code::RMSVoltPhN, 0x01, kDay);
    auto lines = s.Fill();
    EXPECT_NE(lines[0][0], "");
    EXPECT_EQ(lines[0][1], "");  // Aout's line: the time cell alone
    EXPECT_EQ(lines[1][1], "Vrms ph-n");
  }
  {  // TDD: shown with a number above 0, not with "0" or "0.0" (no load current on any page)
    for (const char* none : {"0", "0.0"}) {
      Sheet s;
      s.Add(code::TDD, 0x10, kDay);
      EXPECT_EQ(s.Fill(0, 45, none)[0][1], "") << none;
    }
    Sheet t;
    t.Add(code::TDD, 0x10, kDay);
    auto line = t.Fill(0, 45, "0.5")[0];
    EXPECT_EQ(line[1], "TDD");
    EXPECT_EQ(line[3], "100 %");
  }
}

// Status flags read at the channel number (or at channel - 4 for TDD) showed
// another channel's word under a partial mask.
TEST(SheetRows30To184, PartialMaskShowsEachValueItsOwnFlags) {
  struct Case {
    uint8_t code;
    uint8_t mask;
    size_t flaggedSlot;
    int flaggedColumn, cleanColumn;
    std::string load;
  };
  const Case cases[] = {
      {code::THD_GF, 0x05, 1, 9, 3, ""},           // channel 2 at slot 1
      {code::MedidaHalfCycle, 0x05, 1, 9, 3, ""},  //
      {code::THDW_GF, 0x05, 1, 9, 3, ""},          //
      {code::TDD, 0xA0, 1, 12, 6, "5"},            // channel 7 at slot 1, channel 5 at slot 0
  };
  for (const Case& c : cases) {
    Sheet s;
    s.Add(c.code, c.mask, kDay);
    M(*const_cast<Base*>(s.m->records.ItemAt(0))).statusWords[c.flaggedSlot] = kStatusOverload;
    auto line = s.Fill(0, 45, c.load)[0];
    EXPECT_NE(line[static_cast<size_t>(c.flaggedColumn)].find("(OL)"), std::string::npos) << int(c.code);
    EXPECT_EQ(line[static_cast<size_t>(c.cleanColumn)].find("(OL)"), std::string::npos) << int(c.code);
  }
  // Flicker: the slot's word.
  Sheet p;
  p.Add(code::Pst, 0x05, kDay);
  static_cast<Pst&>(*const_cast<Base*>(p.m->records.ItemAt(0))).statusFlags[1] = kStatusOverload;
  auto line = p.Fill()[0];
  EXPECT_NE(line[10].find("(OL)"), std::string::npos);
  EXPECT_EQ(line[4].find("(OL)"), std::string::npos);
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

// "THD V 2.14%" beside "V THDGF 2.23 %": the THD, unbalance, mains-signalling,
// dip and swell, symmetrical-component and input kinds wrote their unit
// straight after the number. Every value cell of every listed kind writes a
// number and its unit with one blank between them.
TEST(SheetRows30To184, RegressionThdAndOtherKindsWroteTheirUnitWithoutTheBlankBeforeIt) {
  const std::regex numberThenUnit(R"(^-?[0-9][0-9.,]* *[^ 0-9.,].*$)");
  const std::regex oneBlank(R"(^-?[0-9][0-9.,]* [^ ].*$)");
  for (int code = 0; code < 185; ++code) {
    if (KindOf(static_cast<uint8_t>(code)).sheetList == SheetList::Never) continue;
    Sheet s;
    s.Add(static_cast<uint8_t>(code), 0x0F, kDay);
    for (const SheetLine& line : s.Fill())
      for (int c = 3; c < kSheetColumns; ++c) {
        const std::string& cell = line[static_cast<size_t>(c)];
        if (cell == "0L" || !std::regex_match(cell, numberThenUnit)) continue;
        EXPECT_TRUE(std::regex_match(cell, oneBlank))
            << "code " << code << " (" << line[1] << "), column " << c << ": \"" << cell << "\"";
      }
  }
}

}  // namespace
}  // namespace ks::spreadsheet
