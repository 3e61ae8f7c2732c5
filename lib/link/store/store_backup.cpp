/*
 * Copies single stores out of a store folder into backup files or folder trees, puts screen, limit
 * set and task backups back under a free id, and converts stored screens to bitmaps. Folder copies
 * and index rewrites go through a temporary file beside the target and a rename, so a failed step
 * leaves no half-written file under the final name. The state shared by allocation and restore is
 * the pair USED.IDX and UNUSED.IDX, read together and rewritten together. A restore places the
 * store file first and rewrites the indexes last. A data store backup copies its index files
 * first, because those copies tell which numbered files follow.
 */
#include "lib/link/store/store_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "kestrum/result_tags.h"
#include "lib/link/results/screen_image.h"
#include "lib/link/results/tagged_file.h"
#include "lib/link/store/path_helper.h"
#include "lib/link/store/store_blocks.h"

namespace zelvo {
namespace {

constexpr uint32_t kMaxBackupId = 0xFFFF;
constexpr uint32_t kIndexEnd = 0xFFFF;
constexpr size_t kMaxIndexFileBytes = 16u << 20;
constexpr size_t kScreenNameSize = 40;
constexpr size_t kScreenSkipAfterName = 260;
constexpr size_t kEventIndexEntrySize = 12;  // u32 file number, 8-byte time block
constexpr size_t kTrendIndexEntryBytes = 20;

// Accepts 1, 2 and 11 to 16. The gap from 3 to 10 is refused, so a plain range check from 1 to 16
// would let unknown layouts through.
bool KnownRevision(uint32_t r) { return r == 1 || r == 2 || (r >= 11 && r <= 16); }

// The 32-byte buffer covers the name patterns used here: the longest, "SCREEN%u.INT" with a
// ten-digit id, needs 20 characters and the terminator. A longer pattern would be cut off by
// snprintf without an error.
std::string Format(const char* fmt, uint32_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

// Closes the file when the scope ends, whichever return is taken. It must not be copied, since
// both copies would close the same handle.
struct FileCloser {
  std::FILE* f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

// Reads a whole (small) file; false when it cannot be opened or read, or is
// larger than the limit.
bool ReadSmallFile(const std::string& path, std::vector<uint8_t>* out) {
  // A link or a folder under this name is refused before the open. On a false return the output
  // may already hold part of the file, so callers must not use it then.
  if (!IsRegularFileNoFollow(path)) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  FileCloser closer{f};
  out->clear();
  uint8_t block[4096];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) {
    // The size is checked before each append, so the buffer never grows past 16 MiB (16 << 20 =
    // 16777216 bytes), whatever length the file has.
    if (out->size() + n > kMaxIndexFileBytes) return false;
    out->insert(out->end(), block, block + n);
  }
  // fread returns 0 both at the end of the file and on an error; ferror tells them apart, so a
  // broken read is not taken for a short file.
  return !std::ferror(f);
}

// A new temporary file beside the final name, opened for writing.
struct TempFile {
  // While path is set, the object owns the file on disk and the destructor removes it. Commit
  // clears path after the rename, which is what keeps the finished file from being deleted.
  // Callers can therefore return early at any step without cleaning up themselves.
  std::string path;
  std::FILE* f = nullptr;
  ~TempFile() { Discard(); }
  bool Create(const std::string& finalPath) {
    // The temporary name lies in the same folder as the final one, because a rename cannot move a
    // file across file systems. mkstemp replaces the six X characters in place, so path then holds
    // the real name.
    path = finalPath + ".tmp-XXXXXX";
    int fd = ::mkstemp(path.data());
    if (fd < 0) {
      path.clear();
      return false;
    }
    f = ::fdopen(fd, "wb");
    if (!f) {
      ::close(fd);
      // At this point f is null, so Discard only unlinks the file that mkstemp created; the
      // descriptor had to be closed separately.
      Discard();
      return false;
    }
    return true;
  }
  bool Close() {
    if (!f) return false;
    // The data is forced to disk before any rename, so that after a power loss the final name does
    // not stand for contents that were never written.
    bool ok = std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
    // fclose stands first in the condition so that it runs even when the flush or sync failed;
    // with the operands swapped, the handle would leak.
    ok = std::fclose(f) == 0 && ok;
    f = nullptr;
    return ok;
  }
  void Discard() {
    if (f) std::fclose(f);
    f = nullptr;
    if (!path.empty()) ::unlink(path.c_str());
    path.clear();
  }
  // Moves the file to its final name: over an existing file when replace is
  // set, else never over one (false when the name is taken).
  bool Commit(const std::string& finalPath, bool replace) {
    if (!Close()) return false;
    int rc;
    if (replace) {
      rc = std::rename(path.c_str(), finalPath.c_str());
    } else {
      // The kernel does the existence test and the rename as one step here, so a file created
      // under that name after an earlier check is still not overwritten.
      rc = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, finalPath.c_str(), RENAME_NOREPLACE);
      if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace rename: check, then rename.
        if (PathExistsNoFollow(finalPath)) return false;
        rc = std::rename(path.c_str(), finalPath.c_str());
      }
    }
    // On failure path stays set, so the destructor still removes the temporary file.
    if (rc != 0) return false;
    path.clear();
    return true;
  }
};

// Tells the failing step apart so that BackupStore can give each its own result code; the data
// store copy folds them into success or card error.
enum class CopyStatus { Ok, SourceMissing, TargetFailed, HeaderFailed, BlockFailed, TargetExists };

// Copies src (from its current position) into out in 512-byte blocks.
bool CopyBlocks(std::FILE* src, std::FILE* out) {
  // The last block may be short: 1300 bytes go out as 512, 512 and 276. Starting at the current
  // position lets RestoreStore read the header first and then copy just the store's bytes.
  uint8_t block[kStoreCopyBlock];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, src)) > 0)
    if (std::fwrite(block, 1, n, out) != n) return false;
  return !std::ferror(src);
}

