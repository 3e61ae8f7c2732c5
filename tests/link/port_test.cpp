// The port the library opens: its own settings put back on every way out,
// and what was wrong with a port that could not be opened.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "lib/link/api/instrument_link_app.h"
#include "lib/link/wire/serial_link_port.h"
#include "tests/link/support/temp_folder.h"

namespace zelvo {
namespace {

constexpr uint32_t kPort = 9;

// A pseudo-terminal set up as a user's terminal is: canonical, with echo,
// signals and output processing, at 9600 baud. Nothing reads its other side.
class Terminal {
 public:
  Terminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = ptsname(master_);
    termios t{};
    tcgetattr(master_, &t);
    t.c_lflag |= ICANON | ECHO | ECHOE | ISIG | IEXTEN;
    t.c_iflag |= ICRNL | IXON;
    t.c_oflag |= OPOST | ONLCR;
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    tcsetattr(master_, TCSANOW, &t);
    tcgetattr(master_, &before_);
  }
  ~Terminal() {
    if (master_ >= 0) ::close(master_);
  }
  const std::string& path() const { return slave_; }
  // The settings now, as the terminal's user had them before.
  bool AsBefore(std::string* what) const {
    termios now{};
    tcgetattr(master_, &now);
    const std::pair<const char*, bool> fields[] = {
        {"input flags", now.c_iflag == before_.c_iflag},
        {"output flags", now.c_oflag == before_.c_oflag},
        {"control flags", now.c_cflag == before_.c_cflag},
        {"local flags (canonical, echo)", now.c_lflag == before_.c_lflag},
        {"control characters", std::memcmp(now.c_cc, before_.c_cc, sizeof now.c_cc) == 0},
        {"rate", cfgetospeed(&now) == cfgetospeed(&before_) && cfgetispeed(&now) == cfgetispeed(&before_)},
    };
    for (const auto& [name, same] : fields)
      if (!same) *what += std::string(" ") + name;
    return what->empty();
  }

