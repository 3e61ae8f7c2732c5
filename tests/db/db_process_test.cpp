// The library in separate host processes: with a config.stxxl beside the host
// executable, and two processes at once on the default disk set-up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/platform/replacement_file.h"

namespace fs = std::filesystem;

namespace {

struct Child {
  pid_t pid = -1;
  std::string out;  // file with the child's stdout
  std::string err;  // and its stderr
};

// Starts exe with args in the folder cwd, its output into a file there.
Child Start(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
            const std::string& outName) {
  Child r;
  r.out = cwd + "/" + outName;
  r.err = r.out + ".err";
  r.pid = fork();
  if (r.pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(97);
    const int fd = open(r.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int fd2 = open(r.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || fd2 < 0) _exit(98);
    dup2(fd, 1);
    dup2(fd2, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(99);
  }
  return r;
}

int Wait(const Child& r) {
  int status = 0;
  if (waitpid(r.pid, &status, 0) != r.pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string TempRoot() {
  const char* t = std::getenv("TMPDIR");
  return (t && *t) ? t : "/tmp";
}

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

}  // namespace

TEST(DbProcess, MillionMixedRecordsRoundTripOnTheDiskOfConfigStxxl) {
  // The host copied into a folder of its own, beside a config.stxxl whose disk
  // lies in another temporary folder.
  const std::string root = TempRoot() + "/db-config-host";
  const std::string disks = root + "/disks";
  const std::string work = root + "/work";
  fs::create_directories(disks);
  fs::create_directories(work);
  const std::string host = root + "/db_host";
  fs::copy_file(KESTRUM_DB_HOST, host, fs::copy_options::overwrite_existing);
  fs::create_directories(root + "/libs");
  const std::string lib = std::string(std::getenv("KESTRUM_BIN_DIR")) + "/libs/libKestrumDB.so";
  fs::create_symlink(lib, root + "/libs/libKestrumDB.so");
  {
    std::ofstream cfg(root + "/config.stxxl");
    cfg << "disk=" << disks << "/db-###.tmp,0,syscall unlink\n";
  }

  const Child r = Start(host, {"1000000", disks}, work, "host.out");
  ASSERT_EQ(Wait(r), 0) << ReadAll(r.out);
  // Only the host's own line on its output: no STXXL banner or disk lines.
  EXPECT_EQ(ReadAll(r.out), "db_host ok 1000000\n");
  auto files = FilesIn(work);  // no stxxl.log in the cwd
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"host.out", "host.out.err"}));
  EXPECT_TRUE(FilesIn(disks).empty());  // the disk file is gone with the process
}

// The installed program read its disk configuration only from its own
// folder (/usr/lib/kestrum), where no configuration of the system belongs:
// the system's, PREFIX/etc/kestrum/config.stxxl (/etc/kestrum for /usr),
// comes first, and the one the package installs there, which names no disk,
// chooses nothing.
TEST(DbProcess, RegressionTheInstalledProgramReadItsDiskConfigurationOnlyBesideItself) {
  const std::string kCommentsOnly = "# disk=/var/tmp/kestrum.tmp,0,syscall unlink\n";
  struct Case {
    const char* name;
    bool etcNamesADisk;  // else it holds the package's comments only
    bool besideNamesADisk;
    const char* diskIn;  // "etc", "beside" or "" for the library's own default disk
  } cases[] = {
      {"system", true, true, "etc"},
      {"packaged", false, true, "beside"},
      {"none", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string prefix = TempRoot() + "/db-installed-" + c.name;
    const std::string program = prefix + "/lib/kestrum";
    const std::string etc = prefix + "/etc/kestrum";
    const std::string work = prefix + "/work";
    for (const std::string& d : {program + "/libs", etc, work, prefix + "/disks-etc", prefix + "/disks-beside"})
      fs::create_directories(d);
    fs::copy_file(KESTRUM_DB_HOST, program + "/db_host", fs::copy_options::overwrite_existing);
    const std::string lib = std::string(std::getenv("KESTRUM_BIN_DIR")) + "/libs/libKestrumDB.so";
    fs::remove(program + "/libs/libKestrumDB.so");
    fs::create_symlink(lib, program + "/libs/libKestrumDB.so");
    auto configuration = [&](const std::string& path, bool namesADisk, const std::string& disks) {
      std::ofstream cfg(path);
      if (namesADisk)
        cfg << "# the disks of this machine\ndisk=" << disks << "/db-###.tmp,0,syscall unlink\n";
      else
        cfg << kCommentsOnly;
    };
    configuration(etc + "/config.stxxl", c.etcNamesADisk, prefix + "/disks-etc");
    configuration(program + "/config.stxxl", c.besideNamesADisk, prefix + "/disks-beside");

    std::vector<std::string> args{"20000"};
    if (*c.diskIn) args.push_back(prefix + "/disks-" + c.diskIn);
    const Child r = Start(program + "/db_host", args, work, "host.out");
    ASSERT_EQ(Wait(r), 0) << ReadAll(r.out) << ReadAll(r.err);
    EXPECT_EQ(ReadAll(r.out), "db_host ok 20000\n");
  }
}

namespace {

// db_host installed as PREFIX/lib/kestrum/db_host beside the library, with the
// system's disk configuration PREFIX/etc/kestrum/config.stxxl holding text:
// the host's path.
std::string InstalledHost(const std::string& prefix, const std::string& text) {
  fs::remove_all(prefix);
  const std::string program = prefix + "/lib/kestrum";
  fs::create_directories(program + "/libs");
  fs::create_directories(prefix + "/etc/kestrum");
  fs::create_directories(prefix + "/work");
  fs::copy_file(KESTRUM_DB_HOST, program + "/db_host", fs::copy_options::overwrite_existing);
  fs::create_symlink(std::string(std::getenv("KESTRUM_BIN_DIR")) + "/libs/libKestrumDB.so",
                     program + "/libs/libKestrumDB.so");
  std::ofstream(prefix + "/etc/kestrum/config.stxxl", std::ios::binary) << text;
  return program + "/db_host";
}

}  // namespace

// A disk line of size 0 made the library write its records into the file it
// named and remove it when the process ended, whatever it was: a file of the
// user's, a file another user had made there first, the file a link led to
// (and the link); run as root, a device (/dev/null). The line was handed to
// the library unchecked. A line that names something that is there is
// refused, and that stays as it was.
TEST(DbProcess, RegressionADiskLineTookOverAndRemovedTheFileItNamed) {
  const std::string prefix = TempRoot() + "/db-named-file";
  const std::string own = TempRoot() + "/db-named-own";
  fs::remove_all(own);
  fs::create_directories(own + "/folder");
  std::ofstream(own + "/letter.txt") << "the user's own words\n";
  fs::create_symlink(own + "/letter.txt", own + "/link");
  // Made first by another user (nobody), where the test may give it away.
  std::ofstream(own + "/other.tmp") << "nobody's\n";
  if (geteuid() == 0 && chown((own + "/other.tmp").c_str(), 65534, 65534) != 0) ADD_FAILURE() << "chown";
  for (const std::string name : {"letter.txt", "other.tmp", "link", "folder"}) {
    SCOPED_TRACE(name);
    const std::string host = InstalledHost(prefix, "disk=" + own + "/" + name + ",0,syscall\n");
    const Child r = Start(host, {"20000"}, prefix + "/work", "host.out");
    EXPECT_EQ(Wait(r), 1) << ReadAll(r.out);
    EXPECT_EQ(ReadAll(r.out), "db_host FAILED: InitiateDBInstance gave 0\n");
    EXPECT_EQ(ReadAll(own + "/letter.txt"), "the user's own words\n");
    EXPECT_EQ(ReadAll(own + "/other.tmp"), "nobody's\n");
    EXPECT_TRUE(fs::is_symlink(own + "/link"));
    EXPECT_TRUE(fs::is_directory(own + "/folder"));
    EXPECT_EQ(FilesIn(own + "/folder").size(), 0u);
  }
}

// A disk file of the administrator's configuration was made by the library
// with the group's rights (0660 under the umask 0), and one that another user
// had made first at its name was taken over: the records went into it. The
// disk file is made new, for this user alone (0600 whatever the umask), and
// goes from its folder as soon as it is open.
TEST(DbProcess, RegressionAnAdministratorsDiskFileWasOpenToOthers) {
  const std::string prefix = TempRoot() + "/db-disk-mode";
  const std::string disks = TempRoot() + "/db-disk-mode-disks";
  fs::remove_all(disks);
  fs::create_directories(disks);
  const std::string host = InstalledHost(prefix, "disk=" + disks + "/k-###.tmp,0,syscall unlink\n");
  const mode_t old = umask(0);
  const Child r = Start(host, {"20000", disks}, prefix + "/work", "host.out");
  umask(old);
  EXPECT_EQ(Wait(r), 0) << ReadAll(r.out);
  EXPECT_EQ(ReadAll(r.out), "db_host ok 20000\n");
  EXPECT_TRUE(FilesIn(disks).empty());
}

// With an administrator's disk every run ended with "[STXXL-ERRMSG] Removing
// disk file: ..." on standard error, and a disk of a fixed 1 MiB said
// "External memory block allocation error" at each block past it. The
// process's standard error holds only what the program says; the disk grows
// as it needs to and nothing is left in its folder.
TEST(DbProcess, RegressionAnAdministratorsDiskPrintedTheLibrarysNoise) {
  const std::string prefix = TempRoot() + "/db-disk-noise";
  const std::string disks = TempRoot() + "/db-disk-noise-disks";
  for (const std::string line :
       {"disk=" + disks + "/grows-###.tmp,0,syscall", "disk=" + disks + "/fixed-###.tmp,1MiB,syscall unlink"}) {
    SCOPED_TRACE(line);
    fs::remove_all(disks);
    fs::create_directories(disks);
    const std::string host = InstalledHost(prefix, line + "\n");
    const Child r = Start(host, {"20000", disks}, prefix + "/work", "host.out");
    EXPECT_EQ(Wait(r), 0) << ReadAll(r.out);
    EXPECT_EQ(ReadAll(r.out), "db_host ok 20000\n");
    EXPECT_EQ(ReadAll(r.err), "");
    EXPECT_TRUE(FilesIn(disks).empty());
  }
}

TEST(DbProcess, TwoProcessesAtOnceOnTheDefaultDisk) {
  // No config.stxxl beside the host: each process makes its own disk in the
  // private temporary folder, named with its process id.
  const std::string work = TempRoot() + "/db-two";
  fs::create_directories(work);
  unsetenv("STXXLLOGFILE");  // the library keeps the logs off by itself
  unsetenv("STXXLERRLOGFILE");
  const Child a = Start(KESTRUM_DB_HOST, {"300000"}, work, "a.out");
  const Child b = Start(KESTRUM_DB_HOST, {"300000"}, work, "b.out");
  const int ra = Wait(a), rb = Wait(b);
  EXPECT_EQ(ra, 0) << ReadAll(a.out);
  EXPECT_EQ(rb, 0) << ReadAll(b.out);
  // Our own disk set-up is silent also on stderr, at start and at exit (a
  // sanitizer build may add a note of STXXL's allocator there).
  for (const Child* c : {&a, &b}) {
    const std::string err = ReadAll(c->err);
    EXPECT_EQ(err.find("STXXL-MSG"), std::string::npos) << err;
    EXPECT_EQ(err.find("disk"), std::string::npos) << err;
    EXPECT_EQ(err.find("config"), std::string::npos) << err;
  }
  EXPECT_EQ(ReadAll(a.out), "db_host ok 300000\n");
  EXPECT_EQ(ReadAll(b.out), "db_host ok 300000\n");
  auto files = FilesIn(work);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"a.out", "a.out.err", "b.out", "b.out.err"}));

  const std::string priv = TempRoot() + "/Zelvo-" + std::to_string(getuid());
  struct stat st {};
  ASSERT_EQ(lstat(priv.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(FilesIn(priv).empty());  // disks and their set-up files are gone
}

TEST(DbProcess, RefusesAPrivateFolderOpenToOthers) {
  const std::string tmp = TempRoot() + "/db-open-folder";
  const std::string priv = tmp + "/Zelvo-" + std::to_string(getuid());
  fs::create_directories(priv);
  chmod(priv.c_str(), 0777);
  const std::string work = TempRoot() + "/db-open-work";
  fs::create_directories(work);
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("TMPDIR", tmp.c_str(), 1);
    const int fd = open((work + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    execl(KESTRUM_DB_HOST, KESTRUM_DB_HOST, "10", static_cast<char*>(nullptr));
    _exit(99);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadAll(work + "/out"), "db_host FAILED: InitiateDBInstance gave 0\n");
  EXPECT_TRUE(FilesIn(priv).empty());
}

TEST(DbProcess, InsertOnAFullDiskFailsAndLeavesTheInstanceUnchanged) {
  // The host limits its file size, so the disk file cannot grow past 64 MiB.
  const std::string work = TempRoot() + "/db-full";
  fs::create_directories(work);
  const Child c = Start(KESTRUM_DB_HOST, {"diskfull"}, work, "full.out");
  EXPECT_EQ(Wait(c), 0) << ReadAll(c.out) << ReadAll(c.err);
  EXPECT_EQ(ReadAll(c.out), "db_host diskfull ok\n");
}

// A disk file that could not grow (a full folder, the limit on file sizes)
// left blocks without a place in the vector that asked for them: clearing the
// instance, as closing the view of a failed open does, then crashed the
// program, and a later growth would have written into no place.
TEST(DbProcess, RegressionClearingAnInstanceWhoseDiskFileCouldNotGrowCrashed) {
  const std::string work = TempRoot() + "/db-growth-" + std::to_string(getpid());
  fs::create_directories(work);
  const Child c = Start(KESTRUM_DB_HOST, {"growthfails"}, work, "growth.out");
  EXPECT_EQ(Wait(c), 0) << ReadAll(c.out) << ReadAll(c.err);
  EXPECT_EQ(ReadAll(c.out), "db_host growthfails ok\n");
  fs::remove_all(work);
}

TEST(DbProcess, ArchiveWriteOnAFullDiskFailsAndKeepsTheOlderArchive) {
  // The host writes a small archive, then limits its file size to 1 MiB and
  // writes a larger one over it.
  const std::string work = TempRoot() + "/db-archive-full-" + std::to_string(getpid());
  const std::string folder = work + "/archives";
  fs::create_directories(folder);
  const Child c = Start(KESTRUM_DB_HOST, {"archivefull", folder}, work, "archive.out");
  EXPECT_EQ(Wait(c), 0) << ReadAll(c.out) << ReadAll(c.err);
  EXPECT_EQ(ReadAll(c.out), "db_host archivefull ok\n");
  fs::remove_all(work);
}

TEST(DbProcess, KilledArchiveWriteLeavesNoTemporary) {
  const std::string work = TempRoot() + "/db-archive-kill-" + std::to_string(getpid());
  const std::string folder = work + "/archives";
  fs::remove_all(work);
  fs::create_directories(folder);
  {
    std::ofstream older(folder + "/m.hxqx");
    older << "older";
  }
  const Child c = Start(KESTRUM_DB_HOST, {"archivewait", folder}, work, "wait.out");
  // Killed once its archive is under way.
  while (ReadAll(c.out) != "db_host archive started\n") {
    int status = 0;
    ASSERT_NE(waitpid(c.pid, &status, WNOHANG), c.pid) << ReadAll(c.err);
    usleep(1000);
  }
  kill(c.pid, SIGKILL);
  EXPECT_EQ(Wait(c), 128 + SIGKILL);
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  EXPECT_EQ(ReadAll(folder + "/m.hxqx"), "older");
  if (ks::io::UnnamedTemporariesIn(folder)) {
    EXPECT_EQ(names, std::set<std::string>{"m.hxqx"});
  } else {
    // Where every temporary has a name, the killed writer's stays until the
    // next archive over the file, which finds it alone beside its archive.
    EXPECT_EQ(names, (std::set<std::string>{"m.hxqx", "m.hxqx.part" + std::to_string(c.pid) + "-0"}));
    const Child next = Start(KESTRUM_DB_HOST, {"archivefull", folder}, work, "next.out");
    EXPECT_EQ(Wait(next), 0) << ReadAll(next.out) << ReadAll(next.err);
  }
  fs::remove_all(work);
}
