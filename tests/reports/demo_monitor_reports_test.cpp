// The standards reports of the monitor-mode demonstration (build/demo/
// monitor.hxqo, as the build writes it): its blocks carry the instrument's
// complete EN 50160 result set and the limit texts of both standards, so no
// report keeps a template placeholder and none shows "-" where a value
// belongs. A measurement file keeps no limits block: the GOST 32145 figures
// are computed against the limits the demonstration's instrument measured
// with, as after the download of its store. And the harmonic tables of the
// demonstration files hold each order where the pages read it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/file/measurement_file.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/measurement.h"
#include "app/model/record_services.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"
#include "app/model/trend_records.h"
#include "app/platform/numtext.h"
#include "app/reports/standards/compliance_reports.h"
#include "app/reports/standards/gost32145.h"
#include "tests/reports/report_placeholders.h"
#include "tests/reports/rtf_layout.h"
#include "tests/support/german_locale.h"
#include "tools/demo/demo_measurement.h"

namespace ks::reports {
namespace {

class QuietDialogs : public file::FileDialogs {
 public:
  Answer Ask(const std::string&, const std::string&) override { return Answer::No; }
  void Notice(const std::string& text) override { ADD_FAILURE() << text; }
};

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : ".";
}

using ks::testing::FirstPlaceholder;
using ks::testing::ReadWholeFile;
using ks::testing::RtfPlainText;

// The texts that the instrument leaves empty, "-" in every report of a
// download as well: the limit slots the library fills no text into, and the
// unbalance line's second value (its line has one).
const std::set<std::string> kEmptyByTheInstrument = {"ThdLimitGt",   "PltLimitGt",       "DipLimitGt",
                                                     "SwellLimitLt", "UnbalanceLimitGt", "Unb-100Val"};

// Sets the database library's path; a member ahead of the measurement, whose
// container binds the library as it is made.
struct DbLibraryPath {
  DbLibraryPath() { SetKestrumDbLibraryPath(Env("KESTRUM_BIN_DIR") + "/libs/libKestrumDB.so"); }
};

struct OpenedDemo {
  DbLibraryPath dbLibrary;
  Measurement m;
  MonitorLimits limits = demo::MonitorDemoLimits();
  std::unique_ptr<ContainerRecordReader> records;
  ReportInputs in;

