// The standards report model: a fixture store built from the store's layouts
// is loaded and decoded, and the limit texts, result rows, extremes and
// time-outside-limit statistics of the decoded block are checked.
#include "lib/link/store/report_model.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstring>

#include "lib/link/results/trend_writer.h"
#include "tests/link/support/report_store_builder.h"

using namespace zelvo;
using testlink::ReportStore;
using B = StandardsReportBlock;

namespace {

// Pairs the load's return code with the block it filled. The Loaded owns the block, so a reference
// such as r in the tests is valid only while its Loaded lives and isn't reassigned.
struct Loaded {
  ResultCode rc = ZLV_NO_ERROR;
  std::unique_ptr<B> report = std::make_unique<B>();
};

// Store 1 of a fresh store tree, loaded as the EN 50160 query loads it.
Loaded Load(ReportStore& store, ProgressSink* progress = nullptr) {
  // The tree is local to the helper, so the tests read the block after the tree has gone out of
  // scope. The block must therefore carry all it needs by itself.
  testlink::StoreTree tree("report-model-store");
  store.WriteTo(tree, 1);
  Loaded l;
  l.rc = Load50160Report(tree.root(), 1, progress, l.report.get());
  return l;
}

// Loads a store whose MEAS.ADM is given.
Loaded LoadWithAdm(ReportStore& store, const std::vector<uint8_t>& adm) {
  testlink::StoreTree tree("report-model-adm");
  store.WriteTo(tree, 1);
  // Put has to follow WriteTo: the given bytes must be the last ones written under this name, or
  // the load could see the store's own MEAS.ADM.
  tree.Put(1, "MEAS.ADM", adm);
  Loaded l;
  l.rc = Load50160Report(tree.root(), 1, nullptr, l.report.get());
  return l;
}

// Cells 4..9 of a row.
std::vector<std::string> Statistics(const B& r, size_t row) {
  // Cells 4..9 form two triples, 4..6 for the first limit and 7..9 for the second. Cells 0..3 are
  // checked separately.
  std::vector<std::string> cells;
  for (size_t c = 4; c < 10; ++c) cells.push_back(r.Cell(row, c));
  return cells;
}
// Expected statistics of a row with a single share per limit: the share stands in the second and
// third cell of its triple and the first stays at zero. The voltage rows fill all three cells, so
// their cases are written out.
std::vector<std::string> Shares(const std::string& s1, const std::string& s2) {
  return {"0.0 ", s1, s1, "0.0 ", s2, s2};
}
// There is no trailing space here, unlike the "0.0 " of a computed share. The comparison thus
// tells a row whose statistic never ran from one that ran and found nothing outside the limits.
const std::vector<std::string> kUntouched(6, "0.0");

}  // namespace

TEST(ReportModel, LimitTextsOfTheFixture) {
  ReportStore store;
  Loaded l = Load(store);
  ASSERT_EQ(l.rc, ZLV_NO_ERROR);
  // Padding is part of the expected text: slots 0 and 13 both show 207, once as " 207.0 " and once
  // as " 207". With the nominal 230 V of the fixture, 207 and 253 are 10 % below and above it;
  // 49.5 and 50.5 are 1 % either side of 50 Hz.
  const std::pair<size_t, const char*> kSlots[] = {
      {0, " 207.0 "}, {1, " 253.0 "}, {2, "95.0"},  {3, ""},        {4, "   8"},   {5, "95"},    {6, ""},
      {7, "   1"},    {8, "95.0"},    {9, ""},      {10, "   1"},   {11, "99.0"},  {12, ""},     {13, " 207"},
      {14, "3"},      {15, " 253"},   {16, ""},     {17, "2"},      {18, ""},      {19, "   2"}, {20, "95.0"},
      {21, ""},       {22, "   1"},   {23, "98.0"}, {24, " 49.5 "}, {25, " 50.5"}, {26, "99.5"},
  };
  for (const auto& [slot, text] : kSlots) EXPECT_EQ(l.report->LimitText(slot), text) << "slot " << slot;
}

