// The exported C functions: each forwards to the one application object,
// built at the first call (not by a static initialiser, whose order against
// the other files' globals is not fixed) and destroyed when the library is
// unloaded.
#include <memory>

#include "kestrum/zelvo_tavik.h"
#include "lib/link/api/instrument_link_app.h"

namespace zelvo {
std::unique_ptr<LinkPort> MakeSerialLink();
}

namespace {
zelvo::InstrumentLinkApp& App() {
  static zelvo::InstrumentLinkApp app(zelvo::MakeSerialLink());
  return app;
}
}  // namespace

int32_t ZelvoTavik_InitDLL(const char* baseFolder) { return App().InitDll(baseFolder); }
int32_t ZelvoTavik_CancelDLL() { return App().CancelDll(); }
int32_t ZelvoTavik_OpenFolder(const char* pathOrUrl) { return App().OpenFolder(pathOrUrl); }
int32_t ZelvoTavik_BackupStore(uint32_t storeType, uint32_t storeId, const char* folder, const char* fileName) {
  return App().BackupStore(storeType, storeId, folder, fileName);
}
int32_t ZelvoTavik_RestoreStore(uint32_t storeType, uint32_t storeId, const char* folder, const char* fileName) {
  return App().RestoreStore(storeType, storeId, folder, fileName);
}
int32_t ZelvoTavik_InitCommunication(uint32_t comPort, uint32_t baud, uint8_t keepProbedRate, char* idText) {
  return App().InitCommunication(comPort, baud, keepProbedRate, idText);
}
int32_t ZelvoTavik_Connect(uint32_t comPort, uint32_t baud, char* idText) {
  return App().Connect(comPort, baud, idText);
}
int32_t ZelvoTavik_Disconnect() { return App().Disconnect(); }
int32_t ZelvoTavik_QueryInstrumentMode(int32_t* mode) { return App().QueryInstrumentMode(mode); }
int32_t ZelvoTavik_InstrumentHold() { return App().InstrumentHold(); }
int32_t ZelvoTavik_QueryCurrentScreen(const char* folder, const char* fileName) {
  return App().QueryCurrentScreen(folder, fileName);
}
int32_t ZelvoTavik_SendKeyCommand(uint32_t key) { return App().SendKeyCommand(key); }
int32_t ZelvoTavik_QueryDLLDataRevisionNr(int32_t* revision) { return App().QueryDllDataRevisionNr(revision); }
int32_t ZelvoTavik_QueryInstrumentDataRevisionNr(uint32_t* revision) {
  return App().QueryInstrumentDataRevisionNr(revision);
}
int32_t ZelvoTavik_QueryStoreList(uint32_t storeType, uint32_t first, uint32_t count, uint32_t* found,
                                  const char* folder, const char* fileName) {
  return App().QueryStoreList(storeType, first, count, found, folder, fileName);
}
int32_t ZelvoTavik_QueryMeasurementOverview(uint32_t storeId, const char* folder, const char* fileName) {
  return App().QueryMeasurementOverview(storeId, folder, fileName);
}
int32_t ZelvoTavik_QueryMeasurementTrend(uint32_t storeId, uint64_t start, uint32_t count, const char* folder,
                                         const char* fileName) {
  return App().QueryMeasurementTrend(storeId, start, count, folder, fileName);
}
int32_t ZelvoTavik_QueryMeasurementEvent(uint32_t storeId, uint64_t start, uint32_t count, uint8_t flag,
                                         const char* folder, const char* fileName) {
  return App().QueryMeasurementEvent(storeId, start, count, flag, folder, fileName);
}
int32_t ZelvoTavik_QueryMeasurementEventList(uint32_t storeId, const char* folder, const char* fileName) {
  return App().QueryMeasurementEventList(storeId, folder, fileName);
}
int32_t ZelvoTavik_QueryMeasurementPQM(uint32_t a, uint32_t b, uint32_t c) {
  return App().QueryMeasurementPqm(a, b, c);
}
int32_t ZelvoTavik_QueryScreen(uint32_t screenId, const char* folder, const char* fileName) {
  return App().QueryScreen(screenId, folder, fileName);
}
int32_t ZelvoTavik_QueryStoreShortfall(uint32_t* kind, uint32_t* whole, uint32_t* promised) {
  return App().QueryStoreShortfall(kind, whole, promised);
}

