#include "app/shell/qt_ui_seam.h"

#include <QApplication>
#include <QMessageBox>

#include "app/download/download_texts.h"
#include "app/model/texts/translated_text_table.h"
#include "app/shell/held_notices.h"

namespace ks::shell {

void QtUiSeam::ShowMessage(const std::string& text, const std::string& caption, uint32_t flags) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (flags & 0xF0) {
    case ks::kMbIconError: icon = QMessageBox::Critical; break;
    case ks::kMbIconQuestion: icon = QMessageBox::Question; break;
    case ks::kMbIconWarning: icon = QMessageBox::Warning; break;
    case ks::kMbIconInformation: icon = QMessageBox::Information; break;
    default: break;
  }
  const QString shownCaption = QString::fromStdString(caption), shownText = QString::fromStdString(text);
  auto show = [icon, shownCaption, shownText] {
    QMessageBox box(icon, shownCaption, shownText, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
  };
  if (!HeldNotices::Hold(shownText, show)) show();
}

// User input waits: a click or key while a view loads must not close the view
// under its loader.
void QtUiSeam::ProcessPendingEvents() { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

std::string QtUiSeam::ResultCodeText(int32_t result) {
  // The line of the download dialog's error-text memo (TextoErrores).
  return download::DownloadTexts().ResultCodeText(result);
}

}  // namespace ks::shell
