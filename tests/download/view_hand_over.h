// The main window's hand-over of a finished download, without it: a new view
// window, the import and the load; the view stays for the test to look at.
#pragma once

#include <memory>
#include <stdexcept>

#include "app/download/download_chain.h"
#include "app/download/measurement_import.h"
#include "app/view/tven.h"

namespace fake {

class ViewHandOver : public ks::download::DownloadHandOver {
 public:
  ks::download::DownloadTarget* NewDownloadView() override {
    view = std::make_unique<ks::view::TVen>();
    return view.get();
  }
  void ImportInto(ks::download::DownloadTarget& target, ks::download::DecoderContext& context) override {
    if (!ks::download::ImportMeasurement(target, context)) throw std::runtime_error("import failed");
    view->LoadView();
  }
  void CloseDownloadView(ks::download::DownloadTarget&) override { view.reset(); }
  std::unique_ptr<ks::view::TVen> view;
};

}  // namespace fake
