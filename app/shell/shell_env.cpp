#include "app/shell/shell_env.h"

#include <QCoreApplication>
#include <QDir>

#include <unistd.h>

namespace ks::shell {

// Until the settings store is wired in, settings read as missing.
QString PrivateFolderPath() {
  QString tmp = qEnvironmentVariable("TMPDIR", "/tmp");
  return QDir(tmp).filePath(QStringLiteral("Zelvo-%1").arg(getuid()));
}

QString WorkFolderPath() { return PrivateFolderPath() + "/KestrumDB/"; }

QString ReadStringSetting(const QString&) { return {}; }
void WriteStringSetting(const QString&, const QString&) {}

QString LanguageCodeText() {
  QString v = qEnvironmentVariable("KESTRUM_TAVIK_LANG");
  return v.isEmpty() ? QStringLiteral("en") : v;
}

QString ProgramCaption() { return QStringLiteral("Kestrum 5.3"); }

QString ProgramFolder() { return QCoreApplication::applicationDirPath() + "/"; }

}  // namespace ks::shell
