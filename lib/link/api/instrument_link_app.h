// The library's application object: the serial link, the store reader, the
// call-state machine, the link mode and the base folders, and one member per
// export. The exported C functions forward to one global instance; tests
// build their own with a fake link.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kestrum/result_code.h"
#include "lib/link/api/api_state.h"
#include "lib/link/results/report_writer.h"
#include "lib/link/results/trend_writer.h"
#include "lib/link/store/event_files.h"
#include "lib/link/store/path_helper.h"
#include "lib/link/store/serial_mirror.h"
#include "lib/link/store/store_reader.h"
#include "lib/link/wire/hires_timer.h"
#include "lib/link/wire/link_port.h"

namespace zelvo {

// What an export answers while the store query behind it is not part of this
// library yet: "This function is not available in the current operational
// mode." The target of a file query is deleted, as after every failure.
inline constexpr int32_t kQueryNotAvailable = ZLV_NOT_SUPPORTED;

inline constexpr uint32_t kMaxStoreId = 0xFFFF;
inline constexpr size_t kMaxBaseFolderChars = 259;
inline constexpr size_t kMaxOpenFolderChars = 260;
inline constexpr size_t kTempFolderLimit = 230;  // the temporary folder path must be shorter
inline constexpr size_t kIdentifyBufferSize = 101;

class InstrumentLinkApp {
 public:
  explicit InstrumentLinkApp(std::unique_ptr<LinkPort> link);
  ~InstrumentLinkApp();
  InstrumentLinkApp(const InstrumentLinkApp&) = delete;
  InstrumentLinkApp& operator=(const InstrumentLinkApp&) = delete;

  // --- exports ---
  int32_t InitDll(const char* baseFolder);
  int32_t CancelDll();
  int32_t OpenFolder(const char* pathOrUrl);
  int32_t BackupStore(uint32_t storeType, uint32_t storeId, const char* folder, const char* fileName);
  int32_t RestoreStore(uint32_t storeType, uint32_t storeId, const char* folder, const char* fileName);
  int32_t InitCommunication(uint32_t comPort, uint32_t baud, uint8_t keepProbedRate, char* idText);
  int32_t Connect(uint32_t comPort, uint32_t baud, char* idText);
  int32_t Disconnect();
  int32_t QueryInstrumentMode(int32_t* mode);
  int32_t InstrumentHold();
  int32_t QueryCurrentScreen(const char* folder, const char* fileName);
  int32_t SendKeyCommand(uint32_t key);
  int32_t QueryDllDataRevisionNr(int32_t* revision);
  int32_t QueryInstrumentDataRevisionNr(uint32_t* revision);
  int32_t QueryStoreList(uint32_t storeType, uint32_t first, uint32_t count, uint32_t* found, const char* folder,
                         const char* fileName);
  int32_t QueryMeasurementOverview(uint32_t storeId, const char* folder, const char* fileName);
  int32_t QueryMeasurementTrend(uint32_t storeId, uint64_t start, uint32_t count, const char* folder,
                                const char* fileName);
  int32_t QueryMeasurementEvent(uint32_t storeId, uint64_t start, uint32_t count, uint8_t flag, const char* folder,
                                const char* fileName);
  int32_t QueryMeasurementEventList(uint32_t storeId, const char* folder, const char* fileName);
  int32_t QueryMeasurementPqm(uint32_t, uint32_t, uint32_t) { return ZLV_NOT_SUPPORTED; }
  int32_t QueryScreen(uint32_t screenId, const char* folder, const char* fileName);
  int32_t QueryBytesReceivedToDo(int32_t* received, int32_t* toDo);
  int32_t QueryTransferPlan(uint32_t query, uint32_t id, uint64_t start, uint64_t extent, uint32_t* bytes,
                            uint32_t* files, uint32_t* basis);
  int32_t QueryStoreShortfall(uint32_t* kind, uint32_t* whole, uint32_t* promised);
  int32_t QueryTrendTimeStep(uint32_t* fileNumber, uint64_t* atMs, uint64_t* afterMs);
  int32_t QueryTrendErasedEntry(uint32_t* fileNumber);
  int32_t QueryPortFailure(uint32_t* kind, int32_t* systemError);
  int32_t QueryTrendPixelInfo(uint32_t storeId, int32_t* overviewPixels, int32_t* trendPixels, int32_t* third);
  int32_t QuerySetup(uint32_t storeId, const char* folder, const char* fileName);
  int32_t QueryDirectSetup(uint32_t storeId, int32_t* buffer);
  int32_t QueryDirectLimits(uint32_t storeId, int32_t* buffer);
  int32_t QueryPowerWave(uint32_t storeId, int64_t start, int64_t end, const char* folder, const char* fileName);
  int32_t Query50160Report(uint32_t storeId, const char* folder, const char* fileName);
  int32_t QueryDirect50160Report(uint32_t storeId, uint32_t* buffer);
  int32_t Query32145Report(uint32_t storeId, const char* folder, const char* fileName);
  int32_t QueryDeviceInformation(uint32_t storeId, const char* folder, const char* fileName);
  int32_t GetDllMode() const { return linkMode_.load(); }
  int32_t SetDllMode(int32_t mode) {
    linkMode_.store(mode);
    return ZLV_NO_ERROR;
  }
  int32_t DebugCheckZelvoFolder(uint32_t, uint32_t, uint32_t);
  int32_t DebugRegenerateTrendIdx(uint32_t, uint32_t) { return ZLV_NOT_SUPPORTED; }
  int32_t SetPortDevice(uint32_t port, const char* devicePath);

