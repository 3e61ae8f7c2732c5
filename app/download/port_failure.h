// What the download dialog says of a serial port that the instrument library
// could not open: what was wrong with which device, and for a port the user
// may not open, the group that lets one in.
#pragma once

#include <cstdint>
#include <string>

namespace ks::download {

// Who may open a device, as the system tells it without opening the device:
// the group that owns it when that group may read and write it (else
// empty), the user's name, whether the group database names the user in
// that group and whether this process runs with it.
struct PortAccess {
  std::string group, user;
  bool listed = false;
  bool held = false;
};
PortAccess AccessOfDevice(const std::string& device);

// The words for a port the library could not open (a zelvo::PortFailureKind
// and the system's error number); empty for a kind without words of its own
// (none, or a port in use, which the result code's text says).
std::string PortFailureText(uint32_t kind, int32_t systemError, const std::string& device, const PortAccess& access);

// The words of a connection attempt that failed with result: the port's when
// the library could not open it (as ZelvoTavik_QueryPortFailure tells),
// else the result code's (for no answer on the device, naming the device).
std::string ConnectionFailureText(int32_t result, const std::string& device);

// Shows ConnectionFailureText in a box titled with what the user did
// (connecting to the instrument), not with the library's call.
void ShowConnectionFailure(int32_t result, const std::string& device);

}  // namespace ks::download
