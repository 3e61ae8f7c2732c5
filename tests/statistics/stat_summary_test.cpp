// The summary column, the histogram and the chart of one parameter.
#include "app/pages/statistics/stat_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>

#include "app/charts/kit/label_format.h"
#include "app/model/texts/translated_text_table.h"
#include "app/pages/statistics/statistics.h"
#include "tests/statistics/stat_fixture.h"

namespace ks::statistics {
namespace {

using test::VoltagesOf;

class StatSummary : public testing::Test {
 protected:
  void SetUp() override { test::RequireDbLibrary(); }

  // The summary column of one refresh of L1 average voltages.
  SummaryColumn Summary(const std::vector<float>& values, Configuration config = {}) {
    auto m = VoltagesOf(values);
    m->config = config;
    SummaryColumn column;
    column.fill("old");
    FillStatisticsChart(chart, column, *m, m->records.FirstTime(), m->records.LatestTime(), voltageL1Avg, captions);
    return column;
  }

  charts::TChart chart;
  const StatChoice voltageL1Avg{code::RMSVoltPhN, 0, kSeriesAverage, -1};
  StatCaptions captions{"Vrms ph-n", 1, "L1N (V)", 2, "Average"};
};

TEST(StatHistogram, StepsFromTheSpread) {
  const std::pair<double, double> steps[] = {{1, 1},
                                             {0.3, 0.5},
                                             {0.6, 1},
                                             {3, 2},
                                             {7, 5},
                                             {230, 200},
                                             {500, 1000},
                                             {0.008, 0.005},
                                             {0.0081, 0.01},
                                             {20000, 0.005},
                                             {0, 0.005},
                                             {-1, 0.005},
                                             {std::numeric_limits<double>::quiet_NaN(), 0.005},
                                             {std::numeric_limits<double>::infinity(), 0.005}};
  for (auto [width, step] : steps) EXPECT_EQ(HistogramStep(width), step) << width;
}

// The binning rounds as the "0.###" text does; the numeric rounding must give
// what formatting and reading back gives, halves included.
TEST(StatHistogram, RoundingEqualsTheTextRoundTrip) {
  const double values[] = {0.0005, 0.0015,        1.0005,         2.0015, 230.0004,   230.0005, -0.0005, -230.4995,
                           0.1235, 1e11 + 0.0005, 123456789.0125, 1e13,   3e15 + 0.5, -7.77777, 0.0,     999999.9995};
  for (double v : values) {
    const std::string text = charts::FormatFloatPicture("0.###", v);
    double back = 0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    EXPECT_EQ(RoundToThousandths(v), back) << text;
  }
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> d(-2000, 2000);
  for (int i = 0; i < 20000; ++i) {
    const double v = std::round(d(rng) * 2000) / 2000;  // many exact halves of a thousandth
    const std::string text = charts::FormatFloatPicture("0.###", v);
    double back = 0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(RoundToThousandths(v), back) << text;
  }
}

TEST(StatHistogram, BarsFromTheFirstToTheLastNonEmptyCounter) {
  struct Case {
    std::vector<double> values;
    std::vector<std::pair<double, int>> bars;  // x, count
  } cases[] = {
      // One value: one bar at v + 0.005.
      {{230.5}, {{230.505, 1}}},
      // Three equal values: one bar of three.
      {{7, 7, 7}, {{7.005, 3}}},
      // 230.0004 rounds to 230.0: both in the first bin of the 0.2 step.
      {{230.0, 230.0004, 235.0}, {{230.2, 2}}},
  };
  for (const Case& c : cases) {
    const std::vector<HistogramBar> bars = HistogramBars(c.values);
    ASSERT_GE(bars.size(), c.bars.size());
    for (size_t i = 0; i < c.bars.size(); ++i) {
      EXPECT_NEAR(bars[i].x, c.bars[i].first, 1e-9);
      EXPECT_EQ(bars[i].count, c.bars[i].second);
    }
  }
  const std::vector<HistogramBar> three = HistogramBars({230.0, 230.0004, 235.0});
  ASSERT_EQ(three.size(), 26u);  // bins 1..26, step 0.2
  EXPECT_EQ(three.back().count, 1);
  EXPECT_NEAR(three.back().x, 235.2, 1e-9);
}

// N counters with N - 1 usable lost the highest values when there were fewer
// values than bins: two values gave no bar at all.
TEST(StatHistogram, FewValuesKeepTheirHighestValue) {
  const std::vector<HistogramBar> bars = HistogramBars({1.0, 2.0});
  ASSERT_EQ(bars.size(), 21u);  // step 0.05, bins 1..21
  EXPECT_EQ(bars.front().count, 1);
  EXPECT_EQ(bars.back().count, 1);
  EXPECT_NEAR(bars.back().x, 2.05, 1e-9);
  int total = 0;
  for (const HistogramBar& b : bars) total += b.count;
  EXPECT_EQ(total, 2);

  // Where N counted every value nothing changes: 0..99 in steps of 1/100.
  std::vector<double> many;
  for (int i = 0; i < 3000; ++i) many.push_back(i % 100 * 0.01);
  int counted = 0;
  for (const HistogramBar& b : HistogramBars(many)) counted += b.count;
  EXPECT_EQ(counted, 3000);
}

TEST(StatHistogram, NotANumberStaysOutOfTheBars) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<HistogramBar> bars = HistogramBars({nan, 5.0, 5.0, nan});
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0].count, 2);
  EXPECT_TRUE(HistogramBars({nan}).empty());
  EXPECT_TRUE(HistogramBars({}).empty());
}

