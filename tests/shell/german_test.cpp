// The program in German: its catalogue holds every text the program shows and
// nothing else, a German window shows no English text that has a translation,
// and no caption of a form or dialog is cut at its default size.
//
// The program's texts are read from what it really shows: the main window and
// every start-up form and dialog, the views of the demonstration files with
// each of their pages in front and the download dialog on the demonstration
// card (tests/shell/shown_texts.h walks their widgets, menus, tabs, headers
// and charts), plus the text tables behind its messages and the literals the
// code hands to the translation where it uses them. A text the code puts
// together from the table's words and data (a grid header of a channel and a
// series, an event page's tab) counts by its words: the catalogue holds the
// words, and a German window shows each of them in German.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>

#include "app/charts/kit/chart_painter.h"
#include "app/download/download_chain.h"
#include "app/download/download_connection.h"
#include "app/download/download_texts.h"
#include "app/download/port_failure.h"
#include "app/export/export_params.h"
#include "app/export/tdlgexport.h"
#include "app/file/measurement_file.h"
#include "app/file/read_failure_reason.h"
#include "app/model/record_store_room.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"
#include "app/model/work_folder.h"
#include "app/platform/settings_store.h"
#include "app/prefs/pref_form.h"
#include "app/shell/command_line.h"
#include "app/shell/settings_notice.h"
#include "app/shell/shell_env.h"
#include "app/shell/start_up.h"
#include "app/view/tven.h"
#include "app/view/tven_form.h"
#include "kestrum/result_code.h"
#include "tests/shell/page_tour.h"
#include "tests/shell/page_tour_drawn.h"
#include "tests/shell/qt_app.h"
#include "tests/shell/shown_texts.h"

