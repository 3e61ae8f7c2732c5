#include "app/pages/statistics/stat_summary.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "app/charts/kit/axis_title.h"
#include "app/charts/kit/label_format.h"
#include "app/model/record_kinds.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"

namespace ks::statistics {
namespace {

using texts::Label;

struct UnitGroup {
  const char* unit;
  std::initializer_list<Label> labels;
};

// The parameter captions of each unit, groups in the order they are tried.
const std::array<UnitGroup, 11>& UnitGroups() {
  static const std::array<UnitGroup, 11> groups{{
      {" V",
       {Label::CadenaNormalPeriodVoltage, Label::CadenaVrmsPhN, Label::CadenaVrmsPhPh, Label::CadenaHalfCycleVoltage,
        Label::CadenaPeakVoltage, Label::CadenaFundVoltage, Label::CadenaDCVoltage, Label::CadenaUnbalanceVpos,
        Label::CadenaUnbalanceVneg, Label::CadenaUnbalanceVzero, Label::CadenaMains1V3s, Label::CadenaMains2V3s,
        Label::CadenaVOut, Label::CadenaVIn, Label::CadenaVTol, Label::CadenaVImb, Label::CadenaVMod}},
      {" A",
       {Label::CadenaNormalPeriodCurrent, Label::CadenaHalfCycleCurrent, Label::CadenaARms, Label::CadenaPeakCurrent,
        Label::CadenaFundCurrent, Label::CadenaDCCurrent, Label::CadenaUnbalanceApos, Label::CadenaUnbalanceAneg,
        Label::CadenaUnbalanceAzero, Label::CadenaAOut, Label::CadenaAIn, Label::CadenaAImb, Label::CadenaKFactorA}},
      {" %",
       {Label::CadenaUnbalanceVn, Label::CadenaUnbalanceVz, Label::CadenaUnbalanceAn, Label::CadenaUnbalanceAz,
        Label::CadenaMains1, Label::CadenaMains2, Label::CadenaOverdeviation, Label::CadenaUnderdeviation,
        Label::CadenaTHDV, Label::CadenaTHDA, Label::CadenaTDD, Label::CadenaTHDW, Label::CadenaEfficiencyFactor,
        Label::CadenaDVV}},
      {" Hz",
       {Label::CadenaFrequency, Label::CadenaFrequency10s, Label::CadenaHzTol, Label::CadenaHzTolPerc,
        Label::CadenaHzMod, Label::CadenaHzModPerc}},
      {" W",
       {Label::CadenaActivePower, Label::CadenaWFund, Label::CadenaWFundClassic, Label::CadenaActLoadUnbal,
        Label::CadenaLossAct, Label::CadenaLossTotal}},
      {" var",
       {Label::CadenaReactivePower, Label::CadenaReactLoadUnbal, Label::CadenaIndLoadUnbal, Label::CadenaCapLoadUnbal}},
      {" VA",
       {Label::CadenaApparentPower, Label::CadenaVAFullClassic, Label::CadenaVAFund, Label::CadenaVAFundClassic,
        Label::CadenaHarmonicPower, Label::CadenaUnbalancePower, Label::CadenaVARClassic, Label::CadenaTotLoadUnbal,
        Label::CadenaLossReact, Label::CadenaLossUnbal, Label::CadenaLossHarm}},
      {" Wh",
       {Label::CadenaActiveEnergy, Label::CadenaWhForward, Label::CadenaWhReverse, Label::CadenaEnergyLossAct,
        Label::CadenaEnergyLossReact, Label::CadenaEnergyLossUnb, Label::CadenaEnergyLossHarm,
        Label::CadenaEnergyLossNeut, Label::CadenaEnergyLossTot}},
      {" varh", {Label::CadenaReactiveEnergy}},
      {" VAh", {Label::CadenaApparentEnergy}},
      {" \xC2\xB0",
       {Label::CadenaVoltagePhi, Label::CadenaCurrentPhi, Label::CadenaActLoadUnbalAngle,
        Label::CadenaReactLoadUnbalAngle, Label::CadenaIndLoadUnbalAngle, Label::CadenaCapLoadUnbalAngle,
        Label::CadenaTotLoadUnbalAngle}},
  }};
  return groups;
}

constexpr std::array<double, 20> kSteps{0.01, 0.02, 0.05, 0.1, 0.2, 0.5,  1,    2,    5,     10,
                                        20,   50,   100,  200, 500, 1000, 2000, 5000, 10000, 20000};
constexpr double kDefaultStep = 0.005;
// The counters never grow past this many for a wide spread of few values.
constexpr size_t kMaxGrownCounters = 1000000;

// Orders numbers ascending with every NaN after them (a strict weak order,
// which plain < is not once a NaN is in the list).
bool NumberBefore(double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); }

}  // namespace