  OpenedDemo() {
    QuietDialogs dialogs;
    bool renamed = false;
    const std::string path = Env("KESTRUM_BUILD_DIR") + "/demo/monitor.hxqo";
    if (!file::OpenMeasurementFile(path, m, dialogs, {}, renamed)) {
      ADD_FAILURE() << "cannot open " << path;
      return;
    }
    records = std::make_unique<ContainerRecordReader>(m.records);
    in.location = u"Substation 12, LV busbar";
    in.client = u"Demo Utility";
    in.notes = u"Synthetic monitor-mode measurement";
    in.wiring = u"3 phase 4 wire";
    in.nomFa = m.config.NomFa;
    in.vNom = m.config.VNom;
    in.fNom = m.config.FNom;
    in.firstTime = m.config.fileStartTime;
    in.lastTime = m.config.fileEndTime;
    in.today = m.config.fileEndTime;
    in.templateFolder = Env("KESTRUM_BIN_DIR") + "/templates/";
    in.block50160 = m.report50160.get();
    in.block32145 = m.report32145.get();
    in.limits = &limits;
    in.voltageExists = {true, true, true};
    in.harmonicsExists = {true, true, true};
    in.records = records.get();
  }
};

// Every pair has a value ("-" only for the texts the instrument leaves
// empty), and no number came out as "nan".
void ExpectEveryValue(const str_map& items, const char* report) {
  for (const auto& [key, value] : items) {
    if (kEmptyByTheInstrument.count(key)) continue;
    EXPECT_NE(value, "-") << report << ": " << key;
    EXPECT_EQ(value.find("nan"), std::string::npos) << report << ": " << key << " = " << value;
  }
}

TEST(DemoMonitorReports, ReadAsTemplatesNoMore) {
  OpenedDemo demo;
  ASSERT_TRUE(demo.records);
  ExpectEveryValue(Build50160Items(demo.in), "EN 50160");
  Gost32145Results results;
  ComputeGost32145(demo.in, results);
  ExpectEveryValue(Build32145Items(demo.in, kStandardGost32145, results), "GOST 32145");
  ExpectEveryValue(Build32145Items(demo.in, kStandardGR54149, results), "EN 50160 (ru)");

  struct Case {
    const char* name;
    int standard;  // 0: the EN 50160 report
    const char* templateFile;
  };
  const Case cases[] = {{"50160", 0, "Template-50160-default.rtf"},
                        {"32145", kStandardGost32145, "Template-32145-default.rtf"},
                        {"50160-ru", kStandardGR54149, "Template-50160-ru.rtf"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(FirstPlaceholder(ReadWholeFile(demo.in.templateFolder + c.templateFile)), "") << "a template to fill";
    const std::string path =
        (std::filesystem::temp_directory_path() / (std::string("demo-") + c.name + ".rtf")).string();
    const ReportStatus written =
        c.standard == 0 ? Create50160Report(demo.in, path) : Create32145Report(demo.in, path, c.standard);
    ASSERT_TRUE(written) << written.reason;
    const std::string text = ReadWholeFile(path);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(FirstPlaceholder(text), "");
    std::filesystem::remove(path);
  }
}

// The program's texts in German for a scope: gettext on the program's
// catalogue and the text table translated, as the main window does; English
// again at its end.
class GermanTexts {
 public:
  GermanTexts() { Use("de"); }
  ~GermanTexts() { Use("en"); }
  GermanTexts(const GermanTexts&) = delete;
  GermanTexts& operator=(const GermanTexts&) = delete;

 private:
  static void Use(const char* language) {
    setenv("KESTRUM_TAVIK_LANG", language, 1);
    texts::SetUpTranslation(Env("KESTRUM_BIN_DIR") + "/locale");
    texts::MainTextTable().Reset();
    if (std::string(language) != "en") texts::MainTextTable().Translate(texts::Translate);
  }
};

// What a reader of a report in a language and locale must see.
struct ReportLocale {
  const char* name;
  const char* language;
  shown::Locale locale;
  std::regex date;          // the one form of every date
  char separator, foreign;  // the decimal separator, and the one that must not show
  const char* dipWord;      // the event list's word of a dip
};

// The plain text of a report written from the demonstration.
std::string WrittenText(const ReportInputs& in, int standard, const std::string& name) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  const ReportStatus written = standard == 0 ? Create50160Report(in, path) : Create32145Report(in, path, standard);
  EXPECT_TRUE(written) << written.reason;
  std::string text = RtfPlainText(ReadWholeFile(path));
  // KESTRUM_KEEP_REPORT_RTF=folder keeps the written reports there, to be read in a word processor.
  if (const char* keep = std::getenv("KESTRUM_KEEP_REPORT_RTF"))
    std::filesystem::copy_file(path, std::filesystem::path(keep) / name,
                               std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(path);
  return text;
}

// Every date of a report's text in the locale's one form, every decimal
// number with its separator, the events in time order, their kinds in the
// language's words.
void ExpectOneLanguage(const std::string& text, const ReportLocale& r, const MONITOR_32145_REPORT& block,
                       const char* report) {
  SCOPED_TRACE(std::string(report) + ", " + r.name);
  // Dates: anything of three numbers with '.', '/' or '-' between them.
  static const std::regex anyDate(R"(\b\d{1,4}[./-]\d{1,2}[./-]\d{2,4}\b)");
  std::string rest;
  std::string::const_iterator from = text.begin();
  int dates = 0;
  for (auto m = std::sregex_iterator(text.begin(), text.end(), anyDate); m != std::sregex_iterator(); ++m) {
    ++dates;
    EXPECT_TRUE(std::regex_match(m->str(), r.date)) << "date " << m->str();
    rest.append(from, (*m)[0].first);
    rest += "<date>";
    from = (*m)[0].second;
  }
  rest.append(from, text.end());
  EXPECT_GE(dates, 4) << text;
  // Numbers: the firmware version is a name, not a number.
  const std::string version(MonitorText(block.DeviceSwVersion));
  for (size_t at = rest.find(version); !version.empty() && at != std::string::npos; at = rest.find(version))
    rest.replace(at, version.size(), "<version>");
  const std::regex decimal(std::string(R"(\d[)") + r.separator + R"(]\d)");
  const std::regex foreign(std::string(R"(\d[)") + r.foreign + R"(]\d)");
  EXPECT_TRUE(std::regex_search(rest, decimal)) << rest;
  for (auto m = std::sregex_iterator(rest.begin(), rest.end(), foreign); m != std::sregex_iterator(); ++m)
    ADD_FAILURE() << "number with '" << r.foreign << "': ..."
                  << rest.substr(m->position() > 20 ? m->position() - 20 : 0, 40) << "...";
  // The event list: each row's start in time order, its kind in the language's word.
  static const std::regex row(
      R"((\d{2})[./](\d{2})[./](\d{4}) (\d{2}):(\d{2}):(\d{2})[.,](\d{3})\t[^\t]*\t([^\t]*)\t)");
  std::vector<std::tuple<int, int, int, int, int, int, int>> starts;
  std::set<std::string> kinds;
  for (auto m = std::sregex_iterator(text.begin(), text.end(), row); m != std::sregex_iterator(); ++m) {
    auto n = [&](int i) { return std::stoi((*m)[i].str()); };
    starts.emplace_back(n(3), n(2), n(1), n(4), n(5), n(6), n(7));  // both forms put the day first
    kinds.insert((*m)[8].str());
  }
  EXPECT_EQ(starts.size(), block.Events.size());
  EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end())) << "events out of time order";
  EXPECT_TRUE(kinds.count(r.dipWord)) << "no dip reads " << r.dipWord;
}

