// The Motor Analyzer page's filler, asserted on the chart model.
#include <gtest/gtest.h>

#include <map>

#include "app/charts/motor_page.h"
#include "app/model/record_kinds.h"
#include "tests/charts/page_fake.h"

namespace ks::charts {
namespace {

using testing::FakePageView;
using testing::kPageStart;
using testing::Titled;

constexpr double kHour = 1.0 / 24.0;

struct MotorPage {
  FakePageView v{kPageMotorAnalyzer};
  void Fill(int channel) {
    ChartPageHost page = v.Host();
    PowerHost host;
    host.page = &page;
    FillMotorAnalyzerCharts(v, host, &v.Chart(channel), channel, testing::kPageStart, testing::kPageEnd, channel == 3);
  }
  void AddTotal(uint8_t code, float value = 1.0f) { v.AddSingle(code, kPageStart + kHour, value, 0x08); }
  std::string Left(int c) { return v.Chart(c).LeftAxis().Title.Caption; }
  std::string Right(int c) { return v.Chart(c).RightAxis().Title.Caption; }
};

TEST(FillMotorAnalyzerCharts, UnitTextsByUnitAndExponent) {
  MotorPage p;
  p.AddTotal(code::MotorPowerW, 7500);
  p.v.Panel().unitExponent[16][0] = 3;
  p.v.checked = {"RB_Power"};
  p.Fill(3);
  EXPECT_EQ(p.Left(3), "Total (kW)");
  EXPECT_EQ(p.v.Chart(0).SeriesCount(), 0);
  const ChartSeries* s = Titled(p.v.Chart(3), "Mechanical Power Avg");
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(static_cast<float>(s->YValue(0)), 7.5f);

  p.v.config.motorRatings.mechanicalPowerUnit = 1;
  p.Fill(3);
  EXPECT_EQ(p.Left(3), "Total (hp)");  // cell (16,5) is 0
}

TEST(FillMotorAnalyzerCharts, FactorsShareTheRightTitleWithSeparators) {
  MotorPage p;
  for (uint8_t code : {code::NemaLVU, code::NemaUDF, code::NemaTDF}) p.AddTotal(code);
  p.v.checked = {"CHB_NemaLVU", "CHB_NemaUDF", "CHB_NemaTDF"};
  p.Fill(3);
  EXPECT_EQ(p.Right(3), "Total (-)");
  EXPECT_FALSE(p.v.Chart(3).LeftAxis().Visible);
}

TEST(FillMotorAnalyzerCharts, HarmonicVoltageFactorOnTheLineCharts) {
  MotorPage p;
  p.v.AddMedida(code::NemaHVF, kPageStart + kHour, 0x07, 0.02f);
  p.v.checked = {"CHB_NemaHVF"};
  p.v.mainBoxes = {"Canal12", "Canal23", "Canal31"};
  for (int c = 0; c < 4; ++c) p.Fill(c);
  EXPECT_EQ(p.Right(0), "L12 (-)");
  EXPECT_EQ(p.Right(2), "L31 (-)");
  EXPECT_NE(Titled(p.v.Chart(1), "HVF NEMA Avg"), nullptr);
  EXPECT_EQ(Titled(p.v.Chart(3), "HVF NEMA Avg"), nullptr);
  p.v.config.NomFa = 'U';
  p.Fill(0);
  EXPECT_EQ(p.Right(0), "AB (-)");
}

// A derated motor has no service factor left: its maximum is its rating
// times the derating, whatever the name plate's service factor.
TEST(FillMotorAnalyzerCharts, MaxDeratedPowerIsRatedPowerTimesDerating) {
  MotorPage p;
  p.v.config.motorRatings.ratedPowerKW = 7500;
  p.v.config.motorRatings.ratedServiceFactor = 1.15f;
  EXPECT_FLOAT_EQ(MotorOverloadFactor(p.v.config), 7500.0f);
  p.AddTotal(code::MotorPowerW, 5000);
  p.AddTotal(code::NemaTDF, 0.9f);
  p.v.Panel().unitExponent[16][0] = 3;  // 6750 W in kW
  p.v.checked = {"RB_Power", "CHB_Overload"};
  p.Fill(3);
  const ChartSeries* line = Titled(p.v.Chart(3), "Max Derated Power (service factor 1.0) Min");
  ASSERT_NE(line, nullptr);
  EXPECT_FLOAT_EQ(static_cast<float>(line->YValue(0)), 6.75f);
  p.v.disabled = {"CHB_Overload"};
  p.Fill(3);
  EXPECT_EQ(Titled(p.v.Chart(3), "Max Derated Power (service factor 1.0) Min"), nullptr);
}

TEST(FillMotorAnalyzerCharts, SpeedRecordsAloneTickSpeedUnderTheRedrawGuard) {
  MotorPage p;
  p.AddTotal(code::MotorSpeed, 1480);
  p.Fill(3);
  EXPECT_EQ(p.v.checked, std::set<std::string>{"RB_Speed"});
  EXPECT_EQ(p.v.redrawGuards, 0);
  EXPECT_EQ(p.Left(3), "Total (rpm)");
}

}  // namespace
}  // namespace ks::charts
