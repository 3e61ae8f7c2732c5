// The setup, limits and device-information exports: through the application
// object on a store folder, through the store reader's serial mirror against
// the instrument simulator, and through the loaded library in serial mode.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "kestrum/zelvo_tavik.h"
#include "lib/link/api/instrument_link_app.h"
#include "lib/link/store/setup_store.h"
#include "lib/link/wire/serial_link.h"
#include "tests/link/support/store_builder.h"
#include "tests/link/support/temp_folder.h"
#include "tools/simulator/sim_process.h"

namespace fs = std::filesystem;
using namespace zelvo;
using testlink::SetupImage;

namespace {

// Copies the value out with memcpy, so the offset needs no alignment and the buffer may have
// another element type, as the int32_t vectors below do.
template <typename T>
T At(const void* p, size_t off) {
  T v;
  std::memcpy(&v, static_cast<const uint8_t*>(p) + off, sizeof v);
  return v;
}

// An ofstream creates no folders, so the parents are made first; binary mode keeps the bytes
// exactly as given.
void Spill(const fs::path& p, const std::vector<uint8_t>& data) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Store 1: a revision 16 setup with device texts and revision 15 limits;
// store 2: a setup of an unknown revision; store 3: a folder without files.
void FillStore(const fs::path& dataFolder) {
  SetupImage img(16);
  img.Title("Through the link");
  img.Device("14001234", "Quade-II", "4.1");
  Spill(dataFolder / "DAT00001" / "SETUP.BIN", img.bytes);
  Spill(dataFolder / "DAT00001" / "LIMITS.BIN", testlink::LimitsImage(15));
  // Store 2 gets no LIMITS.BIN, so its limits query fails for the missing file while its setup
  // query fails for the revision.
  Spill(dataFolder / "DAT00002" / "SETUP.BIN", SetupImage(17).bytes);
  // The bare folder makes id 3 a store that is found but has nothing to read. Id 4 has no folder
  // at all and gives another code.
  fs::create_directories(dataFolder / "DAT00003");
}

}  // namespace

// ---------------------------------------------------------------------------
class SetupQueries : public testing::Test {
 protected:
  // The card is filled before OpenFolder points the application at it, and InitDll comes first
  // with the work base. A fatal failure here keeps the test body from running.
  void SetUp() override {
    app = std::make_unique<InstrumentLinkApp>(nullptr);
    base = test::MakeTempFolder("sq-work") + "/base";
    out = test::MakeTempFolder("sq-out");
    card = test::MakeTempFolder("sq-card");
    FillStore(fs::path(card) / "ZELVO" / "DATA");
    ASSERT_EQ(app->InitDll(base.c_str()), ZLV_NO_ERROR);
    ASSERT_EQ(app->OpenFolder((card + "/ZELVO/DATA").c_str()), ZLV_NO_ERROR);
    // This fixture runs no store list query, so the listed state is set by hand. The serial tests
    // below reach their queries through a real list call instead.
    app->apiState().ForceState(kStateStoreListed);
  }
  std::string Target(const char* name) { return out + "/" + name; }
  std::unique_ptr<InstrumentLinkApp> app;
  std::string base, out, card;
};