// A German user's EN 50160 and GOST 32145 reports wrote the instrument's
// numbers with a decimal point beside German ones ("229.89", "0.5%" beside
// "49,98 Hz"), dated 1 March "03-01-2026" in the event list and the firmware
// and manufacture dates in the instrument's forms, listed the events out of
// time order and named them by the instrument's codes. Both reports of the
// monitor demonstration, under de_DE and under C, every date and number.
TEST(DemoMonitorReports, RegressionGermanReportsWereHalfGerman) {
  const ReportLocale german{
      "de_DE", "de", ks::test::GermanLabelLocale(), std::regex(R"(\d{2}\.\d{2}\.\d{4})"), ',', '.', "EINBRUCH"};
  const ReportLocale neutral{"C", "en", shown::Locale{}, std::regex(R"(\d{2}/\d{2}/\d{4})"), '.', ',', "DIP"};
  for (const ReportLocale* r : {&german, &neutral}) {
    ks::test::GermanLocale runtime;  // the C runtime's locale German in both: nothing may read it
    KS_REQUIRE_GERMAN_LOCALE(runtime);
    std::optional<GermanTexts> texts;
    if (r == &german) texts.emplace();
    OpenedDemo demo;
    ASSERT_TRUE(demo.records);
    demo.in.language = r->language;
    demo.in.locale = r->locale;
    demo.in.captions = ReportCaptions::FromTextTable();
    const std::string en50160 = WrittenText(demo.in, 0, std::string(r->name) + "-check-50160.rtf");
    const std::string gost = WrittenText(demo.in, kStandardGost32145, std::string(r->name) + "-check-32145.rtf");
    ExpectOneLanguage(en50160, *r, *demo.m.report32145, "EN 50160");
    ExpectOneLanguage(gost, *r, *demo.m.report32145, "GOST 32145");
    // The review's examples, each in the user's form.
    const bool de = r == &german;
    // (the lowest frequency is that of the ten-second values)
    for (const char* shown : {de ? "229,89" : "229.89", de ? "207,0" : "207.0", de ? "49,95" : "49.95"})
      EXPECT_NE(en50160.find(shown) == std::string::npos ? gost.find(shown) : 0, std::string::npos) << shown;
    EXPECT_NE(gost.find(de ? "0,5 %" : "0.5 %"), std::string::npos);
    EXPECT_NE(gost.find(de ? "04.11.2025" : "04/11/2025"), std::string::npos);  // firmware and manufacture dates
    if (std::getenv("KESTRUM_KEEP_REPORT_TEXT")) std::printf("%s\n%s\n", en50160.c_str(), gost.c_str());
  }
}

