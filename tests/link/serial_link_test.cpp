// The serial link against the instrument simulator on a pseudo-terminal:
// open errors, the probe, command resends, blocks, the transfers, cancel and
// the fault runs. Fault paths run with the protocol's waits divided by 10;
// the others keep the real waits, so a loaded machine cannot fail them.
#include "lib/link/wire/serial_link.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "lib/link/wire/serial_link_port.h"
#include "tests/link/support/tagged_decoder.h"
#include "tools/simulator/sim_process.h"

namespace fs = std::filesystem;
using namespace zelvo;
using tavikSim::SimProcess;

namespace {

std::vector<uint8_t> Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Spill(const fs::path& p, const std::vector<uint8_t>& data) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

std::vector<uint8_t> Pattern(size_t n, uint8_t seed = 1) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed;
  for (auto& b : v) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  return v;
}

class SerialLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / "serial";
    fs::remove_all(base_);
    fs::create_directories(base_);
    store_ = base_ / "store";
    std::string cmd = tavikSim::SimulatorPath() + " --make-store " + store_.string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    mirror_ = base_ / "mirror";
    big_ = Pattern(20000);
    Spill(store_ / "ZELVO/DATA/DAT00001/BIG.BIN", big_);
  }

  // Starts the simulator and opens the link to it at 115200.
  void Start(std::vector<std::string> args, uint32_t scale = 1) {
    args.insert(args.begin(), {"--store", store_.string(), "--block", "4096"});
    device_ = sim_.Start(args);
    link_.SetTiming(LinkTiming().Scaled(scale));
    ASSERT_EQ(link_.OpenDevice(device_, 115200), ZLV_NO_ERROR);
  }

  ResultCode FetchBig() { return link_.FetchFile("/ZELVO/DATA/DAT00001/", "BIG.BIN", mirror_.string()); }

  // After a failed fetch nothing may pass for the file.
  void ExpectNoFile(const std::string& name) {
    EXPECT_FALSE(fs::exists(mirror_ / name));
    EXPECT_FALSE(fs::exists(mirror_ / (name + ".part")));
  }

  fs::path base_, store_, mirror_;
  std::vector<uint8_t> big_;
  std::string device_;
  SimProcess sim_;
  SerialLink link_;
};

}  // namespace

TEST_F(SerialLinkTest, OpenErrors) {
  Start({});
  EXPECT_EQ(link_.OpenDevice(device_, 115200), ZLV_COMPORT_ALREADY_OPEN);
  SerialLink other;
  EXPECT_EQ(other.OpenDevice(device_, 115200), ZLV_COMPORT_ALREADY_OPEN);  // busy
  EXPECT_EQ(other.Open(1, 14400), ZLV_NO_VALID_BAUDRATE);
  EXPECT_EQ(other.Open(100, 115200), ZLV_ILLEGAL_COMPORT);
  EXPECT_EQ(other.Open(7, 115200), ZLV_ILLEGAL_COMPORT);  // no device set for the port
  SetPortDevice(7, (base_ / "no-such-tty").c_str());
  EXPECT_EQ(other.Open(7, 115200), ZLV_ILLEGAL_COMPORT);  // missing device
  Spill(base_ / "plain", {1});
  SetPortDevice(7, (base_ / "plain").c_str());
  EXPECT_EQ(other.Open(7, 115200), ZLV_ILLEGAL_COMPORT);  // not a terminal
  if (geteuid() != 0) {
    SetPortDevice(7, "/dev/tty0");  // a terminal this user may not open
    EXPECT_EQ(other.Open(7, 115200), ZLV_COMPORT_ALREADY_OPEN);
  }
  SetPortDevice(7, device_.c_str());
  EXPECT_EQ(other.Open(7, 115200), ZLV_COMPORT_ALREADY_OPEN);
  EXPECT_EQ(link_.Close(), ZLV_NO_ERROR);
  EXPECT_EQ(link_.Close(), ZLV_COMPORT_NOT_OPEN);
  EXPECT_EQ(other.Open(7, 115200), ZLV_NO_ERROR);  // free again
  SetPortDevice(7, nullptr);
}

