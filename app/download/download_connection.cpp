#include "app/download/download_connection.h"

#include <cctype>
#include <cstring>

#include "app/download/port_failure.h"
#include "app/download/setup_decoder.h"
#include "kestrum/result_code.h"

namespace ks::download {

uint32_t PortNumberOfName(const std::string& portName) {
  const size_t m = portName.find('M');
  if (m == std::string::npos) return 0;
  uint64_t n = 0;
  for (size_t i = m + 1; i < portName.size() && std::isdigit(static_cast<unsigned char>(portName[i])); ++i) {
    n = n * 10 + static_cast<uint64_t>(portName[i] - '0');
    if (n > UINT32_MAX) return 0;
  }
  return static_cast<uint32_t>(n);
}

std::string FirmwareTextOfReply(const std::string& reply) {
  const size_t semi = reply.find(';');
  if (semi == std::string::npos) return {};
  const std::string rest = reply.substr(semi + 1);
  // The reply ends in ';' and a ten-character date: a reply shorter than
  // that has no firmware text at all.
  if (rest.size() <= 11) return {};
  return rest.substr(0, rest.size() - 11);
}

int32_t FirmwareNumberOfReply(const std::string& reply) {
  const std::string text = FirmwareTextOfReply(reply);
  return text.empty() ? 0 : ParseFWVersion(text);
}

bool FirmwareAccepted(const std::string& reply) {
  return FirmwareNumberOfReply(reply) >= ParseFWVersion(kMinimumFirmware);
}

IdentificationParts SplitIdentification(const std::string& reply) {
  IdentificationParts p;
  const size_t a = reply.find(';');
  p.model = reply.substr(0, a);
  if (a == std::string::npos) return p;
  const size_t b = reply.find(';', a + 1);
  p.firmware = reply.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
  return p;
}

bool PortCannotBeOpened(int32_t result) {
  return result == zelvo::ZLV_ILLEGAL_COMPORT || result == zelvo::ZLV_COMPORT_ALREADY_OPEN;
}

ScanResult ScanBaudRates(uint32_t port, bool keepProbedRate, const InitCommunicationCall& call,
                         const std::function<bool()>& stopped) {
  ScanResult r;
  bool failedOnce = false;
  for (int32_t index = static_cast<int32_t>(kBaudRates.size()) - 1; index >= 0; --index) {
    char id[kIdentificationBytes] = {};
    const int32_t result = call(port, kBaudRates[static_cast<size_t>(index)], keepProbedRate ? 1 : 0, id);
    if (result == 0) {
      r.answered = true;
      r.baudIndex = index;
      r.reply.assign(id, strnlen(id, sizeof id));
      return r;
    }
    if (!failedOnce) {
      r.firstFailure = result;
      failedOnce = true;
    }
    if (PortCannotBeOpened(result)) {
      r.firstFailure = result;
      break;
    }
    if (stopped && stopped()) break;
  }
  return r;
}

}  // namespace ks::download

#include "app/download/download_session.h"
#include "app/download/download_texts.h"
#include "app/download/instrument_library.h"
#include "app/download/serial_ports.h"
#include "app/model/ui_seam.h"
#include "app/model/work_folder.h"

namespace ks::download {

std::string PortDeviceOf(const DownloadSession& s) {
  const std::string path = ProgramPortNumbers().PathOf(s.ComPortNumber);
  return path.empty() ? s.ComPortName : path;
}

std::string FirmwareTooOldText(const std::string& firmwarePage) {
  return Dx(DialogLabel::CadenaVessorFWCheck_1) + kMinimumFirmware + Dx(DialogLabel::CadenaVessorFWCheck_2) +
         firmwarePage;
}

bool InitCommunicationScan(DownloadSession& s, bool keepProbedRate, const std::string& firmwarePage,
                           const InitCommunicationCall& call, const std::function<bool()>& stopped) {
  namespace zt = ks::zelvotavik;
  s.ComPortNumber = PortNumberOfName(s.ComPortName);
  zt::InitDLL(WorkFolder());
  // A port of the listing: the library learns which device its number means.
  const std::string device = ProgramPortNumbers().PathOf(s.ComPortNumber);
  if (!device.empty()) zt::SetPortDevice(s.ComPortNumber, device);
  const InitCommunicationCall attempt = call ? call : [](uint32_t port, uint32_t baud, uint8_t keep, char* id) {
    return zt::InitCommunication(port, baud, keep, id);
  };
  const ScanResult r = ScanBaudRates(s.ComPortNumber, keepProbedRate, attempt, stopped);
  if (stopped && stopped()) return false;
  if (!r.answered) {
    ShowConnectionFailure(r.firstFailure, PortDeviceOf(s));
    zt::Disconnect();
    return false;
  }
  s.BaudIndex = r.baudIndex;
  s.DeviceConfiguration.fw = FirmwareTextOfReply(r.reply);
  s.FirmwareNumber = FirmwareNumberOfReply(r.reply);
  if (!FirmwareAccepted(r.reply)) {
    ShowMessageBox(FirmwareTooOldText(firmwarePage), "Kestrum", kMbIconWarning);
    return false;
  }
  s.IdentificationText = r.reply;
  return true;
}

}  // namespace ks::download
