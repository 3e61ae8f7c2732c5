// The exported C interface of libKestrumDB.so: one declaration per export and
// a pointer type for each, for callers that bind them with dlsym by name.
//
// Handles are 32-bit; positions are 0-based 32-bit signed; text arguments are
// UTF-8 paths.
#pragma once

#include <cstdint>

#include "lib/db/db_configuration.h"

#define KESTRUMDB_EXPORT extern "C" __attribute__((visibility("default")))

// Instance and records.
KESTRUMDB_EXPORT int32_t InitiateDBInstance();
KESTRUMDB_EXPORT int32_t Insert(int32_t handle, const void* record);
KESTRUMDB_EXPORT const void* GetItem(int32_t handle, int32_t position);
KESTRUMDB_EXPORT const void* GetLastItem(int32_t handle);
// Replaces the stored copy of the item at a position with the bytes of a
// record of the same type code: 1 on success; 0 for a position outside the
// index, another type code, an item without copy or a failed write.
KESTRUMDB_EXPORT int32_t UpdateItem(int32_t handle, int32_t position, const void* record);
KESTRUMDB_EXPORT int32_t GetSize(int32_t handle);
KESTRUMDB_EXPORT uint8_t IsEmpty(int32_t handle);
KESTRUMDB_EXPORT void RemoveLastItem(int32_t handle);
KESTRUMDB_EXPORT int32_t IndexOfFirst(int32_t handle, double time);
KESTRUMDB_EXPORT int32_t IndexOfLast(int32_t handle, double time);
KESTRUMDB_EXPORT void Flush(int32_t handle);
KESTRUMDB_EXPORT uint64_t UsedMemory(int32_t handle);
KESTRUMDB_EXPORT int32_t CountOfVectors(int32_t handle);
KESTRUMDB_EXPORT uint64_t VirtMemoryPerVector(int32_t handle);
KESTRUMDB_EXPORT void Sort(int32_t handle);
KESTRUMDB_EXPORT void Clear(int32_t handle);

// Database archive.
KESTRUMDB_EXPORT int32_t SaveToHXQX(int32_t handle, const char* path, const ks::db::Configuration* header);
KESTRUMDB_EXPORT int32_t WriteData(int32_t handle, const void* record);
KESTRUMDB_EXPORT int32_t SaveScreen(int32_t handle, const void* screen);
KESTRUMDB_EXPORT int32_t WriteEnd(int32_t handle);
KESTRUMDB_EXPORT int32_t OpenHXQX(int32_t handle, const char* path);
KESTRUMDB_EXPORT ks::db::Configuration ReadConfiguration(int32_t handle);
KESTRUMDB_EXPORT const void* ReadNext(int32_t handle);
KESTRUMDB_EXPORT const void* ReadScreen(int32_t handle);
KESTRUMDB_EXPORT void ReadEnd(int32_t handle);

// Version string of the library.
KESTRUMDB_EXPORT const char* KestrumDB_Version();

namespace ks::db {

// Pointer types for run-time binding, in the order the program binds them.
using InitiateDBInstanceFn = int32_t (*)();
using GetItemFn = const void* (*)(int32_t, int32_t);
using InsertFn = int32_t (*)(int32_t, const void*);
using GetLastItemFn = const void* (*)(int32_t);
using RemoveLastItemFn = void (*)(int32_t);
using GetSizeFn = int32_t (*)(int32_t);
using UsedMemoryFn = uint64_t (*)(int32_t);
using CountOfVectorsFn = int32_t (*)(int32_t);
using VirtMemoryPerVectorFn = uint64_t (*)(int32_t);
using ClearFn = void (*)(int32_t);
using FlushFn = void (*)(int32_t);
using SortFn = void (*)(int32_t);
using IsEmptyFn = uint8_t (*)(int32_t);
using IndexOfFirstFn = int32_t (*)(int32_t, double);
using IndexOfLastFn = int32_t (*)(int32_t, double);
using SaveToHXQXFn = int32_t (*)(int32_t, const char*, const Configuration*);
using WriteDataFn = int32_t (*)(int32_t, const void*);
using SaveScreenFn = int32_t (*)(int32_t, const void*);
using WriteEndFn = int32_t (*)(int32_t);
using OpenHXQXFn = int32_t (*)(int32_t, const char*);
using ReadConfigurationFn = Configuration (*)(int32_t);
using ReadNextFn = const void* (*)(int32_t);
using ReadScreenFn = const void* (*)(int32_t);
using ReadEndFn = void (*)(int32_t);
// The one export beyond the 24: writing a changed record back.
using UpdateItemFn = int32_t (*)(int32_t, int32_t, const void*);

// The file name of the library inside the program's libs/ folder.
inline constexpr const char* kLibraryFileName = "libKestrumDB.so";

// The names of the 24 exports, in binding order.
inline constexpr const char* kExportNames[24] = {
    "InitiateDBInstance", "GetItem",    "Insert",       "GetLastItem",    "RemoveLastItem",
    "GetSize",            "UsedMemory", "CountOfVectors", "VirtMemoryPerVector", "Clear",
    "Flush",              "Sort",       "IsEmpty",      "IndexOfFirst",   "IndexOfLast",
    "SaveToHXQX",         "WriteData",  "SaveScreen",   "WriteEnd",       "OpenHXQX",
    "ReadConfiguration",  "ReadNext",   "ReadScreen",   "ReadEnd"};

}  // namespace ks::db