TEST_F(StatSummary, OneValue) {
  const SummaryColumn c = Summary({230.5f});
  EXPECT_EQ(c[0], "15/03/2023 00:01:00");
  EXPECT_EQ(c[1], "15/03/2023 00:01:00");
  EXPECT_EQ(c[2], "230.5 V");
  EXPECT_EQ(c[3], "15/03/2023 00:01:00");
  EXPECT_EQ(c[4], "230.5 V");
  EXPECT_EQ(c[6], "230.5 V");
  EXPECT_EQ(c[7], "0 V");
  EXPECT_EQ(c[8], "230.5 V");
  EXPECT_EQ(c[9], "230.5 V");
  EXPECT_EQ(c[10], "100 %");
  EXPECT_EQ(c[11], "100 %");
  ASSERT_EQ(chart.SeriesCount(), 1);
  const charts::ChartSeries& bars = *chart.Series(0);
  EXPECT_EQ(bars.Kind(), charts::skBar);
  EXPECT_FALSE(bars.Marks.Visible);
  ASSERT_EQ(bars.Count(), 1);
  EXPECT_NEAR(bars.XValue(0), 230.505, 1e-9);
  EXPECT_EQ(bars.ValueColor(0), charts::clYellow);
}

TEST_F(StatSummary, ChartTitlesAndIncrement) {
  Summary({230, 231});
  EXPECT_EQ(chart.Title.Text, "Vrms ph-n  -  L1N (V)  -  Average");
  EXPECT_EQ(chart.Title.Font.Color, charts::clBlack);
  EXPECT_EQ(chart.LeftAxis().Title.Caption, "Number of values");
  EXPECT_EQ(chart.BottomAxis().Title.Caption, "(V)");
  EXPECT_EQ(chart.BottomAxis().DesiredIncrement, 0.005);
  captions.phaseIndex = 0;
  captions.seriesIndex = 0;
  Summary({230, 231});
  EXPECT_EQ(chart.Title.Text, "Vrms ph-n");
  EXPECT_EQ(chart.SeriesCount(), 1);  // the last call's series went
}

