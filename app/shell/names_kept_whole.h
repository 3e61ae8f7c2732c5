// A message's text that a line is never broken inside a name.
#pragma once

#include <QString>

namespace ks::shell {

// The word joiner that keeps a name's hyphen from ending a line.
inline constexpr char16_t kWordJoiner = u'\u2060';

// plain with a word joiner after every hyphen inside a word, so that a
// program's or a package's name ("xdg-open", "xdg-utils") stays on one line:
// a label's word wrap breaks after a hyphen, and "xdg-" / "utils" names no
// package a user could install. The joiner is invisible and takes no room.
QString NamesKeptWhole(const QString& plain);

}  // namespace ks::shell