// Laid out by a word processor, the card's EN 50160 report split the row
// "Flicker (Langzeitflickerstärke Plt) / L1 / 95,0 / 0,50 / 0,75 / EINGEHALTEN"
// across a page break, its caption on page 1 and its values on page 2: no
// row of either report, in either language, may be split.
TEST(DemoMonitorReports, RegressionAReportsTableRowWasSplitAcrossAPageBreak) {
  for (const char* language : {"en", "de"}) {
    SCOPED_TRACE(language);
    std::optional<GermanTexts> texts;
    if (std::string(language) == "de") texts.emplace();
    OpenedDemo demo;
    ASSERT_TRUE(demo.records);
    demo.in.language = language;
    demo.in.captions = ReportCaptions::FromTextTable();
    Gost32145Results results;
    ComputeGost32145(demo.in, results);
    struct Report {
      const char* stem;
      str_map items;
    } reports[] = {{"50160", Build50160Items(demo.in)},
                   {"32145", Build32145Items(demo.in, kStandardGost32145, results)}};
    for (const Report& report : reports) {
      SCOPED_TRACE(report.stem);
      const std::string tmpl = ReadWholeFile(ChooseTemplate(demo.in.templateFolder, report.stem, language));
      ASSERT_FALSE(tmpl.empty());
      const std::string written = MergeRtfTemplate(report.items, tmpl);
      ASSERT_NE(written.find("\\trowd"), std::string::npos) << "a report without tables";
      for (const std::string& row : ks::testing::RowsThatMaySplitAcrossAPage(written))
        ADD_FAILURE() << "the row \"" << row << "\" may be split across a page break";
    }
  }
}

// A table row of a written report: its definition (\trowd up to its first
// paragraph), the plain text of its cells, and where it ends.
struct WrittenRow {
  std::string definition;
  std::vector<std::string> cells;
  size_t end = 0;
};

std::vector<WrittenRow> WrittenRows(const std::string& rtf) {
  std::vector<WrittenRow> rows;
  for (size_t at = rtf.find("\\trowd"); at != std::string::npos; at = rtf.find("\\trowd", at + 1)) {
    const size_t end = rtf.find("\\row", at);
    const size_t body = rtf.find("\\pard", at);
    if (end == std::string::npos || body == std::string::npos || body > end) break;
    WrittenRow row;
    const std::string definition = rtf.substr(at, body - at);
    row.definition = std::string(num::TrimBlanks(definition));
    row.end = end + 4;
    std::string rest = rtf.substr(body, end - body);
    for (size_t c; (c = rest.find("\\cell")) != std::string::npos; rest = rest.substr(c + 5)) {
      const std::string cell = RtfPlainText(rest.substr(0, c));
      row.cells.emplace_back(num::TrimBlanks(cell));
    }
    rows.push_back(row);
  }
  return rows;
}

// The event list of a long measurement ran onto the next page with two rows
// and no header: its rows were tabbed paragraphs, which cannot repeat a
// header. Both reports in both languages: the list is one table whose header
// row repeats on every page (\trhdr), every event is a row of it, and no
// event stands outside it.
TEST(DemoMonitorReports, RegressionTheEventListRanOntoTheNextPageWithoutItsHeader) {
  const std::regex start(R"(^\d{2}[./]\d{2}[./]\d{4} \d{2}:\d{2}:\d{2}[.,]\d{3}$)");
  const std::regex anyStart(R"(\d{2}[./]\d{2}[./]\d{4} \d{2}:\d{2}:\d{2}[.,]\d{3})");
  for (const char* language : {"en", "de"}) {
    SCOPED_TRACE(language);
    const bool de = std::string(language) == "de";
    std::optional<GermanTexts> texts;
    if (de) texts.emplace();
    OpenedDemo demo;
    ASSERT_TRUE(demo.records);
    demo.in.language = language;
    demo.in.locale = de ? ks::test::GermanLabelLocale() : shown::Locale{};
    demo.in.captions = ReportCaptions::FromTextTable();
    Gost32145Results results;
    ComputeGost32145(demo.in, results);
    struct Report {
      const char* stem;
      str_map items;
      size_t events;
    } reports[] = {{"50160", Build50160Items(demo.in), demo.m.report50160->Events.size()},
                   {"32145", Build32145Items(demo.in, kStandardGost32145, results), demo.m.report32145->Events.size()}};
    for (const Report& report : reports) {
      SCOPED_TRACE(report.stem);
      ASSERT_GT(report.events, 2u);
      const std::string tmpl = ReadWholeFile(ChooseTemplate(demo.in.templateFolder, report.stem, language));
      const std::string written = MergeRtfTemplate(report.items, tmpl);
      const std::vector<WrittenRow> rows = WrittenRows(written);
      std::vector<size_t> headers;
      for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r].definition.find("\\trhdr") != std::string::npos) headers.push_back(r);
      ASSERT_EQ(headers.size(), 1u) << "the event list's header row repeats on no page";
      const WrittenRow& header = rows[headers[0]];
      const std::vector<std::string> words =
          de ? std::vector<std::string>{"Datum", "Kanal", "Typ", "Pegel", "Dauer"}
             : std::vector<std::string>{"Date", "Channel", "Type", "Level", "Duration"};
      EXPECT_EQ(header.cells, words);
      // The rows after it, each an event, with the header's cells.
      std::string definition = header.definition;
      definition.erase(definition.find("\\trhdr"), 6);
      size_t events = 0, after = header.end;
      for (size_t r = headers[0] + 1; r < rows.size(); ++r, ++events) {
        const std::string between = written.substr(after, written.find("\\trowd", after) - after);
        if (!num::TrimBlanks(between).empty()) break;  // the table ended
        EXPECT_EQ(rows[r].definition, definition) << "event row " << events + 1 << " is a row of another table";
        ASSERT_EQ(rows[r].cells.size(), 5u) << "event row " << events + 1;
        EXPECT_TRUE(std::regex_match(rows[r].cells[0], start)) << rows[r].cells[0];
        after = rows[r].end;
      }
      EXPECT_EQ(events, report.events);
      // No event outside the table.
      const std::string text = RtfPlainText(written);
      EXPECT_EQ(static_cast<size_t>(
                    std::distance(std::sregex_iterator(text.begin(), text.end(), anyStart), std::sregex_iterator())),
                report.events);
    }
  }
}

