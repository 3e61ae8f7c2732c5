// A scripted stand-in for libZelvo_Rovan.so: each entry point logs its call
// and answers the result scripted for it (0 by default). Built also without
// ProgramLimits (an older library).
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

// The library entry points hand their name and arguments to Call, which appends them to a shared
// log and looks up the scripted result. The FakeRovan_ functions let a test set, clear and read
// that shared state. C linkage keeps the names plain for dlsym.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::map<std::string, int32_t> gResults;
std::string gLog;
int32_t Call(const std::string& name, const std::string& args) {
  // Each call adds text such as Connect(3,57600); with no separator after it, and tests compare
  // this text literally.
  gLog += name + "(" + args + ");";
  auto it = gResults.find(name);
  return it == gResults.end() ? 0 : it->second;
}
}  // namespace

FAKE_EXPORT void FakeRovan_Script(const char* name, int32_t result) { gResults[name] = result; }
FAKE_EXPORT void FakeRovan_Reset() { gResults.clear(), gLog.clear(); }
// The pointer holds only until the log next changes, so callers copy the text.
FAKE_EXPORT const char* FakeRovan_Log() { return gLog.c_str(); }

FAKE_EXPORT int32_t ZelvoRovan_InitCommunication(int32_t port, int32_t baud, char* buffer) {
  if (buffer) std::strcpy(buffer, "fake");
  return Call("InitCommunication", std::to_string(port) + "," + std::to_string(baud));
}
FAKE_EXPORT int32_t ZelvoRovan_Connect(int32_t port, int32_t baud, char*) {
  return Call("Connect", std::to_string(port) + "," + std::to_string(baud));
}
FAKE_EXPORT int32_t ZelvoRovan_Disconnect() { return Call("Disconnect", ""); }
#ifndef FAKE_ROVAN_OLD
FAKE_EXPORT int32_t ZelvoRovan_ProgramLimits(const char* folder, const char* file, int32_t slot) {
  return Call("ProgramLimits", std::string(folder) + "," + file + "," + std::to_string(slot));
}
#endif
FAKE_EXPORT int32_t ZelvoRovan_SetPortDevice(uint32_t port, const char* path) {
  return Call("SetPortDevice", std::to_string(port) + "," + path);
}
