#include "app/platform/disk_configuration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace ks {
namespace {

// An installed program reads the configuration of its prefix's system folder
// first: /usr's is in /etc, another prefix's in PREFIX/etc; every program
// then reads the file beside itself, and nothing else.
TEST(DiskConfiguration, TheSystemsFileComesBeforeTheOneBesideTheProgram) {
  struct Case {
    const char* program;
    std::vector<std::string> candidates;
  } cases[] = {
      {"/usr/lib/kestrum/", {"/etc/kestrum/config.stxxl", "/usr/lib/kestrum/config.stxxl"}},
      {"/opt/k/lib/kestrum/", {"/opt/k/etc/kestrum/config.stxxl", "/opt/k/lib/kestrum/config.stxxl"}},
      {"/work/build/bin/", {"/work/build/bin/config.stxxl"}},
      {"/usr/lib/kestrum-old/", {"/usr/lib/kestrum-old/config.stxxl"}},
  };
  for (const Case& c : cases) EXPECT_EQ(DiskConfigurationCandidates(c.program), c.candidates) << c.program;
}

// Only a line the external-memory library takes as a disk makes a file
// choose one; the package's file of comments chooses none.
TEST(DiskConfiguration, OnlyADiskLineChoosesADisk) {
  const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/cfg.stxxl";
  struct Case {
    const char* text;
    bool namesADisk;
  } cases[] = {
      {"# comments only\n#disk=/var/tmp/x,0,syscall\n", false},
      {"", false},
      {"# a disk\ndisk=/var/tmp/x,0,syscall unlink\n", true},
      {"flash=/var/tmp/f,0,syscall\n", true},
  };
  for (const Case& c : cases) {
    std::ofstream(path) << c.text;
    EXPECT_EQ(NamesADisk(path), c.namesADisk) << c.text;
  }
  EXPECT_FALSE(NamesADisk(path + ".missing"));
}

}  // namespace
}  // namespace ks
