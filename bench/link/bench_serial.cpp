// Fetch of one large store file from the instrument simulator over its
// pseudo-terminal: once with the simulator pacing its bytes at 460800 baud
// (the figure beside the line rate of 46080 bytes per second), once unpaced
// (the protocol's own overhead beside a raw copy through a pseudo-terminal).
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/platform/numtext.h"
#include "lib/link/wire/serial_link.h"
#include "tools/simulator/sim_process.h"

namespace fs = std::filesystem;

namespace {

// Writes one file of repeatable pseudo-random bytes into a temporary store and measures three
// transfers: a bare pseudo-terminal copy, an unpaced fetch and a paced fetch. Each fetch starts
// its own simulator process on that store and writes to its own mirror folder, so the two share
// nothing but the source file. A rate of 0 stands for a failed fetch and makes the exit status 1.
constexpr uint32_t kRate = 460800;
// Ten bit times for each byte, as with eight data bits between a start and a stop bit: 460800 / 10
// = 46080.
constexpr double kLineBytesPerSecond = kRate / 10.0;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Bytes per second of one fetch; 0 when it failed.
double Fetch(const fs::path& store, const fs::path& mirror, bool paced, size_t size) {
  // Declared before link, so on every return link is destroyed first, while the simulator object
  // still exists.
  tavikSim::SimProcess sim;
  std::vector<std::string> args = {"--store", store.string(), "--rate", std::to_string(kRate), "--block", "4096"};
  if (paced) args.push_back("--pace");
  std::string dev = sim.Start(args);
  zelvo::SerialLink link;
  if (link.OpenDevice(dev, kRate) != zelvo::ZLV_NO_ERROR) return 0;
  fs::remove_all(mirror);
  auto t0 = std::chrono::steady_clock::now();
  zelvo::ResultCode rc = link.FetchFile("/ZELVO/DATA/DAT00001/", "BIG.BIN", mirror.string());
  double s = Seconds(std::chrono::steady_clock::now() - t0);
  // The result code is tested first because this form of file_size throws when the file is
  // missing. A fetch of the wrong length counts as failed, so no rate is given for a partial file.
  if (rc != zelvo::ZLV_NO_ERROR || fs::file_size(mirror / "BIG.BIN") != size) {
    std::fprintf(stderr, "fetch failed: %u\n", static_cast<unsigned>(rc));
    return 0;
  }
  return static_cast<double>(size) / s;
}

// A raw copy of size bytes through a pseudo-terminal pair, no protocol.
double RawPty(size_t size) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  grantpt(master);
  unlockpt(master);
  int slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
  termios t;
  tcgetattr(slave, &t);
  // Raw mode is needed: in the usual line mode the read below would wait for a newline, and a
  // buffer filled with 0x55 holds none.
  cfmakeraw(&t);
  tcsetattr(slave, TCSANOW, &t);
  std::vector<uint8_t> buf(4096, 0x55);
  auto t0 = std::chrono::steady_clock::now();
  // Writing needs its own thread: the terminal's kernel buffer is far smaller than size, so a
  // write blocks until the other end is read.
  std::thread writer([&] {
    for (size_t done = 0; done < size;) {
      ssize_t w = ::write(master, buf.data(), std::min(buf.size(), size - done));
      if (w <= 0) break;
      done += static_cast<size_t>(w);
    }
  });
  std::vector<uint8_t> in(65536);
  size_t got = 0;
  while (got < size) {
    ssize_t r = ::read(slave, in.data(), in.size());
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  writer.join();
  double s = Seconds(std::chrono::steady_clock::now() - t0);
  ::close(slave);
  ::close(master);
  return static_cast<double>(got) / s;
}

}  // namespace

int main() {
  if (!std::getenv("TAVIK_SIMULATOR")) setenv("TAVIK_SIMULATOR", TAVIK_SIMULATOR_PATH, 1);
  bool small = std::getenv("KESTRUM_BENCH_SMALL") != nullptr;
  // The size sets the running time: at 46080 bytes per second the paced fetch of 10485760 bytes
  // takes at least 228 s or so, the small one of 1048576 bytes about 23 s.
  size_t size = small ? (1u << 20) : 10u * (1u << 20);
  char tmpl[] = "/tmp/bench-serial-XXXXXX";
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp ? tmp : "/tmp") + "/bench-serial-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  // mkdtemp replaces the X characters in place, so it needs a writable buffer with a terminating
  // null. If the folder from TMPDIR cannot be used, tmpl gives a second try in /tmp.
  name.push_back('\0');
  char* dir = mkdtemp(name.data());
  if (!dir) dir = mkdtemp(tmpl);
  if (!dir) return 1;
  fs::path root = dir;
  fs::path store = root / "store";
  fs::create_directories(store / "ZELVO/DATA/DAT00001");
  {
    std::vector<char> data(size);
    uint32_t x = 1;
    for (auto& c : data) {
      // Unsigned arithmetic wraps modulo 2^32, and the fixed seed gives the same file on every
      // run. The byte comes from bits 16 to 23, since the low bits of such a generator repeat
      // after short periods.
      x = x * 1103515245u + 12345u;
      c = static_cast<char>(x >> 16);
    }
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a simulator opens the store.
    std::ofstream(store / "ZELVO/DATA/DAT00001/BIG.BIN", std::ios::binary)
        .write(data.data(), static_cast<std::streamsize>(size));
  }
  std::printf("fetch of %zu bytes over a pseudo-terminal, blocks of 4096 bytes\n", size);
  double raw = RawPty(size);
  double unpaced = Fetch(store, root / "m1", false, size);
  ks::num::PrintC("unpaced: %.0f B/s, raw pseudo-terminal copy %.0f B/s, ratio %.3f\n", unpaced, raw,
                  raw > 0 ? unpaced / raw : 0.0);
  double paced = Fetch(store, root / "m2", true, size);
  ks::num::PrintC("paced at %u baud: %.0f B/s, line rate %.0f B/s\n", kRate, paced, kLineBytesPerSecond);
  ks::num::PrintC("serial: %.0f B/s, baseline %.0f B/s, ratio %.3f\n", paced, kLineBytesPerSecond,
                  paced / kLineBytesPerSecond);
  fs::remove_all(root);
  return paced > 0 && unpaced > 0 ? 0 : 1;
}
