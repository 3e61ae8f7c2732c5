// A DownloadUi that remembers what the decoders showed.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/download/decoder_common.h"

namespace fake {

class DownloadUiLog : public ks::download::DownloadUi {
 public:
  using ListControl = ks::download::ListControl;
  void SetStatusText(const std::string& t) override { status = t; }
  void SetLoadingText(const std::string& t) override { loading = t; }
  void ShowMessage(const std::string& t) override { messages.push_back(t); }
  void ClearList(ListControl l) override { lists[l].clear(); }
  void AddListLine(ListControl l, const std::string& t, int32_t item) override { lists[l].emplace_back(t, item); }
  void SetConfigurationText(const std::string& t) override { configuration = t; }
  void SetAppModeText(const std::string& t) override { appMode = t; }
  void ShowMonitorPreviewNotice() override { ++monitorNotices; }
  void SelectFirstParameter() override { ++firstParameterSelections; }
  bool Checked(ks::download::CheckBox box) const override {
    auto it = checkBoxes.find(box);
    return it != checkBoxes.end() && it->second.first;
  }
  void SetCheckBox(ks::download::CheckBox box, bool checked, bool enabled) override {
    checkBoxes[box] = {checked, enabled};
  }

  std::vector<std::string> Lines(ListControl l) {
    std::vector<std::string> r;
    for (const auto& [t, item] : lists[l]) r.push_back(t);
    return r;
  }

  std::string status, loading, configuration, appMode;
  std::vector<std::string> messages;
  std::map<ListControl, std::vector<std::pair<std::string, int32_t>>> lists;
  int monitorNotices = 0, firstParameterSelections = 0;
  std::map<ks::download::CheckBox, std::pair<bool, bool>> checkBoxes;  // checked, enabled
};

// A session, a UI log and a decoder state of their own, with the decoders' wait off.
struct DecoderRig {
  DecoderRig() { ks::download::SetDecoderWaitMilliseconds(0); }
  ks::download::DownloadSession session;
  DownloadUiLog ui;
  ks::download::DecoderState state;
  ks::download::DecoderContext context{session, ui, state};
};

}  // namespace fake
