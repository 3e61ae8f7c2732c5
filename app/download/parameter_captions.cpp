/*
 * Turns measurement parameter ids into caption texts and finds the id that belongs to a given
 * caption. The forward way goes through tables of fixed identifiers, harmonic labels and runs of
 * translated labels, with special cases that depend on the caption context. The way back tries
 * texts in a set order, and the first hit decides. Several ids can share one caption, so it also
 * consults the firmware number, the delta setting, the application mode and the measurement's id
 * list in the decoder state, which has to be filled beforehand. Building a caption list also sets
 * flags about current parameters in that state.
 */
#include "app/download/parameter_captions.h"

#include <charconv>
#include <initializer_list>
#include <string_view>

#include "app/model/texts/translated_text_table.h"

namespace ks::download {

namespace {

using texts::Label;
using texts::Memo;
using texts::Tx;
using texts::TxLine;

// Ties an id to a text that is the same in every language. The forward table and the chains of the
// reverse lookup both use it; text points to string literals, so nothing has to be released.
struct FixedText {
  int32_t id;
  const char* text;
};

// Ids captioned with a fixed identifier (not translated).
constexpr FixedText kFixedCaptions[] = {
    {0, "PAR_NOT_USED"},
    {10, "PAR_UNBALANCE_AMP"},
    {15, "PAR_VV_PHI"},
    {16, "PAR_AA_PHI"},
    {17, "PAR_AV_PHI"},
    {21, "PAR_VAR_FULL"},
    {24, "PAR_VARS_FULL"},
    {27, "PAR_VA_FUND"},
    {29, "PAR_WS_FUND"},
    {30, "PAR_VAS_FUND"},
    {37, "PAR_DC"},
    {38, "PAR_DMAX"},
    {39, "PAR_TIME_D_LESS_X"},
    {40, "PAR_DC_MAX"},
    {41, "PAR_DMAX_MAX"},
    {42, "PAR_TIME_D_LESS_X_MAX"},
    {43, "PAR_V_HARMONIC_GROUP"},
    {44, "PAR_A_HARMONIC_GROUP"},
    {45, "PAR_W_HARMONIC_GROUP"},
    {46, "PAR_V_HARMONIC_SUBGROUP"},
    {47, "PAR_A_HARMONIC_SUBGROUP"},
    {48, "PAR_W_HARMONIC_SUBGROUP"},
    {49, "PAR_V_HARMONIC_ANGLE"},
    {50, "PAR_A_HARMONIC_ANGLE"},
    {51, "PAR_V_INTERHARMONIC_SUBGROUP"},
    {52, "PAR_A_INTERHARMONIC_SUBGROUP"},
    {53, "PAR_W_INTERHARMONIC_SUBGROUP"},
    {59, "PAR_FORWARD_VARS_FULL"},
    {60, "PAR_REVERSE_VARS_FULL"},
    {61, "PAR_W_HARMONIC_ANGLE"},
    {72, "PAR_V_DC_CAL"},
    {73, "PAR_A_DC_CAL"},
    {74, "PAR_PULSE_COUNTER"},
    {75, "PAR_PULSE_KWH"},
    {76, "PAR_PULSE_DIFF_FULL"},
    {77, "PAR_PULSE_DIFF_FUND"},
    {78, "PAR_PQM_VRMS"},
    {79, "PAR_PQM_HAR"},
    {80, "PAR_PQM_FLCK"},
    {81, "PAR_PQM_DIPS"},
    {82, "PAR_PQM_INTERRUPTS"},
    {83, "PAR_PQM_RVC"},
    {84, "PAR_PQM_SWELLS"},
    {86, "PAR_PQM_FREQUENCY"},
    {94, "PAR_PQM_MSIG1"},
    {95, "PAR_PQM_MSIG2"},
    {96, "PAR_PQM_MAINSSIGNALING"},
    {98, "PAR_UNBALANCE_ABS_AMP"},
    {118, "PAR_I_ACTIVE"},
    {119, "PAR_I_REACTIVE"},
    {120, "PAR_I_UNBALANCE"},
    {121, "PAR_I_HARMONIC"},
    {122, "PAR_I_NEUTRAL"},
    {154, "PAR_UNBAL_VOLT"},
    {155, "PAR_UNBAL_CURRENT"},
    {156, "PAR_UNBAL_TOTAL"},
    {170, "PAR_MAX"},
    {198, "PAR_PQM_FLCK_PST"},
};

// The label at index k belongs to id first + k, so inserting or removing a label shifts the ids of
// all labels behind it in the same run.
struct LabelRun {
  int32_t first;
  // The list does not own its labels. Their arrays live as long as kLabelRuns because the table is
  // initialised with braces at namespace scope; a list assigned later from a temporary would
  // dangle.
  std::initializer_list<Label> labels;
};

// Runs of consecutive ids captioned by one label each.
const LabelRun kLabelRuns[] = {
    {2, {Label::CadenaPeakVoltage, Label::CadenaCrestFactorVoltage}},
    {5, {Label::CadenaFrequency10s, Label::CadenaARms, Label::CadenaPeakCurrent, Label::CadenaCrestFactorCurrent}},
    {11, {Label::CadenaFundVoltage, Label::CadenaFundCurrent, Label::CadenaVoltagePhi, Label::CadenaCurrentPhi}},
    {18, {Label::CadenaCurrentPhi, Label::CadenaActivePower, Label::CadenaApparentPower}},
    {22, {Label::CadenaActiveEnergy, Label::CadenaApparentEnergy}},
    {25, {Label::CadenaPF, Label::CadenaWFundClassic}},
    {28, {Label::CadenaVARFund}},
    {31,
     {Label::CadenaReactiveEnergy, Label::CadenaDPF, Label::CadenaCosPhi, Label::CadenaPst1min, Label::CadenaPst,
      Label::CadenaPlt}},
    {54,
     {Label::CadenaHalfCycleVoltage, Label::CadenaHalfCycleCurrent, Label::CadenaPInst, Label::CadenaWhForward,
      Label::CadenaWhReverse}},
    {62,
     {Label::CadenaTHDV, Label::CadenaTHDV, Label::CadenaTHDV, Label::CadenaTHDV, Label::CadenaTHDA, Label::CadenaTHDA,
      Label::CadenaTHDA, Label::CadenaTHDA, Label::CadenaTHDW, Label::CadenaTHDW}},
    {87,
     {Label::CadenaKFactorA, Label::CadenaKFactorA, Label::CadenaKFactorW, Label::CadenaMains1, Label::CadenaMains2,
      Label::CadenaMains1V3s, Label::CadenaMains2V3s}},
    {106,
     {Label::CadenaVAFullClassic, Label::CadenaPFClassic, Label::CadenaVAFundClassic, Label::CadenaDPFClassic,
      Label::CadenaVAFund, Label::CadenaWFund, Label::CadenaReactivePower}},
    {114,
     {Label::CadenaHarmonicPower, Label::CadenaHarmPowerClassic, Label::CadenaUnbalancePower,
      Label::CadenaEfficiencyFactor}},
    {129, {Label::CadenaEnergyLossAct,     Label::CadenaEnergyLossReact,   Label::CadenaEnergyLossUnb,
           Label::CadenaEnergyLossHarm,    Label::CadenaEnergyLossNeut,    Label::CadenaEnergyLossTot,
           Label::CadenaCurrCostAct,       Label::CadenaCurrCostReact,     Label::CadenaCurrCostUnb,
           Label::CadenaCurrCostHarm,      Label::CadenaCurrCostNeut,      Label::CadenaCurrCostTot,
           Label::CadenaActualCostAct,     Label::CadenaActualCostReact,   Label::CadenaActualCostUnb,
           Label::CadenaActualCostHarm,    Label::CadenaActualCostNeutral, Label::CadenaActualCostTot,
           Label::CadenaHarmonicPollution, Label::CadenaActLoadUnbal,      Label::CadenaReactLoadUnbal,
           Label::CadenaTotLoadUnbal,      Label::CadenaActLoadUnbalAngle, Label::CadenaReactLoadUnbalAngle,
           Label::CadenaTotLoadUnbalAngle}},
    {157,
     {Label::CadenaUnderdeviation, Label::CadenaOverdeviation, Label::CadenaCosPhiClassic, Label::CadenaCapLoadUnbal,
      Label::CadenaIndLoadUnbal, Label::CadenaCapLoadUnbalAngle, Label::CadenaIndLoadUnbalAngle}},
    {171, {Label::CadenaFrequency,    Label::CadenaVIn,          Label::CadenaAIn,        Label::CadenaKwIn,
           Label::CadenaVOut,         Label::CadenaAOut,         Label::CadenaKwOut,      Label::CadenaEffPerc,
           Label::CadenaVTol,         Label::CadenaVImb,         Label::CadenaVMod,       Label::CadenaAImb,
           Label::CadenaHzTol,        Label::CadenaHzTolPerc,    Label::CadenaHzMod,      Label::CadenaHzModPerc,
           Label::CadenaWFundIEEE,    Label::CadenaVAFullIEEE,   Label::CadenaVAFundIEEE, Label::CadenaVARFundIEEE,
           Label::CadenaPFIEEE,       Label::CadenaDPFIEEE,      Label::CadenaCosPhiIEEE, Label::CadenaHarmDistIEEE,
           Label::CadenaUnbPowerIEEE, Label::CadenaEffFactorIEEE}},
    {206,
     {Label::CadenaLossTotal, Label::CadenaMotorPowerW, Label::CadenaMotorTorqueNM, Label::CadenaMotorSpeed,
      Label::CadenaMotorEfficiency, Label::CadenaNemaLVU, Label::CadenaNemaHVF, Label::CadenaNemaUDF,
      Label::CadenaNemaHDF, Label::CadenaNemaTDF, Label::CadenaMotorRelDerated, Label::CadenaMotorPowerHP,
      Label::CadenaMotorTorqueLBFT, Label::CadenaVDC, Label::CadenaADC}},
};

// Indexed by id - 123, so the order must follow ids 123 to 128. Used only for firmware below
// kLossCaptionFirmware; from there on the same ids take their text from the power-loss memo.
constexpr Label kOldLossLabels[] = {Label::CadenaLossAct,  Label::CadenaLossReact,   Label::CadenaLossUnbal,
                                    Label::CadenaLossHarm, Label::CadenaLossNeutral, Label::CadenaLossTotal};
// Indexed by id - 99: voltage zero, positive and negative at 99 to 101, then current in the same
// order at 102 to 104. The reverse lookup repeats this assignment in its own table, so both must
// change together.
constexpr Label kUnbalanceParts[] = {Label::CadenaVzero, Label::CadenaVpos, Label::CadenaVneg,
                                     Label::CadenaAzero, Label::CadenaApos, Label::CadenaAneg};
// The label of each harmonic group, in id order.
constexpr Label kHarmonicLabels[kHarmonicGroups] = {
    Label::CadenaVoltH,      Label::CadenaAmpH,  Label::CadenaWattH,      Label::CadenaVoltH,
    Label::CadenaAmpH,       Label::CadenaWattH, Label::CadenaVoltAngleH, Label::CadenaAmpAngleH,
    Label::CadenaWattAngleH, Label::CadenaVoltI, Label::CadenaAmpI,       Label::CadenaWattI};

// Both directions build the text here, so the reverse lookup compares with exactly the text that
// was handed out.
std::string UnbalancePercent() { return Tx(Label::CadenaUnbalance) + " (%)"; }

// Case-sensitive and position-independent. An empty text counts as contained in any caption,
// because find returns 0 for it, so the labels compared this way need a non-empty text.
bool Contains(const std::string& caption, const std::string& text) { return caption.find(text) != std::string::npos; }

// The order number after the first `length` characters; -1 when that is not a number.
int32_t OrderAfter(const std::string& caption, size_t length) {
  // Nothing behind the label means there is no order number. The check also keeps the start
  // pointer within the caption.
  if (length >= caption.size()) return -1;
  const char* b = caption.data() + length;
  const char* e = caption.data() + caption.size();
  int32_t n = 0;
  auto [p, ec] = std::from_chars(b, e, n);
  // The whole rest must be digits: with a length of 2, "Vh12" gives 12, while "Vh12 x" gives -1
  // because p stops before the end. A blank before the number or a value too large for int32_t
  // also ends here.
  if (ec != std::errc() || p != e) return -1;
  return n;
}

// The first id of the measurement that lies in one of the ranges; -1 when none.
int32_t FirstIdIn(const std::vector<int32_t>& ids, std::initializer_list<std::pair<int32_t, int32_t>> ranges) {
  // The order of the measurement's ids decides, not the order of the ranges. With ids 504, 351 and
  // both ranges given, the result is 504. Both bounds belong to the range.
  for (int32_t id : ids)
    for (const auto& r : ranges)
      if (id >= r.first && id <= r.second) return id;
  return -1;
}

}  // namespace

// Caption of one id. The id ranges tested here do not depend on the measurement, but the context
// chooses between texts for 1, 105, 113 and 123 to 128. Anything unknown still gets a caption, so
// the result is never an error.
std::string CaptionOfParameter(int32_t id, const CaptionContext& context) {
  for (const auto& f : kFixedCaptions)
    if (f.id == id) return f.text;
  // The caption is the group's label followed directly by the order, with no separator; the
  // reverse lookup relies on that. With groups from 300 on and 51 ids apart, as its family table
  // has them, id 458 lies in group 3 and gets 458 - 300 - 153 = 5. The first id of a group gets
  // order 0.
  if (const int g = HarmonicGroupOf(id); g >= 0)
    return Tx(kHarmonicLabels[g]) + std::to_string(id - kFirstHarmonicId - g * kHarmonicOrders);
  if (id == 1) return Tx(context.Delta() ? Label::CadenaVrmsPhPh : Label::CadenaVrmsPhN);
  // Mirror image of id 1: the two ids swap their texts with the delta setting, so together they
  // cover both voltages in either case.
  if (id == 105) return Tx(context.Delta() ? Label::CadenaVrmsPhN : Label::CadenaVrmsPhPh);
  if (id == 4) return Tx(Label::CadenaFrequency);
  // Three ids share this caption, and the reverse lookup answers it with 9.
  if (id == 9 || id == 85 || id == 197) return UnbalancePercent();
  if (id >= 99 && id <= 104) return Tx(Label::CadenaUnbalance) + " " + Tx(kUnbalanceParts[id - 99]);
  if (id == 113) return Tx(context.powerDisplay != 0 ? Label::CadenaDPF : Label::CadenaPF_Pos);
  if (id >= 123 && id <= 128) {
    // The firmware decides where the text comes from, so the same id can read differently for two
    // instruments. The reverse lookup accepts both forms.
    if (context.firmwareNumber < kLossCaptionFirmware) return Tx(kOldLossLabels[id - 123]);
    return TxLine(Memo::MemoPowerLoss, static_cast<size_t>(id - 123));
  }
  if (id >= 164 && id <= 169) return TxLine(Memo::MemoEnergyLoss, static_cast<size_t>(id - 164));
  if (id >= 199 && id <= 202) return TxLine(Memo::MemoEnergyLoss, static_cast<size_t>(id - 199 + 6));
  if (id >= 203 && id <= 205) return TxLine(Memo::MemoPowerLoss, static_cast<size_t>(id - 203 + 6));
  for (const auto& run : kLabelRuns) {
    const int32_t n = static_cast<int32_t>(run.labels.size());
    // The upper bound is exclusive, which keeps the index inside the run. Id 13 falls into the run
    // that starts at 11 with four labels and takes index 2, CadenaVoltagePhi.
    if (id >= run.first && id < run.first + n) return Tx(*(run.labels.begin() + (id - run.first)));
  }
  // An id that nothing above covers, such as 97, is captioned with its own number.
  return std::to_string(id);
}

// Returns one entry for each id, in the order given and with duplicates kept. As a side effect it
// rewrites four flags in the state from these ids, so a call with another list replaces the flags
// of the previous one.
std::vector<ParameterCaption> ParameterCaptions(const std::vector<int32_t>& ids, const CaptionContext& context,
                                                DecoderState& state) {
  // Cleared first because the loop only ever sets them; otherwise flags of an earlier measurement
  // would survive.
  state.TrackLargestCurrent = state.HasCurrentHarmonics = state.HasCurrentRms = state.HasFundamentalCurrent = false;
  std::vector<ParameterCaption> out;
  out.reserve(ids.size());
  for (int32_t id : ids) {
    if (id == 6) state.HasCurrentRms = true;
    if (id == 12) state.HasFundamentalCurrent = true;
    // Ids 66 to 69 are the ones captioned CadenaTHDA; one of them is enough.
    if (id >= 66 && id <= 69) state.TrackLargestCurrent = true;
    // The two groups captioned CadenaAmpH, 51 ids each. The current angle and CadenaAmpI groups do
    // not set the flag.
    if ((id >= 351 && id <= 401) || (id >= 504 && id <= 554)) state.HasCurrentHarmonics = true;
    out.push_back({id, CaptionOfParameter(id, context)});
  }
  return out;
}

// Finds the id for a caption by trying the texts step by step; -1 when nothing fits. The order is
// part of the result: most tests accept a caption that merely contains the label, so moving a test
// or a table row can change which id is returned. The context should be the one the caption was
// made with, since it settles texts shared by several ids.
int32_t ParameterIdFromCaption(const std::string& c, const CaptionContext& context, const DecoderState& state) {
  // Used only for the families in step 5, where ids share a text and the measurement has to show
  // which one is meant. With an empty list those lookups give -1.
  const std::vector<int32_t>& ids = state.OverviewParameterIds;
  const bool delta = context.Delta();
  struct Candidate {
    Label label;
    int32_t id;
  };
  // Returns the id of the first label contained in the caption, so the position in the list is its
  // priority.
  auto firstContained = [&](std::initializer_list<Candidate> list) -> int32_t {
    for (const auto& k : list)
      if (Contains(c, Tx(k.label))) return k.id;
    return -1;
  };
  int32_t r;

  // 1. RMS voltage, phase-to-phase and phase-to-neutral.
  if (Contains(c, Tx(Label::CadenaVrmsPhPh))) return delta ? 1 : 105;
  // Inverse of the choice made for ids 1 and 105 in CaptionOfParameter: with delta set, the
  // phase-to-neutral text belongs to 105, otherwise to 1.
  if (Contains(c, Tx(Label::CadenaVrmsPhN))) return delta ? 105 : 1;

  // 2.
  r = firstContained({{Label::CadenaPeakVoltage, 2},
                      {Label::CadenaMotorPowerHP, 217},
                      {Label::CadenaMotorTorqueLBFT, 218},
                      {Label::CadenaMotorPowerW, 207},
                      {Label::CadenaMotorTorqueNM, 208},
                      {Label::CadenaMotorSpeed, 209},
                      {Label::CadenaMotorEfficiency, 210},
                      {Label::CadenaNemaLVU, 211},
                      {Label::CadenaNemaHVF, 212},
                      {Label::CadenaNemaUDF, 213},
                      {Label::CadenaNemaHDF, 214},
                      {Label::CadenaNemaTDF, 215},
                      {Label::CadenaMotorRelDerated, 216},
                      {Label::CadenaVDC, 219},
                      {Label::CadenaADC, 220},
                      {Label::CadenaHalfCycleVoltage, 54},
                      {Label::CadenaFundVoltage, 11},
                      {Label::CadenaCrestFactorVoltage, 3},
                      {Label::CadenaVoltagePhi, 13},
                      {Label::CadenaOverdeviation, 158},
                      {Label::CadenaUnderdeviation, 157},
                      {Label::CadenaARms, 6},
                      {Label::CadenaPeakCurrent, 7},
                      {Label::CadenaHalfCycleCurrent, 55},
                      {Label::CadenaFundCurrent, 12},
                      {Label::CadenaCrestFactorCurrent, 8},
                      {Label::CadenaCurrentPhi, 14}});
  if (r >= 0) return r;

  // 3. Equal texts, a few marked as contained.
  struct Power {
    Label label;
    int32_t id;
    // False asks for the exact text, so a caption that is longer than the label is not taken for
    // it and reaches the later rows. True also accepts text around the label.
    bool contains;
  };
  const Power power[] = {{Label::CadenaActivePower, 19, false},
                         {Label::CadenaWFund, 111, false},
                         {Label::CadenaWFundClassic, 26, false},
                         {Label::CadenaWFundIEEE, 187, false},
                         {Label::CadenaApparentPower, 20, false},
                         {Label::CadenaVAFullClassic, 106, false},
                         {Label::CadenaVAFullIEEE, 188, true},
                         {Label::CadenaVAFund, 110, false},
                         {Label::CadenaVAFundClassic, 108, false},
                         {Label::CadenaVAFundIEEE, 189, false},
                         {Label::CadenaHarmonicPower, 114, false},
                         {Label::CadenaUnbalancePower, 116, true},
                         {Label::CadenaReactivePower, 112, false},
                         {Label::CadenaVARFund, 28, false},
                         {Label::CadenaVARFundIEEE, 190, false},
                         {Label::CadenaPF, 25, false},
                         {Label::CadenaPF_Pos, 113, false},
                         {Label::CadenaPFClassic, 107, false},
                         {Label::CadenaDPF, 32, false},
                         {Label::CadenaDPFClassic, 109, false},
                         {Label::CadenaCosPhi, 33, false},
                         {Label::CadenaCosPhiClassic, 159, false},
                         {Label::CadenaEfficiencyFactor, 117, true},
                         {Label::CadenaHarmonicPollution, 147, true},
                         {Label::CadenaActLoadUnbal, 148, false},
                         {Label::CadenaActLoadUnbalAngle, 151, false},
                         {Label::CadenaReactLoadUnbal, 149, false},
                         {Label::CadenaReactLoadUnbalAngle, 152, false},
                         {Label::CadenaIndLoadUnbal, 161, false},
                         {Label::CadenaIndLoadUnbalAngle, 163, false},
                         {Label::CadenaCapLoadUnbal, 160, false},
                         {Label::CadenaCapLoadUnbalAngle, 162, false},
                         {Label::CadenaTotLoadUnbal, 150, false},
                         {Label::CadenaTotLoadUnbalAngle, 153, false}};
  for (const auto& p : power)
    if (p.contains ? Contains(c, Tx(p.label)) : c == Tx(p.label)) return p.id;

  // 4. Energies, losses and costs.
  r = firstContained({{Label::CadenaActiveEnergy, 22},
                      {Label::CadenaApparentEnergy, 23},
                      {Label::CadenaReactiveEnergy, 31},
                      {Label::CadenaWhForward, 57},
                      {Label::CadenaWhReverse, 58}});
  if (r >= 0) return r;
  for (size_t line = 0; line < 9; ++line)
    if (Contains(c, TxLine(Memo::MemoPowerLoss, line)))
      return line < 6 ? 123 + static_cast<int32_t>(line) : 203 + static_cast<int32_t>(line - 6);
  // This label stands for 128 with the older captions and for 206 in the label runs, so it cannot
  // go into the list below and needs the firmware number.
  if (Contains(c, Tx(Label::CadenaLossTotal))) return context.firmwareNumber < kLossCaptionFirmware ? 128 : 206;
  // The loss labels here are those of the older firmware; the memo lines of the newer one were
  // tried above. No firmware check is needed, as both forms lead to the same ids 123 to 127.
  r = firstContained(
      {{Label::CadenaLossAct, 123},           {Label::CadenaLossReact, 124},     {Label::CadenaLossUnbal, 125},
       {Label::CadenaLossHarm, 126},          {Label::CadenaLossNeutral, 127},   {Label::CadenaActualCostAct, 141},
       {Label::CadenaActualCostReact, 142},   {Label::CadenaActualCostUnb, 143}, {Label::CadenaActualCostHarm, 144},
       {Label::CadenaActualCostNeutral, 145}, {Label::CadenaActualCostTot, 146}, {Label::CadenaEnergyLossAct, 129},
       {Label::CadenaEnergyLossReact, 130},   {Label::CadenaEnergyLossUnb, 131}, {Label::CadenaEnergyLossHarm, 132},
       {Label::CadenaEnergyLossNeut, 133},    {Label::CadenaEnergyLossTot, 134}, {Label::CadenaCurrCostAct, 135},
       {Label::CadenaCurrCostReact, 136},     {Label::CadenaCurrCostUnb, 137},   {Label::CadenaCurrCostHarm, 138},
       {Label::CadenaCurrCostNeut, 139},      {Label::CadenaCurrCostTot, 140}});
  if (r >= 0) return r;

  // 5. Families of more than one id.
  auto harmonic = [&](Label label, int32_t firstA, int32_t firstB) -> int32_t {
    // Skips as many characters as the label has, so the label must open the caption and the order
    // must follow at once, as CaptionOfParameter builds it.
    const int32_t n = OrderAfter(c, Tx(label).size());
    if (n < 0) return -1;
    // A negative firstB marks a label with a single group, where the order alone gives the id:
    // order 5 of the group at 606 is 611.
    if (firstB < 0) return n + firstA;
    // Two groups share the label, so the caption alone is ambiguous. Each spans 51 ids, hence the
    // inclusive + 50.
    const int32_t in = FirstIdIn(ids, {{firstA, firstA + 50}, {firstB, firstB + 50}});
    if (in < 0) return -1;
    // For CadenaVoltH with order 5 and a measurement whose first fitting id is 453, 453 is above
    // 350, so the second group applies and the result is 453 + 5 = 458. Had 300 come first, it
    // would be 305.
    return n + (in <= firstA + 50 ? firstA : firstB);
  };
  // A family: one label; either a set of plain ids (lo..hi, the first id of
  // the measurement in it decides), one harmonic group from a, or two groups
  // a and b (the measurement's first id of either decides which).
  struct Family {
    Label label;
    // Rows with lo <= hi are sets of plain ids and leave a and b at 0. Harmonic rows carry 0, -1
    // as an empty range, which is how the loop tells the two kinds apart.
    int32_t a, b, lo, hi;
  };
  // The starting ids must agree with the group layout behind HarmonicGroupOf and with the order of
  // kHarmonicLabels; otherwise a caption would lead back to another group.
  const Family families[] = {{Label::CadenaTHDV, 0, 0, 62, 65},         {Label::CadenaVoltH, 300, 453, 0, -1},
                             {Label::CadenaVoltAngleH, 606, -1, 0, -1}, {Label::CadenaVoltI, 759, -1, 0, -1},
                             {Label::CadenaTHDA, 0, 0, 66, 69},         {Label::CadenaKFactorA, 0, 0, 87, 88},
                             {Label::CadenaAmpH, 351, 504, 0, -1},      {Label::CadenaAmpAngleH, 657, -1, 0, -1},
                             {Label::CadenaAmpI, 810, -1, 0, -1},       {Label::CadenaTHDW, 0, 0, 70, 71},
                             {Label::CadenaKFactorW, 0, 0, 89, 89},     {Label::CadenaWattH, 402, 555, 0, -1},
                             {Label::CadenaWattAngleH, 708, -1, 0, -1}, {Label::CadenaWattI, 861, -1, 0, -1}};
  for (const auto& f : families) {
    // The first family whose label is contained is final: even a -1 from the lines below is
    // returned, and steps 6 to 9 are not tried.
    if (!Contains(c, Tx(f.label))) continue;
    // One id only, so the measurement's list is not consulted.
    if (f.label == Label::CadenaKFactorW) return 89;
    // The ids of the set have the same text. For CadenaTHDV in a measurement whose first id
    // between 62 and 65 is 63, the answer is 63, whatever id the caption was made from.
    if (f.lo <= f.hi) return FirstIdIn(ids, {{f.lo, f.hi}});
    return harmonic(f.label, f.a, f.b);
  }

  // 6. Frequency and flicker.
  if (c == Tx(Label::CadenaFrequency)) return context.appMode == 18 ? 171 : 4;
  if (Contains(c, Tx(Label::CadenaFrequency10s))) return 5;
  if (c == Tx(Label::CadenaPst1min)) return 34;
  if (c == Tx(Label::CadenaPst)) return 35;
  if (Contains(c, Tx(Label::CadenaPlt))) return 36;
  if (Contains(c, Tx(Label::CadenaPInst))) return 56;

  // 7. Unbalance and mains signalling.
  if (Contains(c, UnbalancePercent())) return 9;
  // Each text is put together as in CaptionOfParameter, label, blank and part, so the blank
  // matters for the match. The rows here need not follow id order, as each carries its id.
  const std::pair<Label, int32_t> parts[] = {{Label::CadenaVpos, 100}, {Label::CadenaVneg, 101},
                                             {Label::CadenaVzero, 99}, {Label::CadenaApos, 103},
                                             {Label::CadenaAneg, 104}, {Label::CadenaAzero, 102}};
  for (const auto& [label, id] : parts)
    if (Contains(c, Tx(Label::CadenaUnbalance) + " " + Tx(label))) return id;
  r = firstContained({{Label::CadenaMains1, 90},
                      {Label::CadenaMains1V3s, 92},
                      {Label::CadenaMains2, 91},
                      {Label::CadenaMains2V3s, 93}});
  if (r >= 0) return r;

  // 8. Fixed identifiers.
  constexpr FixedText kFixedChainA[] = {{10, "PAR_UNBALANCE_AMP"},
                                        {15, "PAR_VV_PHI"},
                                        {16, "PAR_AA_PHI"},
                                        {17, "PAR_AV_PHI"},
                                        {21, "PAR_VAR_FULL"},
                                        {24, "PAR_VARS_FULL"},
                                        {27, "PAR_VA_FUND"},
                                        {29, "PAR_WS_FUND"},
                                        {30, "PAR_VAS_FUND"},
                                        {37, "PAR_DC"},
                                        {38, "PAR_DMAX"},
                                        {39, "PAR_TIME_D_LESS_X"},
                                        {40, "PAR_DC_MAX"},
                                        {41, "PAR_DMAX_MAX"},
                                        {42, "PAR_TIME_D_LESS_X_MAX"},
                                        {53, "PAR_W_INTERHARMONIC_SUBGROUP"},
                                        {59, "PAR_FORWARD_VARS_FULL"},
                                        {60, "PAR_REVERSE_VARS_FULL"},
                                        {72, "PAR_V_DC_CAL"},
                                        {73, "PAR_A_DC_CAL"},
                                        {74, "PAR_PULSE_COUNTER"},
                                        {75, "PAR_PULSE_KWH"},
                                        {76, "PAR_PULSE_DIFF_FULL"},
                                        {77, "PAR_PULSE_DIFF_FUND"},
                                        {78, "PAR_PQM_VRMS"},
                                        {79, "PAR_PQM_HAR"},
                                        {80, "PAR_PQM_FLCK"},
                                        {198, "PAR_PQM_FLCK_PST"},
                                        {81, "PAR_PQM_DIPS"},
                                        {82, "PAR_PQM_INTERRUPTS"},
                                        {83, "PAR_PQM_RVC"},
                                        {84, "PAR_PQM_SWELLS"},
                                        {86, "PAR_PQM_FREQUENCY"},
                                        {94, "PAR_PQM_MSIG1"},
                                        {95, "PAR_PQM_MSIG2"},
                                        {96, "PAR_PQM_MAINSSIGNALING"},
                                        {98, "PAR_UNBALANCE_ABS_AMP"}};
  // Identifiers are matched as contained text too, so the row order counts here as well: a row
  // whose text is part of a later row's text is tried before it.
  for (const auto& f : kFixedChainA)
    if (Contains(c, f.text)) return f.id;
  // Exact, unlike the identifiers around it, because this is a translated label.
  if (c == Tx(Label::CadenaHarmPowerClassic)) return 115;
  constexpr FixedText kFixedChainB[] = {{118, "PAR_I_ACTIVE"},      {119, "PAR_I_REACTIVE"}, {120, "PAR_I_UNBALANCE"},
                                        {121, "PAR_I_HARMONIC"},    {122, "PAR_I_NEUTRAL"},  {154, "PAR_UNBAL_VOLT"},
                                        {155, "PAR_UNBAL_CURRENT"}, {156, "PAR_UNBAL_TOTAL"}};
  for (const auto& f : kFixedChainB)
    if (Contains(c, f.text)) return f.id;

  // 9. Energy-loss lines, inverter and IEEE power labels.
  for (size_t line = 0; line < 10; ++line)
    if (Contains(c, TxLine(Memo::MemoEnergyLoss, line)))
      return line < 6 ? 164 + static_cast<int32_t>(line) : 199 + static_cast<int32_t>(line - 6);
  if (Contains(c, "PAR_MAX")) return 170;
  // Last attempt, so its -1 is the result for a caption that no step recognised.
  return firstContained(
      {{Label::CadenaVIn, 172},          {Label::CadenaAIn, 173},          {Label::CadenaKwIn, 174},
       {Label::CadenaVOut, 175},         {Label::CadenaAOut, 176},         {Label::CadenaKwOut, 177},
       {Label::CadenaEffPerc, 178},      {Label::CadenaVTol, 179},         {Label::CadenaVImb, 180},
       {Label::CadenaVMod, 181},         {Label::CadenaAImb, 182},         {Label::CadenaHzTol, 183},
       {Label::CadenaHzTolPerc, 184},    {Label::CadenaHzMod, 185},        {Label::CadenaHzModPerc, 186},
       {Label::CadenaPFIEEE, 191},       {Label::CadenaDPFIEEE, 192},      {Label::CadenaCosPhiIEEE, 193},
       {Label::CadenaHarmDistIEEE, 194}, {Label::CadenaUnbPowerIEEE, 195}, {Label::CadenaEffFactorIEEE, 196}});
}

}  // namespace ks::download
