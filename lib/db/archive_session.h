// A database archive being written or read by one instance.
//
// Writing goes to a temporary file beside the target, with the target's mode,
// renamed over it when the write ends well; a failed write, or an instance
// cleared before the end, removes the temporary file and leaves an older
// archive as it was (a killed process leaves none, io::ReplacementFile). A read
// that fails stays failed: the stream stands somewhere inside an item, so
// nothing after it is read or inserted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/platform/le_io.h"
#include "app/platform/replacement_file.h"
#include "kestrum/db_configuration.h"
#include "kestrum/record_images.h"
#include "lib/db/archive_format.h"
#include "lib/db/kept_list.h"

namespace ks::db {

class DbInstance;

class ArchiveWriteSession {
 public:
  // Creates the temporary file and writes the archive header and the header
  // record; throws when it cannot.
  ArchiveWriteSession(const std::string& path, const Configuration& header);
  ~ArchiveWriteSession();
  ArchiveWriteSession(const ArchiveWriteSession&) = delete;
  ArchiveWriteSession& operator=(const ArchiveWriteSession&) = delete;

  // Both throw, and every call after a failure throws.
  void Item(const void* record);
  void Screen(const void* screen);
  // Flushes, closes and renames over the target; false when anything failed
  // (the temporary file is then gone).
  bool Finish();

 private:
  template <typename Fn>
  void Guarded(Fn fn);

  io::ReplacementFile temp_;
  io::FileWriter out_;
  ClassesSeen seen_;
  bool failed_ = false;
  bool finished_ = false;
};

// A screen read back: the record image handed out and the image's bytes.
struct ScreenRecord {
  layout::ScreenImage image{};
  std::unique_ptr<uint8_t[]> bytes;
};

class ArchiveReadSession {
 public:
  // Opens the file and checks the archive header; throws when it cannot.
  explicit ArchiveReadSession(const std::string& path);

  // The header record; a default header (item count 0) when it cannot be
  // read, and the read is then failed. Its texts live until the next call or
  // the end of the session.
  Configuration Header();
  // The next item's record, held until the next call; null after the last
  // item, for an item without a record part, after a failure and when the
  // insert into db (device type '5') fails.
  const void* Next(DbInstance& db);
  // The next screen; null at the end of the file or after a failure.
  std::unique_ptr<ScreenRecord> Screen();

 private:
  io::FileReader in_;
  ClassesSeen seen_;
  bool failed_ = false;
  char deviceType_ = 0;
  int64_t expectedItems_ = 0;
  int64_t itemsRead_ = 0;
  std::vector<uint8_t> record_;
  std::vector<std::unique_ptr<char[]>> texts_;
};

// What an instance keeps of its archives.
struct ArchiveSessions {
  std::unique_ptr<ArchiveWriteSession> write;
  std::unique_ptr<ArchiveReadSession> read;
  KeptList<std::unique_ptr<ScreenRecord>> screensRead;  // until the instance is cleared
};

}  // namespace ks::db
