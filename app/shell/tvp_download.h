// The main window's share of a download: the download dialog's jobs on the
// program's worker Thread, and the hand-over that makes the view window of a
// finished download, imports into it and shows it.
#pragma once

#include <QMdiArea>
#include <QPointer>

#include "app/download/download_chain.h"

namespace ks::shell {

// Each job on a Thread of its own; the completion on the GUI thread.
class ThreadJobRunner : public QObject, public download::JobRunner {
 public:
  explicit ThreadJobRunner(QObject* owner) : QObject(owner) {}
  void Start(download::DownloadJob job, std::function<int32_t()> body, std::function<void(int32_t)> done) override;
  bool Running() const override { return running_; }
  void Terminate() override;

 private:
  bool running_ = false;
  class Thread* current_ = nullptr;
};

// Views of downloads in the main window's MDI area.
class MdiDownloadHandOver : public QObject, public download::DownloadHandOver {
 public:
  MdiDownloadHandOver(QMdiArea* mdi, QObject* owner) : QObject(owner), mdi_(mdi) {}
  download::DownloadTarget* NewDownloadView() override;
  void ImportInto(download::DownloadTarget& view, download::DecoderContext& context) override;
  void CloseDownloadView(download::DownloadTarget& view) override;

 private:
  QPointer<QMdiArea> mdi_;
};

}  // namespace ks::shell
