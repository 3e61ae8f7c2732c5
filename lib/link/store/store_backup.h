// Stored screens, backup of one store out of the store folder, allocation of
// a free store id and restore of a screen, limit set or task backup into the
// store folder. All of them work over the store reader's current source.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "kestrum/result_code.h"
#include "lib/link/store/store_files.h"  // DataStoreFolderName
#include "lib/link/store/store_reader.h"

namespace zelvo {

// Header of the backup file of a screen, limit set or task; the store file's
// bytes follow unchanged.
struct StoreBackupHeader {
  uint16_t tagWord = 0;    // 0x21E0 (tag 271)
  uint32_t storeType = 0;  // 0 screen, 1 limit set, 2 task
  uint32_t storeId = 0;
};
constexpr size_t kStoreBackupHeaderBytes = 2 + 4 + 4;
constexpr size_t kStoreCopyBlock = 512;

// The name of a store's file in its store folder: "SCRN%04u.INT",
// "LIMITS%u.BIN", "TASK%u.BIN"; empty for another type.
std::string StoreFileName(uint32_t storeType, uint32_t id);

// A store or task name from the instrument made fit to be one file name:
// separators, control characters and ".." removed, leading dots and blanks
// dropped. Empty when nothing is left.
std::string SafeFileNameFromStoreName(std::string_view name);

// Writes the stored screen with that id as a 320 x 240 bitmap into out:
// "SCREEN%u.INT", else "SCRN%04u.INT", of the store root. 2 for a null file,
// a root that cannot be entered, a head that cannot be read or a failed
// conversion; 13 when neither file opens; 1 for an unknown revision.
ResultCode QueryStoredScreen(StoreReader& reader, std::FILE* out, uint32_t screenId);

// Copies one store into target: a screen, limit set or task into the backup
// file target (which must not exist), a data store into the folder tree
// target/DAT%05u. 9 for a type above 3 or a source or target that cannot be
// opened, 13 for an id above 65535, 2 for an empty target, 23 when the header
// cannot be written, 2 when a block is not written whole.
ResultCode BackupStore(StoreReader& reader, uint32_t storeType, uint32_t storeId, const std::string& target);

// Copies the data store's folder (sourceFolder, or RootFolder/DAT%05u when
// null) into targetFolder/DAT%05u with its "TREND" and "EVENTS" subfolders:
// the fixed files, then the event and trend files whose numbers "EVT.IDX" and
// "TRD.IDX" name. A file that is missing or cannot be fetched is skipped; a
// failed write ends the backup with 2.
ResultCode BackupDataStore(StoreReader& reader, uint32_t storeId, const std::string* sourceFolder,
                           const std::string& targetFolder);

// Takes the first free id of the current folder's "UNUSED.IDX", appends it to
// "USED.IDX" and rewrites both (each through a temporary file and a rename).
// 0 with *allocated false when no id is free; the index readers' failures.
ResultCode AllocateStoreId(StoreReader& reader, uint32_t* newId, bool* allocated);

// Restores a screen, limit set or task backup into the store folder (the
// root when storeFolder is null) under a newly allocated id. Folder mode
// only (9 otherwise); 8 for a null path; 2 / 13 when the default / given
// folder cannot be entered; 23 when the backup cannot be opened or its header
// read; 9 for another store type; ZLV_STORAGE_TYPE_FULL when no id is free;
// ZLV_ILLEGAL_FILENAME when a file of the new name already exists; 2 when the
// copy fails. On failure the store folder is left as it was.
ResultCode RestoreStore(StoreReader& reader, const char* backupPath, const char* storeFolder,
                        uint32_t* restoredId = nullptr);

}  // namespace zelvo
