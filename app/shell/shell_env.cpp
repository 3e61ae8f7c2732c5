#include "app/shell/shell_env.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/model/util_program.h"
#include "app/model/util_settings.h"
#include "app/model/work_folder.h"

namespace ks::shell {

QString PrivateFolderPath() { return QString::fromStdString(ks::PrivateTempFolder()); }
QString WorkFolderPath() { return QString::fromStdString(ks::WorkFolder()); }

QString ReadStringSetting(const QString& name) { return QString::fromStdString(ks::RegReadString(name.toStdString())); }
void WriteStringSetting(const QString& name, const QString& value) {
  ks::RegWriteString(name.toStdString(), value.toStdString());
}

QString LanguageCodeText() { return QString::fromStdString(ks::LanguageCode()); }
QString ProgramCaption() { return QString::fromStdString(ks::ProgramTitle()); }
QString ProgramFolder() { return QString::fromStdString(ks::ExecutableFolder()); }

void InstallQtTranslation(const QString& language) {
  static QTranslator* installed = nullptr;
  if (installed) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
    installed = nullptr;
  }
  if (language.isEmpty()) return;
  auto* translator = new QTranslator;
  if (translator->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
      QCoreApplication::installTranslator(translator)) {
    installed = translator;
  } else {
    delete translator;
  }
}

}  // namespace ks::shell
