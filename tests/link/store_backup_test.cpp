// Stored screens, store backup, store id allocation and restore over a
// synthetic copy of the instrument's card in folder mode.
#include "lib/link/store/store_backup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/link/api/instrument_link_app.h"
#include "lib/link/results/screen_image.h"
#include "lib/link/store/store_reader.h"
#include "tests/link/support/fake_link.h"
#include "tests/link/support/screen_stream_builder.h"
#include "tests/link/support/temp_folder.h"

using namespace zelvo;
using zelvo::test::Exists;
using zelvo::test::MakeTempFolder;
using zelvo::test::ReadFile;
using zelvo::test::WriteFile;

namespace {

// Checks reading, backing up and restoring stored items against a card folder built from scratch
// for each test. The byte helpers write indexes, screen files and backup headers by hand, so the
// expected layout does not come from the code under test. A test writes its files, calls Open to
// point the reader at one store folder, runs the operation and then compares whole files, return
// codes and often the number of files left in the folder. The last test takes the same path
// through InstrumentLinkApp.
std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Low byte first whatever the host's byte order: 0x12345678 is stored as 78 56 34 12.
void AddU32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}
void AddU16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v));
  s.push_back(static_cast<char>(v >> 8));
}

// "USED.IDX" / "UNUSED.IDX": revision, ids, end mark.
std::string IndexFile(uint32_t revision, const std::vector<uint32_t>& ids) {
  // An empty list still takes eight bytes: the revision and the end mark, which is four bytes wide
  // like the ids.
  std::string s;
  AddU32(s, revision);
  for (uint32_t id : ids) AddU32(s, id);
  AddU32(s, 0xFFFF);
  return s;
}

// Gives the ids in file order and skips the revision, so a comparison through it says nothing
// about the revision. The list ends at the mark or, without one, at the last whole number. Unlike
// AddU32, the memcpy takes the host's byte order and so needs a little-endian host.
std::vector<uint32_t> ReadIndex(const std::string& path) {
  std::string s = ReadFile(path);
  std::vector<uint32_t> ids;
  for (size_t at = 4; at + 4 <= s.size(); at += 4) {
    uint32_t v;
    std::memcpy(&v, s.data() + at, 4);
    if (v == 0xFFFF) break;
    ids.push_back(v);
  }
  return ids;
}

// The literals start at r % 64, so neighbouring rows differ; the colour lets each test have its
// own picture.
std::vector<uint8_t> ScreenStream(uint8_t colour) {
  testlink::ScreenStreamBuilder s;
  for (int r = 0; r < 240; ++r) s.Run(colour, 0xFF).Literals(static_cast<uint8_t>(r % 64), 63);
  return s.bytes();
}

// A stored screen file: revision, a word, the name, the device block for
// revisions 13 to 16, 260 bytes, then the coded image.
std::string ScreenFile(uint32_t revision, const std::vector<uint8_t>& stream) {
  // The coded image starts at byte 4 + 4 + 40 + 260 = 308, or at 740 when the 432-byte device
  // block is there. A reader that picks the wrong case for a revision starts decoding in the
  // filler.
  std::string s;
  AddU32(s, revision);
  AddU32(s, 0x12345678);
  std::string name = "Screen name";
  // Padding to 40 bytes keeps the offsets of all later parts fixed, however long the name is.
  name.resize(40, '\0');
  s += name;
  if (revision >= 13 && revision <= 16) s += std::string(432, 'D');
  s += std::string(260, 'x');
  s += Bytes(stream);
  return s;
}

// Decodes with the library's own DecodeScreenImage. Comparing with this result therefore tests
// whether the right bytes were found in the screen file and written out, not whether the decoder
// itself is correct.
std::vector<uint8_t> Bitmap(const std::vector<uint8_t>& stream) {
  std::vector<uint8_t> bmp(kScreenBmpSize);
  EXPECT_TRUE(DecodeScreenImage(stream.data(), stream.size(), bmp.data()));
  return bmp;
}

// Owns the output file that a query writes into. Call Close before reading the file back by its
// path, since stdio may still hold the last bytes in its buffer. Close clears f, so the destructor
// does not close it a second time.
struct OutFile {
  std::string path;
  std::FILE* f;
  explicit OutFile(const std::string& p) : path(p), f(std::fopen(p.c_str(), "wb")) {}
  ~OutFile() { Close(); }
  void Close() {
    if (f) std::fclose(f);
    f = nullptr;
  }
};

