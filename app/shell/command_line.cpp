/*
 * Reads the arguments into a CommandLine record, words what is wrong with it, answers help and
 * version requests, and covers the time in which Qt opens the display. Reading and judging are
 * kept apart: ReadCommandLine records without printing or refusing, and CommandLineProblems turns
 * the record into lines of text. WatchForNoDisplay and DisplayOpened form a pair around the
 * opening of the display. They share gPrevious, gWatching and gHeld with the handler installed
 * between them, which either queues a message or ends the process.
 */
#include "app/shell/command_line.h"

#include <sys/stat.h>

#include <QString>
#include <QtGlobal>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/model/texts/translation.h"
#include "app/model/util_program.h"
#include "app/shell/local_path.h"

namespace ks::shell {

namespace {

// The source revision the splash screen names.
constexpr const char* kRevisionText = "2190";

// QString::arg replaces the lowest-numbered marker it finds, so nested calls fill a text with %1
// and %2 one marker after the other.
std::string Arg(const std::string& text, const std::string& value) {
  return QString::fromStdString(text).arg(QString::fromStdString(value)).toStdString();
}

// gettext before the application object exists (it would set the locale),
// from the catalogues the rest of the program reads: beside the program in a
// build tree, under PREFIX/share/kestrum where it is installed.
void SetUpTextsEarly() {
  // A process starts in the "C" locale, in which gettext hands messages back untranslated; ""
  // takes the locale from the environment.
  std::setlocale(LC_ALL, "");
  texts::SetUpTranslation(DataPath("locale"));
}

QtMessageHandler gPrevious = nullptr;
bool gWatching = false;
// What Qt said while the display was opened: kind, category, text.
struct Held {
  QtMsgType type;
  std::string category, text;
};
// Kept in order of arrival for the replay in DisplayOpened. The entries own copies of their
// strings, because the pointers in Qt's log context need not outlive the handler call.
std::vector<Held> gHeld;

void NoDisplayHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Qt aborts the process once a handler returns from a fatal message, so this branch must not
  // return.
  if (type == QtFatalMsg) {
    SetUpTextsEarly();
    const std::string line = NoDisplayText(qEnvironmentVariable("DISPLAY").toStdString(),
                                           qEnvironmentVariable("WAYLAND_DISPLAY").toStdString());
    std::fprintf(stderr, "%s\n", line.c_str());
    // _Exit runs no exit handlers or static destructors and need not flush stdio, so buffered
    // output is written out first.
    std::fflush(nullptr);
    std::_Exit(1);
  }
  gHeld.push_back({type, context.category ? context.category : "", message.toStdString()});
}

// A missing value is reported once, by the first loop; the checks below skip an option listed
// there. "kestrum a.hxqo --export" gives two lines: --export needs its value, and --export needs
// --to.
std::string ExportProblems(const CommandLine& command) {
  std::string text;
  for (const QString& option : command.missingValues)
    text += Arg(texts::Translate("kestrum: %1 needs its value: kestrum FILE.hxqo --export FORMAT --to FOLDER"),
                option.toStdString()) +
            "\n";
  if (!command.exportFormat.isEmpty() && !ExportFormats().contains(command.exportFormat))
    text += QString::fromStdString(texts::Translate("kestrum: %1 is no export format; the formats are %2"))
                .arg(command.exportFormat, ExportFormats().join(QLatin1String(", ")))
                .toStdString() +
            "\n";
  if (command.exportFormat.isEmpty() && !command.missingValues.contains(QLatin1String("--export")))
    text +=
        texts::Translate("kestrum: --to needs --export FORMAT: kestrum FILE.hxqo --export FORMAT --to FOLDER") + "\n";
  if (command.exportFolder.isEmpty() && !command.missingValues.contains(QLatin1String("--to")))
    text +=
        texts::Translate("kestrum: --export needs --to FOLDER: kestrum FILE.hxqo --export FORMAT --to FOLDER") + "\n";
  // With an unknown option present the file is probably that argument, such as "-x.hxqo" without
  // "--", and its own line already explains this.
  if (command.file.isEmpty() && command.unknownOptions.isEmpty())
    text += texts::Translate("kestrum: --export needs a file: kestrum FILE.hxqo --export FORMAT --to FOLDER") + "\n";
  if (!command.exportFolder.isEmpty()) {
    const std::string folder = LocalPathBytes(command.exportFolder);
    struct stat st {};
    // stat follows symbolic links, so a link to a folder passes as a folder.
    if (::stat(folder.c_str(), &st) != 0)
      text +=
          Arg(Arg(texts::Translate("kestrum: the folder %1 can not be reached: %2"), folder), std::strerror(errno)) +
          "\n";
    else if (!S_ISDIR(st.st_mode))
      text += Arg(texts::Translate("kestrum: %1 is no folder"), folder) + "\n";
  }
  return text;
}

}  // namespace

