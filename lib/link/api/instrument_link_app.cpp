#include "lib/link/api/instrument_link_app.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "lib/link/results/screen_image.h"
#include "lib/link/results/store_list_writer.h"
#include "lib/link/results/tagged_file.h"
#include "lib/link/store/event_files.h"
#include "lib/link/store/meas_admin.h"
#include "lib/link/store/reader_store_access.h"
#include "lib/link/store/setup_store.h"
#include "lib/link/store/store_backup.h"
#include "lib/link/wire/serial_link.h"

namespace zelvo {
namespace {

// The instrument-side folder and the mirror subfolder of a store kind.
std::string RemoteStoreRoot(uint32_t kind) { return std::string("/ZELVO/") + StoreKindWord(kind) + "/"; }

// The store reader's counters as the writers' progress.
class ReaderProgress final : public ProgressSink {
 public:
  explicit ReaderProgress(StoreReader& reader) : reader_(reader) {}
  void Reset() override { reader_.ResetProgress(); }
  void SetExpected(uint32_t bytes) override { reader_.SetExpected(bytes); }
  void Add(uint32_t bytes) override { reader_.AddReceived(bytes); }

 private:
  StoreReader& reader_;
};

int32_t StoreListCallId(uint32_t storeType) {
  switch (storeType) {
    case kStoreScreens: return kCallStoreListScreens;
    case kStoreLimits: return kCallStoreListLimits;
    case kStoreTasks: return kCallStoreListTasks;
    default: return kCallStoreListData;
  }
}

// Creates a result file that must not exist yet, never through a link.
std::FILE* CreateTarget(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) ::close(fd);
  return f;
}

// Closes a result file; it is deleted after a failure, and kept after
// success or a warning (it then holds what is whole).
int32_t CloseTarget(std::FILE* f, const std::string& path, int32_t rc) {
  bool closed = std::fclose(f) == 0;
  const bool keep = rc == ZLV_NO_ERROR || IsResultWarning(rc);
  if (keep && !closed) rc = ZLV_FILE_ACCESS_ERROR;
  if (rc != ZLV_NO_ERROR && !IsResultWarning(rc)) ::unlink(path.c_str());
  return rc;
}

}  // namespace

class InstrumentLinkApp::CallGuard {
 public:
  explicit CallGuard(InstrumentLinkApp& app) : app_(app) {
    app_.callMutex_.lock();
    if (app_.cancelPending_.load()) app_.CancelCleanup();  // a cancel that came while nothing ran
    app_.shortfall_ = StoreShortfall{};                    // each call says its own
    app_.reader_.ResetTransferFailures();
    app_.transferStart_.store(app_.TransferBytes());
    app_.transferExpected_.store(0);
    app_.mirror_.ClearPlan();
  }
  ~CallGuard() {
    app_.mirror_.ClearPlan();  // what did not come by the end will not come
    if (app_.cancelPending_.load()) app_.CancelCleanup();
    app_.callMutex_.unlock();
  }

 private:
  InstrumentLinkApp& app_;
};

InstrumentLinkApp::InstrumentLinkApp(std::unique_ptr<LinkPort> link)
    : link_(link ? std::move(link) : std::make_unique<NoSerialLink>()), mirror_(*link_) {
  reader_.SetCancelFlag(&cancel_);
  progress_ = std::make_unique<ReaderProgress>(reader_);
  state_.Commit(kCallStartUp);
}

InstrumentLinkApp::~InstrumentLinkApp() {
  if (link_->IsOpen()) link_->Close();
}

std::string InstrumentLinkApp::BaseSubfolder(const char* sub) const { return WithSlash(JoinPath(baseFolder_, sub)); }

std::string InstrumentLinkApp::DevicePath(uint32_t port) const {
  auto it = portDevices_.find(port);
  return it == portDevices_.end() ? std::string() : it->second;
}

// ---------------------------------------------------------------- start-up

int32_t InstrumentLinkApp::InitDll(const char* baseFolder) {
  CallGuard guard(*this);
  if (state_.Commit(kCallInitDll) != ZLV_NO_ERROR) return ZLV_INVALID_SEQUENCE;
  // Every file of the base folders is deleted: only an absolute folder of a
  // sane length is taken.
  if (!baseFolder || baseFolder[0] != '/' || Utf8Length(baseFolder) > kMaxBaseFolderChars) return ZLV_NO_WRITE_ACCESS;
  std::string base(baseFolder);
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (base == "/") return ZLV_NO_WRITE_ACCESS;
  baseFolder_ = base;
  trend_ = TrendSession{};

  if (state_.Check(kCallMakeBaseFolders) != ZLV_NO_ERROR) return ZLV_INVALID_SEQUENCE;
  std::string temp = BaseSubfolder("TEMP");
  mirrorRoot_ = BaseSubfolder("USB-SD");
  std::string zelvo = WithSlash(JoinPath(mirrorRoot_, "ZELVO"));
  const std::string folders[] = {
      baseFolder_,
      BaseSubfolder("SD"),
      BaseSubfolder("USB"),
      temp,
      mirrorRoot_,
      zelvo,
      WithSlash(JoinPath(zelvo, "DATA")),
      WithSlash(JoinPath(zelvo, "LIMITS")),
      WithSlash(JoinPath(zelvo, "SCREENS")),
      WithSlash(JoinPath(zelvo, "TASKS")),
  };
  for (const std::string& f : folders) {
    if (paths_.PrepareFolder(f.c_str()) != ZLV_NO_ERROR) return ZLV_NO_WRITE_ACCESS;
    if (&f == &folders[3]) {
      tempFolder_ = Utf8Length(temp) < kTempFolderLimit ? temp : std::string();
      if (tempFolder_.empty())
        ClearTemporaryFolder();
      else
        SetTemporaryFolder(baseFolder_.empty() ? nullptr : (baseFolder_ + "/TEMP").c_str());
      link_->SetTempFolder(tempFolder_);
      reader_.SetTempFolder(tempFolder_);
    }
  }
  if (!mirror_.Reset(zelvo)) return ZLV_NO_WRITE_ACCESS;
  if (state_.Commit(kCallMakeBaseFolders) != ZLV_NO_ERROR) return ZLV_INVALID_SEQUENCE;
  return ZLV_NO_ERROR;
}

