// The Frequency / Unbalance page's filler, asserted on the chart model.
#include <gtest/gtest.h>

#include "app/charts/freq_unbal_page.h"
#include "app/model/record_kinds.h"
#include "app/model/texts/translated_text_table.h"
#include "tests/charts/page_fake.h"

namespace ks::charts {
namespace {

using testing::FakePageView;
using testing::kPageEnd;
using testing::kPageStart;
using testing::Titled;

constexpr double kHour = 1.0 / 24.0;

void Fill(FakePageView& v, int index, double start = kPageStart, double end = kPageEnd) {
  FillFreqUnbalCharts(v, v.Host(), &v.Chart(index), index, start, end);
}

TEST(FillFreqUnbalCharts, AxisTitlesBySetAndAppendRules) {
  struct Case {
    std::set<std::string> boxes;
    int chart;
    const char* left;
    const char* right;
  } cases[] = {
      {{"CheckFrequency", "CBHzTol"}, 0, "Frequency, Hz tol (Hz)", " "},
      {{"CheckUnbalVn", "CBHzTolPerc"}, 0, " ", "Hz tol%"},
      {{"CheckUnbalVn", "CBHzModPerc"}, 0, " ", "Unbalance, Hz mod% (%)"},
      {{"CheckSequenceVpos", "CBVImbal"}, 1, " ", "V imb% (V)"},
      {{"CheckSequenceApos"}, 1, "Symmetrical components (A)", " "},
      {{"CheckSequenceVpos"}, 1, " ", "Symmetrical components (V)"},
  };
  for (const Case& c : cases) {
    FakePageView v(kPageFreqUnbal);
    for (uint8_t code : {code::Frecuencia, code::FrecTol, code::UnbalanceVn, code::FrecTolPerc, code::FrecModPerc,
                         code::SequenceVpos, code::VoltImbal, code::SequenceApos})
      v.AddSingle(code, kPageStart + kHour, 1.0f);
    v.checked = c.boxes;
    Fill(v, c.chart);
    EXPECT_EQ(v.Chart(c.chart).LeftAxis().Title.Caption, c.left);
    EXPECT_EQ(v.Chart(c.chart).RightAxis().Title.Caption, c.right);
  }
}

TEST(FillFreqUnbalCharts, DefaultTicksOnlyFrequencyWithoutUnbalanceRecords) {
  FakePageView v(kPageFreqUnbal);
  v.AddSingle(code::Frecuencia, kPageStart + kHour, 50.0f);
  v.checked = {"CheckSequenceVpos"};  // no record: unticked first
  Fill(v, 0);
  EXPECT_EQ(v.checked, std::set<std::string>{"CheckFrequency"});
  EXPECT_NE(Titled(v.Chart(0), "Frequency Avg"), nullptr);
  Fill(v, 1);
  int trends = 0;
  for (int i = 0; i < v.Chart(1).SeriesCount(); ++i) trends += v.Chart(1).Series(i)->Title.ends_with(" Avg");
  EXPECT_EQ(trends, 0);
}

TEST(FillFreqUnbalCharts, ReportIntervalInsideTheCachedWindowDrawsOnlyItself) {
  FakePageView v(kPageFreqUnbal);
  for (int h = 0; h < 6; ++h) v.AddSingle(code::Frecuencia, kPageStart + h * kHour, 50.0f);
  v.checked = {"CheckFrequency"};
  Fill(v, 0, kPageStart + kHour, kPageStart + 3 * kHour);
  const ChartSeries* s = Titled(v.Chart(0), "Frequency Avg");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->Count(), 3);
  EXPECT_DOUBLE_EQ(s->XValue(0), kPageStart + kHour);
  EXPECT_DOUBLE_EQ(s->XValue(2), kPageStart + 3 * kHour);
}

TEST(FillFreqUnbalCharts, InterruptionsOfPhaseZeroOnlyAndByTheTickedGroups) {
  FakePageView v(kPageFreqUnbal);
  v.AddSingle(code::Frecuencia, kPageStart + kHour, 50.0f);
  v.AddInterruption(kPageStart + 2 * kHour, 0);
  v.AddInterruption(kPageStart + 3 * kHour, 1);
  v.checked = {"CheckUnbalVz"};  // ticked, without records: no default selection
  Fill(v, 0);
  const ChartSeries* marks = Titled(v.Chart(0), "Interr");
  ASSERT_NE(marks, nullptr);
  Fill(v, 1);  // chart 1 with no box of its own ticked still shows the marks
  ASSERT_NE(Titled(v.Chart(1), "Interr"), nullptr);

  FakePageView none(kPageFreqUnbal);
  none.AddInterruption(kPageStart + 2 * kHour, 0);
  Fill(none, 0);
  EXPECT_EQ(Titled(none.Chart(0), "Interr"), nullptr);
  Fill(none, 1);
  EXPECT_NE(Titled(none.Chart(1), "Interr"), nullptr);
}

// The lower chart's axes were titled "Unbalance (V)" and "(A)" over the
// symmetrical components (the positive-sequence voltage is about 230 V), its
// series "Unbalance Vpos"; the unbalance series were the fixed English
// "Unbal Vn(%)", untranslated in a German legend and printed report.
TEST(FillFreqUnbalCharts, RegressionLabelsNamedSomethingElse) {
  FakePageView v(kPageFreqUnbal);
  for (uint8_t code :
       {code::UnbalanceVn, code::UnbalanceAz, code::SequenceVpos, code::SequenceVneg, code::SequenceAzero})
    v.AddSingle(code, kPageStart + kHour, 1.0f);
  v.checked = {"CheckUnbalVn", "CheckUnbalAz", "CheckSequenceVpos", "CheckSequenceVneg", "CheckSequenceAzero"};
  auto filled = [&] {
    Fill(v, 0);
    Fill(v, 1);
  };
  filled();
  for (const char* title : {"Unbalance Vn (%) Max", "Unbalance Az (%) Avg"})
    EXPECT_NE(Titled(v.Chart(0), title), nullptr) << title;
  for (const char* title : {"Vpos Avg", "Vneg Min", "Azero Max"})
    EXPECT_NE(Titled(v.Chart(1), title), nullptr) << title;
  EXPECT_EQ(v.Chart(1).RightAxis().Title.Caption, "Symmetrical components (V)");
  EXPECT_EQ(v.Chart(1).LeftAxis().Title.Caption, "Symmetrical components (A)");

  // Every word from the catalogue: a German table gives German series.
  texts::MainTextTable().Translate([](const char* id) -> std::string {
    const std::string_view s(id);
    if (s == "Unbalance Vn") return "Unsymmetrie Vn";
    if (s == "Max") return "Max.";
    return id;
  });
  filled();
  texts::MainTextTable().Reset();
  EXPECT_NE(Titled(v.Chart(0), "Unsymmetrie Vn (%) Max."), nullptr);
}

}  // namespace
}  // namespace ks::charts
