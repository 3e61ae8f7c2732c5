#include "app/model/util_settings.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "app/platform/settings_store.h"

namespace ks {

namespace {

// The data of name when it is there and fits into a buffer of maxBytes.
bool ReadData(const std::string& name, size_t maxBytes, settings::Value& v) {
  if (settings::ReadValue(kSettingsKey, name, v) != settings::Status::Ok) return false;
  return v.data.size() <= maxBytes;
}

std::string ReadText(const std::string& name, size_t maxBytes, const std::string& fallback) {
  settings::Value v;
  if (!ReadData(name, maxBytes, v)) return fallback;
  return settings::SzText(v.data);
}

std::string FolderPart(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::string UserProfileFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (const passwd* pw = getpwuid(getuid())) {
    if (pw->pw_dir) return pw->pw_dir;
  }
  return "/";
}

int32_t RegReadDword(const std::string& name) {
  settings::Value v;
  if (!ReadData(name, 4, v)) return -1;
  uint32_t x = 0;
  for (size_t k = 0; k < v.data.size(); ++k) x |= static_cast<uint32_t>(v.data[k]) << (8 * k);
  return static_cast<int32_t>(x);
}

void RegWriteDword(const std::string& name, int32_t value) {
  settings::WriteValue(kSettingsKey, name, settings::DwordValue(static_cast<uint32_t>(value)), true);
}

std::string RegReadString(const std::string& name) { return ReadText(name, kStringSettingBytes, {}); }

void RegWriteString(const std::string& name, const std::string& text) {
  settings::WriteValue(kSettingsKey, name, settings::SzValue(text), true);
}

std::string GetFolderSetting(const std::string& name) {
  return ReadText("Folder_" + name, kFolderSettingBytes, UserProfileFolder());
}

std::string GetPathSetting(const std::string& name) { return ReadText("Path_" + name, kFolderSettingBytes, {}); }

void SetFolderSetting(const std::string& name, const std::string& path) {
  std::string stored = (name == "SdCard" || name == "SdUrl") ? path : FolderPart(path);
  settings::WriteValue(kSettingsKey, "Folder_" + name, settings::SzValue(stored), false);
}

void SetPathSetting(const std::string& name, const std::string& path) {
  settings::WriteValue(kSettingsKey, "Path_" + name, settings::SzValue(path), false);
}

}  // namespace ks
