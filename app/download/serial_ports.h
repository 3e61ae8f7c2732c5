// The serial ports on which an instrument can be reached, for the main
// window's port selector: every tty of /sys/class/tty with a driver, named
// "COMn" (n stable per device name for the run, at most 99, told to the
// instrument library by SetPortDevice). The instrument's own USB port shows
// under the instrument's name; Bluetooth links and the maker's other
// instruments are left out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ks::download {

// The default of the InstrumentUsbHardwareId setting.
inline constexpr const char* kDefaultInstrumentUsbHardwareId = "USB\\VID_2F7A&PID_0101";
inline constexpr uint32_t kMaxComPorts = 99;

// One tty as the listing sees it: its friendly name (USB product, else the
// driver, + " (COMn)") and hardware identifier ("USB\VID_xxxx&PID_yyyy" for
// a USB device, else the driver's name).
struct PortDevice {
  std::string deviceName;  // ttyUSB0
  std::string devicePath;  // /dev/ttyUSB0
  std::string friendlyName;
  std::string hardwareId;
  uint32_t number = 0;
};

// The port numbers given out in this run, by device name.
class PortNumbers {
 public:
  // The device's number: the one it got before, else the next free (0 when all 99 are taken).
  uint32_t NumberOf(const std::string& deviceName, const std::string& devicePath = {});
  // The device path a number was given for; empty when none.
  std::string PathOf(uint32_t number) const;
  void Clear() { names_.clear(), paths_.clear(); }

 private:
  std::vector<std::string> names_, paths_;
};
PortNumbers& ProgramPortNumbers();

// The ttys of a sysfs class folder (normally /sys/class/tty) with a driver,
// in name order; devRoot the folder of their device nodes ("/dev/").
std::vector<PortDevice> ScanPortDevices(const std::string& ttyClassFolder, const std::string& devRoot,
                                        PortNumbers& numbers);

// The entries of the port selector by the listing's rules.
// instrumentHardwareId: the InstrumentUsbHardwareId setting.
std::vector<std::string> PortEntries(const std::vector<PortDevice>& devices, const std::string& instrumentHardwareId);

// Where the listing looks (tests point it at a fake tree).
void SetTtyClassFolder(const std::string& folder, const std::string& devRoot = "/dev/");

// Clears the list, scans and adds the entries; each listed port's device is
// told to setPortDevice when given (the dialog tells the library the chosen
// port's device when it connects, ProgramPortNumbers().PathOf).
using SetPortDeviceCall = std::function<int32_t(uint32_t, const std::string&)>;
void ListComPorts(std::vector<std::string>& list, const std::string& instrumentHardwareId,
                  const SetPortDeviceCall& setPortDevice);

}  // namespace ks::download
