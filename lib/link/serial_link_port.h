// The serial link behind the interface the exports use.
#pragma once

#include <cstring>

#include "lib/link/link_port.h"
#include "lib/link/serial_link.h"

namespace zelvo {

class SerialLinkPort final : public LinkPort {
 public:
  SerialLink& link() { return link_; }

  int32_t FetchFile(const std::string& remoteFolder, const std::string& name,
                    const std::string& localFolder) override {
    return link_.FetchFile(remoteFolder, name, localFolder);
  }
  int32_t Open(uint32_t port, const std::string& devicePath, uint32_t rate) override;
  int32_t Close() override { return link_.Close(); }
  bool IsOpen() const override { return link_.IsOpen(); }
  void RequestAbort() override { link_.Cancel(); }
  int32_t Probe(bool keepProbedRate) override { return link_.Probe(keepProbedRate); }
  int32_t Identify(char* text) override;
  int32_t CheckIdentity(char* text) override;
  bool IsOn() override { return link_.IsOn(); }
  int32_t HoldCheck() override { return link_.HoldCheck(); }
  int32_t DataRevision(uint32_t* rev) override { return link_.DataRevision(rev); }
  int32_t CheckDataRevision() override { return link_.CheckDataRevision(); }
  int32_t QueryMode(int32_t* code) override;
  int32_t Key(uint32_t key) override { return link_.Key(key); }
  int32_t Lock(bool on) override { return link_.Lock(on); }
  int32_t Hold() override { return link_.Hold(); }
  int32_t StoreList(std::FILE* out, uint32_t storeType, uint32_t first, uint32_t count,
                    uint32_t* found) override {
    return link_.StoreList(out, storeType, first, count, found);
  }
  int32_t Screen(std::FILE* out, uint32_t screenId) override { return link_.Screen(out, screenId); }
  int32_t TaskBackup(uint32_t storeType, uint32_t storeId, const std::string& path) override {
    return link_.TaskBackup(storeType, storeId, path.c_str());
  }
  int32_t TaskRestore(const std::string& path) override { return link_.TaskRestore(path.c_str()); }
  void SetTempFolder(const std::string&) override {}  // the link reads the library-wide folder
  void CloseFile() override { link_.CloseFile(); }

 private:
  SerialLink link_;
};

}  // namespace zelvo