ParameterUnit UnitOfParameter(const std::string& text) {
  const UnitGroup* chosen = nullptr;
  for (const UnitGroup& g : UnitGroups()) {
    for (Label l : g.labels) {
      if (texts::Tx(l) == text) {
        chosen = &g;
        break;
      }
    }
    if (chosen) break;
  }
  if (!chosen) {
    for (const UnitGroup& g : UnitGroups()) {
      for (Label l : g.labels) {
        const std::string& caption = texts::Tx(l);
        if (!caption.empty() && text.find(caption) != std::string::npos) {
          chosen = &g;
          break;
        }
      }
      if (chosen) break;
    }
  }
  if (!chosen) return {" ", ""};
  return {chosen->unit, charts::AxisTitle("", chosen->unit)};
}

std::string StatisticsTitle(const StatCaptions& c) {
  std::string title = c.parameter;
  if (c.phaseIndex != 0) title += "  -  " + c.phase;
  if (c.seriesIndex != 0) title += "  -  " + c.series;
  return title;
}

std::optional<double> ReferenceVoltage(const Configuration& config) {
  if (config.ST == 0) return std::nullopt;
  return static_cast<double>(config.PT) * 1000.0 * static_cast<double>(config.VNom) / static_cast<double>(config.ST);
}

double HistogramStep(double width) {
  if (!(width > 0)) return kDefaultStep;
  const double index = std::trunc(std::log(width) * 1.45) + 6;
  if (!(index >= 0 && index < static_cast<double>(kSteps.size()))) return kDefaultStep;
  return kSteps[static_cast<size_t>(index)];
}

double RoundToThousandths(double v) {
  const double scaled = std::fabs(v) * 1000.0;
  if (scaled < 1e15) return std::copysign(std::round(scaled) / 1000.0, v);
  // Beyond the digits of a double the text is the value's own decimal form.
  const std::string text = charts::FormatFloatPicture("0.###", v);
  double r = v;
  std::string plain = text;
  std::replace(plain.begin(), plain.end(), charts::CurrentLabelLocale().DecimalSeparator, '.');
  std::from_chars(plain.data(), plain.data() + plain.size(), r);
  return r;
}

double ToReadingPrecision(double v, double largest) {
  const double resolution = largest * std::numeric_limits<float>::epsilon();
  if (!std::isfinite(v) || !(resolution > 0) || !std::isfinite(resolution)) return v;
  const double decimals = std::min(15.0, std::floor(-std::log10(resolution)));
  const double scale = std::pow(10.0, decimals);
  const double rounded = std::round(v * scale) / scale;
  return std::isfinite(rounded) ? rounded : v;
}

std::vector<HistogramBar> HistogramBars(const std::vector<double>& values) {
  std::vector<HistogramBar> bars;
  bool any = false;
  double maxE = 0, minE = 0;
  for (double v : values) {
    if (std::isnan(v)) continue;
    if (!any || v > maxE) maxE = v;
    if (!any || v < minE) minE = v;
    any = true;
  }
  if (!any) return bars;
  const double step = HistogramStep((maxE - minE) * (1.0 / 30));
  auto binOf = [&](double v) { return std::trunc((RoundToThousandths(v) - minE) / step + 1); };
  // As many counters as values, grown to hold the largest value's bin when
  // there are fewer values than bins.
  size_t counters = values.size();
  const double top = binOf(maxE);
  if (std::isfinite(top) && top + 2 > static_cast<double>(counters)) {
    const double cap = static_cast<double>(std::max(counters, kMaxGrownCounters));
    counters = static_cast<size_t>(std::min(top + 2, cap));
  }
  if (counters < 2) return bars;
  std::vector<int32_t> count(counters, 0);
  const double lastUsable = static_cast<double>(counters - 2);
  for (double v : values) {
    const double b = binOf(v);
    if (b >= 0 && b <= lastUsable) ++count[static_cast<size_t>(b)];
  }
  size_t last = counters;
  while (last > 0 && count[last - 1] == 0) --last;
  if (last == 0) return bars;
  size_t first = 0;
  while (count[first] == 0) ++first;
  bars.reserve(last - first);
  for (size_t k = first; k < last; ++k) bars.push_back({static_cast<double>(k) * step + minE, count[k]});
  return bars;
}

