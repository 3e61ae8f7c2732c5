// The numbers and dates for a person that other programs' texts and the
// user's short date give: an instrument's number in the user's decimal
// separator, a document's date with its whole year.
#include "app/platform/shown_text.h"

#include <gtest/gtest.h>

namespace ks::shown {
namespace {

Locale Comma() {
  Locale l;
  l.DecimalSeparator = ',';
  l.ThousandSeparator = '.';
  return l;
}

TEST(LocalizeNumberText, ThePointOfOneNumberBecomesTheUsersSeparator) {
  struct Case {
    const char* text;
    const char* comma;
  };
  const Case cases[] = {
      {" 207.0 ", " 207,0 "},  // an instrument's limit text, blanks kept
      {"229.89", "229,89"},    //
      {"0.5%", "0,5%"},        // a unit after it
      {"-0.25", "-0,25"},      //
      {"1.23457e+06", "1,23457e+06"},
      {"95", "95"},        // nothing to change
      {"5.2.0", "5.2.0"},  // a version is no number
      {"2025.11.04", "2025.11.04"},
      {"1.5 / 2.5", "1.5 / 2.5"},  // two numbers: not one the user reads as one
      {"V05.20", "V05.20"},        // a word before it
      {".5", ".5"},
      {"12.", "12."},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocalizeNumberText(c.text, Comma()), c.comma) << c.text;
    EXPECT_EQ(LocalizeNumberText(c.text, Locale{}), c.text) << c.text;
  }
}

TEST(FullYearDateFormat, TheShortDateKeepsItsOrderAndSeparatorsWithFourYearDigits) {
  struct Case {
    const char* shortDate;
    const char* full;
  };
  const Case cases[] = {{"dd/mm/yy", "dd/mm/yyyy"},
                        {"dd/mm/yyyy", "dd/mm/yyyy"},
                        {"m/d/yy", "m/d/yyyy"},
                        {"yy/mm/dd", "yyyy/mm/dd"},
                        {"dd/mm/yy \"year\"", "dd/mm/yyyy \"year\""}};
  for (const Case& c : cases) {
    Locale l;
    l.ShortDateFormat = c.shortDate;
    EXPECT_EQ(FullYearDateFormat(l), c.full) << c.shortDate;
  }
  Locale de = Comma();
  de.ShortDateFormat = "dd/mm/yy";
  de.DateSeparator = '.';
  EXPECT_EQ(FormatDateTimePicture(FullYearDateFormat(de), EncodeDateTime(2026, 3, 1), de), "01.03.2026");
}

// The time axis of a week read "1.3 2.3 3.3" under German, which a German
// reader takes for decimal numbers: a date without its year ends in a point
// there ("2.3."), and only there.
TEST(FormatDateTimePicture, RegressionGermanDatesWithoutTheirYearReadAsNumbers) {
  Locale de = Comma();
  de.DateSeparator = '.';
  Locale slash;
  const double at = EncodeDateTime(2026, 3, 2, 6, 5);
  struct Case {
    const char* format;
    const char* german;
    const char* neutral;
  };
  const Case cases[] = {
      {"d/m", "2.3.", "2/3"},                      // the week's axis
      {"d/m h'h'", "2.3. 6h", "2/3 6h"},           // two days
      {"d/m hh:mm", "2.3. 06:05", "2/3 06:05"},    // minutes after the hour
      {"dd/mm", "02.03.", "02/03"},                // the download's preview
      {"dd/mm/yyyy", "02.03.2026", "02/03/2026"},  // with its year: no point after it
      {"dd/mm/yyy hh:nn:ss", "02.03.2026 06:05:00", "02/03/2026 06:05:00"},
      {"hh:mm", "06:05", "06:05"},  // no date
      {"m/d", "3.2.", "3/2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDateTimePicture(c.format, at, de), c.german) << c.format;
    EXPECT_EQ(FormatDateTimePicture(c.format, at, slash), c.neutral) << c.format;
  }
}

}  // namespace
}  // namespace ks::shown
