// The program's main window as a new user meets it: demonstration files
// opened through the Open dialog, stores of the demonstration card
// downloaded through the download dialog and the real instrument library,
// and what a first look at a page shows, read from the view and the chart
// model (the tour test and the page regression tests share it).
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/tvp.h"
#include "app/view/tven.h"
#include "tests/shell/desktop_test_support.h"
#include "tests/shell/fake_seam.h"
#include "tools/desktop/demo_window.h"

namespace ks::test {

// The demonstration files of the build (build/demo).
std::vector<std::string> DemoFiles();

class TourWindow {
 public:
  // The card the window downloads from is the store maker's card of that name.
  explicit TourWindow(const std::string& cardProfile = "events");

  // Opens build/demo/<file> through the Open dialog; the view in front.
  view::TVen* OpenDemo(const std::string& file);
  // Opens any file through the Open dialog; the view in front.
  view::TVen* OpenFile(const std::string& path) { return window_->Open(path); }
  // Opens the demonstration card in the download dialog and selects store i,
  // its preview shown; the dialog.
  download::TDescargaVessor& SelectStore(size_t i) { return window_->SelectStore(i); }
  // Downloads store i of the demonstration card (its events too); the view.
  view::TVen* DownloadStore(size_t i) { return window_->DownloadStore(i); }
  // Downloads every screen of the card and nothing else (the Screens tab,
  // Check all screens, Download); the view.
  view::TVen* DownloadScreensOnly() { return window_->DownloadScreensOnly(); }
  size_t StoreCount() const { return window_->StoreCount(); }
  std::string StoreName(size_t i) const { return window_->StoreName(i); }
  // Brings a view to the front as a click on its window would.
  void Activate(view::TVen& view) { window_->Activate(view); }
  // Shows a page as a click on its tab would.
  static void ShowPage(view::TVen& view, int page) { desktop::DemoWindow::ShowPage(view, page); }

  shell::TVP& main() { return window_->main(); }
  // The notices of the file dialogs (a file that cannot be read, ...).
  const std::vector<std::string>& notices() { return window_->dialogs().notices; }
  RecordingSeam seam;

 private:
  std::unique_ptr<desktop::DemoWindow> window_;
};

using desktop::VisiblePages;

// What is wrong with the page in front at a first look, one line a fault
// (empty: nothing): its shown charts (a plot of non-zero size, a series with
// points inside its axes' ranges, distinct axis labels, a time axis inside
// the view's window), its radio groups (one button ticked) and the channel
// boxes against the charts they govern.
std::vector<std::string> PageFaults(shell::TVP& main, view::TVen& view);
std::vector<std::string> ChartFaults(view::TVen& view);
std::vector<std::string> RadioFaults(view::TVen& view);
std::vector<std::string> ChannelBoxFaults(shell::TVP& main, view::TVen& view);
// The charts a person sees on the page in front, by their place on it.
std::vector<std::pair<int, charts::TChart*>> ShownCharts(view::TVen& view);

// Installs the pages the program's start installs besides the view's own
// (the Spreadsheet and the Statistics page), as the program's main does.
void InstallProgramPages(shell::TVP& main);

// Saves the main window's picture as build/pictures/<name>.png.
void SavePicture(shell::TVP& main, const std::string& name);

}  // namespace ks::test
