// A message whose lines to type (a command that installs a package) are
// never broken, and copy as they are typed.
#pragma once

#include <QString>
#include <vector>

namespace ks::shell {

// One paragraph of a message: flowing text, or a line kept whole.
struct MessagePart {
  QString text;
  // A label never breaks it, however narrow: a line break after a hyphen
  // ("xdg-" / "utils") names no package a user could install.
  bool whole = false;
};

// The parts as rich text for a label, each a paragraph of its own, their
// text escaped. A whole part is kept on one line by the layout alone, with
// no invisible character that a copy of it would carry along (a word joiner
// after the hyphen made a copied "xdg-utils" a name apt does not find).
QString MessageKeptWhole(const std::vector<MessagePart>& parts);

}  // namespace ks::shell
