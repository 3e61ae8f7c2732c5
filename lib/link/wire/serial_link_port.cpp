/*
 * Adapts a SerialLink to the LinkPort interface: calls go to the one link_ member and result codes
 * come back as plain int32_t. Open makes its own checks before the link is touched and keeps the
 * outcome in noDevice_, which OpenFailure reads afterwards to choose between its own answer and
 * the link's. The two identity calls copy the reply into the caller's buffer, and empty path
 * strings become null pointers on the way down.
 */
#include "lib/link/wire/serial_link_port.h"

#include <cstring>

#include "lib/link/results/screen_image.h"

namespace zelvo {
namespace {
int32_t Code(ResultCode rc) { return static_cast<int32_t>(rc); }
}  // namespace

// The bitmap converter is installed at construction, so it is in place before Screen can be
// called.
SerialLinkPort::SerialLinkPort() { link_.SetScreenDecoder(ConvertScreenToBmp); }

int32_t SerialLinkPort::FetchFile(const std::string& remoteFolder, const std::string& name,
                                  const std::string& localFolder) {
  return Code(link_.FetchFile(remoteFolder, name, localFolder));
}

int32_t SerialLinkPort::Open(uint32_t port, const std::string& devicePath, uint32_t rate) {
  // Cleared before the rate check, so that after a refused rate OpenFailure does not still report
  // the missing device of an earlier Open.
  noDevice_ = false;
  if (!IsLinkRate(rate)) return Code(ZLV_NO_VALID_BAUDRATE);
  noDevice_ = port > kMaxPortNumber || devicePath.empty();
  if (noDevice_) return Code(ZLV_ILLEGAL_COMPORT);
  return Code(link_.OpenDevice(devicePath, rate));
}

// After Open has refused the port or the path, the answer is kPortNoDevice with system error 0,
// since that call did not reach link_. systemError is written without a null test, so the caller
// must pass a valid pointer.
uint32_t SerialLinkPort::OpenFailure(int32_t* systemError) const {
  *systemError = noDevice_ ? 0 : link_.OpenFailureError();
  return noDevice_ ? uint32_t{kPortNoDevice} : link_.OpenFailure();
}

int32_t SerialLinkPort::Close() { return Code(link_.Close()); }
bool SerialLinkPort::IsOpen() const { return link_.IsOpen(); }
void SerialLinkPort::RequestAbort() { link_.Cancel(); }
int32_t SerialLinkPort::Probe(bool keepProbedRate) { return Code(link_.Probe(keepProbedRate)); }

int32_t SerialLinkPort::Identify(char* text) {
  std::string reply;
  ResultCode rc = link_.Identify(&reply);
  if (text) {
    // At most kMaxIdentText characters are copied and a terminator follows, so the buffer needs
    // kMaxIdentText + 1 bytes. The copy does not depend on rc: with an empty reply the caller gets
    // "".
    size_t n = std::min(reply.size(), SerialLink::kMaxIdentText);
    std::memcpy(text, reply.data(), n);
    text[n] = '\0';
  }
  return Code(rc);
}

int32_t SerialLinkPort::CheckIdentity(char* text) {
  std::string reply;
  ResultCode rc = link_.CheckIdentity(&reply);
  if (text) {
    // Same copy as in Identify but with the limit kMaxReplyText, so this buffer needs
    // kMaxReplyText + 1 bytes.
    size_t n = std::min(reply.size(), SerialLink::kMaxReplyText);
    std::memcpy(text, reply.data(), n);
    text[n] = '\0';
  }
  return Code(rc);
}

bool SerialLinkPort::IsOn() { return link_.IsOn(); }
int32_t SerialLinkPort::HoldCheck() { return Code(link_.HoldCheck()); }
int32_t SerialLinkPort::DataRevision(uint32_t* rev) { return Code(link_.DataRevision(rev)); }
int32_t SerialLinkPort::CheckDataRevision() { return Code(link_.CheckDataRevision()); }

int32_t SerialLinkPort::QueryMode(int32_t* code) {
  uint32_t mode = 0;
  ResultCode rc = link_.QueryMode(&mode);
  // *code is written only on success, so a failed query leaves the caller's value alone. With a
  // null code the query still runs, but its result is replaced by ZLV_COMMUNICATION_ERROR.
  if (code && rc == ZLV_NO_ERROR) *code = static_cast<int32_t>(mode);
  return Code(code ? rc : ZLV_COMMUNICATION_ERROR);
}

int32_t SerialLinkPort::Key(uint32_t key) { return Code(link_.Key(key)); }
int32_t SerialLinkPort::Lock(bool on) { return Code(link_.Lock(on)); }
int32_t SerialLinkPort::Hold() { return Code(link_.Hold()); }

int32_t SerialLinkPort::StoreList(std::FILE* out, uint32_t storeType, uint32_t first, uint32_t count, uint32_t* found) {
  return Code(link_.StoreList(out, storeType, first, count, found));
}

int32_t SerialLinkPort::Screen(std::FILE* out, uint32_t screenId) { return Code(link_.Screen(out, screenId)); }

int32_t SerialLinkPort::TaskBackup(uint32_t storeType, uint32_t storeId, const std::string& path) {
  // An empty path is passed on as a null pointer, not as "".
  return Code(link_.TaskBackup(storeType, storeId, path.empty() ? nullptr : path.c_str()));
}

int32_t SerialLinkPort::TaskRestore(const std::string& path) {
  return Code(link_.TaskRestore(path.empty() ? nullptr : path.c_str()));
}

void SerialLinkPort::SetTempFolder(const std::string& folder) {
  // The folder goes to free functions and not to link_, so it is not a setting of this object.
  if (folder.empty())
    ClearTemporaryFolder();
  else
    SetTemporaryFolder(folder.c_str());
}

void SerialLinkPort::CloseFile() { link_.CloseFile(); }

}  // namespace zelvo
