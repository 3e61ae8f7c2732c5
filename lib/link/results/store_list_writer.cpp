#include "lib/link/results/store_list_writer.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "lib/link/results/tagged_file.h"
#include "lib/link/store/store_blocks.h"
#include "lib/link/store/store_files.h"

namespace zelvo {
namespace {

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path, struct stat* st) { return ::stat(path.c_str(), st) == 0 && S_ISREG(st->st_mode); }

void SetName(StoreListEntry* e, const char* text) {
  std::memset(e->description, 0, sizeof e->description);
  std::strncpy(e->description, text, sizeof e->description - 1);
}

// The revisions of the instrument's store files count up from 1 and have
// reached 16: a revision word this library does not know is a newer
// instrument's when it is such a small count. A blank one (zero-filled,
// erased) or one of random bytes, a count no instrument reaches, is damage.
constexpr uint32_t kMostPlausibleRevision = 0xFF;
bool NewerRevision(uint32_t revision) {
  return !IsBlankRevision(revision) && !IsKnownDataRevision(revision) && revision <= kMostPlausibleRevision;
}

// Whether a setup of a revision this library does not know is a whole file of
// a newer instrument (of a plausible revision, as long as the shortest setup
// at least) rather than damage: a zero-filled or erased file reads a blank
// revision, a cut one is shorter, a random one reads no plausible revision.
bool WholeSetupOfANewerRevision(const std::string& path, uint32_t revision) {
  struct stat st {};
  return NewerRevision(revision) && IsFile(path, &st) && static_cast<uint64_t>(st.st_size) >= 4 + SetupBodySize(1);
}

// Whether a store index that does not read is one of a newer instrument: a
// plausible revision followed by whole ids.
bool IndexOfANewerRevision(const std::string& path) {
  struct stat st {};
  if (!IsFile(path, &st) || st.st_size < 4 || st.st_size % 4 != 0) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint32_t revision = 0;
  const bool read = TryReadU32(f, &revision);
  std::fclose(f);
  return read && NewerRevision(revision);
}

// The entry of one data store. A store whose folder is gone, a logger whose
// TREND folder is gone from the card's folders (cardFolders), or a store whose
// setup is damaged (cut, zero-filled, random) is listed as invalid: one damaged store
// never hides the others, and the list says that a store it names is missing
// rather than leave it out. A whole setup of a revision this library does not
// know ends the list with ZLV_INCOMPATIBLE_DLL_FORMAT in *rc.
bool DataStoreEntry(const std::string& root, uint32_t id, bool cardFolders, StoreListEntry* e, ResultCode* rc) {
  *rc = ZLV_NO_ERROR;
  std::string folder = JoinStorePath(root, DataStoreFolderName(id)) + "/";
  e->storeId = static_cast<uint16_t>(id);
  if (!IsFolder(folder)) {
    SetName(e, kInvalidStoreName);
    return true;
  }
  bool valid = CheckDataSize(folder.c_str(), nullptr) == ZLV_NO_ERROR;
  SetupHead head;
  if (valid) {
    const std::string setup = JoinStorePath(folder, "SETUP.BIN");
    const ResultCode read = ReadSetupHead(setup, &head);
    if (read == ZLV_INCOMPATIBLE_DLL_FORMAT && WholeSetupOfANewerRevision(setup, head.revision)) {
      *rc = read;
      return false;
    }
    valid = read == ZLV_NO_ERROR;
  }
  // A logger's overview and trend, which every download of it reads, are in
  // its TREND folder: on the card (not in a copy of the files a list reads), a
  // logger without it is damaged. (A monitor store's report needs no trend.)
  if (valid && cardFolders && head.kind != 1 && !IsFolder(JoinStorePath(folder, "TREND"))) valid = false;
  if (valid && head.kind == 1) {
    auto record = std::make_unique<MonitorDataSet>();
    valid = ReadStoreMonitorRecord(JoinStorePath(folder, "MEAS.ADM"), record.get()) == ZLV_NO_ERROR;
    TimeStamp stop = MonitorStop(*record);
    valid = valid && (stop.seconds != 0 || stop.milliseconds != 0);
  }
  if (!valid) {
    SetName(e, kInvalidStoreName);
    return true;
  }
  StampDate d = StampDateFromSeconds(head.start.seconds, head.start.milliseconds);
  e->hour = d.hour;
  e->minute = d.minute;
  e->second = d.second;
  e->year = d.year;
  e->month = d.month;
  e->day = d.day;
  std::memcpy(e->description, head.title, sizeof e->description);
  return true;
}

// The file of a screen, limit or task store in root (a screen as
// "SCRN%04u.INT", else as "SCREEN%u.INT"); empty for a store kind above 2.
std::string StoreItemFile(const std::string& root, uint32_t kind, uint32_t id) {
  char name[32];
  struct stat st {};
  if (kind == 0) {
    std::snprintf(name, sizeof name, "SCRN%04u.INT", id);
    std::string path = JoinStorePath(root, name);
    if (IsFile(path, &st)) return path;
    std::snprintf(name, sizeof name, "SCREEN%u.INT", id);
  } else if (kind == 1) {
    std::snprintf(name, sizeof name, "LIMITS%u.BIN", id);
  } else if (kind == 2) {
    std::snprintf(name, sizeof name, "TASK%u.BIN", id);
  } else {
    return {};
  }
  return JoinStorePath(root, name);
}

// The entry of one screen, limit or task file. A file whose head cannot be
// read, or that reads a blank or implausible revision (zero-filled, erased,
// random), is listed as invalid, and so is one the index names that is gone:
// the list says that a store it names is missing rather than leave it out. A
// head of a newer revision ends the list with ZLV_INCOMPATIBLE_DLL_FORMAT in
// *rc.
bool FileStoreEntry(const std::string& root, uint32_t kind, uint32_t id, StoreListEntry* e, ResultCode* rc) {
  *rc = ZLV_NO_ERROR;
  struct stat st {};
  const std::string path = StoreItemFile(root, kind, id);
  if (path.empty()) {
    *rc = ZLV_SD_CARD_ERROR;
    return false;
  }
  e->storeId = static_cast<uint16_t>(id);
  if (!IsFile(path, &st)) {
    SetName(e, kInvalidStoreName);
    return true;
  }
  std::time_t t = st.st_mtime;
  std::tm local{};
  if (t > 0 && ::localtime_r(&t, &local)) {
    e->hour = static_cast<uint8_t>(local.tm_hour);
    e->minute = static_cast<uint8_t>(local.tm_min);
    e->second = static_cast<uint8_t>(local.tm_sec);
    e->year = static_cast<uint16_t>(local.tm_year + 1900);
    e->month = static_cast<uint8_t>(local.tm_mon + 1);
    e->day = static_cast<uint8_t>(local.tm_mday);
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *rc = ZLV_SD_CARD_ERROR;
    return false;
  }
  uint32_t rev = 0, unused = 0;
  bool ok = TryReadU32(f, &rev) && TryReadU32(f, &unused) &&
            std::fread(e->description, 1, kStoreNameSize, f) == kStoreNameSize;
  std::fclose(f);
  if (ok && NewerRevision(rev)) {
    *rc = ZLV_INCOMPATIBLE_DLL_FORMAT;
    return false;
  }
  if (!ok || !IsKnownDataRevision(rev)) {
    *e = StoreListEntry{};
    e->storeId = static_cast<uint16_t>(id);
    SetName(e, kInvalidStoreName);
  }
  return true;
}

// The id of a store that a name of store kind `kind` names ("DAT%05u" folders,
// "SCRN%04u.INT" or "SCREEN%u.INT", "LIMITS%u.BIN", "TASK%u.BIN" files), in
// any case; none for another name.
std::optional<uint32_t> StoreIdOfName(uint32_t kind, const std::string& name) {
  static const char* const kStems[][2] = {{"SCRN", ".INT"}, {"LIMITS", ".BIN"}, {"TASK", ".BIN"}, {"DAT", ""}};
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::vector<std::pair<std::string, std::string>> forms = {{kStems[kind][0], kStems[kind][1]}};
  if (kind == 0) forms.emplace_back("SCREEN", ".INT");
  for (const auto& [stem, ext] : forms) {
    if (upper.size() <= stem.size() + ext.size() || upper.compare(0, stem.size(), stem) != 0 ||
        upper.compare(upper.size() - ext.size(), ext.size(), ext) != 0)
      continue;
    const std::string digits = upper.substr(stem.size(), upper.size() - stem.size() - ext.size());
    if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    if (kind == 3 && digits.size() != 5) continue;
    const uint32_t id = static_cast<uint32_t>(std::stoul(digits));
    if (id <= 0xFFFE) return id;
  }
  return std::nullopt;
}

// The stores of the folder that neither index names: stores the used index
// has lost (a free store's files are gone). In id order.
std::vector<uint32_t> StoresOutsideTheIndex(const std::string& kindRoot, uint32_t kind,
                                            const std::vector<uint32_t>& used) {
  std::set<uint32_t> named(used.begin(), used.end());
  std::vector<uint32_t> free;
  if (ReadStoreIndexFile(JoinStorePath(kindRoot, "UNUSED.IDX"), &free) == ZLV_NO_ERROR)
    named.insert(free.begin(), free.end());
  std::set<uint32_t> found;
  DIR* dir = ::opendir(kindRoot.c_str());
  if (!dir) return {};
  while (const dirent* d = ::readdir(dir)) {
    const std::optional<uint32_t> id = StoreIdOfName(kind, d->d_name);
    if (!id || named.count(*id)) continue;
    struct stat st {};
    const std::string path = kindRoot + "/" + d->d_name;
    if (::stat(path.c_str(), &st) != 0 || (kind == 3 ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))) continue;
    found.insert(*id);
  }
  ::closedir(dir);
  return {found.begin(), found.end()};
}

}  // namespace

