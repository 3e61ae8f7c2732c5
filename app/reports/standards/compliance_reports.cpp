#include "app/reports/standards/compliance_reports.h"

#include <cmath>
#include <limits>
#include <memory>

#include "app/reports/standards/report_parts.h"

namespace ks::reports {
namespace {

const MONITOR_50160_REPORT& Block50160(const ReportInputs& in) {
  static const auto* const kEmpty = new MONITOR_50160_REPORT();
  return in.block50160 ? *in.block50160 : *kEmpty;
}
const MONITOR_32145_REPORT& Block32145(const ReportInputs& in) {
  static const auto* const kEmpty = new MONITOR_32145_REPORT();
  return in.block32145 ? *in.block32145 : *kEmpty;
}

void AppendSummaryKeys(str_map& items, const ReportInputs& in) {
  items.emplace_back("RecordingLocation", Escaped(in.location));
  items.emplace_back("Client", Escaped(in.client));
  items.emplace_back("Notes", Escaped(in.notes));
}

std::string DurationText(double span, const shown::Locale& locale) {
  // Whole days, then "d 0h 15m 2s " of the time part, then the milliseconds.
  const SpanParts p = SplitSpan(span);
  return IntText(p.days) + RtfEscapeBytes(shown::FormatDateTimePicture("'d' h'h' n'm' s's' ", span, locale)) +
         std::to_string(p.milliseconds) + "ms";
}

// The year of a creation date "d/m/yyyy": what follows its last "/".
std::string ManufacturingYear(const char (&field)[80]) {
  const std::string_view text = MonitorText(field);
  const size_t slash = text.rfind('/');
  const std::string_view year = slash == std::string_view::npos ? text : text.substr(slash + 1);
  std::string out = RtfEscapeBytes(year);
  return out.empty() ? "-" : out;
}

// The instrument's creation date and year and the lowest and highest
// frequency and voltage it measured. An EN 50160 report takes them from its
// own block where it has them and from the GOST 32145 block of the same
// download (which carries the extremes); "-" where neither has them.
void AppendDeviceDateKeys(str_map& items, const MonitorDeviceTexts& device, const shown::Locale& locale) {
  items.emplace_back("DeviceCreationDate", DateFieldText(device.DeviceCreationDate, locale));
  items.emplace_back("DevManYear", ManufacturingYear(device.DeviceCreationDate));
}
void AppendMeasuredKeys(str_map& items, const MONITOR_32145_REPORT* b, const shown::Locale& locale) {
  auto value = [&](float MONITOR_32145_REPORT::*field, Quantity q) {
    return b ? QuantityText(q, static_cast<double>(b->*field), locale) : std::string("-");
  };
  items.emplace_back("min_meas_Hz", value(&MONITOR_32145_REPORT::MinMeasHz, Quantity::Hertz));
  items.emplace_back("max_meas_Hz", value(&MONITOR_32145_REPORT::MaxMeasHz, Quantity::Hertz));
  items.emplace_back("min_meas_volt", value(&MONITOR_32145_REPORT::MinMeasVolt, Quantity::Volts));
  items.emplace_back("max_meas_volt", value(&MONITOR_32145_REPORT::MaxMeasVolt, Quantity::Volts));
}

// The harmonics in the THD: the monitor's own count, else the setup's (a THD
// of no harmonic is none), else "-".
std::string ThdHarmonicsText(uint32_t count, const ReportInputs& in) {
  if (count != 0) return IntText(count);
  return in.thdHarmonics != 0 ? IntText(in.thdHarmonics) : std::string("-");
}

void AppendLimitTexts(str_map& items, const char (&texts)[27][kMonitorTextWidth], const shown::Locale& locale) {
  // The PST texts (9-11) and the zero-sequence texts (21-23) have no key.
  static const int kSlots[21] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 15, 16, 17, 18, 19, 20, 24, 25, 26};
  for (size_t i = 0; i < kLimitKeys.size(); ++i)
    items.emplace_back(kLimitKeys[i], LimitValueText(i, texts[kSlots[i]], locale));
}

// The GOST 32145 figures. Without a limits block nothing was judged: the
// limits, the shares of time and the verdicts read "-", the 95 % and largest
// values of all samples stand. A figure of a phase or quantity without a
// sample reads "-". Every percentage takes one form, two decimals.
class GostKeys {
 public:
  GostKeys(str_map& items, const ReportInputs& in, const Gost32145Results& r)
      : items_(items), in_(in), r_(r), known_(r.limitsKnown && in.limits) {}

