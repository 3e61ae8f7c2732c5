// The Dips and Swells page: classification, the events of a small in-memory
// measurement on the chart's model, the curves and axes of the set-up.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "app/charts/dips_swells_page.h"
#include "app/model/event_records.h"
#include "tests/container/container_fixture.h"

namespace ks::charts {
namespace {

// Times are kept in days, and a day has 86,400,000 ms, so 10 * kMs is ten milliseconds.
constexpr double kMs = 1.0 / 86400000.0;
constexpr float kVNom = 230.0f;

// Row and column of the single counted cell; (-1, -1) when none is.
template <class Table>
std::pair<int, int> OnlyCell(const Table& t) {
  // Three outcomes are told apart: the cell's position for exactly one count, (-1, -1) for none
  // and (-2, -2) for more. No case expects (-2, -2), so an event counted twice fails the
  // comparison.
  std::pair<int, int> at{-1, -1};
  int total = 0;
  for (size_t r = 0; r < t.cell.size(); ++r)
    for (size_t c = 0; c < t.cell[r].size(); ++c)
      if (t.cell[r][c]) {
        // Adds the counts, not the number of filled cells, so a single cell holding 2 is also
        // rejected.
        total += static_cast<int>(t.cell[r][c]);
        at = {static_cast<int>(r), static_cast<int>(c)};
      }
  return total == 1 ? at : (total == 0 ? std::pair<int, int>{-1, -1} : std::pair<int, int>{-2, -2});
}

// Rows are voltage classes and columns are duration classes. The first column is t < 10 ms; later
// columns include their upper bound, so 200 ms is in column 1 and 201 ms in column 2. Voltage
// classes include their lower bound: 80 % is row 0 and 79.9 % row 1. From 90 % up, and for a
// voltage that is not a number, nothing is counted, while a negative voltage falls in the lowest
// row.
TEST(CountDip, ClassesByDurationAndVoltage) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    uint32_t ms;
    double u;
    int row, column;
  } cases[] = {
      {9, 50, 2, 0},    {10, 50, 2, 1},    {200, 50, 2, 1},   {201, 50, 2, 2},     {500, 50, 2, 2},
      {1000, 50, 2, 3}, {5000, 50, 2, 4},  {60000, 50, 2, 5}, {60001, 50, 2, 6},   {90, 90, -1, -1},
      {90, 80, 0, 1},   {90, 79.9, 1, 1},  {90, 40, 2, 1},    {90, 5, 3, 1},       {90, 4.9, 4, 1},
      {90, -3, 4, 1},   {90, nan, -1, -1}, {3000, 0, 4, 4},   {86405000, 0, 4, 6},
  };
  for (const Case& c : cases) {
    // A fresh table for each case, since OnlyCell accepts a single count in the whole table.
    DipClassTable t;
    classify::CountDip(t, c.ms, c.u);
    EXPECT_EQ(OnlyCell(t), std::make_pair(c.row, c.column)) << c.ms << " ms, " << c.u << " %";
  }
}

// Only two voltage rows: 120 % and more is row 0, above 110 % is row 1, and exactly 110 % is not
// counted. The durations have five columns, with a coarser split than the dips: 501 ms and 5000 ms
// share column 2.
TEST(CountSwell, ClassesByDurationAndVoltage) {
  struct Case {
    uint32_t ms;
    double u;
    int row, column;
  } cases[] = {
      {9, 120, 0, 0},     {10, 120, 0, 1},    {500, 130, 0, 1},   {501, 130, 0, 2},   {5000, 115, 1, 2},
      {60000, 115, 1, 3}, {60001, 115, 1, 4}, {100, 110, -1, -1}, {100, 110.5, 1, 1},
  };
  for (const Case& c : cases) {
    SwellClassTable t;
    classify::CountSwell(t, c.ms, c.u);
    EXPECT_EQ(OnlyCell(t), std::make_pair(c.row, c.column)) << c.ms << " ms, " << c.u << " %";
  }
}

