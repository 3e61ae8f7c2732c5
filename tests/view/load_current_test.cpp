#include <gtest/gtest.h>

#include <string>

#include "app/charts/kit/label_format.h"

namespace ks::charts {
namespace {

// The Statistics page used to offer TDD for the text "0", which the
// spreadsheet reads as no load current.
TEST(LoadCurrentEntered, ZeroTextIsNoLoadCurrentOnEveryPage) {
  EXPECT_FALSE(LoadCurrentEntered(""));
  EXPECT_FALSE(LoadCurrentEntered("0"));
  EXPECT_TRUE(LoadCurrentEntered("12"));
  EXPECT_TRUE(LoadCurrentEntered("0.5"));
  EXPECT_FALSE(LoadCurrentEntered(" 0"));
}

// "A load current is entered" had three rules: the screen took only an empty
// text or "0" as none, the export any number above 0 with either separator,
// the printed spreadsheet a number above 0 in the user's locale ("0.0" showed
// TDD on screen and nowhere else). One rule: a number above 0 as the user's
// locale writes it.
TEST(LoadCurrentEntered, ThreeRulesWereOneNumberAboveZeroInTheUsersLocale) {
  struct Case {
    const char* text;
    bool german;  // decimal comma, grouping point
    bool entered;
  };
  const Case cases[] = {
      {"", false, false},     {"0", false, false},    {"0.0", false, false},    {"0,0", true, false},
      {"abc", false, false},  {"5", false, true},     {"5", true, true},        {"5,5", true, true},
      {"5.5", false, true},   {"5.5", true, false},   {"5,5", false, false},    {" 7 ", false, true},
      {"-3", false, false},   {"+2", false, true},    {"1.000,5", true, false}, {"1e3", false, false},
      {"0.001", false, true}, {"0,000", true, false}, {".", false, false},      {"5 A", false, false},
  };
  const LabelLocale saved = CurrentLabelLocale();
  LabelLocale german;
  german.DecimalSeparator = ',';
  german.ThousandSeparator = '.';
  for (const Case& c : cases) {
    InstallLabelLocale(c.german ? german : LabelLocale{});
    EXPECT_EQ(LoadCurrentEntered(c.text), c.entered) << '"' << c.text << '"' << (c.german ? " de" : " en");
  }
  InstallLabelLocale(german);
  EXPECT_EQ(ParseLocaleNumber("5,5"), 5.5);
  EXPECT_EQ(ParseLocaleNumber("-0,25"), -0.25);
  EXPECT_EQ(ParseLocaleNumber("12"), 12.0);
  InstallLabelLocale(saved);
}

}  // namespace
}  // namespace ks::charts