void InstrumentLinkApp::CancelCleanup() {
  if (serialMode() && link_->IsOpen()) {  // the work of Disconnect
    link_->Lock(false);
    link_->Close();
  }
  reader_.Close();
  link_->CloseFile();
  if (link_->IsOpen()) link_->Close();
  trend_ = TrendSession{};  // no store's state outlives the session
  cancel_.store(false);
  cancelPending_.store(false);
}

int32_t InstrumentLinkApp::CancelDll() {
  if (state_.Commit(kCallCancelDll) != ZLV_NO_ERROR) return ZLV_INVALID_SEQUENCE;
  cancelPending_.store(true);
  cancel_.store(true);  // stops a running card download
  if (callMutex_.try_lock()) {
    CancelCleanup();
    callMutex_.unlock();
  } else {
    // An export runs on another thread: stop its transfer; it closes its own
    // files and the port when it returns.
    link_->RequestAbort();
  }
  return ZLV_NO_ERROR;
}

int32_t InstrumentLinkApp::SetPortDevice(uint32_t port, const char* devicePath) {
  CallGuard guard(*this);
  if (!devicePath) return ZLV_COMMUNICATION_ERROR;
  if (port > 99) return ZLV_ILLEGAL_COMPORT;
  if (!*devicePath) {
    portDevices_.erase(port);
    zelvo::SetPortDevice(port, nullptr);
    return ZLV_NO_ERROR;
  }
  if (devicePath[0] != '/') return ZLV_ILLEGAL_COMPORT;
  for (const char* p = devicePath; *p; ++p)
    if (static_cast<unsigned char>(*p) < 0x20) return ZLV_ILLEGAL_COMPORT;
  portDevices_[port] = devicePath;
  zelvo::SetPortDevice(port, devicePath);
  return ZLV_NO_ERROR;
}

// ---------------------------------------------------------------- folders

int32_t InstrumentLinkApp::OpenFolder(const char* pathOrUrl) {
  CallGuard guard(*this);
  if (state_.Check(kCallOpenFolder) != ZLV_NO_ERROR) return ZLV_INVALID_SEQUENCE;
  if (!pathOrUrl) return ZLV_SD_CARD_ERROR;
  if (baseFolder_.empty()) return ZLV_NO_WRITE_ACCESS;
  std::string text(pathOrUrl);
  if (text.empty() || Utf8Length(text) > kMaxOpenFolderChars) return ZLV_SD_CARD_ERROR;
  if (paths_.FindNoCase(text, "ftp://")) return ZLV_URL_INVALID;
  reader_.LeaveSerialMirror();

  static const char* const kWords[] = {"SCREENS", "LIMITS", "TASKS", "DATA"};
  if (paths_.FindNoCase(text, "http://")) {
    std::optional<size_t> zelvo = paths_.FindNoCase(text, "ZELVO");
    if (!zelvo) return ZLV_URL_INVALID;
    const char* word = nullptr;
    for (const char* w : kWords)
      if (paths_.FindNoCase(text, w)) {
        word = w;
        break;
      }
    if (!word) return ZLV_URL_INVALID;
    std::string url = text.substr(0, *zelvo + 5) + "/" + word + "/";
    if (!PrepareCardUrl(url)) return ZLV_URL_INVALID;
    int32_t rc = reader_.FetchUrl(url, JoinPath(BaseSubfolder("TEMP"), "connection.dat"));
    if (rc == ZLV_NO_ERROR) {
      linkMode_.store(0);
      reader_.SelectWifiCard(url.c_str(), baseFolder_);
    }
    if (state_.Commit(kCallOpenFolder) != ZLV_NO_ERROR) return ZLV_INVALID_SEQUENCE;
    return rc;
  }

  std::string upper = UpperAscii(text);
  bool named = false;
  for (const char* w : kWords)
    if (upper.find(w) != std::string::npos) named = true;
  if (!named) return ZLV_SD_CARD_NO_ZELVO_DIR;
  if (!reader_.OpenLocalFolder(text)) return ZLV_SD_CARD_ERROR;
  linkMode_.store(0);
  reader_.SelectLocalFolder(reader_.currentFolder().c_str());
  if (state_.Commit(kCallOpenFolder) != ZLV_NO_ERROR) return ZLV_INVALID_SEQUENCE;
  return ZLV_NO_ERROR;
}

// ---------------------------------------------------------------- serial helpers

int32_t InstrumentLinkApp::SerialPreamble() {
  if (!link_->IsOpen()) return ZLV_COMPORT_NOT_OPEN;
  int32_t mode = 0;
  if (link_->QueryMode(&mode) != ZLV_NO_ERROR) return ZLV_COMMUNICATION_ERROR;
  if (mode != 0 && link_->HoldCheck() == ZLV_INSTRUMENT_NOT_IN_HOLD) return ZLV_INSTRUMENT_NOT_IN_HOLD;
  return ZLV_NO_ERROR;
}

int32_t InstrumentLinkApp::Locked(const std::function<int32_t()>& work) {
  link_->Lock(true);
  int32_t rc = work();
  link_->Lock(false);
  return rc;
}

// ---------------------------------------------------------------- the query pattern