namespace {

using namespace ks;
using ks::test::ShownText;

std::string SourceDir() { return qEnvironmentVariable("KESTRUM_SOURCE_DIR").toStdString(); }
std::string BuildDir() { return qEnvironmentVariable("KESTRUM_BUILD_DIR").toStdString(); }
std::string PoFile() { return SourceDir() + "/app/model/texts/po/de.po"; }

// The first 40000 bytes of the waveform demonstration file, as a copy that
// broke off leaves it, at path.
void WriteCutWaveform(const std::string& path) {
  std::ifstream whole(BuildDir() + "/demo/waveform.hxqo", std::ios::binary);
  std::string bytes(40000, '\0');
  whole.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::ofstream(path, std::ios::binary).write(bytes.data(), whole.gcount());
}

// The language of the translations from now on ("en": none), with the
// locale of a user of it as the program installs it (QLocale's default and,
// from it, the numbers and dates of the chart kit and the reports): a German
// user's under "de", the neutral one under "en".
void UseLanguage(const char* language) {
  setenv("KESTRUM_TAVIK_LANG", language, 1);
  texts::SetUpTranslation(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/locale");
  shell::InstallQtTranslation(QString::fromLatin1(language));
  QLocale::setDefault(std::string(language) == "de" ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c());
  charts::InstallQtChartEnvironment();
}

// text -> where it was first seen.
using TextMap = std::map<std::string, std::string>;

void Add(TextMap& into, const QString& text, const QString& where) {
  if (!test::IsWord(text)) return;
  into.emplace(text.toStdString(), where.toStdString());
}

void AddTables(TextMap& into) {
  const texts::TranslatedTextTable& table = texts::MainTextTable();
  for (size_t l = 0; l < texts::kLabelCount; ++l) {
    const auto label = static_cast<texts::Label>(l);
    Add(into, QString::fromStdString(table.Text(label)),
        QString("text table ") + texts::TranslatedTextTable::Name(label));
  }
  for (size_t m = 0; m < texts::kMemoCount; ++m) {
    const auto memo = static_cast<texts::Memo>(m);
    for (size_t i = 0; i < table.LineCount(memo); ++i)
      Add(into, QString::fromStdString(table.Line(memo, i)),
          QString("text table ") + texts::TranslatedTextTable::Name(memo) + " line " + QString::number(i));
  }
  const download::DownloadTextTable& dialog = download::DownloadTexts();
  for (size_t l = 0; l < download::kDialogLabelCount; ++l) {
    const auto label = static_cast<download::DialogLabel>(l);
    Add(into, QString::fromStdString(dialog.Text(label)), "download dialog label");
  }
  for (auto memo : {download::DialogMemo::TextoErrores, download::DialogMemo::MemoWarnings,
                    download::DialogMemo::MemoStoreEndsEarly})
    for (size_t i = 0; i < dialog.LineCount(memo); ++i)
      Add(into, QString::fromStdString(dialog.Line(memo, i)), "download dialog memo line " + QString::number(i));
}

// The texts the program puts together where it shows them, and where that is.
const std::vector<test::ComposedForm> kComposedForms = {
    // The Spreadsheet page's channel boxes: the main window's voltage and
    // current channel; its grid's value columns: a box's caption and a series.
    {"/ToolbarSpreadsheet/Check", "<channel> / <channel>"},
    {"HojaSpreadsheet/Rejilla", "<channel> / <channel> {CadenaMin|CadenaAvg|CadenaMax}"},
    {"HojaSpreadsheet/Rejilla", "{CadenaTotal} {CadenaMin|CadenaAvg|CadenaMax}"},
    // The event pages' tabs: the event's kind, the RMS event's number and time.
    {"HojaPestanyas/qt_tabwidget_tabbar (tab)", "{CadenaWaveEvent}: {EventType*}"},
    {"HojaPestanyas/qt_tabwidget_tabbar (tab)",
     "[{DetailText}]{CadenaRMSEventNum}<number>[: {EventType*}]  <any> {CadenaMsec}"},
};

std::string PoQuoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// What a tour shows.
struct Shown {
  TextMap texts;        // the program's words, each whole
  std::string english;  // composed texts with a word in English, and the word
  std::set<int> forms;  // the composed forms met
  // Every axis title a chart shows, with where (the texts above keep one place each).
  std::vector<std::pair<std::string, std::string>> axisTitles;
};

// The composed forms no text of `shown` was of.
std::string FormsNotMet(const Shown& shown) {
  std::string missing;
  for (size_t i = 0; i < kComposedForms.size(); ++i)
    if (!shown.forms.count(static_cast<int>(i)))
      missing += "  " + kComposedForms[i].form.toStdString() + " (" + kComposedForms[i].place.toStdString() + ")\n";
  return missing;
}

// Which texts of a window count.
enum class Take {
  Everything,  // all it shows
  Captions,    // its design captions: no combo-box items, no chart texts, not the Window menu's file names
};

// Shown, but names rather than words: the program's name and version in the
// main window's title, the serial ports the port box lists (its tip is a
// text of the program's), a view's title (its measurement's name and file),
// the file names of the Window menu, the stores and screens a card lists.
bool IsName(const ShownText& t) {
  if (t.where == QLatin1String("VP (title)")) return true;
  if (t.where.contains(QLatin1String("/ComPortSelector ")) && t.kind == ShownText::Item) return true;
  if (t.where.contains(QLatin1String("/WindowMenuItem "))) return true;
  for (const char* list : {"/ListaMedidas ", "/CheckListPantallas ", "/ListaTasks "})
    if (t.where.contains(QLatin1String(list))) return true;
  return false;
}

// The catalogue's German texts, longest first: its translations and the
// entries it keeps as they are ("THD", "L1N").
QStringList GermanTextsOf(const test::Catalogue& catalogue) {
  std::set<std::string> unique;
  for (const auto& [id, str] : catalogue.entries)
    if (!str.empty()) unique.insert(str);
  QStringList out;
  // A text with placeholders shows as its pieces between the values.
  static const QRegularExpression placeholder(QStringLiteral("%[0-9]+|%l?[a-z]"));
  for (const std::string& t : unique) {
    const QString whole = test::WithoutMnemonic(QString::fromStdString(t));
    QStringList pieces = whole.split(placeholder);
    pieces << whole;
    for (const QString& piece : pieces) {
      const QString q = piece.trimmed();
      const bool words = std::any_of(q.begin(), q.end(), [](QChar c) { return c.isLetter(); });
      if ((words || piece == whole) && !q.isEmpty() && !out.contains(q)) out << q;
    }
  }
  std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  return out;
}

// What of a text a German window shows no entry of the catalogue gives: the
// text with every German text of the catalogue taken out where it stands as
// words of its own ("Unsymmetrie Vn (%) Max" is "Unsymmetrie Vn", " (%)" and
// "Max"), and its data left out (numbers, dates, times, units, channel names,
// harmonic orders "H5", the tolerance curves' names ITIC and CBEMA); empty
// when nothing is left.
// "Unbal Vn(%) Max" leaves "Unbal Vn".
QString NotFromCatalogue(const QString& shown, const QStringList& german) {
  QString text = test::WithoutMnemonic(shown);
  auto letter = [&](qsizetype i) { return i >= 0 && i < text.size() && text[i].isLetter(); };
  for (const QString& word : german) {
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
      const bool starts = !(word.front().isLetter() && letter(at - 1));
      const bool ends = !(word.back().isLetter() && letter(at + word.size()));
      if (starts && ends) text.replace(at, word.size(), QStringLiteral(" "));
    }
  }
  static const QRegularExpression data(QStringLiteral(
      "^([-+]?[0-9][0-9.,:]*(V|A|W|VA|var|VAr|Hz|kHz|kW|kWh|Wh|ms|s|min|h|d|MB|GB|px|%)?|H[0-9]+|"
      "V|A|W|VA|kVA|var|VAr|kvar|Hz|kHz|kW|kWh|Wh|kVAh|kvarh|varh|ms|s|min|h|d|MB|GB|px|us|\u00B5s|\u00B0|"
      "L[1-3]{1,2}N?|L?N?G|[ABC]{1,2}N?|N|ITIC|CBEMA)$"));
  QStringList left;
  for (const QString& token :
       text.split(QRegularExpression(QStringLiteral("[^\\w.,:\u00B5\u00B0%]+")), Qt::SkipEmptyParts)) {
    bool letters = false;
    for (QChar c : token) letters = letters || c.isLetter();
    if (letters && !data.match(token).hasMatch()) left << token;
  }
  return left.join(' ');
}

// The texts the code translates where it uses them, by their literal message
// id: texts::Translate("..."), TranslateInContext("context", "...") and the
// dialogs' Tr("...") (adjacent literals joined, as the compiler joins them).
void AddTranslatedLiterals(TextMap& into) {
  static const std::regex call(
      R"re(\b(?:Translate|Tr|TranslateInContext)\(\s*(?:"((?:[^"\\]|\\.)*)"\s*,\s*)?((?:"(?:[^"\\]|\\.)*"\s*)+)\))re");
  static const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(SourceDir() + "/app")) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    std::ifstream in(entry.path());
    const std::string code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto m = std::sregex_iterator(code.begin(), code.end(), call); m != std::sregex_iterator(); ++m) {
      // A context and its id are one entry, as gettext keeps them.
      std::string text = (*m)[1].matched ? (*m)[1].str() + '\004' : std::string();
      const std::string parts = (*m)[2].str();
      for (auto l = std::sregex_iterator(parts.begin(), parts.end(), literal); l != std::sregex_iterator(); ++l) {
        const std::string piece = (*l)[1].str();
        for (size_t i = 0; i < piece.size(); ++i) {
          if (piece[i] == '\\' && i + 1 < piece.size()) {
            const char c = piece[++i];
            text += c == 'n' ? '\n' : c;
          } else {
            text += piece[i];
          }
        }
      }
      Add(into, QString::fromStdString(text),
          QString::fromStdString(std::filesystem::relative(entry.path(), SourceDir()).string()));
    }
  }
}

// The export dialog lists its hidden parameter boxes by their English
// captions, translated as it lists them.
void AddExportBoxes(TextMap& into) {
  for (int p = 0; p < exporting::kParamCount; ++p) {
    const auto param = static_cast<exporting::Param>(p);
    if (!exporting::IsFlagParam(param)) Add(into, exporting::BoxCaption(param), "export dialog parameter box");
  }
}

void AddWidgets(Shown& into, const test::ComposedTexts& composed, QWidget* root, Take take) {
  for (const ShownText& t : test::TextsOf(root)) {
    if (t.kind == ShownText::Chart && t.where.endsWith(QLatin1String("/axis")))
      into.axisTitles.emplace_back(t.text.toStdString(), t.where.toStdString());
    if (IsName(t)) continue;
    if (take == Take::Captions && (t.kind != ShownText::Caption || t.where.contains(QLatin1String("/WindowMenuItem "))))
      continue;
    if (const int form = composed.FormOf(t); form >= 0) {
      into.forms.insert(form);
      for (const QString& word : composed.EnglishWords(t, form))
        into.english += "  " + PoQuoted(t.text.toStdString()) + " (" + t.where.toStdString() +
                        "): " + PoQuoted(word.toStdString()) + "\n";
      continue;
    }
    Add(into.texts, t.text, t.where);
  }
}

