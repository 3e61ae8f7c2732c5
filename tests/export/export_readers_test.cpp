// The text export of the demonstration measurement as its readers take it:
// the main window opens demo.hxqo, the user ticks every parameter (with the
// measurement status) or "Only Events" in the export dialog, in English and
// in German, and the file is read back as a script's CSV reader or a
// spreadsheet reads a tab-delimited file: strict UTF-8, one title per
// column, every line ended and as long as the header, dates no reader takes
// for another day, and the values of the page under the page's names.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLocale>
#include <QMdiSubWindow>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "app/charts/kit/chart_painter.h"
#include "app/charts/kit/label_format.h"
#include "app/export/cell_format.h"
#include "app/export/tdlgexport.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/medida.h"
#include "app/model/texts/translation.h"
#include "app/platform/numtext.h"
#include "app/shell/forms.h"
#include "app/shell/program_services.h"
#include "app/shell/shell_env.h"
#include "app/shell/tvp.h"
#include "app/view/phasor_window.h"
#include "app/view/tven.h"
#include "tests/export/export_fixture.h"
#include "tests/export/main_window_opening.h"
#include "tests/shell/desktop_test_support.h"
#include "tests/shell/fake_seam.h"
#include "tests/shell/qt_app.h"
#include "tests/support/german_locale.h"
#include "tests/support/qt_default_locale.h"

namespace ks::shell {
namespace {

using test::SilentDialogs;

// A German user for the scope, as the program starts under LANG=de_DE.UTF-8
// with KESTRUM_TAVIK_LANG=de: the C runtime's locale, Qt's default locale
// and from it the numbers and dates of the chart kit, and the translations.
class GermanUser {
 public:
  GermanUser() : qtLocale_(QLocale(QLocale::German, QLocale::Germany)) { Use("de"); }
  ~GermanUser() { Use("en"); }
  GermanUser(const GermanUser&) = delete;
  GermanUser& operator=(const GermanUser&) = delete;
  bool available() const { return runtime_.available(); }