// Each test gets its own fixture object, and SetUp gives it new card and output folders. Most
// tests fill the store folder before calling Open, so they rely on WriteFile making missing parent
// folders.
class StoreCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    card = MakeTempFolder("card");
    out = MakeTempFolder("out");
  }
  // Makes a store folder of the card the reader's source, as OpenFolder does.
  void Open(const std::string& kindFolder) {
    std::string path = card + "/ZELVO/" + kindFolder;
    // Lets a test open a store folder it has put nothing into; an existing folder is left as it
    // is.
    std::filesystem::create_directories(path);
    ASSERT_TRUE(reader.SelectLocalFolder(path.c_str()));
    ASSERT_TRUE(reader.OpenLocalFolder(path));
  }
  std::string Store(const std::string& kindFolder) { return card + "/ZELVO/" + kindFolder; }

  StoreReader reader;
  std::string card, out;
};

}  // namespace

// ---------------------------------------------------------------- stored screens

TEST_F(StoreCopy, ScreenStoredOnlyUnderTheShortNameIsFoundAndConverted) {
  const std::vector<uint8_t> stream = ScreenStream(7);
  // The id 4 has to lead to the SCRN0004 form of the name, whatever its case, although no
  // SCREEN4.INT exists.
  WriteFile(Store("SCREENS") + "/scrn0004.int", ScreenFile(16, stream));  // lower case on the card
  Open("SCREENS");
  OutFile bmp(out + "/s.bmp");
  ASSERT_EQ(QueryStoredScreen(reader, bmp.f, 4), ZLV_NO_ERROR);
  bmp.Close();
  EXPECT_EQ(ReadFile(bmp.path), Bytes(Bitmap(stream)));
}

TEST_F(StoreCopy, StoredScreenRevisionsAndFailures) {
  const std::vector<uint8_t> stream = ScreenStream(9);
  std::vector<uint8_t> bad = stream;
  // Damages one byte inside the coded image, so the file's layout is intact and only decoding can
  // fail.
  bad[3] = 'X';
  WriteFile(Store("SCREENS") + "/SCREEN1.INT", ScreenFile(2, stream));   // no device block
  WriteFile(Store("SCREENS") + "/SCREEN2.INT", ScreenFile(13, stream));  // with the device block
  // 17 is one above the highest revision that carries the device block here, and it has to be
  // refused.
  WriteFile(Store("SCREENS") + "/SCREEN3.INT", ScreenFile(17, stream));
  WriteFile(Store("SCREENS") + "/SCREEN4.INT", ScreenFile(16, bad));
  // Just the revision, 16, and then the end of the file: a cut file must give a card error, not an
  // attempt to decode.
  WriteFile(Store("SCREENS") + "/SCREEN5.INT", std::string("\x10\0\0\0", 4));
  Open("SCREENS");
  // Id 6 has no file at all and gets a different code from the damaged files 4 and 5, so a caller
  // can tell a wrong id from a bad card.
  const struct {
    uint32_t id;
    ResultCode rc;
  } cases[] = {{1, ZLV_NO_ERROR},      {2, ZLV_NO_ERROR},      {3, ZLV_INCOMPATIBLE_DLL_FORMAT},
               {4, ZLV_SD_CARD_ERROR}, {5, ZLV_SD_CARD_ERROR}, {6, ZLV_INVALID_ID}};
  for (const auto& c : cases) {
    OutFile bmp(out + "/s" + std::to_string(c.id) + ".bmp");
    EXPECT_EQ(QueryStoredScreen(reader, bmp.f, c.id), c.rc) << c.id;
    bmp.Close();
    // A failed query must leave the output empty, so nothing may be written before the image has
    // been decoded.
    if (c.rc == ZLV_NO_ERROR)
      EXPECT_EQ(ReadFile(bmp.path), Bytes(Bitmap(stream))) << c.id;
    else
      EXPECT_EQ(ReadFile(bmp.path).size(), 0u) << c.id;
  }
  // Screen 1 converts well in the loop above, so the null output alone causes this error.
  EXPECT_EQ(QueryStoredScreen(reader, nullptr, 1), ZLV_SD_CARD_ERROR);
  EXPECT_EQ(reader.storeFile(), nullptr) << "the screen file is closed";
}

