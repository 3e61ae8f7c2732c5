// The screens of a download into the new view's screen list: the chosen
// screen files of the work folder, re-encoded as BMP files into screen
// records. Needs Qt's image classes (no widgets).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/download/download_session.h"
#include "app/model/event_records.h"

namespace ks::download {

using ScreenList = std::vector<std::unique_ptr<MapaDeBits>>;

// The file name stem of a stored screen: its store id read as a signed
// 16-bit number ("%hd"), so 40000 gives "-25536".
std::string ScreenFileStem(uint16_t storeId);

// Work folder + name + ".bmp" into one record appended to target. A missing
// or empty file adds nothing; a file that is not a readable image adds
// nothing either and says so on standard error. True when a record was added.
bool ImportScreenBitmap(const std::string& name, ScreenList& target);

// The screens the dialog's active page chose: on the Measurements page every
// screen when "Download all screens" is checked, on the Screens page the
// checked ones, in list order.
void ImportScreens(ScreenList& target, const DownloadSession& session, const DownloadUi& ui);

}  // namespace ks::download
