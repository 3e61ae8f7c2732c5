#include "app/pages/stat_page/stat_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ks::statpage {
namespace {

using Items = std::vector<std::string>;

ChannelCaptions FourWire() {
  return {{"L1N (V)", "L2N (V)", "L3N (V)", "LNG (V)", "L1 (A)", "L2 (A)", "L3 (A)", "N (A)"},
          {"L12 (V)", "L23 (V)", "L31 (V)"}};
}

constexpr bool kAll[8] = {true, true, true, true, true, true, true, true};
constexpr bool kNoL2[8] = {true, false, true, true, true, false, true, true};

struct PhaseCase {
  const char* what;
  uint8_t code;
  const char* parameter;
  const bool* exists;
  std::optional<uint8_t> mask;
  int32_t topology;
  bool lineToLine;
  Items items;  // after the prompt
};

TEST(PlanForParameter, PhaseItemsByGroupFlagsAndFirstMask) {
  const PhaseCase cases[] = {
      {"voltage caption", code::RMSVoltPhN, "Vrms ph-n", kNoL2, 0xff, 0, false, {"L1N ", "L3N ", "LNG "}},
      {"overdeviation has no fourth",
       code::Overdeviation,
       "Overdeviation",
       kAll,
       0xff,
       0,
       false,
       {"L1N ", "L2N ", "L3N "}},
      {"line-to-line caption", code::RMSVoltPhN, "Vrms ph-ph", kAll, 0xff, 0, false, {"L12 ", "L23 ", "L31 "}},
      {"current caption", code::RMSVoltPhN, "Arms", kNoL2, 0xff, 0, false, {"L1 ", "L3 ", "N "}},
      {"A out has no neutral", code::Aout, "A Out", kAll, 0xff, 0, false, {"L1 ", "L2 ", "L3 "}},
      {"power: flags and mask, Total", code::PActiva, "Active Power", kAll, 0x0d, 0, false, {"L1N ", "L3N ", "Total"}},
      {"energy: flags only", code::EAparente, "Apparent Energy", kNoL2, 0x01, 0, false, {"L1N ", "L3N ", "Total"}},
      {"K-factor currents", code::KFactorA, "K-Factor A", kNoL2, 0xff, 0, false, {"L1 ", "L3 ", "N "}},
      {"flicker voltages", code::Pst, "Pst", kAll, 0x01, 0, false, {"L1N ", "L2N ", "L3N ", "LNG "}},
      {"THD on topology 5 is line-to-line",
       code::THD,
       "THD",
       kNoL2,
       0xff,
       5,
       false,
       {"L12   (Voltage)", "L31   (Voltage)", "LNG   (Voltage)", "L1   (Current)", "L3   (Current)", "N   (Current)"}},
      {"THD on topology 7 is not",
       code::THD,
       "THD",
       kAll,
       0xff,
       7,
       true,
       {"L1N   (Voltage)", "L2N   (Voltage)", "L3N   (Voltage)", "LNG   (Voltage)", "L1   (Current)", "L2   (Current)",
        "L3   (Current)", "N   (Current)"}},
      {"voltage harmonics on topology 5",
       code::VHarm,
       "Voltage Harmonics",
       kAll,
       0x0b,
       5,
       false,
       {"L1N ", "L2N ", "LNG "}},
      {"voltage harmonics on topology 7",
       code::VHarm,
       "Voltage Harmonics",
       kAll,
       0x0f,
       7,
       true,
       {"L12 ", "L23 ", "L31 ", "LNG "}},
      {"current harmonics: table k - 4", code::AHarm, "Current Harmonics", kNoL2, 0x07, 0, false, {"L1 ", "L3 "}},
      {"no first record offers no phase", code::PActiva, "Active Power", kAll, std::nullopt, 0, false, {}},
  };
  for (const PhaseCase& c : cases) {
    ParamChoice choice;
    choice.code = c.code;
    choice.parameter = c.parameter;
    choice.normalPeriod = "200ms Period";
    choice.captions = FourWire();
    choice.exists = c.exists;
    choice.mask = c.mask;
    choice.topology = c.topology;
    choice.lineToLine = c.lineToLine;
    const ListPlan plan = PlanForParameter(choice);
    ASSERT_TRUE(plan.phaseItems) << c.what;
    Items expected{"- Select phase -"};
    expected.insert(expected.end(), c.items.begin(), c.items.end());
    EXPECT_EQ(*plan.phaseItems, expected) << c.what;
    // Item 1 when there is one, else the prompt.
    EXPECT_EQ(plan.phaseIndex, c.items.empty() ? 0 : 1) << c.what;
  }
}

struct SelectionCase {
  const char* what;
  uint8_t code;
  const char* parameter;
  bool phaseList;                    // a phase list is built
  std::optional<int> phaseIndex;     // none: unchanged
  std::optional<bool> phaseEnabled;  // none: unchanged
  std::optional<int> seriesIndex;
  std::optional<bool> seriesEnabled;
  bool order;
};

TEST(PlanForParameter, SelectionsEnablingAndOrderList) {
  const SelectionCase cases[] = {
      {"voltage", code::RMSVoltPhN, "Vrms ph-n", true, 1, true, 2, true, false},
      {"V out fixes the series", code::Vout, "V Out", true, 1, true, 2, false, false},
      {"energy", code::EAparente, "Apparent Energy", true, 1, true, 3, false, false},
      {"energy counter keeps the list", code::EForward, "Wh Forward", false, 1, true, 3, false, false},
      {"voltage harmonics", code::VHarm, "Voltage Harmonics", true, 1, true, 2, false, true},
      {"power harmonics keeps the list", code::WHarm, "Power Harmonics", false, 1, std::nullopt, 2, false, true},
      {"no phase", code::Frecuencia10s, "Frequency 10s", false, 0, false, 2, true, false},
      {"left alone", code::WFund, "W Fund", false, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false},
  };
  for (const SelectionCase& c : cases) {
    ParamChoice choice;
    choice.code = c.code;
    choice.parameter = c.parameter;
    choice.normalPeriod = "200ms Period";
    choice.captions = FourWire();
    choice.exists = kAll;
    choice.mask = 0xff;
    choice.appMode = 1;
    const ListPlan plan = PlanForParameter(choice);
    EXPECT_EQ(plan.phaseItems.has_value(), c.phaseList) << c.what;
    EXPECT_EQ(plan.phaseIndex, c.phaseIndex) << c.what;
    EXPECT_EQ(plan.phaseEnabled, c.phaseEnabled) << c.what;
    EXPECT_EQ(plan.seriesIndex, c.seriesIndex) << c.what;
    EXPECT_EQ(plan.seriesEnabled, c.seriesEnabled) << c.what;
    ASSERT_EQ(plan.orderItems.has_value(), c.order) << c.what;
    if (c.order) {
      EXPECT_EQ(plan.orderItems->at(1), "H2") << c.what;
      EXPECT_EQ(plan.orderItems->back(), "H25") << c.what;
    }
  }
  ParamChoice power;
  power.code = code::WHarm;
  power.mask = 0xff;
  EXPECT_TRUE(PlanForParameter(power).phaseShown);
}

TEST(PlanForPhase, SeriesImposedByTheParameter) {
  struct Case {
    uint8_t code;
    std::optional<int> index;
    bool enabled;
  } const cases[] = {
      {code::Pst, 0, false},
      {code::PInst, 0, false},
      {code::EForward, 3, false},
      {code::EAparente, 3, false},
      {code::Aout, 2, false},
      {code::VHarm, 2, false},
      {code::RMSVoltPhN, std::nullopt, true},
  };
  for (const Case& c : cases) {
    const SeriesPlan plan = PlanForPhase(c.code);
    EXPECT_EQ(plan.index, c.index) << int(c.code);
    EXPECT_EQ(plan.enabled, c.enabled) << int(c.code);
  }
}

}  // namespace
}  // namespace ks::statpage
