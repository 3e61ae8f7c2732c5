// The Flicker page's filler, asserted on the chart model.
#include <gtest/gtest.h>

#include "app/charts/flicker_page.h"
#include "app/model/record_kinds.h"
#include "tests/charts/page_fake.h"

namespace ks::charts {
namespace {

using testing::FakePageView;
using testing::kPageEnd;
using testing::kPageStart;
using testing::Titled;

constexpr double kHour = 1.0 / 24.0;

void AddPst(FakePageView& v, uint8_t code, double t, float value) {
  Pst p(0);
  p.type = code;
  p.timeStamp = t;
  for (size_t c = 0; c < 3; ++c) p.values[c] = value;
  v.Add(p);
}

void Fill(FakePageView& v, int channel, double start = kPageStart, double end = kPageEnd) {
  FillFlickerCharts(v, v.Host(), &v.Chart(channel), channel, start, end, channel == 0);
}

TEST(FillFlickerCharts, PltAloneTicksPltUnderTheRedrawGuard) {
  FakePageView v(kPageFlicker);
  AddPst(v, code::Plt, kPageStart + kHour, 0.5f);
  Fill(v, 0);
  EXPECT_EQ(v.checked, std::set<std::string>{"CheckPlt"});
  EXPECT_EQ(v.redrawGuards, 0);
  const ChartSeries* s = Titled(v.Chart(0), "Plt");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->SeriesColor, v.Panel().colours[3 + 1]);  // the average colour of the Plt triple
}

TEST(FlickerChannelName, ByWiringAndNaming) {
  struct Case {
    int32_t topology;
    char nomFa;
    int channel;
    const char* name;
  } cases[] = {{1, 'E', 0, "L12"}, {0, 'E', 0, "L1N"}, {4, 'U', 0, "AB"},
               {0, 'U', 0, "AN"},  {8, 'E', 2, "L31"}, {2, 'E', 3, "NG"}};
  for (const Case& c : cases)
    EXPECT_EQ(FlickerChannelName(c.topology, c.nomFa, c.channel), c.name) << c.topology << c.nomFa << c.channel;
}

TEST(FillFlickerCharts, RelativeVoltageChangeIsThreeSeriesAndEveryPhaseIsMarked) {
  FakePageView v(kPageFlicker);
  v.AddMedida(code::DVV, kPageStart + kHour, 0x0F, 2.0f);
  v.AddInterruption(kPageStart + 2 * kHour, 2);
  v.checked = {"CheckDVV"};
  Fill(v, 0);
  int dvv = 0;
  for (int i = 0; i < v.Chart(0).SeriesCount(); ++i)
    dvv += v.Chart(0).Series(i)->Title.rfind("\xE2\x88\x86V/V", 0) == 0;
  EXPECT_EQ(dvv, 3);
  EXPECT_NE(Titled(v.Chart(0), "Interr"), nullptr);  // an interruption of phase 2 on chart 0
}

TEST(FillFlickerCharts, ReportIntervalInsideTheCachedWindowDrawsOnlyItself) {
  FakePageView v(kPageFlicker);
  for (int h = 0; h < 6; ++h) AddPst(v, code::Pst, kPageStart + h * kHour, 1.0f);
  v.checked = {"CheckPst"};
  Fill(v, 0, kPageStart + 2 * kHour, kPageStart + 4 * kHour);
  const ChartSeries* s = Titled(v.Chart(0), "Pst");
  ASSERT_NE(s, nullptr);
  int drawn = 0;
  for (int i = 0; i < s->Count(); ++i) drawn += !s->IsNull(i);
  EXPECT_EQ(drawn, 3);
  EXPECT_GE(s->MinXValue(), kPageStart + 2 * kHour);
  EXPECT_LE(s->MaxXValue(), kPageStart + 4 * kHour);
}

}  // namespace
}  // namespace ks::charts
