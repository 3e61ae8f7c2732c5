// The bytes of the file a path names, for the file code below the shell.
//
// Qt reads file names as UTF-8. A name that is not (written by another
// system, on a card) reaches a QString with replacement characters in it, from
// the command line, the file dialog or a drop, and as its UTF-8 it names no
// file. Such a path is matched against the folders' names one component at a
// time: a name of the folder that Qt reads as the component is taken when it is
// the only one.
#pragma once

#include <QString>
#include <string>

namespace ks::shell {

std::string LocalPathBytes(const QString& path);

}  // namespace ks::shell
