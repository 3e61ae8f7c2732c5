#include "app/platform/settings_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "app/platform/cp1252.h"
#include "app/platform/ended_process_files.h"
#include "app/platform/replacement_file.h"

namespace ks::settings {

namespace {

std::mutex gLock;

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (const passwd* pw = getpwuid(getuid())) {
    if (pw->pw_dir) return pw->pw_dir;
  }
  return "/";
}

// ---- parsing helpers

void SkipBlanks(const std::string& s, size_t& i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
}

bool ParseQuoted(const std::string& s, size_t& i, std::string& out) {
  if (i >= s.size() || s[i] != '"') return false;
  ++i;
  out.clear();
  while (i < s.size()) {
    char c = s[i++];
    if (c == '"') return true;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (i >= s.size()) return false;
    char e = s[i++];
    switch (e) {
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      default: return false;
    }
  }
  return false;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseHexBytes(const std::string& s, size_t i, std::vector<uint8_t>& out) {
  out.clear();
  SkipBlanks(s, i);
  if (i == s.size()) return true;
  while (true) {
    SkipBlanks(s, i);
    if (i + 2 > s.size()) return false;
    int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    i += 2;
    SkipBlanks(s, i);
    if (i == s.size()) return true;
    if (s[i] != ',') return false;
    ++i;
  }
}

bool ParseValue(const std::string& s, size_t i, Value& v) {
  SkipBlanks(s, i);
  if (i < s.size() && s[i] == '"') {
    std::string text;
    if (!ParseQuoted(s, i, text)) return false;
    SkipBlanks(s, i);
    if (i != s.size()) return false;
    v = SzValue(text);
    return true;
  }
  if (s.compare(i, 6, "dword:") == 0) {
    i += 6;
    if (s.size() - i != 8) return false;
    uint32_t x = 0;
    for (size_t k = 0; k < 8; ++k) {
      int d = HexDigit(s[i + k]);
      if (d < 0) return false;
      x = x * 16 + static_cast<uint32_t>(d);
    }
    v = DwordValue(x);
    return true;
  }
  if (s.compare(i, 4, "hex(") == 0) {
    i += 4;
    uint64_t type = 0;
    size_t digits = 0;
    while (i < s.size() && HexDigit(s[i]) >= 0 && digits < 8) {
      type = type * 16 + static_cast<uint64_t>(HexDigit(s[i]));
      ++i;
      ++digits;
    }
    if (digits == 0 || s.compare(i, 2, "):") != 0) return false;
    i += 2;
    v.type = static_cast<uint32_t>(type);
    return ParseHexBytes(s, i, v.data);
  }
  return false;
}

// ---- printing helpers

std::string Quote(const std::string& s) {
  std::string r = "\"";
  for (char c : s) {
    switch (c) {
      case '\\': r += "\\\\"; break;
      case '"': r += "\\\""; break;
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      case '\t': r += "\\t"; break;
      default: r += c;
    }
  }
  return r + "\"";
}

// Text data that prints as a quoted text: UTF-16LE, exactly one null at the
// end, no other control characters than the escaped ones, valid surrogates.
bool PrintsAsText(const Value& v, std::string& text) {
  if (v.type != kRegSz || v.data.size() < 2 || v.data.size() % 2 != 0) return false;
  size_t units = v.data.size() / 2;
  std::u16string u;
  for (size_t k = 0; k + 1 < units; ++k) {
    char16_t c = static_cast<char16_t>(v.data[2 * k] | (v.data[2 * k + 1] << 8));
    if (c == 0) return false;
    if (c < 0x20 && c != '\n' && c != '\r' && c != '\t') return false;
    u += c;
  }
  if (v.data[v.data.size() - 1] != 0 || v.data[v.data.size() - 2] != 0) return false;
  text = text::Utf16ToUtf8(u);
  return SzValue(text).data == v.data;  // lone surrogates would not come back
}

std::string PrintValue(const Value& v) {
  std::string text;
  if (PrintsAsText(v, text)) return Quote(text);
  if (v.type == kRegDword && v.data.size() == 4) {
    uint32_t x = static_cast<uint32_t>(v.data[0]) | (static_cast<uint32_t>(v.data[1]) << 8) |
                 (static_cast<uint32_t>(v.data[2]) << 16) | (static_cast<uint32_t>(v.data[3]) << 24);
    char b[16];
    std::snprintf(b, sizeof b, "dword:%08x", x);
    return b;
  }
  char b[32];
  std::snprintf(b, sizeof b, "hex(%x):", v.type);
  std::string r = b;
  for (size_t k = 0; k < v.data.size(); ++k) {
    std::snprintf(b, sizeof b, "%s%02x", k ? "," : "", v.data[k]);
    r += b;
  }
  return r;
}

// ---- problems, told once

std::mutex gProblemLock;
bool gProblemMet = false;  // the first problem of the process is kept
Problem gProblem;
bool gProblemTold = false;  // and was handed to an observer
ProblemObserver gObserver;

std::string ProblemText(const Problem& p) {
  std::string text =
      p.kind == ProblemKind::Reading ? "The settings could not be read: " : "The settings could not be written: ";
  text += p.path + ": ";
  if (p.badLine == 0) return text + p.reason;
  text += "line " + std::to_string(p.badLine) + " is not a setting";
  if (p.moreBadLines > 0) text += " (nor are " + std::to_string(p.moreBadLines) + " more)";
  return text;
}

// Tells the first problem of the process, on standard error and to the
// observer (now, or when one is installed); later ones are kept quiet: the
// store meets the same damage at every call.
void NoteProblem(const Problem& problem) {
  ProblemObserver tell;
  {
    std::lock_guard<std::mutex> lock(gProblemLock);
    if (gProblemMet) return;
    gProblemMet = true;
    gProblem = problem;
    std::fprintf(stderr, "%s\n", ProblemText(problem).c_str());
    if (!gObserver) return;
    gProblemTold = true;
    tell = gObserver;
  }
  tell(problem);
}

// A failure of the system's, errno telling why.
void NoteFailure(ProblemKind kind, const std::string& path) {
  Problem p;
  p.kind = kind;
  p.path = path;
  p.reason = std::strerror(errno);
  NoteProblem(p);
}

// ---- file access

enum class Load { Ok, Missing, Failed };

// The file at path, read whole; false with errno set when it cannot be.
bool ReadWhole(const std::string& path, std::string& text) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  char buf[8192];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      errno = err;
      return false;
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > (64u << 20)) {  // no settings file is this large
      ::close(fd);
      errno = EFBIG;
      return false;
    }
  }
  ::close(fd);
  return true;
}

