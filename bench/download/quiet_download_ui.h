// The download dialog's window for the download benchmarks: it shows nothing
// and says its messages on the error stream.
#pragma once

#include <cstdio>
#include <string>

#include "app/download/download_session.h"

namespace ks::bench {

class QuietUi : public download::DownloadUi {
 public:
  void SetStatusText(const std::string&) override {}
  void SetLoadingText(const std::string&) override {}
  void ShowMessage(const std::string& t) override { std::fprintf(stderr, "%s\n", t.c_str()); }
  void ClearList(download::ListControl) override {}
  void AddListLine(download::ListControl, const std::string&, int32_t) override {}
  void SetConfigurationText(const std::string&) override {}
  void SetAppModeText(const std::string&) override {}
  void ShowMonitorPreviewNotice() override {}
  void SelectFirstParameter() override {}
  bool Checked(download::CheckBox) const override { return false; }
  void SetCheckBox(download::CheckBox, bool, bool) override {}
};

}  // namespace ks::bench
