#include "app/shell/card_folder_dialog.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLineEdit>

#include "app/shell/instrument_helpers.h"

namespace ks::shell {

CardFolderDialog::CardFolderDialog(QWidget* owner, const QString& caption, const QString& start)
    : QFileDialog(owner, caption, start) {
  setOption(QFileDialog::DontUseNativeDialog);
  setFileMode(QFileDialog::Directory);
  setOption(QFileDialog::ShowDirsOnly);
  // The dialog sets its button's state from its own slots; the rule follows
  // each change, and the edits and moves that change the target without
  // touching the button.
  if (QAbstractButton* b = AcceptButton()) b->installEventFilter(this);
  connect(this, &QFileDialog::currentChanged, this, &CardFolderDialog::ApplyRule);
  connect(this, &QFileDialog::directoryEntered, this, &CardFolderDialog::ApplyRule);
  if (auto* edit = findChild<QLineEdit*>()) connect(edit, &QLineEdit::textChanged, this, &CardFolderDialog::ApplyRule);
  ApplyRule();
}

QAbstractButton* CardFolderDialog::AcceptButton() const {
  if (auto* box = findChild<QDialogButtonBox*>())
    for (QAbstractButton* b : box->buttons())
      if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) return b;
  return nullptr;
}

QString CardFolderDialog::TargetFolder() const {
  const QStringList chosen = selectedFiles();
  return chosen.isEmpty() ? directory().absolutePath() : chosen.front();
}

void CardFolderDialog::ApplyRule() {
  QAbstractButton* b = AcceptButton();
  if (!b || applying_) return;
  applying_ = true;
  b->setEnabled(IsInstrumentFolder(TargetFolder()));
  applying_ = false;
}

bool CardFolderDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::EnabledChange && watched == AcceptButton()) ApplyRule();
  return QFileDialog::eventFilter(watched, event);
}

void CardFolderDialog::accept() {
  const QString target = TargetFolder();
  if (IsInstrumentFolder(target)) {
    QFileDialog::accept();
    return;
  }
  // Return on a folder that is no card folder opens it, so its card folder
  // can be picked inside.
  if (QFileInfo(target).isDir()) {
    setDirectory(target);
    if (auto* edit = findChild<QLineEdit*>()) edit->clear();
  }
  ApplyRule();
}

QString BrowseCardFolder(QWidget* owner, const QString& caption, const QString& start) {
  CardFolderDialog dialog(owner, caption, start);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().front();
}

}  // namespace ks::shell
