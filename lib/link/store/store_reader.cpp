#include "lib/link/store/store_reader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "kestrum/result_code.h"
#include "lib/link/store/path_helper.h"
#include "lib/link/store/store_backup.h"

namespace zelvo {
namespace {

bool MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return IsDirectory(path);
}

bool SamePath(const std::string& a, const std::string& b) { return NoTrailingSlash(a) == NoTrailingSlash(b); }

}  // namespace

const char* StoreKindWord(uint32_t kind) {
  switch (kind) {
    case kStoreScreens: return "SCREENS";
    case kStoreLimits: return "LIMITS";
    case kStoreTasks: return "TASKS";
    case kStoreData: return "DATA";
    default: return nullptr;
  }
}

StoreReader::~StoreReader() {
  if (file_) std::fclose(file_);
}

bool StoreReader::SelectLocalFolder(const char* path) {
  wifi_ = false;
  if (!path) return false;
  localFolder_ = path;
  return true;
}

bool StoreReader::SelectWifiCard(const char* url, const std::string& baseFolder) {
  if (!url) {
    wifi_ = false;
    return false;
  }
  wifi_ = true;
  cardUrl_ = cardRootUrl_ = url;
  cardCopyFolder_ = WithSlash(JoinPath(baseFolder, "SD"));
  MakeFolder(NoTrailingSlash(cardCopyFolder_));
  cwd_ = cardCopyFolder_;
  return true;
}

bool StoreReader::SelectSerialMirror(const char* remoteRoot, const char* mirrorRoot, MirrorFetcher* link) {
  if (!remoteRoot || !mirrorRoot || !link) {
    mirror_ = false;
    return false;
  }
  mirror_ = true;
  mirrorRemote_ = mirrorRemoteRoot_ = remoteRoot;
  mirrorFolder_ = mirrorRoot_ = WithSlash(mirrorRoot);
  link_ = link;
  cwd_ = mirrorRoot_;
  return true;
}

bool StoreReader::LeaveSerialMirror() {
  mirror_ = false;
  return true;
}

bool StoreReader::OpenLocalFolder(const std::string& path) {
  if (path.empty() || path.front() != '/') return false;
  std::string resolved = NoTrailingSlash(ResolvePathNoCase(path));
  if (!IsDirectory(resolved) && !MakeFolder(resolved)) return false;
  cwd_ = WithSlash(resolved);
  return true;
}

StoreReader::Source StoreReader::source() const {
  if (wifi_) return Source::Wifi;
  if (mirror_) return Source::Mirror;
  return Source::Folder;
}

std::string StoreReader::RootFolder() const {
  if (wifi_) return cardCopyFolder_;
  if (mirror_) return mirrorRoot_;
  return localFolder_;
}

bool StoreReader::EnterFolder(const std::string& name) {
  bool toRoot = !name.empty() && SamePath(name, RootFolder());
  if (!toRoot && !IsSafeName(name)) return false;
  if (wifi_) {
    std::string local;
    if (toRoot) {
      cardUrl_ = cardRootUrl_;
      local = cardCopyFolder_;
    } else {
      cardUrl_ += name + "/";
      local = JoinPath(cwd_, name);
    }
    if (!MakeFolder(NoTrailingSlash(local))) return false;
    cwd_ = WithSlash(local);
    return true;
  }
  if (mirror_) {
    if (toRoot) {
      mirrorRemote_ = mirrorRemoteRoot_;
      mirrorFolder_ = mirrorRoot_;
    } else {
      mirrorRemote_ += name + "/";
      mirrorFolder_ = WithSlash(JoinPath(mirrorFolder_, name));
    }
    if (!MakeFolder(NoTrailingSlash(mirrorFolder_))) return false;
    cwd_ = mirrorFolder_;
    return true;
  }
  std::string target = toRoot ? ResolvePathNoCase(localFolder_) : ResolveNoCase(cwd_, name);
  if (target.empty() || target.front() != '/' || !IsDirectory(target)) return false;
  cwd_ = WithSlash(target);
  return true;
}

