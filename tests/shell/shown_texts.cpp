/*
 * Gathers the texts a widget tree shows, each with the path of where it stands, and finds captions
 * wider than the room they have. TextsOf walks the root, the widgets below it and their actions;
 * CutCaptionsOf makes a walk of its own and compares pixel widths. ComposedTexts deals with texts
 * put together from parts: its constructor turns forms into regular expressions, FormOf picks the
 * form that fits a text, and EnglishWords takes that index and names the words not in the table's
 * language. Both the constructor and EnglishWords read the main text table, so its texts must not
 * change in between. ReadPoFile stands apart and reads a gettext catalogue.
 */
#include "tests/shell/shown_texts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <fstream>

#include "app/charts/kit/chart.h"
#include "app/charts/kit/chart_widget.h"
#include "app/model/texts/translated_text_table.h"

namespace ks::test {

namespace {

// Joins the object names from the outside in, as in "Form/Panel/Label", and leaves out unnamed
// objects. The walk ends at the nearest window, whose own name is still taken, so a dialog's path
// does not start with its parent's.
QString PathOf(const QWidget* w) {
  QStringList parts;
  for (const QObject* o = w; o; o = o->parent()) {
    if (!o->objectName().isEmpty()) parts.prepend(o->objectName());
    if (o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow()) break;
  }
  return parts.join('/');
}

// Reduces rich text to what a reader sees: "<b>Total</b>" becomes "Total". With AutoText Qt's own
// guess decides whether the string is markup.
QString PlainText(const QString& text, Qt::TextFormat format) {
  if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text))) {
    QTextDocument d;
    d.setHtml(text);
    return d.toPlainText();
  }
  return text;
}

// A hidden title and a series kept out of the legend are skipped, but an axis caption is taken
// without asking whether its axis is shown.
void AddChartTexts(const charts::TChart& chart, const QString& where, std::vector<ShownText>& out) {
  auto add = [&](const std::string& s, const char* what) {
    if (!s.empty()) out.push_back({QString::fromStdString(s), where + "/" + what, ShownText::Chart});
  };
  if (chart.Title.Visible) add(chart.Title.Text, "title");
  for (const charts::TChartAxis* axis : {&chart.LeftAxis(), &chart.RightAxis(), &chart.BottomAxis(), &chart.TopAxis()})
    add(axis->Title.Caption, "axis");
  for (int i = 0; i < chart.CustomAxisCount(); ++i) add(chart.CustomAxis(i)->Title.Caption, "axis");
  for (int i = 0; i < chart.SeriesCount(); ++i) {
    const charts::ChartSeries* s = chart.Series(i);
    if (s->ShowInLegend) add(s->Title, "series");
  }
}

// The first cast that fits decides which texts are read, so a derived class must come before its
// base: QListWidget is a QAbstractItemView too, and below that branch its items would be lost.
void AddWidgetTexts(QWidget* w, std::vector<ShownText>& out) {
  const QString where = PathOf(w);
  auto add = [&](const QString& s, const char* what, ShownText::Kind kind = ShownText::Caption) {
    if (!s.isEmpty()) out.push_back({s, where + " (" + what + ")", kind});
  };
  // A frameless window shows no title.
  if ((w->isWindow() && !(w->windowFlags() & Qt::FramelessWindowHint)) || qobject_cast<QToolBar*>(w))
    add(w->windowTitle(), "title");
  add(w->toolTip(), "tip");
  if (auto* l = qobject_cast<QLabel*>(w)) {
    // A label shows either a pixmap or a text, so the text counts only without a pixmap.
    if (l->pixmap().isNull()) add(PlainText(l->text(), l->textFormat()), "label");
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    add(b->text(), "button");
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
    add(g->title(), "group");
  } else if (auto* m = qobject_cast<QMenu*>(w)) {
    add(m->title(), "menu");
  } else if (auto* t = qobject_cast<QTabBar*>(w)) {
    for (int i = 0; i < t->count(); ++i) {
      add(t->tabText(i), "tab");
      add(t->tabToolTip(i), "tab tip");
    }
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    for (int i = 0; i < c->count(); ++i) add(c->itemText(i), "item", ShownText::Item);
  } else if (auto* list = qobject_cast<QListWidget*>(w)) {
    for (int i = 0; i < list->count(); ++i) add(list->item(i)->text(), "list item", ShownText::Item);
  } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
    // A hidden memo holds the form's texts, one a line; a shown one the user's.
    if (memo->isHidden())
      for (const QString& line : memo->toPlainText().split('\n')) add(line, "memo line");
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    add(e->placeholderText(), "placeholder");
  } else if (auto* v = qobject_cast<QAbstractItemView*>(w)) {
    if (QAbstractItemModel* model = v->model()) {
      for (int i = 0; i < model->columnCount(); ++i) add(model->headerData(i, Qt::Horizontal).toString(), "header");
    }
  } else if (auto* chart = qobject_cast<charts::ChartWidget*>(w)) {
    if (chart->Chart()) AddChartTexts(*chart->Chart(), where, out);
  }
}

