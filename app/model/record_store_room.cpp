#include "app/model/record_store_room.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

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

// text with %1, %2 replaced by the values.
std::string Fill(std::string text, const std::string& first, const std::string& second = {}) {
  if (size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, first);
  if (size_t at = text.find("%2"); at != std::string::npos) text.replace(at, 2, second);
  return text;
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
  // The library's rule: the disks of a config.stxxl beside the program, else
  // a disk file of its own in the private temporary folder.
  const std::string config = ExecutableFolder() + "config.stxxl";
  struct stat st {};
  if (::stat(config.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    room.configFile = config;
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
  const auto b = static_cast<double>(bytes);
  if (b < kMiB) return shown::FormatFloatPicture("0", b / kKiB) + " KB";
  if (b < kGiB) return shown::FormatFloatPicture("0.#", b / kMiB) + " MB";
  return shown::FormatFloatPicture("0.#", b / kGiB) + " GB";
}

std::string RecordsDoNotFitText(const StoreRoom& room) {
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
  if (!room.configFile.empty()) return {};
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

}  // namespace ks