// The GOST 32145 harmonics table put each order in its L1 row and the
// order's limits in its L3 row, three rows apart with borders between: a
// reader matched the limits to the next order. The order and its limits stand
// in the first row, in cells that span the order's three rows, and the three
// rows stay on one page.
TEST(DemoMonitorReports, RegressionTheGostHarmonicLimitsStoodTwoRowsBelowTheirOrder) {
  for (const char* language : {"en", "de"}) {
    SCOPED_TRACE(language);
    std::optional<GermanTexts> texts;
    if (std::string(language) == "de") texts.emplace();
    OpenedDemo demo;
    ASSERT_TRUE(demo.records);
    demo.in.language = language;
    demo.in.captions = ReportCaptions::FromTextTable();
    Gost32145Results results;
    ComputeGost32145(demo.in, results);
    const std::string tmpl = ReadWholeFile(ChooseTemplate(demo.in.templateFolder, "32145", language));
    const std::string written = MergeRtfTemplate(Build32145Items(demo.in, kStandardGost32145, results), tmpl);
    int orders = 0;
    for (size_t at = written.find("\\trowd"); at != std::string::npos; at = written.find("\\trowd", at + 1)) {
      const size_t end = written.find("\\row", at);
      ASSERT_NE(end, std::string::npos);
      const std::string row = written.substr(at, end - at);
      const size_t body = row.find("\\intbl");
      if (body == std::string::npos) continue;
      std::vector<std::string> cells;
      std::string rest = row.substr(row.find(' ', body) + 1);
      for (size_t c; (c = rest.find("\\cell")) != std::string::npos; rest = rest.substr(c + 5)) {
        const std::string cell = rest.substr(0, c);
        cells.emplace_back(num::TrimBlanks(cell));
      }
      if (cells.size() != 8 || cells[1] != "L1") continue;
      const std::optional<double> order = num::ParseDouble(cells[0]);
      if (!order || *order < 2 || *order > 25) continue;
      ++orders;
      EXPECT_FALSE(cells[6].empty() || cells[7].empty()) << "order " << cells[0] << " without its limits";
      EXPECT_NE(row.find("\\clvmgf"), std::string::npos) << "order " << cells[0] << " spans no rows";
      EXPECT_NE(row.find("\\keepn"), std::string::npos) << "order " << cells[0] << " may part from its phases";
    }
    EXPECT_EQ(orders, 24);
  }
}

