#include "app/view/summary_tables.h"

#include <cmath>

#include "app/charts/kit/label_format.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"
#include "app/platform/cp1252.h"
#include "app/view/program_versions.h"

namespace ks::view {

using charts::FloatToStrText;
using charts::FormatDateTimePicture;
using charts::FormatFloatPicture;
using namespace charts;
using texts::Label;
using texts::Memo;
using texts::Tx;

namespace {

const std::string& NA() { return Tx(Label::CadenaNA); }

// A line of a memo, "N/A" for a code outside it.
std::string MemoLine(Memo memo, int64_t line) {
  const auto& table = texts::MainTextTable();
  if (line < 0 || static_cast<size_t>(line) >= table.LineCount(memo)) return NA();
  return table.Line(memo, static_cast<size_t>(line));
}
std::string Caption(int line) { return MemoLine(Memo::CabecerasSummary, line); }

// The mode's caption; a mode the table does not name (an instrument's newer
// mode) by its number, as the download dialog shows it.
std::string AppModeText(int32_t mode) {
  if (mode == kAppNotSet) return NA();
  if (mode >= 0 && static_cast<size_t>(mode) < texts::MainTextTable().LineCount(Memo::MemoAppModeVessor))
    return MemoLine(Memo::MemoAppModeVessor, mode);
  return std::to_string(mode);
}

std::string Narrow(const std::string& bytes) { return text::Cp1252ToUtf8(bytes); }

bool StartsWithBlanks(const std::string& s, size_t n) { return s.size() >= n && s.find_first_not_of(' ') >= n; }

std::string ModelText(const Configuration& c) {
  if (c.Tipo == '?' && c.deviceType != "X") return NA();
  return Narrow(c.deviceType);
}
std::string SerialText(const std::string& ns) {
  if (StartsWithBlanks(ns, 10) || ns == "X" || ns.find("fail") != std::string::npos ||
      ns.find("--------") != std::string::npos)
    return NA();
  return Narrow(ns);
}
std::string FirmwareText(const std::string& fw) {
  if (fw.empty() || StartsWithBlanks(fw, 11) || fw == "X" || fw == "0" || fw == "(null)") return NA();
  return Narrow(fw);
}

std::string TopologyText(int32_t topol) {
  static constexpr int kLine[10] = {0, 1, 3, 4, 2, 5, 6, 7, 8, 9};
  if (topol < 0 || topol > 9) return {};
  const std::string line = MemoLine(Memo::MemoTopologias, kLine[topol]);
  return line == NA() ? std::string() : line;
}

int Millisecond(double t) { return DecodeDateTime(t).msec; }

std::string Number(int64_t n) { return std::to_string(n); }

std::string YesNo(uint8_t flag) { return Tx(flag ? Label::CadenaYes : Label::CadenaNo); }

// The first counter of the list above zero, else 0.
int32_t FirstNonZero(const RecordCountTable& c, std::initializer_list<CountRow> rows) {
  for (CountRow r : rows)
    if (c[r] > 0) return c[r];
  return 0;
}

std::string RatioText(const Ratio& r) { return Number(r.numerator) + ":" + Number(r.denominator); }

void Resize(SummaryGrid& g, int rows, int captionWidth, int valueWidth) {
  g.rows.assign(static_cast<size_t>(rows), {});
  g.captionWidth = captionWidth;
  g.valueWidth = valueWidth;
}

void FillMeasurement(const SummaryInputs& in, SummaryGrid& g) {
  const Configuration& c = *in.config;
  for (int r = 0; r < 22; ++r) g.rows[r][0] = Caption(r);
  auto v = [&g](int r) -> std::string& { return g.rows[static_cast<size_t>(r)][1]; };
  v(0) = TopologyText(c.Topol);
  v(1) = AppModeText(c.appMode);
  const bool noRecordings = in.itemCount == 0 || (in.onlyDeviceInfoItem && in.screens > 0);
  if (noRecordings) {
    v(2) = v(3) = NA();
  } else {
    v(2) = in.firstTime == 0.0 ? std::string() : SummaryDateTimeText(in.firstTime);
    v(3) = in.lastTime == 0.0 ? std::string() : SummaryDateTimeText(in.lastTime);
  }
  const std::string& msec = Tx(Label::CadenaMsec);
  if (v(2) == NA() && v(3) == NA())
    v(4) = NA();
  else
    v(4) =
        FormatDateTimePicture("h'h' n'm' s's' ", c.recordingInterval) + Number(Millisecond(c.recordingInterval)) + msec;
  v(5) = c.VNom == -1.0f ? NA() : FloatToStrText(c.VNom) + " V";
  v(6) = c.CNom == -1.0f ? NA() : FloatToStrText(c.CNom) + " A";
  v(7) = c.FNom == 0.0f || c.FNom == -1.0f ? NA() : FloatToStrText(c.FNom) + " Hz";
  v(8) = " ";
  v(9) = c.fileStartTime == 0.0 ? NA() : SummaryDateTimeText(c.fileStartTime);
  v(10) = c.fileEndTime == 0.0 ? NA() : SummaryDateTimeText(c.fileEndTime);
  const double d = c.fileEndTime - c.fileStartTime;
  v(11) = d == 0.0 ? NA() : DurationText(d);
  if (c.nde < 0) {
    v(12) = Number(c.ne);
  } else {
    std::string normal = Tx(Label::CadenaNormal);
    normal.erase(0, normal.find_first_not_of(' ') == std::string::npos ? normal.size() : normal.find_first_not_of(' '));
    v(12) = normal + Number(c.ne) + Tx(Label::CadenaDetailed) + Number(c.nde);
  }
  v(13) = YesNo(c.eventsDownloaded);
  v(14) = Number(c.np);
  v(15) = YesNo(c.screensDownloaded);
  v(16) = " ";
  v(17) = MemoLine(Memo::MemoPowerMode, static_cast<uint32_t>(c.pm));
  v(18) = ConductorMaterialName(c.cm);
  const bool started = c.fileStartTime != 0.0;
  v(19) = started ? MemoLine(Memo::MemoHarmScale, static_cast<uint32_t>(c.Armon)) : NA();
  v(20) = started ? MemoLine(Memo::MemoModoTHD, static_cast<uint32_t>(c.mt)) : NA();
  v(21) = started ? MemoLine(Memo::MemoPowerDisplay, static_cast<uint32_t>(c.pd)) : NA();
}

void FillRecording(const SummaryInputs& in, SummaryGrid& g) {
  const Configuration& c = *in.config;
  const RecordCountTable& n = *in.counts;
  for (int r = 0; r < 12; ++r) g.rows[r][0] = Caption(23 + r);
  int32_t rms = FirstNonZero(n, {CountMedidaV, CountMedidaA});
  if (rms == 0) rms = FirstNonZero(n, {CountRMSVoltPhN, CountRMSCurrent});
  if (rms == 0 && n[CountRMSVoltPhPh] > 0) rms = n[CountRMSVoltPhPh];
  if (rms == 0) rms = FirstNonZero(n, {CountMedidaHalfCycleV, CountMedidaHalfCycleA});
  if (rms == 0 && c.appMode == kAppPowerInverterEfficiency) rms = n[CountVin];
  const bool newLosses = c.firmwareNumber >= kMotorFirmware;
  const int32_t losses =
      newLosses
          ? FirstNonZero(
                n, {CountLossLoadActive, CountActualCostActive, CountEnergyLossLoadEffective, CountCurrencyCostActive})
          : FirstNonZero(n, {CountLossActive, CountActualCostActive, CountEnergyLossActive, CountCurrencyCostActive});
  const int32_t values[12] = {rms,
                              FirstNonZero(n, {CountMedidaDCV, CountMedidaDCA}),
                              FirstNonZero(n, {CountFrecuencia, CountFrecuencia10s}),
                              n[CountUnbalanceVn],
                              FirstNonZero(n, {CountVHarm, CountAHarm}),
                              n[CountWHarm],
                              n[CountPActiva] + n[CountWin],
                              n[CountActLoadUnbalance],
                              FirstNonZero(n, {CountEActiva, CountEForward}),
                              losses,
                              n[CountPst],
                              n[CountMains1V3s]};
  for (int r = 0; r < 12; ++r) g.rows[r][1] = Number(values[r]);
}

void FillEvents(const SummaryInputs& in, SummaryGrid& g) {
  const Configuration& c = *in.config;
  const RecordCountTable& n = *in.counts;
  for (int r = 0; r < 12; ++r) g.rows[r][0] = Caption(35 + r);
  const int32_t w = in.waveformRecords;
  const int32_t waveforms = w > 0 ? (c.appMode == kAppPowerWave ? 1 : w / 300) : 0;
  const int32_t values[12] = {n[CountDip],        n[CountSwell],    n[CountTransitorio], in.interruptions,
                              in.profiles,        n[CountVRT],      in.screens,          waveforms,
                              n[CountSinMedidas], in.inrushRecords, in.waveEvents,       in.waveEvents};
  for (int r = 0; r < 12; ++r) g.rows[r][1] = Number(values[r]);
}

void FillScaling(const Configuration& c, SummaryGrid& g) {
  static constexpr int kCaptions[14] = {48, 49, 50, 51, 52, 53, 54, 55, 49, 50, 51, 52, 53, 54};
  for (int r = 0; r < 14; ++r) g.rows[r][0] = Caption(kCaptions[r]);
  auto block = [&](const InputGroupSettings& s, int first) {
    auto v = [&g](int r) -> std::string& { return g.rows[static_cast<size_t>(r)][1]; };
    v(first) = MemoLine(Memo::MemoClampType, s.clampType);
    v(first + 1) = s.clampType == 10 || s.clampType == 11 ? NA() : FormatFloatPicture("#.##", s.clampScale) + " mV/A";
    v(first + 2) = Number(s.nominalRange) + " A";
    v(first + 3) = MemoLine(Memo::MemoSensitivity, s.sensitivity);
    v(first + 4) = RatioText(s.currentRatio);
    v(first + 5) = RatioText(s.voltageRatio);
  };
  block(c.phaseInputs, 1);
  block(c.neutralInputs, 8);
}

void FillTarif(const Configuration& c, SummaryGrid& g) {
  static const char* const kNumbers[4] = {" 1:", " 2:", " 3:", " 4:"};
  const std::string currency = text::Utf16ToUtf8(c.curr);
  for (int n = 0; n < 4; ++n) {
    const size_t r = static_cast<size_t>(3 * n);
    g.rows[r][0] = Tx(Label::CadenaTarifRate) + kNumbers[n];
    g.rows[r + 1][0] = "  " + Tx(Label::CadenaTarifStartTime);
    g.rows[r + 2][0] = "  " + Tx(Label::CadenaTarifTarif);
    g.rows[r + 1][1] = TariffStartText(c.tariffs[n].periodStart);
    g.rows[r + 2][1] = FormatFloatPicture("0.0000", c.tariffs[n].rate) + " " + currency;
  }
}

void FillMotor(const Configuration& c, SummaryGrid& g) {
  const MotorRatings& m = c.motorRatings;
  g.rows[0][0] = MemoLine(Memo::MemoMotorSetup, 0);
  for (int r = 2; r < 9; ++r) g.rows[static_cast<size_t>(r)][0] = MemoLine(Memo::MemoMotorSetup, r - 1);
  g.rows[0][1] = MotorPowerText(m.ratedPowerKW);
  g.rows[1][1] = FormatFloatPicture("0.0", m.ratedPowerHP) + " " + Tx(Label::CadenaMotorHp);
  g.rows[2][1] = FormatFloatPicture("0", m.ratedSpeed) + " " + Tx(Label::CadenaMotorRpm);
  g.rows[3][1] = FormatFloatPicture("0", m.ratedVoltage) + " " + Tx(Label::CadenaMotorV);
  g.rows[4][1] = FormatFloatPicture("0.0", m.ratedCurrent) + " " + Tx(Label::CadenaMotorA);
  static constexpr int kHz[3] = {50, 60, 400};
  const double rated = std::trunc(static_cast<double>(m.ratedFrequency));
  const int hz = rated >= 0.0 && rated <= 2.0 ? kHz[static_cast<int>(rated)] : 0;
  g.rows[5][1] = FormatFloatPicture("0", hz) + " " + Tx(Label::CadenaMotorHz);
  g.rows[6][1] = FormatFloatPicture("0.00", m.ratedCosPhi);
  g.rows[7][1] = FormatFloatPicture("0.00", m.ratedServiceFactor);
  const double design = std::trunc(static_cast<double>(m.designType));
  g.rows[8][1] = std::isfinite(design) && design >= 0.0 && design < 1e6
                     ? MemoLine(Memo::MemoMotDesigType, static_cast<int64_t>(design))
                     : NA();
}

}  // namespace

std::string ConductorMaterialName(int32_t material) {
  // Aluminium, copper, in the user's language; the third entry and anything
  // else is not available.
  if (material == 0) return texts::Translate("Aluminium");
  if (material == 1) return texts::Translate("Copper");
  return NA();
}

std::string SummaryDateTimeText(double t) {
  // The short date and the long time, midnight's time too (the class
  // library's "c" leaves that out).
  return FormatDateTimePicture("ddddd tt", t) + " " + std::to_string(Millisecond(t)) + Tx(Label::CadenaMsec);
}

std::string DurationText(double d) {
  return std::to_string(static_cast<int64_t>(std::trunc(d))) + FormatDateTimePicture("'d' h'h' n'm' s's' ", d) +
         std::to_string(Millisecond(d)) + Tx(Label::CadenaMsec);
}

std::string MotorPowerText(double p) {
  int e = 0;
  while (std::pow(10.0, e + 3) < p && e < 300) e += 3;
  std::string unit = " W";
  if (e == 3) {
    p *= 0.001;
    unit = " kW";
  } else if (e == 6) {
    p *= 0.000001;
    unit = " MW";
  }
  return FormatFloatPicture("0.0", p) + unit;
}

std::string TariffStartText(float minutes) {
  const double start = minutes;
  if (!std::isfinite(start)) return NA();
  double h = std::trunc(start / 60.0);
  const double m = std::trunc(start - 60.0 * h);
  if (h == 24.0) h = 0.0;
  if (h < 0.0 || h > 23.0 || m < 0.0 || m > 59.0) return NA();
  return FormatDateTimePicture("hh:nn", EncodeDateTime(1899, 12, 30, static_cast<int>(h), static_cast<int>(m)));
}

SummaryTables BuildSummaryTables(const SummaryInputs& in) {
  const Configuration& c = *in.config;
  SummaryTables t;
  Resize(t.instrument, 3, 160, 200);
  Resize(t.software, 4, 160, 200);
  Resize(t.measurement, 22, 160, 200);
  Resize(t.recording, 12, 220, 100);
  Resize(t.events, 12, 230, 100);
  Resize(t.scaling, 14, 180, 140);
  Resize(t.tarif, 12, 180, 140);
  Resize(t.motor, 9, 180, 140);

  t.instrument.rows[0] = {Tx(Label::CadenaModelNumber), ModelText(c)};
  t.instrument.rows[1] = {Tx(Label::CadenaSerialNumber), SerialText(c.ns)};
  t.instrument.rows[2] = {Tx(Label::CadenaFWRevision), FirmwareText(c.fw)};

  const SoftwareVersionTexts versions = SoftwareVersionOf(c.KSVer, NA());
  std::string library = versions.library;
  if (!c.readFromFile) library = in.installedLibraryVersion.empty() ? NA() : in.installedLibraryVersion;
  t.software.rows[0] = {Tx(Label::CadenaKSVersion), versions.program};
  t.software.rows[3] = {Tx(Label::CadenaTavikDLLVersion), library};

  FillMeasurement(in, t.measurement);
  FillRecording(in, t.recording);
  FillEvents(in, t.events);

  t.scalingShown = c.KSVer >= kSummaryScalingBuild;
  if (t.scalingShown) FillScaling(c, t.scaling);
  t.tarifShown = c.KSVer >= kSummaryScalingBuild && in.counts->AnyPresent(CountLossLoadActive, CountEnergyLossTotal);
  if (t.tarifShown) FillTarif(c, t.tarif);
  t.motorShown = c.firmwareNumber >= kMotorFirmware && c.appMode == kAppMotorAnalyzer;
  if (t.motorShown) FillMotor(c, t.motor);
  return t;
}

}  // namespace ks::view