TEST_F(SerialLinkTest, ProbeFinds9600AfterTheFasterRatesFail) {
  Start({"--rate", "9600"}, 2);  // answers within 500 ms, also on a loaded machine
  // Keeping its own rate, the instrument is of use only at the rate asked for.
  EXPECT_EQ(link_.Probe(true), ZLV_INSTRUMENT_IN_GPS_MODE);
  // Without keeping the probed rate, it is found at 9600 and switched to the requested one.
  ASSERT_EQ(link_.Probe(false), ZLV_NO_ERROR);
  EXPECT_EQ(link_.LineRate(), 115200u);
  std::string id;
  EXPECT_EQ(link_.Identify(&id), ZLV_NO_ERROR);
  EXPECT_EQ(id.rfind("ZELVO RV5", 0), 0u);
  // There now, it answers a probe that keeps its rate.
  ASSERT_EQ(link_.Probe(true), ZLV_NO_ERROR);
  EXPECT_EQ(link_.LineRate(), 115200u);
}

TEST_F(SerialLinkTest, ProbeWithoutAnInstrumentGives18) {
  Start({"--rate", "14400"}, 50);
  EXPECT_EQ(link_.Probe(true), ZLV_INSTRUMENT_IN_GPS_MODE);
}

TEST_F(SerialLinkTest, CommandResendRules) {
  struct Case {
    std::vector<std::string> args;
    bool acknowledged;
  } cases[] = {
      {{}, true},
      {{"--nak", "KY:1"}, true},       // "1\r", then "0\r" to the resend
      {{"--nak", "KY:2"}, false},      // "1\r" twice
      {{"--reply", "KY:2\\r"}, true},  // "2\r" ends as acknowledged
      {{"--reply", "KY:\\r0"}, true},
      {{"--reply", "KY:xx"}, false},
  };
  for (const auto& c : cases) {
    Start(c.args, 10);
    EXPECT_EQ(link_.SendCommand("KY 3"), c.acknowledged) << (c.args.empty() ? "" : c.args[1]);
    link_.Close();
    sim_.Stop();
  }
}

TEST_F(SerialLinkTest, ScreenRefusalAndGarbage) {
  std::FILE* out = std::tmpfile();
  fs::create_directories(base_ / "tmp");
  SetTemporaryFolder((base_ / "tmp").c_str());
  link_.SetScreenDecoder([](std::FILE* in, std::FILE* bmp) {
    uint8_t b[4096];
    size_t n;
    while ((n = std::fread(b, 1, sizeof b, in)) > 0) std::fwrite(b, 1, n, bmp);
    return true;
  });
  Start({"--reply", "QP:3\\r"});
  EXPECT_EQ(link_.Screen(out, 65535), ZLV_COMMUNICATION_ERROR);
  link_.Close();
  sim_.Stop();
  Start({"--reply", "QP:??"}, 10);
  EXPECT_FALSE(link_.SendCommandWithRefusal("QP 65535"));  // eleven answers of garbage
  link_.Close();
  sim_.Stop();
  Start({});
  EXPECT_EQ(link_.Screen(out, 1), ZLV_NO_ERROR);
  EXPECT_EQ(std::ftell(out), 2000);
  std::fclose(out);
  ClearTemporaryFolder();
}

// The compressed screen is kept only while its query runs: neither a screen
// that came nor one that failed leaves its temporary file behind.
TEST_F(SerialLinkTest, ScreenQueryLeavesNoTemporaryFile) {
  const fs::path temp = base_ / "tmp";
  fs::create_directories(temp);
  SetTemporaryFolder(temp.c_str());
  link_.SetScreenDecoder([](std::FILE*, std::FILE* bmp) { return std::fputc('B', bmp) != EOF; });
  struct Case {
    std::vector<std::string> args;
    uint32_t screen;
    ResultCode rc;
  } cases[] = {
      {{}, 65535, ZLV_NO_ERROR},
      {{}, 1, ZLV_NO_ERROR},
      {{"--reply", "QP:3\\r"}, 1, ZLV_COMMUNICATION_ERROR},
      {{"--cut-after", "100"}, 65535, ZLV_COMMUNICATION_ERROR},
  };
  for (const Case& c : cases) {
    Start(c.args, 10);
    std::FILE* out = std::tmpfile();
    EXPECT_EQ(link_.Screen(out, c.screen), c.rc) << c.screen;
    std::fclose(out);
    EXPECT_TRUE(fs::is_empty(temp)) << c.screen << " left " << fs::directory_iterator(temp)->path();
    link_.Close();
    sim_.Stop();
  }
  ClearTemporaryFolder();
}

