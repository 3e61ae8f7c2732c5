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

struct InstanceClaim {
  // Another instance took this start's file (or only came to the front): the
  // start ends with 0.
  bool handedOver = false;
  // Set when this start is the instance of its display (it listens for the
  // hand-overs of later starts).
  std::unique_ptr<SingleInstance> instance;
  // The scope of this start's work folder (SetWorkFolderScope).
  std::string workFolderScope;
};

// displayKey: DisplayKey of this start (empty: no display). args: the command
// line. runtimeFolder: RuntimeFolder(), may be empty. privateFolder: the
// user's private folder.
InstanceClaim ClaimInstance(const QString& displayKey, const QStringList& args, const QString& runtimeFolder,
                            const QString& privateFolder);

}  // namespace ks::shell