int32_t InstrumentLinkApp::RunQuery(const QuerySpec& spec, const char* folder, const char* fileName, const Work& work) {
  if (state_.Check(spec.callId) != ZLV_NO_ERROR) return ZLV_INVALID_SEQUENCE;
  if (spec.idBeforeTarget && spec.storeId > kMaxStoreId) return ZLV_INVALID_ID;
  std::string target;
  if (int32_t rc = paths_.CheckTargetFile(folder, fileName, &target)) return rc;
  if (spec.storeId > kMaxStoreId) return ZLV_INVALID_ID;
  if (spec.precheck)
    if (int32_t rc = spec.precheck()) return rc;
  if (spec.serialChecksBeforeCreate && serialMode())
    if (int32_t rc = SerialPreamble()) return rc;

  std::FILE* file = CreateTarget(target);
  if (!file) return ZLV_NO_WRITE_ACCESS;
  int32_t rc;
  if (serialMode()) {
    if (spec.serialFullPreamble && !spec.serialChecksBeforeCreate)
      rc = SerialPreamble();
    else
      rc = link_->IsOpen() ? ZLV_NO_ERROR : ZLV_COMPORT_NOT_OPEN;
    if (rc == ZLV_NO_ERROR) rc = Locked([&] { return work(file); });
  } else {
    rc = reader_.IsStoreFolder(spec.storeKind) ? work(file) : int32_t{ZLV_SD_CARD_ERROR};
  }
  rc = CloseTarget(file, target, Whole(rc));
  if (spec.commit && state_.Commit(spec.callId) != ZLV_NO_ERROR) return ZLV_INVALID_SEQUENCE;
  return rc;
}

int32_t InstrumentLinkApp::RunDirect(int32_t callId, bool commit, uint32_t storeId,
                                     const std::function<int32_t()>& work) {
  if (state_.Check(callId) != ZLV_NO_ERROR) return ZLV_INVALID_SEQUENCE;
  if (storeId > kMaxStoreId) return ZLV_INVALID_ID;
  int32_t rc;
  if (serialMode()) {
    rc = SerialPreamble();
    if (rc == ZLV_NO_ERROR) rc = Locked(work);
  } else {
    rc = reader_.IsStoreFolder(kStoreData) ? work() : int32_t{ZLV_SD_CARD_ERROR};
  }
  if (commit && state_.Commit(callId) != ZLV_NO_ERROR) return ZLV_INVALID_SEQUENCE;
  return Whole(rc);
}

// ---------------------------------------------------------------- store lists and queries

int32_t InstrumentLinkApp::QueryStoreList(uint32_t storeType, uint32_t first, uint32_t count, uint32_t* found,
                                          const char* folder, const char* fileName) {
  CallGuard guard(*this);
  if (storeType > kStoreData) return ZLV_COMMUNICATION_ERROR;  // before any work, no state change
  int32_t callId = StoreListCallId(storeType);
  if (state_.Check(callId) != ZLV_NO_ERROR) return ZLV_INVALID_SEQUENCE;
  if (!found) return ZLV_COMMUNICATION_ERROR;
  std::string target;
  if (int32_t rc = paths_.CheckTargetFile(folder, fileName, &target)) return rc;
  std::FILE* file = CreateTarget(target);
  if (!file) return ZLV_NO_WRITE_ACCESS;
  *found = 0;
  reader_.ForgetCardCopies();  // a list reads the card as it is now
  int32_t rc;
  if (serialMode()) {
    rc = SerialPreamble();
    if (rc == ZLV_NO_ERROR) rc = SelectMirror(storeType);
    if (rc == ZLV_NO_ERROR) rc = Locked([&] { return link_->StoreList(file, storeType, first, count, found); });
    // The stores as the instrument lists them now: a store listed otherwise
    // than before is fetched again.
    if (rc == ZLV_NO_ERROR && storeType == kStoreData) mirror_.NoteDataStores(mirrorFolder_, link_->ListedEntries());
  } else {
    if (!reader_.IsStoreFolder(storeType))
      rc = ZLV_SD_CARD_ERROR;
    else if (reader_.wifi())
      rc = WifiStoreList(file, storeType, first, count, found);
    else
      rc = WriteStoreList(file, reader_.RootFolder(), storeType, first, count, found);
  }
  rc = CloseTarget(file, target, rc);
  if (rc != ZLV_NO_ERROR && !IsResultWarning(rc)) return rc;
  const int32_t committed = state_.Commit(callId);
  return committed != ZLV_NO_ERROR ? committed : rc;
}

namespace {

// A file the card does not serve (an HTTP status) is missing; any other
// failure of the fetch ends the list.
bool NotServed(int32_t rc) { return rc == ZLV_URL_HTTP_RETURNED_ERROR; }

}  // namespace

int32_t InstrumentLinkApp::WifiStoreList(std::FILE* file, uint32_t storeType, uint32_t first, uint32_t count,
                                         uint32_t* found) {
  // The files come into the card's local copy, where the backups read them.
  // A failed fetch removes its local file, so nothing stale is listed.
  const std::string list = reader_.cardCopyFolder();
  if (::mkdir(list.c_str(), 0700) != 0 && errno != EEXIST) return ZLV_FILE_ACCESS_ERROR;
  // Fetches relative into the local copy: 0 when it came, 1 when the card
  // does not serve it, else the failure.
  auto fetch = [&](const std::string& relative) -> int32_t {
    int32_t rc = reader_.FetchCardCopy(relative, JoinPath(list, relative));
    if (rc == ZLV_NO_ERROR) return 0;
    return NotServed(rc) ? 1 : rc;
  };
  int32_t rc = fetch("USED.IDX");
  if (rc > 1) return rc;
  std::vector<uint32_t> used;
  if (rc == 0 && ReadStoreIndexFile(JoinPath(list, "USED.IDX"), &used) == ZLV_NO_ERROR) {
    // The positions the writer walks (see WriteStoreList).
    const uint64_t defaultLimit = storeType == kStoreData ? 10000u : 65535u;
    const uint64_t limit = count == 0 ? defaultLimit : std::min<uint64_t>(uint64_t{first} + count, 65535u);
    char name[32];
    for (uint64_t i = first; i < limit && i < used.size(); ++i) {
      const uint32_t id = used[i];
      if (id > 0xFFFE) continue;
      if (storeType == kStoreData) {
        const std::string folder = DataStoreFolderName(id);
        const std::string local = JoinPath(list, folder);
        if (::mkdir(local.c_str(), 0700) != 0 && errno != EEXIST) return ZLV_FILE_ACCESS_ERROR;
        int32_t setup = fetch(folder + "/SETUP.BIN");
        if (setup > 1) return setup;
        SetupHead head;
        bool monitor =
            setup == 0 && ReadSetupHead(JoinPath(local, "SETUP.BIN"), &head) == ZLV_NO_ERROR && head.kind == 1;
        int32_t adm = 1;
        if (monitor || setup != 0) adm = fetch(folder + "/MEAS.ADM");  // without a setup: is the store there?
        if (adm > 1) return adm;
        if (setup != 0 && adm != 0) {
          // The card serves nothing of it: skipped, and an earlier copy goes.
          std::error_code ec;
          std::filesystem::remove_all(local, ec);
          if (ec) return ZLV_FILE_ACCESS_ERROR;
        }
      } else if (storeType == kStoreScreens) {
        std::snprintf(name, sizeof name, "SCRN%04u.INT", id);
        int32_t r = fetch(name);
        if (r == 1) {
          std::snprintf(name, sizeof name, "SCREEN%u.INT", id);
          r = fetch(name);
        }
        if (r > 1) return r;
      } else {
        std::snprintf(name, sizeof name, storeType == kStoreLimits ? "LIMITS%u.BIN" : "TASK%u.BIN", id);
        if (int32_t r = fetch(name); r > 1) return r;
      }
    }
  }
  // The local copy holds only what the card served: no lost store is looked for in it.
  return WriteStoreList(file, list, storeType, first, count, found, false);
}