// The width of the widest line in the widget's font, without the "&" marks, which take no room on
// screen.
int TextWidth(const QWidget* w, const QString& text) {
  int width = 0;
  for (const QString& line : WithoutMnemonic(text).split('\n'))
    width = std::max(width, w->fontMetrics().horizontalAdvance(line));
  return width;
}

// The pixels a widget's text has: its width, or less where a sibling shown
// beside it starts inside it (placed by hand, a longer text runs under it).
int Room(const QWidget* w) {
  int room = w->width();
  const QWidget* parent = w->parentWidget();
  if (!parent) return room;
  const QRect me = w->geometry();
  for (const QObject* o : parent->children()) {
    const auto* s = qobject_cast<const QWidget*>(o);
    if (!s || s == w || s->isWindow() || !s->isVisibleTo(parent)) continue;
    const QRect g = s->geometry();
    // The sibling must start right of this widget's left edge and share at least one pixel row
    // with it. With a left edge at 10, a width of 100 and a sibling at 60, the room is 50; a
    // sibling at 150 gives 140 and leaves the 100.
    if (g.left() > me.left() && g.top() <= me.bottom() && g.bottom() >= me.top())
      room = std::min(room, g.left() - me.left());
  }
  return room;
}

}  // namespace

QString WithoutMnemonic(const QString& text) {
  QString out;
  for (int i = 0; i < text.size(); ++i) {
    // A lone "&" at the very end marks nothing and stays in the text.
    if (text[i] == '&' && i + 1 < text.size()) {
      ++i;  // "&&" is one ampersand, "&x" an underlined x
    }
    out += text[i];
  }
  return out;
}

// Tells text that needs translating from values and marks. "3 phases" is a word, since "phases" is
// not among the units; "230 V", "--" and anything that starts with "/" are not.
bool IsWord(const QString& raw) {
  const QString text = WithoutMnemonic(raw).trimmed();
  if (text.isEmpty() || text.startsWith('/')) return false;
  bool letter = false;
  for (QChar c : text) letter = letter || c.isLetter();
  if (!letter) return false;
  // A number with its unit ("230 V", "1,5 kWh", "50Hz") is a value.
  static const QRegularExpression value(QStringLiteral(
      "^[-+]?[0-9][0-9.,\\s]*(V|A|W|VA|var|VAr|Hz|kHz|kW|kWh|Wh|ms|s|%|\u00B0|\u00B5s|us|min|h|h\\.|MB|GB|px)?$"));
  return !value.match(text).hasMatch();
}

// The root comes first, then its descendants, then the actions. Nothing is merged, so a text shown
// by both an action and its tool button appears twice.
std::vector<ShownText> TextsOf(QWidget* root) {
  std::vector<ShownText> out;
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  for (QWidget* w : widgets) AddWidgetTexts(w, out);
  for (QAction* a : root->findChildren<QAction*>()) {
    if (a->isSeparator()) continue;
    // The system menu of a window in the MDI area is Qt's, in Qt's catalogue.
    bool system = false;
    // An action counts as the system menu's if an MDI subwindow is among its ancestors or, failing
    // that, if it sits in the menu such a subwindow returns as its system menu.
    for (const QObject* o = a->parent(); o && !system; o = o->parent()) system = qobject_cast<const QMdiSubWindow*>(o);
    for (const QObject* w : a->associatedObjects())
      if (const auto* menu = qobject_cast<const QMenu*>(w))
        for (const QMdiSubWindow* sub : root->findChildren<QMdiSubWindow*>())
          system = system || sub->systemMenu() == menu;
    if (system) continue;
    const QString where = PathOf(root) + "/" + a->objectName() + " (action)";
    if (!a->text().isEmpty()) out.push_back({a->text(), where});
    // Without a tip of its own an action shows its text as the tip.
    const QString tip = a->toolTip();
    // For the text "&Open..." Qt gives the tip "Open", which equals the stripped text and is not
    // listed again.
    if (!tip.isEmpty() && tip != WithoutMnemonic(a->text()).remove(QStringLiteral("...")).trimmed())
      out.push_back({tip, where + " tip"});
  }
  return out;
}