// Copies srcPath to dstPath (which must not exist) through a temporary file,
// with header bytes in front.
CopyStatus CopyFileNoReplace(const std::string& srcPath, const std::string& dstPath,
                             const std::vector<uint8_t>& header = {}) {
  if (!IsRegularFileNoFollow(srcPath)) return CopyStatus::SourceMissing;
  std::FILE* src = std::fopen(srcPath.c_str(), "rb");
  if (!src) return CopyStatus::SourceMissing;
  FileCloser closer{src};
  // An early test that spares a useless copy. The rule itself is enforced by the no-replace Commit
  // below, which is why TargetExists can also come from there.
  if (PathExistsNoFollow(dstPath)) return CopyStatus::TargetExists;
  TempFile tmp;
  if (!tmp.Create(dstPath)) return CopyStatus::TargetFailed;
  if (!header.empty() && std::fwrite(header.data(), 1, header.size(), tmp.f) != header.size())
    return CopyStatus::HeaderFailed;
  if (!CopyBlocks(src, tmp.f)) return CopyStatus::BlockFailed;
  if (!tmp.Commit(dstPath, false))
    return PathExistsNoFollow(dstPath) ? CopyStatus::TargetExists : CopyStatus::BlockFailed;
  return CopyStatus::Ok;
}

// The old file stays untouched until the rename, so a failed write leaves the previous contents in
// place. An empty byte list gives an empty file.
bool WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes) {
  TempFile tmp;
  if (!tmp.Create(path)) return false;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), tmp.f) != bytes.size()) return false;
  return tmp.Commit(path, true);
}

