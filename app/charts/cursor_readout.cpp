/*
 * Builds the text read-out beside a page's charts for a cursor at a given X. RunCursorReadout
 * turns X into a point index of the shared reference series, bundles it with the window, view and
 * panel in a Run, and has ChartText pick the text builder for the page. The builders read values
 * through ReadSeriesValue and return one string, a header followed by value lines that each start
 * with a carriage return, which SplitLines cuts into the band's lines. Every value line is also
 * recorded as an Entry, so that a second cursor can be set against it. PanelState must already
 * name the current chart and its reference series, or no point is found and the values read as
 * NaN.
 */
#include "app/charts/cursor_readout.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>
#include <vector>

#include "app/charts/graficos_panel.h"
#include "app/charts/kit/axis_title.h"
#include "app/charts/kit/label_format.h"
#include "app/charts/phase_colours.h"
#include "app/model/record_bits.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"

namespace ks::charts {
namespace {

using texts::Label;
using texts::Tx;

// Starts each value line, so a header and any number of lines can simply be joined and later split
// again.
constexpr char kCr = '\r';

// An empty part matches nothing. A plain find would return 0 for it, and a control without a
// caption would then match every title.
bool Contains(const std::string& text, const std::string& part) {
  return !part.empty() && text.find(part) != std::string::npos;
}

// Series that no page reads.
bool IsSpecialTitle(const std::string& t) {
  static const char* const kSpecial[] = {"Marca",  "Dip",    "Swell",         "Trans",    "VRT_Cross", "VRT_DiagCross",
                                         "Interr", "NoMeas", "LabelDuracion", "Superior", "Inferior"};
  // An untitled series counts as special, so the builders that ask here skip it.
  if (t.empty()) return true;
  for (const char* s : kSpecial)
    if (t == s) return true;
  return false;
}

// Compares whole titles, unlike Contains, which accepts a part.
bool TitleIn(const std::string& t, std::initializer_list<const char*> titles) {
  for (const char* s : titles)
    if (t == s) return true;
  return false;
}

// Removes leading and trailing blanks and control characters.
std::string Trimmed(const std::string& s) {
  // The cast matters where char is signed: bytes above 127, as in accented UTF-8 letters, would
  // compare as negative and be cut off as blanks.
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// At most three decimals, with trailing zeros dropped.
std::string ValueText(double v) { return FormatFloatPicture("0.###", v); }

std::string Line(const std::string& title, const std::string& value) { return kCr + title + " " + value; }

std::string TimeHeader(double x) { return Tx(Label::CadenaTime) + ": " + FormatDateTimePicture("ddddd tt", x); }

// Whole seconds, then the rest in milliseconds: "2sec 500msec".
std::string DurationHeader(double x) {
  // For 2.5 the whole part is 2 and the rest 0.5 * 1000 = 500. Truncation goes toward zero, so
  // both parts of a negative time carry the minus sign. An X that is not finite is left to the
  // second picture, with 0 as its seconds.
  const double whole = std::isfinite(x) ? std::trunc(x) : 0.0;
  return FormatFloatPicture("0", whole) + Tx(Label::CadenaSec) + " " + FormatFloatPicture("0.#", (x - whole) * 1000.0) +
         Tx(Label::CadenaMsec);
}

// An X that is not finite has no date to decode and prints 0.
std::string Milliseconds(double x) { return std::to_string(std::isfinite(x) ? DecodeDateTime(x).msec : 0); }

// Only exponents 3 and 6 have a prefix; any other, 0 and -1 included, gives an empty one.
std::string Prefix(int e) {
  if (e == 3) return "k";
  if (e == 6) return "M";
  return {};
}

// A cell of the panel's exponent table; 0 outside it.
int Exponent(const GraficosPanel& p, int row, int column) {
  // The check lets callers pass computed columns such as i + 4 without testing them first.
  if (row < 0 || row >= kUnitExponentRows || column < 0 || column >= kPanelCharts) return 0;
  return p.unitExponent[row][column];
}

// Max, Avg and Min lines kept in `ranks` slots each.
class RankedSlots {
 public:
  // The rank is a line's place among those of its own kind, so the text comes out as first Max,
  // first Avg, first Min, then second Max and so on, whatever order the series had.
  explicit RankedSlots(int ranks) : ranks_(ranks) {}
  void File(int kind, std::string line) {
    // Lines beyond the last rank are dropped: with 3 ranks, a fourth Max line does not show. The
    // kind must be 0 to 2.
    if (static_cast<int>(slots_[kind].size()) < ranks_) slots_[kind].push_back(std::move(line));
  }
  std::string Text() const {
    std::string out;
    // Ranks outside, kinds inside: this nesting is what interleaves the kinds. A kind with fewer
    // lines is passed over at the higher ranks.
    for (int r = 0; r < ranks_; ++r)
      for (const auto& k : slots_)
        if (r < static_cast<int>(k.size())) out += k[static_cast<size_t>(r)];
    return out;
  }

 private:
  int ranks_;
  std::vector<std::string> slots_[3];
};

// One slot per kind, the last line filed wins.
struct SingleSlots {
  std::string slot[3];
  std::string Text() const { return slot[0] + slot[1] + slot[2]; }
};

// These values index the slot arrays and the kinds flags, and their order is the order in which
// the lines are shown.
enum Kind { kMax = 0, kAvg = 1, kMin = 2 };

// A value line as the read-out wrote it: the series, its value and what
// follows the value (its unit).
struct Entry {
  // The index in the chart, with which TwoCursorLines reads the same series again at cursor B.
  int series;
  double value;
  std::string valueText;
  std::string suffix;
  // The whole line with its leading carriage return. It ends in valueText followed by suffix,
  // which TwoCursorLines relies on to cut them off.
  std::string line;
};

// The unit a series' value is read in: that of its axis' title, unless the
// series' title names it already ("L1(V)").
std::string UnitSuffix(const TChart& c, int s, const std::string& title) {
  const TChartAxis* axis = c.Series(s)->GetVertAxis();
  // Without an axis, or with an axis title that names no unit, the number stands alone.
  if (!axis) return {};
  const std::string unit = UnitOfAxisTitle(axis->Title.Caption);
  if (unit.empty() || Contains(title, "(" + unit + ")")) return {};
  // The leading blank belongs to the suffix; TrendText takes it off again before it adds a prefix.
  return " " + unit;
}

// What one read-out pass needs, filled by position in RunCursorReadout, so the order of the fields
// must not change on its own. A copy refers to the same window, view and panel.
struct Run {
  PanelMainWindow& main;
  PanelView& view;
  GraficosPanel& panel;
  int page;
  // Index of the cursor's point in the reference series, or -1 when no point has that X. It has to
  // belong to x.
  int v;
  double x;
  // Not owned. ChartText points it at its caller's list; while it is null, lines are built but not
  // recorded.
  std::vector<Entry>* entries = nullptr;

  bool MainBox(std::string_view name) const { return main.MainBoxChecked(name); }
  std::string Caption(std::string_view name) const { return view.ControlCaption(name); }
  // The line of a value and its suffix, kept for the differences.
  std::string Record(int s, const std::string& title, double value, const std::string& valueText,
                     const std::string& suffix) const {
    // The text is built from the same two strings that are stored, so their lengths measure the
    // tail of the line exactly.
    std::string line = Line(title, valueText + suffix);
    if (entries) entries->push_back({s, value, valueText, suffix, line});
    return line;
  }
  // Series s's value at the cursor, with the unit of its axis.
  std::string ValueLine(const TChart& c, int s, const std::string& title) const {
    const double value = ReadSeriesValue(&c, s, v);
    return Record(s, title, value, ValueText(value), UnitSuffix(c, s, title));
  }
};

// Which of Max, Avg, Min a title goes under (independent tests).
void KindsOf(const Run& run, const std::string& title, const std::string& avgPart, bool out[3]) {
  // A kind needs both its word in the title and its box ticked. A title may fall under several
  // kinds or none.
  out[kMax] = Contains(title, Tx(Label::CadenaMax)) && run.MainBox("MaximumGraph");
  out[kAvg] = Contains(avgPart, Tx(Label::CadenaAvg)) && run.MainBox("AverageGraph");
  out[kMin] = Contains(title, Tx(Label::CadenaMin)) && run.MainBox("MinimumGraph");
}

// The unit exponent of a trend page's line; -1 for a page without prefixes.
int TrendExponent(const Run& run, int i, const std::string& title) {
  const GraficosPanel& p = run.panel;
  switch (run.page) {
    case kPagePower:
      // The first match decides, so a title that also holds a later caption still takes the
      // exponent of this row.
      if (Contains(title, Tx(Label::CadenaPowerUnbalance))) return Exponent(p, 1, i);
      if (Contains(title, run.Caption("CheckEffFactor")) || Contains(title, run.Caption("CheckHarmPollution")))
        return Exponent(p, 2, i);
      if (Contains(title, run.Caption("CheckPF")) || Contains(title, run.Caption("CheckDPF")) ||
          Contains(title, run.Caption("CheckCosPhi")) || Contains(title, Tx(Label::CadenaHarmonicPower)))
        return 0;
      return Exponent(p, 0, i);
    case kPagePowerUnbalance: return Contains(title, Tx(Label::CadenaAngle)) ? 0 : Exponent(p, 0, i);
    case kPageEnergy:
    case kPageFlicker: return Exponent(p, 0, i);
    case kPageMainsSignaling: return Contains(title, "%") ? 0 : Exponent(p, 0, i);
    case kPageEnergyLosses: {
      // An exponent shared by the chart's axis overrides the table; a negative entry means there
      // is none.
      if (i >= 0 && i < kPanelCharts && p.sharedAxisExponent[i] >= 0) return p.sharedAxisExponent[i];
      const std::string sel = run.view.ControlText("CBEnergyLosses");
      // Stays -1 when the combo box shows none of the four texts, and the line then gets no
      // prefix.
      int row = -1;
      if (sel == Tx(Label::CadenaPowerLoss))
        row = 11;
      else if (sel == Tx(Label::CadenaActualCost))
        row = 12;
      else if (sel == Tx(Label::CadenaEnergyLoss))
        row = 14;
      else if (sel == Tx(Label::CadenaCurrencyCost))
        row = 13;
      if (row < 0) return 0;
      // The total's exponents sit four columns to the right: for chart 1, a total reads column 5
      // and any other line column 1.
      return Exponent(p, row, Contains(title, run.Caption("CheckELTotal")) ? i + 4 : i);
    }
    case kPageMotorAnalyzer: {
      const Configuration* cfg = run.view.ViewConfiguration();
      // A missing configuration counts as both unit settings being zero, which selects columns 0
      // and 1 below.
      const bool hp = cfg && cfg->motorRatings.mechanicalPowerUnit != 0.0f;
      const bool lbft = cfg && cfg->motorRatings.torqueUnit != 0.0f;
      if (Contains(title, run.Caption("RB_Power"))) return Exponent(p, 16, hp ? 5 : 0);
      if (Contains(title, run.Caption("RB_Torque"))) return Exponent(p, 16, lbft ? 6 : 1);
      if (Contains(title, run.Caption("RB_Speed"))) return Exponent(p, 16, 2);
      if (Contains(title, run.Caption("RB_Efficiency"))) return Exponent(p, 16, 3);
      if (Contains(title, run.Caption("CHB_NemaLVU"))) return Exponent(p, 17, 0);
      // One column per chart: charts 0 to 3 of this page read columns 1 to 4, just before column 5
      // of the next test.
      if (Contains(title, run.Caption("CHB_NemaHVF"))) return Exponent(p, 17, 1 + i);
      if (Contains(title, run.Caption("CHB_NemaUDF"))) return Exponent(p, 17, 5);
      if (Contains(title, run.Caption("CHB_NemaHDF"))) return Exponent(p, 17, 6);
      if (Contains(title, run.Caption("CHB_NemaTDF"))) return Exponent(p, 17, 7);
      if (Contains(title, Tx(Label::CadenaOverload))) return Exponent(p, 16, hp ? 5 : 0);
      return 0;
    }
    default: return -1;
  }
}

// How many lines each of Max, Avg and Min may show. The power page's 7 allows up to 21 lines in a
// box.
int TrendRanks(int page) {
  switch (page) {
    case kPageVoltsAmps: return 3;
    case kPagePower: return 7;
    case kPageEnergy: return 5;
    case kPageMainsSignaling: return 4;
    default: return 6;
  }
}

std::string TrendText(const Run& run, TChart& c, int i, int n) {
  std::string text = TimeHeader(run.x);
  RankedSlots ranked(TrendRanks(run.page));
  const std::string crest = run.page == kPageVoltsAmps ? run.Caption("CBCrestFactor") : std::string();
  for (int s = 0; s < n; ++s) {
    const std::string raw = c.Series(s)->Title;
    // Only this page trims its titles, for the comparisons as well as for the text shown.
    const std::string title = run.page == kPageVoltsAmps ? Trimmed(raw) : raw;
    if (IsSpecialTitle(title)) continue;
    if (run.page == kPagePower && title.compare(0, 7, "ignorar") == 0) continue;
    if (run.page == kPageFlicker && title == "Bandera") continue;
    const double value = ReadSeriesValue(&c, s, run.v);
    std::string vt = ValueText(value);
    // A crest factor of exactly zero shows this fixed text and gets no unit below. The recorded
    // value stays 0.0, so the two-cursor ratio still sees a zero.
    if (run.page == kPageVoltsAmps && Contains(raw, crest) && value == 0.0) vt = "0L";
    // Goes by the chart's number as well as the title, since the exponent table has a column per
    // chart.
    const int e = TrendExponent(run, i, title);
    // The value in the unit its axis names ("230,724 V", "3,557 kW"), the
    // unit carrying the display prefix; an axis of several units or none
    // keeps the number with its prefix alone.
    const std::string prefix = e >= 0 ? Prefix(e) : std::string();
    std::string unit = vt == "0L" ? std::string() : UnitSuffix(c, s, title);
    std::string suffix;
    if (unit.empty()) {
      suffix = prefix;
    } else {
      // Takes off the blank that UnitSuffix puts in front, so that the prefix can go directly
      // before the unit.
      unit.erase(0, 1);
      // A unit that already starts with the prefix is left as it is: prefix k with unit W gives "
      // kW", and with unit kW also " kW", not " kkW". A degree sign follows the number without a
      // blank.
      suffix = (unit == "\u00B0" ? "" : " ") + (prefix.empty() || unit.rfind(prefix, 0) == 0 ? unit : prefix + unit);
    }
    const std::string line = run.Record(s, title, value, vt, suffix);
    // Flicker lines show in series order, without the Max, Avg and Min boxes and without a limit.
    if (run.page == kPageFlicker) {
      text += line;
      continue;
    }
    // On the volts and amps page only the last seven characters are searched for the average word,
    // so one that stands earlier in a longer title does not count.
    const std::string avgPart = run.page == kPageVoltsAmps && title.size() > 7 ? title.substr(title.size() - 7) : title;
    bool kinds[3];
    KindsOf(run, title, avgPart, kinds);
    // A line of no kind is left out of the text although it was recorded. TwoCursorLines therefore
    // starts from the shown lines and not from the recorded ones.
    for (int k = 0; k < 3; ++k)
      if (kinds[k]) ranked.File(k, line);
  }
  return text + ranked.Text();
}

std::string WaveTimeHeader(double x, const std::string& timeOfDay) {
  return Tx(Label::CadenaTime) + ": " + timeOfDay + " " + Milliseconds(x) + Tx(Label::CadenaMsec);
}

// Lines of the series whose titles name a ticked channel, in series order.
void ChannelLines(const Run& run, TChart& c, int n, std::string& text, bool skipNoName) {
  const Configuration* cfg = run.view.ViewConfiguration();
  // Without a configuration the channel labels are those for 'E'.
  const ChannelLabels& labels = TraceChannelLabels(cfg ? cfg->NomFa : 'E');
  for (int s = 0; s < n; ++s) {
    const std::string& title = c.Series(s)->Title;
    if (IsSpecialTitle(title) || (skipNoName && title == "NoName")) continue;
    const std::string line = run.ValueLine(c, s, title);
    // Box names count from 1, labels from 0. The loop does not stop at a match, so a title that
    // holds two ticked labels is added twice.
    for (int k = 1; k <= 8; ++k)
      if (run.MainBox("Canal" + std::to_string(k)) && Contains(title, labels[static_cast<size_t>(k - 1)])) text += line;
  }
}

std::string EventText(const Run& run, TChart& c, int n) {
  std::string text;
  SingleSlots single;
  bool singles = false;
  switch (run.page) {
    case kPageEventProfiles:
      text = Tx(Label::CadenaTime) + ": " + FormatDateTimePicture("nn:ss", run.x);
      // Pages that set this go on to the Max, Avg and Min loop at the end; the others return their
      // text from within the switch.
      singles = true;
      break;
    case kPageRMSEvent:
      text = WaveTimeHeader(run.x, FormatDateTimePicture("hh:nn:ss", run.x));
      singles = true;
      break;
    case kPageInrush:
      text = Tx(Label::CadenaTime) + ": " + DurationHeader(run.x);
      singles = true;
      break;
    case kPageWaveform:
      // Its X counts the records, one sample each.
      text = texts::Translate("Sample") + ": " + FormatFloatPicture("0", run.x);
      ChannelLines(run, c, n, text, false);
      return text;
    case kPageWaveEvent:
      text = WaveTimeHeader(run.x, FormatDateTimePicture("hh:nn:ss", run.x));
      ChannelLines(run, c, n, text, true);
      return text;
    case kPagePowerWave:
      text = WaveTimeHeader(run.x, FormatDateTimePicture("tt", run.x));
      ChannelLines(run, c, n, text, false);
      return text;
    case kPageTransients: {
      // Its X is in milliseconds.
      text = DurationHeader(run.x / 1000.0);
      std::string slotA, slotB;
      for (int s = 0; s < n; ++s) {
        const std::string& title = c.Series(s)->Title;
        if (IsSpecialTitle(title)) continue;
        const std::string line = run.ValueLine(c, s, title);
        // The last matching series wins each slot, and one series may fill both. The maximum is
        // shown first, whatever the series order.
        if (Contains(title, "1") && run.MainBox("Canal1")) slotA = line;
        if (Contains(title, Tx(Label::CadenaMax)) && run.MainBox("MaximumGraph")) slotB = line;
      }
      return text + slotB + slotA;
    }
    default: break;
  }
  if (!singles) return text;
  for (int s = 0; s < n; ++s) {
    const std::string& title = c.Series(s)->Title;
    if (IsSpecialTitle(title)) continue;
    const std::string line = run.ValueLine(c, s, title);
    bool kinds[3];
    KindsOf(run, title, title, kinds);
    // The inrush page shows no average, even with the box ticked.
    if (run.page == kPageInrush) kinds[kAvg] = false;
    for (int k = 0; k < 3; ++k)
      if (kinds[k]) single.slot[k] = line;
  }
  return text + single.Text();
}

// An index of -1, a cursor on no point, gives an empty label.
std::string PointLabel(const ChartSeries& s, int v) { return v >= 0 && v < s.Count() ? s.Label(v) : std::string(); }

std::string PowerHarmonicsText(const Run& run, TChart& c, int n) {
  const bool histogram = run.view.ControlChecked("ArmWHistogram");
  std::string text = histogram ? std::string() : TimeHeader(run.x);
  // A spectrum has no time header. The first series that is read supplies the label of the bar
  // under the cursor instead, and only once.
  bool labelPending = histogram;
  SingleSlots single;
  for (int s = 0; s < n; ++s) {
    const ChartSeries& series = *c.Series(s);
    const std::string& title = series.Title;
    if (IsSpecialTitle(title) || TitleIn(title, {"auxTimeEvolW", "auxTimeEvol", "auxPhaseAngle", "auxFaseW"})) continue;
    if (labelPending) {
      const std::string label = PointLabel(series, run.v);
      // These two labels are names and stand as they are; any other is a harmonic's number and
      // gets the word for order in front.
      if (label == run.Caption("CheckKFactorW") || label == run.Caption("ArmWTHD"))
        text += label;
      else
        text += Tx(Label::CadenaOrder) + label;
      labelPending = false;
    }
    const std::string line = run.ValueLine(c, s, title);
    // The whole title has to equal the word here, and the tick boxes are not asked. A series with
    // any other title goes straight into the text, ahead of the three slots.
    if (title == Tx(Label::CadenaMin))
      single.slot[kMin] = line;
    else if (title == Tx(Label::CadenaAvg))
      single.slot[kAvg] = line;
    else if (title == Tx(Label::CadenaMax))
      single.slot[kMax] = line;
    else if (!TitleIn(title, {"Marca", "Bandera", "auxTimeEvol", "auxPhaseAngle", "auxFaseW"}))
      text += line;
  }
  return text + single.Text();
}

// Lines a Harmonics box may hold for the number of shown charts.
int HarmonicsLineLimit(const Run& run) {
  if (run.view.ControlChecked("ArmHistogram")) return 6;
  // The more charts share the page, the fewer lines each may show: 4 charts allow 11 lines, 7
  // allow 6.
  int shown = 0;
  for (bool s : run.panel.shown) shown += s ? 1 : 0;
  if (shown >= 7) return 6;
  if (shown >= 5) return 8;
  if (shown >= 3) return 11;
  if (shown == 2) return 13;
  return 40;
}

std::string HarmonicsText(const Run& run, TChart& c, int i, int n, int limit) {
  const bool histogram = run.view.ControlChecked("ArmHistogram");
  const bool timeEvol = run.view.ControlChecked("ArmTimeEvol");
  const bool phase = run.view.ControlChecked("ArmPhaseAngle");
  const Configuration* cfg = run.view.ViewConfiguration();
  // A value index of -1 is no null point.
  const bool firstNull = n >= 4 && run.v >= 0 && run.v < c.Series(0)->Count() && c.Series(0)->IsNull(run.v);
  // With this setting, a null point in the first series means the bar is read from the second set
  // of series, in volts or amperes instead of percent.
  const bool absolute = firstNull && cfg && cfg->Armon == 2;
  std::string text;
  int from = 0, to = n;
  if (histogram) {
    // Series 0 to 2 hold the percentages, those from 3 on the absolute values. The test for n >= 4
    // above ensures that the second set has a series.
    from = absolute ? 3 : 0;
    to = absolute ? n : std::min(n, 3);
  } else {
    text = TimeHeader(run.x);
  }
  bool labelPending = histogram;
  int remaining = limit;
  SingleSlots single;
  for (int s = from; s < to; ++s) {
    const ChartSeries& series = *c.Series(s);
    const std::string& title = series.Title;
    if (series.Count() == 0 || title.empty() || TitleIn(title, {"Marca", "Bandera", "auxPhaseAngle", "auxTimeEvol"}))
      continue;
    const double value = ReadSeriesValue(&c, s, run.v);
    // Charts 0 to 3 are voltages and the later ones currents. Over time, the axis a series is
    // drawn on tells absolute values from percentages; phase angles get no unit.
    const char* unit = "";
    if (histogram)
      unit = absolute ? (i < 4 ? " V" : " A") : " %";
    else if (timeEvol)
      unit = series.VertAxis == aRightAxis ? (i < 4 ? " V" : " A") : " %";
    const std::string line = run.Record(s, title, value, ValueText(value), unit);
    if (histogram) {
      if (labelPending) {
        const std::string label = PointLabel(series, run.v);
        if (label == run.Caption("CheckKFactorA") || label == Tx(Label::CadenaTHD) || label == Tx(Label::CadenaDC))
          text += label;
        else
          text += Tx(Label::CadenaOrder) + label;
        labelPending = false;
      }
      // A series whose title is none of the three words, or whose box is not ticked, is read but
      // not shown.
      if (title == Tx(Label::CadenaMin) && run.MainBox("MinimumGraph"))
        single.slot[kMin] = line;
      else if (title == Tx(Label::CadenaAvg) && run.MainBox("AverageGraph"))
        single.slot[kAvg] = line;
      else if (title == Tx(Label::CadenaMax) && run.MainBox("MaximumGraph"))
        single.slot[kMax] = line;
    } else if (timeEvol || phase) {
      // The limit applies to lines over time and phase angles only; a histogram is held to its
      // three slots.
      if (remaining < 1) break;
      text += line;
      --remaining;
    }
  }
  if (histogram)
    for (const auto& slot : single.slot) text += slot;
  return text;
}

// The result has at least one element, even for an empty text, so callers may take front() as the
// header.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    const size_t cr = text.find(kCr, from);
    out.push_back(text.substr(from, cr == std::string::npos ? std::string::npos : cr - from));
    if (cr == std::string::npos) return out;
    from = cr + 1;
  }
}

// "-00:10:00", "1d 02:00:00", "00:01:02.5", "2.5 s": a difference of
// seconds, to the millisecond.
std::string SecondsText(double seconds) {
  if (!std::isfinite(seconds)) return ValueText(seconds);
  if (std::abs(seconds) < 60.0) return ValueText(seconds) + " s";
  // Rounds to whole milliseconds before splitting, so that a carry reaches the minutes: 119.9996 s
  // becomes 120000 ms and reads 00:02:00, not 00:01:60.
  const long long ms = std::llround(std::abs(seconds) * 1000.0);
  // Example: 93600 s is 93600000 ms, which gives 1 day, and the remainder gives 2 hours.
  const long long days = ms / 86400000;
  const int h = static_cast<int>(ms / 3600000 % 24), m = static_cast<int>(ms / 60000 % 60);
  const double rest = static_cast<double>(ms % 60000) / 1000.0;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:", h, m);
  // The sign was taken off for the arithmetic and is put back here. A rest below 10 gets a zero in
  // front, so 62.5 s ends in 02.5.
  return std::string(seconds < 0 ? "-" : "") + (days > 0 ? std::to_string(days) + "d " : std::string()) + buffer +
         (rest < 10.0 ? "0" : "") + ValueText(rest);
}

// The charts a page's read-out handles: [first, last], none when last < 0.
void HandledCharts(int page, int& last) {
  // A new page needs an entry here before RunCursorReadout does anything for it.
  switch (page) {
    case kPageVoltsAmps:
    case kPageEventProfiles:
    case kPageFreqUnbal:
    case kPagePower:
    case kPagePowerUnbalance:
    case kPageEnergy:
    case kPageEnergyLosses:
    case kPageFlicker:
    case kPageMainsSignaling:
    case kPagePowerHarmonics:
    case kPageHarmonics:
    case kPageRMSEvent: last = kPanelCharts - 1; return;
    case kPageTransients:
    case kPageWaveform:
    case kPageInrush:
    case kPageWaveEvent:
    case kPagePowerWave: last = 0; return;
    case kPageMotorAnalyzer: last = 3; return;
    default: last = -1;
  }
}

bool IsEventPage(int page) {
  // Has to name the same pages as the cases in EventText: one named only here would get an empty
  // text, one named only there would go to TrendText.
  return page == kPageEventProfiles || page == kPageTransients || page == kPageWaveform || page == kPageInrush ||
         page == kPageWaveEvent || page == kPageRMSEvent || page == kPagePowerWave;
}

}  // namespace

