// The current-page printers' geometry on a landscape A4 page at 600 dpi.
#include "app/reports/dialog/current_page_layout.h"

#include <gtest/gtest.h>

#include <set>

namespace ks::reports {
namespace {

// Both sizes are in device pixels and shared by the tests below. The chart test compares returned
// rectangles directly, while the other two print into a RecordingCanvas of this size and check the
// position, font and count of the texts it recorded.
constexpr int kW = 7016, kH = 4960;

TEST(CurrentPageLayout, ChartRectangles) {
  // Flags 1, 4 and 6 are set, so three charts share the page height in flag order, with tops 1454
  // or 1455 pixels apart. Unset flags leave no gap.
  const auto rects = PanelChartRects({false, true, false, false, true, false, true, false}, kW, kH);
  // Must stop the test on a wrong count, as the next lines index the result.
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[0], (PrintRect{210, 471, 6805, 1916}));
  EXPECT_EQ(rects[1], (PrintRect{210, 1925, 6805, 3371}));
  EXPECT_EQ(rects[2], (PrintRect{210, 3380, 6805, 4826}));
  EXPECT_TRUE(PanelChartRects({false, false}, kW, kH).empty());
  EXPECT_EQ(PanelChartRects({false, true}, kW, kH).front(), ChartPageRect(0, 1, 1, kW, kH));
  // Margins of 1/25 of the page height, also on a landscape page.
  EXPECT_EQ(StatisticsChartRect(kW, kH), (PrintRect{198, 496, 6818, 3802}));
  // The last argument moves the chart down: 4960 * 5 / 6 + 440 = 4573.33, truncated to 4573.
  const PrintRect rvc = RvcChartRect(kW, kH, 400);
  EXPECT_EQ(rvc.top, 440);
  EXPECT_EQ(rvc.bottom, static_cast<int>(kH * 5.0 / 6.0 + 440));
}

TEST(CurrentPageLayout, DipsAndSwellsCells) {
  // The outer index is the column: 8 columns of 7 rows give the eight distinct left edges expected
  // below.
  PrintGrid dips(8, std::vector<std::string>(7, "d"));
  PrintGrid swells(6, std::vector<std::string>(4, "s"));
  swells[2][3].clear();  // an empty cell prints nothing
  RecordingCanvas canvas(kW, kH);
  WriteDipsSwellsGrids(canvas, dips, swells);
  std::set<int> dipX, y;
  int swellCount = 0;
  for (const auto* t : canvas.Texts()) {
    EXPECT_EQ(t->fontSize, 7);
    if (t->text == "d") dipX.insert(t->rect.left);
    if (t->text == "s") ++swellCount;
    // Collects the tops of both grids together, so the extremes checked below span dips and
    // swells.
    y.insert(t->rect.top);
  }
  EXPECT_EQ(dipX, (std::set<int>{210, 666, 912, 1403, 1964, 2525, 3087, 3718}));
  EXPECT_EQ(*y.begin(), 3918);
  EXPECT_EQ(*y.rbegin(), 4513);
  EXPECT_EQ(swellCount, 6 * 4 - 1);
  const auto* first = canvas.Texts().front();
  EXPECT_TRUE(first->bold);
}

TEST(CurrentPageLayout, StatisticsTables) {
  StatisticsTables t{"Summary", "Maximums", "Minimums", {}, {}, {}};
  // Column 0 holds the bold captions and column 1 the plain values.
  t.summary = {std::vector<std::string>(12, "k"), std::vector<std::string>(12, "v")};
  t.maxs = {std::vector<std::string>(8, "M"), std::vector<std::string>(8, "m")};
  t.mins = {std::vector<std::string>(8, "N"), std::vector<std::string>(8, "n")};
  RecordingCanvas canvas(kW, kH);
  WriteStatisticsTables(canvas, t);
  int mins = 0;
  for (const auto* e : canvas.Texts()) {
    if (e->text == "N" || e->text == "n") ++mins;
    if (e->text == "k") {
      EXPECT_TRUE(e->bold);
    }
    if (e->text == "v") {
      EXPECT_FALSE(e->bold);
    }
  }
  // Two columns of 6 printed rows, out of the 8 supplied.
  EXPECT_EQ(mins, 12);  // the lower-extremes grid prints rows 0 to 5 only
  const auto* caption = canvas.FindText("Summary");
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->rect.left, static_cast<int>(kW * 0.09));
  EXPECT_EQ(caption->rect.top, static_cast<int>(kH * 0.76));
  EXPECT_EQ(caption->fontSize, 10);
  // Summary rows 8..11 reuse the y of rows 0..3 in the second column pair.
  int second = 0;
  // The left edge is truncated to 2174 here, and only an exact match counts as the second pair.
  for (const auto* e : canvas.Texts())
    if (e->text == "k" && e->rect.left == static_cast<int>(kW * 0.31)) {
      EXPECT_LE(e->rect.top, static_cast<int>(kH * 0.85));
      ++second;
    }
  // 12 summary rows less the 8 in the first pair.
  EXPECT_EQ(second, 4);
}

}  // namespace
}  // namespace ks::reports
