// The download chain's share of the dialog for the serial benchmarks: it
// shows nothing, says its messages on the error stream and counts the
// dialog's close.
#pragma once

#include <cstdio>
#include <string>

#include "app/download/download_chain.h"

namespace ks::bench {

class QuietChainUi : public download::ChainUi {
 public:
  void SetStatusText(const std::string&) override {}
  void SetLoadingText(const std::string&) override {}
  void ShowMessage(const std::string& t) override {
    std::fprintf(stderr, "%s\n", t.c_str());
    failed = true;
  }
  void ClearList(download::ListControl) override {}
  void AddListLine(download::ListControl, const std::string&, int32_t) override {}
  void SetConfigurationText(const std::string&) override {}
  void SetAppModeText(const std::string&) override {}
  void ShowMonitorPreviewNotice() override {}
  void SelectFirstParameter() override {}
  bool Checked(download::CheckBox) const override { return false; }
  void SetCheckBox(download::CheckBox, bool, bool) override {}
  void SetProgress(uint32_t, uint32_t) override {}
  void SetTimerEnabled(bool) override {}
  void SetEdit(download::InfoEdit, const std::string&) override {}
  void EnableSelection() override {}
  void SetSelectionEnabled(bool, bool) override {}
  void DisableDownloadControls() override {}
  void SetDownloadEnabled(bool) override {}
  void FillWindowLists() override {}
  void SelectWholeWindow() override {}
  void RequestClose() override { ++closed; }
  void SetDialogHidden(bool) override {}
  std::string DateTimeText(ks::DateTime) override { return {}; }
  void ShowScreenImage(const std::string&) override {}
  void ResetScratchBar() override {}
  bool KeepWhatIsWhole(const std::string&, const std::string&) override { return true; }
  bool failed = false;
  int closed = 0;
};

}  // namespace ks::bench