TEST_F(StatSummary, MeanDeviationAndPercentiles) {
  EXPECT_EQ(Summary({230.45678f})[6], "230.457 V");
  const SummaryColumn three = Summary({231, 231, 231});
  EXPECT_EQ(three[7], "0 V");
  EXPECT_EQ(chart.Series(0)->Count(), 1);
  EXPECT_EQ(chart.Series(0)->YValue(0), 3);

  // N = 19: the smallest and the largest; N = 20: the second smallest and the largest.
  std::vector<float> values;
  for (int i = 19; i >= 1; --i) values.push_back(static_cast<float>(i));
  SummaryColumn c = Summary(values);
  EXPECT_EQ(c[8], "1 V");
  EXPECT_EQ(c[9], "19 V");
  EXPECT_EQ(c[6], "10 V");
  EXPECT_EQ(c[7], "5.62731 V");
  values.push_back(20);
  std::shuffle(values.begin(), values.end(), std::mt19937(3));
  c = Summary(values);
  EXPECT_EQ(c[8], "2 V");
  EXPECT_EQ(c[9], "20 V");
}

// Readings stored as 32-bit floats gave their binary deviation: 10.4, 10.5
// and 10.6 V, decoded as counts times a scale of 0.1, read "0.0999999 V";
// and a count axis of bars one record high was labelled 0, 0.1 ... 1.
TEST_F(StatSummary, DeviationOfReadingsAndTheCountAxisReadAsAPersonCounts) {
  const float scale = 0.1f;
  struct Case {
    std::vector<float> values;
    const char* mean;
    const char* deviation;
  } cases[] = {{{104 * scale, 105 * scale, 106 * scale}, "10.5 V", "0.1 V"},
               {{2297 * scale, 2301 * scale, 2305 * scale}, "230.1 V", "0.4 V"}};
  for (const Case& c : cases) {
    const SummaryColumn column = Summary(c.values);
    EXPECT_EQ(column[6], c.mean);
    EXPECT_EQ(column[7], c.deviation);
  }
  chart.SetBounds(0, 0, 800, 300);
  Summary({230, 231, 232, 233, 240});  // bars of one record each
  for (const charts::TChartAxis::Tick& t : chart.LeftAxis().Ticks()) EXPECT_EQ(t.Value, std::round(t.Value)) << t.Text;
  EXPECT_GE(chart.LeftAxis().Ticks().size(), 2u);
}

TEST_F(StatSummary, ExtremesStartAtTheNineNines) {
  const SummaryColumn c = Summary({2000000, 1500000});
  EXPECT_EQ(c[2], "2000000 V");
  EXPECT_EQ(c[4], "999999 V");
  EXPECT_EQ(c[5], "00:00:00");
  EXPECT_EQ(c[8], "1.5E6 V");
}

TEST_F(StatSummary, VoltageBands) {
  // 230 V reference: 195.5 (0.85) and 253 (1.1) count as inside.
  SummaryColumn c = Summary({195.5f, 253, 200, 230});
  EXPECT_EQ(c[10], "100 %");
  EXPECT_EQ(c[11], "50 %");
  c = Summary({1, 2, 3});
  EXPECT_EQ(c[10], "0 %");
  EXPECT_EQ(c[11], "0 %");
  Configuration pt;
  pt.PT = 2;
  pt.ST = 100;  // 4600 V reference
  c = Summary({4600, 230}, pt);
  EXPECT_EQ(c[10], "50 %");
}

// ST = 0 made the reference a division by zero.
TEST_F(StatSummary, ZeroSecondaryLeavesTheBandsEmptyNotInfOrNan) {
  Configuration zero;
  zero.ST = 0;
  const SummaryColumn c = Summary({230, 231}, zero);
  EXPECT_EQ(c[10], "");
  EXPECT_EQ(c[11], "");
  EXPECT_EQ(c[6], "230.5 V");
}

