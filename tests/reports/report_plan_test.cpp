// The printed report's stretches and windows from record times and codes.
#include "app/reports/dialog/report_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/record_kinds.h"
#include "app/reports/dialog/report_rules.h"

namespace ks::reports {
namespace {

constexpr double kDay = 46001.0;  // a Wednesday
constexpr uint8_t kTrend = code::RMSVoltPhN;

double At(int h, int m, double day = kDay) { return day + (h * 3600000.0 + m * 60000.0) / 86400000.0; }

std::string Hm(double t) {
  const auto ms = static_cast<long long>((t - static_cast<long long>(t)) * 86400000.0 + 0.5);
  const auto two = [](long long v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
  return two(ms / 3600000) + ":" + two(ms / 60000 % 60);
}

// Records every 10 minutes from..to (inclusive), in minutes of the day.
void AddEvery10(std::vector<PlanRecord>& recs, int from, int to) {
  for (int m = from; m <= to; m += 10) recs.push_back({At(m / 60, m % 60), kTrend});
}

std::vector<std::string> WindowTexts(const std::vector<PlanStretch>& plan) {
  std::vector<std::string> out;
  for (const auto& s : plan)
    for (const auto& w : s.windows) out.push_back(Hm(w.start) + "-" + Hm(w.end));
  return out;
}

const double kHour = ReportIntervals()[5];
const double kHalfHour = ReportIntervals()[6];

TEST(ReportPlan, WindowsOfTheGroupInterval) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> spans;  // minutes, every 10 min
    double interval;
    bool force;
    std::vector<std::string> windows;
  };
  const std::vector<Case> cases = {
      {"hour forced", {{620, 840}}, kHour, true, {"10:20-11:00", "11:10-12:10", "12:20-13:20", "13:30-14:00"}},
      {"hour not forced", {{620, 840}}, kHour, false, {"10:20-11:20", "11:30-12:30", "12:40-13:40", "13:50-14:00"}},
      {"gap longer than the interval",
       {{620, 660}, {780, 810}},
       kHalfHour,
       false,
       {"10:20-10:50", "11:00-11:00", "13:00-13:30"}},
  };
  for (const auto& c : cases) {
    std::vector<PlanRecord> recs;
    for (auto [a, b] : c.spans) AddEvery10(recs, a, b);
    const auto plan = PlanReport(recs, {At(0, 0), At(23, 59), c.interval, c.force, false});
    ASSERT_EQ(plan.size(), 1u) << c.name;
    EXPECT_EQ(WindowTexts(plan), c.windows) << c.name;
    // Every record is in exactly one window, the last window ends the stretch.
    int32_t next = plan[0].first;
    for (const auto& w : plan[0].windows) {
      EXPECT_GE(w.last, next) << c.name;
      next = w.last + 1;
    }
    EXPECT_EQ(next, static_cast<int32_t>(recs.size())) << c.name;
  }
}

// The first window used to start at the first record in the range and end one
// interval after it (10:05-11:05 below); it starts at the report start, which
// is raised only to record 0's time, and ends one interval after that.
TEST(ReportPlan, FirstWindowStartsAtTheReportStartNotAtTheFirstRecordInRange) {
  struct Case {
    const char* name;
    int h0, h1;
    bool force;
    std::vector<std::string> windows;
  };
  const std::vector<Case> cases = {
      {"hours 10 to 13", 10, 13, false, {"10:00-10:55", "11:05-12:05", "12:15-13:15", "13:25-13:55"}},
      {"hours 10 to 13 forced", 10, 13, true, {"10:00-10:55", "11:05-12:05", "12:15-13:15", "13:25-13:55"}},
      {"start raised to record 0", 8, 10, false, {"09:05-10:05", "10:15-10:55"}},
  };
  std::vector<PlanRecord> recs;
  AddEvery10(recs, 9 * 60 + 5, 14 * 60 + 5);  // 09:05 .. 14:05
  for (const Case& c : cases) {
    const ReportSpan span = ReportRange(kDay, c.h0, kDay, c.h1, recs.front().time, recs.back().time);
    const auto plan = PlanReport(recs, {span.start, span.end, kHour, c.force, false});
    ASSERT_EQ(plan.size(), 1u) << c.name;
    EXPECT_EQ(WindowTexts(plan), c.windows) << c.name;
  }
}

TEST(ReportPlan, RangeFromTheListsWithinTheRecords) {
  struct Case {
    int h0, h1;
    double first, last, start, end;
  };
  const double second = 1.0 / 86400.0;
  for (const Case& c : {Case{0, 23, At(10, 20), At(14, 0), At(10, 20), At(14, 0)},
                        Case{11, 12, At(10, 20), At(14, 0), At(11, 0), At(12, 59) + 59 * second},
                        Case{10, 13, At(10, 0), At(14, 0), At(10, 0), At(13, 59) + 59 * second}}) {
    const ReportSpan span = ReportRange(kDay, c.h0, kDay, c.h1, c.first, c.last);
    EXPECT_NEAR(span.start, c.start, 1e-9) << c.h0;
    EXPECT_NEAR(span.end, c.end, 1e-9) << c.h1;
  }
}

TEST(ReportPlan, ForcedFirstWindowEnd) {
  const double week = ReportIntervals()[0];
  const double start = At(15, 0);  // Wednesday 15:00
  EXPECT_DOUBLE_EQ(FirstWindowEnd(start, start + 30.0, week, true, true), kDay + 7.0);
  EXPECT_DOUBLE_EQ(FirstWindowEnd(start, start + 2.0, week, true, true), start + 2.0);  // cut at End
  EXPECT_DOUBLE_EQ(FirstWindowEnd(start, start + 30.0, ReportIntervals()[1], true, false), kDay + 1.0);
  EXPECT_DOUBLE_EQ(FirstWindowEnd(At(10, 20), At(23, 0), kHour, true, false), At(11, 0));
  EXPECT_DOUBLE_EQ(FirstWindowEnd(At(10, 20), At(10, 50), kHour, false, false), At(10, 50));
}

// A 10-minute stamp plus one hour falls a rounding short of the stamp an hour
// later; the lookup's slack still takes that record.
TEST(ReportPlan, WindowEndOnARoundedStampTakesTheBoundaryRecord) {
  std::vector<PlanRecord> recs;
  AddEvery10(recs, 0, 24 * 60 - 10);
  for (int32_t i = 0; i + 6 < static_cast<int32_t>(recs.size()); ++i)
    EXPECT_EQ(LastIndexUntil(recs, recs[i].time + kHour), i + 6) << i;
}

TEST(ReportPlan, ScreensSplitStretches) {
  std::vector<PlanRecord> recs;
  recs.push_back({At(9, 0), code::MapaDeBits});  // before Start: ends nothing
  AddEvery10(recs, 600, 660);                    // 10:00-11:00
  recs.push_back({At(11, 5), code::MapaDeBits});
  AddEvery10(recs, 720, 780);  // 12:00-13:00
  recs.push_back({At(13, 5), code::MapaDeBits});
  AddEvery10(recs, 840, 900);                     // 14:00-15:00
  recs.push_back({At(16, 0), code::MapaDeBits});  // after End: ends nothing
  AddEvery10(recs, 1020, 1030);
  const auto plan = PlanReport(recs, {At(9, 30), At(15, 0), kHour, false, false});
  ASSERT_EQ(plan.size(), 3u);
  EXPECT_EQ(Hm(plan[0].start), "10:00");
  EXPECT_EQ(Hm(plan[0].end), "11:05");
  EXPECT_EQ(recs[plan[0].last].typeCode, code::MapaDeBits);
  // The later stretches start at their own first record, not at an earlier end.
  EXPECT_EQ(Hm(plan[1].start), "12:00");
  EXPECT_EQ(Hm(plan[1].end), "13:05");
  EXPECT_EQ(Hm(plan[2].start), "14:00");
  EXPECT_EQ(Hm(plan[2].end), "15:00");  // clamped to End, not the 16:00 screen
  // The first stretch's first window starts at the report start (record 0,
  // the 09:00 screen, is earlier); the later ones at their first records.
  EXPECT_EQ(WindowTexts(plan),
            (std::vector<std::string>{"09:30-10:30", "10:40-11:05", "12:00-13:00", "13:05-13:05", "14:00-15:00"}));
}

TEST(ReportPlan, EqualStampsAndEmptyStoreEnd) {
  std::vector<PlanRecord> recs(5, PlanRecord{At(10, 0), kTrend});
  recs.push_back({At(10, 0) + 1e-9, kTrend});
  EXPECT_TRUE(PlanReport({}, {At(0, 0), At(23, 0), kHour, false, false}).empty());
  // Start == End after the clamp: no record lies in [Start, End).
  const auto plan = PlanReport(recs, {At(0, 0), At(23, 0), kHour, false, false});
  for (const auto& s : plan) {
    ASSERT_FALSE(s.windows.empty());
    for (const auto& w : s.windows) EXPECT_LT(w.last, static_cast<int32_t>(recs.size()));
  }
}

}  // namespace
}  // namespace ks::reports