TEST_F(SerialLinkTest, StatusModesAndIdentity) {
  Start({"--mode", "UNKNOWN", "--status", "0x2000", "--revision", "7", "--id", "ZELVO RV9 other"});
  uint32_t mode = 99;
  EXPECT_EQ(link_.QueryMode(&mode), ZLV_NO_ERROR);
  EXPECT_EQ(mode, 2u);
  EXPECT_TRUE(link_.IsOn());
  EXPECT_EQ(link_.HoldCheck(), ZLV_INSTRUMENT_NOT_IN_HOLD);
  EXPECT_EQ(link_.CheckDataRevision(), ZLV_INCOMPATIBLE_DLL_FORMAT);
  EXPECT_EQ(link_.CheckIdentity(nullptr), ZLV_INCOMPATIBLE_INSTRUMENT);
  // A measuring instrument not on hold refuses transfers.
  EXPECT_EQ(FetchBig(), ZLV_INSTRUMENT_NOT_IN_HOLD);
  EXPECT_EQ(link_.Hold(), ZLV_NO_ERROR);
  EXPECT_EQ(link_.HoldCheck(), ZLV_NO_ERROR);
  link_.Close();
  sim_.Stop();
  Start({"--mode", "BOGUS"});
  EXPECT_EQ(link_.QueryMode(&mode), ZLV_NO_ERROR);
  EXPECT_EQ(mode, 0u);
  std::string id;
  EXPECT_EQ(link_.CheckIdentity(&id), ZLV_NO_ERROR);
}

TEST_F(SerialLinkTest, StoreListInReverseOrder) {
  // Stores 2, 3 and 4 (titles A, B, C) after store 1: the instrument sends
  // its newest store first (C, B, A, Synthetic), the list holds them the other
  // way round.
  for (int i = 2; i <= 4; ++i) {
    fs::path d = store_ / "ZELVO/DATA" / ("DAT0000" + std::to_string(i));
    fs::create_directories(d);
    std::string title(1, static_cast<char>('A' + i - 2));
    Spill(d / "TITLE", std::vector<uint8_t>(title.begin(), title.end()));
  }
  Spill(store_ / "ZELVO/DATA/USED.IDX", {16, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0});
  Start({});
  std::FILE* out = std::tmpfile();
  uint32_t found = 0;
  ASSERT_EQ(link_.StoreList(out, 3, 0, 3, &found), ZLV_NO_ERROR);
  EXPECT_EQ(found, 3u);
  std::vector<uint8_t> bytes(static_cast<size_t>(std::ftell(out)));
  std::rewind(out);
  ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), out), bytes.size());
  std::fclose(out);
  auto d = testlink::DecodeTaggedFile(bytes, true);
  EXPECT_EQ(d.leadingCount, 3);
  ASSERT_EQ(d.sections.size(), 1u);
  const auto& s = d.sections[0];
  EXPECT_EQ(s.storedCount, 12u);
  EXPECT_EQ(s.storedCrc, s.computedCrc);
  std::string order;
  for (const auto& b : s.blocks)
    if (b.tag == 259) order += static_cast<char>(b.value[0]);
  EXPECT_EQ(order, "ABC");
  EXPECT_EQ(s.blocks[0].at<uint16_t>(0), 2);
  EXPECT_GE(s.blocks[2].at<uint16_t>(0), 2020);  // the year from the date text
}

// A store-list answer that claims more entries than a list can hold.
TEST_F(SerialLinkTest, StoreListWithTooManyEntriesIsRefused) {
  Start({"--gs-claim", "70000"});
  std::FILE* out = std::tmpfile();
  uint32_t found = 0;
  EXPECT_EQ(link_.StoreList(out, 3, 0, 0, &found), ZLV_COMMUNICATION_ERROR);
  EXPECT_EQ(std::ftell(out), 0);
  std::fclose(out);
}

