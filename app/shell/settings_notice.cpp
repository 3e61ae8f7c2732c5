#include "app/shell/settings_notice.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "app/model/texts/translation.h"
#include "app/model/ui_seam.h"

namespace ks::shell {

namespace {

std::string WithNumber(std::string text, int n) {
  if (const size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, std::to_string(n));
  return text;
}

}  // namespace

std::string SettingsProblemText(const settings::Problem& problem) {
  std::string text =
      problem.kind == settings::ProblemKind::Reading
          ? texts::Translate("The settings could not be read whole: what could not be read takes its default.")
          : texts::Translate("The settings could not be saved: the changes of this run last only until it ends.");
  text += "\n" + problem.path + ": ";
  if (problem.badLine == 0) return text + problem.reason;
  text += WithNumber(texts::Translate("Line %1 is not a setting."), problem.badLine);
  if (problem.moreBadLines > 0)
    text += " " + WithNumber(texts::Translate("Further lines that are not settings: %1."), problem.moreBadLines);
  return text;
}

void InstallSettingsProblemNotice(bool batch) {
  if (batch) return;
  settings::SetProblemObserver([](const settings::Problem& problem) {
    // From whichever thread met it, shown by the GUI thread's loop.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app, [text = SettingsProblemText(problem)] { ShowMessageBox(text, std::string(), kMbIconWarning); },
        Qt::QueuedConnection);
  });
}

}  // namespace ks::shell
