#include "app/shell/start_up.h"

#include <QFileInfo>

#include "app/model/work_folder.h"

namespace ks::shell {

InstanceClaim ClaimInstance(const QString& displayKey, const QStringList& args, const QString& runtimeFolder,
                            const QString& privateFolder) {
  InstanceClaim claim;
  // A start without a display (offscreen, CI) is one of its own, with a work
  // folder of its own.
  claim.workFolderScope = displayKey.isEmpty() ? ks::ProcessWorkFolderScope() : displayKey.toStdString();
  if (displayKey.isEmpty()) return claim;
  claim.instance = std::make_unique<SingleInstance>(
      "KESTRUM-" + displayKey, runtimeFolder.isEmpty() ? privateFolder : runtimeFolder, runtimeFolder);
  if (claim.instance->TryBecomePrimary()) return claim;
  // Another instance runs on this display: raise it and hand it an existing
  // file, then end.
  const QString path = args.size() >= 2 ? args.at(1) : QString();
  const bool send = SingleInstance::AcceptableHandOverPath(path);
  claim.instance->HandOver(send ? QFileInfo(path).absoluteFilePath() : QString());
  claim.instance.reset();
  claim.handedOver = true;
  return claim;
}

}  // namespace ks::shell
