// The exported interface over the real serial link, against the instrument
// simulator on a pseudo-terminal: the serial road, the mirror that the store
// reader reads through, and a cancel under a running transfer.
#include <gtest/gtest.h>

#include <thread>

#include "lib/link/api/instrument_link_app.h"
#include "lib/link/wire/serial_link_port.h"
#include "tests/link/support/temp_folder.h"
#include "tools/simulator/sim_process.h"

namespace zelvo {
namespace {

using test::Exists;
using test::MakeTempFolder;
using test::ReadFile;

class SerialEndToEnd : public testing::Test {
 protected:
  void Start(std::vector<std::string> extra = {}) {
    store = MakeTempFolder("sim-store");
    tavikSim::SimProcess maker;
    ASSERT_EQ(std::system((tavikSim::SimulatorPath() + " --make-store " + store).c_str()), 0);
    std::vector<std::string> args = {"--store", store, "--timeout", "120"};
    args.insert(args.end(), extra.begin(), extra.end());
    device = sim.Start(args);
    auto port = std::make_unique<SerialLinkPort>();
    serial = port.get();
    app = std::make_unique<InstrumentLinkApp>(std::move(port));
    base = MakeTempFolder("e2e") + "/work";
    out = MakeTempFolder("e2e-out");
    ASSERT_EQ(app->InitDll(base.c_str()), ZLV_NO_ERROR);
    ASSERT_EQ(app->SetPortDevice(4, device.c_str()), ZLV_NO_ERROR);
  }
  void Connect() {
    char id[15000] = {};
    ASSERT_EQ(app->InitCommunication(4, 115200, 1, id), ZLV_NO_ERROR);
    EXPECT_EQ(std::string(id).rfind("ZELVO RV", 0), 0u) << id;
    ASSERT_EQ(app->Connect(4, 115200, id), ZLV_NO_ERROR);
  }
  tavikSim::SimProcess sim;
  SerialLinkPort* serial = nullptr;
  std::unique_ptr<InstrumentLinkApp> app;
  std::string store, device, base, out;
};

TEST_F(SerialEndToEnd, StoreListThenAStoreFileThroughTheMirror) {
  Start();
  Connect();
  EXPECT_EQ(app->GetDllMode(), 1);
  int32_t mode = -1;
  EXPECT_EQ(app->QueryInstrumentMode(&mode), ZLV_NO_ERROR);
  uint32_t found = 0;
  ASSERT_EQ(app->QueryStoreList(3, 0, 0, &found, out.c_str(), "list.bin"), ZLV_NO_ERROR);
  EXPECT_EQ(found, 1u);
  std::string list = ReadFile(out + "/list.bin");
  ASSERT_GE(list.size(), 2u);
  EXPECT_EQ(static_cast<uint8_t>(list[0]) | static_cast<uint8_t>(list[1]) << 8, 1) << "the untagged count";
  EXPECT_EQ(app->apiState().state(), kStateStoreListed);

  // The store reader reads the data store through the mirror.
  StoreReader& r = app->reader();
  ASSERT_TRUE(r.mirror());
  ASSERT_TRUE(r.EnterFolder(r.RootFolder()));
  ASSERT_TRUE(r.EnterFolder("DAT00001"));
  ASSERT_TRUE(r.OpenStoreFile("SETUP.BIN", "rb"));
  EXPECT_EQ(ReadFile(base + "/USB-SD/ZELVO/DATA/DAT00001/SETUP.BIN"),
            ReadFile(store + "/ZELVO/DATA/DAT00001/SETUP.BIN"));
  r.CloseStoreFile();

  // A task backup over the link, after the list of tasks.
  ASSERT_EQ(app->QueryStoreList(2, 0, 0, &found, out.c_str(), "tasks.bin"), ZLV_NO_ERROR);
  EXPECT_EQ(app->BackupStore(2, 1, out.c_str(), "task.bak"), ZLV_NO_ERROR);
  EXPECT_GT(ReadFile(out + "/task.bak").size(), 10u);
  EXPECT_EQ(app->BackupStore(2, 1, out.c_str(), "task.bak"), ZLV_ILLEGAL_FILENAME);

  EXPECT_EQ(app->Disconnect(), ZLV_NO_ERROR);
  EXPECT_FALSE(serial->IsOpen());
}

TEST_F(SerialEndToEnd, CancelUnderAStalledTransfer) {
  Start({"--stall-after", "100"});  // every file transfer stalls after 100 bytes
  Connect();
  uint32_t found = 0;
  ASSERT_EQ(app->QueryStoreList(2, 0, 0, &found, out.c_str(), "tasks.bin"), ZLV_NO_ERROR);
  std::atomic<bool> done{false};
  int32_t rc = -1;
  std::thread worker([&] {
    rc = app->BackupStore(2, 1, out.c_str(), "task.bak");
    done = true;
  });
  // Once the backup has made its target the transfer is under way (or about
  // to be); it cannot finish, as the instrument stalls. Cancel it from here.
  while (!Exists(out + "/task.bak") && !done) std::this_thread::yield();
  EXPECT_EQ(app->CancelDll(), ZLV_NO_ERROR);
  worker.join();
  EXPECT_NE(rc, ZLV_NO_ERROR);
  EXPECT_FALSE(Exists(out + "/task.bak")) << "the export deleted its own target";
  EXPECT_FALSE(serial->IsOpen()) << "the running export closed the port when it returned";
  EXPECT_EQ(app->apiState().state(), kStateLoaded);
}

}  // namespace
}  // namespace zelvo