TEST_F(SerialLinkTest, FetchWritesThroughAPartFile) {
  Start({});
  fs::create_directories(mirror_);
  Spill(mirror_ / "BIG.BIN.part", {1, 2, 3});  // a leftover of an earlier failure
  ASSERT_EQ(FetchBig(), ZLV_NO_ERROR);
  EXPECT_EQ(Slurp(mirror_ / "BIG.BIN"), big_);
  EXPECT_FALSE(fs::exists(mirror_ / "BIG.BIN.part"));
  uint32_t received = 0, toDo = 1;
  ASSERT_EQ(link_.Progress(&received, &toDo), ZLV_NO_ERROR);
  EXPECT_EQ(received, big_.size());
  EXPECT_EQ(toDo, 0u);
  EXPECT_EQ(link_.Progress(nullptr, &toDo), ZLV_COMMUNICATION_ERROR);
  // A folder fetch writes every file of it into the mirror folder.
  ASSERT_EQ(link_.FetchFile("/ZELVO/DATA/DAT00001/", "TREND", (mirror_ / "T").string()), ZLV_NO_ERROR);
  EXPECT_TRUE(fs::exists(mirror_ / "T" / "TRD.IDX"));
  EXPECT_EQ(Slurp(mirror_ / "T" / "TRD00000.DAT"), Slurp(store_ / "ZELVO/DATA/DAT00001/TREND/TRD00000.DAT"));
  // A local file of the name is fetched again: the line cannot know whether it is the instrument's.
  Spill(mirror_ / "SETUP.BIN", {9});
  ASSERT_EQ(link_.FetchFile("/ZELVO/DATA/DAT00001/", "SETUP.BIN", mirror_.string()), ZLV_NO_ERROR);
  EXPECT_EQ(Slurp(mirror_ / "SETUP.BIN"), Slurp(store_ / "ZELVO/DATA/DAT00001/SETUP.BIN"));
}

TEST_F(SerialLinkTest, UnsafeFileNamesFromTheInstrumentAreRefused) {
  const char* names[] = {"/ZELVO/..", "/ZELVO/.", "/ZELVO/", "/ZELVO/a\\b", "/ZELVO/tab\there"};
  for (const char* n : names) {
    Start({"--item-name", n}, 10);
    EXPECT_EQ(FetchBig(), ZLV_COMMUNICATION_ERROR) << n;
    link_.Close();
    sim_.Stop();
  }
  Start({"--item-name", "/ZELVO/" + std::string(300, 'n')});
  EXPECT_EQ(FetchBig(), ZLV_COMMUNICATION_ERROR);
  EXPECT_TRUE(!fs::exists(mirror_) || fs::is_empty(mirror_));
  EXPECT_EQ(link_.FetchFile("/ZELVO/", "X", ""), ZLV_COMMUNICATION_ERROR);
}

TEST_F(SerialLinkTest, FileSentUnderAnotherNameThanAskedFailsTheFetch) {
  fs::create_directories(mirror_);
  Spill(mirror_ / "SETUP.BIN", {9});
  Start({"--item-name", "/ZELVO/DATA/DAT00001/SETUP.BIN"}, 10);
  EXPECT_EQ(FetchBig(), ZLV_COMMUNICATION_ERROR);
  ExpectNoFile("BIG.BIN");
  EXPECT_EQ(Slurp(mirror_ / "SETUP.BIN"), std::vector<uint8_t>{9}) << "another file's bytes under its name";
  // The file asked for, under its own name (in any case), is taken.
  link_.Close();
  sim_.Stop();
  Start({"--item-name", "/zelvo/data/dat00001/big.bin"}, 10);
  ASSERT_EQ(FetchBig(), ZLV_NO_ERROR);
  EXPECT_EQ(Slurp(mirror_ / "BIG.BIN"), big_);
}