int32_t InstrumentLinkApp::QueryMeasurementOverview(uint32_t storeId, const char* folder, const char* fileName) {
  CallGuard guard(*this);
  QuerySpec s;
  s.callId = kCallQueryOverview;
  s.commit = true;
  s.storeId = storeId;
  return RunQuery(s, folder, fileName, [&](std::FILE* f) {
    std::string root;
    if (int32_t rc = DataStoreRoot(&root)) return rc;
    if (int32_t rc = FetchStoreFiles(storeId, {"SETUP.BIN", "MEAS.ADM"}, {"TRD.IDX", "TRD.OVR"})) return rc;
    if (int32_t rc = FetchContestedTrendFiles(root, storeId)) return rc;
    return static_cast<int32_t>(WriteOverviewFile(f, root, storeId, &trend_, progress_.get(), &shortfall_));
  });
}

uint32_t InstrumentLinkApp::PlannedTrendBytes(const std::string& root, uint32_t storeId,
                                              const TrendFetchPlan& plan) const {
  if (!trend_.HoldsTableOf(storeId)) return 0;
  const uint64_t record = 8ull * CountActiveChannels(trend_.table);
  std::vector<TrendIndexEntry> index;
  bool ended = false;
  const std::string idx = JoinPath(JoinPath(JoinPath(root, DataStoreFolderName(storeId)), "TREND"), "TRD.IDX");
  if (ReadTrendIndexFile(idx, &index, &ended) != ZLV_NO_ERROR) return 0;
  // Each file once, however many slices it gives, and the files of entries
  // that share a time, fetched besides.
  std::set<uint16_t> files(plan.timeline.contestedFiles.begin(), plan.timeline.contestedFiles.end());
  for (const TrendSlice& slice : plan.window.slices) files.insert(slice.fileNumber);
  uint64_t bytes = 0;
  for (uint16_t number : files)
    for (const TrendIndexEntry& e : index)
      if (e.fileNumber == number) {
        bytes += 4 + record * e.rows;  // the file's revision, then its records
        break;
      }
  return static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX / 2));
}

int32_t InstrumentLinkApp::QueryMeasurementTrend(uint32_t storeId, uint64_t start, uint32_t count, const char* folder,
                                                 const char* fileName) {
  CallGuard guard(*this);
  QuerySpec s;
  s.callId = kCallQueryTrend;
  s.commit = true;
  s.storeId = storeId;
  s.precheck = [&] { return start == 0 || count == 0 ? ZLV_INVALID_START_LENGTH : ZLV_NO_ERROR; };
  return RunQuery(s, folder, fileName, [&](std::FILE* f) {
    std::string root;
    if (int32_t rc = DataStoreRoot(&root)) return rc;
    if (reader_.wifi() || reader_.mirror()) {
      // Only the trend files of the chosen window are fetched, and the
      // parameter table when no query of this store has read it yet.
      std::vector<std::string> top = {"SETUP.BIN"};
      if (!trend_.HoldsTableOf(storeId)) top.push_back("MEAS.ADM");
      if (int32_t rc = FetchStoreFiles(storeId, top, {"TRD.IDX"})) return rc;
      // A store whose setup or index cannot be read fetches nothing more: the
      // writer then reports why.
      TrendFetchPlan plan;
      if (PlanTrendFetch(root, storeId, start, count, &plan) == ZLV_NO_ERROR && !plan.files.empty()) {
        transferExpected_.store(TransferBytes() - transferStart_.load() + PlannedTrendBytes(root, storeId, plan));
        // Each file once, and the files of entries that share a time as
        // well: their whole records decide which the trend keeps.
        std::vector<std::string> files;
        for (const std::vector<std::string>* names : {&plan.files, &plan.contestedFiles})
          for (const std::string& name : *names)
            if (std::find(files.begin(), files.end(), name) == files.end()) files.push_back(name);
        if (int32_t rc = FetchStoreFiles(storeId, {}, files)) return rc;
      }
    }
    return static_cast<int32_t>(WriteTrendFile(f, root, storeId, start, count, &trend_, progress_.get(), &shortfall_));
  });
}

int32_t InstrumentLinkApp::QueryMeasurementEvent(uint32_t storeId, uint64_t start, uint32_t count, uint8_t flag,
                                                 const char* folder, const char* fileName) {
  CallGuard guard(*this);
  QuerySpec s;
  s.callId = kCallQueryEvent;
  s.commit = true;
  s.storeId = storeId;
  s.precheck = [&] { return start == 0 || count == 0 ? ZLV_INVALID_START_LENGTH : ZLV_NO_ERROR; };
  return RunQuery(s, folder, fileName, [&](std::FILE* f) {
    std::string root;
    if (int32_t rc = DataStoreRoot(&root)) return rc;
    if (serialMode()) PlanBeforeFetching(PlanEvents(storeId, start, count));
    ReaderStoreAccess access(reader_);
    return static_cast<int32_t>(zelvo::QueryEventDetail(f, EventContext(access, storeId), start, count, flag));
  });
}

