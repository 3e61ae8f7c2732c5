// Shared main of every unit test: each test process gets a private temporary
// folder and settings folder, so tests can run side by side.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
std::string gSandbox;

void RemoveSandbox() {
  if (!gSandbox.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(gSandbox, ec);
  }
}
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!std::getenv("KESTRUM_TEST_KEEP_ENV")) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kestrum-test-XXXXXX").string();
    if (char* dir = mkdtemp(tmpl.data())) {
      gSandbox = dir;
      std::filesystem::create_directories(gSandbox + "/tmp");
      std::filesystem::create_directories(gSandbox + "/config");
      setenv("TMPDIR", (gSandbox + "/tmp").c_str(), 1);
      setenv("XDG_CONFIG_HOME", (gSandbox + "/config").c_str(), 1);
      std::atexit(RemoveSandbox);
    }
  }
  setenv("STXXLLOGFILE", "/dev/null", 0);
  setenv("STXXLERRLOGFILE", "/dev/null", 0);
  return RUN_ALL_TESTS();
}
