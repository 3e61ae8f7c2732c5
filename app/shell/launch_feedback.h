// The desktop's launch feedback (a busy pointer, a "starting" entry in the
// task bar) for a start that shows no window of its own: a start that hands
// its file to the running instance ends it once that one has come to the
// front, as a start that shows its window ends it by showing it.
#pragma once

#include <QByteArray>

namespace ks::shell {

// The id the desktop gave this start (DESKTOP_STARTUP_ID of the environment
// the program was started with); empty without one.
QByteArray LaunchId();

// The message of the desktop's start-up notification that ends the feedback
// of id: "remove: ID=" and the id, quoted where it holds a blank, a quote or
// a backslash.
QByteArray LaunchEndMessage(const QByteArray& id);

// Sends that message on the X display the program is connected to. False
// without an id or on another platform (Wayland, offscreen): nothing to end.
bool EndLaunchFeedback(const QByteArray& id);

}  // namespace ks::shell