  void Append() {
    const MONITOR_32145_REPORT& b = Block32145(in_);
    Pass("VRms_Pass", r_.VRmsPass, r_.VRmsSampled);
    Pass("Thd_Pass", r_.ThdPass, r_.ThdSampled);
    Pass("Harm_Pass", r_.HarmPass, r_.HarmSampled);
    Pass("Unb_Pass", r_.UnbPass, r_.UnbSampled);
    Pass("Unb_Zer_Pass", r_.UnbZerPass, r_.UnbZerSampled);
    Pass("Freq_Pass", r_.FreqPass, r_.FreqSampled);
    // Without a limits block nothing is judged, the dips neither.
    items_.emplace_back("Dip_Pass", known_ ? PassFailLongText(r_.DipPass, true, in_.captions) : std::string("-"));

    static const char kPhases[3] = {'A', 'B', 'C'};
    for (int p = 0; p < 3; ++p) {
      const std::string c(1, kPhases[p]);
      const Deviation& d = r_.VoltDev[p];
      const bool sampled = !std::isnan(d.Neg.time);
      Largest("NEG_VOLT_DEV_" + c + "_PER", Quantity::PercentFigure, d.Neg.value, sampled);
      Limit("LIM_NEG_VOLT_DEV_" + c + "_PER", gost_limit::kVoltBelow);
      Largest("POS_VOLT_DEV_" + c + "_PER", Quantity::PercentFigure, d.Pos.value, sampled);
      Limit("LIM_POS_VOLT_DEV_" + c + "_PER", gost_limit::kVoltAbove);
      Share("VOLT_DEV_" + c + "_TIME_OUT_PERS", d.Neg.time + d.Pos.time);
    }
    Spec(b, "spec_volt_dev_act", 0);
    Spec(b, "spec_volt_dev_tol", 1);

    for (int p = 0; p < 3; ++p) {
      const std::string c(1, kPhases[p]);
      const Statistic& s = r_.Thd[p];
      Within95("THD_" + c + "95", Quantity::PercentFigure, s);
      Share("THD_" + c + "95_TOT", s.P95.time);
      Largest("THD_" + c + "100", Quantity::PercentFigure, s.P100.value, !std::isnan(s.P100.time));
      Share("THD_" + c + "100_TOT", s.P100.time);
    }
    Limit("THD_95_TOL", gost_limit::kThd95);
    Limit("THD_100_TOL", gost_limit::kThd100);
    Spec(b, "spec_thd_act", 2);
    Spec(b, "spec_thd_tol", 3);

    for (int n = 2; n <= 25; ++n) {
      const std::string h = std::to_string(n);
      for (int p = 0; p < 3; ++p) {
        const std::string hp = h + kPhases[p];
        const Statistic& s = r_.Harm[n - 1][p];
        Within95("H" + hp + "95", Quantity::PercentFigure, s);
        Largest("H" + hp + "100", Quantity::PercentFigure, s.P100.value, !std::isnan(s.P100.time));
        Share("HT" + hp + "95", s.P95.time);
        Share("HT" + hp + "100", s.P100.time);
      }
      const size_t step = gost_limit::kHarmonicStep * static_cast<size_t>(n - 1);
      Limit("HT" + h + "_95", gost_limit::kThd95 + step);
      Limit("HT" + h + "_100", gost_limit::kThd100 + step);
    }
    Spec(b, "spec_harm_act", 4);
    Spec(b, "spec_harm_tol", 5);

    Unbalance("Unb", r_.Unb, gost_limit::kUnb95, gost_limit::kUnb100);
    Spec(b, "spec_unb_neg_seq_act", 6);
    Spec(b, "spec_unb_neg_seq_tol", 7);
    Unbalance("Unb_Zer", r_.UnbZer, gost_limit::kUnbZero95, gost_limit::kUnbZero100);
    Spec(b, "spec_unb_zer_neg_seq_act", 8);
    Spec(b, "spec_unb_zer_neg_seq_tol", 9);

    Frequency("Neg_95", "NEG_95", r_.FreqNeg.P95, gost_limit::kFreqBelow95);
    Frequency("Pos_95", "POS_95", r_.FreqPos.P95, gost_limit::kFreqAbove95);
    Frequency("Neg_100", "NEG_100", r_.FreqNeg.P100, gost_limit::kFreqBelow100);
    Frequency("Pos_100", "POS_100", r_.FreqPos.P100, gost_limit::kFreqAbove100);
    FrequencySpec(b, "spec_freq_act", 10);
    FrequencySpec(b, "spec_freq_tol", 11);
  }

