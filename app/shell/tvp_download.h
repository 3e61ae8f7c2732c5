// The main window's share of a download: the download dialog's jobs on the
// program's worker Thread, and the hand-over that makes the view window of a
// finished download (TVP::OpenDownloadedData); the download dialog as the
// main window's commands see it.
#pragma once

#include <QMdiArea>
#include <QPointer>

#include "app/download/dialog/tdescargavessor.h"
#include "app/download/download_chain.h"
#include "app/shell/download_dialog_port.h"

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

// The download dialog as the main window's instrument and card commands
// reach it; a child of the dialog.
class VessorDialogPort : public QObject, public DownloadDialogPort {
 public:
  explicit VessorDialogPort(download::TDescargaVessor& dialog);

  void SetCaption(const std::string& text) override;
  bool CardMode() const override { return dialog_.CardMode; }
  void SetCardMode(bool on) override;
  bool WifiMode() const override { return dialog_.WifiMode; }
  void SetPortName(const std::string& name) override { dialog_.ComPortName = name; }
  void SetPortEntry(const std::string& entry) override { dialog_.SelectedPortText = entry; }
  void SetRemoteControl(bool on) override { dialog_.RemoteControlRequested = on; }
  void SetSerialNoticeVisible(bool on) override;
  void ConnectInstrument() override { dialog_.ConnectInstrument(); }
  void OpenCardFolder(const std::string& folderOrUrl, bool wifi) override { dialog_.OpenCardFolder(folderOrUrl, wifi); }
  void CancelLibrary() override;
  void CancelWork() override { dialog_.CancelWork(); }
  bool Shown() const override { return dialog_.isVisible(); }
  bool TransferUnderWay() const override;
  void CloseAsCancelDoes() override { dialog_.BotonCancelClick(); }
  QStringList ListComPorts() override;
  bool EventsChecked() const override;
  bool AllScreensChecked() const override;
  const std::vector<download::InfoMedida>& Measurements() const override { return dialog_.session().Measurements; }
  int SelectedMeasurement() const override { return dialog_.session().SelectedMeasurement; }
  download::DialogPage ActivePage() const override { return dialog_.session().ActivePage; }
  std::string EventListFileName() const override { return dialog_.session().EventListFile; }
  bool ImportMeasurement(download::DownloadTarget& view) override;
  void ImportScreens(download::ScreenList& screens) override;

 private:
  download::TDescargaVessor& dialog_;
};

}  // namespace ks::shell
