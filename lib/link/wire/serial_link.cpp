/*
 * Speaks the instrument's text command protocol and its checksummed block transfers over a serial
 * terminal device. Commands end in a carriage return and are answered by a two-byte
 * acknowledgement, then by items split at commas or by data blocks. The higher calls are built on
 * SendCommand, ReadItem and ReceiveBlocks, which rest on Read and WriteRaw with their deadlines.
 * An abort flag, an eventfd that wakes the polls and a line-lost mark are shared by these layers
 * and end a running transfer early. The port has to be opened first, and CheckDataRevision must
 * have run before store list entries are parsed, since their layout depends on it.
 */
#include "lib/link/wire/serial_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "app/platform/le_io.h"
#include "lib/link/wire/crc16.h"

namespace zelvo {

using ks::io::LoadLE;
using ks::io::StoreLE;

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCr = 0x0D;

// Guards gPorts; PortDevicePath hands out a copy made under the lock, so a later SetPortDevice
// cannot change a string in use.
std::mutex gPortsMutex;
std::map<uint32_t, std::string> gPorts;

// B0 tells a terminal to hang up, so OpenDevice and SetRate test IsLinkRate before they come here.
speed_t SpeedOf(uint32_t rate) {
  switch (rate) {
    case 115200: return B115200;
    case 460800: return B460800;
    case 230400: return B230400;
    case 57600: return B57600;
    case 38400: return B38400;
    case 19200: return B19200;
    case 9600: return B9600;
    case 4800: return B4800;
    case 2400: return B2400;
    case 1200: return B1200;
    default: return B0;
  }
}

// Instrument paths compare without regard to ASCII case (a FAT card).
bool SameInstrumentPath(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

// Needs exactly two bytes, so after a shorter read the leftover content of the buffer is not
// looked at.
bool Is(const uint8_t* r, size_t got, const char* two) {
  return got == 2 && r[0] == static_cast<uint8_t>(two[0]) && r[1] == static_cast<uint8_t>(two[1]);
}

// Signed decimal: leading blanks skipped, conversion stops at the first other
// character, no digits gives 0.
int64_t ParseDecimal(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool neg = false;
  // One sign at most is taken; a second one stops the conversion and gives 0.
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  uint64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    if (v < (1ull << 62)) v = v * 10 + static_cast<uint64_t>(s[i] - '0');
  }
  int64_t r = static_cast<int64_t>(v);
  return neg ? -r : r;
}

// Fixed width: a character that is no digit counts as 0 in its place, so " 7" gives 7 and a
// damaged field cannot fail.
uint32_t Digits(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v * 10 + ((p[i] >= '0' && p[i] <= '9') ? static_cast<uint32_t>(p[i] - '0') : 0);
  return v;
}

// "YYYYMMDDhhmmss" into the entry's date and time.
void SetDate(StoreListEntry* e, const uint8_t* t) {
  // Uses 14 bytes from t without a length check, so the caller must have read that many.
  e->year = static_cast<uint16_t>(Digits(t, 4));
  e->month = static_cast<uint8_t>(Digits(t + 4, 2));
  e->day = static_cast<uint8_t>(Digits(t + 6, 2));
  e->hour = static_cast<uint8_t>(Digits(t + 8, 2));
  e->minute = static_cast<uint8_t>(Digits(t + 10, 2));
  e->second = static_cast<uint8_t>(Digits(t + 12, 2));
  e->milliseconds = 0;
}

}  // namespace

bool IsLinkRate(uint32_t rate) {
  return std::find(std::begin(kLinkRates), std::end(kLinkRates), rate) != std::end(kLinkRates);
}

// A null or empty path removes the port's entry, after which Open refuses that number.
void SetPortDevice(uint32_t port, const char* path) {
  std::lock_guard<std::mutex> lock(gPortsMutex);
  if (!path || !*path)
    gPorts.erase(port);
  else
    gPorts[port] = path;
}

std::string PortDevicePath(uint32_t port) {
  std::lock_guard<std::mutex> lock(gPortsMutex);
  auto it = gPorts.find(port);
  return it == gPorts.end() ? std::string() : it->second;
}

// Turns the mode's name into its table index. An unlisted name gives 0, the same as the first
// entry.
uint32_t InstrumentModeCode(const std::string& name) {
  for (uint32_t i = 0; i < 20; ++i)
    if (name == kInstrumentModes[i]) return i;
  return 0;
}

// Shortens the listed waits by a common divisor; 0 and 1 change nothing. A result is held at 1 or
// more, so with a divisor of 100, 250 becomes 2 and 30 becomes 1. The pause between blocks and the
// time per written byte are not in the list and keep their values.
LinkTiming LinkTiming::Scaled(uint32_t by) const {
  if (by <= 1) return *this;
  LinkTiming t = *this;
  uint32_t* fields[] = {&t.probeSettleMs,   &t.probeReplyMs, &t.probeDrainWaitMs, &t.probeAnswerSettleMs,
                        &t.replyMs,         &t.blockDataMs,  &t.resendWaitMs,     &t.refusalWaitMs,
                        &t.badBlockPauseMs, &t.sendAckMs,    &t.writeBaseMs};
  for (uint32_t* f : fields) *f = std::max<uint32_t>(1, *f / by);
  return t;
}

