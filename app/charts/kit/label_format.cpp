#include "app/charts/kit/label_format.h"

#include <optional>

namespace ks::charts {

bool LoadCurrentEntered(const std::string& text) {
  const std::optional<double> v = ParseLocaleNumber(text);
  return v && *v > 0;
}

}  // namespace ks::charts
