// Run-time binding of the record database library libKestrumDB.so.
//
// The library is loaded once per process by absolute path (never through the
// loader's search path) and never unloaded; a failed load is tried again by the
// next call. Its exports are bound by name into one table of function
// pointers that each measurement container copies.
#pragma once

#include <cstdint>
#include <string>

#include "lib/db/kestrum_db_api.h"

namespace ks {

// The exports of the library, bound by name in this order, typed by the
// library's own declarations. The container calls InitiateDBInstance, Insert,
// GetItem, GetSize, RemoveLastItem, Clear, Flush, UsedMemory and UpdateItem;
// the others are bound and not called.
struct KestrumDbApi {
  db::InitiateDBInstanceFn InitiateDBInstance = nullptr;
  db::GetItemFn GetItem = nullptr;
  db::InsertFn Insert = nullptr;
  db::GetLastItemFn GetLastItem = nullptr;
  db::RemoveLastItemFn RemoveLastItem = nullptr;
  db::GetSizeFn GetSize = nullptr;
  db::UsedMemoryFn UsedMemory = nullptr;
  db::CountOfVectorsFn CountOfVectors = nullptr;
  db::VirtMemoryPerVectorFn VirtMemoryPerVector = nullptr;
  db::ClearFn Clear = nullptr;
  db::FlushFn Flush = nullptr;
  db::SortFn Sort = nullptr;
  db::IsEmptyFn IsEmpty = nullptr;
  db::IndexOfFirstFn IndexOfFirst = nullptr;
  db::IndexOfLastFn IndexOfLast = nullptr;
  db::SaveToHXQXFn SaveToHXQX = nullptr;
  db::WriteDataFn WriteData = nullptr;
  db::SaveScreenFn SaveScreen = nullptr;
  db::WriteEndFn WriteEnd = nullptr;
  db::OpenHXQXFn OpenHXQX = nullptr;
  db::ReadConfigurationFn ReadConfiguration = nullptr;
  db::ReadNextFn ReadNext = nullptr;
  db::ReadScreenFn ReadScreen = nullptr;
  db::ReadEndFn ReadEnd = nullptr;
  // Overwrites the stored copy of the item at a position with the bytes of a
  // record of the same type code; 1 on success, 0 otherwise.
  db::UpdateItemFn UpdateItem = nullptr;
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
