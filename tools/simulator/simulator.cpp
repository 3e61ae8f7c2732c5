// tavikSimulator: stands in for the instrument on a pseudo-terminal.
//
// It prints the device path of its pseudo-terminal on the first line of its
// standard output and then answers the serial protocol (commands, reply items,
// CRC-checked blocks) from a store folder holding a ZELVO tree. Faults come on
// request: line noise, lost bytes, CRC errors, a stalled peer, a pulled cable,
// refused or unacknowledged commands. It ends on SIGTERM, or after --timeout.
//
//   tavikSimulator --store DIR [options]
//   tavikSimulator --make-store DIR     writes a small synthetic store and ends
//   tavikSimulator --make-store DIR --profile NAME
//                                       writes the named card of the store maker
//                                       (tools/store_maker) and ends
//
// Options: --rate BAUD (the rate the instrument listens at, 115200), --pace
// (send at the line rate), --block N (block data size, 4096), --id TEXT,
// --status N, --revision N, --mode NAME, --nak CMD:K (answer CMD "1\r" K
// times), --reply CMD:TEXT (answer CMD with TEXT instead of "0\r"), --crc K
// (bad CRC on the first K blocks), --slow CMD:MS (answer CMD MS milliseconds
// late, an instrument busy before it answers), --noise N (a flipped bit in every Nth
// block), --drop K (block K loses a byte), --stall-after BYTES, --cut-after
// BYTES, --gs-claim N (claim N store-list entries), --item-name NAME (the file
// name sent for a fetch), --resend-upload N (ask N times for every uploaded
// block again), --upload-out FILE, --timeout SECONDS, --log FILE (a line for
// each command when it has come and when its answer has gone, in milliseconds
// of the system's monotonic clock: what was under way at a moment of a test;
// once stalled, a line for each line it hears).
// "QP 65535" sends the live screen, which shows the number of the last key
// ("KY") received.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "tools/store_maker/store_maker.h"

