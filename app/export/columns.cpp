/*
 * Builds the header line of the text export and, in the same pass, a plan of how many cells each
 * group of columns takes. BuildHeaderLine goes through the parameters in a fixed sequence: for a
 * selected one it gets the unit from ColumnUnit, lets a Writer append the titles, and stores the
 * Writer's cell count under the parameter's segment or harmonic order. Groups per harmonic order
 * get columns just for the orders that the first record of their type holds. FlushOrder lists the
 * same parameters in the same sequence as a table, with conditions for those whose place or
 * segment depends on the job.
 */
#include "app/export/columns.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>

#include "app/export/cell_format.h"
#include "app/model/record_bits.h"
#include "app/model/record_kinds.h"
#include "app/model/texts/translation.h"
#include "app/model/trend_records.h"

namespace ks::exporting {

namespace {

using texts::Label;
using texts::Memo;
using P = Param;

// The position in this table is the first index into the plan's harmonic counts, as
// HarmonicArrayOf returns it. Reordering the entries therefore moves the counts, and a parameter
// missing here has no place for counts per order.
constexpr Param kHarmonicArrays[kHarmonicArrayCount] = {
    P::VoltsHarm, P::VoltsHarmVessor, P::VoltsHarmPhaseAngle, P::VoltsInterharm,
    P::AmpsHarm,  P::AmpsHarmVessor,  P::AmpsHarmPhaseAngle,  P::AmpsInterharm,
    P::PowerHarm, P::PowerHarmVessor, P::PowerHarmPhaseAngle};

// Whether text's last word is word, in either case ("Kosten gesamt", "Gesamt").
bool EndsWithWord(const std::string& text, const std::string& word) {
  // The size test comes first because it keeps the subtraction in the index from wrapping below
  // zero. It also means a text that is just the word itself does not count. For "Loss Total" and
  // "Total" the index is 10 - 5 - 1 = 4, the blank.
  if (word.empty() || text.size() <= word.size() || text[text.size() - word.size() - 1] != ' ') return false;
  return std::equal(word.begin(), word.end(), text.end() - static_cast<std::ptrdiff_t>(word.size()),
                    [](char a, char b) {
                      // The texts are UTF-8, whose bytes above 127 can be negative as a plain
                      // char; tolower is defined for unsigned char values and EOF alone, hence the
                      // casts.
                      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                    });
}

// The topologies in which the voltage and current series drop slots 3 and 7.
bool ThreeWire(int32_t topol) { return topol == 1 || topol == 4 || topol == 6 || topol == 8; }
// The same topologies and also 5, which takes the line-to-line names but keeps its fourth channel.
// The two tests can't be merged for that reason.
bool LineToLineNames(int32_t topol) { return topol == 1 || topol == 4 || topol == 5 || topol == 6 || topol == 8; }

// Collects the titles in one growing text and counts the cells written since the last Begin. A
// group is one Begin, its title calls, then Cells. The text is not cleared between groups, so the
// sequence of the calls is the sequence of the columns.
class Writer {
 public:
  explicit Writer(const ExportSnapshot& job) : job_(job), t_(job.texts) {}

  const std::string& L(Label l) const { return t_.Text(l); }
  const std::string& V(int line) const { return VoltageName(job_, line); }
  const std::string& C(int line) const { return CurrentName(job_, line); }

  // A title: its parts joined by blanks; a value's title ends in the unit
  // of its group's values ("Active Power L1N Min (W)"), the unit the rows'
  // numbers are in.
  void Cell(std::initializer_list<const std::string*> parts, bool value = false) {
    bool first = true;
    for (const std::string* p : parts) {
      if (!first) text_ += ' ';
      text_ += *p;
      first = false;
    }
    // Status titles come without value set and so carry no unit; an empty unit leaves out the
    // brackets too, which is how factors without a unit get a plain title.
    if (value && !unit_.empty()) text_ += " (" + unit_ + ")";
    text_ += '\t';
    // One tab, one count. The two stay equal as long as the title parts hold no tab of their own.
    ++cells_;
  }
  void Value(std::initializer_list<const std::string*> parts) { Cell(parts, true); }
  // P C S per ticked series; the number written.
  int Series(const std::string& p, const std::string& c, bool minMax = true) {
    // The columns stand as Min, Avg, Max whatever the caller. With minMax false just Avg can be
    // written, so the result is 0 when Avg isn't ticked; ChannelSeries uses that 0 to leave out
    // the status column.
    int n = 0;
    const ExportOptions& o = job_.options;
    if (o.min && minMax) Value({&p, &c, &L(Label::CadenaMin)}), ++n;
    if (o.avg) Value({&p, &c, &L(Label::CadenaAvg)}), ++n;
    if (o.max && minMax) Value({&p, &c, &L(Label::CadenaMax)}), ++n;
    return n;
  }
  // Does nothing unless Status is ticked, so callers need not test the option themselves.
  void Status(const std::string& p, const std::string& c) {
    if (job_.options.status) Cell({&p, &c, &L(Label::CadenaStatus)});
  }