TEST(ReportModel, LimitTextsOfLimitsThatAreNoNumber) {
  // Each case alters one aspect of a new fixture before it is loaded. The lambdas capture nothing,
  // which is what lets them convert to the plain function pointer in change.
  struct Case {
    const char* what;
    void (*change)(ReportStore&);
    std::vector<std::pair<size_t, std::string>> slots;
    std::string rmsCell0;
  } cases[] = {
      {"L0 not a number", [](ReportStore& s) { s.Limit(0, NAN); }, {{2, "--"}}, "--"},
      {"L0 the largest f32", [](ReportStore& s) { s.Limit(0, FLT_MAX); }, {{2, "N/A "}}, "N/A "},
      {"L7, L10 and L33 not numbers",
       [](ReportStore& s) {
         s.HarmonicLimits(0, 99, NAN, 12);
         s.Limit(10, NAN);
         s.Limit(33, NAN);
       },
       {{4, " -- "}, {7, " -- "}, {19, " -- "}},
       "95.0 "},
      {"uDin not a number", [](ReportStore& s) { s.UDin(NAN); }, {{0, " -- "}, {1, " --"}, {13, " -- "}}, "95.0 "},
      {"L40 not a number", [](ReportStore& s) { s.Limit(40, NAN); }, {{24, " -- "}, {25, " --"}}, "95.0 "},
      {"fDin without a nominal frequency", [](ReportStore& s) { s.FDin(7); }, {{24, " -- "}, {25, " --"}}, "95.0 "},
      {"fDin 1: 60 Hz", [](ReportStore& s) { s.FDin(1); }, {{24, " 59.4 "}, {25, " 60.6"}}, "95.0 "},
  };
  for (const Case& c : cases) {
    ReportStore store;
    c.change(store);
    Loaded l = Load(store);
    ASSERT_EQ(l.rc, ZLV_NO_ERROR) << c.what;
    for (const auto& [slot, text] : c.slots) EXPECT_EQ(l.report->LimitText(slot), text) << c.what << ", slot " << slot;
    // Only the two L0 cases alter cell 0 of the three voltage rows; the other cases expect "95.0 "
    // and so also check that a bad limit elsewhere doesn't spread to it.
    for (size_t row = 0; row < 3; ++row) EXPECT_EQ(l.report->Cell(row, 0), c.rmsCell0) << c.what;
  }
}

// A NaN comes out as "ERROR" here, while the slots of the loaded report show dashes for it. The
// largest float and infinity share the text "N/A ". In the last case the digits after the leading
// 1 and zeros are those of the float nearest to 1e30.
TEST(ReportModel, FormatLimitValue) {
  struct Case {
    const char* format;
    float value;
    const char* text;
  } cases[] = {
      {"%3.1f", NAN, "ERROR"},
      {"%3.1f", FLT_MAX, "N/A "},
      {"%3.1f", INFINITY, "N/A "},
      {"%3.1f", 95.0f, "95.0"},
      {"%3.1f", 1e30f, "1000000015047466219"},  // cut to 19 characters
  };
  for (const Case& c : cases) EXPECT_EQ(ReportModel::FormatLimitValue(c.format, c.value), c.text) << c.value;
}

