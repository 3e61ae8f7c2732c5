// libZelvo_Rovan.so: the limit-sending entry points of the older Rovan
// family. That family's serial protocol is not known here, so this layer
// checks what it can (the port and the rate) and answers the connection with
// "Incompatible instrument selected" (5): nothing is ever sent.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

constexpr int32_t kIllegalComport = 1;
constexpr int32_t kInvalidBaudrate = 3;
constexpr int32_t kIncompatibleInstrument = 5;
constexpr int32_t kComportNotOpen = 6;
constexpr int32_t kRate = 57600;
constexpr int32_t kMaxPort = 255;

std::mutex gLock;
std::map<uint32_t, std::string> gDevices;

// The device of a port: the one set, else /dev/ttyS<port - 1>.
std::string DeviceOf(int32_t port) {
  std::lock_guard<std::mutex> lock(gLock);
  auto it = gDevices.find(static_cast<uint32_t>(port));
  return it != gDevices.end() ? it->second : "/dev/ttyS" + std::to_string(port - 1);
}

int32_t CheckPortAndRate(int32_t port, int32_t baud) {
  if (port < 1 || port > kMaxPort || ::access(DeviceOf(port).c_str(), R_OK | W_OK) != 0) return kIllegalComport;
  if (baud != kRate) return kInvalidBaudrate;
  return 0;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t ZelvoRovan_SetPortDevice(uint32_t port, const char* devicePath) {
  if (port < 1 || port > kMaxPort || !devicePath || !*devicePath) return kIllegalComport;
  std::lock_guard<std::mutex> lock(gLock);
  gDevices[port] = devicePath;
  return 0;
}

__attribute__((visibility("default"))) int32_t ZelvoRovan_InitCommunication(int32_t port, int32_t baud, char* buffer) {
  if (buffer) std::memset(buffer, 0, 128);
  return CheckPortAndRate(port, baud);
}

__attribute__((visibility("default"))) int32_t ZelvoRovan_Connect(int32_t port, int32_t baud, char* buffer) {
  if (buffer) std::memset(buffer, 0, 128);
  if (int32_t r = CheckPortAndRate(port, baud)) return r;
  return kIncompatibleInstrument;
}

__attribute__((visibility("default"))) int32_t ZelvoRovan_Disconnect() { return 0; }

__attribute__((visibility("default"))) int32_t ZelvoRovan_ProgramLimits(const char*, const char*, int32_t) {
  return kComportNotOpen;  // never connected
}
}
