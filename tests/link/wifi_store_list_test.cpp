// The store lists of a WiFi card, read over HTTP through the loaded library,
// against the lists of the same card read as a folder.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kestrum/zelvo_tavik.h"
#include "tests/link/support/card_http_server.h"
#include "tests/link/support/temp_folder.h"
#include "tools/simulator/sim_process.h"

namespace fs = std::filesystem;
using namespace zelvo;

namespace {

const char* const kKindWords[] = {"SCREENS", "LIMITS", "TASKS", "DATA"};

// Gives every file below folder the modification time t.
void DateFiles(const fs::path& folder, time_t t) {
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(folder, ec)) {
    if (!e.is_regular_file()) continue;
    utimbuf times{t, t};
    ASSERT_EQ(::utime(e.path().c_str(), &times), 0) << e.path();
  }
}

class WifiStoreList : public testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("KESTRUM_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    handle_ = dlopen((std::string(bin) + "/libs/libZelvo_Tavik.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    init_ = reinterpret_cast<ZelvoTavik_InitDLL_fn>(dlsym(handle_, "ZelvoTavik_InitDLL"));
    open_ = reinterpret_cast<ZelvoTavik_OpenFolder_fn>(dlsym(handle_, "ZelvoTavik_OpenFolder"));
    list_ = reinterpret_cast<ZelvoTavik_QueryStoreList_fn>(dlsym(handle_, "ZelvoTavik_QueryStoreList"));
    cancel_ = reinterpret_cast<ZelvoTavik_CancelDLL_fn>(dlsym(handle_, "ZelvoTavik_CancelDLL"));
    backup_ = reinterpret_cast<ZelvoTavik_BackupStore_fn>(dlsym(handle_, "ZelvoTavik_BackupStore"));
    ASSERT_TRUE(init_ && open_ && list_ && cancel_ && backup_);
    card_ = test::MakeTempFolder("wl-card");
    ASSERT_EQ(std::system((tavikSim::SimulatorPath() + " --make-store " + card_ + " --profile download").c_str()), 0);
    out_ = test::MakeTempFolder("wl-out");
    ASSERT_EQ(init_((test::MakeTempFolder("wl-work") + "/base").c_str()), 0);
  }
  void TearDown() override {
    if (cancel_) cancel_();
    if (handle_) dlclose(handle_);
  }

  struct Listed {
    int32_t rc = -1;
    uint32_t found = 0;
    std::string bytes;
    std::string backup;  // of store 1 after the list, for screens and tasks
  };
  Listed List(const std::string& source, uint32_t kind, const std::string& name) {
    Listed l;
    if (open_(source.c_str()) != 0) return l;
    l.rc = list_(kind, 0, 0, &l.found, out_.c_str(), name.c_str());
    // A list that warns of a damaged index holds what it found.
    if (l.rc == 0 || l.rc == zelvo::ZLV_STORE_INDEX_DAMAGED) l.bytes = test::ReadFile(out_ + "/" + name);
    if (l.rc == 0 && (kind == 0 || kind == 2) && backup_(kind, 1, out_.c_str(), (name + ".bak").c_str()) == 0)
      l.backup = test::ReadFile(out_ + "/" + name + ".bak");
    return l;
  }
  std::string FolderOf(uint32_t kind) const { return card_ + "/ZELVO/" + kKindWords[kind] + "/"; }

  void* handle_ = nullptr;
  ZelvoTavik_InitDLL_fn init_ = nullptr;
  ZelvoTavik_OpenFolder_fn open_ = nullptr;
  ZelvoTavik_QueryStoreList_fn list_ = nullptr;
  ZelvoTavik_CancelDLL_fn cancel_ = nullptr;
  ZelvoTavik_BackupStore_fn backup_ = nullptr;
  std::string card_, out_;
};

TEST_F(WifiStoreList, EqualsTheFolderListOfTheSameCard) {
  // The card's logger loses its whole folder and its damaged store its setup
  // (both listed as invalid); the monitor store stays. USED.IDX still names
  // all three.
  std::vector<fs::path> stores;
  for (const auto& e : fs::directory_iterator(FolderOf(3)))
    if (e.is_directory()) stores.push_back(e.path());
  std::sort(stores.begin(), stores.end());
  ASSERT_GE(stores.size(), 3u);
  fs::remove_all(stores[0]);
  ASSERT_TRUE(fs::remove(stores[2] / "SETUP.BIN"));
  DateFiles(card_, 1772600000);  // a fixed date, to the second

  test::CardHttpServer server(card_);
  for (uint32_t kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE(kKindWords[kind]);
    const std::string tag = std::to_string(kind);
    Listed folder = List(FolderOf(kind), kind, "folder" + tag + ".lst");
    Listed wifi = List(server.Url(std::string("/ZELVO/") + kKindWords[kind] + "/"), kind, "wifi" + tag + ".lst");
    EXPECT_EQ(wifi.rc, folder.rc);
    EXPECT_EQ(wifi.found, folder.found);
    EXPECT_EQ(wifi.bytes, folder.bytes);
    // A backup after the list reads the card's local copy that the list fetched.
    EXPECT_EQ(wifi.backup, folder.backup);
    if (kind == 0 || kind == 2) {
      EXPECT_FALSE(folder.backup.empty());
    }
    if (kind != 1) {
      EXPECT_GT(folder.found, 0u);
    }
    if (kind == 3) {
      EXPECT_EQ(wifi.rc, 0);  // the index names the logger, whose folder is gone: a damaged entry
      EXPECT_EQ(wifi.found, 3u);
      EXPECT_NE(wifi.bytes.find("Invalid Store"), std::string::npos);
    }
  }
}

// The local copy of a WiFi card's data stores holds what the list reads of
// them (their setups), no TREND folder: its logger is listed whole, by its
// name, as the card's folder lists it.
TEST_F(WifiStoreList, AWholeLoggerIsListedWholeFromTheCopyOfWhatTheListReads) {
  test::CardHttpServer server(card_);
  Listed wifi = List(server.Url("/ZELVO/DATA/"), 3, "wifi.lst");
  EXPECT_EQ(wifi.rc, 0);
  EXPECT_NE(wifi.bytes.find("Logger sixteen"), std::string::npos);
  EXPECT_EQ(wifi.bytes.find("Invalid Store"), std::string::npos);
}

TEST_F(WifiStoreList, FileWithoutLastModifiedHasNoDate) {
  test::CardHttpServer server(card_);
  server.SetSendDates(false);
  DateFiles(card_, 1772600000);
  for (uint32_t kind : {0u, 2u}) {
    SCOPED_TRACE(kKindWords[kind]);
    const std::string tag = std::to_string(kind);
    Listed wifi = List(server.Url(std::string("/ZELVO/") + kKindWords[kind] + "/"), kind, "wifi" + tag + ".lst");
    DateFiles(card_ + "/ZELVO/" + kKindWords[kind], 0);  // the folder list's form of "no date"
    Listed folder = List(FolderOf(kind), kind, "folder" + tag + ".lst");
    ASSERT_EQ(wifi.rc, 0);
    EXPECT_GT(wifi.found, 0u);
    EXPECT_EQ(wifi.bytes, folder.bytes);
  }
}

}  // namespace
