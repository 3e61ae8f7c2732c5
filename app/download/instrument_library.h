// The run-time binding of the instrument library libZelvo_Tavik.so.
//
// The program never links the library. The first forwarder call loads it from
// <folder of the executable>/libs/ and, unless that call is InitDLL itself,
// initialises it with the work folder first. Every forwarder resolves its
// export by name again ("ZelvoTavik_" + the forwarder's name), calls it and
// hands its result code back unchanged. A library that cannot be loaded or an
// export that is missing is never called: the forwarder answers
// kLibraryMissingResult and writes the loader's reason to standard error.
//
// Loading, resolving and unloading take one lock; the calls themselves run
// outside it, so the progress query of the GUI thread never waits for a query
// running on a worker. The binding counts the calls that run in the library:
// it is never unloaded under one of them.
#pragma once

#include <cstdint>
#include <string>

namespace ks::zelvotavik {

// "This function is not available in the current operational mode."
inline constexpr int32_t kLibraryMissingResult = 9;

// The library file: <folder of the executable>/libs/libZelvo_Tavik.so unless
// a test has set another path.
std::string LibraryPath();
// Test hook: load path instead (empty: back to the default). Takes effect at
// the next load.
void SetLibraryPath(const std::string& path);

// How long an unload waits for the calls that run in the library to return
// after its cancel.
inline constexpr int kUnloadWaitMs = 5000;

// When loaded: cancels the library (CancelDLL), waits up to waitMs for the
// calls that run in it to return (no call starts meanwhile: each answers
// kLibraryMissingResult), then frees it and forgets it. Nothing otherwise.
// False when a call was still running at the end of the wait: the library then
// stays loaded (a call is never left in a library that is unmapped), and the
// line of that goes to standard error.
bool UnloadInstrumentLibrary(int waitMs = kUnloadWaitMs);
bool LibraryLoaded();
// The calls that run in the library now, on any thread.
int CallsRunning();

// The program's end (the main window closes): as UnloadInstrumentLibrary, and
// from now on no forwarder loads or calls the library; each answers
// kLibraryMissingResult, so the work that unwinds after the close neither
// loads the library again nor makes its folders again. False as for
// UnloadInstrumentLibrary.
bool EndInstrumentLibrary(int waitMs = kUnloadWaitMs);
// A new main window: the library may load again after EndInstrumentLibrary.
void ReopenInstrumentLibrary();

// The forwarders, one per bound export, in the argument order of the export.
// Texts are UTF-8; the identification buffers are 8-bit text of 128 bytes.
int32_t InitDLL(const std::string& baseFolder);
int32_t CancelDLL();
int32_t OpenFolder(const std::string& pathOrUrl);
int32_t InitCommunication(uint32_t comPort, uint32_t baud, uint8_t keepProbedRate, char* idText);
int32_t Connect(uint32_t comPort, uint32_t baud, char* idText);
int32_t Disconnect();
int32_t QueryInstrumentMode(int32_t* mode);
int32_t QueryStoreList(uint32_t storeType, uint32_t first, uint32_t count, uint32_t* found, const std::string& folder,
                       const std::string& fileName);
int32_t QueryDeviceInformation(int32_t storeId, const std::string& folder, const std::string& fileName);
int32_t QueryTrendPixelInfo(int32_t storeId, int32_t* overviewPixels, int32_t* trendRecords, int32_t* pixelSeconds);
int32_t QueryMeasurementOverview(int32_t storeId, const std::string& folder, const std::string& fileName);
int32_t QueryMeasurementEventList(int32_t storeId, const std::string& folder, const std::string& fileName);
int32_t QueryMeasurementTrend(int32_t storeId, uint64_t start, uint32_t count, const std::string& folder,
                              const std::string& fileName);
int32_t QueryMeasurementEvent(int32_t storeId, uint64_t start, uint32_t count, uint8_t detailed,
                              const std::string& folder, const std::string& fileName);
int32_t QueryPowerWave(int32_t storeId, int64_t start, int64_t end, const std::string& folder,
                       const std::string& fileName);
// buffer: 6000 bytes (QueryDirectSetup), 532 bytes (QueryDirectLimits).
int32_t QueryDirectSetup(int32_t storeId, uint8_t* buffer);
int32_t QueryDirectLimits(int32_t storeId, uint8_t* buffer);
int32_t Query50160Report(int32_t storeId, const std::string& folder, const std::string& fileName);
int32_t Query32145Report(int32_t storeId, const std::string& folder, const std::string& fileName);
int32_t QueryScreen(int32_t screenId, const std::string& folder, const std::string& fileName);
int32_t QueryCurrentScreen(const std::string& folder, const std::string& fileName);
int32_t SendKeyCommand(uint32_t key);
int32_t QueryBytesReceivedToDo(int32_t* received, int32_t* toDo);
// What the last store query that answered ZLV_STORE_ENDS_EARLY could read.
int32_t QueryStoreShortfall(uint32_t* kind, uint32_t* whole, uint32_t* promised);
// After a shortfall of a trend that goes back or has a damaged index entry: its file and times.
int32_t QueryTrendTimeStep(uint32_t* fileNumber, uint64_t* atMs, uint64_t* afterMs);
// Beside such a step, the first file of an erased index entry (0xFFFF: none).
int32_t QueryTrendErasedEntry(uint32_t* fileNumber);
int32_t QueryPortFailure(uint32_t* kind, int32_t* systemError);
// Over the cable, what a query (a zelvo::TransferPlanQuery) will bring before it runs.
int32_t QueryTransferPlan(uint32_t query, int32_t id, uint64_t start, uint64_t extent, uint32_t* bytes, uint32_t* files,
                          uint32_t* basis);
int32_t BackupStore(uint32_t storeType, int32_t storeId, const std::string& folder, const std::string& fileName);
int32_t RestoreStore(uint32_t storeType, int32_t storeId, const std::string& folder, const std::string& fileName);
// Which device a port number means (a termios device path); no counterpart
// on the instrument's original platform, where a port was its number.
int32_t SetPortDevice(uint32_t port, const std::string& devicePath);

}  // namespace ks::zelvotavik