// The settings file. A symbolic link (a dotfile manager's) is read where it
// leads, as the save writes there, unless the kernel's rule for links refuses
// it. Lines that are no settings (a hand edit, a cut or binary file) are
// passed over and said once: what can be read is read, the rest keeps its
// default; *damaged tells the save to keep the file as it was aside.
Load LoadFile(std::vector<Section>& sections, bool* damaged = nullptr) {
  sections.clear();
  if (damaged) *damaged = false;
  const std::string path = SettingsFilePath();
  std::string resolved, text;
  if (!io::ResolveLinks(path, resolved) || !ReadWhole(resolved, text)) {
    if (errno == ENOENT) return Load::Missing;
    NoteFailure(ProblemKind::Reading, path);
    return Load::Failed;
  }
  std::vector<int> bad;
  if (!ReadSettingsText(text, sections, &bad)) {
    if (damaged) *damaged = true;
    Problem p;
    p.path = path;
    p.badLine = bad.front();
    p.moreBadLines = static_cast<int>(bad.size()) - 1;
    NoteProblem(p);
  }
  return Load::Ok;
}

bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return true;
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  size_t slash = folder.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash))) return false;
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// Removes the temporaries that writers of the older form left
// ("Kestrum.ini.tmp-<pid>", no counter, never locked) once their process has
// gone: a writer killed while it wrote left one for good.
void RemoveOldFormTemporaries(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  io::SweepEndedProcessEntries(path.substr(0, slash), path.substr(slash + 1) + ".tmp-", io::PidTail::None,
                               [](const io::EndedProcessEntry& e) {
                                 struct stat st {};
                                 return ::fstatat(e.folderFd, e.name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                                        S_ISREG(st.st_mode) && ::unlinkat(e.folderFd, e.name, 0) == 0;
                               });
}

bool WriteFile(const std::vector<Section>& sections, bool keepDamaged) {
  std::string path = SettingsFilePath();
  std::string folder = path.substr(0, path.find_last_of('/'));
  if (!MakeFolders(folder)) return false;
  // Unnamed while written where the file system allows, else named and
  // removed by a later write once its writer is gone: a writer killed on the
  // way leaves nothing for good. The file is the user's alone.
  io::ReplacementFile tmp;
  if (!tmp.Create(path, "", ".tmp-", 0600) || ::fchmod(tmp.fd(), 0600) != 0) return false;
  const std::string text = PrintSettings(sections);
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(tmp.fd(), text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;  // the temporary goes with tmp
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(tmp.fd()) != 0) return false;
  if (keepDamaged) {
    // The lines that were passed over are not written again: the file as it
    // was stays beside it (one copy, the latest).
    const std::string aside = tmp.target() + ".unreadable";
    ::unlink(aside.c_str());
    (void)::link(tmp.target().c_str(), aside.c_str());
  }
  if (!tmp.Commit()) return false;
  RemoveOldFormTemporaries(path);
  return true;
}

bool SaveFile(const std::vector<Section>& sections, bool keepDamaged) {
  if (WriteFile(sections, keepDamaged)) return true;
  NoteFailure(ProblemKind::Writing, SettingsFilePath());
  return false;
}

Section* FindSection(std::vector<Section>& sections, const std::string& key) {
  for (auto& s : sections) {
    if (SameName(s.key, key)) return &s;
  }
  return nullptr;
}

}  // namespace