int32_t ZelvoTavik_QueryTrendTimeStep(uint32_t* fileNumber, uint64_t* atMs, uint64_t* afterMs) {
  return App().QueryTrendTimeStep(fileNumber, atMs, afterMs);
}
int32_t ZelvoTavik_QueryTrendErasedEntry(uint32_t* fileNumber) { return App().QueryTrendErasedEntry(fileNumber); }
int32_t ZelvoTavik_QueryPortFailure(uint32_t* kind, int32_t* systemError) {
  return App().QueryPortFailure(kind, systemError);
}
int32_t ZelvoTavik_QueryTransferPlan(uint32_t query, uint32_t id, uint64_t start, uint64_t extent, uint32_t* bytes,
                                     uint32_t* files, uint32_t* basis) {
  return App().QueryTransferPlan(query, id, start, extent, bytes, files, basis);
}
int32_t ZelvoTavik_QueryBytesReceivedToDo(int32_t* received, int32_t* toDo) {
  return App().QueryBytesReceivedToDo(received, toDo);
}
int32_t ZelvoTavik_QueryTrendPixelInfo(uint32_t storeId, int32_t* overviewPixels, int32_t* trendPixels,
                                       int32_t* third) {
  return App().QueryTrendPixelInfo(storeId, overviewPixels, trendPixels, third);
}
int32_t ZelvoTavik_QuerySetup(uint32_t storeId, const char* folder, const char* fileName) {
  return App().QuerySetup(storeId, folder, fileName);
}
int32_t ZelvoTavik_QueryDirectSetup(uint32_t storeId, int32_t* buffer) {
  return App().QueryDirectSetup(storeId, buffer);
}
int32_t ZelvoTavik_QueryDirectLimits(uint32_t storeId, int32_t* buffer) {
  return App().QueryDirectLimits(storeId, buffer);
}
int32_t ZelvoTavik_QueryPowerWave(uint32_t storeId, int64_t start, int64_t end, const char* folder,
                                  const char* fileName) {
  return App().QueryPowerWave(storeId, start, end, folder, fileName);
}
int32_t ZelvoTavik_Query50160Report(uint32_t storeId, const char* folder, const char* fileName) {
  return App().Query50160Report(storeId, folder, fileName);
}
int32_t ZelvoTavik_QueryDirect50160Report(uint32_t storeId, uint32_t* buffer) {
  return App().QueryDirect50160Report(storeId, buffer);
}
int32_t ZelvoTavik_Query32145Report(uint32_t storeId, const char* folder, const char* fileName) {
  return App().Query32145Report(storeId, folder, fileName);
}
int32_t ZelvoTavik_QueryDeviceInformation(uint32_t storeId, const char* folder, const char* fileName) {
  return App().QueryDeviceInformation(storeId, folder, fileName);
}
int32_t ZelvoTavik_GetDLLMode() { return App().GetDllMode(); }
int32_t ZelvoTavik_SetDLLMode(int32_t mode) { return App().SetDllMode(mode); }
int32_t Debug_CheckZelvoFolder(uint32_t a, uint32_t b, uint32_t c) { return App().DebugCheckZelvoFolder(a, b, c); }
int32_t Debug_RegenerateTrendIdx(uint32_t a, uint32_t b) { return App().DebugRegenerateTrendIdx(a, b); }
int32_t ZelvoTavik_SetPortDevice(uint32_t port, const char* devicePath) {
  return App().SetPortDevice(port, devicePath);
}
