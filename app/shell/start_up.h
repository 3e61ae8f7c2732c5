// How a start of the program finds its place beside the others of the same
// user: whether it is the instance of its display, hands its file to the one
// that runs there, or runs on its own; and the scope of its work folder.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <string>

#include "app/shell/single_instance.h"

namespace ks::shell {

// A "-batch" run or an export run (ReadCommandLine): it opens its file, saves
// a copy or writes its export, and ends, on a display or not.
bool IsBatchStart(const QStringList& args);

// Before the application object exists: a batch run needs no display. It runs
// on the platform QT_QPA_PLATFORM names where that can be reached, offscreen
// otherwise; the offscreen platform's notes about window hints and those of a
// platform that could not be reached stay off standard error, and without
// XDG_RUNTIME_DIR its runtime folder is the private folder.
void PrepareBatchStart();

struct InstanceClaim {
  // Another instance answered this start: it came to the front and was
  // handed the start's file. The start ends, with 0 when that instance
  // opened the file (or was handed none) and 1 when it did not (it says why).
  bool handedOver = false;
  bool handOverTaken = false;
  // Set when this start is the instance of its display (it listens for the
  // hand-overs of later starts).
  std::unique_ptr<SingleInstance> instance;
  // The scope of this start's work folder (SetWorkFolderScope): the display
  // key for the display's instance, the process's own scope otherwise.
  std::string workFolderScope;
  // False when the private folder could not be had (EnsurePrivateFolder:
  // another user's folder, a link, not a folder): the start then never locks
  // or listens there and hands nothing over; it runs on its own.
  bool privateFolder = true;
};

// "Can not create TEMP folder." and why (EnsurePrivateFolder's "<folder>:
// <reason>"), in the program's language: the folder's own refusals translated,
// a reason of the system as the system gives it.
std::string WorkFolderProblemText(const std::string& error);

// A path that names something of this process alone (/dev/fd/N, /dev/stdin,
// /proc/self/...), which the running instance would read as its own: the
// file's own name where it has one that names the same file (path), else
// whether this start opens it itself (openHere) or why it cannot be opened at
// all (refusal: a pipe, a device). Any other path comes back as it is.
struct OwnPath {
  QString path;
  bool openHere = false;
  std::string refusal;
};
OwnPath SettleOwnPath(const QString& path);

// displayKey: DisplayKey of this start (empty: no display). args: the command
// line. privateFolder: the user's private folder, where the lock lives beside
// the work folders; it is made or checked first, and a start that cannot have
// it says why on standard error and runs on its own. A start without a display
// and a batch run are instances of their own. A start that finds the display's
// instance hands it its file, whatever the file (that instance opens it, or
// says why it cannot, by the rule of a first start), and ends the desktop's
// launch feedback once that instance has heard it. The start ends as soon as
// the file has been judged there; when it did not open, it says why on
// standard error. When that instance does not answer within
// handOverTimeoutMs (busy, stopped), the start says so on standard error and
// runs on its own (it opens its file itself), as it does for a path of its
// own descriptors (SettleOwnPath) that has no name the instance would read.
InstanceClaim ClaimInstance(const QString& displayKey, const QStringList& args, const QString& privateFolder,
                            int handOverTimeoutMs = 2000);

}  // namespace ks::shell