  // A series group over the given channel slots; names by nameOf(slot).
  template <class Name>
  void ChannelSeries(const std::string& p, std::initializer_list<int> slots, const ChannelFlags& f, Name nameOf,
                     bool dropNeutral) {
    // The order of the slots in the list is the order of the columns.
    for (int i : slots) {
      if (!f[static_cast<size_t>(i)]) continue;
      // Slots 3 and 7 are the fourth voltage and the fourth current channel; one test serves both
      // lists.
      if (dropNeutral && (i == 3 || i == 7)) continue;
      // The status column follows a series here: with Status ticked but none of Min, Avg and Max,
      // the channel gets no column at all. PhaseVoltage, Power, Referenced and Mains write the
      // status on its own account.
      if (Series(p, nameOf(i)) > 0) Status(p, nameOf(i));
    }
  }
  // Voltages lie in slots 0-3. With noNeutral slot 3 is left out in every topology, not just the
  // three-wire ones; the over- and underdeviation groups ask for that.
  void VoltageSeries(const std::string& p, const ChannelFlags& f, bool noNeutral = false) {
    ChannelSeries(
        p, {0, 1, 2, 3}, f, [&](int i) -> const std::string& { return V(i); }, ThreeWire(job_.topol) || noNeutral);
  }
  void CurrentSeries(const std::string& p, const ChannelFlags& f) {
    ChannelSeries(
        p, {4, 5, 6, 7}, f, [&](int i) -> const std::string& { return C(i - 4); }, ThreeWire(job_.topol));
  }
  // The caller chooses the names here, not the topology as in VoltageName, so phase-to-neutral and
  // phase-to-phase groups can stand in one file with their own names. The line-to-line group has
  // three channels, the other four.
  void PhaseVoltage(const std::string& p, const ChannelFlags& f, bool lineToLine) {
    const Memo eu = lineToLine ? Memo::FasesEU_Delta : Memo::FasesEU;
    const Memo us = lineToLine ? Memo::FasesUS_Delta : Memo::FasesUS;
    for (int i = 0; i < (lineToLine ? 3 : 4); ++i) {
      if (!f[static_cast<size_t>(i)]) continue;
      const std::string& c = t_.Line(job_.nomFa == 'E' ? eu : us, static_cast<size_t>(i));
      Series(p, c);
      Status(p, c);
    }
  }
  // For quantities with one value for the whole system: the titles name no channel and the group
  // depends on the ticked series alone, not on channel flags.
  void Single(const std::string& p) {
    const ExportOptions& o = job_.options;
    if (o.min) Value({&p, &L(Label::CadenaMin)});
    if (o.avg) Value({&p, &L(Label::CadenaAvg)});
    if (o.max) Value({&p, &L(Label::CadenaMax)});
    if (o.status) Cell({&p, &L(Label::CadenaStatus)});
  }
  void Power(const std::string& p, const ChannelFlags& f) {
    const bool cosPhi = p == L(Label::CadenaCosPhi);
    // The two counters are recognised by comparing their title text, so callers must pass these
    // very labels. They get no Min and Max columns, as the third argument of Series shows below.
    const bool counter = p == L(Label::CadenaWhForward) || p == L(Label::CadenaWhReverse);
    for (int i = 0; i < 4; ++i) {
      if (!f[static_cast<size_t>(i)]) continue;
      if (i == 3 && cosPhi) continue;
      const std::string& c = V(i == 3 ? 4 : i);
      Series(p, c, !counter);
      Status(p, c);
    }
  }
  // The cos-phi and loss groups: a slot also needs its bit in the reference
  // record's channel mask.
  void Referenced(const std::string& p, const ChannelFlags& f, uint8_t referenceMask) {
    for (int j = 0; j < 4; ++j) {
      // Both the user's channel choice and the mask must have the slot. With a mask of 0, as for a
      // job without records, the group writes no column.
      if (!f[static_cast<size_t>(j)] || !MaskBit(j, referenceMask)) continue;
      const std::string& c = V(j == 3 ? 4 : j);
      // The phases' sum of a quantity that is itself a sum of its parts
      // ("Loss Total") names the sum once: "Loss Total Min", not
      // "Loss Total Total Min".
      if (j == 3 && EndsWithWord(p, c)) {
        Single(p);
        continue;
      }
      Series(p, c);
      Status(p, c);
    }
  }
  // One value a channel; its status column is titled with the parameter too,
  // so no two columns of a file share a title.
  void ChannelValue(const std::string& p, std::initializer_list<int> slots, const ChannelFlags& f, bool current) {
    // Min, Avg and Max are not looked at: a shown channel gets its one value column whichever
    // series are ticked, and its title has no series word.
    for (int i : slots) {
      if (!f[static_cast<size_t>(i)]) continue;
      const std::string& c = current ? C(i % 4) : V(i % 4);
      Value({&p, &c});
      Status(p, c);
    }
  }
  // Three channels at most; a flag set for slot 3 has no effect here.
  void Mains(const std::string& p, const ChannelFlags& f) {
    for (int i = 0; i < 3; ++i) {
      if (!f[static_cast<size_t>(i)]) continue;
      Series(p, V(i));
      Status(p, V(i));
    }
  }

  // Starts counting the cells of a segment's group, whose values are in unit.
  void Begin(std::string unit) {
    // Call this before the first title of a group: it resets the count and replaces the unit, but
    // keeps the text. Without it the group would add its cells to the count of the group before
    // and carry that group's unit.
    cells_ = 0;
    unit_ = std::move(unit);
  }
  int Cells() const { return cells_; }
  // Handed out for changing, so BuildHeaderLine can append titles directly. Such titles bypass the
  // count and must bring their own tab.
  std::string& Text() { return text_; }