// The setup buffer holds 1500 words, 6000 bytes: one leading word and the 5996 bytes of the
// decoded setup. The limits buffer holds 133 words, 532 bytes: one leading word and 528 bytes.
// Both start as -1 so that an unwritten word can be told from a written one.
TEST_F(SetupQueries, BuffersFromAStoreFolder) {
  std::vector<int32_t> setup(1500, -1), limits(133, -1);
  ASSERT_EQ(app->QueryDirectSetup(1, setup.data()), ZLV_NO_ERROR);
  EXPECT_EQ(setup[0], 1);
  EXPECT_EQ(setup[1], 1);  // store id
  EXPECT_EQ(setup[2], 16);
  // Buffer offsets are those of the decoded setup plus 4 for the leading word: the valid byte at 8
  // is read at 12, and the title at 16 is read at 20.
  EXPECT_EQ(At<uint8_t>(setup.data(), 12), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(setup.data()) + 20, "Through the link");
  ASSERT_EQ(app->QueryDirectLimits(1, limits.data()), ZLV_NO_ERROR);
  EXPECT_EQ(limits[0], 1);
  const auto file = testlink::LimitsImage(15);
  // A revision 15 limits record already has the layout of the block, so the 528 bytes from file
  // offset 480 must arrive unchanged behind the leading word.
  EXPECT_EQ(std::memcmp(limits.data() + 1, file.data() + 480, 528), 0);

  // The written flag separates two kinds of failure. Once the store folder is found, the leading
  // word becomes 1 even if decoding fails; an id without a folder, or 0x10000, the first value
  // beyond 16 bits, leaves the buffer alone.
  struct Case {
    uint32_t id;
    int32_t setup, limits;
    bool written;
  } cases[] = {{2, ZLV_INCOMPATIBLE_SETUP, ZLV_SD_CARD_ERROR, true},
               {3, ZLV_SD_CARD_ERROR, ZLV_SD_CARD_ERROR, true},
               {4, ZLV_INVALID_ID, ZLV_INVALID_ID, false},
               {0x10000, ZLV_INVALID_ID, ZLV_INVALID_ID, false}};
  for (const Case& c : cases) {
    // Refilled for each case, since the 1 left by an earlier query would otherwise pass for a word
    // written by this one.
    std::fill(setup.begin(), setup.end(), -1);
    std::fill(limits.begin(), limits.end(), -1);
    EXPECT_EQ(app->QueryDirectSetup(c.id, setup.data()), c.setup) << c.id;
    EXPECT_EQ(app->QueryDirectLimits(c.id, limits.data()), c.limits) << c.id;
    EXPECT_EQ(setup[0], c.written ? 1 : -1) << c.id;
    EXPECT_EQ(limits[0], c.written ? 1 : -1) << c.id;
    if (c.written) {
      // The leading word alone does not say that the setup is usable. After a failed decode the
      // valid byte is 0, and a caller has to look at that or at the result code.
      EXPECT_EQ(At<uint8_t>(setup.data(), 12), 0) << c.id;
    }
  }
  // Neither the successful queries nor the failed ones may move the application out of the listed
  // state, or the next query would start from a different one.
  EXPECT_EQ(app->apiState().state(), kStateStoreListed);
}

// Runs the two queries that write result files. The good files are checked by size and by a few
// fixed places, the failures by their code and by the absence of the file.
TEST_F(SetupQueries, FilesFromAStoreFolder) {
  ASSERT_EQ(app->QuerySetup(1, out.c_str(), "s.set"), ZLV_NO_ERROR);
  const std::string set = test::ReadFile(Target("s.set"));
  ASSERT_EQ(set.size(), 5766u);
  // The setup file closes with the bytes 0x60 0x22 at 5764, which makes 5766 in total.
  EXPECT_EQ(set.substr(5764), "\x60\x22");
  ASSERT_EQ(app->QueryDeviceInformation(1, out.c_str(), "d.dev"), ZLV_NO_ERROR);
  const std::string dev = test::ReadFile(Target("d.dev"));
  ASSERT_EQ(dev.size(), 482u);
  // The texts start at 2, behind a 16-bit mark. The date at 402 is not stored in the setup: it is
  // worked out from the serial number 14001234.
  EXPECT_STREQ(dev.c_str() + 2, "Quade-II");
  EXPECT_STREQ(dev.c_str() + 402, "01/08/2010");

  // Failures leave no file, so the same names can be asked again.
  EXPECT_EQ(app->QuerySetup(2, out.c_str(), "bad.set"), ZLV_INCOMPATIBLE_SETUP);
  // Asks for the name that the query of store 2 has just failed on, so a file left behind by that
  // one would be in the way here.
  EXPECT_EQ(app->QuerySetup(3, out.c_str(), "bad.set"), ZLV_SD_CARD_ERROR);
  EXPECT_EQ(app->QueryDeviceInformation(4, out.c_str(), "bad.dev"), ZLV_INVALID_ID);
  EXPECT_FALSE(test::Exists(Target("bad.set")));
  EXPECT_FALSE(test::Exists(Target("bad.dev")));
  // A store without a setup has no device information either.
  EXPECT_EQ(app->QueryDeviceInformation(3, out.c_str(), "bad.dev"), ZLV_SD_CARD_ERROR);
  EXPECT_FALSE(test::Exists(Target("bad.dev")));
}