TEST(ReportModel, ResultRowsOfTheFixture) {
  ReportStore store;
  Loaded l = Load(store);
  ASSERT_EQ(l.rc, ZLV_NO_ERROR);
  const B& r = *l.report;

  // 97 rows in the table's order, three phases for the 3-phase parameters.
  std::vector<std::pair<uint32_t, uint32_t>> expected;
  auto three = [&](uint32_t code) {
    for (uint32_t p = 0; p < 3; ++p) expected.push_back({code, p});
  };
  three(78);
  // Harmonic rows are numbered 3 + 3 * h + phase. h = 0 is the THD, so harmonic 5 has h = 4 and
  // its phase 2 is row 3 + 12 + 2 = 17, the row used in the statistics test.
  for (uint32_t h = 0; h < 25; ++h) three(300 + h);
  three(80);
  three(198);
  // These single-phase codes take rows 84..90 and aren't in numeric order: 84 comes before 83, and
  // 197 sits between 85 and 86. The total is 3 + 75 + 3 + 3 + 7 + 3 + 3 = 97.
  for (uint32_t code : {81u, 82u, 84u, 83u, 85u, 197u, 86u}) expected.push_back({code, 0});
  three(94);
  three(95);
  ASSERT_EQ(expected.size(), 97u);
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(r.RowCode(i), expected[i].first) << "row " << i;
    EXPECT_EQ(r.RowPhase(i), expected[i].second) << "row " << i;
  }

  // Cell 3 is the verdict: "1" for a ratio of exactly 1.0, "0" for 1.0009765625 and "----" without
  // a valid result. The limit itself therefore still counts as met. The ratio 1 + 1/1024 is exact
  // in binary, so no rounding blurs the case.
  struct Row {
    size_t row;
    std::vector<std::string> cells;  // 0..3
  } rows[] = {
      {0, {"95.0 ", "230.25", "---.-", "1"}},    // valid 1 only, ratio 1.0
      {1, {"95.0 ", "231.00", "---.-", "0"}},    // ratio 1.0009765625
      {2, {"95.0 ", "---.-", "---.-", "----"}},  // valid word 2: not valid; neither valid
      {3, {"99.0 ", "--.-", "--.-", "----"}},    // harmonic rows: limit 6
      {78, {"95.0 ", "--.-", "---.-", "----"}},  // Plt
      {81, {"99.0 ", "--.-", "---.-", "----"}},  // Pst
      {84, {"  2", "", "", "1"}},                // dips
      {85, {" --", "", "", "----"}},             // swells
      {87, {" --", " --", " --", "----"}},       // interruptions
      {88, {"95.0 ", "--.-", "", "----"}},       // unbalance
      {89, {"98.0 ", "--.-", "", "----"}},       // zero-sequence unbalance
      {90, {"99.5 ", "--.-", "--.-", "----"}},   // frequency
      {91, {"99.0 ", "--.-", "---.-", "----"}},  // mains signalling
  };
  for (const Row& row : rows)
    for (size_t c = 0; c < 4; ++c) EXPECT_EQ(r.Cell(row.row, c), row.cells[c]) << "row " << row.row << " cell " << c;

  // Row 97 and beyond: code 0, empty report cells, "0.0" in 4..9.
  for (size_t row : {size_t{97}, size_t{500}, size_t{999}}) {
    EXPECT_EQ(r.RowCode(row), 0u);
    for (size_t c = 0; c < 4; ++c) EXPECT_EQ(r.Cell(row, c), "") << row;
    EXPECT_EQ(Statistics(r, row), kUntouched) << row;
  }
}

TEST(ReportModel, BlockFieldsAndExtremes) {
  ReportStore store;
  Loaded l = Load(store);
  ASSERT_EQ(l.rc, ZLV_NO_ERROR);
  const B& r = *l.report;
  // Compared as raw bits: 0x43660000 is the f32 pattern of 230.0.
  EXPECT_EQ(r.U32(1460), 0x43660000u);  // 230.0
  EXPECT_EQ(r.U32(1456), 0u);
  EXPECT_EQ(r.data()[1454], 1);
  EXPECT_EQ(r.Text(1464, 20), "EN50160 LV");
  EXPECT_EQ(r.U32(2564), 1u);
  EXPECT_EQ(r.U32(2568), 2u);
  EXPECT_EQ(r.U32(2572), 3u);
  EXPECT_EQ(r.U32(2576), 40u);
  EXPECT_EQ(r.F32(2596), 48.5f);
  EXPECT_EQ(r.F32(2600), 50.75f);
  EXPECT_EQ(r.F32(2604), 198.5f);  // phase 2's minimum
  EXPECT_EQ(r.F32(2608), 261.5f);  // phase 1's maximum
  // Minimum and maximum of phases 0, 1 and 2 in turn, as six consecutive floats. The overall
  // extremes above must agree with them: 198.5 is the smallest minimum and 261.5 the largest
  // maximum.
  const float perPhase[] = {199.0f, 260.0f, 205.0f, 261.5f, 198.5f, 255.0f};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(r.F32(2612 + 4 * i), perPhase[i]) << i;

  // The start time in calendar parts: 530000000 s and 250 ms after 2010-01-01.
  using namespace std::chrono;
  // The integer division gives 6134 whole days and drops the remaining 22400 s, which the
  // time-of-day bytes below account for.
  const sys_days day = sys_days(year{2010} / 1 / 1) + days(530000000 / 86400);
  const year_month_day ymd(day);
  const uint8_t* t = r.data() + 1440;
  // Milliseconds and year are 16-bit values with the low byte first; the other parts checked take
  // one byte each.
  EXPECT_EQ(t[0] | (t[1] << 8), 250);
  EXPECT_EQ(t[2], 20);  // 22400 s into the day: 06:13:20
  EXPECT_EQ(t[3], 13);
  EXPECT_EQ(t[4], 6);
  EXPECT_EQ(t[5], static_cast<unsigned>(ymd.day()));
  EXPECT_EQ(t[6], static_cast<unsigned>(ymd.month()));
  EXPECT_EQ(t[8] | (t[9] << 8), static_cast<int>(ymd.year()));
}

