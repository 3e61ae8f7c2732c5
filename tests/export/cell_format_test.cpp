// Cell texts: numbers in the job's locale (and the fast path against the
// label formatting it stands in for), time texts, durations, status cells,
// line ends.
#include "app/export/cell_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "tests/support/german_locale.h"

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

// A line's last tab becomes its end; an empty last cell stays a field.
TEST(CellFormat, EndLineTurnsTheLastTabIntoTheLineEnd) {
  const struct {
    std::string before;
    size_t lineStart;
    const char* after;
  } cases[] = {
      {"a\tb\t", 0, "a\tb\r\n"},
      {"a\t\t", 0, "a\t\r\n"},  // b empty: still two fields
      {"a", 0, "a\r\n"},
      {"", 0, "\r\n"},
      {"x\t\r\ny\t", 4, "x\t\r\ny\r\n"},  // only the line from its start
      {"x\t", 2, "x\t\r\n"},              // an empty line after a line's text
  };
  for (const auto& c : cases) {
    std::string s = c.before;
    EndLine(s, c.lineStart);
    EXPECT_EQ(s, c.after) << c.before;
  }
}

TEST(CellFormat, StatusCells) {
  EXPECT_EQ(FormatStatusCell("V (U,OL)"), "(U OL)\t");
  EXPECT_EQ(FormatStatusCell(" W (U)"), "(U)\t");
  EXPECT_EQ(FormatStatusCell("V"), "\t");
  EXPECT_EQ(FormatStatusCell(""), "\t");
}

// The date a reader cannot take for another day, whatever the user's short
// date; the milliseconds after the decimal separator of the user's locale.
TEST(CellFormat, TimeTextIsIsoDateTabLongTimeAndMilliseconds) {
  const double t = charts::EncodeDateTime(2024, 1, 2, 10, 20, 30, 456);
  charts::LabelLocale us = Point();
  us.ShortDateFormat = "m/d/yyyy";
  const struct {
    const char* name;
    charts::LabelLocale locale;
    const char* text;
  } cases[] = {
      {"neutral", Point(), "2024-01-02\t10:20:30.456"},
      {"German, dd.mm.yy", ks::test::GermanLabelLocale(), "2024-01-02\t10:20:30,456"},
      {"month first", us, "2024-01-02\t10:20:30.456"},
  };
  for (const auto& c : cases) EXPECT_EQ(TimeText(t, c.locale), c.text) << c.name;
}

TEST(CellFormat, TimeTextFastPathEqualsThePictureFormatting) {
  charts::LabelLocale other = Point();
  other.TimeSeparator = '.';
  other.DecimalSeparator = ',';
  charts::LabelLocale twelve = Point();
  twelve.LongTimeFormat = "h:nn:ss";
  const double times[] = {
      charts::EncodeDateTime(2024, 1, 2, 0, 0, 0, 0), charts::EncodeDateTime(2024, 1, 2, 23, 59, 59, 999),
      charts::EncodeDateTime(2024, 1, 3, 7, 5, 9, 7), charts::EncodeDateTime(2010, 12, 31, 12, 0, 0, 500) + 1e-9,
      charts::EncodeDateTime(2031, 6, 15, 1, 2, 3, 45)};
  for (const charts::LabelLocale& loc : {Point(), other, twelve})
    for (double t : times)
      EXPECT_EQ(TimeText(t, loc), charts::FormatDateTimePicture("yyyy\"-\"mm\"-\"dd", t, loc) + "\t" +
                                      shown::FormatTimeWithMilliseconds(t, loc))
          << t;
}

// A walk's rows one after another: each time text the bytes of
// AppendTimeText, whatever the row before was (the same day, the next one, a
// time that rounds up to midnight, an earlier day, one beyond the fast path).
TEST(CellFormat, RowTimeTextsAreTheTimeTextsOfTheirRows) {
  charts::LabelLocale twelve = Point();
  twelve.LongTimeFormat = "h:nn:ss";
  const double day = charts::EncodeDateTime(2024, 2, 28, 0, 0, 0, 0);
  const double ms = 1.0 / 86400000.0;
  const double times[] = {
      day + 10 * 3600000 * ms,                   // 10:00:00.000
      day + (10 * 3600000 + 1) * ms,             // a millisecond on, the same day
      day + (86400000 - 1) * ms,                 // 23:59:59.999
      day + (86400000 - 0.4) * ms,               // rounds to the next midnight
      day + 86400000 * ms + 12345 * ms,          // the leap day
      day + 2 * 86400000 * ms,                   // the first of March
      day - 400.0 * 86400000 * ms + 7 * ms,      // an earlier year
      0.0,                                       // the epoch
      -0.25,                                     // before it
      std::numeric_limits<double>::quiet_NaN(),  // no time
      charts::EncodeDateTime(9999, 12, 31, 23, 59, 59, 999),
      charts::EncodeDateTime(9999, 12, 31, 23, 59, 59, 999) + 1.0,  // beyond the fast path
      day + 3 * 86400000 * ms + 5 * ms,                             // back on an ordinary day
  };
  for (const charts::LabelLocale& loc : {Point(), ks::test::GermanLabelLocale(), twelve}) {
    RowTimeText rows(loc);
    for (double t : times) {
      std::string got = "x";
      rows.Append(got, t);
      std::string want = "x";
      AppendTimeText(want, t, loc);
      EXPECT_EQ(got, want) << t << " with the long time " << loc.LongTimeFormat;
    }
  }
}

}  // namespace
}  // namespace ks::exporting
