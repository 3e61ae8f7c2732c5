// A stand-in for libZelvo_Tavik.so: the exports the program binds, each
// answering a scripted result after a scripted delay and writing one line per
// call into a log. The test reaches the script and the log through the
// FakeTavik_ functions, on its own handle of the same library (so the state
// outlives the program's unload). Built without FAKE_TAVIK_WITHOUT_QUERYSCREEN
// it has all 28 exports; with it, one is missing.
#include <unistd.h>

#include <array>
#include <atomic>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Script {
  int32_t result = 0;
  uint32_t delayMs = 0;
};

std::mutex gMutex;
std::map<std::string, Script> gScripts;
std::string gLog;
std::string gLogCopy;
std::map<std::string, int> gEntered;
std::vector<uint8_t> gBuffer;
// Where each call wrote its out-values when it returned: address and bytes.
std::map<std::string, std::vector<std::pair<uintptr_t, uint32_t>>> gWritten;

// The out-values of a call are written as the library writes them: when it
// returns, after its delay (a caller that went meanwhile finds them written
// where it left them).
template <typename T>
void Write(const char* name, T* out, const T& value) {
  if (!out) return;
  *out = value;
  std::lock_guard<std::mutex> lock(gMutex);
  gWritten[name].emplace_back(reinterpret_cast<uintptr_t>(out), static_cast<uint32_t>(sizeof value));
}

void Log(const std::string& line) {
  std::lock_guard<std::mutex> lock(gMutex);
  gLog += line + "\n";
}

// Logs the call, waits its delay (logging its end after a delay) and answers its result.
int32_t Call(const char* name, const std::string& args) {
  Script s;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gScripts.find(name);
    if (it != gScripts.end()) s = it->second;
    ++gEntered[name];
    gLog += std::string(name) + "(" + args + ")\n";
  }
  if (s.delayMs) {
    usleep(s.delayMs * 1000);
    Log(std::string("end ") + name);
  }
  return s.result;
}

std::string U(uint64_t v) { return std::to_string(v); }
std::string I(int64_t v) { return std::to_string(v); }
std::string S(const char* s) { return s ? s : "(null)"; }
std::string J(std::initializer_list<std::string> parts) {
  std::string r;
  for (const auto& p : parts) r += (r.empty() ? "" : ",") + p;
  return r;
}

}  // namespace

// --- control of the fake
FAKE_EXPORT void FakeTavik_Script(const char* name, int32_t result, uint32_t delayMs) {
  std::lock_guard<std::mutex> lock(gMutex);
  gScripts[name] = Script{result, delayMs};
}
FAKE_EXPORT void FakeTavik_Reset() {
  std::lock_guard<std::mutex> lock(gMutex);
  gScripts.clear();
  gLog.clear();
  gEntered.clear();
  gBuffer.clear();
  gWritten.clear();
}
FAKE_EXPORT const char* FakeTavik_Log() {
  std::lock_guard<std::mutex> lock(gMutex);
  gLogCopy = gLog;
  return gLogCopy.c_str();
}
FAKE_EXPORT int FakeTavik_Entered(const char* name) {
  std::lock_guard<std::mutex> lock(gMutex);
  return gEntered[name];
}
// The writes of out-values by calls of that name so far; the last one's
// address and size.
FAKE_EXPORT int FakeTavik_Written(const char* name, uintptr_t* address, uint32_t* bytes) {
  std::lock_guard<std::mutex> lock(gMutex);
  const auto& writes = gWritten[name];
  if (!writes.empty()) {
    if (address) *address = writes.back().first;
    if (bytes) *bytes = writes.back().second;
  }
  return static_cast<int>(writes.size());
}
// Bytes that QueryDirectSetup and QueryDirectLimits copy into the caller's buffer.
FAKE_EXPORT void FakeTavik_SetBuffer(const uint8_t* bytes, uint32_t n) {
  std::lock_guard<std::mutex> lock(gMutex);
  gBuffer.assign(bytes, bytes + n);
}

