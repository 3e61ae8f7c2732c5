// The Voltage and Current page's channel-box tables: selection x wiring x
// counters to the boxes' enabled and ticked states and the charts' shown flags.
#include "app/view/volts_amps_boxes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app/model/kestrum_db_binding.h"
#include "app/model/records.h"
#include "tests/container/container_fixture.h"

namespace ks::view {
namespace {

using namespace ks::charts;

// Boxes as text: Canal1..4 | Canal12, 23, 31 | Canal5..8, each '-' off,
// 'e' enabled, 'c' ticked, 'E' both.
std::string Text(const ChannelBoxSet& b) {
  auto one = [](const ChannelBoxState& s) { return s.enabled ? (s.checked ? 'E' : 'e') : (s.checked ? 'c' : '-'); };
  std::string t;
  for (const auto& s : b.phase) t += one(s);
  t += '|';
  for (const auto& s : b.line) t += one(s);
  t += '|';
  for (const auto& s : b.current) t += one(s);
  return t;
}

ChannelBoxSet Parse(const std::string& t) {
  ChannelBoxSet b;
  std::vector<ChannelBoxState*> all;
  for (auto& s : b.phase) all.push_back(&s);
  for (auto& s : b.line) all.push_back(&s);
  for (auto& s : b.current) all.push_back(&s);
  size_t i = 0;
  for (char c : t) {
    if (c == '|') continue;
    *all[i++] = {c == 'e' || c == 'E', c == 'c' || c == 'E'};
  }
  return b;
}

std::string Shown(const bool (&s)[8]) {
  std::string t;
  for (bool b : s) t += b ? '1' : '0';
  return t;
}

struct Case {
  const char* name;
  std::set<std::string> selected;
  int32_t topology;
  std::vector<CountRow> counts;
  const char* shownBefore;
  const char* boxesBefore;
  uint8_t firstHalfCycleMask;  // 0: no half-cycle record in the store
  const char* boxesAfter;
  const char* shownAfter;
};

class VoltsAmpsBoxes : public ::testing::TestWithParam<Case> {};

TEST_P(VoltsAmpsBoxes, TableRowsSetTheBoxesAndShownFlags) {
  KS_REQUIRE_DB_LIBRARY();  // every store, also one in memory, is made by the record database
  const Case& c = GetParam();
  ks::vector store;
  store.SetOwnerDeviceType(test::kMemoryOwner);
  if (c.firstHalfCycleMask) {
    auto* m = new Medida();
    m->type = code::MedidaHalfCycle;
    m->timeStamp = 46000.0;
    m->SetChannels(c.firstHalfCycleMask, MaskBitCount(c.firstHalfCycleMask));
    store.Append(OwnedRecord(m));
  }
  RecordCountTable counts;
  for (CountRow r : c.counts) counts.value[r] = 1;
  bool exists[8];
  bool shown[8];
  for (int k = 0; k < 8; ++k) {
    exists[k] = true;
    shown[k] = c.shownBefore[k] == '1';
  }
  VoltsAmpsBoxInputs in;
  in.selected = [&c](std::string_view n) { return c.selected.count(std::string(n)) > 0; };
  in.topology = c.topology;
  in.counts = &counts;
  in.exists = exists;
  in.shown = shown;
  in.store = &store;
  ChannelBoxSet boxes = Parse(c.boxesBefore);
  SetVoltsAmpsBoxes(in, boxes);
  EXPECT_EQ(Text(boxes), c.boxesAfter);
  EXPECT_EQ(Shown(shown), c.shownAfter);
}

const Case kCases[] = {
    // Half cycle on a line-to-line wiring: the phase boxes off, the line
    // boxes offered; Canal4 follows the neutral of the first record.
    {"HalfCycleTopology1",
     {"RBHalfCycle"},
     1,
     {CountMedidaHalfCycleV, CountMedidaHalfCycleA},
     "11111111",
     "EEEE|---|EEEE",
     0x0F,
     "---E|EEE|EEEE",
     "11111111"},
    {"HalfCycleTopology4",
     {"RBHalfCycle"},
     4,
     {CountMedidaHalfCycleV},
     "11111111",
     "EEEE|---|EEEE",
     0x07,
     "----|EEE|----",
     "11111111"},
    {"HalfCycleTopology7",
     {"RBHalfCycle"},
     7,
     {CountMedidaHalfCycleV},
     "11101111",
     "EEEE|---|EEEE",
     0x0F,
     "---e|EEE|----",
     "11101111"},
    {"HalfCycleTopology8",
     {"RBHalfCycle"},
     8,
     {CountMedidaHalfCycleV},
     "11111111",
     "EEEE|---|EEEE",
     0x0F,
     "---E|EEE|----",
     "11111111"},
    // On a star the line boxes stay as they were.
    {"HalfCycleStar",
     {"RBHalfCycle"},
     0,
     {CountMedidaHalfCycleV},
     "11111111",
     "EEEE|eee|EEEE",
     0x07,
     "EEE-|eee|----",
     "11111111"},
    // Half cycle without voltage records: the voltage charts are not shown.
    {"HalfCycleWithoutVoltages",
     {"RBHalfCycle"},
     0,
     {CountMedidaHalfCycleA},
     "11111111",
     "EEEE|---|----",
     0,
     "---E|---|EEEE",
     "00001111"},
    // Peak voltages without peak currents tick every voltage channel with
    // data; the current boxes keep their state.
    {"PeakWithoutPeakCurrent",
     {"RBPeak"},
     0,
     {CountMedidaPeakV},
     "10000000",
     "Eeee|EEE|e-e-",
     0,
     "EEEE|---|e-e-",
     "10000000"},
    {"PeakWithPeakCurrent",
     {"RBPeak"},
     0,
     {CountMedidaPeakV, CountMedidaPeakA},
     "10000000",
     "Eeee|---|e-e-",
     0,
     "Eeee|---|e-e-",
     "10000000"},
    {"FundamentalCurrentOnly",
     {"RBFundamental"},
     0,
     {CountMedidaFundA},
     "00000000",
     "EEEE|---|----",
     0,
     "----|---|EEEE",
     "00000000"},
    {"Overdeviation",
     {"RBOverdeviation"},
     0,
     {CountOverdeviation},
     "11111111",
     "EEEE|EEE|EEEE",
     0,
     "EEE-|---|----",
     "11110000"},
    // The in/out quantities leave the neutral charts 3 and 7 as they were.
    {"VinAlone", {"CBVin"}, 0, {CountVin}, "01110000", "EEEE|---|EEEE", 0, "E---|---|----", "10010000"},
    {"Vout", {"CBVout"}, 0, {CountVout}, "00010000", "EEEE|---|EEEE", 0, "EEE-|---|----", "11110000"},
    {"AinAndVin",
     {"CBVin", "CBAin"},
     0,
     {CountVin, CountAin},
     "01111111",
     "EEEE|---|EEEE",
     0,
     "E---|---|E---",
     "10011001"},
    {"InOutHidTheNeutralCharts",
     {"CBVout", "CBAout"},
     0,
     {CountVout, CountAout},
     "00010001",
     "EEEE|---|EEEE",
     0,
     "EEE-|---|EEE-",
     "11111111"},
    // Normal period: disabled boxes are unticked, phase boxes follow the
    // shown flags.
    {"NormalPeriodPhaseToNeutral",
     {"RBNormalPeriod"},
     0,
     {CountRMSVoltPhN, CountRMSCurrent},
     "10111000",
     "eeee|EEE|eeee",
     0,
     "EeEE|---|Eeee",
     "10111000"},
    {"NormalPeriodLineToLine",
     {"RBNormalPeriod"},
     1,
     {CountRMSVoltPhPh},
     "11000000",
     "----|eee|----",
     0,
     "----|EEe|----",
     "11000000"},
    // Nothing selected: nothing changes.
    {"NothingSelected", {}, 0, {CountRMSVoltPhN}, "11111111", "Ee-c|e-c|Ee-c", 0, "Ee-c|e-c|Ee-c", "11111111"},
};

INSTANTIATE_TEST_SUITE_P(Cases, VoltsAmpsBoxes, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The container binds the database when it is made: the test names the
// library itself, so it passes alone and in any order.
TEST(UpdateNeutralBox, StoreWithoutTheKindChangesNothing) {
  if (const char* bin = std::getenv("KESTRUM_BIN_DIR"))
    SetKestrumDbLibraryPath(std::string(bin) + "/libs/libKestrumDB.so");
  ks::vector store;
  store.SetOwnerDeviceType(test::kMemoryOwner);
  ChannelBoxState canal4{true, true};
  UpdateNeutralBox(store, code::MedidaPeak, false, canal4);
  EXPECT_EQ(canal4, (ChannelBoxState{true, true}));
}

}  // namespace
}  // namespace ks::view