// ---------------------------------------------------------------- backup of one file

TEST_F(StoreCopy, BackupFileIsTheHeaderAndTheStoreFileUnchanged) {
  const std::string limits = "limit set bytes\0\1\2" + std::string(1500, 'L');
  WriteFile(Store("LIMITS") + "/LIMITS12.BIN", limits);
  Open("LIMITS");
  const std::string target = out + "/limits.bak";
  ASSERT_EQ(BackupStore(reader, kStoreLimits, 12, target), ZLV_NO_ERROR);
  std::string expect;
  // The header is ten bytes: the word 0x21E0, the store type (1 for limits) and the id, with the
  // store file's bytes directly after it.
  AddU16(expect, 0x21E0);
  AddU32(expect, 1);
  AddU32(expect, 12);
  expect += limits;
  EXPECT_EQ(ReadFile(target), expect);
}

TEST_F(StoreCopy, BackupRefusals) {
  WriteFile(Store("TASKS") + "/TASK3.BIN", "task");
  WriteFile(out + "/taken.bak", "keep");
  Open("TASKS");
  // The first row has an unknown type; the second has 65536, the first id that does not fit in 16
  // bits. The remaining rows use the valid type with an empty target, an absent task, a taken name
  // and a missing folder.
  const struct {
    uint32_t type, id;
    std::string target;
    ResultCode rc;
  } cases[] = {
      {4, 3, out + "/a.bak", ZLV_NOT_SUPPORTED},
      {kStoreTasks, 65536, out + "/b.bak", ZLV_INVALID_ID},
      {kStoreTasks, 3, "", ZLV_SD_CARD_ERROR},
      {kStoreTasks, 4, out + "/c.bak", ZLV_NOT_SUPPORTED},      // no such task
      {kStoreTasks, 3, out + "/taken.bak", ZLV_NOT_SUPPORTED},  // never over an existing file
      {kStoreTasks, 3, out + "/no/such/folder/d.bak", ZLV_NOT_SUPPORTED},
  };
  for (const auto& c : cases) EXPECT_EQ(BackupStore(reader, c.type, c.id, c.target), c.rc) << c.target;
  // The return code alone would not show that the existing file was left untouched.
  EXPECT_EQ(ReadFile(out + "/taken.bak"), "keep");
  for (const char* n : {"/a.bak", "/b.bak", "/c.bak"}) EXPECT_FALSE(Exists(out + n)) << n;
}

// ---------------------------------------------------------------- measurement backup

