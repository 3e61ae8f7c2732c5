#include "app/shell/tvp_download.h"

#include <QMdiSubWindow>
#include <stdexcept>

#include "app/download/measurement_import.h"
#include "app/download/screen_import.h"
#include "app/model/ui_seam.h"
#include "app/shell/thread.h"
#include "app/view/tven.h"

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

download::DownloadTarget* MdiDownloadHandOver::NewDownloadView() {
  if (!mdi_) return nullptr;
  auto* view = new view::TVen();
  QMdiSubWindow* sub = mdi_->addSubWindow(view);
  sub->hide();
  return view;
}

void MdiDownloadHandOver::ImportInto(download::DownloadTarget& target, download::DecoderContext& context) {
  auto& view = static_cast<view::TVen&>(target);
  if (!download::ImportMeasurement(view, context)) throw std::runtime_error("The download could not be imported.");
  download::ImportScreens(view.measurement().screens, context.session, context.ui);
  SetDataWindowCaption(view, "0");
  view.LoadView();
  view.ZoomInAllowed = true;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(view.parentWidget())) sub->showMaximized();
}

void MdiDownloadHandOver::CloseDownloadView(download::DownloadTarget& target) {
  auto& view = static_cast<view::TVen&>(target);
  if (auto* sub = qobject_cast<QMdiSubWindow*>(view.parentWidget())) {
    sub->close();
    sub->deleteLater();
  } else {
    view.close();
  }
}

}  // namespace ks::shell
