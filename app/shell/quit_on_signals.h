// An orderly end on SIGTERM, SIGINT and SIGHUP (log-out, shutdown, the display
// going away, Ctrl+C in a terminal): the signal handler only writes a byte to
// a pipe; on the GUI thread a socket notifier reads it and asks every event
// loop to end, so the program leaves through its normal close and every form's
// destructor runs (the colour forms store their values there). A second signal
// after the first (an end that is stuck, or Ctrl+C twice) ends the process at
// once.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace ks::shell {

// What a signal asks for by default: the main loop closes the windows, and
// every event loop ends, whatever box is up (the box closes), also before the
// main loop runs.
void EndEveryLoop();

// A signal asked the program to end (the installed QuitOnSignals saw one): a
// close that would ask the user something (unsaved changes) ends without the
// question, as nobody is there to answer before the session goes.
bool EndAskedForBySignal();

class QuitOnSignals : public QObject {
 public:
  // quit: what a signal asks for on the GUI thread (by default EndEveryLoop).
  explicit QuitOnSignals(std::function<void()> quit = {}, QObject* parent = nullptr);
  ~QuitOnSignals() override;
  QuitOnSignals(const QuitOnSignals&) = delete;
  QuitOnSignals& operator=(const QuitOnSignals&) = delete;

  // False when the pipe or the handlers could not be set up (the program then
  // ends on these signals as it would without us).
  bool installed() const { return installed_; }
  // A signal came: the event loop was asked to end. QCoreApplication::quit
  // does nothing before the loop runs, so a start that is asked during its
  // set-up does not enter the loop at all.
  bool requested() const { return requested_; }

 private:
  void OnSignal();

  std::function<void()> quit_;
  QSocketNotifier* notifier_ = nullptr;
  bool installed_ = false;
  bool requested_ = false;
};

}  // namespace ks::shell
