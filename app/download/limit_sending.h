// What the limit-sending form (TObrixSendLimitFrm) decides without widgets:
// the split of a limit file's path, the port number of a port entry and the
// text of a result code of the Rovan family's library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/model/texts/text_ids.h"

namespace ks::download {

// The baud rate the Rovan instruments are always spoken to at.
inline constexpr int32_t kRovanBaud = 57600;

// folder: every part of path before its last "/", each followed by "/"
// ("/data/limits/a.OBL" -> "/data/limits/"); file: the last part.
struct LimitPath {
  std::string folder, file;
};
LimitPath SplitLimitPath(const std::string& path);

// The number of the COM port an entry names: the decimal digits that follow
// the last "COM" ("COM3" -> 3, "ZELVO Tavik (COM12)" -> 12); 0 when none.
uint32_t PortNumberOfEntry(const std::string& entry);

// The label of a result code of the Rovan library: 1 to 10 and 13 to 15; none for any other code.
std::optional<texts::Label> RovanResultLabel(int32_t result);

}  // namespace ks::download
