// The exported C functions and the process-wide map from handle to instance.
// No exception leaves an export: a failure gives the export's failure value.
#include <algorithm>
#include <ctime>
#include <map>
#include <memory>

#include "kestrum/kestrum_db_api.h"
#include "lib/db/db_instance.h"
#include "lib/db/external_memory.h"
#include "lib/db/typed_vector.h"

namespace ks::db {
namespace {

// Used from one thread at a time, as the instances are.
std::map<int32_t, std::unique_ptr<DbInstance>>& InstanceMap() {
  // Allocated once and never deleted, so no instance is destroyed during the static destruction at
  // process exit.
  static auto* map = new std::map<int32_t, std::unique_ptr<DbInstance>>();
  return *map;
}

DbInstance* Find(int32_t handle) {
  auto& map = InstanceMap();
  const auto it = map.find(handle);
  return it == map.end() ? nullptr : it->second.get();
}

// Milliseconds of the monotonic clock, cut to 32 bits: 5 s and 250000000 ns give 5250. The value
// turns negative after about 24.9 days and starts over after about 49.7, so a handle may be
// negative.
int32_t TickHandle() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<int32_t>(static_cast<uint32_t>(ms));
}

}  // namespace
}  // namespace ks::db

using ks::db::DbInstance;
using ks::db::Find;

// Returns 0 on failure, which is why no instance gets that handle. Two calls in the same
// millisecond 5250 give 5250 and 5251; if -1 is taken, the search passes over 0 and gives 1.
int32_t InitiateDBInstance() {
  try {
    ks::db::EnsureExternalMemory();
    auto& map = ks::db::InstanceMap();
    // The tick count, moved on past 0 and past the handles of live instances.
    int32_t handle = ks::db::TickHandle();
    while (handle == 0 || map.count(handle)) handle = static_cast<int32_t>(static_cast<uint32_t>(handle) + 1u);
    map.emplace(handle, std::make_unique<DbInstance>());
    return handle;
  } catch (...) {
    return 0;
  }
}

// Returns the new item's position. The first item has position 0, which is also the failure value;
// only a successful insert raises GetSize.
int32_t Insert(int32_t handle, const void* record) {
  try {
    DbInstance* db = Find(handle);
    return db ? db->Insert(record) : 0;
  } catch (...) {
    return 0;
  }
}

