#include "app/shell/card_folder_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include "tests/shell/qt_app.h"

namespace ks::shell {
namespace {

// The dialog enables its own Choose button on every edit and move, which
// undid the card-folder rule: the button stood enabled on the copy's parent
// folder (build/demo/card), and Choose then did nothing. The rule now follows
// every update, edits of the name included.
TEST(CardFolderDialog, RegressionChooseWasEnabledOnAFolderThatIsNoCard) {
  TestApp();
  QTemporaryDir dir;
  const QString card = dir.filePath("card"), zelvo = card + "/ZELVO";
  for (const char* sub : {"SCREENS", "LIMITS", "TASKS", "DATA"}) ASSERT_TRUE(QDir().mkpath(zelvo + "/" + sub));
  ASSERT_TRUE(QDir().mkpath(card + "/other"));

  CardFolderDialog dialog(nullptr, "Select a ZELVO folder", card);
  dialog.show();
  QAbstractButton* choose = dialog.AcceptButton();
  ASSERT_NE(choose, nullptr);
  auto* edit = dialog.findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);

  struct Step {
    const char* what;
    QString folder;  // the folder shown
    QString typed;   // the name typed
    bool enabled;
  } steps[] = {
      {"the copy's parent folder", card, "", false},
      {"its card folder typed", card, "ZELVO", true},
      {"a part of the name", card, "ZELV", false},
      {"another folder typed", card, "other", false},
      {"the name cleared", card, "", false},
      {"inside the card folder", zelvo, "", true},
      {"a folder of the card typed", zelvo, "DATA", false},
      {"inside the card folder again", zelvo, "", true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (dialog.directory().absolutePath() != s.folder) dialog.setDirectory(s.folder);
    edit->setText(s.typed);
    // The dialog's model fills and selects behind the edit: whatever it does
    // meanwhile, the button settles on the rule.
    QApplication::processEvents();
    EXPECT_EQ(choose->isEnabled(), s.enabled);
    EXPECT_TRUE(WaitUntil([&] { return choose->isEnabled() == s.enabled; }));
  }

  // Return on a folder that is no card folder opens it instead of doing
  // nothing; on the card folder it chooses.
  dialog.setDirectory(dir.path());
  edit->setText("card");
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(dialog.directory().absolutePath(), card);
  edit->setText("ZELVO");
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.selectedFiles().value(0), zelvo);
}

}  // namespace
}  // namespace ks::shell
