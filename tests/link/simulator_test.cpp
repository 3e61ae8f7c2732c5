// The instrument simulator on its own: raw bytes on its pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/link/support/tagged_decoder.h"
#include "tools/simulator/sim_process.h"

namespace fs = std::filesystem;

namespace {

// Drives the simulator the way a client would, over the pseudo-terminal name that SimProcess
// returns from Start, with no link library in between. RawLine sends command text unchanged and
// reads replies by exact length or up to a separator. One test makes a store and fetches a file
// block by block, checking each block's checksum and asking for one block twice; the other sets
// the two ends to different rates.
class RawLine {
 public:
  explicit RawLine(const std::string& dev, speed_t speed = B115200) {
    fd_ = ::open(dev.c_str(), O_RDWR | O_NOCTTY);
    termios t;
    tcgetattr(fd_, &t);
    cfmakeraw(&t);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    tcsetattr(fd_, TCSANOW, &t);
  }
  ~RawLine() { ::close(fd_); }
  // A failed ASSERT leaves only Put; the calling test goes on.
  void Put(const std::string& s) { ASSERT_EQ(::write(fd_, s.data(), s.size()), static_cast<ssize_t>(s.size())); }
  // Returns fewer than n bytes when 5 seconds pass without input, so callers check the size.
  // Reading at most the missing bytes leaves the next reply in the terminal.
  std::string Get(size_t n) {
    std::string out;
    while (out.size() < n) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) break;
      char b[4096];
      ssize_t r = ::read(fd_, b, std::min(sizeof b, n - out.size()));
      if (r <= 0) break;
      out.append(b, static_cast<size_t>(r));
    }
    return out;
  }
  std::string Item() {
    std::string out;
    for (;;) {
      std::string c = Get(1);
      if (c.empty() || c == "\r" || c == ",") return out;
      out += c;
    }
  }

 private:
  int fd_ = -1;
};

}  // namespace

TEST(Simulator, MakesAStoreAndServesItsFilesInBlocks) {
  fs::path store = fs::temp_directory_path() / "simstore";
  fs::remove_all(store);
  ASSERT_EQ(std::system((tavikSim::SimulatorPath() + " --make-store " + store.string()).c_str()), 0);
  for (const char* p : {"ZELVO/DATA/USED.IDX", "ZELVO/DATA/DAT00001/SETUP.BIN", "ZELVO/DATA/DAT00001/TREND/TRD.IDX",
                        "ZELVO/TASKS/TASK1.BIN", "ZELVO/SCREENS/SCRN0001.INT"})
    EXPECT_TRUE(fs::exists(store / p)) << p;

  tavikSim::SimProcess sim;
  std::string dev = sim.Start({"--store", store.string(), "--block", "500"});
  RawLine line(dev);
  line.Put("ID\r");
  EXPECT_EQ(line.Get(2), "0\r");
  EXPECT_EQ(line.Item().rfind("ZELVO RV5", 0), 0u);
  line.Put("\r");  // the probe's empty command
  EXPECT_EQ(line.Get(2), "0\r");

  line.Put("QQ 0,/ZELVO/TASKS/TASK1.BIN\r");
  EXPECT_EQ(line.Get(2), "0\r");
  EXPECT_EQ(line.Item(), "/ZELVO/TASKS/TASK1.BIN");
  line.Put("0\r");
  std::string data;
  bool last = false;
  int blocks = 0;
  bool askedAgain = false;
  while (!last) {
    std::string head = line.Get(7);
    ASSERT_EQ(head.size(), 7u);
    ASSERT_EQ(head.substr(0, 4), "0\r#0");
    // High byte first: 01 F4 gives 256 + 244 = 500. Without the uint8_t casts a signed char would
    // turn F4 into -12.
    size_t n = (static_cast<uint8_t>(head[5]) << 8) | static_cast<uint8_t>(head[6]);
    // The n data bytes are followed by two checksum bytes and a carriage return.
    std::string body = line.Get(n + 3);
    ASSERT_EQ(body.size(), n + 3);
    // The checksum covers the flag byte, both length bytes and the data, but not the four bytes
    // before them.
    std::vector<uint8_t> check(head.begin() + 4, head.end());
    check.insert(check.end(), body.begin(), body.begin() + static_cast<long>(n));
    uint16_t crc = static_cast<uint16_t>((static_cast<uint8_t>(body[n]) << 8) | static_cast<uint8_t>(body[n + 1]));
    EXPECT_EQ(crc, testlink::ReferenceCrc(check.data(), check.size()));
    EXPECT_EQ(body[n + 2], '\r');
    // The first copy is dropped uncounted, so blocks is still 1 when the repeat arrives;
    // askedAgain then lets it through.
    if (blocks == 1 && !askedAgain) {  // ask for the second block again once
      askedAgain = true;
      line.Put("1\r");
      continue;
    }
    data += body.substr(0, n);
    last = head[4] & 1;
    ++blocks;
    line.Put("0\r");
  }
  EXPECT_EQ(line.Item(), "DONE");
  std::ifstream in(store / "ZELVO/TASKS/TASK1.BIN", std::ios::binary);
  std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(data, want);
  EXPECT_EQ(blocks, 3);  // 1234 bytes in blocks of 500
}

TEST(Simulator, AnswersGarbageAtTheWrongRate) {
  fs::path store = fs::temp_directory_path() / "simstore2";
  fs::create_directories(store);
  tavikSim::SimProcess sim;
  std::string dev = sim.Start({"--store", store.string(), "--rate", "9600"});
  RawLine line(dev, B115200);
  line.Put("\r");
  EXPECT_EQ(line.Get(2), "\xFF\xF0");
}
