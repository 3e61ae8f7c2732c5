// The program-wide services the shell leans on: the work folder, settings and
// the language, reached through the model's utilities.
#pragma once

#include <QString>

namespace ks::shell {

QString PrivateFolderPath();  // the per-user private folder
QString WorkFolderPath();     // ends with '/'
QString ReadStringSetting(const QString& name);
void WriteStringSetting(const QString& name, const QString& value);
QString LanguageCodeText();
QString ProgramCaption();
QString ProgramFolder();  // ends with '/'

}  // namespace ks::shell
