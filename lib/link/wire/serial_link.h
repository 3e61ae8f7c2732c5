// The serial link to the instrument: termios on a device path, opened
// exclusively, non-blocking, every wait a poll that a cancel wakes.
//
// ASCII commands are acknowledged with two bytes ("0\r"); replies are comma- or
// CR-terminated items; files move in CRC-checked binary blocks. On these the
// link builds the store list (GS), the fetch of store files (QQ), the screen
// download (QP) and the backup and restore of tasks (TR, TW).
//
// Threads: one thread runs the link's operations. Cancel() and Progress() may
// come from any other thread meanwhile; Cancel only raises the abort flag and
// wakes the waiting poll, and the running transfer closes its own files and
// ends with ZLV_COMPORT_NOT_OPEN. Close() belongs to the link's own thread.
#pragma once

#include <termios.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kestrum/result_code.h"
#include "lib/link/store/data_source.h"
#include "lib/link/store/store_blocks.h"

namespace zelvo {

// Rates in the order of the probe.
constexpr uint32_t kLinkRates[10] = {115200, 460800, 230400, 57600, 38400, 19200, 9600, 4800, 2400, 1200};
bool IsLinkRate(uint32_t rate);
constexpr uint32_t kMaxPortNumber = 99;

// Which device path a port number means (set by the program); unset ports
// have no device.
void SetPortDevice(uint32_t port, const char* path);
std::string PortDevicePath(uint32_t port);

// Instrument status bits answered to "IS".
constexpr uint32_t kStatusHold = 0x100;
constexpr uint32_t kStatusDeviceOn = 0x2000;

// Names the instrument answers to "IM"; the index is the mode code.
constexpr const char* kInstrumentModes[20] = {
    "NONE",        "MONITOR",        "UNKNOWN",    "VAH",      "DIPSSWELLS", "HARMONICS", "POWER_USAGE",    "FLICKER",
    "FLICKER_PF5", "UNBALANCE",      "TRANSIENTS", "INRUSH",   "UNKNOWN",    "CAL",       "MAINSSIGNALING", "LOGGER",
    "ENERGY_LOSS", "POWER INVERTER", "POWER WAVE", "SHIPBOARD"};
constexpr uint32_t kModeLogger = 15;
// The first equal name gives the code; no equal name gives 0.
uint32_t InstrumentModeCode(const std::string& name);

// Time-outs and pauses of the protocol, in milliseconds.
struct LinkTiming {
  uint32_t probeSettleMs = 500;  // before ESC, and before CR
  uint32_t probeReplyMs = 1000;
  uint32_t probeDrainWaitMs = 150;
  uint32_t probeAnswerSettleMs = 500;
  uint32_t replyMs = 10000;  // acknowledgements, reply bytes, block prefix, header, CRC, CR
  uint32_t blockDataMs = 5000;
  uint32_t resendWaitMs = 1500;   // SendCommand before its one resend
  uint32_t refusalWaitMs = 1000;  // SendCommandWithRefusal before each resend
  uint32_t badBlockPauseMs = 1000;
  uint32_t betweenBlocksMs = 1;
  uint32_t sendAckMs = 3000;
  uint32_t writeBaseMs = 3000;
  uint32_t writePerByteMs = 10;
  // Every value divided by `by` (at least 1 ms); for tests of the fault paths.
  LinkTiming Scaled(uint32_t by) const;
};

// Turns a downloaded compressed screen (rewound file) into a bitmap file.
using ScreenDecoderFn = std::function<bool(std::FILE* compressed, std::FILE* bitmap)>;

class SerialLink : public DataSource {
 public:
  static constexpr size_t kReceiveBufferSize = 31284;
  static constexpr size_t kBlockHeaderSize = 3;  // flags, big-endian length
  static constexpr size_t kMaxBlockData = kReceiveBufferSize - kBlockHeaderSize;
  static constexpr size_t kMaxReplyText = 14900;
  static constexpr size_t kMaxIdentText = 100;
  static constexpr size_t kMaxInstrumentPath = 255;
  static constexpr size_t kUploadChunk = 50;
  static constexpr uint32_t kMaxBlockFailures = 10;
  static constexpr uint32_t kMaxSendResends = 10;
  static constexpr uint32_t kMaxRefusalResends = 10;
  static constexpr size_t kMaxStoreListEntries = 65535;

  SerialLink();
  ~SerialLink() override;

  // Port and timing. The port's own settings are put back when it is closed
  // (or when its open fails after changing them).
  ResultCode Open(uint32_t port, uint32_t rate);
  ResultCode OpenDevice(const std::string& path, uint32_t rate);
  ResultCode Close();
  // What was wrong with the port the last open failed on (a PortFailureKind
  // and the system's error number, 0 without one); kPortFailureNone after
  // an open that succeeded.
  uint32_t OpenFailure() const { return openFailure_; }
  int32_t OpenFailureError() const { return openFailureError_; }
  void Cancel();
  bool IsOpen() const { return fd_ >= 0; }
  bool Aborted() const { return abort_.load(std::memory_order_acquire); }
  uint32_t Rate() const { return rate_; }
  uint32_t LineRate() const { return lineRate_; }
  bool SetRate(uint32_t rate);
  void SetTiming(const LinkTiming& t) { timing_ = t; }
  const LinkTiming& Timing() const { return timing_; }
  void SetScreenDecoder(ScreenDecoderFn fn) { screenDecoder_ = std::move(fn); }

