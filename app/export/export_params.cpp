/*
 * Turns a Param into its design name and the text shown for it. The two lists of the header are
 * expanded here into tables in enum order, so a parameter's position finds its row without a
 * search. Boxes take name and caption from kBoxes; flags go through range tests for the loss
 * groups, then a table or a switch. The functions keep no state, and a flag's caption is read from
 * the text table the caller passes.
 */
#include "app/export/export_params.h"

namespace ks::exporting {

namespace {
struct BoxInfo {
  const char* name;
  const char* caption;
};
constexpr BoxInfo kBoxes[] = {
#define KS_BOX(name, caption) {"CB" #name, caption},
    KS_EXPORT_BOXES(KS_BOX)
#undef KS_BOX
};
constexpr int kBoxCount = static_cast<int>(sizeof kBoxes / sizeof kBoxes[0]);
// Starts at the first flag, so entry 0 belongs to Param::Vdc and a lookup has to subtract
// kBoxCount.
constexpr const char* kFlagNames[] = {
#define KS_FLAG(name) #name,
    KS_EXPORT_FLAGS(KS_FLAG)
#undef KS_FLAG
};
// Fails the build if the boxes no longer fill the positions below Vdc, since both tables are
// indexed by that split.
static_assert(kBoxCount == Index(Param::Vdc));
}  // namespace

const char* BoxCaption(Param p) { return Index(p) < kBoxCount ? kBoxes[Index(p)].caption : ""; }

std::string ParamName(Param p) {
  const int i = Index(p);
  if (i < kBoxCount) return kBoxes[i].name;
  if (p == Param::Vdc) return "ExportVdc";
  if (p == Param::Adc) return "ExportAdc";
  if (i >= Index(Param::PowerLoss0) && i <= Index(Param::PowerLoss8))
    return "PowerLossSelected[" + std::to_string(i - Index(Param::PowerLoss0)) + "]";
  if (i >= Index(Param::EnergyLoss0) && i <= Index(Param::EnergyLoss9))
    return "EnergyLossSelected[" + std::to_string(i - Index(Param::EnergyLoss0)) + "]";
  // MotorPowerW is 146, less 125 boxes is entry 21, giving "ExportMotorPowerW".
  return std::string("Export") + kFlagNames[i - kBoxCount];
}

std::string ParamCaption(Param p, const texts::TranslatedTextTable& table) {
  using texts::Label;
  using texts::Memo;
  const int i = Index(p);
  if (i < kBoxCount) return kBoxes[i].caption;
  if (i >= Index(Param::PowerLoss0) && i <= Index(Param::PowerLoss8))
    return table.Line(Memo::MemoPowerLoss, static_cast<size_t>(i - Index(Param::PowerLoss0)));
  if (i >= Index(Param::EnergyLoss0) && i <= Index(Param::EnergyLoss9))
    return table.Line(Memo::MemoEnergyLoss, static_cast<size_t>(i - Index(Param::EnergyLoss0)));
  switch (p) {
    case Param::Vdc: return table.Text(Label::CadenaVDC);
    case Param::Adc: return table.Text(Label::CadenaADC);
    case Param::MotorPowerW: return table.Text(Label::CadenaMotorPowerW);
    case Param::MotorTorqueNM: return table.Text(Label::CadenaMotorTorqueNM);
    case Param::MotorSpeed: return table.Text(Label::CadenaMotorSpeed);
    case Param::MotorEfficiency: return table.Text(Label::CadenaMotorEfficiency);
    case Param::NemaLVU: return table.Text(Label::CadenaNemaLVU);
    case Param::NemaHVF: return table.Text(Label::CadenaNemaHVF);
    case Param::NemaUDF: return table.Text(Label::CadenaNemaUDF);
    case Param::NemaHDF: return table.Text(Label::CadenaNemaHDF);
    case Param::NemaTDF: return table.Text(Label::CadenaNemaTDF);
    case Param::MotorRelDerated: return table.Text(Label::CadenaMotorRelDerated);
    case Param::MotorPowerHP: return table.Text(Label::CadenaMotorPowerHP);
    case Param::MotorTorqueLBFT: return table.Text(Label::CadenaMotorTorqueLBFT);
    case Param::VThdGF: return table.Text(Label::CadenaVTHDGF);
    case Param::VThdGR: return table.Text(Label::CadenaVTHDGR);
    case Param::VThdSF: return table.Text(Label::CadenaVTHDSF);
    case Param::VThdSR: return table.Text(Label::CadenaVTHDSR);
    case Param::AThdGF: return table.Text(Label::CadenaATHDGF);
    case Param::AThdGR: return table.Text(Label::CadenaATHDGR);
    case Param::AThdSF: return table.Text(Label::CadenaATHDSF);
    case Param::AThdSR: return table.Text(Label::CadenaATHDSR);
    // Reached by a flag without a case. A default also keeps compilers from warning about one left
    // out, so extend the switch together with the flag list.
    default: return {};
  }
}

}  // namespace ks::exporting