int32_t InstrumentLinkApp::QueryMeasurementEventList(uint32_t storeId, const char* folder, const char* fileName) {
  CallGuard guard(*this);
  QuerySpec s;
  s.callId = kCallQueryEventList;
  s.commit = true;
  s.storeId = storeId;
  return RunQuery(s, folder, fileName, [&](std::FILE* f) {
    std::string root;
    if (int32_t rc = DataStoreRoot(&root)) return rc;
    ReaderStoreAccess access(reader_);
    return static_cast<int32_t>(zelvo::QueryEventList(f, EventContext(access, storeId)));
  });
}

EventQueryContext InstrumentLinkApp::EventContext(StoreFileAccess& access, uint32_t storeId) {
  EventQueryContext ctx;
  ctx.store = &access;
  ctx.storeId = storeId;
  ctx.cancel = &cancel_;
  ctx.shortfall = &shortfall_;
  return ctx;
}

int32_t InstrumentLinkApp::QueryScreenLocked(uint32_t screenId, const char* folder, const char* fileName) {
  QuerySpec s;
  s.callId = kCallQueryScreen;
  s.commit = true;
  s.storeId = screenId;
  s.storeKind = kStoreScreens;
  s.serialFullPreamble = false;  // the link checks hold itself for a stored screen
  return RunQuery(s, folder, fileName, [&](std::FILE* f) {
    if (!serialMode()) return static_cast<int32_t>(reader_.Screen(f, screenId));
    // The coded screen is at most its header and a byte a pixel.
    transferExpected_.store(TransferBytes() - transferStart_.load() + kScreenStreamHeaderSize + kScreenPixelBytes);
    return link_->Screen(f, screenId);
  });
}

int32_t InstrumentLinkApp::QueryScreen(uint32_t screenId, const char* folder, const char* fileName) {
  CallGuard guard(*this);
  return QueryScreenLocked(screenId, folder, fileName);
}

int32_t InstrumentLinkApp::QueryCurrentScreen(const char* folder, const char* fileName) {
  CallGuard guard(*this);
  if (state_.Check(kCallQueryCurrentScreen) != ZLV_NO_ERROR) return ZLV_INVALID_SEQUENCE;
  if (!serialMode()) return ZLV_NOT_SUPPORTED;
  return QueryScreenLocked(0xFFFF, folder, fileName);
}

int32_t InstrumentLinkApp::QuerySetup(uint32_t storeId, const char* folder, const char* fileName) {
  CallGuard guard(*this);
  QuerySpec s;
  s.callId = kCallQuerySetup;
  s.commit = true;
  s.storeId = storeId;
  return RunQuery(s, folder, fileName, [&](std::FILE* f) { return SetupFileWork(storeId, f); });
}

int32_t InstrumentLinkApp::QueryPowerWave(uint32_t storeId, int64_t start, int64_t end, const char* folder,
                                          const char* fileName) {
  CallGuard guard(*this);
  QuerySpec s;
  s.callId = kCallQueryPowerWave;
  s.storeId = storeId;
  // Instrument times are never negative: a negative bound counts as 0.
  uint64_t from = start > 0 ? static_cast<uint64_t>(start) : 0;
  uint64_t to = end > 0 ? static_cast<uint64_t>(end) : 0;
  return RunQuery(s, folder, fileName, [&](std::FILE* f) {
    std::string root;
    if (int32_t rc = DataStoreRoot(&root)) return rc;
    if (serialMode()) PlanBeforeFetching(PlanPowerWave(storeId));
    ReaderStoreAccess access(reader_);
    return static_cast<int32_t>(zelvo::QueryPowerWave(f, EventContext(access, storeId), from, to));
  });
}

int32_t InstrumentLinkApp::Query50160Report(uint32_t storeId, const char* folder, const char* fileName) {
  CallGuard guard(*this);
  QuerySpec s;
  s.callId = kCallQuery50160Report;
  s.storeId = storeId;
  return RunQuery(s, folder, fileName, [&](std::FILE* f) { return Report50160FileWork(storeId, f); });
}

int32_t InstrumentLinkApp::Query32145Report(uint32_t storeId, const char* folder, const char* fileName) {
  CallGuard guard(*this);
  QuerySpec s;
  s.callId = kCallQuery32145Report;
  s.storeId = storeId;
  return RunQuery(s, folder, fileName, [&](std::FILE* f) { return Report32145FileWork(storeId, f); });
}

int32_t InstrumentLinkApp::QueryDeviceInformation(uint32_t storeId, const char* folder, const char* fileName) {
  CallGuard guard(*this);
  // The first query of a store's selection: the card's files are read anew.
  reader_.ForgetCardCopies();
  QuerySpec s;
  s.callId = kCallQueryDeviceInformation;
  s.storeId = storeId;
  s.idBeforeTarget = true;
  s.serialChecksBeforeCreate = true;
  return RunQuery(s, folder, fileName, [&](std::FILE* f) { return DeviceInformationWork(storeId, f); });
}

int32_t InstrumentLinkApp::QueryTrendPixelInfo(uint32_t storeId, int32_t* overviewPixels, int32_t* trendPixels,
                                               int32_t* third) {
  CallGuard guard(*this);
  if (state_.Check(kCallQueryTrendPixelInfo) != ZLV_NO_ERROR) return ZLV_INVALID_SEQUENCE;
  if (!overviewPixels || !trendPixels || !third) return ZLV_COMMUNICATION_ERROR;
  if (storeId > kMaxStoreId) return ZLV_INVALID_ID;
  auto work = [&]() -> int32_t {
    std::string root;
    if (int32_t rc = DataStoreRoot(&root)) return rc;
    if (int32_t rc = FetchStoreFiles(storeId, {"SETUP.BIN", "MEAS.ADM"}, {"TRD.IDX", "TRD.OVR"})) return rc;
    if (int32_t rc = FetchContestedTrendFiles(root, storeId)) return rc;
    return QueryPixelInfo(root, storeId, &trend_, progress_.get(), overviewPixels, trendPixels, third, &shortfall_);
  };
  int32_t rc;
  if (!serialMode()) {
    rc = Whole(reader_.IsStoreFolder(kStoreData) ? work() : int32_t{ZLV_SD_CARD_ERROR});
  } else {
    rc = SerialPreamble();
    if (rc == ZLV_NO_ERROR) rc = Whole(Locked(work));
  }
  if (rc != ZLV_NO_ERROR && !IsResultWarning(rc)) {
    // Nothing of the store is left for its overview and trend but the failure.
    trend_.StartStore(storeId);
    trend_.pixelInfoFailure = rc;
  }
  return rc;
}

