// The temporary file that replaces a target: the mode it gives, what a killed
// writer leaves, and which temporaries of dead writers a new one removes.
#include "app/platform/replacement_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace ks::io {
namespace {

namespace fs = std::filesystem;

class Replacement : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("replacement-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    target_ = (dir_ / "t.dat").string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  static void Put(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  static std::string Get(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }
  static bool WriteAll(int fd, const std::string& text) {
    return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }
  // A process id no process has: a child that has ended and been waited for.
  static pid_t DeadPid() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    int status = 0;
    waitpid(pid, &status, 0);
    return pid;
  }
  fs::path dir_;
  std::string target_;
};

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST_F(Replacement, SaveOverAPrivateFileKeepsItsMode) {
  const mode_t umask = ::umask(022);
  struct Case {
    const char* what;
    mode_t before;  // 0: no file yet
    unsigned newFileMode;
    mode_t after;
  } cases[] = {{"private file", 0600, 0666, 0600},
               {"group-readable file", 0640, 0666, 0640},
               {"new file", 0, 0666, 0644},
               {"new private file", 0, 0600, 0600},
               {"a file that exists keeps its own mode", 0644, 0600, 0644}};
  for (const Case& c : cases) {
    fs::remove(target_);
    if (c.before) {
      Put(target_, "old");
      ASSERT_EQ(::chmod(target_.c_str(), c.before), 0);
    }
    ReplacementFile f;
    ASSERT_TRUE(f.Create(target_, "", ".tmp-", c.newFileMode)) << c.what;
    ASSERT_TRUE(WriteAll(f.fd(), "new")) << c.what;
    ASSERT_TRUE(f.Commit()) << c.what;
    EXPECT_EQ(Get(target_), "new") << c.what;
    EXPECT_EQ(ModeOf(target_), c.after) << c.what;
    EXPECT_EQ(Names(), std::set<std::string>{"t.dat"}) << c.what;
  }
  ::umask(umask);
}

TEST_F(Replacement, AbandonedReplacementLeavesTheTargetAndNothingElse) {
  Put(target_, "old");
  {
    ReplacementFile f;
    ASSERT_TRUE(f.Create(target_, "", ".tmp-"));
    ASSERT_TRUE(WriteAll(f.fd(), "half"));
  }  // destroyed without a commit
  EXPECT_EQ(Get(target_), "old");
  EXPECT_EQ(Names(), std::set<std::string>{"t.dat"});
}

TEST_F(Replacement, KilledWriterLeavesNoTemporary) {
  Put(target_, "old");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ReplacementFile f;
    if (!f.Create(target_, "", ".tmp-") || !WriteAll(f.fd(), std::string(1 << 20, 'x'))) _exit(1);
    char c = 'r';
    if (::write(ready[1], &c, 1) != 1) _exit(1);
    for (;;) ::pause();  // killed while the file is written
  }
  ::close(ready[1]);
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  // With unnamed files nothing is left at all; with named ones the next
  // replacement removes what the killed writer left.
  if (UnnamedTemporariesIn(dir_.string())) {
    EXPECT_EQ(Names(), std::set<std::string>{"t.dat"});
  }
  ReplacementFile next;
  ASSERT_TRUE(next.Create(target_, "", ".tmp-"));
  next.Abandon();
  EXPECT_EQ(Names(), std::set<std::string>{"t.dat"});
  EXPECT_EQ(Get(target_), "old");
}

TEST_F(Replacement, OnlyTemporariesOfDeadWritersAreRemoved) {
  const std::string mark = target_ + ".tmp-";
  const std::string dead = "t.dat.tmp-" + std::to_string(DeadPid()) + "-0";
  const std::string live = "t.dat.tmp-" + std::to_string(::getppid()) + "-0";
  const std::string own = "t.dat.tmp-" + std::to_string(::getpid()) + "-7";
  const std::string otherTarget = "u.dat.tmp-" + std::to_string(DeadPid()) + "-0";
  const std::string notOurs[] = {"t.dat.tmp-x-0", "t.dat.tmp-12", "t.dat.tmp--3", "t.dat"};
  for (const std::string& n : {dead, live, own, otherTarget}) Put((dir_ / n).string(), "left");
  for (const std::string& n : notOurs) Put((dir_ / n).string(), "left");
  // A dead writer's file that someone holds locked stays too.
  const std::string locked = "t.dat.tmp-" + std::to_string(DeadPid()) + "-1";
  Put((dir_ / locked).string(), "left");
  const int lockFd = ::open((dir_ / locked).c_str(), O_RDONLY);
  ASSERT_GE(lockFd, 0);
  ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);
  // A folder of such a name is not a file.
  fs::create_directory(dir_ / ("t.dat.tmp-" + std::to_string(DeadPid()) + "-2"));

  EXPECT_EQ(RemoveDeadTemporaries(mark), 1);
  std::set<std::string> names = Names();
  EXPECT_EQ(names.count(dead), 0u);
  for (const std::string& n : {live, own, otherTarget, locked}) EXPECT_EQ(names.count(n), 1u) << n;
  for (const std::string& n : notOurs) EXPECT_EQ(names.count(n), 1u) << n;
  ::close(lockFd);
}

