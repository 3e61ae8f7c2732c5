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

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QTabWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>

#include "app/charts/kit/chart_painter.h"
#include "app/download/download_texts.h"
#include "app/export/export_params.h"
#include "app/export/tdlgexport.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"
#include "app/shell/shell_env.h"
#include "app/view/tven.h"
#include "app/view/tven_form.h"
#include "tests/shell/page_tour.h"
#include "tests/shell/qt_app.h"
#include "tests/shell/shown_texts.h"

namespace {

using namespace ks;
using ks::test::ShownText;

std::string SourceDir() { return qEnvironmentVariable("KESTRUM_SOURCE_DIR").toStdString(); }
std::string BuildDir() { return qEnvironmentVariable("KESTRUM_BUILD_DIR").toStdString(); }
std::string PoFile() { return SourceDir() + "/app/model/texts/po/de.po"; }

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
// harmonic orders "H5", the harmonic scale's symbols "%f", "%r", "rms", the
// tolerance curves' names ITIC and CBEMA); empty when nothing is left.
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
      "V|A|W|VA|kVA|var|VAr|kvar|Hz|kHz|kW|kWh|Wh|kVAh|kvarh|varh|ms|s|min|h|d|MB|GB|px|us|\u00B5s|\u00BA|"
      "L[1-3]{1,2}N?|L?N?G|[ABC]{1,2}N?|N|%f|%r|rms|ITIC|CBEMA)$"));
  QStringList left;
  for (const QString& token :
       text.split(QRegularExpression(QStringLiteral("[^\\w.,:\u00B5\u00BA%]+")), Qt::SkipEmptyParts)) {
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
    {
      std::ifstream whole(BuildDir() + "/demo/waveform.hxqo", std::ios::binary);
      std::string bytes(40000, '\0');
      whole.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      std::ofstream(cut, std::ios::binary).write(bytes.data(), whole.gcount());
    }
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
