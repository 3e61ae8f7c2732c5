#include "app/model/texts/parameter_names.h"

#include "app/model/texts/text_table_data.h"

namespace ks::texts {

namespace {

std::string Compose(const TranslatedTextTable& table, const data::ParameterDef& def) {
  std::string text;
  for (size_t k = 0; k < def.fragmentCount; ++k) {
    const data::Fragment& p = data::kParameterFragments[def.firstFragment + k];
    switch (p.kind) {
      case data::FragmentKind::Label: text += table.Text(static_cast<Label>(p.id)); break;
      case data::FragmentKind::MemoLine: text += table.Line(static_cast<Memo>(p.id), p.line); break;
      case data::FragmentKind::Fixed: text += p.fixed; break;
    }
  }
  return text;
}

}  // namespace

const std::string* ParameterNameMap::Find(uint8_t code) const {
  auto it = names_.find(code);
  return it == names_.end() ? nullptr : &it->second;
}

void ParameterNameMap::Build(const TranslatedTextTable& table) {
  names_.clear();
  for (const auto& def : data::kParameterNames) names_[def.code] = Compose(table, def);
}

std::string ParameterNameOf(const TranslatedTextTable& table, uint8_t code) {
  for (const auto& def : data::kParameterNames) {
    if (def.code == code) return Compose(table, def);
  }
  return {};
}

}  // namespace ks::texts