TEST_F(StoreCopy, MeasurementBackupCopiesTheFilesTheIndexesName) {
  const std::string dat = Store("DATA") + "/DAT00007";
  WriteFile(dat + "/SETUP.BIN", "setup");
  WriteFile(dat + "/MEAS.ADM", "adm");
  WriteFile(dat + "/LIMITS.BIN", "limits");
  // No SCREEN.INT: a missing file is skipped.
  std::string evt;
  // Each event entry is 12 bytes, the file number and eight more; the end entry has the same
  // length.
  AddU32(evt, 16);
  // 0 and 5 come twice, as several events can share a file, and 1, 3 and 4 are not named. The
  // backup has to follow these numbers, not count from 0 up to the last one.
  for (uint32_t n : {0u, 0u, 2u, 5u, 5u}) {  // file numbers with gaps
    AddU32(evt, n);
    evt += std::string(8, 't');
  }
  AddU32(evt, 0xFFFF);
  evt += std::string(8, '\0');
  WriteFile(dat + "/EVENTS/EVT.IDX", evt);
  // Event file 1 exists on the card but is not in the index, and file 5 has no WAV. The first must
  // stay out of the copy and the second must not make the backup fail.
  for (uint32_t n : {0u, 1u, 2u, 5u}) {
    char name[32];
    std::snprintf(name, sizeof name, "/EVENTS/EVT%05u", n);
    WriteFile(dat + name + ".BIN", "bin" + std::to_string(n));
    WriteFile(dat + name + ".CYC", "cyc" + std::to_string(n));
    if (n != 5) WriteFile(dat + name + ".WAV", "wav" + std::to_string(n));
  }
  std::string trd;
  AddU32(trd, 16);
  // A trend entry is 2 + 2 + 16 = 20 bytes. The end entry below keeps that size with 0xFFFF and 18
  // zero bytes.
  for (uint16_t n : {0, 3}) {
    AddU16(trd, n);
    AddU16(trd, 10);
    trd += std::string(16, '\1');
  }
  AddU16(trd, 0xFFFF);
  trd += std::string(18, '\0');
  WriteFile(dat + "/TREND/TRD.IDX", trd);
  WriteFile(dat + "/TREND/TRD.OVR", "ovr");
  // File 1 is the one the trend index leaves out.
  for (int n : {0, 1, 3}) {
    char name[32];
    std::snprintf(name, sizeof name, "/TREND/TRD%05d.DAT", n);
    WriteFile(dat + name, "trd" + std::to_string(n));
  }
  Open("DATA");

  const std::string target = out + "/backup";
  // For measurements the target is a folder, not a single file with a header: the copy goes into
  // DAT00007 below it, with the card's own subfolders.
  ASSERT_EQ(BackupStore(reader, kStoreData, 7, target), ZLV_NO_ERROR);
  const std::string copy = target + "/DAT00007";
  for (const char* f : {"/SETUP.BIN", "/MEAS.ADM", "/LIMITS.BIN", "/EVENTS/EVT.IDX", "/TREND/TRD.IDX", "/TREND/TRD.OVR",
                        "/EVENTS/EVT00000.BIN", "/EVENTS/EVT00000.CYC", "/EVENTS/EVT00000.WAV", "/EVENTS/EVT00002.BIN",
                        "/EVENTS/EVT00005.BIN", "/EVENTS/EVT00005.CYC", "/TREND/TRD00000.DAT", "/TREND/TRD00003.DAT"}) {
    ASSERT_TRUE(Exists(copy + f)) << f;
    EXPECT_EQ(ReadFile(copy + f), ReadFile(dat + f)) << f;
  }
  // Files that no index names are not copied; missing ones are skipped.
  for (const char* f : {"/SCREEN.INT", "/EVENTS/EVT00001.BIN", "/EVENTS/EVT00005.WAV", "/TREND/TRD00001.DAT"})
    EXPECT_FALSE(Exists(copy + f)) << f;
}

// The DATA folder is opened empty, so store 3 further down has neither indexes nor files.
TEST_F(StoreCopy, MeasurementBackupRefusals) {
  Open("DATA");
  EXPECT_EQ(BackupDataStore(reader, 65536, nullptr, out + "/x"), ZLV_INVALID_ID);
  EXPECT_EQ(BackupDataStore(reader, 1, nullptr, ""), ZLV_SD_CARD_ERROR);
  // A store whose files all miss still gives the folder tree.
  ASSERT_EQ(BackupDataStore(reader, 3, nullptr, out + "/empty"), ZLV_NO_ERROR);
  EXPECT_TRUE(std::filesystem::is_directory(out + "/empty/DAT00003/TREND"));
  EXPECT_TRUE(std::filesystem::is_directory(out + "/empty/DAT00003/EVENTS"));
}

// ---------------------------------------------------------------- store ids and restore