// Creates a folder, or accepts an existing real folder (not a link).
bool EnsureFolder(const std::string& path) {
  // Creates one level only, so a parent must exist first; BackupDataStore therefore calls it from
  // the outer folder inwards. New folders are open to their owner alone (0700).
  if (::mkdir(path.c_str(), 0700) == 0) return true;
  if (errno != EEXIST) return false;
  struct stat st;
  // lstat looks at the entry itself, so a link that points to a folder fails the S_ISDIR test.
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Low byte first, whatever the host's byte order: 0x00010203 is stored as 03 02 01 00.
void PutU32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// The top byte is widened to unsigned before its shift; as a plain int, a value of 0x80 or more
// would be shifted into the sign bit.
uint32_t GetU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The distinct event file numbers that "EVT.IDX" names (the end mark and a
// partial last entry end the list).
std::set<uint32_t> EventFileNumbers(const std::string& path) {
  // An index that is missing, unreadable or shorter than its 4 leading bytes gives an empty set,
  // so no event files are copied. A set is used because a number named twice would otherwise be
  // copied twice, and the second copy would fail on the existing target.
  std::set<uint32_t> numbers;
  std::vector<uint8_t> b;
  if (!ReadSmallFile(path, &b) || b.size() < 4) return numbers;
  // With two entries and a bare 4-byte end mark the file has 4 + 24 + 4 = 32 bytes: entries start
  // at 4 and 16, and at 28 a whole entry no longer fits, so the loop ends on length alone.
  for (size_t at = 4; at + kEventIndexEntrySize <= b.size(); at += kEventIndexEntrySize) {
    uint32_t n = GetU32(b.data() + at);
    if (n == kIndexEnd) break;
    if (n < kIndexEnd) numbers.insert(n);
  }
  return numbers;
}

// The distinct trend file numbers that "TRD.IDX" names.
std::set<uint32_t> TrendFileNumbers(const std::string& path) {
  std::set<uint32_t> numbers;
  std::vector<uint8_t> b;
  if (!ReadSmallFile(path, &b) || b.size() < 4) return numbers;
  for (size_t at = 4; at + kTrendIndexEntryBytes <= b.size(); at += kTrendIndexEntryBytes) {
    // Trend entries start with a 16-bit number, unlike the 32-bit one of events, so no value above
    // the end mark can occur here.
    uint16_t n = GetU16(b.data() + at);
    if (n == kIndexEnd) break;
    numbers.insert(n);
  }
  return numbers;
}

// The two index files of a store folder.
struct StoreIndexes {
  // Ids keep their file order, and the front of the unused list is the next id handed out.
  std::vector<uint8_t> usedBytes;  // as read, to put back when a later write fails
  uint32_t revision = 0;
  std::vector<uint32_t> used, unused;
};

ResultCode ReadIndexes(const std::string& folder, StoreIndexes* ix) {
  const std::string usedPath = ResolveNoCase(folder, "USED.IDX");
  if (ResultCode rc = ReadStoreIndexFile(usedPath, &ix->used)) return rc;
  // Both lists must be readable before anything is changed; any nonzero code ends the read.
  if (ResultCode rc = ReadStoreIndexFile(ResolveNoCase(folder, "UNUSED.IDX"), &ix->unused)) return rc;
  // The revision word is read again for the rewrite.
  if (!ReadSmallFile(usedPath, &ix->usedBytes) || ix->usedBytes.size() < 4) return ZLV_SD_CARD_ERROR;
  ix->revision = GetU32(ix->usedBytes.data());
  return ZLV_NO_ERROR;
}

// The argument from skips leading ids. Revision 15 with ids 3, 4, 5 and from = 1 gives the words
// 15, 4, 5, 0xFFFF, 16 bytes in all: the list with its first id taken.
std::vector<uint8_t> IndexBytes(uint32_t revision, const std::vector<uint32_t>& ids, size_t from) {
  std::vector<uint8_t> b;
  PutU32(b, revision);
  for (size_t i = from; i < ids.size(); ++i) PutU32(b, ids[i]);
  PutU32(b, kIndexEnd);
  return b;
}

// Writes both index files with id moved from the free list to the used list.
// On failure the used index is put back as it was.
ResultCode WriteIndexesTaking(const std::string& folder, const StoreIndexes& ix) {
  // The free list must not be empty, as front() is undefined then; both callers test this first.
  // The passed indexes stay unchanged, so a caller can still read the taken id from them
  // afterwards.
  std::vector<uint32_t> used = ix.used;
  used.push_back(ix.unused.front());
  const std::string usedPath = ResolveNoCase(folder, "USED.IDX");
  const std::string unusedPath = ResolveNoCase(folder, "UNUSED.IDX");
  if (!WriteFileReplacing(usedPath, IndexBytes(ix.revision, used, 0))) return ZLV_SD_CARD_ERROR;
  if (!WriteFileReplacing(unusedPath, IndexBytes(ix.revision, ix.unused, 1))) {
    // Puts back the raw bytes rather than a rebuilt list, so anything after the end mark survives
    // as well.
    WriteFileReplacing(usedPath, ix.usedBytes);
    return ZLV_SD_CARD_ERROR;
  }
  return ZLV_NO_ERROR;
}

bool EnterRoot(StoreReader& reader) { return reader.EnterFolder(reader.RootFolder()); }

}  // namespace

// The width in "%04u" is a minimum: screen 7 gives SCRN0007.INT, screen 12345 gives SCRN12345.INT.
// RestoreStore uses the empty result to refuse a store type it cannot place.
std::string StoreFileName(uint32_t storeType, uint32_t id) {
  switch (storeType) {
    case kStoreScreens: return Format("SCRN%04u.INT", id);
    case kStoreLimits: return Format("LIMITS%u.BIN", id);
    case kStoreTasks: return Format("TASK%u.BIN", id);
    default: return {};
  }
}

std::string SafeFileNameFromStoreName(std::string_view name) {
  std::string out;
  // The unsigned type matters: with a signed char, bytes from 0x80 up would count as below 0x20,
  // and accented letters would be dropped.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') continue;
    out.push_back(static_cast<char>(c));
  }
  // Runs after the separators are gone, because removing one can create a new pair: "./." becomes
  // ".." only then. A run of three dots shrinks to one.
  for (size_t at; (at = out.find("..")) != std::string::npos;) out.erase(at, 2);
  // For a name of nothing but dots and blanks the search finds no position and the whole string is
  // erased. " .cfg a. " ends as "cfg a" once the tail is trimmed too.
  size_t lead = out.find_first_not_of(". ");
  out.erase(0, lead == std::string::npos ? out.size() : lead);
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  return out;
}

