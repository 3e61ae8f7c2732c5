// Where the record database finds its disk configuration, "config.stxxl",
// what its lines say, and what stands in the way of the disks they name.
#pragma once

#include <cstdint>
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

// What is wrong with a line of a disk configuration, or with the disk file it
// names. The detail that goes with each is said beside it.
enum class DiskFault {
  None,
  NoDiskLine,         // not "disk=PATH,SIZE,ACCESS [OPTIONS]"; detail: the line's first characters
  BadSize,            // detail: the size as written
  UnknownAccess,      // detail: the access method as written
  UnknownOption,      // detail: the option as written
  PathTooLong,        // detail: the path's length in bytes
  FolderMissing,      // detail: the folder
  NotAFolder,         // a part of the path is no folder; detail: the path
  IsFolder,           // detail: the path
  IsDevice,           // a device, a pipe or a socket; detail: the path
  IsLink,             // detail: the path
  Exists,             // a file of its own there already; detail: the path
  FolderNotWritable,  // detail: the folder
  CannotMake,         // detail: the system's reason
};

// One disk of a configuration, as the record database makes it.
struct DiskLine {
  int line = 0;        // from 1
  bool flash = false;  // "flash=" rather than "disk="
  std::string path;    // its first "###" replaced by the process id
  uint64_t bytes = 0;  // 0: a file that grows as needed
  std::string access;  // syscall, mmap or linuxaio
  std::string direct;  // "on", "off", "try" or empty for the library's default
  std::string queue;   // the I/O queue's number, or empty
};

// A configuration file read line by line, to its first fault.
struct DiskConfiguration {
  std::string file;
  std::vector<DiskLine> disks;
  DiskFault fault = DiskFault::None;
  int faultLine = 0;
  std::string faultDetail;
};

// The disks that file names, the path's "###" replaced by pid. A line ends at
// "\n", and a "\r" before it belongs to the line end; a line that is empty,
// blank or begins with "#" says nothing. Only the file's own words are judged
// here, not the disks' files (see JudgeNewDiskFile).
DiskConfiguration ReadDiskConfiguration(const std::string& file, long pid);

// What stands in the way of making path as a new disk file of this user,
// without making anything: None when nothing does. *detail as the fault says.
DiskFault JudgeNewDiskFile(const std::string& path, std::string* detail);

// Makes the disk file of a line new, for this user alone (mode 0600), never
// through a link and never over a file that is there: the open descriptor,
// or -1 with *fault and *detail saying why.
int MakeDiskFile(const std::string& path, DiskFault* fault, std::string* detail);

// ReadDiskConfiguration, then JudgeNewDiskFile for each disk to the first
// fault: why the disks of file could not be made, as far as the file and the
// file system show it.
DiskConfiguration JudgeDiskConfiguration(const std::string& file, long pid);

// The folder part of a path ("/" for a name at the root, "." for a bare name).
std::string FolderOfPath(const std::string& path);

}  // namespace ks