 private:
  int master_ = -1;
  std::string slave_;
  termios before_{};
};

// The library's application object over the serial link, initialised.
struct Library {
  Library() : port(new SerialLinkPort), app(std::unique_ptr<LinkPort>(port)) {
    base = test::MakeTempFolder("port-base") + "/work";
    EXPECT_EQ(app.InitDll(base.c_str()), ZLV_NO_ERROR);
  }
  int32_t Init(const std::string& device) {
    if (!device.empty()) app.SetPortDevice(kPort, device.c_str());
    char id[15000] = {};
    return app.InitCommunication(kPort, 115200, 1, id);
  }
  SerialLinkPort* port;
  InstrumentLinkApp app;
  std::string base;
};

// A terminal typed as the port (a user's, say) was left raw at 115200 baud
// after InitCommunication found no instrument on it: its user's shell then
// took no line and echoed nothing. The port's own settings are put back on
// every way out of the library.
TEST(Port, TerminalTypedAsThePortWasLeftRawAt115200Baud) {
  const LinkTiming quick = LinkTiming().Scaled(50);
  struct Case {
    const char* how;
    std::function<void(const std::string& device)> run;
  } cases[] = {
      {"the link opened, no answer to its probe, closed",
       [&](const std::string& device) {
         SerialLink link;
         link.SetTiming(quick);
         ASSERT_EQ(link.OpenDevice(device, 115200), ZLV_NO_ERROR);
         EXPECT_EQ(link.Probe(false), ZLV_INSTRUMENT_IN_GPS_MODE);
         EXPECT_EQ(link.Close(), ZLV_NO_ERROR);
       }},
      {"the link destroyed while open",
       [&](const std::string& device) {
         SerialLink link;
         ASSERT_EQ(link.OpenDevice(device, 460800), ZLV_NO_ERROR);
       }},
      {"InitCommunication without an answer",
       [&](const std::string& device) {
         Library lib;
         lib.port->link().SetTiming(quick);
         EXPECT_EQ(lib.Init(device), ZLV_INSTRUMENT_IN_GPS_MODE);
       }},
      {"InitCommunication cancelled while it probes",
       [&](const std::string& device) {
         Library lib;  // the probe's own waits: two seconds
         int32_t rc = -1;
         std::jthread call([&] { rc = lib.Init(device); });
         std::this_thread::sleep_for(std::chrono::milliseconds(300));
         lib.app.CancelDll();
         call.join();
         EXPECT_NE(rc, ZLV_NO_ERROR);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Terminal terminal;
    ASSERT_FALSE(terminal.path().empty());
    c.run(terminal.path());
    std::string changed;
    EXPECT_TRUE(terminal.AsBefore(&changed)) << "changed:" << changed;
  }
}

// A port that could not be opened told only 15 ("Comport not selectable.")
// or 16 ("Comport is already open."), whatever was wrong with it: /dev/null
// as the port was "not selectable". What was wrong is kept for the program.
TEST(Port, PortThatCouldNotBeOpenedToldOnlyItsCode) {
  const std::string folder = test::MakeTempFolder("ports");
  test::WriteFile(folder + "/plain", "x");
  Terminal held;
  SerialLink holder;
  ASSERT_EQ(holder.OpenDevice(held.path(), 115200), ZLV_NO_ERROR);
  Terminal idle;
  struct Case {
    const char* what;
    std::string device;
    int32_t rc;
    uint32_t kind;
    int error;
  } cases[] = {
      {"a port number without a device", "", ZLV_ILLEGAL_COMPORT, kPortNoDevice, 0},
      {"a device that is not there", folder + "/ttyUSB7", ZLV_ILLEGAL_COMPORT, kPortDeviceMissing, ENOENT},
      {"/dev/null", "/dev/null", ZLV_ILLEGAL_COMPORT, kPortNotATerminal, ENOTTY},
      {"a plain file", folder + "/plain", ZLV_ILLEGAL_COMPORT, kPortNotATerminal, ENOTTY},
      {"a port another program holds", held.path(), ZLV_COMPORT_ALREADY_OPEN, kPortInUse, EWOULDBLOCK},
      {"a port that opens (no instrument on it)", idle.path(), ZLV_INSTRUMENT_IN_GPS_MODE, kPortFailureNone, 0},
  };
  Library lib;
  lib.port->link().SetTiming(LinkTiming().Scaled(50));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(lib.Init(c.device), c.rc);
    uint32_t kind = 99;
    int32_t error = -1;
    ASSERT_EQ(lib.app.QueryPortFailure(&kind, &error), ZLV_NO_ERROR);
    EXPECT_EQ(kind, c.kind);
    if (c.kind == kPortInUse) {  // its exclusive mark (EBUSY), or for root, whom that does not stop, its lock
      EXPECT_TRUE(error == EBUSY || error == EWOULDBLOCK) << std::strerror(error);
    } else {
      EXPECT_EQ(error, c.error) << std::strerror(error);
    }
  }
  uint32_t kind = 0;
  EXPECT_EQ(lib.app.QueryPortFailure(&kind, nullptr), ZLV_COMMUNICATION_ERROR);
}

// The common case on a desktop, a user not in the group that owns the port,
// was told "Comport is already open.": it is told apart. As root (which may
// open anything) the call runs in a child that has become nobody.
TEST(Port, PortTheUserMayNotOpenWasToldAlreadyOpen) {
  Terminal port;
  ASSERT_EQ(::chmod(port.path().c_str(), 0600), 0);
  Library lib;
  auto attempt = [&]() -> std::string {
    const int32_t rc = lib.Init(port.path());
    uint32_t kind = 0;
    int32_t error = 0;
    lib.app.QueryPortFailure(&kind, &error);
    return std::to_string(rc) + " " + std::to_string(kind) + " " + std::strerror(error);
  };
  const std::string want =
      std::to_string(ZLV_COMPORT_ALREADY_OPEN) + " " + std::to_string(kPortAccessDenied) + " " + std::strerror(EACCES);
  if (geteuid() != 0) {
    ASSERT_EQ(::chmod(port.path().c_str(), 0), 0);
    EXPECT_EQ(attempt(), want);
    return;
  }
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeFds[0]);
    std::string got = "could not become nobody";
    if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) got = attempt();
    const ssize_t written = ::write(pipeFds[1], got.data(), got.size());
    ::_exit(written == static_cast<ssize_t>(got.size()) ? 0 : 1);
  }
  ::close(pipeFds[1]);
  std::string got;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace zelvo