 private:
  // A quantity without a sample was not judged: "-", as without limits.
  void Pass(const char* key, bool pass, bool sampled) {
    items_.emplace_back(key, known_ && sampled ? PassFailLongText(pass, true, in_.captions) : std::string("-"));
  }
  // A largest value; "-" without a sample.
  void Largest(const std::string& key, Quantity q, float v, bool sampled) {
    items_.emplace_back(key, sampled ? QuantityText(q, static_cast<double>(v), in_.locale) : std::string("-"));
  }
  // The 95 % value; "-" without a sample.
  void Within95(const std::string& key, Quantity q, const Statistic& s) {
    Largest(key, q, s.P95.value, !std::isnan(s.P95.time));
  }
  // A share of time outside a limit, in percent.
  void Share(const std::string& key, float time) {
    items_.emplace_back(
        key, known_ ? QuantityText(Quantity::PercentFigure, static_cast<double>(time), in_.locale) : std::string("-"));
  }
  void Limit(const std::string& key, size_t offset) {
    items_.emplace_back(
        key, known_ ? QuantityText(Quantity::PercentFigure, static_cast<double>(in_.limits->F32At(offset)), in_.locale)
                    : std::string("-"));
  }
  // The instrument's accuracy texts ("0.5%"), their unit after a blank as elsewhere.
  void Spec(const MONITOR_32145_REPORT& b, const char* key, int i) {
    items_.emplace_back(key, UnitSpacedFieldText(b.SpecTexts[i], in_.locale));
  }
  // The frequency's uncertainty, which the instrument gives in percent of the
  // nominal frequency, in hertz as the table above it.
  void FrequencySpec(const MONITOR_32145_REPORT& b, const char* key, int i) {
    items_.emplace_back(key,
                        PercentOfNominalFieldTextInHertz(b.SpecTexts[i], static_cast<double>(in_.fNom), in_.locale));
  }
  void Unbalance(const std::string& stem, const Statistic& s, size_t limit95, size_t limit100) {
    Within95(stem + "_Perc_Val", Quantity::PercentFigure, s);
    Limit(stem + "_Perc_Tol", limit95);
    Share(stem + "_Perc_Tot", s.P95.time);
    Largest(stem + "_100_Val", Quantity::PercentFigure, s.P100.value, !std::isnan(s.P100.time));
    Limit(stem + "_100_Tol", limit100);
    Share(stem + "_100_Tot", s.P100.time);
  }
  // A frequency deviation and its limit in hertz (the limits block holds it in
  // percent of the nominal frequency), as the deviations themselves.
  void Frequency(const std::string& lower, const std::string& upper, const ValueTime& vt, size_t limit) {
    const bool sampled = !std::isnan(vt.time);
    Largest("Freq_" + lower + "_Val", Quantity::Hertz, vt.value, sampled);
    const double hz = known_ ? static_cast<double>(in_.fNom) * static_cast<double>(in_.limits->F32At(limit)) / 100.0
                             : std::numeric_limits<double>::quiet_NaN();
    items_.emplace_back("FREQ_" + upper + "_TOL", QuantityText(Quantity::Hertz, hz, in_.locale));
    Share("FREQ_" + upper + "_TOT", vt.time);
  }

  str_map& items_;
  const ReportInputs& in_;
  const Gost32145Results& r_;
  const bool known_;
};

}  // namespace

