// A German user's locale for a test's lifetime: the C runtime's locale is
// de_DE.UTF-8 (as QApplication sets it from LANG) and the chart kit's label
// locale is the one the program installs for it (decimal comma, grouping
// point, "dd.mm.yy", "hh:nn:ss"). Both are put back at the end. The machine's
// de_DE.UTF-8 locale comes from tools/setup.sh; without it the test skips.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "app/charts/kit/label_format.h"

namespace ks::test {

// The label locale the program installs under de_DE.UTF-8 (Qt's texts of it).
inline charts::LabelLocale GermanLabelLocale() {
  charts::UserLocaleTexts de;
  de.decimalPoint = ",";
  de.groupSeparator = ".";
  de.shortDate = "dd.MM.yy";
  de.longTime = "HH:mm:ss t";
  return charts::LabelLocaleOf(de);
}

class GermanLocale {
 public:
  GermanLocale() : savedLabels_(charts::CurrentLabelLocale()) {
    const char* now = std::setlocale(LC_ALL, nullptr);
    savedRuntime_ = now ? now : "C";
    available_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    if (available_) charts::InstallLabelLocale(GermanLabelLocale());
  }
  ~GermanLocale() {
    std::setlocale(LC_ALL, savedRuntime_.c_str());
    charts::InstallLabelLocale(savedLabels_);
  }
  GermanLocale(const GermanLocale&) = delete;
  GermanLocale& operator=(const GermanLocale&) = delete;

  // False when the machine has no de_DE.UTF-8 locale (run tools/setup.sh).
  bool available() const { return available_; }

 private:
  charts::LabelLocale savedLabels_;
  std::string savedRuntime_;
  bool available_ = false;
};

}  // namespace ks::test

// Skips the test when the German locale is missing on this machine.
#define KS_REQUIRE_GERMAN_LOCALE(scope) \
  if (!(scope).available()) GTEST_SKIP() << "no de_DE.UTF-8 locale here (tools/setup.sh generates it)"