namespace {

struct Options {
  std::string store;
  uint32_t rate = 115200;
  bool pace = false;
  size_t block = 4096;
  // What the instrument answers "ID": its model, firmware and firmware date.
  std::string id = "ZELVO RV5 Brenn-II;V05.10;2016-05-31";
  uint32_t status = 0x2000 | 0x100;
  uint32_t revision = 16;
  std::string mode = "LOGGER";
  std::map<std::string, int> nak;
  std::map<std::string, std::string> reply;
  std::map<std::string, int> slow;
  long crc = 0, noise = 0, drop = 0;
  long long stallAfter = -1, cutAfter = -1;
  int lastKey = 0;
  long gsClaim = -1;
  std::string item_name;
  int resendUpload = 0;
  std::string uploadOut;
  std::string log;
  int timeout = 900;
};

Options g;
int gMaster = -1;
long gSends = 0;          // blocks sent, resends included
long long gDataSent = 0;  // data bytes sent in blocks
timespec gNext{};         // pacing schedule

uint16_t Crc16(const uint8_t* p, size_t n) {
  uint16_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    crc = static_cast<uint16_t>(crc ^ (p[i] << 8));
    for (int b = 0; b < 8; ++b)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The monotonic clock in whole milliseconds, as another process reads it.
long long NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// "<ms> <what> <command line>" as a line of --log, written at once.
void Log(const char* what, const std::string& line) {
  if (g.log.empty()) return;
  if (FILE* f = std::fopen(g.log.c_str(), "a")) {
    std::fprintf(f, "%lld %s %s\n", NowMs(), what, line.c_str());
    std::fclose(f);
  }
}

void WriteAll(const uint8_t* p, size_t n) {
  while (n) {
    ssize_t w = ::write(gMaster, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) _exit(3);
    p += w;
    n -= static_cast<size_t>(w);
  }
}

// Sends bytes, paced at the line rate when asked (10 bits per byte).
void Send(const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  if (!g.pace) return WriteAll(p, n);
  double perByte = 10.0 / g.rate;
  double next = static_cast<double>(gNext.tv_sec) + static_cast<double>(gNext.tv_nsec) * 1e-9;
  double now = Now();
  if (next < now) next = now;
  while (n) {
    size_t chunk = std::min<size_t>(n, 64);
    next += perByte * static_cast<double>(chunk);
    timespec t{static_cast<time_t>(next),
               static_cast<long>((next - static_cast<double>(static_cast<time_t>(next))) * 1e9)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr);
    WriteAll(p, chunk);
    p += chunk;
    n -= chunk;
  }
  gNext.tv_sec = static_cast<time_t>(next);
  gNext.tv_nsec = static_cast<long>((next - static_cast<double>(gNext.tv_sec)) * 1e9);
}
void Send(const std::string& s) { Send(s.data(), s.size()); }

// One byte from the host within timeoutMs; false on time-out.
bool ReadByte(uint8_t* c, int timeoutMs) {
  static uint8_t buf[4096];
  static size_t pos = 0, len = 0;
  if (pos < len) {
    *c = buf[pos++];
    return true;
  }
  double end = Now() + timeoutMs / 1000.0;
  for (;;) {
    int left = static_cast<int>((end - Now()) * 1000);
    if (left < 0) return false;
    pollfd p{gMaster, POLLIN, 0};
    int r = poll(&p, 1, left);
    if (r <= 0) {
      if (r < 0 && errno == EINTR) continue;
      return false;
    }
    ssize_t got = ::read(gMaster, buf, sizeof buf);
    if (got > 0) {
      pos = 0;
      len = static_cast<size_t>(got);
      *c = buf[pos++];
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    usleep(10000);  // no host on the line right now
  }
}

bool ReadTwo(uint8_t r[2], int timeoutMs) { return ReadByte(&r[0], timeoutMs) && ReadByte(&r[1], timeoutMs); }

uint32_t LineRate() {
  termios t;
  if (tcgetattr(gMaster, &t) != 0) return 0;
  switch (cfgetospeed(&t)) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    case B460800: return 460800;
    default: return 0;
  }
}

// Swallows everything and answers nothing; with --log, each line it hears
// (up to a CR, an ESC written "<ESC>") as "heard <line>".
[[noreturn]] void Stall() {
  std::string line;
  for (;;) {
    uint8_t c;
    if (!ReadByte(&c, 1000)) continue;
    if (c != '\r') {
      line += c == 0x1B ? std::string("<ESC>") : std::string(1, static_cast<char>(c));
      continue;
    }
    Log("heard", line);
    line.clear();
  }
}

// Sends data as blocks and follows the host's answers. False when the host
// ends the transfer or goes silent.
bool SendBlocks(const std::vector<uint8_t>& data) {
  size_t at = 0;
  do {
    size_t n = std::min(g.block, data.size() - at);
    bool last = at + n == data.size();
    for (;;) {
      ++gSends;
      std::vector<uint8_t> f = {'0',
                                '\r',
                                '#',
                                '0',
                                static_cast<uint8_t>(last ? 1 : 0),
                                static_cast<uint8_t>(n >> 8),
                                static_cast<uint8_t>(n)};
      f.insert(f.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n));
      uint16_t crc = Crc16(f.data() + 4, 3 + n);
      f.push_back(static_cast<uint8_t>(crc >> 8));
      f.push_back(static_cast<uint8_t>(crc));
      f.push_back('\r');
      if (gSends <= g.crc)
        std::swap(f[f.size() - 3], f[f.size() - 2]), f[f.size() - 2] ^= (f[f.size() - 2] == f[f.size() - 3]) ? 1 : 0;
      if (g.noise > 0 && gSends % g.noise == 0) f[n ? 7 + n / 2 : 5] ^= 0x10;
      if (g.drop > 0 && gSends == g.drop && n) f.erase(f.begin() + static_cast<long>(7 + n / 2));
      if (g.cutAfter >= 0 && gDataSent + static_cast<long long>(n) >= g.cutAfter) {
        Send(f.data(), std::min<size_t>(f.size(), 7 + static_cast<size_t>(g.cutAfter - gDataSent)));
        _exit(0);  // the cable is pulled
      }
      if (g.stallAfter >= 0 && gDataSent + static_cast<long long>(n) >= g.stallAfter) {
        Send(f.data(), std::min<size_t>(f.size(), 7 + static_cast<size_t>(g.stallAfter - gDataSent)));
        Stall();
      }
      Send(f.data(), f.size());
      uint8_t r[2];
      if (!ReadTwo(r, 60000)) return false;
      if (r[0] == '0' && r[1] == '\r') break;
      if (r[0] == '1' && r[1] == '\r') continue;
      return false;  // "2\r" or anything else ends the transfer
    }
    gDataSent += static_cast<long long>(n);
    at += n;
  } while (at < data.size());
  return true;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out->clear();
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
  std::fclose(f);
  return true;
}

std::string StorePath(const std::string& instrumentPath) {
  std::string p = instrumentPath;
  while (!p.empty() && p[0] == '/') p.erase(0, 1);
  if (p.find("..") != std::string::npos) return "";
  return g.store + "/" + p;
}

std::vector<std::string> SortedNames(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool Ack(const std::string& cmd) {
  if (auto s = g.slow.find(cmd); s != g.slow.end()) usleep(static_cast<useconds_t>(s->second) * 1000);
  auto n = g.nak.find(cmd);
  if (n != g.nak.end() && n->second > 0) {
    --n->second;
    Send("1\r");
    return false;
  }
  auto r = g.reply.find(cmd);
  if (r != g.reply.end()) {
    Send(r->second);
    return false;
  }
  Send("0\r");
  return true;
}

// "YYYYMMDDhhmmss" of a calendar time.
std::string DateText(const tm& u) {
  char b[32];
  std::snprintf(b, sizeof b, "%04d%02d%02d%02d%02d%02d", u.tm_year + 1900, u.tm_mon + 1, u.tm_mday, u.tm_hour, u.tm_min,
                u.tm_sec);
  return b;
}

// A file's modification time, as the instrument's clock shows it.
std::string FileDate(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return "00000000000000";
  tm t{};
  localtime_r(&st.st_mtime, &t);
  return DateText(t);
}

uint32_t U32At(const std::vector<uint8_t>& d, size_t at) {
  return at + 4 <= d.size() ? d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24 : 0;
}

// The 40-byte name at offset 8 of a store file's head (a setup's title, a
// screen's, limit's or task's name), up to its first zero.
std::string HeadName(const std::vector<uint8_t>& d) {
  std::string name;
  // A comma or a CR would end the reply item early.
  for (size_t i = 8; i < 48 && i < d.size() && d[i] != 0; ++i)
    name.push_back(d[i] == ',' || d[i] < 0x20 ? ' ' : static_cast<char>(d[i]));
  return name;
}

// The ids of a store folder in the order of its USED.IDX; without one, the
// numbers of its entries named prefix + number, in name order.
std::vector<uint32_t> UsedIds(const std::string& dir, const char* prefix) {
  std::vector<uint32_t> ids;
  std::vector<uint8_t> idx;
  if (ReadFile(dir + "/USED.IDX", &idx) && idx.size() >= 4) {
    for (size_t at = 4; at + 4 <= idx.size(); at += 4)
      if (U32At(idx, at) != 0xFFFF) ids.push_back(U32At(idx, at));
    return ids;
  }
  for (const auto& n : SortedNames(dir))
    if (n.rfind(prefix, 0) == 0) ids.push_back(static_cast<uint32_t>(std::atoi(n.c_str() + std::strlen(prefix))));
  return ids;
}

// The bytes of the files below a store folder and the newest of their
// modification times (seconds since 2010-01-01 00:00): what changes as the
// instrument logs on.
void StoreExtent(const std::string& dir, uint64_t* bytes, int64_t* newest) {
  for (const auto& n : SortedNames(dir)) {
    if (n == "." || n == "..") continue;
    const std::string path = dir + "/" + n;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      StoreExtent(path, bytes, newest);
    } else if (S_ISREG(st.st_mode)) {
      *bytes += static_cast<uint64_t>(st.st_size);
      *newest = std::max<int64_t>(*newest, static_cast<int64_t>(st.st_mtime) - 1262304000);
    }
  }
}

// The store list as the instrument answers "GS": the stores of the kind's
// folder, its newest store first (the reverse of USED.IDX, which lists them
// as they were made), each with the name and the time the instrument keeps:
// for a data store the setup's title and start time, for a screen, limit or
// task the name in its file's head and the file's time.
void StoreList(uint32_t type, uint32_t first, uint32_t count) {
  static const char* kFolders[4] = {"SCREENS", "LIMITS", "TASKS", "DATA"};
  static const char* kPrefixes[4] = {"SCRN", "LIMITS", "TASK", "DAT"};
  if (g.gsClaim >= 0) {
    Send("0," + std::to_string(g.gsClaim) + "\r");
    return;
  }
  std::string dir = g.store + "/ZELVO/" + (type < 4 ? kFolders[type] : "NONE");
  struct Entry {
    uint32_t id;
    std::string name, date;
  };
  std::vector<Entry> entries;
  std::vector<uint32_t> ids = UsedIds(dir, kPrefixes[std::min<uint32_t>(type, 3)]);
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    char name[32];
    std::string path;
    if (type == 0) {
      std::snprintf(name, sizeof name, "SCRN%04u.INT", *it);
      path = dir + "/" + name;
      struct stat st {};
      if (stat(path.c_str(), &st) != 0) {
        std::snprintf(name, sizeof name, "SCREEN%u.INT", *it);
        path = dir + "/" + name;
      }
    } else {
      if (type == 1)
        std::snprintf(name, sizeof name, "LIMITS%u.BIN", *it);
      else if (type == 2)
        std::snprintf(name, sizeof name, "TASK%u.BIN", *it);
      else
        std::snprintf(name, sizeof name, "DAT%05u", *it);
      path = dir + "/" + name;
    }
    struct stat st {};
    if (type > 3 || stat(path.c_str(), &st) != 0) continue;  // no such store
    Entry e{*it, name, FileDate(path)};
    std::vector<uint8_t> head, title;
    if (type == 3) {
      // A store without a readable setup goes by its TITLE file or its folder name.
      if (ReadFile(path + "/SETUP.BIN", &head) && head.size() >= 48) {
        e.name = HeadName(head);
        const uint32_t revision = U32At(head, 0);
        const size_t at = 4 + 4 + 40 + (revision >= 13 && revision <= 16 ? 432 : 0) + 1 + 1 + 2;
        if (head.size() >= at + 8) {
          const time_t t = static_cast<time_t>(1262304000) + U32At(head, at);  // 2010-01-01 00:00
          tm u{};
          gmtime_r(&t, &u);
          e.date = DateText(u);
        }
      } else if (ReadFile(path + "/TITLE", &title)) {
        e.name.assign(title.begin(), title.end());
      }
    } else if (ReadFile(path, &head) && head.size() >= 48) {
      e.name = HeadName(head);
    }
    entries.push_back(e);
  }
  if (first || count) {
    size_t from = std::min<size_t>(first, entries.size());
    size_t to = count ? std::min<size_t>(from + count, entries.size()) : entries.size();
    entries = std::vector<Entry>(entries.begin() + static_cast<long>(from), entries.begin() + static_cast<long>(to));
  }
  Send("0," + std::to_string(entries.size()) + "\r");
  for (const auto& e : entries) {
    std::string s;
    if (g.revision >= 11) s += std::to_string(g.revision) + ",";
    s += std::to_string(e.id) + "," + e.date + " " + e.name + "\r";
    if (type == 3) {
      // Then the store's size and the time it last changed.
      uint64_t bytes = 0;
      int64_t newest = 0;
      char name[16];
      std::snprintf(name, sizeof name, "DAT%05u", e.id);
      StoreExtent(dir + "/" + name, &bytes, &newest);
      s += "1,2,3,4," + e.date + "text\r";
      s +=
          g.revision >= 11 ? std::to_string(bytes) + "," + std::to_string(newest) + "\r" : std::to_string(bytes) + "\r";
    }
    Send(s);
  }
}

