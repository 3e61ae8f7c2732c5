// A new view window while its measurement loads: added to the view area
// hidden, it stays hidden until its load is over.
#pragma once

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace ks::shell {

// The view area activates the window it activated last when the program is
// activated again (a dialog over it closed), which is the new one, and
// maximises it beside a maximised view: an empty window then stood over
// every view while the load went on. For its lifetime the area maximises no
// window it activates; the window is shown (maximised or not) by whoever
// loads it, after End().
//
// A load that fails or is stopped leaves the user where they were: the view
// that was in front before it began comes back to the front as it was,
// maximised or not (BackToTheFront), not the one the area would pick.
class HiddenWhileLoading {
 public:
  explicit HiddenWhileLoading(QMdiArea* area)
      : area_(area), kept_(area->testOption(QMdiArea::DontMaximizeSubWindowOnActivation)) {
    area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    front_ = area->activeSubWindow();
    if (!front_) {
      const QList<QMdiSubWindow*> subs = area->subWindowList(QMdiArea::ActivationHistoryOrder);
      if (!subs.isEmpty()) front_ = subs.last();
    }
    frontMaximised_ = front_ && front_->isMaximized();
  }
  ~HiddenWhileLoading() { End(); }
  HiddenWhileLoading(const HiddenWhileLoading&) = delete;
  HiddenWhileLoading& operator=(const HiddenWhileLoading&) = delete;

  // The load is over: the area is as it was.
  void End() {
    if (area_) area_->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, kept_);
    area_ = nullptr;
  }

  // The load came to nothing (its window is closed): the view in front
  // before it is in front again, as it was; the area is as it was.
  void BackToTheFront() {
    QPointer<QMdiArea> area = area_;
    End();
    if (!area || !front_) return;
    if (front_->isMinimized()) return;
    area->setActiveSubWindow(front_);
    if (frontMaximised_ && !front_->isMaximized()) front_->showMaximized();
    if (!frontMaximised_ && front_->isMaximized()) front_->showNormal();
  }

 private:
  QPointer<QMdiArea> area_;
  bool kept_;
  QPointer<QMdiSubWindow> front_;
  bool frontMaximised_ = false;
};

}  // namespace ks::shell