// Built on the first call and kept until the program ends, so the reference stays valid. The order
// here is the order in which the unknown-format message lists the names.
const QStringList& ExportFormats() {
  static const QStringList formats{QStringLiteral("text"),     QStringLiteral("events"),  QStringLiteral("obrix"),
                                   QStringLiteral("comtrade"), QStringLiteral("en50160"), QStringLiteral("gost32145")};
  return formats;
}

CommandLine ReadCommandLine(const QStringList& args) {
  CommandLine command;
  // As first argument -wifi ends the reading: in "kestrum -wifi a.hxqo" the file stays empty and
  // no problem is recorded.
  if (args.size() >= 2 && args.at(1) == QLatin1String("-wifi")) {
    command.wifi = true;
    return command;
  }
  bool optionsEnded = false;
  qsizetype fileAt = -1;
  // "--export FORMAT", "--to FOLDER", or either with "=" and its value.
  const auto valued = [&](const QString& a, qsizetype& i, const char* name, QString& value) {
    const QString option = QLatin1String(name);
    // For "--export=text" the option has 8 characters, so the value starts at index 9: "text".
    // "--export=" gives an empty value, which is recorded below as missing.
    if (a.startsWith(option + '=')) {
      value = a.mid(option.size() + 1);
    } else if (a == option) {
      // i is the main loop's own counter, taken by reference; advancing it keeps the value from
      // being read again as the file. The next argument is the value even if it begins with "-".
      if (i + 1 < args.size())
        value = args.at(++i);
      else
        value.clear();
    } else {
      return false;
    }
    command.exporting = true;
    // A later occurrence overwrites the value but does not remove this entry, so "--export=
    // --export=text" is still reported.
    if (value.isEmpty()) command.missingValues << option;
    return true;
  };
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString& a = args.at(i);
    // A lone "-" is no option here and falls through to be taken as a file name.
    if (!optionsEnded && a.startsWith('-') && a != QLatin1String("-")) {
      if (a == QLatin1String("--"))
        optionsEnded = true;
      else if (a == QLatin1String("-batch"))
        command.batch = true;
      else if (valued(a, i, "--export", command.exportFormat) || valued(a, i, "--to", command.exportFolder))
        continue;
      else if (a != QLatin1String("-wifi"))  // -wifi after the first argument is passed over
        command.unknownOptions << a;
      continue;
    }
    if (fileAt < 0 && !a.isEmpty()) {
      command.file = a;
      // The position is kept because, after "--", -batch counts only directly behind the file. In
      // "kestrum -- -x.hxqo -batch" the file is at 2 and -batch at 3, so batch is set.
      fileAt = i;
    } else if (fileAt >= 0 && i == fileAt + 1 && a == QLatin1String("-batch")) {
      command.batch = true;  // the program's own form FILE -batch, after "--" too
    }
  }
  return command;
}

std::string CommandLineProblems(const CommandLine& command) {
  std::string text;
  for (const QString& option : command.unknownOptions)
    text += Arg(texts::Translate("kestrum: %1 is no option. A file whose name begins with \"-\" is named after "
                                 "\"--\": kestrum -- -x.hxqo, or kestrum -batch -- -x.hxqo"),
                option.toStdString()) +
            "\n";
  // "kestrum -batch -x.hxqo" gets just the line on the unknown option, not a second one asking for
  // a file.
  if (command.batch && command.file.isEmpty() && command.unknownOptions.isEmpty())
    text += texts::Translate("kestrum: -batch needs a file: kestrum FILE.hxqo -batch") + "\n";
  if (command.exporting) text += ExportProblems(command);
  return text;
}

