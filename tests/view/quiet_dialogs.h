// The file dialogs of a test that opens a measurement: every question
// answered No, every notice kept for the test to read.
#pragma once

#include <string>
#include <vector>

#include "app/file/measurement_file.h"

namespace ks::view::testing {

class QuietDialogs : public file::FileDialogs {
 public:
  Answer Ask(const std::string&, const std::string&) override { return Answer::No; }
  void Notice(const std::string& text) override { notices.push_back(text); }
  std::vector<std::string> notices;
};

}  // namespace ks::view::testing