 private:
  static void Use(const char* language) {
    setenv("KESTRUM_TAVIK_LANG", language, 1);
    texts::SetUpTranslation(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/locale");
    InstallQtTranslation(QString::fromLatin1(language));
    charts::InstallQtChartEnvironment();
  }
  ks::test::GermanLocale runtime_;
  ks::test::QtDefaultLocale qtLocale_;
};

enum class Choice { EveryParameterWithStatus, OnlyEvents };

// The bytes of the export the user makes of a demonstration file (demo.hxqo
// unless told) through the dialog.
std::string ExportDemo(Choice choice, const std::string& name, const char* file = "demo.hxqo",
                       const std::function<void(view::TVen&)>& prepare = {}) {
  TestApp();
  SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
  const QString demo = qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/demo/" + file;
  EXPECT_TRUE(QFileInfo::exists(demo));
  const std::string path = exporting::test::TempFolder("export_readers") + "/" + name;
  std::filesystem::remove(path);

  exporting::test::MainWindowOpening opened(demo);
  TVP& main = opened.main;
  RecordingSeam& seam = opened.seam;
  EXPECT_EQ(main.mdi()->subWindowList().size(), 1);
  if (prepare && !main.mdi()->subWindowList().empty())
    if (auto* view = qobject_cast<view::TVen*>(main.mdi()->subWindowList().front()->widget())) prepare(*view);
  auto* dialog = main.findChild<exporting::TDlgExport*>(QStringLiteral("TDlgExport"));
  if (!dialog) {
    ADD_FAILURE() << "no export dialog";
    return {};
  }
  // The dialog is modal: it is worked from inside its own event loop.
  QTimer::singleShot(0, dialog, [&] {
    if (choice == Choice::OnlyEvents) {
      dialog->CBEvents->click();
    } else {
      dialog->BotonAll->click();
      if (!dialog->CheckStatus->isChecked()) dialog->CheckStatus->click();
    }
    dialog->EditFilename->setText(QString::fromStdString(path));
    dialog->BotonOKClick();
  });
  main.FileExportClick();
  EXPECT_TRUE(seam.messages.empty()) << seam.texts().front();
  return exporting::test::ReadFile(path);
}

// The one export of every parameter each test of this file reads (made by
// whichever test asks first).
const std::string& EveryParameter() {
  static const std::string bytes = ExportDemo(Choice::EveryParameterWithStatus, "every.txt");
  return bytes;
}

// A strict UTF-8 decoder's verdict: the offset of the first byte that is not
// part of a well-formed sequence, or npos.
size_t FirstBadUtf8Byte(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || (n == 2 && c < 0xC2) || i + n > s.size()) return i;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return i;
    i += n;
  }
  return std::string::npos;
}

std::vector<std::string> Split(const std::string& s, const std::string& sep) {
  std::vector<std::string> out;
  size_t i = 0;
  for (size_t p; (p = s.find(sep, i)) != std::string::npos; i = p + sep.size()) out.push_back(s.substr(i, p - i));
  out.push_back(s.substr(i));
  return out;
}

// The lines as a reader splits them at CR LF; a file whose last line is
// ended gives an empty piece after it, which is dropped here.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines = Split(bytes, "\r\n");
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The column of a title in the header line; -1 when none.
int ColumnOf(const std::vector<std::string>& titles, const std::string& title) {
  for (size_t i = 0; i < titles.size(); ++i)
    if (titles[i] == title) return static_cast<int>(i);
  return -1;
}

// The averages of the first record of each code the pages show, as the view
// of demo.hxqo holds them (read once).
const std::map<uint8_t, std::array<float, 8>>& DemoFirstAverages() {
  static const std::map<uint8_t, std::array<float, 8>> averages = [] {
    std::map<uint8_t, std::array<float, 8>> out;
    TestApp();
    SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
    RecordingSeam seam;
    SilentDialogs dialogs;
    ShellServices services = MakeProgramServices(dialogs);
    const QString demo = qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/demo/demo.hxqo";
    services.openDialog = [&](const FileDialogRequest&) { return demo; };
    TVP main({"kestrum"}, services);
    main.createdForms = CreateStartupForms(&main);
    main.ShowSplashOnFirstShow = false;
    main.BotonOpenFileClick();
    if (main.mdi()->subWindowList().empty()) return out;
    auto* view = qobject_cast<view::TVen*>(main.mdi()->subWindowList().front()->widget());
    if (!view) return out;
    const ks::vector& records = view->measurement().records;
    for (uint8_t code : {code::THD, code::THD_GF}) {
      const std::vector<ItemInfo> items = records.ItemsOfType(code);
      if (items.empty()) continue;
      const OwnedRecord r = records.CopyItemAt(items.front().index);
      if (!r) continue;
      const auto& m = static_cast<const Medida&>(*r);
      std::array<float, 8>& a = out[code];
      for (size_t i = 0; i < 8 && i < m.avgValues.size(); ++i) a[i] = m.avgValues[i];
    }
    return out;
  }();
  return averages;
}

// A German user's "Only Events" export of demo.hxqo came in Windows-1252
// ("Schnelle Spannungs\xE4nderung"): a UTF-8 reader stopped at the first
// rapid voltage change (pandas with UnicodeDecodeError) or showed
// "Spannungs\uFFFDnderung". The file is UTF-8 throughout, as the system's.
TEST(ExportReaders, RegressionAGermanEventsExportWasNotUtf8) {
  TestApp();
  std::string bytes;
  {
    GermanUser german;
    KS_REQUIRE_GERMAN_LOCALE(german);
    bytes = ExportDemo(Choice::OnlyEvents, "events_de.txt");
  }
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(FirstBadUtf8Byte(bytes), std::string::npos)
      << "at byte " << FirstBadUtf8Byte(bytes) << ": "
      << bytes.substr(FirstBadUtf8Byte(bytes) < 40 ? 0 : FirstBadUtf8Byte(bytes) - 40, 60);
  EXPECT_NE(bytes.find("\tSchnelle Spannungs\xC3\xA4nderung\t"), std::string::npos);
  EXPECT_EQ(bytes.rfind("Datum\tZeit\tTyp\t", 0), 0u) << bytes.substr(0, 60);
}

// Every status column of a one-value-a-channel parameter was titled by its
// channel alone ("L1N Status" 104 times, 604 titles twice or more in the
// demonstration's export), so a reader renamed them ".1" ... ".103" and no
// one could tell whose status a column was. Every title is the parameter's,
// and no two are alike.
TEST(ExportReaders, RegressionStatusColumnsWereTitledByTheirChannelAlone) {
  const std::vector<std::string> lines = Lines(EveryParameter());
  ASSERT_GT(lines.size(), 1u);
  const std::vector<std::string> titles = Split(lines.front(), "\t");
  std::map<std::string, int> seen;
  for (const std::string& t : titles) ++seen[t];
  int repeated = 0;
  std::string first;
  for (const auto& [title, count] : seen) {
    if (count < 2) continue;
    repeated += count;
    if (first.empty()) first = title;
  }
  EXPECT_EQ(repeated, 0) << "\"" << first << "\" " << seen[first] << " times, of " << titles.size() << " titles";
  EXPECT_GE(ColumnOf(titles, "Pst L1N Status"), 0);
  EXPECT_EQ(ColumnOf(titles, "L1N Status"), -1);
}

// With "Include measurement status" ticked, demo.hxqo's export had 1,396
// status columns and every one of them empty: its status words are clear,
// and a clear word wrote nothing, nor did a quantity without a status word.
// A clear word writes "OK", a set one its marks, a quantity without a word
// "-"; only a status beside no value at all stays empty.
TEST(ExportReaders, RegressionTheStatusColumnsOfAClearMeasurementWereEmpty) {
  const std::vector<std::string> lines = Lines(EveryParameter());
  ASSERT_GT(lines.size(), 1u);
  const std::vector<std::string> titles = Split(lines.front(), "\t");
  std::vector<std::vector<std::string>> rows;
  for (size_t l = 1; l < lines.size(); ++l) rows.push_back(Split(lines[l], "\t"));
  int statusColumns = 0, empty = 0;
  std::string firstEmpty;
  std::map<std::string, int> words;
  for (size_t c = 1; c < titles.size(); ++c) {
    const std::string& t = titles[c];
    if (t.size() < 7 || t.compare(t.size() - 7, 7, " Status") != 0) continue;
    ++statusColumns;
    bool written = false, valued = false;
    for (const std::vector<std::string>& r : rows) {
      if (c >= r.size()) continue;
      if (!r[c].empty()) ++words[r[c]];
      written = written || !r[c].empty();
      valued = valued || !r[c - 1].empty();
    }
    if (valued && !written && ++empty == 1) firstEmpty = t;
  }
  EXPECT_GT(statusColumns, 1000);
  EXPECT_EQ(empty, 0) << empty << " of " << statusColumns << " status columns empty beside their values, the first \""
                      << firstEmpty << "\"";
  EXPECT_GT(words["OK"], 0);
  for (const auto& [word, count] : words) EXPECT_TRUE(word == "OK" || word == "-" || word.front() == '(') << word;
}

// Every row ended in a tab, which a reader took for one more, empty column
// under an empty title, and the last line had no line end. Every line ends
// with CR LF, the last one too, and holds as many fields as the header has
// titles, none of them empty.
TEST(ExportReaders, RegressionEveryLineEndedInATabAndTheLastHadNoLineEnd) {
  const std::string& bytes = EveryParameter();
  ASSERT_GT(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  const std::vector<std::string> lines = Lines(bytes);
  ASSERT_GT(lines.size(), 1000u);  // a week of 10-minute rows
  const std::vector<std::string> titles = Split(lines.front(), "\t");
  for (size_t i = 0; i < titles.size(); ++i) EXPECT_FALSE(titles[i].empty()) << "title " << i + 1;
  for (size_t l = 1; l < lines.size(); ++l) {
    ASSERT_EQ(Split(lines[l], "\t").size(), titles.size()) << "line " << l + 1 << ": " << lines[l].substr(0, 80);
    ASSERT_EQ(lines[l].find('\n'), std::string::npos) << "line " << l + 1;
  }
}

// In the "Only Events" export of demo.hxqo the transient's line gave each
// channel it was held on an empty cell and then the caption, and skipped the
// duration, so it had ten fields under eight titles ("Transient" under
// "Duration", "L2N" and "NG"): pandas stopped with "Expected 8 fields in
// line 4, saw 10". Every event line stands under the header's columns, the
// channels a transient was held on in the channel column.
TEST(ExportReaders, RegressionTheTransientsEventLineHadMoreFieldsThanTheHeader) {
  const std::vector<std::string> lines = Lines(ExportDemo(Choice::OnlyEvents, "events.txt"));
  ASSERT_GT(lines.size(), 1u);
  const std::vector<std::string> titles = Split(lines.front(), "\t");
  ASSERT_EQ(titles.size(), 10u) << lines.front();
  int transients = 0;
  for (size_t l = 1; l < lines.size(); ++l) {
    const std::vector<std::string> cells = Split(lines[l], "\t");
    EXPECT_EQ(cells.size(), titles.size()) << "line " << l + 1 << ": " << lines[l];
    if (cells.size() != titles.size() || cells[2] != "Transient") continue;
    ++transients;
    EXPECT_NE(cells[4], "") << "the channels it was held on: line " << l + 1;
    for (size_t c = 6; c < cells.size(); ++c) EXPECT_EQ(cells[c], "") << titles[c] << ", line " << l + 1;
  }
  EXPECT_GT(transients, 0);
}

// A number as a script's reader takes it, in the export's decimal separator;
// none for a cell that is no number.
std::optional<double> NumberOf(std::string cell, char decimal) {
  if (cell.empty()) return std::nullopt;
  for (char& c : cell)
    if (c == decimal) c = '.';
  double v = 0;
  const auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), v);
  if (ec != std::errc() || end != cell.data() + cell.size()) return std::nullopt;
  return v;
}

