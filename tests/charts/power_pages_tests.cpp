// The Power Unbalance, Energy and Mains Signaling fillers, asserted on the
// chart kit's model of a small in-memory measurement.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/charts/energy_losses_page.h"
#include "app/charts/energy_page.h"
#include "app/charts/mains_signaling_page.h"
#include "app/charts/panel_tables.h"
#include "app/charts/power_unbalance_page.h"
#include "tests/charts/power_pages_fake.h"

namespace ks::charts {
namespace {

using testing::CountTitled;
using testing::FakeTrendView;
using testing::kMinute;
using testing::kWindowEnd;
using testing::kWindowStart;
using testing::Titled;

// ---- Power Unbalance ----

struct UnbalanceView : FakeTrendView {
  UnbalanceView() : FakeTrendView(kPagePowerUnbalance) {
    captions = {{"CheckActUnb", "Act Unbal"},
                {"CheckReactUnb", "React Unbal"},
                {"CheckActUnbAngle", "Act Unbal Angle"},
                {"CheckReactUnbAngle", "React Unbal Angle"}};
  }
  void Fill(int channel) {
    FillPowerUnbalanceCharts(*this, Host(), &Chart(channel), channel, kWindowStart, kWindowEnd, true);
  }
};

const ChartSeries* DurationLabels(const TChart& chart) { return Titled(chart, kLabelDuracionTitle); }

TEST(FillPowerUnbalanceCharts, TitlesAndInterruptionModeFollowTheTickedGroups) {
  UnbalanceView v;
  for (uint8_t c :
       {code::ActLoadUnbalance, code::ReactLoadUnbalance, code::ActLoadUnbalancePhase, code::ReactLoadUnbalancePhase})
    v.AddMedida(c, kWindowStart + kMinute, 0x0F, 5.0f);
  v.AddInterruption(kWindowStart + 2 * kMinute, 0);
  v.checked = {"CheckActUnb", "CheckReactUnb", "CheckActUnbAngle", "CheckReactUnbAngle"};
  v.Fill(0);
  TChart& c = v.Chart(0);
  EXPECT_EQ(c.LeftAxis().Title.Caption, "L1N (W, var)");
  EXPECT_EQ(c.RightAxis().Title.Caption, "L1N (°)");  // a unit once
  EXPECT_TRUE(c.LeftAxis().Labels);
  EXPECT_TRUE(c.RightAxis().Labels);
  ASSERT_NE(DurationLabels(c), nullptr);
  EXPECT_EQ(DurationLabels(c)->VertAxis, aRightAxis);  // mode 0
  EXPECT_NE(Titled(c, "Act Unbal Max"), nullptr);
  EXPECT_NE(Titled(c, "React Unbal Angle Avg"), nullptr);
  EXPECT_TRUE(v.menu["PopupLeftVertScale"]);
  EXPECT_TRUE(v.menu["PopupRightVertScale"]);

  // Angles only: the left axis loses its title and labels; mode 1.
  v.checked = {"CheckActUnbAngle"};
  v.Fill(0);
  EXPECT_EQ(c.LeftAxis().Title.Caption, " ");
  EXPECT_FALSE(c.LeftAxis().Labels);
  ASSERT_NE(DurationLabels(c), nullptr);
  EXPECT_EQ(DurationLabels(c)->VertAxis, aLeftAxis);
  EXPECT_FALSE(v.menu["PopupLeftVertScale"]);

  // Channel 3 is the total whatever the topology.
  v.config.Topol = 4;
  v.checked = {"CheckActUnb"};
  v.Fill(3);
  EXPECT_EQ(v.Chart(3).LeftAxis().Title.Caption, "Total (W)");
  EXPECT_EQ(v.Chart(3).RightAxis().Title.Caption, " ");  // mode 2
}

// A ticked box whose kind has no records adds no unit, and leaves no comma
// ("L1N (, var)") in the title.
TEST(FillPowerUnbalanceCharts, TitlesDroppedTheCommaAfterATickedBoxWithoutRecords) {
  struct Case {
    const char* name;
    std::set<std::string> ticked;
    std::vector<uint8_t> recorded;
    const char* left;
    const char* right;
  } cases[] = {
      {"ActWithoutRecords", {"CheckActUnb", "CheckReactUnb"}, {code::ReactLoadUnbalance}, "L1N (var)", " "},
      {"ActAngleWithoutRecords",
       {"CheckActUnbAngle", "CheckReactUnbAngle"},
       {code::ReactLoadUnbalancePhase},
       " ",
       "L1N (°)"},
      {"LastWithoutRecords", {"CheckActUnb", "CheckReactUnb"}, {code::ActLoadUnbalance}, "L1N (W)", " "},
  };
  for (const Case& k : cases) {
    UnbalanceView v;
    for (uint8_t c : k.recorded) v.AddMedida(c, kWindowStart + kMinute, 0x0F, 5.0f);
    v.checked = k.ticked;
    v.Fill(0);
    EXPECT_EQ(v.Chart(0).LeftAxis().Title.Caption, k.left) << k.name;
    EXPECT_EQ(v.Chart(0).RightAxis().Title.Caption, k.right) << k.name;
  }
}

TEST(FillPowerUnbalanceCharts, ExponentSixDividesAmplitudesButNotAngles) {
  UnbalanceView v;
  v.SetExponent(0, 6);
  v.AddMedida(code::ActLoadUnbalance, kWindowStart + kMinute, 0x0F, 3.0e6f);
  v.AddMedida(code::ActLoadUnbalancePhase, kWindowStart + kMinute, 0x0F, 30.0f);
  v.checked = {"CheckActUnb", "CheckActUnbAngle", "CheckTotalUnb"};  // no total records
  v.Fill(0);
  EXPECT_EQ(v.Chart(0).LeftAxis().Title.Caption, "L1N (MW)");
  const ChartSeries* amp = Titled(v.Chart(0), "Act Unbal Avg");
  ASSERT_NE(amp, nullptr);
  ASSERT_EQ(amp->Count(), 1);
  EXPECT_DOUBLE_EQ(amp->YValue(0), 3.0);
  const ChartSeries* angle = Titled(v.Chart(0), "Act Unbal Angle Avg");
  ASSERT_NE(angle, nullptr);
  EXPECT_DOUBLE_EQ(angle->YValue(0), 30.0);
}

TEST(FillPowerUnbalanceCharts, AutomaticTickIsDrawnAtOnceAndOnlyPhaseZeroEventsMark) {
  UnbalanceView v;
  v.AddMedida(code::ReactLoadUnbalance, kWindowStart + kMinute, 0x0F, 1.0f);
  v.AddDipOrSwell(code::Swell, kWindowStart + kMinute, 2, 250.0f);
  v.Fill(1);
  EXPECT_TRUE(v.PageBoxChecked("CheckReactUnb"));
  EXPECT_EQ(v.quietTicks, 1);
  EXPECT_TRUE(v.clicksEnabled);
  EXPECT_NE(Titled(v.Chart(1), "React Unbal Max"), nullptr);
  EXPECT_EQ(Titled(v.Chart(1), kSwellTitle), nullptr);

  v.AddDipOrSwell(code::Dip, kWindowStart + kMinute, 0, 150.0f);
  for (int ch : {1, 3}) {
    v.Fill(ch);
    const ChartSeries* dips = Titled(v.Chart(ch), kDipTitle);
    ASSERT_NE(dips, nullptr) << ch;
    EXPECT_EQ(dips->Count(), 1);
  }
}

// ---- Energy ----

struct EnergyView : FakeTrendView {
  EnergyView() : FakeTrendView(kPageEnergy) {}
  void Fill(int channel) { FillEnergyCharts(*this, Host(), &Chart(channel), channel, kWindowStart, kWindowEnd, true); }
};

TEST(FillEnergyCharts, BoxesFollowTheRecordsBeforeTheChartIsFilledOnce) {
  EnergyView v;
  v.AddMedida(code::EAparente, kWindowStart + kMinute, 0x0F, 10.0f);
  v.checked = {"CheckReactEnergy"};  // no reactive records
  v.Fill(0);
  EXPECT_FALSE(v.PageBoxChecked("CheckReactEnergy"));
  EXPECT_TRUE(v.PageBoxChecked("CheckAppEnergy"));
  EXPECT_EQ(v.quietTicks, 2);
  // One series per ticked kind and one legend entry for it.
  EXPECT_EQ(CountTitled(v.Chart(0), "Apparent Energy Max"), 1);
  int legendItems = 0;
  for (int i = 0; i < v.Chart(0).SeriesCount(); ++i) legendItems += v.Chart(0).Series(i)->ShowInLegend ? 1 : 0;
  EXPECT_EQ(legendItems, 1);
  EXPECT_FALSE(v.menu["PopupLeftVertScale"]);
}

TEST(FillEnergyCharts, LeftTitleJoinsTheTickedUnits) {
  struct Case {
    std::set<std::string> boxes;
    int channel, topology, exponent;
    const char* title;
  } cases[] = {
      {{"CheckWhReverse"}, 1, 4, 0, "L23 (Wh)"},
      {{"CheckActEnergy", "CheckReactEnergy"}, 0, 0, 3, "L1N (kWh, kvarh)"},
      {{"CheckActEnergy"}, 3, 5, 6, "Total (MWh)"},
      {{}, 2, 0, 0, "L3N"},
  };
  for (const Case& c : cases) {
    EnergyView v;
    v.config.Topol = c.topology;
    v.SetExponent(0, c.exponent);
    for (const EnergyKind& k : kEnergyKindTable)
      if (c.boxes.count(k.box)) v.AddMedida(k.code, kWindowStart + kMinute, 0x0F, 1.0f);
    v.checked = c.boxes;
    v.Fill(c.channel);
    EXPECT_EQ(v.Chart(c.channel).LeftAxis().Title.Caption, c.title);
  }
}

TEST(FillEnergyCharts, ReactiveOfInstrumentFourIsDrawnFromTheAverages) {
  EnergyView v;
  v.config.Tipo = '4';
  v.AddMedida(code::EActiva, kWindowStart + kMinute, 0x0F, 1.0f);
  v.AddMedida(code::EReactiva, kWindowStart + kMinute, 0x0F, 1.0f);
  v.checked = {"CheckActEnergy", "CheckReactEnergy"};
  v.Fill(0);
  EXPECT_NE(Titled(v.Chart(0), "Active Energy Max"), nullptr);
  EXPECT_NE(Titled(v.Chart(0), "Reactive Energy Avg"), nullptr);
}

TEST(FillEnergyCharts, IntervalsDropTheFirstAndKeepTheLastIncompleteOne) {
  EnergyView v;
  for (int m = 0; m <= 65; m += 5) v.AddMedida(code::EActiva, kWindowStart + m * kMinute, 0x0F, float(m));
  v.checked = {"CheckActEnergy", "CheckAggregate"};
  v.Fill(0);
  const ChartSeries* s = Titled(v.Chart(0), "Active Energy Max");
  ASSERT_NE(s, nullptr);
  ASSERT_GE(s->Count(), 2);
  EXPECT_NEAR(s->XValue(0), kWindowStart + 15 * kMinute, 1e-9);
  EXPECT_NEAR(s->XValue(s->Count() - 1), kWindowStart + 60 * kMinute, 1e-9);
}

// ---- Mains Signaling ----

struct MainsView : FakeTrendView {
  MainsView() : FakeTrendView(kPageMainsSignaling) {}
  void Fill(int channel) {
    FillMainsSignalingCharts(*this, Host(), &Chart(channel), channel, kWindowStart, kWindowEnd, true,
                             [this](bool detached) {
                               handlersDetached = detached;
                               ++detachCalls;
                             });
  }
  bool handlersDetached = false;
  int detachCalls = 0;
};

TEST(FillMainsSignalingCharts, OnlyPercentRecordsTickTheirBoxAndKeepTheLeftAxisBlank) {
  MainsView v;
  v.AddMedida(code::Mains1, kWindowStart + kMinute, 0x0F, 2.0f);
  v.Fill(0);
  EXPECT_TRUE(v.PageBoxChecked("CheckMains1"));
  EXPECT_EQ(v.quietTicks, 1);
  // A ticked box without records is unticked with the handlers detached.
  v.checked.insert("CheckMains2V3s");
  v.Fill(0);
  EXPECT_FALSE(v.PageBoxChecked("CheckMains2V3s"));
  EXPECT_EQ(v.detachCalls, 4);
  EXPECT_FALSE(v.handlersDetached);
  TChart& c = v.Chart(0);
  EXPECT_EQ(c.LeftAxis().Title.Caption, " ");
  EXPECT_FALSE(c.LeftAxis().Labels);
  EXPECT_TRUE(c.RightAxis().Labels);
  EXPECT_EQ(c.RightAxis().Title.Caption, "L1N (%)");
  EXPECT_EQ(c.Legend.TopPos, 2);
  EXPECT_EQ(c.Legend.VertSpacing, -1);
  ASSERT_NE(DurationLabels(c), nullptr);
}

TEST(FillMainsSignalingCharts, TitlesTakeTheirOwnLineToLineRulesAndVoltsFollowThePrefix) {
  MainsView v;
  v.config.Topol = 5;
  v.SetExponent(0, 3);
  v.AddMedida(code::Mains1V3s, kWindowStart + kMinute, 0x0F, 2500.0f);
  v.AddMedida(code::Mains1, kWindowStart + kMinute, 0x0F, 2.0f);
  v.AddInterruption(kWindowStart + 2 * kMinute, 0);
  v.checked = {"CheckMains1V3s", "CheckMains1"};
  v.Fill(0);
  TChart& c = v.Chart(0);
  EXPECT_EQ(c.LeftAxis().Title.Caption, "L12 (kV)");
  EXPECT_EQ(c.RightAxis().Title.Caption, "L1N (%)");
  const ChartSeries* volts = Titled(c, "Mains Signaling 1V3s Avg");
  ASSERT_NE(volts, nullptr);
  EXPECT_DOUBLE_EQ(volts->YValue(0), 2.5);
  const ChartSeries* percent = Titled(c, "Mains Signaling 1% Avg");
  ASSERT_NE(percent, nullptr);
  EXPECT_DOUBLE_EQ(percent->YValue(0), 2.0);
  ASSERT_NE(DurationLabels(c), nullptr);  // mode 0
  EXPECT_EQ(DurationLabels(c)->VertAxis, aRightAxis);

  v.checked = {"CheckMains1V3s"};
  v.Fill(0);
  ASSERT_NE(DurationLabels(c), nullptr);  // mode 2: the right axis takes the left range
  EXPECT_EQ(c.RightAxis().Maximum, c.LeftAxis().Maximum);
}

}  // namespace
}  // namespace ks::charts

