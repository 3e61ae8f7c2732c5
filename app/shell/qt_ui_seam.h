// The program's answers to the model's user-interface seam: Qt message boxes
// and a turn of the event loop.
#pragma once

#include "app/model/ui_seam.h"

namespace ks::shell {

class QtUiSeam : public ks::UiSeam {
 public:
  void ShowMessage(const std::string& text, const std::string& caption, uint32_t flags) override;
  void ProcessPendingEvents() override;
  std::string ResultCodeText(int32_t result) override;
};

}  // namespace ks::shell
