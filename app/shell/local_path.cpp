#include "app/shell/local_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <climits>

#include "app/platform/cp1252.h"

namespace ks::shell {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // a byte b that is not UTF-8: U+DC00 + b (b >= 0x80)

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The code point of the UTF-8 sequence at s[i] and its length; length 0 when
// the bytes there are no well-formed UTF-8 (overlong, a surrogate, beyond
// U+10FFFF, cut, a stray continuation byte).
char32_t DecodeAt(std::string_view s, size_t i, size_t& length) {
  length = 0;
  const auto c = static_cast<unsigned char>(s[i]);
  size_t n = 0;
  char32_t cp = 0, least = 0;
  if (c < 0x80) {
    length = 1;
    return c;
  } else if ((c & 0xE0) == 0xC0) {
    n = 2, cp = c & 0x1F, least = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, cp = c & 0x0F, least = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, cp = c & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto d = static_cast<unsigned char>(s[i + k]);
    if (!IsContinuation(d)) return 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  length = n;
  return cp;
}

// PathFromBytes undone: UTF-16 to UTF-8, each escaped byte as itself.
std::string Encode(const QString& path) {
  std::string out;
  out.reserve(static_cast<size_t>(path.size()));
  for (qsizetype i = 0; i < path.size(); ++i) {
    const char16_t u = path[i].unicode();
    if (QChar::isHighSurrogate(u) && i + 1 < path.size() && QChar::isLowSurrogate(path[i + 1].unicode())) {
      text::AppendUtf8(out, QChar::surrogateToUcs4(u, path[i + 1].unicode()));
      ++i;
    } else if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF) {
      out += static_cast<char>(u - kEscapeBase);
    } else if (QChar::isSurrogate(u)) {
      text::AppendUtf8(out, 0xFFFD);  // no path of ours holds one
    } else {
      text::AppendUtf8(out, u);
    }
  }
  return out;
}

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
  return matches == 1 ? found : Encode(part);
}

}  // namespace

QString PathFromBytes(std::string_view bytes) {
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  for (size_t i = 0; i < bytes.size();) {
    size_t n = 0;
    const char32_t cp = DecodeAt(bytes, i, n);
    if (n == 0) {
      out += QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[i])));
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      out += QChar(QChar::highSurrogate(cp));
      out += QChar(QChar::lowSurrogate(cp));
    } else {
      out += QChar(static_cast<char16_t>(cp));
    }
    i += n;
  }
  return out;
}

std::string LocalPathBytes(const QString& path) {
  const std::string plain = Encode(path);
  struct stat st {};
  if (!path.contains(QChar::ReplacementCharacter) || ::lstat(plain.c_str(), &st) == 0) return plain;
  const QStringList parts = path.split('/');
  std::string out;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    const QString& part = parts[i];
    if (!part.contains(QChar::ReplacementCharacter)) {
      out += Encode(part);
      continue;
    }
    const std::string folder = out.empty() ? "." : out == "/" ? out : out.substr(0, out.size() - 1);
    out += MatchingName(folder, part);
  }
  return out;
}

QStringList CommandLineArguments(int argc, char** argv) {
  QStringList args;
  for (int i = 0; i < argc && argv[i]; ++i) args << PathFromBytes(argv[i]);
  return args;
}

QString AbsolutePath(const QString& path) {
  if (path.startsWith('/')) return path;
  std::string cwd(PATH_MAX, '\0');
  if (!::getcwd(cwd.data(), cwd.size())) return path;
  cwd.resize(std::char_traits<char>::length(cwd.c_str()));
  return PathFromBytes(cwd + (cwd == "/" ? "" : "/") + LocalPathBytes(path));
}

QString DisplayPath(const QString& path) {
  QString out = path;
  for (qsizetype i = 0; i < out.size(); ++i) {
    const char16_t u = out[i].unicode();
    if (QChar::isHighSurrogate(u) && i + 1 < out.size() && QChar::isLowSurrogate(out[i + 1].unicode())) {
      ++i;  // a character beyond U+FFFF, whole
    } else if (QChar::isSurrogate(u)) {
      out[i] = QChar::ReplacementCharacter;
    }
  }
  return out;
}

}  // namespace ks::shell
