// What the manuals say of the main window, held against the real one: every
// menu they name is on the menu bar, every item of a menu path and of a menu
// table's row is a visible item of its menu, and every control a toolbar's
// list names is on that toolbar; in English against the English window and
// in German, the German manual against the German window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QToolBar>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "app/download/download_texts.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"
#include "app/shell/command_line.h"
#include "tests/reports/opened_demo.h"
#include "tools/manual/manual_text.h"

namespace ks::test {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A control's text as a person reads it: the mnemonic marks gone, the
// shortcut after a tab left out.
std::string Shown(QString text) {
  text = text.left(text.indexOf('\t') < 0 ? text.size() : text.indexOf('\t'));
  text.replace(QRegularExpression(QStringLiteral("&(?!&)")), QString());
  text.replace(QStringLiteral("&&"), QStringLiteral("&"));
  return text.trimmed().toStdString();
}

// What the window shows of its menus and toolbars.
struct WindowTexts {
  // Each menu of the menu bar and its visible items, those of its submenus
  // included (a path names them in order: File > Open file).
  std::map<std::string, std::set<std::string>> menus;
  // Each menu's own items (a menu table's row names them all).
  std::map<std::string, std::set<std::string>> ownItems;
  // Each toolbar's title and the texts of its controls.
  std::map<std::string, std::set<std::string>> toolbars;
};

void AddItems(const QMenu& menu, std::set<std::string>& all, std::set<std::string>* own) {
  for (QAction* a : menu.actions()) {
    if (a->isSeparator() || !a->isVisible()) continue;
    const std::string text = Shown(a->text());
    all.insert(text);
    if (own) own->insert(text);
    if (a->menu()) AddItems(*a->menu(), all, nullptr);
  }
}

WindowTexts TextsOf(shell::TVP& main) {
  WindowTexts w;
  for (QAction* a : main.menuBar()->actions()) {
    if (!a->menu() || !a->isVisible()) continue;
    const std::string title = Shown(a->text());
    AddItems(*a->menu(), w.menus[title], &w.ownItems[title]);
  }
  for (QToolBar* bar : main.findChildren<QToolBar*>()) {
    // A title has no mnemonic: "&&" stands for "&" in the Toolbars menu.
    std::set<std::string>& texts = w.toolbars[bar->windowTitle().replace("&&", "&").trimmed().toStdString()];
    for (QAction* a : bar->actions()) {
      texts.insert(Shown(a->text()));
      texts.insert(Shown(a->toolTip()));
    }
    for (QAbstractButton* b : bar->findChildren<QAbstractButton*>()) {
      texts.insert(Shown(b->text()));
      texts.insert(Shown(b->toolTip()));
    }
    for (QLabel* l : bar->findChildren<QLabel*>()) texts.insert(Shown(l->text()));
  }
  return w;
}

// The manual's units in the language: English as written, German from its
// catalogue.
std::vector<manual::Unit> ManualUnits(bool german) {
  const std::string source = std::string(std::getenv("KESTRUM_SOURCE_DIR")) + "/tools/manual/";
  std::vector<manual::Unit> units = manual::SplitUnits(ReadFile(source + "manual.md"));
  if (!german) return units;
  manual::Catalogue catalogue;
  std::string error;
  EXPECT_TRUE(manual::ParseCatalogue(ReadFile(source + "de.po"), catalogue, error)) << error;
  return manual::Translate(units, catalogue).units;
}

// The menu a table row's first cell names (| *Help* | ... |), or "".
std::string RowMenu(const std::string& text) {
  static const QRegularExpression row(QStringLiteral("^\\| \\*([^*|]+)\\* \\|"));
  const QRegularExpressionMatch m = row.match(QString::fromStdString(text));
  return m.hasMatch() ? m.captured(1).toStdString() : std::string();
}

// The toolbars a text names in bold.
std::vector<std::string> ToolbarsNamed(const std::string& text, const WindowTexts& w) {
  std::vector<std::string> bars;
  for (const std::string& name : manual::QuotedNames(text))
    if (w.toolbars.count(name)) bars.push_back(name);
  return bars;
}

// The list items that name a toolbar's controls, by index: a list opened by a
// lead-in on toolbars (ending in ":"). When the lead-in names one toolbar
// ("The **Time & Zoom** toolbar shows it:"), every bold name of its items is
// a control of that toolbar (leadIn is the lead-in's index); otherwise an
// item that begins with a toolbar's name (- **Main**: ...) names that
// toolbar's controls after it. Read from the English source against the
// English window; a translation keeps the units' order.
struct ToolbarItem {
  std::optional<size_t> leadIn;
};
std::map<size_t, ToolbarItem> ToolbarListItems(const std::vector<manual::Unit>& english, const WindowTexts& w) {
  std::map<size_t, ToolbarItem> items;
  std::optional<size_t> leadIn;
  bool inList = false;
  for (size_t i = 0; i < english.size(); ++i) {
    const manual::Unit& u = english[i];
    if (u.prefix.rfind("- ", 0) != 0) {
      inList = u.text.find("toolbar") != std::string::npos && !u.text.empty() && u.text.back() == ':';
      leadIn.reset();
      if (inList && ToolbarsNamed(u.text, w).size() == 1) leadIn = i;
      continue;
    }
    if (!inList) continue;
    const std::vector<std::string> names = manual::QuotedNames(u.text);
    if (leadIn || (!names.empty() && w.toolbars.count(names.front()))) items[i] = {leadIn};
  }
  return items;
}

// A menu table's rows that name every item of their menu: all but the rows
// that tell a rule of items made as they are needed ("for each", "for
// example"). Read from the English source, by index.
std::set<size_t> WholeMenuRows(const std::vector<manual::Unit>& english) {
  std::set<size_t> rows;
  for (size_t i = 0; i < english.size(); ++i)
    if (!RowMenu(english[i].text).empty() && english[i].text.find("for each") == std::string::npos &&
        english[i].text.find("for example") == std::string::npos)
      rows.insert(i);
  return rows;
}

// One line a statement the window does not bear out: "LINE: what".
std::vector<std::string> Faults(const std::vector<manual::Unit>& units, const std::vector<manual::Unit>& english,
                                const std::map<size_t, ToolbarItem>& toolbarItems, const WindowTexts& w) {
  const std::set<size_t> wholeRows = WholeMenuRows(english);
  std::vector<std::string> faults;
  for (size_t i = 0; i < units.size(); ++i) {
    const manual::Unit& u = units[i];
    if (!u.translatable) continue;
    auto fault = [&](const std::string& what) { faults.push_back(std::to_string(u.line) + ": " + what); };
    const std::string rowMenu = RowMenu(u.text);
    if (!rowMenu.empty() && !w.menus.count(rowMenu)) fault("no menu " + rowMenu);
    std::set<std::string> named;
    std::string toolbar;
    const auto item = toolbarItems.find(i);
    if (item != toolbarItems.end() && item->second.leadIn) {
      const std::vector<std::string> bars = ToolbarsNamed(units[*item->second.leadIn].text, w);
      if (bars.size() == 1)
        toolbar = bars.front();
      else
        fault("the list names no one toolbar of the window");
    }
    for (const manual::QuotedName& q : manual::QuotedControls(u.text)) {
      named.insert(q.name);
      if (q.isMenu) {
        if (!w.menus.count(q.name)) fault("no menu " + q.name);
      } else if (!q.menu.empty()) {
        // A menu's row may name the toolbar its items go with.
        const bool toolbarOfRow = q.menu == rowMenu && w.toolbars.count(q.name);
        if (w.menus.count(q.menu) && !w.menus.at(q.menu).count(q.name) && !toolbarOfRow)
          fault(q.name + " is no item of the menu " + q.menu);
      } else if (item != toolbarItems.end()) {
        if (toolbar.empty()) {
          toolbar = q.name;
          if (!w.toolbars.count(toolbar)) fault("no toolbar " + toolbar);
        } else if (w.toolbars.count(toolbar) && !w.toolbars.at(toolbar).count(q.name)) {
          fault(q.name + " is not on the toolbar " + toolbar);
        }
      }
    }
    if (wholeRows.count(i) && w.ownItems.count(rowMenu))
      for (const std::string& item : w.ownItems.at(rowMenu))
        if (!named.count(item)) fault("the menu " + rowMenu + " has " + item + ", which its row does not name");
  }
  return faults;
}

// The language of the texts for one case, put back at its end.
class TextLanguage {
 public:
  explicit TextLanguage(bool german) : german_(german) {
    if (german) setenv("LANGUAGE", "de", 1);
    SetUp();
  }
  ~TextLanguage() {
    if (german_) unsetenv("LANGUAGE");
    SetUp();
  }

