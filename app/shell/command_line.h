// What the program answers before it opens a window: its help and its
// version (the texts of "--help" and "--version" live here and nowhere else),
// and the one line of a start that finds no display to show its windows on.
#pragma once

#include <QString>
#include <QStringList>
#include <string>

namespace ks::shell {

// What the command line asks for. "--" ends the options, as the conventions
// have it: an argument after it is a file, also one whose name begins with
// "-". Before it "-batch" asks for a batch run wherever it stands, and
// "-wifi" as the first argument for the WiFi card's command (elsewhere it is
// passed over). "--export FORMAT" and "--to FOLDER" (or "--export=FORMAT",
// "--to=FOLDER") ask for an export run: FILE's exports of that format are
// written into FOLDER and the program ends. The first other argument is the
// file; a "-batch" right after it keeps the program's own form
// "kestrum FILE -batch", "--" before FILE or not; any further argument is
// passed over.
struct CommandLine {
  QString file;  // empty: none named
  bool batch = false;
  bool wifi = false;
  // An export run: "--export" or "--to" was given (with or without its value).
  bool exporting = false;
  QString exportFormat;  // as given; ExportFormats() lists those known
  QString exportFolder;
  // The options among "--export" and "--to" given without their value.
  QStringList missingValues;
  // Runs without asking and ends: a batch run or an export run.
  bool Unattended() const { return batch || exporting; }
  // Arguments before "--" that begin with "-" and are no option of the
  // program (a file named "-x.hxqo" given without "--").
  QStringList unknownOptions;
};

// args: the arguments as the program got them, the program's name first
// (the options of Qt itself taken out).
CommandLine ReadCommandLine(const QStringList& args);

// The formats of "--export": text, events, obrix, comtrade, en50160, gost32145.
const QStringList& ExportFormats();

// The line for each argument that is no option, with how to name a file that
// begins with "-"; for a batch run without a file, what it needs; for an
// export run, an unknown format, a missing file, format or folder, and a
// folder that does not exist. Each text ends in a line break; empty when the
// command line is sound.
std::string CommandLineProblems(const CommandLine& command);

// The text of "--help" and of "--version", in the language of the texts
// (translated once gettext is set up), each ending in a line break.
std::string HelpText();
std::string VersionText();

// "--help" (or "-h") or "--version" as argument 1: its text goes to standard
// output and the answer is 0, before any display, window or other instance is
// looked at. -1 when argument 1 asks for neither.
int AnswerInformationRequest(int argc, char** argv);

// The line of a start without a display: which display was asked for (from
// DISPLAY and WAYLAND_DISPLAY) and how to run without one.
std::string NoDisplayText(const std::string& display, const std::string& waylandDisplay);

// Before the application object: when Qt cannot open the display it would
// abort with its own advice; NoDisplayText goes to standard error instead and
// the start ends with 1. What Qt says meanwhile is held and, once the display
// is open (DisplayOpened), handed to the handler that was there before.
void WatchForNoDisplay();
void DisplayOpened();

}  // namespace ks::shell
