// The channel rules of the record constructors: one row per (class, type,
// topology, flags, channel-information entries) giving (mask, channel count,
// array counts). Every class of the Medida family appears at least once.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "app/model/channel_info.h"
#include "app/model/records.h"

namespace ks {
namespace {

// The parameter comes first here; the table itself stores only the pair of count and mask under
// it.
struct Entry {
  uint32_t parameter, count, mask;
};

// What a constructor left behind, reduced to four numbers. The channel count and the array size
// are kept apart because they can differ: Vout has no channels and still has arrays of eight.
struct Got {
  int code;
  int mask;
  int count;
  int arrays;  // the common element count of the four arrays; -1 when they differ
};

// The record must come in by reference. Copying a Medida brings statusWords back to eight
// elements, so a copy of a record shrunk to three channels would show unequal arrays and give -1.
Got Summarize(const Medida& m) {
  const uint32_t n = m.maxValues.size();
  const bool same = m.avgValues.size() == n && m.minValues.size() == n && m.statusWords.size() == n;
  return {m.type, m.mask, m.channelCount, same ? int(n) : -1};
}

using Maker = std::function<Got(char, int32_t, bool, bool)>;

// These four adapters give constructors with different parameters the one signature of Maker and
// drop what a class does not take. The record is a temporary that lives until Summarize has
// returned its numbers by value.
#define TP(C) [](char t, int32_t p, bool, bool) { return Summarize(C(t, p)); }
#define TPVC(C) [](char t, int32_t p, bool v, bool c) { return Summarize(C(t, p, v, c)); }
#define TOPO(C) [](char, int32_t p, bool, bool) { return Summarize(C(p)); }
// With this one the type, topology and flags of a row only fill their columns. THD built this way
// keeps mask 0 and arrays of eight, although its row names topology 3 and both flags.
#define DEF(C) [](char, int32_t, bool, bool) { return Summarize(C()); }

// The type and topology serve twice: they go to the constructor and they also select the part of
// the table where the entries are placed. The last three numbers are separate expectations and
// none is worked out from another.
struct Case {
  const char* cls;
  Maker make;
  int code;
  char type;
  int32_t topology;
  bool hasVoltage, hasCurrent;
  std::vector<Entry> entries;  // under [type][topology][mode 15]
  int mask, count, arrays;
};

// ROW(class, constructor kind, code, type, topology, has-voltage, has-current,
//     mask, count, array counts, channel-information entries...)
#define ROW(C, maker, code, type, topo, v, c, mask, count, arrays, ...) \
  Case { #C, maker(C), code, type, topo, v, c, std::vector < Entry>{__VA_ARGS__ }, mask, count, arrays }

// In the masks of the full Medida rule the low four bits are voltage channels and the high four
// are current channels. Topology 3 gives 0x0B for voltage alone, which is bits 0, 1 and 3 and so
// three channels. With both flags THD gives 0xBB and six. Where a rule sets the channels, the
// arrays shrink to the same count.
const std::vector<Case>& Cases() {
  // A mask of zero comes with two array sizes. RMSVoltPhPh in topology 2 has a rule that yields no
  // channels, so its arrays shrink to 0. With type '4' RMSVoltPhN gets no rule, and its arrays
  // keep the eight elements they start with. Some rows break the link between mask and count on
  // purpose of the class itself: DVV has mask 0x01 but four channels, and AmpsDC with type '4' has
  // a mask but no channels.
  static const std::vector<Case> cases = {
      // the full Medida rule
      ROW(Medida, TPVC, 77, '5', 3, true, false, 0x0B, 3, 3),
      ROW(Medida, TPVC, 77, '5', 5, true, true, 0x11, 2, 2),
      ROW(Medida, TPVC, 77, '5', 0, true, true, 0xFF, 8, 8),
      ROW(Medida, TPVC, 77, '4', 0, true, true, 0x00, 0, 8),
      ROW(Medida, TPVC, 77, '5', 10, true, true, 0x00, 0, 8),
      ROW(Medida, DEF, 77, '5', 0, false, false, 0x00, 0, 8),
      ROW(MedidaHalfCycle, TPVC, 71, '5', 1, true, true, 0x77, 6, 6),
      ROW(MedidaPeak, TPVC, 81, '5', 2, true, false, 0x09, 2, 2),
      ROW(MedidaDC, TPVC, 109, '5', 7, false, true, 0xF0, 4, 4),
      ROW(MedidaFund, TPVC, 100, '5', 4, true, true, 0x77, 6, 6),
      ROW(MedidaCrestFactor, TPVC, 74, '5', 9, true, true, 0xFF, 8, 8),
      ROW(Waveform, TPVC, 55, '5', 6, true, false, 0x07, 3, 3),
      ROW(MedidaPhi, TPVC, 3, '5', 8, false, true, 0x70, 3, 3),
      ROW(THD, TPVC, 72, '5', 3, true, true, 0xBB, 6, 6),
      ROW(THD, DEF, 72, '5', 3, true, true, 0x00, 0, 8),
      // voltage
      ROW(RMSVoltPhN, TP, 0, '5', 1, false, false, 0x0F, 4, 4),
      ROW(RMSVoltPhN, TP, 0, '5', 2, false, false, 0x09, 2, 2),
      ROW(RMSVoltPhN, TP, 0, '4', 1, false, false, 0x00, 0, 8),
      ROW(RMSVoltPhPh, TP, 1, '5', 2, false, false, 0x00, 0, 0),
      ROW(RMSVoltPhPh, TP, 1, '5', 3, false, false, 0x03, 2, 2),
      ROW(Overdeviation, TP, 4, '5', 1, false, false, 0x07, 3, 3),
      ROW(Underdeviation, TP, 5, '5', 2, false, false, 0x01, 1, 1),
      ROW(VoltsDC, TP, 183, '5', 5, false, false, 0x01, 1, 1),
      ROW(THD_GF, TPVC, 113, '5', 1, true, false, 0x07, 3, 3),
      ROW(THD_GR, TPVC, 114, '5', 0, false, true, 0xF0, 4, 4),
      ROW(THD_SF, TPVC, 115, '5', 2, true, true, 0x99, 4, 4),
      ROW(THD_SR, TPVC, 123, '5', 5, true, true, 0x11, 2, 2),
      ROW(TDD, TPVC, 150, '5', 7, false, true, 0xF0, 4, 4),
      ROW(THDW_GF, TP, 124, '5', 0, false, false, 0x07, 3, 3),
      ROW(THDW_GR, TP, 125, '5', 3, false, false, 0x03, 2, 2),
      ROW(Vin, TP, 144, '5', 0, false, false, 0x00, 0, 8),
      ROW(Vout, TP, 145, '5', 0, false, false, 0x07, 0, 8),
      ROW(Vout, DEF, 145, '5', 0, false, false, 0x07, 0, 8),
      ROW(DVV, DEF, 151, '5', 0, false, false, 0x01, 4, 8),
      ROW(VoltTol, TP, 127, '5', 2, false, false, 0x0F, 4, 4),
      ROW(VoltMod, TP, 129, '5', 10, false, false, 0x00, 0, 8),
      // current
      ROW(RMSCurrent, TP, 2, '5', 7, false, false, 0xF0, 4, 4),
      ROW(Ain, TP, 146, '5', 7, false, false, 0x00, 0, 8),
      ROW(Aout, TP, 147, '5', 7, false, false, 0x70, 0, 8),
      ROW(KFactorA, TP, 52, '5', 7, false, false, 0x70, 3, 3),
      ROW(KFactorW, TP, 54, '5', 2, false, false, 0x01, 1, 1),
      ROW(AmpsDC, TP, 184, '5', 0, false, false, 0x0F, 4, 4),
      ROW(AmpsDC, TP, 184, '5', 2, false, false, 0x09, 2, 2),
      ROW(AmpsDC, TP, 184, '4', 3, false, false, 0x0B, 0, 8),  // whatever the type
      // mains signalling
      ROW(Mains1V3s, TOPO, 79, '5', 3, false, false, 0x0B, 3, 3),
      ROW(Mains1, TOPO, 78, '5', 5, false, false, 0x01, 1, 1),
      ROW(Mains2, TOPO, 110, '5', 0, false, false, 0x0F, 4, 4),
      ROW(Mains2V3s, TOPO, 111, '5', 1, false, false, 0x07, 3, 3),
      ROW(Mains2V3s, TOPO, 111, '5', 11, false, false, 0x00, 0, 8),
      // power: entry of id 19 with two channels or more, else the power rule
      ROW(PActiva, TP, 87, '5', 7, false, false, 0x08, 1, 1),
      ROW(PActiva, TP, 87, '5', 7, false, false, 0x07, 3, 3, {19, 3, 0x07}),
      ROW(PActiva, TP, 87, '5', 7, false, false, 0x08, 1, 1, {19, 1, 0x01}),
      ROW(PActiva, TP, 87, '4', 0, false, false, 0x0F, 4, 4),  // the rule takes any type
      ROW(PActiva, DEF, 87, '5', 0, false, false, 0x00, 0, 8),
      ROW(PAparente, TP, 67, '5', 0, false, false, 0x0F, 4, 4),
      ROW(FactorPotencia, TP, 49, '5', 2, false, false, 0x09, 2, 2),
      ROW(EActiva, TP, 119, '5', 4, false, false, 0x0F, 4, 4),
      ROW(EReactiva, TP, 118, '5', 1, false, false, 0x08, 1, 1),
      ROW(EAparente, TP, 56, '5', 3, false, false, 0x0B, 3, 3),
      ROW(DPotencia, TP, 101, '5', 5, false, false, 0x08, 1, 1),
      ROW(VAFullClassic, TP, 96, '5', 6, false, false, 0x08, 1, 1),
      ROW(VAFullIEEE, TP, 135, '5', 8, false, false, 0x08, 1, 1),
      ROW(PF_Classic, TP, 15, '5', 9, false, false, 0x0F, 4, 4),
      ROW(PF_IEEE, TP, 138, '5', 7, false, false, 0x08, 1, 1),
      ROW(EForward, TP, 30, '5', 1, false, false, 0x0F, 4, 4, {19, 4, 0x0F}),
      ROW(EReverse, TP, 31, '5', 2, false, false, 0x09, 2, 2),
      ROW(THDW, TP, 104, '5', 1, false, false, 0x08, 1, 1),
      ROW(Win, TP, 148, '5', 0, false, false, 0x08, 0, 8),
      ROW(Wout, TP, 149, '5', 0, false, false, 0x08, 0, 8),
      // power: PActiva's result, replaced by the class's own entry of two or more
      ROW(PReactiva, TP, 86, '5', 1, false, false, 0x08, 1, 1, {112, 1, 0x01}),
      ROW(PReactiva, TP, 86, '5', 1, false, false, 0x0F, 4, 4, {112, 4, 0x0F}),
      ROW(PReactiva, TP, 86, '5', 1, false, false, 0x09, 2, 2, {19, 4, 0x0F}, {112, 2, 0x09}),
      ROW(PReactiva, TP, 86, '5', 1, false, false, 0x0F, 4, 4, {19, 4, 0x0F}, {112, 1, 0x08}),
      ROW(DFactorPotencia, TP, 50, '5', 5, false, false, 0x09, 2, 2, {32, 2, 0x09}),
      ROW(PF_Pos, TP, 126, '5', 4, false, false, 0x0F, 4, 4, {113, 1, 0x08}),
      ROW(WFund, TP, 7, '5', 1, false, false, 0x0F, 4, 4, {111, 4, 0x0F}),
      ROW(WFundClassic, TP, 8, '5', 1, false, false, 0x09, 2, 2, {26, 2, 0x09}),
      ROW(WFundIEEE, TP, 9, '5', 1, false, false, 0x08, 1, 1),
      ROW(VAPos, TP, 10, '5', 1, false, false, 0x0F, 4, 4, {110, 4, 0x0F}),
      ROW(VAFundClassic, TP, 11, '5', 1, false, false, 0x07, 3, 3, {108, 3, 0x07}),
      ROW(VAFundIEEE, TP, 136, '5', 1, false, false, 0x09, 2, 2, {189, 2, 0x09}),
      ROW(VARFund, TP, 14, '5', 1, false, false, 0x0F, 4, 4, {28, 4, 0x0F}),
      ROW(VARFundIEEE, TP, 137, '5', 0, false, false, 0x0F, 4, 4, {190, 1, 0x08}),
      ROW(DPF_Classic, TP, 16, '5', 0, false, false, 0x09, 2, 2, {109, 2, 0x09}),
      ROW(DPF_IEEE, TP, 139, '5', 5, false, false, 0x0F, 4, 4, {192, 4, 0x0F}),
      ROW(CosPhi_Classic, TP, 17, '5', 6, false, false, 0x09, 2, 2, {159, 2, 0x09}),
      ROW(CosPhi_IEEE, TP, 140, '5', 6, false, false, 0x08, 1, 1),
      // one channel is enough for HarmDistortion, two for HarmDist_IEEE
      ROW(HarmDistortion, TP, 12, '5', 0, false, false, 0x08, 1, 1, {114, 1, 0x08}),
      ROW(HarmDistortion, TP, 12, '5', 0, false, false, 0x0F, 4, 4),
      ROW(HarmDist_IEEE, TP, 141, '5', 0, false, false, 0x08, 1, 1, {114, 1, 0x08}, {194, 1, 0x01}),
      ROW(HarmDist_IEEE, TP, 141, '5', 0, false, false, 0x09, 2, 2, {114, 1, 0x08}, {194, 2, 0x09}),
      // power factor rule, then the entry of id 33
      ROW(CosenoPhi, TP, 51, '5', 4, false, false, 0x07, 3, 3),
      ROW(CosenoPhi, TP, 51, '5', 4, false, false, 0x09, 2, 2, {33, 2, 0x09}),
      ROW(CosenoPhi, TP, 51, '5', 2, false, false, 0x09, 2, 2, {33, 1, 0x08}),
      ROW(CosenoPhi, TP, 51, '5', 10, false, false, 0x00, 0, 8),
      // efficiency rule (also topology -1), then the entry of id 117
      ROW(EfficiencyFactor, TP, 18, '5', -1, false, false, 0x80, 1, 1),
      ROW(EfficiencyFactor, TP, 18, '5', 0, false, false, 0x08, 1, 1),
      ROW(EfficiencyFactor, TP, 18, '5', 1, false, false, 0x04, 1, 1, {117, 1, 0x04}),
      ROW(EfficiencyFactor, TP, 18, '4', 1, false, false, 0x00, 0, 0),
      ROW(EffFactor_IEEE, TP, 143, '5', 1, false, false, 0x0F, 4, 4, {117, 4, 0x0F}, {196, 1, 0x08}),
      ROW(EffFactor_IEEE, TP, 143, '5', 1, false, false, 0x09, 2, 2, {196, 2, 0x09}),
      ROW(HarmPollution, TP, 19, '5', 0, false, false, 0x08, 1, 1),
      ROW(HarmPollution, TP, 19, '5', 2, false, false, 0x09, 2, 2),
      ROW(HarmPollution, TP, 19, '5', 4, false, false, 0x08, 1, 1, {147, 1, 0x08}),
      ROW(HarmPollution, TP, 19, '5', 0, false, false, 0x08, 1, 1, {117, 3, 0x07}),
      // the ActLoadUnbalance subtree: the total alone, whatever type and topology
      ROW(ActLoadUnbalance, TP, 20, '5', 0, false, false, 0x08, 1, 1),
      ROW(ActLoadUnbalance, TP, 20, '4', 12, false, false, 0x08, 1, 1),
      ROW(ActLoadUnbalancePhase, TP, 21, '5', 1, false, false, 0x08, 1, 1),
      ROW(ReactLoadUnbalance, TP, 22, '5', 2, false, false, 0x08, 1, 1),
      ROW(ReactLoadUnbalancePhase, TP, 23, '5', 3, false, false, 0x08, 1, 1),
      ROW(InducLoadUnbalance, TP, 24, '5', 4, false, false, 0x08, 1, 1),
      ROW(InducLoadUnbalancePhase, TP, 25, '5', 5, false, false, 0x08, 1, 1),
      ROW(CapacLoadUnbalance, TP, 26, '5', 6, false, false, 0x08, 1, 1),
      ROW(CapacLoadUnbalancePhase, TP, 27, '5', 7, false, false, 0x08, 1, 1),
      ROW(TotalLoadUnbalance, TP, 28, '5', 8, false, false, 0x08, 1, 1),
      ROW(TotalLoadUnbalancePhase, TP, 29, '5', 9, false, false, 0x08, 1, 1),
      ROW(LossActive, TP, 32, '5', 0, false, false, 0x08, 1, 1),
      ROW(LossReactive, TP, 33, '5', 1, false, false, 0x08, 1, 1),
      ROW(LossUnbalance, TP, 34, '5', 2, false, false, 0x08, 1, 1),
      ROW(LossHarmonic, TP, 35, '5', 3, false, false, 0x08, 1, 1),
      ROW(LossNeutral, TP, 36, '5', 4, false, false, 0x08, 1, 1),
      ROW(LossTotal, TP, 37, '5', 5, false, false, 0x08, 1, 1),
      ROW(ActualCostActive, TP, 38, '5', 6, false, false, 0x08, 1, 1),
      ROW(ActualCostReactive, TP, 39, '5', 7, false, false, 0x08, 1, 1),
      ROW(ActualCostUnbalance, TP, 40, '5', 8, false, false, 0x08, 1, 1),
      ROW(ActualCostHarmonic, TP, 41, '5', 9, false, false, 0x08, 1, 1),
      ROW(ActualCostNeutral, TP, 42, '5', 0, false, false, 0x08, 1, 1),
      ROW(ActualCostTotal, TP, 43, '5', 1, false, false, 0x08, 1, 1),
      ROW(EnergyLossActive, TP, 44, '5', 2, false, false, 0x08, 1, 1),
      ROW(EnergyLossReactive, TP, 45, '5', 3, false, false, 0x08, 1, 1),
      ROW(EnergyLossUnbalance, TP, 46, '5', 4, false, false, 0x08, 1, 1),
      ROW(EnergyLossHarmonic, TP, 47, '5', 5, false, false, 0x08, 1, 1),
      ROW(EnergyLossNeutral, TP, 58, '5', 6, false, false, 0x08, 1, 1),
      ROW(EnergyLossWhTotal, TP, 59, '5', 7, false, false, 0x08, 1, 1),
      ROW(CurrencyCostActive, TP, 60, '5', 8, false, false, 0x08, 1, 1),
      ROW(CurrencyCostReactive, TP, 61, '5', 9, false, false, 0x08, 1, 1),
      ROW(CurrencyCostUnbalance, TP, 62, '5', 0, false, false, 0x08, 1, 1),
      ROW(CurrencyCostHarmonic, TP, 63, '5', 1, false, false, 0x08, 1, 1),
      ROW(CurrencyCostNeutral, TP, 64, '5', 2, false, false, 0x08, 1, 1),
      ROW(CurrencyCostTotal, TP, 91, '5', 3, false, false, 0x08, 1, 1),
      ROW(LossLoadActive, TP, 152, '5', 4, false, false, 0x08, 1, 1),
      ROW(LossLoadReactive, TP, 153, '5', 5, false, false, 0x08, 1, 1),
      ROW(LossLoadUnbalance, TP, 154, '5', 6, false, false, 0x08, 1, 1),
      ROW(LossLoadHarmonic, TP, 155, '5', 7, false, false, 0x08, 1, 1),
      ROW(LossLoadNeutral, TP, 156, '5', 8, false, false, 0x08, 1, 1),
      ROW(LossLoadTotal, TP, 157, '5', 9, false, false, 0x08, 1, 1),
      ROW(LossSourceUnbalance, TP, 158, '5', 0, false, false, 0x08, 1, 1),
      ROW(LossSourceHarmonic, TP, 159, '5', 1, false, false, 0x08, 1, 1),
      ROW(LossSourceTotal, TP, 160, '5', 2, false, false, 0x08, 1, 1),
      ROW(EnergyLossLoadEffective, TP, 161, '5', 3, false, false, 0x08, 1, 1),
      ROW(EnergyLossLoadReactive, TP, 162, '5', 4, false, false, 0x08, 1, 1),
      ROW(EnergyLossLoadUnbalance, TP, 163, '5', 5, false, false, 0x08, 1, 1),
      ROW(EnergyLossLoadDistortion, TP, 164, '5', 6, false, false, 0x08, 1, 1),
      ROW(EnergyLossLoadNeutral, TP, 165, '5', 7, false, false, 0x08, 1, 1),
      ROW(EnergyLossLoadTotal, TP, 166, '5', 8, false, false, 0x08, 1, 1),
      ROW(EnergyLossSourceUnbalance, TP, 167, '5', 9, false, false, 0x08, 1, 1),
      ROW(EnergyLossSourceDistortion, TP, 168, '5', 0, false, false, 0x08, 1, 1),
      ROW(EnergyLossSourceTotal, TP, 169, '5', 1, false, false, 0x08, 1, 1),
      ROW(EnergyLossTotal, TP, 170, '5', 2, false, false, 0x08, 1, 1),
      // motor analyser
      ROW(NemaHVF, DEF, 176, '5', 0, false, false, 0x07, 3, 3),
  };
  // The table is built on the first call and then shared, so the reference stays valid for the
  // rest of the run. For the power rows, follow PReactiva in topology 1: entry 19 {4, 0x0F} first
  // gives 0x0F, then its own entry 112 {2, 0x09} replaces that with 0x09. If entry 112 has only
  // one channel it is passed over and 0x0F stays. With neither entry usable, the power rule gives
  // 0x08.
  return cases;
}

// The constructors read the global channel table, so entries left by another test would change
// their results.
class ChannelRules : public testing::Test {
 protected:
  void SetUp() override { ResetChannelInfoTableForTest(); }
  void TearDown() override { ResetChannelInfoTableForTest(); }
};

// Runs each row against a table that holds only that row's entries, then checks that the rows
// together reach the whole Medida family.
TEST_F(ChannelRules, MaskCountAndArrayCountsByClassTopologyAndEntries) {
  // Collects the type codes of the rows for the completeness check after the loop.
  std::set<int> covered;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(testing::Message() << c.cls << " type " << c.type << " topology " << c.topology);
    // The fixture resets once for the whole test, but the rows need it one by one. Entry 19 of the
    // second PActiva row, {3, 0x07} in topology 7, would otherwise still be there for PF_IEEE,
    // which expects the plain rule's 0x08 in the same topology.
    ResetChannelInfoTableForTest();
    // The mode is set directly, since FillChannelInfo would also load the built-in entries. For
    // topology 1 these include parameter 19 with {4, 15}, and the first PReactiva row could then
    // no longer show the power rule's single channel. It has to be 15 because the entries below
    // are stored under that mode.
    ChannelInfoMode = 15;
    for (const Entry& e : c.entries)
      channelInfoTable[c.type][uint32_t(c.topology)][15][e.parameter] = {e.count, e.mask};
    // The constructor reads the table while it runs, so the mode and the entries must be in place
    // before this call.
    const Got got = c.make(c.type, c.topology, c.hasVoltage, c.hasCurrent);
    EXPECT_EQ(got.code, c.code);
    EXPECT_EQ(got.mask, c.mask);
    EXPECT_EQ(got.count, c.count);
    EXPECT_EQ(got.arrays, c.arrays);
    covered.insert(c.code);
  }
  // Goes through the type codes themselves and not the rows, so a class added to the Medida family
  // fails here until it has a row above.
  for (int code = 0; code < kTypeCodeCount; ++code)
    if (FamilyOf(code) == Family::Medida) {
      EXPECT_TRUE(covered.count(code)) << "no row for code " << code;
    }
}

// Entries are looked up under the mode of the last fill, not under any other.
TEST_F(ChannelRules, LookupsUseTheModeOfTheLastFill) {
  // Unlike the row test, this one uses the built-in entries. In topology 4 under mode 15 both
  // parameter 113 and parameter 117 hold {1, 8}: one channel is too few for PF_Pos but enough for
  // EfficiencyFactor.
  FillChannelInfo('5', 4, 15, 0);
  EXPECT_EQ(Summarize(PF_Pos('5', 4)).mask, 0x0F);            // id 113 has count 1: PActiva's id 19 stays
  EXPECT_EQ(Summarize(EfficiencyFactor('5', 4)).mask, 0x08);  // id 117 {1, 8} taken
  FillChannelInfo('5', 4, 16, 0);                             // an empty combination
  // The entry {1, 8} for parameter 117 is still stored under mode 15, but the lookup now goes to
  // mode 16 and finds nothing. The result is the efficiency rule's own 0x07 for topology 4.
  EXPECT_EQ(Summarize(EfficiencyFactor('5', 4)).mask, 0x07);
  FillChannelInfo('5', 5, 15, 0);
  // Topology 5 has no entry 19 under mode 15, so the PActiva step can give only the power rule's
  // single channel. Two channels with mask 0x09 show that PReactiva's own entry was found and
  // replaced it.
  Got q = Summarize(PReactiva('5', 5));
  EXPECT_EQ(q.mask, 0x09);
  EXPECT_EQ(q.count, 2);
}

TEST_F(ChannelRules, MedidaRuleZeroesTheUsedSlots) {
  // Topology 3 with voltage alone gives mask 0x0B and three channels. The values are packed into
  // slots 0 to 2, although the mask's bits are 0, 1 and 3, so a slot number is not a bit number.
  Medida m('5', 3, true, false);
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(m.maxValues[s], 0.0f);
    EXPECT_EQ(m.avgValues[s], 0.0f);
    EXPECT_EQ(m.minValues[s], 0.0f);
    EXPECT_EQ(m.statusWords[s], 0u);
  }
}

// A copy keeps the header, the channel fields and the three value arrays, each with its own count.
// The status words are the exception: they start again as eight zeros, whatever the source held.
TEST(MedidaCopy, StatusWordsZeroedAndCountsBelowCapacityCarried) {
  RMSVoltPhN src('5', 2);  // mask 0x09, two channels
  src.timeStamp = 40179.5;
  src.reservedFlag = 7;
  // The three counts differ from one another, so a copy that used one count for all the arrays
  // would be noticed.
  src.maxValues.resize(2);
  src.avgValues.resize(1);
  src.minValues.resize(3);
  // This fills all eight places, also those beyond the counts just set. Only then can the test
  // tell a value that was left out from one that was never there.
  for (int s = 0; s < 8; ++s) {
    src.maxValues[s] = 10.0f + s;
    src.avgValues[s] = 20.0f + s;
    src.minValues[s] = 30.0f + s;
    src.statusWords[s] = 0x0E;
  }
  RMSVoltPhN copy(src);
  EXPECT_EQ(copy.type, 0);
  EXPECT_EQ(copy.timeStamp, 40179.5);
  EXPECT_EQ(copy.mask, 0x09);
  EXPECT_EQ(copy.channelCount, 2);
  EXPECT_EQ(copy.reservedFlag, 7);
  EXPECT_EQ(copy.maxValues.size(), 2u);
  EXPECT_EQ(copy.avgValues.size(), 1u);
  EXPECT_EQ(copy.minValues.size(), 3u);
  EXPECT_EQ(copy.maxValues[1], 11.0f);
  EXPECT_EQ(copy.maxValues[2], 0.0f);  // beyond the count: not copied
  // The same slot is copied here because minValues has a count of three, while slot 2 of
  // maxValues, with a count of two, stayed at zero.
  EXPECT_EQ(copy.minValues[2], 32.0f);
  // The source was built with two channels, so its status array had shrunk to two; the copy does
  // not take over that count.
  EXPECT_EQ(copy.statusWords.size(), 8u);
  for (int s = 0; s < 8; ++s) EXPECT_EQ(copy.statusWords[s], 0u);
  // a copy through the family root keeps the derived code
  PReactiva q('5', 0);
  // Only the Medida part is copied, but the code is taken from the source object and not set anew
  // to Medida's own 77.
  Medida m(q);
  EXPECT_EQ(m.type, 86);
}

// A count can be larger than the storage, because resize takes the number as given. The copy must
// carry the 9 and still stop after eight values, so the loop limit has to be the smaller of count
// and capacity.
TEST(MedidaCopy, CountAboveCapacityCopiesOnlyTheCapacity) {
  Medida src;
  src.maxValues.resize(9);  // a count nobody checked
  Medida copy(src);
  EXPECT_EQ(copy.maxValues.size(), 9u);  // carried, the copy stops at 8 values
}

}  // namespace
}  // namespace ks
