// Loads the built libKestrumDB.so with dlopen, as the program does, and binds
// every export by name. Shared by the database tests and benchmark.
#pragma once

#include <dlfcn.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "lib/db/kestrum_db_api.h"

namespace ks::dbtest {

struct DbLibrary {
  void* module = nullptr;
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
  db::UpdateItemFn UpdateItem = nullptr;
  int bound = 0;  // exports found by name

  // The library in $KESTRUM_BIN_DIR/libs (set for every test), else in bin_dir/libs.
  static std::string DefaultPath(const std::string& bin_dir = "") {
    const char* env = std::getenv("KESTRUM_BIN_DIR");
    const std::string dir = (env && *env) ? env : bin_dir;
    return dir + "/libs/" + db::kLibraryFileName;
  }

  explicit DbLibrary(const std::string& path = DefaultPath()) {
    module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) throw std::runtime_error(std::string("dlopen: ") + dlerror());
    Bind(InitiateDBInstance, "InitiateDBInstance");
    Bind(GetItem, "GetItem");
    Bind(Insert, "Insert");
    Bind(GetLastItem, "GetLastItem");
    Bind(RemoveLastItem, "RemoveLastItem");
    Bind(GetSize, "GetSize");
    Bind(UsedMemory, "UsedMemory");
    Bind(CountOfVectors, "CountOfVectors");
    Bind(VirtMemoryPerVector, "VirtMemoryPerVector");
    Bind(Clear, "Clear");
    Bind(Flush, "Flush");
    Bind(Sort, "Sort");
    Bind(IsEmpty, "IsEmpty");
    Bind(IndexOfFirst, "IndexOfFirst");
    Bind(IndexOfLast, "IndexOfLast");
    Bind(SaveToHXQX, "SaveToHXQX");
    Bind(WriteData, "WriteData");
    Bind(SaveScreen, "SaveScreen");
    Bind(WriteEnd, "WriteEnd");
    Bind(OpenHXQX, "OpenHXQX");
    Bind(ReadConfiguration, "ReadConfiguration");
    Bind(ReadNext, "ReadNext");
    Bind(ReadScreen, "ReadScreen");
    Bind(ReadEnd, "ReadEnd");
    Bind(UpdateItem, "UpdateItem");
  }
  // Never unloaded, as in the program: STXXL's threads live until the process ends.
  DbLibrary(const DbLibrary&) = delete;
  DbLibrary& operator=(const DbLibrary&) = delete;

 private:
  template <typename Fn>
  void Bind(Fn& fn, const char* name) {
    fn = reinterpret_cast<Fn>(dlsym(module, name));
    if (!fn) throw std::runtime_error(std::string("missing export ") + name);
    ++bound;
  }
};

}  // namespace ks::dbtest
