// The Power page's filler, asserted on the chart model.
#include <gtest/gtest.h>

#include <map>

#include "app/charts/power_page.h"
#include "app/model/event_records.h"
#include "app/model/record_kinds.h"
#include "tests/charts/page_fake.h"

namespace ks::charts {
namespace {

using testing::FakePageView;
using testing::kPageEnd;
using testing::kPageStart;
using testing::Titled;

// Checks FillPowerCharts by storing records in a fake page view, ticking boxes, filling one
// channel and reading back axis titles, series and first values. PowerPage joins that view to a
// counter and a map which the host's callbacks write, so first-fill notices and popup item states
// can be checked too. Records stay in the view between fills, so a test can change ticks or unit
// exponents and fill again. Times are in days, hence an hour is 1/24.
constexpr double kHour = 1.0 / 24.0;

struct PowerPage {
  FakePageView v{kPagePower};
  int firstFills = 0;
  std::map<std::string, bool> items;
  // The host points at a page host local to this call, so it must not be kept after the fill
  // returns. The last argument is true for channel 0 only.
  void Fill(int channel, double start = kPageStart, double end = kPageEnd) {
    ChartPageHost page = v.Host();
    PowerHost host;
    host.page = &page;
    host.firstFillDone = [this] { ++firstFills; };
    host.setMainItemEnabled = [this](std::string_view n, bool on) { items[std::string(n)] = on; };
    FillPowerCharts(v, host, &v.Chart(channel), channel, start, end, channel == 0);
  }
  // Mask 0x0F sets the bits of channels 0 to 3, so one call supplies data for all four charts.
  void Add(uint8_t code, float value = 10.0f, double t = kPageStart + kHour) { v.AddMedida(code, t, 0x0F, value); }
  // Which codes the chart's series come from: the value of each code is its
  // own, so the first average tells.
  float FirstAvg(int channel, const std::string& title) {
    // A missing series and an empty one both give -1, which no test here expects, so a failed
    // lookup shows up as a wrong value instead of a crash.
    const ChartSeries* s = Titled(v.Chart(channel), title);
    return s && s->Count() ? static_cast<float>(s->YValue(0)) : -1.0f;
  }
};

// Each code carries a value of its own, so the drawn number names the code chosen. With
// FactorPotencia (49) and PF_Classic (15) both stored, 49 is drawn; PF_Classic alone falls back to
// 15.
TEST(FillPowerCharts, PreferenceListTakesTheFirstClassTheViewHolds) {
  struct Case {
    std::vector<std::pair<uint8_t, float>> records;
    const char* box;
    const char* series;
    float drawn;
  } cases[] = {
      {{{code::PF_Classic, 15}}, "CheckPF", "PF Avg", 15},
      {{{code::FactorPotencia, 49}, {code::PF_Classic, 15}}, "CheckPF", "PF Avg", 49},
      {{{code::DPF_IEEE, 139}, {code::PF_Pos, 126}}, "CheckDPF", "DPF Avg", 139},
      {{{code::PF_Pos, 126}}, "CheckDPF", "DPF Avg", 126},
  };
  for (const Case& c : cases) {
    PowerPage p;
    for (auto [code, value] : c.records) p.Add(code, value);
    p.v.checked = {c.box};
    p.v.mainBoxes = {"Canal1"};
    p.Fill(0);
    EXPECT_FLOAT_EQ(p.FirstAvg(0, c.series), c.drawn) << c.box << " " << c.drawn;
  }
}

TEST(FillPowerCharts, AxisTitlesAndVisibility) {
  PowerPage p;
  p.v.mainBoxes = {"Canal1"};
  p.Add(code::PActiva, 5000);
  p.Add(code::PAparente, 6000);
  p.Add(code::FactorPotencia, 0.9f);
  p.Add(code::CosenoPhi, 0.95f);
  // Exponent 3 in this cell divides channel 0's active power by 1000, so 5000 is drawn as 5 and
  // titled kW. Channel 3 reads another cell, still 0, and so keeps plain W.
  p.v.Panel().unitExponent[11][0] = 3;
  p.v.Panel().unitExponent[13][4] = 3;
  p.v.checked = {"CheckPActiva", "CheckPAparente"};
  p.Fill(0);
  EXPECT_EQ(p.v.Chart(0).LeftAxis().Title.Caption, "L1N (kW, kVA)");
  EXPECT_FALSE(p.v.Chart(0).RightAxis().Visible);
  EXPECT_FLOAT_EQ(p.FirstAvg(0, "W Avg"), 5.0f);

  // With only power factors ticked nothing belongs to the left axis, so it is hidden and its scale
  // popup item is disabled.
  p.v.checked = {"CheckPF", "CheckCosPhi"};
  p.Fill(0);
  EXPECT_EQ(p.v.Chart(0).RightAxis().Title.Caption, "L1N PF, Cos Phi (-)");
  EXPECT_FALSE(p.v.Chart(0).LeftAxis().Visible);
  EXPECT_FALSE(p.items["PopupLeftVertScale"]);
  EXPECT_TRUE(p.items["PopupRightVertScale"]);

  p.v.checked = {"CheckPActiva"};
  p.Fill(3);
  EXPECT_EQ(p.v.Chart(3).LeftAxis().Title.Caption, "Total (W)");  // cell (11, 3) is 0
}

TEST(FillPowerCharts, ActivePowerWithoutRecordsInTheWindowStillTitlesTheAxis) {
  PowerPage p;
  p.v.mainBoxes = {"Canal1"};
  // The only record lies an hour past the window. The title depends on the kind being stored at
  // all, while the series needs a record inside the window.
  p.Add(code::PActiva, 5000, kPageEnd + kHour);
  p.v.checked = {"CheckPActiva"};
  p.Fill(0);
  EXPECT_EQ(p.v.Chart(0).LeftAxis().Title.Caption, "L1N (W)");
  EXPECT_TRUE(p.v.Chart(0).LeftAxis().Visible);
  EXPECT_EQ(Titled(p.v.Chart(0), "W Avg"), nullptr);
}

TEST(FillPowerCharts, TotalOnlyQuantitiesDrawOnChartThreeOnly) {
  PowerPage p;
  p.v.mainBoxes = {"Canal1"};
  // The records cover every channel, so their absence from chart 0 comes from the total-only rule
  // and not from missing data.
  p.v.AddMedida(code::Win, kPageStart + kHour, 0x0F, 1.0f);
  p.v.AddMedida(code::Wout, kPageStart + kHour, 0x0F, 1.0f);
  p.v.AddSingle(code::UnbalancePower, kPageStart + kHour, 1.0f, 0x0F);
  p.v.checked = {"CheckVAUnb", "CheckWin", "CheckWout"};
  p.Fill(0);
  EXPECT_EQ(p.v.Chart(0).SeriesCount(), 0);
  p.Fill(3);
  EXPECT_NE(Titled(p.v.Chart(3), "Power Unbalance Avg"), nullptr);
  EXPECT_NE(Titled(p.v.Chart(3), "W in Avg"), nullptr);
  EXPECT_NE(Titled(p.v.Chart(3), "W Out Avg"), nullptr);
}

TEST(FillPowerCharts, DipsOfPhaseZeroOnEveryChart) {
  PowerPage p;
  p.v.mainBoxes = {"Canal1"};
  p.Add(code::PActiva);
  // Two dips are stored, on phases 0 and 1, and each chart must show just one, even chart 1.
  for (uint8_t phase : {0, 1}) {
    Dip d;
    d.timeStamp = kPageStart + kHour + phase * kHour;
    d.mask = 1;
    d.phase = phase;
    d.level = 150;
    // A tenth of a second, expressed in days.
    d.duration = 0.1 / 86400;
    p.v.Add(d);
  }
  p.v.checked = {"CheckPActiva"};
  for (int c : {1, 2}) {
    p.Fill(c);
    const ChartSeries* s = Titled(p.v.Chart(c), "Dip");
    ASSERT_NE(s, nullptr) << c;
    EXPECT_EQ(s->Count(), 1);
  }
}

// Nothing is ticked beforehand: the fill ticks the distortion power box, the only kind with
// records, and already scales that first drawing.
TEST(FillPowerCharts, DistortionPowerFirstFillIsDividedByItsExponent) {
  PowerPage p;
  p.v.mainBoxes = {"Canal1"};
  p.Add(code::DPotencia, 4000);
  p.v.Panel().unitExponent[15][4] = 3;
  p.Fill(0);
  EXPECT_EQ(p.v.checked, std::set<std::string>{"CheckDistPower"});
  EXPECT_EQ(p.firstFills, 1);
  EXPECT_EQ(p.v.redrawGuards, 0);
  EXPECT_EQ(p.v.Chart(0).LeftAxis().Title.Caption, "L1N (kVA)");  // a power, by the powers
  EXPECT_FLOAT_EQ(p.FirstAvg(0, "DP Avg"), 4.0f);
  // The second fill uses the new exponent on the same record: 4000 / 10^3 gave 4, and with
  // exponent 0 it is 4000 again. Scaling must therefore leave the stored record unchanged.
  p.v.Panel().unitExponent[15][4] = 0;
  p.Fill(0);
  EXPECT_FLOAT_EQ(p.FirstAvg(0, "DP Avg"), 4000.0f);
}

}  // namespace
}  // namespace ks::charts
