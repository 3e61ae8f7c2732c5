// The per-user settings store: registry-like keys and typed values kept in one
// INI file under $XDG_CONFIG_HOME (default ~/.config).
//
// A key is a section named by its path below HKEY_CURRENT_USER, for example
// "Software\Zelvo\Kestrum Tavik" or "Software\Zelvo\Kestrum Tavik\Color". A
// value is a type and its data bytes, as the registry keeps it: a REG_SZ holds
// UTF-16LE text with its terminating null, a REG_DWORD four little-endian bytes.
// The file shows them readably:
//
//   [Software\Zelvo\Kestrum Tavik]
//   "wifi_ssid"="Zelvo Tavik "
//   "PrintLogo"=dword:00000001
//   "odd"=hex(1):61,00,62
//
// Texts go in double quotes with \\ \" \n \r \t escapes; data that is no plain
// terminated text (an odd byte count, a missing terminator) is written as hex
// with its type. A key exists when its section exists, even without values.
//
// Every call reads the file afresh; a change is written to a temporary file in
// the same folder and renamed over the old one (io::ReplacementFile: a writer
// killed on the way leaves nothing behind), under a process-wide lock, so
// worker threads may use the store too.
//
// A file that is a symbolic link is read and written where it leads (a link
// the kernel's rule for links refuses is not). Lines that are no settings (a
// hand edit, a cut or binary file) are passed over: the rest reads, and what
// they held keeps its default; the next change writes the file anew and keeps
// the old one beside it as "Kestrum.ini.unreadable". A file that cannot be
// read at all is never written over. The first problem of the process (the
// file not read whole, a change not written) is told once, with why, on
// standard error and to the problem observer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ks::settings {

enum : uint32_t { kRegSz = 1, kRegBinary = 3, kRegDword = 4 };

enum class Status {
  Ok,
  KeyNotFound,    // no such key (or no settings file yet)
  ValueNotFound,  // the key exists, the value does not
  Failed,         // the file could not be read or written
};

struct Value {
  uint32_t type = kRegSz;
  std::vector<uint8_t> data;
};

// Full path of the settings file: $XDG_CONFIG_HOME/Zelvo/Kestrum.ini, with
// ~/.config when XDG_CONFIG_HOME is unset, empty or not absolute.
std::string SettingsFilePath();

enum class ProblemKind { Reading, Writing };
// What went wrong with the file: a reason of the system ("Read-only file
// system"), or lines that are no settings (the first, and how many more).
struct Problem {
  ProblemKind kind = ProblemKind::Reading;
  std::string path;
  std::string reason;
  int badLine = 0;
  int moreBadLines = 0;
};
// Called once, with the first problem of the process; at once when that
// problem came before the observer. From the thread that met it. Null: none.
using ProblemObserver = std::function<void(const Problem& problem)>;
void SetProblemObserver(ProblemObserver observer);
// The first problem as standard error got it; empty when there was none.
std::string FirstProblem();
// Forgets the first problem, so the next one is told again (tests).
void ForgetProblem();

bool KeyExists(const std::string& key);
// Creates the key (and nothing else) when it is missing.
Status CreateKey(const std::string& key);
Status ReadValue(const std::string& key, const std::string& name, Value& out);
// Writes name in key; with createKey false a missing key gives KeyNotFound and
// writes nothing.
Status WriteValue(const std::string& key, const std::string& name, const Value& value, bool createKey);
// Writes several values of one key in one change of the file.
Status WriteValues(const std::string& key, const std::vector<std::pair<std::string, Value>>& values, bool createKey);
Status DeleteValue(const std::string& key, const std::string& name);
// Names of the values of key, in file order.
Status ValueNames(const std::string& key, std::vector<std::string>& out);

// Data of the two types used by the program.
Value SzValue(const std::string& utf8);  // UTF-16LE + terminating null
Value DwordValue(uint32_t v);

// The text of REG_SZ data: the UTF-16 units up to the first null or the end of
// the data, whichever comes first (a value without a complete terminator reads
// in full; a lone last byte is dropped).
std::string SzText(const std::vector<uint8_t>& data);

// Parse and print of the file format, for the store and its tests.
struct Section {
  std::string key;
  std::vector<std::pair<std::string, Value>> values;
};
// false when the text is not a settings file (the line number of the first bad
// line in *badLine).
bool ParseSettings(const std::string& text, std::vector<Section>& out, int* badLine = nullptr);
// The same, passing over the lines that are no settings (their numbers in
// *badLines; the values under a header that does not read among them): what
// the text holds that reads. False when a line was passed over.
bool ReadSettingsText(const std::string& text, std::vector<Section>& out, std::vector<int>* badLines = nullptr);
std::string PrintSettings(const std::vector<Section>& sections);

}  // namespace ks::settings