// ---------------------------------------------------------------- stored screens

ResultCode QueryStoredScreen(StoreReader& reader, std::FILE* out, uint32_t screenId) {
  if (!out) return ZLV_SD_CARD_ERROR;
  if (!EnterRoot(reader)) return ZLV_SD_CARD_ERROR;
  reader.ResetProgress();
  if (!reader.OpenStoreFile(Format("SCREEN%u.INT", screenId), "rb") &&
      !reader.OpenStoreFile(Format("SCRN%04u.INT", screenId), "rb"))
    return ZLV_INVALID_ID;
  std::FILE* in = reader.storeFile();
  // The store file belongs to the reader, so it is closed through the reader on each return below.
  struct Closer {
    StoreReader& r;
    ~Closer() { r.CloseStoreFile(); }
  } closer{reader};

  uint32_t revision = 0, second = 0;
  uint8_t skip[kIdentificationBlockSize];
  // Reads the two leading words and the 40-byte name before the revision is judged, so a file
  // shorter than 48 bytes reports a card error and not an unknown revision.
  if (!TryReadU32(in, &revision) || !TryReadU32(in, &second) || !TryReadBytes(in, skip, kScreenNameSize))
    return ZLV_SD_CARD_ERROR;
  if (!KnownRevision(revision)) return UnknownRevisionResult(revision);
  // From revision 13 on an extra block sits between the name and the 260 skipped bytes. Without
  // this step the image would be read from the wrong position. Older files have their image at 4 +
  // 4 + 40 + 260 = 308.
  if (revision >= 13 && !TryReadBytes(in, skip, kIdentificationBlockSize)) return ZLV_SD_CARD_ERROR;
  if (!TryReadBytes(in, skip, kScreenSkipAfterName)) return ZLV_SD_CARD_ERROR;
  return ConvertScreenToBmp(in, out) ? ZLV_NO_ERROR : ZLV_SD_CARD_ERROR;
}

// ---------------------------------------------------------------- backup

ResultCode BackupStore(StoreReader& reader, uint32_t storeType, uint32_t storeId, const std::string& target) {
  // Data stores are whole folders and take their own path; there the target means a folder, while
  // for the other types it is a single file.
  if (storeType == kStoreData) return BackupDataStore(reader, storeId, nullptr, target);
  if (storeType > kStoreTasks) return ZLV_NOT_SUPPORTED;
  if (storeId > kMaxBackupId) return ZLV_INVALID_ID;
  if (target.empty()) return ZLV_SD_CARD_ERROR;
  if (!EnterRoot(reader)) return ZLV_SD_CARD_ERROR;
  // In WiFi mode this is the local copy that the store list downloaded.
  const std::string source = ResolveNoCase(reader.RootFolder(), StoreFileName(storeType, storeId));
  // Ten bytes, low byte first: the tag word, the type and the id. Type 1 with id 5 gives 01 00 00
  // 00 05 00 00 00 after the two tag bytes. RestoreStore reads the same fields in the same order.
  std::vector<uint8_t> header;
  header.push_back(static_cast<uint8_t>(TagWord(TAG_BIN_DATA)));
  header.push_back(static_cast<uint8_t>(TagWord(TAG_BIN_DATA) >> 8));
  PutU32(header, storeType);
  PutU32(header, storeId);
  static_assert(kStoreBackupHeaderBytes == kStoreBackupHeaderSize);
  switch (CopyFileNoReplace(source, target, header)) {
    case CopyStatus::Ok: return ZLV_NO_ERROR;
    case CopyStatus::SourceMissing:
    // A missing source, a target that cannot be created and a target that already exists all give
    // the same code, so a caller cannot tell them apart.
    case CopyStatus::TargetFailed:
    case CopyStatus::TargetExists: return ZLV_NOT_SUPPORTED;
    case CopyStatus::HeaderFailed: return ZLV_FILE_ACCESS_ERROR;
    case CopyStatus::BlockFailed: return ZLV_SD_CARD_ERROR;
  }
  return ZLV_SD_CARD_ERROR;
}

