// The Screens page: a stored instrument screen (a Windows bitmap file) drawn
// into `BitmapPantalla` in whole pixels, as large as the page allows, and
// larger at the view's zoom.
#pragma once

#include <QImage>
#include <QSize>

#include "app/model/event_records.h"
#include "app/view/page_services.h"

namespace ks::view {

// The picture of a screen enlarged by a whole factor of 1 or more (kept below
// kMaxScreenPixels): the bitmap drawn from the top-left corner, each of its
// pixels a square of factor x factor. A null image when the record's bytes
// are not a whole bitmap file (its header counts more bytes than the record
// holds) or do not decode.
QImage ScreenPicture(const MapaDeBits& screen, int factor);

// The largest picture ScreenPicture makes, in pixels (a 320 x 240 screen up
// to 14 times, a small one further).
inline constexpr qint64 kMaxScreenPixels = 16'000'000;

// The whole factor a screen of that size is drawn at on a page of that size:
// at zoom 1 the largest at which it fits the page (1 where none does), at
// zoom 2 and 3 twice and three times that (zoom kept to 1..3), so the page
// scrolls. 0 for an empty screen.
int ScreenScale(QSize screen, QSize page, int zoom);

// Draws a screen of the view into its image control.
void ShowScreenImage(TVen& view, const MapaDeBits& screen);

void InstallScreensPage(PageServices& services);

}  // namespace ks::view