// "Only Events" could not be computed with: its channel columns held text
// ("#" for every channel but the event's, "Transient" in a transient's),
// one column mixed the dips' volts with the events' percent under no unit,
// and the duration "0m.0s.120ms." was no time for pandas or Calc; and
// monitor.hxqo's export left out the harmonic event (6.2 %) that its
// reports list, and gave its interruptions the level 0 where the reports
// give 4.60 V. Every cell under a channel is a number or empty, the unit
// has its column, the duration is seconds, in English and German, and
// monitor.hxqo's file names the events its reports name.
TEST(ExportReaders, RegressionOnlyEventsCouldNotBeComputedWith) {
  TestApp();
  struct Export {
    const char* file;
    bool german;
    std::string bytes;
  } exports[] = {{"demo.hxqo", false, {}}, {"monitor.hxqo", false, {}}, {"monitor.hxqo", true, {}}};
  for (Export& e : exports) {
    if (!e.german) {
      e.bytes = ExportDemo(Choice::OnlyEvents, std::string("computable_") + e.file + ".txt", e.file);
      continue;
    }
    GermanUser german;
    KS_REQUIRE_GERMAN_LOCALE(german);
    e.bytes = ExportDemo(Choice::OnlyEvents, std::string("computable_de_") + e.file + ".txt", e.file);
  }
  for (const Export& e : exports) {
    SCOPED_TRACE(std::string(e.file) + (e.german ? " German" : " English"));
    const std::vector<std::string> lines = Lines(e.bytes);
    ASSERT_GT(lines.size(), 1u);
    const std::vector<std::string> titles = Split(lines.front(), "\t");
    ASSERT_GE(titles.size(), 10u) << lines.front();
    EXPECT_EQ(titles[3], e.german ? "Dauer (s)" : "Duration (s)");
    EXPECT_EQ(titles[5], e.german ? "Einheit" : "Unit");
    const char decimal = e.german ? ',' : '.';
    int harmonic = 0, interruptions = 0;
    for (size_t l = 1; l < lines.size(); ++l) {
      const std::vector<std::string> cells = Split(lines[l], "\t");
      ASSERT_EQ(cells.size(), titles.size()) << lines[l];
      EXPECT_TRUE(cells[3].empty() || NumberOf(cells[3], decimal)) << "duration " << cells[3];
      EXPECT_TRUE(cells[5].empty() || cells[5] == "V" || cells[5] == "A" || cells[5] == "%" || cells[5] == "Hz")
          << cells[5];
      std::optional<double> level;
      for (size_t c = 6; c < cells.size(); ++c) {
        EXPECT_TRUE(cells[c].empty() || NumberOf(cells[c], decimal)) << titles[c] << ": " << lines[l];
        if (!cells[c].empty()) level = NumberOf(cells[c], decimal);
      }
      EXPECT_EQ(level.has_value(), !cells[5].empty()) << "a level has its unit: " << lines[l];
      if (std::string(e.file) != "monitor.hxqo") continue;
      if (cells[5] == "%" && level && std::fabs(*level - 6.2) < 1e-3) ++harmonic;
      if (cells[2].rfind(e.german ? "Versorgungsunterbrechung" : "Interruption", 0) == 0) {
        ++interruptions;
        EXPECT_EQ(cells[5], "V") << lines[l];
        EXPECT_NEAR(level.value_or(0.0), 4.6, 1e-3) << lines[l];
        EXPECT_NEAR(NumberOf(cells[3], decimal).value_or(0.0), 95.5, 1e-6) << lines[l];
      }
    }
    if (std::string(e.file) == "monitor.hxqo") {
      EXPECT_EQ(lines.size() - 1, 6u) << "the six events of the reports";
      EXPECT_EQ(harmonic, 1);
      EXPECT_EQ(interruptions, 3);
    }
  }
}