// What the export dialog reads of the main window.
class PlainExportShell : public exporting::ExportShell {
 public:
  bool ExportWaveformMode() const override { return false; }
  void ClearExportWaveformMode() override {}
  bool MaximumGraph() const override { return true; }
  bool AverageGraph() const override { return true; }
  bool MinimumGraph() const override { return true; }
};

// The program's texts on a tour of its windows in the language in use. The
// program's own words are the tables, the main window and the start-up forms
// as they are made and the design captions of the views; once measurements
// are open, combo boxes, charts and the download dialog also show texts put
// together from those words and the data, which count only with everything.
Shown ShownTexts(Take take) {
  Shown shown;
  TextMap& texts = shown.texts;
  test::TourWindow tour;
  // The table's words as the main window translated them.
  const test::ComposedTexts composed(kComposedForms);
  EXPECT_EQ(composed.error(), "");
  AddTables(texts);
  if (take == Take::Captions) {
    AddTranslatedLiterals(texts);
    AddExportBoxes(texts);
  }
  if (take == Take::Captions)
    for (const view::SheetSpec& sheet : view::kSheetSpecs) Add(texts, sheet.caption, "page " + QString(sheet.name));
  AddWidgets(shown, composed, &tour.main(), Take::Everything);
  for (const std::string& file : test::DemoFiles()) {
    view::TVen* view = tour.OpenDemo(file);
    if (!view) {
      ADD_FAILURE() << "cannot open " << file;
      continue;
    }
    for (int page : test::VisiblePages(*view)) {
      test::TourWindow::ShowPage(*view, page);
      AddWidgets(shown, composed, view, take);
    }
    // The export dialog lists the view's parameters as it shows.
    if (auto* dialog = tour.main().findChild<exporting::TDlgExport*>(); dialog && take == Take::Everything) {
      PlainExportShell shell;
      dialog->FormShow(*view, shell);
      AddWidgets(shown, composed, dialog, take);
    }
  }
  if (take == Take::Everything) {
    AddWidgets(shown, composed, &tour.main(), take);
    for (size_t i = 0; i < tour.StoreCount(); ++i) {
      // The download dialog with the store chosen and its preview drawn.
      AddWidgets(shown, composed, &tour.SelectStore(i), take);
      view::TVen* view = tour.DownloadStore(i);
      if (view) AddWidgets(shown, composed, view, take);
      AddWidgets(shown, composed, &tour.main(), take);
    }
    // A measurement file cut short, as a copy that broke off leaves it: what
    // the program says of it.
    const std::string cut = BuildDir() + "/po/cut-waveform.hxqo";
    WriteCutWaveform(cut);
    tour.OpenFile(cut);
    std::filesystem::remove(cut);
    // The message boxes and notices the tour met, with their titles.
    for (const RecordedMessage& m : tour.seam.messages) {
      for (const QString& line : QString::fromStdString(m.text).split('\n')) Add(texts, line, "message");
      Add(texts, QString::fromStdString(m.caption), "message title");
    }
    for (const std::string& notice : tour.notices())
      for (const QString& line : QString::fromStdString(notice).split('\n')) Add(texts, line, "notice");
  }
  return shown;
}

class German : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TestApp();
    catalogue_ = test::ReadPoFile(PoFile());
    UseLanguage("en");
    texts::MainTextTable().Reset();
    english_ = ShownTexts(Take::Captions);
    // For a person who adds texts: what the program shows, and where.
    std::filesystem::create_directories(BuildDir() + "/po");
    std::ofstream list(BuildDir() + "/po/shown-texts.txt");
    for (const auto& [text, where] : english_.texts) list << PoQuoted(text) << "\t" << where << "\n";
  }
  static void TearDownTestSuite() {
    UseLanguage("en");
    texts::MainTextTable().Reset();
    download::DownloadTexts().Reset();
  }
  static test::Catalogue catalogue_;
  static Shown english_;
};
test::Catalogue German::catalogue_;
Shown German::english_;

TEST_F(German, EveryShownTextHasAnEntryAndEveryEntryIsShown) {
  ASSERT_EQ(catalogue_.error, "");
  std::string missing, stale;
  std::ofstream out(BuildDir() + "/po/de-missing.po");
  for (const auto& [text, where] : english_.texts) {
    auto it = catalogue_.entries.find(text);
    if (it != catalogue_.entries.end() && !it->second.empty() && !catalogue_.fuzzy.count(text)) continue;
    missing += "  " + PoQuoted(text) + " (" + where + ")\n";
    out << "#: " << where << "\nmsgid " << PoQuoted(text) << "\nmsgstr \"\"\n\n";
  }
  for (const auto& [id, str] : catalogue_.entries)
    if (!english_.texts.count(id)) stale += "  " + PoQuoted(id) + "\n";
  EXPECT_EQ(missing, "") << "texts without a German entry (also in build/po/de-missing.po)";
  EXPECT_EQ(stale, "") << "entries of de.po that the program does not show";
  EXPECT_EQ(FormsNotMet(english_), "") << "composed forms that no text of the program has";
}

// What a German window shows on the tour, walked once for the tests that read it.
const Shown& GermanShown() {
  static const Shown german = [] {
    UseLanguage("de");
    Shown shown = ShownTexts(Take::Everything);
    UseLanguage("en");
    return shown;
  }();
  return german;
}

TEST_F(German, AGermanWindowShowsNoTranslatedTextInEnglish) {
  const Shown& german = GermanShown();
  std::string english;
  for (const auto& [text, where] : german.texts) {
    auto it = catalogue_.entries.find(text);
    if (it != catalogue_.entries.end() && !it->second.empty() && it->second != text)
      english += "  " + PoQuoted(text) + " (" + where + ")\n";
  }
  EXPECT_EQ(english, "") << "shown in English although de.po translates them";
  EXPECT_EQ(german.english, "") << "composed texts with a word in English although the table translates it";
  EXPECT_EQ(FormsNotMet(german), "") << "composed forms that no text of the German window has";
}

