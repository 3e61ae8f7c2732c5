#include "app/view/power_selection.h"

#include <initializer_list>

namespace ks::view {

namespace {

using BoxNames = std::initializer_list<const char*>;

bool AnyTicked(const charts::FillerView& view, BoxNames boxes) {
  for (const char* b : boxes)
    if (view.PageBoxChecked(b)) return true;
  return false;
}

bool TotalsOnly(const charts::FillerView& view, BoxNames withoutPhases, BoxNames withPhases) {
  return AnyTicked(view, withoutPhases) && !AnyTicked(view, withPhases);
}

bool HiddenByMode(const charts::FillerView& view) {
  switch (view.MeasurementConfig().pm) {
    case 0: return TotalOnlyPowerSelection(view);
    case 1:
    case 2: return TotalOnlyPowerSelectionClassic(view);
    default: return false;
  }
}

}  // namespace

bool TotalOnlyPowerSelection(const charts::FillerView& view) {
  return TotalsOnly(view,
                    {"CheckPActiva", "CheckPAparente", "CheckPReactiva", "CheckPF", "CheckDPF", "CheckVAHarm",
                     "CheckVAUnb", "CheckHarmPollution", "CheckEffFactor"},
                    {"CheckWFund", "CheckVAFund", "CheckCosPhi", "CheckDistPower"});
}

bool TotalOnlyPowerSelectionClassic(const charts::FillerView& view) {
  return TotalsOnly(view, {"CheckPActiva", "CheckPAparente", "CheckPReactiva", "CheckPF", "CheckVAHarm", "CheckVAUnb"},
                    {"CheckWFund", "CheckVAFund", "CheckDPF", "CheckEffFactor", "CheckHarmPollution", "CheckCosPhi",
                     "CheckDistPower"});
}

bool PowerChannelHidden(const charts::FillerView& view, int channel) { return channel == 0 && HiddenByMode(view); }

bool PowerPhaseHidden(const charts::FillerView& view, int channel) {
  return channel >= 0 && channel <= 2 && HiddenByMode(view);
}

}  // namespace ks::view
