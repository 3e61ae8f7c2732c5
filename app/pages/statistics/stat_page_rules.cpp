#include "app/pages/statistics/stat_page_rules.h"

#include <charconv>

#include "app/model/texts/translated_text_table.h"

namespace ks::statistics {

using texts::Label;
using texts::Memo;

namespace {

bool Contains(const std::string& text, const std::string& part) {
  return !part.empty() && text.find(part) != std::string::npos;
}

int32_t PhaseBase(const std::string& phase) {
  const std::string label = phase.substr(0, phase.find(' '));
  const auto& table = texts::MainTextTable();
  for (Memo memo : {Memo::FasesEU, Memo::FasesUS, Memo::FasesEU_Delta, Memo::FasesUS_Delta, Memo::CorrientesEU,
                    Memo::CorrientesUS}) {
    for (size_t k = 0; k < 3 && k < table.LineCount(memo); ++k) {
      if (table.Line(memo, k) == label) return static_cast<int32_t>(k);
    }
  }
  return 3;
}

}  // namespace

int32_t StatChannelFromPhase(const std::string& phase, const std::string& parameter) {
  int32_t offset = 0;
  bool current = false;
  for (Label l : {Label::CadenaCurrent, Label::CadenaAmpsHarmonics, Label::CadenaHalfCycleCurrent, Label::CadenaARms,
                  Label::CadenaKFactorA, Label::CadenaAIn, Label::CadenaAOut, Label::CadenaTDD, Label::CadenaADC}) {
    if (Contains(parameter, texts::Tx(l))) current = true;
  }
  if (current) {
    offset = 4;
  } else if (Contains(parameter, texts::Tx(Label::CadenaTHD))) {
    offset = Contains(phase, ThdPhaseMark(true)) ? 4 : 0;
  }
  return PhaseBase(phase) + offset;
}

std::string ThdPhaseMark(bool current) {
  return "(" + texts::Tx(current ? Label::CadenaCurrent : Label::CadenaVoltage) + ")";
}

std::vector<std::string> HarmonicOrderItems(int32_t appMode) {
  std::vector<std::string> items{texts::Tx(Label::T_SelectHarmOrder)};
  const int first = appMode == 1 ? 2 : 0;
  const int last = appMode == 1 ? 25 : 50;
  for (int n = first; n <= last; ++n) items.push_back("H" + std::to_string(n));
  return items;
}

std::optional<int32_t> HarmonicOrderOfItem(const std::string& item) {
  if (item.size() < 2) return std::nullopt;
  const char* begin = item.data() + 1;
  const char* end = item.data() + item.size();
  int32_t value = 0;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace ks::statistics
