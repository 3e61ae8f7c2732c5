// Run-time binding of the record database library libKestrumDB.so.
//
// The library is loaded once per process by absolute path (never through the
// loader's search path) and never unloaded; a failed load is tried again by the
// next call. Its exports are bound by name into one table of function
// pointers that each measurement container copies.
#pragma once

#include <cstdint>
#include <string>

#include "kestrum/kestrum_db_api.h"

namespace ks {

// The exports of the library, one pointer each, bound by name in the order of
// the library's list. The container calls InitiateDBInstance, Insert, GetItem,
// GetSize, RemoveLastItem, Clear, Flush, UsedMemory and UpdateItem (which
// overwrites the stored copy of the item at a position with the bytes of a
// record of the same type code; 1 on success, 0 otherwise), and CopyItems
// where the library has it (an older library lacks it: the pointer is then
// null and the container copies record by record through GetItem); the
// others are bound and not called.
struct KestrumDbApi {
#define KS_DB_API_MEMBER(ret, name, args) db::name##Fn name = nullptr;
  KESTRUMDB_EXPORTS(KS_DB_API_MEMBER)
#undef KS_DB_API_MEMBER
};

// Absolute path of the library: <folder of the executable>/libs/libKestrumDB.so,
// unless a path was set with SetKestrumDbLibraryPath.
std::string KestrumDbLibraryPath();
// Replaces the library path (tests point it at the build tree). An empty path
// restores the default. Takes effect at the next load; a library already
// loaded stays loaded.
void SetKestrumDbLibraryPath(const std::string& path);

// The bound exports, loading the library on first use. Returns nullptr when
// the library cannot be loaded or lacks one of the exports the container
// calls; the reason is in *error when error is given.
const KestrumDbApi* KestrumDb(std::string* error = nullptr);

// Sets the six exception-mask bits of the calling thread's floating-point
// control (invalid, denormal, division by zero, overflow, underflow,
// precision); they stay set afterwards.
void MaskFloatingPointExceptions();

}  // namespace ks