// The walk read the charts' series and axis titles, the combo and list items,
// the download dialog and the messages only for texts that had an entry: a
// new English series title passed, and the Frequency / Unbalance legend read
// "Unbal Vn(%) Max" in German. Every word a German window shows is the
// catalogue's; what no entry gives shows in English.
TEST_F(German, RegressionAGermanWindowShowedWordsFromNoEntry) {
  const Shown& german = GermanShown();
  const QStringList germanTexts = GermanTextsOf(catalogue_);
  std::string unknown;
  for (const auto& [text, where] : german.texts) {
    const QString left = NotFromCatalogue(QString::fromStdString(text), germanTexts);
    if (!left.isEmpty()) unknown += "  " + PoQuoted(text) + " (" + where + "): " + PoQuoted(left.toStdString()) + "\n";
  }
  EXPECT_EQ(unknown, "") << "shown in a German window, but from no entry of de.po (the words left)";
  // The walk reached what the earlier one left out.
  int charts = 0, items = 0, dialog = 0;
  for (const auto& [text, where] : german.texts) {
    charts += where.ends_with("/series") || where.ends_with("/axis");
    items += where.ends_with("(item)") || where.ends_with("(list item)");
    dialog += where.starts_with("TDescargaVessor");
  }
  EXPECT_GT(charts, 0);
  EXPECT_GT(items, 0);
  EXPECT_GT(dialog, 0);
}

// "L1N ( kW)", "Gesamt ( W, VA, VA, VA, W)", "Gesamt ( -)" on the power and
// energy pages: every axis title the German walk meets writes a unit in the
// one form the other pages have ("L1N (V)").
TEST_F(German, RegressionAGermanAxisTitleHadABlankInsideItsUnit) {
  const Shown& german = GermanShown();
  std::set<std::string> faults;  // each title and place once
  int titles = 0;
  for (const auto& [text, where] : german.axisTitles) {
    ++titles;
    const std::string fault = test::AxisTitleFault(text);
    if (!fault.empty()) faults.insert("  " + PoQuoted(text) + " (" + where + "): " + fault + "\n");
  }
  std::string wrong;
  for (const std::string& f : faults) wrong += f;
  EXPECT_EQ(wrong, "") << "axis titles whose unit is not written as the others are";
  EXPECT_GT(titles, 0);
}

// The colour preferences named the voltage tolerance and modulation "V Tol%"
// and "V Mod" where the Voltage and Current toolbar says "Spannungstoleranz %"
// and "Spannungsmodulation": a colour row names its quantity as the page's
// toolbar names its box.
TEST_F(German, RegressionColourRowsNamedTheirQuantitiesOtherwiseThanTheToolbar) {
  struct Pair {
    const char* form;
    const char* row;
    const char* box;
  } const pairs[] = {
      {"TPrefVoltsAmps", "LabelCrestFactor", "CBCrestFactor"}, {"TPrefVoltsAmps", "LabelVoltTol", "CBVoltTol"},
      {"TPrefVoltsAmps", "LabelVoltMod", "CBVoltMod"},         {"TPrefFreqUnbal", "LabelHzTol", "CBHzTol"},
      {"TPrefFreqUnbal", "LabelHzTolPerc", "CBHzTolPerc"},     {"TPrefFreqUnbal", "LabelHzMod", "CBHzMod"},
      {"TPrefFreqUnbal", "LabelHzModPerc", "CBHzModPerc"},     {"TPrefFreqUnbal", "LabelVoltImbal", "CBVImbal"},
      {"TPrefFreqUnbal", "LabelAmpImbal", "CBAImbal"},
  };
  UseLanguage("de");
  std::string wrong;
  {
    test::TourWindow tour;
    view::TVen* view = tour.OpenDemo("demo.hxqo");
    ASSERT_NE(view, nullptr);
    for (const Pair& p : pairs) {
      prefs::ColourPrefForm* form = prefs::FindColourForm(p.form);
      ASSERT_NE(form, nullptr) << p.form;
      const QLabel* row = form->Label(p.row);
      const auto* box = qobject_cast<const QAbstractButton*>(view->Control(p.box));
      ASSERT_TRUE(row && box) << p.row << " " << p.box;
      const QString rowText = test::WithoutMnemonic(row->text()), boxText = test::WithoutMnemonic(box->text());
      if (rowText != boxText)
        wrong += "  " + std::string(p.form) + " " + p.row + " \"" + rowText.toStdString() + "\", toolbar " + p.box +
                 " \"" + boxText.toStdString() + "\"\n";
    }
  }
  UseLanguage("en");
  EXPECT_EQ(wrong, "");
}

// One English word, two meanings: the Help menu's manual and the vertical
// scale dialog's manual scale.
TEST_F(German, TheHelpMenusManualIsTheHandbookNotAManualScale) {
  UseLanguage("de");
  {
    test::TourWindow tour;
    auto* manual = tour.main().findChild<QAction*>(QStringLiteral("Manual1"));
    auto* scale = tour.main().findChild<QAbstractButton*>(QStringLiteral("RBManual"));
    ASSERT_TRUE(manual && scale);
    EXPECT_EQ(manual->text(), QStringLiteral("Handbuch"));
    EXPECT_EQ(scale->text(), QStringLiteral("Manuell"));
  }
  UseLanguage("en");
}

// A message as a builder of the program gives it, and the data it was handed
// (paths, names, numbers, the system's own words), which are no words of the
// catalogue.
struct BuiltMessage {
  std::string where;
  std::string text;
  std::vector<std::string> data;
};

std::string SystemWords(int error) { return std::strerror(error); }

