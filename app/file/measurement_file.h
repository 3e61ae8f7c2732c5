// Opening and saving a whole measurement file: the configuration, the records
// into the container, the screens and the two monitor-report blocks of a
// Measurement (app/model/measurement.h).
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "app/file/hxqo_config.h"
#include "app/model/measurement.h"
#include "app/model/work_progress.h"

namespace ks::file {

// The questions and notices of opening and saving; the program answers with
// message boxes, tests with scripted answers.
class FileDialogs {
 public:
  enum class Answer { Yes, No, Cancel };
  virtual ~FileDialogs() = default;
  // Yes/No/Cancel question with the question icon.
  virtual Answer Ask(const std::string& text, const std::string& caption) = 0;
  // A warning or a plain notice without a caption.
  virtual void Notice(const std::string& text) = 0;
};

// A failure handed to the caller in a batch run instead of a message box.
class MeasurementFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown inside the open when its progress asks it to stop.
struct OpenStopped {};

struct OpenOptions {
  bool batch = false;  // "-batch": failures throw MeasurementFileError
  // Told of the records read; its stop request ends the open (false, no
  // notice: the user asked for it).
  WorkProgress* progress = nullptr;
};

// Reads path into m (built empty by the caller). True when the file was read.
// renamed comes back true when the user agreed to give an older-extension file
// the new extension: the file then bears renamedPath and nothing was read.
bool OpenMeasurementFile(const std::string& path, Measurement& m, FileDialogs& dialogs, const OpenOptions& options,
                         bool& renamed, std::string* renamedPath = nullptr);

// What a save asks before it shortens texts the file can not hold whole
// (TextsShortenedOnSave): each text, how many of its characters are kept and
// where it then stops; and what a batch run, which nobody answers, takes.
struct ShorteningQuestion {
  std::string caption, text, batchAnswer;
};
ShorteningQuestion AskedBeforeShortening(const std::vector<ShortenedText>& shortened);

// Writes m to path as version 5.4 through a temporary file in the same folder
// that replaces path only when complete (a symbolic link stays, the file it
// leads to is replaced). Texts the file can not hold whole are shortened only
// when the user agrees (dialogs.Ask); false without a word when the user
// does not, and in a batch run, which answers no with the question on
// standard error. False (and "Can not write file." shown, or thrown in a batch run)
// when anything failed; the old file is then as it was.
bool SaveMeasurementFile(const std::string& path, Measurement& m, FileDialogs& dialogs,
                         const OpenOptions& options = {});

// Whether the file at path begins as a measurement file does (either format's
// magic text), whatever its name: the desktop knows such a file by its first
// bytes and hands it over without its extension.
bool BeginsAsMeasurementFile(const std::string& path);

// path with its final extension replaced (the dot included): /d/x.hxq/a.hxq
// with ".hxqo" gives /d/x.hxq/a.hxqo.
std::string ReplaceFinalExtension(const std::string& path, const std::string& with);

}  // namespace ks::file
