#include "app/shell/quit_on_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace ks::shell {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_pending = 0;    // an orderly end was asked for
const QuitOnSignals* g_installed = nullptr;  // GUI thread only

// Async-signal-safe only: a flag, write(2), signal(2), raise(3).
extern "C" void OnQuitSignal(int sig) {
  if (g_pending) {
    // The orderly end was asked for already: end now.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    return;
  }
  g_pending = 1;
  const int saved = errno;
  const char byte = static_cast<char>(sig);
  if (::write(g_pipe[1], &byte, 1) < 0) {
    // The pipe is full or gone: nothing more can be done here.
  }
  errno = saved;
}

bool MakePipe() {
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) == 0) return true;
  std::fprintf(stderr, "signal pipe: %s\n", std::strerror(errno));
  g_pipe[0] = g_pipe[1] = -1;
  return false;
}

}  // namespace

bool EndAskedForBySignal() { return g_installed && g_installed->requested(); }

void EndEveryLoop() {
  // In the main loop: the windows close as at a close of the main window.
  QCoreApplication::quit();
  // Every local loop ends too, and the ones started from now on return at
  // once: a message box (also one that keeps its window when asked to close),
  // a dialog, a call's wait, and the loops of a start before its main loop.
  QCoreApplication::exit(0);
}

QuitOnSignals::QuitOnSignals(std::function<void()> quit, QObject* parent)
    : QObject(parent), quit_(quit ? std::move(quit) : EndEveryLoop) {
  if (g_pipe[0] >= 0 || !MakePipe()) return;  // one instance per process
  notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &QuitOnSignals::OnSignal);
  struct sigaction sa {};
  sa.sa_handler = OnQuitSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  installed_ = true;
  g_installed = this;
  for (int sig : kSignals) {
    if (::sigaction(sig, &sa, nullptr) != 0) {
      std::fprintf(stderr, "signal %d: %s\n", sig, std::strerror(errno));
      installed_ = false;
    }
  }
}

QuitOnSignals::~QuitOnSignals() {
  if (!notifier_) return;
  g_installed = nullptr;
  for (int sig : kSignals) std::signal(sig, SIG_DFL);
  delete notifier_;
  ::close(g_pipe[0]);
  ::close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
  g_pending = 0;
}

void QuitOnSignals::OnSignal() {
  char bytes[16];
  while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
  }
  requested_ = true;
  quit_();
}

}  // namespace ks::shell