// The point is an index into the reference series, not necessarily into this one. Whatever cannot
// be read comes back as NaN, so callers need no check beforehand.
double ReadSeriesValue(const TChart* chart, int series, int point) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  if (!chart || series < 0 || series >= chart->SeriesCount()) return kNaN;
  const ChartSeries* s = chart->Series(series);
  if (!s || point < 0) return kNaN;
  if (s->ValueAtX) {
    // Where the series or the reference was thinned, their points do not
    // line up: the value at the reference point's X comes from where the
    // series was filled from.
    const PanelUnitState& st = PanelState();
    const TChart* ref = st.CurrentChart.get();
    const int r = st.ReferenceSeriesIndex;
    const ChartSeries* reference = ref && r >= 0 && r < ref->SeriesCount() ? ref->Series(r) : nullptr;
    // Thinning on either side is enough to break the match of indices. If neither is thinned, the
    // point is read directly by index below.
    if (s->Thinned() || (reference && reference->Thinned())) {
      // The X to look up comes from the reference, so without it, or past its end, there is no
      // value.
      if (!reference || point >= reference->Count()) return kNaN;
      return s->ValueAtX(reference->XValue(point));
    }
  }
  if (point >= s->Count()) return kNaN;
  return s->YValue(point);
}

// The comparison is exact, so x has to be a value taken from the series itself, not a recomputed
// one. The first of several equal points wins, and -1 stands for no match.
int ReadoutValueIndex(double x) {
  PanelUnitState& st = PanelState();
  const TChart* ref = st.CurrentChart.get();
  const int r = st.ReferenceSeriesIndex;
  if (!ref || r < 0 || r >= ref->SeriesCount()) return -1;
  const std::vector<double>& xs = ref->Series(r)->XValues();
  for (size_t k = 0; k < xs.size(); ++k)
    if (xs[k] == x) return static_cast<int>(k);
  return -1;
}

