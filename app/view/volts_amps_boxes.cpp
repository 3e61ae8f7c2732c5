/*
 * Works out which channel boxes of the Voltage and Current page are enabled and ticked for the
 * quantity selected there. SetVoltsAmpsBoxes looks for the first fitting row in a voltage table,
 * then in a current table; Apply turns the row's rules into box states, and RunFurther does what
 * the rules cannot express. The rules read the record counts and the per-channel flags `exists`
 * and `shown`. Some further steps also write `shown`, which belongs to the caller, so the order of
 * the two tables matters.
 */
#include "app/view/volts_amps_boxes.h"

#include <initializer_list>

#include "app/model/record_bits.h"
#include "app/model/record_kinds.h"

namespace ks::view {
namespace {

using charts::CountRow;
// Marks a count that a rule does not use; Present answers false for it.
constexpr int kNone = -1;

// How a row sets a group of boxes (k the chart of each box):
enum class Rule : uint8_t {
  Unchanged,
  Off,            // disabled and unticked
  Plain,          // enabled = E[k], ticked = S[k]
  ES,             // enabled = E[k] and a > 0, ticked = S[k] and a > 0 (a: count a or b)
  EnabledOnly,    // enabled = E[k] and a > 0, tick kept
  ExistsIfAlone,  // enabled = E[k] and a > 0, ticked = (E[k] when b is 0, else S[k]) and a > 0
  ESIfOtherZero,  // ES when a > 0 and b is 0, else unchanged
};

enum class Wiring : uint8_t { Any, LineToLine, Star };
// The extra step of a row, run after its box rules have been applied.
enum class Further : uint8_t { None, NormalPeriod, HalfCycle, VoltageInOut, CurrentInOut, ClearCurrentShown };

// The defaults leave a box as it was. `a` and `b` hold CountRow values, or kNone.
struct Boxes {
  Rule rule = Rule::Unchanged;
  int a = kNone;
  int b = kNone;
};

// A row of the voltage table: Canal1..Canal3, Canal4 and the line boxes.
struct VoltageRow {
  // An initializer_list does not own its names. The rows live at namespace scope, so the arrays
  // behind the lists last as long as the tables; a row built locally and returned would point at
  // dead names.
  std::initializer_list<const char*> selection;
  Wiring wiring;
  Boxes phase123, phase4, line;
  Further further;
};

// A row of the current table: Canal5..Canal8.
struct CurrentRow {
  std::initializer_list<const char*> selection;
  Boxes boxes;
  Further further;
};

using namespace charts;

// The first row with a selected control and a fitting wiring wins, so order is priority: with both
// RBNormalPeriod and CBVin selected, the CBVin row is not reached. A quantity whose boxes depend
// on the wiring has one row for each kind. In the star row of RBHalfCycle, Canal4 is left
// unchanged because the further step sets it from the records.
const VoltageRow kVoltageRows[] = {
    {{"RBNormalPeriod"},
     Wiring::Any,
     {Rule::EnabledOnly, CountRMSVoltPhN, CountMedidaV},
     {Rule::EnabledOnly, CountRMSVoltPhN, CountMedidaV},
     {Rule::EnabledOnly, CountRMSVoltPhPh},
     Further::NormalPeriod},
    {{"RBOverdeviation", "RBUnderdeviation"}, Wiring::Any, {Rule::Plain}, {Rule::Off}, {Rule::Off}, Further::None},
    {{"RBHalfCycle"},
     Wiring::LineToLine,
     {Rule::Off},
     {Rule::Off},
     {Rule::ES, CountMedidaHalfCycleV},
     Further::HalfCycle},
    {{"RBHalfCycle"},
     Wiring::Star,
     {Rule::ES, CountMedidaHalfCycleV},
     {Rule::Unchanged},
     {Rule::Unchanged},
     Further::HalfCycle},
    {{"RBPeak"},
     Wiring::Any,
     {Rule::ExistsIfAlone, CountMedidaPeakV, CountMedidaPeakA},
     {Rule::ExistsIfAlone, CountMedidaPeakV, CountMedidaPeakA},
     {Rule::Off},
     Further::None},
    {{"RB_Vdc_Adc"}, Wiring::LineToLine, {Rule::Off}, {Rule::Off}, {Rule::ES, CountVoltsDC}, Further::None},
    {{"RB_Vdc_Adc"}, Wiring::Star, {Rule::ES, CountVoltsDC}, {Rule::ES, CountVoltsDC}, {Rule::Off}, Further::None},
    {{"RBDC"}, Wiring::Any, {Rule::ES, CountMedidaDCV}, {Rule::ES, CountMedidaDCV}, {Rule::Off}, Further::None},
    {{"RBFundamental"},
     Wiring::Any,
     {Rule::ExistsIfAlone, CountMedidaFundV, CountMedidaFundA},
     {Rule::ExistsIfAlone, CountMedidaFundV, CountMedidaFundA},
     {Rule::Off},
     Further::None},
    {{"RBPhi"}, Wiring::Any, {Rule::ES, CountMedidaPhiV}, {Rule::ES, CountMedidaPhiV}, {Rule::Off}, Further::None},
    {{"CBCrestFactor"},
     Wiring::Any,
     {Rule::ES, CountMedidaCrestFactorV},
     {Rule::ES, CountMedidaCrestFactorV},
     {Rule::Off},
     Further::None},
    {{"CBVoltTol"}, Wiring::Any, {Rule::ES, CountVoltTol}, {Rule::ES, CountVoltTol}, {Rule::Off}, Further::None},
    {{"CBVoltMod"}, Wiring::Any, {Rule::ES, CountVoltMod}, {Rule::ES, CountVoltMod}, {Rule::Off}, Further::None},
    {{"CBVin", "CBVout"}, Wiring::Any, {Rule::Unchanged}, {Rule::Unchanged}, {Rule::Off}, Further::VoltageInOut},
};

// Searched separately from the voltage table. RB_Vdc_Adc, CBVoltTol and CBVoltMod have no row
// here, so when only one of them is selected the current boxes keep their state.
const CurrentRow kCurrentRows[] = {
    {{"RBOverdeviation", "RBUnderdeviation"}, {Rule::Off}, Further::ClearCurrentShown},
    {{"RBNormalPeriod"}, {Rule::ES, CountMedidaA, CountRMSCurrent}, Further::None},
    {{"RBHalfCycle"}, {Rule::ES, CountMedidaHalfCycleA}, Further::None},
    {{"RBPeak"}, {Rule::ESIfOtherZero, CountMedidaPeakA, CountMedidaPeakV}, Further::None},
    {{"RBDC"}, {Rule::ES, CountMedidaDCA}, Further::None},
    {{"RBFundamental"}, {Rule::ExistsIfAlone, CountMedidaFundA, CountMedidaFundV}, Further::None},
    {{"RBPhi"}, {Rule::ES, CountMedidaPhiA}, Further::None},
    {{"CBCrestFactor"}, {Rule::ES, CountMedidaCrestFactorA}, Further::None},
    {{"CBAin", "CBAout"}, {Rule::Unchanged}, Further::CurrentInOut},
};

// Any other value counts as star wiring, since the row search knows only these two kinds.
bool LineToLineWiring(int32_t t) { return t == 1 || t == 4 || t == 7 || t == 8; }

// The kNone test comes first so that -1 is never looked up as a row.
bool Present(const RecordCountTable& c, int row) { return row != kNone && c.Present(static_cast<CountRow>(row)); }

// k indexes `exists` and `shown`: 0 to 3 for the phase boxes, 4 to 7 for the current boxes. The
// line boxes reuse 0 to 2, so a line box and the phase box with the same k follow the same flags.
void Apply(const VoltsAmpsBoxInputs& in, const Boxes& b, ChannelBoxState& box, int k) {
  const RecordCountTable& c = *in.counts;
  const bool e = in.exists[k];
  const bool s = in.shown[k];
  // ES and EnabledOnly take "a or b"; the other two take b as the other side.
  const bool either = Present(c, b.a) || Present(c, b.b);
  switch (b.rule) {
    case Rule::Unchanged: return;
    case Rule::Off: box = {false, false}; return;
    case Rule::Plain: box = {e, s}; return;
    case Rule::ES: box = {e && either, s && either}; return;
    case Rule::EnabledOnly: box.enabled = e && either; return;
    case Rule::ExistsIfAlone: {
      const bool a = Present(c, b.a);
      // For a channel that exists but is not shown, with a present, the box is ticked when b is
      // absent and unticked when b is present.
      box = {e && a, (Present(c, b.b) ? s : e) && a};
      return;
    }
    case Rule::ESIfOtherZero:
      // Count a is known to be present here, so the ES result is simply e and s. Otherwise the box
      // keeps its state.
      if (Present(c, b.a) && !Present(c, b.b)) box = {e, s};
      return;
  }
}

bool AnySelected(const VoltsAmpsBoxInputs& in, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (in.selected(n)) return true;
  return false;
}

template <size_t N>
bool AnyChecked(const ChannelBoxState (&boxes)[N]) {
  for (const ChannelBoxState& b : boxes)
    if (b.checked) return true;
  return false;
}

// Completes the EnabledOnly rules, which set only the enabled state. Ticks on disabled boxes are
// dropped first, because the tests below ask whether the other group still has a tick and a stale
// one would mislead them.
void NormalPeriodSteps(const VoltsAmpsBoxInputs& in, ChannelBoxSet& boxes) {
  const RecordCountTable& c = *in.counts;
  for (ChannelBoxState& b : boxes.phase)
    if (!b.enabled) b.checked = false;
  for (ChannelBoxState& b : boxes.line)
    if (!b.enabled) b.checked = false;
  // Phase ticks are restored from `shown` if no line box is ticked, or regardless of that when
  // CountMedidaV is present. Say both RMS counts are present, CountMedidaV is absent and one line
  // box is ticked: the phase branch is skipped, and the line ticks are restored only if no phase
  // box is ticked.
  if ((c.Present(CountRMSVoltPhN) && !AnyChecked(boxes.line)) || c.Present(CountMedidaV)) {
    for (int k = 0; k < 4; ++k) boxes.phase[k].checked = in.shown[k];
  } else if (c.Present(CountRMSVoltPhPh) && !AnyChecked(boxes.phase)) {
    for (int k = 0; k < 3; ++k) boxes.line[k].checked = in.shown[k];
  }
}

// Input uses channel 0 and output channels 0 to 2, so when both are selected the output block
// overwrites the input's box. Although `in` is const, the writes to `in.shown` reach the caller's
// flags.
void VoltageInOut(const VoltsAmpsBoxInputs& in, ChannelBoxSet& boxes) {
  const RecordCountTable& c = *in.counts;
  const bool vin = in.selected("CBVin");
  const bool vout = in.selected("CBVout");
  if (vin) {
    in.shown[0] = true;
    boxes.phase[0] = {in.exists[0] && c.Present(CountVin), c.Present(CountVin)};
    for (int k = 1; k < 4; ++k) boxes.phase[k] = {};
    for (ChannelBoxState& b : boxes.current) b = {};
  } else {
    in.shown[0] = false;
  }
  if (vout) {
    for (int k = 0; k < 3; ++k) {
      in.shown[k] = true;
      boxes.phase[k] = {in.exists[k] && c.Present(CountVout), c.Present(CountVout)};
    }
    boxes.phase[3] = {};
    for (ChannelBoxState& b : boxes.current) b = {};
  } else {
    // Channel 0 is shared, so without this test an input selected alone would lose the flag set
    // above.
    if (!vin) in.shown[0] = false;
    in.shown[1] = in.shown[2] = false;
  }
  // If a current quantity is selected too, CurrentInOut sets these flags afterwards.
  if (!in.selected("CBAin") && !in.selected("CBAout"))
    for (int k = 4; k < 8; ++k) in.shown[k] = false;
}

// Mirrors VoltageInOut on channels 4 to 7: input uses 4, output 4 to 6. `boxes.current` counts
// from 0, hence the offset of 4 in `exists` and `shown`.
void CurrentInOut(const VoltsAmpsBoxInputs& in, ChannelBoxSet& boxes) {
  const RecordCountTable& c = *in.counts;
  const bool ain = in.selected("CBAin");
  const bool aout = in.selected("CBAout");
  if (ain) {
    in.shown[4] = true;
    boxes.current[0] = {in.exists[4] && c.Present(CountAin), c.Present(CountAin)};
    for (int k = 1; k < 4; ++k) boxes.current[k] = {};
  } else {
    in.shown[4] = false;
  }
  if (aout) {
    for (int k = 0; k < 3; ++k) {
      in.shown[4 + k] = true;
      boxes.current[k] = {in.exists[4 + k] && c.Present(CountAout), c.Present(CountAout)};
    }
    boxes.current[3] = {};
  } else {
    if (!ain) in.shown[4] = false;
    in.shown[5] = in.shown[6] = false;
  }
  // Only with no voltage quantity selected; otherwise this would undo the flags VoltageInOut has
  // just set.
  if (!in.selected("CBVin") && !in.selected("CBVout"))
    for (int k = 0; k < 4; ++k) in.shown[k] = false;
}

void RunFurther(const VoltsAmpsBoxInputs& in, Further f, ChannelBoxSet& boxes) {
  switch (f) {
    case Further::None: return;
    case Further::NormalPeriod: NormalPeriodSteps(in, boxes); return;
    case Further::HalfCycle:
      // Runs before the flags are cleared below, so Canal4's tick still follows the caller's
      // `shown[3]`. Without a store, Canal4 stays as the row's rule left it.
      if (in.store) UpdateNeutralBox(*in.store, code::MedidaHalfCycle, in.shown[3], boxes.phase[3]);
      if (!in.counts->Present(CountMedidaHalfCycleV))
        for (int k = 0; k < 4; ++k) in.shown[k] = false;
      return;
    case Further::VoltageInOut: VoltageInOut(in, boxes); return;
    case Further::CurrentInOut: CurrentInOut(in, boxes); return;
    case Further::ClearCurrentShown:
      for (int k = 4; k < 8; ++k) in.shown[k] = false;
      return;
  }
}

}  // namespace

// `boxes` is read as well as written: it must hold the previous state, which several rules keep.
// `in.counts` must not be null, while `in.store` may be.
void SetVoltsAmpsBoxes(const VoltsAmpsBoxInputs& in, ChannelBoxSet& boxes) {
  const bool lineToLine = LineToLineWiring(in.topology);
  for (const VoltageRow& row : kVoltageRows) {
    if (!AnySelected(in, row.selection)) continue;
    // With topology 4 and RB_Vdc_Adc selected, the line-to-line row applies and the star row is
    // never reached.
    if ((row.wiring == Wiring::LineToLine && !lineToLine) || (row.wiring == Wiring::Star && lineToLine)) continue;
    for (int k = 0; k < 3; ++k) Apply(in, row.phase123, boxes.phase[k], k);
    Apply(in, row.phase4, boxes.phase[3], 3);
    for (int k = 0; k < 3; ++k) Apply(in, row.line, boxes.line[k], k);
    // Comes after the rules, which need `shown` as the caller passed it.
    RunFurther(in, row.further, boxes);
    break;
  }
  // Must follow the voltage pass: VoltageInOut clears the current boxes, and with CBVin and CBAin
  // both selected this pass fills them again.
  for (const CurrentRow& row : kCurrentRows) {
    if (!AnySelected(in, row.selection)) continue;
    for (int k = 0; k < 4; ++k) Apply(in, row.boxes, boxes.current[k], k + 4);
    RunFurther(in, row.further, boxes);
    break;
  }
}

// Without records of the type the box keeps its state. Otherwise the first record alone decides
// whether there is a neutral channel, and the box is ticked only if that channel is also shown.
void UpdateNeutralBox(const ks::vector& store, uint8_t typeCode, bool neutralShown, ChannelBoxState& canal4) {
  if (store.CountOfType(typeCode) == 0) return;
  const std::vector<ItemInfo> items = store.ItemsOfType(typeCode);
  if (items.empty()) return;
  const bool neutral = MaskBit(3, items.front().channelMask);
  canal4 = {neutral, neutral && neutralShown};
}

// Resets the line boxes only; phase and current boxes and the `shown` flags are not touched.
void DisableLineToLineBoxes(ChannelBoxSet& boxes) {
  for (ChannelBoxState& b : boxes.line) b = {};
}

}  // namespace ks::view