TEST(ReportModel, TimeOutsideLimitsOfTheFixture) {
  ReportStore store;
  Loaded l = Load(store);
  ASSERT_EQ(l.rc, ZLV_NO_ERROR);
  const B& r = *l.report;
  // Shares are counts over the number of values, rounded to one decimal: 10 of 1008 gives 1.0,
  // 7560 of 60480 gives 12.5. Values equal to a limit are not counted. For the voltage, 101, 50
  // and their sum 151 of 1008 give 10.0, 5.0 and 15.0.
  struct Case {
    const char* what;
    size_t row;
    std::vector<std::string> cells;
  } cases[] = {
      // 504 of 1008 above 8 (100 more at 8), 10 above 12.
      {"THD phase 0", 3, Shares("50.0 ", "1.0 ")},
      {"THD phase 1", 4, Shares("0.0 ", "0.0 ")},
      {"harmonic 5 phase 2", 17, Shares("25.0 ", "0.0 ")},
      // 7560 of 60480 below 49.5 (3024 at 49.5), 1512 below 49.0 (6048 at it).
      {"frequency", 90, Shares("12.5 ", "2.5 ")},
      {"unbalance", 88, Shares("50.0 ", "9.9 ")},
      {"zero-sequence unbalance", 89, Shares("0.0 ", "0.0 ")},
      // 101 below 207 V, 50 above 253 V, as shares of the 1008 values.
      {"voltage phase 0", 0, {"0.0 ", "0.0 ", "0.0 ", "10.0 ", "5.0 ", "15.0 "}},
      {"voltage phase 1", 1, {"0.0 ", "0.0 ", "0.0 ", "0.0 ", "0.0 ", "0.0 "}},
  };
  for (const Case& c : cases) EXPECT_EQ(Statistics(r, c.row), c.cells) << c.what;
  // Rows without a statistic keep "0.0".
  for (size_t row : {78, 81, 84, 85, 86, 87, 91, 94}) EXPECT_EQ(Statistics(r, row), kUntouched) << "row " << row;
}

TEST(ReportModel, TimeOutsideLimitsAtTheEdges) {
  // In the count 0 case the expected text is the largest f32 printed in full and cut to 19
  // characters, which stands in place of a share. A frequency without a nominal value has no
  // limits to compare with, so its row stays untouched.
  struct Case {
    const char* what;
    void (*change)(ReportStore&);
    size_t row;
    std::vector<std::string> cells;
  } cases[] = {
      {"unbalance count 0", [](ReportStore& s) { s.blocks.SetValidCount(4, 0); }, 88,
       Shares("3402823466385288598", "3402823466385288598")},
      {"harmonics count 504, the excess only past it",
       [](ReportStore& s) {
         // The first 504 values are 2.0, below both limits, and the later ones 20.0, above both. A
         // walk past the valid count would give a share other than zero.
         s.blocks.SetValidCount(1, 504);
         for (uint32_t i = 0; i < 1008; ++i) s.Harm(0, 0, i, i < 504 ? 2.0f : 20.0f);
       },
       3, Shares("0.0 ", "0.0 ")},
      {"fDin without a nominal frequency", [](ReportStore& s) { s.FDin(7); }, 90, kUntouched},
      {"a frequency equal to the lower limit",
       [](ReportStore& s) {
         for (uint32_t i = 0; i < 60480; ++i) s.Hz(i, 49.5f);
       },
       90, Shares("0.0 ", "0.0 ")},
      {"a voltage count above the series length",
       [](ReportStore& s) { s.blocks.SetValidCount(0, 5000); },
       0,
       {"0.0 ", "0.0 ", "0.0 ", "2.0 ", "1.0 ", "3.0 "}},
  };
  // The voltage case with count 5000 shows that the count remains the divisor although the series
  // holds 1008 values: 101, 50 and 151 of 5000 give 2.0, 1.0 and 3.0.
  for (const Case& c : cases) {
    ReportStore store;
    c.change(store);
    Loaded l = Load(store);
    ASSERT_EQ(l.rc, ZLV_NO_ERROR) << c.what;
    EXPECT_EQ(Statistics(*l.report, c.row), c.cells) << c.what;
  }
}

