#include "app/download/limit_sending.h"

#include <array>
#include <cctype>

namespace ks::download {

LimitPath SplitLimitPath(const std::string& path) {
  LimitPath out;
  size_t from = 0;
  for (size_t slash; (slash = path.find('/', from)) != std::string::npos; from = slash + 1)
    out.folder += path.substr(from, slash - from) + "/";
  out.file = path.substr(from);
  return out;
}

uint32_t PortNumberOfEntry(const std::string& entry) {
  const size_t com = entry.rfind("COM");
  if (com == std::string::npos) return 0;
  uint64_t n = 0;
  for (size_t i = com + 3; i < entry.size() && std::isdigit(static_cast<unsigned char>(entry[i])); ++i) {
    n = n * 10 + static_cast<uint64_t>(entry[i] - '0');
    if (n > UINT32_MAX) return 0;
  }
  return static_cast<uint32_t>(n);
}

std::optional<texts::Label> RovanResultLabel(int32_t result) {
  using texts::Label;
  // By result: 0 (success) and 11, 12 have no text.
  static constexpr std::array<std::optional<Label>, 16> kTexts = {
      std::nullopt,         Label::T_IllegalComportDetected, Label::T_ComportAlreadyOpen, Label::T_InvalidBaudrate,
      Label::T_InstGPSMode, Label::T_IncompatibleInst,       Label::T_ComportNotOpen,     Label::T_InstNotLogging,
      Label::T_InstNotHold, Label::T_IllegalFilename,        Label::T_NoWriteAccess,      std::nullopt,
      std::nullopt,         Label::T_InvalidLimitFile,       Label::T_FileNotValid,       Label::T_ErrorDetected};
  if (result < 0 || static_cast<size_t>(result) >= kTexts.size()) return std::nullopt;
  return kTexts[static_cast<size_t>(result)];
}

}  // namespace ks::download
