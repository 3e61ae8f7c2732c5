#include "app/shell/window_order.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include "app/shell/xcb_calls.h"

namespace ks::shell {

namespace {

// A window of its own that a user looks at and answers: not a menu, a tip or
// a child widget.
bool IsDialogOrWindow(const QWidget* w) {
  if (!w->isWindow()) return false;
  switch (w->windowType()) {
    case Qt::Dialog:
    case Qt::Window:
    case Qt::Sheet:
    case Qt::Tool: return true;
    default: return false;
  }
}

// Platforms that show no window stack nothing, and say so on standard error
// at each raise (a batch run's output is read by its caller).
bool WindowsStack() {
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

}  // namespace

WindowOrder::WindowOrder(QWidget* main) : QObject(main), main_(main) {
  qApp->installEventFilter(this);
  if (const XcbCalls* x = Xcb()) {
    protocols_ = x->Atom("WM_PROTOCOLS");
    deleteWindow_ = x->Atom("WM_DELETE_WINDOW");
    if (protocols_ != XCB_ATOM_NONE && deleteWindow_ != XCB_ATOM_NONE) qApp->installNativeEventFilter(this);
  }
}

WindowOrder::~WindowOrder() { qApp->removeNativeEventFilter(this); }

bool WindowOrder::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Show && event->type() != QEvent::Hide) return false;
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || w == main_ || !IsDialogOrWindow(w)) return false;
  if (event->type() == QEvent::Show) {
    if (WindowsStack()) w->raise();
  } else if (w->isModal()) {
    QWidget* below = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    GiveTheKeyboardBack(below && below->isVisible() ? below : main_.data());
  }
  return false;
}

void WindowOrder::GiveTheKeyboardBack(QPointer<QWidget> to) {
  // Once the modal window is gone: another one that came meanwhile (the
  // next question) keeps the keyboard.
  QTimer::singleShot(0, this, [to] {
    if (!to || !to->isVisible() || QApplication::activeModalWidget() || QApplication::activePopupWidget()) return;
    if (QApplication::activeWindow() != to) to->activateWindow();
  });
}

bool WindowOrder::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || !main_) return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
  auto* client = reinterpret_cast<xcb_client_message_event_t*>(event);
  if (client->format != 32 || client->type != protocols_ || client->data.data32[0] != deleteWindow_) return false;
  if (!main_->windowHandle() || client->window != main_->windowHandle()->winId()) return false;
  // Without a modal window over it the window system's close reaches it.
  if (!QApplication::activeModalWidget()) return false;
  QTimer::singleShot(0, main_, [main = main_] {
    if (main) main->close();
  });
  return true;
}

}  // namespace ks::shell
