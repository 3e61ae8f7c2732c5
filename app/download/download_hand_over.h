// Where a finished download goes: the download dialog hands its result to the
// main window, which makes the measurement's view window from it. The main
// window implements it; the dialog's tests give a fake.
#pragma once

namespace ks::download {

class DownloadHandOver {
 public:
  virtual ~DownloadHandOver() = default;
  // Makes, fills, titles and loads the view of the download the dialog holds.
  virtual void OpenDownloadedData() = 0;
};

}  // namespace ks::download