TEST_F(SerialLinkTest, BadCrcIsAskedAgainAndTheTenthFailureGivesUp) {
  Start({"--crc", "9"}, 10);
  ASSERT_EQ(FetchBig(), ZLV_NO_ERROR);  // nine bad blocks in a row, then a good one
  EXPECT_EQ(Slurp(mirror_ / "BIG.BIN"), big_);
  link_.Close();
  sim_.Stop();
  fs::remove_all(mirror_);
  Start({"--crc", "10"}, 10);
  EXPECT_EQ(FetchBig(), ZLV_COMMUNICATION_ERROR);
  ExpectNoFile("BIG.BIN");
}

// A block longer than the receive buffer is refused, never stored.
TEST_F(SerialLinkTest, BlockLongerThanTheReceiveBufferIsABadBlock) {
  big_ = Pattern(40000);
  Spill(store_ / "ZELVO/DATA/DAT00001/BIG.BIN", big_);
  Start({"--block", "40000"}, 10);
  EXPECT_EQ(FetchBig(), ZLV_COMMUNICATION_ERROR);
  ExpectNoFile("BIG.BIN");
}

TEST_F(SerialLinkTest, FaultRunsEndCleanly) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    ResultCode rc;
  } cases[] = {
      {"line noise", {"--noise", "2"}, ZLV_NO_ERROR},
      {"a dropped byte", {"--drop", "3"}, ZLV_NO_ERROR},
      {"a stalled peer", {"--stall-after", "9000"}, ZLV_COMMUNICATION_ERROR},
      {"a pulled cable", {"--cut-after", "9000"}, ZLV_COMMUNICATION_ERROR},
  };
  for (const auto& c : cases) {
    fs::remove_all(mirror_);
    Start(c.args, 10);
    EXPECT_EQ(FetchBig(), c.rc) << c.what;
    if (c.rc == ZLV_NO_ERROR) {
      EXPECT_EQ(Slurp(mirror_ / "BIG.BIN"), big_) << c.what;
    } else {
      ExpectNoFile("BIG.BIN");
    }
    link_.Close();
    sim_.Stop();
  }
}