// The file wrote Active Power as 3557.341 where the page shows "3.557 kW",
// and named no unit: a reader checking one against the other was out by a
// thousand. Every value column names the unit its numbers are in.
TEST(ExportReaders, RegressionTheExportNamedNoUnit) {
  const std::vector<std::string> lines = Lines(EveryParameter());
  ASSERT_GT(lines.size(), 1u);
  const std::vector<std::string> titles = Split(lines.front(), "\t");
  const std::vector<std::string> row = Split(lines[1], "\t");
  struct Case {
    const char* title;
    double low, high;  // what the demonstration's first row holds there
  };
  const Case cases[] = {
      {"Active Power Total Avg (W)", 1000.0, 1e6},
      {"Vrms ph-n L1N Avg (V)", 200.0, 260.0},
      {"Current L1 Avg (A)", 1.0, 1000.0},
      {"Frequency Avg (Hz)", 49.0, 51.0},
      {"Active Energy Total Avg (Wh)", 0.0, 1e9},
      {"THD V L1N Avg (%)", 0.5, 10.0},
      {"Voltage Harmonic Phase Angle 5 L1N (\xC2\xB0)", -360.0, 360.0},
      {"Accumulated Costs Total Avg (EUR)", 0.0, 1e9},
      {"Pst L1N", 0.0, 20.0},  // a number without a unit
  };
  for (const Case& c : cases) {
    const int col = ColumnOf(titles, c.title);
    ASSERT_GE(col, 0) << c.title;
    if (row[static_cast<size_t>(col)].empty()) continue;  // the flicker comes every two hours
    const std::optional<double> read = ks::num::ParseDouble(row[static_cast<size_t>(col)]);
    ASSERT_TRUE(read) << c.title << ": " << row[static_cast<size_t>(col)];
    const double v = *read;
    EXPECT_GE(v, c.low) << c.title;
    EXPECT_LE(v, c.high) << c.title;
  }
  // Status columns are flags, not numbers: no unit.
  EXPECT_GE(ColumnOf(titles, "Active Power Total Status"), 0);
}

