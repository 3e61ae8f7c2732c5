// The serial link as the library's exports use it (LinkPort over SerialLink).
#pragma once

#include <memory>

#include "lib/link/wire/link_port.h"
#include "lib/link/wire/serial_link.h"

namespace zelvo {

// Owns its SerialLink by value, so the link lives exactly as long as this object. The short
// getters are forwarded here in the header.
class SerialLinkPort final : public LinkPort {
 public:
  SerialLinkPort();

  int32_t FetchFile(const std::string& remoteFolder, const std::string& name, const std::string& localFolder) override;
  int32_t Open(uint32_t port, const std::string& devicePath, uint32_t rate) override;
  uint32_t OpenFailure(int32_t* systemError) const override;
  int32_t Close() override;
  bool IsOpen() const override;
  void RequestAbort() override;
  int32_t Probe(bool keepProbedRate) override;
  int32_t Identify(char* text) override;
  int32_t CheckIdentity(char* text) override;
  bool IsOn() override;
  int32_t HoldCheck() override;
  int32_t DataRevision(uint32_t* rev) override;
  int32_t CheckDataRevision() override;
  int32_t QueryMode(int32_t* code) override;
  int32_t Key(uint32_t key) override;
  int32_t Lock(bool on) override;
  int32_t Hold() override;
  int32_t StoreList(std::FILE* out, uint32_t storeType, uint32_t first, uint32_t count, uint32_t* found) override;
  std::vector<ListedStore> ListedEntries() const override { return link_.ListedEntries(); }
  int32_t Screen(std::FILE* out, uint32_t screenId) override;
  int32_t TaskBackup(uint32_t storeType, uint32_t storeId, const std::string& path) override;
  int32_t TaskRestore(const std::string& path) override;
  uint32_t LineBytes() const override { return link_.LineBytes(); }
  void SetTempFolder(const std::string& folder) override;
  void CloseFile() override;

  // The reference is valid only while this object lives. An open made directly through it bypasses
  // Open, so noDevice_ keeps its earlier value and OpenFailure may answer from that.
  SerialLink& link() { return link_; }

 private:
  SerialLink link_;
  // Also set when the port number is above kMaxPortNumber. Only Open changes it; Close leaves it,
  // so OpenFailure can still be asked after a Close.
  bool noDevice_ = false;  // the last Open had no device path
};

}  // namespace zelvo