// What the download dialog says of a port the library could not open, of
// each kind, and of a connection that failed with each result code.
void AddConnectionMessages(std::vector<BuiltMessage>& out) {
  const std::string device = "/dev/ttyUSB0", group = "dialout", user = "anna";
  const struct {
    const char* what;
    uint32_t kind;
    int error;
    download::PortAccess access;
  } ports[] = {
      {"no device", zelvo::kPortNoDevice, 0, {}},
      {"device missing", zelvo::kPortDeviceMissing, ENOENT, {}},
      {"denied, not in the group", zelvo::kPortAccessDenied, EACCES, {group, user, false, false}},
      {"denied, let in since the session began", zelvo::kPortAccessDenied, EACCES, {group, user, true, false}},
      {"denied, in the group", zelvo::kPortAccessDenied, EACCES, {group, user, true, true}},
      {"denied, no group", zelvo::kPortAccessDenied, EACCES, {}},
      {"not a serial port", zelvo::kPortNotATerminal, ENOTTY, {}},
      {"line settings refused", zelvo::kPortSettingsRefused, EINVAL, {}},
      {"open failed", zelvo::kPortOpenFailed, EIO, {}},
  };
  for (const auto& p : ports)
    out.push_back({std::string("port failure, ") + p.what,
                   download::PortFailureText(p.kind, p.error, device, p.access),
                   {device, group, user, SystemWords(p.error)}});
  for (int32_t code = 1; code < zelvo::kResultCodeCount; ++code)
    out.push_back({"connection failure, result " + std::to_string(code),
                   download::ConnectionFailureText(code, device),
                   {device}});
  out.push_back({"connection failure, title", download::Dx(download::DialogLabel::CadenaConnectionTitle), {}});
  const std::string page = "https://example.org/firmware";
  for (const std::string& at : {std::string(), page})
    out.push_back({"firmware too old" + std::string(at.empty() ? "" : ", with its page"),
                   download::FirmwareTooOldText(at),
                   {download::kMinimumFirmware, page}});
}

// A store that ends early, by what ended early: the message, and the question
// whether to keep what is whole.
void AddDownloadDamageMessages(std::vector<BuiltMessage>& out) {
  for (uint32_t kind = zelvo::kShortfallEvents; kind <= zelvo::kShortfallOverviewPixels; ++kind)
    for (bool question : {false, true}) {
      const std::string text = download::StoreEndsEarlyText(kind, 1234, 5678, '.', question);
      if (question && text.empty()) continue;  // a kind the download only tells
      out.push_back({"store ends early, kind " + std::to_string(kind) + (question ? ", question" : ""),
                     text,
                     {"1.234", "5.678"}});
    }
  // A trend that goes back or whose index is damaged names its step.
  const download::TrendStepTexts step{"TRD00002.DAT", "05.03.24 14:07:05", "05.03.24 13:07:05"};
  for (uint32_t kind : {zelvo::kShortfallTrendTimeBack, zelvo::kShortfallTrendIndexDamaged,
                        zelvo::kShortfallTrendOutsideTheStore, zelvo::kShortfallTrendIndexEntryErased})
    for (bool question : {false, true})
      out.push_back({"trend step, kind " + std::to_string(kind) + (question ? ", question" : ""),
                     download::StoreEndsEarlyText(kind, 1234, 5678, '.', question, step),
                     {"1.234", "5.678", step.file, step.at, step.after}});
  // A step beside an erased index entry: both are said.
  download::TrendStepTexts both = step;
  both.erased = "TRD00004.DAT";
  for (bool question : {false, true})
    out.push_back({std::string("trend step beside an erased entry") + (question ? ", question" : ""),
                   download::StoreEndsEarlyText(zelvo::kShortfallTrendTimeBack, 1234, 5678, '.', question, both),
                   {"1.234", "5.678", step.file, step.at, step.after, both.erased}});
}

// Why a measurement file could not be read, at each place and in each way,
// and why one could not be opened at all (folder: a scratch folder).
void AddFileDamageMessages(std::vector<BuiltMessage>& out, const std::string& folder) {
  const io::ReadError cut(io::ReadFailure::Short), damaged(io::ReadFailure::Corrupt);
  const file::MoreRecordsThanCounted more(640);
  file::ReadPlace header, firstFormat, records, blocks;
  firstFormat.firstFormat = true;
  records.part = file::ReadPlace::Records;
  records.entry = 260;
  records.count = 640;
  blocks.part = file::ReadPlace::ReportBlocks;
  const struct {
    const char* what;
    const std::runtime_error& error;
    const file::ReadPlace& at;
  } reads[] = {
      {"header cut short", cut, header},          {"header damaged", damaged, header},
      {"first format", damaged, firstFormat},     {"record cut short", cut, records},
      {"record damaged", damaged, records},       {"report blocks cut short", cut, blocks},
      {"report blocks damaged", damaged, blocks}, {"more records than counted", more, blocks},
  };
  for (const auto& r : reads)
    out.push_back({std::string("file read, ") + r.what, file::ReadFailureReason(r.error, r.at), {"261", "640"}});
  const std::string empty = folder + "/empty.hxqo";
  std::ofstream{empty};
  for (const std::string& path : {folder, std::string("/dev/null"), empty, folder + "/missing.hxqo"})
    out.push_back({"file open, " + path, file::OpenFailureReason(path), {SystemWords(ENOENT)}});
}

// Why the records of a measurement did not fit, for each cause the room of
// the record database's disk shows, and why its disk file could not be made;
// a database error reaches the file's read failure as it is.
void AddStoreRoomMessages(std::vector<BuiltMessage>& out) {
  const std::string folder = "/tmp/big/Zelvo-1000", config = "/opt/kestrum/config.stxxl", disk = "/big/k-7.tmp";
  const uint64_t free = uint64_t{1536} << 10, roomy = uint64_t{50} << 30, limit = uint64_t{20} << 20;
  const std::vector<std::string> data = {
      folder, config, disk, FreeRoomText(free), FreeRoomText(roomy), FreeRoomText(limit)};
  const struct {
    const char* what;
    StoreRoom room;
  } rooms[] = {
      {"the folder full", {folder, "", true, free, 0, "", {}}},
      {"the folder full under a size limit", {folder, "", true, free, limit, "", {}}},
      {"a limit on file sizes", {folder, "", true, roomy, limit, "", {}}},
      {"room left", {folder, "", true, roomy, 0, "", {}}},
      {"room not known", {folder, "", false, 0, 0, "", {}}},
      {"the disks of config.stxxl", {"", config, false, 0, 0, "", {}}},
      {"a disk of config.stxxl", {"", config, true, free, 0, disk, {}}},
      {"the disks of config.stxxl, room not known", {"", config, false, 0, 0, disk, {}}},
  };
  for (const auto& r : rooms) {
    out.push_back({std::string("records do not fit, ") + r.what, RecordsDoNotFitText(r.room), data});
    if (const std::string none = NoDiskFileText(r.room); !none.empty())
      out.push_back({std::string("no disk file, ") + r.what, none, data});
  }
  // Each fault of a line of config.stxxl, or of the disk file it names.
  const struct {
    DiskFault fault;
    const char* detail;
  } faults[] = {
      {DiskFault::NoDiskLine, "swap=/big"},
      {DiskFault::BadSize, "12Q"},
      {DiskFault::UnknownAccess, "stdio"},
      {DiskFault::UnknownOption, "fast"},
      {DiskFault::PathTooLong, "100009"},
      {DiskFault::FolderMissing, "/big/missing"},
      {DiskFault::NotAFolder, "/big/x/k"},
      {DiskFault::IsFolder, "/big/x"},
      {DiskFault::IsDevice, "/dev/null"},
      {DiskFault::IsLink, "/big/link"},
      {DiskFault::Exists, "/big/k-7.tmp"},
      {DiskFault::FolderNotWritable, "/big"},
      {DiskFault::CannotMake, "Disk quota exceeded"},
  };
  for (const auto& f : faults) {
    DiskConfiguration c;
    c.file = config;
    c.fault = f.fault;
    c.faultLine = 3;
    c.faultDetail = f.detail;
    out.push_back(
        {std::string("disk configuration, ") + f.detail, DiskConfigurationFaultText(c), {config, f.detail, "3"}});
  }
  const DatabaseError full(RecordsDoNotFitText(rooms[0].room));
  file::ReadPlace at;
  at.part = file::ReadPlace::Records;
  out.push_back({"file read, records do not fit", file::ReadFailureReason(full, at), data});
}

