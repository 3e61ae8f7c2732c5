// Texts of the event records that the view's pages, the spreadsheet, the
// printed event list and the text export share.
#pragma once

#include <cstdint>
#include <string>

namespace ks {

// The detail text of an event-with-waveform flag word: empty unless bit 0
// (detail event) is set; then four blanks and "( detail down )" when bit 13
// is set, "( detail up )" when it is clear (the main window's translated
// texts).
std::string EventFlagText(uint32_t flags);

}  // namespace ks