// The names of the temporaries fit in a file name: a long target's name is cut
// in its mark, never inside a UTF-8 character, and a long name saves whole.
TEST_F(Replacement, TemporaryNamesOfLongTargetsFit) {
  const std::string folder = dir_.string() + "/";
  const std::string umlaut = "\xc3\xa4";
  std::string umlauts;
  while (umlauts.size() < 250) umlauts += umlaut;
  struct Case {
    std::string name, prefix, suffix;
    std::string markName;  // the name part of the mark
  } cases[] = {
      {"t.dat", "", ".tmp-", "t.dat.tmp-"},
      {"t.dat", ".", ".", ".t.dat."},
      {std::string(232, 'n'), "", ".tmp-", std::string(232, 'n') + ".tmp-"},
      {std::string(233, 'n'), "", ".tmp-", std::string(232, 'n') + ".tmp-"},
      {std::string(255, 'n'), "", ".tmp-", std::string(232, 'n') + ".tmp-"},
      {std::string(255, 'n'), ".", ".", "." + std::string(235, 'n') + "."},
      {umlauts, "", ".tmp-", umlauts.substr(0, 232) + ".tmp-"},
      {"x" + umlauts, "", ".tmp-", "x" + umlauts.substr(0, 230) + ".tmp-"},  // 232 would split a character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size());
    EXPECT_EQ(TemporaryMark(folder + c.name, c.prefix, c.suffix), folder + c.markName);
    if (c.name.size() > 255) continue;
    for (bool over : {false, true}) {
      ReplacementFile f;
      ASSERT_TRUE(f.Create(folder + c.name, c.prefix, c.suffix)) << std::strerror(errno);
      ASSERT_TRUE(WriteAll(f.fd(), over ? "again" : "new"));
      ASSERT_TRUE(f.Commit()) << std::strerror(errno);
    }
    EXPECT_EQ(Get(folder + c.name), "again");
    EXPECT_EQ(Names(), std::set<std::string>{c.name});
    fs::remove(folder + c.name);
  }
}

// The chain of links was resolved by hand, so a link another user planted in
// a sticky world-writable folder (/tmp) led the save to the user's own file,
// which the kernel's protection of links would have refused. Each link of the
// chain is held to that rule; a refused one writes nothing anywhere.
TEST_F(Replacement, RegressionASaveFollowedALinkAnotherUserPlantedInASharedFolder) {
  constexpr uid_t kNobody = 65534;
  const uid_t self = ::geteuid();
  if (self != 0) GTEST_SKIP() << "links of another user are made as root";
  const std::string victim = (dir_ / "own.dat").string();
  struct Case {
    const char* what;
    mode_t folderMode;
    uid_t folderOwner, linkOwner;
    bool viaOwnLink;  // reached through a link of the user's in a plain folder first
    bool followed;
  } cases[] = {
      {"another user's link in a shared sticky folder", 01777, self, kNobody, false, false},
      {"the same, reached through a link of the user's", 01777, self, kNobody, true, false},
      {"the user's own link there", 01777, self, self, false, true},
      {"the folder owner's link there", 01777, kNobody, kNobody, false, true},
      {"another user's link in a folder that is not sticky", 0777, self, kNobody, false, true},
      {"another user's link in a sticky folder others cannot write", 01755, self, kNobody, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(victim, "secret");
    ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
    const fs::path shared = dir_ / "shared";
    fs::remove_all(shared);
    fs::create_directory(shared);
    ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
    const std::string planted = (shared / "t.dat").string();
    ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
    ASSERT_EQ(::lchown(planted.c_str(), c.linkOwner, c.linkOwner), 0);
    std::string target = planted;
    if (c.viaOwnLink) {
      target = (dir_ / "mine.dat").string();
      fs::remove(target);
      ASSERT_EQ(::symlink(planted.c_str(), target.c_str()), 0);
    }

    ReplacementFile f;
    const bool made = f.Create(target, "", ".tmp-");
    const int err = errno;
    EXPECT_EQ(made, c.followed);
    if (made) {
      EXPECT_TRUE(WriteAll(f.fd(), "new") && f.Commit());
    }
    EXPECT_EQ(Get(victim), c.followed ? "new" : "secret");
    if (!c.followed) {
      EXPECT_EQ(err, EACCES);
      EXPECT_EQ(fs::symlink_status(planted).type(), fs::file_type::symlink);
      EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 1);
    }
  }
}

TEST_F(Replacement, FailedCreateOrCommitSaysWhy) {
  ReplacementFile f;
  EXPECT_FALSE(f.Create((dir_ / "missing" / "t.dat").string(), "", ".tmp-"));
  EXPECT_EQ(errno, ENOENT);
  // A target that is a folder: the rename fails and nothing is left.
  fs::create_directory(target_);
  Put((dir_ / "t.dat" / "inside").string(), "x");
  ASSERT_TRUE(f.Create(target_, "", ".tmp-"));
  EXPECT_FALSE(f.Commit());
  EXPECT_NE(errno, 0);
  EXPECT_EQ(Names(), std::set<std::string>{"t.dat"});
}

}  // namespace
}  // namespace ks::io
