// The Energy Losses page's controls as data: the family and cause lists the
// measurement's records offer, and the state of the ten quantity boxes, the
// aggregate box and the cause list for a selection.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ks::view {

// The families of `CBEnergyLosses` and the causes of `CBLossesType` (the
// lines of `MemoEnergyLossCombo`).
enum class LossFamily : uint8_t { PowerLoss, ActualCost, EnergyLoss, AccumulatedCosts };
enum class LossCause : int8_t { None = -1, Load = 0, Source = 1, Combined = 2 };

// The first firmware number of the generation with load-side and
// source-side loss kinds.
inline constexpr int32_t kLossGenerationFirmware = 4056120;

using HasRecords = std::function<bool(uint8_t code)>;

struct EnergyLossLists {
  std::vector<LossFamily> families;
  std::vector<LossCause> causes;
};
EnergyLossLists EnergyLossComboLists(const HasRecords& has);

struct BoxState {
  std::string name;
  bool checked = false;
  bool enabled = false;
};
struct EnergyLossBoxes {
  std::vector<BoxState> boxes;                                // the boxes set, in this order
  std::vector<std::pair<std::string, std::string>> captions;  // box, new caption
  std::optional<bool> aggregateEnabled;                       // `CheckAcumLosses` enabled; unticked when not
  std::optional<bool> causeEnabled;                           // `CBLossesType` enabled
  bool causeToLast = false;                                   // select the cause list's last line
};
// The family in force (none: nothing changes) and the selected cause.
EnergyLossBoxes UpdateEnergyLossBoxes(std::optional<LossFamily> family, LossCause cause, int32_t firmware,
                                      const HasRecords& has);

// Something of the family is ticked with records (both classes of a
// two-class cell count).
bool EnergyLossDrawable(LossFamily family, const std::function<bool(const std::string&)>& ticked,
                        const HasRecords& has);

}  // namespace ks::view
