// File dialogs that answer "No" to every question and keep their notices:
// the program's windows run unattended (the tests, the manual's pictures).
#pragma once

#include <string>
#include <vector>

#include "app/file/measurement_file.h"

namespace ks::desktop {

class SilentDialogs : public file::FileDialogs {
 public:
  Answer Ask(const std::string&, const std::string&) override { return Answer::No; }
  void Notice(const std::string& t) override { notices.push_back(t); }
  std::vector<std::string> notices;
};

}  // namespace ks::desktop