namespace {

// The labels a word slot names ("CadenaAvg", "EventType*"); empty for an unknown name.
std::vector<int> LabelsNamed(const QString& name) {
  std::vector<int> labels;
  const bool prefix = name.endsWith('*');
  const std::string wanted = (prefix ? name.chopped(1) : name).toStdString();
  for (int l = 0; l < texts::kLabelCount; ++l) {
    const std::string own = texts::TranslatedTextTable::Name(static_cast<texts::Label>(l));
    // A search from the end limited to position 0 can match only at the start, so this is a
    // "begins with" test.
    if (prefix ? own.rfind(wanted, 0) == 0 : own == wanted) labels.push_back(l);
  }
  return labels;
}

// The expression for a data slot, empty for an unknown kind, which the caller reports. "channel"
// takes one to four capitals or digits, the first a capital, then a unit in brackets, such as "L1
// (V)".
QString DataPattern(const QString& kind) {
  if (kind == QLatin1String("channel")) return QStringLiteral("[A-Z][A-Z0-9]{0,3} ?\\((?:V|A|W|Wh)\\)");
  if (kind == QLatin1String("number")) return QStringLiteral("[0-9]+");
  if (kind == QLatin1String("any")) return QStringLiteral(".+?");
  return QString();
}

}  // namespace

// A form is literal text with slots: {A|B*} stands for a word from the named labels, <number> for
// data, and [ ] encloses a part that may be missing. So "{A}[ <number>]" accepts a text of label
// A, alone or followed by a space and digits.
ComposedTexts::ComposedTexts(const std::vector<ComposedForm>& forms) {
  const texts::TranslatedTextTable& table = texts::MainTextTable();
  for (const ComposedForm& f : forms) {
    Form form{f.place, {}, {}};
    QString pattern = QStringLiteral("^");
    auto fail = [&](const char* what) {
      // Keeps the first error; later ones are often its consequences.
      if (error_.empty()) error_ = f.form.toStdString() + ": " + what;
    };
    for (qsizetype i = 0; i < f.form.size(); ++i) {
      const QChar c = f.form[i];
      if (c == '{' || c == '<') {
        const qsizetype end = f.form.indexOf(c == '{' ? '}' : '>', i);
        if (end < 0) {
          fail("not closed");
          break;
        }
        const QString inside = f.form.mid(i + 1, end - i - 1);
        // Jumps to the closing mark, which the loop's own step then passes.
        i = end;
        if (c == '<') {
          const QString data = DataPattern(inside);
          if (data.isEmpty()) fail("unknown data");
          pattern += data;
          continue;
        }
        std::vector<int> labels;
        QStringList texts;
        for (const QString& name : inside.split('|')) {
          const std::vector<int> named = LabelsNamed(name);
          if (named.empty()) fail("unknown label");
          for (int l : named) {
            labels.push_back(l);
            // Accepts the English text beside the table's, so that a word left in English still
            // fits the form and EnglishWords can report it.
            for (const std::string& t : {std::string(texts::TranslatedTextTable::English(static_cast<texts::Label>(l))),
                                         table.Text(static_cast<texts::Label>(l))})
              if (!t.empty()) texts << QRegularExpression::escape(QString::fromStdString(t));
          }
        }
        texts.removeDuplicates();
        // The longest first, so that a word is not read as a shorter one it starts with.
        std::sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
        // The group number is the count of words so far, so group w0 belongs to words[0]; the
        // labels must be pushed after this line. Both arguments go into one arg call, so a "%1"
        // inside a text is not replaced.
        pattern += QStringLiteral("(?<w%1>%2)").arg(QString::number(form.words.size()), texts.join('|'));
        form.words.push_back(std::move(labels));
      } else if (c == '[') {
        pattern += QStringLiteral("(?:");
      } else if (c == ']') {
        pattern += QStringLiteral(")?");
      } else {
        pattern += QRegularExpression::escape(QString(c));
      }
    }
    // The two anchors make the form cover the whole text, not a piece of it.
    form.pattern.setPattern(pattern + QStringLiteral("$"));
    if (!form.pattern.isValid()) fail("not a pattern");
    // A form with an error is stored as well, which keeps the index from FormOf equal to the
    // form's position in the list given.
    forms_.push_back(std::move(form));
  }
}

