// The test's own handle on the fake instrument library (tests/download/fake_tavik.cpp).
#pragma once

#include <dlfcn.h>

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
  }
  ~FakeTavik() { dlclose(handle_); }
  FakeTavik(const FakeTavik&) = delete;
  FakeTavik& operator=(const FakeTavik&) = delete;

  void Script(const char* name, int32_t result, uint32_t delayMs = 0) { script_(name, result, delayMs); }
  void Reset() { reset_(); }
  std::string Log() const { return log_(); }
  int Entered(const char* name) const { return entered_(name); }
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
};

}  // namespace fake
