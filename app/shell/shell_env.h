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

// Qt's own texts (the buttons of its message boxes, its file dialog) in
// language, from Qt's catalogue qtbase_<language> where the machine has it;
// another call replaces the one before ("en" or an unknown language: Qt's
// English).
void InstallQtTranslation(const QString& language);

}  // namespace ks::shell