namespace {

TCursorTool* CursorTool(TChart* c) {
  // The test of c within the loop condition makes a null chart come back as having no cursor tool.
  for (int t = 0; c && t < c->ToolCount(); ++t)
    if (c->Tool(t)->Kind() == tkCursor) return static_cast<TCursorTool*>(c->Tool(t));
  return nullptr;
}

// The text of chart i's read-out at one cursor; entries gets its value lines.
std::string ChartText(Run& run, TChart& c, int i, int harmonicsLimit, std::vector<Entry>& entries) {
  // The pointer stays in run after the return, so the list must outlive any later recording, or
  // another ChartText call must replace it first.
  run.entries = &entries;
  const int n = c.SeriesCount();
  // The two harmonics pages and the event pages have builders of their own; every remaining page
  // goes to TrendText.
  if (run.page == kPageHarmonics) return HarmonicsText(run, c, i, n, harmonicsLimit);
  if (run.page == kPagePowerHarmonics) return PowerHarmonicsText(run, c, n);
  if (IsEventPage(run.page)) return EventText(run, c, n);
  return TrendText(run, c, i, n);
}

// Seconds from cursor A to cursor B, as the page's X reads; NaN where X is
// no time (a spectrum's orders).
double SecondsBetween(const Run& run, double xA, double xB) {
  const bool histogram = (run.page == kPageHarmonics && run.view.ControlChecked("ArmHistogram")) ||
                         (run.page == kPagePowerHarmonics && run.view.ControlChecked("ArmWHistogram"));
  if (histogram) return std::numeric_limits<double>::quiet_NaN();
  // The Transients page's X counts milliseconds, the Inrush page's seconds,
  // the Waveform page's samples; the others' is a date and time, in days.
  if (run.page == kPageTransients) return (xB - xA) / 1000.0;
  if (run.page == kPageInrush) return xB - xA;
  // Samples are no time; TwoCursorLines shows their difference as a count instead.
  if (run.page == kPageWaveform) return std::numeric_limits<double>::quiet_NaN();
  // A day has 86400 seconds, so a difference of 0.5 gives 43200.
  return (xB - xA) * 86400.0;
}

// Cursor A's header, B's, the time between them and, for every value line
// of A, one line with A's value, B's, the difference B - A and the ratio
// B / A: "L1 Max 230.651 / 231.091 V  \u0394 0.44 V  B/A 1.002".
std::vector<std::string> TwoCursorLines(Run& run, TChart& c, int i, int limit, double xB) {
  std::vector<Entry> a, b;
  const std::vector<std::string> linesA = SplitLines(ChartText(run, c, i, limit, a));
  // The copy keeps cursor A's index and X in run, which are still needed for the differences
  // below.
  Run second = run;
  second.x = xB;
  second.v = ReadoutValueIndex(xB);
  // Built for its header alone. B's values are read by series further down, because its lines need
  // not pair up with those of A.
  const std::vector<std::string> linesB = SplitLines(ChartText(second, c, i, limit, b));
  std::vector<std::string> out{"A  " + linesA.front(), "B  " + linesB.front()};
  const double seconds = SecondsBetween(run, run.x, xB);
  if (std::isfinite(seconds))
    out.push_back("\u0394t " + SecondsText(seconds));
  else if (run.page == kPageWaveform)
    out.push_back("\u0394" + texts::Translate("Sample") + " " + FormatFloatPicture("0", xB - run.x));
  // The value lines shown, in their order, found among the lines recorded.
  std::vector<bool> used(a.size(), false);
  for (size_t k = 1; k < linesA.size(); ++k) {
    for (size_t e = 0; e < a.size(); ++e) {
      // SplitLines took the carriage return off, so it is put back for the comparison. The used
      // marks give two identical lines an entry each.
      if (used[e] || a[e].line != kCr + linesA[k]) continue;
      used[e] = true;
      const Entry& entry = a[e];
      const double valueB = ReadSeriesValue(&c, entry.series, second.v);
      // A zero at A has no ratio; NaN stands for it and is shown as a dash.
      const double ratio = entry.value != 0.0 ? valueB / entry.value : std::numeric_limits<double>::quiet_NaN();
      const std::string& shown = linesA[k];
      // Cuts the value and unit off the end and keeps the title with its blank: "L1 Max 230.651 V"
      // leaves "L1 Max ".
      const std::string head = shown.substr(0, shown.size() - entry.valueText.size() - entry.suffix.size());
      out.push_back(head + entry.valueText + " / " + ValueText(valueB) + entry.suffix + "  \u0394 " +
                    ValueText(valueB - entry.value) + entry.suffix + "  B/A " +
                    (std::isfinite(ratio) ? ValueText(ratio) : "-"));
      break;
    }
  }
  return out;
}

// The read-out band's width: the widest line and a margin, at least a
// fixed width, at most half the chart.
int BandWidth(const TChart& c, const std::vector<std::string>& lines) {
  const TextMeasure& tm = CurrentTextMeasure();
  int w = 0;
  for (const std::string& l : lines) w = std::max(w, tm.TextWidth(c.Readout.Font, l));
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow. On a chart narrower than twice the minimum, the minimum therefore wins over half
  // the chart.
  return std::clamp(w + 8, kReadoutMinWidth, std::max(kReadoutMinWidth, c.Width() / 2));
}

}  // namespace

