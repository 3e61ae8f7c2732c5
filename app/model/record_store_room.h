// Why the record database could not take a record or make its disk file, in
// the user's words: the room its disk's folder has left, or the file-size
// limit the process runs under. A full temporary folder is not a damaged file
// and not a lack of memory; the message says which folder is full and what it
// has left, so the user can make room there or choose another TMPDIR.
#pragma once

#include <cstdint>
#include <string>

#include "app/platform/disk_configuration.h"

namespace ks {

// What the disk of the record database has to grow into.
struct StoreRoom {
  // The folder of the library's own disk file (the private temporary folder);
  // empty when a config.stxxl names the disks.
  std::string folder;
  // That config.stxxl (ks::DiskConfigurationFile, the one the library reads),
  // when there is one.
  std::string configFile;
  // What the folder's file system has free for this user, when it could be
  // measured; with a config.stxxl, the file system of its first disk.
  bool freeKnown = false;
  uint64_t freeBytes = 0;
  // The largest file this process may write (RLIMIT_FSIZE); 0 without a limit.
  uint64_t fileSizeLimit = 0;
  // The disk files that config.stxxl names, by their paths, ", " between.
  std::string disks;
  // That config.stxxl judged as the library reads it, with the first thing
  // that stands in the way of its disks.
  DiskConfiguration configuration;
};

// The room of the disk as it is now.
StoreRoom MeasureStoreRoom();

// The room of the work folder, where the instrument library writes its card
// copies, its mirror of the instrument's files and its result files
// (whatever disks a config.stxxl names for the database).
StoreRoom MeasureWorkFolderRoom();

// Why the instrument library could not write a file, when the folder of room
// is full: the folder and what it has left, in the program's language; empty
// when it is not full (the library's own words then hold).
std::string DownloadFilesDoNotFitText(const StoreRoom& room);

// Below this much free room a folder counts as full: the database writes its
// records in blocks of some hundred KiB, several families at a time.
inline constexpr uint64_t kFullBelowBytes = uint64_t{4} << 20;

// Why records could not be stored, in the program's language.
std::string RecordsDoNotFitText(const StoreRoom& room);

// Why no disk file could be made for a new instance; empty when the room
// explains nothing (the library then lacked memory).
std::string NoDiskFileText(const StoreRoom& room);

// What is wrong with the line of a config.stxxl, or with the disk file it
// names, naming the file and the line; empty when nothing is.
std::string DiskConfigurationFaultText(const DiskConfiguration& c);

// bytes for a person: "0 KB", "512 KB", "1.8 MB", "12.5 GB", in the
// installed locale's number form.
std::string FreeRoomText(uint64_t bytes);

}  // namespace ks
