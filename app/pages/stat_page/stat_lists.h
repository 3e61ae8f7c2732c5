// What choosing a parameter or a phase does to the statistics page's lists,
// worked out without widgets: the phase list a parameter's group builds, the
// phase and series it selects and enables, and the harmonic-order list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/model/record_kinds.h"
#include "app/pages/stat_page/stat_phases.h"
#include "app/pages/statistics/stat_page_rules.h"

namespace ks::statpage {

// What the lists are given for a chosen parameter.
struct ParamChoice {
  uint8_t code = 0;
  std::string parameter;         // the parameter list's text
  std::string normalPeriod;      // the caption of the normal-period button
  ChannelCaptions captions;      // the main window's channel captions
  const bool* exists = nullptr;  // flags of the panel of the group's page (8)
  std::optional<uint8_t> mask;   // channel mask of the code's first record; none without one
  int32_t topology = 0;
  bool lineToLine = false;  // the main window's line-to-line rule for the topology
  int32_t appMode = 0;
};

// The lists' new state; an empty optional leaves that part as it is.
struct ListPlan {
  std::optional<std::vector<std::string>> phaseItems;  // the prompt first
  std::optional<int> phaseIndex;
  std::optional<bool> phaseEnabled;
  bool phaseShown = false;  // the phase box is made visible
  std::optional<int> seriesIndex;
  std::optional<bool> seriesEnabled;
  std::optional<std::vector<std::string>> orderItems;  // built, item 1 selected, shown
};

// The page whose chart panel decides the phases a group offers; -1 for none.
int PageOfGroup(StatGroup group);

// The lists for a chosen parameter by the group of its kind. A phase index is
// never beyond the list: a list of the prompt alone selects the prompt.
ListPlan PlanForParameter(const ParamChoice& choice);

// The series a chosen phase imposes on the kind's parameter (both lists off
// their prompt): item and enabling, or none to enable it unchanged.
struct SeriesPlan {
  std::optional<int> index;
  bool enabled = true;
};
SeriesPlan PlanForPhase(uint8_t code);

}  // namespace ks::statpage
