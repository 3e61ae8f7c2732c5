// Opening a local document with the desktop's opener (xdg-open) and telling,
// from the way the opener ends, whether the document was shown and why not.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace ks::shell {

// Why a document was not shown.
enum class NotShown {
  NoViewer,      // nothing on this system shows files of its type
  NoOpener,      // the desktop's opener (xdg-open) is not installed
  ViewerFailed,  // the program that was to show it ended at once with an error
  Failed,        // the opener failed otherwise (the file went, or may not be read)
};

// How long the program that shows a document must have run before its end,
// however it ends (closed, killed, crashed), no longer says that the document
// was not shown (ms).
inline constexpr int64_t kViewerShownAfterMs = 3000;

// What the end of the desktop's opener says: nothing when the document was
// shown (or the opener was ended from outside), else why it was not.
// waitStatus as waitpid gives it; ranForMs: from the opener's start to its end.
// xdg-open ends 0 when it showed the document (a viewer it waits for ended
// well), 3 when no method to show it is known, 4 when the program it started
// ended with an error, 2 and 5 when the file is missing or may not be read.
std::optional<NotShown> OpenerVerdict(int waitStatus, int64_t ranForMs);

// Starts the desktop's opener (xdg-open, found on PATH) on path and watches it
// on a thread of its own, so the viewer outlives the program; false when no
// opener could be started. When its end says that the document was not shown,
// notShown is called on the GUI thread.
bool OpenDocumentWatched(const QString& path, std::function<void(NotShown)> notShown);

}  // namespace ks::shell
