// What the model's services need from the user interface: message boxes, a
// turn of the event loop and the download dialog's result-code texts. The
// program installs its implementation (Qt); tests install a fake. Without one,
// messages go to standard error.
#pragma once

#include <cstdint>
#include <string>

#include "app/model/data_window.h"

namespace ks {

// Message-box flags; the values of the suite's lineage.
enum : uint32_t {
  kMbOk = 0x0,
  kMbOkCancel = 0x1,
  kMbYesNoCancel = 0x3,
  kMbYesNo = 0x4,
  kMbIconError = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconWarning = 0x30,
  kMbIconInformation = 0x40,
  kMbSystemModal = 0x1000,
};

class UiSeam {
 public:
  virtual ~UiSeam() = default;
  // A modal message box of the application.
  virtual void ShowMessage(const std::string& text, const std::string& caption, uint32_t flags) = 0;
  // Lets the application handle its pending window messages once.
  virtual void ProcessPendingEvents() = 0;
  // The text of a result code of the instrument library: that line of the
  // download dialog's error-text memo.
  virtual std::string ResultCodeText(int32_t result) = 0;
};

UiSeam* CurrentUiSeam();
void InstallUiSeam(UiSeam* seam);

// A system-modal message box (kMbSystemModal is added to flags); an empty
// caption becomes the text of CadenaError ("Error "). Returns nothing.
void ShowMessageBox(const std::string& text, const std::string& caption, uint32_t flags);

// false when result is 0 or accepted; otherwise shows the result's text with
// the caption "Kestrum - DLL Error - " + operation and kMbIconError, and
// returns true. operation is the short name of the library call.
bool CheckDllResult(int32_t result, const std::string& operation, int32_t accepted = 0);

// Returns after milliseconds have passed, handling window messages meanwhile.
void WaitProcessingMessages(uint32_t milliseconds);

// Sets and returns the caption of a view window: the file-name part of path,
// with "<measurement name> -- " in front when the view's measurement has a name
// ("0" is none) that the path does not contain; a caption of exactly "0"
// becomes "Recorded data " + a program-wide count (1, 2, ...).
std::string SetDataWindowCaption(DataWindow& view, const std::string& path);

}  // namespace ks
