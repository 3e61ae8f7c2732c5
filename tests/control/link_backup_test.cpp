// The instrument library through dlopen (the program's binding): serial
// backups of a screen, a limit set and a data store from the simulator equal
// the folder-mode backups of the same card byte for byte; the two diagnostic
// exports answer as they always have.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "app/download/instrument_library.h"
#include "app/model/work_folder.h"
#include "tools/simulator/sim_process.h"
#include "tools/store_maker/store_maker.h"

namespace fs = std::filesystem;
namespace zt = ks::zelvotavik;

namespace {

// Makes a card on disk, backs up its stores twice, once by opening the card's folder and once over
// a serial link to a simulator serving the same card, and compares the results byte for byte. Both
// ways go through the same library calls: start a session, open the folder or connect, query the
// list of a kind, then back up one store by its id. A separate test opens the library directly and
// checks two debug exports at each stage of that session.
std::string BinDir() {
  const char* bin = std::getenv("KESTRUM_BIN_DIR");
  return bin ? bin : "bin";
}

// A file that cannot be opened reads as an empty string, so a comparison of two files needs a
// check that they are not empty.
std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The temporary stream closes at the end of the statement, so the bytes are on disk when the
// function returns.
void WriteBytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string U32s(std::initializer_list<uint32_t> v) {
  std::string out;
  // Low byte first whatever the host's byte order: 16 becomes 10 00 00 00 in hex.
  for (uint32_t x : v)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(x >> (8 * i)));
  return out;
}

// Every file below folder, by its path relative to it, with its bytes.
std::map<std::string, std::string> Tree(const fs::path& folder) {
  // Keys are relative to the folder, so trees under different roots can be compared. Directories
  // are left out, which means an empty one goes unnoticed.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = Bytes(e.path());
  return files;
}

class LinkBackup : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ks::RecreateWorkFolder());
    // Unloads before the path changes, so the test starts with a fresh library from the build
    // folder; TearDown keeps the same order.
    zt::UnloadInstrumentLibrary();
    zt::SetLibraryPath(BinDir() + "/libs/libZelvo_Tavik.so");
    root_ = fs::path(ks::PrivateTempFolder()) / "linkbackup";
    fs::remove_all(root_);
    card_ = root_ / "card";
    tavik::store::Card made = tavik::store::Profile("trend");
    tavik::store::MakeCard(card_.string(), made);
    // A limit set, which the store maker does not write.
    std::string limits = U32s({16, 0});
    // The cast keeps the low byte: i = 20 gives 260, stored as 4. As 13 is odd, all 256 byte
    // values occur, zero and line ends among them, so a transfer that alters certain bytes would
    // show.
    for (int i = 0; i < 600; ++i) limits.push_back(static_cast<char>(i * 13));
    WriteBytes(card_ / "ZELVO/LIMITS/LIMITS1.BIN", limits);
    WriteBytes(card_ / "ZELVO/LIMITS/USED.IDX", U32s({16, 1}));
    screenId_ = made.screens.at(0).id;
    dataId_ = made.stores.at(0).id;
    fs::create_directories(root_ / "folder");
    fs::create_directories(root_ / "serial");
  }
  void TearDown() override {
    zt::UnloadInstrumentLibrary();
    zt::SetLibraryPath("");
    fs::remove_all(root_);
  }
  // The folder-mode backup of a store kind into root_/folder.
  void FolderBackup(uint32_t kind, const char* sub, uint32_t id, const std::string& name) {
    // Each backup gets its own session: the previous one is cancelled, the folder of the kind is
    // opened and its list queried before the backup. An ASSERT that fails here ends only this
    // helper, not the test that called it.
    zt::CancelDLL();
    zt::InitDLL(ks::WorkFolder());
    ASSERT_EQ(zt::OpenFolder((card_ / "ZELVO" / sub).string() + "/"), 0);
    uint32_t found = 0;
    ASSERT_EQ(zt::QueryStoreList(kind, 0, 0, &found, ks::WorkFolder(), "list-" + name), 0);
    ASSERT_EQ(zt::BackupStore(kind, static_cast<int32_t>(id), (root_ / "folder").string() + "/", name), 0) << name;
  }
  fs::path root_, card_;
  uint32_t screenId_ = 0, dataId_ = 0;
};

