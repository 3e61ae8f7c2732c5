// The program in German: its catalogue holds every text the program shows and
// nothing else, a German window shows no English text that has a translation,
// and no caption of a form or dialog is cut at its default size.
//
// The program's texts are read from what it really shows: the main window and
// every start-up form and dialog, the views of the demonstration files with
// each of their pages in front and the download dialog on the demonstration
// card (tests/shell/shown_texts.h walks their widgets, menus, tabs, headers
// and charts), plus the text tables behind its messages and the literals the
// code hands to the translation where it uses them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>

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

// The language of the translations from now on ("en": none).
void UseLanguage(const char* language) {
  setenv("KESTRUM_TAVIK_LANG", language, 1);
  texts::SetUpTranslation(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/locale");
  shell::InstallQtTranslation(QString::fromLatin1(language));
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

// Which texts of a window count.
enum class Take {
  Everything,  // all it shows
  Captions,    // its design captions: no combo-box items, no chart texts, not the Window menu's file names
};

// Shown, but names rather than words: the program's name and version in the
// main window's title, the serial ports.
bool IsName(const ShownText& t) {
  return t.where == QLatin1String("VP (title)") || t.where.contains(QLatin1String("/ComPortSelector "));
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

void AddWidgets(TextMap& into, QWidget* root, Take take) {
  for (const ShownText& t : test::TextsOf(root)) {
    if (IsName(t)) continue;
    // The view's tabs show the page names (below), two of them with the event in front.
    if (take == Take::Captions &&
        (t.kind != ShownText::Caption || t.where.contains(QLatin1String("/WindowMenuItem ")) ||
         t.where.contains(QLatin1String("HojaPestanyas/qt_tabwidget_tabbar"))))
      continue;
    Add(into, t.text, t.where);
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
TextMap ShownTexts(Take take) {
  TextMap texts;
  test::TourWindow tour;
  AddTables(texts);
  if (take == Take::Captions) {
    AddTranslatedLiterals(texts);
    AddExportBoxes(texts);
  }
  if (take == Take::Captions)
    for (const view::SheetSpec& sheet : view::kSheetSpecs) Add(texts, sheet.caption, "page " + QString(sheet.name));
  AddWidgets(texts, &tour.main(), Take::Everything);
  for (const std::string& file : test::DemoFiles()) {
    view::TVen* view = tour.OpenDemo(file);
    if (!view) {
      ADD_FAILURE() << "cannot open " << file;
      continue;
    }
    for (int page : test::VisiblePages(*view)) {
      test::TourWindow::ShowPage(*view, page);
      AddWidgets(texts, view, take);
    }
    // The export dialog lists the view's parameters as it shows.
    if (auto* dialog = tour.main().findChild<exporting::TDlgExport*>(); dialog && take == Take::Everything) {
      PlainExportShell shell;
      dialog->FormShow(*view, shell);
      AddWidgets(texts, dialog, take);
    }
  }
  if (take == Take::Everything) {
    AddWidgets(texts, &tour.main(), take);
    for (size_t i = 0; i < tour.StoreCount(); ++i) {
      view::TVen* view = tour.DownloadStore(i);
      if (view) AddWidgets(texts, view, take);
      AddWidgets(texts, &tour.main(), take);
    }
  }
  return texts;
}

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
    for (const auto& [text, where] : english_) list << PoQuoted(text) << "\t" << where << "\n";
  }
  static void TearDownTestSuite() {
    UseLanguage("en");
    texts::MainTextTable().Reset();
    download::DownloadTexts().Reset();
  }
  static test::Catalogue catalogue_;
  static TextMap english_;
};
test::Catalogue German::catalogue_;
TextMap German::english_;

TEST_F(German, EveryShownTextHasAnEntryAndEveryEntryIsShown) {
  ASSERT_EQ(catalogue_.error, "");
  std::string missing, stale;
  std::ofstream out(BuildDir() + "/po/de-missing.po");
  for (const auto& [text, where] : english_) {
    auto it = catalogue_.entries.find(text);
    if (it != catalogue_.entries.end() && !it->second.empty() && !catalogue_.fuzzy.count(text)) continue;
    missing += "  " + PoQuoted(text) + " (" + where + ")\n";
    out << "#: " << where << "\nmsgid " << PoQuoted(text) << "\nmsgstr \"\"\n\n";
  }
  for (const auto& [id, str] : catalogue_.entries)
    if (!english_.count(id)) stale += "  " + PoQuoted(id) + "\n";
  EXPECT_EQ(missing, "") << "texts without a German entry (also in build/po/de-missing.po)";
  EXPECT_EQ(stale, "") << "entries of de.po that the program does not show";
}

TEST_F(German, AGermanWindowShowsNoTranslatedTextInEnglish) {
  UseLanguage("de");
  const TextMap german = ShownTexts(Take::Everything);
  std::string english;
  for (const auto& [text, where] : german) {
    auto it = catalogue_.entries.find(text);
    if (it != catalogue_.entries.end() && !it->second.empty() && it->second != text)
      english += "  " + PoQuoted(text) + " (" + where + ")\n";
  }
  EXPECT_EQ(english, "") << "shown in English although de.po translates them";
  UseLanguage("en");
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

}  // namespace