void Fetch(const std::string& path) {
  std::string local = StorePath(path);
  std::vector<std::string> files;
  struct stat st;
  if (!local.empty() && stat(local.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      std::string base = path.back() == '/' ? path : path + "/";
      for (const auto& n : SortedNames(local)) {
        struct stat s2;
        if (stat((local + "/" + n).c_str(), &s2) == 0 && S_ISREG(s2.st_mode)) files.push_back(base + n);
      }
    } else {
      files.push_back(path);
    }
  }
  for (const auto& f : files) {
    std::string item = g.item_name.empty() ? f : g.item_name;
    Send(item + "\r");
    uint8_t r[2];
    if (!ReadTwo(r, 60000) || r[0] != '0') return;
    std::vector<uint8_t> data;
    ReadFile(StorePath(f), &data);
    if (!SendBlocks(data)) return;
  }
  Send("DONE\r");
}

void SendStoredFile(const std::string& path, size_t fallback) {
  uint8_t r[2];
  if (!ReadTwo(r, 60000) || r[0] != '0') return;
  std::vector<uint8_t> data;
  if (!ReadFile(path, &data)) {
    data.resize(fallback);
    for (size_t i = 0; i < fallback; ++i) data[i] = static_cast<uint8_t>(i * 7);
  }
  SendBlocks(data);
}

