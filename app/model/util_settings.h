// The program's settings under the SettingsKey, over the per-user settings
// store. No failure is reported: a key or value that cannot be read gives the
// default, a write that cannot be done is dropped.
#pragma once

#include <cstdint>
#include <string>

namespace ks {

// HKEY_CURRENT_USER "Software\Zelvo\Kestrum Tavik" (its "Color" subkey holds the colours).
inline constexpr const char* kSettingsKey = "Software\\Zelvo\\Kestrum Tavik";

// Read buffers: a text setting holds at most 511 characters, a folder or path
// setting at most 299 (each with its terminating null); longer ones read as missing.
inline constexpr size_t kStringSettingBytes = 1024;
inline constexpr size_t kFolderSettingBytes = 600;

// The value's data as a signed 32-bit number; -1 when the key or the value is
// missing or the data is longer than 4 bytes. The stored type is not checked.
int32_t RegReadDword(const std::string& name);
// A REG_DWORD; creates the key when it is missing.
void RegWriteDword(const std::string& name, int32_t value);
// The value as text; empty when missing or longer than 511 characters.
std::string RegReadString(const std::string& name);
// A REG_SZ; creates the key when it is missing.
void RegWriteString(const std::string& name, const std::string& text);

// "Folder_" + name; the user's home folder when missing or longer than 299 characters.
std::string GetFolderSetting(const std::string& name);
// "Path_" + name; empty when missing or longer than 299 characters.
std::string GetPathSetting(const std::string& name);
// Writes "Folder_" + name: the folder part of path (up to and including its
// last "/"), or path whole for "SdCard" and "SdUrl". Writes nothing when the
// key does not exist.
void SetFolderSetting(const std::string& name, const std::string& path);
// Writes "Path_" + name unchanged; nothing when the key does not exist.
void SetPathSetting(const std::string& name, const std::string& path);

// The user's home folder (the default of the folder settings).
std::string UserProfileFolder();

}  // namespace ks