TEST_F(StoreCopy, AllocateStoreIdMovesTheFirstFreeIdToTheUsedList) {
  // Both lists are out of order on purpose. The id taken is the first in the free list, 8, not the
  // smallest, 2, and it is added at the end of the used list without sorting.
  WriteFile(Store("TASKS") + "/USED.IDX", IndexFile(15, {4, 1}));
  WriteFile(Store("TASKS") + "/UNUSED.IDX", IndexFile(15, {8, 2, 9}));
  Open("TASKS");
  uint32_t id = 0;
  bool allocated = false;
  ASSERT_EQ(AllocateStoreId(reader, &id, &allocated), ZLV_NO_ERROR);
  ASSERT_TRUE(allocated);
  EXPECT_EQ(id, 8u);
  EXPECT_EQ(ReadFile(Store("TASKS") + "/USED.IDX"), IndexFile(15, {4, 1, 8}));
  EXPECT_EQ(ReadFile(Store("TASKS") + "/UNUSED.IDX"), IndexFile(15, {2, 9}));
  // No temporary files stay behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Store("TASKS")), {}), 2);

  // An empty free list is not an error: the call succeeds and reports it through allocated, so
  // callers must check the flag before using id.
  WriteFile(Store("TASKS") + "/UNUSED.IDX", IndexFile(15, {}));
  ASSERT_EQ(AllocateStoreId(reader, &id, &allocated), ZLV_NO_ERROR);
  EXPECT_FALSE(allocated);
  EXPECT_EQ(ReadFile(Store("TASKS") + "/USED.IDX"), IndexFile(15, {4, 1, 8}));

  // A missing used index and one of an unsupported revision, 3, give different codes.
  std::filesystem::remove(Store("TASKS") + "/USED.IDX");
  EXPECT_EQ(AllocateStoreId(reader, &id, &allocated), ZLV_SD_CARD_ERROR);
  WriteFile(Store("TASKS") + "/USED.IDX", IndexFile(3, {4}));
  EXPECT_EQ(AllocateStoreId(reader, &id, &allocated), ZLV_INCOMPATIBLE_DLL_FORMAT);
}

// The item comes back under a new id: backed up as 3, it takes 6, the first free one, and the
// original stays. Its bytes must be the same, and both indexes must show the move.
TEST_F(StoreCopy, BackupAndRestoreRoundTripOfAScreen) {
  const std::vector<uint8_t> stream = ScreenStream(11);
  const std::string screen = ScreenFile(16, stream);
  WriteFile(Store("SCREENS") + "/SCRN0003.INT", screen);
  WriteFile(Store("SCREENS") + "/USED.IDX", IndexFile(16, {3}));
  WriteFile(Store("SCREENS") + "/UNUSED.IDX", IndexFile(16, {6, 7}));
  Open("SCREENS");
  const std::string backup = out + "/screen.bak";
  ASSERT_EQ(BackupStore(reader, kStoreScreens, 3, backup), ZLV_NO_ERROR);

  uint32_t id = 0;
  // A null folder means the store the reader has open.
  ASSERT_EQ(RestoreStore(reader, backup.c_str(), nullptr, &id), ZLV_NO_ERROR);
  EXPECT_EQ(id, 6u);
  EXPECT_EQ(ReadFile(Store("SCREENS") + "/SCRN0006.INT"), screen);
  EXPECT_EQ(ReadIndex(Store("SCREENS") + "/USED.IDX"), (std::vector<uint32_t>{3, 6}));
  EXPECT_EQ(ReadIndex(Store("SCREENS") + "/UNUSED.IDX"), (std::vector<uint32_t>{7}));
  OutFile bmp(out + "/restored.bmp");
  ASSERT_EQ(QueryStoredScreen(reader, bmp.f, 6), ZLV_NO_ERROR);
  bmp.Close();
  EXPECT_EQ(ReadFile(bmp.path), Bytes(Bitmap(stream)));
}

TEST_F(StoreCopy, RestoreIntoAGivenStoreFolderOfAnotherCard) {
  WriteFile(Store("LIMITS") + "/LIMITS2.BIN", "limits two");
  Open("LIMITS");
  const std::string backup = out + "/l.bak";
  ASSERT_EQ(BackupStore(reader, kStoreLimits, 2, backup), ZLV_NO_ERROR);
  const std::string other = MakeTempFolder("other") + "/LIMITS";
  WriteFile(other + "/USED.IDX", IndexFile(12, {}));
  // Id 0 is a normal id and must not be taken for "none free"; the file becomes LIMITS0.BIN.
  WriteFile(other + "/UNUSED.IDX", IndexFile(12, {0, 1}));
  ASSERT_EQ(RestoreStore(reader, backup.c_str(), other.c_str()), ZLV_NO_ERROR);
  EXPECT_EQ(ReadFile(other + "/LIMITS0.BIN"), "limits two");
  EXPECT_EQ(ReadFile(other + "/USED.IDX"), IndexFile(12, {0}));
  EXPECT_EQ(ReadFile(other + "/UNUSED.IDX"), IndexFile(12, {1}));
  // The folder has to exist already; a restore does not make it.
  EXPECT_EQ(RestoreStore(reader, backup.c_str(), (other + "/missing").c_str()), ZLV_INVALID_ID);
}

