// Loads the built libKestrumDB.so with dlopen, as the program does, and binds
// every export by name. Shared by the database tests and benchmark.
#pragma once

#include <dlfcn.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "kestrum/kestrum_db_api.h"

namespace ks::dbtest {

struct DbLibrary {
  void* module = nullptr;
#define KS_DBTEST_MEMBER(ret, name, args) db::name##Fn name = nullptr;
  KESTRUMDB_EXPORTS(KS_DBTEST_MEMBER)
#undef KS_DBTEST_MEMBER
  int bound = 0;  // exports found by name

  // The library in $KESTRUM_BIN_DIR/libs (set for every test), else in binDir/libs.
  static std::string DefaultPath(const std::string& binDir = "") {
    const char* env = std::getenv("KESTRUM_BIN_DIR");
    const std::string dir = (env && *env) ? env : binDir;
    return dir + "/libs/" + db::kLibraryFileName;
  }

  explicit DbLibrary(const std::string& path = DefaultPath()) {
    module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) throw std::runtime_error(std::string("dlopen: ") + dlerror());
#define KS_DBTEST_BIND(ret, name, args) Bind(name, #name);
    KESTRUMDB_EXPORTS(KS_DBTEST_BIND)
#undef KS_DBTEST_BIND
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
