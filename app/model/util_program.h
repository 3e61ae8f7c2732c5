// The program's identity: constants, language code, title, versions and the
// paths beside the executable.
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

// The user-interface language code: "en" until ReadLanguageCode has run.
const std::string& LanguageCode();
// Takes the language from the environment variable KESTRUM_TAVIK_LANG (cut at
// its first "."), when it looks like a language code: letters, optionally "_"
// or "-" and a region. Anything else leaves "en": the code builds file paths.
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
// ExecutableFolder() + relative.
std::string AppRelativePath(const std::string& relative);

}  // namespace ks
