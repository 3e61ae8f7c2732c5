#include "app/model/kestrum_db_binding.h"

#include <dlfcn.h>
#include <fenv.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace ks {

namespace {

std::mutex g_mutex;
std::string g_path_override;
void* g_module = nullptr;
KestrumDbApi g_api;
bool g_bound = false;

std::string ExecutableFolder() {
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

// Binds the 24 exports in their fixed order, then the update export.
bool BindAll(void* module, KestrumDbApi& api, std::string& missing) {
  Bind(module, "InitiateDBInstance", api.InitiateDBInstance, true, missing);
  Bind(module, "GetItem", api.GetItem, true, missing);
  Bind(module, "Insert", api.Insert, true, missing);
  Bind(module, "GetLastItem", api.GetLastItem, true, missing);
  Bind(module, "RemoveLastItem", api.RemoveLastItem, true, missing);
  Bind(module, "GetSize", api.GetSize, true, missing);
  Bind(module, "UsedMemory", api.UsedMemory, true, missing);
  Bind(module, "CountOfVectors", api.CountOfVectors, false, missing);
  Bind(module, "VirtMemoryPerVector", api.VirtMemoryPerVector, false, missing);
  Bind(module, "Clear", api.Clear, true, missing);
  Bind(module, "Flush", api.Flush, true, missing);
  Bind(module, "Sort", api.Sort, false, missing);
  Bind(module, "IsEmpty", api.IsEmpty, false, missing);
  Bind(module, "IndexOfFirst", api.IndexOfFirst, true, missing);
  Bind(module, "IndexOfLast", api.IndexOfLast, true, missing);
  Bind(module, "SaveToHXQX", api.SaveToHXQX, false, missing);
  Bind(module, "WriteData", api.WriteData, false, missing);
  Bind(module, "SaveScreen", api.SaveScreen, false, missing);
  Bind(module, "WriteEnd", api.WriteEnd, false, missing);
  Bind(module, "OpenHXQX", api.OpenHXQX, false, missing);
  Bind(module, "ReadConfiguration", api.ReadConfiguration, false, missing);
  Bind(module, "ReadNext", api.ReadNext, false, missing);
  Bind(module, "ReadScreen", api.ReadScreen, false, missing);
  Bind(module, "ReadEnd", api.ReadEnd, false, missing);
  Bind(module, "UpdateItem", api.UpdateItem, true, missing);
  return missing.empty();
}

}  // namespace

std::string KestrumDbLibraryPath() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_path_override.empty()) return g_path_override;
  return ExecutableFolder() + "/libs/" + db::kLibraryFileName;
}

void SetKestrumDbLibraryPath(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_path_override = path;
}

const KestrumDbApi* KestrumDb(std::string* error) {
  const std::string path = KestrumDbLibraryPath();
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_bound) return &g_api;
  if (!g_module) {
    if (path.empty() || path.front() != '/') {
      if (error) *error = "not an absolute library path: " + path;
      return nullptr;
    }
    g_module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!g_module) {
      if (error) {
        const char* why = dlerror();
        *error = why ? why : ("cannot load " + path);
      }
      return nullptr;
    }
  }
  KestrumDbApi api;
  std::string missing;
  if (!BindAll(g_module, api, missing)) {
    // The module stays loaded (it is never unloaded); the next call binds again.
    if (error) *error = path + " lacks " + missing;
    return nullptr;
  }
  g_api = api;
  g_bound = true;
  return &g_api;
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