// The first fitting form wins, so a narrow form must be listed before a wide one. The place need
// only occur somewhere in the text's path; -1 means that no form fits.
int ComposedTexts::FormOf(const ShownText& t) const {
  for (size_t i = 0; i < forms_.size(); ++i)
    if (t.where.contains(forms_[i].place) && forms_[i].pattern.match(t.text).hasMatch()) return static_cast<int>(i);
  return -1;
}

// The form must be an index FormOf returned for this text; -1 makes at() throw. If a label is
// "Peak" in English and "Pico" in the table, a shown "Peak" is returned and "Pico" is not. A word
// spelt alike in both passes.
QStringList ComposedTexts::EnglishWords(const ShownText& t, int form) const {
  QStringList english;
  const Form& f = forms_.at(static_cast<size_t>(form));
  const QRegularExpressionMatch m = f.pattern.match(t.text);
  const texts::TranslatedTextTable& table = texts::MainTextTable();
  for (size_t w = 0; w < f.words.size(); ++w) {
    const QString shown = m.captured(QStringLiteral("w%1").arg(w));
    if (shown.isNull()) continue;  // a word that may be left out, and is
    const std::string word = shown.toStdString();
    const bool inLanguage = std::any_of(f.words[w].begin(), f.words[w].end(),
                                        [&](int l) { return table.Text(static_cast<texts::Label>(l)) == word; });
    if (!inLanguage) english << shown;
  }
  return english;
}

// Compares current geometry, so the layouts must have been applied before the call.
std::vector<CutCaption> CutCaptionsOf(QWidget* root) {
  std::vector<CutCaption> out;
  auto check = [&](const QWidget* w, const QString& text, int needed, int available, const QString& what) {
    if (needed > available) out.push_back({text, PathOf(w) + " (" + what + ")", needed, available});
  };
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  for (QWidget* w : widgets) {
    // Visibility is asked relative to the root, so the tree can be checked without being on
    // screen; the root itself is checked even when hidden.
    if (!w->isVisibleTo(root) && w != root) continue;
    if (auto* l = qobject_cast<QLabel*>(w)) {
      // A wrapping label breaks its text into more lines, so its width alone says nothing about a
      // cut.
      if (l->wordWrap() || !l->pixmap().isNull() || l->text().isEmpty()) continue;
      const QString text = PlainText(l->text(), l->textFormat());
      // Margin and frame count on both sides, the indent once; a negative indent, Qt's default,
      // adds nothing here. Margin 2, frame 1 and indent -1 make 6.
      const int margins = 2 * (l->margin() + l->frameWidth()) + std::max(0, l->indent());
      check(l, text, TextWidth(l, text) + margins, Room(l), "label");
    } else if (auto* b = qobject_cast<QPushButton*>(w)) {
      if (b->text().isEmpty()) continue;
      QStyleOptionButton opt;
      opt.initFrom(b);
      const int available = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b).width();
      // The icon takes its width and a gap of 4 from the text's room.
      const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
      check(b, b->text(), TextWidth(b, b->text()) + icon, available, "button");
    } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
      auto* b = static_cast<QAbstractButton*>(w);
      if (b->text().isEmpty()) continue;
      QStyleOptionButton opt;
      opt.initFrom(b);
      const bool radio = qobject_cast<QRadioButton*>(w);
      const QRect r =
          b->style()->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &opt, b);
      // Room counts from the widget's left edge, so the part before the text, where the indicator
      // stands, comes off: room 120 with contents starting at 20 leaves 100.
      check(b, b->text(), TextWidth(b, b->text()), Room(b) - r.left(), radio ? "radio" : "check box");
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      if (g->title().isEmpty()) continue;
      QStyleOptionGroupBox opt;
      opt.initFrom(g);
      // initFrom copies only the general widget state, so the title and the subcontrols must be
      // set by hand before the style can place the label.
      opt.text = g->title();
      opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
      if (g->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
      const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
      // The label's left edge counts as used: a title of 80 pixels starting at 10 needs 90.
      check(g, g->title(), label.left() + TextWidth(g, g->title()), g->width(), "group");
    } else if (auto* t = qobject_cast<QTabBar*>(w)) {
      for (int i = 0; i < t->count(); ++i) {
        // A tab without text (the view's tab row ends in such a mark) shows none.
        if (!t->isTabVisible(i) || t->tabText(i).isEmpty()) continue;
        // A tab narrower than its text and the style's space shows the text elided.
        const int space = t->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, t);
        check(t, t->tabText(i), TextWidth(t, t->tabText(i)) + space, t->tabRect(i).width(), "tab");
      }
    } else if (auto* bar = qobject_cast<QToolBar*>(w)) {
      // A toolbar narrower than its controls hides the last behind its extension.
      if (bar->orientation() == Qt::Horizontal)
        check(bar, bar->windowTitle(), bar->sizeHint().width(), bar->width(), "toolbar");
    } else if (auto* h = qobject_cast<QHeaderView*>(w)) {
      // Only column headers are checked, as their section sizes are widths.
      if (h->orientation() != Qt::Horizontal || !h->model()) continue;
      const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
      for (int i = 0; i < h->count(); ++i) {
        if (h->isSectionHidden(i) || h->sectionSize(i) == 0) continue;
        const QString text = h->model()->headerData(i, Qt::Horizontal).toString();
        if (text.isEmpty()) continue;
        check(h, text, TextWidth(h, text) + margin, h->sectionSize(i), "header");
      }
    }
  }
  return out;
}