ResultCode BackupDataStore(StoreReader& reader, uint32_t storeId, const std::string* sourceFolder,
                           const std::string& targetFolder) {
  if (storeId > kMaxBackupId) return ZLV_INVALID_ID;
  if (targetFolder.empty()) return ZLV_SD_CARD_ERROR;
  const std::string storeName = DataStoreFolderName(storeId);
  // This local path matters in folder mode alone; the other sources build their remote paths from
  // the store name, so sourceFolder has no effect there.
  const std::string source = sourceFolder ? *sourceFolder : ResolveNoCase(reader.RootFolder(), storeName);
  const std::string dest = JoinPath(targetFolder, storeName);
  if (!EnsureFolder(targetFolder) || !EnsureFolder(dest) || !EnsureFolder(JoinPath(dest, "TREND")) ||
      !EnsureFolder(JoinPath(dest, "EVENTS")))
    return ZLV_SD_CARD_ERROR;

  // One file of the store: "NAME" or "SUB/NAME". A file the store does not
  // have is skipped; a failed write fails the copy, and so does a transfer
  // that broke (its code), or the backup would pass for whole without it.
  auto copy = [&](const std::string& sub, const std::string& name) -> ResultCode {
    // Existing folders are accepted, existing files are not: a second folder-mode backup into the
    // same target stops at the first file that is already there.
    const std::string destFolder = sub.empty() ? dest : JoinPath(dest, sub);
    const std::string destPath = JoinPath(destFolder, name);
    const std::string rel = sub.empty() ? name : sub + "/" + name;
    switch (reader.source()) {
      case StoreReader::Source::Wifi: {
        if (PathExistsNoFollow(destPath)) return ZLV_SD_CARD_ERROR;
        TempFile tmp;
        if (!tmp.Create(destPath) || !tmp.Close()) return ZLV_SD_CARD_ERROR;
        ::unlink(tmp.path.c_str());  // the download creates the file itself
        const int32_t rc = reader.FetchUrl(reader.cardRootUrl() + storeName + "/" + rel, tmp.path);
        if (rc == ZLV_URL_HTTP_RETURNED_ERROR) return ZLV_NO_ERROR;  // the card does not serve it
        if (rc != ZLV_NO_ERROR) return static_cast<ResultCode>(rc);
        return tmp.Commit(destPath, false) ? ZLV_NO_ERROR : ZLV_SD_CARD_ERROR;
      }
      case StoreReader::Source::Mirror: {
        MirrorFetcher* link = reader.mirrorLink();
        if (!link) return ZLV_COMPORT_NOT_OPEN;
        std::string remote = "/ZELVO/DATA/" + storeName + "/" + (sub.empty() ? "" : sub + "/");
        // The instrument answers a file it does not have with an empty fetch.
        return static_cast<ResultCode>(link->FetchFile(remote, name, destFolder));
      }
      case StoreReader::Source::Folder: {
        // The name is matched without regard to case on the source side, while the copy takes the
        // upper-case name written here.
        CopyStatus st = CopyFileNoReplace(ResolvePathNoCase(JoinPath(source, rel)), destPath);
        return st == CopyStatus::Ok || st == CopyStatus::SourceMissing ? ZLV_NO_ERROR : ZLV_SD_CARD_ERROR;
      }
    }
    return ZLV_SD_CARD_ERROR;
  };

  // Both index files must be in this list, since the loops below read them from the destination.
  // That way the same code serves local and remote sources.
  static const char* const kFixed[][2] = {
      {"", "SETUP.BIN"},     {"", "MEAS.ADM"},     {"", "LIMITS.BIN"},   {"", "SCREEN.INT"},
      {"EVENTS", "EVT.IDX"}, {"TREND", "TRD.IDX"}, {"TREND", "TRD.OVR"},
  };
  for (const auto& f : kFixed)
    if (ResultCode rc = copy(f[0], f[1])) return rc;
  // Event 12 asks for EVT00012.BIN, EVT00012.CYC and EVT00012.WAV; an event need not have all
  // three, as an absent file counts as success.
  for (uint32_t n : EventFileNumbers(JoinPath(dest, "EVENTS/EVT.IDX")))
    for (const char* ext : {".BIN", ".CYC", ".WAV"})
      if (ResultCode rc = copy("EVENTS", Format("EVT%05u", n) + ext)) return rc;
  for (uint32_t n : TrendFileNumbers(JoinPath(dest, "TREND/TRD.IDX")))
    if (ResultCode rc = copy("TREND", Format("TRD%05u.DAT", n))) return rc;
  return ZLV_NO_ERROR;
}