// The whole literal is one gettext key, so changing any character of it loses the translation
// until the catalogues follow. The formats are written out by hand and have to be kept in step
// with ExportFormats().
std::string HelpText() {
  return texts::Translate(
      "Usage: kestrum [FILE]\n"
      "       kestrum FILE -batch\n"
      "       kestrum [-batch] -- FILE\n"
      "       kestrum FILE --export FORMAT --to FOLDER\n"
      "       kestrum -wifi\n"
      "       kestrum --help | --version\n"
      "\n"
      "Kestrum shows, prints and exports what a Tavik power-quality analyser logged. It downloads\n"
      "the instrument's measurements over the serial cable, from an SD card or from a WiFi SD card,\n"
      "and writes EN 50160 and GOST 32145 reports.\n"
      "\n"
      "  FILE         a measurement file to open (.hxqo, or .hxq of older versions); a second\n"
      "               start on the same display hands it to the program that runs there\n"
      "  FILE -batch  opens FILE, saves a copy beside it as FILE_test.hxqo and ends, with or\n"
      "               without a display and without asking; exit status 0 when both worked,\n"
      "               1 otherwise\n"
      "  FILE --export FORMAT --to FOLDER\n"
      "               writes FILE's export into FOLDER, as the export dialogs write and name it,\n"
      "               with or without a display and without asking; FORMAT is text (every\n"
      "               parameter, Max, Avg and Min), events (only the events), obrix, comtrade\n"
      "               (the waveform records), en50160 or gost32145 (the RTF reports); exit\n"
      "               status 0 when every file was written, 1 otherwise, with the reason\n"
      "  --           ends the options: FILE after it may begin with \"-\"\n"
      "  -wifi        offers the WiFi SD-card download although no card's network is seen\n"
      "  --help       this text\n"
      "  --version    the program's version\n"
      "\n"
      "The language is KESTRUM_TAVIK_LANG (de, en), else the user's locale.\n");
}

std::string VersionText() {
  std::string text = QString::fromStdString(texts::Translate("Kestrum %1 (build %2, revision %3)"))
                         .arg(QString::fromLatin1(ProgramVersionText), QString::number(ProgramBuildNumber),
                              QString::fromLatin1(kRevisionText))
                         .toStdString() +
                     "\n";
  const std::string library = FileVersionText("libZelvo_Tavik.so");
  // An empty version text leaves the library's line out.
  if (!library.empty()) text += Arg(texts::Translate("Instrument library %1"), library) + "\n";
  return text;
}

int AnswerInformationRequest(int argc, char** argv) {
  if (argc < 2) return -1;
  const bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
  const bool version = std::strcmp(argv[1], "--version") == 0;
  if (!help && !version) return -1;
  // Has to come before the texts are built, since they are translated at the moment of lookup.
  SetUpTextsEarly();
  const std::string text = help ? HelpText() : VersionText();
  std::fputs(text.c_str(), stdout);
  // stdout may be buffered, so a failed write can first show at the flush; its result therefore
  // decides between 0 and 1.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

std::string NoDisplayText(const std::string& display, const std::string& waylandDisplay) {
  // DISPLAY is named when both variables are set; with DISPLAY empty and WAYLAND_DISPLAY
  // "wayland-0" the text names wayland-0.
  const std::string which =
      display.empty() && waylandDisplay.empty()
          ? texts::Translate("DISPLAY and WAYLAND_DISPLAY are not set")
          : Arg(texts::Translate("the display %1 does not answer"), display.empty() ? waylandDisplay : display);
  return Arg(texts::Translate("kestrum: no display to show its windows on (%1). Without a display it converts a "
                              "measurement file in batch mode: kestrum FILE.hxqo -batch"),
             which);
}

void WatchForNoDisplay() {
  gWatching = true;
  gPrevious = qInstallMessageHandler(NoDisplayHandler);
}

void DisplayOpened() {
  // Makes a call without a preceding WatchForNoDisplay, or a second call, do nothing.
  if (!gWatching) return;
  gWatching = false;
  // The old handler goes back before the replay; otherwise a message logged during the loop would
  // be appended to gHeld while it is being iterated.
  qInstallMessageHandler(gPrevious);
  for (const Held& h : gHeld) {
    // File, line and function were not kept, so they are passed as 0 and null. The category
    // pointer refers into h, which outlives the call.
    const QMessageLogContext context(nullptr, 0, nullptr, h.category.empty() ? nullptr : h.category.c_str());
    gPrevious(h.type, context, QString::fromStdString(h.text));
  }
  gHeld.clear();
}

}  // namespace ks::shell
