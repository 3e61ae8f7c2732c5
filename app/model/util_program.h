// The program's identity: constants, language code, title, versions and the
// folders it finds its parts in.
#pragma once

#include <cstdint>
#include <string>

#include "kestrum_version.h"

namespace ks {

// The build number: the KSVer of new configurations and saved files, the
// splash screen and the update check.
inline constexpr int32_t ProgramBuildNumber = 5300;
// The project's version (CMake's), the same as the package's.
inline constexpr const char* ProgramVersionText = KESTRUM_VERSION_TEXT;
static_assert(KESTRUM_VERSION_MAJOR * 1000 + KESTRUM_VERSION_MINOR * 100 == ProgramBuildNumber,
              "a new version of the project takes its build number along");
// The lowest instrument firmware that the download accepts.
inline constexpr const char* MinimumFirmwareVersion = "V05.00";
// The update-pointer document and its fallback.
inline constexpr const char* UpdatePointerAddress = "https://www.zelvo.example/updates/kestrum-tavik.xml";
inline constexpr const char* UpdatePointerFallbackAddress = "https://download.zelvo.example/updates/kestrum-tavik.xml";
// The program's own file name (FileVersionText answers ProgramVersionText for it).
inline constexpr const char* ProgramFileName = "kestrum";

// The user-interface language code: "en" until ReadLanguageCode has run. It
// chooses the report templates, the manual and the licence.
const std::string& LanguageCode();
// Takes the language the interface shows (texts::TranslationLanguage): the
// environment variable KESTRUM_TAVIK_LANG (cut at its first "."), else the
// user's locale (LC_ALL, LC_MESSAGES, LANG), each only when it looks like a
// language code: letters, optionally "_" or "-" and a region. Neither: "en"
// (the code builds file paths).
void ReadLanguageCode();

// Reads the language code and returns "Kestrum " + the program's version: "Kestrum 5.3".
std::string ProgramTitle();

// ProgramVersionText for the program's own file name; for a library (a file
// name in the libs folder beside the program, or a path) the string its
// version export returns: lib<A_B>.so exports <AB>_Version. Empty when the
// file or its export is missing.
std::string FileVersionText(const std::string& fileName);

// The folder of the running executable, with a trailing "/".
std::string ExecutableFolder();
// ExecutableFolder() + relative: the program's own libraries (libs/).
std::string AppRelativePath(const std::string& relative);

// Where the program finds what it brings besides its binaries, each folder
// with a trailing "/". In a build tree everything is beside the program
// (bin/: libs/, locale/, templates/, manuals/, license/, Readme*.txt), and so
// it is wherever the program runs from a folder other than its installed one.
// Installed as PREFIX/lib/kestrum/kestrum, with PREFIX/share/kestrum/ there,
// its libraries stay beside it and the rest is where the file-system
// hierarchy puts it: the data in PREFIX/share/kestrum/ (locale/, templates/),
// and so are the documents Help opens (manuals/, license/, Readme*.txt), since
// the program reads them; PREFIX/share/doc/kestrum/ only links to them, and
// a system without /usr/share/doc (a slim image) still has them.
struct ProgramLayout {
  std::string data;       // locale/, templates/
  std::string documents;  // manuals/, license/, Readme*.txt
};
// The layout for a program in programFolder (with its trailing "/");
// isFolder tells whether a path is a folder.
ProgramLayout LayoutOfProgramIn(const std::string& programFolder, bool (*isFolder)(const std::string&));
// The running program's layout, found once.
const ProgramLayout& RunningProgramLayout();
// RunningProgramLayout().data + relative: the catalogues and report templates.
std::string DataPath(const std::string& relative);
// RunningProgramLayout().documents + relative: the manuals, licences, readmes.
std::string DocumentPath(const std::string& relative);

}  // namespace ks
