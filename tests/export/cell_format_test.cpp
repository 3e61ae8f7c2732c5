// Cell texts: numbers in the job's locale (and the fast path against the
// label formatting it stands in for), durations, status cells.
#include "app/export/cell_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace ks::exporting {
namespace {

charts::LabelLocale Point() { return charts::LabelLocale{}; }
charts::LabelLocale Comma() {
  charts::LabelLocale l;
  l.DecimalSeparator = ',';
  l.ThousandSeparator = '.';
  return l;
}

TEST(CellFormat, NumberCellsByTheHashPicture) {
  struct Case {
    double value;
    const char* point;
    const char* flicker;
  };
  const Case cases[] = {
      {0.0, ".000\t", "0.000\t"},
      {0.5, ".500\t", "0.500\t"},
      {1.5, "1.500\t", "1.500\t"},
      {-0.25, "-.250\t", "-0.250\t"},
      {1234.5678, "1234.568\t", "1234.568\t"},
      {0.0625, ".063\t", "0.063\t"},
      {-0.0004, ".000\t", "0.000\t"},
      {-0.0, ".000\t", "0.000\t"},
      {1234567.0, "1234567.000\t", "1234567.000\t"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberCell(c.value, Point()), c.point) << c.value;
    EXPECT_EQ(FlickerCell(c.value, Point()), c.flicker) << c.value;
  }
  EXPECT_EQ(NumberCell(0.5, Comma()), ",500\t");
  EXPECT_EQ(NumberCell(1234.5678, Comma()), "1234,568\t");
}

TEST(CellFormat, NotFiniteValuesBySignBitKeepTheirTab) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(NumberCell(inf, Point()), "INF\t");
  EXPECT_EQ(NumberCell(-inf, Point()), "-INF\t");
  EXPECT_EQ(NumberCell(nan, Point()), "NAN\t");
  EXPECT_EQ(NumberCell(std::copysign(nan, -1.0), Point()), "-NAN\t");
  EXPECT_EQ(FlickerCell(std::copysign(nan, -1.0), Point()), "-NAN\t");
}

// The fast path gives what the label formatting gives on every finite value.
TEST(CellFormat, FastPathEqualsTheLabelFormatting) {
  std::vector<double> values = {0,         0.0005, -0.0005,  0.0015, 0.0025,  2.0005,     999.9995,
                                -999.9995, 1e-9,   123.4565, 1e11,   -1e11,   1e12 + 0.5, 0.1,
                                0.7,       1.0005, 65.4325,  -3.0,   4.49999, 99999.9999};
  std::mt19937_64 rng(49);
  std::uniform_real_distribution<double> small(-10, 10), big(-1e9, 1e9);
  for (int i = 0; i < 2000; ++i) values.push_back(i % 2 ? small(rng) : big(rng));
  for (int i = 0; i < 200; ++i) values.push_back(std::round(small(rng) * 2000) / 2000);  // halves of thousandths
  for (const charts::LabelLocale& loc : {Point(), Comma()}) {
    for (double v : values) {
      ASSERT_EQ(NumberCell(v, loc), KitNumber(false, v, loc) + "\t") << v;
      ASSERT_EQ(FlickerCell(v, loc), KitNumber(true, v, loc) + "\t") << v;
    }
  }
}

TEST(CellFormat, Durations) {
  const double ms = 1.0 / 86400000.0;
  struct Case {
    double duration;
    bool days;
    const char* cell;
  };
  const Case cases[] = {
      {(3600 + 120 + 3) * 1000 * ms, false, "1h.2m.3s.\t"},
      {40 * ms, false, "0m.0s.40ms.\t"},
      {40 * ms, true, "0m.0s.40ms.\t"},
      {25 * 3600000 * ms, false, "25h.0m.0s.\t"},
      {(86400 + 2 * 3600 + 3 * 60) * 1000 * ms, true, "1d.2h.3m.0s.\t"},
      {0.0, false, "0m.0s.0ms.\t"},
  };
  for (const Case& c : cases) EXPECT_EQ(DurationCell(c.duration, c.days), c.cell) << c.cell;
}

TEST(CellFormat, StatusCells) {
  EXPECT_EQ(FormatStatusCell("V (U,OL)"), "(U OL)\t");
  EXPECT_EQ(FormatStatusCell(" W (U)"), "(U)\t");
  EXPECT_EQ(FormatStatusCell("V"), "\t");
  EXPECT_EQ(FormatStatusCell(""), "\t");
}

TEST(CellFormat, TimeTextIsShortDateTabLongTimeAndMilliseconds) {
  const double t = charts::EncodeDateTime(2024, 1, 2, 10, 20, 30, 456);
  EXPECT_EQ(TimeText(t, Point()), "02/01/2024\t10:20:30.456");
}

TEST(CellFormat, TimeTextFastPathEqualsThePictureFormatting) {
  charts::LabelLocale other = Point();
  other.TimeSeparator = '.';
  other.ShortDateFormat = "yyyy-mm-dd";
  charts::LabelLocale twelve = Point();
  twelve.LongTimeFormat = "h:nn:ss";
  const double times[] = {
      charts::EncodeDateTime(2024, 1, 2, 0, 0, 0, 0), charts::EncodeDateTime(2024, 1, 2, 23, 59, 59, 999),
      charts::EncodeDateTime(2024, 1, 3, 7, 5, 9, 7), charts::EncodeDateTime(2010, 12, 31, 12, 0, 0, 500) + 1e-9,
      charts::EncodeDateTime(2031, 6, 15, 1, 2, 3, 45)};
  for (const charts::LabelLocale& loc : {Point(), other, twelve})
    for (double t : times) EXPECT_EQ(TimeText(t, loc), charts::FormatDateTimePicture("ddddd\ttt.zzz", t, loc)) << t;
}

}  // namespace
}  // namespace ks::exporting
