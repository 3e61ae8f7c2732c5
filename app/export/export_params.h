// The exportable parameters of the text export: one per hidden parameter box
// of the export dialog and one per selection flag (Vdc, Adc, the nine
// power-loss and ten energy-loss quantities, the motor quantities, and the
// THD variants the pages show beside "THD V" and "THD A": "V THDGF" and its
// like, each a quantity of its own). A list item carries its parameter; the
// selection is a set of parameters, never a comparison of captions.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>

#include "app/model/texts/translated_text_table.h"

namespace ks::exporting {

// X(name, caption of the hidden box; empty for a flag captioned by the main
// window's texts)
#define KS_EXPORT_BOXES(X)                            \
  X(Voltage, "Voltage")                               \
  X(VoltagePhPh, "Voltage ph-ph")                     \
  X(VoltagePhN, "Voltage ph-n")                       \
  X(HalfCycleV, "Half Cycle Voltage")                 \
  X(PeakV, "Peak Voltage")                            \
  X(DCV, "DC Voltage")                                \
  X(FundamentalV, "Fundamental Voltage")              \
  X(CrestFactorV, "Crest Factor Voltage")             \
  X(VoltagePhi, "Voltage Phi")                        \
  X(Overdeviation, "Overdeviation")                   \
  X(Underdeviation, "Underdeviation")                 \
  X(Current, "Current")                               \
  X(HalfCycleA, "Half Cycle Current")                 \
  X(PeakA, "Peak Current")                            \
  X(DCA, "DC Current")                                \
  X(FundamentalA, "Fundamental Current")              \
  X(CrestFactorA, "Crest Factor Current")             \
  X(CurrentPhi, "Current Phi")                        \
  X(Frequency, "Frequency")                           \
  X(Frequency10s, "Frequency 10s")                    \
  X(UnbalVn, "Unbalance Vn %")                        \
  X(UnbalVz, "Unbalance Vz %")                        \
  X(UnbalAn, "Unbalance An %")                        \
  X(UnbalAz, "Unbalance Az %")                        \
  X(UnbalVpos, "Unbalance Vpos")                      \
  X(UnbalVneg, "Unbalance Vneg")                      \
  X(UnbalVzero, "Unbalance Vzero")                    \
  X(UnbalApos, "Unbalance Apos")                      \
  X(UnbalAneg, "Unbalance Aneg")                      \
  X(UnbalAzero, "Unbalance Azero")                    \
  X(ActPower, "Active Power")                         \
  X(WFund, "W fund")                                  \
  X(ReactPower, "Reactive Power")                     \
  X(AppPower, "Apparent Power")                       \
  X(VAFund, "VA fund")                                \
  X(VAFullClassic, "VA full classic")                 \
  X(PF, "PF")                                         \
  X(PFPos, "DPF")                                     \
  X(DPF, "DPF Classic")                               \
  X(CosPhi, "Cos Phi")                                \
  X(DistPower, "Distortion Power")                    \
  X(HarmPollution, "Harmonic Pollution")              \
  X(UnbalPower, "Unbalance Power")                    \
  X(EffFactor, "Efficiency Factor")                   \
  X(HarmDistortion, "Harmonic Power")                 \
  X(ActLoadUnbal, "Active load unbalance")            \
  X(ActLoadUnbalAngle, "Active load unbal angle")     \
  X(ReactLoadUnbal, "Reactive load unbalance")        \
  X(ReactLoadUnbalAngle, "Reactive load unbal angle") \
  X(IndLoadUnbal, "Inductive load unbalance")         \
  X(IndLoadUnbalAngle, "Inductive load unbal angle")  \
  X(CapLoadUnbal, "Capacitive load unbalance")        \
  X(CapLoadUnbalAngle, "Capacitive load unbal angle") \
  X(TotLoadUnbal, "Total load unbalance")             \
  X(TotLoadUnbalAngle, "Total load unbal angle")      \
  X(ActEnergy, "Active Energy")                       \
  X(ReactEnergy, "Reactive Energy")                   \
  X(AppEnergy, "Apparent Energy")                     \
  X(WhForward, "Wh Forward")                          \
  X(WhReverse, "Wh Reverse")                          \
  X(LossAct, "Loss Active")                           \
  X(LossReact, "Loss Reactive")                       \
  X(LossUnbal, "Loss Unbalance")                      \
  X(LossHarm, "Loss Harmonics")                       \
  X(LossNeutral, "Loss Neutral")                      \
  X(LossTotal, "Loss Total")                          \
  X(ActualCostAct, "Actual Cost Active")              \
  X(ActualCostReact, "Actual Cost Reactive")          \
  X(ActualCostUnbal, "Actual Cost Unbalance")         \
  X(ActualCostHarm, "Actual Cost Harmonic")           \
  X(ActualCostNeutral, "Actual Cost Neutral")         \
  X(ActualCostTotal, "Actual Cost Total")             \
  X(EnergyLossAct, "Energy Loss Active")              \
  X(EnergyLossReact, "Energy Loss Reactive")          \
  X(EnergyLossUnbal, "Energy Loss Unbalance")         \
  X(EnergyLossHarm, "Energy Loss Harmonics")          \
  X(EnergyLossNeutral, "Energy Loss Neutral")         \
  X(EnergyLossTotal, "Energy Loss Total")             \
  X(CurrencyActCost, "Accumulated Costs Active")      \
  X(CurrencyReactCost, "Accumulated Costs Reactive")  \
  X(CurrencyUnbalCost, "Accumulated Costs Unbalance") \
  X(CurrencyHarmCost, "Accumulated Costs Harmonic")   \
  X(CurrencyNeutralCost, "Accumulated Costs Neutral") \
  X(CurrencyTotalCost, "Accumulated Costs Total")     \
  X(THDV, "THD V")                                    \
  X(VoltsHarm, "Volts Harm")                          \
  X(VoltsHarmVessor, "Volts Harmonics")               \
  X(VoltsHarmPhaseAngle, "Volts Harm Phase Angle")    \
  X(VoltsInterharm, "Volts Interharmonics")           \
  X(THDA, "THD A")                                    \
  X(TDD, "TDD")                                       \
  X(KFactorA, "K-Factor A")                           \
  X(AmpsHarm, "Amps Harmonics")                       \
  X(AmpsHarmVessor, "Amps Harmonics")                 \
  X(AmpsHarmPhaseAngle, "Amps Harm Phase Angle")      \
  X(AmpsInterharm, "Amps Interharmonics")             \
  X(THDW, "THD W")                                    \
  X(KFactorW, "K-Factor W")                           \
  X(PowerHarm, "Power Harmonics")                     \
  X(PowerHarmVessor, "Power Harmonics")               \
  X(PowerHarmPhaseAngle, "Power Harm Phase Angle")    \
  X(PowerInterharm, "Power Interharmonics")           \
  X(Pst, "Pst")                                       \
  X(Plt, "Plt")                                       \
  X(Pst1min, "Pst1min")                               \
  X(PInst, "PInst")                                   \
  X(DVV, "\xE2\x88\x86V/V")                           \
  X(Mains1V3s, "Mains Signaling 1V3s")                \
  X(Mains2V3s, "Mains Signaling 2V3s")                \
  X(Mains1, "Mains Signaling 1%")                     \
  X(Mains2, "Mains Signaling 2%")                     \
  X(VoltTol, "V Tol%")                                \
  X(VoltImbal, "V Imb%")                              \
  X(VoltMod, "V Mod")                                 \
  X(AmpImbal, "A Imb%")                               \
  X(HzTol, "Hz Tol")                                  \
  X(HzTolPerc, "Hz Tol%")                             \
  X(HzMod, "Hz Mod")                                  \
  X(HzModPerc, "Hz Mod%")                             \
  X(Vin, "V in")                                      \
  X(Vout, "V out")                                    \
  X(Ain, "A in")                                      \
  X(Aout, "A out")                                    \
  X(Win, "W in")                                      \
  X(Wout, "W out")

// The order of this list carries meaning. Vdc must stay first, because its position marks where
// the boxes end. The nine PowerLoss and ten EnergyLoss entries must stay together and in number
// order, because a number is added to the first of a group to reach the others and subtracted
// again for names and memo lines. A new flag outside those groups also needs a case in
// ParamCaption's switch, or its caption comes out empty.
#define KS_EXPORT_FLAGS(X) \
  X(Vdc)                   \
  X(Adc)                   \
  X(PowerLoss0)            \
  X(PowerLoss1)            \
  X(PowerLoss2)            \
  X(PowerLoss3)            \
  X(PowerLoss4)            \
  X(PowerLoss5)            \
  X(PowerLoss6)            \
  X(PowerLoss7)            \
  X(PowerLoss8)            \
  X(EnergyLoss0)           \
  X(EnergyLoss1)           \
  X(EnergyLoss2)           \
  X(EnergyLoss3)           \
  X(EnergyLoss4)           \
  X(EnergyLoss5)           \
  X(EnergyLoss6)           \
  X(EnergyLoss7)           \
  X(EnergyLoss8)           \
  X(EnergyLoss9)           \
  X(MotorPowerW)           \
  X(MotorTorqueNM)         \
  X(MotorSpeed)            \
  X(MotorEfficiency)       \
  X(NemaLVU)               \
  X(NemaHVF)               \
  X(NemaUDF)               \
  X(NemaHDF)               \
  X(NemaTDF)               \
  X(MotorRelDerated)       \
  X(MotorPowerHP)          \
  X(MotorTorqueLBFT)       \
  X(VThdGF)                \
  X(VThdGR)                \
  X(VThdSF)                \
  X(VThdSR)                \
  X(AThdGF)                \
  X(AThdGR)                \
  X(AThdSF)                \
  X(AThdSR)

// Expands both lists into one run of enumerators without gaps: the 125 boxes take 0 to 124 and the
// 41 flags 125 to 165. A value serves as a table row and as a bit number, so inserting an entry
// renumbers those after it, and a number stored outside the program would then mean another
// parameter. The one-byte type holds up to 256 parameters; an entry past that fails to compile.
enum class Param : uint8_t {
// The caption is dropped here; export_params.cpp expands the same list again to keep it.
#define KS_BOX(name, caption) name,
#define KS_FLAG(name) name,
  // Boxes come before flags; the static_assert in export_params.cpp and IsFlagParam both rest on
  // this order.
  KS_EXPORT_BOXES(KS_BOX) KS_EXPORT_FLAGS(KS_FLAG)
#undef KS_BOX
#undef KS_FLAG
};

// Counts the entries by turning each into +1 after the leading 0, so 125 boxes and 41 flags give
// 166. It follows the lists by itself and sizes the bitset of Selection, which therefore has a bit
// for the last enumerator, AThdSR at 165. The helper macros are undefined afterwards so that other
// expansions can define them anew with a different body.
inline constexpr int kParamCount = 0
#define KS_BOX(name, caption) +1
#define KS_FLAG(name) +1
    KS_EXPORT_BOXES(KS_BOX) KS_EXPORT_FLAGS(KS_FLAG)
#undef KS_BOX
#undef KS_FLAG
    ;

// The position of a parameter in the joined lists: Voltage is 0, Wout 124, Vdc 125. A signed int
// lets callers subtract the start of a group without wrapping around.
constexpr int Index(Param p) { return static_cast<int>(p); }
// Maps quantity k of the power losses to its flag: PowerLoss0 is 127, so k = 3 gives 130,
// PowerLoss3. k must be 0 to 8; it is not checked, and 9 would land on EnergyLoss0, the next entry
// of the list.
constexpr Param PowerLossParam(int k) { return static_cast<Param>(Index(Param::PowerLoss0) + k); }
// Takes k from 0 to 9: EnergyLoss0 is 136, so 9 gives 145, EnergyLoss9, and 10 would already be
// MotorPowerW. These flags are separate from the boxes EnergyLossAct to EnergyLossTotal, which sit
// at 72 to 77.
constexpr Param EnergyLossParam(int k) { return static_cast<Param>(Index(Param::EnergyLoss0) + k); }
// One comparison is enough because no box follows the first flag: Wout at 124 is a box, Vdc at 125
// a flag. A true result also means BoxCaption gives an empty string, so the caption has to come
// from ParamCaption with a text table.
constexpr bool IsFlagParam(Param p) { return Index(p) >= Index(Param::Vdc); }

// The parameters a job exports.
class Selection {
 public:
  // bitset::test checks the position and throws std::out_of_range at 166 or above, so a bad number
  // cast to Param does not read a stray bit.
  bool Has(Param p) const { return bits_.test(static_cast<size_t>(Index(p))); }
  // Passing a tick's state as on adds or removes the parameter in one call; setting one twice
  // changes nothing. The position is checked as in Has.
  void Set(Param p, bool on = true) { bits_.set(static_cast<size_t>(Index(p)), on); }
  void Clear() { bits_.reset(); }
  // False for a fresh or cleared selection, as the bitset starts with no bit set.
  bool Any() const { return bits_.any(); }
  // Compares the bits, so two selections are equal when they hold the same parameters, in whatever
  // order these were set.
  bool operator==(const Selection&) const = default;

 private:
  // One bit per parameter, at its Index. Two boxes may share a caption, such as AmpsHarm and
  // AmpsHarmVessor with "Amps Harmonics", and still keep separate bits.
  std::bitset<kParamCount> bits_;
};

// The design name of a parameter ("CBVoltage" for a box, "ExportVdc",
// "PowerLossSelected[3]" for the flags), for diagnostics and tests.
std::string ParamName(Param p);
// The caption a list item shows: the hidden box's caption (English; the
// dialog translates it), or the main window's text of a flag, read from the
// given table.
std::string ParamCaption(Param p, const texts::TranslatedTextTable& table);
// The English caption of a hidden box (empty for a flag).
const char* BoxCaption(Param p);

}  // namespace ks::exporting
