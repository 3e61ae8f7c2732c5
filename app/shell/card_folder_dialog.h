// The folder browser of the SD-card command: a directory dialog whose accept
// button is enabled exactly when the folder it would choose is an instrument
// card folder (SCREENS, LIMITS, TASKS and DATA inside).
#pragma once

#include <QFileDialog>

class QAbstractButton;

namespace ks::shell {

class CardFolderDialog : public QFileDialog {
 public:
  CardFolderDialog(QWidget* owner, const QString& caption, const QString& start);

  // The folder accept would choose: the typed or selected entry, else the
  // folder shown.
  QString TargetFolder() const;
  QAbstractButton* AcceptButton() const;
  // Chooses a card folder; Return on another folder opens it.
  void accept() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The rule, applied again after each of the dialog's own updates of its
  // accept button (it enables the button on every edit and selection).
  void ApplyRule();
  bool applying_ = false;
};

// Runs the dialog; the chosen folder, empty when cancelled.
QString BrowseCardFolder(QWidget* owner, const QString& caption, const QString& start);

}  // namespace ks::shell
