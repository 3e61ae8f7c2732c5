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

std::vector<std::vector<std::string>> EnglishMemos() {
  std::vector<std::string> errors;
  for (int32_t c = 0; c < zelvo::kResultCodeCount; ++c) errors.emplace_back(zelvo::ResultCodeMessage(c));
  std::vector<std::string> endsEarly(kStoreEndsEarlyQuestionLine + 1);
  for (uint32_t kind = zelvo::kShortfallEvents; kind < kStoreEndsEarlyQuestionLine; ++kind)
    endsEarly[kind] = zelvo::StoreShortfallMessage(kind);
  endsEarly[kStoreEndsEarlyQuestionLine] = zelvo::kKeepWhatIsWholeQuestion;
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
