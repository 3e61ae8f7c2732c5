// The Screens page: a stored instrument screen (a Windows bitmap file) drawn
// into `BitmapPantalla` at the view's zoom factor.
#pragma once

#include <QImage>

#include "app/model/event_records.h"
#include "app/view/page_services.h"

namespace ks::view {

// The picture of a screen at a zoom of 1 to 3 (kept to that range): the
// bitmap enlarged from the top-left corner. A null image when the record's
// bytes are not a whole bitmap file (its header counts more bytes than the
// record holds) or do not decode.
QImage ScreenPicture(const MapaDeBits& screen, int zoom);

// Draws a screen of the view into its image control.
void ShowScreenImage(TVen& view, const MapaDeBits& screen);

void InstallScreensPage(PageServices& services);

}  // namespace ks::view