namespace {

// Returns what stands between the first quote at or after from and the last quote of the line,
// with escapes resolved. Without two separate quotes ok becomes false and the result is empty.
std::string Unquote(const std::string& line, size_t from, bool& ok) {
  size_t open = line.find('"', from);
  size_t close = line.rfind('"');
  ok = open != std::string::npos && close > open;
  if (!ok) return {};
  std::string out;
  for (size_t i = open + 1; i < close; ++i) {
    char c = line[i];
    if (c == '\\' && i + 1 < close) {
      char n = line[++i];
      // \n and \t become control characters; any other escaped character stands for itself, which
      // covers \" and \\.
      out += n == 'n' ? '\n' : n == 't' ? '\t' : n;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// Reads line by line and collects one entry at a time, which finish stores and clears. A line it
// cannot read sets the error, but reading goes on, so entries may be filled even when error is
// set.
Catalogue ReadPoFile(const std::string& path) {
  Catalogue cat;
  std::ifstream in(path);
  if (!in) {
    cat.error = "cannot open " + path;
    return cat;
  }
  std::string context, id, str, line;
  // The string that a following line of bare quoted text continues; null between entries, where
  // such a line is an error.
  std::string* current = nullptr;
  bool fuzzy = false, have = false;
  int lineNo = 0;
  auto finish = [&]() {
    // The catalogue's header has an empty msgid and is therefore not stored.
    if (have && !id.empty()) {
      // Context and id are joined by the byte 4, as gettext does, so the same id in two contexts
      // gives two keys.
      const std::string key = context.empty() ? id : context + '\004' + id;
      cat.entries[key] = str;
      if (fuzzy) cat.fuzzy.insert(key);
    }
    context.clear();
    id.clear();
    str.clear();
    current = nullptr;
    fuzzy = have = false;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    bool ok = true;
    if (line.rfind("#,", 0) == 0) {
      // Flags stand before their entry, so the previous one must be stored first, or it would take
      // this flag and finish would then clear it.
      if (have) finish();
      if (line.find("fuzzy") != std::string::npos) fuzzy = true;
    } else if (line.empty() || line[0] == '#') {
      // Obsolete "#~" entries start with "#" too and are skipped as comments.
      if (have && current == &str) finish();
    } else if (line.rfind("msgctxt ", 0) == 0) {
      if (have) finish();
      context = Unquote(line, 7, ok);
      current = &context;
    } else if (line.rfind("msgid ", 0) == 0) {
      // Ends the previous entry when no blank line divides the two. After a msgctxt have is still
      // false, so the context just read is kept.
      if (have && current != &context) finish();
      have = true;
      id = Unquote(line, 5, ok);
      current = &id;
    } else if (line.rfind("msgstr ", 0) == 0) {
      str = Unquote(line, 6, ok);
      current = &str;
    } else if (line[0] == '"' && current) {
      *current += Unquote(line, 0, ok);
    } else {
      // Plural entries end up here: msgid_plural and msgstr[0] match none of the keywords above.
      ok = false;
    }
    if (!ok && cat.error.empty()) cat.error = path + ":" + std::to_string(lineNo) + ": cannot read " + line;
  }
  // The last entry has no line after it that would store it.
  finish();
  return cat;
}

}  // namespace ks::test