// An inconsistent card whose free list names a stored item: the restore
// used to delete that item and rewrite both indexes before copying.
TEST_F(StoreCopy, RestoreNeverOverwritesAnExistingStore) {
  WriteFile(Store("TASKS") + "/TASK1.BIN", "source task");
  // The name is in lower case, so a check for TASK5.BIN alone would miss it on a file system that
  // tells case apart.
  WriteFile(Store("TASKS") + "/task5.bin", "stored task");  // 5 is also listed as free
  WriteFile(Store("TASKS") + "/USED.IDX", IndexFile(14, {1}));
  WriteFile(Store("TASKS") + "/UNUSED.IDX", IndexFile(14, {5, 6}));
  Open("TASKS");
  const std::string backup = out + "/t.bak";
  ASSERT_EQ(BackupStore(reader, kStoreTasks, 1, backup), ZLV_NO_ERROR);
  // The clash has to be found before either index is rewritten, as the checks below compare both
  // with their first contents.
  EXPECT_EQ(RestoreStore(reader, backup.c_str(), nullptr), ZLV_ILLEGAL_FILENAME);
  EXPECT_EQ(ReadFile(Store("TASKS") + "/task5.bin"), "stored task");
  EXPECT_EQ(ReadFile(Store("TASKS") + "/USED.IDX"), IndexFile(14, {1}));
  EXPECT_EQ(ReadFile(Store("TASKS") + "/UNUSED.IDX"), IndexFile(14, {5, 6}));
  // Two tasks and two indexes: no half-copied or temporary file is left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Store("TASKS")), {}), 4);
}

TEST_F(StoreCopy, RestoreWithoutAFreeIdIsRefusedAndChangesNothing) {
  WriteFile(Store("TASKS") + "/TASK1.BIN", "task");
  WriteFile(Store("TASKS") + "/USED.IDX", IndexFile(14, {1}));
  WriteFile(Store("TASKS") + "/UNUSED.IDX", IndexFile(14, {}));
  Open("TASKS");
  const std::string backup = out + "/t.bak";
  ASSERT_EQ(BackupStore(reader, kStoreTasks, 1, backup), ZLV_NO_ERROR);
  // With no free id AllocateStoreId itself reports success; the restore has to turn that into an
  // error.
  EXPECT_EQ(RestoreStore(reader, backup.c_str(), nullptr), ZLV_STORAGE_TYPE_FULL);
  EXPECT_EQ(ReadFile(Store("TASKS") + "/USED.IDX"), IndexFile(14, {1}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Store("TASKS")), {}), 3);
}

TEST_F(StoreCopy, RestoreRefusals) {
  WriteFile(Store("TASKS") + "/USED.IDX", IndexFile(14, {}));
  WriteFile(Store("TASKS") + "/UNUSED.IDX", IndexFile(14, {2}));
  // A full header with the right first word but type 3, which restore does not accept.
  std::string wrongType;
  AddU16(wrongType, 0x21E0);
  AddU32(wrongType, 3);
  AddU32(wrongType, 1);
  WriteFile(out + "/type3.bak", wrongType + "data");
  // Starts with the right word, but holds five of the ten header bytes.
  WriteFile(out + "/short.bak", std::string("\xE0\x21\0\0\0", 5));
  Open("TASKS");
  EXPECT_EQ(RestoreStore(reader, nullptr, nullptr), ZLV_COMMUNICATION_ERROR);
  EXPECT_EQ(RestoreStore(reader, (out + "/none.bak").c_str(), nullptr), ZLV_FILE_ACCESS_ERROR);
  EXPECT_EQ(RestoreStore(reader, (out + "/short.bak").c_str(), nullptr), ZLV_FILE_ACCESS_ERROR);
  EXPECT_EQ(RestoreStore(reader, (out + "/type3.bak").c_str(), nullptr), ZLV_NOT_SUPPORTED);
  // None of the refused restores may have used up id 2.
  EXPECT_EQ(ReadFile(Store("TASKS") + "/UNUSED.IDX"), IndexFile(14, {2}));

  StoreReader wifi;
  ASSERT_TRUE(wifi.SelectWifiCard("http://127.0.0.1:1/ZELVO/TASKS/", MakeTempFolder("wifi")));
  EXPECT_EQ(RestoreStore(wifi, (out + "/type3.bak").c_str(), nullptr), ZLV_NOT_SUPPORTED);
}

