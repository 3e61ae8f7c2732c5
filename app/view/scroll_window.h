// The view's scroll bars move a window over what they scroll (records, samples,
// a time span): the toolkit's bar takes its positions up to where the last
// window starts, and a page of the window's length, so that its thumb takes
// the window's share of the track and a page step moves by one window.
#pragma once

class QScrollBar;

namespace ks::view {

// A bar over `total` positions whose window is `page` long and starts at
// `position`; kept inside them.
void SetScrollWindow(QScrollBar& bar, int total, int page, int position);
// The positions a bar so set scrolls over (its last window's end).
int ScrollTotal(const QScrollBar& bar);

}  // namespace ks::view