// A stored screen as the instrument sends it: the compressed image alone,
// without the head of its store file (revision, a word, the 40-byte name,
// the 432-byte device block of revisions 13 to 16, 260 bytes). A file that
// does not begin with a data revision goes out as it is; a missing one gives
// the filler bytes of other transfers.
void SendScreen(const std::string& path) {
  uint8_t r[2];
  if (!ReadTwo(r, 60000) || r[0] != '0') return;
  std::vector<uint8_t> data;
  if (!ReadFile(path, &data)) {
    data.resize(600);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  }
  const uint32_t revision =
      data.size() >= 4 ? (data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24) : 0;
  const bool stored = revision == 1 || revision == 2 || (revision >= 11 && revision <= 16);
  const size_t head = 4 + 4 + 40 + (revision >= 13 ? 432 : 0) + 260;
  if (stored && data.size() > head) data.erase(data.begin(), data.begin() + static_cast<long>(head));
  SendBlocks(data);
}

// The live screen ("QP 65535"): a coded stream of literal pixels, row 0 in
// the colour of the last key received ("KY"), its number drawn large on a
// grey field.
constexpr uint32_t kLiveScreenId = 65535;

void SendLiveScreen() {
  uint8_t r[2];
  if (!ReadTwo(r, 60000) || r[0] != '0') return;
  static const char* const kDigits[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                          "101101111001001", "111100111001111", "111100111101111", "111001001001001",
                                          "111101111101111", "111101111001111"};
  const char magic[8] = {'F', 'B', 'R', 'L', 'E', '2', 'D', '\0'};
  std::vector<uint8_t> data(magic, magic + 8);
  data.resize(data.size() + 7, 0);
  for (int e = 0; e < 64; ++e)  // a grey ramp
    for (int c = 0; c < 3; ++c) data.push_back(static_cast<uint8_t>(e * 4));
  const int key = g.lastKey < 0 ? 0 : g.lastKey % 64;
  const std::string text = std::to_string(key);
  constexpr int kScale = 12;
  const int left = 160 - static_cast<int>(text.size()) * 2 * kScale, top = 120 - 5 * kScale / 2;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      uint8_t colour = y == 0 ? static_cast<uint8_t>(key) : 40;
      const int cx = (x - left) / kScale, cy = (y - top) / kScale;
      if (x >= left && y >= top && cy < 5 && cx < static_cast<int>(text.size()) * 4 && cx % 4 < 3 &&
          kDigits[text[static_cast<size_t>(cx / 4)] - '0'][cy * 3 + cx % 4] == '1')
        colour = 4;
      data.push_back(colour);
    }
  SendBlocks(data);
}

