#include "app/model/util_program.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/model/texts/translation.h"
#include "kestrum_layout.h"

namespace ks {

namespace {
std::string gLanguage = "en";

// lib<A_B>.so -> <AB>_Version
std::string VersionExportOf(const std::string& fileName) {
  std::string base = fileName.substr(fileName.find_last_of('/') + 1);
  if (base.rfind("lib", 0) == 0) base.erase(0, 3);
  size_t dot = base.find('.');
  if (dot != std::string::npos) base.erase(dot);
  std::string symbol;
  for (char c : base) {
    if (c != '_') symbol += c;
  }
  return symbol + "_Version";
}
}  // namespace

const std::string& LanguageCode() { return gLanguage; }

void ReadLanguageCode() {
  const std::string code = texts::TranslationLanguage();
  gLanguage = code.empty() ? "en" : code;
}

std::string ProgramTitle() {
  ReadLanguageCode();
  return std::string("Kestrum ") + FileVersionText(ProgramFileName);
}

std::string FileVersionText(const std::string& fileName) {
  if (fileName == ProgramFileName) return ProgramVersionText;
  if (fileName.empty()) return {};
  std::string path = fileName.find('/') == std::string::npos ? AppRelativePath("libs/" + fileName) : fileName;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return {};
  std::string version;
  using VersionFn = const char* (*)();
  if (auto fn = reinterpret_cast<VersionFn>(dlsym(handle, VersionExportOf(fileName).c_str()))) {
    if (const char* v = fn()) {
      for (size_t i = 0; v[i] && i < 64; ++i) version += v[i];
    }
  }
  dlclose(handle);
  return version;
}

std::string ExecutableFolder() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  std::string exe(buf, static_cast<size_t>(n));
  return exe.substr(0, exe.find_last_of('/') + 1);
}

std::string AppRelativePath(const std::string& relative) { return ExecutableFolder() + relative; }

ProgramLayout LayoutOfProgramIn(const std::string& programFolder, bool (*isFolder)(const std::string&)) {
  const std::string installedIn = std::string("/") + KESTRUM_INSTALL_PROGRAM_DIR + "/";
  if (programFolder.size() >= installedIn.size() &&
      programFolder.compare(programFolder.size() - installedIn.size(), installedIn.size(), installedIn) == 0) {
    const std::string prefix = programFolder.substr(0, programFolder.size() - installedIn.size() + 1);
    const std::string data = prefix + KESTRUM_INSTALL_DATA_DIR + "/";
    // Help's documents are files the program reads: they are kept with its
    // data, and the documentation folder only links to them.
    if (isFolder(data)) return {data, data};
  }
  return {programFolder, programFolder};
}

const ProgramLayout& RunningProgramLayout() {
  static const ProgramLayout layout = LayoutOfProgramIn(ExecutableFolder(), [](const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  });
  return layout;
}

std::string DataPath(const std::string& relative) { return RunningProgramLayout().data + relative; }
std::string DocumentPath(const std::string& relative) { return RunningProgramLayout().documents + relative; }

}  // namespace ks
