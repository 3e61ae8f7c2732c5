// A new view window while its measurement loads: added to the view area
// hidden, it stays hidden until its load is over.
#pragma once

#include <QMdiArea>
#include <QPointer>

namespace ks::shell {

// The view area activates the window it activated last when the program is
// activated again (a dialog over it closed), which is the new one, and
// maximises it beside a maximised view: an empty window then stood over
// every view while the load went on. For its lifetime the area maximises no
// window it activates; the window is shown (maximised or not) by whoever
// loads it, after End().
class HiddenWhileLoading {
 public:
  explicit HiddenWhileLoading(QMdiArea* area)
      : area_(area), kept_(area->testOption(QMdiArea::DontMaximizeSubWindowOnActivation)) {
    area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
  }
  ~HiddenWhileLoading() { End(); }
  HiddenWhileLoading(const HiddenWhileLoading&) = delete;
  HiddenWhileLoading& operator=(const HiddenWhileLoading&) = delete;

  // The load is over: the area is as it was.
  void End() {
    if (area_) area_->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, kept_);
    area_ = nullptr;
  }

 private:
  QPointer<QMdiArea> area_;
  bool kept_;
};

}  // namespace ks::shell
