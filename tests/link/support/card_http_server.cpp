/*
 * Answers HTTP requests out of a folder on a background thread, one connection at a time. The
 * constructor opens the listening socket and starts the thread; Loop then waits on that socket and
 * a stop pipe, and passes each accepted connection to Handle. Handle reads the request head,
 * records the target, and answers either with the fault the mode selects or with what Resolve
 * finds on disk. The request list is shared with the calling thread under a mutex, the mode and
 * date switch as atomics, so a test can change them while the server runs.
 */
#include "tests/link/support/card_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zelvo::test {
namespace {

namespace fs = std::filesystem;

void SendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a client
    // that has gone into an error return instead of a SIGPIPE that would end the test process.
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// The file's modification time as a Last-Modified header line (as a card
// serving a FAT file system sends it), empty when it cannot be read.
std::string LastModified(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  std::tm utc{};
  if (!::gmtime_r(&st.st_mtime, &utc)) return {};
  char text[64];
  if (std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc) == 0) return {};
  return std::string("Last-Modified: ") + text + "\r\n";
}

std::string Lower(std::string s) {
  // tolower is undefined for negative values, which a plain char holding a non-ASCII byte can
  // give, so the cast to unsigned char must stay.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string PercentDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Needs two characters after the percent sign: "a%20b" becomes "a b", while a cut-off "a%2" is
    // copied unchanged.
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

CardHttpServer::CardHttpServer(std::string root, Mode mode) : root_(std::move(root)), mode_(mode) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, so several servers can run at once; getsockname below
  // reads back the one chosen for Url.
  addr.sin_port = 0;
  ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(listenFd_, 16);
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  if (::pipe(stopPipe_) != 0) stopPipe_[0] = stopPipe_[1] = -1;
  // Started last, in the body, because Loop uses the socket and pipe at once, and mu_ and
  // requests_ are declared after thread_.
  thread_ = std::thread([this] { Loop(); });
}

CardHttpServer::~CardHttpServer() {
  char c = 'x';
  if (::write(stopPipe_[1], &c, 1) < 0) { /* the loop also ends when the socket closes */
  }
  // Join before closing, or the thread could still be polling descriptors that are already closed.
  thread_.join();
  ::close(listenFd_);
  ::close(stopPipe_[0]);
  ::close(stopPipe_[1]);
}

std::string CardHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> CardHttpServer::Requests() {
  std::lock_guard<std::mutex> lock(mu_);
  return requests_;
}

void CardHttpServer::Loop() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) return;
    // The stop byte is never read, so the pipe stays readable: it can end a stalled Handle first
    // and then this loop as well.
    if (fds[1].revents) return;
    if (fds[0].revents & POLLIN) {
      int fd = ::accept(listenFd_, nullptr, nullptr);
      if (fd < 0) continue;
      Handle(fd);
      ::close(fd);
    }
  }
}

// The path below root matching target, each part found without regard to
// case; empty when there is none.
std::string CardHttpServer::Resolve(const std::string& target) const {
  fs::path current = root_;
  // Decoding comes before the split, so an encoded slash separates parts too and an encoded ".."
  // is still refused below.
  std::stringstream parts(PercentDecode(target));
  std::string part;
  while (std::getline(parts, part, '/')) {
    if (part.empty()) continue;
    if (part == "..") return {};
    bool found = false;
    std::error_code ec;
    // With the error code, a folder that can't be listed, or a file in the middle of the path,
    // yields no entries and so ends as not found. A target of "/" has no parts and returns the
    // root itself.
    for (const auto& e : fs::directory_iterator(current, ec)) {
      if (Lower(e.path().filename().string()) == Lower(part)) {
        current = e.path();
        found = true;
        break;
      }
    }
    if (!found) return {};
  }
  return current.string();
}

void CardHttpServer::Handle(int fd) {
  std::string request;
  char buf[2048];
  while (request.find("\r\n\r\n") == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    // Each wait for more of the head lasts at most 2 seconds; a client that falls silent is
    // dropped without being recorded.
    if (::poll(&p, 1, 2000) <= 0) return;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    request.append(buf, static_cast<size_t>(n));
  }
  std::istringstream line(request.substr(0, request.find("\r\n")));
  std::string method, target;
  line >> method >> target;
  {
    // Recorded before the mode is looked at, so faulty and 404 answers are listed too, with the
    // target still percent-encoded.
    std::lock_guard<std::mutex> lock(mu_);
    requests_.push_back(target);
  }

  switch (mode_.load()) {
    case Mode::Stall: {
      // Promises 1000 bytes and sends 3, which leaves the client waiting for the other 997.
      SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\nabc");
      // Hold the connection until the client gives up or the server stops.
      for (;;) {
        pollfd p[2] = {{stopPipe_[0], POLLIN, 0}, {fd, POLLIN, 0}};
        if (::poll(p, 2, 60000) <= 0 || p[0].revents) return;
        // Bytes the client still sends are read and dropped; a result of 0 or less means it has
        // closed or failed.
        if (p[1].revents && ::recv(fd, buf, sizeof buf, 0) <= 0) return;
      }
    }
    case Mode::Redirect:
      SendAll(fd,
              "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/elsewhere\r\n"
              "Content-Length: 5\r\nConnection: close\r\n\r\nmoved");
      return;
    case Mode::Huge: {
      const size_t size = 64 * 1024;
      SendAll(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");  // no length announced
      SendAll(fd, std::string(size, 'z'));
      return;
    }
    case Mode::Serve: break;
  }

  std::string path = Resolve(target);
  std::error_code ec;
  if (path.empty()) {
    SendAll(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
    return;
  }
  std::string body, modified;
  if (fs::is_directory(path, ec)) {
    for (const auto& e : fs::directory_iterator(path, ec)) body += e.path().filename().string() + "\n";
    // An empty folder still gets a body, so a listing never has length zero.
    if (body.empty()) body = "(empty)\n";
  } else {
    std::ifstream in(path, std::ios::binary);
    body.assign(std::istreambuf_iterator<char>(in), {});
    if (sendDates_) modified = LastModified(path);
  }
  SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + modified +
                  "Connection: close\r\n\r\n" + body);
}

}  // namespace zelvo::test
