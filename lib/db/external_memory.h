// One-time set-up of the external-memory library for the whole process.
#pragma once

#include <string>

namespace ks::db {

// Configures STXXL before its first container: the disks of the first
// "config.stxxl" that names a disk (ks::DiskConfigurationFile: the system's
// for an installed host program, /etc/kestrum, then the one in the folder of
// the host program's executable), else a disk file of our own in the private
// temporary folder, named with the process id. Every disk file is made new
// by this process (mode 0600, never over a file that is there) and unlinked
// as soon as it is open, so it is gone when the process ends; a line that
// can not be used, or names a file that is there, fails the set-up. STXXL is
// handed a configuration of our own making, never the file as it is. Log
// files and the start-up banner are kept off. Safe to call repeatedly;
// throws std::runtime_error when the set-up fails, and a later call tries again.
void EnsureExternalMemory();

// The disk file in use when the library made its own default disk; empty when
// the disks come from config.stxxl or before the set-up.
std::string DefaultDiskPath();

}  // namespace ks::db
