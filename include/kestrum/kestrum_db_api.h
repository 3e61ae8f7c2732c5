// The exported C interface of libKestrumDB.so: every export listed once, in
// the order callers bind them with dlsym by name, with a pointer type for
// each.
//
// Handles are 32-bit; positions are 0-based 32-bit signed; text arguments are
// UTF-8 paths.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kestrum/db_configuration.h"

#define KESTRUMDB_EXPORT extern "C" __attribute__((visibility("default")))

// X(return type, name, parameters). The first 24 are the library's original
// interface; UpdateItem writes a changed record back; the last gives the
// library's version string; CopyItems, after it, copies a run of records.
//
// UpdateItem replaces the stored copy of the item at a position with the bytes
// of a record of the same type code: 1 on success; 0 for a position outside
// the index, another type code, an item without copy or a failed write.
//
// CopyItems copies the stored records of the items from a position on, up to
// count of them and the end of the index, each straight into destinations[i]
// (room of the image of its code's family, aligned for any record); a null
// destination passes its item by. It answers how many items it went through:
// fewer than asked at the end of the index and before an item without copy
// whose destination is given (the items before it are copied); 0 for an
// unknown handle, a position outside the index, a count below 1 or a failure
// (whatever was copied then is not to be used). An older library lacks it.
#define KESTRUMDB_EXPORTS(X)                                                                      \
  X(int32_t, InitiateDBInstance, (void))                                                          \
  X(const void*, GetItem, (int32_t handle, int32_t position))                                     \
  X(int32_t, Insert, (int32_t handle, const void* record))                                        \
  X(const void*, GetLastItem, (int32_t handle))                                                   \
  X(void, RemoveLastItem, (int32_t handle))                                                       \
  X(int32_t, GetSize, (int32_t handle))                                                           \
  X(uint64_t, UsedMemory, (int32_t handle))                                                       \
  X(int32_t, CountOfVectors, (int32_t handle))                                                    \
  X(uint64_t, VirtMemoryPerVector, (int32_t handle))                                              \
  X(void, Clear, (int32_t handle))                                                                \
  X(void, Flush, (int32_t handle))                                                                \
  X(void, Sort, (int32_t handle))                                                                 \
  X(uint8_t, IsEmpty, (int32_t handle))                                                           \
  X(int32_t, IndexOfFirst, (int32_t handle, double time))                                         \
  X(int32_t, IndexOfLast, (int32_t handle, double time))                                          \
  X(int32_t, SaveToHXQX, (int32_t handle, const char* path, const ks::db::Configuration* header)) \
  X(int32_t, WriteData, (int32_t handle, const void* record))                                     \
  X(int32_t, SaveScreen, (int32_t handle, const void* screen))                                    \
  X(int32_t, WriteEnd, (int32_t handle))                                                          \
  X(int32_t, OpenHXQX, (int32_t handle, const char* path))                                        \
  X(ks::db::Configuration, ReadConfiguration, (int32_t handle))                                   \
  X(const void*, ReadNext, (int32_t handle))                                                      \
  X(const void*, ReadScreen, (int32_t handle))                                                    \
  X(void, ReadEnd, (int32_t handle))                                                              \
  X(int32_t, UpdateItem, (int32_t handle, int32_t position, const void* record))                  \
  X(const char*, KestrumDB_Version, (void))                                                       \
  X(int32_t, CopyItems, (int32_t handle, int32_t position, int32_t count, void* const* destinations))

#define KESTRUMDB_DECLARE(ret, name, args) KESTRUMDB_EXPORT ret name args;
KESTRUMDB_EXPORTS(KESTRUMDB_DECLARE)
#undef KESTRUMDB_DECLARE

namespace ks::db {

// Pointer types for run-time binding: InsertFn for Insert, and so on.
#define KESTRUMDB_POINTER_TYPE(ret, name, args) using name##Fn = ret(*) args;
KESTRUMDB_EXPORTS(KESTRUMDB_POINTER_TYPE)
#undef KESTRUMDB_POINTER_TYPE

// The file name of the library inside the program's libs/ folder.
inline constexpr const char* kLibraryFileName = "libKestrumDB.so";

// The names of the exports, in binding order.
#define KESTRUMDB_NAME(ret, name, args) #name,
inline constexpr const char* kExportNames[] = {KESTRUMDB_EXPORTS(KESTRUMDB_NAME)};
#undef KESTRUMDB_NAME

}  // namespace ks::db