// ---------------------------------------------------------------------------
// The store reader in serial-mirror mode against the instrument simulator:
// every store file is fetched over the serial link into the mirror first,
// with the same store steps as the exports' work.
namespace {

// Lets the store reader fetch through a SerialLink without knowing about it. The link is held by
// reference and must outlive the fetcher; its result code is passed on unchanged.
class SerialFetcher : public MirrorFetcher {
 public:
  explicit SerialFetcher(SerialLink& link) : link_(link) {}
  int32_t FetchFile(const std::string& remote, const std::string& name, const std::string& local) override {
    return link_.FetchFile(remote, name, local);
  }

 private:
  SerialLink& link_;
};

}  // namespace

class SetupThroughTheSimulator : public testing::Test {
 protected:
  // The order matters: the simulator first builds a base store in a run of its own, FillStore then
  // adds the test's files, and only after that is the simulator started on the folder. The mirror
  // is selected last, when the link that feeds it is open.
  void SetUp() override {
    store = test::MakeTempFolder("sq-sim-store");
    std::string cmd = tavikSim::SimulatorPath() + " --make-store " + store;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    FillStore(fs::path(store) / "ZELVO" / "DATA");
    device = sim.Start({"--store", store});
    ASSERT_EQ(link.OpenDevice(device, 115200), ZLV_NO_ERROR);
    // The slash is part of the mirror path, because the tests append "DAT00001/SETUP.BIN" to it
    // directly.
    mirror = test::MakeTempFolder("sq-sim-mirror") + "/";
    ASSERT_TRUE(reader.SelectSerialMirror("/ZELVO/DATA/", mirror.c_str(), &fetcher));
  }
  void TearDown() override { link.Close(); }

  // Root, "DAT%05u", then the whole file, as the exports' work does it.
  bool Fetch(uint32_t id, const char* name, std::vector<uint8_t>* bytes) {
    // "DAT", at most ten digits of a 32-bit id and the terminator take 14 bytes, so 16 are enough.
    char folder[16];
    std::snprintf(folder, sizeof folder, "DAT%05u", id);
    // Each call enters the root again, because the previous one left the reader inside a store
    // folder and the next folder name is relative. On failure the caller's bytes stay as they
    // were.
    if (!reader.EnterFolder(reader.RootFolder()) || !reader.EnterFolder(folder)) return false;
    if (!reader.OpenStoreFile(name, "rb")) return false;
    *bytes = testlink::ReadAll(reader.currentFolder() + name);
    reader.CloseStoreFile();
    return true;
  }

  // Members are destroyed in reverse order: the reader goes before the fetcher it was given, the
  // fetcher before its link, and the link before the simulator at its other end. Keep this order
  // when adding members.
  tavikSim::SimProcess sim;
  SerialLink link;
  SerialFetcher fetcher{link};
  StoreReader reader;
  std::string store, device, mirror;
};

TEST_F(SetupThroughTheSimulator, SetupLimitsAndDeviceInformationFromTheMirror) {
  std::vector<uint8_t> setupBin, limitsBin;
  ASSERT_TRUE(Fetch(1, "SETUP.BIN", &setupBin));
  ASSERT_TRUE(Fetch(1, "LIMITS.BIN", &limitsBin));
  EXPECT_TRUE(fs::exists(mirror + "DAT00001/SETUP.BIN"));

  DecodedSetup setup;
  ASSERT_EQ(DecodeSetup(setupBin.data(), setupBin.size(), 1, &setup), ZLV_NO_ERROR);
  // These offsets are four lower than in the caller buffers, since the decoded block has no
  // leading word.
  EXPECT_EQ(setup.bytes[8], 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(setup.bytes + 16), "Through the link");
  EXPECT_EQ(BuildSetupFile(setup).size(), 5766u);
  LimitsBlock limits;
  ASSERT_EQ(DecodeLimits(limitsBin.data(), limitsBin.size(), &limits), ZLV_NO_ERROR);
  const auto file = testlink::LimitsImage(15);
  EXPECT_EQ(std::memcmp(limits.bytes, file.data() + 480, 528), 0);
  uint32_t variant = 0;
  DeviceInformation info = BuildDeviceInformation(setupBin.data(), setupBin.size(), &variant);
  EXPECT_STREQ(reinterpret_cast<const char*>(info.bytes + 2), "Quade-II");
  EXPECT_STREQ(reinterpret_cast<const char*>(info.bytes + 34), "4.1");
  EXPECT_EQ(variant, 1u);

  // A store without the file: the fetch fails, nothing passes for it.
  std::vector<uint8_t> none;
  // Store 3 exists on the instrument but has no SETUP.BIN. An empty local file left in the mirror
  // could later be taken for a fetched one, so its absence is checked too.
  EXPECT_FALSE(Fetch(3, "SETUP.BIN", &none));
  EXPECT_FALSE(fs::exists(mirror + "DAT00003/SETUP.BIN"));
}