// Laid out by a word processor, every "Ergebnis" cell of the German EN 50160
// report read "EINGEHAL" / "TEN" ("NICHT EINGEHALTEN" took three lines), and
// "Spannungsüberhöhun" / "gen" and "Phas" / "e" broke alike: the templates'
// columns were as wide as the English words need. Both reports in both
// languages, once with every verdict passed and once failed: no word is
// wider than its cell, the event list's cells too.
TEST(DemoMonitorReports, RegressionGermanVerdictsWereBrokenInsideTheWord) {
  for (const char* language : {"en", "de"}) {
    SCOPED_TRACE(language);
    const bool de = std::string(language) == "de";
    std::optional<GermanTexts> texts;
    if (de) texts.emplace();
    OpenedDemo demo;
    ASSERT_TRUE(demo.records);
    demo.in.language = language;
    demo.in.locale = de ? ks::test::GermanLabelLocale() : shown::Locale{};
    demo.in.captions = ReportCaptions::FromTextTable();
    Gost32145Results results;
    ComputeGost32145(demo.in, results);
    const ReportCaptions& c = demo.in.captions;
    struct Report {
      const char* stem;
      str_map items;
    } reports[] = {{"50160", Build50160Items(demo.in)},
                   {"32145", Build32145Items(demo.in, kStandardGost32145, results)}};
    for (Report& report : reports) {
      const std::string tmpl = ReadWholeFile(ChooseTemplate(demo.in.templateFolder, report.stem, language));
      ASSERT_FALSE(tmpl.empty());
      for (const bool pass : {true, false}) {
        SCOPED_TRACE(std::string(report.stem) + (pass ? " passed" : " failed"));
        str_map items = report.items;
        for (auto& [key, value] : items) {
          if (key.ends_with("_Pass"))
            value = PassFailLongText(pass, true, c);
          else if (key.ends_with("Pass"))
            value = PassFailLongText(pass, false, c);
        }
        for (const ks::testing::LayoutProblem& p : ks::testing::WordsThatDoNotFit(MergeRtfTemplate(items, tmpl)))
          ADD_FAILURE() << p.where << ": \"" << p.text << "\" needs " << p.need << " twips, has " << p.room;
      }
    }
  }
}