// A negative duration becomes 0. A billion days is 8.64e16 ms, far beyond 32 bits, and is held at
// the largest uint32_t, as is infinity. Not a number has no sensible limit and gives an empty
// result instead.
TEST(DurationMilliseconds, RoundsClampsAndSkipsNotANumber) {
  EXPECT_EQ(DurationMilliseconds(10 * kMs), 10u);
  EXPECT_EQ(DurationMilliseconds(-5 * kMs), 0u);
  EXPECT_EQ(DurationMilliseconds(1e9), std::numeric_limits<uint32_t>::max());
  EXPECT_EQ(DurationMilliseconds(std::numeric_limits<double>::infinity()), std::numeric_limits<uint32_t>::max());
  EXPECT_FALSE(DurationMilliseconds(std::numeric_limits<double>::quiet_NaN()).has_value());
}

// Gives each test its own store, chart and inputs, with the channels switched on and events
// active; a test then changes only the input it is about. The inputs refer to the store by raw
// pointer, so storage must stay in place while they are used.
class DipsSwellsFill : public ::testing::Test {
 protected:
  void SetUp() override {
    test::UseBuiltLibrary();
    storage = std::make_unique<ks::vector>();
    storage->SetOwnerDeviceType(test::kMemoryOwner);
    in.store = storage.get();
    in.vNom = kVNom;
    in.channels.fill(true);
    in.eventsActive = true;
  }
  void AddDip(uint8_t code, double ms, float percent, uint8_t phase = 0) {
    Dip d;
    d.type = code;
    // Every added record is one minute (1/1440 day) later than the one before, so the records are
    // in time order with distinct stamps.
    d.timeStamp = t += 1.0 / 1440;
    d.mask = 1;
    d.duration = ms * kMs;
    // The level is stored in volts, worked out from the fixed kVNom: 50 % becomes 115 V. Changing
    // in.vNom later therefore does not change the records.
    d.level = percent * kVNom / 100.0f;
    d.phase = phase;
    storage->AppendCopy(d);
  }
  void AddInterruption(double ms, uint8_t phase = 0) {
    Interrupcion r;
    r.timeStamp = t += 1.0 / 1440;
    r.mask = 1;
    r.duration = ms * kMs;
    r.phase = phase;
    storage->AppendCopy(r);
  }
  // Returns null when no series has the title, and fails the test when several have it, which is
  // how leftovers of an earlier fill show up. It does not suit the curve titles, which occur twice
  // each.
  ChartSeries* Named(const char* title) {
    ChartSeries* found = nullptr;
    int n = 0;
    for (int i = 0; i < chart.SeriesCount(); ++i)
      if (chart.Series(i)->Title == title) {
        found = chart.Series(i);
        ++n;
      }
    EXPECT_LE(n, 1) << title;
    return found;
  }

  double t = 46000.0;
  std::unique_ptr<ks::vector> storage;
  TChart chart;
  DipsSwellsInputs in;
};