  size_t Read(void* buffer, size_t n, uint32_t timeoutMs);
  bool Write(const void* bytes, size_t n);
  bool WriteRaw(const void* bytes, size_t n);
  void Drain();
  // Sleeps, woken early by a cancel.
  void Wait(uint32_t ms);

  ResultCode Probe(bool keepProbedRate);

  // Commands.
  bool SendCommand(const std::string& text);
  bool SendCommandWithRefusal(const std::string& text);
  // Reads one reply item of at most max characters, ended by CR or ','.
  bool ReadItem(std::string* out, size_t max, uint32_t timeoutMs);
  bool ReadNumber(int32_t* value);
  bool ReadNumber64(int64_t* value);
  bool ReadAck(uint32_t timeoutMs);
  int ReadAckDigit(uint32_t timeoutMs);

  ResultCode Identify(std::string* text);
  ResultCode CheckIdentity(std::string* text);
  bool IsOn();
  ResultCode HoldCheck();
  ResultCode DataRevision(uint32_t* rev);
  ResultCode CheckDataRevision();
  uint32_t Revision() const { return revision_; }
  ResultCode SetInstrumentRate(uint32_t rate);
  ResultCode QueryMode(uint32_t* code);
  ResultCode SetMode(uint32_t code);
  ResultCode Key(uint32_t key);
  ResultCode Lock(bool on);
  ResultCode Hold();

  // Blocks.
  enum class BlockResult { Good, Bad, Lost };
  // Receives one block into the receive buffer; *last and *n describe it.
  BlockResult ReceiveBlock(size_t* n, bool* last);
  bool ReceiveBlocks(std::FILE* file, bool sendFirstAck);
  bool SendBlock(const uint8_t* data, size_t length, bool last);
  bool SendFile(std::FILE* file);

  // Transfers.
  ResultCode StoreList(std::FILE* out, uint32_t storeType, uint32_t first, uint32_t count, uint32_t* found);
  // The stores of the last store list read, in the order they came.
  const std::vector<ListedStore>& ListedEntries() const { return listed_; }
  ResultCode FetchFile(const std::string& remotePrefix, const std::string& name, const std::string& localFolder);
  ResultCode Screen(std::FILE* out, uint32_t screenId) override;
  ResultCode TaskBackup(uint32_t storeType, uint32_t storeId, const char* path);
  ResultCode TaskRestore(const char* path);

  ResultCode Progress(uint32_t* received, uint32_t* toDo) override;
  void CloseFile() override;
  void ResetProgress();
  void SetExpected(uint32_t bytes) { expected_.store(bytes, std::memory_order_relaxed); }
  // Every block's data received since the link was made (never reset).
  uint32_t LineBytes() const { return lineBytes_.load(std::memory_order_relaxed); }

  // A file name the instrument sent, safe to use as a local file name.
  static bool IsSafeFileName(const std::string& name);

 private:
  ResultCode Preamble(bool checkRevision, bool tasks);
  bool JudgeAck(const uint8_t* r, size_t got, bool* acknowledged);
  ResultCode ReadStoreListEntry(uint32_t storeType, ListedStore* store);
  // One reply item read as a number; its text is added to *words.
  bool ReadWord(std::string* words, int64_t* value);
  bool ReadRaw(uint8_t* dst, size_t n, uint32_t timeoutMs);
  // The code a failed exchange ends with: a cancel wins.
  ResultCode Failed(ResultCode rc) const { return Aborted() ? ZLV_COMPORT_NOT_OPEN : rc; }
  // Notes why an open failed and gives its code; closes fd when it is open,
  // its settings put back first when the open had changed them.
  ResultCode OpenFailed(int fd, ResultCode rc, uint32_t kind, int error, const termios* settings = nullptr);
  size_t ReadOnce(uint8_t* dst, size_t n);
  bool WaitReadable(uint64_t deadlineMs);

  int fd_ = -1;
  termios portSettings_{};  // the port's own, put back at Close
  uint32_t openFailure_ = 0;
  int32_t openFailureError_ = 0;
  int wakeFd_ = -1;        // eventfd: a cancel wakes every poll
  uint32_t rate_ = 0;      // the rate given to Open
  uint32_t lineRate_ = 0;  // the rate the port runs at now
  std::atomic<bool> abort_{false};
  bool lineLost_ = false;  // the peer hung up or the device failed
  // The last wait for the instrument saw no byte at all (cleared by the next
  // byte that comes, and by an open).
  bool unanswered_ = false;
  LinkTiming timing_;
  uint32_t revision_ = 0;
  std::vector<uint8_t> rx_;  // the receive buffer
  std::string command_;      // the last command with its CR
  std::vector<ListedStore> listed_;
  ScreenDecoderFn screenDecoder_;
  std::atomic<uint32_t> received_{0};
  std::atomic<uint32_t> expected_{0};
  std::atomic<uint32_t> lineBytes_{0};
};

}  // namespace zelvo
