// Where the record database finds its disk configuration, "config.stxxl".
#pragma once

#include <string>
#include <vector>

namespace ks {

// The files that may hold the disk configuration of a program in
// programFolder (with its trailing "/"), in the order they are read. A
// program installed as PREFIX/lib/kestrum/kestrum reads the system's
// configuration first: /etc/kestrum/config.stxxl for the prefix /usr, else
// PREFIX/etc/kestrum/config.stxxl. Every program then reads the file beside
// itself (a build tree's bin/config.stxxl).
std::vector<std::string> DiskConfigurationCandidates(const std::string& programFolder);

// Whether the file at path is a disk configuration that names a disk: a line
// that begins with "disk=" (or "flash="). The file the package installs holds
// only comments: it chooses nothing, so the next candidate or the database's
// own private disk is taken.
bool NamesADisk(const std::string& path);

// The first candidate that names a disk, empty when there is none.
std::string DiskConfigurationFile(const std::string& programFolder);

}  // namespace ks