// What a command line that is not sound is told.
void AddCommandLineMessages(std::vector<BuiltMessage>& out) {
  const shell::CommandLine dash = shell::ReadCommandLine({"kestrum", "-week.hxqo", "-batch"});
  out.push_back({"command line, a file named as an option", shell::CommandLineProblems(dash), {"-week.hxqo"}});
  const shell::CommandLine none = shell::ReadCommandLine({"kestrum", "-batch"});
  out.push_back({"command line, a batch run without a file", shell::CommandLineProblems(none), {}});
}

// The question before a save that would shorten texts, with what a batch run
// answers.
void AddShorteningQuestion(std::vector<BuiltMessage>& out) {
  Configuration c;
  c.client = std::string(300, 'x');
  c.notes = {std::string(256, 'y')};
  c.measName = "Ma\xc3\x9f" + std::string(60, 'z') + "<";
  c.curr = u"EUR";
  const std::vector<file::ShortenedText> shortened = file::TextsShortenedOnSave(c);
  ASSERT_FALSE(shortened.empty());
  std::vector<std::string> data;
  for (const file::ShortenedText& t : shortened) {
    data.push_back(std::to_string(t.keptCharacters));
    data.push_back(std::to_string(t.wholeCharacters));
    data.push_back(t.keptShown.substr(t.keptShown.size() > 40 ? t.keptShown.size() - 30 : 0));
  }
  data.push_back("1");
  const file::ShorteningQuestion q = file::AskedBeforeShortening(shortened);
  out.push_back({"save shortens texts", q.caption + "\n" + q.text + "\n" + q.batchAnswer, data});
}

// The notice of settings that could not be read whole or saved.
void AddSettingsNotices(std::vector<BuiltMessage>& out) {
  const std::string path = "/home/anna/.config/Zelvo/Kestrum.ini", reason = SystemWords(EACCES);
  using settings::ProblemKind;
  const struct {
    const char* what;
    settings::Problem problem;
  } notices[] = {
      {"not read", {ProblemKind::Reading, path, reason, 0, 0}},
      {"not saved", {ProblemKind::Writing, path, reason, 0, 0}},
      {"a line that is no setting", {ProblemKind::Reading, path, "", 3, 0}},
      {"lines that are no settings", {ProblemKind::Reading, path, "", 3, 2}},
  };
  for (const auto& n : notices)
    out.push_back({std::string("settings notice, ") + n.what, shell::SettingsProblemText(n.problem), {path, reason}});
}

// The start's refusal of a private folder it cannot use, for what the check
// of that folder finds (folder: a scratch folder).
void AddFolderRefusals(std::vector<BuiltMessage>& out, const std::string& folder) {
  const std::string file = folder + "/a-file", link = folder + "/a-link", theirs = folder + "/theirs";
  std::ofstream{file};
  std::filesystem::create_symlink(folder, link);
  std::vector<std::pair<std::string, std::string>> places = {
      {"a file", file}, {"a link", link}, {"a missing parent", folder + "/missing/Zelvo"}};
  // Another user's folder, where this user may give one away.
  if (::mkdir(theirs.c_str(), 0700) == 0 && ::chown(theirs.c_str(), 65534, 65534) == 0)
    places.emplace_back("another user's", theirs);
  for (const auto& [what, path] : places) {
    std::string error;
    EXPECT_FALSE(EnsurePrivateFolder(path, &error)) << path;
    out.push_back({"private folder refused, " + what,
                   shell::WorkFolderProblemText(error),
                   {path, SystemWords(ENOENT), SystemWords(ENOTDIR), SystemWords(ELOOP)}});
  }
}

// Help's box of a help file it could not show, for each reason and each kind
// of file, as the main window shows it (its title, text and buttons), and its
// message of a missing help file.
void AddHelpNotices(std::vector<BuiltMessage>& out, shell::TVP& main, RecordingSeam& seam) {
  auto* manual = main.findChild<QAction*>(QStringLiteral("Manual1"));
  ASSERT_NE(manual, nullptr);
  const QString caption = test::WithoutMnemonic(manual->text());
  std::vector<std::string> shown;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible() || box->objectName() != QLatin1String("HelpFileNotShown")) continue;
      // As the user reads it: its paragraphs, without their markup.
      QTextDocument doc;
      doc.setHtml(box->text());
      std::string text = box->windowTitle().toStdString() + "\n" +
                         (box->textFormat() == Qt::RichText ? doc.toPlainText() : box->text()).toStdString();
      if (auto* save = box->findChild<QPushButton*>(QStringLiteral("SaveCopy")))
        text += "\n" + save->text().toStdString();
      shown.push_back(text);
      box->button(QMessageBox::Ok)->click();
    }
  });
  answer.start(10);
  const QString pdf = "/usr/share/doc/kestrum/manuals/Kestrum-de.pdf", txt = "/usr/share/doc/kestrum/Readme-de.txt";
  const struct {
    const char* what;
    shell::NotShown why;
  } reasons[] = {{"no viewer", shell::NotShown::NoViewer},
                 {"the viewer failed", shell::NotShown::ViewerFailed},
                 {"failed", shell::NotShown::Failed}};
  for (const QString& path : {pdf, txt})
    for (const auto& r : reasons) {
      shown.clear();
      main.TellHelpFileNotShown(path, caption, r.why);
      ASSERT_EQ(shown.size(), 1u) << r.what;
      out.push_back({"help file not shown, " + path.toStdString() + ", " + r.what, shown[0], {path.toStdString()}});
    }
  seam.messages.clear();
  const QString missing = "/usr/share/doc/kestrum/manuals/missing.pdf";
  main.OpenHelpFile(missing, caption);
  ASSERT_EQ(seam.messages.size(), 1u);
  out.push_back(
      {"help file missing", seam.messages[0].caption + "\n" + seam.messages[0].text, {missing.toStdString()}});
}

