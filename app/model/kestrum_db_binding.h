// Run-time binding of the record database library libKestrumDB.so.
//
// The library is loaded once per process by absolute path (never through the
// loader's search path) and never unloaded; a failed load is tried again by the
// next call. Its exports are bound by name into one table of function
// pointers that each measurement container copies.
#pragma once

#include <cstdint>
#include <string>

namespace ks {

// The exports of the library, bound by name in this order. The container
// calls InitiateDBInstance, Insert, GetItem, RemoveLastItem, GetSize, Clear,
// Flush, UsedMemory and UpdateItem; the others are bound for completeness.
// The archive functions take and return the library's own header type, which
// the program never touches; they are bound as untyped pointers.
struct KestrumDbApi {
  int32_t (*InitiateDBInstance)() = nullptr;
  const void* (*GetItem)(int32_t handle, int32_t position) = nullptr;
  int32_t (*Insert)(int32_t handle, const void* record) = nullptr;
  const void* (*GetLastItem)(int32_t handle) = nullptr;
  void (*RemoveLastItem)(int32_t handle) = nullptr;
  int32_t (*GetSize)(int32_t handle) = nullptr;
  uint64_t (*UsedMemory)(int32_t handle) = nullptr;
  int32_t (*CountOfVectors)(int32_t handle) = nullptr;
  void* VirtMemoryPerVector = nullptr;
  void (*Clear)(int32_t handle) = nullptr;
  void (*Flush)(int32_t handle) = nullptr;
  void (*Sort)(int32_t handle) = nullptr;
  void* IsEmpty = nullptr;
  int32_t (*IndexOfFirst)(int32_t handle, double time) = nullptr;
  int32_t (*IndexOfLast)(int32_t handle, double time) = nullptr;
  void* SaveToHXQX = nullptr;
  void* WriteData = nullptr;
  void* SaveScreen = nullptr;
  void* WriteEnd = nullptr;
  void* OpenHXQX = nullptr;
  void* ReadConfiguration = nullptr;
  void* ReadNext = nullptr;
  void* ReadScreen = nullptr;
  void* ReadEnd = nullptr;
  // Overwrites the stored copy of the item at a position with the bytes of a
  // record of the same type code; 1 on success, 0 otherwise.
  int32_t (*UpdateItem)(int32_t handle, int32_t position, const void* record) = nullptr;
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