// ---------------------------------------------------------------- store ids and restore

ResultCode AllocateStoreId(StoreReader& reader, uint32_t* newId, bool* allocated) {
  // Works on the reader's current folder, so the caller must have entered the right one. With 1, 2
  // used and 3, 4 free, the lists become 1, 2, 3 and 4, and *newId is 3.
  if (!newId || !allocated) return ZLV_COMMUNICATION_ERROR;
  *allocated = false;
  const std::string folder = reader.currentFolder();
  StoreIndexes ix;
  if (ResultCode rc = ReadIndexes(folder, &ix)) return rc;
  // A full store is no error here: the code is success and *allocated stays false, so callers must
  // test the flag before using *newId.
  if (ix.unused.empty()) return ZLV_NO_ERROR;
  if (ResultCode rc = WriteIndexesTaking(folder, ix)) return rc;
  *newId = ix.unused.front();
  *allocated = true;
  return ZLV_NO_ERROR;
}

// Does not go through AllocateStoreId, because the id may be marked as used only once the store
// file is in place. Up to the commit, nothing in the folder's indexes or store files has changed.
ResultCode RestoreStore(StoreReader& reader, const char* backupPath, const char* storeFolder, uint32_t* restoredId) {
  if (!backupPath) return ZLV_COMMUNICATION_ERROR;
  if (reader.source() != StoreReader::Source::Folder) return ZLV_NOT_SUPPORTED;
  std::string folder;
  if (!storeFolder) {
    if (!EnterRoot(reader)) return ZLV_SD_CARD_ERROR;
    folder = reader.currentFolder();
  } else {
    folder = ResolvePathNoCase(storeFolder);
    // A given folder must be an absolute path; a relative one would depend on the process's
    // working directory.
    if (folder.empty() || folder.front() != '/' || !IsDirectory(folder)) return ZLV_INVALID_ID;
  }

  if (!IsRegularFileNoFollow(backupPath)) return ZLV_FILE_ACCESS_ERROR;
  std::FILE* in = std::fopen(backupPath, "rb");
  if (!in) return ZLV_FILE_ACCESS_ERROR;
  FileCloser closer{in};
  StoreBackupHeader h;
  if (!TryReadU16(in, &h.tagWord) || !TryReadU32(in, &h.storeType) || !TryReadU32(in, &h.storeId))
    return ZLV_FILE_ACCESS_ERROR;  // the stored id is not used
  if (StoreFileName(h.storeType, 0).empty()) return ZLV_NOT_SUPPORTED;

  StoreIndexes ix;
  if (ResultCode rc = ReadIndexes(folder, &ix)) return rc;
  if (ix.unused.empty()) return ZLV_STORAGE_TYPE_FULL;  // no store may be overwritten
  const uint32_t id = ix.unused.front();
  const std::string name = StoreFileName(h.storeType, id);
  // Compares without regard to case: an existing "task7.bin" blocks TASK7.BIN, which the rename on
  // a case-sensitive file system would not notice.
  if (FindEntryNoCase(folder, name)) return ZLV_ILLEGAL_FILENAME;  // never over an existing store
  const std::string target = JoinPath(folder, name);

  TempFile tmp;
  if (!tmp.Create(target)) return ZLV_SD_CARD_ERROR;
  // The header reads above moved the position to byte 10, so just the original store bytes reach
  // the new file.
  if (!CopyBlocks(in, tmp.f)) return ZLV_SD_CARD_ERROR;
  if (!tmp.Commit(target, false)) return PathExistsNoFollow(target) ? ZLV_ILLEGAL_FILENAME : ZLV_SD_CARD_ERROR;
  // Last step of the restore. When it fails the new store file is removed again, so no file is
  // left that the used index does not name.
  if (ResultCode rc = WriteIndexesTaking(folder, ix)) {
    ::unlink(target.c_str());
    return rc;
  }
  if (restoredId) *restoredId = id;
  return ZLV_NO_ERROR;
}

}  // namespace zelvo
