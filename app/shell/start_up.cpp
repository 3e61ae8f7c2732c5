#include "app/shell/start_up.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "app/file/read_failure_reason.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"
#include "app/model/work_folder.h"
#include "app/shell/command_line.h"
#include "app/shell/launch_feedback.h"
#include "app/shell/local_path.h"

namespace ks::shell {

namespace {

QtMessageHandler gPreviousHandler = nullptr;

// What a batch run does not say: the offscreen platform's note on each
// window whose size hints it cannot pass on, and the notes of a platform
// named that could not be reached, which offscreen stands in for.
bool UnsaidInABatchRun(const QMessageLogContext& context, const QString& message) {
  if (message == QLatin1String("This plugin does not support propagateSizeHints()")) return true;
  const QLatin1String category(context.category ? context.category : "");
  return category.startsWith(QLatin1String("qt.qpa.")) &&
         (message.startsWith(QLatin1String("could not connect to display")) ||
          message.startsWith(QLatin1String("Could not load the Qt platform plugin")) ||
          message.startsWith(QLatin1String("Failed to create wl_display")));
}

void BatchMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg && UnsaidInABatchRun(context, message)) return;
  if (gPreviousHandler) {
    gPreviousHandler(type, context, message);
    return;
  }
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// Whether the path names something of this process alone (its descriptors,
// its own folders in /proc), which another process would read as its own.
bool NamesThisProcess(const std::string& path) {
  const std::string own = "/proc/" + std::to_string(::getpid()) + "/";
  for (const std::string& head :
       {std::string("/dev/fd/"), std::string("/proc/self/"), std::string("/proc/thread-self/"), own})
    if (path.compare(0, head.size(), head) == 0) return true;
  return path == "/dev/stdin" || path == "/dev/stdout" || path == "/dev/stderr" || path == "/dev/fd" ||
         path == "/proc/self" || path == own.substr(0, own.size() - 1);
}

}  // namespace

OwnPath SettleOwnPath(const QString& path) {
  OwnPath settled;
  settled.path = path;
  const std::string bytes = LocalPathBytes(path);
  if (!NamesThisProcess(bytes)) return settled;
  struct stat named {};
  if (::stat(bytes.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) {
    // A pipe (a shell's <(...)), a device, a socket: no file to hand over
    // nor to open.
    settled.refusal = texts::Tx(texts::Label::CadenaCantReadFile) + " " + bytes + ": " + file::OpenFailureReason(bytes);
    return settled;
  }
  // The file it stands for, where that one has a name the running instance
  // reads as the same file.
  char resolved[PATH_MAX];
  struct stat there {};
  if (::realpath(bytes.c_str(), resolved) && !NamesThisProcess(resolved) && ::stat(resolved, &there) == 0 &&
      there.st_dev == named.st_dev && there.st_ino == named.st_ino) {
    settled.path = PathFromBytes(resolved);
    return settled;
  }
  settled.openHere = true;  // removed, or out of the instance's reach
  return settled;
}

std::string WorkFolderProblemText(const std::string& error) {
  std::string shown = error;
  const std::pair<const char*, std::string> refusals[] = {
      {"belongs to another user", texts::Translate("belongs to another user")},
      {"not a folder", texts::Translate("not a folder")},
  };
  for (const auto& [english, translated] : refusals) {
    const std::string tail = std::string(": ") + english;
    if (shown.size() >= tail.size() && shown.compare(shown.size() - tail.size(), tail.size(), tail) == 0) {
      shown.replace(shown.size() - tail.size() + 2, std::string::npos, translated);
      break;
    }
  }
  return texts::Translate("Can not create TEMP folder.") + "\n" + shown;
}

bool IsBatchStart(const QStringList& args) {
  // With any file or none: a batch run that has nothing to open says so and
  // fails, with or without a display.
  return ReadCommandLine(args).Unattended();
}

void PrepareBatchStart() {
  // The platform named comes first where it can be reached; offscreen serves
  // where it can not (an xcb without a display, a display that does not
  // answer), as Qt tries the platforms of the list in turn.
  const QString named = qEnvironmentVariable("QT_QPA_PLATFORM");
  if (named.isEmpty())
    qputenv("QT_QPA_PLATFORM", "offscreen");
  else if (!named.split(';').contains(QLatin1String("offscreen")))
    qputenv("QT_QPA_PLATFORM", (named + QLatin1String(";offscreen")).toLocal8Bit());
  // Without a runtime folder (cron, ssh) Qt would make one in TMPDIR and say
  // so; the private folder serves instead, and goes at the end when empty.
  const std::string privateFolder = ks::PrivateTempFolder();
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && ks::EnsurePrivateFolder(privateFolder))
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(privateFolder));
  gPreviousHandler = qInstallMessageHandler(BatchMessageHandler);
}

InstanceClaim ClaimInstance(const QString& displayKey, const QStringList& args, const QString& privateFolder,
                            int handOverTimeoutMs) {
  InstanceClaim claim;
  claim.workFolderScope = ks::ProcessWorkFolderScope();
  std::string refusal;
  claim.privateFolder = ks::EnsurePrivateFolder(privateFolder.toStdString(), &refusal);
  if (displayKey.isEmpty() || IsBatchStart(args)) return claim;
  if (!claim.privateFolder) {
    // Whoever made the folder could hear a hand-over there, or hold the lock.
    std::fprintf(stderr, "%s: this start neither locks nor listens there and hands nothing over: it runs on its own.\n",
                 refusal.c_str());
    return claim;
  }

  auto instance = std::make_unique<SingleInstance>("KESTRUM-" + displayKey, privateFolder);
  if (instance->TryBecomePrimary()) {
    claim.instance = std::move(instance);
    claim.workFolderScope = displayKey.toStdString();
    return claim;
  }
  // Another instance runs on this display: raise it and hand it the file,
  // then end. It decides whether the file opens, as a first start does, and
  // the start says why not on its own standard error; an argument that is no
  // option (said at the start) hands nothing over and ends the start with 1.
  const CommandLine command = ReadCommandLine(args);
  QString path = command.unknownOptions.isEmpty() ? command.file : QString();
  if (!path.isEmpty()) {
    // A path of this process's own (a descriptor the shell made for it) is
    // the file it stands for, or this start's to open or to refuse.
    const OwnPath own = SettleOwnPath(AbsolutePath(path));
    if (!own.refusal.empty()) {
      std::fprintf(stderr, "%s\n", own.refusal.c_str());
      claim.handedOver = true;
      return claim;
    }
    if (own.openHere) return claim;
    path = own.path;
  }
  const QByteArray launch = LaunchId();
  QString reason;
  if (instance->HandOver(
          path, handOverTimeoutMs, &claim.handOverTaken, [&launch] { EndLaunchFeedback(launch); }, &reason)) {
    claim.handedOver = true;
    if (!command.unknownOptions.isEmpty()) claim.handOverTaken = false;
    if (!claim.handOverTaken && !path.isEmpty()) {
      if (reason.isEmpty())
        reason =
            QString::fromStdString(texts::Translate("The running Kestrum did not open %1.")).arg(DisplayPath(path));
      std::fprintf(stderr, "%s\n", reason.toLocal8Bit().constData());
    }
    return claim;
  }
  std::fprintf(stderr,
               "The instance of Kestrum that runs on this display does not answer (%s): this start runs on its "
               "own.\n",
               qPrintable(instance->socketName()));
  return claim;
}

}  // namespace ks::shell
