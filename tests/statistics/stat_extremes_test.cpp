// The tables of the five highest and five lowest values, and one refresh of
// the whole page's statistics in memory and in database mode.
#include "app/pages/statistics/stat_extremes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/charts/kit/label_format.h"
#include "app/pages/statistics/statistics.h"
#include "tests/statistics/stat_fixture.h"

namespace ks::statistics {
namespace {

using test::kDay;
using test::kMinute;
using test::VoltagesOf;

class StatExtremes : public testing::Test {
 protected:
  void SetUp() override { test::RequireDbLibrary(); }
};

// The value column of a table, "" for empty rows.
std::vector<std::string> ValuesOf(const ExtremeRows& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r[1]);
  return out;
}
std::vector<std::string> TimesOf(const ExtremeRows& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r[0]);
  return out;
}

TEST_F(StatExtremes, FiveHighestAndLowestLaterRecordFirstOnTies) {
  auto m = VoltagesOf({5, 9, 9, 1, 7, 3, 9});
  const ExtremeRows upper = FillUpperExtremes(m->records, code::RMSVoltPhN, 0, kSeriesAverage, -1);
  const ExtremeRows lower = FillLowerExtremes(m->records, code::RMSVoltPhN, 0, kSeriesAverage, -1);
  EXPECT_EQ(ValuesOf(upper), (std::vector<std::string>{"9", "9", "9", "7", "5"}));
  // The 9s of the seventh, third and second record (minutes 7, 3, 2).
  EXPECT_EQ(TimesOf(upper)[0], "15/03/2023 00:07:00");
  EXPECT_EQ(TimesOf(upper)[1], "15/03/2023 00:03:00");
  EXPECT_EQ(TimesOf(upper)[2], "15/03/2023 00:02:00");
  EXPECT_EQ(ValuesOf(lower), (std::vector<std::string>{"1", "3", "5", "7", "9"}));
  EXPECT_EQ(TimesOf(lower)[4], "15/03/2023 00:07:00");
}

TEST_F(StatExtremes, FewValuesFormatsAndLimits) {
  auto m = VoltagesOf({0.987654f, 2});
  ExtremeRows upper = FillUpperExtremes(m->records, code::RMSVoltPhN, 0, kSeriesAverage, -1);
  ExtremeRows lower = FillLowerExtremes(m->records, code::RMSVoltPhN, 0, kSeriesAverage, -1);
  EXPECT_EQ(ValuesOf(upper), (std::vector<std::string>{"2", "0.9877", "", "", ""}));
  EXPECT_EQ(ValuesOf(lower), (std::vector<std::string>{"0.9877", "2", "", "", ""}));
  EXPECT_EQ(TimesOf(upper)[2], "");

  m = VoltagesOf({-1000000, 1000000});
  upper = FillUpperExtremes(m->records, code::RMSVoltPhN, 0, kSeriesAverage, -1);
  lower = FillLowerExtremes(m->records, code::RMSVoltPhN, 0, kSeriesAverage, -1);
  EXPECT_EQ(ValuesOf(upper), (std::vector<std::string>{"1000000", "", "", "", ""}));
  EXPECT_EQ(ValuesOf(lower), (std::vector<std::string>{"-1000000", "", "", "", ""}));

  // A NaN never enters; series -1 leaves per-channel tables empty.
  m = VoltagesOf({std::numeric_limits<float>::quiet_NaN()});
  EXPECT_EQ(ValuesOf(FillUpperExtremes(m->records, code::RMSVoltPhN, 0, kSeriesAverage, -1))[0], "");
  m = VoltagesOf({4});
  EXPECT_EQ(ValuesOf(FillUpperExtremes(m->records, code::RMSVoltPhN, 0, kSeriesNone, -1))[0], "");
}

TEST_F(StatExtremes, MidnightShowsTheDateAlone) {
  std::vector<OwnedRecord> records;
  records.push_back(test::Voltage(3, kDay));
  auto m = test::MeasurementOf(records);
  EXPECT_EQ(FillUpperExtremes(m->records, code::RMSVoltPhN, 0, kSeriesAverage, -1)[0][0], "15/03/2023");
}

TEST_F(StatExtremes, FlickerTakesAnySeriesAndOutputCurrentTheAverageOnly) {
  std::vector<OwnedRecord> records;
  OwnedRecord pst = test::NewRecord(code::Pst);
  pst->mask = 0x07;
  pst->timeStamp = kDay + kMinute;
  static_cast<Pst&>(*pst).values[1] = 0.75f;
  records.push_back(std::move(pst));
  records.push_back(test::PerChannel(code::Aout, 0x77, kDay + 2 * kMinute));
  auto m = test::MeasurementOf(records);
  EXPECT_EQ(FillUpperExtremes(m->records, code::Pst, 1, kSeriesNone, -1)[0][1], "0.75");
  EXPECT_EQ(FillUpperExtremes(m->records, code::Aout, 5, kSeriesAverage, -1)[0][1], "201");
  EXPECT_EQ(FillUpperExtremes(m->records, code::Aout, 5, kSeriesMaximum, -1)[0][1], "");
  EXPECT_EQ(FillLowerExtremes(m->records, code::Aout, 5, kSeriesMinimum, -1)[0][1], "");
}

