// Folder and path operations of the library. The library never changes the
// process's current directory: it keeps absolute paths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo {

// ASCII upper case of a copy.
std::string UpperAscii(std::string_view text);

// Joins a folder and a name with one '/'.
std::string JoinPath(std::string_view folder, std::string_view name);

// The folder with a single trailing '/'.
std::string WithSlash(std::string_view folder);

// The path without trailing '/' ("/" stays "/").
std::string NoTrailingSlash(std::string path);

// A single path component that is safe to use below a folder: not empty, not
// "." or "..", no '/' or '\', no control characters.
bool IsSafeName(std::string_view name);

// Number of characters of a UTF-8 text (continuation bytes not counted).
size_t Utf8Length(std::string_view text);

// The entry of `folder` whose name equals `name` ignoring ASCII case; an exact
// match wins. None when the folder has no such entry.
std::optional<std::string> FindEntryNoCase(const std::string& folder, std::string_view name);

// `folder` + name, resolved case-insensitively when the exact name is
// missing; the exact join when nothing matches either.
std::string ResolveNoCase(const std::string& folder, std::string_view name);

// An absolute path resolved component by component, case-insensitively where
// the exact component is missing. The unresolved rest is kept as given.
std::string ResolvePathNoCase(std::string_view absolutePath);

bool IsDirectory(const std::string& path);  // follows symbolic links
bool IsRegularFileNoFollow(const std::string& path);
bool PathExistsNoFollow(const std::string& path);

class PathHelper {
 public:
  virtual ~PathHelper() = default;

  // Position in text of the first occurrence of word (upper case) in the
  // upper-cased text, or none.
  std::optional<size_t> FindNoCase(std::string_view text, std::string_view word) const;

  // 8 for a null argument; 6 for an empty folder or name, or when the target
  // exists (a dangling link counts); else 0 with folder/name in path.
  int32_t CheckTargetFile(const char* folder, const char* name, std::string* path) const;

  // 8 for a null or empty path; 7 when the folder cannot be created, is a
  // symbolic link, or is not a folder. Otherwise creates it (an existing one
  // is fine), deletes the regular files in it (found with lstat; links,
  // subfolders and other entries stay) and returns 0.
  int32_t PrepareFolder(const char* path) const;
};

}  // namespace zelvo