// What the real program writes on standard error, run with args in the
// language in use and folders of its own (tmpdir its TMPDIR); a run that
// shows a window is ended (SIGTERM) once `until` has come there.
QString StandardErrorOf(const QStringList& args, const QString& tmpdir, const QString& until = QString()) {
  QTemporaryDir home;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("KESTRUM_NO_SPLASH", "1");
  env.insert("KESTRUM_TAVIK_LANG", qEnvironmentVariable("KESTRUM_TAVIK_LANG"));
  env.insert("TMPDIR", tmpdir);
  env.insert("XDG_CONFIG_HOME", home.filePath("config"));
  env.insert("XDG_RUNTIME_DIR", home.path());
  QProcess run;
  run.setProcessEnvironment(env);
  run.start(qEnvironmentVariable("KESTRUM_PROGRAM"), args);
  EXPECT_TRUE(run.waitForStarted());
  QString err;
  if (!until.isEmpty()) {
    for (int waited = 0; !err.contains(until) && waited < 120 && run.state() == QProcess::Running; ++waited) {
      run.waitForReadyRead(1000);
      err += QString::fromLocal8Bit(run.readAllStandardError());
    }
    run.terminate();
  }
  if (!run.waitForFinished(120000)) run.kill();
  return err + QString::fromLocal8Bit(run.readAllStandardError());
}

// Standard error of the program in German: a damaged file in a batch run and
// in a window, and a start whose TMPDIR is a file (batch). A line naming the
// file is read as a message (its path is data); every line is checked for a
// text of the catalogue in English.
void AddStandardError(std::vector<BuiltMessage>& out, const std::string& folder) {
  const std::string cut = folder + "/cut.hxqo", notAFolder = folder + "/not-a-folder", older = folder + "/older.hxq";
  WriteCutWaveform(cut);
  std::ofstream{notAFolder};
  // A file of the older extension: the question a batch run answers itself.
  std::filesystem::copy_file(BuildDir() + "/demo/inrush.hxqo", older);
  const QString file = QString::fromStdString(cut), olderFile = QString::fromStdString(older);
  const struct {
    const char* what;
    QString err;
    const std::string& named;  // the file its lines name
  } runs[] = {
      {"batch run", StandardErrorOf({file, "-batch"}, QString::fromStdString(folder)), cut},
      {"window", StandardErrorOf({file}, QString::fromStdString(folder), file), cut},
      {"batch run, TMPDIR a file", StandardErrorOf({file, "-batch"}, QString::fromStdString(notAFolder)), cut},
      {"batch run, older extension", StandardErrorOf({olderFile, "-batch"}, QString::fromStdString(folder)), older},
  };
  bool named = false;
  for (const auto& run : runs)
    for (const QString& line : run.err.split('\n', Qt::SkipEmptyParts)) {
      const std::string where = std::string("standard error, ") + run.what;
      if (line.contains(QString::fromStdString(run.named))) {
        named = named || &run.named == &cut;
        out.push_back({where, line.toStdString(), {run.named}});
      } else {
        // Not a message of the program's own words: only a whole text of the catalogue counts.
        out.push_back({where + " (a whole text only)", line.trimmed().toStdString(), {}});
      }
    }
  EXPECT_TRUE(named) << "no line named the damaged file:\n" << runs[0].err.toStdString();
}

// What of a message no German entry gives (its data left out first); a line
// that only a whole text may be is checked only for a text of the catalogue
// left in English.
std::string MessageLeftover(const BuiltMessage& m, const test::Catalogue& catalogue, const QStringList& german) {
  if (m.where.ends_with("(a whole text only)")) {
    auto it = catalogue.entries.find(m.text);
    return it != catalogue.entries.end() && !it->second.empty() && it->second != m.text ? m.text : std::string();
  }
  QString text = QString::fromStdString(m.text);
  std::vector<std::string> data = m.data;
  std::sort(data.begin(), data.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& d : data)
    if (!d.empty()) text.replace(QString::fromStdString(d), QStringLiteral(" "));
  return NotFromCatalogue(text, german).toStdString();
}

// The walk read only the messages the tour happened to meet: an English
// literal appended to the message of a port that is no serial port, or to
// Help's, the settings', the private folder's, the firmware's and the damage
// messages, reached a German user unseen, and so did the English reason on
// standard error of a damaged file. Every builder of a message is walked in
// German, each kind of what it tells, and what it returns is read against
// the catalogue as a window's texts are.
TEST_F(German, RegressionAMessageNoTourMeetsCouldShowEnglish) {
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  const std::string folder = scratch.path().toStdString();
  std::vector<BuiltMessage> messages;
  UseLanguage("de");
  {
    test::TourWindow tour;
    AddConnectionMessages(messages);
    AddDownloadDamageMessages(messages);
    AddFileDamageMessages(messages, folder);
    AddStoreRoomMessages(messages);
    AddShorteningQuestion(messages);
    AddCommandLineMessages(messages);
    AddSettingsNotices(messages);
    AddFolderRefusals(messages, folder);
    AddHelpNotices(messages, tour.main(), tour.seam);
    AddStandardError(messages, folder);
  }
  UseLanguage("en");
  const QStringList german = GermanTextsOf(catalogue_);
  std::string english, empty;
  for (const BuiltMessage& m : messages) {
    if (m.text.empty() && !m.where.ends_with("(a whole text only)")) empty += "  " + m.where + "\n";
    const std::string left = MessageLeftover(m, catalogue_, german);
    if (!left.empty()) english += "  " + m.where + ": " + PoQuoted(m.text) + ": " + PoQuoted(left) + "\n";
  }
  EXPECT_EQ(english, "") << "messages in German with words from no entry of de.po (the words left)";
  EXPECT_EQ(empty, "") << "builders that gave no message";
}