 private:
  static void SetUp() {
    texts::SetUpTranslation(std::string(std::getenv("KESTRUM_BIN_DIR")) + "/locale");
    texts::MainTextTable().Reset();
    download::DownloadTexts().Reset();
  }
  bool german_;
};

// The manual named a Help item (Zelvo Website) that the menu shows only once
// the maker's address is set, and nothing held what it says of the menus and
// toolbars against the program.
TEST(ManualMenus, RegressionTheManualNamedAMenuItemTheWindowDoesNotShow) {
  std::map<size_t, ToolbarItem> toolbarItems;
  for (bool german : {false, true}) {
    SCOPED_TRACE(german ? "German" : "English");
    TextLanguage language(german);
    OpenedDemo demo("demo.hxqo");
    ASSERT_NE(demo.view, nullptr);
    const WindowTexts window = TextsOf(*demo.main);
    ASSERT_TRUE(window.menus.count(german ? "Datei" : "File"));
    // Which lists name toolbars is read once, from the English manual
    // against the English window.
    if (!german) toolbarItems = ToolbarListItems(ManualUnits(false), window);
    std::string faults;
    for (const std::string& f : Faults(ManualUnits(german), ManualUnits(false), toolbarItems, window))
      faults += f + "\n";
    if (!faults.empty()) {
      for (const auto& [menu, items] : window.menus) {
        faults += "menu " + menu + ":";
        for (const std::string& item : items) faults += " [" + item + "]";
        faults += "\n";
      }
      for (const auto& [bar, items] : window.toolbars) {
        faults += "toolbar " + bar + ":";
        for (const std::string& item : items) faults += " [" + item + "]";
        faults += "\n";
      }
    }
    EXPECT_EQ(faults, "");
  }
}

// The placeholders of the manual's chapter on the command line (FILE, DATEI),
// by unit: the words of capitals in its code.
std::vector<std::pair<const manual::Unit*, std::string>> CommandLinePlaceholders(
    const std::vector<manual::Unit>& units, const std::vector<manual::Unit>& english) {
  std::vector<std::pair<const manual::Unit*, std::string>> found;
  static const QRegularExpression code(QStringLiteral("`([^`]+)`|```([^`]+)```"));
  static const QRegularExpression word(QStringLiteral("\\b[[:upper:]]{3,}\\b"));
  bool inChapter = false;
  for (size_t i = 0; i < units.size() && i < english.size(); ++i) {
    if (english[i].prefix == "# ") inChapter = english[i].text == "The command line";
    if (!inChapter) continue;
    const QString text = QString::fromStdString(units[i].text);
    for (auto c = code.globalMatch(text); c.hasNext();) {
      const QRegularExpressionMatch m = c.next();
      for (auto w = word.globalMatch(m.captured(1) + m.captured(2)); w.hasNext();)
        found.push_back({&units[i], w.next().captured(0).toStdString()});
    }
  }
  return found;
}

// The German manual's table of the command line named its arguments FILE
// under its own `kestrum [DATEI] [-batch]`: each placeholder the chapter
// writes is the one the program's --help writes in that language.
TEST(ManualCommandLine, RegressionTheGermanManualNamedTheArgumentsAsTheEnglishProgramDoes) {
  for (bool german : {false, true}) {
    SCOPED_TRACE(german ? "German" : "English");
    TextLanguage language(german);
    const QString help = QString::fromStdString(shell::HelpText());
    const std::vector<manual::Unit> units = ManualUnits(german);
    const auto placeholders = CommandLinePlaceholders(units, ManualUnits(false));
    EXPECT_FALSE(placeholders.empty());
    for (const auto& [unit, name] : placeholders)
      EXPECT_TRUE(help.contains(QRegularExpression("\\b" + QString::fromStdString(name) + "\\b")))
          << "line " << unit->line << ": " << name << " is not in --help:\n"
          << help.toStdString();
  }
}

}  // namespace
}  // namespace ks::test
