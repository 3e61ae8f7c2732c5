#include "app/shell/local_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QFile>
#include <QStringList>

namespace ks::shell {

namespace {

// The one name in folder that Qt reads as part; part's own bytes when there
// is none, or more than one.
std::string MatchingName(const std::string& folder, const QString& part) {
  std::string found;
  int matches = 0;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      if (QFile::decodeName(e->d_name) != part) continue;
      found = e->d_name;
      ++matches;
    }
    ::closedir(dir);
  }
  return matches == 1 ? found : QFile::encodeName(part).toStdString();
}

}  // namespace

std::string LocalPathBytes(const QString& path) {
  const std::string plain = QFile::encodeName(path).toStdString();
  struct stat st {};
  if (!path.contains(QChar::ReplacementCharacter) || ::lstat(plain.c_str(), &st) == 0) return plain;
  const QStringList parts = path.split('/');
  std::string out;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    const QString& part = parts[i];
    if (!part.contains(QChar::ReplacementCharacter)) {
      out += QFile::encodeName(part).toStdString();
      continue;
    }
    const std::string folder = out.empty() ? "." : out == "/" ? out : out.substr(0, out.size() - 1);
    out += MatchingName(folder, part);
  }
  return out;
}

}  // namespace ks::shell