// The record is a copy in a buffer of the instance, overwritten by the next GetItem or GetLastItem
// on the same handle.
const void* GetItem(int32_t handle, int32_t position) {
  try {
    DbInstance* db = Find(handle);
    return db ? db->GetItem(position) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

// Returns how many positions were handled, counting those skipped for a null destination. With 10
// items, position 8 and count 5 give 2. The copying stops at the first item that has no stored
// copy.
int32_t CopyItems(int32_t handle, int32_t position, int32_t count, void* const* destinations) {
  try {
    DbInstance* db = Find(handle);
    return db ? db->CopyItems(position, count, destinations) : 0;
  } catch (...) {
    return 0;
  }
}

// The instance throws for a bad position, another type code or an item without a copy, and each of
// these becomes 0 here.
int32_t UpdateItem(int32_t handle, int32_t position, const void* record) {
  try {
    DbInstance* db = Find(handle);
    if (!db) return 0;
    db->UpdateItem(position, record);
    return 1;
  } catch (...) {
    return 0;
  }
}

const void* GetLastItem(int32_t handle) {
  try {
    DbInstance* db = Find(handle);
    return db ? db->GetLastItem() : nullptr;
  } catch (...) {
    return nullptr;
  }
}

int32_t GetSize(int32_t handle) {
  DbInstance* db = Find(handle);
  return db ? db->Size() : 0;
}

uint8_t IsEmpty(int32_t handle) {
  DbInstance* db = Find(handle);
  return db ? (db->IsEmpty() ? 1 : 0) : 1;
}

void RemoveLastItem(int32_t handle) {
  try {
    if (DbInstance* db = Find(handle)) db->RemoveLastItem();
  } catch (...) {
  }
}

// Scans from the front for the first key not below time. For keys 1, 2, 2, 3 the time 2 gives 1,
// while 4 gives 0 because nothing matches.
int32_t IndexOfFirst(int32_t handle, double time) {
  try {
    DbInstance* db = Find(handle);
    return db ? db->IndexOfFirst(time) : 0;
  } catch (...) {
    return 0;
  }
}

// Scans from the back for the last key not above time: in the same keys 2 gives 2, and 0.5 gives 0
// for no match.
int32_t IndexOfLast(int32_t handle, double time) {
  try {
    DbInstance* db = Find(handle);
    return db ? db->IndexOfLast(time) : 0;
  } catch (...) {
    return 0;
  }
}

void Flush(int32_t handle) {
  try {
    if (DbInstance* db = Find(handle)) db->Flush();
  } catch (...) {
  }
}

uint64_t UsedMemory(int32_t handle) {
  DbInstance* db = Find(handle);
  return db ? db->UsedMemory() : 0;
}

// Counts the vectors created so far, plus one for the index while there are items. A vector
// emptied by RemoveLastItem still counts.
int32_t CountOfVectors(int32_t handle) {
  DbInstance* db = Find(handle);
  return db ? db->CountOfVectors() : 0;
}

uint64_t VirtMemoryPerVector(int32_t) { return ks::db::kCacheBytesPerVector; }

// Reorders the index entries only; the record copies stay where they are. Positions obtained
// earlier may afterwards name other items.
void Sort(int32_t handle) {
  try {
    if (DbInstance* db = Find(handle)) db->Sort();
  } catch (...) {
  }
}

// Destroys the instance with its open archive sessions, so an unfinished write is dropped and
// pointers handed out for this handle become invalid.
void Clear(int32_t handle) {
  try {
    ks::db::InstanceMap().erase(handle);
  } catch (...) {
  }
}

// The archive: one write and one read at a time per instance. Calls out of
// order, on unknown handles or with null pointers give 0 or null.
int32_t SaveToHXQX(int32_t handle, const char* path, const ks::db::Configuration* header) {
  try {
    DbInstance* db = Find(handle);
    if (!db || !path || !header || db->archive().write) return 0;
    // If the constructor throws, write stays null and another save can be started.
    db->archive().write = std::make_unique<ks::db::ArchiveWriteSession>(path, *header);
    return 1;
  } catch (...) {
    return 0;
  }
}

// Writes the caller's record, not one from the instance. The header's itemCount must match the
// number of records written before the first screen, since reading finds the screens by that
// count.
int32_t WriteData(int32_t handle, const void* record) {
  try {
    DbInstance* db = Find(handle);
    if (!db || !record || !db->archive().write) return 0;
    db->archive().write->Item(record);
    return 1;
  } catch (...) {
    return 0;
  }
}

int32_t SaveScreen(int32_t handle, const void* screen) {
  try {
    DbInstance* db = Find(handle);
    if (!db || !screen || !db->archive().write) return 0;
    db->archive().write->Screen(screen);
    return 1;
  } catch (...) {
    return 0;
  }
}

int32_t WriteEnd(int32_t handle) {
  try {
    DbInstance* db = Find(handle);
    if (!db || !db->archive().write) return 0;
    const bool ok = db->archive().write->Finish();
    // Dropped whether Finish succeeded or not; after a failure the destructor cleans up, and a new
    // save can begin.
    db->archive().write.reset();
    return ok ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int32_t OpenHXQX(int32_t handle, const char* path) {
  try {
    DbInstance* db = Find(handle);
    if (!db || !path || db->archive().read) return 0;
    db->archive().read = std::make_unique<ks::db::ArchiveReadSession>(path);
    return 1;
  } catch (...) {
    return 0;
  }
}

// Has to come before the first ReadNext, which gives null until the item count is known. The texts
// of the returned header belong to the read session and go with ReadEnd.
ks::db::Configuration ReadConfiguration(int32_t handle) {
  try {
    DbInstance* db = Find(handle);
    if (!db || !db->archive().read) return ks::db::Configuration{};
    return db->archive().read->Header();
  } catch (...) {
    return ks::db::Configuration{};
  }
}

// Null does not always mean the end: an item without a record part gives it too, and the next call
// continues.
const void* ReadNext(int32_t handle) {
  try {
    DbInstance* db = Find(handle);
    if (!db || !db->archive().read) return nullptr;
    return db->archive().read->Next(*db);
  } catch (...) {
    return nullptr;
  }
}

const void* ReadScreen(int32_t handle) {
  try {
    DbInstance* db = Find(handle);
    if (!db || !db->archive().read) return nullptr;
    // Room for one more before the screen is read, so that keeping it cannot fail.
    auto& screens = db->archive().screensRead;
    screens.MakeRoomForOne();
    std::unique_ptr<ks::db::ScreenRecord> screen = db->archive().read->Screen();
    if (!screen) return nullptr;
    // The kept list owns the screen from here on, so the pointer outlives ReadEnd and holds until
    // Clear.
    return &screens.Keep(std::move(screen))->image;
  } catch (...) {
    return nullptr;
  }
}

void ReadEnd(int32_t handle) {
  try {
    // Frees the last record from ReadNext and the header's texts along with the session.
    if (DbInstance* db = Find(handle)) db->archive().read.reset();
  } catch (...) {
  }
}