void RunCursorReadout(PanelMainWindow& mainWindow, double x) {
  PanelView* view = mainWindow.ActivePanelView();
  if (!view) return;
  const int page = view->ActivePageIndex();
  int last = -1;
  HandledCharts(page, last);
  if (last < 0) return;
  GraficosPanel* panel = view->PanelOfPage(page);
  if (!panel) return;
  // The index is looked up once and serves all charts of the page, since they share the reference
  // series.
  Run run{mainWindow, *view, *panel, page, ReadoutValueIndex(x), x};
  const int harmonicsLimit = page == kPageHarmonics ? HarmonicsLineLimit(run) : 0;
  std::vector<TChart*> read;
  int width = 0;
  for (int i = 0; i <= last; ++i) {
    TChart* c = panel->charts[i];
    if (!panel->shown[i] || !c) continue;
    // A chart without a cursor tool still gets its text, but only for a single cursor.
    TCursorTool* cursor = CursorTool(c);
    if (cursor) cursor->SetXValue(x);
    // Boxes an earlier read-out left over the traces go.
    for (int s = c->SeriesCount() - 1; s >= 0; --s)
      if (c->Series(s)->Title == kReadoutMarkTitle) c->FreeSeries(c->Series(s));
    // The second cursor's state lives in each chart's tool, so PlaceSecondCursor has to set it
    // before this runs.
    if (cursor && cursor->SecondShown) {
      c->Readout.Lines = TwoCursorLines(run, *c, i, harmonicsLimit, cursor->SecondXValue);
    } else {
      std::vector<Entry> entries;
      c->Readout.Lines = SplitLines(ChartText(run, *c, i, harmonicsLimit, entries));
    }
    // The old width counts too, so the band grows when needed but does not shrink while the cursor
    // moves, which would shift the plots.
    width = std::max({width, c->Readout.Width, BandWidth(*c, c->Readout.Lines)});
    // Repainting waits until all charts are done, because the common width is known only then.
    read.push_back(c);
  }
  // One width for the page's charts, so their plots still end at one x.
  for (int i = 0; i < kPanelCharts; ++i)
    if (TChart* c = panel->charts[i]; c && panel->exists[i]) c->Readout.Width = width;
  // Every chart shows its new cursor and read-out now, not only the one under
  // the mouse, whose cursor tool repaints it.
  for (TChart* c : read) c->Repaint();
}

