// The download dialog's own translatable texts: its hidden labels, the memo
// TextoErrores (one line per result code of the instrument library), the
// memo MemoWarnings and the memo MemoStoreEndsEarly (the library's words for
// a store that ends early, kept beside its result-code texts). English until translated; the English texts are the
// gettext message ids. Read at the moment of use, so a language change shows
// at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ks::download {

#define KS_DOWNLOAD_LABELS(X)                                                                                \
  X(CadenaCantOpen, "Can't open")                                                                            \
  X(CadenaNoMeasurements, "There are no measurements")                                                       \
  X(CadenaCheckAllScreens, "Check all screens")                                                              \
  X(CadenaUncheckAllScreens, "Uncheck all screens")                                                          \
  X(CadenaChannels, "Select channel")                                                                        \
  X(CadenaSeries, "Select series")                                                                           \
  X(CadenaQueryMeasOverview, "Querying Measurement Overview ... ")                                           \
  X(CadenaReadMeasEventList, "Reading Measurement Event List ... ")                                          \
  X(CadenaReadMeasEvent, "Reading Measurement Event ... ")                                                   \
  X(CadenaReadMeasTrend, "Reading Measurement Trend ... ")                                                   \
  X(CadenaReadPowerWave, "Reading Power Wave ... ")                                                          \
  X(CadenaReadSetup, "Reading Setup ... ")                                                                   \
  X(CadenaReadEN50160, "Reading EN50160... ")                                                                \
  X(CadenaReadGR32145, "Reading GR32145... ")                                                                \
  X(CadenaBackupStore, "Saving store backup...")                                                             \
  X(CadenaRestoreStore, "Restoring store backup...")                                                         \
  X(CadenaReadLimits, "Reading Limits ... ")                                                                 \
  X(CadenaDecodMeasOverview, "Decoding Measurement Overview ... ")                                           \
  X(CadenaDecodMeasEventList, "Decoding Measurement Event List ... ")                                        \
  X(CadenaDecodMeasEvent, "Decoding Measurement Event ... ")                                                 \
  X(CadenaDecodMeasTrend, "Decoding Measurement Trend ... ")                                                 \
  X(CadenaDecodMeasTrendFin, "Decoding Measurement Trend finished")                                          \
  X(CadenaDecodPowerWave, "Decoding Power Wave ... ")                                                        \
  X(CadenaDecodSetup, "Decoding Setup ... ")                                                                 \
  X(CadenaDecodDeviceInfo, "Decoding Device Information ...")                                                \
  X(CadenaMonitorNotAvail, "Preview chart is not available in Monitor mode")                                 \
  X(CadenaPreviewNotAvail, "Preview chart not available")                                                    \
  X(CadenaDownScreens, "Downloading screens ... ")                                                           \
  X(CadenaScreensDownloaded, "Screens downloaded")                                                           \
  X(CadenaSelectTask, "Select task for backup")                                                              \
  X(CadenaTaskSaved, "Task saved")                                                                           \
  X(CadenaTaskRestored, "Task restored")                                                                     \
  X(CadenaAvailable, " MB Memory Available")                                                                 \
  X(CadenaDiscAvailable, " GB Scratch Memory")                                                               \
  X(CadenaVessorFWCheck_1, "Instrument firmware ")                                                           \
  X(CadenaVessorFWCheck_2, " or newer is required with this version of Kestrum. ")                           \
  X(LabelEmptyMeasurement, "No measurement data available")                                                  \
  X(LabelZeroScreens, "There are no screens")                                                                \
  X(lblHintDesc, "Please use the SD Card for faster download.")                                              \
  X(CadenaTimeLeftAbout, ", about %1 left")                                                                  \
  X(CadenaTimeLeftAtLeast, ", at least %1 left")                                                             \
  X(CadenaInvalidStore, "Invalid Store")                                                                     \
  X(CadenaNoAnswerFor, " - no answer from the instrument for %1")                                            \
  X(CadenaLookingForInstrument_1, "Looking for the instrument at ")                                          \
  X(CadenaLookingForInstrument_2, " baud ...")                                                               \
  X(CadenaConnecting, "Connecting to the instrument ...")                                                    \
  X(CadenaReadingStoreLists, "Reading the store lists ...")                                                  \
  X(CadenaReadingCard, "Reading the card ...")                                                               \
  X(CadenaInstrumentReadError, "Unspecified error during reading from the instrument.")                      \
  X(CadenaNotATaskBackup, "The file is not a task backup.")                                                  \
  X(CadenaConnectionTitle, "Kestrum - Connecting to the instrument")                                         \
  X(CadenaPortNoDevice, "The port %1 names no device.")                                                      \
  X(CadenaPortMissing, "There is no serial port %1. Is the instrument's cable plugged in?")                  \
  X(CadenaPortDenied,                                                                                        \
    "You may not open the serial port %1: it belongs to the group %2, and your user %3 is not in it.\n"      \
    "Ask your administrator to let you in (sudo adduser %3 %2), then log out and in again.")                 \
  X(CadenaPortDeniedSession,                                                                                 \
    "You may not open the serial port %1 in this session: your user %3 was let into the group %2 after you " \
    "logged in.\nLog out and in again.")                                                                     \
  X(CadenaPortDeniedOther, "You may not open the serial port %1. Ask your administrator for access to it.")  \
  X(CadenaPortNotSerial, "%1 is not a serial port.")                                                         \
  X(CadenaPortSettings, "The serial port %1 does not take the line settings the instrument needs: %2.")      \
  X(CadenaPortOpenFailed, "The serial port %1 can not be opened: %2.")                                       \
  X(CadenaNoAnswerAt, "No instrument answers at %1. %2")                                                     \
  X(CadenaScreenMissing, "This screen is missing on the card.")                                              \
  X(CadenaDownloadWarning, "Kestrum - Warning - Download")                                                   \
  X(CadenaDLLWarning, "Kestrum - Warning - ")

