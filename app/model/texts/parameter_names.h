// The main window's parameter names: record type code -> translated caption,
// for 168 of the 185 type codes, built once from the translated text table.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "app/model/texts/translated_text_table.h"

namespace ks::texts {

class ParameterNameMap {
 public:
  // The caption of code; a code without a name gives an empty text and, like
  // the map it stands for, keeps that empty entry from then on.
  const std::string& operator[](uint8_t code) { return names_[code]; }
  // Looks up without adding an entry; nullptr for a code without a name.
  const std::string* Find(uint8_t code) const;
  size_t size() const { return names_.size(); }
  bool empty() const { return names_.empty(); }
  const std::map<uint8_t, std::string>& entries() const { return names_; }

  // Fills the map from the table's current (translated) texts: one text per
  // named code, copied, so later changes of the table do not show here.
  void Build(const TranslatedTextTable& table);

 private:
  std::map<uint8_t, std::string> names_;
};

// The caption of one code from the table, or an empty text for a code
// without a name.
std::string ParameterNameOf(const TranslatedTextTable& table, uint8_t code);

}  // namespace ks::texts
