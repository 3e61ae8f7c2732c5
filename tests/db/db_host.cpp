// A host program for the database library, run by the tests as a separate
// process: db_host <record count> [disk folder]
// Inserts that many mixed records, reads every one back and compares it byte for
// byte, then checks which disk file the process holds open: one in the given
// folder (from a config.stxxl beside this program), of mode 0600 and
// unlinked, and never STXXL's own default. Prints "db_host ok <count>" and ends with 0, or prints the fault and
// ends with 1.
//
// db_host diskfull: with the file size limit at 64 MiB, inserts Medida records
// until Insert fails; the instance must then be as before the failed call and
// every record inserted before it must read back whole.
//
// db_host growthfails: with the file size limit at 20 MiB, a little above the
// disk file's first size, inserts Medida records until the disk file can not
// grow; then a record of that family again, one of a family not yet stored,
// and clears the instance: each must fail or end cleanly, and a new instance
// must take and give back records as far as the room left allows.
//
// db_host archivefull <folder>: writes a small archive into the folder, then,
// with the file size limit at 1 MiB, a larger one over it; the larger write
// must fail (WriteData or WriteEnd 0, WriteEnd always 0) and leave the small
// archive as it was and no other file in the folder.
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/db/db_library.h"
#include "tests/db/record_builder.h"

namespace {

struct OpenFile {
  std::string path;
  struct stat st {};
};

std::vector<OpenFile> OpenFiles() {
  std::vector<OpenFile> out;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (dirent* e = readdir(dir)) {
      char target[4096];
      const std::string link = std::string("/proc/self/fd/") + e->d_name;
      const ssize_t n = readlink(link.c_str(), target, sizeof(target) - 1);
      if (n <= 0) continue;
      OpenFile f;
      f.path.assign(target, static_cast<size_t>(n));
      stat(link.c_str(), &f.st);
      out.push_back(f);
    }
    closedir(dir);
  }
  return out;
}

int Fail(const std::string& what) {
  std::printf("db_host FAILED: %s\n", what.c_str());
  return 1;
}

// Records of family 0 inserted into instance h, the n-th as record n, until an
// insert fails; n is then the count held, and usedBefore what the instance used
// before the insert that failed. Empty, or what went wrong.
std::string InsertUntilOneFails(ks::dbtest::DbLibrary& db, int32_t h, int32_t& n, uint64_t& usedBefore) {
  std::vector<uint8_t> rec;
  for (n = 0;; ++n) {
    if (n > 2'000'000) return "no insert failed";
    ks::dbtest::BuildRecord(rec, 0, 40179.0 + n, static_cast<uint64_t>(n));
    usedBefore = db.UsedMemory(h);
    const int32_t pos = db.Insert(h, rec.data());
    if (pos == n) continue;
    if (pos != 0) return "Insert gave " + std::to_string(pos);
    return {};
  }
}

// Empty when the last count of instance h's first n records (family 0) are
// those inserted; else the first from the end that is not.
std::string LastRecordsHeld(ks::dbtest::DbLibrary& db, int32_t h, int32_t n, int32_t count) {
  std::vector<uint8_t> rec;
  for (int32_t i = n - 1; i >= 0 && i >= n - count; --i) {
    ks::dbtest::BuildRecord(rec, 0, 40179.0 + i, static_cast<uint64_t>(i));
    const void* got = db.GetItem(h, i);
    if (!got || std::memcmp(got, rec.data(), rec.size()) != 0) return "record " + std::to_string(i);
  }
  return {};
}

int DiskFull(ks::dbtest::DbLibrary& db) {
  signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
  rlimit lim{64u << 20, 64u << 20};
  if (setrlimit(RLIMIT_FSIZE, &lim) != 0) return Fail("setrlimit");
  const int32_t h = db.InitiateDBInstance();
  if (h == 0) return Fail("InitiateDBInstance gave 0");
  int32_t n = 0;
  uint64_t used = 0;
  if (const std::string why = InsertUntilOneFails(db, h, n, used); !why.empty()) return Fail(why);
  if (db.GetSize(h) != n) return Fail("GetSize after the failed Insert");
  if (db.UsedMemory(h) != used) return Fail("UsedMemory after the failed Insert");
  if (const std::string why = LastRecordsHeld(db, h, n, 5000); !why.empty()) return Fail(why);
  std::fprintf(stderr, "disk full after %d records\n", n);
  std::printf("db_host diskfull ok\n");
  return 0;
}

