// The dialog's parameter list from the view's counters, the "Only Events"
// rule, and the selection of the ticked items (by parameter, not caption).
#include "app/export/param_list.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/charts/kit/label_format.h"
#include "app/model/record_kinds.h"

namespace ks::exporting {
namespace {

std::vector<Param> Params(const ListContext& c) {
  std::vector<Param> out;
  for (const ListItem& i : BuildParameterList(c, texts::MainTextTable())) out.push_back(i.param);
  return out;
}
bool Offers(const ListContext& c, Param p) {
  const auto ps = Params(c);
  return std::find(ps.begin(), ps.end(), p) != ps.end();
}

// The export read either separator; it follows the user's locale, as every
// page does: " 7,5 " names a load current only where the comma is decimal.
TEST(ParamList, TddOnlyForALoadCurrentAboveZero) {
  ListContext c;
  c.counts.all[code::TDD] = 3;
  const std::pair<const char*, bool> cases[] = {{"", false},      {"0", false},  {"0.0", false}, {"12", true},
                                                {" 7,5 ", false}, {"-3", false}, {"abc", false}, {" 7.5 ", true}};
  for (const auto& [text, offered] : cases) {
    c.loadCurrentText = text;
    EXPECT_EQ(Offers(c, Param::TDD), offered) << '"' << text << '"';
  }
  const charts::LabelLocale saved = charts::CurrentLabelLocale();
  charts::LabelLocale german;
  german.DecimalSeparator = ',';
  german.ThousandSeparator = '.';
  charts::InstallLabelLocale(german);
  for (const auto& [text, offered] : {std::pair{" 7,5 ", true}, std::pair{"0,0", false}, std::pair{"7.5", false}}) {
    c.loadCurrentText = text;
    EXPECT_EQ(Offers(c, Param::TDD), offered) << '"' << text << "\" de";
  }
  charts::InstallLabelLocale(saved);
}

TEST(ParamList, WaveformModeOffersOnlyTheInterharmonics) {
  ListContext c;
  for (int k = 0; k <= kLastTypeCode; ++k) c.counts.all[static_cast<size_t>(k)] = 1;
  c.counts.voltage.fill(1);
  c.counts.current.fill(1);
  c.loadCurrentText = "5";
  c.waveformMode = true;
  EXPECT_EQ(Params(c), (std::vector<Param>{Param::VoltsInterharm, Param::AmpsInterharm}));
  c.waveformMode = false;
  const auto all = Params(c);
  // Everything the dialog offers for a full view, never the motor's derating.
  EXPECT_EQ(std::count(all.begin(), all.end(), Param::MotorRelDerated), 0);
  EXPECT_EQ(std::count(all.begin(), all.end(), Param::AmpsHarm), 0);
  EXPECT_EQ(all.size(), 160u);
}

// The THD kinds are offered under the names the pages give them: "THD V"
// and "THD A" are the THD records' alone, each variant its own item.
TEST(ParamList, EachThdKindIsOfferedUnderItsPagesName) {
  const struct {
    uint8_t code;
    Param voltage, current;
    const char* voltageCaption;
  } cases[] = {
      {code::THD, Param::THDV, Param::THDA, "THD V"},          {code::THD_GF, Param::VThdGF, Param::AThdGF, "V THDGF"},
      {code::THD_GR, Param::VThdGR, Param::AThdGR, "V THDGR"}, {code::THD_SF, Param::VThdSF, Param::AThdSF, "V THDSF"},
      {code::THD_SR, Param::VThdSR, Param::AThdSR, "V THDSR"},
  };
  for (const auto& c : cases) {
    ListContext context;
    context.counts.all[c.code] = 2;
    context.counts.voltage[c.code] = 1;
    const auto items = BuildParameterList(context, texts::MainTextTable());
    ASSERT_EQ(items.size(), 1u) << c.voltageCaption;
    EXPECT_EQ(items[0].param, c.voltage) << c.voltageCaption;
    EXPECT_EQ(items[0].caption, c.voltageCaption);
    context.counts.current[c.code] = 1;
    EXPECT_EQ(Params(context), (std::vector<Param>{c.voltage, c.current})) << c.voltageCaption;
  }
}

TEST(ParamList, ItemsCarryTheirParameter) {
  // Our captions make "Energy Loss Total" both the box of the energy-loss
  // total and the line of the last energy-loss quantity.
  ListContext c;
  c.counts.all[code::EnergyLossWhTotal] = 1;
  c.counts.all[code::EnergyLossTotal] = 1;
  c.counts.all[code::AHarm] = 1;
  auto items = BuildParameterList(c, texts::MainTextTable());
  ASSERT_EQ(items.size(), 4u);  // Amps Harmonics, its phase angle, and the two energy-loss items
  for (ListItem& i : items) i.ticked = i.param != Param::EnergyLossTotal;
  const Selection s = SelectionOf(items, true);
  EXPECT_TRUE(s.Has(EnergyLossParam(9)));
  EXPECT_FALSE(s.Has(Param::EnergyLossTotal));
  EXPECT_TRUE(s.Has(Param::AmpsHarmVessor));  // "Amps Harmonics" ticks the first box
  EXPECT_FALSE(s.Has(Param::AmpsHarm));
  EXPECT_FALSE(SelectionOf(items, false).Any());  // a disabled list selects nothing
}

TEST(ParamList, PhaseAnglesOfCurrentAndPowerByInstrumentType) {
  ListContext c;
  c.counts.all[code::AHarm] = 1;
  c.counts.all[code::WHarm] = 1;
  c.counts.all[code::VHarm] = 1;
  for (char tipo : {'5', '4', '3'}) {
    c.tipo = tipo;
    const bool angles = tipo != '3';
    EXPECT_EQ(Offers(c, Param::AmpsHarmPhaseAngle), angles) << tipo;
    EXPECT_EQ(Offers(c, Param::PowerHarmPhaseAngle), angles) << tipo;
    EXPECT_TRUE(Offers(c, Param::VoltsHarmPhaseAngle)) << tipo;
  }
}

TEST(ParamList, PowerMethodFamilies) {
  ListContext c;
  c.counts.all[code::WFundClassic] = 1;
  c.pm = 0;
  EXPECT_FALSE(Offers(c, Param::WFund));
  c.topol = 3;
  EXPECT_TRUE(Offers(c, Param::WFund));
  c.topol = 0;
  c.pm = 1;
  EXPECT_TRUE(Offers(c, Param::WFund));
  c.pm = 2;
  EXPECT_FALSE(Offers(c, Param::WFund));
}

TEST(ParamList, OnlyEventsRule) {
  struct Case {
    uint8_t code;
    bool event;
    bool parameter;
  };
  const Case cases[] = {{code::Dip, true, false},         {code::InrushCurrent, true, false},
                        {code::Medida, false, true},      {code::WFundClassic, false, false},
                        {code::SinMedidas, false, false}, {code::MotorRelDerated, false, false},
                        {code::CosPhi_IEEE, false, false}};
  for (const Case& k : cases) {
    ListContext c;
    c.counts.all[k.code] = 1;
    EXPECT_EQ(HoldsEventRecords(c), k.event) << int(k.code);
    EXPECT_EQ(HoldsParameterRecords(c), k.parameter) << int(k.code);
  }
  ListContext profiles;
  profiles.hasProfiles = true;
  EXPECT_TRUE(HoldsEventRecords(profiles));
  ListContext waves;
  waves.waveformCount = 2;
  EXPECT_TRUE(HoldsEventRecords(waves));
}

}  // namespace
}  // namespace ks::exporting
