// The copy table of the view's colours: which `TraceColorTable` values go to
// which entry of which page panel, and which colour-preference form's default
// repairs a value that holds no colour of its own. 194 rows, in the order
// they are processed.
#pragma once

#include <string>
#include <vector>

namespace ks::view {

struct ColourCopyRow {
  std::string value;  // the `TraceColorTable` value name
  int page;           // the page whose panel takes it
  int entry;          // the entry of the panel's colour table
  const char* form;   // the colour-preference form of the default
};

const std::vector<ColourCopyRow>& ViewColourCopyTable();

}  // namespace ks::view
