// The store reader as the event queries' access to a store: its current
// folder, its way of making a file available (local copy, WiFi download or
// serial fetch) and its progress counters.
#pragma once

#include <string>

#include "lib/link/store/event_files.h"
#include "lib/link/store/path_helper.h"
#include "lib/link/store/store_reader.h"

namespace zelvo {

class ReaderStoreAccess : public StoreFileAccess {
 public:
  explicit ReaderStoreAccess(StoreReader& reader) : reader_(reader) {}

  bool EnterRoot() override {
    std::string root = reader_.RootFolder();
    return !root.empty() && reader_.EnterFolder(root);
  }
  bool Enter(const std::string& name) override { return reader_.EnterFolder(name); }
  std::string Provide(const std::string& name) override {
    if (!reader_.StoreFileExists(name)) return {};
    std::string path = ResolveNoCase(reader_.currentFolder(), name);
    return IsRegularFileNoFollow(path) ? path : std::string();
  }
  ResultCode TransferFailure() const override { return static_cast<ResultCode>(reader_.lastTransferFailure()); }
  void ResetProgress() override { reader_.ResetProgress(); }
  void SetExpected(uint32_t bytes) override { reader_.SetExpected(bytes); }
  void AddReceived(uint32_t bytes) override { reader_.AddReceived(bytes); }
  void PlanFetch(const std::string& name, uint64_t bytes) override { reader_.PlanFetch(name, bytes); }

 private:
  StoreReader& reader_;
};

}  // namespace zelvo
