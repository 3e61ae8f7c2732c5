// The program's own windows in an order a user expects, also where nothing
// manages the windows (no window manager stacks a dialog over its owner or
// gives the keyboard back when a question goes):
// - a dialog or window the program shows comes in front, whatever was
//   raised before it (the main window, raised by a start that handed its
//   file over, stood over a dialog shown again later);
// - when a modal window goes, the window it stood over takes the keyboard
//   back, so the next key or shortcut reaches it;
// - the main window's close box, while a modal window stands over it, asks
//   the main window to close (the window system's close of a window behind
//   a modal one would be dropped), so the end asks what it must.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>

namespace ks::shell {

class WindowOrder : public QObject, public QAbstractNativeEventFilter {
 public:
  // main: the main window; the order is kept while it lives.
  explicit WindowOrder(QWidget* main);
  ~WindowOrder() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  // The window a modal window that went stood over, or the main window.
  void GiveTheKeyboardBack(QPointer<QWidget> to);
  QPointer<QWidget> main_;
  uint32_t protocols_ = 0, deleteWindow_ = 0;
};

}  // namespace ks::shell
