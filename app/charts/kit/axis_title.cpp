/*
 * Builds axis titles from a name and its units and reads a lone unit back out, trimming blanks
 * both ways so the two agree.
 */
#include "app/charts/kit/axis_title.h"

#include <algorithm>

namespace ks::charts {
namespace {

std::string_view Trimmed(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  // An all-blank string ends here, so the search for the last non-blank below is sure to find one.
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string PrefixedUnit(int exponent, std::string_view unit) {
  const char* prefix = exponent == 3 ? "k" : exponent == 6 ? "M" : exponent == 9 ? "G" : "";
  return prefix + std::string(Trimmed(unit));
}

std::string AxisTitle(std::string_view name, const std::vector<std::string>& units) {
  // Views into the strings of units, which must stay alive until the title is built.
  std::vector<std::string_view> written;
  for (const std::string& u : units) {
    const std::string_view unit = Trimmed(u);
    if (!unit.empty() && std::find(written.begin(), written.end(), unit) == written.end()) written.push_back(unit);
  }
  std::string title(Trimmed(name));
  if (written.empty()) return title;
  if (!title.empty()) title += ' ';
  title += '(';
  for (size_t i = 0; i < written.size(); ++i) {
    if (i > 0) title += ", ";
    title += written[i];
  }
  return title + ')';
}

std::string UnitOfAxisTitle(std::string_view title) {
  const size_t close = title.rfind(')');
  const size_t open = title.rfind('(', close);
  // The title must end with the closing parenthesis and hold one opening one: "A (V) (W)" gives
  // nothing.
  if (close == std::string_view::npos || open == std::string_view::npos || close + 1 != title.size() ||
      title.find('(') != open)
    return {};
  const std::string_view unit = Trimmed(title.substr(open + 1, close - open - 1));
  // AxisTitle joins units with a comma, so one here means several.
  if (unit.empty() || unit == "-" || unit.find(',') != std::string_view::npos) return {};
  return std::string(unit);
}

}  // namespace ks::charts