int32_t InstrumentLinkApp::SelectMirror(uint32_t kind) {
  mirrorFolder_ = WithSlash(JoinPath(JoinPath(mirrorRoot_, "ZELVO"), StoreKindWord(kind)));
  const std::string remote = RemoteStoreRoot(kind);
  reader_.SelectSerialMirror(remote.c_str(), mirrorFolder_.c_str(), &mirror_);
  const int32_t rc = paths_.PrepareFolder(mirrorFolder_.c_str());
  mirror_.ForgetFolder(mirrorFolder_);
  return rc;
}

int32_t InstrumentLinkApp::DataStoreRoot(std::string* root) {
  if (serialMode())
    if (int32_t rc = SelectMirror(kStoreData)) return rc;
  *root = reader_.RootFolder();
  return root->empty() ? int32_t{ZLV_SD_CARD_ERROR} : int32_t{ZLV_NO_ERROR};
}

int32_t InstrumentLinkApp::FetchContestedTrendFiles(const std::string& root, uint32_t storeId) {
  if (!reader_.wifi() && !reader_.mirror()) return ZLV_NO_ERROR;
  TrendFetchPlan plan;
  if (PlanTrendFetch(root, storeId, 0, 0, &plan) != ZLV_NO_ERROR || plan.contestedFiles.empty()) return ZLV_NO_ERROR;
  return FetchStoreFiles(storeId, {}, plan.contestedFiles);
}

int32_t InstrumentLinkApp::FetchStoreFiles(uint32_t storeId, const std::vector<std::string>& top,
                                           const std::vector<std::string>& trend) {
  if (!reader_.wifi() && !reader_.mirror()) return ZLV_NO_ERROR;
  const std::string root = reader_.RootFolder();
  if (!reader_.EnterFolder(root)) return ZLV_SD_CARD_ERROR;
  int32_t rc = ZLV_NO_ERROR;
  if (!reader_.EnterFolder(DataStoreFolderName(storeId))) {
    rc = ZLV_INVALID_ID;
  } else {
    // A file that cannot be fetched is missing locally; the writer reports it.
    // When none of the store's own files comes, the store is taken as missing
    // (entering a remote folder makes its local copy whether it exists or not).
    // A transfer that broke fails the query: what it would write would pass
    // for whole with the file's data missing.
    size_t fetched = 0;
    for (const std::string& name : top)
      if (name == "SETUP.BIN") reader_.PlanFetch(name, kSetupFileAtMost);
    for (const std::string& name : top) {
      if (name == "MEAS.ADM") PlanMonitorResults(storeId);
      fetched += reader_.StoreFileExists(name) ? 1 : 0;
      if (int32_t broken = reader_.lastTransferFailure()) rc = broken;
      if (rc != ZLV_NO_ERROR) break;
    }
    if (rc == ZLV_NO_ERROR && !top.empty() && fetched == 0) {
      const std::string local = reader_.currentFolder();
      reader_.EnterFolder(root);
      ::rmdir(local.c_str());  // only when it is still empty
      return ZLV_INVALID_ID;
    }
    if (rc == ZLV_NO_ERROR && !trend.empty() && reader_.EnterFolder("TREND"))
      for (const std::string& name : trend) {
        reader_.StoreFileExists(name);
        if (int32_t broken = reader_.lastTransferFailure()) {
          rc = broken;
          break;
        }
      }
  }
  reader_.EnterFolder(root);
  return rc;
}

void InstrumentLinkApp::PlanMonitorResults(uint32_t storeId) {
  if (!serialMode()) return;
  const std::string store = DataMirrorFolder(storeId);
  if (mirror_.Holds(store, "MEAS.ADM") || !mirror_.Holds(store, "SETUP.BIN")) return;
  SetupHead head;
  if (ReadSetupHead(JoinPath(store, "SETUP.BIN"), &head) != ZLV_NO_ERROR || head.kind != 1) return;
  // A monitor store keeps its results in MEAS.ADM and holds little else (its
  // setup, its limits, its title): the store's size in the list, beyond what
  // this connection holds of it already, is about what the file brings. It
  // is most of the selection's wait over the cable (half a megabyte a week).
  const uint64_t listed = mirror_.ListedBytes(static_cast<uint16_t>(storeId));
  const uint64_t held = mirror_.HeldBytes(store);
  if (listed > held) mirror_.Plan(store, "MEAS.ADM", listed - held);
}

int32_t InstrumentLinkApp::QueryDirectSetup(uint32_t storeId, int32_t* buffer) {
  CallGuard guard(*this);
  return RunDirect(kCallQuerySetup, true, storeId, [&] { return DirectSetupWork(storeId, buffer); });
}

int32_t InstrumentLinkApp::QueryDirectLimits(uint32_t storeId, int32_t* buffer) {
  CallGuard guard(*this);
  return RunDirect(kCallQueryDirectLimits, true, storeId, [&] { return DirectLimitsWork(storeId, buffer); });
}

int32_t InstrumentLinkApp::QueryDirect50160Report(uint32_t storeId, uint32_t* buffer) {
  CallGuard guard(*this);
  return RunDirect(kCallQuery50160Report, false, storeId, [&] { return DirectReportWork(storeId, buffer); });
}

// ---------------------------------------------------------------- backup and restore

