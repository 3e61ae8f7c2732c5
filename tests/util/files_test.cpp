// Checked file opening and reading, temporary names, the work folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "app/model/util_files.h"
#include "app/model/work_folder.h"

namespace {

using namespace ks;
namespace fs = std::filesystem;

std::string TempDir() { return std::string(std::getenv("TMPDIR")) + "/"; }

std::string MakeFile(const std::string& name, size_t bytes) {
  std::string path = TempDir() + name;
  std::ofstream out(path, std::ios::binary);
  for (size_t i = 0; i < bytes; ++i) out.put(static_cast<char>(i));
  return path;
}

// Captures what a call writes to standard error.
template <typename F>
std::string StderrOf(F f) {
  ::testing::internal::CaptureStderr();
  f();
  return ::testing::internal::GetCapturedStderr();
}

std::string ThrownText(const std::function<void()>& f) {
  try {
    f();
  } catch (const DataReadError& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

// The same sequence through a C stream and through a FileReader.
class ReadFieldsOnShortFile : public ::testing::TestWithParam<bool> {
 protected:
  size_t Read(size_t elem, size_t count, bool allowShort) {
    uint8_t buf[64];
    if (GetParam()) return ReadFields(buf, elem, count, reader_, allowShort);
    return ReadFields(buf, elem, count, file_, allowShort);
  }
  void Open() {
    std::string path = MakeFile("ten.bin", 10);
    if (GetParam()) {
      ASSERT_TRUE(OpenDataFile(path, reader_));
    } else {
      file_ = OpenDataFile(path, "rb");
      ASSERT_NE(file_, nullptr);
    }
  }
  void TearDown() override {
    if (file_) std::fclose(file_);
  }
  std::FILE* file_ = nullptr;
  io::FileReader reader_;
};

TEST_P(ReadFieldsOnShortFile, ExactEndThenShortThenReadingError) {
  Open();
  EXPECT_EQ(Read(10, 1, false), 1u);
  EXPECT_EQ(ThrownText([&] { Read(1, 1, false); }), "Did not read the correct number of fields");
  EXPECT_EQ(ThrownText([&] { Read(1, 1, true); }), "Error reading file");
}

TEST_P(ReadFieldsOnShortFile, TooFewElements) {
  Open();
  EXPECT_EQ(ThrownText([&] { Read(8, 2, false); }), "Did not read the correct number of fields");
}

TEST_P(ReadFieldsOnShortFile, TooFewElementsAllowed) {
  Open();
  EXPECT_EQ(Read(8, 2, true), 1u);
  EXPECT_EQ(ThrownText([&] { Read(1, 1, true); }), "Error reading file");
}

INSTANTIATE_TEST_SUITE_P(StreamAndReader, ReadFieldsOnShortFile, ::testing::Bool());

TEST(OpenDataFile, MissingAndEmptyFiles) {
  std::string missing = TempDir() + "missing.bin";
  std::FILE* f = nullptr;
  EXPECT_EQ(StderrOf([&] { f = OpenDataFile(missing, "rb"); }), "Cannot open file: " + missing + "\n");
  EXPECT_EQ(f, nullptr);

  std::string empty = MakeFile("empty.bin", 0);
  EXPECT_EQ(StderrOf([&] { f = OpenDataFile(empty, "rb"); }), "Input file is empty: " + empty + "\n");
  EXPECT_EQ(f, nullptr);

  EXPECT_EQ(StderrOf([&] { f = OpenDataFile(empty, "wb"); }), "");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
}

// Opening a FIFO for reading waited for a writer for ever: reading opens only
// regular files, and refuses the others at once.
TEST(OpenDataFile, RegressionAFifoBlockedTheOpen) {
  const std::string fifo = TempDir() + "pipe.bin";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = TempDir() + "folder.bin";
  fs::create_directories(folder);
  for (const std::string& path : {fifo, folder, std::string("/dev/zero")}) {
    std::FILE* f = nullptr;
    EXPECT_EQ(StderrOf([&] { f = OpenDataFile(path, "rb"); }), "Cannot open file: " + path + "\n");
    EXPECT_EQ(f, nullptr);
    io::FileReader reader;
    EXPECT_EQ(StderrOf([&] { EXPECT_FALSE(OpenDataFile(path, reader)); }), "Cannot open file: " + path + "\n");
  }
  // A regular file reads as before.
  std::FILE* f = OpenDataFile(MakeFile("three.bin", 3), "rb");
  ASSERT_NE(f, nullptr);
  char buf[4] = {};
  EXPECT_EQ(std::fread(buf, 1, 4, f), 3u);
  std::fclose(f);
}

TEST(ReadFields, NoStreamIsAReadingError) {
  char c;
  EXPECT_EQ(ThrownText([&] { ReadFields(&c, 1, 1, static_cast<std::FILE*>(nullptr), true); }), "Error reading file");
}

TEST(MakeTempFileName, PatternAndExclusiveCreation) {
  std::string dir = TempDir() + "names/";
  fs::create_directories(dir);
  EXPECT_EQ(MakeTempFileNameIn(dir, "Screen", "bmp", 1234), "Screen-1234.bmp");
  EXPECT_TRUE(fs::exists(dir + "Screen-1234.bmp"));
  // The same tick again: the name is taken, a counter follows.
  EXPECT_EQ(MakeTempFileNameIn(dir, "Screen", "bmp", 1234), "Screen-1234-2.bmp");
  EXPECT_EQ(MakeTempFileNameIn(dir, "Screen", "bmp", 1234), "Screen-1234-3.bmp");
  struct stat st {};
  ASSERT_EQ(stat((dir + "Screen-1234-2.bmp").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(MakeTempFileName, RegressionSameTickNamesCollided) {
  ASSERT_TRUE(RecreateWorkFolder());
  std::set<std::string> names;
  for (int i = 0; i < 50; ++i) names.insert(MakeTempFileName("MeasTrend", "dat"));
  EXPECT_EQ(names.size(), 50u);
  for (const auto& n : names) EXPECT_TRUE(fs::exists(WorkFolder() + n)) << n;
}

TEST(MakeTempFileName, LinkInTheWayIsNotFollowed) {
  std::string dir = TempDir() + "links/";
  fs::create_directories(dir);
  std::string target = TempDir() + "victim.txt";
  fs::create_symlink(target, dir + "Setup-7.dat");
  EXPECT_EQ(MakeTempFileNameIn(dir, "Setup", "dat", 7), "Setup-7-2.dat");
  EXPECT_FALSE(fs::exists(target));
}

TEST(FileHelpers, ReadableAndRemove) {
  std::string path = MakeFile("r.bin", 3);
  EXPECT_TRUE(FileIsReadable(path));
  EXPECT_TRUE(RemoveFile(path));
  EXPECT_FALSE(FileIsReadable(path));
  EXPECT_FALSE(RemoveFile(path));
  EXPECT_FALSE(StxxlConfigExists());
}

TEST(WorkFolder, PrivateFolderUnderTmpdir) {
  std::string expected = TempDir() + "Zelvo-" + std::to_string(geteuid()) + "/KestrumDB/";
  EXPECT_EQ(WorkFolder(), expected);
  ASSERT_TRUE(RecreateWorkFolder());
  std::ofstream(WorkFolder() + "old.dat") << "x";
  ASSERT_TRUE(RecreateWorkFolder());
  EXPECT_FALSE(fs::exists(WorkFolder() + "old.dat"));
  for (const std::string& dir : {PrivateTempFolder(), WorkFolder()}) {
    struct stat st {};
    ASSERT_EQ(lstat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u) << dir;
    EXPECT_EQ(st.st_uid, geteuid());
  }
  RemoveWorkFolder();
  EXPECT_FALSE(fs::exists(WorkFolder()));
}

// Instances side by side (another display, runs without a display) emptied
// each other's work folder: the program gives its folder a scope before the
// first use; a run without a display leaves its folder behind when killed,
// and the next such run removes the folders of ended processes.
TEST(WorkFolder, ScopeAndTheFoldersOfEndedProcesses) {
  const std::string fixed = WorkFolder();
  EXPECT_FALSE(SetWorkFolderScope("x-_0"));  // too late: the folder is fixed
  EXPECT_EQ(WorkFolder(), fixed);
  EXPECT_EQ(ProcessWorkFolderScope(), "p" + std::to_string(::getpid()));

  const pid_t ended = ::fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  ASSERT_TRUE(EnsurePrivateFolder(PrivateTempFolder()));
  const std::string base = PrivateTempFolder() + "KestrumDB-";
  const std::string gone = base + "p" + std::to_string(ended), mine = base + ProcessWorkFolderScope(),
                    display = base + "x-_0", init = base + "p1";
  for (const std::string& d : {gone, mine, display, init}) fs::create_directories(d + "/sub");
  RemoveWorkFoldersOfEndedProcesses();
  EXPECT_FALSE(fs::exists(gone));
  for (const std::string& d : {mine, display, init}) {
    EXPECT_TRUE(fs::exists(d)) << d;
    fs::remove_all(d);
  }
}

TEST(WorkFolder, RefusesLinksAndNarrowsItsMode) {
  std::string real = TempDir() + "real";
  fs::create_directories(real);
  std::string link = TempDir() + "link";
  fs::create_directory_symlink(real, link);
  std::string error;
  EXPECT_FALSE(EnsurePrivateFolder(link, &error));
  EXPECT_NE(error.find("not a folder"), std::string::npos) << error;

  std::string file = MakeFile("plain", 1);
  EXPECT_FALSE(EnsurePrivateFolder(file, &error));

  chmod(real.c_str(), 0777);
  EXPECT_TRUE(EnsurePrivateFolder(real + "/"));
  struct stat st {};
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST(WorkFolder, RemovingItDoesNotFollowLinksInside) {
  ASSERT_TRUE(RecreateWorkFolder());
  std::string outside = TempDir() + "outside/";
  fs::create_directories(outside);
  std::ofstream(outside + "keep.txt") << "keep";
  fs::create_directory_symlink(outside, WorkFolder() + "sub");
  RemoveWorkFolder();
  EXPECT_TRUE(fs::exists(outside + "keep.txt"));
}

}  // namespace