void PlaceSecondCursor(PanelMainWindow& mainWindow, double x) {
  PanelView* view = mainWindow.ActivePanelView();
  if (!view) return;
  const int page = view->ActivePageIndex();
  GraficosPanel* panel = view->PanelOfPage(page);
  if (!panel) return;
  // Used as cursor A when no shown chart has a cursor tool.
  double first = x;
  bool found = false;
  for (int i = 0; i < kPanelCharts; ++i) {
    TChart* c = panel->charts[i];
    if (!panel->exists[i] || !c) continue;
    if (TCursorTool* cursor = CursorTool(c)) {
      // The first shown chart supplies cursor A's position, which RunCursorReadout then sets on
      // the other shown charts.
      if (!found && panel->shown[i]) {
        first = cursor->XValue();
        found = true;
      }
      // Set on hidden charts as well, so that one shown later has the same second cursor.
      cursor->SecondShown = true;
      cursor->SecondXValue = x;
    }
  }
  // A first cursor on no record yet (never moved) starts where B does.
  if (ReadoutValueIndex(first) < 0) first = x;
  // Comes last, because it reads the flags and positions just set and rebuilds the text with both
  // cursors.
  RunCursorReadout(mainWindow, first);
}

void ForgetCursorReadout(TChart& chart) {
  // Leaves the band's width and the first cursor as they are, and does not repaint; that is up to
  // the caller.
  chart.Readout.Lines.clear();
  if (TCursorTool* cursor = CursorTool(&chart)) cursor->SecondShown = false;
}

void RemoveSecondCursor(GraficosPanel& panel) {
  // Only the flags are cleared. The two-cursor text stays in the bands until the next
  // RunCursorReadout replaces it.
  for (int i = 0; i < kPanelCharts; ++i)
    if (TCursorTool* cursor = CursorTool(panel.charts[i])) cursor->SecondShown = false;
}

}  // namespace ks::charts