int32_t InstrumentLinkApp::BackupStore(uint32_t storeType, uint32_t storeId, const char* folder, const char* fileName) {
  CallGuard guard(*this);
  if (state_.Check(kCallBackupStore) != ZLV_NO_ERROR) return ZLV_INVALID_SEQUENCE;
  std::string target;
  if (int32_t rc = paths_.CheckTargetFile(folder, fileName, &target)) return rc;
  bool intoFolder = storeType == kStoreData;  // a data store is copied into the folder itself
  int32_t rc;
  if (serialMode() && storeType == kStoreTasks) {
    rc = Locked([&] { return link_->TaskBackup(storeType, storeId, target); });
  } else if (serialMode()) {
    // Screens, limits and data stores: the store reader's backup over the
    // serial mirror of the store kind, which fetches the store's files.
    rc = storeType > kStoreData ? int32_t{ZLV_NOT_SUPPORTED} : SerialPreamble();
    if (rc == ZLV_NO_ERROR) rc = SelectMirror(storeType);
    if (rc == ZLV_NO_ERROR)
      rc = Locked([&] {
        if (storeType != kStoreData && reader_.EnterFolder(reader_.RootFolder()))
          reader_.StoreFileExists(StoreFileName(storeType, storeId));  // fetched into the mirror
        return static_cast<int32_t>(zelvo::BackupStore(reader_, storeType, storeId, target));
      });
  } else {
    rc = zelvo::BackupStore(reader_, storeType, storeId, target);  // folder and WiFi mode
  }
  rc = Whole(rc);
  if (rc != ZLV_NO_ERROR && !intoFolder && IsRegularFileNoFollow(target)) ::unlink(target.c_str());
  if (state_.Commit(kCallBackupStore) != ZLV_NO_ERROR) return ZLV_INVALID_SEQUENCE;
  return rc;
}

int32_t InstrumentLinkApp::RestoreStore(uint32_t storeType, uint32_t storeId, const char* folder,
                                        const char* fileName) {
  CallGuard guard(*this);
  if (state_.Check(kCallRestoreStore) != ZLV_NO_ERROR) return ZLV_INVALID_SEQUENCE;
  if (!folder || !fileName) return ZLV_SD_CARD_ERROR;
  if (storeType >= kStoreData) return ZLV_NOT_SUPPORTED;
  if (storeId > kMaxStoreId) return ZLV_INVALID_ID;
  std::string source = JoinPath(folder, fileName);
  int32_t rc;
  if (serialMode()) {
    rc = SerialPreamble();
    if (rc == ZLV_NO_ERROR) rc = Locked([&] { return link_->TaskRestore(source); });
  } else {
    rc = zelvo::RestoreStore(reader_, source.c_str(), nullptr);  // folder mode; 9 in WiFi mode
  }
  if (state_.Commit(kCallRestoreStore) != ZLV_NO_ERROR) return ZLV_INVALID_SEQUENCE;
  return rc;
}

// ---------------------------------------------------------------- serial road

int32_t InstrumentLinkApp::InitCommunication(uint32_t comPort, uint32_t baud, uint8_t keepProbedRate, char* idText) {
  CallGuard guard(*this);
  if (state_.Check(kCallInitCommunication) != ZLV_NO_ERROR) return ZLV_INVALID_SEQUENCE;
  if (!idText) return ZLV_COMMUNICATION_ERROR;
  int32_t rc = OpenPort(comPort, baud);
  if (rc != ZLV_NO_ERROR) return rc;
  rc = link_->Probe(keepProbedRate != 0);
  char id[kIdentifyBufferSize] = {};
  if (rc == ZLV_NO_ERROR) rc = link_->Identify(id);
  if (rc != ZLV_NO_ERROR) {
    link_->Close();
    return rc;
  }
  id[kIdentifyBufferSize - 1] = '\0';
  std::memcpy(idText, id, std::strlen(id) + 1);
  if (state_.Commit(kCallInitCommunication) != ZLV_NO_ERROR) {
    link_->Close();
    return ZLV_INVALID_SEQUENCE;
  }
  linkMode_.store(1);
  link_->Close();
  return ZLV_NO_ERROR;
}

int32_t InstrumentLinkApp::Connect(uint32_t comPort, uint32_t baud, char* idText) {
  CallGuard guard(*this);
  if (state_.Check(kCallConnect) != ZLV_NO_ERROR) return ZLV_INVALID_SEQUENCE;
  int32_t rc = ZLV_NO_ERROR;
  if (baseFolder_.empty()) {
    rc = ZLV_NO_WRITE_ACCESS;
  } else if (!idText) {
    rc = ZLV_COMMUNICATION_ERROR;
  } else {
    rc = OpenPort(comPort, baud);
    if (rc == ZLV_NO_ERROR) {
      rc = link_->CheckIdentity(idText);
      if (rc == ZLV_NO_ERROR && !link_->IsOn()) rc = ZLV_DEVICE_NOT_ON;
      if (rc == ZLV_NO_ERROR) rc = link_->CheckDataRevision();
      // Nothing of an earlier connection passes for this instrument's store.
      if (rc == ZLV_NO_ERROR && !mirror_.Reset(WithSlash(JoinPath(mirrorRoot_, "ZELVO")))) rc = ZLV_NO_WRITE_ACCESS;
      if (rc != ZLV_NO_ERROR) {
        link_->Close();
      } else {
        linkMode_.store(1);
        reader_.SelectWifiCard(nullptr, baseFolder_);
        link_->Lock(false);
      }
    }
  }
  if (state_.Commit(kCallConnect) != ZLV_NO_ERROR) return ZLV_INVALID_SEQUENCE;
  return rc;
}

int32_t InstrumentLinkApp::Disconnect() {
  CallGuard guard(*this);
  if (state_.Commit(kCallDisconnect) != ZLV_NO_ERROR) return ZLV_INVALID_SEQUENCE;
  if (!link_->IsOpen()) return ZLV_COMPORT_NOT_OPEN;
  link_->Lock(false);
  link_->Close();
  return ZLV_NO_ERROR;
}

