// The few calls of the X protocol library the shell makes itself, bound at run
// time from the copy Qt's X platform has loaded: the program links no X
// library of its own, and on another platform (Wayland, offscreen) there is
// nothing to bind.
#pragma once

#include <xcb/xcb.h>

namespace ks::shell {

struct XcbCalls {
  decltype(&xcb_intern_atom) internAtom = nullptr;
  decltype(&xcb_intern_atom_reply) internAtomReply = nullptr;
  decltype(&xcb_get_setup) getSetup = nullptr;
  decltype(&xcb_setup_roots_iterator) rootsIterator = nullptr;
  decltype(&xcb_screen_next) screenNext = nullptr;
  decltype(&xcb_generate_id) generateId = nullptr;
  decltype(&xcb_create_window) createWindow = nullptr;
  decltype(&xcb_send_event) sendEvent = nullptr;
  decltype(&xcb_destroy_window) destroyWindow = nullptr;
  decltype(&xcb_get_input_focus) getInputFocus = nullptr;
  decltype(&xcb_get_input_focus_reply) getInputFocusReply = nullptr;
  // The program's connection to its X display.
  xcb_connection_t* connection = nullptr;
  // The atom of that name, XCB_ATOM_NONE when it cannot be had.
  xcb_atom_t Atom(const char* name) const;
};

// The calls and the connection on the X platform; nullptr on another.
const XcbCalls* Xcb();

}  // namespace ks::shell