// ---------------------------------------------------------------------------
SerialLink::SerialLink() : rx_(kReceiveBufferSize) { wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

// The port is closed through Close, so its former settings come back; the wake descriptor goes
// last because the link's waits poll it.
SerialLink::~SerialLink() {
  CloseFile();
  if (IsOpen()) Close();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

// Turns a port number into a device path and leaves the rest to OpenDevice. A rate that is not
// supported returns without a port failure kind, as the port itself was not tried.
ResultCode SerialLink::Open(uint32_t port, uint32_t rate) {
  abort_.store(false, std::memory_order_release);
  openFailure_ = kPortFailureNone;
  openFailureError_ = 0;
  if (!IsLinkRate(rate)) return ZLV_NO_VALID_BAUDRATE;
  if (port > kMaxPortNumber) return OpenFailed(-1, ZLV_ILLEGAL_COMPORT, kPortNoDevice, 0);
  if (IsOpen()) return OpenFailed(-1, ZLV_COMPORT_ALREADY_OPEN, kPortInUse, 0);
  std::string path = PortDevicePath(port);
  if (path.empty()) return OpenFailed(-1, ZLV_ILLEGAL_COMPORT, kPortNoDevice, 0);
  return OpenDevice(path, rate);
}

// Common way out of a failed open: puts the given settings back while the descriptor is still
// open, closes it, and records the kind and system error. Callers save errno first where another
// call comes in between, since that call may overwrite it.
ResultCode SerialLink::OpenFailed(int fd, ResultCode rc, uint32_t kind, int error, const termios* settings) {
  if (fd >= 0) {
    if (settings) tcsetattr(fd, TCSANOW, settings);
    ::close(fd);
  }
  openFailure_ = kind;
  openFailureError_ = error;
  return rc;
}

ResultCode SerialLink::OpenDevice(const std::string& path, uint32_t rate) {
  abort_.store(false, std::memory_order_release);
  // A wake-up left by an earlier Cancel would make the polls return at once, so the counter is
  // emptied; the descriptor is non-blocking, which ends the loop.
  if (wakeFd_ >= 0) {
    uint64_t v;
    while (::read(wakeFd_, &v, sizeof v) > 0) {
    }
  }
  openFailure_ = kPortFailureNone;
  openFailureError_ = 0;
  if (!IsLinkRate(rate)) return ZLV_NO_VALID_BAUDRATE;
  if (IsOpen()) return OpenFailed(-1, ZLV_COMPORT_ALREADY_OPEN, kPortInUse, 0);
  // Non-blocking, so the open does not wait for a carrier and reads and writes return at once; the
  // waiting is done by poll. O_NOCTTY keeps the port from becoming the process's controlling
  // terminal.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    // Denied or busy devices are reported as already open, missing ones and the rest as an illegal
    // port; the failure kind keeps the finer difference.
    switch (error) {
      case EACCES:
      case EPERM: return OpenFailed(-1, ZLV_COMPORT_ALREADY_OPEN, kPortAccessDenied, error);
      case EBUSY: return OpenFailed(-1, ZLV_COMPORT_ALREADY_OPEN, kPortInUse, error);
      case ENOENT:
      case ENODEV:
      case ENXIO: return OpenFailed(-1, ZLV_ILLEGAL_COMPORT, kPortDeviceMissing, error);
      default: return OpenFailed(-1, ZLV_ILLEGAL_COMPORT, kPortOpenFailed, error);
    }
  }
  if (!isatty(fd)) return OpenFailed(fd, ZLV_ILLEGAL_COMPORT, kPortNotATerminal, errno);
  // Not shared: another user of the port (also one with privileges, whom
  // TIOCEXCL does not stop) holds the lock.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return OpenFailed(fd, ZLV_COMPORT_ALREADY_OPEN, kPortInUse, errno);
  // Makes later opens by unprivileged processes fail. The mark belongs to the terminal and not to
  // this descriptor, so the error paths below clear it before closing.
  if (ioctl(fd, TIOCEXCL) != 0) return OpenFailed(fd, ZLV_COMPORT_ALREADY_OPEN, kPortInUse, errno);
  termios own;
  if (tcgetattr(fd, &own) != 0) {
    const int error = errno;
    ioctl(fd, TIOCNXCL);
    return OpenFailed(fd, ZLV_COMPORT_ALREADY_OPEN, kPortSettingsRefused, error);
  }
  // Changes are made to a copy; own stays as it was read, for OpenFailed and Close to restore.
  termios t = own;
  cfmakeraw(&t);  // binary, no NUL stripping, no parity check
  // Eight data bits, no parity, one stop bit and no flow control: block data may contain any byte
  // value, 0x11 and 0x13 included.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
  t.c_cc[VSTART] = 0x11;
  t.c_cc[VSTOP] = 0x13;
  // With both at 0 a read returns what is there without waiting, and the deadlines in Read rule
  // alone.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, SpeedOf(rate));
  cfsetospeed(&t, SpeedOf(rate));
  // From here on every way out puts the port's own settings back (a
  // terminal typed as the port is left as its user had it).
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    const int error = errno;
    ioctl(fd, TIOCNXCL);
    return OpenFailed(fd, ZLV_COMPORT_ALREADY_OPEN, kPortSettingsRefused, error, &own);
  }
  // DTR and RTS on; a pseudo-terminal has no modem lines and refuses this.
  int lines = TIOCM_DTR | TIOCM_RTS;
  if (ioctl(fd, TIOCMBIS, &lines) != 0 && errno != EINVAL && errno != ENOTTY && errno != EIO) {
    const int error = errno;
    ioctl(fd, TIOCNXCL);
    return OpenFailed(fd, ZLV_COMPORT_ALREADY_OPEN, kPortSettingsRefused, error, &own);
  }
  // The members are set only after the last step that can fail, so a failed open leaves no
  // half-open link behind.
  portSettings_ = own;
  fd_ = fd;
  rate_ = rate;
  // rate_ keeps the rate asked for, while lineRate_ follows SetRate as Probe tries others.
  lineRate_ = rate;
  lineLost_ = false;
  unanswered_ = false;
  return ZLV_NO_ERROR;
}

ResultCode SerialLink::Close() {
  if (!IsOpen()) return ZLV_COMPORT_NOT_OPEN;
  tcsetattr(fd_, TCSANOW, &portSettings_);  // as the port was before the link opened it
  ioctl(fd_, TIOCNXCL);                     // the exclusive mark outlives this descriptor otherwise
  ::close(fd_);
  fd_ = -1;
  // Stays raised until the next open lowers it.
  abort_.store(true, std::memory_order_release);
  return ZLV_NO_ERROR;
}

// The flag is set before the wake-up, so a wait that is woken finds it. The waits do not read the
// eventfd, so it stays readable and ends later polls at once too, until OpenDevice empties it.
void SerialLink::Cancel() {
  abort_.store(true, std::memory_order_release);
  if (wakeFd_ >= 0) {
    uint64_t one = 1;
    ssize_t r = ::write(wakeFd_, &one, sizeof one);
    (void)r;
  }
}

// Changes this side of the line only; the instrument is told separately by SetInstrumentRate. The
// flush drops unsent and unread bytes that belong to the old rate.
bool SerialLink::SetRate(uint32_t rate) {
  if (!IsOpen() || !IsLinkRate(rate)) return false;
  tcflush(fd_, TCIOFLUSH);
  termios t;
  if (tcgetattr(fd_, &t) != 0) return false;
  cfsetispeed(&t, SpeedOf(rate));
  cfsetospeed(&t, SpeedOf(rate));
  if (tcsetattr(fd_, TCSANOW, &t) != 0) return false;
  lineRate_ = rate;
  return true;
}

