#include "app/model/texts/translated_text_table.h"

#include <stdexcept>

#include "app/model/texts/text_table_data.h"

namespace ks::texts {

TranslatedTextTable::TranslatedTextTable() { Reset(); }

void TranslatedTextTable::Reset() {
  labels_.clear();
  for (const auto& l : data::kLabels) labels_.emplace_back(l.english);
  memos_.clear();
  for (const auto& m : data::kMemos) memos_.emplace_back(m.lines, m.lines + m.lineCount);
}

const std::string& TranslatedTextTable::Line(Memo memo, size_t line) const {
  const auto& lines = memos_[static_cast<size_t>(memo)];
  if (line >= lines.size()) {
    throw std::out_of_range(std::string("line ") + std::to_string(line) + " of " + Name(memo) + " (" +
                            std::to_string(lines.size()) + " lines)");
  }
  return lines[line];
}

void TranslatedTextTable::Translate(const Translator& translate) {
  Reset();
  for (size_t i = 0; i < labels_.size(); ++i) {
    if (!labels_[i].empty()) labels_[i] = translate(data::kLabels[i].english);
  }
  for (size_t m = 0; m < memos_.size(); ++m) {
    for (size_t i = 0; i < memos_[m].size(); ++i) {
      // An empty id would give the catalogue's header.
      if (!memos_[m][i].empty()) memos_[m][i] = translate(data::kMemos[m].lines[i]);
    }
  }
}

const char* TranslatedTextTable::Name(Label label) { return data::kLabels[static_cast<size_t>(label)].name; }
const char* TranslatedTextTable::Name(Memo memo) { return data::kMemos[static_cast<size_t>(memo)].name; }
const char* TranslatedTextTable::English(Label label) { return data::kLabels[static_cast<size_t>(label)].english; }

std::optional<Label> TranslatedTextTable::FindLabel(std::string_view name) {
  for (int i = 0; i < kLabelCount; ++i) {
    if (name == data::kLabels[i].name) return static_cast<Label>(i);
  }
  return std::nullopt;
}

std::optional<Memo> TranslatedTextTable::FindMemo(std::string_view name) {
  for (int i = 0; i < kMemoCount; ++i) {
    if (name == data::kMemos[i].name) return static_cast<Memo>(i);
  }
  return std::nullopt;
}

TranslatedTextTable& MainTextTable() {
  static TranslatedTextTable table;
  return table;
}

}  // namespace ks::texts
