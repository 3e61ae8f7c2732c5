#include "app/platform/disk_configuration.h"

#include <fstream>

#include "kestrum_layout.h"

namespace ks {

std::vector<std::string> DiskConfigurationCandidates(const std::string& programFolder) {
  static const std::string kName = "config.stxxl";
  std::vector<std::string> candidates;
  const std::string installedIn = std::string("/") + KESTRUM_INSTALL_PROGRAM_DIR + "/";
  if (programFolder.size() >= installedIn.size() &&
      programFolder.compare(programFolder.size() - installedIn.size(), installedIn.size(), installedIn) == 0) {
    const std::string prefix = programFolder.substr(0, programFolder.size() - installedIn.size());
    // The file-system hierarchy keeps the configuration of /usr in /etc.
    const std::string etc = prefix == "/usr" ? std::string("/etc") : prefix + "/etc";
    candidates.push_back(etc + "/" + KESTRUM_INSTALL_CONFIG_SUBDIR + "/" + kName);
  }
  candidates.push_back(programFolder + kName);
  return candidates;
}

bool NamesADisk(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  // The external-memory library reads a line that begins with "disk=" (or
  // "flash=") as a disk and one that begins with "#" as a comment.
  while (std::getline(in, line))
    if (line.rfind("disk=", 0) == 0 || line.rfind("flash=", 0) == 0) return true;
  return false;
}

std::string DiskConfigurationFile(const std::string& programFolder) {
  for (const std::string& candidate : DiskConfigurationCandidates(programFolder))
    if (NamesADisk(candidate)) return candidate;
  return {};
}

}  // namespace ks
