#include "app/shell/launch_feedback.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstring>

#include "app/shell/user_environment.h"
#include "app/shell/xcb_calls.h"

namespace ks::shell {

QByteArray LaunchId() {
  static const char kName[] = "DESKTOP_STARTUP_ID=";
  for (char* const* e = UserEnvironment(); e && *e; ++e)
    if (std::strncmp(*e, kName, sizeof kName - 1) == 0) return QByteArray(*e + sizeof kName - 1);
  return {};
}

QByteArray LaunchEndMessage(const QByteArray& id) {
  const bool plain = std::none_of(id.begin(), id.end(), [](char c) { return c == ' ' || c == '"' || c == '\\'; });
  if (plain) return "remove: ID=" + id;
  QByteArray quoted = "\"";
  for (char c : id) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return "remove: ID=" + quoted + "\"";
}

bool EndLaunchFeedback(const QByteArray& id) {
  const XcbCalls* x = id.isEmpty() ? nullptr : Xcb();
  if (!x) return false;
  xcb_connection_t* c = x->connection;
  const xcb_atom_t begin = x->Atom("_NET_STARTUP_INFO_BEGIN"), more = x->Atom("_NET_STARTUP_INFO");
  if (begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE) return false;
  // The message goes to every screen's root window in pieces of 20 bytes, the
  // first of type BEGIN, each naming the same window of the sender.
  const QByteArray message = LaunchEndMessage(id) + '\0';
  for (xcb_screen_iterator_t s = x->rootsIterator(x->getSetup(c)); s.rem; x->screenNext(&s)) {
    const xcb_window_t root = s.data->root;
    const xcb_window_t sender = x->generateId(c);
    const uint32_t overrideRedirect = 1;
    x->createWindow(c, XCB_COPY_FROM_PARENT, sender, root, -100, -100, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    for (qsizetype at = 0; at < message.size(); at += 20) {
      xcb_client_message_event_t event{};
      event.response_type = XCB_CLIENT_MESSAGE;
      event.format = 8;
      event.window = sender;
      event.type = at == 0 ? begin : more;
      std::memcpy(event.data.data8, message.constData() + at,
                  static_cast<size_t>(std::min<qsizetype>(20, message.size() - at)));
      x->sendEvent(c, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
    x->destroyWindow(c, sender);
  }
  // A round trip: the server has the messages before this start ends.
  std::free(x->getInputFocusReply(c, x->getInputFocus(c), nullptr));
  return true;
}

}  // namespace ks::shell
