// The test's own handle on the fake instrument library (tests/download/fake_tavik.cpp).
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace fake {

class FakeTavik {
 public:
  explicit FakeTavik(const std::string& path) : path_(path) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw std::runtime_error(dlerror());
    script_ = reinterpret_cast<void (*)(const char*, int32_t, uint32_t)>(dlsym(handle_, "FakeTavik_Script"));
    reset_ = reinterpret_cast<void (*)()>(dlsym(handle_, "FakeTavik_Reset"));
    log_ = reinterpret_cast<const char* (*)()>(dlsym(handle_, "FakeTavik_Log"));
    entered_ = reinterpret_cast<int (*)(const char*)>(dlsym(handle_, "FakeTavik_Entered"));
    written_ = reinterpret_cast<int (*)(const char*, uintptr_t*, uint32_t*)>(dlsym(handle_, "FakeTavik_Written"));
  }
  ~FakeTavik() { dlclose(handle_); }
  FakeTavik(const FakeTavik&) = delete;
  FakeTavik& operator=(const FakeTavik&) = delete;

  void Script(const char* name, int32_t result, uint32_t delayMs = 0) { script_(name, result, delayMs); }
  void Reset() { reset_(); }
  std::string Log() const { return log_(); }
  int Entered(const char* name) const { return entered_(name); }
  // Where the calls of that name wrote their out-values when they returned
  // (the last write), and how many writes there were.
  struct Written {
    int count = 0;
    uintptr_t address = 0;
    uint32_t bytes = 0;
  };
  Written LastWrite(const char* name) const {
    Written w;
    w.count = written_(name, &w.address, &w.bytes);
    return w;
  }
  const std::string& path() const { return path_; }

  // The fake beside the tests (FAKE_TAVIK_DIR), full or with one export missing.
  static std::string PathOf(const char* file) {
    const char* dir = std::getenv("FAKE_TAVIK_DIR");
    return std::string(dir ? dir : ".") + "/" + file;
  }

 private:
  std::string path_;
  void* handle_ = nullptr;
  void (*script_)(const char*, int32_t, uint32_t) = nullptr;
  void (*reset_)() = nullptr;
  const char* (*log_)() = nullptr;
  int (*entered_)(const char*) = nullptr;
  int (*written_)(const char*, uintptr_t*, uint32_t*) = nullptr;
};

}  // namespace fake