std::string SettingsFilePath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base = (xdg && xdg[0] == '/') ? std::string(xdg) : HomeFolder() + "/.config";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/Zelvo/Kestrum.ini";
}

Value SzValue(const std::string& utf8) {
  Value v;
  v.type = kRegSz;
  for (char16_t c : text::Utf8ToUtf16(utf8)) {
    v.data.push_back(static_cast<uint8_t>(c & 0xFF));
    v.data.push_back(static_cast<uint8_t>(c >> 8));
  }
  v.data.push_back(0);
  v.data.push_back(0);
  return v;
}

Value DwordValue(uint32_t x) {
  Value v;
  v.type = kRegDword;
  for (int k = 0; k < 4; ++k) v.data.push_back(static_cast<uint8_t>(x >> (8 * k)));
  return v;
}

std::string SzText(const std::vector<uint8_t>& data) {
  std::u16string u;
  for (size_t k = 0; k + 1 < data.size(); k += 2) {
    char16_t c = static_cast<char16_t>(data[k] | (data[k + 1] << 8));
    if (c == 0) break;
    u += c;
  }
  return text::Utf16ToUtf8(u);
}

bool ReadSettingsText(const std::string& text, std::vector<Section>& out, std::vector<int>* badLines) {
  out.clear();
  if (badLines) badLines->clear();
  int lineNo = 0;
  size_t at = 0;
  bool whole = true;
  // The section the value lines go to: none before the first header, nor
  // after a header that does not read (its values are not another key's).
  constexpr size_t kNoSection = static_cast<size_t>(-1);
  size_t current = kNoSection;
  auto bad = [&]() {
    whole = false;
    if (badLines) badLines->push_back(lineNo);
  };
  while (at < text.size()) {
    size_t eol = text.find('\n', at);
    std::string line = text.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
    at = eol == std::string::npos ? text.size() : eol + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t i = 0;
    SkipBlanks(line, i);
    if (i == line.size() || line[i] == ';' || line[i] == '#') continue;
    if (line[i] == '[') {
      size_t close = line.rfind(']');
      size_t j = close == std::string::npos ? line.size() : close + 1;
      SkipBlanks(line, j);
      if (close == std::string::npos || close <= i || j != line.size()) {
        current = kNoSection;
        bad();
        continue;
      }
      const std::string key = line.substr(i + 1, close - i - 1);
      // A repeated section continues the first one.
      if (Section* old = FindSection(out, key)) {
        current = static_cast<size_t>(old - out.data());
        continue;
      }
      out.push_back(Section{key, {}});
      current = out.size() - 1;
      continue;
    }
    std::string name;
    Value v;
    if (current == kNoSection || !ParseQuoted(line, i, name)) {
      bad();
      continue;
    }
    SkipBlanks(line, i);
    if (i >= line.size() || line[i] != '=' || !ParseValue(line, i + 1, v)) {
      bad();
      continue;
    }
    auto& values = out[current].values;
    bool replaced = false;
    for (auto& nv : values) {
      if (SameName(nv.first, name)) {
        nv.second = std::move(v);
        replaced = true;
        break;
      }
    }
    if (!replaced) values.emplace_back(std::move(name), std::move(v));
  }
  return whole;
}

bool ParseSettings(const std::string& text, std::vector<Section>& out, int* badLine) {
  std::vector<int> bad;
  if (ReadSettingsText(text, out, &bad)) return true;
  if (badLine) *badLine = bad.front();
  out.clear();
  return false;
}

std::string PrintSettings(const std::vector<Section>& sections) {
  std::string r = "; Kestrum settings\n";
  for (const auto& s : sections) {
    r += "\n[" + s.key + "]\n";
    for (const auto& [name, value] : s.values) r += Quote(name) + "=" + PrintValue(value) + "\n";
  }
  return r;
}

void SetProblemObserver(ProblemObserver observer) {
  ProblemObserver tell;
  Problem problem;
  {
    std::lock_guard<std::mutex> lock(gProblemLock);
    gObserver = std::move(observer);
    if (!gObserver || !gProblemMet || gProblemTold) return;
    gProblemTold = true;
    tell = gObserver;
    problem = gProblem;
  }
  tell(problem);
}

