/*
 * Joins and trims paths, finds directory entries without regard to ASCII case, and prepares or
 * checks the target of a write. Lookups by name go through FindEntryNoCase, which tries the exact
 * name with lstat and reads the directory only when that fails; both resolvers build on it.
 * Nothing is cached between calls, so an answer holds only for the moment it was given.
 */
#include "lib/link/store/path_helper.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "kestrum/result_code.h"

namespace zelvo {

std::string UpperAscii(std::string_view text) {
  std::string r(text);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string r(folder);
  // An empty folder gets the slash too, so "" and "a" give "/a"; "/x/" and "//a" give "/x/a".
  if (r.empty() || r.back() != '/') r += '/';
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  r += name;
  return r;
}

std::string WithSlash(std::string_view folder) {
  std::string r(folder);
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  if (r.empty() || r.back() != '/') r += '/';
  return r;
}

std::string NoTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool IsSafeName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The unsigned type matters: UTF-8 bytes from 0x80 up would be negative in a signed char and
  // fail the test for control characters.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
  return true;
}

size_t Utf8Length(std::string_view text) {
  size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::optional<std::string> FindEntryNoCase(const std::string& folder, std::string_view name) {
  std::string exact = JoinPath(folder, name);
  if (PathExistsNoFollow(exact)) return std::string(name);
  DIR* d = opendir(folder.c_str());
  if (!d) return std::nullopt;
  std::string want = UpperAscii(name);
  std::optional<std::string> found;
  // readdir promises no order, so among several names that differ only in case the first one
  // delivered wins.
  while (dirent* e = readdir(d)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    if (UpperAscii(n) == want) {
      found = std::string(n);
      break;
    }
  }
  closedir(d);
  return found;
}

std::string ResolveNoCase(const std::string& folder, std::string_view name) {
  if (auto e = FindEntryNoCase(folder, name)) return JoinPath(folder, *e);
  return JoinPath(folder, name);
}

std::string ResolvePathNoCase(std::string_view absolutePath) {
  std::string current = "/";
  size_t pos = 0;
  bool resolving = true;
  while (pos < absolutePath.size()) {
    size_t next = absolutePath.find('/', pos);
    if (next == std::string_view::npos) next = absolutePath.size();
    std::string_view part = absolutePath.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty() || part == ".") continue;
    if (resolving) {
      if (auto e = FindEntryNoCase(current, part)) {
        current = JoinPath(current, *e);
        continue;
      }
      // Later components would be searched below a folder that was not found, so the lookups stop
      // for the rest of the path.
      resolving = false;
    }
    current = JoinPath(current, part);
  }
  return current;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFileNoFollow(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PathExistsNoFollow(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

std::optional<size_t> PathHelper::FindNoCase(std::string_view text, std::string_view word) const {
  if (word.empty()) return std::nullopt;
  // UpperAscii changes no lengths, so a position in the upper-cased copy is also valid in text.
  size_t at = UpperAscii(text).find(UpperAscii(word));
  if (at == std::string::npos) return std::nullopt;
  return at;
}

int32_t PathHelper::CheckTargetFile(const char* folder, const char* name, std::string* path) const {
  if (!folder || !name || !path) return ZLV_COMMUNICATION_ERROR;
  if (!*folder || !*name) return ZLV_ILLEGAL_FILENAME;
  *path = JoinPath(folder, name);
  if (PathExistsNoFollow(*path)) return ZLV_ILLEGAL_FILENAME;
  return ZLV_NO_ERROR;
}

int32_t PathHelper::PrepareFolder(const char* path) const {
  if (!path || !*path) return ZLV_COMMUNICATION_ERROR;
  std::string folder(path);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // EEXIST passes here because the lstat below decides whether the existing entry is a real
  // folder.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return ZLV_NO_WRITE_ACCESS;
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ZLV_NO_WRITE_ACCESS;
  DIR* d = opendir(folder.c_str());
  if (!d) return ZLV_NO_WRITE_ACCESS;
  // The names are collected first and deleted after closedir, so the directory does not change
  // while it is being read.
  std::vector<std::string> files;
  while (dirent* e = readdir(d)) {
    std::string full = JoinPath(folder, e->d_name);
    if (IsRegularFileNoFollow(full)) files.push_back(full);
  }
  closedir(d);
  int32_t rc = ZLV_NO_ERROR;
  // A file that has already vanished counts as deleted. Another failure is remembered, but the
  // remaining files are still tried.
  for (const std::string& f : files)
    if (unlink(f.c_str()) != 0 && errno != ENOENT) rc = ZLV_NO_WRITE_ACCESS;
  return rc;
}

}  // namespace zelvo
