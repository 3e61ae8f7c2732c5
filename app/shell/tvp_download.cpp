#include "app/shell/tvp_download.h"

#include "app/download/dialog/background_call.h"
#include "app/download/download_texts.h"
#include "app/download/instrument_library.h"
#include "app/download/measurement_import.h"
#include "app/download/screen_import.h"
#include "app/model/util_settings.h"
#include "app/shell/thread.h"
#include "app/view/main_window_port.h"

namespace ks::shell {

// "Unspecified error": a job whose worker ended by an exception.
constexpr int32_t kJobFailed = 2;

void ThreadJobRunner::Start(download::DownloadJob job, std::function<int32_t()> body,
                            std::function<void(int32_t)> done) {
  running_ = true;
  current_ = new Thread([body](void*) { return body(); }, nullptr, job,
                        [this, done](Thread* t) {
                          // Cleared first: the handler may start the next job.
                          running_ = false;
                          current_ = nullptr;
                          done(t->succeeded() ? 0 : t->resultCode() != 0 ? t->resultCode() : kJobFailed);
                        });
}

void ThreadJobRunner::Terminate() {
  if (current_) current_->Terminate();
}

VessorDialogPort::VessorDialogPort(download::TDescargaVessor& dialog) : QObject(&dialog), dialog_(dialog) {}

void VessorDialogPort::SetCaption(const std::string& text) { dialog_.setWindowTitle(QString::fromStdString(text)); }

void VessorDialogPort::SetCardMode(bool on) { dialog_.CardMode = dialog_.session().CardMode = on; }

void VessorDialogPort::SetSerialNoticeVisible(bool on) { dialog_.MensajeBrenn_II->setVisible(on); }

void VessorDialogPort::CancelLibrary() {
  if (zelvotavik::LibraryLoaded()) zelvotavik::CancelDLL();
}

QStringList VessorDialogPort::ListComPorts() {
  QComboBox entries;
  download::TDescargaVessor::ListComPorts(entries, RegReadString("InstrumentUsbHardwareId"));
  QStringList list;
  for (int i = 0; i < entries.count(); ++i) list << entries.itemText(i);
  return list;
}

bool VessorDialogPort::TransferUnderWay() const {
  // A job on its worker, or a call of the line (a screen) on its way back.
  return dialog_.isVisible() && (dialog_.chain().JobRunning() || download::BackgroundCall::Busy());
}

bool VessorDialogPort::EventsChecked() const { return dialog_.CBEvents->isChecked(); }

bool VessorDialogPort::AllScreensChecked() const { return dialog_.CBAllScreens->isChecked(); }

namespace {

// While a download is imported its steps show in the loading notice with
// the Cancel an open has: a Cancel stops the decoders at their next step,
// and no view opens.
class StoppableImport {
 public:
  StoppableImport(download::TDescargaVessor& dialog, WorkProgress* progress) : dialog_(dialog) {
    if (!progress) return;
    // The first decoder's step, stoppable from the start.
    progress->Begin(download::Dx(download::DialogLabel::CadenaDecodSetup), 0, true);
    dialog_.LoadingText = [progress](const std::string& text) { progress->Begin(text, 0, true); };
    download::SetDecoderStopRequest([progress] { return progress->StopRequested(); });
  }
  ~StoppableImport() {
    dialog_.LoadingText = nullptr;
    download::SetDecoderStopRequest(nullptr);
  }
  StoppableImport(const StoppableImport&) = delete;
  StoppableImport& operator=(const StoppableImport&) = delete;

 private:
  download::TDescargaVessor& dialog_;
};

}  // namespace

bool VessorDialogPort::ImportMeasurement(download::DownloadTarget& view) {
  const StoppableImport stoppable(dialog_, view::CurrentMainWindowPort().LoadingProgress());
  return download::ImportMeasurement(view, dialog_.chain().context());
}

void VessorDialogPort::ImportScreens(download::ScreenList& screens) {
  download::ImportScreens(screens, dialog_.session(), dialog_);
}

}  // namespace ks::shell