// The line of a report's text that starts with a caption and a tab (empty when none does).
std::string LineOf(const std::string& text, const std::string& caption) {
  const std::string start = "\n" + caption + "\t";
  const size_t at = text.find(start);
  if (at == std::string::npos) return {};
  const size_t end = text.find('\n', at + 1);
  return text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

// The EN 50160 report read "Dauer 0d 23h 50m 0s 0ms", the GOST 32145 report
// of the same measurement "0 d 23 h 50 min 0 s 0 ms"; and "Ende 02.03.2026"
// stood under "Beginn 01.03.2026 00:10:00". Both reports in both languages:
// one duration, start and end each with its time.
TEST(DemoMonitorReports, RegressionTheReportsWroteDurationsAndTimesInTwoForms) {
  struct Case {
    const char* language;
    const char* duration;
    const char* start;
    const char* end;
  };
  const Case cases[] = {{"en", "Duration", "Start", "End"}, {"de", "Dauer", "Beginn", "Ende"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    std::optional<GermanTexts> texts;
    if (std::string(c.language) == "de") texts.emplace();
    OpenedDemo demo;
    ASSERT_TRUE(demo.records);
    demo.in.language = c.language;
    demo.in.captions = ReportCaptions::FromTextTable();
    const std::string en50160 = WrittenText(demo.in, 0, std::string(c.language) + "-forms-50160.rtf");
    const std::string gost = WrittenText(demo.in, kStandardGost32145, std::string(c.language) + "-forms-32145.rtf");
    const std::string duration = LineOf(en50160, c.duration);
    ASSERT_FALSE(duration.empty()) << en50160;
    EXPECT_EQ(LineOf(gost, c.duration), duration);
    static const std::regex withTime(R"(\t\S+ \d{2}:\d{2}:\d{2}\t?)");
    for (const std::string* text : {&en50160, &gost})
      for (const char* caption : {c.start, c.end})
        EXPECT_TRUE(std::regex_search(LineOf(*text, caption), withTime)) << LineOf(*text, caption);
  }
}

// The instrument's lines in the stored blocks: the EN 50160 block without the
// Pst and zero-sequence lines, the GOST 32145 block with them.
// monitor.hxqo's GOST 32145 report, as a file opened keeps no limits block,
// gave every result "-" but "Voltage dips: Result PASSED": a verdict without
// a limit. Without a limits block no result is judged, the dips neither.
TEST(DemoMonitorReports, RegressionTheFilesGostReportPassedTheDipsWithoutALimit) {
  OpenedDemo demo;
  demo.in.limits = nullptr;
  Gost32145Results results;
  ComputeGost32145(demo.in, results);
  const str_map items = Build32145Items(demo.in, kStandardGost32145, results);
  size_t verdicts = 0;
  for (const auto& [key, value] : items) {
    if (key.find("_Pass") == std::string::npos) continue;
    ++verdicts;
    EXPECT_EQ(value, "-") << key;
  }
  EXPECT_EQ(verdicts, 7u);
}

// monitor.hxqo's reports gave the frequency extremes of the interval
// averages: EN 50160 "Lowest frequency 49.980 Hz / Highest 50.020 Hz" and
// a GOST 32145 100 % deviation of 0.020 Hz, while the file's Frequency 10s
// reached 49.95 Hz and 50.05 Hz. Both standards judge the ten-second values:
// the extremes and the 100 % deviations are the lowest and the highest of
// them the file holds.
TEST(DemoMonitorReports, RegressionTheReportsGaveTheFrequencyExtremesOfTheAverages) {
  OpenedDemo demo;
  float lowest = 1e9f, highest = -1e9f, lowestAverage = 1e9f;
  for (int32_t i = 0; i < demo.m.records.ItemCount(); ++i) {
    const OwnedRecord r = demo.m.records.CopyItemAt(i);
    if (!r || r->type != code::Frecuencia10s) continue;
    const auto& u = static_cast<const UnbalanceVn&>(*r);
    lowest = std::min(lowest, u.minValue);
    highest = std::max(highest, u.maxValue);
    lowestAverage = std::min(lowestAverage, u.avgValue);
  }
  ASSERT_LT(lowest, lowestAverage - 0.01f) << "the file holds no ten-second extremes beyond its averages";
  Gost32145Results results;
  ComputeGost32145(demo.in, results);
  EXPECT_NEAR(results.FreqNeg.P100.value, demo.in.fNom - lowest, 1e-4);
  EXPECT_NEAR(results.FreqPos.P100.value, highest - demo.in.fNom, 1e-4);
  EXPECT_NEAR(demo.m.report32145->MinMeasHz, lowest, 1e-4);
  EXPECT_NEAR(demo.m.report32145->MaxMeasHz, highest, 1e-4);
  const MONITOR_50160_REPORT& en = *demo.m.report50160;
  bool found = false;
  for (const auto& line : en.Results) {
    if (line.Parameter != 86) continue;
    found = true;
    EXPECT_NEAR(num::ParseDouble(num::TrimBlanks(line.Texts[1])).value_or(0), lowest, 1e-3) << "the lowest frequency";
    EXPECT_NEAR(num::ParseDouble(num::TrimBlanks(line.Texts[2])).value_or(0), highest, 1e-3) << "the highest frequency";
  }
  EXPECT_TRUE(found);
}

// The GOST 32145 report gave the frequency's uncertainty as the instrument
// writes it, "0,02 % / 0,02 %", under a table of deviations in hertz. It reads
// in hertz at the nominal frequency, as the table's limits do: 0.02 % of
// 50 Hz is 0.01 Hz. The voltage's uncertainty stays in percent.
TEST(DemoMonitorReports, RegressionTheFrequencyUncertaintyStoodInPercentUnderATableInHertz) {
  const struct {
    const char* name;
    shown::Locale locale;
    const char* frequency;
    const char* voltage;
  } cases[] = {
      {"German", ks::test::GermanLabelLocale(), "0,01 Hz", "0,5 %"},
      {"neutral", shown::Locale{}, "0.01 Hz", "0.5 %"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenedDemo demo;
    ASSERT_TRUE(demo.records);
    ASSERT_FLOAT_EQ(demo.in.fNom, 50.0f);
    demo.in.locale = c.locale;
    Gost32145Results results;
    ComputeGost32145(demo.in, results);
    const str_map items = Build32145Items(demo.in, kStandardGost32145, results);
    const auto value = [&](const char* key) {
      for (const auto& [k, v] : items)
        if (k == key) return v;
      return std::string("(none)");
    };
    EXPECT_EQ(value("spec_freq_act"), c.frequency);
    EXPECT_EQ(value("spec_freq_tol"), c.frequency);
    EXPECT_EQ(value("spec_volt_dev_act"), c.voltage);
  }
}

TEST(DemoMonitorReports, StoredBlocksHoldTheWholeResultSet) {
  OpenedDemo demo;
  ASSERT_TRUE(demo.records);
  auto used = [](const auto& results) {
    size_t n = 0;
    while (n < kMonitorResultLines && results[n].Parameter != 0) ++n;
    return n;
  };
  EXPECT_EQ(used(demo.m.report50160->Results), 93u);
  EXPECT_EQ(used(demo.m.report32145->Results), 97u);
  EXPECT_EQ(MonitorText(demo.m.report50160->LimitTexts[0]), " 207.0 ");
  EXPECT_EQ(MonitorText(demo.m.report32145->LimitTexts[25]), " 50.5");
}

// The largest average of each order (table entry) of phases L1-L3 over the
// harmonic records of a kind.
using OrderMaxima = std::array<std::array<double, 51>, 3>;
OrderMaxima LargestAverages(const ks::vector& records, uint8_t kind) {
  OrderMaxima largest{};
  for (auto& phase : largest) phase.fill(-1.0);
  for (int32_t i = 0; i < records.ItemCount(); ++i) {
    if (records.InfoAt(i).typeCode != kind) continue;
    const OwnedRecord r = records.CopyItemAt(i);
    const auto& h = static_cast<const VHarm&>(*r);
    for (size_t p = 0; p < 3; ++p)
      for (size_t k = 0; k < h.harmonics[p].size() && k < 51; ++k)
        largest[p][k] = std::max(largest[p][k], static_cast<double>(h.harmonics[p][k].avg.real));
  }
  return largest;
}

// The demonstration files wrote order n into table entry n - 1, which the
// pages and exports read as order n - 1: the Harmonics histogram read 100 %H1
// at order 0 (DC), about 0 at the fundamental and 1.2 % at order 2.
TEST(DemoMonitorReports, DemonstrationHarmonicTablesHoldEachOrderInItsOwnEntry) {
  DbLibraryPath dbLibrary;
  struct Case {
    const char* file;
    uint8_t kind;
  } cases[] = {{"demo.hxqo", code::VHarm}, {"demo.hxqo", code::AHarm}, {"monitor.hxqo", code::VHarm}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " code " + std::to_string(c.kind));
    Measurement m;
    QuietDialogs dialogs;
    bool renamed = false;
    ASSERT_TRUE(file::OpenMeasurementFile(Env("KESTRUM_BUILD_DIR") + "/demo/" + c.file, m, dialogs, {}, renamed));
    const OrderMaxima largest = LargestAverages(m.records, c.kind);
    for (size_t p = 0; p < 3; ++p) {
      EXPECT_GT(largest[p][1], 90.0) << "the fundamental of L" << p + 1;
      EXPECT_GE(largest[p][0], 0.0) << "no record of the kind";
      EXPECT_LT(largest[p][0], 5.0) << "the DC part of L" << p + 1;
    }
  }
}

// The monitor demonstration's EN 50160 report gave harmonic n what the
// pages show as order n - 1: harmonic 3 at 1.9-2.0 %, harmonic 2 at 0.1 %
// (the instrument's result line of harmonic n read table entry n - 1).
TEST(DemoMonitorReports, ReportedHarmonicsAreTheOrdersThePagesShow) {
  OpenedDemo demo;
  ASSERT_TRUE(demo.records);
  const str_map items = Build50160Items(demo.in);
  const OrderMaxima largest = LargestAverages(demo.m.records, code::VHarm);
  for (int n = 2; n <= 25; ++n)
    for (size_t p = 0; p < 3; ++p) {
      const std::string key = "H" + std::to_string(n) + "-L" + std::to_string(p + 1) + "-100Val";
      const auto it = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.first == key; });
      ASSERT_NE(it, items.end()) << key;
      const std::optional<double> reported = num::ParseDouble(it->second);
      ASSERT_TRUE(reported) << key << " = " << it->second;
      // The report writes one decimal.
      EXPECT_NEAR(*reported, largest[p][static_cast<size_t>(n)], 0.051) << key;
    }
}

}  // namespace
}  // namespace ks::reports