TEST_F(SerialLinkTest, TaskBackupAndRestore) {
  Start({"--upload-out", (base_ / "uploaded.bin").string()});
  fs::path backup = base_ / "task.bak";
  ASSERT_EQ(link_.TaskBackup(2, 1, backup.c_str()), ZLV_NO_ERROR);
  auto b = Slurp(backup);
  auto task = Slurp(store_ / "ZELVO/TASKS/TASK1.BIN");
  ASSERT_EQ(b.size(), 10 + task.size());
  const uint8_t header[10] = {0xE0, 0x21, 2, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(std::memcmp(b.data(), header, 10), 0);
  EXPECT_TRUE(std::equal(task.begin(), task.end(), b.begin() + 10));
  EXPECT_EQ(link_.TaskBackup(2, 1, backup.c_str()), ZLV_NOT_SUPPORTED);  // exists already
  EXPECT_EQ(link_.TaskBackup(3, 1, (base_ / "x").c_str()), ZLV_NOT_SUPPORTED);
  EXPECT_EQ(link_.TaskBackup(3, 70000, (base_ / "x").c_str()), ZLV_INVALID_ID);
  EXPECT_EQ(link_.TaskBackup(2, 1, nullptr), ZLV_SD_CARD_ERROR);

  // Payloads of 1234, 100 (two full chunks) and 0 bytes all arrive whole.
  for (size_t size : {task.size(), size_t{100}, size_t{0}}) {
    std::vector<uint8_t> file(header, header + 10);
    auto payload = Pattern(size, 7);
    file.insert(file.end(), payload.begin(), payload.end());
    fs::path src = base_ / ("restore" + std::to_string(size));
    Spill(src, file);
    fs::remove(base_ / "uploaded.bin");
    ASSERT_EQ(link_.TaskRestore(src.c_str()), ZLV_NO_ERROR) << size;
    EXPECT_EQ(Slurp(base_ / "uploaded.bin"), payload) << size;
  }
  std::vector<uint8_t> wrong(header, header + 10);
  wrong[2] = 1;
  Spill(base_ / "wrong", wrong);
  EXPECT_EQ(link_.TaskRestore((base_ / "wrong").c_str()), ZLV_NOT_SUPPORTED);
  EXPECT_EQ(link_.TaskRestore((base_ / "missing").c_str()), ZLV_FILE_ACCESS_ERROR);
  EXPECT_EQ(link_.TaskRestore(nullptr), ZLV_COMMUNICATION_ERROR);
}

// The upload resent as often as the instrument asked.
TEST_F(SerialLinkTest, UploadResendRequestsAreCapped) {
  std::vector<uint8_t> file = {0xE0, 0x21, 2, 0, 0, 0, 1, 0, 0, 0, 1, 2, 3};
  Spill(base_ / "r", file);
  Start({"--resend-upload", "10", "--upload-out", (base_ / "u").string()});
  EXPECT_EQ(link_.TaskRestore((base_ / "r").c_str()), ZLV_NO_ERROR);
  link_.Close();
  sim_.Stop();
  Start({"--resend-upload", "11", "--upload-out", (base_ / "u2").string()});
  EXPECT_EQ(link_.TaskRestore((base_ / "r").c_str()), ZLV_COMMUNICATION_ERROR);
  EXPECT_FALSE(fs::exists(base_ / "u2"));
}

TEST_F(SerialLinkTest, OldRevisionsHaveNoTaskTransfers) {
  Start({"--revision", "12"});
  EXPECT_EQ(link_.TaskBackup(2, 1, (base_ / "t").c_str()), ZLV_NOT_SUPPORTED);
}

TEST_F(SerialLinkTest, CancelFromAnotherThreadEndsTheTransfer) {
  big_ = Pattern(400000);
  Spill(store_ / "ZELVO/DATA/DAT00001/BIG.BIN", big_);
  Start({"--pace"}, 1);  // 400 kB at 11.5 kB/s: half a minute
  std::atomic<bool> done{false};
  ResultCode rc = ZLV_NO_ERROR;
  std::chrono::steady_clock::time_point ended;
  std::thread t([&] {
    rc = FetchBig();
    ended = std::chrono::steady_clock::now();
    done = true;
  });
  uint32_t received = 0, toDo = 0;
  while (received < 8192) {  // a few blocks are through
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    link_.Progress(&received, &toDo);
  }
  auto cancelled = std::chrono::steady_clock::now();
  link_.Cancel();
  t.join();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(ended - cancelled).count();
  std::printf("transfer ended %lld ms after the cancel\n", static_cast<long long>(ms));
  EXPECT_LT(ms, 5000);  // a guard against a hang, not a speed check
  EXPECT_EQ(rc, ZLV_COMPORT_NOT_OPEN);
  ExpectNoFile("BIG.BIN");
  EXPECT_TRUE(link_.Aborted());
  EXPECT_EQ(link_.Close(), ZLV_NO_ERROR);
}

TEST_F(SerialLinkTest, PortOfTheExportsSpeaksThroughTheLink) {
  SimProcess sim;
  std::string dev = sim.Start({"--store", store_.string()});
  SerialLinkPort port;
  EXPECT_EQ(port.Open(1, dev, 14400), 20);
  EXPECT_EQ(port.Open(100, dev, 115200), 15);
  EXPECT_EQ(port.Open(1, "", 115200), 15);
  ASSERT_EQ(port.Open(1, dev, 115200), 0);
  EXPECT_TRUE(port.IsOpen());
  char id[SerialLink::kMaxIdentText + 1];
  ASSERT_EQ(port.Identify(id), 0);
  EXPECT_EQ(std::string(id).rfind("ZELVO RV5", 0), 0u);
  int32_t mode = -1;
  EXPECT_EQ(port.QueryMode(&mode), 0);
  EXPECT_EQ(mode, 15);
  EXPECT_EQ(port.FetchFile("/ZELVO/DATA/DAT00001/", "BIG.BIN", mirror_.string()), 0);
  EXPECT_EQ(Slurp(mirror_ / "BIG.BIN"), big_);
  EXPECT_EQ(port.Close(), 0);
  EXPECT_EQ(port.Close(), 4);
}
