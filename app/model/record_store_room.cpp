#include "app/model/record_store_room.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "app/model/texts/translation.h"
#include "app/model/util_program.h"
#include "app/model/work_folder.h"
#include "app/platform/shown_text.h"

namespace ks {

namespace {

std::string WithoutSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// text with %1, %2, %3 replaced by the values, in one pass, so that a value
// that holds "%2" stays as it is.
std::string Fill(const std::string& text, const std::string& first, const std::string& second = {},
                 const std::string& third = {}) {
  const std::string* values[] = {&first, &second, &third};
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '3') {
      out += *values[text[i + 1] - '1'];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool Full(const StoreRoom& room) { return room.freeKnown && room.freeBytes < kFullBelowBytes; }

}  // namespace

StoreRoom MeasureWorkFolderRoom() {
  StoreRoom room;
  room.folder = WithoutSlash(WorkFolder());
  struct statvfs fs {};
  if (::statvfs(room.folder.c_str(), &fs) == 0) {
    room.freeKnown = true;
    room.freeBytes = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
  }
  return room;
}

std::string DownloadFilesDoNotFitText(const StoreRoom& room) {
  if (!Full(room)) return {};
  return Fill(texts::Translate("The temporary folder %1 is full (%2 free): the download's files do not fit there. "
                               "Make room there, or choose another folder with TMPDIR."),
              room.folder, FreeRoomText(room.freeBytes));
}

StoreRoom MeasureStoreRoom() {
  StoreRoom room;
  // The library's rule: the disks of the first config.stxxl that names one
  // (the system's, then the one beside the program), else a disk file of its
  // own in the private temporary folder.
  const std::string config = DiskConfigurationFile(ExecutableFolder());
  struct stat st {};
  if (!config.empty() && ::stat(config.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    room.configFile = config;
    room.configuration = JudgeDiskConfiguration(config, static_cast<long>(::getpid()));
    const DiskConfiguration named = ReadDiskConfiguration(config, static_cast<long>(::getpid()));
    for (const DiskLine& d : named.disks) room.disks += (room.disks.empty() ? "" : ", ") + d.path;
    struct statvfs fs {};
    if (named.disks.size() == 1 && ::statvfs(FolderOfPath(named.disks[0].path).c_str(), &fs) == 0) {
      room.freeKnown = true;
      room.freeBytes = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
    }
  } else {
    room.folder = WithoutSlash(PrivateTempFolder());
    struct statvfs fs {};
    if (::statvfs(room.folder.c_str(), &fs) == 0) {
      room.freeKnown = true;
      room.freeBytes = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
    }
  }
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    room.fileSizeLimit = static_cast<uint64_t>(limit.rlim_cur);
  return room;
}

std::string FreeRoomText(uint64_t bytes) {
  constexpr double kKiB = 1024.0, kMiB = kKiB * 1024.0, kGiB = kMiB * 1024.0;
  // A no-break space: a message box wraps its line anywhere but between the
  // number and its unit.
  constexpr const char* kNoBreak = "\u00A0";
  const auto b = static_cast<double>(bytes);
  if (b < kMiB) return shown::FormatFloatPicture("0", b / kKiB) + kNoBreak + "kB";
  if (b < kGiB) return shown::FormatFloatPicture("0.#", b / kMiB) + kNoBreak + "MB";
  return shown::FormatFloatPicture("0.#", b / kGiB) + kNoBreak + "GB";
}

std::string RecordsDoNotFitText(const StoreRoom& room) {
  if (!room.configFile.empty() && !room.disks.empty() && room.freeKnown)
    return Fill(texts::Translate("The disk %1 that %2 names for the record database is full or can not grow (%3 free "
                                 "there): the measurement's records do not fit."),
                room.disks, room.configFile, FreeRoomText(room.freeBytes));
  if (!room.configFile.empty() && !room.disks.empty())
    return Fill(texts::Translate("The disks %1 that %2 names for the record database are full or can not grow: the "
                                 "measurement's records do not fit."),
                room.disks, room.configFile);
  if (!room.configFile.empty())
    return Fill(texts::Translate("The disks that %1 names for the record database are full or can not grow: the "
                                 "measurement's records do not fit."),
                room.configFile);
  if (Full(room))
    return Fill(texts::Translate("The temporary folder %1 is full (%2 free): the measurement's records do not fit "
                                 "there. Make room there, or choose another folder with TMPDIR."),
                room.folder, FreeRoomText(room.freeBytes));
  if (room.fileSizeLimit > 0)
    return Fill(texts::Translate("The record database's disk file in %1 can not grow beyond %2, the largest file "
                                 "this program may write (ulimit -f): the measurement's records do not fit."),
                room.folder, FreeRoomText(room.fileSizeLimit));
  if (room.freeKnown)
    return Fill(texts::Translate("The record database could not store a record in its disk file in %1 (%2 free)."),
                room.folder, FreeRoomText(room.freeBytes));
  return Fill(texts::Translate("The record database could not store a record in its disk file in %1."), room.folder);
}

std::string NoDiskFileText(const StoreRoom& room) {
  if (!room.configFile.empty()) {
    if (std::string fault = DiskConfigurationFaultText(room.configuration); !fault.empty()) return fault;
    return Fill(texts::Translate("The record database could not open the disks that %1 names."), room.configFile);
  }
  if (Full(room))
    return Fill(texts::Translate("The temporary folder %1 is full (%2 free): the record database can not make its "
                                 "disk file there. Make room there, or choose another folder with TMPDIR."),
                room.folder, FreeRoomText(room.freeBytes));
  if (room.fileSizeLimit > 0)
    return Fill(texts::Translate("The record database can not make its disk file in %1: the largest file this "
                                 "program may write is %2 (ulimit -f)."),
                room.folder, FreeRoomText(room.fileSizeLimit));
  return {};
}

std::string DiskConfigurationFaultText(const DiskConfiguration& c) {
  const std::string& d = c.faultDetail;
  std::string why;
  switch (c.fault) {
    case DiskFault::None: return {};
    case DiskFault::NoDiskLine:
      why = Fill(texts::Translate("\"%1\" is no disk of the form disk=PATH,SIZE,ACCESS."), d);
      break;
    case DiskFault::BadSize:
      why = Fill(texts::Translate("\"%1\" is no size: a number with a unit, such as 500MiB or 20GB, or 0 for a file "
                                  "that grows as needed."),
                 d);
      break;
    case DiskFault::UnknownAccess:
      why = Fill(texts::Translate("\"%1\" is no access method of the record database: syscall, mmap or linuxaio."), d);
      break;
    case DiskFault::UnknownOption:
      why = Fill(texts::Translate("\"%1\" is no option of a disk: autogrow, unlink, delete, direct=on, direct=off, "
                                  "direct=try or queue=N."),
                 d);
      break;
    case DiskFault::PathTooLong:
      why = Fill(texts::Translate("its path is %1 bytes long, longer than a path may be."), d);
      break;
    case DiskFault::FolderMissing: why = Fill(texts::Translate("the folder %1 does not exist."), d); break;
    case DiskFault::NotAFolder: why = Fill(texts::Translate("a part of the path %1 is no folder."), d); break;
    case DiskFault::IsFolder: why = Fill(texts::Translate("%1 is a folder, not a disk file."), d); break;
    case DiskFault::IsDevice:
      why = Fill(texts::Translate("%1 is a device, a pipe or a socket: the record database keeps its records only in "
                                  "a file that it makes itself."),
                 d);
      break;
    case DiskFault::IsLink:
      why = Fill(texts::Translate("%1 is a symbolic link: the record database makes its disk file new and follows no "
                                  "link."),
                 d);
      break;
    case DiskFault::Exists:
      why = Fill(texts::Translate("%1 is there already: the record database makes its disk file new and never uses "
                                  "or removes a file that it did not make. Add ### to the name for the process id."),
                 d);
      break;
    case DiskFault::FolderNotWritable:
      why = Fill(texts::Translate("this user may not make a file in the folder %1."), d);
      break;
    case DiskFault::CannotMake: why = Fill(texts::Translate("the disk file can not be made: %1."), d); break;
  }
  if (c.faultLine == 0)
    return Fill(texts::Translate("The record database can not read its disk configuration %1: %2"), c.file, d);
  return Fill(texts::Translate("The record database can not use line %1 of %2: %3"), std::to_string(c.faultLine),
              c.file, why);
}

}  // namespace ks