TEST(StoreNames, InstrumentNamesBecomeSafeFileNames) {
  // Unwanted characters are dropped, not replaced: "../../etc/passwd" loses its slashes and then
  // its leading dots, leaving "etcpasswd". Dots and spaces at the end go too, while a dot inside
  // stays. A name of dots alone becomes empty, which callers have to expect.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Site A 2026", "Site A 2026"},
      {"../../etc/passwd", "etcpasswd"},
      {"a/b\\c", "abc"},
      {"tab\there\nnl\x7f", "tabherenl"},
      {"..", ""},
      {"...hidden", "hidden"},
      {"name. ", "name"},
      {"x.y", "x.y"},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeFileNameFromStoreName(c.in), c.out) << c.in;
  // Only screen ids are padded, to four digits. A measurement is a folder of files, so it has no
  // single file name.
  EXPECT_EQ(StoreFileName(kStoreScreens, 7), "SCRN0007.INT");
  EXPECT_EQ(StoreFileName(kStoreLimits, 7), "LIMITS7.BIN");
  EXPECT_EQ(StoreFileName(kStoreTasks, 12), "TASK12.BIN");
  EXPECT_EQ(StoreFileName(kStoreData, 1), "");
}

// ---------------------------------------------------------------- through the exports

TEST_F(StoreCopy, ExportsBackUpRestoreAndShowAScreenInFolderMode) {
  const std::vector<uint8_t> stream = ScreenStream(21);
  WriteFile(Store("SCREENS") + "/SCRN0002.INT", ScreenFile(15, stream));
  WriteFile(Store("SCREENS") + "/USED.IDX", IndexFile(15, {2}));
  WriteFile(Store("SCREENS") + "/UNUSED.IDX", IndexFile(15, {9}));
  InstrumentLinkApp app(std::make_unique<test::FakeLink>());
  const std::string base = MakeTempFolder("base");
  // InitDll comes before OpenFolder, as a client would call them.
  ASSERT_EQ(app.InitDll(base.c_str()), ZLV_NO_ERROR);
  ASSERT_EQ(app.OpenFolder(Store("SCREENS").c_str()), ZLV_NO_ERROR);

  ASSERT_EQ(app.BackupStore(kStoreScreens, 2, out.c_str(), "s.bak"), ZLV_NO_ERROR);
  // The app call reports a taken name as ZLV_ILLEGAL_FILENAME, where the plain BackupStore above
  // gives ZLV_NOT_SUPPORTED.
  EXPECT_EQ(app.BackupStore(kStoreScreens, 2, out.c_str(), "s.bak"), ZLV_ILLEGAL_FILENAME);
  EXPECT_EQ(app.BackupStore(kStoreScreens, 5, out.c_str(), "none.bak"), ZLV_NOT_SUPPORTED);
  EXPECT_FALSE(Exists(out + "/none.bak")) << "a failed backup leaves no file";
  // Takes 9, the only free id, so the same restore repeated below finds the store full.
  ASSERT_EQ(app.RestoreStore(kStoreScreens, 0, out.c_str(), "s.bak"), ZLV_NO_ERROR);
  EXPECT_EQ(ReadFile(Store("SCREENS") + "/SCRN0009.INT"), ScreenFile(15, stream));
  EXPECT_EQ(app.RestoreStore(kStoreScreens, 0, out.c_str(), "s.bak"), ZLV_STORAGE_TYPE_FULL);

  // The test never lists the store, so it sets the state by hand before asking for a screen.
  app.apiState().ForceState(kStateStoreListed);
  ASSERT_EQ(app.QueryScreen(9, out.c_str(), "s.bmp"), ZLV_NO_ERROR);
  EXPECT_EQ(ReadFile(out + "/s.bmp"), Bytes(Bitmap(stream)));
  EXPECT_EQ(app.QueryScreen(8, out.c_str(), "t.bmp"), ZLV_INVALID_ID);
  // A failed query must not leave an empty bitmap file behind.
  EXPECT_FALSE(Exists(out + "/t.bmp"));
}
