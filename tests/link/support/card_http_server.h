// A small HTTP server on 127.0.0.1 that serves a folder the way a WiFi SD
// card on a FAT file system does: names are matched without regard to case.
// Modes give the faults the store reader must survive.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zelvo::test {

class CardHttpServer {
 public:
  enum class Mode {
    Serve,     // files, and a small listing for folders
    Stall,     // headers and a few bytes, then nothing until stopped
    Redirect,  // 302 to another address
    Huge,      // announces and sends more bytes than asked for
  };

  explicit CardHttpServer(std::string root, Mode mode = Mode::Serve);
  ~CardHttpServer();
  CardHttpServer(const CardHttpServer&) = delete;
  CardHttpServer& operator=(const CardHttpServer&) = delete;

  int port() const { return port_; }
  std::string Url(const std::string& path) const;  // "http://127.0.0.1:<port>" + path
  std::vector<std::string> Requests();             // request targets as received
  void SetMode(Mode m) { mode_ = m; }
  void SetSendDates(bool on) { sendDates_ = on; }  // Last-Modified on files (default on)

 private:
  void Loop();
  void Handle(int fd);
  std::string Resolve(const std::string& target) const;

  std::string root_;
  std::atomic<Mode> mode_;
  std::atomic<bool> sendDates_{true};
  int listenFd_ = -1;
  int stopPipe_[2] = {-1, -1};
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::vector<std::string> requests_;
};

}  // namespace zelvo::test
