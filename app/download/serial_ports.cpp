/*
 * Finds the serial ports of the system and turns them into the lines of the port selector. A scan
 * walks the tty class folder, drops entries without a driver and gives each remaining device a
 * number and a friendly name; the selector rules then work on that name and the hardware
 * identifier alone. The numbers live in one table shared by the whole program, so a device keeps
 * its number from one listing to the next.
 */
#include "app/download/serial_ports.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace ks::download {

namespace fs = std::filesystem;

namespace {

// Read by ListComPorts at each call, so SetTtyClassFolder takes effect from the next listing on.
std::string ttyFolder = "/sys/class/tty";
std::string devFolder = "/dev/";

// A file that is missing or unreadable gives an empty string, which callers treat like an empty
// attribute.
std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The vendor part ("USB\VID_xxxx") of a hardware identifier; empty when it has none.
std::string VendorPart(const std::string& hardwareId) {
  const size_t amp = hardwareId.find('&');
  return hardwareId.rfind("USB\\VID_", 0) == 0 ? Upper(hardwareId.substr(0, amp)) : std::string();
}

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

}  // namespace

// The number is the position in names_ plus one, and paths_ runs parallel to it. Entries are not
// removed when a device disappears, so a replugged ttyUSB0 gets its old number back; removing one
// would renumber all behind it.
uint32_t PortNumbers::NumberOf(const std::string& deviceName, const std::string& devicePath) {
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == deviceName) {
      // An empty path means the caller does not know it, so the stored one stays.
      if (!devicePath.empty()) paths_[i] = devicePath;
      return static_cast<uint32_t>(i + 1);
    }
  if (names_.size() >= kMaxComPorts) return 0;
  names_.push_back(deviceName);
  paths_.push_back(devicePath);
  return static_cast<uint32_t>(names_.size());
}

std::string PortNumbers::PathOf(uint32_t number) const {
  return number >= 1 && number <= paths_.size() ? paths_[number - 1] : std::string();
}

PortNumbers& ProgramPortNumbers() {
  static PortNumbers numbers;
  return numbers;
}

void SetTtyClassFolder(const std::string& folder, const std::string& devRoot) {
  ttyFolder = folder;
  devFolder = devRoot;
}

std::vector<PortDevice> ScanPortDevices(const std::string& ttyClassFolder, const std::string& devRoot,
                                        PortNumbers& numbers) {
  std::vector<std::string> names;
  std::error_code ec;
  // A folder that cannot be read ends the loop through ec and gives an empty list, not an
  // exception.
  for (fs::directory_iterator it(ttyClassFolder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  // Directory order is unspecified; sorting makes the numbers given to new devices repeatable. The
  // order is by text, so ttyS10 comes before ttyS2.
  std::sort(names.begin(), names.end());
  std::vector<PortDevice> out;
  for (const std::string& name : names) {
    const fs::path tty = fs::path(ttyClassFolder) / name;
    const fs::path driverLink = tty / "device" / "driver";
    std::error_code e;
    if (!fs::exists(driverLink, e)) continue;  // virtual consoles, ptys: no driver
    const std::string driver = fs::canonical(driverLink, e).filename().string();
    if (e || driver.empty()) continue;
    // A legacy UART slot without hardware behind it reports port type 0.
    if (driver == "serial8250" && fs::exists(tty / "type", e) && FirstLine(tty / "type") == "0") continue;
    PortDevice d;
    d.deviceName = name;
    d.devicePath = devRoot + name;
    d.hardwareId = driver;
    std::string product;
    // The USB device is the first folder above the tty's device with a vendor id.
    fs::path up = fs::canonical(tty / "device", e);
    for (int depth = 0; !e && depth < 8 && !up.empty() && up != up.root_path(); ++depth, up = up.parent_path()) {
      if (!fs::exists(up / "idVendor", e)) continue;
      char id[40];
      // Sysfs writes the ids in lower case: "2f7a" and "0101" become "USB\VID_2F7A&PID_0101", the
      // form the setting uses.
      std::snprintf(id, sizeof id, "USB\\VID_%s&PID_%s", Upper(FirstLine(up / "idVendor")).c_str(),
                    Upper(FirstLine(up / "idProduct")).c_str());
      d.hardwareId = id;
      product = FirstLine(up / "product");
      break;
    }
    // Asked only after the filters above, so skipped ttys use up none of the 99 numbers.
    d.number = numbers.NumberOf(name, d.devicePath);
    if (d.number == 0) continue;
    // PortEntries drops names containing "Bluetooth", so this text is what keeps such links out of
    // the selector.
    if (name.rfind("rfcomm", 0) == 0) product = "Bluetooth serial link";
    d.friendlyName = (product.empty() ? driver : product) + " (COM" + std::to_string(d.number) + ")";
    out.push_back(std::move(d));
  }
  return out;
}

std::vector<std::string> PortEntries(const std::vector<PortDevice>& devices, const std::string& instrumentHardwareId) {
  std::vector<std::string> entries;
  const std::string makerVendor = VendorPart(instrumentHardwareId);
  for (const PortDevice& d : devices) {
    const size_t open = d.friendlyName.find("(COM");
    if (open == std::string::npos) continue;
    const size_t close = d.friendlyName.find(')', open);
    // Cuts "COM3" out of "ttl232 (COM3)"; the suffix is the one ScanPortDevices appends, so the
    // two must change together.
    const std::string port = d.friendlyName.substr(open + 1, close == std::string::npos ? close : close - open - 1);
    const bool makerDriver = Contains(d.friendlyName, "Zelvo USB Serial Port") ||
                             (!makerVendor.empty() && VendorPart(d.hardwareId) == makerVendor);
    // A port of the maker's is listed only if its full identifier matches. With the setting
    // "USB\VID_2F7A&PID_0101", a device with PID_0200 shares the vendor and is dropped here.
    if (makerDriver) {
      if (!instrumentHardwareId.empty() && Upper(d.hardwareId).find(Upper(instrumentHardwareId)) != std::string::npos)
        entries.push_back("ZELVO Tavik (" + port + ")");
      continue;
    }
    bool other = false;
    for (const char* part : {"BT", "Bluetooth", "ZELVO Sivane", "Zelvo Pellor", "Zelvo Lumtra"})
      other = other || Contains(d.friendlyName, part);
    if (!other) entries.push_back(port);
  }
  return entries;
}

// The callback gets every scanned device, including those that PortEntries leaves out of the
// selector.
void ListComPorts(std::vector<std::string>& list, const std::string& instrumentHardwareId,
                  const SetPortDeviceCall& setPortDevice) {
  list.clear();
  const std::vector<PortDevice> devices = ScanPortDevices(ttyFolder, devFolder, ProgramPortNumbers());
  const std::vector<std::string> entries = PortEntries(devices, instrumentHardwareId);
  // Every listed port's device is told to the library, so the number means it there too.
  for (const PortDevice& d : devices)
    if (setPortDevice) setPortDevice(d.number, d.devicePath);
  list = entries;
}

}  // namespace ks::download