void Upload() {
  std::string out = g.uploadOut.empty() ? g.store + "/ZELVO/TASKS/UPLOAD.BIN" : g.uploadOut;
  std::vector<uint8_t> all;
  for (;;) {
    uint8_t h[5];
    for (auto& b : h)
      if (!ReadByte(&b, 10000)) return;
    if (h[0] != '#' || h[1] != '0') return;
    size_t n = (static_cast<size_t>(h[3]) << 8) | h[4];
    std::vector<uint8_t> body(n + 3);
    for (auto& b : body)
      if (!ReadByte(&b, 10000)) return;
    std::vector<uint8_t> check(h + 2, h + 5);
    check.insert(check.end(), body.begin(), body.begin() + static_cast<long>(n));
    uint16_t crc = static_cast<uint16_t>((body[n] << 8) | body[n + 1]);
    static int asked = 0;
    if (crc != Crc16(check.data(), check.size()) || body[n + 2] != '\r' || asked < g.resendUpload) {
      ++asked;
      Send("1\r");
      continue;
    }
    asked = 0;
    all.insert(all.end(), body.begin(), body.begin() + static_cast<long>(n));
    if (h[2] & 1) break;
    Send("0\r");
  }
  // The task is stored before the last block is acknowledged.
  if (FILE* f = std::fopen(out.c_str(), "wb")) {
    if (!all.empty()) std::fwrite(all.data(), 1, all.size(), f);
    std::fclose(f);
  }
  Send("0\r");
}