namespace ks::charts {
namespace {

// ---- Energy Losses ----

struct LossView : testing::FakeTrendView {
  LossView() : FakeTrendView(kPageEnergyLosses) {
    captions = {{"CheckELActive", "Active"}, {"CheckELReactive", "Reactive"}, {"CheckELTotal", "Total"}};
    texts["CBEnergyLosses"] = "Power Loss";
  }
  void Fill(int channel = 3) {
    FillEnergyLossCharts(*this, Host(), &Chart(channel), channel, testing::kWindowStart, testing::kWindowEnd, true);
  }
};

TEST(FillEnergyLossCharts, FirmwareSwitchChoosesTheKindAndItsName) {
  struct Case {
    int32_t firmware;
    const char* series;
  } cases[] = {{kLoadSourceLossFirmware - 1, "Active Max"}, {kLoadSourceLossFirmware, "Loss Load Active Max"}};
  for (const Case& c : cases) {
    LossView v;
    v.config.firmwareNumber = c.firmware;
    v.AddMedida(code::LossActive, testing::kWindowStart + testing::kMinute, 0x08, 1.0f);
    v.AddMedida(code::LossLoadActive, testing::kWindowStart + testing::kMinute, 0x08, 2.0f);
    v.checked = {"CheckELActive"};
    v.Fill();
    const ChartSeries* s = testing::Titled(v.Chart(3), c.series);
    ASSERT_NE(s, nullptr) << c.firmware;
    EXPECT_DOUBLE_EQ(s->YValue(0), c.firmware < kLoadSourceLossFirmware ? 1.0 : 2.0);
  }
}

// demo.hxqo, Energy Losses, Power Loss, six boxes ticked: the left axis read
// "Total ( W, VA, VA, VA, W)", though the losses of the reactive, unbalance
// and harmonic currents are power turned into heat (I²R), in watts as their
// records and the Spreadsheet write them; and without a legend, with Loss
// Load Total in the colours of the Reactive row's average, four of the six
// traces could be told apart. Every loss is in W, every drawn trace differs
// from the others in colour or line pattern, and the legend names each.
TEST(FillEnergyLossCharts, RegressionLossesOfCurrentsWereInVAAndTheirTracesCouldNotBeToldApart) {
  struct Case {
    int32_t firmware;
    std::vector<std::pair<const char*, uint8_t>> rows;  // box, kind recorded
  } const cases[] = {
      {kLoadSourceLossFirmware,
       {{"CheckELActive", code::LossLoadActive},
        {"CheckELReactive", code::LossLoadReactive},
        {"CheckELUnbalance", code::LossLoadUnbalance},
        {"CheckELHarmonic", code::LossLoadHarmonic},
        {"CheckELNeutral", code::LossLoadNeutral},
        {"CheckELLoadTotal", code::LossLoadTotal}}},
      {kLoadSourceLossFirmware,
       {{"CheckELSourceUnbal", code::LossSourceUnbalance},
        {"CheckELSourceHarm", code::LossSourceHarmonic},
        {"CheckELSourceTotal", code::LossSourceTotal}}},
      {kLoadSourceLossFirmware - 1,
       {{"CheckELReactive", code::LossReactive},
        {"CheckELUnbalance", code::LossUnbalance},
        {"CheckELHarmonic", code::LossHarmonic},
        {"CheckELTotal", code::LossTotal}}},
  };
  for (const Case& c : cases) {
    LossView v;
    v.config.firmwareNumber = c.firmware;
    // The defaults: the Total row's average in the Reactive row's colour.
    v.Panel().colours[16] = v.Panel().colours[4];
    for (const auto& [box, kind] : c.rows) {
      v.AddMedida(kind, testing::kWindowStart + testing::kMinute, 0x08, 10.0f);
      v.checked.insert(box);
    }
    // As the program starts: View > Legend unticked.
    TrendPageHost host = v.Host();
    host.legendMenuChecked = false;
    FillEnergyLossCharts(v, host, &v.Chart(3), 3, testing::kWindowStart, testing::kWindowEnd, false);
    const TChart& chart = v.Chart(3);
    EXPECT_EQ(chart.LeftAxis().Title.Caption, "Power Loss (W)") << c.firmware;
    ASSERT_TRUE(chart.Legend.Visible);
    EXPECT_EQ(chart.Legend.Font.Color, clBlack);
    const std::vector<ChartLegend::Item> items = chart.Legend.Items(chart);
    EXPECT_EQ(items.size(), 3 * c.rows.size()) << "Max, Avg and Min of each row";
    std::set<std::pair<TColor, int>> looks;  // colour and line pattern
    for (const ChartLegend::Item& item : items) {
      EXPECT_TRUE(looks.insert({item.Color, static_cast<int>(chart.Series(item.SeriesIndex)->Pen.Style)}).second)
          << item.Text << " in the colour and pattern of an earlier trace";
      EXPECT_EQ(chart.Series(item.SeriesIndex)->Title, item.Text);
    }
  }
}

// demo.hxqo, Energy Losses, Power Loss: the axis read "Total (W, kW)" and Loss
// Load Total, over 1 kW at its peaks, lay as a flat line at zero under its
// parts of some tens of watts: each row was drawn in the unit of its own
// exponent cell on the one axis. Every row of a chart is drawn in the largest
// unit any of them needs, the axis names that one unit, and the read-out
// takes it too.
TEST(FillEnergyLossCharts, RegressionATotalInKilowattsLayAtZeroOnTheAxisOfItsPartsInWatts) {
  LossView v;
  v.config.firmwareNumber = kLoadSourceLossFirmware;
  for (int k = 0; k < 4; ++k) v.Panel().unitExponent[11][4 + k] = 3;  // the totals' cells
  v.AddMedida(code::LossLoadActive, testing::kWindowStart + testing::kMinute, 0x08, 10.0f);
  v.AddMedida(code::LossLoadHarmonic, testing::kWindowStart + testing::kMinute, 0x08, 40.0f);
  v.AddMedida(code::LossLoadTotal, testing::kWindowStart + testing::kMinute, 0x08, 1320.0f);
  v.checked = {"CheckELActive", "CheckELHarmonic", "CheckELLoadTotal"};
  v.Fill();
  const TChart& chart = v.Chart(3);
  EXPECT_EQ(chart.LeftAxis().Title.Caption, "Power Loss (kW)");
  const struct {
    const char* series;
    double kilowatts;
  } traces[] = {{"Loss Load Active Avg", 0.01}, {"Loss Load Harmonic Avg", 0.04}, {"Loss Load Total Avg", 1.32}};
  for (const auto& t : traces) {
    const ChartSeries* s = testing::Titled(chart, t.series);
    ASSERT_NE(s, nullptr) << t.series;
    EXPECT_NEAR(s->YValue(0), t.kilowatts, 1e-6) << t.series;
  }
  EXPECT_EQ(v.Panel().sharedAxisExponent[3], 3) << "the read-out's unit";
}

TEST(FillEnergyLossCharts, LeftTitleTakesTheUnitsOfTheGatedRows) {
  struct Case {
    const char* choice;
    std::set<std::string> boxes;
    int row, exponent;
    const char* title;
  } cases[] = {
      {"Power Loss", {"CheckELActive", "CheckELReactive"}, 11, 3, "Power Loss (kW)"},  // one unit once
      {"Power Loss", {"CheckELReactive"}, 11, 0, "Power Loss (W)"},
      {"Power Loss", {}, 11, 0, "Power Loss"},
      {"Accumulated Costs", {"CheckELActive"}, 13, 3, "Accumulated Costs (kEUR)"},
      {"", {"CheckELActive"}, 11, 0, "Total"},  // no choice: nothing drawn, the phase
  };
  for (const Case& c : cases) {
    LossView v;
    v.config.curr = u"EUR";
    v.texts["CBEnergyLosses"] = c.choice;
    v.SetExponent(c.row, c.exponent);
    if (c.boxes.count("CheckELActive")) {
      v.AddMedida(code::LossActive, testing::kWindowStart, 0x08, 1.0f);
      v.AddMedida(code::CurrencyCostActive, testing::kWindowStart, 0x08, 1.0f);
    }
    if (c.boxes.count("CheckELReactive")) v.AddMedida(code::LossReactive, testing::kWindowStart, 0x08, 1.0f);
    v.checked = c.boxes;
    v.Fill();
    EXPECT_EQ(v.Chart(3).LeftAxis().Title.Caption, c.title) << c.choice;
    EXPECT_EQ(v.Chart(3).RightAxis().Title.Caption, "Total");
  }
}

TEST(TickDefaultLossBox, NewerFirmwareCombinedTicksALoadASourceAndTheTotal) {
  LossView v;
  v.config.firmwareNumber = kLoadSourceLossFirmware;
  v.Host();
  for (uint8_t c : {code::LossLoadReactive, code::LossSourceTotal, code::LossTotal})
    v.AddMedida(c, testing::kWindowStart, 0x08, 1.0f);
  TrendPageHost host = v.Host();
  host.lossesTypeIndex = 2;
  TickDefaultLossBox(v, host);
  EXPECT_EQ(v.checked, (std::set<std::string>{"CheckELReactive", "CheckELSourceTotal", "CheckELTotal"}));
  EXPECT_TRUE(v.clicksEnabled);
}

}  // namespace
}  // namespace ks::charts
