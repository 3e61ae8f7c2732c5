#include "app/platform/disk_configuration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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

std::string TempFolder() { return std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp"; }

// Each line as the record database takes it, to the first that can not be
// used: the path with the process id for "###", the size in bytes, a CRLF
// line end as a line end, and the line and what is wrong with it otherwise.
TEST(DiskConfiguration, ALineIsReadOrItsFaultNamed) {
  const std::string path = TempFolder() + "/cfg-lines.stxxl";
  const std::string longPath = "/var/tmp/" + std::string(100000, 'x');
  struct Case {
    std::string text;
    DiskFault fault;
    int line;
    std::string detail;
    std::vector<std::string> paths;
    std::vector<uint64_t> bytes;
  } cases[] = {
      {"# comment\n\ndisk=/d/k-###.tmp,0,syscall unlink\n", DiskFault::None, 0, "", {"/d/k-42.tmp"}, {0}},
      {"disk=/d/a,16MiB,syscall unlink\r\ndisk=/d/b,2GB,mmap direct=off\r\n",
       DiskFault::None,
       0,
       "",
       {"/d/a", "/d/b"},
       {16u << 20, 2'000'000'000}},
      {"flash=/d/f,1 KiB,linuxaio queue=2 autogrow\ndisk=/d/g,20,syscall\ndisk=/d/h,4096B,syscall\n",
       DiskFault::None,
       0,
       "",
       {"/d/f", "/d/g", "/d/h"},
       {1024, 20u << 20, 4096}},
      {"disk=/d/a,0,syscall\ndisk=/d/b,12Q,syscall\n", DiskFault::BadSize, 2, "12Q", {}, {}},
      {"disk=/d/a,99999999999999999999,syscall\n", DiskFault::BadSize, 1, "99999999999999999999", {}, {}},
      {"disk=/d/a,0,stdio\n", DiskFault::UnknownAccess, 1, "stdio", {}, {}},
      {"disk=/d/a,0,syscall unlink fast\n", DiskFault::UnknownOption, 1, "fast", {}, {}},
      {"disk=/d/a,0\n", DiskFault::NoDiskLine, 1, "disk=/d/a,0", {}, {}},
      {"  \nswap=/d/a,0,syscall\n", DiskFault::NoDiskLine, 2, "swap=/d/a,0,syscall", {}, {}},
      {"disk=" + longPath + ",0,syscall\n", DiskFault::PathTooLong, 1, std::to_string(longPath.size()), {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    std::ofstream(path, std::ios::binary) << c.text;
    const DiskConfiguration got = ReadDiskConfiguration(path, 42);
    EXPECT_EQ(got.fault, c.fault);
    EXPECT_EQ(got.faultLine, c.line);
    EXPECT_EQ(got.faultDetail, c.detail);
    if (c.fault != DiskFault::None) continue;
    std::vector<std::string> paths;
    std::vector<uint64_t> bytes;
    for (const DiskLine& d : got.disks) {
      paths.push_back(d.path);
      bytes.push_back(d.bytes);
    }
    EXPECT_EQ(paths, c.paths);
    EXPECT_EQ(bytes, c.bytes);
  }
}

// What stands in the way of a new disk file is found without making one, and
// a disk file is made new for this user alone, never over what is there.
TEST(DiskConfiguration, ADiskFileIsMadeNewOrWhatStandsThereIsNamed) {
  namespace fs = std::filesystem;
  const std::string root = TempFolder() + "/disk-judge";
  fs::remove_all(root);
  fs::create_directories(root + "/folder");
  fs::create_directories(root + "/closed");
  std::ofstream(root + "/file") << "the user's";
  fs::create_symlink(root + "/file", root + "/link");
  ASSERT_EQ(mkfifo((root + "/fifo").c_str(), 0600), 0);
  chmod((root + "/closed").c_str(), 0500);
  struct Case {
    std::string path;
    DiskFault fault;
    std::string detail;
  } cases[] = {
      {root + "/new.tmp", DiskFault::None, ""},
      {root + "/missing/new.tmp", DiskFault::FolderMissing, root + "/missing"},
      {root + "/file/new.tmp", DiskFault::NotAFolder, root + "/file/new.tmp"},
      {root + "/folder", DiskFault::IsFolder, root + "/folder"},
      {root + "/link", DiskFault::IsLink, root + "/link"},
      {root + "/fifo", DiskFault::IsDevice, root + "/fifo"},
      {"/dev/null", DiskFault::IsDevice, "/dev/null"},
      {root + "/file", DiskFault::Exists, root + "/file"},
      {root + "/closed/new.tmp", geteuid() == 0 ? DiskFault::None : DiskFault::FolderNotWritable,
       geteuid() == 0 ? "" : root + "/closed"},
  };
  const mode_t old = umask(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string detail;
    EXPECT_EQ(JudgeNewDiskFile(c.path, &detail), c.fault);
    EXPECT_EQ(detail, c.detail);
    DiskFault made = DiskFault::None;
    detail.clear();
    const int fd = MakeDiskFile(c.path, &made, &detail);
    EXPECT_EQ(fd >= 0, c.fault == DiskFault::None);
    if (fd < 0) {
      EXPECT_EQ(made, c.fault);
      continue;
    }
    struct stat st {};
    ASSERT_EQ(fstat(fd, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, geteuid());
    close(fd);
    unlink(c.path.c_str());
  }
  umask(old);
  std::ifstream in(root + "/file");
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "the user's");
  chmod((root + "/closed").c_str(), 0700);
  fs::remove_all(root);
}

}  // namespace
}  // namespace ks