// ---------------------------------------------------------------------------
size_t SerialLink::ReadOnce(uint8_t* dst, size_t n) {
  // Takes what has already arrived, without waiting. 0 can mean an empty line or a lost one;
  // lineLost_ tells them apart.
  if (!IsOpen() || lineLost_ || n == 0) return 0;
  for (;;) {
    ssize_t r = ::read(fd_, dst, n);
    if (r > 0) return static_cast<size_t>(r);
    if (r < 0 && errno == EINTR) continue;
    // With VMIN and VTIME 0 an empty line reads as 0 bytes, like EAGAIN.
    if (r == 0 || errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    lineLost_ = true;  // a device error (EIO once the peer hung up)
    return 0;
  }
}

bool SerialLink::WaitReadable(uint64_t deadlineMs) {
  uint64_t now = TickCountMs();
  if (now >= deadlineMs) return false;
  // The wake descriptor is polled along with the port, so Cancel ends the wait early. Without one,
  // only the port is polled and an abort shows after the poll returns.
  pollfd p[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  // One wait is capped at 60 seconds, which also keeps the value within int; Read calls again
  // until its deadline.
  int r = ::poll(p, wakeFd_ >= 0 ? 2 : 1, static_cast<int>(std::min<uint64_t>(deadlineMs - now, 60000)));
  if (r > 0 && (p[0].revents & (POLLERR | POLLNVAL))) lineLost_ = true;
  // A hang-up with nothing left to read: the cable is pulled.
  if (r > 0 && (p[0].revents & POLLHUP) && !(p[0].revents & POLLIN)) lineLost_ = true;
  // False also after a wake-up alone; Read then goes round its loop and sees the abort.
  return r > 0 && (p[0].revents & POLLIN);
}

// Collects up to n bytes under one deadline for the whole request, not one per byte. A time-out or
// a lost line returns what has come so far, an abort returns 0 even if bytes were taken. Callers
// therefore compare the result with the count they need.
size_t SerialLink::Read(void* buffer, size_t n, uint32_t timeoutMs) {
  if (!IsOpen() || !buffer) return 0;
  auto* dst = static_cast<uint8_t*>(buffer);
  uint64_t deadline = TickCountMs() + timeoutMs;
  size_t got = 0;
  for (;;) {
    if (Aborted()) return 0;
    got += ReadOnce(dst + got, n - got);
    if (Aborted()) return 0;
    // A single byte is enough to count the instrument as answering again, which makes Lock wait
    // for its acknowledgement as usual.
    if (got > 0) unanswered_ = false;
    if (got == n || lineLost_) return got;
    if (TickCountMs() >= deadline) {
      got += ReadOnce(dst + got, n - got);  // one more read once the time-out is seen
      if (Aborted()) return 0;
      // A wait that saw no byte at all: the instrument is silent until one comes.
      if (got == 0 && timeoutMs > 0) unanswered_ = true;
      return got;
    }
    WaitReadable(deadline);
  }
}

// All or nothing for the caller, but the bytes of a short read are consumed and not put back.
bool SerialLink::ReadRaw(uint8_t* dst, size_t n, uint32_t timeoutMs) { return Read(dst, n, timeoutMs) == n; }

// Writes without emptying the input first, for use within an exchange where bytes of the answer
// may already be waiting.
bool SerialLink::WriteRaw(const void* bytes, size_t n) {
  if (!IsOpen() || Aborted() || lineLost_) return false;
  const auto* p = static_cast<const uint8_t*>(bytes);
  // The time allowed grows with the length, so a long frame at a low rate does not run out of it.
  uint64_t deadline = TickCountMs() + timing_.writeBaseMs + static_cast<uint64_t>(timing_.writePerByteMs) * n;
  size_t done = 0;
  while (done < n) {
    if (Aborted()) return false;
    ssize_t w = ::write(fd_, p + done, n - done);
    if (w > 0) {
      done += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    // The output buffer is full: wait until there is room, the deadline passes or Cancel wakes the
    // poll. The loop then tests the abort flag again.
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      uint64_t now = TickCountMs();
      if (now >= deadline) return false;
      pollfd q[2] = {{fd_, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
      ::poll(q, wakeFd_ >= 0 ? 2 : 1, static_cast<int>(std::min<uint64_t>(deadline - now, 60000)));
      if (q[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
        lineLost_ = true;
        return false;
      }
      continue;
    }
    // A zero-byte write or another error counts as a lost line, and later reads and writes fail at
    // once.
    lineLost_ = true;
    return false;
  }
  // An abort fails the call even when all bytes went out, so that callers stop here.
  return !Aborted();
}

// Empties the input first, so a late reply to an earlier command cannot pass for the answer to
// this one.
bool SerialLink::Write(const void* bytes, size_t n) {
  if (!IsOpen() || Aborted()) return false;
  Drain();
  return WriteRaw(bytes, n);
}

void SerialLink::Drain() {
  uint8_t sink[512];
  // Bounded, so a peer that never stops talking cannot hold the link here.
  for (size_t total = 0; total < (1u << 20);) {
    size_t r = ReadOnce(sink, sizeof sink);
    if (r == 0) break;
    total += r;
  }
}

// Sleeps by polling the wake descriptor, so Cancel ends the pause; without that descriptor it
// falls back to a plain sleep.
void SerialLink::Wait(uint32_t ms) {
  uint64_t deadline = TickCountMs() + ms;
  while (!Aborted()) {
    uint64_t now = TickCountMs();
    if (now >= deadline) return;
    pollfd p = {wakeFd_, POLLIN, 0};
    if (wakeFd_ >= 0)
      ::poll(&p, 1, static_cast<int>(deadline - now));
    else
      ::usleep(static_cast<useconds_t>((deadline - now) * 1000));
  }
}

// ---------------------------------------------------------------------------
ResultCode SerialLink::Probe(bool keepProbedRate) {
  if (!IsOpen()) return ZLV_COMPORT_NOT_OPEN;
  const uint8_t esc = kEsc, cr = kCr;
  bool answered = false;
  // An instrument that keeps its own rate (a plain serial port: no "PC") is
  // of use only at the rate asked for, which the connection then opens at:
  // an answer at another rate would pass for one at this rate.
  const uint32_t asked[1] = {rate_};
  const uint32_t* rates = keepProbedRate ? asked : kLinkRates;
  const size_t rateCount = keepProbedRate ? 1 : std::size(kLinkRates);
  for (size_t i = 0; i < rateCount; ++i) {
    const uint32_t rate = rates[i];
    if (!SetRate(rate)) break;
    Wait(timing_.probeSettleMs);
    // Escape and carriage return are meant to end whatever the instrument has half received,
    // before its answer is judged.
    if (!Write(&esc, 1)) break;
    Wait(timing_.probeSettleMs);
    if (!Write(&cr, 1)) break;
    uint8_t r[2];
    // A single byte of any value is enough here, as it shows only that something answers. The rate
    // is accepted when a second carriage return, sent on a drained line, brings exactly "0\r".
    if (Read(r, 2, timing_.probeReplyMs) > 0) {
      Wait(timing_.probeDrainWaitMs);
      Drain();
      if (!Write(&cr, 1)) break;
      if (Is(r, Read(r, 2, timing_.probeReplyMs), "0\r")) {
        answered = true;
        break;
      }
    }
    if (Aborted()) break;
  }
  if (!answered) return Failed(ZLV_INSTRUMENT_IN_GPS_MODE);
  Wait(timing_.probeAnswerSettleMs);
  Drain();
  if (!keepProbedRate) {
    // Order matters: the instrument is told its new rate, and acknowledges it, at the rate just
    // found; only then does this side follow.
    if (SetInstrumentRate(rate_) != ZLV_NO_ERROR) return Failed(ZLV_INSTRUMENT_IN_GPS_MODE);
    if (!SetRate(rate_)) return Failed(ZLV_INSTRUMENT_IN_GPS_MODE);
  }
  return ZLV_NO_ERROR;
}

// Accepts three replies and reports success with the flag set; otherwise the flag is left alone
// and SendCommand sends again. "2\r" passes here, whereas SendCommandWithRefusal takes it as a
// refusal.
bool SerialLink::JudgeAck(const uint8_t* r, size_t got, bool* acknowledged) {
  if (Is(r, got, "0\r") || Is(r, got, "\r0") || Is(r, got, "2\r")) {
    *acknowledged = true;
    return true;
  }
  return false;
}

// Sends the command at most twice. Success means only that it was acknowledged; the items of the
// reply are still on the line and must be read next.
bool SerialLink::SendCommand(const std::string& text) {
  Drain();
  command_ = text + "\r";
  if (!Write(command_.data(), command_.size())) return false;
  uint8_t r[2];
  bool ack = false;
  if (JudgeAck(r, Read(r, 2, timing_.replyMs), &ack)) return ack;
  if (Aborted() || lineLost_) return false;
  // Escape and carriage return go out before the second try, so the repeat is not appended to a
  // damaged first one.
  const uint8_t escCr[2] = {kEsc, kCr};
  if (!WriteRaw(escCr, 2)) return false;
  Wait(timing_.resendWaitMs);
  Drain();
  if (!WriteRaw(command_.data(), command_.size())) return false;
  return JudgeAck(r, Read(r, 2, timing_.replyMs), &ack) && ack;
}

// Unlike SendCommand, tells a refusal from a bad reply: a digit from 1 to 6 with a carriage return
// ends the call, while silence or other bytes lead to a resend, up to kMaxRefusalResends after the
// first send.
bool SerialLink::SendCommandWithRefusal(const std::string& text) {
  command_ = text + "\r";
  if (!Write(command_.data(), command_.size())) return false;
  const uint8_t escCr[2] = {kEsc, kCr};
  for (uint32_t resends = 0;; ++resends) {
    uint8_t r[2];
    size_t got = Read(r, 2, timing_.replyMs);
    if (Is(r, got, "0\r")) return true;
    if (got == 2 && r[0] >= '1' && r[0] <= '6' && r[1] == kCr) return false;  // refused
    if (resends == kMaxRefusalResends || Aborted() || lineLost_) return false;
    if (!WriteRaw(escCr, 2)) return false;
    Wait(timing_.refusalWaitMs);
    Drain();
    if (!WriteRaw(command_.data(), command_.size())) return false;
  }
}

// Reads byte by byte, so nothing behind the separator is taken; block data may follow directly.
// The separator is consumed but not stored, an empty item is valid, and the time-out applies to
// each byte anew.
bool SerialLink::ReadItem(std::string* out, size_t max, uint32_t timeoutMs) {
  if (!out) return false;
  out->clear();
  for (;;) {
    uint8_t c;
    if (Read(&c, 1, timeoutMs) != 1) return false;
    if (c == kCr || c == ',') return true;
    // max characters are allowed if a separator comes next; one more character fails the read.
    if (out->size() >= max) return false;
    out->push_back(static_cast<char>(c));
  }
}

// Keeps the low 32 bits of the parsed value.
bool SerialLink::ReadNumber(int32_t* value) {
  int64_t v;
  if (!ReadNumber64(&v)) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

// Text without digits is read as 0 and not as a failure; false means that no complete item came.
bool SerialLink::ReadNumber64(int64_t* value) {
  std::string s;
  if (!value || !ReadItem(&s, kMaxReplyText, timing_.replyMs)) return false;
  *value = ParseDecimal(s);
  return true;
}

bool SerialLink::ReadAck(uint32_t timeoutMs) {
  uint8_t r[2];
  return Is(r, Read(r, 2, timeoutMs), "0\r");
}

// "1\r" gives 1; a time-out, a single byte or any other pair gives -1, which SendBlock does not
// treat as a request to repeat.
int SerialLink::ReadAckDigit(uint32_t timeoutMs) {
  uint8_t r[2];
  if (Read(r, 2, timeoutMs) != 2) return -1;
  if (r[1] == kCr && r[0] >= '0' && r[0] <= '9') return r[0] - '0';
  return -1;
}

// ---------------------------------------------------------------------------
ResultCode SerialLink::Identify(std::string* text) {
  // A reply of more than kMaxIdentText characters fails; it is not cut to fit.
  if (!text) return ZLV_COMMUNICATION_ERROR;
  if (!SendCommand("ID")) return Failed(ZLV_INSTRUMENT_IN_GPS_MODE);
  if (!ReadItem(text, kMaxIdentText, timing_.replyMs)) return Failed(ZLV_INSTRUMENT_IN_GPS_MODE);
  return ZLV_NO_ERROR;
}

ResultCode SerialLink::CheckIdentity(std::string* text) {
  if (!SendCommand("ID")) return Failed(ZLV_INSTRUMENT_IN_GPS_MODE);
  std::string reply;
  if (!ReadItem(&reply, kMaxReplyText, timing_.replyMs)) return Failed(ZLV_INSTRUMENT_IN_GPS_MODE);
  // Wanted are the eight prefix characters and then a digit from 3 to 8, hence at least nine
  // characters. What follows is not judged.
  if (reply.size() < 9 || reply.compare(0, 8, "ZELVO RV") != 0 || reply[8] < '3' || reply[8] > '8')
    return ZLV_INCOMPATIBLE_INSTRUMENT;
  if (text) *text = reply;
  return ZLV_NO_ERROR;
}

// A failed exchange also reads as off, so false alone does not prove that the device answered.
bool SerialLink::IsOn() {
  int32_t v = 0;
  return SendCommand("IS") && ReadNumber(&v) && v != 0 && (static_cast<uint32_t>(v) & kStatusDeviceOn);
}

ResultCode SerialLink::HoldCheck() {
  int32_t v = 0;
  if (!SendCommand("IS") || !ReadNumber(&v)) return Failed(ZLV_COMMUNICATION_ERROR);
  // The hold bit must be set; a clear bit is a regular answer and returns its own code instead of
  // a communication error.
  return (static_cast<uint32_t>(v) & kStatusHold) ? ZLV_NO_ERROR : ZLV_INSTRUMENT_NOT_IN_HOLD;
}

ResultCode SerialLink::DataRevision(uint32_t* rev) {
  int32_t v = 0;
  if (!rev || !SendCommand("QR") || !ReadNumber(&v)) return Failed(ZLV_COMMUNICATION_ERROR);
  *rev = static_cast<uint32_t>(v);
  return ZLV_NO_ERROR;
}

ResultCode SerialLink::CheckDataRevision() {
  uint32_t rev;
  ResultCode rc = DataRevision(&rev);
  if (rc != ZLV_NO_ERROR) return rc;
  // Stored even when the revision turns out unknown. Preamble and ReadStoreListEntry read it from
  // here, so this call must precede them.
  revision_ = rev;
  return IsKnownDataRevision(rev) ? ZLV_NO_ERROR : ZLV_INCOMPATIBLE_DLL_FORMAT;
}

ResultCode SerialLink::SetInstrumentRate(uint32_t rate) {
  // The acknowledgement is read at the present line rate, so SetRate must come after this call and
  // not before.
  return SendCommand("PC " + std::to_string(rate)) ? ZLV_NO_ERROR : Failed(ZLV_INSTRUMENT_IN_GPS_MODE);
}

ResultCode SerialLink::QueryMode(uint32_t* code) {
  std::string name;
  if (!code || !SendCommand("IM") || !ReadItem(&name, kMaxReplyText, timing_.replyMs))
    return Failed(ZLV_COMMUNICATION_ERROR);
  *code = InstrumentModeCode(name);
  return ZLV_NO_ERROR;
}

ResultCode SerialLink::SetMode(uint32_t code) {
  return SendCommand("IM " + std::to_string(code)) ? ZLV_NO_ERROR : Failed(ZLV_COMMUNICATION_ERROR);
}
ResultCode SerialLink::Key(uint32_t key) {
  return SendCommand("KY " + std::to_string(key)) ? ZLV_NO_ERROR : Failed(ZLV_COMMUNICATION_ERROR);
}
ResultCode SerialLink::Lock(bool on) {
  // The unlock after work that the instrument left unanswered: its
  // acknowledgement is never looked at, and on a silent line waiting for it
  // (and resending) only holds the failure back from the user. It goes out
  // once; the next command's write drains a late answer.
  if (!on && unanswered_) {
    const std::string unlock = "LL 0\r";
    return Write(unlock.data(), unlock.size()) ? ZLV_NO_ERROR : Failed(ZLV_COMMUNICATION_ERROR);
  }
  return SendCommand(on ? "LL 1" : "LL 0") ? ZLV_NO_ERROR : Failed(ZLV_COMMUNICATION_ERROR);
}
ResultCode SerialLink::Hold() { return SendCommand("HO") ? ZLV_NO_ERROR : Failed(ZLV_COMMUNICATION_ERROR); }

// Brings the instrument into a state where data can be asked for. Mode 0 needs nothing; another
// mode must be in hold before it is switched to kModeLogger, so a running measurement is reported
// and not interrupted. Task transfers need the revision even when the caller did not ask for the
// check.
ResultCode SerialLink::Preamble(bool checkRevision, bool tasks) {
  uint32_t mode = 0;
  ResultCode rc = QueryMode(&mode);
  if (rc != ZLV_NO_ERROR) return rc;
  if (mode != 0) {
    rc = HoldCheck();
    if (rc != ZLV_NO_ERROR) return rc;
    rc = SetMode(kModeLogger);
    if (rc != ZLV_NO_ERROR) return rc;
  }
  if (checkRevision || tasks) {
    rc = CheckDataRevision();
    if (rc != ZLV_NO_ERROR) return rc;
    // Of the revisions that passed the check, these four are refused for task transfers.
    if (tasks && (revision_ == 1 || revision_ == 2 || revision_ == 11 || revision_ == 12)) return ZLV_NOT_SUPPORTED;
  }
  return ZLV_NO_ERROR;
}

// ---------------------------------------------------------------------------
SerialLink::BlockResult SerialLink::ReceiveBlock(size_t* n, bool* last) {
  *n = 0;
  *last = false;
  // Separates an ended link from a damaged block: Lost stops the transfer, while Bad lets
  // ReceiveBlocks ask for the block again.
  auto bad = [&] { return (lineLost_ || Aborted()) ? BlockResult::Lost : BlockResult::Bad; };
  uint8_t prefix[4];
  // The acknowledgement of the last message and the start of the block are read as one four-byte
  // prefix, outside the checksum.
  if (!ReadRaw(prefix, 4, timing_.replyMs) || std::memcmp(prefix, "0\r#0", 4) != 0) return bad();
  if (!ReadRaw(rx_.data(), kBlockHeaderSize, timing_.replyMs)) return bad();
  // High byte first: 0x04 0x00 means 1024 data bytes.
  size_t len = (static_cast<size_t>(rx_[1]) << 8) | rx_[2];
  if (len > kMaxBlockData) return bad();  // cannot fit the receive buffer
  if (!ReadRaw(rx_.data() + kBlockHeaderSize, len, timing_.blockDataMs)) return bad();
  uint8_t tail[3];
  if (!ReadRaw(tail, 2, timing_.replyMs) || !ReadRaw(tail + 2, 1, timing_.replyMs)) return bad();
  // The checksum covers the header and the data, is sent high byte first and is followed by a
  // carriage return.
  uint16_t crc = static_cast<uint16_t>((tail[0] << 8) | tail[1]);
  if (crc != Crc16(rx_.data(), kBlockHeaderSize + len) || tail[2] != kCr) return bad();
  *n = len;
  *last = (rx_[0] & 1) != 0;
  return BlockResult::Good;
}

// Acknowledges block after block until one is marked last. The data goes to file as it comes, so
// after a failure the file holds a part, and the caller has to discard it. With a null file the
// blocks are received and counted but not kept.
bool SerialLink::ReceiveBlocks(std::FILE* file, bool sendFirstAck) {
  if (sendFirstAck && !WriteRaw("0\r", 2)) return false;
  uint32_t failures = 0;
  for (;;) {
    if (Aborted()) return false;
    size_t n;
    bool last;
    BlockResult r = ReceiveBlock(&n, &last);
    if (r == BlockResult::Lost || Aborted()) return false;
    if (r == BlockResult::Good) {
      // Only failures in a row count towards kMaxBlockFailures; a good block starts the count
      // again.
      failures = 0;
      if (file && n && std::fwrite(rx_.data() + kBlockHeaderSize, 1, n, file) != n) {
        // "2\r" tells the instrument to give up, since repeating the block would not help a local
        // write failure.
        WriteRaw("2\r", 2);
        return false;
      }
      // received_ starts anew with each query, while lineBytes_ is left alone by ResetProgress and
      // keeps growing.
      received_.fetch_add(static_cast<uint32_t>(n), std::memory_order_relaxed);
      lineBytes_.fetch_add(static_cast<uint32_t>(n), std::memory_order_relaxed);
      if (!WriteRaw("0\r", 2)) return false;
      if (last) return true;
    } else {
      if (++failures >= kMaxBlockFailures) {
        WriteRaw("2\r", 2);
        return false;
      }
      Wait(timing_.badBlockPauseMs);
      Drain();  // the rest of a broken block must not pass for the next one
      // "1\r" asks for the same block again.
      if (Aborted() || !WriteRaw("1\r", 2)) return false;
    }
    Wait(timing_.betweenBlocksMs);
  }
}

bool SerialLink::SendBlock(const uint8_t* data, size_t length, bool last) {
  // The length field has 16 bits, so a longer block cannot be expressed.
  if (length > 0xFFFF || (!data && length)) return false;
  std::vector<uint8_t> frame;
  // Eight bytes surround the data: two start characters, a flag, two for the length, two for the
  // checksum and a carriage return.
  frame.reserve(length + 8);
  frame.push_back('#');
  frame.push_back('0');
  // The low bit marks the last block, the same bit that ReceiveBlock tests.
  frame.push_back(last ? 0x81 : 0x80);
  frame.push_back(static_cast<uint8_t>(length >> 8));
  frame.push_back(static_cast<uint8_t>(length));
  if (length) frame.insert(frame.end(), data, data + length);
  // Starts behind the two start characters and covers the flag, the length and the data: 3 +
  // length bytes.
  uint16_t crc = Crc16(frame.data() + 2, 3 + length);
  frame.push_back(static_cast<uint8_t>(crc >> 8));
  frame.push_back(static_cast<uint8_t>(crc));
  frame.push_back(kCr);
  for (uint32_t resends = 0;; ++resends) {
    if (!WriteRaw(frame.data(), frame.size())) return false;
    int d = ReadAckDigit(timing_.sendAckMs);
    if (d == 0) return true;
    // Only the answer 1 leads to a resend, at most kMaxSendResends times; silence and other digits
    // end the upload.
    if (d != 1 || resends >= kMaxSendResends || Aborted()) return false;
  }
}

// Sends from the stream's present position, so TaskRestore can read the header first and upload
// only what follows it.
bool SerialLink::SendFile(std::FILE* file) {
  if (!file) return false;
  uint8_t cur[kUploadChunk], next[kUploadChunk];
  size_t ncur = std::fread(cur, 1, kUploadChunk, file);
  for (;;) {
    if (std::ferror(file)) {
      WriteRaw("2\r", 2);
      return false;
    }
    // Read ahead, so the final chunk is always marked last, also when the
    // payload is a multiple of the chunk size (or empty).
    size_t nnext = ncur == kUploadChunk ? std::fread(next, 1, kUploadChunk, file) : 0;
    bool last = nnext == 0;
    if (!SendBlock(cur, ncur, last)) {
      WriteRaw("2\r", 2);
      return false;
    }
    if (last) return true;
    // The chunk read ahead becomes the current one; its length decides whether another read is
    // tried.
    std::memcpy(cur, next, nnext);
    ncur = nnext;
  }
}

// ---------------------------------------------------------------------------
bool SerialLink::ReadWord(std::string* words, int64_t* value) {
  std::string s;
  if (!ReadItem(&s, kMaxReplyText, timing_.replyMs)) return false;
  *value = ParseDecimal(s);
  // The comma keeps the joined words distinct: "1" and "23" would otherwise look like "12" and
  // "3".
  words->append(s).push_back(',');
  return true;
}

// Reads one entry in the exact order it is sent; leaving out a field would shift all that follow.
// Along with the decoded entry it gathers the raw text in words.
ResultCode SerialLink::ReadStoreListEntry(uint32_t storeType, ListedStore* store) {
  StoreListEntry* e = &store->entry;
  std::string& words = store->words;
  words.clear();
  uint32_t rev = revision_;
  int64_t v;
  if (rev >= 11) {
    if (!ReadWord(&words, &v)) return ZLV_COMMUNICATION_ERROR;
    // From revision 11 on, an entry opens with its own revision, which then replaces the
    // instrument's for the rest of this entry.
    rev = static_cast<uint32_t>(v);
  }
  int32_t id;
  if (!ReadNumber(&id) || id < 0 || id > 0xFFFF) return ZLV_COMMUNICATION_ERROR;
  e->storeId = static_cast<uint16_t>(id);
  // Fifteen bytes are taken, but SetDate uses the first 14; the last is kept in words only.
  uint8_t date[15];
  if (!ReadRaw(date, 15, timing_.replyMs)) return ZLV_COMMUNICATION_ERROR;
  SetDate(e, date);
  words.append(reinterpret_cast<const char*>(date), 15);
  std::string name;
  if (!ReadItem(&name, kStoreNameSize, timing_.replyMs)) return ZLV_COMMUNICATION_ERROR;
  std::memset(e->description, 0, kStoreNameSize);
  // ReadItem has limited the name to kStoreNameSize, so it fits; a name of full length leaves no
  // terminating zero.
  std::memcpy(e->description, name.data(), name.size());
  if (storeType == 3) {
    // What tells a store that has grown from the one listed before: its
    // numbers, the date that replaces the first, its text and its sizes.
    for (int i = 0; i < 4; ++i)
      if (!ReadWord(&words, &v)) return ZLV_COMMUNICATION_ERROR;
    if (!ReadRaw(date, 14, timing_.replyMs)) return ZLV_COMMUNICATION_ERROR;
    // Overwrites the date set above, so an entry of type 3 carries the second one.
    SetDate(e, date);
    words.append(reinterpret_cast<const char*>(date), 14);
    std::string text;
    if (!ReadItem(&text, kMaxReplyText, timing_.replyMs)) return ZLV_COMMUNICATION_ERROR;
    words.append(text).push_back(',');
    // The store's size, and from revision 11 on the time it last changed.
    const int trailing = rev <= 10 ? 1 : 2;
    for (int i = 0; i < trailing; ++i) {
      if (!ReadWord(&words, &v)) return ZLV_COMMUNICATION_ERROR;
      // Only the first trailing number is the size; a negative one counts as 0.
      if (i == 0) store->bytes = v > 0 ? static_cast<uint64_t>(v) : 0;
    }
  }
  return ZLV_NO_ERROR;
}

// Asks for the store list and writes it to out as a section. All entries are read from the line
// before the first is written, because the output runs in reverse order of arrival.
ResultCode SerialLink::StoreList(std::FILE* out, uint32_t storeType, uint32_t first, uint32_t count, uint32_t* found) {
  if (!out || !found) return ZLV_COMMUNICATION_ERROR;
  // Emptied at the start and filled only at the very end, so a failed query does not leave an
  // older or partial list behind.
  listed_.clear();
  ResultCode rc = Preamble(true, false);
  if (rc != ZLV_NO_ERROR) return rc;
  *found = 0;
  // With first and count both 0 the range is left out of the command.
  std::string cmd =
      (first || count) ? "GS " + std::to_string(storeType) + ", " + std::to_string(first) + ", " + std::to_string(count)
                       : "GS " + std::to_string(storeType);
  if (!SendCommand(cmd)) return Failed(ZLV_COMMUNICATION_ERROR);
  int32_t unused, n;
  // The reply opens with two numbers; the second is the entry count, the first is read only to get
  // past it.
  if (!ReadNumber(&unused) || !ReadNumber(&n)) return Failed(ZLV_COMMUNICATION_ERROR);
  // Checked before the count is used for the loop and stored in 16 bits.
  if (n < 0 || static_cast<uint32_t>(n) > kMaxStoreListEntries) return ZLV_COMMUNICATION_ERROR;
  *found = static_cast<uint32_t>(n);
  SectionWriter section(out);
  uint16_t n16 = static_cast<uint16_t>(n);
  if (!section.WriteUncounted(&n16, 2)) return ZLV_FILE_ACCESS_ERROR;
  std::vector<ListedStore> entries;
  for (int32_t i = 0; i < n; ++i) {
    if (Aborted()) return ZLV_COMPORT_NOT_OPEN;
    ListedStore e;
    rc = ReadStoreListEntry(storeType, &e);
    if (rc != ZLV_NO_ERROR) return Failed(rc);
    entries.push_back(std::move(e));
  }
  FixedRecordBuffer<kStoreListEntrySize> buf;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {  // the last to come is listed first
    if (Aborted()) return ZLV_COMPORT_NOT_OPEN;
    uint32_t items = 0;
    if (!WriteStoreListEntry(&buf, it->entry, &items)) return ZLV_COMMUNICATION_ERROR;
    if (!section.Flush(buf, items)) return ZLV_FILE_ACCESS_ERROR;
  }
  FixedRecordBuffer<kFinalBlockSize> end;
  if (!section.Finish(end)) return ZLV_FILE_ACCESS_ERROR;
  listed_ = std::move(entries);
  return ZLV_NO_ERROR;
}

bool SerialLink::IsSafeFileName(const std::string& name) {
  // A plain name of one path component is wanted, so the result stays inside the local folder. The
  // limit leaves five characters, the length of the ".part" that FetchFile appends.
  if (name.empty() || name == "." || name == ".." || name.size() > kMaxInstrumentPath - 5) return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
  return true;
}

// Asks for a path and stores the files that come back, one after the other, until the item "DONE".
// Each is received under a ".part" name and renamed when complete, so the final name does not show
// a half-written file.
ResultCode SerialLink::FetchFile(const std::string& remotePrefix, const std::string& name,
                                 const std::string& localFolder) {
  if (localFolder.empty()) return ZLV_COMMUNICATION_ERROR;
  struct stat st;
  // Creates the last folder level only. An existing path is accepted here and then checked to be a
  // folder.
  if (::mkdir(localFolder.c_str(), 0700) != 0 && errno != EEXIST) return ZLV_NO_WRITE_ACCESS;
  if (::stat(localFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ZLV_NO_WRITE_ACCESS;
  std::string path = remotePrefix + name;
  if (path.empty() || path.size() > kMaxInstrumentPath) return ZLV_COMMUNICATION_ERROR;
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7F) return ZLV_COMMUNICATION_ERROR;  // would break the command line
  ResultCode rc = Preamble(false, false);
  if (rc != ZLV_NO_ERROR) return rc;
  ResetProgress();
  // Whatever is local already is fetched again: whether a local copy is
  // still the instrument's file is for the mirror to know, not the line.
  if (!SendCommand("QQ 0," + path)) return Failed(ZLV_COMMUNICATION_ERROR);
  std::string item;
  if (!ReadItem(&item, kMaxInstrumentPath, timing_.replyMs)) return Failed(ZLV_COMMUNICATION_ERROR);
  // The files this fetch has written: a fetch that fails leaves none of them.
  std::vector<std::string> written;
  // Removes the files already renamed into place and passes the code on; the current ".part" file
  // is removed by the branch that fails.
  const auto fail = [&](ResultCode code) {
    for (const std::string& w : written) ::unlink(w.c_str());
    return code;
  };
  for (;;) {
    if (item == "DONE") return ZLV_NO_ERROR;
    // An item is the file asked for (its name after the last '/'), or a file
    // directly in the folder asked for; a file under any other name would
    // pass for the one asked for.
    std::string base;
    // Ending the folder in a slash keeps "/A/B" from matching "/A/BC/X".
    const std::string inside = path.back() == '/' ? path : path + "/";
    const size_t slash = item.find_last_of('/');
    if (SameInstrumentPath(item.substr(slash == std::string::npos ? 0 : slash + 1), name)) {
      // The caller's spelling is used, so the local file has the expected name even if the
      // instrument answers in other letter case.
      base = name;
    } else if (item.size() > inside.size() && SameInstrumentPath(item.substr(0, inside.size()), inside) &&
               item.find('/', inside.size()) == std::string::npos) {
      base = item.substr(inside.size());
    }
    // base is still empty when neither rule matched, and an empty name is refused here, so one
    // test covers both cases.
    if (!IsSafeFileName(base)) {
      WriteRaw("2\r", 2);
      return fail(ZLV_COMMUNICATION_ERROR);
    }
    std::string target = localFolder + "/" + base;
    std::string part = target + ".part";
    ::unlink(part.c_str());  // a leftover of an earlier failure (a link is removed, never followed)
    int h = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // On success the stream owns the descriptor and fclose closes it; only when fdopen fails must
    // h be closed by hand.
    std::FILE* f = h >= 0 ? fdopen(h, "wb") : nullptr;
    if (!f) {
      if (h >= 0) ::close(h);
      ::unlink(part.c_str());
      WriteRaw("2\r", 2);
      return fail(ZLV_NO_WRITE_ACCESS);
    }
    bool ok = ReceiveBlocks(f, true);
    // The close writes out what is still buffered, so its failure means that the file is
    // incomplete even though the blocks were good.
    bool closed = std::fclose(f) == 0;
    if (!ok || !closed) {
      ::unlink(part.c_str());
      return fail(Failed(ok ? ZLV_FILE_ACCESS_ERROR : ZLV_COMMUNICATION_ERROR));
    }
    // Within one folder the rename replaces an existing target in one step.
    if (::rename(part.c_str(), target.c_str()) != 0) {
      ::unlink(part.c_str());
      return fail(ZLV_FILE_ACCESS_ERROR);
    }
    written.push_back(target);
    // The next item, a further file or "DONE", follows directly on the last acknowledged block.
    if (!ReadItem(&item, kMaxInstrumentPath, timing_.replyMs)) return fail(Failed(ZLV_COMMUNICATION_ERROR));
  }
}

// Receives the compressed screen into a nameless temporary file and lets screenDecoder_ turn it
// into out. Ids from 10000 on skip the mode and hold handling and only have the revision checked.
ResultCode SerialLink::Screen(std::FILE* out, uint32_t screenId) {
  if (!out) return ZLV_COMMUNICATION_ERROR;
  ResultCode rc = screenId < 10000 ? Preamble(true, false) : CheckDataRevision();
  if (rc != ZLV_NO_ERROR) return rc;
  ResetProgress();
  std::string name;
  int h = -1;
  if (TemporaryFileName(&name, "tempMeasScreen", &h) != ZLV_NO_ERROR) return ZLV_NO_WRITE_ACCESS;
  // The compressed screen lives only as long as the query: the name goes at
  // once, the open file keeps the data until it is closed (a killed process
  // leaves nothing behind either).
  if (::unlink(name.c_str()) != 0) {
    ::close(h);
    return ZLV_NO_WRITE_ACCESS;
  }
  // file_ may still hold the file of an earlier query, which would leak if it were overwritten.
  CloseFile();
  file_ = fdopen(h, "w+b");
  if (!file_) {
    ::close(h);
    return ZLV_NO_WRITE_ACCESS;
  }
  if (!SendCommandWithRefusal("QP " + std::to_string(screenId)) || !ReceiveBlocks(file_, true)) {
    CloseFile();
    return Failed(ZLV_COMMUNICATION_ERROR);
  }
  // The same stream was just written; going back to the start also makes the change from writing
  // to reading valid.
  std::rewind(file_);
  // Without a decoder the query ends in a communication error, even though the data arrived.
  bool ok = screenDecoder_ && screenDecoder_(file_, out);
  CloseFile();
  return ok ? ZLV_NO_ERROR : ZLV_COMMUNICATION_ERROR;
}

ResultCode SerialLink::TaskBackup(uint32_t storeType, uint32_t storeId, const char* path) {
  if (storeId > 0xFFFF) return ZLV_INVALID_ID;
  if (storeType != 2) return ZLV_NOT_SUPPORTED;
  if (!path || !*path) return ZLV_SD_CARD_ERROR;
  // O_EXCL refuses a path that already exists, so an earlier backup is not overwritten.
  int h = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  CloseFile();
  file_ = h >= 0 ? fdopen(h, "wb") : nullptr;
  if (!file_) {
    if (h >= 0) ::close(h);
    return ZLV_NOT_SUPPORTED;
  }
  ResultCode rc = Preamble(false, true);
  if (rc == ZLV_NO_ERROR) {
    ResetProgress();
    uint8_t header[kStoreBackupHeaderSize];
    uint16_t tag = TagWord(TAG_BIN_DATA);
    // Layout of the header: tag at 0, store type at 2 and store id at 6, in little-endian order.
    // TaskRestore reads the type back from offset 2.
    StoreLE(header, tag);
    StoreLE(header + 2, storeType);
    StoreLE(header + 6, storeId);
    // The reply carries one item ahead of the blocks; it has to be read off the line but is not
    // used.
    std::string item;
    if (std::fwrite(header, 1, sizeof header, file_) != sizeof header)
      rc = ZLV_FILE_ACCESS_ERROR;
    else if (!SendCommand("TR " + std::to_string(storeId)) || !ReadItem(&item, kMaxReplyText, timing_.replyMs) ||
             !ReceiveBlocks(file_, true))
      rc = Failed(ZLV_COMMUNICATION_ERROR);
  }
  // Closed here and not through CloseFile, because the result is needed: buffered data may fail to
  // be written only now.
  bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  // An earlier error is kept, as it tells more than the failed close.
  if (rc == ZLV_NO_ERROR && !closed) rc = ZLV_FILE_ACCESS_ERROR;
  return rc;
}

// Uploads a file made by TaskBackup. The instrument is prepared before the file is opened, and the
// header is used locally and not sent.
ResultCode SerialLink::TaskRestore(const char* path) {
  if (!path) return ZLV_COMMUNICATION_ERROR;
  ResultCode rc = Preamble(false, true);
  if (rc != ZLV_NO_ERROR) return rc;
  ResetProgress();
  CloseFile();
  int h = ::open(path, O_RDONLY | O_CLOEXEC);
  file_ = h >= 0 ? fdopen(h, "rb") : nullptr;
  if (!file_) {
    if (h >= 0) ::close(h);
    return ZLV_FILE_ACCESS_ERROR;
  }
  uint8_t header[kStoreBackupHeaderSize];
  uint32_t type = 0;
  if (std::fread(header, 1, sizeof header, file_) != sizeof header) {
    rc = ZLV_FILE_ACCESS_ERROR;
  } else {
    // Only the type is checked; the stream then stands right behind the header, where SendFile
    // starts.
    type = LoadLE<uint32_t>(header + 2);
    if (type != 2)
      rc = ZLV_NOT_SUPPORTED;
    else if (!SendCommand("TW") || !SendFile(file_))
      rc = Failed(ZLV_COMMUNICATION_ERROR);
  }
  CloseFile();
  return rc;
}

ResultCode SerialLink::Progress(uint32_t* received, uint32_t* toDo) {
  if (!received || !toDo) return ZLV_COMMUNICATION_ERROR;
  // Two separate relaxed loads, so the pair may mix moments of a running transfer; the difference
  // is held at 0 when more came than expected.
  uint32_t r = received_.load(std::memory_order_relaxed);
  uint32_t e = expected_.load(std::memory_order_relaxed);
  *received = r;
  *toDo = e > r ? e - r : 0;
  return ZLV_NO_ERROR;
}

void SerialLink::ResetProgress() {
  // Called at the start of a transfer, so Progress does not show the bytes of the one before.
  received_.store(0, std::memory_order_relaxed);
  expected_.store(0, std::memory_order_relaxed);
}

void SerialLink::CloseFile() {
  if (file_) {
    std::fclose(file_);
    // Clearing the pointer makes a repeated call harmless, which the destructor relies on after a
    // query has closed its file.
    file_ = nullptr;
  }
}

}  // namespace zelvo