TEST_F(LinkBackup, SerialBackupsEqualTheFolderBackupsOfTheSameCard) {
  FolderBackup(0, "SCREENS", screenId_, "screen.bak");
  FolderBackup(1, "LIMITS", 1, "limits.bak");
  FolderBackup(3, "DATA", dataId_, "data");

  // Ends the last folder session, so the serial backups below cannot be answered from the open
  // folder.
  zt::CancelDLL();
  zt::InitDLL(ks::WorkFolder());
  tavikSim::SimProcess sim;
  const std::string dev = sim.Start({"--store", card_.string(), "--id", "ZELVO RV5 Tavik;V05.10;2024-01-31"});
  // Port 6 has to be mapped to the simulator's device before InitCommunication opens it.
  ASSERT_EQ(zt::SetPortDevice(6, dev), 0);
  char id[128] = {};
  ASSERT_EQ(zt::InitCommunication(6, 115200, 1, id), 0);
  ASSERT_EQ(zt::Connect(6, 115200, id), 0);
  const std::string out = (root_ / "serial").string() + "/";
  uint32_t found = 0;
  ASSERT_EQ(zt::QueryStoreList(0, 0, 0, &found, ks::WorkFolder(), "s-screens"), 0);
  // Kind, id and file name are the same as in the folder backup; only the target folder differs,
  // which lets the files be compared by name.
  EXPECT_EQ(zt::BackupStore(0, static_cast<int32_t>(screenId_), out, "screen.bak"), 0);
  ASSERT_EQ(zt::QueryStoreList(1, 0, 0, &found, ks::WorkFolder(), "s-limits"), 0);
  EXPECT_EQ(zt::BackupStore(1, 1, out, "limits.bak"), 0);
  ASSERT_EQ(zt::QueryStoreList(3, 0, 0, &found, ks::WorkFolder(), "s-data"), 0);
  EXPECT_EQ(zt::BackupStore(3, static_cast<int32_t>(dataId_), out, "data"), 0);
  zt::Disconnect();

  EXPECT_EQ(Bytes(root_ / "serial/screen.bak"), Bytes(root_ / "folder/screen.bak"));
  // Two missing files would both read as empty and compare equal, so the content is checked as
  // well.
  EXPECT_FALSE(Bytes(root_ / "serial/screen.bak").empty());
  EXPECT_EQ(Bytes(root_ / "serial/limits.bak"), Bytes(root_ / "folder/limits.bak"));
  EXPECT_FALSE(Bytes(root_ / "serial/limits.bak").empty());
  const auto serialData = Tree(root_ / "serial/data"), folderData = Tree(root_ / "folder/data");
  EXPECT_FALSE(folderData.empty());
  // Equal counts, together with every folder name being found in the serial tree, mean that both
  // hold exactly the same files.
  EXPECT_EQ(serialData.size(), folderData.size());
  for (const auto& [name, bytes] : folderData) {
    auto it = serialData.find(name);
    ASSERT_NE(it, serialData.end()) << name;
    EXPECT_EQ(it->second, bytes) << name;
  }
}

TEST(DebugExports, AnswerAsTheyAlwaysHave) {
  ASSERT_TRUE(ks::RecreateWorkFolder());
  // Drops the program's own handle first, so that dlopen does not return an instance on which
  // InitDLL has already been called.
  zt::UnloadInstrumentLibrary();
  void* h = dlopen((BinDir() + "/libs/libZelvo_Tavik.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  auto init = reinterpret_cast<int32_t (*)(const char*)>(dlsym(h, "ZelvoTavik_InitDLL"));
  auto check = reinterpret_cast<int32_t (*)(uint32_t, uint32_t, uint32_t)>(dlsym(h, "Debug_CheckZelvoFolder"));
  auto regenerate = reinterpret_cast<int32_t (*)(uint32_t, uint32_t)>(dlsym(h, "Debug_RegenerateTrendIdx"));
  ASSERT_TRUE(init && check && regenerate);
  // The two exports differ in when they answer 9: this one does so at any time, while check
  // answers 34 until InitDLL has been called and a folder is open. The same calls are therefore
  // repeated at each stage.
  EXPECT_EQ(regenerate(0, 0), 9) << "no call check: not available at any time";
  EXPECT_EQ(check(0, 0, 0), 34) << "refused by the call check before InitDLL";
  auto openFolder = reinterpret_cast<int32_t (*)(const char*)>(dlsym(h, "ZelvoTavik_OpenFolder"));
  ASSERT_TRUE(openFolder);
  ASSERT_EQ(init(ks::WorkFolder().c_str()), 0);
  EXPECT_EQ(check(0, 0, 0), 34) << "nor with no folder open";
  const fs::path card = fs::path(ks::PrivateTempFolder()) / "debugcard";
  fs::remove_all(card);
  tavik::store::MakeCard(card.string(), tavik::store::Profile("trend"));
  // Opening the folder is the last condition: the same check call that gave 34 just before now
  // gives 9.
  ASSERT_EQ(openFolder((card / "ZELVO/DATA/").c_str()), 0);
  EXPECT_EQ(check(0, 0, 0), 9) << "past the call check (a folder open): not available";
  EXPECT_EQ(regenerate(1, 2), 9);
  dlclose(h);
  fs::remove_all(card);
}

}  // namespace
