#include "app/charts/kit/form_texts.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTableWidget>
#include <QToolBar>

namespace ks::charts {

void TranslateForm(QWidget* form, TextTranslator translate) {
  auto tr = [translate](const QString& text) {
    if (text.isEmpty()) return text;
    return QString::fromStdString(translate(text.toUtf8().constData()));
  };
  form->setWindowTitle(tr(form->windowTitle()));
  QList<QWidget*> widgets = form->findChildren<QWidget*>();
  widgets.prepend(form);
  for (QWidget* w : widgets) {
    if (w != form) w->setToolTip(tr(w->toolTip()));
    if (auto* l = qobject_cast<QLabel*>(w)) {
      if (l->pixmap().isNull()) l->setText(tr(l->text()));
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      b->setText(tr(b->text()));
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      g->setTitle(tr(g->title()));
    } else if (auto* m = qobject_cast<QMenu*>(w)) {
      m->setTitle(tr(m->title()));
    } else if (auto* t = qobject_cast<QToolBar*>(w)) {
      t->setWindowTitle(tr(t->windowTitle()));
    } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
      for (int i = 0; i < tabs->count(); ++i) {
        tabs->setTabText(i, tr(tabs->tabText(i)));
        tabs->setTabToolTip(i, tr(tabs->tabToolTip(i)));
      }
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
      for (int i = 0; i < c->count(); ++i) c->setItemText(i, tr(c->itemText(i)));
      c->setPlaceholderText(tr(c->placeholderText()));
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
      e->setPlaceholderText(tr(e->placeholderText()));
    } else if (auto* grid = qobject_cast<QTableWidget*>(w)) {
      for (int i = 0; i < grid->columnCount(); ++i)
        if (QTableWidgetItem* h = grid->horizontalHeaderItem(i)) h->setText(tr(h->text()));
    }
  }
  for (QAction* a : form->findChildren<QAction*>()) {
    if (a->isSeparator()) continue;
    // An action without a tip of its own shows its text as the tip.
    const bool ownTip = a->toolTip() != QString(a->text()).remove('&');
    a->setText(tr(a->text()));
    if (ownTip) a->setToolTip(tr(a->toolTip()));
  }
}

}  // namespace ks::charts
