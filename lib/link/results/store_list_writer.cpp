#include "lib/link/results/store_list_writer.h"

#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <memory>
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

// The entry of one data store; false when its folder is missing (skipped).
// A store whose setup cannot be read, of an unknown revision too, is listed
// as invalid: one damaged store never hides the others.
bool DataStoreEntry(const std::string& root, uint32_t id, StoreListEntry* e, ResultCode* rc) {
  *rc = ZLV_NO_ERROR;
  std::string folder = JoinStorePath(root, DataStoreFolderName(id)) + "/";
  if (!IsFolder(folder)) return false;
  e->storeId = static_cast<uint16_t>(id);
  bool valid = CheckDataSize(folder.c_str(), nullptr) == ZLV_NO_ERROR;
  SetupHead head;
  if (valid) valid = ReadSetupHead(JoinStorePath(folder, "SETUP.BIN"), &head) == ZLV_NO_ERROR;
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

// The entry of one screen, limit or task file; false when the file does not
// exist (skipped). A failure in *rc ends the list.
bool FileStoreEntry(const std::string& root, uint32_t kind, uint32_t id, StoreListEntry* e, ResultCode* rc) {
  *rc = ZLV_NO_ERROR;
  char name[32];
  struct stat st {};
  std::string path;
  if (kind == 0) {
    std::snprintf(name, sizeof name, "SCRN%04u.INT", id);
    path = JoinStorePath(root, name);
    if (!IsFile(path, &st)) {
      std::snprintf(name, sizeof name, "SCREEN%u.INT", id);
      path = JoinStorePath(root, name);
    }
  } else if (kind == 1) {
    std::snprintf(name, sizeof name, "LIMITS%u.BIN", id);
    path = JoinStorePath(root, name);
  } else if (kind == 2) {
    std::snprintf(name, sizeof name, "TASK%u.BIN", id);
    path = JoinStorePath(root, name);
  } else {
    *rc = ZLV_SD_CARD_ERROR;
    return false;
  }
  if (!IsFile(path, &st)) return false;
  e->storeId = static_cast<uint16_t>(id);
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
  if (!ok) {
    *rc = ZLV_SD_CARD_ERROR;
    return false;
  }
  if (!IsKnownDataRevision(rev)) {
    *rc = ZLV_INCOMPATIBLE_DLL_FORMAT;
    return false;
  }
  return true;
}

}  // namespace

ResultCode WriteStoreList(std::FILE* out, const std::string& kindRoot, uint32_t kind, uint32_t first, uint32_t count,
                          uint32_t* found) {
  if (!out || !found) return ZLV_SD_CARD_ERROR;
  *found = 0;
  if (kind > 3) return ZLV_SD_CARD_ERROR;
  if (!IsFolder(kindRoot)) return ZLV_SD_CARD_ERROR;
  SectionWriter section(out);
  const uint16_t zero = 0;
  if (!section.WriteUncounted(&zero, sizeof zero)) return ZLV_FILE_ACCESS_ERROR;
  std::vector<uint32_t> used;
  if (ResultCode rc = ReadStoreIndexFile(JoinStorePath(kindRoot, "USED.IDX"), &used)) return rc;

  // Positions are a 16-bit walk: data stores end at 9999, the others at 65534.
  const uint32_t defaultLimit = kind == 3 ? 10000u : 65535u;
  uint64_t limit = count == 0 ? defaultLimit : std::min<uint64_t>(uint64_t{first} + count, 65535u);
  FixedRecordBuffer<kStoreListEntrySize + kFinalBlockSize> buf;
  for (uint64_t i = first; i < limit && i < used.size(); ++i) {
    uint32_t id = used[i];
    if (id > 0xFFFE) continue;  // not a store number the 16-bit entry can carry
    StoreListEntry e;
    ResultCode rc = ZLV_NO_ERROR;
    bool listed = kind == 3 ? DataStoreEntry(kindRoot, id, &e, &rc) : FileStoreEntry(kindRoot, kind, id, &e, &rc);
    if (rc != ZLV_NO_ERROR) return rc;
    if (!listed) continue;
    uint32_t items = 0;
    if (!WriteStoreListEntry(&buf, e, &items) || !section.Flush(buf, items)) return ZLV_FILE_ACCESS_ERROR;
    ++*found;
  }
  if (!section.Finish(buf)) return ZLV_FILE_ACCESS_ERROR;
  const uint16_t n = static_cast<uint16_t>(*found);
  if (std::fflush(out) != 0 || std::fseek(out, 0, SEEK_SET) != 0 || std::fwrite(&n, sizeof n, 1, out) != 1 ||
      std::fflush(out) != 0)
    return ZLV_FILE_ACCESS_ERROR;
  return ZLV_NO_ERROR;
}

}  // namespace zelvo