TEST_F(StatSummary, NoValueWritesTheWindowOnly) {
  auto m = VoltagesOf({230, 231});
  SummaryColumn column;
  column.fill("old");
  const StatChoice l2{code::RMSVoltPhN, 1, kSeriesAverage, -1};
  FillStatisticsChart(chart, column, *m, m->records.FirstTime(), m->records.LatestTime(), l2, captions);
  EXPECT_EQ(column[0], "15/03/2023 00:01:00");
  EXPECT_EQ(column[1], "15/03/2023 00:02:00");
  for (size_t r = 2; r < 12; ++r) EXPECT_EQ(column[r], "old") << r;
  EXPECT_EQ(chart.SeriesCount(), 0);
  EXPECT_EQ(chart.Title.Text, "Vrms ph-n  -  L1N (V)  -  Average");
}

TEST_F(StatSummary, CollectsTheWindowOnly) {
  auto m = VoltagesOf({1, 2, 3, 4, 50});
  SummaryColumn column;
  const double minute = test::kMinute;
  FillStatisticsChart(chart, column, *m, test::kDay + 2 * minute, test::kDay + 4 * minute, voltageL1Avg, captions);
  EXPECT_EQ(column[0], "15/03/2023 00:02:00");
  EXPECT_EQ(column[1], "15/03/2023 00:04:00");
  EXPECT_EQ(column[2], "4 V");
  EXPECT_EQ(column[4], "2 V");
  EXPECT_EQ(column[6], "3 V");
}

TEST_F(StatSummary, UnitsFromTheParameterCaptions) {
  struct Case {
    const char* text;
    const char* unit;
    const char* axisTitle;
  } const cases[] = {
      {"Energy Loss Active", " Wh", "(Wh)"},  // equal to a caption of group 8, though it holds "Loss Active"
      {"Active Load Unbalance Angle", " \xC2\xB0", "(\xC2\xB0)"},  // though it holds "Unbalance An"
      {"Unbalance Power IEEE", " VA", "(VA)"},                     // the first group with a caption it holds
      {"Efficiency Factor IEEE", " %", "(%)"},
      {"Reactive Energy", " varh", "(varh)"},
      {"Apparent Energy", " VAh", "(VAh)"},
      {"Hz tol%", " Hz", "(Hz)"},
      {"THD", " ", ""},
      {"Power Factor", " ", ""},
  };
  for (const Case& c : cases) {
    const ParameterUnit u = UnitOfParameter(c.text);
    EXPECT_EQ(u.unit, c.unit) << c.text;
    EXPECT_EQ(u.axisTitle, c.axisTitle) << c.text;
  }
  // Captions are read when asked: a translated caption is what matches.
  texts::MainTextTable().Translate([](const char* id) {
    return std::string(id) == "Reactive Energy" ? std::string("Blindenergie") : std::string(id);
  });
  EXPECT_EQ(UnitOfParameter("Blindenergie").unit, " varh");
  EXPECT_EQ(UnitOfParameter("Reactive Energy").unit, " ");
  texts::MainTextTable().Reset();
}

// "Maximalwert 230,925  V": the pattern's blank stood beside the unit's own,
// and the band shares read "100%" beside "100 %".
TEST_F(StatSummary, OneBlankBeforeEveryUnitAndAMidnightEndKeepsItsTime) {
  EXPECT_EQ(Summary({230.5f})[2], "230.5 V");
  captions.parameter = "THD";
  const SummaryColumn c = Summary({1.414f, 1.0f});
  EXPECT_EQ(c[2], "1.414 ");  // no unit: the unit text is a blank
  // "Bis 08.03.26": the window's end at midnight lost its time.
  EXPECT_EQ(WindowTimeText(charts::EncodeDateTime(2026, 3, 8, 0, 0, 0)), "08/03/2026 00:00:00");
  EXPECT_EQ(chart.BottomAxis().Title.Caption, "");
}

}  // namespace
}  // namespace ks::statistics
