// What the exports and the store reader need of the serial link. The serial
// protocol fulfils it; tests give fakes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lib/link/store/store_blocks.h"

namespace zelvo {

// Fetches one file of the instrument's store into a local folder.
class MirrorFetcher {
 public:
  virtual ~MirrorFetcher() = default;
  // remoteFolder: the instrument-side folder with '/' separators, ending in
  // '/' (e.g. "/ZELVO/DATA/DAT00001/"); localFolder: absolute, the file goes
  // to localFolder/name. 0, or a non-zero result code.
  virtual int32_t FetchFile(const std::string& remoteFolder, const std::string& name,
                            const std::string& localFolder) = 0;
  // A query is about to fetch localFolder/name, of about bytes (what the
  // store's index and setup say of it beforehand). Nothing by default.
  virtual void Plan(const std::string& localFolder, const std::string& name, uint64_t bytes) {
    (void)localFolder, (void)name, (void)bytes;
  }
  // Block data received over the line since the link was made (it only
  // grows, wrapping at 2^32); safe from any thread.
  virtual uint32_t LineBytes() const { return 0; }
};

// The serial link as the exports use it.
class LinkPort : public MirrorFetcher {
 public:
  // Opens devicePath (the device that the port number means) at rate:
  // 0, 20 rate not supported, 15 port not selectable, 16 already open or busy.
  virtual int32_t Open(uint32_t port, const std::string& devicePath, uint32_t rate) = 0;
  // What was wrong with the port the last Open failed on: a PortFailureKind,
  // and in *systemError the system's error number (0 without one);
  // kPortFailureNone after an Open that succeeded.
  virtual uint32_t OpenFailure(int32_t* systemError) const {
    *systemError = 0;
    return kPortFailureNone;
  }
  // 0, or 4 when not open.
  virtual int32_t Close() = 0;
  virtual bool IsOpen() const = 0;
  // Safe from another thread: the running transfer stops soon (its reads give
  // nothing, its writes fail); the port stays open for its owner to close.
  virtual void RequestAbort() = 0;

  // Finds the instrument's rate; unless keepProbedRate, moves it to the
  // requested one. 0, 18.
  virtual int32_t Probe(bool keepProbedRate) = 0;
  // "ID": at most 100 characters and a terminator into text. 0, 18.
  virtual int32_t Identify(char* text) = 0;
  // "ID" checked for the family's prefix; the reply into text (room for
  // 14900 characters and a terminator). 0, 18, 17.
  virtual int32_t CheckIdentity(char* text) = 0;
  virtual bool IsOn() = 0;                          // "IS", bit 0x2000
  virtual int32_t HoldCheck() = 0;                  // "IS", bit 0x100: 0, 5, 8
  virtual int32_t DataRevision(uint32_t* rev) = 0;  // "QR": 0, 8
  virtual int32_t CheckDataRevision() = 0;          // "QR": 0, 1, 8
  virtual int32_t QueryMode(int32_t* code) = 0;     // "IM": 0, 8
  virtual int32_t Key(uint32_t key) = 0;            // "KY": 0, 8
  virtual int32_t Lock(bool on) = 0;                // "LL 1" / "LL 0": 0, 8
  virtual int32_t Hold() = 0;                       // "HO": 0, 8

  virtual int32_t StoreList(std::FILE* out, uint32_t storeType, uint32_t first, uint32_t count, uint32_t* found) = 0;
  // The stores of the last store list that StoreList read, as the
  // instrument sent them; empty when it read none.
  virtual std::vector<ListedStore> ListedEntries() const { return {}; }
  virtual int32_t Screen(std::FILE* out, uint32_t screenId) = 0;
  virtual int32_t TaskBackup(uint32_t storeType, uint32_t storeId, const std::string& path) = 0;
  virtual int32_t TaskRestore(const std::string& path) = 0;

  // The folder for the link's temporary files ("" = none).
  virtual void SetTempFolder(const std::string& folder) = 0;
  // Closes the link's own open file (screen download, task file).
  virtual void CloseFile() = 0;
};

// Stands in while the library is built without a serial protocol: every
// port is "not selectable" and nothing is open.
class NoSerialLink final : public LinkPort {
 public:
  int32_t FetchFile(const std::string&, const std::string&, const std::string&) override { return 4; }
  int32_t Open(uint32_t, const std::string&, uint32_t) override { return 15; }
  int32_t Close() override { return 4; }
  bool IsOpen() const override { return false; }
  void RequestAbort() override {}
  int32_t Probe(bool) override { return 18; }
  int32_t Identify(char*) override { return 18; }
  int32_t CheckIdentity(char*) override { return 18; }
  bool IsOn() override { return false; }
  int32_t HoldCheck() override { return 8; }
  int32_t DataRevision(uint32_t*) override { return 8; }
  int32_t CheckDataRevision() override { return 8; }
  int32_t QueryMode(int32_t*) override { return 8; }
  int32_t Key(uint32_t) override { return 8; }
  int32_t Lock(bool) override { return 8; }
  int32_t Hold() override { return 8; }
  int32_t StoreList(std::FILE*, uint32_t, uint32_t, uint32_t, uint32_t*) override { return 4; }
  int32_t Screen(std::FILE*, uint32_t) override { return 4; }
  int32_t TaskBackup(uint32_t, uint32_t, const std::string&) override { return 4; }
  int32_t TaskRestore(const std::string&) override { return 4; }
  void SetTempFolder(const std::string&) override {}
  void CloseFile() override {}
};

}  // namespace zelvo
