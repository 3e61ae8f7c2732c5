// The texts a window puts on the screen, read from its widgets as a user meets
// them: window titles, labels, buttons, group boxes, menus and their actions,
// tabs, table and tree headers, combo-box items, tool tips, toolbar titles and
// the titles, axis captions and legend texts of its charts, list items. Values
// (edits, table cells) are left out: they are data, not the program's words.
// Hidden labels and memos count: they hold the window's messages.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ks::test {

struct ShownText {
  enum Kind { Caption, Item, Chart };  // a design caption, a combo-box or list item, a chart's text
  QString text;
  QString where;  // form / object name (what it is)
  Kind kind = Caption;
};

// Every text of root and of the widgets and actions below it.
std::vector<ShownText> TextsOf(QWidget* root);

// The program's words among texts: at least one letter, neither a file path
// nor a number with its unit; mnemonic ampersands removed.
bool IsWord(const QString& text);
QString WithoutMnemonic(const QString& text);

// A caption that its widget does not show whole at the widget's size.
struct CutCaption {
  QString text;
  QString where;
  int needed = 0;     // pixels the text needs
  int available = 0;  // pixels the widget gives it
};

// Captions of root's visible widgets that are cut: labels without word wrap,
// buttons, check boxes and radio buttons, group box titles, tab texts and
// header sections, each measured with its own font against its own width (a
// label or box against the sibling shown beside it, where one starts inside it).
std::vector<CutCaption> CutCaptionsOf(QWidget* root);

// A gettext catalogue read from its .po file: msgid -> msgstr, an entry with
// a context keyed "context" EOT "msgid" as gettext keeps it (the header entry
// left out; a fuzzy entry counts as untranslated).
struct Catalogue {
  std::map<std::string, std::string> entries;
  std::set<std::string> fuzzy;
  std::string error;  // what could not be read
};
Catalogue ReadPoFile(const std::string& path);

}  // namespace ks::test
