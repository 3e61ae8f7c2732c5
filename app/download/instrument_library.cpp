#include "app/download/instrument_library.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "app/model/util_program.h"
#include "app/model/work_folder.h"
#include "kestrum/zelvo_tavik.h"

namespace ks::zelvotavik {

namespace {

constexpr const char* kLibraryFileName = "libZelvo_Tavik.so";
constexpr const char* kExportPrefix = "ZelvoTavik_";
constexpr const char* kInitName = "InitDLL";

std::mutex gMutex;
std::condition_variable gIdle;  // gRunning went down
std::string gPathOverride;
void* gHandle = nullptr;
int gRunning = 0;         // forwarder calls inside the library
bool gUnloading = false;  // an unload waits for the running calls
bool gEnded = false;      // the program ended the binding

void ReportLoaderError(const std::string& what) {
  const char* why = dlerror();
  std::fprintf(stderr, "%s: %s\n", what.c_str(), why ? why : "unknown reason");
}

std::string PathLocked() {
  return gPathOverride.empty() ? AppRelativePath(std::string("libs/") + kLibraryFileName) : gPathOverride;
}

void* ResolveLocked(const std::string& name) {
  const std::string full = kExportPrefix + name;
  dlerror();
  void* sym = dlsym(gHandle, full.c_str());
  if (!sym) ReportLoaderError(full);
  return sym;
}

// The entry address of "ZelvoTavik_" + name, counted as a running call
// (LeaveCall ends it); loads (and initialises) the library first when it is
// not loaded. Null, and no call counted, when that fails, while an unload
// waits and after the program's end.
void* EnterCall(const std::string& name) {
  std::lock_guard<std::mutex> lock(gMutex);
  if (gEnded || gUnloading) return nullptr;
  if (!gHandle) {
    const std::string path = PathLocked();
    dlerror();
    gHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!gHandle) {
      ReportLoaderError(path);
      return nullptr;
    }
    if (name != kInitName) {
      // Initialisation belongs to loading; its result is not looked at.
      if (auto init = reinterpret_cast<zelvo::ZelvoTavik_InitDLL_fn>(ResolveLocked(kInitName)))
        init(WorkFolder().c_str());
    }
  }
  void* sym = ResolveLocked(name);
  if (sym) ++gRunning;
  return sym;
}

struct LeaveCall {
  ~LeaveCall() {
    {
      std::lock_guard<std::mutex> lock(gMutex);
      --gRunning;
    }
    gIdle.notify_all();
  }
};

// Resolves the export of name as the pointer type Fn and calls it, or answers
// kLibraryMissingResult without a call.
template <typename Fn, typename... Args>
int32_t Forward(const char* name, Args... args) {
  auto fn = reinterpret_cast<Fn>(EnterCall(name));
  if (!fn) return kLibraryMissingResult;
  const LeaveCall leave;
  return fn(args...);
}

// Cancels the loaded library, waits for its calls and frees it.
bool UnloadLocked(std::unique_lock<std::mutex>& lock, int waitMs) {
  if (!gHandle) return true;
  gUnloading = true;
  if (auto cancel = reinterpret_cast<zelvo::ZelvoTavik_CancelDLL_fn>(ResolveLocked("CancelDLL"))) cancel();
  const bool idle = gIdle.wait_for(lock, std::chrono::milliseconds(std::max(0, waitMs)), [] { return gRunning == 0; });
  gUnloading = false;
  if (!idle) {
    std::fprintf(stderr, "%s: %d call(s) still running %d ms after the cancel; the library stays loaded\n",
                 kLibraryFileName, gRunning, waitMs);
    return false;
  }
  dlclose(gHandle);
  gHandle = nullptr;
  return true;
}

}  // namespace

std::string LibraryPath() {
  std::lock_guard<std::mutex> lock(gMutex);
  return PathLocked();
}

void SetLibraryPath(const std::string& path) {
  std::lock_guard<std::mutex> lock(gMutex);
  gPathOverride = path;
}

bool LibraryLoaded() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gHandle != nullptr;
}

int CallsRunning() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gRunning;
}

bool UnloadInstrumentLibrary(int waitMs) {
  std::unique_lock<std::mutex> lock(gMutex);
  return UnloadLocked(lock, waitMs);
}

bool EndInstrumentLibrary(int waitMs) {
  std::unique_lock<std::mutex> lock(gMutex);
  gEnded = true;
  return UnloadLocked(lock, waitMs);
}

