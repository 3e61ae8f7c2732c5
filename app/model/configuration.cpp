/*
 * Turns an application mode number into its fixed English caption, or into an empty view when the
 * number has none.
 */
#include "app/model/configuration.h"

#include <iterator>

namespace ks {

std::string_view AppModeDefaultCaption(int32_t mode) {
  // The position in the array is the mode number, so the order must follow AppMode: kAppLogger is
  // 15 and picks entry 15, "Logger". The array is static and holds literals, so the returned view
  // stays valid after the call.
  static constexpr std::string_view kCaptions[] = {"Main Menu",
                                                   "Monitor",
                                                   "Unknown Mode",
                                                   "Volts/Amps/Hertz",
                                                   "Dips & Swells",
                                                   "Harmonics",
                                                   "Power & Energy",
                                                   "Flicker",
                                                   "Flicker PF5",
                                                   "Unbalance",
                                                   "Transients",
                                                   "Inrush",
                                                   "Unknown Mode",
                                                   "Calibration Mode",
                                                   "Mains Signaling",
                                                   "Logger",
                                                   "Energy Loss Calculator",
                                                   "Power Inverter Efficiency",
                                                   "Power Wave",
                                                   "Shipboard V/A/Hz",
                                                   "Motor Analyzer"};
  // The upper bound comes from the array's own size, 21, so mode 20 is the last one accepted;
  // kAppNotSet (666) and negative modes get an empty view.
  if (mode < 0 || mode >= int32_t(std::size(kCaptions))) return {};
  return kCaptions[mode];
}

}  // namespace ks
