// Page availability after the load: the charts of the chart pages, the
// toolbar controls of the quantities the measurement holds, the tab sheets it
// has something for, and the Motor Analyzer toolbar. Rules are tables of
// counters below.
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QLineEdit>
#include <vector>

#include "app/model/record_kinds.h"
#include "app/platform/shown_text.h"
#include "app/view/energy_interval.h"
#include "app/view/load_pass.h"
#include "app/view/tven.h"

namespace ks::view {

using namespace ks::charts;

namespace {

using Rows = std::vector<CountRow>;

bool AnyOf(const RecordCountTable& counts, const Rows& rows) {
  for (CountRow r : rows)
    if (counts.Present(r)) return true;
  return false;
}

// The loss, cost and energy-loss counters, and the load-unbalance ones.
bool AnyLoss(const RecordCountTable& c) { return c.AnyPresent(CountLossActive, CountEnergyLossTotal); }
bool AnyLoadUnbalance(const RecordCountTable& c) {
  return c.AnyPresent(CountActLoadUnbalance, CountTotalLoadUnbalancePhase);
}

const Rows kVoltsAmpsPage{CountMedidaV,
                          CountMedidaA,
                          CountMedidaHalfCycleV,
                          CountMedidaHalfCycleA,
                          CountMedidaPeakV,
                          CountMedidaPeakA,
                          CountMedidaCrestFactorV,
                          CountMedidaCrestFactorA,
                          CountMedidaFundV,
                          CountMedidaFundA,
                          CountRMSVoltPhN,
                          CountRMSVoltPhPh,
                          CountRMSCurrent,
                          CountMedidaPhiV,
                          CountMedidaPhiA,
                          CountOverdeviation,
                          CountUnderdeviation,
                          CountVoltTol,
                          CountVoltMod,
                          CountVin,
                          CountVout,
                          CountAin,
                          CountAout};
const Rows kFreqUnbalPage{CountFrecuencia,    CountFrecuencia10s, CountUnbalanceVn,  CountUnbalanceVz,
                          CountUnbalanceAn,   CountUnbalanceAz,   CountSequenceVpos, CountSequenceVneg,
                          CountSequenceVzero, CountSequenceApos,  CountSequenceAneg, CountSequenceAzero};
const Rows kStatisticsExtra{CountVoltImbal,       CountAmpImbal,  CountFrecTol,   CountFrecTolPerc, CountFrecMod,
                            CountFrecModPerc,     CountPAparente, CountPActiva,   CountPReactiva,   CountFactorPotencia,
                            CountDFactorPotencia, CountCosenoPhi, CountDPotencia, CountPst,         CountPlt,
                            CountPst1min,         CountPInst,     CountEActiva,   CountEReactiva,   CountEAparente,
                            CountMains1V3s,       CountMains2V3s, CountMains1,    CountMains2};
const Rows kPowerPage{CountPAparente,       CountPActiva,       CountPReactiva,        CountFactorPotencia,
                      CountDFactorPotencia, CountCosenoPhi,     CountEfficiencyFactor, CountHarmDistortion,
                      CountUnbalancePower,  CountHarmDist_IEEE, CountEffFactor_IEEE,   CountUnbPower_IEEE};
const Rows kHarmonicsPage{CountVHarm,      CountAHarm,      CountTHDV,       CountTHDA,     CountEspectroV,
                          CountEspectroA,  CountInterVHarm, CountInterAHarm, CountKFactorA, CountEspectroFV,
                          CountEspectroFA, CountTHD_GFV,    CountTHD_GRV,    CountTHD_SRV,  CountTHD_SFV,
                          CountTHD_GFA,    CountTHD_GRA,    CountTHD_SRA,    CountTHD_SFA};
const Rows kMotorPage{CountMotorPowerW,  CountMotorTorqueNM,   CountMotorSpeed, CountMotorEfficiency,
                      CountMotorPowerHP, CountMotorTorqueLBFT, CountNemaLVU,    CountNemaHVF,
                      CountNemaUDF,      CountNemaHDF,         CountNemaTDF};
const Rows kEnergyPage{CountEActiva, CountEReactiva, CountEAparente, CountEForward, CountEReverse};

// How a toolbar control follows its counters.
enum class Follow {
  EnableAndShow,  // enabled when a counter is present, visible exactly when enabled
  EnableOnly,     // enabled so; visibility untouched
  Disabled,       // disabled, visibility untouched
  AlwaysOff,      // disabled and visible
};

struct ControlRule {
  const char* control;
  Follow follow;
  Rows counters;
};

const std::vector<ControlRule>& ControlRules() {
  static const std::vector<ControlRule> rules{
      {"RBNormalPeriod",
       Follow::EnableAndShow,
       {CountMedidaV, CountMedidaA, CountRMSVoltPhN, CountRMSVoltPhPh, CountRMSCurrent}},
      {"RBHalfCycle", Follow::EnableAndShow, {CountMedidaHalfCycleV, CountMedidaHalfCycleA}},
      {"RBPeak", Follow::EnableAndShow, {CountMedidaPeakV, CountMedidaPeakA}},
      {"RBDC", Follow::EnableAndShow, {CountMedidaDCV, CountMedidaDCA}},
      {"RBFundamental", Follow::EnableAndShow, {CountMedidaFundV, CountMedidaFundA}},
      {"RBPhi", Follow::EnableAndShow, {CountMedidaPhiV, CountMedidaPhiA}},
      {"CBCrestFactor", Follow::EnableAndShow, {CountMedidaCrestFactorV, CountMedidaCrestFactorA}},
      {"RB_Vdc_Adc", Follow::EnableAndShow, {CountVoltsDC, CountAmpsDC}},
      {"RBOverdeviation", Follow::EnableAndShow, {CountOverdeviation}},
      {"RBUnderdeviation", Follow::EnableAndShow, {CountUnderdeviation}},
      {"CBVoltTol", Follow::EnableAndShow, {CountVoltTol}},
      {"CBVoltMod", Follow::EnableAndShow, {CountVoltMod}},
      {"CBVin", Follow::EnableAndShow, {CountVin}},
      {"CBAin", Follow::EnableAndShow, {CountAin}},
      {"CBVout", Follow::EnableAndShow, {CountVout}},
      {"CBAout", Follow::EnableAndShow, {CountAout}},
      {"ArmHistogram",
       Follow::EnableAndShow,
       {CountVHarm, CountAHarm, CountTHD_GRAll, CountTHD_GFAll, CountTHD_SRAll, CountTHD_SFAll, CountEspectroV,
        CountEspectroA, CountInterVHarm, CountInterAHarm, CountTHDV, CountTHDA, CountEspectroFV, CountEspectroFA,
        CountKFactorA}},
      {"ArmPhaseAngle", Follow::AlwaysOff, {}},
      {"CheckKFactorA", Follow::EnableOnly, {CountKFactorA}},
      {"CheckFrequency", Follow::EnableAndShow, {CountFrecuencia}},
      {"CheckFrequency10s", Follow::EnableAndShow, {CountFrecuencia10s}},
      {"CheckUnbalVn", Follow::EnableAndShow, {CountUnbalanceVn}},
      {"CheckUnbalVz", Follow::EnableAndShow, {CountUnbalanceVz}},
      {"CheckUnbalAn", Follow::EnableAndShow, {CountUnbalanceAn}},
      {"CheckUnbalAz", Follow::EnableAndShow, {CountUnbalanceAz}},
      {"CheckSequenceVpos", Follow::EnableAndShow, {CountSequenceVpos}},
      {"CheckSequenceVneg", Follow::EnableAndShow, {CountSequenceVneg}},
      {"CheckSequenceVzero", Follow::EnableAndShow, {CountSequenceVzero}},
      {"CheckSequenceApos", Follow::EnableAndShow, {CountSequenceApos}},
      {"CheckSequenceAneg", Follow::EnableAndShow, {CountSequenceAneg}},
      {"CheckSequenceAzero", Follow::EnableAndShow, {CountSequenceAzero}},
      {"CBVImbal", Follow::EnableAndShow, {CountVoltImbal}},
      {"CBAImbal", Follow::EnableAndShow, {CountAmpImbal}},
      {"CBHzTol", Follow::EnableAndShow, {CountFrecTol}},
      {"CBHzTolPerc", Follow::EnableAndShow, {CountFrecTolPerc}},
      {"CBHzMod", Follow::EnableAndShow, {CountFrecMod}},
      {"CBHzModPerc", Follow::EnableAndShow, {CountFrecModPerc}},
      {"CheckPActiva", Follow::EnableAndShow, {CountPActiva}},
      {"CheckWFund", Follow::EnableAndShow, {CountWFund, CountWFundClassic, CountWFundIEEE}},
      {"CheckPAparente", Follow::EnableAndShow, {CountPAparente, CountVAFullClassic, CountVAFullIEEE}},
      {"CheckVAFund", Follow::EnableAndShow, {CountVAPos, CountVAFundClassic, CountVAFundIEEE}},
      {"CheckPReactiva", Follow::EnableAndShow, {CountPReactiva, CountVARFund, CountVARFundIEEE}},
      {"CheckPF", Follow::EnableAndShow, {CountFactorPotencia, CountPF_Classic, CountPF_IEEE}},
      {"CheckDPF", Follow::EnableAndShow, {CountDFactorPotencia, CountDPF_Classic, CountDPF_IEEE, CountPF_Pos}},
      {"CheckCosPhi", Follow::EnableAndShow, {CountCosenoPhi, CountCosPhi_Classic, CountCosPhi_IEEE}},
      {"CheckVAHarm", Follow::EnableAndShow, {CountHarmDistortion, CountHarmDist_IEEE}},
      {"CheckVAUnb", Follow::EnableAndShow, {CountUnbalancePower, CountUnbPower_IEEE}},
      {"CheckEffFactor", Follow::EnableAndShow, {CountEfficiencyFactor, CountEffFactor_IEEE}},
      {"CheckHarmPollution", Follow::EnableAndShow, {CountHarmPollution}},
      {"CheckDistPower", Follow::EnableAndShow, {CountDPotencia}},
      {"CheckWin", Follow::EnableAndShow, {CountWin}},
      {"CheckWout", Follow::EnableAndShow, {CountWout}},
      {"CheckActUnb", Follow::EnableAndShow, {CountActLoadUnbalance}},
      {"CheckActUnbAngle", Follow::EnableAndShow, {CountActLoadUnbalancePhase}},
      {"CheckReactUnb", Follow::EnableAndShow, {CountReactLoadUnbalance}},
      {"CheckReactUnbAngle", Follow::EnableAndShow, {CountReactLoadUnbalancePhase}},
      {"CheckIndUnb", Follow::EnableAndShow, {CountInducLoadUnbalance}},
      {"CheckIndUnbAngle", Follow::EnableAndShow, {CountInducLoadUnbalancePhase}},
      {"CheckCapUnb", Follow::EnableAndShow, {CountCapacLoadUnbalance}},
      {"CheckCapUnbAngle", Follow::EnableAndShow, {CountCapacLoadUnbalancePhase}},
      {"CheckTotalUnb", Follow::EnableAndShow, {CountTotalLoadUnbalance}},
      {"CheckTotalUnbAngle", Follow::EnableAndShow, {CountTotalLoadUnbalancePhase}},
      {"CheckPst", Follow::EnableAndShow, {CountPst}},
      {"CheckPlt", Follow::EnableAndShow, {CountPlt}},
      {"CheckPst1min", Follow::EnableAndShow, {CountPst1min}},
      {"CheckPInst", Follow::EnableAndShow, {CountPInst}},
      {"CheckDVV", Follow::EnableAndShow, {CountDVV}},
      {"CheckActEnergy", Follow::EnableAndShow, {CountEActiva}},
      {"CheckReactEnergy", Follow::EnableAndShow, {CountEReactiva}},
      {"CheckAppEnergy", Follow::EnableAndShow, {CountEAparente}},
      {"CheckWhForward", Follow::EnableAndShow, {CountEForward}},
      {"CheckWhReverse", Follow::EnableAndShow, {CountEReverse}},
      {"CheckELActive", Follow::Disabled, {}},
      {"CheckELReactive", Follow::Disabled, {}},
      {"CheckELUnbalance", Follow::Disabled, {}},
      {"CheckELHarmonic", Follow::Disabled, {}},
      {"CheckELNeutral", Follow::Disabled, {}},
      {"CheckELLoadTotal", Follow::Disabled, {}},
      {"CheckELSourceUnbal", Follow::Disabled, {}},
      {"CheckELSourceHarm", Follow::Disabled, {}},
      {"CheckELSourceTotal", Follow::Disabled, {}},
      {"CheckMains1V3s", Follow::EnableAndShow, {CountMains1V3s}},
      {"CheckMains2V3s", Follow::EnableAndShow, {CountMains2V3s}},
      {"CheckMains1", Follow::EnableAndShow, {CountMains1}},
      {"CheckMains2", Follow::EnableAndShow, {CountMains2}},
      {"ArmWHistogram", Follow::EnableAndShow, {CountKFactorW, CountWHarm, CountTHDW, CountTHDW_GR, CountTHDW_GF}},
      {"CheckKFactorW", Follow::EnableAndShow, {CountKFactorW}},
  };
  return rules;
}

// What decides a tab's visibility, step by step in this order.
enum class TabRule {
  Show,
  Hide,
  AnyCounter,             // visible exactly when a counter is present
  HiddenUnlessCounter,    // hidden when no counter is present (else untouched)
  StatisticsCounters,     // the Voltage and Current, Statistics and loss counters
  TransientsUnlessType5,  // never on instrument '5'
  PowerAndItsBoxes,       // then the PF, DPF and Cos Phi boxes
  ProfilesListed,
  EnergyWithIntervals,
  EnergyLossesWithInterval,
  WaveformHidesSpreadsheet,
  PowerWaveShowsSpreadsheet,
  SpreadsheetAgain,
  InrushHidesSpreadsheet,
  WaveEvents,
  RmsEvents,
  LoadUnbalance,
};

struct TabStep {
  int page;
  TabRule rule;
  Rows counters;
};

const std::vector<TabStep>& TabSteps() {
  static const std::vector<TabStep> steps{
      {kPageSpreadsheet, TabRule::Show, {}},
      {kPageVoltsAmps, TabRule::HiddenUnlessCounter, kVoltsAmpsPage},
      {kPageStatistics, TabRule::StatisticsCounters, {}},
      {kPageDipsSwells, TabRule::AnyCounter, {CountDip, CountSwell}},
      {kPageTransients, TabRule::TransientsUnlessType5, {CountTransitorio}},
      {kPageFreqUnbal, TabRule::AnyCounter, kFreqUnbalPage},
      {kPagePower, TabRule::PowerAndItsBoxes, kPowerPage},
      {kPagePowerUnbalance, TabRule::LoadUnbalance, {}},
      {kPageFlicker, TabRule::AnyCounter, {CountDVV, CountPst, CountPlt, CountPst1min, CountPInst}},
      {kPageScreens, TabRule::AnyCounter, {CountScreens}},
      {kPageEventProfiles, TabRule::ProfilesListed, {}},
      {kPageEnergy, TabRule::EnergyWithIntervals, kEnergyPage},
      {kPageEnergyLosses, TabRule::EnergyLossesWithInterval, {}},
      {kPageRVC, TabRule::Hide, {}},
      {kPageMainsSignaling, TabRule::AnyCounter, {CountMains1, CountMains2, CountMains1V3s, CountMains2V3s}},
      {kPagePowerHarmonics, TabRule::AnyCounter, {CountTHDW, CountEspectroFW, CountWHarm, CountTHDW_GR, CountTHDW_GF}},
      {kPageWaveform, TabRule::WaveformHidesSpreadsheet, {}},
      {kPagePowerWave, TabRule::PowerWaveShowsSpreadsheet, {}},
      {kPageSpreadsheet, TabRule::SpreadsheetAgain, {}},
      {kPageInrush, TabRule::InrushHidesSpreadsheet, {}},
      {kPageWaveEvent, TabRule::WaveEvents, {}},
      {kPageRMSEvent, TabRule::RmsEvents, {}},
      {kPageHarmonics, TabRule::AnyCounter, kHarmonicsPage},
      {kPageMotorAnalyzer, TabRule::AnyCounter, kMotorPage},
  };
  return steps;
}

const char* const kMotorControls[] = {"RB_Power",    "RB_Torque",   "RB_Speed",    "RB_Efficiency", "CHB_NemaHVF",
                                      "CHB_NemaLVU", "CHB_NemaUDF", "CHB_NemaHDF", "CHB_NemaTDF"};

}  // namespace

void TVen::EnableAndShow(std::string_view name, bool on) {
  if (QWidget* w = Control(name)) {
    w->setEnabled(on);
    w->setVisible(on);
  }
}

void TVen::TickFirstHarmonicsView(const char* histogram, const char* timeEvol, const char* phaseAngle) {
  if (PageBoxChecked(histogram) || PageBoxChecked(timeEvol) || PageBoxChecked(phaseAngle)) return;
  if (PageBoxEnabled(timeEvol))
    SetCheckedQuietly(timeEvol, true);
  else if (PageBoxEnabled(phaseAngle))
    SetCheckedQuietly(phaseAngle, true);
}

void TVen::CreatePageCharts() {
  auto create = [&](int page, int n) {
    GraficosPanel& p = *Panel(page);
    if (p.exists[n]) p.CreatePanelChart(n, sheets_[page]);
  };
  auto flagAndCreate = [&](int page, int n) {
    GraficosPanel& p = *Panel(page);
    p.shown[n] = p.exists[n] = true;
    p.CreatePanelChart(n, sheets_[page]);
  };
  for (int n = 0; n < kPanelCharts; ++n)
    for (int page : {kPageVoltsAmps, kPagePowerHarmonics, kPageFlicker, kPageHarmonics}) create(page, n);
  for (int n = 0; n < 4; ++n)
    for (int page : {kPagePower, kPageEnergy, kPageMainsSignaling}) create(page, n);
  for (int n = 0; n < 4; ++n) create(kPageMotorAnalyzer, n);
  if (Counts.AnyPresent(CountFrecuencia, CountFrecuencia10s) || Counts.AnyPresent(CountUnbalanceVn, CountUnbalanceAz) ||
      AnyOf(Counts, {CountFrecTol, CountFrecTolPerc, CountFrecMod, CountFrecModPerc}))
    flagAndCreate(kPageFreqUnbal, 0);
  if (Counts.AnyPresent(CountSequenceVpos, CountSequenceAzero) || AnyOf(Counts, {CountVoltImbal, CountAmpImbal}))
    flagAndCreate(kPageFreqUnbal, 1);
  if (Counts.Present(CountTransitorio)) flagAndCreate(kPageTransients, 0);
  if (measurement().records.CountOfType(code::Waveform) > 0)
    flagAndCreate(measurement().config.appMode == kAppPowerWave ? kPagePowerWave : kPageWaveform, 0);
  if (CountInrushCurrent > 0) flagAndCreate(kPageInrush, 0);
  if (AnyLoadUnbalance(Counts)) flagAndCreate(kPagePowerUnbalance, 3);
  if (AnyLoss(Counts)) flagAndCreate(kPageEnergyLosses, 3);
}

void TVen::SetUpPagesAfterLoad() {
  const Configuration& config = measurement().config;
  const ks::vector& store = measurement().records;

  // 1. Toolbar controls.
  for (const ControlRule& r : ControlRules()) {
    QWidget* w = Control(r.control);
    if (!w) continue;
    const bool any = AnyOf(Counts, r.counters);
    switch (r.follow) {
      case Follow::EnableAndShow: EnableAndShow(r.control, any); break;
      case Follow::EnableOnly: w->setEnabled(any); break;
      case Follow::Disabled: w->setEnabled(false); break;
      case Follow::AlwaysOff:
        w->setEnabled(false);
        w->setVisible(true);
        break;
    }
  }
  EnableAndShow("ArmTimeEvol", Control("ArmHistogram")->isEnabled());
  EnableAndShow("ArmWTimeEvol", Control("ArmWHistogram")->isEnabled());
  EnableAndShow("ArmWPhaseAngle",
                Counts.Present(CountEspectroFW) || (config.Tipo == '5' && Counts.Present(CountWHarm)));
  TickFirstHarmonicsView("ArmHistogram", "ArmTimeEvol", "ArmPhaseAngle");
  TickFirstHarmonicsView("ArmWHistogram", "ArmWTimeEvol", "ArmWPhaseAngle");

  // 2. The TDD box of the Summary page.
  const bool thdCurrent = AnyOf(Counts, {CountTHD_GFA, CountTHD_GRA, CountTHD_SRA, CountTHD_SFA});
  const bool base = (config.Armon == 0 && Counts.Present(CountMedidaFundA)) ||
                    ((config.Armon == 1 || config.Armon == 2) && Counts.Present(CountRMSCurrent));
  if (thdCurrent && base) Control("GBTDD")->show();

  // 3. Tab visibility, step by step.
  const int32_t waveforms = store.CountOfType(code::Waveform);
  const bool powerWave = config.appMode == kAppPowerWave;
  auto show = [&](int page, bool on) { HojaPestanyas->setTabVisible(page, on); };
  for (const TabStep& s : TabSteps()) {
    const bool any = AnyOf(Counts, s.counters);
    switch (s.rule) {
      case TabRule::Show: show(s.page, true); break;
      case TabRule::Hide: show(s.page, false); break;
      case TabRule::AnyCounter: show(s.page, any); break;
      case TabRule::HiddenUnlessCounter:
        if (!any) show(s.page, false);
        break;
      case TabRule::StatisticsCounters:
        if (!AnyOf(Counts, kVoltsAmpsPage) && !AnyOf(Counts, kFreqUnbalPage) && !AnyOf(Counts, kStatisticsExtra) &&
            !AnyLoss(Counts))
          show(s.page, false);
        break;
      case TabRule::TransientsUnlessType5: show(s.page, config.Tipo != '5' && any); break;
      case TabRule::PowerAndItsBoxes:
        show(s.page, any);
        if (AnyOf(Counts, {CountPActiva, CountPReactiva, CountFactorPotencia, CountDFactorPotencia, CountCosenoPhi})) {
          for (const char* box : {"CheckPF", "CheckDPF", "CheckCosPhi"}) {
            for (const ControlRule& r : ControlRules()) {
              if (std::string_view(r.control) != box || AnyOf(Counts, r.counters)) continue;
              SetCheckedQuietly(box, false);
              Control(box)->setEnabled(false);
            }
          }
        }
        break;
      case TabRule::LoadUnbalance: show(s.page, AnyLoadUnbalance(Counts)); break;
      case TabRule::ProfilesListed: show(s.page, !ProfileList.empty()); break;
      case TabRule::EnergyWithIntervals:
        if (!any) {
          show(s.page, false);
        } else {
          show(s.page, true);
          SetEnergyIntervals();
        }
        break;
      case TabRule::EnergyLossesWithInterval:
        show(s.page, AnyLoss(Counts));
        EnergyLossInterval = config.recordingInterval;
        break;
      case TabRule::WaveformHidesSpreadsheet:
        if (waveforms > 0 && !powerWave) {
          show(kPageSpreadsheet, false);
          show(s.page, true);
        } else {
          show(s.page, false);
        }
        break;
      case TabRule::PowerWaveShowsSpreadsheet:
        if (waveforms > 0 && powerWave) {
          show(kPageSpreadsheet, true);
          show(s.page, true);
        } else {
          show(s.page, false);
        }
        break;
      case TabRule::SpreadsheetAgain:
        if ((store.ItemCount() == 1 && store.InfoAt(0).typeCode == code::Info) ||
            (store.IsEmpty() && !measurement().screens.empty()))
          show(s.page, false);
        break;
      case TabRule::InrushHidesSpreadsheet:
        show(s.page, CountInrushCurrent > 0);
        if (CountInrushCurrent > 0) show(kPageSpreadsheet, false);
        break;
      case TabRule::WaveEvents: show(s.page, HasWaveEvents); break;
      case TabRule::RmsEvents: show(s.page, HasRmsEvents); break;
    }
  }

  // 4. and 5. The Motor Analyzer toolbar and the page set-ups.
  if (PageVisible(kPageMotorAnalyzer)) SetUpMotorToolbar();
  MainWindowPort& port = CurrentMainWindowPort();
  port.SyncPagesMenu(*this);
  PageServices& services = InstalledPageServices();
  if (services.initSpreadsheetHeader) services.initSpreadsheetHeader(*this);
  ControlAs<QAbstractSlider>("BarraRejilla")->setValue(0);
  if (services.fillStatisticsParams) services.fillStatisticsParams(*this);
  if (services.setUpDipsSwells) services.setUpDipsSwells(*this);
  if (services.setUpEnergyLosses) services.setUpEnergyLosses(*this);
}

void TVen::SetEnergyIntervals() {
  const IntervalParts parts = SplitInterval(measurement().config.recordingInterval);
  ControlAs<QLineEdit>("MinAgregarE")->setText(QString::number(parts.minutes));
  EnergyInterval = measurement().config.recordingInterval;
  ControlAs<QLineEdit>("SecAgregarE")
      ->setText(parts.subSecond ? QString::fromStdString(shown::FormatFloatPicture("0.0", 0.5))
                                : QString::number(parts.seconds));
}

namespace {

// Stores the interval of one toolbar's edits; the edits show the recording
// interval when it was raised to it, and a negative edit stores nothing.
void ApplyAggregationEdits(QLineEdit* minutes, QLineEdit* seconds, DateTime recordingInterval, DateTime& stored) {
  const auto interval =
      AggregationIntervalOf(minutes->text().toStdString(), seconds->text().toStdString(), recordingInterval);
  if (!interval) return;
  if (interval->minutesText) {
    minutes->setText(QString::fromStdString(*interval->minutesText));
    seconds->setText(QString::fromStdString(*interval->secondsText));
  }
  stored = interval->interval;
}

}  // namespace

void TVen::ApplyEnergyInterval() {
  ApplyAggregationEdits(ControlAs<QLineEdit>("MinAgregarE"), ControlAs<QLineEdit>("SecAgregarE"),
                        measurement().config.recordingInterval, EnergyInterval);
}

void TVen::ApplyEnergyLossInterval() {
  ApplyAggregationEdits(ControlAs<QLineEdit>("MinAgregarELosses"), ControlAs<QLineEdit>("SecAgregarELosses"),
                        measurement().config.recordingInterval, EnergyLossInterval);
}

void TVen::DetachMotorToolbar() {
  for (const char* c : kMotorControls) detached_[c] = true;
}

void TVen::AttachMotorToolbar() {
  for (const char* c : kMotorControls) detached_[c] = false;
}

void TVen::SetUpMotorToolbar() {
  MainWindowPort& port = CurrentMainWindowPort();
  DetachMotorToolbar();
  port.RedrawAllowed = false;
  const bool power = Counts.Present(CountMotorPowerW) || Counts.Present(CountMotorPowerHP);
  const bool torque = Counts.Present(CountMotorTorqueNM) || Counts.Present(CountMotorTorqueLBFT);
  Control("RB_Power")->setEnabled(power);
  Control("RB_Torque")->setEnabled(torque);
  Control("RB_Speed")->setEnabled(Counts.Present(CountMotorSpeed));
  Control("RB_Efficiency")->setEnabled(Counts.Present(CountMotorEfficiency));
  Control("CHB_NemaHVF")->setEnabled(Counts.Present(CountNemaHVF));
  Control("CHB_NemaLVU")->setEnabled(Counts.Present(CountNemaLVU));
  Control("CHB_NemaUDF")->setEnabled(Counts.Present(CountNemaUDF));
  Control("CHB_NemaHDF")->setEnabled(Counts.Present(CountNemaHDF));
  Control("CHB_NemaTDF")->setEnabled(Counts.Present(CountNemaTDF));
  Control("CHB_Overload")->setEnabled(power && Counts.Present(CountNemaTDF));

  if (power) {
    TickPageBox("RB_Power", true);
    TickPageBox("CHB_Overload", Control("CHB_Overload")->isEnabled());
  } else if (torque) {
    TickPageBox("RB_Torque", true);
  } else if (Counts.Present(CountMotorSpeed)) {
    TickPageBox("RB_Speed", true);
  } else if (Counts.Present(CountMotorEfficiency)) {
    TickPageBox("RB_Efficiency", true);
  }
  const std::pair<const char*, CountRow> curves[] = {{"CHB_NemaHVF", CountNemaHVF},
                                                     {"CHB_NemaLVU", CountNemaLVU},
                                                     {"CHB_NemaUDF", CountNemaUDF},
                                                     {"CHB_NemaHDF", CountNemaHDF},
                                                     {"CHB_NemaTDF", CountNemaTDF}};
  for (const auto& [box, row] : curves) {
    if (!Counts.Present(row)) continue;
    TickPageBox(box, true);
    break;
  }
  port.RedrawAllowed = true;
  AttachMotorToolbar();
}

void TVen::UpdateTotalCheckBox() {
  // A record whose Spreadsheet rows hold their value in the Total column (a
  // monitor file's Frequency (10 s) and unbalances, without any power).
  bool totalRows = false;
  const ks::vector& records = measurement().records;
  for (int c = 0; c < kTypeCodeCount && !totalRows; ++c) {
    const SheetRow row = KindOf(static_cast<uint8_t>(c)).sheetRow;
    totalRows =
        (row == SheetRow::Total || row == SheetRow::SlotZeroTotal) && records.CountOfType(static_cast<uint8_t>(c)) > 0;
  }
  const bool any =
      totalRows || AnyLoss(Counts) ||
      AnyOf(Counts, {CountVAPos, CountPAparente, CountWFund, CountPActiva, CountPReactiva, CountFactorPotencia,
                     CountPF_Pos, CountCosenoPhi, CountEfficiencyFactor, CountHarmPollution, CountHarmDistortion,
                     CountUnbalancePower, CountEForward, CountEReverse, CountEActiva, CountEAparente, CountEReactiva});
  Control("CheckTotal")->setEnabled(any);
  SetCheckedQuietly("CheckTotal", any);
}

}  // namespace ks::view
