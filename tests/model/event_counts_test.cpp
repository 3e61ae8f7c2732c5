#include "app/model/event_counts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace ks {
namespace {

constexpr double kSecond = 1.0 / 86400.0;

// How per-phase interruptions are counted: one loss of the supply on several
// phases at one time once, apart in time or twice on one phase twice.
TEST(EventCounts, APolyphaseInterruptionCountsOnce) {
  const double t = 46082.5, nan = std::nan("");
  struct Case {
    const char* what;
    std::vector<InterruptionSpan> spans;
    std::vector<int32_t> phasesOfEach;
  };
  const Case cases[] = {
      {"none", {}, {}},
      {"three phases at one time", {{t, 94 * kSecond, 0}, {t, 94 * kSecond, 1}, {t, 94 * kSecond, 2}}, {3}},
      {"three phases, listed out of order, one starting during the others",
       {{t + 10 * kSecond, 20 * kSecond, 2}, {t, 94 * kSecond, 0}, {t + 0.5 * kSecond, 94 * kSecond, 1}},
       {3}},
      {"two phases an hour apart", {{t, 2 * kSecond, 0}, {t + 3600 * kSecond, 2 * kSecond, 1}}, {1, 1}},
      {"one phase twice at one time (a record and a detailed one)", {{t, 2 * kSecond, 1}, {t, 2 * kSecond, 1}}, {1, 1}},
      {"a span without a time beside one with it", {{nan, 2 * kSecond, 0}, {t, 2 * kSecond, 1}}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<SupplyInterruption> groups = GroupInterruptions(c.spans);
    ASSERT_EQ(groups.size(), c.phasesOfEach.size());
    for (size_t i = 0; i < groups.size(); ++i) EXPECT_EQ(groups[i].phases, c.phasesOfEach[i]) << i;
    EXPECT_EQ(CountInterruptions(c.spans), static_cast<int32_t>(c.phasesOfEach.size()));
  }
  // The interruption lasts from its first phase's start to its last's end.
  const auto g = GroupInterruptions({{t + 0.5 * kSecond, 94 * kSecond, 1}, {t, 94 * kSecond, 0}});
  ASSERT_EQ(g.size(), 1u);
  EXPECT_DOUBLE_EQ(g[0].start, t);
  EXPECT_NEAR(g[0].duration / kSecond, 94.5, 1e-6);
}

TEST(EventCounts, AListsInterruptionsOfThreePhasesCountOnce) {
  MonitorEventList list;
  auto add = [&](uint32_t sub, uint32_t phase, double start) {
    auto e = std::make_shared<MONITOR_EVENT>();
    e->SubType = sub;
    e->Phase = phase;
    e->Start = start;
    e->Duration = 95.5 * kSecond;
    list.push_back(e);
  };
  for (uint32_t p = 0; p < 3; ++p) add(MET_INT, p, 46082.75);
  add(MET_DIP, 1, 46082.75);
  add(MET_INT, 0, 46083.0);
  EXPECT_EQ(CountListedInterruptions(list), 2);
}

}  // namespace
}  // namespace ks
