#include "app/shell/settings_notice.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "app/model/texts/translation.h"
#include "app/model/ui_seam.h"

namespace ks::shell {

std::string SettingsProblemText(settings::ProblemKind kind, const std::string& detail) {
  const std::string meaning =
      kind == settings::ProblemKind::Reading
          ? texts::Translate("The settings could not be read whole: what could not be read takes its default.")
          : texts::Translate("The settings could not be saved: the changes of this run last only until it ends.");
  return meaning + "\n" + detail;
}

void InstallSettingsProblemNotice(bool batch) {
  if (batch) return;
  settings::SetProblemObserver([](settings::ProblemKind kind, const std::string& detail) {
    // From whichever thread met it, shown by the GUI thread's loop.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app, [text = SettingsProblemText(kind, detail)] { ShowMessageBox(text, std::string(), kMbIconWarning); },
        Qt::QueuedConnection);
  });
}

}  // namespace ks::shell