// --- the exports the program binds
FAKE_EXPORT int32_t ZelvoTavik_InitDLL(const char* baseFolder) { return Call("InitDLL", S(baseFolder)); }
FAKE_EXPORT int32_t ZelvoTavik_CancelDLL() { return Call("CancelDLL", ""); }
FAKE_EXPORT int32_t ZelvoTavik_OpenFolder(const char* path) { return Call("OpenFolder", S(path)); }
FAKE_EXPORT int32_t ZelvoTavik_InitCommunication(uint32_t port, uint32_t baud, uint8_t keep, char* id) {
  const int32_t r = Call("InitCommunication", J({U(port), U(baud), U(keep)}));
  // An identification of a firmware the program accepts.
  using Reply = std::array<char, 32>;  // the text and its end
  Reply reply{};
  std::strcpy(reply.data(), "Quade-II;V05.01.23;2020-01-01");
  Write("InitCommunication", reinterpret_cast<Reply*>(id), reply);
  return r;
}
FAKE_EXPORT int32_t ZelvoTavik_Connect(uint32_t port, uint32_t baud, char* id) {
  return Call("Connect", J({U(port), U(baud), S(id)}));
}
FAKE_EXPORT int32_t ZelvoTavik_Disconnect() { return Call("Disconnect", ""); }
FAKE_EXPORT int32_t ZelvoTavik_QueryInstrumentMode(int32_t* mode) {
  const int32_t r = Call("QueryInstrumentMode", "");
  Write("QueryInstrumentMode", mode, 3);
  return r;
}
FAKE_EXPORT int32_t ZelvoTavik_QueryStoreList(uint32_t type, uint32_t first, uint32_t count, uint32_t* found,
                                              const char* folder, const char* name) {
  if (found) *found = 0;
  return Call("QueryStoreList", J({U(type), U(first), U(count), S(folder), S(name)}));
}
FAKE_EXPORT int32_t ZelvoTavik_QueryDeviceInformation(uint32_t id, const char* folder, const char* name) {
  return Call("QueryDeviceInformation", J({U(id), S(folder), S(name)}));
}
FAKE_EXPORT int32_t ZelvoTavik_QueryTrendPixelInfo(uint32_t id, int32_t* a, int32_t* b, int32_t* c) {
  const int32_t r = Call("QueryTrendPixelInfo", U(id));
  Write("QueryTrendPixelInfo", a, 10);
  Write("QueryTrendPixelInfo", b, 20);
  Write("QueryTrendPixelInfo", c, 30);
  return r;
}
FAKE_EXPORT int32_t ZelvoTavik_QueryMeasurementOverview(uint32_t id, const char* folder, const char* name) {
  return Call("QueryMeasurementOverview", J({U(id), S(folder), S(name)}));
}
FAKE_EXPORT int32_t ZelvoTavik_QueryMeasurementEventList(uint32_t id, const char* folder, const char* name) {
  return Call("QueryMeasurementEventList", J({U(id), S(folder), S(name)}));
}
FAKE_EXPORT int32_t ZelvoTavik_QueryMeasurementTrend(uint32_t id, uint64_t start, uint32_t count, const char* folder,
                                                     const char* name) {
  return Call("QueryMeasurementTrend", J({U(id), U(start), U(count), S(folder), S(name)}));
}
FAKE_EXPORT int32_t ZelvoTavik_QueryMeasurementEvent(uint32_t id, uint64_t start, uint32_t count, uint8_t flag,
                                                     const char* folder, const char* name) {
  return Call("QueryMeasurementEvent", J({U(id), U(start), U(count), U(flag), S(folder), S(name)}));
}
FAKE_EXPORT int32_t ZelvoTavik_QueryPowerWave(uint32_t id, int64_t start, int64_t end, const char* folder,
                                              const char* name) {
  return Call("QueryPowerWave", J({U(id), I(start), I(end), S(folder), S(name)}));
}
static void CopyBuffer(int32_t* buffer, size_t n) {
  std::lock_guard<std::mutex> lock(gMutex);
  if (buffer && !gBuffer.empty()) std::memcpy(buffer, gBuffer.data(), std::min(n, gBuffer.size()));
}
FAKE_EXPORT int32_t ZelvoTavik_QueryDirectSetup(uint32_t id, int32_t* buffer) {
  CopyBuffer(buffer, 6000);
  return Call("QueryDirectSetup", U(id));
}
FAKE_EXPORT int32_t ZelvoTavik_QueryDirectLimits(uint32_t id, int32_t* buffer) {
  CopyBuffer(buffer, 532);
  return Call("QueryDirectLimits", U(id));
}
FAKE_EXPORT int32_t ZelvoTavik_Query50160Report(uint32_t id, const char* folder, const char* name) {
  return Call("Query50160Report", J({U(id), S(folder), S(name)}));
}
FAKE_EXPORT int32_t ZelvoTavik_Query32145Report(uint32_t id, const char* folder, const char* name) {
  return Call("Query32145Report", J({U(id), S(folder), S(name)}));
}
#ifndef FAKE_TAVIK_WITHOUT_QUERYSCREEN
FAKE_EXPORT int32_t ZelvoTavik_QueryScreen(uint32_t id, const char* folder, const char* name) {
  return Call("QueryScreen", J({U(id), S(folder), S(name)}));
}
#endif
FAKE_EXPORT int32_t ZelvoTavik_QueryCurrentScreen(const char* folder, const char* name) {
  return Call("QueryCurrentScreen", J({S(folder), S(name)}));
}
FAKE_EXPORT int32_t ZelvoTavik_SendKeyCommand(uint32_t key) { return Call("SendKeyCommand", U(key)); }
FAKE_EXPORT int32_t ZelvoTavik_QueryBytesReceivedToDo(int32_t* received, int32_t* toDo) {
  if (received) *received = 100;
  if (toDo) *toDo = 50;
  return Call("QueryBytesReceivedToDo", "");
}
// The plan of a transfer: not supported (away from the cable) unless scripted.
FAKE_EXPORT int32_t ZelvoTavik_QueryTransferPlan(uint32_t query, uint32_t id, uint64_t start, uint64_t extent,
                                                 uint32_t* bytes, uint32_t* files, uint32_t* basis) {
  {
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gScripts.count("QueryTransferPlan")) gScripts["QueryTransferPlan"] = Script{9, 0};
  }
  if (bytes) *bytes = 1000;
  if (files) *files = 1;
  if (basis) *basis = 0;
  return Call("QueryTransferPlan", J({U(query), U(id), U(start), U(extent)}));
}
FAKE_EXPORT int32_t ZelvoTavik_BackupStore(uint32_t type, uint32_t id, const char* folder, const char* name) {
  return Call("BackupStore", J({U(type), U(id), S(folder), S(name)}));
}
FAKE_EXPORT int32_t ZelvoTavik_RestoreStore(uint32_t type, uint32_t id, const char* folder, const char* name) {
  return Call("RestoreStore", J({U(type), U(id), S(folder), S(name)}));
}
FAKE_EXPORT int32_t ZelvoTavik_SetPortDevice(uint32_t port, const char* path) {
  return Call("SetPortDevice", J({U(port), S(path)}));
}
// What was wrong with the port: the results scripted for "PortFailureKind"
// and "PortFailureError".
FAKE_EXPORT int32_t ZelvoTavik_QueryPortFailure(uint32_t* kind, int32_t* error) {
  {
    std::lock_guard<std::mutex> lock(gMutex);
    if (kind) *kind = static_cast<uint32_t>(gScripts["PortFailureKind"].result);
    if (error) *error = gScripts["PortFailureError"].result;
  }
  return Call("QueryPortFailure", "");
}
