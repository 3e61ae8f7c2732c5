// Paths between the bytes of the file system and the QStrings of the shell.
//
// A name need not be UTF-8 (written by another system, on a card). Its bytes
// reach the shell from the command line and over the hand-over of a second
// start as they are: PathFromBytes keeps each byte that is not part of UTF-8
// in the QString as the lone surrogate U+DC00 + byte, which no UTF-8 text
// gives, and LocalPathBytes gives those bytes back, so a name survives the
// shell's work on the text (the batch run's copy name, say) byte for byte.
//
// Qt itself reads file names as UTF-8: a name from the file dialog or a drop
// that is not reaches a QString with replacement characters in it, and as its
// UTF-8 it names no file. Such a path is matched against the folders' names
// one component at a time: a name of the folder that Qt reads as the
// component is taken when it is the only one.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>

namespace ks::shell {

// The bytes as a QString that keeps them (see above).
QString PathFromBytes(std::string_view bytes);

// The bytes of the file a path names: PathFromBytes undone; a replacement
// character that Qt put in is resolved against the folders as above.
std::string LocalPathBytes(const QString& path);

// The program's arguments, each kept byte for byte (call it after the
// application object took its own options out of argv).
QStringList CommandLineArguments(int argc, char** argv);

// path made absolute against the current folder, bytes kept.
QString AbsolutePath(const QString& path);

// The path as a person reads it: a byte that is not UTF-8 shown as U+FFFD.
QString DisplayPath(const QString& path);

}  // namespace ks::shell