// Plotting and counting are separate: four dips are drawn but the one at 90 % is not counted, and
// the same goes for the swell at 110 %. Interruptions form their own series, yet are counted in
// the lowest voltage row of the dip table.
TEST_F(DipsSwellsFill, PlotsCountsAndInterruptions) {
  SetupDipsSwellsChart(chart, kVNom, 50.0f);
  AddDip(code::Dip, 9, 50);
  AddDip(code::Dip, 90, 90);  // plotted, not counted
  AddDip(code::Dip, 90, 80);
  AddDip(code::Dip, 90, 4.9f);
  AddDip(code::Swell, 90, 110);  // plotted, not counted
  AddDip(code::Swell, 90, 120);
  AddInterruption(3000);
  AddInterruption(86405000);
  const DipsSwellsCounts c = FillDipsSwellsChart(chart, in);

  EXPECT_EQ(c.dips.cell[2][0], 1u);
  EXPECT_EQ(c.dips.cell[0][1], 1u);
  EXPECT_EQ(c.dips.cell[4][1], 1u);
  EXPECT_EQ(c.dips.cell[4][4], 1u);  // the 3 s interruption
  EXPECT_EQ(c.dips.cell[4][6], 1u);  // a day and 5 s
  EXPECT_EQ(c.swells.cell[0][1], 1u);
  EXPECT_EQ(c.swells.cell[1][1], 0u);

  ChartSeries* dips = Named("Dips");
  ChartSeries* swells = Named("Swells");
  ChartSeries* intr = Named("Intr");
  ASSERT_TRUE(dips && swells && intr);
  EXPECT_EQ(dips->Count(), 4);
  EXPECT_EQ(swells->Count(), 2);
  ASSERT_EQ(intr->Count(), 2);
  // The time axis is in microseconds, so 3000 ms stands at 3,000,000, and an interruption is drawn
  // at 0 %. The day-long one lies far beyond the axis maximum but is kept as a point.
  EXPECT_DOUBLE_EQ(intr->XValue(0), 3000000.0);
  EXPECT_DOUBLE_EQ(intr->YValue(0), 0.0);
  EXPECT_DOUBLE_EQ(intr->XValue(1), 86405000000.0);
  EXPECT_EQ(dips->HorizAxis, aTopAxis);
  EXPECT_EQ(dips->SeriesColor, clGreen);

  ClassGrid grid = DipsGridFrame();
  WriteDipCounts(c.dips, grid);
  // Counts sit two rows down and one column right of their table cell, after the headings:
  // cell[4][6] appears in texts[6][7].
  EXPECT_EQ(grid.texts[1][1], "t < 10");
  EXPECT_EQ(grid.texts[2][0], "90 > u >= 80");
  EXPECT_EQ(grid.texts[2][2], "1");  // 80 %, 90 ms
  EXPECT_EQ(grid.texts[6][5], "1");  // "5 > u", "1000 < t <= 5000"
  EXPECT_EQ(grid.texts[6][7], "1");
  // The label column plus seven duration columns, and 8 more for those eight columns: 678 in
  // total. The swell grid follows the same pattern with six columns, giving 486.
  EXPECT_EQ(grid.width, 120 + 40 + 85 + 85 + 90 + 95 + 100 + 55 + 8);
  ClassGrid swellsGrid = SwellsGridFrame();
  WriteSwellCounts(c.swells, swellsGrid);
  EXPECT_EQ(swellsGrid.texts[2][0], "u >= 120");
  EXPECT_EQ(swellsGrid.texts[2][2], "1");
  EXPECT_EQ(swellsGrid.width, 110 + 40 + 85 + 90 + 100 + 55 + 6);
}