// The voltage rows counted a value below the band as -1 and gave counts x 100
// instead of shares.
TEST(ReportModel, VoltageRowsGiveSharesNotNegativeCounts) {
  ReportStore store;
  // 252 of 1008 values lie below 207 V and 756 above 253 V, hence 25.0, 75.0 and together 100.0.
  for (uint32_t i = 0; i < 1008; ++i) store.Volt(1, i, i < 252 ? 100.0f : 300.0f);
  Loaded l = Load(store);
  ASSERT_EQ(l.rc, ZLV_NO_ERROR);
  EXPECT_EQ(Statistics(*l.report, 1), (std::vector<std::string>{"0.0 ", "0.0 ", "0.0 ", "25.0 ", "75.0 ", "100.0 "}));
}

// A harmonics block counting fewer values than the voltage block walked the
// voltage block's count and gave shares above 100 %.
TEST(ReportModel, HarmonicSharesNeverAbove100WhenTheVoltageBlockCountsMore) {
  ReportStore store;
  store.blocks.SetValidCount(1, 504);
  // All 1008 values exceed both limits but only 504 are valid: 504 of 504 is 100 %, whereas
  // walking all 1008 would give 200 %.
  for (uint32_t i = 0; i < 1008; ++i) store.Harm(0, 1, i, 20.0f);
  Loaded l = Load(store);
  ASSERT_EQ(l.rc, ZLV_NO_ERROR);
  EXPECT_EQ(Statistics(*l.report, 4), Shares("100.0 ", "100.0 "));
}

TEST(ReportModel, RevisionsAndProgress) {
  ReportStore store;
  ProgressCounters progress;
  Loaded l = Load(store, &progress);
  ASSERT_EQ(l.rc, ZLV_NO_ERROR);
  // Both counters must end equal: a finished load has received as much as it announced.
  EXPECT_EQ(progress.expected.load(), 39168u);
  EXPECT_EQ(progress.received.load(), 39168u);

  // Revisions 1 and 2 have no standards reports; an unknown one is refused.
  for (uint32_t rev : {1u, 2u}) {
    testlink::FixedAdm fixed(rev);
    EXPECT_EQ(LoadWithAdm(store, fixed.bytes).rc, ZLV_NOT_SUPPORTED) << rev;
  }
  // The three refusals keep separate codes: a known revision without reports, an unknown revision,
  // and an empty MEAS.ADM.
  EXPECT_EQ(LoadWithAdm(store, store.MeasAdm(17)).rc, ZLV_INCOMPATIBLE_DLL_FORMAT);
  EXPECT_EQ(LoadWithAdm(store, {}).rc, ZLV_SD_CARD_ERROR);

  // Revisions 11..14 carry no result block: every row shows its dashes.
  testlink::ChunkedAdm older(12);
  older.Add(2, 64);
  older.Add(8, 28 + 23204);
  older.Add(19, 28 + 2292);
  l = LoadWithAdm(store, older.Build());
  ASSERT_EQ(l.rc, ZLV_NO_ERROR);
  EXPECT_EQ(l.report->Cell(0, 1), "---.-");
  EXPECT_EQ(l.report->Cell(0, 3), "----");
  // In the dips row cell 0 comes from the result block, not from a limit: the fixture shows "  2"
  // there, and without the block it turns to dashes.
  EXPECT_EQ(l.report->Cell(84, 0), " --");
  EXPECT_EQ(l.report->Cell(84, 3), "----");
  EXPECT_EQ(l.report->Cell(90, 1), "--.-");
  EXPECT_EQ(l.report->Cell(90, 3), "----");
  // The limit column doesn't depend on the result block, so it keeps its text while the result
  // cells beside it show dashes.
  EXPECT_EQ(l.report->Cell(0, 0), "95.0 ");
}

TEST(ReportModel, DecodingNeedsEveryPart) {
  B report;
  DecodedSetup setup;
  LimitsBlock limits;
  ReportInputs inputs;
  EXPECT_FALSE(DecodeStandardsReport(StandardsReportSource{}, &report));
  // One absent part is enough for a refusal, even with the other two present; a null target is
  // refused as well.
  EXPECT_FALSE(DecodeStandardsReport(StandardsReportSource{&setup, &limits, nullptr}, &report));
  EXPECT_FALSE(DecodeStandardsReport(StandardsReportSource{&setup, &limits, &inputs}, nullptr));
  // Default-constructed parts are accepted, since only the pointers are required. With a count of
  // zero the unbalance share becomes the cut text of the largest f32, as in the edge case above.
  EXPECT_TRUE(DecodeStandardsReport(StandardsReportSource{&setup, &limits, &inputs}, &report));
  // An all-zero source: the unbalance block counts nothing.
  EXPECT_EQ(report.Cell(88, 5), "3402823466385288598");
}