void Handle(const std::string& line) {
  std::string cmd = line.substr(0, line.find(' '));
  std::string arg = line.size() > cmd.size() ? line.substr(cmd.size() + 1) : "";
  if (cmd == "ID") {
    if (Ack(cmd)) Send(g.id + "\r");
  } else if (cmd == "IS") {
    if (Ack(cmd)) Send(std::to_string(g.status) + "\r");
  } else if (cmd == "QR") {
    if (Ack(cmd)) Send(std::to_string(g.revision) + "\r");
  } else if (cmd == "PC") {
    if (Ack(cmd)) g.rate = static_cast<uint32_t>(std::atol(arg.c_str()));
  } else if (cmd == "IM") {
    if (Ack(cmd)) {
      if (arg.empty())
        Send(g.mode + "\r");
      else if (arg == "15")
        g.mode = "LOGGER";
    }
  } else if (cmd == "HO") {
    if (Ack(cmd)) g.status |= 0x100;
  } else if (cmd == "KY") {
    if (Ack(cmd)) g.lastKey = std::atoi(arg.c_str());
  } else if (cmd == "LL") {
    Ack(cmd);
  } else if (cmd == "GS") {
    // "type, first, count"; a number that is missing stays 0.
    uint32_t v[3] = {0, 0, 0};
    const char* p = arg.c_str();
    for (uint32_t& x : v) {
      char* end = nullptr;
      x = static_cast<uint32_t>(std::strtoul(p, &end, 10));
      if (end == p) break;
      for (p = end; *p == ' '; ++p) {
      }
      if (*p++ != ',') break;
    }
    if (Ack(cmd)) StoreList(v[0], v[1], v[2]);
  } else if (cmd == "QQ") {
    if (Ack(cmd)) Fetch(arg.size() > 2 ? arg.substr(2) : "");
  } else if (cmd == "QP") {
    uint32_t id = static_cast<uint32_t>(std::atol(arg.c_str()));
    char name[64];
    std::snprintf(name, sizeof name, "/ZELVO/SCREENS/SCRN%04u.INT", id);
    if (Ack(cmd)) {
      if (id == kLiveScreenId)
        SendLiveScreen();
      else
        SendScreen(StorePath(name));
    }
  } else if (cmd == "TR") {
    if (Ack(cmd)) {
      std::string name = "TASK" + arg + ".BIN";
      Send(name + "\r");
      SendStoredFile(g.store + "/ZELVO/TASKS/" + name, 300);
    }
  } else if (cmd == "TW") {
    if (Ack(cmd)) Upload();
  } else {
    Send("3\r");  // an unknown command
  }
}

void Put(const std::string& path, const std::vector<uint8_t>& data) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }
}

std::vector<uint8_t> U32s(std::initializer_list<uint32_t> v) {
  std::vector<uint8_t> out;
  for (uint32_t x : v)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(x >> (8 * i)));
  return out;
}