void ReopenInstrumentLibrary() {
  std::lock_guard<std::mutex> lock(gMutex);
  gEnded = false;
}

int32_t InitDLL(const std::string& baseFolder) {
  return Forward<zelvo::ZelvoTavik_InitDLL_fn>("InitDLL", baseFolder.c_str());
}
int32_t CancelDLL() { return Forward<zelvo::ZelvoTavik_CancelDLL_fn>("CancelDLL"); }
int32_t OpenFolder(const std::string& pathOrUrl) {
  return Forward<zelvo::ZelvoTavik_OpenFolder_fn>("OpenFolder", pathOrUrl.c_str());
}
int32_t InitCommunication(uint32_t comPort, uint32_t baud, uint8_t keepProbedRate, char* idText) {
  return Forward<zelvo::ZelvoTavik_InitCommunication_fn>("InitCommunication", comPort, baud, keepProbedRate, idText);
}
int32_t Connect(uint32_t comPort, uint32_t baud, char* idText) {
  return Forward<zelvo::ZelvoTavik_Connect_fn>("Connect", comPort, baud, idText);
}
int32_t Disconnect() { return Forward<zelvo::ZelvoTavik_Disconnect_fn>("Disconnect"); }
int32_t QueryInstrumentMode(int32_t* mode) {
  return Forward<zelvo::ZelvoTavik_QueryInstrumentMode_fn>("QueryInstrumentMode", mode);
}
int32_t QueryStoreList(uint32_t storeType, uint32_t first, uint32_t count, uint32_t* found, const std::string& folder,
                       const std::string& fileName) {
  return Forward<zelvo::ZelvoTavik_QueryStoreList_fn>("QueryStoreList", storeType, first, count, found, folder.c_str(),
                                                      fileName.c_str());
}
int32_t QueryDeviceInformation(int32_t storeId, const std::string& folder, const std::string& fileName) {
  return Forward<zelvo::ZelvoTavik_QueryDeviceInformation_fn>("QueryDeviceInformation", static_cast<uint32_t>(storeId),
                                                              folder.c_str(), fileName.c_str());
}
int32_t QueryTrendPixelInfo(int32_t storeId, int32_t* overviewPixels, int32_t* trendRecords, int32_t* pixelSeconds) {
  return Forward<zelvo::ZelvoTavik_QueryTrendPixelInfo_fn>("QueryTrendPixelInfo", static_cast<uint32_t>(storeId),
                                                           overviewPixels, trendRecords, pixelSeconds);
}
int32_t QueryMeasurementOverview(int32_t storeId, const std::string& folder, const std::string& fileName) {
  return Forward<zelvo::ZelvoTavik_QueryMeasurementOverview_fn>(
      "QueryMeasurementOverview", static_cast<uint32_t>(storeId), folder.c_str(), fileName.c_str());
}
int32_t QueryMeasurementEventList(int32_t storeId, const std::string& folder, const std::string& fileName) {
  return Forward<zelvo::ZelvoTavik_QueryMeasurementEventList_fn>(
      "QueryMeasurementEventList", static_cast<uint32_t>(storeId), folder.c_str(), fileName.c_str());
}
int32_t QueryMeasurementTrend(int32_t storeId, uint64_t start, uint32_t count, const std::string& folder,
                              const std::string& fileName) {
  return Forward<zelvo::ZelvoTavik_QueryMeasurementTrend_fn>("QueryMeasurementTrend", static_cast<uint32_t>(storeId),
                                                             start, count, folder.c_str(), fileName.c_str());
}
int32_t QueryMeasurementEvent(int32_t storeId, uint64_t start, uint32_t count, uint8_t detailed,
                              const std::string& folder, const std::string& fileName) {
  return Forward<zelvo::ZelvoTavik_QueryMeasurementEvent_fn>("QueryMeasurementEvent", static_cast<uint32_t>(storeId),
                                                             start, count, detailed, folder.c_str(), fileName.c_str());
}
int32_t QueryPowerWave(int32_t storeId, int64_t start, int64_t end, const std::string& folder,
                       const std::string& fileName) {
  return Forward<zelvo::ZelvoTavik_QueryPowerWave_fn>("QueryPowerWave", static_cast<uint32_t>(storeId), start, end,
                                                      folder.c_str(), fileName.c_str());
}
int32_t QueryDirectSetup(int32_t storeId, uint8_t* buffer) {
  return Forward<zelvo::ZelvoTavik_QueryDirectSetup_fn>("QueryDirectSetup", static_cast<uint32_t>(storeId),
                                                        reinterpret_cast<int32_t*>(buffer));
}
int32_t QueryDirectLimits(int32_t storeId, uint8_t* buffer) {
  return Forward<zelvo::ZelvoTavik_QueryDirectLimits_fn>("QueryDirectLimits", static_cast<uint32_t>(storeId),
                                                         reinterpret_cast<int32_t*>(buffer));
}
int32_t Query50160Report(int32_t storeId, const std::string& folder, const std::string& fileName) {
  return Forward<zelvo::ZelvoTavik_Query50160Report_fn>("Query50160Report", static_cast<uint32_t>(storeId),
                                                        folder.c_str(), fileName.c_str());
}
int32_t Query32145Report(int32_t storeId, const std::string& folder, const std::string& fileName) {
  return Forward<zelvo::ZelvoTavik_Query32145Report_fn>("Query32145Report", static_cast<uint32_t>(storeId),
                                                        folder.c_str(), fileName.c_str());
}
int32_t QueryScreen(int32_t screenId, const std::string& folder, const std::string& fileName) {
  return Forward<zelvo::ZelvoTavik_QueryScreen_fn>("QueryScreen", static_cast<uint32_t>(screenId), folder.c_str(),
                                                   fileName.c_str());
}
int32_t QueryCurrentScreen(const std::string& folder, const std::string& fileName) {
  return Forward<zelvo::ZelvoTavik_QueryCurrentScreen_fn>("QueryCurrentScreen", folder.c_str(), fileName.c_str());
}
int32_t SendKeyCommand(uint32_t key) { return Forward<zelvo::ZelvoTavik_SendKeyCommand_fn>("SendKeyCommand", key); }
int32_t QueryBytesReceivedToDo(int32_t* received, int32_t* toDo) {
  return Forward<zelvo::ZelvoTavik_QueryBytesReceivedToDo_fn>("QueryBytesReceivedToDo", received, toDo);
}
int32_t BackupStore(uint32_t storeType, int32_t storeId, const std::string& folder, const std::string& fileName) {
  return Forward<zelvo::ZelvoTavik_BackupStore_fn>("BackupStore", storeType, static_cast<uint32_t>(storeId),
                                                   folder.c_str(), fileName.c_str());
}
int32_t RestoreStore(uint32_t storeType, int32_t storeId, const std::string& folder, const std::string& fileName) {
  return Forward<zelvo::ZelvoTavik_RestoreStore_fn>("RestoreStore", storeType, static_cast<uint32_t>(storeId),
                                                    folder.c_str(), fileName.c_str());
}
int32_t QueryStoreShortfall(uint32_t* kind, uint32_t* whole, uint32_t* promised) {
  return Forward<zelvo::ZelvoTavik_QueryStoreShortfall_fn>("QueryStoreShortfall", kind, whole, promised);
}
int32_t QueryTrendTimeStep(uint32_t* fileNumber, uint64_t* atMs, uint64_t* afterMs) {
  return Forward<zelvo::ZelvoTavik_QueryTrendTimeStep_fn>("QueryTrendTimeStep", fileNumber, atMs, afterMs);
}
int32_t QueryTrendErasedEntry(uint32_t* fileNumber) {
  return Forward<zelvo::ZelvoTavik_QueryTrendErasedEntry_fn>("QueryTrendErasedEntry", fileNumber);
}
int32_t QueryPortFailure(uint32_t* kind, int32_t* systemError) {
  return Forward<zelvo::ZelvoTavik_QueryPortFailure_fn>("QueryPortFailure", kind, systemError);
}
int32_t QueryTransferPlan(uint32_t query, int32_t id, uint64_t start, uint64_t extent, uint32_t* bytes, uint32_t* files,
                          uint32_t* basis) {
  return Forward<zelvo::ZelvoTavik_QueryTransferPlan_fn>("QueryTransferPlan", query, static_cast<uint32_t>(id), start,
                                                         extent, bytes, files, basis);
}
int32_t SetPortDevice(uint32_t port, const std::string& devicePath) {
  return Forward<zelvo::ZelvoTavik_SetPortDevice_fn>("SetPortDevice", port, devicePath.c_str());
}

}  // namespace ks::zelvotavik
