// The program's main window as a person starts it, run unattended: the
// program's services and start-up forms, files opened through its Open
// dialog, stores of a copy of an instrument's SD card downloaded through the
// download dialog and the real instrument library. The page tour of the
// tests and the manual's pictures share it; a QApplication must exist.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/download/dialog/tdescargavessor.h"
#include "app/shell/tvp.h"
#include "app/shell/tvp_download.h"
#include "app/view/tven.h"
#include "tools/desktop/silent_dialogs.h"
#include "tools/store_maker/store_maker.h"

namespace ks::desktop {

class DemoWindow {
 public:
  // binDir: the program's folder (its libs/ inside); the card the window
  // downloads from is the store maker's card of that profile; the main
  // window gets the size given.
  DemoWindow(const std::string& binDir, const std::string& cardProfile, int width, int height);
  ~DemoWindow();
  DemoWindow(const DemoWindow&) = delete;
  DemoWindow& operator=(const DemoWindow&) = delete;

  // Opens a measurement file through the Open dialog; the view in front.
  view::TVen* Open(const std::string& path);
  // Opens the card in the download dialog (made and shown on first use) and
  // selects store i, as a click on its line would; the dialog.
  download::TDescargaVessor& SelectStore(size_t i);
  // Downloads store i of the card (its events too); the new view.
  view::TVen* DownloadStore(size_t i);
  size_t StoreCount() const { return card_.stores.size(); }
  std::string StoreName(size_t i) const;
  // Brings a view to the front as a click on its window would.
  void Activate(view::TVen& view);
  // Shows a page as a click on its tab would.
  static void ShowPage(view::TVen& view, int page);

  shell::TVP& main() { return *main_; }
  SilentDialogs& dialogs() { return dialogs_; }

 private:
  SilentDialogs dialogs_;
  shell::ShellServices services_;
  std::string next_;  // the file the Open dialog answers
  std::unique_ptr<shell::TVP> main_;
  tavik::store::Card card_;
  std::string cardFolder_;
  std::unique_ptr<download::TDescargaVessor> dialog_;
  std::unique_ptr<shell::VessorDialogPort> dialogPort_;
};

// The pages of a view whose tabs show, in tab order.
std::vector<int> VisiblePages(view::TVen& view);

}  // namespace ks::desktop
