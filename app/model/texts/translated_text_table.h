// The main window's table of translated texts: 632 labels and 24 memos, read
// by name (a label's text, or a memo's line by zero-based index) at the moment
// of use. The English design texts are also the gettext message ids; the main
// window translates the table once, right after it has set up gettext.
//
// Plain C++: the model, the file readers and the decoders read their messages
// from here without Qt.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/texts/text_ids.h"

namespace ks::texts {

class TranslatedTextTable {
 public:
  // A translator gets an English message id and gives its translation (or the
  // id itself when the catalogue has none).
  using Translator = std::function<std::string(const char* msgid)>;

  // Holds the English texts.
  TranslatedTextTable();

  const std::string& Text(Label label) const { return labels_[static_cast<size_t>(label)]; }
  // Line `line` of a memo; std::out_of_range when the memo has no such line.
  const std::string& Line(Memo memo, size_t line) const;
  size_t LineCount(Memo memo) const { return memos_[static_cast<size_t>(memo)].size(); }

  // Replaces every label and every memo line by its translation; empty lines
  // stay empty. Always starts from the English texts.
  void Translate(const Translator& translate);
  // Back to the English texts.
  void Reset();

  // The design names, for diagnostics and tests.
  static const char* Name(Label label);
  static const char* Name(Memo memo);
  static std::optional<Label> FindLabel(std::string_view name);
  static std::optional<Memo> FindMemo(std::string_view name);
  static const char* English(Label label);

 private:
  std::vector<std::string> labels_;
  std::vector<std::vector<std::string>> memos_;
};

// The program's table (the main window's); English until translated.
TranslatedTextTable& MainTextTable();

// Shorthands for the program's table.
inline const std::string& Tx(Label label) { return MainTextTable().Text(label); }
inline const std::string& TxLine(Memo memo, size_t line) { return MainTextTable().Line(memo, line); }

}  // namespace ks::texts