// The common entry of a call that needs the instrument on the serial road:
// allowed in the current state, serial mode, port open.
int32_t InstrumentLinkApp::SerialCallAllowed(int32_t callId) {
  if (state_.Check(callId) != ZLV_NO_ERROR) return ZLV_INVALID_SEQUENCE;
  if (!serialMode()) return ZLV_NOT_SUPPORTED;
  if (!link_->IsOpen()) return ZLV_COMPORT_NOT_OPEN;
  return ZLV_NO_ERROR;
}

int32_t InstrumentLinkApp::QueryInstrumentMode(int32_t* mode) {
  CallGuard guard(*this);
  if (int32_t rc = SerialCallAllowed(kCallQueryInstrumentMode); rc != ZLV_NO_ERROR) return rc;
  if (!mode) return ZLV_COMMUNICATION_ERROR;
  int32_t code = 0;
  if (link_->QueryMode(&code) != ZLV_NO_ERROR) return ZLV_COMMUNICATION_ERROR;
  *mode = code;
  return ZLV_NO_ERROR;
}

int32_t InstrumentLinkApp::InstrumentHold() {
  CallGuard guard(*this);
  if (int32_t rc = SerialCallAllowed(kCallInstrumentHold); rc != ZLV_NO_ERROR) return rc;
  return link_->Hold() == ZLV_NO_ERROR ? ZLV_NO_ERROR : ZLV_COMMUNICATION_ERROR;
}

int32_t InstrumentLinkApp::SendKeyCommand(uint32_t key) {
  CallGuard guard(*this);
  if (int32_t rc = SerialCallAllowed(kCallSendKeyCommand); rc != ZLV_NO_ERROR) return rc;
  if (key < 1 || key > 17) return ZLV_ILLEGAL_KEYCODE;
  return link_->Key(key) == ZLV_NO_ERROR ? ZLV_NO_ERROR : ZLV_COMMUNICATION_ERROR;
}

int32_t InstrumentLinkApp::QueryDllDataRevisionNr(int32_t* revision) {
  CallGuard guard(*this);
  if (state_.Check(kCallQueryDllDataRevision) != ZLV_NO_ERROR) return ZLV_INVALID_SEQUENCE;
  if (!revision) return ZLV_COMMUNICATION_ERROR;
  *revision = 16;
  return ZLV_NO_ERROR;
}

int32_t InstrumentLinkApp::QueryInstrumentDataRevisionNr(uint32_t* revision) {
  CallGuard guard(*this);
  if (int32_t rc = SerialCallAllowed(kCallQueryInstrumentDataRevision); rc != ZLV_NO_ERROR) return rc;
  if (!revision) return ZLV_COMMUNICATION_ERROR;
  uint32_t rev = 0;
  if (link_->DataRevision(&rev) != ZLV_NO_ERROR) return ZLV_COMMUNICATION_ERROR;
  *revision = rev;
  return ZLV_NO_ERROR;
}

// ---------------------------------------------------------------- the rest

int32_t InstrumentLinkApp::QueryBytesReceivedToDo(int32_t* received, int32_t* toDo) {
  if (!received || !toDo) return ZLV_COMMUNICATION_ERROR;
  uint32_t r = 0, t = 0;
  if (TransferProgress()) {
    r = TransferBytes() - transferStart_.load();
    const uint32_t e = transferExpected_.load();
    t = e > r ? e - r : 0;
    // Over the cable the files the query planned and has not received yet.
    if (serialMode()) t += mirror_.PlannedToDo();
  } else {
    reader_.QueryBytesReceivedToDo(&r, &t);
  }
  *received = static_cast<int32_t>(r);
  *toDo = static_cast<int32_t>(t);
  return ZLV_NO_ERROR;
}

int32_t InstrumentLinkApp::OpenPort(uint32_t comPort, uint32_t baud) {
  const int32_t rc = link_->Open(comPort, DevicePath(comPort), baud);
  portFailure_ = rc == ZLV_NO_ERROR ? uint32_t{kPortFailureNone} : link_->OpenFailure(&portFailureError_);
  if (portFailure_ == kPortFailureNone) portFailureError_ = 0;
  return rc;
}

int32_t InstrumentLinkApp::QueryPortFailure(uint32_t* kind, int32_t* systemError) {
  std::lock_guard<std::mutex> lock(callMutex_);  // as the shortfall: after the call it tells of
  if (!kind || !systemError) return ZLV_COMMUNICATION_ERROR;
  *kind = portFailure_;
  *systemError = portFailureError_;
  return ZLV_NO_ERROR;
}

int32_t InstrumentLinkApp::QueryStoreShortfall(uint32_t* kind, uint32_t* whole, uint32_t* promised) {
  std::lock_guard<std::mutex> lock(callMutex_);  // not a CallGuard: that forgets the shortfall
  if (!kind || !whole || !promised) return ZLV_COMMUNICATION_ERROR;
  *kind = shortfall_.kind;
  *whole = shortfall_.whole;
  *promised = shortfall_.promised;
  return ZLV_NO_ERROR;
}

int32_t InstrumentLinkApp::QueryTrendTimeStep(uint32_t* fileNumber, uint64_t* atMs, uint64_t* afterMs) {
  std::lock_guard<std::mutex> lock(callMutex_);  // as the shortfall it belongs to
  if (!fileNumber || !atMs || !afterMs) return ZLV_COMMUNICATION_ERROR;
  *fileNumber = shortfall_.stepFile;
  *atMs = shortfall_.stepAtMs;
  *afterMs = shortfall_.stepAfterMs;
  return ZLV_NO_ERROR;
}

int32_t InstrumentLinkApp::QueryTrendErasedEntry(uint32_t* fileNumber) {
  std::lock_guard<std::mutex> lock(callMutex_);  // as the shortfall it belongs to
  if (!fileNumber) return ZLV_COMMUNICATION_ERROR;
  *fileNumber = shortfall_.erasedFile;
  return ZLV_NO_ERROR;
}

int32_t InstrumentLinkApp::DebugCheckZelvoFolder(uint32_t, uint32_t, uint32_t) {
  CallGuard guard(*this);
  if (state_.Check(kCallDebugCheckFolder) != ZLV_NO_ERROR) return ZLV_INVALID_SEQUENCE;
  return ZLV_NOT_SUPPORTED;
}

}  // namespace zelvo