int GrowthFails(ks::dbtest::DbLibrary& db) {
  signal(SIGXFSZ, SIG_IGN);  // a file growing past the limit then fails with EFBIG
  rlimit lim{20u << 20, 20u << 20};
  if (setrlimit(RLIMIT_FSIZE, &lim) != 0) return Fail("setrlimit");
  const int32_t h = db.InitiateDBInstance();
  if (h == 0) return Fail("InitiateDBInstance gave 0");
  int32_t n = 0;
  uint64_t used = 0;
  if (const std::string why = InsertUntilOneFails(db, h, n, used); !why.empty()) return Fail(why);
  // The same family again, and a family without a vector yet.
  std::vector<uint8_t> rec;
  ks::dbtest::BuildRecord(rec, 0, 40179.0 + n, static_cast<uint64_t>(n));
  if (db.Insert(h, rec.data()) != 0) return Fail("a second Insert after the disk file stopped");
  ks::dbtest::BuildRecord(rec, 84, 40179.0 + n, static_cast<uint64_t>(n));
  for (int i = 0; i < 50 && db.GetSize(h) == n; ++i) db.Insert(h, rec.data());
  if (db.GetSize(h) < n) return Fail("records lost after the disk file stopped");
  if (const std::string why = LastRecordsHeld(db, h, n, 1000); !why.empty()) return Fail(why);
  db.Clear(h);
  // The room the cleared instance gave back serves a new one.
  const int32_t again = db.InitiateDBInstance();
  if (again == 0) return Fail("InitiateDBInstance after the clear gave 0");
  for (int32_t i = 0; i < 1000; ++i) {
    ks::dbtest::BuildRecord(rec, 0, 40179.0 + i, static_cast<uint64_t>(i));
    if (db.Insert(again, rec.data()) != i) return Fail("Insert " + std::to_string(i) + " after the clear");
  }
  if (const std::string why = LastRecordsHeld(db, again, 1000, 1); !why.empty()) return Fail(why + " after the clear");
  db.Clear(again);
  std::fprintf(stderr, "the disk file stopped after %d records\n", n);
  std::printf("db_host growthfails ok\n");
  return 0;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::vector<uint8_t> out;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
  }
  return out;
}

int ArchiveFull(ks::dbtest::DbLibrary& db, const std::string& folder) {
  const int32_t h = db.InitiateDBInstance();
  if (h == 0) return Fail("InitiateDBInstance gave 0");
  const std::string target = folder + "/m.hxqx";
  std::vector<uint8_t> rec;
  // Transient records (code 84) at full counts: about 41 KB each.
  auto write = [&](int32_t items) {
    ks::db::Configuration header{};
    header.itemCount = items;
    if (!db.SaveToHXQX(h, target.c_str(), &header)) return false;
    bool ok = true;
    for (int32_t i = 0; i < items && ok; ++i) {
      ks::dbtest::BuildRecord(rec, 84, 40179.0 + i, static_cast<uint64_t>(i));
      for (size_t c = 0; c < 8; ++c) {
        const uint32_t full = 1280;
        std::memcpy(rec.data() + 24 + c * (8 + 1280 * 4), &full, 4);
      }
      ok = db.WriteData(h, rec.data()) == 1;
    }
    return db.WriteEnd(h) == 1 && ok;
  };
  if (!write(2)) return Fail("the small archive");
  const std::vector<uint8_t> older = FileBytes(target);
  if (older.size() < 80000) return Fail("the small archive is short");

  signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
  rlimit lim{1u << 20, 1u << 20};
  if (setrlimit(RLIMIT_FSIZE, &lim) != 0) return Fail("setrlimit");
  if (write(40)) return Fail("the large archive was written past the limit");
  if (FileBytes(target) != older) return Fail("the older archive changed");
  int files = 0;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir)) files += e->d_name[0] != '.';
    closedir(dir);
  }
  if (files != 1) return Fail(std::to_string(files) + " files in the folder");
  db.Clear(h);
  std::printf("db_host archivefull ok\n");
  return 0;
}