  // --- state, for tests and the later queries ---
  ApiState& apiState() { return state_; }
  StoreReader& reader() { return reader_; }
  LinkPort& link() { return *link_; }
  const PathHelper& paths() const { return paths_; }
  const std::string& baseFolder() const { return baseFolder_; }
  const std::string& tempFolder() const { return tempFolder_; }
  const std::string& mirrorFolder() const { return mirrorFolder_; }
  const SerialMirror& mirror() const { return mirror_; }
  std::string BaseSubfolder(const char* sub) const;  // base/sub/
  std::string DevicePath(uint32_t port) const;

 private:
  class CallGuard;
  friend class CallGuard;

  struct QuerySpec {
    int32_t callId = 0;
    bool commit = false;
    uint32_t storeKind = kStoreData;  // store kind needed in folder mode
    uint32_t storeId = 0;
    bool idBeforeTarget = false;
    bool serialChecksBeforeCreate = false;
    bool serialFullPreamble = true;     // false: only the port must be open
    std::function<int32_t()> precheck;  // before the target is created
  };
  using Work = std::function<int32_t(std::FILE* target)>;

  // The common pattern of an export that writes a result file.
  int32_t RunQuery(const QuerySpec& spec, const char* folder, const char* fileName, const Work& work);
  int32_t QueryScreenLocked(uint32_t screenId, const char* folder, const char* fileName);
  // Port open, "IM", and "IS" for hold when the mode is not "NONE": 0, 4, 8, 5.
  int32_t SerialPreamble();
  // "LL 1", the work, "LL 0" (their acknowledgements not looked at).
  int32_t Locked(const std::function<int32_t()>& work);
  // The direct queries that fill a caller buffer.
  int32_t RunDirect(int32_t callId, bool commit, uint32_t storeId, const std::function<int32_t()>& work);
  void CancelCleanup();
  // The local folder of the data stores (the serial mirror is set up first in
  // serial mode).
  int32_t DataStoreRoot(std::string* root);
  // Fetches files of a data store into the local copy (WiFi card, serial
  // mirror); a local folder is read in place. 13 when the store's folder
  // cannot be entered.
  // The store list of a WiFi card: its files fetched into the card's local
  // copy, then listed like a card folder.
  int32_t WifiStoreList(std::FILE* file, uint32_t storeType, uint32_t first, uint32_t count, uint32_t* found);
  int32_t FetchStoreFiles(uint32_t storeId, const std::vector<std::string>& top, const std::vector<std::string>& trend);
  // Over the cable, before a monitor store's MEAS.ADM is fetched: what it brings.
  void PlanMonitorResults(uint32_t storeId);
  // Away from a folder, after TRD.IDX: the trend files of index entries that
  // share a time, whose whole records decide which records the trend keeps
  // (a file gone from the card stays missing and is counted so).
  int32_t FetchContestedTrendFiles(const std::string& root, uint32_t storeId);
  // The bytes of the trend files a plan fetches, from the store's index and
  // parameter table (0 when the table is not the store's).
  uint32_t PlannedTrendBytes(const std::string& root, uint32_t storeId, const TrendFetchPlan& plan) const;
  // The context of an event or power-wave query on the store reader.
  EventQueryContext EventContext(StoreFileAccess& access, uint32_t storeId);
  bool serialMode() const { return linkMode_.load() != 0; }
  // A query's result: a transfer that broke during it fails it with the
  // transfer's code, whatever its writer made of the file that did not come.
  int32_t Whole(int32_t rc) const {
    return rc == ZLV_NO_ERROR && reader_.firstTransferFailure() ? reader_.firstTransferFailure() : rc;
  }
  // The store reader on the serial mirror of a store kind, its folder prepared.
  int32_t SelectMirror(uint32_t kind);
  // Opens the port and notes what was wrong with it when that fails.
  int32_t OpenPort(uint32_t comPort, uint32_t baud);
  int32_t SerialCallAllowed(int32_t callId);

