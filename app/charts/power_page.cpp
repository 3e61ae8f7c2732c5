/*
 * Draws the power quantities of one channel on a chart with two value axes, powers on the left and
 * factors on the right. FillPowerCharts walks the table kRows, where each row ties a page box to
 * the record classes that can supply it, its unit exponent, its colours and its title text. For a
 * ticked row the first class with records gives window copies from the cache, which become series,
 * while names and units are gathered for the axis titles. Dips, the time axis, scaling and
 * interruptions follow in that order, and the titles come last because they depend on which axes
 * the rows used.
 */
#include "app/charts/power_page.h"

#include <cmath>
#include <initializer_list>

#include "app/charts/auto_scale.h"
#include "app/charts/kit/axis_title.h"
#include "app/charts/panel_tables.h"
#include "app/charts/window_copies.h"
#include "app/model/qorv_auxiliares.h"
#include "app/model/record_bits.h"
#include "app/model/record_kinds.h"
#include "app/model/record_services.h"
#include "app/model/texts/translated_text_table.h"

namespace ks::charts {
namespace {

using texts::Label;
using texts::Memo;

// What a row adds to its axis title: its unit with the prefix of its
// exponent, the active power box's caption so, or the name of a quantity
// without a unit (a factor: named before the units, its unit the dash "-").
enum class TitleText : uint8_t { PrefixUnit, PrefixActiveCaption, LabelText };
// When the title text is added: whenever the mask holds the channel, or only
// when series were drawn.
enum class TitleWhen : uint8_t { MaskHolds, Drawn };

// The rows of kRows are filled by position, so a field added or moved here must be added or moved
// in each row too.
struct Row {
  const char* box;
  const char* boxCaption;  // the box's design-time caption
  // In order of preference: the first class with records is the one drawn, the others are then
  // ignored. The list only refers to its array, which lives as long as kRows because the rows are
  // initialised in place.
  std::initializer_list<uint8_t> codes;
  // Drawn on channel 3 only, the total.
  bool totalOnly;
  // Selects the UnbalanceVn path instead of the Medida path, so it must match the record type of
  // the codes.
  bool single;  // single-value records
  VerticalAxisChoice axis;
  // Index of the row's first colour in the panel's colours; the series functions get a pointer to
  // that place. The rows use multiples of 3, and some share a set, such as 6 for CheckWFund and
  // CheckPAparente.
  uint8_t colours;
  const char* nameBox;  // series name: the caption of this box, or
  Label nameLabel;      // this label
  TitleText title;
  const char* unit;
  Label titleLabel;
  // With a column of 0 or 4, two quantities of four channels share one row of the table:
  // CheckPReactiva on channel 2 reads cell [13][2], CheckPAparente cell [13][6].
  int expRow, expColumn;  // the exponent cell; column + the channel
  TitleWhen when;
  bool blackLabels;
  bool divideUnscaled;  // drawn divided by its exponent though its kind is not scaled
};

// Fills a label field that its row does not read. It is also a real label, used by CheckPF, so
// code must not test for it to find out whether a label is set.
constexpr Label kNoLabel = Label::CadenaPF;

// The order of the rows is the order of drawing and of the names and units in the axis titles.
const Row kRows[] = {
    {"CheckPActiva",
     "W",
     {code::PActiva},
     false,
     false,
     aLeftAxis,
     0,
     "CheckPActiva",
     kNoLabel,
     TitleText::PrefixUnit,
     "W",
     kNoLabel,
     11,
     0,
     TitleWhen::MaskHolds,
     false,
     false},
    {"CheckWFund",
     "W Fund",
     {code::WFund, code::WFundClassic, code::WFundIEEE},
     false,
     false,
     aLeftAxis,
     6,
     nullptr,
     Label::CadenaWFund,
     TitleText::PrefixActiveCaption,
     "",
     kNoLabel,
     3,
     0,
     TitleWhen::Drawn,
     false,
     false},
    {"CheckPAparente",
     "VA",
     {code::PAparente, code::VAFullClassic, code::VAFullIEEE},
     false,
     false,
     aLeftAxis,
     6,
     "CheckPAparente",
     kNoLabel,
     TitleText::PrefixUnit,
     "VA",
     kNoLabel,
     13,
     4,
     TitleWhen::Drawn,
     false,
     false},
    {"CheckVAFund",
     "VA Fund",
     {code::VAPos, code::VAFundClassic, code::VAFundIEEE},
     false,
     false,
     aLeftAxis,
     3,
     nullptr,
     Label::CadenaVAFund,
     TitleText::PrefixUnit,
     "VA",
     kNoLabel,
     14,
     0,
     TitleWhen::Drawn,
     false,
     false},
    {"CheckPReactiva",
     "var",
     {code::PReactiva, code::VARFund, code::VARFundIEEE},
     false,
     false,
     aLeftAxis,
     3,
     "CheckPReactiva",
     kNoLabel,
     TitleText::PrefixUnit,
     "var",
     kNoLabel,
     13,
     0,
     TitleWhen::Drawn,
     false,
     false},
    {"CheckVAHarm",
     "VA Harm",
     {code::HarmDistortion, code::HarmDist_IEEE},
     false,
     false,
     aLeftAxis,
     21,
     nullptr,
     Label::CadenaHarmonicPower,
     TitleText::PrefixUnit,
     "VA",
     kNoLabel,
     14,
     4,
     TitleWhen::Drawn,
     true,
     false},
    {"CheckVAUnb",
     "VA Unb",
     {code::UnbalancePower, code::UnbPower_IEEE},
     true,
     true,
     aLeftAxis,
     24,
     nullptr,
     Label::CadenaPowerUnbalance,
     TitleText::PrefixUnit,
     "VA",
     kNoLabel,
     1,
     0,
     TitleWhen::Drawn,
     true,
     false},
    {"CheckWin",
     "W in",
     {code::Win},
     true,
     false,
     aLeftAxis,
     30,
     "CheckWin",
     kNoLabel,
     TitleText::PrefixUnit,
     "W",
     kNoLabel,
     0,
     0,
     TitleWhen::MaskHolds,
     true,
     false},
    {"CheckWout",
     "W out",
     {code::Wout},
     true,
     false,
     aLeftAxis,
     33,
     nullptr,
     Label::CadenaWOut,
     TitleText::PrefixUnit,
     "W",
     kNoLabel,
     0,
     0,
     TitleWhen::MaskHolds,
     true,
     false},
    {"CheckPF",
     "PF",
     {code::FactorPotencia, code::PF_Classic, code::PF_IEEE},
     false,
     false,
     aRightAxis,
     12,
     nullptr,
     Label::CadenaPF,
     TitleText::LabelText,
     "",
     Label::CadenaPF,
     12,
     0,
     TitleWhen::Drawn,
     true,
     false},
    {"CheckDPF",
     "DPF",
     {code::DFactorPotencia, code::DPF_Classic, code::DPF_IEEE, code::PF_Pos},
     false,
     false,
     aRightAxis,
     15,
     nullptr,
     Label::CadenaDPF,
     TitleText::LabelText,
     "",
     Label::CadenaDPF,
     12,
     4,
     TitleWhen::Drawn,
     true,
     false},
    {"CheckCosPhi",
     "Cos Phi",
     {code::CosenoPhi, code::CosPhi_Classic, code::CosPhi_IEEE},
     false,
     false,
     aRightAxis,
     18,
     nullptr,
     Label::CadenaCosPhi,
     TitleText::LabelText,
     "",
     Label::CadenaCosPhi,
     11,
     4,
     TitleWhen::Drawn,
     false,
     false},
    {"CheckEffFactor",
     "Eff Factor",
     {code::EfficiencyFactor, code::EffFactor_IEEE},
     false,
     false,
     aRightAxis,
     27,
     nullptr,
     Label::CadenaEffFactor,
     TitleText::LabelText,
     "",
     Label::CadenaEF,
     2,
     0,
     TitleWhen::Drawn,
     true,
     false},
    {"CheckHarmPollution",
     "Harm Pollution",
     {code::HarmPollution},
     false,
     false,
     aRightAxis,
     36,
     nullptr,
     Label::CadenaHarmPollution,
     TitleText::LabelText,
     "",
     Label::CadenaHP,
     15,
     0,
     TitleWhen::Drawn,
     true,
     false},
    {"CheckDistPower",
     "Dist Power",
     {code::DPotencia},
     false,
     false,
     aLeftAxis,
     9,
     nullptr,
     Label::CadenaDP,
     TitleText::PrefixUnit,
     "VA",
     kNoLabel,
     15,
     4,
     TitleWhen::Drawn,
     true,
     true},
};

// The default selection: the first box whose classes the view holds.
struct DefaultTick {
  const char* box;
  std::initializer_list<uint8_t> codes;
};
// The order is the preference. Some lists are shorter than in kRows: a view with VARFund but no
// PReactiva records does not get CheckPReactiva ticked, though that row could draw them.
const DefaultTick kDefaults[] = {
    {"CheckPActiva", {code::PActiva}},
    {"CheckPReactiva", {code::PReactiva}},
    {"CheckPAparente", {code::PAparente}},
    {"CheckDistPower", {code::DPotencia}},
    {"CheckPF", {code::FactorPotencia, code::PF_Classic, code::PF_IEEE}},
    {"CheckDPF", {code::DFactorPotencia, code::DPF_Classic, code::DPF_IEEE, code::PF_Pos}},
    {"CheckCosPhi", {code::CosenoPhi, code::CosPhi_Classic, code::CosPhi_IEEE}},
    {"CheckVAHarm", {code::HarmDistortion, code::HarmDist_IEEE}},
    {"CheckVAUnb", {code::UnbalancePower, code::UnbPower_IEEE}},
    {"CheckEffFactor", {code::EfficiencyFactor, code::EffFactor_IEEE}},
    {"CheckWin", {code::Win}},
    {"CheckWout", {code::Wout}},
};

constexpr const char* kPhaseBoxes[] = {"Canal1", "Canal2", "Canal3", "Canal4"};
constexpr const char* kLineBoxes[] = {"Canal12", "Canal23", "Canal31"};

bool HasRecords(const FillerView& view, uint8_t code) {
  // A class without a counter of its own has a negative index; it counts as having no records and
  // must not reach the cast.
  const CodeCounters& c = CountersOfCode(code);
  return c.own >= 0 && view.Counters().value[static_cast<size_t>(c.own)] > 0;
}

// The first class of the list the view holds records of; 0 for none.
uint8_t FirstPresent(const FillerView& view, std::initializer_list<uint8_t> codes) {
  // With both PF_Classic and PF_IEEE recorded but no FactorPotencia, the list of CheckPF gives
  // PF_Classic.
  for (uint8_t c : codes)
    if (HasRecords(view, c)) return c;
  return 0;
}

template <size_t N>
bool AnyTicked(const ChartPageHost& host, const char* const (&boxes)[N]) {
  // Without the callback no box counts as ticked, and ChannelName then finds a name only for
  // channel 3.
  if (!host.mainBoxChecked) return false;
  for (const char* b : boxes)
    if (host.mainBoxChecked(b)) return true;
  return false;
}

// Channel 3 takes the same text in both regions. For the others a ticked phase box wins over a
// ticked line box, and with neither the name is empty.
std::string ChannelName(const ChartPageHost& host, char nomFa, int channel) {
  const bool eu = nomFa == 'E';
  if (channel == 3) return texts::TxLine(Memo::FasesEU_Delta, 4);
  if (AnyTicked(host, kPhaseBoxes))
    return texts::TxLine(eu ? Memo::FasesEU : Memo::FasesUS, static_cast<size_t>(channel));
  if (AnyTicked(host, kLineBoxes))
    return texts::TxLine(eu ? Memo::FasesEU_Delta : Memo::FasesUS_Delta, static_cast<size_t>(channel));
  return {};
}

// The panel's current caption wins; the fallback serves when there is no panel view or the caption
// is empty.
std::string Caption(const ChartPageHost& host, const char* box, const char* fallback) {
  std::string c = host.panelView ? host.panelView->ControlCaption(box) : std::string();
  return c.empty() ? std::string(fallback) : c;
}

const char* DesignCaption(const char* box) {
  for (const Row& r : kRows)
    if (std::string_view(r.box) == box) return r.boxCaption;
  return "";
}

std::string TitleTextOf(const ChartPageHost& host, const Row& r, int exponent) {
  switch (r.title) {
    case TitleText::PrefixUnit: return PrefixedUnit(exponent, r.unit);
    case TitleText::PrefixActiveCaption: return PrefixedUnit(exponent, Caption(host, "CheckPActiva", "W"));
    case TitleText::LabelText: return texts::Tx(r.titleLabel);
  }
  return {};
}

// Ticks one box when no quantity is ticked, and does nothing otherwise. If no listed class has
// records, no box is ticked, but firstFillDone is still called.
void DefaultSelection(FillerView& view, const PowerHost& host) {
  for (const Row& r : kRows)
    if (view.PageBoxChecked(r.box)) return;
  const ChartPageHost& page = *host.page;
  // Redraws are barred while the box changes and allowed again at the end. An early return added
  // in between would leave them barred.
  if (page.setRedrawAllowed) page.setRedrawAllowed(false);
  for (const DefaultTick& d : kDefaults)
    if (FirstPresent(view, d.codes)) {
      view.SetPageBoxChecked(d.box, true);
      break;
    }
  if (host.firstFillDone) host.firstFillDone();
  if (page.setRedrawAllowed) page.setRedrawAllowed(true);
}

// The copies of a row whose kind is drawn unscaled though its title names the
// exponent's prefix: own records, divided by 10^exponent (a window copy may
// be the cached record itself and is never changed).
std::vector<Medida> DividedCopies(const std::vector<Medida*>& copies, int exponent) {
  std::vector<Medida> out;
  out.reserve(copies.size());
  // An exponent of 3 divides by 1000, so 4500 becomes 4.5. The division runs in double and is
  // narrowed to float afterwards.
  const double divisor = std::pow(10.0, exponent);
  for (const Medida* m : copies) {
    Medida c = *m;
    // All eight slots are divided whatever the mask holds, so no slot has to be looked up.
    for (uint32_t s = 0; s < 8; ++s) {
      c.maxValues[s] = static_cast<float>(c.maxValues[s] / divisor);
      c.avgValues[s] = static_cast<float>(c.avgValues[s] / divisor);
      c.minValues[s] = static_cast<float>(c.minValues[s] / divisor);
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace

// Takes over the records: the caller must not use the pointers afterwards. FillPowerCharts calls
// it as soon as the series are built.
void FreeUnbalanceVnCopies(std::vector<UnbalanceVn*> copies) {
  for (UnbalanceVn* r : copies) DeleteRecordByType(r);
}

void FillPowerCharts(FillerView& view, const PowerHost& host, TChart* chart, int channel, double start, double end,
                     bool showLegend) {
  // Channels 0 to 3 only; this bound keeps the later uses of channel as an index and as a column
  // offset in range.
  if (!chart || !host.page || channel < 0 || channel > 3) return;
  const ChartPageHost& page = *host.page;
  chart->CustomChartRect = false;
  // 1. Default selection.
  DefaultSelection(view, host);

  // 2. Chart set-up.
  ClearTwoAxisChart(*chart, showLegend, page.legendMenuChecked);
  TChartAxis& left = chart->LeftAxis();
  TChartAxis& right = chart->RightAxis();

  // 3. Titles.
  const Configuration& config = view.MeasurementConfig();
  const std::string channelName = ChannelName(page, config.NomFa, channel);
  std::vector<std::string> leftUnits, rightUnits, leftNames, rightNames;
  bool leftUsed = false, rightUsed = false;

  // 4. Quantities.
  CacheManager* cache = view.CurrentCache();
  GraficosPanel* panel = view.PanelOfPage(kPagePower);
  int drawnQuantities = 0;
  for (const Row& r : kRows) {
    // A row is passed over without any trace in the titles when its box is not ticked, no class of
    // it has records, or the mask of its class lacks the channel.
    if (!view.PageBoxChecked(r.box) || (r.totalOnly && channel != 3)) continue;
    const uint8_t code = FirstPresent(view, r.codes);
    if (!code) continue;
    if (!MaskBit(channel, view.ChannelMaskOfType(code))) continue;
    // Without a panel the exponent is 0 and no series are drawn, but a row with MaskHolds still
    // adds its title.
    const int exponent = panel ? panel->unitExponent[r.expRow][r.expColumn + channel] : 0;
    bool drawn = false;
    if (cache && panel) {
      const TColor* colours = &panel->colours[r.colours];
      const std::string name = r.nameBox ? Caption(page, r.nameBox, DesignCaption(r.nameBox)) : texts::Tx(r.nameLabel);
      if (r.single) {
        ExponentRow exps{};
        exps[static_cast<size_t>(channel)] = exponent;
        std::vector<Owned<UnbalanceVn>> owned =
            ScaleUnbalanceVnWindow(cache->GetUnbalanceVn(code), code, channel, exps, start, end);
        std::vector<UnbalanceVn*> copies;
        copies.reserve(owned.size());
        // Ownership passes from the Owned handles to plain pointers, as the series function takes
        // a vector of those. From here FreeUnbalanceVnCopies has to release them, also when the
        // list is empty.
        for (Owned<UnbalanceVn>& o : owned) copies.push_back(o.release());
        if (!copies.empty()) {
          AddUnbalanceVnSeries(page.series, *chart, colours, copies, r.axis, name);
          drawn = true;
        }
        FreeUnbalanceVnCopies(std::move(copies));
      } else {
        int exponents[8];
        // The same exponent in every place, so the scaling does not depend on which slot the
        // channel has.
        for (int& e : exponents) e = exponent;
        WindowCopies copies =
            CopyMedidaInWindow(cache->MedidaOf(code), code, channel, exponents, config.Topol, config.Tipo, start, end);
        if (!copies.empty()) {
          // Divides only what the copy step left unscaled, or the values would be divided twice.
          // An exponent of 0 is skipped because dividing by 1 changes nothing.
          if (r.divideUnscaled && exponent != 0 && !KindOf(code).chartScaled) {
            std::vector<Medida> divided = DividedCopies(copies.records, exponent);
            std::vector<Medida*> pointers;
            // The pointers lead into divided, which must neither grow nor go out of scope before
            // the series are built.
            for (Medida& m : divided) pointers.push_back(&m);
            AddMedidaSeries(page.series, *chart, colours, pointers, channel, r.axis, name);
          } else {
            AddMedidaSeries(page.series, *chart, colours, copies.records, channel, r.axis, name);
          }
          drawn = true;
        }
      }
    }
    drawnQuantities += drawn ? 1 : 0;
    // For a MaskHolds row (CheckPActiva, CheckWin, CheckWout) the title appears and the axis
    // counts as used even if the window holds no records of it.
    if (drawn || r.when == TitleWhen::MaskHolds) {
      const std::string text = TitleTextOf(page, r, exponent);
      if (r.title == TitleText::LabelText) {
        (r.axis == aLeftAxis ? leftNames : rightNames).push_back(text);
        (r.axis == aLeftAxis ? leftUnits : rightUnits).push_back("-");
      } else {
        (r.axis == aLeftAxis ? leftUnits : rightUnits).push_back(text);
      }
      (r.axis == aLeftAxis ? leftUsed : rightUsed) = true;
    }
    if (r.blackLabels) (r.axis == aLeftAxis ? left : right).LabelsFont.Color = clBlack;
  }

  // Each quantity is drawn in the red, black and green of its own colours
  // or of another's: told apart and named.
  ShowOverlaidQuantities(*chart, drawnQuantities);
  // Taken before any marks are added: series from this index on are marks, not quantities, and
  // LeaveMarksOutOfLegend gets the number for that.
  const int traces = chart->SeriesCount();

  // 5. Dips and swells of phase 0 on every chart.
  if (cache) {
    std::vector<Dip*> dips = cache->GetDip(code::Dip);
    for (Dip* d : cache->GetDip(code::Swell)) dips.push_back(d);
    ExponentRow exps{};
    // Dips are scaled by an exponent of the volts and amps page, not of this one; without that
    // panel it stays 0.
    if (GraficosPanel* va = view.PanelOfPage(kPageVoltsAmps)) exps[0] = va->unitExponent[0][0];
    std::vector<Owned<Dip>> scaled = SelectDipByPhase(std::move(dips), 0, exps);
    if (!scaled.empty()) {
      std::vector<Dip*> marks;
      // Borrowed pointers: scaled keeps ownership and must outlive the call that draws the marks.
      for (Owned<Dip>& d : scaled) marks.push_back(d.get());
      const TColor pair[2] = {clGreen, clRed};
      AddDipSwellMarks(page.series, *chart, pair, marks, false);
    }
  }

  // 6. Time axis and scaling.
  SetTimeAxisWindow(page.series, *chart, start, end);
  AutoScaleAxes(page.panelView, chart, kPagePower, channel);

  // 7. The channel's interruptions by the axes in use.
  if (cache && (leftUsed || rightUsed)) {
    // Runs after AutoScaleAxes, so that call does not see these marks, and after the rows, which
    // settle the axes in use.
    std::vector<Interrupcion*> interruptions = cache->GetInterrupcion(code::Interrupcion);
    for (Interrupcion* r : cache->GetInterrupcion(code::SinMedidas)) interruptions.push_back(r);
    interruptions = SelectInterrupcionByPhase(std::move(interruptions), static_cast<uint8_t>(channel));
    // 0 when both axes are in use, 2 for the left alone, 1 for the right alone. The case of
    // neither is shut out by the condition above.
    const int mode = leftUsed && rightUsed ? 0 : leftUsed ? 2 : 1;
    AddInterruptionMarks(page.series, *chart, interruptions, mode);
    LeaveMarksOutOfLegend(*chart, traces);
    if (!rightUsed) right.LabelStyle = talNone;
    if (!leftUsed) left.LabelStyle = talNone;
  }

  // 8. Axis titles and visibility.
  // A unit names no factor: "L1N PF, Cos Phi (-)", not "L1N (PF, Cos Phi)".
  auto named = [&channelName](const std::vector<std::string>& names) {
    std::string joined = channelName;
    // Only factors have names; an axis with powers alone gets just the channel name before its
    // units.
    for (size_t i = 0; i < names.size(); ++i) joined += (i ? ", " : " ") + names[i];
    return joined;
  };
  if (leftUsed) left.Title.Caption = AxisTitle(named(leftNames), leftUnits);
  if (rightUsed) right.Title.Caption = AxisTitle(named(rightNames), rightUnits);
  // The grid goes with its axis, so an axis no row used leaves no grid lines behind.
  left.Visible = left.Grid.Visible = leftUsed;
  right.Visible = right.Grid.Visible = rightUsed;
  if (host.setMainItemEnabled) {
    host.setMainItemEnabled("PopupLeftVertScale", leftUsed);
    host.setMainItemEnabled("PopupRightVertScale", rightUsed);
  }
}

}  // namespace ks::charts