// A small synthetic store: the four store folders with their index files, one
// data store with setup, trend and event folders, one task and one screen.
int MakeStore(const std::string& root) {
  const char* dirs[] = {"",
                        "/ZELVO",
                        "/ZELVO/SCREENS",
                        "/ZELVO/LIMITS",
                        "/ZELVO/TASKS",
                        "/ZELVO/DATA",
                        "/ZELVO/DATA/DAT00001",
                        "/ZELVO/DATA/DAT00001/TREND",
                        "/ZELVO/DATA/DAT00001/EVENTS"};
  for (const char* d : dirs) mkdir((root + d).c_str(), 0755);
  for (const char* k : {"SCREENS", "LIMITS", "TASKS", "DATA"})
    Put(root + "/ZELVO/" + k + "/UNUSED.IDX", U32s({16, 0xFFFF}));
  Put(root + "/ZELVO/DATA/USED.IDX", U32s({16, 1, 0xFFFF}));
  Put(root + "/ZELVO/TASKS/USED.IDX", U32s({16, 1, 0xFFFF}));
  Put(root + "/ZELVO/SCREENS/USED.IDX", U32s({16, 1, 0xFFFF}));
  Put(root + "/ZELVO/LIMITS/USED.IDX", U32s({16, 0xFFFF}));
  std::string dat = root + "/ZELVO/DATA/DAT00001";
  std::vector<uint8_t> setup = U32s({16, 0});
  setup.resize(4 + 6416, 0);  // a whole setup of revision 16
  const char kTitle[] = "Synthetic";
  std::memcpy(setup.data() + 8, kTitle, sizeof kTitle - 1);
  Put(dat + "/SETUP.BIN", setup);
  std::vector<uint8_t> title = {'S', 'y', 'n', 't', 'h', 'e', 't', 'i', 'c'};
  Put(dat + "/TITLE", title);
  std::vector<uint8_t> idx = U32s({16});
  std::vector<uint8_t> entry = {0, 0, 10, 0};
  auto times = U32s({100, 0, 190, 0});
  entry.insert(entry.end(), times.begin(), times.end());
  idx.insert(idx.end(), entry.begin(), entry.end());
  idx.insert(idx.end(), {0xFF, 0xFF});
  idx.resize(idx.size() + 18, 0);
  Put(dat + "/TREND/TRD.IDX", idx);
  std::vector<uint8_t> trd = U32s({16});
  trd.resize(4 + 10 * 8, 0x11);
  Put(dat + "/TREND/TRD00000.DAT", trd);
  Put(dat + "/EVENTS/EVT.IDX", U32s({16, 0}));
  std::vector<uint8_t> task = U32s({16, 1});
  task.resize(1234, 0x5A);
  Put(root + "/ZELVO/TASKS/TASK1.BIN", task);
  std::vector<uint8_t> screen(2000);
  for (size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<uint8_t>(i);
  Put(root + "/ZELVO/SCREENS/SCRN0001.INT", screen);
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: tavik_simulator --store DIR [options]        the instrument on a pseudo-terminal, its\n"
               "                                                    device path on the first line of output\n"
               "       tavik_simulator --make-store DIR [--profile NAME]   a card (profiles: download, events, trend)\n"
               "options: --rate BAUD (the rate the instrument listens at, 115200), --pace (send at that rate),\n"
               "  --block N (block data size, 4096), --id TEXT, --status N, --revision N, --mode NAME,\n"
               "  --nak CMD:K, --reply CMD:TEXT, --slow CMD:MS (answer CMD MS ms late), --crc K (bad CRC on\n"
               "  the first K blocks), --noise N (a flipped bit in every Nth block), --drop K (block K loses a\n"
               "  byte), --stall-after BYTES, --cut-after\n"
               "  BYTES, --gs-claim N, --item-name NAME, --resend-upload N, --upload-out FILE, --timeout SECONDS,\n"
               "  --log FILE (each command's arrival and answer, in milliseconds of the monotonic clock)\n");
  return 2;
}

