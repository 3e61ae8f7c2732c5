#include "app/pages/stat_page/stat_phases.h"

#include "app/pages/statistics/stat_page_rules.h"

namespace ks::statpage {

namespace {

void AddCut(std::vector<std::string>& items, const std::string& caption, const char* marker,
            const std::string& suffix) {
  if (auto item = PhaseItem(caption, marker)) items.push_back(*item + suffix);
}

bool ThdUsesLineToLine(int32_t topology) {
  return topology == 1 || topology == 4 || topology == 5 || topology == 6 || topology == 8;
}

}  // namespace

std::optional<std::string> PhaseItem(const std::string& caption, const std::string& marker) {
  const size_t at = caption.find(marker);
  if (at == std::string::npos) return std::nullopt;
  return caption.substr(0, at);
}

std::vector<std::string> ThdPhaseItems(const ChannelCaptions& captions, int32_t topology, const bool exists[8]) {
  std::vector<std::string> items;
  const bool ll = ThdUsesLineToLine(topology);
  const std::string voltage = "  " + statistics::ThdPhaseMark(false);
  const std::string current = "  " + statistics::ThdPhaseMark(true);
  for (size_t k = 0; k < 3; ++k) {
    if (exists[k]) AddCut(items, ll ? captions.lineToLine[k] : captions.channel[k], "(V)", voltage);
  }
  if (exists[3]) AddCut(items, captions.channel[3], "(V)", voltage);
  for (size_t k = 4; k < 8; ++k) {
    if (exists[k]) AddCut(items, captions.channel[k], "(A)", current);
  }
  return items;
}

std::vector<std::string> VoltageHarmonicPhaseItems(const ChannelCaptions& captions, bool lineToLine,
                                                   const bool exists[8], uint8_t mask) {
  std::vector<std::string> items;
  for (size_t k = 0; k < 4; ++k) {
    if (!exists[k] || !(mask & (1u << k))) continue;
    AddCut(items, (lineToLine && k < 3) ? captions.lineToLine[k] : captions.channel[k], "(V)", "");
  }
  return items;
}

std::vector<std::string> CurrentHarmonicPhaseItems(const ChannelCaptions& captions, const bool exists[8],
                                                   uint8_t mask) {
  std::vector<std::string> items;
  for (size_t k = 4; k < 8; ++k) {
    if (exists[k] && (mask & (1u << (k - 4)))) AddCut(items, captions.channel[k], "(A)", "");
  }
  return items;
}

}  // namespace ks::statpage
