// The chart kit's labels in the user's locale: the digits never come from the
// C runtime's locale, and the user's Qt locale becomes the kit's separators
// and date and time formats.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLocale>
#include <string>

#include "app/charts/kit/chart_painter.h"
#include "app/charts/kit/label_format.h"
#include "app/platform/cp1252.h"
#include "tests/support/german_locale.h"

namespace ks::charts {
namespace {

QGuiApplication& App() {
  static int argc = 1;
  static char name[] = "label_locale_tests";
  static char* argv[] = {name, nullptr};
  static auto* app = new QGuiApplication(argc, argv);
  return *app;
}

// Under a German C runtime "%.*f" wrote "268,000" and the picture code looked
// for a point: "0.###" of 268 gave "268,000", of 0.95 ",950".
TEST(LabelLocale, PictureDigitsCameFromTheCRuntimesLocale) {
  test::GermanLocale german;
  KS_REQUIRE_GERMAN_LOCALE(german);
  struct Case {
    const char* picture;
    double value;
    const char* neutral;
    const char* comma;
  } cases[] = {
      {"0.###", 268.0, "268", "268"},
      {"0.###", 0.95, "0.95", "0,95"},
      {"0.###", 0.0004, "0", "0"},
      {"0.###", 229.8766, "229.877", "229,877"},
      {"#0.#", 0.75, "0.8", "0,8"},
      {"0.##0", 0.5, "0.500", "0,500"},
      {"#.##0", 0.5, ".500", ",500"},
      {"0.###", 182.5, "182.5", "182,5"},
      {"0.00", 0.86, "0.86", "0,86"},
      {"0.0000", 0.0, "0.0000", "0,0000"},
      {"#,##0.0", 1234567.25, "1,234,567.3", "1.234.567,3"},
  };
  const LabelLocale comma = CurrentLabelLocale();
  for (const Case& c : cases) {
    EXPECT_EQ(FormatFloatPicture(c.picture, c.value, LabelLocale{}), c.neutral) << c.picture << " " << c.value;
    EXPECT_EQ(FormatFloatPicture(c.picture, c.value, comma), c.comma) << c.picture << " " << c.value;
  }
  EXPECT_EQ(FormatFloatGeneral(230.45678, 6, 2), "230,457");
  EXPECT_EQ(FormatFloatGeneral(1234567, 6, 2), "1,23457E06");
  EXPECT_EQ(FormatFloatGeneral(0.00000123, 6, 2), "1,23E-06");
  EXPECT_EQ(FloatToStrText(0.1), "0,1");
}

// Qt's patterns in the kit's letters: the separators between the fields are
// the locale's, am/pm is the kit's, the zone is dropped, the C locale keeps
// the neutral formats (it gave titles such as "1 03 2026"), and nothing
// beyond Latin-1 is kept.
TEST(LabelLocale, QtPatternsWereReadWithoutTheirSeparators) {
  struct Case {
    UserLocaleTexts texts;
    char decimal, group, dateSeparator, timeSeparator;
    const char* shortDate;
    const char* longTime;
  } cases[] = {
      {{false, ",", ".", "dd.MM.yy", "HH:mm:ss t"}, ',', '.', '.', ':', "dd/mm/yy", "hh:nn:ss"},
      {{false, ".", ",", "M/d/yy", "h:mm:ss AP t"}, '.', ',', '/', ':', "m/d/yy", "h:nn:ss AM/PM"},
      {{false, ",", "\u00a0", "d.M.yyyy", "H.mm.ss"}, ',', ' ', '.', '.', "d/m/yyyy", "h:nn:ss"},
      {{false, ".", ",", "yyyy-MM-dd", "HH:mm:ss"}, '.', ',', '-', ':', "yyyy/mm/dd", "hh:nn:ss"},
      {{false, ",", "\u202f", "dd/MM/yyyy", "HH:mm:ss t"}, ',', ' ', '/', ':', "dd/mm/yyyy", "hh:nn:ss"},
      {{false, ".", "\u2019", "dd.MM.yy", "HH:mm:ss"}, '.', ' ', '.', ':', "dd/mm/yy", "hh:nn:ss"},
      {{false, ",", " ", "d\u200f/M\u200f/yyyy", "h:mm:ss ap"}, ',', ' ', '/', ':', "d/m/yyyy", "h:nn:ss am/pm"},
      {{false, ".", ",", "yy. M. d.", "H:mm:ss"}, '.', ',', '.', ':', "yy/ m/ d/", "h:nn:ss"},
      {{false, ",", ".", "d 'de' MMM yyyy", "HH'h'mm"}, ',', '.', ' ', ':', "d \"d\"\"e\" mm yyyy", "hh\"h\"nn"},
      {{true, ".", ",", "d MMM yyyy", "HH:mm:ss"}, '.', ',', '/', ':', "dd/mm/yyyy", "hh:nn:ss"},
  };
  for (const Case& c : cases) {
    const LabelLocale l = LabelLocaleOf(c.texts);
    SCOPED_TRACE(c.texts.shortDate + " " + c.texts.longTime);
    EXPECT_EQ(l.DecimalSeparator, c.decimal);
    EXPECT_EQ(l.ThousandSeparator, c.group);
    EXPECT_EQ(l.DateSeparator, c.dateSeparator);
    EXPECT_EQ(l.TimeSeparator, c.timeSeparator);
    EXPECT_EQ(l.ShortDateFormat, c.shortDate);
    EXPECT_EQ(l.LongTimeFormat, c.longTime);
  }
}

TEST(LabelLocale, DateTimesOfConvertedPatterns) {
  const double t = EncodeDateTime(2026, 3, 1, 14, 5, 9);
  struct Case {
    UserLocaleTexts texts;
    const char* format;
    const char* text;
  } cases[] = {
      {{false, ",", ".", "dd.MM.yy", "HH:mm:ss t"}, " c ", " 01.03.26 14:05:09 "},
      {{false, ",", ".", "dd.MM.yy", "HH:mm:ss t"}, "d/m hh:nn", "1.3. 14:05"},  // no year: a closing point
      {{false, ".", ",", "M/d/yy", "h:mm:ss AP t"}, "ddddd tt", "3/1/26 2:05:09 PM"},
      {{false, ".", ",", "M/d/yy", "h:mm:ss ap"}, "tt", "2:05:09 pm"},
      {{false, ",", "\u00a0", "d.M.yyyy", "H.mm.ss"}, "ddddd tt", "1.3.2026 14.05.09"},
      {{false, ".", ",", "d 'de' MMM yyyy", "HH:mm"}, "ddddd", "1 de 03 2026"},
      {{true, ".", ",", "d MMM yyyy", "HH:mm:ss"}, " c ", " 01/03/2026 14:05:09 "},
  };
  for (const Case& c : cases) {
    const LabelLocale l = LabelLocaleOf(c.texts);
    const std::string text = FormatDateTimePicture(c.format, t, l);
    EXPECT_EQ(text, c.text) << c.texts.shortDate << " " << c.format;
    EXPECT_EQ(text::Utf8ToCp1252(text).find('?'), std::string::npos) << text;
  }
  EXPECT_EQ(FormatDateTimePicture("hh:nn am/pm", EncodeDateTime(2026, 3, 1, 0, 30)), "12:30 am");
  EXPECT_EQ(FormatDateTimePicture("h AM/PM", EncodeDateTime(2026, 3, 1, 12, 0)), "12 PM");
}

// The program never installed the user's locale: labels kept '.', dates
// "dd/mm/yyyy" and a German "7,5" load current was refused.
TEST(LabelLocale, TheUsersQtLocaleWasNeverInstalled) {
  App();
  const LabelLocale saved = CurrentLabelLocale();
  const QLocale savedQt;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  InstallQtChartEnvironment();
  EXPECT_EQ(FormatFloatPicture("0.###", 0.95), "0,95");
  EXPECT_EQ(FormatDateTimeText(EncodeDateTime(2026, 3, 1, 14, 5, 9)), "01.03.26 14:05:09");
  EXPECT_EQ(FormatDateTimePicture("d/m", EncodeDateTime(2026, 3, 2)), "2.3.");  // German: no year, a closing point
  EXPECT_TRUE(LoadCurrentEntered("7,5"));
  EXPECT_FALSE(LoadCurrentEntered("7.5"));
  QLocale::setDefault(QLocale::c());
  InstallQtChartEnvironment();
  EXPECT_EQ(FormatFloatPicture("0.###", 0.95), "0.95");
  EXPECT_EQ(FormatDateTimeText(EncodeDateTime(2026, 3, 1, 14, 5, 9)), "01/03/2026 14:05:09");
  EXPECT_TRUE(LoadCurrentEntered("7.5"));
  QLocale::setDefault(savedQt);
  InstallLabelLocale(saved);
}

}  // namespace
}  // namespace ks::charts
