#include "app/model/kestrum_db_binding.h"

#include <dlfcn.h>
#include <fenv.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <string_view>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace ks {

namespace {

std::mutex gMutex;
std::string gPathOverride;
void* gModule = nullptr;
KestrumDbApi gApi;
bool gBound = false;

// The running program's folder, without a trailing "/".
std::string RunningProgramFolder() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  buf[n] = '\0';
  return std::filesystem::path(buf).parent_path().string();
}

template <typename Fn>
bool Bind(void* module, const char* name, Fn& slot, bool required, std::string& missing) {
  void* sym = dlsym(module, name);
  slot = reinterpret_cast<Fn>(sym);
  if (!sym && required) {
    if (!missing.empty()) missing += ", ";
    missing += name;
  }
  return sym != nullptr;
}

// The exports without which the library is not loaded; a library that lacks
// one of the others still loads, with that pointer null.
constexpr std::string_view kRequiredExports[] = {
    "InitiateDBInstance", "GetItem", "Insert", "GetLastItem",  "RemoveLastItem", "GetSize",
    "UsedMemory",         "Clear",   "Flush",  "IndexOfFirst", "IndexOfLast",    "UpdateItem"};

constexpr bool RequiredAreExports() {
  for (std::string_view r : kRequiredExports) {
    if (std::find(std::begin(db::kExportNames), std::end(db::kExportNames), r) == std::end(db::kExportNames))
      return false;
  }
  return true;
}
static_assert(RequiredAreExports(), "every required name is an export of the library");

bool Required(std::string_view name) {
  return std::find(std::begin(kRequiredExports), std::end(kRequiredExports), name) != std::end(kRequiredExports);
}

// Binds every export of the library's list, in its order.
bool BindAll(void* module, KestrumDbApi& api, std::string& missing) {
#define KS_DB_BIND(ret, name, args) Bind(module, #name, api.name, Required(#name), missing);
  KESTRUMDB_EXPORTS(KS_DB_BIND)
#undef KS_DB_BIND
  return missing.empty();
}

}  // namespace

std::string KestrumDbLibraryPath() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gPathOverride.empty()) return gPathOverride;
  return RunningProgramFolder() + "/libs/" + db::kLibraryFileName;
}

void SetKestrumDbLibraryPath(const std::string& path) {
  std::lock_guard<std::mutex> lock(gMutex);
  gPathOverride = path;
}

const KestrumDbApi* KestrumDb(std::string* error) {
  const std::string path = KestrumDbLibraryPath();
  std::lock_guard<std::mutex> lock(gMutex);
  if (gBound) return &gApi;
  if (!gModule) {
    if (path.empty() || path.front() != '/') {
      if (error) *error = "not an absolute library path: " + path;
      return nullptr;
    }
    gModule = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!gModule) {
      if (error) {
        const char* why = dlerror();
        *error = why ? why : ("cannot load " + path);
      }
      return nullptr;
    }
  }
  KestrumDbApi api;
  std::string missing;
  if (!BindAll(gModule, api, missing)) {
    // The module stays loaded (it is never unloaded); the next call binds again.
    if (error) *error = path + " lacks " + missing;
    return nullptr;
  }
  gApi = api;
  gBound = true;
  return &gApi;
}

void MaskFloatingPointExceptions() {
  fedisableexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__) || defined(__i386__)
  // The denormal-operand mask has no <fenv.h> name: MXCSR bit 8, x87 bit 1.
  _mm_setcsr(_mm_getcsr() | 0x1F80u);
  uint16_t cw = 0;
  __asm__ __volatile__("fnstcw %0" : "=m"(cw));
  cw = static_cast<uint16_t>(cw | 0x3Fu);
  __asm__ __volatile__("fldcw %0" : : "m"(cw));
#endif
}

}  // namespace ks