  // --- setup, limits and device information of a store (setup_queries.cpp) ---
  // Enters the store root and "DAT%05u": 0, 2 (root), 13 (no such store).
  int32_t EnterDataStore(uint32_t storeId);
  // The whole store file `name` of the current folder; false when it cannot be
  // opened or read.
  bool ReadCurrentStoreFile(const char* name, std::vector<uint8_t>* out);
  int32_t SetupFileWork(uint32_t storeId, std::FILE* target);
  int32_t DeviceInformationWork(uint32_t storeId, std::FILE* target);
  int32_t DirectSetupWork(uint32_t storeId, int32_t* buffer);
  int32_t DirectLimitsWork(uint32_t storeId, int32_t* buffer);
  // A decoded setup of the store against its trend (CheckSetupChannels):
  // ZLV_SETUP_DAMAGED, the block cleared, for one that lost its channels to a
  // zero-filled tail; the trend's index and overview are fetched only for a
  // setup of that shape.
  int32_t CheckSetupAgainstTrend(uint32_t storeId, DecodedSetup* setup);
  uint32_t modelVariant_ = 0;  // of the last device information, for the GOST report
  // --- end of setup, limits and device information ---

  // --- the plan of a transfer over the cable (transfer_plans.cpp) ---
  struct PlannedFile {
    std::string folder, name;  // the mirror's folder of the file, its name
    uint64_t bytes = 0;
  };
  struct PlannedTransfer {
    std::vector<PlannedFile> files;  // the files a query will fetch
    uint32_t basis = kPlanExact;     // the least sure of their figures
    void Add(const std::string& folder, const std::string& name, uint64_t bytes, uint32_t basis);
    uint64_t Bytes() const;
  };
  // What a query (a TransferPlanQuery) will fetch over the cable, from what
  // this connection holds of the store: its list entry, its indexes, its
  // setup. Nothing is fetched.
  PlannedTransfer PlanTransfer(uint32_t query, uint32_t id, uint64_t start, uint64_t extent) const;
  PlannedTransfer PlanTrend(uint32_t storeId, uint64_t start, uint32_t count) const;
  PlannedTransfer PlanEvents(uint32_t storeId, uint64_t start, uint32_t count) const;
  PlannedTransfer PlanPowerWave(uint32_t storeId) const;
  // The bytes of a data store that no index tells (its event and waveform
  // files): its size as the store list told it, less the copies this
  // connection holds and the trend files its index names; none when the list
  // told no size or the trend index is not held.
  std::optional<uint64_t> UntoldStoreBytes(uint32_t storeId) const;
  // The event or waveform files of a store to come (window), each about the
  // share of the store's untold bytes that its figure from the index has
  // among every event file of the store still to come (every); the index's
  // figure alone when the list told no size.
  void AddEventFiles(uint32_t storeId, const std::vector<PlannedEventFile>& window,
                     const std::vector<PlannedEventFile>& every, PlannedTransfer* plan) const;
  // The mirror's folder of a data store (or a folder below it).
  std::string DataMirrorFolder(uint32_t storeId, const char* below = nullptr) const;
  // Over the cable, before an event or power-wave query fetches: its files
  // planned together, at the figures of its plan.
  void PlanBeforeFetching(const PlannedTransfer& plan);
  // --- end of the plan of a transfer ---

  // --- standards reports of a store (report_queries.cpp) ---
  // The local store files a report reads: fetched first from a WiFi card or
  // over the serial mirror.
  int32_t FetchReportFiles(uint32_t storeId, std::string* root);
  int32_t Report50160FileWork(uint32_t storeId, std::FILE* target);
  int32_t Report32145FileWork(uint32_t storeId, std::FILE* target);
  int32_t DirectReportWork(uint32_t storeId, uint32_t* buffer);
  ReportWriter reportWriter_;
  // --- end of standards reports ---

  std::unique_ptr<LinkPort> link_;
  SerialMirror mirror_;  // what the reader fetches over the link goes through it
  StoreReader reader_;
  PathHelper paths_;
  ApiState state_;
  HighResolutionTimer timer_;
  std::atomic<int32_t> linkMode_{0};
  std::string baseFolder_;
  std::string mirrorRoot_;
  std::string mirrorFolder_;
  std::string tempFolder_;
  std::map<uint32_t, std::string> portDevices_;
  TrendSession trend_;                       // what the pixel information leaves for overview and trend
  StoreShortfall shortfall_;                 // of the last store query; none unless it ended early
  uint32_t portFailure_ = kPortFailureNone;  // of the last InitCommunication or Connect
  int32_t portFailureError_ = 0;
  std::unique_ptr<ProgressSink> progress_;  // the reader's progress counters

  // Over the cable and from a WiFi card the progress is that of the transfer:
  // the bytes come over the line (or HTTP) since the export began, and the
  // bytes it will fetch where the export knows them beforehand.
  uint32_t TransferBytes() const { return link_->LineBytes() + reader_.transferBytes(); }
  bool TransferProgress() const { return serialMode() || reader_.wifi(); }
  std::atomic<uint32_t> transferStart_{0};
  std::atomic<uint32_t> transferExpected_{0};

  std::mutex callMutex_;  // one export at a time
  std::atomic<bool> cancel_{false};
  std::atomic<bool> cancelPending_{false};
};

}  // namespace zelvo