// Starts an archive over folder/m.hxqx, writes a few items, says so on
// stdout and waits to be killed.
int ArchiveThenWait(ks::dbtest::DbLibrary& db, const std::string& folder) {
  const int32_t h = db.InitiateDBInstance();
  if (h == 0) return Fail("InitiateDBInstance gave 0");
  const std::string target = folder + "/m.hxqx";
  ks::db::Configuration header{};
  header.itemCount = 100;
  if (!db.SaveToHXQX(h, target.c_str(), &header)) return Fail("SaveToHXQX");
  std::vector<uint8_t> rec;
  for (int32_t i = 0; i < 10; ++i) {
    ks::dbtest::BuildRecord(rec, 0, 40179.0 + i, static_cast<uint64_t>(i));
    const uint32_t channels = 8;  // the counts of the four arrays within their capacity
    for (size_t at : {16, 56, 96, 136}) std::memcpy(rec.data() + at, &channels, 4);
    if (db.WriteData(h, rec.data()) != 1) return Fail("WriteData");
  }
  std::printf("db_host archive started\n");
  std::fflush(stdout);
  for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Fail("usage: db_host <count> [disk folder]");
  const long count = std::atol(argv[1]);
  const std::string diskFolder = argc > 2 ? argv[2] : "";
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  std::string binDir = n > 0 ? std::string(self, static_cast<size_t>(n)) : "";
  binDir = binDir.substr(0, binDir.rfind('/'));
  try {
    ks::dbtest::DbLibrary db(ks::dbtest::DbLibrary::DefaultPath(binDir));
    if (std::string(argv[1]) == "diskfull") return DiskFull(db);
    if (std::string(argv[1]) == "growthfails") return GrowthFails(db);
    if (std::string(argv[1]) == "archivefull" && argc > 2) return ArchiveFull(db, argv[2]);
    if (std::string(argv[1]) == "archivewait" && argc > 2) return ArchiveThenWait(db, argv[2]);
    const int32_t h = db.InitiateDBInstance();
    if (h == 0) return Fail("InitiateDBInstance gave 0");
    std::vector<uint8_t> rec;
    for (long i = 0; i < count; ++i) {
      ks::dbtest::BuildRecord(rec, ks::dbtest::MixedCode(i), 40179.0 + i / 86400.0, i);
      if (db.Insert(h, rec.data()) != i) return Fail("Insert " + std::to_string(i));
    }
    if (db.GetSize(h) != count) return Fail("GetSize");
    db.Flush(h);
    for (long i = 0; i < count; ++i) {
      const uint8_t code = ks::dbtest::MixedCode(i);
      ks::dbtest::BuildRecord(rec, code, 40179.0 + i / 86400.0, i);
      const void* got = db.GetItem(h, static_cast<int32_t>(i));
      if (ks::dbtest::CodeWithoutCopy(code)) {
        if (got) return Fail("copy for code " + std::to_string(code));
      } else if (!got || std::memcmp(got, rec.data(), rec.size()) != 0) {
        return Fail("record " + std::to_string(i) + " of code " + std::to_string(code) + " differs");
      }
    }
    bool inFolder = diskFolder.empty();
    for (const OpenFile& f : OpenFiles()) {
      if (f.path.rfind("/var/tmp/stxxl", 0) == 0) return Fail("STXXL's default disk in use: " + f.path);
      if (diskFolder.empty() || f.path.rfind(diskFolder + "/", 0) != 0) continue;
      inFolder = true;
      // The disk file of a configuration: this user's alone, and no longer
      // in its folder.
      if ((f.st.st_mode & 07777) != 0600 || f.st.st_uid != geteuid())
        return Fail("disk file of mode " + std::to_string(f.st.st_mode & 07777) + ": " + f.path);
      if (f.st.st_nlink != 0) return Fail("disk file still in its folder: " + f.path);
    }
    if (!inFolder) return Fail("no disk open in " + diskFolder);
    db.Clear(h);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  std::printf("db_host ok %ld\n", count);
  return 0;
}
