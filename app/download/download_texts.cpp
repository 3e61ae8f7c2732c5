#include "app/download/download_texts.h"

#include <iterator>
#include <stdexcept>

#include "kestrum/result_code.h"

namespace ks::download {

namespace {

constexpr const char* kLabelTexts[] = {
#define KS_DOWNLOAD_LABEL_TEXT(name, text) text,
    KS_DOWNLOAD_LABELS(KS_DOWNLOAD_LABEL_TEXT)
#undef KS_DOWNLOAD_LABEL_TEXT
};

static_assert(std::size(kLabelTexts) == kDialogLabelCount, "kDialogLabelCount names the last label");

const char* const kWarningLines[] = {"n/a", "Please select a shorter interval",
                                     "Till time must be greater than From time"};

// The codes of a WiFi card's download say what went wrong in words, not by
// the code's name.
struct CardText {
  int32_t code;
  const char* text;
};
constexpr CardText kCardTexts[] = {
    {25, "The WiFi SD card has no such address."},
    {26, "The address of the WiFi SD card is not valid."},
    {27, "The WiFi SD card cannot be reached. Check that the computer is joined to its network and its address."},
    {28, "The WiFi SD card did not answer in time."},
    {29, "The network library could not be started."},
    {30, "The network interface to the WiFi SD card failed."},
    {31, "The host name of the WiFi SD card cannot be found."},
    {32, "The WiFi SD card refused the request for a file."},
};

std::vector<std::vector<std::string>> EnglishMemos() {
  std::vector<std::string> errors;
  for (int32_t c = 0; c < zelvo::kResultCodeCount; ++c) errors.emplace_back(zelvo::ResultCodeMessage(c));
  for (const CardText& t : kCardTexts) errors[static_cast<size_t>(t.code)] = t.text;
  std::vector<std::string> endsEarly(kStoreEndsEarlyErasedBesideStepLine + 1);
  for (uint32_t kind = zelvo::kShortfallEvents; kind < kStoreEndsEarlyQuestionLine; ++kind) {
    endsEarly[kind] = zelvo::StoreShortfallMessage(kind);
    if (const char* question = zelvo::StoreShortfallQuestion(kind))
      endsEarly[kStoreEndsEarlyQuestionLine + kind] = question;
  }
  endsEarly[kStoreEndsEarlyErasedBesideStepLine] = zelvo::TrendEntryErasedBesideStepMessage();
  return {errors, std::vector<std::string>(std::begin(kWarningLines), std::end(kWarningLines)), endsEarly};
}

}  // namespace

DownloadTextTable::DownloadTextTable() { Reset(); }

void DownloadTextTable::Reset() {
  labels_.assign(std::begin(kLabelTexts), std::end(kLabelTexts));
  memos_ = EnglishMemos();
}

const std::string& DownloadTextTable::Line(DialogMemo memo, size_t line) const {
  return memos_.at(static_cast<size_t>(memo)).at(line);
}

std::string DownloadTextTable::ResultCodeText(int32_t result) const {
  // Over the cable the store is the instrument's, not an SD card's.
  if (overTheCable_ && result == 2) return Text(DialogLabel::CadenaInstrumentReadError);
  const auto& lines = memos_[static_cast<size_t>(DialogMemo::TextoErrores)];
  if (result < 0 || static_cast<size_t>(result) >= lines.size()) return std::string();
  return lines[static_cast<size_t>(result)];
}

void DownloadTextTable::Translate(const Translator& translate) {
  Reset();
  for (auto& l : labels_) l = translate(l.c_str());
  for (auto& memo : memos_)
    for (auto& l : memo)
      if (!l.empty()) l = translate(l.c_str());
}

const char* DownloadTextTable::English(DialogLabel label) { return kLabelTexts[static_cast<size_t>(label)]; }

DownloadTextTable& DownloadTexts() {
  static DownloadTextTable table;
  return table;
}

}  // namespace ks::download
