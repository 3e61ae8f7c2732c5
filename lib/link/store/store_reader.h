// Reader of the instrument's store: the folder tree "ZELVO" with "SCREENS",
// "LIMITS", "TASKS" and "DATA". It reaches that tree as a local folder (a copy
// of the card), as a WiFi SD card over HTTP (each file downloaded into a local
// copy folder first) or as the mirror folder that the serial link fills file
// by file. It keeps its own absolute current folder; the process's current
// directory is never changed.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "lib/link/store/data_source.h"
#include "lib/link/store/http_fetch.h"
#include "lib/link/wire/link_port.h"

namespace zelvo {

// Store kinds and their folder words on the card.
enum StoreKind : uint32_t { kStoreScreens = 0, kStoreLimits = 1, kStoreTasks = 2, kStoreData = 3 };
const char* StoreKindWord(uint32_t kind);  // "SCREENS", "LIMITS", "TASKS", "DATA"; nullptr above 3

class StoreReader : public DataSource {
 public:
  enum class Source { Folder, Wifi, Mirror };

  StoreReader() = default;
  ~StoreReader() override;

  // --- the data source ---
  ResultCode Progress(uint32_t* received, uint32_t* toDo) override;
  // A stored screen as a bitmap: not part of this reader yet (not available).
  ResultCode Screen(std::FILE* out, uint32_t screenId) override;
  void CloseFile() override { CloseStoreFile(); }

  // --- source selection ---
  // Folder mode on path (absolute): leaves WiFi mode. False for null.
  bool SelectLocalFolder(const char* path);
  // WiFi mode: the card's store-folder URL, files copied to baseFolder/SD/.
  // A null URL leaves WiFi mode and gives false.
  bool SelectWifiCard(const char* cardRootUrl, const std::string& baseFolder);
  // Mirror mode: remoteRoot "/ZELVO/<KIND>/", mirrorRoot the local folder.
  // A null argument leaves mirror mode and gives false.
  bool SelectSerialMirror(const char* remoteRoot, const char* mirrorRoot, MirrorFetcher* link);
  bool LeaveSerialMirror();

  // Opens a local store folder (absolute; found case-insensitively, the
  // last level created when missing) and makes it current. False when it
  // cannot be entered.
  bool OpenLocalFolder(const std::string& path);

  Source source() const;
  bool wifi() const { return wifi_; }
  bool mirror() const { return mirror_; }

  // --- navigation and files ---
  std::string RootFolder() const;
  // Enters a folder below the current one, or returns to the root when name
  // is RootFolder() itself. Names are single path components.
  bool EnterFolder(const std::string& name);
  // Makes the file available locally (download or fetch) and opens it. At
  // most one store file is open; a previous one is closed.
  bool OpenStoreFile(const std::string& name, const char* mode);
  bool CloseStoreFile();
  std::FILE* storeFile() const { return file_; }
  bool StoreFileExists(const std::string& name);
  // Why the last file made available (OpenStoreFile, StoreFileExists) did
  // not come: 0 when it came or is simply not there (the instrument has no
  // such file, the card does not serve it), else the code of the transfer
  // that broke (a cut or stalled line, a failed download, a cancel).
  int32_t lastTransferFailure() const { return transferFailure_; }
  // The first such failure since ResetTransferFailures: a query that met one
  // has a file missing that it may have taken for absent.
  int32_t firstTransferFailure() const { return firstTransferFailure_; }
  void ResetTransferFailures() { transferFailure_ = firstTransferFailure_ = 0; }
  bool IsStoreFolder(uint32_t kind) const;
  int32_t FetchUrl(const std::string& url, const std::string& localFile);
  // WiFi mode: a file downloaded since ForgetCardCopies is read from its
  // local copy again (one selection of a store reads each file once); the
  // exports forget them when a store list or a selection begins.
  void ForgetCardCopies() { cardCopies_.clear(); }
  // WiFi mode: GETs the card root URL + relative into localFile and dates
  // the copy by the reply's Last-Modified (none: the epoch, so no date).
  int32_t FetchCardCopy(const std::string& relative, const std::string& localFile);

  // --- progress ---
  int32_t QueryBytesReceivedToDo(uint32_t* received, uint32_t* toDo) const;
  void ResetProgress();
  void AddReceived(uint32_t n) { received_.fetch_add(n); }
  void SetExpected(uint32_t n) { expected_.store(n); }
  // Over the cable: the file name of the current folder is to be fetched and
  // brings about bytes (the time left of the transfer follows from it). A
  // card or a folder has no line: nothing is planned there.
  void PlanFetch(const std::string& name, uint64_t bytes) {
    if (mirror_ && link_) link_->Plan(mirrorFolder_, name, bytes);
  }
  // Bytes downloaded from the WiFi card since the reader was made (never reset).
  uint32_t transferBytes() const { return transferBytes_.load(); }

  // Leaves WiFi mode, closes the open store file and forgets the current folder.
  int32_t Close();

  // --- settings ---
  void SetTempFolder(const std::string& folder) { tempFolder_ = folder; }
  const std::string& tempFolder() const { return tempFolder_; }
  void SetCancelFlag(const std::atomic<bool>* cancel) { cancel_ = cancel; }
  void SetHttpLimits(const HttpLimits& limits) { limits_ = limits; }

  // --- state, for the queries and tests ---
  const std::string& currentFolder() const { return cwd_; }
  const std::string& localFolder() const { return localFolder_; }
  const std::string& cardUrl() const { return cardUrl_; }
  const std::string& cardRootUrl() const { return cardRootUrl_; }
  const std::string& cardCopyFolder() const { return cardCopyFolder_; }
  const std::string& mirrorRemoteFolder() const { return mirrorRemote_; }
  const std::string& mirrorFolder() const { return mirrorFolder_; }
  MirrorFetcher* mirrorLink() const { return link_; }

 private:
  // The local path of name in the current folder, fetched first in WiFi and
  // mirror mode. Empty on failure.
  std::string MakeLocal(const std::string& name);

  bool wifi_ = false;
  bool mirror_ = false;
  std::string cwd_;
  std::string localFolder_;
  std::string cardUrl_, cardRootUrl_, cardCopyFolder_;
  std::string mirrorRemote_, mirrorRemoteRoot_, mirrorRoot_, mirrorFolder_;
  MirrorFetcher* link_ = nullptr;
  std::string tempFolder_;
  const std::atomic<bool>* cancel_ = nullptr;
  int32_t transferFailure_ = 0;
  int32_t firstTransferFailure_ = 0;
  HttpLimits limits_;
  std::set<std::string> cardCopies_;  // local copies downloaded since ForgetCardCopies
  std::atomic<uint32_t> received_{0};
  std::atomic<uint32_t> expected_{0};
  std::atomic<uint32_t> transferBytes_{0};
};

}  // namespace zelvo
