// The RTF machinery of the compliance reports: escaping, merging, the value
// texts, the choice of a template and the writing of a report.
#include "app/reports/standards/rtf_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/charts/kit/label_format.h"
#include "app/platform/replacement_file.h"
#include "tests/support/german_locale.h"
#include "tests/support/killed_writer.h"

namespace ks::reports {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void WriteAll(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

fs::path TempFolder(const char* name) {
  fs::path dir = fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(RtfEscape, EscapesControlCharactersLineBreaksAndNonAscii) {
  struct Case {
    std::u16string in;
    const char* out;
  } cases[] = {
      {u"\u00C4", "\\u196?"},
      {u"\u20AC", "\\u8364?"},
      {u"\U0001D11E", "\\u-10188?\\u-8930?"},  // a surrogate pair: two control words, N read signed
      {u"\uFFFD", "\\u-3?"},
      {u"{x}\\", "\\{x\\}\\\\"},
      {u"a\nb", "a\\par b"},
      {u"a\r\nb\rc", "a\\par b\\par c"},
      {u"plain text", "plain text"},
  };
  for (const Case& c : cases) EXPECT_EQ(RtfEscape(c.in), c.out);
}

TEST(RtfEscape, BlockBytesFrom0x80BecomeHexEscapes) {
  EXPECT_EQ(RtfEscapeBytes("M\xFCnchen"), "M\\'fcnchen");
  EXPECT_EQ(RtfEscapeBytes("{a}\\\x80"), "\\{a\\}\\\\\\'80");
  EXPECT_EQ(RtfEscapeBytes("a\r\nb"), "a\\par b");
}

TEST(MergeRtfTemplate, ReplacesInListOrder) {
  struct Case {
    str_map items;
    const char* text;
    const char* merged;
  } cases[] = {
      {{{"A", "1"}}, "$A$ and $A$", "1 and 1"},             // a key twice in the template
      {{{"A", "first"}, {"A", "second"}}, "$A$", "first"},  // the first pair of a key wins
      {{{"A", "<$B$>"}, {"B", "2"}}, "$A$", "<2>"},         // a value holding a later placeholder
      {{{"B", "2"}, {"A", "<$B$>"}}, "$A$", "<$B$>"},       // ... an earlier one stays
      {{{"A", "1"}}, "$A$ $Unknown$ $", "1 $Unknown$ $"},   // an unknown key is left
      {{}, "no placeholders", "no placeholders"},
  };
  for (const Case& c : cases) EXPECT_EQ(MergeRtfTemplate(c.items, c.text), c.merged) << c.text;
}

// The reports' numbers kept '.' for a German user beside German dates.
TEST(ValueTexts, GermanFloatsTakeTheUsersDecimalSeparator) {
  const shown::Locale de = test::GermanLabelLocale();
  EXPECT_EQ(FloatText(49.95f, de), "49,95");
  EXPECT_EQ(FloatText(230.0f, de), "230");
  EXPECT_EQ(FloatText(1234567.0f, de), "1,23457e+06");
  EXPECT_EQ(NumberText(99.5, de), "99,5");
  EXPECT_EQ(EventLevelText(MET_DIP, 181.25f, de), "181,25 V");
}

// One report wrote a quantity in several forms: "49,98 Hz" beside
// "50,0198 Hz", the limits "207,0" beside "207" (both volts), "0,5%" beside
// "95,0 %", and its event list's levels in V, % and Plt without a unit. Each
// quantity has one form, the program's numbers and the instrument's texts
// alike, and an event's level its unit.
TEST(ValueTexts, RegressionOneQuantityWasWrittenInSeveralForms) {
  const shown::Locale de = test::GermanLabelLocale();
  struct Number {
    Quantity quantity;
    double value;
    const char* shown;
  } numbers[] = {{Quantity::Hertz, 49.98, "49,980"}, {Quantity::Hertz, 50.0198, "50,020"},
                 {Quantity::Volts, 207.0, "207,00"}, {Quantity::Volts, 229.891, "229,89"},
                 {Quantity::Percent, 95.0, "95,0"},  {Quantity::Percent, 0.875, "0,88"},
                 {Quantity::Flicker, 1.05, "1,05"},  {Quantity::Count, 10.0, "10"},
                 {Quantity::Percent, NAN, "-"},      {Quantity::Volts, INFINITY, "-"}};
  for (const Number& n : numbers) EXPECT_EQ(QuantityText(n.quantity, n.value, de), n.shown) << n.value;
  struct Field {
    Quantity quantity;
    const char* instrument;
    const char* shown;
  } fields[] = {
      {Quantity::Volts, " 207.0 ", "207,00"},
      {Quantity::Volts, "207", "207,00"},  // the RMS band, a dip threshold
      {Quantity::Percent, " 8", "8,0"},
      {Quantity::Flicker, "  1", "1,00"},
      {Quantity::Hertz, " 49.5 ", "49,500"},
      {Quantity::Hertz, "50.020", "50,020"},
      {Quantity::Percent, "0.5%", "0,5 %"},
      {Quantity::Percent, "1.26 %", "1,26 %"},
      {Quantity::Percent, "0.75", "0,75"},
      {Quantity::Percent, "--.-", "--.-"},
      {Quantity::Percent, "N/A ", "N/A "},
      {Quantity::Percent, "", "-"},
      {Quantity::Volts, "230.09 V", "230,09 V"},
      {Quantity::Percent, "< -- %", "< -- %"},
      {Quantity::Percent, "2.5 of time", "2,5 of time"},
  };
  for (const Field& f : fields) {
    char field[40] = {};
    std::snprintf(field, sizeof field, "%s", f.instrument);
    EXPECT_EQ(QuantityFieldText(f.quantity, field, de), f.shown) << f.instrument;
  }
  // The instrument's accuracy texts keep their digits: they are no measured quantity.
  const std::pair<const char*, const char*> accuracy[] = {
      {"0.5%", "0,5 %"}, {"0.002%", "0,002 %"}, {"0.1 %", "0,1 %"}, {"n/a", "n/a"}};
  for (const auto& [instrument, shown] : accuracy) {
    char field[80] = {};
    std::snprintf(field, sizeof field, "%s", instrument);
    EXPECT_EQ(UnitSpacedFieldText(field, de), shown) << instrument;
  }
  struct Level {
    uint32_t type;
    float level;
    const char* shown;
  } levels[] = {
      {MET_SWL, 254.5f, "254,50 V"}, {MET_PLT, 1.05f, "1,05"}, {MET_HX, 6.2f, "6,2 %"}, {MET_HZ, 50.25f, "50,250 Hz"},
      {MET_I_SWL, 12.5f, "12,50 A"}, {MET_CHG, 3.5f, "3,50"},  {99, 1.0f, "1,00"}};
  for (const Level& l : levels) EXPECT_EQ(EventLevelText(l.type, l.level, de), l.shown) << l.type;
}

// The instrument writes its result, limit and specification numbers with a
// decimal point and its dates in forms of its own; a German report showed
// them so beside its German numbers and dates.
TEST(ValueTexts, RegressionInstrumentNumbersAndDatesKeptTheirOwnForm) {
  const shown::Locale de = test::GermanLabelLocale(), c;
  struct Case {
    const char* field;
    bool date;
    const char* german;
    const char* neutral;
  };
  const Case cases[] = {
      {" 207.0 ", false, " 207,0 ", " 207.0 "},
      {"229.89", false, "229,89", "229.89"},
      {"0.5%", false, "0,5%", "0.5%"},
      {"95", false, "95", "95"},
      {"", false, "-", "-"},
      {"2025-11-04", true, "04.11.2025", "04/11/2025"},
      {"4/11/2025", true, "04.11.2025", "04/11/2025"},
      {" 01/03/2012 ", true, "01.03.2012", "01/03/2012"},
      {"31/04/2025", true, "31/04/2025", "31/04/2025"},  // no such day: the text as it stands
      {"2025-13-01", true, "2025-13-01", "2025-13-01"},
      {"Nov 2025", true, "Nov 2025", "Nov 2025"},
      {"", true, "-", "-"},
  };
  for (const Case& k : cases) {
    char field[40] = {};
    std::snprintf(field, sizeof field, "%s", k.field);
    EXPECT_EQ(k.date ? DateFieldText(field, de) : NumberFieldText(field, de), k.german) << k.field;
    EXPECT_EQ(k.date ? DateFieldText(field, c) : NumberFieldText(field, c), k.neutral) << k.field;
  }
}

TEST(ValueTexts, FieldsFloatsAndPassFail) {
  char field[40] = {};
  EXPECT_EQ(FieldText(field), "-");
  char full[4] = {'a', 'b', 'c', 'd'};  // no terminating zero: never past the width
  EXPECT_EQ(FieldText(full), "abcd");
  char brace[8] = "{\xE9}";
  EXPECT_EQ(FieldText(brace), "\\{\\'e9\\}");

  struct F {
    float v;
    const char* text;
  } floats[] = {{230.0f, "230"}, {0.5f, "0.5"}, {1234567.0f, "1.23457e+06"}, {0.00001f, "1e-05"}, {0.0f, "0"}};
  for (const F& f : floats) EXPECT_EQ(FloatText(f.v, shown::Locale{}), f.text);

  ReportCaptions c;
  EXPECT_EQ(PassFailText("1", c), "PASS");
  EXPECT_EQ(PassFailText("0", c), "FAIL");
  EXPECT_EQ(PassFailText("1 ", c), "FAIL");
  EXPECT_EQ(PassFailLongText(true, true, c), "PASS.");
  EXPECT_EQ(PassFailLongText(false, true, c), "FAIL.");
  EXPECT_EQ(PassFailLongText(false, false, c), "FAIL");
  c.valueFailLong = u"\u041D\u0415\u0422";
  EXPECT_EQ(PassFailLongText(false, true, c), "\\u1053?\\u1045?\\u1058?");
}

// The date patterns the reports use, in the neutral locale and a German
// user's: one date form, the short date with its whole year. The
// event list wrote 1 March as "03-01-2012", which a German reads as 3 January.
TEST(ValueTexts, RegressionTheEventListDatedMonthFirst) {
  const double t = charts::EncodeDateTime(2012, 3, 1, 9, 5, 7, 250);
  const shown::Locale c, de = test::GermanLabelLocale();
  struct Dt {
    std::string text, expected;
  } dts[] = {
      {DateTimeText(t, c), "01/03/2012 09:05:07"},
      {DateTimeText(charts::EncodeDateTime(2012, 3, 1), c), "01/03/2012"},  // midnight: no time
      {DateText(t, c), "01/03/2012"},
      {EventStartText(t, c), "01/03/2012 09:05:07.250"},
      {EventStartText(charts::EncodeDateTime(2012, 3, 1), c), "01/03/2012 00:00:00.000"},
      {EventDurationText(1.5 / 86400.0, c), "00:00:01.500"},
      {EventDurationText(-1.0, c), "-"},
      {DateTimeText(t, de), "01.03.2012 09:05:07"},
      {DateText(t, de), "01.03.2012"},
      {EventStartText(t, de), "01.03.2012 09:05:07,250"},
      {EventDurationText(1.5 / 86400.0, de), "00:00:01,500"},
  };
  for (const Dt& d : dts) EXPECT_EQ(d.text, d.expected);
}

// The number pattern and the span of the duration keys.
TEST(ValueTexts, ReportPatterns) {
  const shown::Locale c;
  struct Num {
    double v;
    const char* text;
  } nums[] = {{0.125, "0.13"}, {3, "3"}, {0, "0"}, {2.5, "2.5"}, {-0.004, "0"}, {12.345, "12.35"}, {NAN, "-"}};
  for (const Num& n : nums) EXPECT_EQ(NumberText(n.v, c), n.text) << n.v;
  EXPECT_EQ(charts::FormatDateTimePicture("'d' h'h' n'm' s's' ", 7 + (15 * 60 + 2.5) / 86400.0), "d 0h 15m 2s ");

  const SpanParts p = SplitSpan(1 + (2 * 3600 + 3 * 60 + 4.5) / 86400.0);
  EXPECT_EQ(p.days, 1);
  EXPECT_EQ(p.hours, 2);
  EXPECT_EQ(p.minutes, 3);
  EXPECT_EQ(p.seconds, 4);
  EXPECT_EQ(p.milliseconds, 500);
}

TEST(ChooseTemplate, LanguageThenTwoLettersThenDefault) {
  const fs::path dir = TempFolder("templates");
  const std::string folder = dir.string() + "/";
  WriteAll(dir / "Template-50160-pt.rtf", "{\\rtf1}");
  WriteAll(dir / "Template-50160-default.rtf", "{\\rtf1}");
  EXPECT_EQ(ChooseTemplate(folder, "50160", "pt-BR"), folder + "Template-50160-pt.rtf");
  WriteAll(dir / "Template-50160-pt-BR.rtf", "{\\rtf1}");
  EXPECT_EQ(ChooseTemplate(folder, "50160", "pt-BR"), folder + "Template-50160-pt-BR.rtf");
  EXPECT_EQ(ChooseTemplate(folder, "50160", "de"), folder + "Template-50160-default.rtf");
  EXPECT_EQ(ChooseTemplate(folder, "32145", "pt"), folder + "Template-32145-default.rtf");
  // A code that could leave the folder goes to the default.
  WriteAll(dir / "Template-50160-..rtf", "{\\rtf1}");
  EXPECT_EQ(ChooseTemplate(folder, "50160", ".."), folder + "Template-50160-default.rtf");
  EXPECT_EQ(ChooseTemplate(folder, "50160", "../x"), folder + "Template-50160-default.rtf");
  EXPECT_EQ(ChooseTemplate(folder, "50160", ""), folder + "Template-50160-default.rtf");
}

TEST(WriteRtfReport, BytesInBytesOutKeepsCrLf) {
  const fs::path dir = TempFolder("write");
  WriteAll(dir / "t.rtf", "{\\rtf1\r\n$A$\r\n}\r\n");
  const ReportStatus s = WriteRtfReport({{"A", "x"}}, (dir / "t.rtf").string(), (dir / "out.rtf").string());
  ASSERT_TRUE(s) << s.reason;
  EXPECT_EQ(ReadAll(dir / "out.rtf"), "{\\rtf1\r\nx\r\n}\r\n");
  // Nothing but the report is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST(WriteRtfReport, AnUnreadableTemplateIsAFailureAndWritesNothing) {
  const fs::path dir = TempFolder("unreadable");
  const ReportStatus s = WriteRtfReport({}, (dir / "missing.rtf").string(), (dir / "out.rtf").string());
  EXPECT_FALSE(s);
  EXPECT_NE(s.reason.find("missing.rtf"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "out.rtf"));
}

TEST(WriteRtfReport, AnUnwritableTargetIsAFailure) {
  const fs::path dir = TempFolder("unwritable");
  WriteAll(dir / "t.rtf", "$A$");
  const ReportStatus s = WriteRtfReport({}, (dir / "t.rtf").string(), (dir / "no" / "such" / "out.rtf").string());
  EXPECT_FALSE(s);
  EXPECT_FALSE(s.reason.empty());
}

TEST(WriteRtfReport, ACancelledWriteLeavesTheTargetAsItWas) {
  const fs::path dir = TempFolder("cancel");
  WriteAll(dir / "t.rtf", "new $A$");
  WriteAll(dir / "out.rtf", "old report");
  std::atomic<bool> cancel{true};
  const ReportStatus s = WriteRtfReport({{"A", "x"}}, (dir / "t.rtf").string(), (dir / "out.rtf").string(), &cancel);
  EXPECT_FALSE(s);
  EXPECT_EQ(ReadAll(dir / "out.rtf"), "old report");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
  cancel = false;
  ASSERT_TRUE(WriteRtfReport({{"A", "x"}}, (dir / "t.rtf").string(), (dir / "out.rtf").string(), &cancel));
  EXPECT_EQ(ReadAll(dir / "out.rtf"), "new x");
}

// The report was written through a temporary of its own (mkstemp): a writer
// killed on the way left ".NAME.XXXXXX" beside the report for good. It leaves
// nothing now where the file system has unnamed files, and elsewhere the next
// report removes what it left.
TEST(WriteRtfReport, RegressionAKilledReportWriteLeftItsTemporary) {
  const fs::path dir = TempFolder("killed");
  fs::create_directories(dir / "templates");
  fs::create_directories(dir / "reports");
  const std::string templatePath = (dir / "templates" / "t.rtf").string();
  const std::string folder = (dir / "reports").string();
  const std::string target = folder + "/out.rtf";
  WriteAll(templatePath, "{\\rtf1 $A$ " + std::string(8 << 20, 'x') + "}");
  ASSERT_TRUE(WriteRtfReport({{"A", "first"}}, templatePath, target));
  const bool unnamed = io::UnnamedTemporariesIn(folder);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (;;) WriteRtfReport({{"A", "again"}}, templatePath, target);
  }
  ASSERT_TRUE(kstest::KillWhileItWrites(child, folder, target, {"out.rtf"}, unnamed))
      << "the child ended, or never held its temporary without a name";
  if (unnamed) {
    EXPECT_EQ(kstest::NamesIn(folder), std::set<std::string>{"out.rtf"});
  }
  ASSERT_TRUE(WriteRtfReport({{"A", "last"}}, templatePath, target));
  EXPECT_EQ(kstest::NamesIn(folder), std::set<std::string>{"out.rtf"});
}

}  // namespace
}  // namespace ks::reports