// ---------------------------------------------------------------------------
// The loaded library in serial mode against the simulator: the exports read
// the store through the mirror that the serial link fills.
class SetupExportsThroughTheSimulator : public testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("KESTRUM_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    // RTLD_NOW makes an unresolved function fail the load here instead of at its first call, and
    // RTLD_LOCAL keeps the library's symbols out of later lookups by other libraries.
    handle = dlopen((std::string(bin) + "/libs/libZelvo_Tavik.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    store = test::MakeTempFolder("sq-dl-store");
    std::string cmd = tavikSim::SimulatorPath() + " --make-store " + store;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    FillStore(fs::path(store) / "ZELVO" / "DATA");
    device = sim.Start({"--store", store});
    work = test::MakeTempFolder("sq-dl-work") + "/base";
    out = test::MakeTempFolder("sq-dl-out");
  }
  void TearDown() override {
    // TearDown also runs after a fatal failure in SetUp, when the handle may still be null. The
    // cancel export has to be called before dlclose, which may unmap its code; the simulator is
    // still running at that point.
    if (handle) {
      if (auto cancel = Bind<ZelvoTavik_CancelDLL_fn>("ZelvoTavik_CancelDLL")) cancel();
      dlclose(handle);
    }
  }
  // dlsym gives null for a name the library does not export, so the tests check their pointers
  // together before calling through them.
  template <typename Fn>
  Fn Bind(const char* name) {
    return reinterpret_cast<Fn>(dlsym(handle, name));
  }
  void* handle = nullptr;
  tavikSim::SimProcess sim;
  std::string store, device, work, out;
};

TEST_F(SetupExportsThroughTheSimulator, QueriesReadTheMirror) {
  auto init = Bind<ZelvoTavik_InitDLL_fn>("ZelvoTavik_InitDLL");
  auto port = Bind<ZelvoTavik_SetPortDevice_fn>("ZelvoTavik_SetPortDevice");
  auto initCom = Bind<ZelvoTavik_InitCommunication_fn>("ZelvoTavik_InitCommunication");
  auto connect = Bind<ZelvoTavik_Connect_fn>("ZelvoTavik_Connect");
  auto list = Bind<ZelvoTavik_QueryStoreList_fn>("ZelvoTavik_QueryStoreList");
  auto directSetup = Bind<ZelvoTavik_QueryDirectSetup_fn>("ZelvoTavik_QueryDirectSetup");
  auto directLimits = Bind<ZelvoTavik_QueryDirectLimits_fn>("ZelvoTavik_QueryDirectLimits");
  auto setupFile = Bind<ZelvoTavik_QuerySetup_fn>("ZelvoTavik_QuerySetup");
  auto deviceInfo = Bind<ZelvoTavik_QueryDeviceInformation_fn>("ZelvoTavik_QueryDeviceInformation");
  ASSERT_TRUE(init && port && initCom && connect && list && directSetup && directLimits && setupFile && deviceInfo);

  ASSERT_EQ(init(work.c_str()), ZLV_NO_ERROR);
  // Ties port number 1 to the simulator's device path, so the calls that follow can name the port
  // by number.
  ASSERT_EQ(port(1, device.c_str()), ZLV_NO_ERROR);
  char id[15000] = {};
  ASSERT_EQ(initCom(1, 115200, 0, id), ZLV_NO_ERROR);
  // The connect call takes the same id buffer that was handed to the communication start, so the
  // two calls must stay in this order.
  ASSERT_EQ(connect(1, 115200, id), ZLV_NO_ERROR);
  uint32_t found = 0;
  ASSERT_EQ(list(3, 0, 0, &found, out.c_str(), "list.bin"), ZLV_NO_ERROR);

  std::vector<int32_t> setup(1500, -1), limits(133, -1);
  ASSERT_EQ(directSetup(1, setup.data()), ZLV_NO_ERROR);
  EXPECT_EQ(setup[0], 1);
  EXPECT_EQ(At<uint8_t>(setup.data(), 12), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(setup.data()) + 20, "Through the link");
  ASSERT_EQ(directLimits(1, limits.data()), ZLV_NO_ERROR);
  const auto file = testlink::LimitsImage(15);
  EXPECT_EQ(std::memcmp(limits.data() + 1, file.data() + 480, 528), 0);

  ASSERT_EQ(setupFile(1, out.c_str(), "s.set"), ZLV_NO_ERROR);
  EXPECT_EQ(fs::file_size(out + "/s.set"), 5766u);
  ASSERT_EQ(deviceInfo(1, out.c_str(), "d.dev"), ZLV_NO_ERROR);
  const std::string dev = test::ReadFile(out + "/d.dev");
  ASSERT_EQ(dev.size(), 482u);
  EXPECT_STREQ(dev.c_str() + 2, "Quade-II");
  EXPECT_STREQ(dev.c_str() + 34, "4.1");

  EXPECT_EQ(setupFile(2, out.c_str(), "bad.set"), ZLV_INCOMPATIBLE_SETUP);
  EXPECT_FALSE(fs::exists(out + "/bad.set"));
  // The first word is still 1 from the query of store 1, so it is reset before the failing query
  // is checked.
  std::fill(setup.begin(), setup.end(), -1);
  EXPECT_EQ(directSetup(3, setup.data()), ZLV_SD_CARD_ERROR);  // no SETUP.BIN on the instrument there
  EXPECT_EQ(setup[0], 1);
}

// The screens listed after the data stores (as the download dialog does):
// the store's setup and device information still come from the data stores'
// mirror, never from a store folder under the screens.
TEST_F(SetupExportsThroughTheSimulator, DeviceInformationAfterAScreenListReadsTheDataStore) {
  auto init = Bind<ZelvoTavik_InitDLL_fn>("ZelvoTavik_InitDLL");
  auto port = Bind<ZelvoTavik_SetPortDevice_fn>("ZelvoTavik_SetPortDevice");
  auto initCom = Bind<ZelvoTavik_InitCommunication_fn>("ZelvoTavik_InitCommunication");
  auto connect = Bind<ZelvoTavik_Connect_fn>("ZelvoTavik_Connect");
  auto list = Bind<ZelvoTavik_QueryStoreList_fn>("ZelvoTavik_QueryStoreList");
  auto setupFile = Bind<ZelvoTavik_QuerySetup_fn>("ZelvoTavik_QuerySetup");
  auto deviceInfo = Bind<ZelvoTavik_QueryDeviceInformation_fn>("ZelvoTavik_QueryDeviceInformation");
  ASSERT_TRUE(init && port && initCom && connect && list && setupFile && deviceInfo);
  ASSERT_EQ(init(work.c_str()), ZLV_NO_ERROR);
  ASSERT_EQ(port(1, device.c_str()), ZLV_NO_ERROR);
  char id[15000] = {};
  ASSERT_EQ(initCom(1, 115200, 0, id), ZLV_NO_ERROR);
  ASSERT_EQ(connect(1, 115200, id), ZLV_NO_ERROR);
  uint32_t found = 0;
  ASSERT_EQ(list(3, 0, 0, &found, out.c_str(), "data.bin"), ZLV_NO_ERROR);
  // This list is the last one before the queries. FillStore puts SETUP.BIN under ZELVO/DATA only,
  // so a lookup that followed the latest list would not find "Quade-II".
  ASSERT_EQ(list(0, 0, 0, &found, out.c_str(), "screens.bin"), ZLV_NO_ERROR);
  ASSERT_EQ(deviceInfo(1, out.c_str(), "d.dev"), ZLV_NO_ERROR);
  EXPECT_STREQ(test::ReadFile(out + "/d.dev").c_str() + 2, "Quade-II");
  ASSERT_EQ(setupFile(1, out.c_str(), "s.set"), ZLV_NO_ERROR);
  EXPECT_EQ(fs::file_size(out + "/s.set"), 5766u);
}
