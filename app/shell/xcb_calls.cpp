/*
 * Looks up libxcb functions by name in the library that Qt's xcb platform has loaded and keeps
 * their addresses in one table for the whole process. Xcb() builds the table on its first call and
 * hands it out only if its connection is set, which happens last and only when every function was
 * found. Atom() works through these bound pointers, so it may be called only on a table that came
 * from Xcb().
 */
#include "app/shell/xcb_calls.h"

#include <QtGui/qguiapplication_platform.h>
#include <dlfcn.h>

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>

namespace ks::shell {

namespace {

template <typename F>
bool Bind(void* library, const char* name, F& to) {
  to = reinterpret_cast<F>(::dlsym(library, name));
  return to != nullptr;
}

XcbCalls Bound() {
  XcbCalls calls;
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return calls;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return calls;
  // Loaded already by the platform: nothing new comes into the process.
  void* library = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_NOLOAD);
  if (!library) return calls;
  // The chain stops at the first missing name and leaves the later pointers null.
  const bool all =
      Bind(library, "xcb_intern_atom", calls.internAtom) &&
      Bind(library, "xcb_intern_atom_reply", calls.internAtomReply) && Bind(library, "xcb_get_setup", calls.getSetup) &&
      Bind(library, "xcb_setup_roots_iterator", calls.rootsIterator) &&
      Bind(library, "xcb_screen_next", calls.screenNext) && Bind(library, "xcb_generate_id", calls.generateId) &&
      Bind(library, "xcb_create_window", calls.createWindow) && Bind(library, "xcb_send_event", calls.sendEvent) &&
      Bind(library, "xcb_destroy_window", calls.destroyWindow) &&
      Bind(library, "xcb_get_input_focus", calls.getInputFocus) &&
      Bind(library, "xcb_get_input_focus_reply", calls.getInputFocusReply);
  if (all) calls.connection = x11->connection();
  return calls;
}

}  // namespace

xcb_atom_t XcbCalls::Atom(const char* name) const {
  // Waits for the server's answer. The 0 asks the server to create the atom if it does not exist
  // yet.
  xcb_intern_atom_reply_t* reply =
      internAtomReply(connection, internAtom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  // libxcb allocates the reply with malloc and the caller owns it; free accepts a null one.
  std::free(reply);
  return atom;
}

const XcbCalls* Xcb() {
  // The first call decides for good: made before the application object exists, it would fix
  // nullptr.
  static const XcbCalls calls = Bound();
  return calls.connection ? &calls : nullptr;
}

}  // namespace ks::shell
