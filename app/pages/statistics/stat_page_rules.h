// Rules of the statistics page that need no widgets: the channel a phase text
// names, the harmonic-order list and the checked reading of an order item.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ks::statistics {

// The channel index (0..7) of the phase text for the parameter text. The
// label before the first blank picks line 0, 1 or 2 of the phase memos
// (else 3); a current parameter, or a THD parameter with a phase marked as a
// current (ThdPhaseMark), adds 4. The text decides, so the prompt gives 3, or
// 7 for a current.
int32_t StatChannelFromPhase(const std::string& phase, const std::string& parameter);

// The mark a THD phase item ends in: "(Voltage)" or "(Current)", their words
// as the text table has them now (the user's language).
std::string ThdPhaseMark(bool current);

// The order list: the prompt, then "H2".."H25" in application mode 1, else
// "H0".."H50".
std::vector<std::string> HarmonicOrderItems(int32_t appMode);

// The order an item names: the number after its first character. None for a
// text that is not a whole number there (the prompt).
std::optional<int32_t> HarmonicOrderOfItem(const std::string& item);

}  // namespace ks::statistics
