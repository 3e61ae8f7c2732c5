#include "app/model/ui_seam.h"

#include <cstdio>
#include <ctime>

#include "app/model/record_store_room.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/util_files.h"
#include "kestrum/result_code.h"

namespace ks {

using texts::Label;
using texts::Tx;

namespace {
UiSeam* gSeam = nullptr;
unsigned g_unnamedCount = 0;  // GUI thread only
}  // namespace

UiSeam* CurrentUiSeam() { return gSeam; }
void InstallUiSeam(UiSeam* seam) { gSeam = seam; }

void ShowMessageBox(const std::string& text, const std::string& caption, uint32_t flags) {
  const std::string& shownCaption = caption.empty() ? Tx(Label::CadenaError) : caption;
  if (gSeam) {
    gSeam->ShowMessage(text, shownCaption, flags | kMbSystemModal);
  } else {
    std::fprintf(stderr, "%s: %s\n", shownCaption.c_str(), text.c_str());
  }
}

bool CheckDllResult(int32_t result, const std::string& operation, int32_t accepted) {
  if (result == 0 || result == accepted) return false;
  // A file the library could not write or make (a result file, a card copy;
  // over the cable the mirror of the instrument's files fails the transfer):
  // in a full work folder that is the folder's fault, not the library's or
  // the line's, and the user is told which folder and what it has left.
  if (result == zelvo::ZLV_FILE_ACCESS_ERROR || result == zelvo::ZLV_NO_WRITE_ACCESS ||
      result == zelvo::ZLV_COMMUNICATION_ERROR) {
    if (const std::string full = DownloadFilesDoNotFitText(MeasureWorkFolderRoom()); !full.empty()) {
      ShowMessageBox(full, Tx(Label::CadenaError), kMbIconError);
      return true;
    }
  }
  std::string text = gSeam ? gSeam->ResultCodeText(result) : std::string();
  if (text.empty()) text = std::to_string(result);
  ShowMessageBox(text, Tx(Label::CadenaDLLError) + operation, kMbIconError);
  return true;
}

void WaitProcessingMessages(uint32_t milliseconds) {
  const uint32_t start = TickCount();
  while (static_cast<uint32_t>(TickCount() - start) < milliseconds) {
    if (gSeam) gSeam->ProcessPendingEvents();
    timespec pause{0, 2 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  if (gSeam) gSeam->ProcessPendingEvents();
}

std::string SetDataWindowCaption(DataWindow& view, const std::string& path) {
  std::string caption = path.substr(path.find_last_of('/') + 1);
  const std::string name = view.MeasurementName();
  const bool nameInPath = !name.empty() && path.find(name) != std::string::npos;
  if (!nameInPath && name != "0") caption = name + " -- " + caption;
  if (caption == "0") caption = Tx(Label::LabelRecordedData) + std::to_string(++g_unnamedCount);
  view.ApplyCaption(caption);
  return caption;
}

}  // namespace ks
