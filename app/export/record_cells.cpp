#include "app/export/record_cells.h"

#include <cmath>
#include <vector>

#include "app/export/cell_format.h"
#include "app/export/export_tables.h"
#include "app/model/configuration.h"
#include "app/model/medida.h"
#include "app/model/record_bits.h"
#include "app/model/records.h"
#include "app/model/trend_records.h"

namespace ks::exporting {

namespace {

using P = Param;

// The channel flag set a group reads: a chart panel's flags, or the power
// channel flags of the dialog.
enum class Flags : uint8_t { VA, PW, PC, PU, EN, EL, HA, PH, FL, MS, MO };

// How the header names a group's columns, and so which channels and cells a
// record writes into it.
enum class Form : uint8_t {
  Series,    // per channel the ticked series and a status; the neutral left out on three-wire wirings
  Phase,     // per channel the ticked series and a status; no neutral rule
  Counter,   // per channel the Avg and a status (energy counters)
  CosRef,    // as Phase, for the channels of the cos-phi reference record
  LossRef,   // as Phase, for the channels of the loss reference record
  AvgValue,  // only with Avg ticked: per channel the Avg and a status
};

enum class Gate : uint8_t { None, Default, Classic, Ieee, NotIeee, NotTipo5 };

struct CellRow {
  uint8_t code;
  Param box;
  Flags flags;
  int8_t first;
  int8_t last;
  Form form = Form::Series;
  Gate gate = Gate::None;
  bool status = true;          // the status word's marks; false: "-", no word
  bool medidaCurrent = false;  // the current column of Tipo other than '5'
  bool zeroL = false;          // a value that is not a number reads "0L"
  bool app17Shift = false;     // in application mode 17 the slots of the currents start at 0
  int8_t shift = 0;            // record channel = header channel - shift
};

// A single-value kind: its box, gate, status source; `append` keeps earlier
// cells of the row (SequenceAzero), else the Min cell replaces the segment.
struct SingleRow {
  uint8_t code;
  Param box;
  Gate gate = Gate::None;
  bool status = true;
  bool append = false;
};

// The status cell of a quantity that carries no status word.
constexpr const char* kNoStatusCell = "-\t";

const ChannelFlags& FlagSet(const ExportSnapshot& job, Flags f) {
  switch (f) {
    case Flags::VA: return job.Flags(Panel::VoltsAmps);
    case Flags::PW: return job.Flags(Panel::Power);
    case Flags::PC: return job.powerChannelFlags;
    case Flags::PU: return job.Flags(Panel::PowerUnbalance);
    case Flags::EN: return job.Flags(Panel::Energy);
    case Flags::EL: return job.Flags(Panel::EnergyLosses);
    case Flags::HA: return job.Flags(Panel::NuevosArmonicos);
    case Flags::PH: return job.Flags(Panel::PowerHarm);
    case Flags::FL: return job.Flags(Panel::Flicker);
    case Flags::MS: return job.Flags(Panel::MainsSign);
    case Flags::MO: return job.Flags(Panel::MotorAnalyzer);
  }
  return job.Flags(Panel::VoltsAmps);
}

bool GateHolds(Gate g, const ExportSnapshot& job) {
  const PowerMethod m = MethodOf(job);
  switch (g) {
    case Gate::None: return true;
    case Gate::Default: return m == PowerMethod::Default;
    case Gate::Classic: return m == PowerMethod::Classic;
    case Gate::Ieee: return m == PowerMethod::Ieee;
    case Gate::NotIeee: return m != PowerMethod::Ieee;
    case Gate::NotTipo5: return job.tipo != '5';
  }
  return false;
}

// The cell tables. Rows of one code stand together, the voltage part first.
// clang-format off
const CellRow kCellRows[] = {
    {code::RMSVoltPhN, P::VoltagePhN, Flags::VA, 0, 3, Form::Phase},
    {code::RMSVoltPhPh, P::VoltagePhPh, Flags::VA, 0, 2, Form::Phase},
    {code::RMSCurrent, P::Current, Flags::VA, 4, 7, Form::Series, Gate::None, true, false, false, true},
    {code::MedidaPhi, P::VoltagePhi, Flags::VA, 0, 3},
    {code::MedidaPhi, P::CurrentPhi, Flags::VA, 4, 7},
    {code::Overdeviation, P::Overdeviation, Flags::VA, 0, 2},
    {code::Underdeviation, P::Underdeviation, Flags::VA, 0, 2},
    {code::WFund, P::WFund, Flags::PC, 0, 3, Form::Phase, Gate::Default},
    {code::WFundClassic, P::WFund, Flags::PC, 0, 3, Form::Phase, Gate::Classic},
    {code::WFundIEEE, P::WFund, Flags::PC, 0, 3, Form::Phase, Gate::Ieee},
    {code::VAPos, P::VAFund, Flags::PW, 0, 3, Form::Phase, Gate::Default},
    {code::VAFundClassic, P::VAFund, Flags::PW, 0, 3, Form::Phase, Gate::Classic},
    {code::HarmDistortion, P::HarmDistortion, Flags::PC, 0, 3, Form::Phase, Gate::NotIeee},
    {code::VARFund, P::ReactPower, Flags::PW, 0, 3, Form::Phase, Gate::Classic},
    {code::PF_Classic, P::PF, Flags::PC, 0, 3, Form::Phase, Gate::Classic},
    {code::DPF_Classic, P::DPF, Flags::PW, 0, 3, Form::Phase, Gate::Classic},
    {code::CosPhi_Classic, P::CosPhi, Flags::PW, 0, 3, Form::CosRef, Gate::Classic},
    {code::EfficiencyFactor, P::EffFactor, Flags::PW, 0, 3, Form::Phase, Gate::NotIeee, false},
    {code::HarmPollution, P::HarmPollution, Flags::PW, 0, 3, Form::Phase, Gate::None, false},
    {code::ActLoadUnbalance, P::ActLoadUnbal, Flags::PU, 0, 3, Form::LossRef},
    {code::ActLoadUnbalancePhase, P::ActLoadUnbalAngle, Flags::PU, 0, 3, Form::LossRef},
    {code::ReactLoadUnbalance, P::ReactLoadUnbal, Flags::PU, 0, 3, Form::LossRef},
    {code::ReactLoadUnbalancePhase, P::ReactLoadUnbalAngle, Flags::PU, 0, 3, Form::LossRef},
    {code::InducLoadUnbalance, P::IndLoadUnbal, Flags::PU, 0, 3, Form::LossRef},
    {code::InducLoadUnbalancePhase, P::IndLoadUnbalAngle, Flags::PU, 0, 3, Form::LossRef},
    {code::CapacLoadUnbalance, P::CapLoadUnbal, Flags::PU, 0, 3, Form::LossRef},
    {code::CapacLoadUnbalancePhase, P::CapLoadUnbalAngle, Flags::PU, 0, 3, Form::LossRef},
    {code::TotalLoadUnbalance, P::TotLoadUnbal, Flags::PU, 0, 3, Form::LossRef},
    {code::TotalLoadUnbalancePhase, P::TotLoadUnbalAngle, Flags::PU, 0, 3, Form::LossRef},
    {code::EForward, P::WhForward, Flags::EN, 0, 3, Form::Counter},
    {code::EReverse, P::WhReverse, Flags::EN, 0, 3, Form::Counter},
    {code::LossActive, P::LossAct, Flags::EL, 0, 3, Form::LossRef},
    {code::LossReactive, P::LossReact, Flags::EL, 0, 3, Form::LossRef},
    {code::LossUnbalance, P::LossUnbal, Flags::EL, 0, 3, Form::LossRef},
    {code::LossHarmonic, P::LossHarm, Flags::EL, 0, 3, Form::LossRef},
    {code::LossNeutral, P::LossNeutral, Flags::EL, 0, 3, Form::LossRef},
    {code::LossTotal, P::LossTotal, Flags::EL, 0, 3, Form::LossRef},
    {code::ActualCostActive, P::ActualCostAct, Flags::EL, 0, 3, Form::LossRef},
    {code::ActualCostReactive, P::ActualCostReact, Flags::EL, 0, 3, Form::LossRef},
    {code::ActualCostUnbalance, P::ActualCostUnbal, Flags::EL, 0, 3, Form::LossRef},
    {code::ActualCostHarmonic, P::ActualCostHarm, Flags::EL, 0, 3, Form::LossRef},
    {code::ActualCostNeutral, P::ActualCostNeutral, Flags::EL, 0, 3, Form::LossRef},
    {code::ActualCostTotal, P::ActualCostTotal, Flags::EL, 0, 3, Form::LossRef},
    {code::EnergyLossActive, P::EnergyLossAct, Flags::EL, 0, 3, Form::LossRef},
    {code::EnergyLossReactive, P::EnergyLossReact, Flags::EL, 0, 3, Form::LossRef},
    {code::EnergyLossUnbalance, P::EnergyLossUnbal, Flags::EL, 0, 3, Form::LossRef},
    {code::EnergyLossHarmonic, P::EnergyLossHarm, Flags::EL, 0, 3, Form::LossRef},
    {code::FactorPotencia, P::PF, Flags::PC, 0, 3, Form::Phase, Gate::Default},
    {code::DFactorPotencia, P::DPF, Flags::PW, 0, 3, Form::Phase, Gate::Default},
    {code::CosenoPhi, P::CosPhi, Flags::PW, 0, 3, Form::CosRef, Gate::Default},
    {code::KFactorA, P::KFactorA, Flags::HA, 4, 7},
    {code::KFactorW, P::KFactorW, Flags::PH, 0, 3},
    {code::EAparente, P::AppEnergy, Flags::EN, 0, 3, Form::Phase},
    {code::EnergyLossNeutral, P::EnergyLossNeutral, Flags::EL, 0, 3, Form::LossRef},
    {code::EnergyLossWhTotal, P::EnergyLossTotal, Flags::EL, 0, 3, Form::LossRef},
    {code::CurrencyCostActive, P::CurrencyActCost, Flags::EL, 0, 3, Form::LossRef},
    {code::CurrencyCostReactive, P::CurrencyReactCost, Flags::EL, 0, 3, Form::LossRef},
    {code::CurrencyCostUnbalance, P::CurrencyUnbalCost, Flags::EL, 0, 3, Form::LossRef},
    {code::CurrencyCostHarmonic, P::CurrencyHarmCost, Flags::EL, 0, 3, Form::LossRef},
    {code::CurrencyCostNeutral, P::CurrencyNeutralCost, Flags::EL, 0, 3, Form::LossRef},
    {code::PAparente, P::AppPower, Flags::PC, 0, 3, Form::Phase, Gate::Default},
    {code::MedidaHalfCycle, P::HalfCycleV, Flags::VA, 0, 3},
    {code::MedidaHalfCycle, P::HalfCycleA, Flags::VA, 4, 7},
    {code::THD, P::THDV, Flags::HA, 0, 3},
    {code::THD, P::THDA, Flags::HA, 4, 7},
    {code::MedidaCrestFactor, P::CrestFactorV, Flags::VA, 0, 3, Form::Series, Gate::None, true, false, true},
    {code::MedidaCrestFactor, P::CrestFactorA, Flags::VA, 4, 7, Form::Series, Gate::None, true, false, true},
    {code::Medida, P::Voltage, Flags::VA, 0, 3, Form::Series, Gate::NotTipo5},
    {code::Medida, P::Current, Flags::VA, 4, 7, Form::Series, Gate::NotTipo5, true, true},
    {code::Mains1, P::Mains1, Flags::MS, 0, 2, Form::Phase},
    {code::Mains1V3s, P::Mains1V3s, Flags::MS, 0, 2, Form::Phase},
    {code::MedidaPeak, P::PeakV, Flags::VA, 0, 3},
    {code::MedidaPeak, P::PeakA, Flags::VA, 4, 7},
    {code::PReactiva, P::ReactPower, Flags::PW, 0, 3, Form::Phase, Gate::Default},
    {code::PActiva, P::ActPower, Flags::PC, 0, 3, Form::Phase},
    {code::CurrencyCostTotal, P::CurrencyTotalCost, Flags::EL, 0, 3, Form::LossRef},
    {code::VAFullClassic, P::AppPower, Flags::PC, 0, 3, Form::Phase, Gate::Classic},
    {code::MedidaFund, P::FundamentalV, Flags::VA, 0, 3},
    {code::MedidaFund, P::FundamentalA, Flags::VA, 4, 7},
    {code::DPotencia, P::DistPower, Flags::PW, 0, 3, Form::Phase},
    {code::THDW, P::THDW, Flags::PH, 0, 3},
    {code::Mains2, P::Mains2, Flags::MS, 0, 2, Form::Phase},
    {code::Mains2V3s, P::Mains2V3s, Flags::MS, 0, 2, Form::Phase},
    {code::THD_GF, P::VThdGF, Flags::HA, 0, 3},
    {code::THD_GF, P::AThdGF, Flags::HA, 4, 7},
    {code::THD_GR, P::VThdGR, Flags::HA, 0, 3},
    {code::THD_GR, P::AThdGR, Flags::HA, 4, 7},
    {code::THD_SF, P::VThdSF, Flags::HA, 0, 3},
    {code::THD_SF, P::AThdSF, Flags::HA, 4, 7},
    {code::EReactiva, P::ReactEnergy, Flags::EN, 0, 3, Form::Phase},
    {code::EActiva, P::ActEnergy, Flags::EN, 0, 3, Form::Phase},
    {code::THD_SR, P::VThdSR, Flags::HA, 0, 3},
    {code::THD_SR, P::AThdSR, Flags::HA, 4, 7},
    {code::THDW_GF, P::THDW, Flags::PH, 0, 3},
    {code::THDW_GR, P::THDW, Flags::PH, 0, 3},
    {code::PF_Pos, P::PFPos, Flags::PW, 0, 3, Form::Phase},
    {code::VoltTol, P::VoltTol, Flags::VA, 0, 3},
    {code::VoltMod, P::VoltMod, Flags::VA, 0, 3},
    {code::VAFullIEEE, P::AppPower, Flags::PC, 0, 3, Form::Phase, Gate::Ieee},
    {code::VAFundIEEE, P::VAFund, Flags::PW, 0, 3, Form::Phase, Gate::Ieee},
    {code::VARFundIEEE, P::ReactPower, Flags::PW, 0, 3, Form::Phase, Gate::Ieee},
    {code::PF_IEEE, P::PF, Flags::PC, 0, 3, Form::Phase, Gate::Ieee},
    {code::DPF_IEEE, P::DPF, Flags::PW, 0, 3, Form::Phase, Gate::Ieee},
    {code::CosPhi_IEEE, P::CosPhi, Flags::PW, 0, 3, Form::CosRef, Gate::Ieee},
    {code::HarmDist_IEEE, P::HarmDistortion, Flags::PC, 0, 3, Form::Phase, Gate::Ieee},
    {code::EffFactor_IEEE, P::EffFactor, Flags::PW, 0, 3, Form::Phase, Gate::Ieee, false},
    {code::Vout, P::Vout, Flags::VA, 0, 2, Form::AvgValue},
    {code::Aout, P::Aout, Flags::VA, 4, 6, Form::AvgValue, Gate::None, true, false, false, false, 4},
    {code::TDD, P::TDD, Flags::HA, 4, 7},
    {code::DVV, P::DVV, Flags::FL, 0, 3, Form::Series, Gate::None, false},
    {code::LossLoadActive, P::PowerLoss0, Flags::EL, 0, 3, Form::LossRef},
    {code::LossLoadReactive, P::PowerLoss1, Flags::EL, 0, 3, Form::LossRef},
    {code::LossLoadUnbalance, P::PowerLoss2, Flags::EL, 0, 3, Form::LossRef},
    {code::LossLoadHarmonic, P::PowerLoss3, Flags::EL, 0, 3, Form::LossRef},
    {code::LossLoadNeutral, P::PowerLoss4, Flags::EL, 0, 3, Form::LossRef},
    {code::LossLoadTotal, P::PowerLoss5, Flags::EL, 0, 3, Form::LossRef},
    {code::LossSourceUnbalance, P::PowerLoss6, Flags::EL, 0, 3, Form::LossRef},
    {code::LossSourceHarmonic, P::PowerLoss7, Flags::EL, 0, 3, Form::LossRef},
    {code::LossSourceTotal, P::PowerLoss8, Flags::EL, 0, 3, Form::LossRef},
    {code::EnergyLossLoadEffective, P::EnergyLoss0, Flags::EL, 0, 3, Form::LossRef},
    {code::EnergyLossLoadReactive, P::EnergyLoss1, Flags::EL, 0, 3, Form::LossRef},
    {code::EnergyLossLoadUnbalance, P::EnergyLoss2, Flags::EL, 0, 3, Form::LossRef},
    {code::EnergyLossLoadDistortion, P::EnergyLoss3, Flags::EL, 0, 3, Form::LossRef},
    {code::EnergyLossLoadNeutral, P::EnergyLoss4, Flags::EL, 0, 3, Form::LossRef},
    {code::EnergyLossLoadTotal, P::EnergyLoss5, Flags::EL, 0, 3, Form::LossRef},
    {code::EnergyLossSourceUnbalance, P::EnergyLoss6, Flags::EL, 0, 3, Form::LossRef},
    {code::EnergyLossSourceDistortion, P::EnergyLoss7, Flags::EL, 0, 3, Form::LossRef},
    {code::EnergyLossSourceTotal, P::EnergyLoss8, Flags::EL, 0, 3, Form::LossRef},
    {code::EnergyLossTotal, P::EnergyLoss9, Flags::EL, 0, 3, Form::LossRef},
    {code::NemaHVF, P::NemaHVF, Flags::MO, 0, 2},
    {code::VoltsDC, P::Vdc, Flags::VA, 0, 3},
    {code::AmpsDC, P::Adc, Flags::VA, 0, 3},
};

const SingleRow kSingleRows[] = {
    {code::Frecuencia10s, P::Frequency10s},
    {code::UnbalancePower, P::UnbalPower, Gate::NotIeee},
    {code::SequenceAzero, P::UnbalAzero, Gate::None, true, true},
    {code::Frecuencia, P::Frequency},
    {code::UnbalanceVn, P::UnbalVn},
    {code::SequenceVzero, P::UnbalVzero},
    {code::SequenceVpos, P::UnbalVpos},
    {code::SequenceVneg, P::UnbalVneg},
    {code::UnbalanceAz, P::UnbalAz},
    {code::UnbalanceVz, P::UnbalVz},
    {code::UnbalanceAn, P::UnbalAn},
    {code::SequenceApos, P::UnbalApos},
    {code::SequenceAneg, P::UnbalAneg},
    {code::VoltImbal, P::VoltImbal},
    {code::AmpImbal, P::AmpImbal},
    {code::FrecTol, P::HzTol},
    {code::FrecTolPerc, P::HzTolPerc},
    {code::FrecMod, P::HzMod},
    {code::FrecModPerc, P::HzModPerc},
    {code::UnbPower_IEEE, P::UnbalPower, Gate::Ieee},
    {code::MotorPowerW, P::MotorPowerW, Gate::None, false},
    {code::MotorTorqueNM, P::MotorTorqueNM, Gate::None, false},
    {code::MotorSpeed, P::MotorSpeed, Gate::None, false},
    {code::MotorEfficiency, P::MotorEfficiency, Gate::None, false},
    {code::NemaLVU, P::NemaLVU, Gate::None, false},
    {code::NemaUDF, P::NemaUDF, Gate::None, false},
    {code::NemaHDF, P::NemaHDF, Gate::None, false},
    {code::NemaTDF, P::NemaTDF, Gate::None, false},
    {code::MotorRelDerated, P::MotorRelDerated, Gate::None, false},
    {code::MotorPowerHP, P::MotorPowerHP, Gate::None, false},
    {code::MotorTorqueLBFT, P::MotorTorqueLBFT, Gate::None, false},
};
// clang-format on

// Rows of a code: the first index into kCellRows and the count.
struct RowRange {
  uint16_t first = 0;
  uint8_t count = 0;
};
struct Index {
  std::array<RowRange, kTypeCodeCount> cells{};
  std::array<int16_t, kTypeCodeCount> single{};
  Index() {
    single.fill(-1);
    for (size_t i = 0; i < std::size(kCellRows); ++i) {
      RowRange& r = cells[kCellRows[i].code];
      if (r.count == 0) r.first = static_cast<uint16_t>(i);
      ++r.count;
    }
    for (size_t i = 0; i < std::size(kSingleRows); ++i) single[kSingleRows[i].code] = static_cast<int16_t>(i);
  }
};
const Index& TheIndex() {
  static const Index index;
  return index;
}

// The slot of a record channel in packed per-channel arrays of `count`
// elements; -1 when the record lacks the channel or the slot is past the
// element count.
int HeldSlot(int channel, uint8_t mask, uint32_t count, int shift = 0) {
  if (!MaskBit(channel, mask)) return -1;
  const int p = MaskBitSlot(channel, mask) - shift;
  if (p < 0 || p >= static_cast<int>(count) || p >= 8) return -1;
  return p;
}

uint32_t ArrayCount(const Medida& r) {
  uint32_t n = r.minValues.size();
  if (r.avgValues.size() < n) n = r.avgValues.size();
  if (r.maxValues.size() < n) n = r.maxValues.size();
  return n;
}

void AppendValue(CellRun& out, double v, bool zeroL, const charts::LabelLocale& locale) {
  if (zeroL && std::isnan(v)) {
    out.Text("0L\t");
    return;
  }
  out.Number(v, locale);
}

bool HasMarks(uint32_t status, char tipo) {
  return tipo == '5' && (IsUnstable(status) || IsFlagged(status) || IsOverload(status));
}

// AppendStatusCell into a run of cells.
void StatusCell(CellRun& out, uint32_t status, char tipo) {
  if (HasMarks(status, tipo))
    out.Text(StatusCellOf(status, tipo));
  else if (tipo == '5')
    out.Text("OK\t");  // a clear word says so, as StatusCellOf does
  else
    out.Tab();
}

// A row of the cell table as a job writes it: the row, the channels of
// first..last it writes (those flagged, less a dropped neutral and those
// the reference record lacks), whether it only claims its segment (an Avg
// group without Avg ticked), and the slot shift of application mode 17.
struct PlannedRow {
  uint16_t row;
  uint8_t channels;
  bool claimOnly;
  bool shift4;
  uint32_t Word() const { return row | uint32_t{channels} << 16 | uint32_t{claimOnly} << 24 | uint32_t{shift4} << 25; }
  static PlannedRow Of(uint32_t w) {
    return {static_cast<uint16_t>(w & 0xFFFF), static_cast<uint8_t>(w >> 16 & 0xFF), (w >> 24 & 1) != 0,
            (w >> 25 & 1) != 0};
  }
};

// The rows of a type code that stand in the job's rows, with their
// channels: what every record of the code would test again.
void PlanCellRows(uint8_t code, RowBuilder& row) {
  std::vector<uint32_t>& plan = row.MakeCodePlan(code);
  const RowRange range = TheIndex().cells[code];
  const ExportSnapshot& job = row.job();
  const ExportOptions& o = job.options;
  for (int k = 0; k < range.count; ++k) {
    const int index = range.first + k;
    const CellRow& d = kCellRows[index];
    if (!job.selection.Has(d.box) || !GateHolds(d.gate, job)) continue;
    PlannedRow planned{static_cast<uint16_t>(index), 0, d.form == Form::AvgValue && !o.avg, false};
    const ChannelFlags& f = FlagSet(job, d.flags);
    const bool dropNeutral = d.form == Form::Series && ThreeWireTopology(job.topol);
    bool referenced = d.form == Form::LossRef || d.form == Form::CosRef;
    // The classic cos phi of power method 0 is named by the flags alone.
    if (d.form == Form::CosRef && job.pm == 0 && MethodOf(job) == PowerMethod::Classic) referenced = false;
    const uint8_t refMask =
        referenced ? row.ReferenceMask(d.form == Form::CosRef ? ExportHeaderRef::CosPhi : ExportHeaderRef::Loss) : 0;
    for (int i = d.first; i <= d.last; ++i) {
      if (!f[static_cast<size_t>(i)]) continue;
      if (dropNeutral && (i == 3 || i == 7)) continue;
      if (referenced && !MaskBit(i, refMask)) continue;
      planned.channels |= static_cast<uint8_t>(1u << i);
    }
    planned.shift4 = d.app17Shift && job.tipo == '5' && job.appMode == ks::kAppPowerInverterEfficiency;
    plan.push_back(planned.Word());
  }
}

// The cells of one Medida record for one planned row of the cell table.
void WriteCellRow(const Medida& r, RowBuilder& row, const PlannedRow& planned) {
  const CellRow& d = kCellRows[planned.row];
  const ExportSnapshot& job = row.job();
  const int segment = d.medidaCurrent ? kSegmentCurrentMedida : SegmentOf(d.box);
  if (!row.Claim(segment, r.type) || planned.claimOnly) return;
  const ExportOptions& o = job.options;
  const bool anySeries = o.min || o.avg || o.max;
  const int shift = planned.shift4 ? 4 : 0;
  const uint32_t count = ArrayCount(r);
  CellRun cells(row.OpenCounted(segment));
  for (int i = d.first; i <= d.last; ++i) {
    if (!(planned.channels >> i & 1)) continue;
    const int p = HeldSlot(i - d.shift, r.mask, count, shift);
    const auto value = [&](const bounded_array<float, 8>& a) {
      if (p < 0)
        cells.Tab();
      else
        AppendValue(cells, a[static_cast<size_t>(p)], d.zeroL, job.locale);
    };
    bool series = false;
    if (d.form == Form::Counter || d.form == Form::AvgValue) {
      if (o.avg) value(r.avgValues);
    } else {
      if (o.min) value(r.minValues);
      if (o.avg) value(r.avgValues);
      if (o.max) value(r.maxValues);
      series = anySeries;
    }
    const bool statusColumn = d.form == Form::Series ? series : true;
    if (o.status && statusColumn) {
      if (p < 0)
        cells.Tab();
      else if (!d.status)
        cells.Text(kNoStatusCell);
      else
        StatusCell(cells, r.statusWords[static_cast<size_t>(p)], job.tipo);
    }
  }
  row.Counted(cells.Cells());
}

void WriteByTable(const Base& record, RowBuilder& row) {
  const std::vector<uint32_t>* plan = row.CodePlan(record.type);
  if (!plan) {
    PlanCellRows(record.type, row);
    plan = row.CodePlan(record.type);
  }
  const auto& r = static_cast<const Medida&>(record);
  for (uint32_t w : *plan) WriteCellRow(r, row, PlannedRow::Of(w));
}

// The single-value cell group of a one-value kind.
void WriteSingle(const Base& record, RowBuilder& row) {
  const int16_t i = TheIndex().single[record.type];
  if (i < 0) return;
  const SingleRow& d = kSingleRows[i];
  const ExportSnapshot& job = row.job();
  if (!job.selection.Has(d.box) || !GateHolds(d.gate, job)) return;
  const int segment = SegmentOf(d.box);
  if (!row.Claim(segment, record.type)) return;
  const auto& r = static_cast<const UnbalanceVn&>(record);
  const ExportOptions& o = job.options;
  // The Min cell replaces the segment's text.
  CellRun cells(o.min && !d.append ? row.OpenCountedReplacing(segment) : row.OpenCounted(segment));
  if (o.min) cells.Number(r.minValue, job.locale);
  if (o.avg) cells.Number(r.avgValue, job.locale);
  if (o.max) cells.Number(r.maxValue, job.locale);
  if (o.status) {
    if (d.status)
      StatusCell(cells, r.statusFlags, job.tipo);
    else
      cells.Text(kNoStatusCell);
  }
  row.Counted(cells.Cells());
}

// The one-value cells of slot 0 of a Medida record (W in, W out): the Min
// cell replaces the segment; one status cell after the values, or after each
// value (V in, A in).
void MedidaSlotZero(const Base& record, RowBuilder& row, Param box, bool statusEach, uint8_t channel) {
  const ExportSnapshot& job = row.job();
  if (!job.selection.Has(box)) return;
  const int segment = SegmentOf(box);
  if (!row.Claim(segment, record.type)) return;
  const auto& r = static_cast<const Medida&>(record);
  const ExportOptions& o = job.options;
  const bool held = ArrayCount(r) > 0 && (channel > 7 || MaskBit(channel, r.mask));
  const std::string status = !held ? std::string("\t") : StatusCellOf(r.statusWords[0], job.tipo);
  std::string cells;
  auto value = [&](const bounded_array<float, 8>& a) {
    cells += held ? row.Number(a[0]) : std::string("\t");
    if (statusEach && o.status) cells += status;
  };
  if (o.min) value(r.minValues);
  if (o.avg) value(r.avgValues);
  if (o.max) value(r.maxValues);
  if (!statusEach && o.status) cells += status;
  if (o.min)
    row.Replace(segment, cells);
  else
    row.Append(segment, cells);
}

void WriteWin(const Base& r, RowBuilder& row) { MedidaSlotZero(r, row, P::Win, false, 8); }
void WriteWout(const Base& r, RowBuilder& row) { MedidaSlotZero(r, row, P::Wout, false, 8); }
void WriteVin(const Base& r, RowBuilder& row) { MedidaSlotZero(r, row, P::Vin, true, 8); }
void WriteAin(const Base& r, RowBuilder& row) { MedidaSlotZero(r, row, P::Ain, true, 8); }

// DC voltage on channel 0 and DC current on channel 4, each read at its slot
// when the record holds it; the Min cell replaces the segment.
void WriteMedidaDC(const Base& record, RowBuilder& row) {
  const ExportSnapshot& job = row.job();
  const auto& r = static_cast<const Medida&>(record);
  const ExportOptions& o = job.options;
  const ChannelFlags& va = job.Flags(Panel::VoltsAmps);
  const uint32_t count = ArrayCount(r);
  auto part = [&](Param box, int channel) {
    if (!job.selection.Has(box) || !va[static_cast<size_t>(channel)]) return;
    if (channel == 7 && ThreeWireTopology(job.topol)) return;
    const int segment = SegmentOf(box);
    if (!row.Claim(segment, record.type)) return;
    const int p = HeldSlot(channel, r.mask, count);
    std::string cells;
    auto value = [&](const bounded_array<float, 8>& a) {
      cells += p < 0 ? std::string("\t") : row.Number(a[static_cast<size_t>(p)]);
    };
    if (o.min) value(r.minValues);
    if (o.avg) value(r.avgValues);
    if (o.max) value(r.maxValues);
    if (o.status && (o.min || o.avg || o.max))
      cells += p < 0 ? std::string("\t") : StatusCellOf(r.statusWords[static_cast<size_t>(p)], job.tipo);
    if (o.min)
      row.Replace(segment, cells);
    else
      row.Append(segment, cells);
  };
  part(P::DCV, 0);
  part(P::DCA, 4);
}

// Flicker: one "0.##0" cell a flagged voltage channel, then its status.
void WriteFlicker(const Base& record, RowBuilder& row, Param box) {
  const ExportSnapshot& job = row.job();
  if (!job.selection.Has(box)) return;
  const int segment = SegmentOf(box);
  if (!row.Claim(segment, record.type)) return;
  const auto& r = static_cast<const Pst&>(record);
  const ChannelFlags& f = job.Flags(Panel::Flicker);
  std::string cells;
  for (int i = 0; i < 4; ++i) {
    if (!f[static_cast<size_t>(i)]) continue;
    const int p = HeldSlot(i, r.mask, r.values.size());
    cells += p < 0 ? std::string("\t") : FlickerCell(r.values[static_cast<size_t>(p)], job.locale);
    if (job.options.status) {
      const bool word = p >= 0 && static_cast<uint32_t>(p) < r.statusFlags.size();
      cells += word ? StatusCellOf(r.statusFlags[static_cast<size_t>(p)], job.tipo) : std::string("\t");
    }
  }
  row.Append(segment, cells);
}
void WritePst(const Base& r, RowBuilder& row) { WriteFlicker(r, row, P::Pst); }
void WritePlt(const Base& r, RowBuilder& row) { WriteFlicker(r, row, P::Plt); }
void WritePst1min(const Base& r, RowBuilder& row) { WriteFlicker(r, row, P::Pst1min); }
void WritePInst(const Base& r, RowBuilder& row) { WriteFlicker(r, row, P::PInst); }

// A spectrum: per harmonic order one value cell a flagged channel (the
// channel indexes the spectra itself), then its status cell, "-" (a
// spectrum carries no status word); a value that is not a number gives
// empty cells.
void SpectrumCells(const Espectro& r, RowBuilder& row, Param box, const ChannelFlags& f, int firstChannel) {
  const ExportSnapshot& job = row.job();
  if (!job.selection.Has(box) || !row.ClaimHarmonic(box, r.type)) return;
  for (int n = row.FirstOrder(); n < row.EndOrder(); ++n) {
    std::string cells;
    for (int i = firstChannel; i < firstChannel + 4; ++i) {
      if (!f[static_cast<size_t>(i)]) continue;
      const bool inside = static_cast<uint32_t>(n) < r.spectra[i].size();
      const float v = inside ? r.spectra[i][static_cast<size_t>(n)] : QuietNaN();
      if (std::isnan(v))
        cells += '\t';
      else
        row.AppendNumber(cells, v);
      if (job.options.status) cells += std::isnan(v) ? "\t" : kNoStatusCell;
    }
    row.AppendHarmonic(box, n, cells);
  }
}
void WriteEspectro(const Base& record, RowBuilder& row) {
  const auto& r = static_cast<const Espectro&>(record);
  const ChannelFlags& harm = row.job().Flags(Panel::NuevosArmonicos);
  SpectrumCells(r, row, P::VoltsHarm, harm, 0);
  SpectrumCells(r, row, P::AmpsHarm, harm, 4);
}
void WriteEspectroW(const Base& record, RowBuilder& row) {
  SpectrumCells(static_cast<const Espectro&>(record), row, P::PowerHarm, row.job().Flags(Panel::PowerHarm), 0);
}
void WriteEspectroFW(const Base& record, RowBuilder& row) {
  SpectrumCells(static_cast<const Espectro&>(record), row, P::PowerHarmPhaseAngle, row.job().Flags(Panel::PowerHarm),
                0);
}

// A harmonic table: the magnitudes (Min, Avg, Max of each flagged channel,
// an empty cell for a value that is not a number, then the channel's status
// cell) and the phase angles (the average's angle, then the status cell) by
// order. Header channel i reads the record's table i - shift.
struct HarmonicShape {
  Param magnitudes;
  Param angles;  // magnitudes again for the tables without angles
  Panel panel;
  int shift;
  bool taken;  // only the first record of a row gives cells
  HarmonicsKind kind;
  int angleFirstMonitor;  // the first angle order in application mode 1
};

const simple_complex* Member(const ArmMaxMedMin& e, int which) {
  return which == 0 ? &e.min : which == 1 ? &e.avg : &e.max;
}

void HarmonicCells(const VHarm& r, RowBuilder& row, const HarmonicShape& s) {
  const ExportSnapshot& job = row.job();
  if (s.taken && row.HarmonicsTaken(s.kind)) return;
  const ExportOptions& o = job.options;
  const ChannelFlags& f = job.Flags(s.panel);
  const bool dropNeutral = ThreeWireTopology(job.topol);
  auto element = [&](int i, int n) -> const ArmMaxMedMin* {
    const int ch = i - s.shift;
    if (ch < 0 || ch > 3 || static_cast<uint32_t>(n) >= r.harmonics[ch].size()) return nullptr;
    return &r.harmonics[ch][static_cast<size_t>(n)];
  };
  if (job.selection.Has(s.magnitudes) && row.ClaimHarmonic(s.magnitudes, r.type)) {
    if (s.taken) row.SetHarmonicsTaken(s.kind);
    const bool ticked[3] = {o.min, o.avg, o.max};
    for (int n = row.FirstOrder(); n < row.EndOrder(); ++n) {
      std::string cells;
      for (int i = s.shift; i < s.shift + 4; ++i) {
        if (!f[static_cast<size_t>(i)] || (dropNeutral && i == s.shift + 3)) continue;
        const ArmMaxMedMin* e = element(i, n);
        bool any = false;
        for (int w = 0; w < 3; ++w) {
          if (!ticked[w]) continue;
          any = true;
          const float v = e ? Member(*e, w)->real : QuietNaN();
          if (std::isnan(v))
            cells += '\t';
          else
            row.AppendNumber(cells, v);
        }
        if (o.status && any) cells += e ? StatusCellOf(r.StatusOfChannel(i - s.shift), job.tipo) : std::string("\t");
      }
      row.AppendHarmonic(s.magnitudes, n, cells);
    }
  }
  if (s.angles != s.magnitudes && job.selection.Has(s.angles) && row.ClaimHarmonic(s.angles, r.type)) {
    if (s.taken) row.SetHarmonicsTaken(s.kind);
    const int first = job.appMode == 1 ? s.angleFirstMonitor : 1;
    for (int n = first; n < row.EndOrder(); ++n) {
      std::string cells;
      for (int i = s.shift; i < s.shift + 4; ++i) {
        if (!f[static_cast<size_t>(i)]) continue;
        const ArmMaxMedMin* e = element(i, n);
        const float v = e ? e->avg.imaginary : QuietNaN();
        if (std::isnan(v))
          cells += '\t';
        else
          row.AppendNumber(cells, v);
        if (o.status) cells += e ? StatusCellOf(r.StatusOfChannel(i - s.shift), job.tipo) : std::string("\t");
      }
      row.AppendHarmonic(s.angles, n, cells);
    }
  }
}

void WriteVHarm(const Base& r, RowBuilder& row) {
  HarmonicCells(
      static_cast<const VHarm&>(r), row,
      {P::VoltsHarmVessor, P::VoltsHarmPhaseAngle, Panel::NuevosArmonicos, 0, true, HarmonicsKind::Voltage, 2});
}
void WriteAHarm(const Base& r, RowBuilder& row) {
  HarmonicCells(static_cast<const VHarm&>(r), row,
                {P::AmpsHarmVessor, P::AmpsHarmPhaseAngle, Panel::NuevosArmonicos, 4, true, HarmonicsKind::Current, 3});
}
void WriteWHarm(const Base& r, RowBuilder& row) {
  HarmonicCells(static_cast<const VHarm&>(r), row,
                {P::PowerHarmVessor, P::PowerHarmPhaseAngle, Panel::PowerHarm, 0, true, HarmonicsKind::Power, 3});
}
void WriteInterVHarm(const Base& r, RowBuilder& row) {
  HarmonicCells(static_cast<const VHarm&>(r), row,
                {P::VoltsInterharm, P::VoltsInterharm, Panel::NuevosArmonicos, 0, false, HarmonicsKind::Voltage, 2});
}
void WriteInterAHarm(const Base& r, RowBuilder& row) {
  HarmonicCells(static_cast<const VHarm&>(r), row,
                {P::AmpsInterharm, P::AmpsInterharm, Panel::NuevosArmonicos, 4, false, HarmonicsKind::Current, 3});
}

}  // namespace

PowerMethod MethodOf(const ExportSnapshot& job) {
  if (job.pm == 1 || (job.pm == 0 && job.tipo == '5' && job.topol == 3)) return PowerMethod::Classic;
  if (job.pm == 2) return PowerMethod::Ieee;
  if (job.pm == 0) return PowerMethod::Default;
  return PowerMethod::Unknown;
}

void AppendStatusCell(std::string& out, uint32_t status, char tipo) { out += StatusCellOf(status, tipo); }

std::string StatusCellOf(uint32_t status, char tipo) {
  if (tipo != '5') return "\t";
  // A clear word says so: an empty cell would read as a status not written.
  if (!(IsUnstable(status) || IsFlagged(status) || IsOverload(status))) return "OK\t";
  std::string cell = "(";
  auto mark = [&](const std::string& m) {
    if (cell.size() > 1) cell += ' ';
    cell += m;
  };
  if (IsUnstable(status)) mark("U");
  if (IsFlagged(status)) mark(FlaggedMark());
  if (IsOverload(status)) mark("OL");
  return cell + ")\t";
}

void RegisterRecordCells(ExportWriters& writers) {
  for (const CellRow& d : kCellRows)
    if (KindOf(d.code).family == Family::Medida) writers.Register(d.code, WriteByTable);
  for (const SingleRow& d : kSingleRows)
    if (KindOf(d.code).family == Family::UnbalanceVn) writers.Register(d.code, WriteSingle);
  writers.Register(code::Win, WriteWin);
  writers.Register(code::Wout, WriteWout);
  writers.Register(code::Vin, WriteVin);
  writers.Register(code::Ain, WriteAin);
  writers.Register(code::MedidaDC, WriteMedidaDC);
  writers.Register(code::Pst, WritePst);
  writers.Register(code::Plt, WritePlt);
  writers.Register(code::Pst1min, WritePst1min);
  writers.Register(code::PInst, WritePInst);
  writers.Register(code::Espectro, WriteEspectro);
  writers.Register(code::EspectroW, WriteEspectroW);
  writers.Register(code::EspectroFW, WriteEspectroFW);
  writers.Register(code::VHarm, WriteVHarm);
  writers.Register(code::AHarm, WriteAHarm);
  writers.Register(code::WHarm, WriteWHarm);
  writers.Register(code::InterVHarm, WriteInterVHarm);
  writers.Register(code::InterAHarm, WriteInterAHarm);
  writers.tables = WriteExportTables;
}

}  // namespace ks::exporting