std::string StoreReader::MakeLocal(const std::string& name) {
  transferFailure_ = ZLV_NO_ERROR;
  if (!IsSafeName(name) || cwd_.empty()) return {};
  if (wifi_) {
    std::string local = JoinPath(cwd_, name);
    const int32_t rc = FetchUrl(cardUrl_ + name, local);
    if (rc == ZLV_NO_ERROR) return local;
    // An HTTP status (or an empty reply) means the card has no such file.
    if (rc != ZLV_URL_HTTP_RETURNED_ERROR) transferFailure_ = rc;
    if (!firstTransferFailure_) firstTransferFailure_ = transferFailure_;
    return {};
  }
  if (mirror_) {
    // The instrument answers a file it does not have with an empty fetch;
    // every failure of the fetch is a transfer that broke.
    const int32_t rc = link_ ? link_->FetchFile(mirrorRemote_, name, mirrorFolder_) : int32_t{ZLV_COMPORT_NOT_OPEN};
    if (rc == ZLV_NO_ERROR) return JoinPath(mirrorFolder_, name);
    transferFailure_ = rc;
    if (!firstTransferFailure_) firstTransferFailure_ = rc;
    return {};
  }
  return ResolveNoCase(cwd_, name);
}

bool StoreReader::OpenStoreFile(const std::string& name, const char* mode) {
  CloseStoreFile();
  if (!mode) return false;
  std::string local = MakeLocal(name);
  if (local.empty() || !IsRegularFileNoFollow(local)) return false;
  file_ = std::fopen(local.c_str(), mode);
  return file_ != nullptr;
}

bool StoreReader::CloseStoreFile() {
  if (!file_) return false;
  std::fclose(file_);
  file_ = nullptr;
  return true;
}

bool StoreReader::StoreFileExists(const std::string& name) {
  std::string local = MakeLocal(name);
  if (local.empty() || !IsRegularFileNoFollow(local)) return false;
  std::FILE* f = std::fopen(local.c_str(), "r");
  if (!f) return false;
  std::fclose(f);
  return true;
}

bool StoreReader::IsStoreFolder(uint32_t kind) const {
  const char* word = StoreKindWord(kind);
  if (!word) return false;
  std::string needle = std::string("/") + word;
  const std::string& where = wifi_ ? cardRootUrl_ : mirror_ ? mirrorRemoteRoot_ : localFolder_;
  return UpperAscii(where).find(needle) != std::string::npos;
}

int32_t StoreReader::FetchUrl(const std::string& url, const std::string& localFile) {
  return HttpGet(url, localFile, limits_, cancel_, &transferBytes_);
}

int32_t StoreReader::FetchCardCopy(const std::string& relative, const std::string& localFile) {
  if (!wifi_) return ZLV_SD_CARD_ERROR;
  int64_t modified = 0;
  int32_t rc = HttpGet(cardRootUrl_ + relative, localFile, limits_, cancel_, &transferBytes_, &modified);
  if (rc != ZLV_NO_ERROR) return rc;
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(modified);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  if (::utimensat(AT_FDCWD, localFile.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return ZLV_FILE_ACCESS_ERROR;
  return ZLV_NO_ERROR;
}

ResultCode StoreReader::Progress(uint32_t* received, uint32_t* toDo) {
  return static_cast<ResultCode>(QueryBytesReceivedToDo(received, toDo));
}

ResultCode StoreReader::Screen(std::FILE* out, uint32_t screenId) { return QueryStoredScreen(*this, out, screenId); }

int32_t StoreReader::QueryBytesReceivedToDo(uint32_t* received, uint32_t* toDo) const {
  if (!received || !toDo) return ZLV_SD_CARD_ERROR;
  uint32_t r = received_.load();
  uint32_t e = expected_.load();
  *received = r;
  *toDo = e > r ? e - r : 0;
  return ZLV_NO_ERROR;
}

void StoreReader::ResetProgress() {
  received_.store(0);
  expected_.store(0);
}

int32_t StoreReader::Close() {
  wifi_ = false;
  CloseStoreFile();
  cwd_.clear();
  return ZLV_NO_ERROR;
}

}  // namespace zelvo