void WriteSummaryRows(SummaryColumn& column, StatCollection& c, const std::string& unit,
                      std::optional<double> reference) {
  std::vector<double>& values = c.values;
  const size_t n = values.size();
  if (n == 0) return;
  // The unit texts begin with their blank.
  column[2] = charts::FormatFloatPicture("0.###", c.maximum) + unit;
  column[3] = charts::FormatTimeStampText(c.timeOfMax);
  column[4] = charts::FormatFloatPicture("0.###", c.minimum) + unit;
  column[5] = charts::FormatTimeStampText(c.timeOfMin);

  double sum = 0, largest = 0;
  for (double v : values) {
    sum += v;
    if (std::fabs(v) > largest) largest = std::fabs(v);  // NaN fails the test
  }
  const double mean = sum / static_cast<double>(n);
  double squares = 0;
  for (double v : values) squares += (v - mean) * (v - mean);
  const double deviation = std::sqrt(squares / static_cast<double>(n > 1 ? n - 1 : 1));
  column[6] = charts::FormatFloatGeneral(ToReadingPrecision(mean, largest), 6, 2) + unit;
  column[7] = charts::FormatFloatGeneral(ToReadingPrecision(deviation, largest), 6, 2) + unit;

  if (reference) {
    const double low85 = 0.85 * *reference, low90 = 0.90 * *reference, high = 1.1 * *reference;
    size_t below85 = 0, below90 = 0, above = 0;
    for (double v : values) {
      below85 += v < low85;
      below90 += v < low90;
      above += v > high;
    }
    const double share85 = (1 - static_cast<double>(below85 + above) / static_cast<double>(n)) * 100;
    const double share90 = (1 - static_cast<double>(below90 + above) / static_cast<double>(n)) * 100;
    column[10] = charts::FormatFloatGeneral(share85, 4, 2) + " %";
    column[11] = charts::FormatFloatGeneral(share90, 4, 2) + " %";
  } else {
    column[10].clear();
    column[11].clear();
  }

  // The elements a full ascending sort would put at 5 % and 95 %.
  const size_t i5 = (5 * n) / 100, i95 = (95 * n) / 100;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(i5), values.end(), NumberBefore);
  if (i95 > i5) {
    std::nth_element(values.begin() + static_cast<std::ptrdiff_t>(i5) + 1,
                     values.begin() + static_cast<std::ptrdiff_t>(i95), values.end(), NumberBefore);
  }
  column[8] = charts::FormatFloatGeneral(values[i5], 4, 1) + unit;
  column[9] = charts::FormatFloatGeneral(values[i95], 4, 1) + unit;
}

std::optional<double> BandReference(const Configuration& config, const StatChoice& choice) {
  const bool phaseVoltage =
      KindOf(choice.typeCode).gost == GostRole::RmsVoltage && choice.channel >= 0 && choice.channel < 3;
  return phaseVoltage ? ReferenceVoltage(config) : std::nullopt;
}

std::string WindowTimeText(DateTime t) { return charts::FormatDateTimePicture("ddddd tt", t); }

ParameterUnit PrepareStatisticsChart(charts::TChart& chart, const StatCaptions& captions) {
  chart.FreeAllSeries();
  chart.Title.Text = StatisticsTitle(captions);
  chart.Title.Font.Color = charts::clBlack;
  chart.Title.Visible = true;
  // The histogram counts the interval values it is drawn from.
  chart.LeftAxis().Title.Caption = texts::TranslateInContext("Statistics histogram", "Number of values");
  chart.LeftAxis().ValuesFormat = "0";  // counts: whole steps (0, 0.1 ... 1 counted tenths of a record)
  chart.BottomAxis().DesiredIncrement = kDefaultStep;
  ParameterUnit unit = UnitOfParameter(captions.parameter);
  chart.BottomAxis().Title.Caption = unit.axisTitle;
  return unit;
}

void AddHistogram(charts::TChart& chart, const std::vector<double>& values) {
  auto* bars = chart.AddNew<charts::BarSeries>();
  bars->Marks.Visible = false;
  for (const HistogramBar& b : HistogramBars(values)) bars->AddXY(b.x, b.count, std::string(), charts::clYellow);
}

void FillStatisticsChart(charts::TChart& chart, SummaryColumn& column, const Measurement& m, DateTime start,
                         DateTime end, const StatChoice& choice, const StatCaptions& captions) {
  const ParameterUnit unit = PrepareStatisticsChart(chart, captions);
  column[0] = WindowTimeText(start);
  column[1] = WindowTimeText(end);

  const ks::vector& items = m.records;
  StatCollection c;
  if (items.ItemCount() > 0) {
    const int32_t first = items.FirstIndexFrom(start);
    const int32_t last = items.LastIndexUntil(end);
    c.values.reserve(static_cast<size_t>(items.CountOfType(choice.typeCode)));
    for (int32_t i = first; i <= last; ++i) {
      if (items.InfoAt(i).typeCode != choice.typeCode) continue;
      const Base* record = items.ItemAt(i);
      if (!record) continue;
      if (std::optional<double> v = CollectedValue(*record, choice)) c.Collect(*v, record->timeStamp);
    }
  }
  if (c.values.empty()) return;
  AddHistogram(chart, c.values);
  WriteSummaryRows(column, c, unit.unit, BandReference(m.config, choice));
}

}  // namespace ks::statistics
