/*
 * Decides from the record codes present which loss families and causes can be offered, and which
 * quantity boxes are ticked and enabled for a selection. One table, kBoxes, ties each box to its
 * codes per family, and the functions all read it by row and family index. Nothing here touches a
 * widget: records and ticks are asked through callbacks and the outcome is returned as data for
 * the caller to apply in order.
 */
#include "app/view/energy_loss_controls.h"

#include <initializer_list>

#include "app/model/record_kinds.h"
#include "app/model/texts/translated_text_table.h"

namespace ks::view {
namespace {

using texts::Label;

// One column per LossFamily value; the enum's values index Box::classes directly, so both must
// keep the same order.
constexpr size_t kFamilies = 4;

// One box: its classes per family (first the older kind, then the newer one).
struct Box {
  const char* name;
  std::initializer_list<uint8_t> classes[kFamilies];
};

// Row order matters, as the code below addresses boxes by number: 0 to 4 are the single
// quantities, 5 the load total, 6 to 8 the source boxes and 9 the overall total. Columns follow
// LossFamily: PowerLoss, ActualCost, EnergyLoss, AccumulatedCosts. An empty list means the family
// has no such quantity, and its box can never be turned on for it.
const Box kBoxes[] = {
    {"CheckELActive",
     {{code::LossActive, code::LossLoadActive},
      {code::ActualCostActive},
      {code::EnergyLossActive, code::EnergyLossLoadEffective},
      {code::CurrencyCostActive}}},
    {"CheckELReactive",
     {{code::LossReactive, code::LossLoadReactive},
      {code::ActualCostReactive},
      {code::EnergyLossReactive, code::EnergyLossLoadReactive},
      {code::CurrencyCostReactive}}},
    {"CheckELUnbalance",
     {{code::LossUnbalance, code::LossLoadUnbalance},
      {code::ActualCostUnbalance},
      {code::EnergyLossUnbalance, code::EnergyLossLoadUnbalance},
      {code::CurrencyCostUnbalance}}},
    {"CheckELHarmonic",
     {{code::LossHarmonic, code::LossLoadHarmonic},
      {code::ActualCostHarmonic},
      {code::EnergyLossHarmonic, code::EnergyLossLoadDistortion},
      {code::CurrencyCostHarmonic}}},
    {"CheckELNeutral",
     {{code::LossNeutral, code::LossLoadNeutral},
      {code::ActualCostNeutral},
      {code::EnergyLossNeutral, code::EnergyLossLoadNeutral},
      {code::CurrencyCostNeutral}}},
    {"CheckELLoadTotal", {{code::LossLoadTotal}, {}, {code::EnergyLossLoadTotal}, {}}},
    {"CheckELSourceUnbal", {{code::LossSourceUnbalance}, {}, {code::EnergyLossSourceUnbalance}, {}}},
    {"CheckELSourceHarm", {{code::LossSourceHarmonic}, {}, {code::EnergyLossSourceDistortion}, {}}},
    {"CheckELSourceTotal", {{code::LossSourceTotal}, {}, {code::EnergyLossSourceTotal}, {}}},
    {"CheckELTotal",
     {{code::LossTotal},
      {code::ActualCostTotal},
      {code::EnergyLossWhTotal, code::EnergyLossTotal},
      {code::CurrencyCostTotal}}},
};
// Row numbers in kBoxes; they must follow any row that is added or moved.
constexpr size_t kTotalBox = 9;
constexpr size_t kLoadTotalBox = 5;

// The load and source classes of the cause list.
constexpr uint8_t kLoadClasses[] = {code::LossLoadActive,
                                    code::LossLoadReactive,
                                    code::LossLoadUnbalance,
                                    code::LossLoadHarmonic,
                                    code::LossLoadNeutral,
                                    code::LossLoadTotal,
                                    code::LossTotal,
                                    code::EnergyLossLoadEffective,
                                    code::EnergyLossLoadReactive,
                                    code::EnergyLossLoadUnbalance,
                                    code::EnergyLossLoadDistortion,
                                    code::EnergyLossLoadNeutral,
                                    code::EnergyLossLoadTotal,
                                    code::EnergyLossTotal};
// EnergyLossTotal stands in both the load and the source list, so its records alone offer all
// three causes. LossTotal is only in the load list.
constexpr uint8_t kSourceClasses[] = {code::LossSourceUnbalance,
                                      code::LossSourceHarmonic,
                                      code::LossSourceTotal,
                                      code::EnergyLossSourceUnbalance,
                                      code::EnergyLossSourceDistortion,
                                      code::EnergyLossSourceTotal,
                                      code::EnergyLossTotal};
// A record of one of these codes offers the Combined cause even when load or source has none.
constexpr uint8_t kCombinedAlone[] = {code::LossTotal,          code::EnergyLossTotal,     code::EnergyLossActive,
                                      code::EnergyLossReactive, code::EnergyLossUnbalance, code::EnergyLossHarmonic,
                                      code::EnergyLossNeutral,  code::EnergyLossWhTotal};

// Takes both the arrays above and a table cell; an empty cell gives false.
template <class List>
bool Any(const HasRecords& has, const List& codes) {
  for (uint8_t c : codes)
    if (has(c)) return true;
  return false;
}

size_t Index(LossFamily f) { return static_cast<size_t>(f); }

}  // namespace

EnergyLossLists EnergyLossComboLists(const HasRecords& has) {
  EnergyLossLists lists;
  for (size_t f = 0; f < kFamilies; ++f) {
    bool present = false;
    // A family is offered as soon as one box has records for it, whichever class of the cell they
    // belong to.
    for (const Box& b : kBoxes) present = present || Any(has, b.classes[f]);
    if (present) lists.families.push_back(static_cast<LossFamily>(f));
  }
  const bool load = Any(has, kLoadClasses), source = Any(has, kSourceClasses);
  if (load) lists.causes.push_back(LossCause::Load);
  if (source) lists.causes.push_back(LossCause::Source);
  // Causes are added in the order Load, Source, Combined, so Combined is the last line whenever it
  // is offered.
  if ((load && source) || Any(has, kCombinedAlone)) lists.causes.push_back(LossCause::Combined);
  return lists;
}

EnergyLossBoxes UpdateEnergyLossBoxes(std::optional<LossFamily> family, LossCause cause, int32_t firmware,
                                      const HasRecords& has) {
  EnergyLossBoxes out;
  // An empty result: no boxes, no captions and unset optionals, so the caller changes nothing.
  if (!family) return out;
  const size_t f = Index(*family);
  // A box set from one class (none: the family has no class for it).
  auto set = [&](size_t box, std::optional<uint8_t> kind) {
    // A box with records is both enabled and ticked; one without is both disabled and unticked.
    const bool on = kind && has(*kind);
    out.boxes.push_back({kBoxes[box].name, on, on});
  };
  // first and last choose between the classes of a cell. For CheckELActive in PowerLoss, first
  // gives LossActive and last gives LossLoadActive; with a single class both give the same. The
  // size check is needed because an empty cell has nothing to dereference.
  auto first = [&](size_t box) -> std::optional<uint8_t> {
    const auto& c = kBoxes[box].classes[f];
    if (c.size() == 0) return std::nullopt;
    return *c.begin();
  };
  auto last = [&](size_t box) -> std::optional<uint8_t> {
    const auto& c = kBoxes[box].classes[f];
    if (c.size() == 0) return std::nullopt;
    return *(c.end() - 1);
  };
  // The boxes that have a class in every family.
  const size_t six[] = {0, 1, 2, 3, 4, kTotalBox};
  // Firmware 4056119 still takes this way, 4056120 does not. Only these six boxes are reported;
  // the load total and source boxes, the captions, the aggregate box and the cause list stay as
  // they are.
  if (firmware < kLossGenerationFirmware) {
    for (size_t b : six) set(b, first(b));
    return out;
  }
  // Newer generation: everything off first.
  for (const Box& b : kBoxes) out.boxes.push_back({b.name, false, false});
  // The sets below append a second entry for a box already listed as off, so the later entry must
  // win. PowerLoss with Combined gives 10 entries that are off and then 6 + 3 + 1 = 10 with their
  // real state.
  switch (*family) {
    case LossFamily::PowerLoss: {
      out.aggregateEnabled = false;
      out.captions = {{"CheckELActive", texts::Tx(Label::CadenaLossActChb)},
                      {"CheckELHarmonic", texts::Tx(Label::CadenaLossHarmChb)},
                      {"CheckELSourceHarm", texts::Tx(Label::CadenaLossSourceHarm)}};
      out.causeEnabled = true;
      // No selected cause is treated as load and source together, but without the overall total.
      const bool loadBoxes = cause == LossCause::Load || cause == LossCause::Combined || cause == LossCause::None;
      const bool sourceBoxes = cause == LossCause::Source || cause == LossCause::Combined || cause == LossCause::None;
      // Rows 0 to 5 with the load-side class, the last of each cell.
      if (loadBoxes)
        for (size_t b = 0; b <= kLoadTotalBox; ++b) set(b, last(b));
      // Rows 6 to 8, which hold one class each.
      if (sourceBoxes)
        for (size_t b = kLoadTotalBox + 1; b < kTotalBox; ++b) set(b, first(b));
      if (cause == LossCause::Combined) set(kTotalBox, first(kTotalBox));
      break;
    }
    case LossFamily::ActualCost:
    case LossFamily::AccumulatedCosts:
      for (size_t b : six) set(b, first(b));
      break;
    case LossFamily::EnergyLoss:
      out.aggregateEnabled = true;  // enabled only: its tick stays the user's
      out.captions = {{"CheckELActive", texts::Tx(Label::CadenaLossEffective)},
                      {"CheckELHarmonic", texts::Tx(Label::CadenaLossDistortion)},
                      {"CheckELSourceHarm", texts::Tx(Label::CadenaLossSourceDist)}};
      // Uses the first class, so EnergyLossActive and not EnergyLossLoadEffective. The load total
      // and source boxes stay off in this family.
      for (size_t b : six) set(b, first(b));
      // This family is shown for the last cause offered; the list is moved there and locked.
      out.causeToLast = true;
      out.causeEnabled = false;
      break;
  }
  return out;
}

// Looks at all ten boxes, whatever cause is selected. A box that is ticked but has no records of
// this family does not count.
bool EnergyLossDrawable(LossFamily family, const std::function<bool(const std::string&)>& ticked,
                        const HasRecords& has) {
  for (const Box& b : kBoxes)
    if (ticked(b.name) && Any(has, b.classes[Index(family)])) return true;
  return false;
}

}  // namespace ks::view