// The time left of a download was pieced together in English word order,
// ", etwa 4 min 34 s übrig": each form is one text, which German says as
// German does.
TEST_F(German, RegressionTheTimeLeftWasSaidInEnglishWordOrder) {
  UseLanguage("de");
  download::DownloadTexts().Translate(texts::Translate);
  const download::TransferLook known{1048576, 3145728, 274, false}, unknownPart{1048576, 3145728, 274, true};
  const std::string line = download::LineProgressOf("T ", 1048576, 3145728, 115200, 0, '.').text;
  const std::string about = download::PlannedProgressOf("T ", known, 0, '.').text;
  const std::string atLeast = download::PlannedProgressOf("T ", unknownPart, 0, '.').text;
  download::DownloadTexts().Reset();
  UseLanguage("en");
  EXPECT_EQ(line, "T 1.024 kB / 4.096 kB, noch etwa 4 min 34 s");
  EXPECT_EQ(about, "T 1.024 kB / 4.096 kB, noch etwa 4 min 34 s");
  EXPECT_EQ(atLeast, "T 1.024 kB / 4.096 kB, noch mindestens 4 min 34 s");
}

// The catalogue wrote what the rest of it writes one way in another: the
// instrument "Gerät" where the rest says "Messgerät", the unit "VAR" beside
// var and varh, "Nema" where the Motor Analyzer writes NEMA, "cos phi", the
// computer's display "Anzeige" (the instrument's display) where the manual
// says Bildschirm, a sentence after a colon with a small letter, and words cut
// short ("Aktuelle Kosten Wirk"). Each rule names what of an entry it reads
// (its English id, where the rule is for a word of it) and what its German
// text must not hold.
TEST_F(German, RegressionTheCatalogueWroteATermOrASentenceOtherwiseThanTheRest) {
  const struct {
    const char* rule;
    const char* english;  // the entries it is for (empty: all)
    const char* german;   // what their German text must not hold
  } rules[] = {
      {"the instrument is the Messgerät", "(?i)\\binstrument", "\\bGerät(e?s)?\\b"},
      {"the unit of reactive power is var", "", "\\b(VAR|Var|VAr)h?\\b"},
      {"acronyms in capitals, as the catalogue writes them", "", "\\b(Nema|Ieee|Gost)\\b"},
      {"the power factor is cos φ", "", "\\bcos ?[Pp]hi\\b|\\bcosPhi\\b"},
      {"the computer's display is the Bildschirm (Anzeige: the instrument's)", "\\bdisplay\\b", "\\bAnzeige\\b"},
      {"a sentence after a colon begins with a capital", "",
       ": (sie|er|es|die|der|das|den|dem|nur|ihr|ihre|was|man)\\b"},
      {"Wirk and Blind stand only in compounds", "", "\\b(Wirk|Blind)\\b(?!-)"},
  };
  ASSERT_EQ(catalogue_.error, "");
  std::string wrong;
  for (const auto& r : rules) {
    const QRegularExpression english(QString::fromUtf8(r.english), QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpression german(QString::fromUtf8(r.german), QRegularExpression::UseUnicodePropertiesOption);
    ASSERT_TRUE(english.isValid() && german.isValid()) << r.rule;
    for (const auto& [id, str] : catalogue_.entries) {
      if (str.empty() || !english.match(QString::fromStdString(id)).hasMatch()) continue;
      // The entry by its first words, and what it holds with a few words around.
      const QString text = QString::fromStdString(str);
      const QRegularExpressionMatch m = german.match(text);
      if (!m.hasMatch()) continue;
      const qsizetype from = std::max<qsizetype>(0, m.capturedStart() - 30);
      wrong += std::string("  ") + r.rule + ": " + PoQuoted(QString::fromStdString(id).left(50).toStdString()) + ": " +
               PoQuoted(text.mid(from, m.capturedEnd() + 20 - from).toStdString()) + "\n";
    }
  }
  EXPECT_EQ(wrong, "") << "entries of de.po against the rest of the catalogue";
}

std::string CutText(const std::vector<test::CutCaption>& cut) {
  std::string text;
  for (const test::CutCaption& c : cut)
    text += "  " + PoQuoted(c.text.toStdString()) + " " + c.where.toStdString() + ": needs " +
            std::to_string(c.needed) + " px, has " + std::to_string(c.available) + "\n";
  return text;
}

// Every form and dialog at its default size, and the main window with a view
// of each demonstration file (the view's pages are the page tour's).
TEST_F(German, NoCaptionOfAFormOrDialogIsCut) {
  UseLanguage("de");
  std::vector<test::CutCaption> cut;
  {
    test::TourWindow tour;
    for (QDialog* dialog : tour.main().findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) {
      if (dialog->windowFlags() & Qt::FramelessWindowHint) continue;  // pictures, no captions
      dialog->show();
      QApplication::processEvents();
      for (const test::CutCaption& c : test::CutCaptionsOf(dialog)) cut.push_back(c);
      dialog->hide();
    }
    for (const std::string& file : test::DemoFiles()) {
      view::TVen* view = tour.OpenDemo(file);
      ASSERT_NE(view, nullptr) << file;
      for (const test::CutCaption& c : test::CutCaptionsOf(&tour.main()))
        if (!c.where.contains(QLatin1String("/HojaPestanyas/"))) cut.push_back(c);
    }
  }
  EXPECT_EQ(CutText(cut), "") << "captions cut in German";
  UseLanguage("en");
}

// A toolbar took its width before it was first shown, from its English
// captions: in German the Graphic Control toolbar of a window whose first
// view was the waveform file hid "Ereignisse" behind its extension arrow.
TEST_F(German, RegressionAToolbarFirstShownInGermanHidItsLastBox) {
  UseLanguage("de");
  for (const std::string& file : test::DemoFiles()) {
    test::TourWindow tour;
    ASSERT_NE(tour.OpenDemo(file), nullptr) << file;
    std::vector<test::CutCaption> cut;
    for (const test::CutCaption& c : test::CutCaptionsOf(&tour.main()))
      if (c.where.endsWith(QLatin1String("(toolbar)"))) cut.push_back(c);
    EXPECT_EQ(CutText(cut), "") << file << " opened first";
  }
  UseLanguage("en");
}

}  // namespace