enum class DialogLabel : uint16_t {
#define KS_DOWNLOAD_LABEL_ENUM(name, text) name,
  KS_DOWNLOAD_LABELS(KS_DOWNLOAD_LABEL_ENUM)
#undef KS_DOWNLOAD_LABEL_ENUM
};
inline constexpr size_t kDialogLabelCount = static_cast<size_t>(DialogLabel::CadenaDLLWarning) + 1;

// MemoStoreEndsEarly: the lines of a store that ends early, by what ended
// early (line = StoreShortfallKind, %1 whole, %2 promised; a trend's step
// %3 to %5, TrendStepTexts), then the question
// whether to keep what is whole, by what ended early (line
// kStoreEndsEarlyQuestionLine + StoreShortfallKind; empty for what is only told),
// then the words put before a step's when the trend index has also lost an
// entry (line kStoreEndsEarlyErasedBesideStepLine, %3 its first file).
enum class DialogMemo : uint16_t { TextoErrores, MemoWarnings, MemoStoreEndsEarly };
inline constexpr size_t kStoreEndsEarlyQuestionLine = 9;
inline constexpr size_t kStoreEndsEarlyErasedBesideStepLine = 2 * kStoreEndsEarlyQuestionLine;

class DownloadTextTable {
 public:
  using Translator = std::function<std::string(const char* msgid)>;

  DownloadTextTable();
  const std::string& Text(DialogLabel label) const { return labels_[static_cast<size_t>(label)]; }
  // Line `line` of a memo; std::out_of_range when the memo has no such line.
  const std::string& Line(DialogMemo memo, size_t line) const;
  size_t LineCount(DialogMemo memo) const { return memos_[static_cast<size_t>(memo)].size(); }
  // The TextoErrores line of a result code; empty for a code without a line.
  // Over the cable a failed read of the store names the instrument.
  std::string ResultCodeText(int32_t result) const;
  void SetOverTheCable(bool on) { overTheCable_ = on; }

  // Every text from its English id through translate; always starts from English.
  void Translate(const Translator& translate);
  void Reset();

  static const char* English(DialogLabel label);

 private:
  std::vector<std::string> labels_;
  std::vector<std::vector<std::string>> memos_;
  bool overTheCable_ = false;
};

// The dialog's table (one for the program).
DownloadTextTable& DownloadTexts();
inline const std::string& Dx(DialogLabel label) { return DownloadTexts().Text(label); }

}  // namespace ks::download