// A mixed measurement: voltages and currents on four channels, a flicker, a
// harmonic and a single-value kind, some NaN.
std::unique_ptr<Measurement> Mixed(char owner) {
  std::vector<OwnedRecord> records;
  for (int i = 0; i < 400; ++i) {
    const double t = kDay + kMinute * (i + 1);
    OwnedRecord v = test::PerChannel(code::RMSVoltPhN, 0x0F, t);
    auto& mv = static_cast<Medida&>(*v);
    for (size_t s = 0; s < 4; ++s) mv.avgValues[s] = 200.0f + static_cast<float>((i * 37 + s * 11) % 61) * 0.75f;
    if (i % 50 == 7) mv.avgValues[0] = std::numeric_limits<float>::quiet_NaN();
    records.push_back(std::move(v));
    OwnedRecord a = test::PerChannel(code::RMSCurrent, 0xF0, t);
    static_cast<Medida&>(*a).maxValues[2] = static_cast<float>(i % 13) * 0.1f;
    records.push_back(std::move(a));
    if (i % 10 == 0) {
      OwnedRecord h = test::NewRecord(code::VHarm);
      h->mask = 0x07;
      h->timeStamp = t;
      static_cast<VHarm&>(*h).harmonics[1][5].avg.real = static_cast<float>(i) * 0.01f;
      records.push_back(std::move(h));
      OwnedRecord f = test::NewRecord(code::Frecuencia);
      f->timeStamp = t;
      static_cast<UnbalanceVn&>(*f).minValue = 49.9f + static_cast<float>(i % 7) * 0.01f;
      records.push_back(std::move(f));
    }
  }
  return test::MeasurementOf(records, owner);
}

TEST_F(StatExtremes, DatabaseModeAnswersAsMemoryMode) {
  auto memory = Mixed(test::kMemoryOwner);
  auto database = Mixed(test::kDatabaseOwner);
  ASSERT_FALSE(memory->records.IsDatabaseMode());
  ASSERT_TRUE(database->records.IsDatabaseMode());
  const StatChoice choices[] = {{code::RMSVoltPhN, 0, kSeriesAverage, -1},
                                {code::RMSVoltPhN, 3, kSeriesAverage, -1},
                                {code::RMSCurrent, 6, kSeriesMaximum, -1},
                                {code::VHarm, 1, kSeriesAverage, 5},
                                {code::Frecuencia, 2, kSeriesMinimum, -1}};
  const StatCaptions captions{"Vrms ph-n", 1, "L1N (V)", 2, "Average"};
  for (const StatChoice& choice : choices) {
    SCOPED_TRACE(int(choice.typeCode));
    charts::TChart chartM, chartD;
    SummaryColumn columnM, columnD;
    const StatisticsTables tm = RefreshStatistics(chartM, columnM, *memory, choice, captions);
    const StatisticsTables td = RefreshStatistics(chartD, columnD, *database, choice, captions);
    EXPECT_EQ(columnM, columnD);
    EXPECT_EQ(tm.upper, td.upper);
    EXPECT_EQ(tm.lower, td.lower);
    EXPECT_NE(tm.upper[0][1], "");
    ASSERT_EQ(chartM.SeriesCount(), 1);
    ASSERT_EQ(chartD.SeriesCount(), 1);
    EXPECT_EQ(chartM.Series(0)->XValues(), chartD.Series(0)->XValues());
    EXPECT_EQ(chartM.Series(0)->YValues(), chartD.Series(0)->YValues());
    // The one pass gives what the summary and the two tables give apart.
    charts::TChart chartApart;
    SummaryColumn columnApart;
    FillStatisticsChart(chartApart, columnApart, *database, database->records.FirstTime(),
                        database->records.LatestTime(), choice, captions);
    EXPECT_EQ(columnApart, columnD);
    EXPECT_EQ(FillUpperExtremes(database->records, choice.typeCode, choice.channel, choice.series, choice.order),
              td.upper);
    EXPECT_EQ(FillLowerExtremes(database->records, choice.typeCode, choice.channel, choice.series, choice.order),
              td.lower);
  }
}

}  // namespace
}  // namespace ks::statistics
