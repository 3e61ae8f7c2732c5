/*
 * Starts xdg-open and has a detached thread wait for its end. OpenerVerdict turns the exit status
 * and running time into a reason or nothing, and a reason travels back to the GUI thread as a
 * queued call. A failed start is told by the return value instead, without calling notShown.
 */
#include "app/shell/document_opener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <cerrno>
#include <thread>

#include "app/shell/user_environment.h"

namespace ks::shell {

namespace {

int64_t MonotonicMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

std::optional<NotShown> OpenerVerdict(int waitStatus, int64_t ranForMs) {
  if (!WIFEXITED(waitStatus)) return std::nullopt;
  switch (WEXITSTATUS(waitStatus)) {
    case 0: return std::nullopt;
    case 3: return NotShown::NoViewer;
    case 4:
      // With the limit at 3000 ms, status 4 after 200 ms means ViewerFailed, while after 5000 ms
      // it counts as shown.
      if (ranForMs >= kViewerShownAfterMs) return std::nullopt;
      return NotShown::ViewerFailed;
    default: return NotShown::Failed;
  }
}

bool OpenDocumentWatched(const QString& path, std::function<void(NotShown)> notShown) {
  QByteArray file = QFile::encodeName(path);
  char opener[] = "xdg-open";
  char* argv[] = {opener, file.data(), nullptr};
  pid_t pid = 0;
  const int64_t started = MonotonicMs();
  // The viewer gets the user's environment, not the variables the program set
  // for itself (its catalogue's LANGUAGE).
  if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, UserEnvironment()) != 0) return false;
  std::thread([pid, started, notShown = std::move(notShown)] {
    int status = 0;
    pid_t r;
    // A signal can interrupt the wait before the child has ended, so EINTR means waiting again.
    do r = waitpid(pid, &status, 0);
    while (r < 0 && errno == EINTR);
    if (r != pid) return;
    const std::optional<NotShown> why = OpenerVerdict(status, MonotonicMs() - started);
    // qApp is null once the application object is gone; the result is then dropped.
    if (why && qApp)
      QMetaObject::invokeMethod(
          qApp, [notShown, why] { notShown(*why); }, Qt::QueuedConnection);
  }).detach();
  return true;
}

}  // namespace ks::shell