 private:
  // Held by reference: the snapshot and its texts must outlive the Writer.
  const ExportSnapshot& job_;
  const texts::TranslatedTextTable& t_;
  std::string text_;
  std::string unit_;
  int cells_ = 0;
};

}  // namespace

// Gives the channel mask of the first record whose kind belongs to the set. Without such a record
// it is the mask of the last item, and for an empty container 0. The cos-phi and loss groups use
// it to decide which channels get columns.
uint8_t HeaderReferenceMask(const ks::vector& records, ExportHeaderRef set) {
  // Held until the return, so the item count, the counts per type and the index entries all
  // describe the same state of the container.
  const auto lock = records.ReadLock();
  const int32_t count = records.ItemCount();
  if (count == 0) return 0;
  // Without a record of the set the search would end at the last item: the
  // counts tell it without walking the index.
  bool held = false;
  for (int c = 0; c < kTypeCodeCount && !held; ++c)
    held = KindOf(c).exportHeaderRef == set && records.CountOfType(static_cast<uint8_t>(c)) > 0;
  // No record of the set: the last item's mask stands in.
  if (!held) return records.InfoAt(count - 1).channelMask;
  // The loop leaves out the last item on purpose. If none before it matches, its mask is the
  // result anyway, whether it belongs to the set or not.
  for (int32_t i = 0; i + 1 < count; ++i) {
    const ItemInfo& info = records.InfoAt(i);
    if (KindOf(info.typeCode).exportHeaderRef == set) return info.channelMask;
  }
  return records.InfoAt(count - 1).channelMask;
}

namespace {

// Says which half of an average decides that a harmonic order is held: the real part for
// Magnitude, the imaginary part for Phase. Spectrum records have a single value per order, and the
// choice is not looked at for them.
enum class Presence : uint8_t { Magnitude, Phase };

// The orders of a per-order group that the first record of its code holds a
// value at; empty when the container has no record of the code.
std::vector<int> OrdersHeld(const ExportSnapshot& job, uint8_t code, int first, int last, Presence presence,
                            int firstChannel) {
  std::vector<int> orders;
  // An empty result means no columns for the group, so a job without a container still gets a
  // header with its other groups.
  if (!job.records) return orders;
  const std::vector<ItemInfo> items = job.records->ItemsOfType(code);
  if (items.empty()) return orders;
  // One record stands for the whole job. An order that is NaN in this record gets no column, even
  // if later records of the same code hold it.
  const OwnedRecord record = job.records->CopyItemAt(items.front().index);
  if (!record) return orders;
  // The family decides which class the record is cast to below, without a check at run time. A
  // code of another family leaves held false for each order and so gives an empty list.
  const Family family = KindOf(code).family;
  for (int n = first; n <= last; ++n) {
    bool held = false;
    if (family == Family::Espectro) {
      const auto& e = static_cast<const Espectro&>(*record);
      // Four channels are searched from firstChannel on, and the first that isn't NaN settles the
      // order. The caller passes 0 for the voltage half of a spectrum and 4 for the current half,
      // so an order held in channel 2 alone gives the voltage group a column, not the current
      // group.
      for (int ch = firstChannel; ch < firstChannel + 4 && !held; ++ch)
        held = !std::isnan(e.spectra[ch][static_cast<size_t>(n)]);
    } else if (family == Family::VHarm) {
      const auto& h = static_cast<const VHarm&>(*record);
      for (int ch = 0; ch < 4 && !held; ++ch) {
        // A channel without data has an empty array, which must be skipped before it is indexed by
        // order.
        if (h.harmonics[ch].size() == 0) continue;
        const simple_complex& avg = h.harmonics[ch][static_cast<size_t>(n)].avg;
        // NaN marks a missing value, so a measured 0 still gives the order its column.
        held = !std::isnan(presence == Presence::Magnitude ? avg.real : avg.imaginary);
      }
    }
    if (held) orders.push_back(n);
  }
  return orders;
}

}  // namespace

// Gives the unit as it stands in the value titles; an empty text means the title gets no brackets.
// Units are fixed texts except the currency of the job and the translated words for motor speed
// and horsepower.
std::string ColumnUnit(Param p, const ExportSnapshot& job) {
  // The degree sign as its two UTF-8 bytes, since the export's texts are UTF-8 until the output
  // encodes them.
  static constexpr char kDegree[] = "\xC2\xB0";
  // The harmonic tables are in the view's scale: percent of the fundamental
  // or of the RMS value, or volts and amperes.
  if (job.harmonicScale == kHarmonicScaleRms) {
    // These two are the parameters whose unit changes with the scale. They are taken before the
    // switch, whose cases give "%" for them in the other scales; the phase angles keep their
    // degrees in each scale.
    if (p == P::VoltsHarmVessor) return "V";
    if (p == P::AmpsHarmVessor) return "A";
  }
  // There is no default case, so a compiler that warns about unhandled enumerators can point out a
  // new parameter that has no unit yet.
  switch (p) {
    case P::Voltage:
    case P::VoltagePhPh:
    case P::VoltagePhN:
    case P::HalfCycleV:
    case P::PeakV:
    case P::DCV:
    case P::FundamentalV:
    case P::UnbalVpos:
    case P::UnbalVneg:
    case P::UnbalVzero:
    case P::Mains1V3s:
    case P::Mains2V3s:
    case P::VoltMod:
    case P::Vin:
    case P::Vout:
    case P::Vdc: return "V";
    case P::Current:
    case P::HalfCycleA:
    case P::PeakA:
    case P::DCA:
    case P::FundamentalA:
    case P::UnbalApos:
    case P::UnbalAneg:
    case P::UnbalAzero:
    case P::Ain:
    case P::Aout:
    case P::Adc: return "A";
    case P::VoltagePhi:
    case P::CurrentPhi:
    case P::ActLoadUnbalAngle:
    case P::ReactLoadUnbalAngle:
    case P::IndLoadUnbalAngle:
    case P::CapLoadUnbalAngle:
    case P::TotLoadUnbalAngle:
    case P::VoltsHarmPhaseAngle:
    case P::AmpsHarmPhaseAngle:
    case P::PowerHarmPhaseAngle: return kDegree;
    case P::Overdeviation:
    case P::Underdeviation:
    case P::UnbalVn:
    case P::UnbalVz:
    case P::UnbalAn:
    case P::UnbalAz:
    case P::THDV:
    case P::THDA:
    case P::THDW:
    case P::VThdGF:
    case P::VThdGR:
    case P::VThdSF:
    case P::VThdSR:
    case P::AThdGF:
    case P::AThdGR:
    case P::AThdSF:
    case P::AThdSR:
    case P::TDD:
    case P::VoltsHarm:
    case P::VoltsHarmVessor:
    case P::VoltsInterharm:
    case P::AmpsHarm:
    case P::AmpsHarmVessor:
    case P::AmpsInterharm:
    case P::DVV:
    case P::Mains1:
    case P::Mains2:
    case P::VoltTol:
    case P::VoltImbal:
    case P::AmpImbal:
    case P::HzTolPerc:
    case P::HzModPerc:
    case P::MotorEfficiency:
    case P::MotorRelDerated: return "%";
    case P::Frequency:
    case P::Frequency10s:
    case P::HzTol:
    case P::HzMod: return "Hz";
    case P::ActPower:
    case P::WFund:
    case P::ActLoadUnbal:
    case P::LossAct:
    case P::LossReact:
    case P::LossUnbal:
    case P::LossHarm:
    case P::LossNeutral:
    case P::LossTotal:
    case P::PowerHarm:
    case P::PowerHarmVessor:
    case P::PowerInterharm:
    case P::Win:
    case P::Wout:
    case P::MotorPowerW: return "W";
    case P::ReactPower:
    case P::ReactLoadUnbal:
    case P::IndLoadUnbal:
    case P::CapLoadUnbal: return "var";
    case P::AppPower:
    case P::VAFund:
    case P::VAFullClassic:
    case P::DistPower:
    case P::HarmDistortion:
    case P::UnbalPower:
    case P::TotLoadUnbal: return "VA";
    case P::ActEnergy:
    case P::WhForward:
    case P::WhReverse:
    case P::EnergyLossAct:
    case P::EnergyLossReact:
    case P::EnergyLossUnbal:
    case P::EnergyLossHarm:
    case P::EnergyLossNeutral:
    case P::EnergyLossTotal: return "Wh";
    case P::ReactEnergy: return "varh";
    case P::AppEnergy: return "VAh";
    case P::ActualCostAct:
    case P::ActualCostReact:
    case P::ActualCostUnbal:
    case P::ActualCostHarm:
    case P::ActualCostNeutral:
    case P::ActualCostTotal:
    case P::CurrencyActCost:
    case P::CurrencyReactCost:
    case P::CurrencyUnbalCost:
    case P::CurrencyHarmCost:
    case P::CurrencyNeutralCost:
    // The costs are in the job's own currency text, not in a fixed unit.
    case P::CurrencyTotalCost: return job.currency;
    case P::MotorTorqueNM: return "Nm";
    case P::MotorSpeed: return job.texts.Text(Label::CadenaMotorRpm);
    case P::MotorPowerHP: return job.texts.Text(Label::CadenaMotorHp);
    case P::MotorTorqueLBFT: return "lb.ft";
    // Numbers without a unit: crest, power and K factors, flicker severity,
    // the NEMA factors.
    case P::CrestFactorV:
    case P::CrestFactorA:
    case P::PF:
    case P::PFPos:
    case P::DPF:
    case P::CosPhi:
    case P::HarmPollution:
    case P::EffFactor:
    case P::KFactorA:
    case P::KFactorW:
    case P::Pst:
    case P::Plt:
    case P::Pst1min:
    case P::PInst:
    case P::NemaLVU:
    case P::NemaHVF:
    case P::NemaUDF:
    case P::NemaHDF:
    case P::NemaTDF: return {};
    case P::PowerLoss0:
    case P::PowerLoss1:
    case P::PowerLoss2:
    case P::PowerLoss3:
    case P::PowerLoss4:
    case P::PowerLoss5:
    case P::PowerLoss6:
    case P::PowerLoss7:
    case P::PowerLoss8: return "W";
    case P::EnergyLoss0:
    case P::EnergyLoss1:
    case P::EnergyLoss2:
    case P::EnergyLoss3:
    case P::EnergyLoss4:
    case P::EnergyLoss5:
    case P::EnergyLoss6:
    case P::EnergyLoss7:
    case P::EnergyLoss8:
    case P::EnergyLoss9: return "Wh";
  }
  // Reached by a parameter without a case above; its titles then carry no unit.
  return {};
}

// Gives the row of a parameter in the plan's harmonic counts, or -1 for a parameter that isn't
// counted per order. Test for -1 before using it as an index unless the parameter is known to be
// in the table.
int HarmonicArrayOf(Param p) {
  for (int a = 0; a < kHarmonicArrayCount; ++a)
    if (kHarmonicArrays[a] == p) return a;
  return -1;
}

// The topology chooses between line-to-line and phase names, and nomFa between the two naming
// styles, where anything but 'E' counts as the US one. The reference points into the job's texts,
// so it must not outlive the job.
const std::string& VoltageName(const ExportSnapshot& job, int line) {
  const bool eu = job.nomFa == 'E';
  const Memo memo = LineToLineNames(job.topol) ? (eu ? Memo::FasesEU_Delta : Memo::FasesUS_Delta)
                                               : (eu ? Memo::FasesEU : Memo::FasesUS);
  return job.texts.Line(memo, static_cast<size_t>(line));
}

// Unlike the voltages, the current names don't change with the topology.
const std::string& CurrentName(const ExportSnapshot& job, int line) {
  return job.texts.Line(job.nomFa == 'E' ? Memo::CorrientesEU : Memo::CorrientesUS, static_cast<size_t>(line));
}

// The conditions other than Always come in opposite pairs. Of two FlushOrder entries for the same
// parameter with paired conditions, exactly one holds for a given job.
bool ConditionHolds(SegmentCondition c, const ExportSnapshot& job) {
  switch (c) {
    case SegmentCondition::Always: return true;
    case SegmentCondition::AppMode1: return job.appMode == 1;
    case SegmentCondition::NotAppMode1: return job.appMode != 1;
    case SegmentCondition::Tipo5: return job.tipo == '5';
    case SegmentCondition::NotTipo5: return job.tipo != '5';
  }
  return false;
}

// The table is built at the first call and kept for the life of the program, so the reference
// stays valid. It doesn't depend on the job; what does is left to the condition of each entry, to
// be tested with ConditionHolds.
const std::vector<FlushEntry>& FlushOrder() {
  static const std::vector<FlushEntry> order = [] {
    std::vector<FlushEntry> o;
    // Appends parameters with the segment that SegmentOf gives them. An entry that needs a
    // different segment has to be pushed directly, as the second one for the current is.
    auto add = [&](std::initializer_list<Param> ps, SegmentCondition c = SegmentCondition::Always) {
      for (Param p : ps) o.push_back({p, SegmentOf(p), c});
    };
    // Counts through consecutive enumerators, so range(P::UnbalVn, 10) covers UnbalVn and the nine
    // values after it. Inserting or moving a value inside such a run in Param changes which
    // parameters are listed here.
    auto range = [&](Param first, int count) {
      for (int i = 0; i < count; ++i) add({static_cast<Param>(Index(first) + i)});
    };
    // Listed twice with opposite conditions: first of all in application mode 1, else after
    // Frequency. BuildHeaderLine places the titles in the same two spots.
    add({P::Frequency10s}, SegmentCondition::AppMode1);
    add({P::Voltage, P::VoltagePhN, P::VoltagePhPh, P::HalfCycleV, P::PeakV, P::DCV, P::FundamentalV, P::VoltagePhi,
         P::CrestFactorV, P::Vdc, P::Adc, P::Overdeviation, P::Underdeviation});
    add({P::Current}, SegmentCondition::Tipo5);
    // On an instrument that isn't type '5' the current comes from a segment of its own. The place
    // in the sequence is the same, so the header needs no distinction.
    o.push_back({P::Current, kSegmentCurrentMedida, SegmentCondition::NotTipo5});
    add({P::HalfCycleA, P::PeakA, P::DCA, P::FundamentalA, P::CurrentPhi, P::CrestFactorA, P::Frequency});
    add({P::Frequency10s}, SegmentCondition::NotAppMode1);
    range(P::UnbalVn, 10);
    add({P::ActPower, P::WFund, P::AppPower, P::VAFund, P::ReactPower, P::PF, P::PFPos, P::DPF, P::CosPhi, P::DistPower,
         P::HarmDistortion, P::UnbalPower, P::EffFactor, P::HarmPollution});
    range(P::ActLoadUnbal, 10);
    add({P::ActEnergy, P::ReactEnergy, P::AppEnergy, P::WhForward, P::WhReverse, P::LossAct, P::LossReact, P::LossUnbal,
         P::LossHarm, P::LossNeutral});
    // The nine single power losses stand between the neutral loss and the total, which is why the
    // loss parameters aren't one run here.
    range(P::PowerLoss0, 9);
    add({P::LossTotal});
    range(P::ActualCostAct, 6);
    range(P::EnergyLoss0, 10);
    range(P::EnergyLossAct, 6);
    range(P::CurrencyActCost, 6);
    // A harmonic parameter has one entry, not one for each order; the orders are told apart by the
    // second index of the plan's harmonic counts.
    add({P::THDV,
         P::VThdGF,
         P::VThdGR,
         P::VThdSF,
         P::VThdSR,
         P::VoltsHarm,
         P::VoltsHarmVessor,
         P::VoltsHarmPhaseAngle,
         P::VoltsInterharm,
         P::THDA,
         P::AThdGF,
         P::AThdGR,
         P::AThdSF,
         P::AThdSR,
         P::TDD,
         P::KFactorA,
         P::AmpsHarm,
         P::AmpsHarmVessor,
         P::AmpsHarmPhaseAngle,
         P::AmpsInterharm,
         P::THDW,
         P::KFactorW,
         P::PowerHarm,
         P::PowerHarmVessor,
         P::PowerHarmPhaseAngle,
         P::Pst,
         P::Plt,
         P::Pst1min,
         P::PInst,
         P::DVV,
         P::Mains1V3s,
         P::Mains2V3s,
         P::Mains1,
         P::Mains2,
         P::VoltTol,
         P::VoltImbal,
         P::VoltMod,
         P::AmpImbal,
         P::HzTol,
         P::HzTolPerc,
         P::HzMod,
         P::HzModPerc,
         P::Vin,
         P::Vout,
         P::Ain,
         P::Aout,
         P::Win,
         P::Wout,
         P::MotorPowerW,
         P::MotorTorqueNM,
         P::MotorSpeed,
         P::MotorEfficiency,
         P::MotorRelDerated,
         P::MotorPowerHP,
         P::MotorTorqueLBFT,
         P::NemaLVU,
         P::NemaHVF,
         P::NemaUDF,
         P::NemaHDF,
         P::NemaTDF});
    return o;
  }();
  return order;
}

// The groups below follow the sequence of FlushOrder. Keep the two alike when adding or moving a
// group: the plan holds counts by segment, not positions, so it can't show that titles and values
// have come apart.
HeaderLine BuildHeaderLine(const ExportSnapshot& job) {
  HeaderLine result;
  Writer w(job);
  const auto& tx = job.texts;
  auto L = [&](Label l) -> const std::string& { return tx.Text(l); };
  // Returns a new string, which lives until the end of the statement that calls it. That is long
  // enough, since the Writer copies its title parts into the text before it returns.
  auto cat = [&](std::initializer_list<std::string> parts) {
    std::string s;
    for (const std::string& p : parts) s += p;
    return s;
  };
  const Selection& sel = job.selection;
  const ChannelFlags& va = job.Flags(Panel::VoltsAmps);
  const ChannelFlags& power = job.Flags(Panel::Power);
  // The power groups use two sets of flags. ActPower, WFund, AppPower, PF and HarmDistortion take
  // this one; the other groups with channels take the flags of the Power panel.
  const ChannelFlags& powerFlags = job.powerChannelFlags;
  const ChannelFlags& harm = job.Flags(Panel::NuevosArmonicos);
  const ChannelFlags& powerHarm = job.Flags(Panel::PowerHarm);
  const ChannelFlags& losses = job.Flags(Panel::EnergyLosses);
  // Returns a copy in which just the named slots keep their flag and the others are off. The
  // result is a temporary, to be used within the call it is passed to.
  auto only = [](const ChannelFlags& f, std::initializer_list<int> slots) {
    ChannelFlags g{};
    for (int i : slots) g[static_cast<size_t>(i)] = f[static_cast<size_t>(i)];
    return g;
  };

  // Writes the group of a parameter when it is selected, and notes its cells
  // for the segment.
  auto group = [&](Param p, auto&& write, int segment = -1) {
    // An unselected parameter returns before anything is written, so its count in the plan keeps
    // its initial value.
    if (!sel.Has(p)) return;
    w.Begin(ColumnUnit(p, job));
    write();
    // The count is assigned, not added. Two groups written for the same segment would leave just
    // the count of the second.
    result.plan.single[static_cast<size_t>(segment < 0 ? SegmentOf(p) : segment)] = w.Cells();
  };
  // Writes one group for each order held, with the order's number after the label, and counts each
  // order apart. With orders 2 and 3 held, three channels shown and no status, a group of one
  // value per channel gives harmonic[a][2] = 3 and harmonic[a][3] = 3.
  auto perOrder = [&](Param p, uint8_t code, int first, int last, Presence presence, int spectrumChannel,
                      const std::string& label, auto&& write) {
    if (!sel.Has(p)) return;
    // The result is used as an index without a test for -1, so this may be called just with
    // parameters listed in kHarmonicArrays.
    const int a = HarmonicArrayOf(p);
    for (int n : OrdersHeld(job, code, first, last, presence, spectrumChannel)) {
      // Begins anew for each order; otherwise the counts would run on from one order to the next.
      w.Begin(ColumnUnit(p, job));
      write(label + " " + std::to_string(n));
      result.plan.harmonic[static_cast<size_t>(a)][static_cast<size_t>(n)] = w.Cells();
    }
  };

  std::string& out = w.Text();
  // Date and time belong to no segment, so they are appended directly and stay out of the plan.
  // They match the two fields, parted by a tab, that AppendTimeText writes.
  out += L(Label::CadenaDate) + "\t" + L(Label::CadenaTime) + "\t";

  // Application mode 1 moves the 10-second frequency to the front and narrows the range of
  // harmonic orders further down.
  const bool monitor = job.appMode == 1;
  if (monitor) group(P::Frequency10s, [&] { w.Single(L(Label::CadenaFrequency10s)); });
  group(P::Voltage, [&] { w.VoltageSeries(L(Label::CadenaVoltage), va); });
  group(P::VoltagePhN, [&] { w.PhaseVoltage(L(Label::CadenaVrmsPhN), va, false); });
  group(P::VoltagePhPh, [&] { w.PhaseVoltage(L(Label::CadenaVrmsPhPh), va, true); });
  // The half-cycle values are RMS values: "V RMS", in German "Veff".
  group(P::HalfCycleV,
        [&] { w.VoltageSeries(L(Label::CadenaHalfCycleVoltage) + " " + texts::Translate("V RMS"), va); });
  group(P::PeakV, [&] { w.VoltageSeries(L(Label::CadenaPeakVoltage), va); });
  // DC voltage is held on channel 0 only, DC current on channel 4 only.
  group(P::DCV, [&] { w.VoltageSeries(cat({L(Label::CadenaVoltage), " ", L(Label::CadenaDC)}), only(va, {0})); });
  group(P::FundamentalV, [&] {
    w.VoltageSeries(cat({L(Label::CadenaVoltage), " ", L(Label::CadenaFundamental)}), va);
  });
  group(P::VoltagePhi, [&] { w.VoltageSeries(L(Label::CadenaVoltagePhi), va); });
  group(P::CrestFactorV, [&] {
    w.VoltageSeries(cat({L(Label::CadenaVoltage), " ", L(Label::CadenaCrestFactor)}), va);
  });
  group(P::Vdc, [&] { w.VoltageSeries(L(Label::CadenaVDC), va); });
  // The DC currents lie in mask bits 0-3: current names over slots 0-3.
  group(P::Adc, [&] {
    w.ChannelSeries(
        L(Label::CadenaADC), {0, 1, 2, 3}, va, [&](int i) -> const std::string& { return w.C(i); },
        ThreeWire(job.topol));
  });
  group(P::Overdeviation, [&] { w.VoltageSeries(L(Label::CadenaOverdeviation), va, true); });
  group(P::Underdeviation, [&] { w.VoltageSeries(L(Label::CadenaUnderdeviation), va, true); });
  if (sel.Has(P::Current)) {
    group(P::Current, [&] { w.CurrentSeries(L(Label::CadenaCurrent), va); });
    // The titles are written once, but the count is noted for both current segments, because
    // FlushOrder picks one of them by the instrument type.
    result.plan.single[kSegmentCurrentMedida] = result.plan.single[static_cast<size_t>(SegmentOf(P::Current))];
  }
  group(P::HalfCycleA,
        [&] { w.CurrentSeries(L(Label::CadenaHalfCycleCurrent) + " " + texts::Translate("A RMS"), va); });
  group(P::PeakA, [&] { w.CurrentSeries(L(Label::CadenaPeakCurrent), va); });
  group(P::DCA, [&] { w.CurrentSeries(cat({L(Label::CadenaCurrent), " ", L(Label::CadenaDC)}), only(va, {4})); });
  group(P::FundamentalA, [&] {
    w.CurrentSeries(cat({L(Label::CadenaCurrent), " ", L(Label::CadenaFundamental)}), va);
  });
  group(P::CurrentPhi, [&] { w.CurrentSeries(L(Label::CadenaCurrentPhi), va); });
  group(P::CrestFactorA, [&] {
    w.CurrentSeries(cat({L(Label::CadenaCurrent), " ", L(Label::CadenaCrestFactor)}), va);
  });
  group(P::Frequency, [&] { w.Single(L(Label::CadenaFrequency)); });
  if (!monitor) group(P::Frequency10s, [&] { w.Single(L(Label::CadenaFrequency10s)); });
  // The unbalances, then the sequence quantities under their own names
  // ("V Mitsystem" in German, no unbalance).
  const Label unbalance[4] = {Label::CadenaVn, Label::CadenaVz, Label::CadenaAn, Label::CadenaAz};
  const Label sequence[6] = {Label::CadenaUnbalanceVpos, Label::CadenaUnbalanceVneg, Label::CadenaUnbalanceVzero,
                             Label::CadenaUnbalanceApos, Label::CadenaUnbalanceAneg, Label::CadenaUnbalanceAzero};
  for (int i = 0; i < 10; ++i)
    group(static_cast<Param>(Index(P::UnbalVn) + i), [&] {
      // The first four titles get the word for unbalance before their name, the other six stand
      // alone: i = 1 uses unbalance[1], and i = 4 uses sequence[0]. Both label lists must keep the
      // order of the parameters from UnbalVn on.
      w.Single(i < 4 ? cat({L(Label::CadenaUnbalance), " ", L(unbalance[i])}) : L(sequence[i - 4]));
    });

  // The power method: classic for pm 1, or pm 0 on an instrument of type '5'
  // wired as topology 3; default for pm 0 otherwise; IEEE for pm 2.
  const bool classic = job.pm == 1 || (job.pm == 0 && job.tipo == '5' && job.topol == 3);
  const bool ieee = job.pm == 2;
  // For another pm the groups whose name depends on the method are left out altogether, except
  // those that just tell IEEE from the rest; these are then written with their common name.
  const bool known = job.pm >= 0 && job.pm <= 2;
  // The arguments are the classic, the default and the IEEE label, in that order. Classic is
  // tested first, so pm 0 can give the classic name when instrument type and topology ask for it.
  auto byMethod = [&](Label c, Label d, Label i) -> const std::string& { return L(classic ? c : ieee ? i : d); };
  group(P::ActPower, [&] { w.Power(L(Label::CadenaActivePower), powerFlags); });
  if (known) {
    group(P::WFund, [&] {
      w.Power(byMethod(Label::CadenaWFundClassic, Label::CadenaWFund, Label::CadenaWFundIEEE), powerFlags);
    });
    group(P::AppPower, [&] {
      w.Power(byMethod(Label::CadenaVAFullClassic, Label::CadenaApparentPower, Label::CadenaVAFullIEEE), powerFlags);
    });
    group(P::VAFund,
          [&] { w.Power(byMethod(Label::CadenaVAFundClassic, Label::CadenaVAFund, Label::CadenaVAFundIEEE), power); });
    group(P::ReactPower,
          [&] { w.Power(byMethod(Label::CadenaVARClassic, Label::CadenaReactivePower, Label::CadenaVARIEEE), power); });
    group(P::PF, [&] {
      w.Power(byMethod(Label::CadenaPFClassic, Label::CadenaPowerFactor, Label::CadenaPF_IEEE), powerFlags);
    });
  }
  group(P::PFPos, [&] { w.Power(L(Label::CadenaPF_Pos), power); });
  if (known) {
    group(P::DPF, [&] { w.Power(byMethod(Label::CadenaDPFClassic, Label::CadenaDPF, Label::CadenaDPF_IEEE), power); });
    group(P::CosPhi, [&] {
      const std::string& p = byMethod(Label::CadenaCosPhiClassic, Label::CadenaCosPhi, Label::CadenaCosPhiIEEE);
      // Classic by instrument type and topology takes its channels from the flags alone. With pm
      // 1, though it is classic as well, the reference record's mask also counts, as it does for
      // the default and IEEE methods.
      if (job.pm == 0 && classic) {
        w.Power(p, power);
      } else {
        w.Referenced(p, power, job.records ? HeaderReferenceMask(*job.records, ExportHeaderRef::CosPhi) : 0);
      }
    });
  }
  group(P::DistPower, [&] { w.Power(L(Label::CadenaDistortionPower), power); });
  group(P::HarmDistortion,
        [&] { w.Power(L(ieee ? Label::CadenaHarmDistIEEE : Label::CadenaHarmonicPower), powerFlags); });
  group(P::UnbalPower, [&] {
    // This power exists just as a sum, so the word for total is put into the title instead of a
    // channel name.
    w.Single(cat({L(ieee ? Label::CadenaUnbPowerIEEE : Label::CadenaUnbalancePower), " ", L(Label::CadenaTotal)}));
  });
  group(P::EffFactor, [&] { w.Power(L(ieee ? Label::CadenaEffFactorIEEE : Label::CadenaEfficiencyFactor), power); });
  group(P::HarmPollution, [&] { w.Power(L(Label::CadenaHarmonicPollution), power); });

  // The mask is shared by the loss and load unbalance groups and looked up once, at the first of
  // them that is selected. A job that selects none of them never searches the container.
  uint8_t lossMask = 0;
  bool lossMaskKnown = false;
  auto loss = [&](Param p, const std::string& text, const ChannelFlags& f) {
    group(p, [&] {
      // The lookup sits inside the group's writer, which runs just for a selected parameter.
      // Without records the mask stays 0 and the groups write no columns.
      if (!lossMaskKnown && job.records) lossMask = HeaderReferenceMask(*job.records, ExportHeaderRef::Loss);
      lossMaskKnown = true;
      w.Referenced(text, f, lossMask);
    });
  };
  // Values and angles alternate, in the order of the ten parameters from ActLoadUnbal on. The loop
  // pairs label and parameter by position alone, so neither list may be reordered by itself. The
  // same goes for the loss, cost and currency labels below.
  const Label loadUnbalance[10] = {Label::CadenaActLoadUnbal,   Label::CadenaActLoadUnbalAngle,
                                   Label::CadenaReactLoadUnbal, Label::CadenaReactLoadUnbalAngle,
                                   Label::CadenaIndLoadUnbal,   Label::CadenaIndLoadUnbalAngle,
                                   Label::CadenaCapLoadUnbal,   Label::CadenaCapLoadUnbalAngle,
                                   Label::CadenaTotLoadUnbal,   Label::CadenaTotLoadUnbalAngle};
  for (int i = 0; i < 10; ++i)
    loss(static_cast<Param>(Index(P::ActLoadUnbal) + i), L(loadUnbalance[i]), job.Flags(Panel::PowerUnbalance));
  const ChannelFlags& energy = job.Flags(Panel::Energy);
  group(P::ActEnergy, [&] { w.Power(L(Label::CadenaActiveEnergy), energy); });
  group(P::ReactEnergy, [&] { w.Power(L(Label::CadenaReactiveEnergy), energy); });
  group(P::AppEnergy, [&] { w.Power(L(Label::CadenaApparentEnergy), energy); });
  group(P::WhForward, [&] { w.Power(L(Label::CadenaWhForward), energy); });
  group(P::WhReverse, [&] { w.Power(L(Label::CadenaWhReverse), energy); });
  const Label lossLabels[5] = {Label::CadenaLossAct, Label::CadenaLossReact, Label::CadenaLossUnbal,
                               Label::CadenaLossHarm, Label::CadenaLossNeutral};
  for (int i = 0; i < 5; ++i) loss(static_cast<Param>(Index(P::LossAct) + i), L(lossLabels[i]), losses);
  // The single losses have no labels of their own: line k of the memo names loss k, so its lines
  // must stay in the order of the parameters.
  for (int k = 0; k < 9; ++k) loss(PowerLossParam(k), tx.Line(Memo::MemoPowerLoss, static_cast<size_t>(k)), losses);
  // Where the label ends in the name of the phases' sum, Referenced writes the fourth channel's
  // titles without repeating that word.
  loss(P::LossTotal, L(Label::CadenaLossTotal), losses);
  const Label actualCost[6] = {Label::CadenaActualCostAct,  Label::CadenaActualCostReact,   Label::CadenaActualCostUnb,
                               Label::CadenaActualCostHarm, Label::CadenaActualCostNeutral, Label::CadenaActualCostTot};
  for (int i = 0; i < 6; ++i) loss(static_cast<Param>(Index(P::ActualCostAct) + i), L(actualCost[i]), losses);
  for (int k = 0; k < 10; ++k) loss(EnergyLossParam(k), tx.Line(Memo::MemoEnergyLoss, static_cast<size_t>(k)), losses);
  const Label energyLoss[6] = {Label::CadenaEnergyLossAct,  Label::CadenaEnergyLossReact, Label::CadenaEnergyLossUnb,
                               Label::CadenaEnergyLossHarm, Label::CadenaEnergyLossNeut,  Label::CadenaEnergyLossTot};
  for (int i = 0; i < 6; ++i) loss(static_cast<Param>(Index(P::EnergyLossAct) + i), L(energyLoss[i]), losses);
  const Label currency[6] = {Label::CadenaCurrCostAct,  Label::CadenaCurrCostReact, Label::CadenaCurrCostUnb,
                             Label::CadenaCurrCostHarm, Label::CadenaCurrCostNeut,  Label::CadenaCurrCostTot};
  for (int i = 0; i < 6; ++i) loss(static_cast<Param>(Index(P::CurrencyActCost) + i), L(currency[i]), losses);

  // Harmonic orders: magnitudes start..limit-1; the voltage phase angles 2-25
  // in the monitor mode, else 1-50; the current and power phase angles
  // start+1..limit-1.
  const int start = monitor ? 2 : 0;
  // The last order itself, not one past it: OrdersHeld tests it too, so orders 0-50 are 51
  // candidates.
  const int last = monitor ? 25 : 50;
  const int voltAngleFirst = monitor ? 2 : 1;
  // In monitor mode this is 3, while the voltage angles start at 2; otherwise both start at 1.
  const int angleFirst = start + 1;
  // Makes a title writer for perOrder with one value per channel. It refers to w and to the flags
  // instead of copying them, so the flags passed in must outlive the perOrder call.
  auto valueCells = [&](const ChannelFlags& f, bool current) {
    return [&w, &f, current](const std::string& p) {
      w.ChannelValue(p, current ? std::initializer_list<int>{4, 5, 6, 7} : std::initializer_list<int>{0, 1, 2, 3}, f,
                     current);
    };
  };
  // Like valueCells, but with the ticked Min, Avg and Max columns for each channel, for records
  // that hold a series per order.
  auto voltSeries = [&](const ChannelFlags& f) { return [&w, &f](const std::string& p) { w.VoltageSeries(p, f); }; };
  auto currSeries = [&](const ChannelFlags& f) { return [&w, &f](const std::string& p) { w.CurrentSeries(p, f); }; };

  group(P::THDV, [&] { w.VoltageSeries(L(Label::CadenaTHDV), harm); });
  // The THD variants by the names the pages give them.
  const std::pair<Param, Label> voltageThd[] = {{P::VThdGF, Label::CadenaVTHDGF},
                                                {P::VThdGR, Label::CadenaVTHDGR},
                                                {P::VThdSF, Label::CadenaVTHDSF},
                                                {P::VThdSR, Label::CadenaVTHDSR}};
  for (const auto& thd : voltageThd) group(thd.first, [&] { w.VoltageSeries(L(thd.second), harm); });
  // The spectrum record holds voltages in channels 0-3 and currents in 4-7. Both groups read the
  // same record code and differ in the first channel, 0 here and 4 for AmpsHarm.
  perOrder(P::VoltsHarm, code::Espectro, start, last, Presence::Magnitude, 0, L(Label::CadenaVoltsHarmonics),
           valueCells(harm, false));
  // Uses the label of VoltsHarm again. The value titles still differ, as these end in Min, Avg or
  // Max before the unit and the ones above have no such word.
  perOrder(P::VoltsHarmVessor, code::VHarm, start, last, Presence::Magnitude, 0, L(Label::CadenaVoltsHarmonics),
           voltSeries(harm));
  // Orders are chosen by the phase, not the magnitude, so an order with a magnitude but no angle
  // gets no angle column.
  perOrder(P::VoltsHarmPhaseAngle, code::VHarm, voltAngleFirst, last, Presence::Phase, 0,
           L(Label::CadenaVoltsHarmPhaseAngle), valueCells(harm, false));
  perOrder(P::VoltsInterharm, code::InterVHarm, start, last, Presence::Magnitude, 0,
           L(Label::CadenaVoltsInterHarmonics), voltSeries(harm));
  group(P::THDA, [&] { w.CurrentSeries(L(Label::CadenaTHDA), harm); });
  const std::pair<Param, Label> currentThd[] = {{P::AThdGF, Label::CadenaATHDGF},
                                                {P::AThdGR, Label::CadenaATHDGR},
                                                {P::AThdSF, Label::CadenaATHDSF},
                                                {P::AThdSR, Label::CadenaATHDSR}};
  for (const auto& thd : currentThd) group(thd.first, [&] { w.CurrentSeries(L(thd.second), harm); });
  group(P::TDD, [&] { w.CurrentSeries(L(Label::CadenaTDD), harm); });
  group(P::KFactorA, [&] { w.CurrentSeries(L(Label::CadenaKFactorA), harm); });
  perOrder(P::AmpsHarm, code::Espectro, start, last, Presence::Magnitude, 4, L(Label::CadenaAmpsHarmonics),
           valueCells(harm, true));
  perOrder(P::AmpsHarmVessor, code::AHarm, start, last, Presence::Magnitude, 0, L(Label::CadenaAmpsHarmonics),
           currSeries(harm));
  // Starts from angleFirst, not from the voltage's first order, which differs in monitor mode.
  perOrder(P::AmpsHarmPhaseAngle, code::AHarm, angleFirst, last, Presence::Phase, 0, L(Label::CadenaAmpsHarmPhaseAngle),
           valueCells(harm, true));
  perOrder(P::AmpsInterharm, code::InterAHarm, start, last, Presence::Magnitude, 0, L(Label::CadenaAmpsInterHarmonics),
           currSeries(harm));
  // The power harmonics take the voltage channel names and slots 0-3, and lose slot 3 in a
  // three-wire topology just as the voltages do.
  group(P::THDW, [&] { w.VoltageSeries(L(Label::CadenaTHDW), powerHarm); });
  group(P::KFactorW, [&] { w.VoltageSeries(L(Label::CadenaKFactorW), powerHarm); });
  perOrder(P::PowerHarm, code::EspectroW, start, last, Presence::Magnitude, 0, L(Label::CadenaPowerHarmonics),
           valueCells(powerHarm, false));
  perOrder(P::PowerHarmVessor, code::WHarm, start, last, Presence::Magnitude, 0, L(Label::CadenaPowerHarmonics),
           voltSeries(powerHarm));
  perOrder(P::PowerHarmPhaseAngle, code::WHarm, angleFirst, last, Presence::Phase, 0,
           L(Label::CadenaPowerHarmPhaseAngle), valueCells(powerHarm, false));

  const ChannelFlags& flicker = job.Flags(Panel::Flicker);
  // The flicker severities have one value per channel, so these four groups are written whichever
  // of Min, Avg and Max are ticked.
  group(P::Pst, [&] { w.ChannelValue(L(Label::CadenaPst), {0, 1, 2, 3}, flicker, false); });
  group(P::Plt, [&] { w.ChannelValue(L(Label::CadenaPlt), {0, 1, 2, 3}, flicker, false); });
  group(P::Pst1min, [&] { w.ChannelValue(L(Label::CadenaPst1min), {0, 1, 2, 3}, flicker, false); });
  group(P::PInst, [&] { w.ChannelValue(L(Label::CadenaPInst), {0, 1, 2, 3}, flicker, false); });
  group(P::DVV, [&] { w.VoltageSeries(L(Label::T_DVV), flicker); });
  const ChannelFlags& mains = job.Flags(Panel::MainsSign);
  group(P::Mains1V3s, [&] { w.Mains(L(Label::CadenaMains1V3s), mains); });
  group(P::Mains2V3s, [&] { w.Mains(L(Label::CadenaMains2V3s), mains); });
  group(P::Mains1, [&] { w.Mains(L(Label::CadenaMains1), mains); });
  group(P::Mains2, [&] { w.Mains(L(Label::CadenaMains2), mains); });
  group(P::VoltTol, [&] { w.VoltageSeries(L(Label::CadenaVTol), va); });
  group(P::VoltImbal, [&] { w.Single(L(Label::CadenaVImb)); });
  group(P::VoltMod, [&] { w.VoltageSeries(L(Label::CadenaVMod), va); });
  group(P::AmpImbal, [&] { w.Single(L(Label::CadenaAImb)); });
  group(P::HzTol, [&] { w.Single(L(Label::CadenaHzTol)); });
  group(P::HzTolPerc, [&] { w.Single(L(Label::CadenaHzTolPerc)); });
  group(P::HzMod, [&] { w.Single(L(Label::CadenaHzMod)); });
  group(P::HzModPerc, [&] { w.Single(L(Label::CadenaHzModPerc)); });
  // The input records hold one channel, slot 0: per ticked series its value
  // and a status; the output records three, slots 0-2, whose cells are their
  // averages: written only with Avg ticked.
  auto inputGroup = [&](const std::string& p, const std::string& c) {
    // Each value is followed at once by its own status, unlike the other groups, where one status
    // closes the channel. With Min, Max and Status ticked that makes four cells: Min, Min status,
    // Max, Max status.
    const ExportOptions& o = job.options;
    const Label series[3] = {Label::CadenaMin, Label::CadenaAvg, Label::CadenaMax};
    const bool ticked[3] = {o.min, o.avg, o.max};
    for (int s = 0; s < 3; ++s) {
      if (!ticked[s]) continue;
      w.Value({&p, &c, &L(series[s])});
      if (o.status) w.Cell({&p, &c, &L(series[s]), &L(Label::CadenaStatus)});
    }
  };
  group(P::Vin, [&] { inputGroup(L(Label::CadenaVIn), w.V(0)); });
  group(P::Vout, [&] {
    // Without Avg the group is still begun and its count noted as 0, so the plan agrees with a
    // header that has no such columns.
    if (job.options.avg) w.ChannelValue(L(Label::CadenaVOut), {0, 1, 2}, va, false);
  });
  group(P::Ain, [&] { inputGroup(L(Label::CadenaAIn), w.C(0)); });
  group(P::Aout, [&] {
    if (job.options.avg) w.ChannelValue(L(Label::CadenaAOut), {4, 5, 6}, va, true);
  });
  group(P::Win, [&] { w.Single(L(Label::CadenaWIn)); });
  group(P::Wout, [&] { w.Single(L(Label::CadenaWOut)); });
  const std::pair<Param, Label> motor[] = {
      {P::MotorPowerW, Label::CadenaMotorPowerW},         {P::MotorTorqueNM, Label::CadenaMotorTorqueNM},
      {P::MotorSpeed, Label::CadenaMotorSpeed},           {P::MotorEfficiency, Label::CadenaMotorEfficiency},
      {P::MotorRelDerated, Label::CadenaMotorRelDerated}, {P::MotorPowerHP, Label::CadenaMotorPowerHP},
      {P::MotorTorqueLBFT, Label::CadenaMotorTorqueLBFT}, {P::NemaLVU, Label::CadenaNemaLVU}};
  for (const auto& entry : motor) group(entry.first, [&] { w.Single(L(entry.second)); });
  group(P::NemaHVF, [&] {
    // Cut to three channels by flags, because VoltageSeries would otherwise also show slot 3 in a
    // four-wire topology.
    w.VoltageSeries(L(Label::CadenaNemaHVF), only(job.Flags(Panel::MotorAnalyzer), {0, 1, 2}));
  });
  group(P::NemaUDF, [&] { w.Single(L(Label::CadenaNemaUDF)); });
  group(P::NemaHDF, [&] { w.Single(L(Label::CadenaNemaHDF)); });
  group(P::NemaTDF, [&] { w.Single(L(Label::CadenaNemaTDF)); });

  // The event columns follow whatever groups are selected and are appended without the Writer's
  // count, so the plan says nothing about them.
  if (job.options.eventsOnly) {
    // The type, the duration in seconds, the channels an event was held on
    // and its level's unit, then a column of levels per channel.
    out += L(Label::CadenaType) + "\t" + tx.Line(Memo::CabecerasRejilla, 2) + " (s)\t" + L(Label::CadenaChannel) +
           "\t" + texts::Translate("Unit") + "\t";
    // The four voltage columns are there whatever the channel flags say; just the current columns
    // after them depend on the flags.
    for (int k = 0; k < 4; ++k) out += w.V(k) + "\t";
    // A transient is also held on the currents: a column for each current
    // channel shown on the dips and swells page, after the voltages, titled
    // as the current's columns are ("Current L1"; a voltage's "N" stays
    // its own).
    const ChannelFlags& events = job.Flags(Panel::DipsSwells);
    for (int k = 4; k < 8; ++k)
      if (events[static_cast<size_t>(k)]) out += L(Label::CadenaCurrent) + " " + w.C(k - 4) + "\t";
  }
  // Must come after the last title, since the final tab is turned into the line end here. "Date",
  // tab, "Time", tab becomes two fields with one tab between them, so the line has one tab fewer
  // than cells were written.
  EndLine(out, 0);
  // out refers to the Writer's own text, which is emptied by the move; w must not write after this
  // point.
  result.text = std::move(out);
  return result;
}

}  // namespace ks::exporting
