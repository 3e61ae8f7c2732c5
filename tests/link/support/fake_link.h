// A scriptable stand-in for the serial link: it records the commands it is
// asked for and answers what the test sets.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "lib/link/wire/link_port.h"

namespace zelvo::test {

// Answers link calls from preset public fields and callbacks instead of a device: a test sets
// them, passes the object as a LinkPort and then reads what was recorded. Calls such as Hold or
// Key append a text to log in call order, while the probe, identity and revision queries leave no
// entry. Open, Close and RequestAbort share the open and aborted flags, and Lock turns a pending
// abort into a failure.
class FakeLink : public LinkPort {
 public:
  // Answers.
  int32_t openResult = 0, probeResult = 0, identifyResult = 0, identityResult = 0;
  bool on = true;
  int32_t holdResult = 0, revisionCheck = 0, modeResult = 0, keyResult = 0;
  int32_t instrumentMode = 0;
  uint32_t revision = 16;
  std::string idReply = "ZELVO RV5;1.23 2016-01-01;X";
  std::function<int32_t(std::FILE*, uint32_t*)> storeList = [](std::FILE* f, uint32_t* found) {
    std::fputs("list", f);
    *found = 1;
    return 0;
  };
  std::function<int32_t(const std::string&, const std::string&, const std::string&)> fetch;

  // What happened.
  std::vector<std::string> log;
  std::string openedDevice;
  std::string tempFolder;
  // Atomic, so RequestAbort can set it from another thread while a call is running.
  std::atomic<bool> aborted{false};
  bool open = false;

  int32_t FetchFile(const std::string& remote, const std::string& name, const std::string& local) override {
    log.push_back("QQ " + remote + name);
    // With no fetch callback set, every request is logged and fails with 8.
    return fetch ? fetch(remote, name, local) : 8;
  }
  int32_t Open(uint32_t, const std::string& device, uint32_t) override {
    openedDevice = device;
    // Cleared even when openResult makes the open fail; a failed open also leaves the open flag as
    // it was.
    aborted = false;
    if (openResult == 0) open = true;
    log.push_back("open");
    return openResult;
  }
  int32_t Close() override {
    log.push_back("close");
    // Closing twice gives 0, then 4, with "close" logged both times.
    if (!open) return 4;
    open = false;
    aborted = true;
    return 0;
  }
  bool IsOpen() const override { return open; }
  void RequestAbort() override { aborted = true; }
  int32_t Probe(bool) override { return probeResult; }
  int32_t Identify(char* text) override {
    std::strncpy(text, idReply.c_str(), 100);
    // strncpy adds no terminator to a reply of 100 characters or more, so text needs room for 101
    // bytes.
    text[100] = 0;
    return identifyResult;
  }
  int32_t CheckIdentity(char* text) override {
    std::strcpy(text, idReply.c_str());
    return identityResult;
  }
  bool IsOn() override { return on; }
  int32_t HoldCheck() override {
    log.push_back("IS");
    return holdResult;
  }
  int32_t DataRevision(uint32_t* rev) override {
    *rev = revision;
    return 0;
  }
  int32_t CheckDataRevision() override { return revisionCheck; }
  int32_t QueryMode(int32_t* code) override {
    log.push_back("IM");
    *code = instrumentMode;
    return modeResult;
  }
  int32_t Key(uint32_t key) override {
    log.push_back("KY " + std::to_string(key));
    return keyResult;
  }
  int32_t Lock(bool on_) override {
    log.push_back(on_ ? "LL 1" : "LL 0");
    // Close also sets aborted, so a Lock after Close returns 8 until the next Open.
    return aborted ? 8 : 0;
  }
  int32_t Hold() override {
    log.push_back("HO");
    return 0;
  }
  int32_t StoreList(std::FILE* out, uint32_t type, uint32_t, uint32_t, uint32_t* found) override {
    log.push_back("GS " + std::to_string(type));
    // The callback does not receive type; a test finds it only in the log entry.
    return storeList(out, found);
  }
  int32_t Screen(std::FILE* out, uint32_t id) override {
    log.push_back("QP " + std::to_string(id));
    std::fputs("BM", out);
    return 0;
  }
  int32_t TaskBackup(uint32_t, uint32_t id, const std::string&) override {
    log.push_back("TR " + std::to_string(id));
    return 0;
  }
  int32_t TaskRestore(const std::string&) override {
    log.push_back("TW");
    return 0;
  }
  void SetTempFolder(const std::string& folder) override { tempFolder = folder; }
  void CloseFile() override {}

  bool Logged(const std::string& entry) const {
    // Compares whole entries: after Key(5), "KY 5" is found but "KY" is not.
    for (const auto& e : log)
      if (e == entry) return true;
    return false;
  }
};

}  // namespace zelvo::test
