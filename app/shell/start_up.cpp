#include "app/shell/start_up.h"

#include <QFileInfo>
#include <cstdio>

#include "app/model/texts/translation.h"
#include "app/model/work_folder.h"
#include "app/shell/launch_feedback.h"
#include "app/shell/local_path.h"

namespace ks::shell {

namespace {

QtMessageHandler gPreviousHandler = nullptr;

// The offscreen platform notes each window whose size hints it cannot pass on.
void BatchMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message == QLatin1String("This plugin does not support propagateSizeHints()")) return;
  if (gPreviousHandler) {
    gPreviousHandler(type, context, message);
    return;
  }
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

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
  // Any file: one that is no measurement fails the run (a file without its
  // extension opens by its first bytes).
  return args.size() >= 3 && args.at(2) == QLatin1String("-batch") && !args.at(1).isEmpty() &&
         !args.at(1).startsWith('-');
}

void PrepareBatchStart() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Without a runtime folder (cron, ssh) Qt would make one in TMPDIR and say
  // so; the private folder serves instead, and goes at the end when empty.
  const std::string privateFolder = ks::PrivateTempFolder();
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && ks::EnsurePrivateFolder(privateFolder))
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(privateFolder));
  if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen"))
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
  // then end. It decides whether the file opens, as a first start does.
  const QString path =
      args.size() >= 2 && !args.at(1).isEmpty() && !args.at(1).startsWith('-') ? args.at(1) : QString();
  const QByteArray launch = LaunchId();
  if (instance->HandOver(path.isEmpty() ? QString() : AbsolutePath(path), handOverTimeoutMs, &claim.handOverTaken,
                         [&launch] { EndLaunchFeedback(launch); })) {
    claim.handedOver = true;
    return claim;
  }
  std::fprintf(stderr,
               "The instance of Kestrum that runs on this display does not answer (%s): this start runs on its "
               "own.\n",
               qPrintable(instance->socketName()));
  return claim;
}

}  // namespace ks::shell