// The phases' sum of the accumulated costs and of the losses, quantities that
// are themselves sums of their parts, was titled "Accumulated Costs Total
// Total" ("Kumulierte Kosten gesamt Gesamt"): one word twice, in English and
// German. The sum is named once; its phases keep their channel names.
TEST(ExportReaders, RegressionTheExportNamedATotalTwice) {
  std::string german;
  {
    GermanUser user;
    KS_REQUIRE_GERMAN_LOCALE(user);
    german = ExportDemo(Choice::EveryParameterWithStatus, "every_de.txt");
  }
  const struct {
    const char* language;
    std::string header;
    const char* twice;
    std::vector<const char*> titles;
  } cases[] = {
      {"en",
       Lines(EveryParameter()).front(),
       "total total",
       {"Accumulated Costs Total Min (EUR)", "Accumulated Costs Total L1N Min (EUR)",
        "Accumulated Costs Total Status"}},
      {"de",
       Lines(german).front(),
       "gesamt gesamt",
       {"Kumulierte Kosten gesamt Min (EUR)", "Kumulierte Kosten gesamt L1N Min (EUR)",
        "Kumulierte Kosten gesamt Status"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    const std::vector<std::string> titles = Split(c.header, "\t");
    for (const std::string& t : titles) {
      std::string lower = t;
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
      EXPECT_EQ(lower.find(c.twice), std::string::npos) << t;
    }
    for (const char* t : c.titles) EXPECT_GE(ColumnOf(titles, t), 0) << t;
  }
}

// The date "01/03/2026" is 3 January to a reader that takes the month first
// (pandas without dayfirst, an en-US spreadsheet); the German file wrote
// "01.03.26" and "00:10:00.000", which a German spreadsheet keeps as text.
// The date is ISO 8601 in every language, the milliseconds follow the
// locale's decimal separator.
TEST(ExportReaders, RegressionTheExportWroteDatesAReaderTakesForAnotherDay) {
  const std::vector<std::string> english = Lines(EveryParameter());
  ASSERT_GT(english.size(), 1u);
  // The first interval of the measurement ends at ten past midnight.
  EXPECT_EQ(english[1].rfind("2026-03-01\t00:10:00.000\t", 0), 0u) << english[1].substr(0, 40);
  TestApp();
  std::string german;
  {
    GermanUser user;
    KS_REQUIRE_GERMAN_LOCALE(user);
    german = ExportDemo(Choice::OnlyEvents, "dates_de.txt");
  }
  const std::vector<std::string> lines = Lines(german);
  ASSERT_GT(lines.size(), 1u);
  // The first event, the dip of 1 March 2026 at 18:43:12.
  EXPECT_EQ(lines[1].rfind("2026-03-01\t18:43:12,000\t", 0), 0u) << lines[1].substr(0, 40);
  for (size_t l = 1; l < lines.size(); ++l) {
    const std::vector<std::string> cells = Split(lines[l], "\t");
    ASSERT_GE(cells.size(), 2u) << "line " << l + 1;
    EXPECT_EQ(cells[0].size(), 10u) << "line " << l + 1 << ": " << cells[0];
    EXPECT_EQ(cells[0][4], '-') << "line " << l + 1 << ": " << cells[0];
    ASSERT_EQ(cells[1].size(), 12u) << "line " << l + 1 << ": " << cells[1];
    EXPECT_EQ(cells[1][8], ',') << "line " << l + 1 << ": " << cells[1];
  }
}

// The export's "THD V L1N" columns held the values of the page's "V THDGF"
// row (2.23 % in the first interval), and the page's "THD V" row (2.14 %)
// was in no column. Each stands in a column of the page's name.
TEST(ExportReaders, RegressionTheExportsThdVColumnsHeldTheVThdgfRow) {
  const std::vector<std::string> lines = Lines(EveryParameter());
  ASSERT_GT(lines.size(), 1u);
  const std::vector<std::string> titles = Split(lines.front(), "\t");
  const std::vector<std::string> row = Split(lines[1], "\t");
  struct Case {
    const char* title;
    uint8_t code;
    int slot;
  };
  const Case cases[] = {
      {"THD V L1N Avg (%)", code::THD, 0},
      {"THD A L1 Avg (%)", code::THD, 4},
      {"V THDGF L1N Avg (%)", code::THD_GF, 0},
      {"A THDGF L1 Avg (%)", code::THD_GF, 4},
  };
  const auto& averages = DemoFirstAverages();
  for (const Case& c : cases) {
    const int col = ColumnOf(titles, c.title);
    ASSERT_GE(col, 0) << c.title;
    ASSERT_EQ(averages.count(c.code), 1u) << c.title;
    // The record's own slot: both kinds hold all eight channels.
    std::string expected =
        exporting::NumberCell(averages.at(c.code)[static_cast<size_t>(c.slot)], charts::CurrentLabelLocale());
    expected.pop_back();  // its tab
    EXPECT_EQ(row[static_cast<size_t>(col)], expected) << c.title;
  }
}

// After the Harmonics page was set to RMS the export titled its harmonic
// columns "Volts Harmonics 1 L1N Avg (%)" over 229.304, which the page shows
// as 229.3 V. The unit follows the scale the tables are in.
TEST(ExportReaders, RegressionHarmonicColumnsWereTitledPercentOverVolts) {
  const std::string bytes = ExportDemo(Choice::EveryParameterWithStatus, "harmonics_rms.txt", "demo.hxqo",
                                       [](view::TVen& v) { v.SelectorHarmChange(2); });
  const std::vector<std::string> lines = Lines(bytes);
  ASSERT_GT(lines.size(), 1u);
  const std::vector<std::string> titles = Split(lines.front(), "\t");
  const int volts = ColumnOf(titles, "Volts Harmonics 1 L1N Avg (V)");
  std::string harmonics;  // what the header has instead
  for (const std::string& t : titles)
    if (t.find("Harmonics 1 L1N") != std::string::npos) harmonics += t + "; ";
  EXPECT_GE(volts, 0) << "no harmonic column in volts: " << harmonics;
  EXPECT_EQ(ColumnOf(titles, "Volts Harmonics 1 L1N Avg (%)"), -1);
  ASSERT_GE(volts, 0);
  const std::vector<std::string> first = Split(lines[1], "\t");
  ASSERT_GT(first.size(), static_cast<size_t>(volts));
  const double h1 = NumberOf(first[static_cast<size_t>(volts)], '.').value_or(0.0);
  EXPECT_GT(h1, 200.0) << first[static_cast<size_t>(volts)];
  EXPECT_LT(h1, 260.0) << first[static_cast<size_t>(volts)];
}

// The dialog and the Flicker page show "\u2206V/V"; the English export titled
// the column "DV/V L1N Min (%)", the German one "\u2206V/V L1N Min (%)", so a
// script written for one file missed the column in the other. Both titles
// begin with the shown name.
TEST(ExportReaders, RegressionTheFlickerDvvColumnHadAnotherNameInEachLanguage) {
  std::string english = EveryParameter(), german;
  {
    GermanUser user;
    KS_REQUIRE_GERMAN_LOCALE(user);
    german = ExportDemo(Choice::EveryParameterWithStatus, "every_de.txt");
  }
  auto dvv = [](const std::string& bytes) {
    std::vector<std::string> out;
    for (const std::string& t : Split(Lines(bytes).front(), "\t"))
      if (t.find("V/V") != std::string::npos) out.push_back(t.substr(0, t.find(' ')));  // the parameter's name
    return out;
  };
  const std::vector<std::string> en = dvv(english), de = dvv(german);
  ASSERT_FALSE(en.empty());
  EXPECT_EQ(en, de);
  EXPECT_EQ(en.front(), "\xE2\x88\x86V/V");
}

}  // namespace
}  // namespace ks::shell