ResultCode WriteStoreList(std::FILE* out, const std::string& kindRoot, uint32_t kind, uint32_t first, uint32_t count,
                          uint32_t* found, bool findLost) {
  if (!out || !found) return ZLV_SD_CARD_ERROR;
  *found = 0;
  if (kind > 3) return ZLV_SD_CARD_ERROR;
  if (!IsFolder(kindRoot)) return ZLV_SD_CARD_ERROR;
  SectionWriter section(out);
  const uint16_t zero = 0;
  if (!section.WriteUncounted(&zero, sizeof zero)) return ZLV_FILE_ACCESS_ERROR;
  std::vector<uint32_t> used;
  // An index that ends inside an id or in a zero-filled tail is damaged: what
  // it names is listed, and the stores it has lost are found by their folders
  // and files. One that does not read at all (gone, cut inside its revision,
  // blank, random) names nothing: every store is found so. A newer
  // instrument's index ends the list.
  const std::string usedPath = JoinStorePath(kindRoot, "USED.IDX");
  bool damaged = false;
  const ResultCode indexRead = ReadStoreIndexFile(usedPath, &used, &damaged);
  if (indexRead != ZLV_NO_ERROR) {
    if (indexRead == ZLV_INCOMPATIBLE_DLL_FORMAT && IndexOfANewerRevision(usedPath)) return indexRead;
    used.clear();
    damaged = true;
  }

  // Positions are a 16-bit walk: data stores end at 9999, the others at 65534.
  const uint32_t defaultLimit = kind == 3 ? 10000u : 65535u;
  uint64_t limit = count == 0 ? defaultLimit : std::min<uint64_t>(uint64_t{first} + count, 65535u);
  FixedRecordBuffer<kStoreListEntrySize + kFinalBlockSize> buf;
  // Lists one store; false when the list ends (*rc tells why).
  auto list = [&](uint32_t id, ResultCode* rc) {
    StoreListEntry e;
    bool listed =
        kind == 3 ? DataStoreEntry(kindRoot, id, findLost, &e, rc) : FileStoreEntry(kindRoot, kind, id, &e, rc);
    if (*rc != ZLV_NO_ERROR) return false;
    if (!listed) return true;
    uint32_t items = 0;
    if (!WriteStoreListEntry(&buf, e, &items) || !section.Flush(buf, items)) {
      *rc = ZLV_FILE_ACCESS_ERROR;
      return false;
    }
    ++*found;
    return true;
  };
  // A store the index names again at a later position is listed once, at its
  // first (the positions before the window count too).
  std::set<uint32_t> earlier(used.begin(), used.begin() + static_cast<long>(std::min<uint64_t>(first, used.size())));
  uint64_t i = first;
  for (; i < limit && i < used.size(); ++i) {
    uint32_t id = used[i];
    if (id > 0xFFFE) continue;  // not a store number the 16-bit entry can carry
    if (!earlier.insert(id).second) continue;
    ResultCode rc = ZLV_NO_ERROR;
    if (!list(id, &rc)) return rc;
  }
  // A walk to the index's end also lists the stores it has lost: a store of
  // the folder that neither index names (an index cut at an id's end reads
  // as a whole one, and only the stores' own folders and files tell what it
  // lost). Such a store makes the index a damaged one.
  if (findLost && i >= used.size() && used.size() < limit) {
    for (uint32_t id : StoresOutsideTheIndex(kindRoot, kind, used)) {
      if (*found >= 0xFFFF) break;
      damaged = true;
      ResultCode rc = ZLV_NO_ERROR;
      if (!list(id, &rc)) return rc;
    }
  }
  // An index that does not read, in a folder of no store: the index's failure.
  if (indexRead != ZLV_NO_ERROR && *found == 0) return indexRead;
  if (!section.Finish(buf)) return ZLV_FILE_ACCESS_ERROR;
  const uint16_t n = static_cast<uint16_t>(*found);
  if (std::fflush(out) != 0 || std::fseek(out, 0, SEEK_SET) != 0 || std::fwrite(&n, sizeof n, 1, out) != 1 ||
      std::fflush(out) != 0)
    return ZLV_FILE_ACCESS_ERROR;
  return damaged ? ZLV_STORE_INDEX_DAMAGED : ZLV_NO_ERROR;
}

}  // namespace zelvo
