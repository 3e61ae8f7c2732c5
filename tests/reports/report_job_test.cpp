// The printed report's run on the recording canvas with a fake host: slots
// and pages, the report cache and legend around the fillers, and the guard.
#include "app/reports/dialog/report_job.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ks::reports {
namespace {

// Drives a report run without a printer or a real chart. The recording canvas counts the pages,
// and the fake host logs what the run asks of it: caches opened and closed, legend, titles and
// slot rectangles. A test builds a plan of windows, hands the run sections whose fillers count
// their calls or throw, then compares the logs with the expected slots. The job must have begun
// before the run starts. The later tests add a host that reports plot rooms, to follow how the
// charts of a stack are lined up.
constexpr int kW = 7016, kH = 4960;

struct FakeHost : ReportHost {
  bool cacheOpen = false, use = false, legend = false;
  int opened = 0, closed = 0;
  std::vector<std::string> titles, status;
  std::vector<PrintRect> pictures;
  // Fails on a nested open, so the run has to close one window's cache before it opens the next.
  void OpenReportCache(double, double) override {
    EXPECT_FALSE(cacheOpen) << "a report cache left open";
    cacheOpen = true;
    ++opened;
  }
  void CloseReportCache() override {
    EXPECT_TRUE(cacheOpen);
    cacheOpen = false;
    ++closed;
  }
  void SetUseReportCache(bool u) override { use = u; }
  bool LegendChecked() override { return legend; }
  void SetLegendChecked(bool c) override { legend = c; }
  void Status(const std::string& t) override { status.push_back(t); }
  std::string RangeText(double a, double b) override {
    return "From " + std::to_string(static_cast<int>(a)) + " To " + std::to_string(static_cast<int>(b));
  }
  void StyleChartForPrint() override {}
  void SetChartTitle(const std::string& t) override { titles.push_back(t); }
  void PaintChart(PrintCanvas&, const PrintRect& r) override { pictures.push_back(r); }
};

struct Fixture {
  // The order of these members matters: the job is built on the canvas, the frame on the job, and
  // the run on all of them and the host, so each must exist before the next is constructed.
  RecordingCanvas canvas{kW, kH};
  PrintJob job{canvas};
  PageFrame frame{job, FrameSettings{}, nullptr, [](const std::string&) {}};
  FakeHost host;
  ReportRun run{job, frame, host, {"demo.kst"}};
  Fixture() { job.Begin(); }
};

std::vector<PlanStretch> Plan(int windows) {
  PlanStretch s;
  s.first = 0;
  s.last = windows - 1;
  s.start = 1.0;
  s.end = windows;
  // Each window holds a single record and starts where it ends, so the first one reads "From 1 To
  // 1".
  for (int i = 0; i < windows; ++i) s.windows.push_back({1.0 + i, 1.0 + i, i});
  return {s};
}

// Four windows of two charts give 8 charts, which at three to a page fill pages of 3, 3 and 2. The
// cache opens 4 times, not 8, because the two charts of a window share it. The legend starts
// unchecked, must be checked while a filler runs, and has to be unchecked again at the end.
TEST(ReportRun, ThreeChartsToAPageWithTheReportCacheAroundEachFiller) {
  Fixture f;
  f.host.legend = false;
  int fills = 0;
  WindowedSection va{"Printing V/A ", "Voltage ", {0, 2}, [&](int) {
                       EXPECT_TRUE(f.host.use);
                       EXPECT_TRUE(f.host.cacheOpen);
                       EXPECT_TRUE(f.host.legend);
                       ++fills;
                     }};
  f.run.Run(Plan(4), {va}, {});
  EXPECT_EQ(fills, 8);
  EXPECT_EQ(f.run.chartsPrinted(), 8);
  EXPECT_EQ(f.canvas.pages(), 3);
  EXPECT_EQ(f.job.pageCount(), 3);
  ASSERT_EQ(f.host.pictures.size(), 8u);
  for (size_t i = 0; i < 8; ++i)
    EXPECT_EQ(f.host.pictures[i], ChartPageRect(static_cast<int>(i % 3), 1, 3, kW, kH)) << i;
  // The same slots in plain numbers, so that a mistake inside ChartPageRect cannot agree with
  // itself.
  EXPECT_EQ(f.host.pictures[0], (PrintRect{210, 471, 6805, 1916}));
  EXPECT_EQ(f.host.pictures[1], (PrintRect{210, 1925, 6805, 3371}));
  EXPECT_EQ(f.host.pictures[2], (PrintRect{210, 3380, 6805, 4826}));
  EXPECT_EQ(f.host.titles.front(), "Voltage From 1 To 1");
  EXPECT_EQ(f.host.status.front(), "Printing V/A From 1 To 1 ........ ");
  EXPECT_EQ(f.host.opened, 4);
  EXPECT_EQ(f.host.closed, 4);
  EXPECT_FALSE(f.host.use);
  EXPECT_FALSE(f.host.legend);  // as it was
  EXPECT_FALSE(f.job.printing());
}

// The exception has to reach the caller, but only after the job has ended normally (not printing,
// yet not aborted either) and the cache, its use flag and the legend are back as they were.
TEST(ReportRun, ThrowingFillerEndsTheJobAndRestoresTheView) {
  Fixture f;
  WindowedSection bad{"", "", {0}, [&](int) { throw std::runtime_error("filler failed"); }};
  EXPECT_THROW(f.run.Run(Plan(3), {bad}, {}), std::runtime_error);
  EXPECT_FALSE(f.job.printing());
  EXPECT_FALSE(f.job.aborted());
  EXPECT_FALSE(f.host.legend);
  EXPECT_FALSE(f.host.use);
  EXPECT_FALSE(f.host.cacheOpen);
  EXPECT_EQ(f.host.opened, f.host.closed);
}

// The frequency part's caught failure tried the same window again.
TEST(ReportRun, FailingWindowIsSkippedNotRetried) {
  Fixture f;
  // Starts checked, unlike in the other tests, to show that the run puts back the value it found
  // instead of clearing it.
  f.host.legend = true;
  std::vector<int> tries(3);
  int window = -1;
  WindowedSection freq{"", "", {0}, [&](int) {
                         ++window;
                         ++tries[window];
                         if (window == 1) throw std::runtime_error("window failed");
                       }};
  freq.skipFailingWindow = true;
  f.run.Run(Plan(3), {freq}, {});
  EXPECT_EQ(tries, (std::vector<int>{1, 1, 1}));
  // The failed window prints no chart, but its cache is still closed, hence 2 charts and 3 closes.
  EXPECT_EQ(f.run.chartsPrinted(), 2);
  EXPECT_EQ(f.host.closed, 3);
  EXPECT_TRUE(f.host.legend);
}

TEST(ReportRun, WholeRangeSectionsPrintUntilTheirLastChart) {
  Fixture f;
  WindowedSection va{"", "", {0, 1, 2}, [](int) {}};
  // Returning false ends the section: charts 0 and 1 are printed, and the call with 2 prints
  // nothing.
  WholeRangeSection events{"Events", [](int n) { return n < 2; }};
  f.run.Run(Plan(1), {va}, {events});
  EXPECT_EQ(f.run.chartsPrinted(), 5);
  EXPECT_EQ(f.canvas.pages(), 2);  // the section's end starts no page
  EXPECT_EQ(f.host.opened, 2);
  EXPECT_EQ(f.host.closed, 2);
}

// A host whose pictures are laid out: a fill gives the chart a room of its
// own beside its plot, and each picture notes the room it kept.
struct LayingOutHost : FakeHost {
  charts::PlotRoom own, shared;
  std::vector<charts::PlotRoom> kept;
  bool LinesUpStacks() const override { return true; }
  charts::PlotRoom ChartPlotRoom() override { return own; }
  void ShareChartPlotRoom(const charts::PlotRoom& room) override { shared = room; }
  void PaintChart(PrintCanvas& canvas, const PrintRect& r) override {
    // With an empty shared room this is the chart's own, which is how a chart outside a stack
    // shows up in the list.
    kept.push_back(charts::Widest(own, shared));
    FakeHost::PaintChart(canvas, r);
  }
};

// The charts of a stack (a window's charts, the charts of one event) print
// with the widest room among them; a chart alone, and the charts after a
// stack, with their own.
TEST(ReportRun, ChartsOfAStackKeepTheWidestRoomOfTheStack) {
  RecordingCanvas canvas{kW, kH};
  PrintJob job{canvas};
  PageFrame frame{job, FrameSettings{}, nullptr, [](const std::string&) {}};
  LayingOutHost host;
  ReportRun run{job, frame, host, {"demo.kst"}};
  job.Begin();
  // No chart has the widest room by itself: 10 and 30 come from the first and 40 from the second,
  // so the stack's {10, 40, 30} must be combined field by field.
  const charts::PlotRoom rooms[] = {{10, 0, 30}, {0, 40, 20}, {5, 5, 5}};
  int fills = 0;
  WindowedSection stack{"", "", {0, 1, 2}, [&](int k) {
                          host.own = rooms[k];
                          ++fills;
                        }};
  WindowedSection alone{"", "", {1}, [&](int k) { host.own = rooms[k]; }};
  WholeRangeSection events{"", [&](int n) {
                             if (n > 2) return false;
                             host.own = rooms[n];
                             return true;
                           }};
  // Charts 1 and 2 form one stack under an arbitrary number; -1 marks a chart that stands alone.
  events.stackOf = [](int n) { return n == 1 || n == 2 ? 7 : -1; };
  run.Run(Plan(2), {stack, alone}, {events});
  const charts::PlotRoom widest{10, 40, 30}, lastTwo{5, 40, 20};
  const std::vector<charts::PlotRoom> expected = {widest,   widest,   widest,   widest,  widest, widest,
                                                  rooms[1], rooms[1], rooms[0], lastTwo, lastTwo};
  EXPECT_EQ(host.kept, expected);
  EXPECT_EQ(fills, 12);  // each chart of a stack once to measure, once to print
  EXPECT_EQ(run.chartsPrinted(), 11);
  // The shared room is emptied after the last stack, so it cannot widen a chart painted later.
  EXPECT_EQ(host.shared, charts::PlotRoom{});
}

}  // namespace
}  // namespace ks::reports
