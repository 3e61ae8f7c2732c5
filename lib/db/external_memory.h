// One-time set-up of the external-memory library for the whole process.
#pragma once

#include <string>

namespace ks::db {

// Configures STXXL before its first container: the disks of the first
// "config.stxxl" that names a disk (ks::DiskConfigurationFile: the system's
// for an installed host program, /etc/kestrum, then the one in the folder of
// the host program's executable), else a disk file of our own in the private temporary folder, named with the process
// id and unlinked as soon as it is open (so it is gone when the process ends).
// Log files and the start-up banner are kept off. Safe to call repeatedly;
// throws std::runtime_error when the set-up fails, and a later call tries again.
void EnsureExternalMemory();

// The disk file in use when the library made its own default disk; empty when
// the disks come from config.stxxl or before the set-up.
std::string DefaultDiskPath();

}  // namespace ks::db
