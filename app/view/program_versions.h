// The program builds that wrote a measurement: their version texts and the
// instrument library that came with each.
#pragma once

#include <span>
#include <string>

namespace ks::view {

struct ProgramVersionRow {
  int build;
  const char* version;
  const char* library;  // nullptr when the build named no library version
};

// Every build of the four-digit scheme, in ascending order.
std::span<const ProgramVersionRow> ProgramVersionTable();

struct SoftwareVersionTexts {
  std::string program;
  std::string library;
};

// The program's version text for a build number, and the library version
// of its table row; `notAvailable` where there is none. Numbers outside the
// four-digit scheme are spelled by their digits ("30105" is "3.0 beta 105").
SoftwareVersionTexts SoftwareVersionOf(int build, const std::string& notAvailable);

}  // namespace ks::view
