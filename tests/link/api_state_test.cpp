// The call-state machine: every state against every call id.
#include "lib/link/api/api_state.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "kestrum/result_code.h"

namespace zelvo {
namespace {

struct StateRow {
  int32_t state;
  bool keepsEveryOther;  // "every call not listed under moves"
  std::set<int32_t> keeps;
  std::map<int32_t, int32_t> moves;
};

// The transitions, transcribed from the table the machine follows.
const std::vector<StateRow>& Table() {
  static const std::vector<StateRow> rows = {
      {0, false, {0, 2, 8, 13}, {{1, 1}}},
      {1, false, {0, 1, 13}, {{2, 0}, {32, 2}}},
      {2, false, {0, 1, 13, 32}, {{2, 0}, {3, 4}, {6, 7}}},
      {4, false, {1, 3, 4, 5, 13, 31, 32}, {{2, 0}, {15, 9}, {16, 9}, {17, 9}, {18, 9}}},
      {7, false, {6, 8, 13, 32}, {{2, 0}, {7, 8}}},
      {8, false, {7, 9, 10, 11, 12, 13, 14, 24}, {{2, 0}, {8, 7}, {15, 9}, {16, 9}, {17, 9}, {18, 9}}},
      {9, false, {3, 4, 5, 7, 15, 16, 17, 18, 19, 24, 25, 26, 30}, {{2, 0}, {8, 7}, {20, 10}}},
      {10, true, {}, {{2, 0}, {8, 7}, {23, 11}}},
      {11, true, {}, {{2, 0}, {8, 7}}},
  };
  return rows;
}

std::optional<int32_t> Expected(int32_t state, int32_t call) {
  if (call < 0 || call > 32) return std::nullopt;
  for (const StateRow& r : Table()) {
    if (r.state != state) continue;
    if (auto m = r.moves.find(call); m != r.moves.end()) return m->second;
    if (r.keepsEveryOther || r.keeps.count(call)) return state;
    return std::nullopt;
  }
  return std::nullopt;  // 3, 5, 6 and anything else: every call refused
}

TEST(ApiStateTable, EveryStateAndCallIdGivesTheListedOutcome) {
  for (int32_t state = -1; state <= 12; ++state) {
    for (int32_t call = -1; call <= 33; ++call) {
      SCOPED_TRACE(testing::Message() << "state " << state << " call " << call);
      std::optional<int32_t> want = Expected(state, call);
      EXPECT_EQ(ApiNextState(state, call), want);

      ApiState machine;
      machine.ForceState(state);
      EXPECT_EQ(machine.Check(call), want ? ZLV_NO_ERROR : ZLV_INVALID_SEQUENCE);
      EXPECT_EQ(machine.state(), state) << "a check never moves";
      EXPECT_EQ(machine.Commit(call), want ? ZLV_NO_ERROR : ZLV_INVALID_SEQUENCE);
      EXPECT_EQ(machine.state(), want ? *want : state);
    }
  }
}

TEST(ApiStateTable, RoadsAndSummaryRules) {
  // The serial road and the folder road.
  ApiState serial;
  for (auto [call, next] : std::vector<std::pair<int32_t, int32_t>>{{kCallInitDll, 1},
                                                                    {kCallMakeBaseFolders, 2},
                                                                    {kCallInitCommunication, 7},
                                                                    {kCallConnect, 8},
                                                                    {kCallStoreListData, 9},
                                                                    {kCallQueryOverview, 10},
                                                                    {kCallQueryEventList, 11},
                                                                    {kCallDisconnect, 7}}) {
    ASSERT_EQ(serial.Commit(call), ZLV_NO_ERROR) << call;
    EXPECT_EQ(serial.state(), next);
  }
  ApiState folder;
  for (auto [call, next] : std::vector<std::pair<int32_t, int32_t>>{
           {kCallInitDll, 1}, {kCallMakeBaseFolders, 2}, {kCallOpenFolder, 4}, {kCallStoreListScreens, 9}}) {
    ASSERT_EQ(folder.Commit(call), ZLV_NO_ERROR);
    EXPECT_EQ(folder.state(), next);
  }
  EXPECT_EQ(folder.Commit(kCallCancelDll), ZLV_NO_ERROR);
  EXPECT_EQ(folder.state(), kStateLoaded);

  const int32_t states[] = {0, 1, 2, 4, 7, 8, 9, 10, 11};
  for (int32_t s : states) {
    // Trend, event, power wave and reports need 10 or 11.
    for (int32_t call :
         {kCallQueryTrend, kCallQueryEvent, kCallQueryPowerWave, kCallQuery50160Report, kCallQuery32145Report})
      EXPECT_EQ(ApiNextState(s, call).has_value(), s == 10 || s == 11) << s << " " << call;
    // Setup, limits, pixel information, device information need 9 to 11.
    for (int32_t call :
         {kCallQuerySetup, kCallQueryDirectLimits, kCallQueryTrendPixelInfo, kCallQueryDeviceInformation})
      EXPECT_EQ(ApiNextState(s, call).has_value(), s >= 9) << s << " " << call;
    // Screens need 8 to 11; instrument control 8, 10 or 11.
    EXPECT_EQ(ApiNextState(s, kCallQueryScreen).has_value(), s >= 8) << s;
    for (int32_t call : {9, 10, 11, 12, 14})
      EXPECT_EQ(ApiNextState(s, call).has_value(), s == 8 || s == 10 || s == 11) << s << " " << call;
    // The library's data revision is refused only in state 9.
    EXPECT_EQ(ApiNextState(s, kCallQueryDllDataRevision).has_value(), s != 9) << s;
    // Cancel goes back to 0 from anywhere.
    EXPECT_EQ(ApiNextState(s, kCallCancelDll), 0);
  }
}

}  // namespace
}  // namespace zelvo