TEST_F(DipsSwellsFill, TwoRefillsLeaveOneSetOfEventSeries) {
  SetupDipsSwellsChart(chart, kVNom, 50.0f);
  AddDip(code::Dip, 50, 50);
  FillDipsSwellsChart(chart, in);
  FillDipsSwellsChart(chart, in);
  // Four curves from the set-up and three event series. Without the removal of the old event
  // series the second fill would leave ten.
  EXPECT_EQ(chart.SeriesCount(), 7);
  const char* titles[] = {"ITIC", "ITIC", "CBEMA", "CBEMA", "Dips", "Swells", "Intr"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(chart.Series(i)->Title, titles[i]);
  EXPECT_EQ(Named("Dips")->Count(), 1);
}

// A dip on a hidden channel is neither drawn nor counted. Phases 9 and 200 have no channel switch,
// so they stay out even when channel 1 is shown again and its dip returns.
TEST_F(DipsSwellsFill, HiddenChannelsAndChannelsAboveSevenAreSkipped) {
  AddDip(code::Dip, 50, 50, 1);
  AddDip(code::Dip, 50, 50, 9);
  AddInterruption(50, 200);
  in.channels[1] = false;
  DipsSwellsCounts c = FillDipsSwellsChart(chart, in);
  EXPECT_EQ(Named("Dips")->Count(), 0);
  EXPECT_EQ(Named("Intr")->Count(), 0);
  EXPECT_EQ(OnlyCell(c.dips), std::make_pair(-1, -1));
  in.channels[1] = true;
  c = FillDipsSwellsChart(chart, in);
  EXPECT_EQ(Named("Dips")->Count(), 1);
}

// Dips and swells need a percentage of the nominal voltage, which a nominal of 0 or less cannot
// give. An interruption needs none: the 50 ms one is still drawn and counted in row 4, column 1.
TEST_F(DipsSwellsFill, NominalVoltageAtOrBelowZeroDrawsNoDipOrSwell) {
  AddDip(code::Dip, 50, 50);
  AddDip(code::Swell, 50, 130);
  AddInterruption(50);
  for (float vNom : {0.0f, -1.0f}) {
    in.vNom = vNom;
    const DipsSwellsCounts c = FillDipsSwellsChart(chart, in);
    EXPECT_EQ(Named("Dips")->Count(), 0);
    EXPECT_EQ(Named("Swells")->Count(), 0);
    EXPECT_EQ(Named("Intr")->Count(), 1);
    EXPECT_EQ(OnlyCell(c.dips), std::make_pair(4, 1));
    EXPECT_EQ(OnlyCell(c.swells), std::make_pair(-1, -1));
  }
}

TEST_F(DipsSwellsFill, NotANumberDurationIsSkipped) {
  AddDip(code::Dip, std::numeric_limits<double>::quiet_NaN(), 50);
  // A duration of -20 ms is clamped to 0, so the dip stays: drawn at x = 0 and counted as shorter
  // than 10 ms. Only the record whose duration is not a number drops out.
  AddDip(code::Dip, -20, 50);
  const DipsSwellsCounts c = FillDipsSwellsChart(chart, in);
  ASSERT_EQ(Named("Dips")->Count(), 1);
  EXPECT_DOUBLE_EQ(Named("Dips")->XValue(0), 0.0);
  EXPECT_EQ(OnlyCell(c.dips), std::make_pair(2, 0));
}

TEST(SetupDipsSwellsChart, CurvesAndAxes) {
  TChart chart;
  SetupDipsSwellsChart(chart, 230.0f, 60.0f);
  ASSERT_EQ(chart.SeriesCount(), 4);
  EXPECT_EQ(chart.Series(0)->Title, "ITIC");
  // The two branches of a curve share a title, so only the first is listed in the legend.
  EXPECT_TRUE(chart.Series(0)->ShowInLegend);
  EXPECT_FALSE(chart.Series(1)->ShowInLegend);
  EXPECT_EQ(chart.Series(0)->HorizAxis, aTopAxis);
  EXPECT_EQ(chart.Series(2)->Title, "CBEMA");
  EXPECT_EQ(chart.Series(2)->HorizAxis, aBottomAxis);
  EXPECT_EQ(chart.Series(0)->Count(), 9);
  EXPECT_EQ(chart.Series(1)->Count(), 8);
  EXPECT_EQ(chart.Series(2)->Count(), 10);
  EXPECT_EQ(chart.Series(3)->Count(), 6);
  // The top axis spans 0.001 to 1000 cycles in microseconds. One cycle at 60 Hz is 16666.67 µs, so
  // the ends are 16.67 and 16,666,666.67, expected here cut to whole numbers.
  EXPECT_DOUBLE_EQ(chart.TopAxis().Minimum, 16.0);
  EXPECT_DOUBLE_EQ(chart.TopAxis().Maximum, 16666666.0);
  EXPECT_TRUE(chart.TopAxis().Logarithmic);
  EXPECT_TRUE(chart.BottomAxis().Logarithmic);
  EXPECT_DOUBLE_EQ(chart.RightAxis().Maximum, 230.0 * 3.5);
  EXPECT_TRUE(chart.Legend.Visible);  // it names the two curves
  // A second set-up on the same chart must replace the curves, not add four more, and must rescale
  // the time axis to the new frequency.
  SetupDipsSwellsChart(chart, 230.0f, 50.0f);
  EXPECT_EQ(chart.SeriesCount(), 4);
  EXPECT_DOUBLE_EQ(chart.TopAxis().Minimum, 20.0);
  EXPECT_DOUBLE_EQ(chart.TopAxis().Maximum, 20000000.0);
}

// The right axis was titled "Nominal Voltage (V)" ("Nennspannung (V)") over
// 0-805 V: it gives each event's voltage in volts beside the left axis' per
// cent of the nominal voltage.
TEST(SetupDipsSwellsChart, RegressionTheRightAxisNamedTheNominalVoltageForTheEventsVoltage) {
  TChart chart;
  SetupDipsSwellsChart(chart, 230.0f, 50.0f);
  EXPECT_EQ(chart.RightAxis().Title.Caption, "Event Voltage (V)");
  EXPECT_EQ(chart.RightAxis().Title.Caption.find("Nominal"), std::string::npos);
  EXPECT_EQ(chart.LeftAxis().Title.Caption, "Percent of Nominal Voltage (%)");
  // Every percentage stands at its voltage: 50 % of 230 V at 115 V.
  EXPECT_DOUBLE_EQ(chart.RightAxis().Maximum * 50.0 / chart.LeftAxis().Maximum, 115.0);
}

// A 400 Hz store's chart piled every mark at 0.001 cycles and had no labels
// on its time axis: the top axis (microseconds, logarithmic) began at 0. It
// spans what the bottom axis spans in cycles of the nominal frequency.
TEST(SetupDipsSwellsChart, FourHundredHertzTimeAxisStartedAtZero) {
  // At 400 Hz a cycle lasts 2500 µs, so the axis runs from 2.5 to 2,500,000; this lower end must
  // keep its fraction. A nominal frequency of 0 gives the 50 Hz limits.
  struct Case {
    float fNom;
    double top0, top1;
  } cases[] = {{50.0f, 20.0, 20000000.0}, {60.0f, 16.0, 16666666.0}, {400.0f, 2.5, 2500000.0}, {0.0f, 20.0, 2e7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fNom);
    TChart chart;
    SetupDipsSwellsChart(chart, 230.0f, c.fNom);
    EXPECT_DOUBLE_EQ(chart.TopAxis().Minimum, c.top0);
    EXPECT_DOUBLE_EQ(chart.TopAxis().Maximum, c.top1);
    EXPECT_DOUBLE_EQ(chart.BottomAxis().Minimum, 0.001);
    EXPECT_DOUBLE_EQ(chart.BottomAxis().Maximum, 1000.0);
    // The ITIC curve has points inside the time axis.
    const ChartSeries& itic = *chart.Series(0);
    int inside = 0;
    // Points lying exactly on an end of the axis do not count as inside.
    for (int i = 0; i < itic.Count(); ++i) inside += itic.XValue(i) > c.top0 && itic.XValue(i) < c.top1;
    EXPECT_GE(inside, 3);
  }
}

// At widths 800 and 1024 the dip grid starts at the left edge. At 1920 it moves to 90, and the
// swell grid follows after the dip grid's 688 and a gap of 10, at 788.
TEST(PlaceDipsSwellsGrids, DesktopWidths) {
  EXPECT_EQ(PlaceDipsSwellsGrids(800, 688).dipsLeft, 0);
  EXPECT_EQ(PlaceDipsSwellsGrids(1024, 688).dipsLeft, 0);
  const GridPlacement p = PlaceDipsSwellsGrids(1920, 688);
  EXPECT_EQ(p.dipsLeft, 90);
  EXPECT_EQ(p.swellsLeft, 90 + 688 + 10);
}

}  // namespace
}  // namespace ks::charts