bool SplitPair(const std::string& v, std::string* k, std::string* rest) {
  size_t c = v.find(':');
  if (c == std::string::npos) return false;
  *k = v.substr(0, c);
  *rest = v.substr(c + 1);
  return true;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'r') {
      out += '\r';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string makeStore, profile;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto val = [&]() -> std::string {
      if (i + 1 >= argc) std::exit(Usage());
      return argv[++i];
    };
    std::string k, rest;
    if (a == "--make-store")
      makeStore = val();
    else if (a == "--profile")
      profile = val();
    else if (a == "--store")
      g.store = val();
    else if (a == "--rate")
      g.rate = static_cast<uint32_t>(std::atol(val().c_str()));
    else if (a == "--pace")
      g.pace = true;
    else if (a == "--block")
      g.block = static_cast<size_t>(std::max(1L, std::min(65535L, std::atol(val().c_str()))));
    else if (a == "--id")
      g.id = val();
    else if (a == "--status")
      g.status = static_cast<uint32_t>(std::strtoul(val().c_str(), nullptr, 0));
    else if (a == "--revision")
      g.revision = static_cast<uint32_t>(std::atol(val().c_str()));
    else if (a == "--mode")
      g.mode = val();
    else if (a == "--nak" && SplitPair(val(), &k, &rest))
      g.nak[k] = std::atoi(rest.c_str());
    else if (a == "--reply" && SplitPair(val(), &k, &rest))
      g.reply[k] = Unescape(rest);
    else if (a == "--slow" && SplitPair(val(), &k, &rest))
      g.slow[k] = std::max(0, std::atoi(rest.c_str()));
    else if (a == "--crc")
      g.crc = std::atol(val().c_str());
    else if (a == "--noise")
      g.noise = std::atol(val().c_str());
    else if (a == "--drop")
      g.drop = std::atol(val().c_str());
    else if (a == "--stall-after")
      g.stallAfter = std::atoll(val().c_str());
    else if (a == "--cut-after")
      g.cutAfter = std::atoll(val().c_str());
    else if (a == "--gs-claim")
      g.gsClaim = std::atol(val().c_str());
    else if (a == "--item-name")
      g.item_name = val();
    else if (a == "--resend-upload")
      g.resendUpload = std::atoi(val().c_str());
    else if (a == "--upload-out")
      g.uploadOut = val();
    else if (a == "--timeout")
      g.timeout = std::atoi(val().c_str());
    else if (a == "--log")
      g.log = val();
    else
      return Usage();
  }
  if (!makeStore.empty()) {
    if (profile.empty()) return MakeStore(makeStore);
    try {
      tavik::store::MakeCard(makeStore, tavik::store::Profile(profile));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "tavik_simulator: %s\n", e.what());
      return 1;
    }
    return 0;
  }
  if (g.store.empty()) return Usage();
  signal(SIGPIPE, SIG_IGN);
  alarm(static_cast<unsigned>(g.timeout));  // never outlive a crashed test

  gMaster = posix_openpt(O_RDWR | O_NOCTTY);
  if (gMaster < 0 || grantpt(gMaster) != 0 || unlockpt(gMaster) != 0) return 1;
  const char* slave = ptsname(gMaster);
  if (!slave) return 1;
  std::string slavePath = slave;
  // Keep the slave side open so the master never sees a hang-up between the
  // host's sessions, and start it raw.
  int keeper = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY);
  if (keeper < 0) return 1;
  termios t;
  tcgetattr(keeper, &t);
  cfmakeraw(&t);
  cfsetospeed(&t, B9600);
  cfsetispeed(&t, B9600);
  tcsetattr(keeper, TCSANOW, &t);
  std::printf("%s\n", slavePath.c_str());
  std::fflush(stdout);

  std::string line;
  for (;;) {
    uint8_t c;
    if (!ReadByte(&c, 1000)) continue;
    if (c == 0x1B) {
      line.clear();
      continue;
    }
    if (c != '\r') {
      if (line.size() < 4096) line.push_back(static_cast<char>(c));
      continue;
    }
    if (LineRate() != g.rate) {
      Log("garbled", line);
      Send("\xFF\xF0", 2);  // what a wrong line rate makes of an answer
      line.clear();
      continue;
    }
    if (line.empty()) {
      Send("0\r");
    } else {
      Log("begun", line);
      Handle(line);
      Log("answered", line);
    }
    line.clear();
  }
}