namespace ks::shell {
namespace {

// The phasor window opened on the demonstration week shows the first
// interval; the figures it gives as recorded are the export's cells of that
// interval, under the export's titles.
TEST(ExportReaders, ThePhasorWindowsRecordedComponentsAreTheExportsCells) {
  charts::PhasorReading reading;
  const std::string bytes =
      ExportDemo(Choice::EveryParameterWithStatus, "phasors.txt", "demo.hxqo", [&reading](view::TVen& v) {
        v.ShowPhasorWindow();
        reading = v.phasorWindow()->reading();
      });
  const std::vector<std::string> lines = Lines(bytes);
  ASSERT_GT(lines.size(), 1u);
  const std::vector<std::string> titles = Split(lines.front(), "\t");
  const std::vector<std::string> row = Split(lines[1], "\t");
  ASSERT_EQ(row[1], "00:10:00.000");
  ASSERT_EQ(reading.source, charts::PhasorSource::HarmonicAngles);
  const charts::RecordedSequence& rec = reading.recorded;
  struct Case {
    const char* title;
    double value;
  } cases[] = {
      {"Unbalance Vpos Avg (V)", rec.voltagePositive}, {"Unbalance Vneg Avg (V)", rec.voltageNegative},
      {"Unbalance Vzero Avg (V)", rec.voltageZero},    {"Unbalance Apos Avg (A)", rec.currentPositive},
      {"Unbalance Aneg Avg (A)", rec.currentNegative}, {"Unbalance Azero Avg (A)", rec.currentZero},
      {"Unbalance Vn Avg (%)", rec.voltageUnbalance},  {"Unbalance Vz Avg (%)", rec.voltageZeroUnbalance},
  };
  std::string unbalance;  // the titles the header has
  for (const std::string& t : titles)
    if (t.rfind("Unbalance", 0) == 0) unbalance += t + "; ";
  for (const Case& c : cases) {
    const int col = ColumnOf(titles, c.title);
    ASSERT_GE(col, 0) << c.title << " among " << unbalance;
    std::string expected = exporting::NumberCell(static_cast<float>(c.value), charts::CurrentLabelLocale());
    expected.pop_back();  // its tab
    EXPECT_EQ(row[static_cast<size_t>(col)], expected) << c.title;
  }
}

}  // namespace
}  // namespace ks::shell