std::string FirstProblem() {
  std::lock_guard<std::mutex> lock(gProblemLock);
  return gProblemMet ? ProblemText(gProblem) : std::string();
}

void ForgetProblem() {
  std::lock_guard<std::mutex> lock(gProblemLock);
  gProblemMet = gProblemTold = false;
  gProblem = Problem();
}

bool KeyExists(const std::string& key) {
  std::lock_guard<std::mutex> lock(gLock);
  std::vector<Section> sections;
  return LoadFile(sections) == Load::Ok && FindSection(sections, key) != nullptr;
}

Status CreateKey(const std::string& key) {
  std::lock_guard<std::mutex> lock(gLock);
  std::vector<Section> sections;
  bool damaged = false;
  Load l = LoadFile(sections, &damaged);
  if (l == Load::Failed) return Status::Failed;
  if (FindSection(sections, key)) return Status::Ok;
  sections.push_back(Section{key, {}});
  return SaveFile(sections, damaged) ? Status::Ok : Status::Failed;
}

Status ReadValue(const std::string& key, const std::string& name, Value& out) {
  std::lock_guard<std::mutex> lock(gLock);
  std::vector<Section> sections;
  Load l = LoadFile(sections);
  if (l == Load::Missing) return Status::KeyNotFound;
  if (l == Load::Failed) return Status::Failed;
  Section* s = FindSection(sections, key);
  if (!s) return Status::KeyNotFound;
  for (auto& nv : s->values) {
    if (SameName(nv.first, name)) {
      out = nv.second;
      return Status::Ok;
    }
  }
  return Status::ValueNotFound;
}

Status WriteValue(const std::string& key, const std::string& name, const Value& value, bool createKey) {
  std::lock_guard<std::mutex> lock(gLock);
  std::vector<Section> sections;
  bool damaged = false;
  Load l = LoadFile(sections, &damaged);
  if (l == Load::Failed) return Status::Failed;  // never overwrite a file we cannot read
  Section* s = FindSection(sections, key);
  if (!s) {
    if (!createKey) return Status::KeyNotFound;
    sections.push_back(Section{key, {}});
    s = &sections.back();
  }
  bool replaced = false;
  for (auto& nv : s->values) {
    if (SameName(nv.first, name)) {
      nv.second = value;
      replaced = true;
      break;
    }
  }
  if (!replaced) s->values.emplace_back(name, value);
  return SaveFile(sections, damaged) ? Status::Ok : Status::Failed;
}

Status WriteValues(const std::string& key, const std::vector<std::pair<std::string, Value>>& values, bool createKey) {
  std::lock_guard<std::mutex> lock(gLock);
  std::vector<Section> sections;
  bool damaged = false;
  Load l = LoadFile(sections, &damaged);
  if (l == Load::Failed) return Status::Failed;
  Section* s = FindSection(sections, key);
  if (!s) {
    if (!createKey) return Status::KeyNotFound;
    sections.push_back(Section{key, {}});
    s = &sections.back();
  }
  for (const auto& entry : values) {
    const auto& name = entry.first;
    const auto& value = entry.second;
    auto it =
        std::find_if(s->values.begin(), s->values.end(), [&](const auto& nv) { return SameName(nv.first, name); });
    if (it != s->values.end())
      it->second = value;
    else
      s->values.emplace_back(name, value);
  }
  return SaveFile(sections, damaged) ? Status::Ok : Status::Failed;
}

Status DeleteValue(const std::string& key, const std::string& name) {
  std::lock_guard<std::mutex> lock(gLock);
  std::vector<Section> sections;
  bool damaged = false;
  Load l = LoadFile(sections, &damaged);
  if (l == Load::Missing) return Status::KeyNotFound;
  if (l == Load::Failed) return Status::Failed;
  Section* s = FindSection(sections, key);
  if (!s) return Status::KeyNotFound;
  for (auto it = s->values.begin(); it != s->values.end(); ++it) {
    if (SameName(it->first, name)) {
      s->values.erase(it);
      return SaveFile(sections, damaged) ? Status::Ok : Status::Failed;
    }
  }
  return Status::ValueNotFound;
}

Status ValueNames(const std::string& key, std::vector<std::string>& out) {
  out.clear();
  std::lock_guard<std::mutex> lock(gLock);
  std::vector<Section> sections;
  Load l = LoadFile(sections);
  if (l == Load::Missing) return Status::KeyNotFound;
  if (l == Load::Failed) return Status::Failed;
  Section* s = FindSection(sections, key);
  if (!s) return Status::KeyNotFound;
  for (auto& nv : s->values) out.push_back(nv.first);
  return Status::Ok;
}

}  // namespace ks::settings
