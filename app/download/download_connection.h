// The connection to the instrument: the baud-rate scan, the identification
// reply and its firmware check.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace ks::download {

// The baud table, index 0 to 13; the scan starts at the top.
inline constexpr std::array<uint32_t, 14> kBaudRates{1200,  1800,  2400,  4800,   7200,   9600,   14400,
                                                     19200, 38400, 57600, 115200, 128000, 230400, 460800};
inline constexpr const char* kMinimumFirmware = "V05.00";
inline constexpr size_t kIdentificationBytes = 128;

// The decimal number after the first "M" of a port name ("COM7" -> 7); 0 without one.
uint32_t PortNumberOfName(const std::string& portName);

// The firmware text of an identification reply: after its first ';',
// without the reply's last 11 characters (';' and a ten-character date).
// Empty when the reply is too short for that.
std::string FirmwareTextOfReply(const std::string& reply);
// The firmware number of a reply; 0 when its firmware text is empty or does not parse.
int32_t FirmwareNumberOfReply(const std::string& reply);
// The firmware of the reply is at least kMinimumFirmware.
bool FirmwareAccepted(const std::string& reply);

// The instrument model and firmware texts of a reply for the main window:
// the part before the first ';', and the part between it and the next ';'.
struct IdentificationParts {
  std::string model, firmware;
};
IdentificationParts SplitIdentification(const std::string& reply);

// One attempt of the scan: (port, rate, keep probed rate, 128-byte reply buffer) -> result code.
using InitCommunicationCall = std::function<int32_t(uint32_t, uint32_t, uint8_t, char*)>;

struct ScanResult {
  bool answered = false;
  int32_t baudIndex = -1;    // index of the answering rate
  int32_t firstFailure = 0;  // result of the first failed attempt (at 460800)
  std::string reply;         // the identification reply of the answering rate
};

// Whether an attempt's result says that the port itself could not be opened
// (15, 16): no other rate opens it.
bool PortCannotBeOpened(int32_t result);

// Tries the rates from 460800 down to 1200 until one answers; keeps the
// first failure's code. A port that cannot be opened (15, 16) ends the scan
// with that code: no rate opens it. stopped (may be empty) ends the scan
// after an attempt.
ScanResult ScanBaudRates(uint32_t port, bool keepProbedRate, const InitCommunicationCall& call,
                         const std::function<bool()>& stopped = {});

}  // namespace ks::download

namespace ks::download {

struct DownloadSession;

// The device of the session's port (the listing's or the typed path), else its name.
std::string PortDeviceOf(const DownloadSession& session);

// The firmware message: kMinimumFirmware or newer is needed, and where newer
// firmware is (firmwarePage, the setting FirmwarePage; nothing when empty).
std::string FirmwareTooOldText(const std::string& firmwarePage);

// The scan of the dialog: the library initialised with the work folder, the
// rates tried through call (the InitCommunication forwarder when empty). No
// answer: what went wrong shown (ShowConnectionFailure: the port's failure,
// else the first attempt's code, in a box titled with connecting to the
// instrument), the library disconnected, false. Firmware older than kMinimumFirmware (or none that
// parses): the firmware message (firmwarePage the address it names), false.
// Else the session's BaudIndex, IdentificationText and firmware set, true.
// stopped (may be empty) ends the scan, false without a word (the user
// cancelled it).
bool InitCommunicationScan(DownloadSession& session, bool keepProbedRate, const std::string& firmwarePage,
                           const InitCommunicationCall& call = {}, const std::function<bool()>& stopped = {});

}  // namespace ks::download