str_map Build50160Items(const ReportInputs& in) {
  const MONITOR_50160_REPORT& b = Block50160(in);
  str_map items;
  AppendSummaryKeys(items, in);
  AppendDeviceKeys(items, b, in.locale);
  const bool ownCreationDate = !MonitorText(b.DeviceCreationDate).empty();
  AppendDeviceDateKeys(
      items, ownCreationDate || !in.block32145 ? static_cast<const MonitorDeviceTexts&>(b) : *in.block32145, in.locale);
  AppendMeasuredKeys(items, in.block32145, in.locale);
  // Start and end alike, midnight's time too.
  items.emplace_back("StartDate", RtfEscapeBytes(DateAndTimeText(in.firstTime, in.locale)));
  items.emplace_back("EndDate", RtfEscapeBytes(DateAndTimeText(in.lastTime, in.locale)));
  items.emplace_back("MonitorDuration", DurationText(in.lastTime - in.firstTime, in.locale));
  items.emplace_back("Configuration", Escaped(in.wiring));
  items.emplace_back("Frequency", FrequencyText(b.Frequency));
  items.emplace_back("Limits", FieldText(b.Limits));
  items.emplace_back("VNom", QuantityText(Quantity::Volts, static_cast<double>(b.UDin), in.locale));
  for (size_t i = 0; i < kLimitKeys.size(); ++i)
    items.emplace_back(kLimitKeys[i], LimitValueText(i, b.LimitTexts[i], in.locale));
  items.emplace_back("MonitorMode", IntText(b.MonitorMode));
  items.emplace_back("MonitorNrOfHarmonicForThd", ThdHarmonicsText(b.MonitorNrOfHarmonicForThd, in));
  AppendPhaseKeys(items, in.nomFa);
  AppendResultKeys(items, b.Results, in.captions, in.locale);
  AppendEventKeys(items, b.Events, in.nomFa, in.captions, in.locale);
  // The day the report was written, as the other reports give it.
  items.emplace_back("ReportGenerationDate", RtfEscapeBytes(DateTimeText(std::floor(in.today), in.locale)));
  return items;
}

ReportStatus Create50160Report(const ReportInputs& in, const std::string& targetPath) {
  const str_map items = Build50160Items(in);
  return WriteRtfReport(items, ChooseTemplate(in.templateFolder, "50160", in.language), targetPath, in.cancel);
}

str_map Build32145Items(const ReportInputs& in, int standard, const Gost32145Results& results) {
  const MONITOR_32145_REPORT& b = Block32145(in);
  str_map items;
  AppendSummaryKeys(items, in);
  AppendDeviceKeys(items, b, in.locale);
  AppendDeviceDateKeys(items, b, in.locale);
  AppendMeasuredKeys(items, &b, in.locale);
  items.emplace_back("StartDate", RtfEscapeBytes(DateText(in.firstTime, in.locale)));
  items.emplace_back("EndDate", RtfEscapeBytes(DateText(in.lastTime, in.locale)));
  // Start and end alike, midnight's time too.
  items.emplace_back("StartDateTime", RtfEscapeBytes(DateAndTimeText(in.firstTime, in.locale)));
  items.emplace_back("EndDateTime", RtfEscapeBytes(DateAndTimeText(in.lastTime, in.locale)));
  const SpanParts d = SplitSpan(in.lastTime - in.firstTime);
  items.emplace_back("md_dd", IntText(d.days));
  items.emplace_back("md_hh", IntText(d.hours));
  items.emplace_back("md_mm", IntText(d.minutes));
  items.emplace_back("md_ss", IntText(d.seconds));
  items.emplace_back("md_ms", IntText(d.milliseconds));
  items.emplace_back("Configuration", Escaped(in.wiring));
  items.emplace_back("Frequency", FrequencyText(b.Frequency));
  items.emplace_back("Limits", FieldText(b.Limits));
  items.emplace_back("VNom", QuantityText(Quantity::Volts, static_cast<double>(b.UDin), in.locale));
  AppendLimitTexts(items, b.LimitTexts, in.locale);
  items.emplace_back("MonitorMode", IntText(b.MonitorMode));
  items.emplace_back("MonitorNrOfHarmonicForThd", ThdHarmonicsText(b.MonitorNrOfHarmonicForThd, in));
  items.emplace_back("ReportGenerationDate", RtfEscapeBytes(DateTimeText(std::floor(in.today), in.locale)));
  AppendPhaseKeys(items, in.nomFa);
  if (standard == kStandardGost32145)
    GostKeys(items, in, results).Append();
  else
    AppendResultKeys(items, b.Results, in.captions, in.locale);
  AppendEventKeys(items, b.Events, in.nomFa, in.captions, in.locale);
  return items;
}

std::string Template32145For(const ReportInputs& in, int standard) {
  if (standard == kStandardGR54149) return in.templateFolder + "Template-50160-ru.rtf";
  if (standard == kStandardGost32145) return ChooseTemplate(in.templateFolder, "32145", in.language);
  return in.templateFolder + "Template-50160-default.rtf";
}

ReportStatus Create32145Report(const ReportInputs& in, const std::string& targetPath, int standard) {
  Gost32145Results results;
  if (standard == kStandardGost32145) ComputeGost32145(in, results);
  const str_map items = Build32145Items(in, standard, results);
  return WriteRtfReport(items, Template32145For(in, standard), targetPath, in.cancel);
}

}  // namespace ks::reports
