// A user-interface seam that records the message boxes instead of showing them.
#pragma once

#include <string>
#include <vector>

#include "app/model/ui_seam.h"

struct RecordedMessage {
  std::string text, caption;
  uint32_t flags;
};

class RecordingSeam : public ks::UiSeam {
 public:
  RecordingSeam() : previous_(ks::CurrentUiSeam()) { ks::InstallUiSeam(this); }
  ~RecordingSeam() override { ks::InstallUiSeam(previous_); }
  void ShowMessage(const std::string& text, const std::string& caption, uint32_t flags) override {
    messages.push_back({text, caption, flags});
  }
  void ProcessPendingEvents() override {}
  std::string ResultCodeText(int32_t) override { return {}; }
  std::vector<std::string> texts() const {
    std::vector<std::string> t;
    for (const auto& m : messages) t.push_back(m.text);
    return t;
  }
  std::vector<RecordedMessage> messages;

 private:
  ks::UiSeam* previous_;
};
