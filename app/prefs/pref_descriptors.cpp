/*
 * Builds, once per run, the descriptions of the colour preference forms, and reads and writes the
 * colours they stand for. Each form function fills a FormDesc with layout numbers, headings, rows
 * and a flat list of named colour values; buttons point into that list by index, so the order in
 * which values are added matters. BuildForms gathers the forms, and BuildValues flattens their
 * values into one list that ColourIndex searches by name. The same names are the value names under
 * kColourKey in the settings store, so a name must be unique across the forms and stay as it is
 * for stored colours to be found again.
 */
#include "app/prefs/pref_descriptors.h"

#include <array>
#include <map>

#include "app/charts/kit/tcolor.h"
#include "app/charts/panel_tables.h"
#include "app/platform/settings_store.h"

namespace ks::prefs {

using namespace ks::charts;
using L = texts::Label;

namespace {

// Captions are held as plain ints, so that a text-table label and kOwnText (the row or group shows
// its own text) fit the same field.
constexpr int T(L label) { return static_cast<int>(label); }
// Colours are held as 32-bit numbers, the form in which ReadStoredColour and WriteStoredColours
// pass them.
constexpr uint32_t C(TColor c) { return static_cast<uint32_t>(c); }

using Names = std::array<const char*, 3>;
using Colours = std::array<TColor, 3>;

// A row of a quantity: the values stem0, stem1, stem2 (Max, Avg, Min), a
// button per column that has a name, each showing and writing its own value.
RowDesc& Stat(FormDesc& f, const char* label, const char* own, int caption, const char* stem, Names buttons,
              Colours defaults, std::vector<CountRow> counters, Presence presence = Presence::Counters) {
  // The index the first of the three new values will get. It has to be taken before they are
  // added: for the second row of a form that holds three values it is 3, and the row's buttons
  // then refer to 3, 4 and 5.
  const int base = static_cast<int>(f.values.size());
  // All three values are added even for a column without a button, so each statistic keeps its
  // name and its place: stem "ColorVoltage" gives "ColorVoltage0" (Max), "ColorVoltage1" (Avg) and
  // "ColorVoltage2" (Min).
  for (int k = 0; k < 3; ++k) f.values.push_back({std::string(stem) + std::to_string(k), C(defaults[k]), true});
  RowDesc row;
  row.label = label;
  row.ownText = own;
  row.caption = caption;
  row.presence = presence;
  row.counters = std::move(counters);
  // A null name leaves the button out but not its number: with {Max, null, Min} the row has two
  // buttons, and buttons[1] is then the Min one, with column 2 and value base + 2. Code that
  // adjusts buttons[1] as the Avg button needs all three names given.
  for (int k = 0; k < 3; ++k)
    if (buttons[k]) row.buttons.push_back({buttons[k], k, base + k, {base + k}, {base + k}});
  f.rows.push_back(std::move(row));
  // The reference lets the caller adjust the row just added. Use it before the next row is added,
  // since growing the list can move the rows.
  return f.rows.back();
}

// Eight channel rows of one button each: stem0..stem7.
void Channels(FormDesc& f, const char* stem, const std::array<TColor, 8>& defaults, Presence presence) {
  // Values count from 0 and the texts from 1: the first row is "Channel 1" with "LabelChannel1"
  // and "BotonChannel1", and its colour is stem0. The eighth is "Channel 8" with stem7.
  for (int c = 0; c < 8; ++c) {
    // The index of the value about to be added; the row's one button shows and writes that value
    // alone.
    const int v = static_cast<int>(f.values.size());
    f.values.push_back({std::string(stem) + std::to_string(c), C(defaults[c]), true});
    const std::string n = std::to_string(c + 1);
    RowDesc row;
    row.label = "LabelChannel" + n;
    row.ownText = "Channel " + n;
    row.presence = presence;
    row.buttons.push_back({"BotonChannel" + n, 0, v, {v}, {v}});
    f.rows.push_back(std::move(row));
  }
}

// A row whose colours the page no longer draws: hidden, never enabled, never
// written, its values read and stored as they were.
void RetireRow(RowDesc& row) {
  // The row stays in the form and its values stay in the value list, so indices do not shift and
  // ColourValues still names them. Only what a person sees or can enable is switched off.
  row.retired = true;
  row.presence = Presence::Never;
  row.visible = false;
  for (ButtonDesc& b : row.buttons) b.visible = false;
}

// A form whose page draws its traces in their phase's colour: its rows
// retired, it holds the phase group alone.
void PhaseGroupAlone(FormDesc& f) {
  // Works on the rows and headings present at the time of the call, so it comes after all of them
  // have been added; a row added later would stay visible.
  for (RowDesc& row : f.rows) RetireRow(row);
  for (auto& heading : f.headings) heading.visible = false;
  // With the ordinary group gone, the phase group moves up to 8 and the push buttons follow 120
  // below it, at 128. VoltsAmps keeps the same distance with its phase group at 154 and its
  // buttons at 274. These numbers replace the group height, button top and client height set
  // earlier by the form's function.
  f.groupHeight = 0;
  f.phaseColours = true;
  f.phaseTop = 8;
  f.pushTop = 128;
  f.clientHeight = 161;
}

// Adds the three column headings in the order Max, Avg, Min, each with a text of its own and a
// caption from the text table. With avgShown false the Avg heading is still added, only hidden, so
// the headings keep their positions in the list.
void StatHeadings(FormDesc& f, std::array<int, 3> lefts, int top = 21, bool avgShown = true,
                  Names names = {"LabelMax", "LabelAvg", "LabelMin"}) {
  f.headings.push_back({names[0], "Max", T(L::CadenaMax), lefts[0], top, true});
  f.headings.push_back({names[1], "Avg", T(L::CadenaAvg), lefts[1], top, avgShown});
  f.headings.push_back({names[2], "Min", T(L::CadenaMin), lefts[2], top, true});
}

// Starts a form with its name, page and group box; whatever is not set afterwards keeps FormDesc's
// defaults. Where the group's caption is kOwnText, the form functions here also set
// captionFromTable to false; the two go together.
FormDesc Base(const char* form, int page, const char* group, const char* groupText, int groupCaption) {
  FormDesc f;
  f.form = form;
  f.page = page;
  f.group = group;
  f.groupText = groupText;
  f.groupCaption = groupCaption;
  return f;
}

// Adds all five rows first and then takes Voltage and Current out of sight, so their six values
// keep indices 0 to 5 and Crest Factor starts at 6. The other three rows stay in an ordinary group
// above the phase group.
FormDesc VoltsAmps() {
  FormDesc f = Base("TPrefVoltsAmps", kPageVoltsAmps, "GBVoltsAmps", "Voltage && Amps", kOwnText);
  f.captionFromTable = false;
  f.clientWidth = 310;
  f.clientHeight = 258;
  f.stayOnTop = true;
  // The one form here that sets this flag.
  f.createsKey = true;
  StatHeadings(f, {152, 199, 247});
  Stat(f, "LabelVoltage", "Voltage", T(L::CadenaVoltage), "ColorVoltage",
       {"BotonVoltsMax", "BotonVoltsAvg", "BotonVoltsMin"}, {clRed, clBlack, clGreen},
       {CountRMSVoltPhN, CountRMSVoltPhPh, CountOverdeviation, CountUnderdeviation, CountMedidaHalfCycleV, CountMedidaV,
        CountMedidaPeakV, CountMedidaFundV, CountMedidaDCV});
  // Since all three button names are given, buttons[1] is the Avg button; it stands at 200, one to
  // the right of its heading at 199. The Volt Tol% row below gets the same place.
  Stat(f, "LabelCurrent", "Current", T(L::CadenaCurrent), "ColorCurrent",
       {"BotonAmpsMax", "BotonAmpsAvg", "BotonAmpsMin"}, {clRed, clBlack, clGreen},
       {CountRMSCurrent, CountMedidaHalfCycleA, CountMedidaA, CountMedidaPeakA, CountMedidaFundA, CountMedidaDCA})
      .buttons[1]
      .left = 200;
  Stat(f, "LabelCrestFactor", "Crest Factor", T(L::CadenaCrestFactor), "ColorCrestFactor",
       {"BotonCrestFactorMax", "BotonCrestFactorAvg", "BotonCrestFactorMin"}, {clBlue, clPurple, clFuchsia},
       {CountMedidaCrestFactorV, CountMedidaCrestFactorA});
  // The tolerance and modulation rows are named as the page's toolbar names
  // their boxes.
  Stat(f, "LabelVoltTol", "Volt Tol%", kOwnText, "ColorVoltTol",
       {"BotonVoltTolMax", "BotonVoltTolAvg", "BotonVoltTolMin"}, {clBlue, clPurple, clFuchsia}, {CountVoltTol})
      .buttons[1]
      .left = 200;
  Stat(f, "LabelVoltMod", "Volt Mod", kOwnText, "ColorVoltMod",
       {"BotonVoltModMax", "BotonVoltModAvg", "BotonVoltModMin"}, {clOlive, clGray, clLime}, {CountVoltMod});
  // The voltages and currents are drawn in their phase's colour, Max, Avg
  // and Min told apart by line: their rows leave the form for the phase
  // group, their stored values kept as they are.
  for (int r = 0; r < 2; ++r) RetireRow(f.rows[static_cast<size_t>(r)]);
  // The remaining rows close up over the two retired ones: rows 2, 3 and 4 take slots 1, 2 and 3.
  // The slot is where a row stands, while its index in the list and the indices of its values do
  // not change.
  for (int r = 2; r < 5; ++r) f.rows[static_cast<size_t>(r)].slot = r - 1;
  f.groupHeight = 140;
  f.phaseColours = true;
  f.phaseTop = 154;
  // The phase group begins at 154, below the shortened group, and the push buttons stand 120
  // further down. Changing one of the heights here means moving everything beneath it.
  f.pushTop = 274;
  f.clientHeight = 308;
  return f;
}

// A long form of one table: each entry becomes a row with three values and three buttons, so the
// 18 rows hold 54 values. The Hz Tol and Hz Mod quantities each come as a pair, the plain one and
// the percentage, with colours and a record counter of their own.
FormDesc FreqUnbal() {
  FormDesc f = Base("TPrefFreqUnbal", kPageFreqUnbal, "GBFreqUnbal", "Frequency / Unbalance", T(L::CadenaFreqUnbal));
  f.clientWidth = 311;
  f.clientHeight = 653;
  f.groupHeight = 417;
  f.pushLeft[0] = 9;
  f.pushLeft[1] = 109;
  f.pushLeft[2] = 209;
  f.pushTop = 441;
  f.stayOnTop = true;
  f.frequencyLayout = true;
  StatHeadings(f, {152, 200, 247});
  // What differs from row to row. The caption is a Label here because each of these rows has an
  // entry in the text table.
  struct R {
    const char* label;
    const char* own;
    L caption;
    const char* stem;
    const char* b;  // button stem
    Colours d;
    CountRow count;
  };
  // Label, stem and button names are written out because one does not always follow from another:
  // "LabelHzTol" goes with "ColorFrecTol" and "BotonHzTol". The stem is the part to leave alone,
  // since the stored colours are looked up under it. The order of the entries is the order of the
  // rows and of the values.
  const R rows[] = {
      {"LabelFrequency",
       "Frequency",
       L::CadenaFrequency,
       "ColorFrequency",
       "BotonFreq",
       {clRed, clBlack, clGreen},
       CountFrecuencia},
      // The panel, the view and the stored values know this stem as "ColorFreq10s".
      {"LabelFrequency10s",
       "Frequency 10s",
       L::CadenaFrequency10s,
       "ColorFreq10s",
       "BotonFreq10s",
       {clPurple, clBlue, clGray},
       CountFrecuencia10s},
      {"LabelUnbalVn",
       "Unbalance Vn %",
       L::CadenaUnbalanceVnegPerc,
       "ColorUnbalVn",
       "BotonUnbalVn",
       {clPurple, clBlue, clGray},
       CountUnbalanceVn},
      {"LabelUnbalVz",
       "Unbalance Vz %",
       L::CadenaUnbalanceVzPerc,
       "ColorUnbalVz",
       "BotonUnbalVz",
       {clBlack, clPurple, clLime},
       CountUnbalanceVz},
      {"LabelUnbalAn",
       "Unbalance An %",
       L::CadenaUnbalanceAnegPerc,
       "ColorUnbalAn",
       "BotonUnbalAn",
       {clFuchsia, clLime, clNavy},
       CountUnbalanceAn},
      {"LabelUnbalAz",
       "Unbalance Az %",
       L::CadenaUnbalanceAzPerc,
       "ColorUnbalAz",
       "BotonUnbalAz",
       {clGray, clBlue, clRed},
       CountUnbalanceAz},
      {"LabelSequenceVpos",
       "Unbalance Vpos",
       L::CadenaUnbalanceVpos,
       "ColorSequenceVpos",
       "BotonSequenceVpos",
       {clRed, clBlack, clGreen},
       CountSequenceVpos},
      {"LabelSequenceVneg",
       "Unbalance Vneg",
       L::CadenaUnbalanceVneg,
       "ColorSequenceVneg",
       "BotonSequenceVneg",
       {clPurple, clBlue, clGray},
       CountSequenceVneg},
      {"LabelSequenceVzero",
       "Unbalance Vzero",
       L::CadenaUnbalanceVzero,
       "ColorSequenceVzero",
       "BotonSequenceVzero",
       {clFuchsia, clLime, clNavy},
       CountSequenceVzero},
      {"LabelSequenceApos",
       "Unbalance Apos",
       L::CadenaUnbalanceApos,
       "ColorSequenceApos",
       "BotonSequenceApos",
       {clBlack, clPurple, clLime},
       CountSequenceApos},
      {"LabelSequenceAneg",
       "Unbalance Aneg",
       L::CadenaUnbalanceAneg,
       "ColorSequenceAneg",
       "BotonSequenceAneg",
       {clNavy, clFuchsia, clGreen},
       CountSequenceAneg},
      {"LabelSequenceAzero",
       "Unbalance Azero",
       L::CadenaUnbalanceAzero,
       "ColorSequenceAzero",
       "BotonSequenceAzero",
       {clGray, clBlue, clRed},
       CountSequenceAzero},
      {"LabelVoltImbal",
       "Volt Imbal%",
       L::CadenaVImb,
       "ColorVoltImbal",
       "BotonVImb",
       {clRed, clBlack, clGreen},
       CountVoltImbal},
      {"LabelAmpImbal",
       "Amp Imbal%",
       L::CadenaAImb,
       "ColorAmpImbal",
       "BotonAImb",
       {clPurple, clBlue, clGray},
       CountAmpImbal},
      {"LabelHzTol", "Hz Tol", L::CadenaHzTol, "ColorFrecTol", "BotonHzTol", {clFuchsia, clLime, clNavy}, CountFrecTol},
      {"LabelHzTolPerc",
       "Hz Tol%",
       L::CadenaHzTolPerc,
       "ColorFrecTolPerc",
       "BotonHzTolPerc",
       {clBlack, clPurple, clLime},
       CountFrecTolPerc},
      {"LabelHzMod",
       "Hz Mod",
       L::CadenaHzMod,
       "ColorFrecMod",
       "BotonHzMod",
       {clNavy, clFuchsia, clGreen},
       CountFrecMod},
      {"LabelHzModPerc",
       "Hz Mod%",
       L::CadenaHzModPerc,
       "ColorFrecModPerc",
       "BotonHzModPerc",
       {clGray, clBlue, clRed},
       CountFrecModPerc},
  };
  for (const R& r : rows) {
    const std::string b = r.b;
    // Column names from one stem: "BotonFreq" gives "BotonFreqMax", "BotonFreqAvg" and
    // "BotonFreqMin". The strings must outlive the call below, which gets pointers into them; they
    // are gone after this pass, and the row keeps its own copies.
    const std::string names[3] = {b + "Max", b + "Avg", b + "Min"};
    Stat(f, r.label, r.own, T(r.caption), r.stem, {names[0].c_str(), names[1].c_str(), names[2].c_str()}, r.d,
         {r.count});
  }
  return f;
}

// Every row starts with the same default colours, red for Max, black for Avg and green for Min, so
// the table holds no colours.
FormDesc Power() {
  FormDesc f = Base("TPrefPower", kPagePower, "GBPower", "Power", kOwnText);
  f.captionFromTable = false;
  f.groupTop = 2;
  f.groupWidth = 291;
  f.groupHeight = 447;
  f.pushTop = 461;
  f.clientWidth = 308;
  f.clientHeight = 495;
  f.stayOnTop = true;
  f.sizeable = true;
  f.hasApply = true;
  StatHeadings(f, {154, 201, 249});
  // The caption is an int and not a Label, because Active Power In and Out have no entry in the
  // text table and use kOwnText. The counts are a list, since a quantity can be recorded under
  // several counters, such as the plain, classic and IEEE power factor.
  struct R {
    const char* label;
    const char* own;
    int caption;
    const char* stem;
    const char* b;
    std::vector<CountRow> counts;
  };
  // The order matters beyond the display: the adjustments after the loop reach the last two rows
  // by index. The last button stem begins with "Button" where the others begin with "Boton", so it
  // cannot be derived from a common prefix.
  const R rows[] = {
      {"LabelActPower", "Active Power", T(L::CadenaActivePower), "ColorPActiva", "BotonPAct", {CountPActiva}},
      {"LabelActPowerIn", "Active Power In", kOwnText, "ColorPActivaIn", "BotonPActIn", {CountWin}},
      {"LabelActPowerOut", "Active Power Out", kOwnText, "ColorPActivaOut", "BotonPActOut", {CountWout}},
      {"LabelReactPower",
       "Reactive Power",
       T(L::CadenaReactivePower),
       "ColorPReactiva",
       "BotonPReact",
       {CountPReactiva, CountVARFund, CountVARFundIEEE}},
      {"LabelAppPower",
       "Apparent Power",
       T(L::CadenaApparentPower),
       "ColorPAparente",
       "BotonPApar",
       {CountPAparente, CountVAFullClassic, CountVAFullIEEE}},
      {"LabelDistPower",
       "Distortion Power",
       T(L::CadenaDistortionPower),
       "ColorDistPower",
       "BotonDistPower",
       {CountDPotencia}},
      {"LabelPowerFactor",
       "Power Factor",
       T(L::CadenaPowerFactor),
       "ColorPowerFactor",
       "BotonPowerFactor",
       {CountFactorPotencia, CountPF_Classic, CountPF_IEEE}},
      {"LabelDPF",
       "DPF",
       T(L::CadenaDPF),
       "ColorDPF",
       "BotonDPF",
       {CountDFactorPotencia, CountDPF_Classic, CountDPF_IEEE, CountPF_Pos}},
      {"LabelCosPhi",
       "Cos Phi",
       T(L::CadenaCosPhi),
       "ColorCosPhi",
       "BotonCosPhi",
       {CountCosenoPhi, CountCosPhi_Classic, CountCosPhi_IEEE}},
      // The panel and the stored values know these two stems as "ColorVAHarm" and "ColorVAUnb".
      {"LabelHarmDist",
       "Harmonic Power",
       T(L::CadenaHarmonicPower),
       "ColorVAHarm",
       "BotonHarmDist",
       {CountHarmDistortion, CountHarmDist_IEEE}},
      {"LabelUnbPower",
       "Unbalance Power",
       T(L::CadenaUnbalancePower),
       "ColorVAUnb",
       "BotonUnbPower",
       {CountUnbalancePower, CountUnbPower_IEEE}},
      {"LabelEffFactor",
       "Efficiency Factor",
       T(L::CadenaEfficiencyFactor),
       "ColorEffFactor",
       "BotonEffFactor",
       {CountEfficiencyFactor, CountEffFactor_IEEE}},
      {"LabelHarmPollution",
       "Harmonic Pollution",
       T(L::CadenaHarmPollution),
       "ColorHarmPollution",
       "ButtonHarmPollution",
       {CountHarmPollution}},
  };
  for (const R& r : rows) {
    const std::string b = r.b;
    const std::string names[3] = {b + "Max", b + "Avg", b + "Min"};
    Stat(f, r.label, r.own, r.caption, r.stem, {names[0].c_str(), names[1].c_str(), names[2].c_str()},
         {clRed, clBlack, clGreen}, r.counts);
  }
  // Rows 11 and 12 are Efficiency Factor and Harmonic Pollution, counted from 0 in the table
  // above. A row put in before them shifts these numbers. buttons[1] is the Avg button, whose
  // heading stands at 201.
  f.rows[11].buttons[1].left = 200;
  f.rows[12].buttons[1].left = 201;
  return f;
}

// Four rows offer one colour for a whole quantity, the fifth the usual three. The fifth stands
// outside the group box and so carries places of its own.
FormDesc Flicker() {
  FormDesc f = Base("TPrefFlicker", kPageFlicker, "GBFlicker", "Flicker", T(L::CadenaFlicker));
  f.clientWidth = 312;
  f.clientHeight = 257;
  f.pushLeft[0] = 7;
  f.pushLeft[1] = 107;
  f.pushLeft[2] = 207;
  f.placement = Placement::OwnerCentre;
  f.stayOnTop = true;
  f.hasApply = true;
  StatHeadings(f, {152, 199, 247});
  // One default colour per quantity: the loop gives it to Max, Avg and Min alike, in keeping with
  // the single button that sets all three.
  struct R {
    const char* label;
    const char* own;
    L caption;
    const char* stem;
    const char* b;
    TColor d;
    CountRow count;
  };
  const R rows[] = {
      {"LabelPst", "Pst", L::CadenaPst, "ColorPst", "BotonPst", clGray, CountPst},
      {"LabelPlt", "Plt", L::CadenaPlt, "ColorPlt", "BotonPlt", clBlue, CountPlt},
      {"LabelPst1min", "Pst1min", L::CadenaPst1min, "ColorPst1min", "BotonPst1min", clBlack, CountPst1min},
      {"LabelPF5", "PF5", L::CadenaPInst, "ColorPInst", "BotonPF5", clGreen, CountPInst},
  };
  for (const R& r : rows) {
    const std::string b = r.b;
    const std::string names[3] = {b + "Max", b + "Avg", b + "Min"};
    RowDesc& row = Stat(f, r.label, r.own, T(r.caption), r.stem, {names[0].c_str(), names[1].c_str(), names[2].c_str()},
                        {r.d, r.d, r.d}, {r.count});
    // Only the Avg colour is picked; it is the table's colour of all three
    // statistics, while the view keeps each statistic's own.
    const int base = row.buttons[0].shows;
    // The Max and Min buttons stay in the row, hidden and with nothing to write to the table,
    // while the Avg button takes over all three entries. For Plt, the second row, base is 3: its
    // Avg button writes table entries 3, 4 and 5. The base comes from the Max button's own value,
    // which clearing the tables does not touch.
    row.buttons[0].visible = row.buttons[2].visible = false;
    row.buttons[0].table.clear();
    row.buttons[2].table.clear();
    row.buttons[1].table = {base, base + 1, base + 2};
  }
  // Added after the loop, so its values follow the twelve of the four rows above and have indices
  // 12, 13 and 14.
  RowDesc& dvv = Stat(f, "LabelDVV", "\u2206V/V", T(L::CadenaDVV), "ColorDVV",
                      {"BotonDVVMax", "BotonDVVAvg", "BotonDVVMin"}, {clRed, clBlack, clGreen}, {CountDVV});
  // Outside the group box the label and the buttons need explicit places. The lefts 160, 207 and
  // 255 are each 8 more than those of the headings, 152, 199 and 247.
  dvv.inGroup = false;
  dvv.labelLeft = 24;
  dvv.labelTop = 177;
  const int lefts[3] = {160, 207, 255};
  for (ButtonDesc& b : dvv.buttons) {
    // The left is chosen by the button's column and not by its position in the list, so it would
    // still be right if one column had no button.
    b.left = lefts[b.column];
    b.top = 172;
  }
  return f;
}

// One column only: a single button per quantity, standing under the Max heading at 247, sets the
// colour of all three statistics.
FormDesc Energy() {
  FormDesc f = Base("TPrefEnergy", kPageEnergy, "GBEnergy", "Energy", T(L::CadenaEnergy));
  f.clientWidth = 311;
  f.clientHeight = 259;
  f.pushTop = 229;
  f.placement = Placement::OwnerCentre;
  f.stayOnTop = true;
  f.hasApply = true;
  f.defaultRule = DefaultRule::AllRows;
  f.headings.push_back({"LabelMax", "Max", T(L::CadenaMax), 247, 21, true});
  // Here the table gives the full button name and not a stem, since no Max, Avg or Min is added to
  // it.
  struct R {
    const char* label;
    const char* own;
    L caption;
    const char* stem;
    const char* button;
    TColor d;
    CountRow count;
  };
  // Wh Forward and Wh Reverse default to real colours, so a first start
  // stores colours and not the "no colour" marker.
  const R rows[] = {
      {"LabelActEnergy", "Active Energy", L::CadenaActiveEnergy, "ColorActEnergy", "BotonActEnergy", clRed,
       CountEActiva},
      {"LabelReactEnergy", "Reactive Energy", L::CadenaReactiveEnergy, "ColorReactEnergy", "BotonReactEnergy", clBlue,
       CountEReactiva},
      {"LabelAppEnergy", "Apparent Energy", L::CadenaApparentEnergy, "ColorAppEnergy", "BotonAppEnergy", clGreen,
       CountEAparente},
      {"LabelWhForward", "Unbalance Energy", L::CadenaWhForward, "ColorWhForward", "BotonWhForward", clBlack,
       CountEForward},
      {"LabelWhReverse", "Harmonic Energy", L::CadenaWhReverse, "ColorWhReverse", "BotonWhReverse", clFuchsia,
       CountEReverse},
  };
  for (const R& r : rows) {
    // Three null names make Stat add the three values but no button; the row's only button is
    // added by hand below.
    RowDesc& row =
        Stat(f, r.label, r.own, T(r.caption), r.stem, {nullptr, nullptr, nullptr}, {r.d, r.d, r.d}, {r.count});
    // Stat has just added three values at the end, so the row's first one is three back from
    // there. For Reactive Energy, the second row, the list has six values and base is 3: the
    // button shows 5 and writes 3, 4 and 5. Nothing may add a value between the call and this
    // line.
    const int base = static_cast<int>(f.values.size()) - 3;
    // One button for the three values; it shows the Min entry.
    row.buttons.push_back({r.button, 0, base + 2, {base, base + 1, base + 2}, {base, base + 1, base + 2}, true, 247});
  }
  return f;
}

// Wider than most forms, so it sets its own column and button places instead of the defaults.
FormDesc MainsSign() {
  FormDesc f = Base("TPrefMainsSign", kPageMainsSignaling, "GBMainsSign", "Mains Signaling", kOwnText);
  f.captionFromTable = false;
  f.clientWidth = 321;
  f.clientHeight = 231;
  f.groupWidth = 305;
  f.groupHeight = 177;
  // The same three numbers as the heading lefts below, 175, 222 and 269. Change them together, or
  // the buttons no longer stand under their headings.
  f.columnLeft[0] = 175;
  f.columnLeft[1] = 222;
  f.columnLeft[2] = 269;
  f.pushLeft[1] = 114;
  f.pushLeft[2] = 219;
  f.pushTop = 200;
  f.stayOnTop = true;
  StatHeadings(f, {175, 222, 269});
  Stat(f, "LabelMains1V3s", "Mains Signaling 1V3s", T(L::CadenaMains1V3s), "ColorMains1V3s",
       {"BotonMains1V3sMax", "BotonMains1V3sAvg", "BotonMains1V3sMin"}, {clRed, clBlack, clGreen}, {CountMains1V3s});
  Stat(f, "LabelMains2V3s", "Mains Signaling 2V3s", T(L::CadenaMains2V3s), "ColorMains2V3s",
       {"BotonMains2V3sMax", "BotonMains2V3sAvg", "BotonMains2V3sMin"}, {clPurple, clBlue, clGray}, {CountMains2V3s});
  // The stem itself ends in a digit, so these values are "ColorMains10", "ColorMains11" and
  // "ColorMains12": the last digit is the statistic. They do not clash with "ColorMains1V3s0" and
  // its neighbours.
  Stat(f, "LabelMains1", "Mains Signaling 1%", T(L::CadenaMains1), "ColorMains1",
       {"BotonMains1Max", "BotonMains1Avg", "BotonMains1Min"}, {clBlue, clPurple, clFuchsia}, {CountMains1});
  Stat(f, "LabelMains2", "Mains Signaling 2%", T(L::CadenaMains2), "ColorMains2",
       {"BotonMains2Max", "BotonMains2Avg", "BotonMains2Min"}, {clSilver, clLime, clNavy}, {CountMains2});
  return f;
}

// The one-quantity event forms: a small window of one row.
FormDesc SmallForm(const char* form, int page, const char* group, const char* groupText, L groupCaption, int height) {
  // The group height, button top and client height set here are replaced by PhaseGroupAlone, which
  // the forms built on this one call as their last step.
  FormDesc f = Base(form, page, group, groupText, T(groupCaption));
  f.clientHeight = height;
  f.groupHeight = 72;
  f.pushTop = 92;
  f.defaultRule = DefaultRule::AllRows;  // the event forms' Default sets every button
  return f;
}

// The row depends on event profiles and not on counters, hence the empty counter list. It is
// described in full, with Avg hidden in both heading and button, and then retired, which keeps
// "ColorEventProf0" to "ColorEventProf2" among the values.
FormDesc EventProf() {
  FormDesc f =
      SmallForm("TPrefEventProf", kPageEventProfiles, "GBEventProf", "Event Profiles", L::CadenaEventProfiles, 134);
  f.placement = Placement::OwnerCentre;
  f.stayOnTop = true;
  StatHeadings(f, {152, 199, 247}, 21, false);
  Stat(f, "LabelVoltage", "Voltage", T(L::CadenaVoltage), "ColorEventProf",
       {"BotonVoltsMax", "BotonVoltsAvg", "BotonVoltsMin"}, {clRed, clBlack, clGreen}, {}, Presence::Profiles)
      .buttons[1]
      .visible = false;
  // Last, because it hides the rows and headings that exist by now and replaces the heights set by
  // SmallForm.
  PhaseGroupAlone(f);
  return f;
}

// The row has buttons for Max and Min only, and the headings match: Max at 152, Min at 247, no
// Avg. The three values are there all the same, and retiring the row leaves them in the list.
FormDesc Inrush() {
  FormDesc f = SmallForm("TPrefInrush", kPageInrush, "GBInrush", "Inrush Current", L::CadenaInrushCurrent, 135);
  f.placement = Placement::OwnerCentre;
  f.stayOnTop = true;
  f.headings.push_back({"LabelMax", "Max", T(L::CadenaMax), 152, 21, true});
  f.headings.push_back({"LabelMin", "Min", T(L::CadenaMin), 247, 21, true});
  // No Avg button: "ColorInrush1" is only read and written.
  Stat(f, "LabelCurrent", "Current", T(L::CadenaCurrent), "ColorInrush", {"BotonAmpsMax", nullptr, "BotonAmpsMin"},
       {clRed, clBlack, clGreen}, {}, Presence::InrushRecords);
  PhaseGroupAlone(f);
  return f;
}

// Four colours given twice, so channels 5 to 8 start with the same colours as channels 1 to 4.
constexpr std::array<TColor, 8> kChannelColours = {clBlack, clRed, clGray, clBlue, clBlack, clRed, clGray, clBlue};

// The common shape of the waveform and the wave event form. They differ in names, value stem,
// presence rule, height and placement; both hold eight channel values with the defaults above.
FormDesc ChannelForm(const char* form, int page, const char* group, const char* groupText, L groupCaption,
                     const char* stem, Presence presence, int height, Placement placement) {
  FormDesc f = Base(form, page, group, groupText, T(groupCaption));
  f.clientHeight = height;
  f.placement = placement;
  f.defaultRule = DefaultRule::AllRows;
  f.groupHeight = 296;
  f.pushTop = 316;
  f.headings.push_back({"LabelMax", "Max", T(L::CadenaMax), 152, 21, false});
  // Comes before PhaseGroupAlone, which can retire only rows that are already there.
  Channels(f, stem, kChannelColours, presence);
  // The channels are drawn in their phase's colour: the form holds the phase
  // group alone, the channel values read and stored as they were.
  PhaseGroupAlone(f);
  return f;
}

// Has eight channel values like the channel forms, but a row for the first one only, so it fills
// its values by hand instead of through Channels.
FormDesc Transients() {
  FormDesc f = SmallForm("TPrefTransients", kPageTransients, "GBTransient", "Transient", L::CadenaTransient, 132);
  f.placement = Placement::DesignPlace;
  f.headings.push_back({"LabelMax", "Max", T(L::CadenaMax), 152, 21, false});
  // Must be the first value of the form: the button below refers to index 0 as a fixed number.
  f.values.push_back({"ColorTransient0", C(clBlue), true});
  RowDesc row;
  row.label = "LabelVoltage";
  row.ownText = "Voltage";
  row.caption = T(L::CadenaVoltage);
  row.counters = {CountTransitorio};
  row.buttons.push_back({"BotonVoltsMax", 0, 0, {0}, {0}});
  f.rows.push_back(std::move(row));
  // Channels 2 to 8 are stored and read back, without a button or a default.
  for (int c = 1; c < 8; ++c) f.values.push_back({"ColorTransient" + std::to_string(c), 0, false});
  // Retires the one row and hides the heading. The eight values, those without a button included,
  // remain in the list, so they can still be looked up by name.
  PhaseGroupAlone(f);
  return f;
}

// The rows come in pairs, a load unbalance and its angle, and both rows of a pair have the same
// default colours but a counter each.
FormDesc PowerUnbal() {
  FormDesc f = Base("TPrefPowerUnbal", kPagePowerUnbalance, "GBPowerUnbal", "Power Unbalance", kOwnText);
  f.captionFromTable = false;
  f.clientWidth = 321;
  f.clientHeight = 405;
  f.groupWidth = 305;
  f.groupHeight = 353;
  // Equal to the heading lefts below, so that the buttons stand under their headings; change both
  // together.
  f.columnLeft[0] = 168;
  f.columnLeft[1] = 215;
  f.columnLeft[2] = 262;
  // With a width of 98 the push buttons are 6 apart: the first runs from 7 to 105, the second
  // starts at 111, and the third runs from 215 to 313 in a client width of 321.
  f.pushLeft[0] = 7;
  f.pushLeft[1] = 111;
  f.pushLeft[2] = 215;
  f.pushTop = 377;
  f.pushWidth = 98;
  StatHeadings(f, {168, 215, 262});
  // No caption field: every row of this form shows its own text, so the loop passes kOwnText for
  // all of them.
  struct R {
    const char* label;
    const char* text;  // the row's caption (kept apart from the design's label text)
    const char* stem;
    const char* b;
    Colours d;
    CountRow count;
  };
  const R rows[] = {
      {"LabelAct", "Active Load Unbal", "ColorActUnbal", "BotonAct", {clRed, clBlack, clGreen}, CountActLoadUnbalance},
      {"LabelActAngle",
       "Active Load Unbal Angle",
       "ColorActUnbalAngle",
       "BotonActAngle",
       {clRed, clBlack, clGreen},
       CountActLoadUnbalancePhase},
      {"LabelReact",
       "Reactive Load Unbal",
       "ColorReactUnbal",
       "BotonReact",
       {clPurple, clBlue, clGray},
       CountReactLoadUnbalance},
      {"LabelReactAngle",
       "Reactive Load Unbal Angle",
       "ColorReactUnbalAngle",
       "BotonReactAngle",
       {clPurple, clBlue, clGray},
       CountReactLoadUnbalancePhase},
      {"LabelInd", "Ind Load Unbal", "ColorIndUnbal", "BotonInd", {clFuchsia, clLime, clNavy}, CountInducLoadUnbalance},
      {"LabelIndAngle",
       "Ind Load Unbal Angle",
       "ColorIndUnbalAngle",
       "BotonIndAngle",
       {clFuchsia, clLime, clNavy},
       CountInducLoadUnbalancePhase},
      {"LabelCap", "Cap Load Unbal", "ColorCapUnbal", "BotonCap", {clBlack, clPurple, clLime}, CountCapacLoadUnbalance},
      {"LabelCapAngle",
       "Cap Load Unbal Angle",
       "ColorCapUnbalAngle",
       "BotonCapAngle",
       {clBlack, clPurple, clLime},
       CountCapacLoadUnbalancePhase},
      {"LabelTotal",
       "Total Load Unbal",
       "ColorTotalUnbal",
       "BotonTotal",
       {clNavy, clFuchsia, clGreen},
       CountTotalLoadUnbalance},
      {"LabelTotalAngle",
       "Total Load Unbal Angle",
       "ColorTotalUnbalAngle",
       "BotonTotalAngle",
       {clNavy, clFuchsia, clGreen},
       CountTotalLoadUnbalancePhase},
  };
  for (const R& r : rows) {
    const std::string b = r.b;
    const std::string names[3] = {b + "Max", b + "Avg", b + "Min"};
    Stat(f, r.label, r.text, kOwnText, r.stem, {names[0].c_str(), names[1].c_str(), names[2].c_str()}, r.d, {r.count});
  }
  // Counted from 0 in the table above, row 2 is Reactive Load Unbal and row 7 is Cap Load Unbal
  // Angle. Only their Avg buttons get a place of their own, one a left and the other a top; keep
  // the indices in step when rows are added or moved.
  f.rows[2].buttons[1].left = 216;
  f.rows[7].buttons[1].top = 257;
  return f;
}

// One row per kind of loss, and one colour triple for everything drawn of that kind: its losses,
// its costs and its energy losses share the row's three values.
FormDesc EnergyLosses() {
  FormDesc f = Base("TPrefEnergyLosses", kPageEnergyLosses, "GBEnergyLosses", "Energy Losses", kOwnText);
  f.captionFromTable = false;
  f.clientHeight = 288;
  f.groupHeight = 233;
  f.pushLeft[0] = 10;
  f.pushLeft[1] = 110;
  f.pushLeft[2] = 210;
  f.pushTop = 256;
  StatHeadings(f, {152, 199, 247});
  // The counters are a list because each row covers several recorded quantities. The Total row has
  // five and the others six.
  struct R {
    const char* label;
    const char* own;
    L caption;
    const char* stem;
    const char* b;
    Colours d;
    std::vector<CountRow> counts;
  };
  // A row is present with any record of its losses, costs or energy losses.
  const R rows[] = {
      {"LabelActive",
       "Active",
       L::CadenaActive,
       "ColorActive",
       "BotonAct",
       {clRed, clBlack, clGreen},
       {CountLossActive, CountLossLoadActive, CountActualCostActive, CountEnergyLossActive,
        CountEnergyLossLoadEffective, CountCurrencyCostActive}},
      {"LabelReactive",
       "Reactive",
       L::CadenaReactive,
       "ColorReactive",
       "BotonReact",
       {clPurple, clBlue, clGray},
       {CountLossReactive, CountLossLoadReactive, CountActualCostReactive, CountEnergyLossReactive,
        CountEnergyLossLoadReactive, CountCurrencyCostReactive}},
      {"LabelUnbalance",
       "Unbalance",
       L::CadenaUnbalance,
       "ColorUnbalance",
       "BotonUnb",
       {clFuchsia, clLime, clNavy},
       {CountLossUnbalance, CountLossLoadUnbalance, CountActualCostUnbalance, CountEnergyLossUnbalance,
        CountEnergyLossLoadUnbalance, CountCurrencyCostUnbalance}},
      {"LabelHarmonic",
       "Harmonic",
       L::CadenaHarmonic,
       "ColorHarmonic",
       "BotonHarm",
       {clBlack, clPurple, clLime},
       {CountLossHarmonic, CountLossLoadHarmonic, CountActualCostHarmonic, CountEnergyLossHarmonic,
        CountEnergyLossLoadDistortion, CountCurrencyCostHarmonic}},
      {"LabelNeutral",
       "Neutral",
       L::CadenaNeutral,
       "ColorNeutral",
       "BotonNeutral",
       {clNavy, clFuchsia, clGreen},
       {CountLossNeutral, CountLossLoadNeutral, CountActualCostNeutral, CountEnergyLossNeutral,
        CountEnergyLossLoadNeutral, CountCurrencyCostNeutral}},
      {"LabelTotal",
       "Total",
       L::CadenaTotal,
       "ColorTotal",
       "BotonTotal",
       {clGray, clBlue, clRed},
       {CountLossTotal, CountActualCostTotal, CountEnergyLossWhTotal, CountEnergyLossTotal, CountCurrencyCostTotal}},
  };
  for (const R& r : rows) {
    const std::string b = r.b;
    const std::string names[3] = {b + "Max", b + "Avg", b + "Min"};
    Stat(f, r.label, r.own, T(r.caption), r.stem, {names[0].c_str(), names[1].c_str(), names[2].c_str()}, r.d,
         r.counts);
  }
  return f;
}

// A small form with one Max, Avg and Min row that depends on wave events, again described in full
// and then retired in favour of the phase group, so its three values stay readable by name.
FormDesc RMSEvent() {
  FormDesc f = SmallForm("TPrefRMSEvent", kPageRMSEvent, "GBRMSEvent", "RMS Event", L::CadenaRMSEvent, 133);
  StatHeadings(f, {152, 199, 247});
  Stat(f, "LabelVoltage", "Voltage", T(L::CadenaVoltage), "ColorRMSEvent", {"BotonMax", "BotonAvg", "BotonMin"},
       {clRed, clBlack, clGreen}, {}, Presence::WaveEvents);
  PhaseGroupAlone(f);
  return f;
}

// The table order and the order on the form differ here: the table order fixes the value indices,
// and each row's slot says where it stands. Two rows then get presence rules of their own.
FormDesc MotAnalyzer() {
  FormDesc f = Base("TPrefMotAnalyzer", kPageMotorAnalyzer, "GBMotor", "Motor analyzer", kOwnText);
  f.captionFromTable = false;
  f.groupTop = 2;
  f.groupWidth = 291;
  f.groupHeight = 391;
  // These names show the order behind the push button arrays: 0 is Default, 1 is OK and 2 is
  // Cancel.
  f.pushNames[0] = "BT_Default";
  f.pushNames[1] = "BT_OK";
  f.pushNames[2] = "BT_Cancel";
  f.pushTop = 399;
  f.clientWidth = 308;
  f.clientHeight = 432;
  f.stayOnTop = true;
  f.sizeable = true;
  f.hasApply = true;
  StatHeadings(f, {156, 203, 251}, 23, true, {"LB_MotMax", "LB_MotAvg", "LB_MotMin"});
  // The slots run from 1 to 11, each used once. Max Derated Power is second in the table but has
  // slot 10, and Rel Derating is fifth with slot 11. Both have an empty counter list, as their
  // presence is settled after the loop.
  struct R {
    int slot;
    const char* label;
    const char* own;
    L caption;
    const char* stem;
    const char* b;
    Colours d;
    std::vector<CountRow> counts;
  };
  const R rows[] = {
      {1,
       "LB_MotPower",
       "Mechanical Power",
       L::CadenaMotorPowerW,
       "ColorMotPower",
       "BT_MotPower",
       {clRed, clBlack, clGreen},
       {CountMotorPowerW, CountMotorPowerHP}},
      {10,
       "LB_MotOverload",
       "Max Derated Power",
       L::CadenaOverload,
       "ColorMotOverload",
       "BT_MotOverload",
       {clRed, clRed, clRed},
       {}},
      {2,
       "LB_MotTorque",
       "Torque",
       L::CadenaMotorTorqueNM,
       "ColorMotTorque",
       "BT_MotTorque",
       {clRed, clBlack, clGreen},
       {CountMotorTorqueNM, CountMotorTorqueLBFT}},
      {3,
       "LB_MotSpeed",
       "Speed",
       L::CadenaMotorSpeed,
       "ColorMotSpeed",
       "BT_MotSpeed",
       {clRed, clBlack, clGreen},
       {CountMotorSpeed}},
      {11,
       "LB_MotRelDera",
       "Rel Derating",
       L::CadenaMotorRelDerated,
       "ColorMotRelDera",
       "BT_MotRelDera",
       {clRed, clBlack, clGreen},
       {}},
      {5,
       "LB_MotNemaLVU",
       "Unbalance NEMA",
       L::CadenaNemaLVU,
       "ColorMotNemaLVU",
       "BT_MotNemaLVU",
       {clRed, clBlack, clGreen},
       {CountNemaLVU}},
      {4,
       "LB_MotEff",
       "Efficiency",
       L::CadenaMotorEfficiency,
       "ColorMotEff",
       "BT_MotEff",
       {clRed, clBlack, clGreen},
       {CountMotorEfficiency}},
      {6,
       "LB_MotNemaHVF",
       "HVF NEMA",
       L::CadenaNemaHVF,
       "ColorMotNemaHVF",
       "BT_MotNemaHVF",
       {clRed, clBlack, clGreen},
       {CountNemaHVF}},
      {8,
       "LB_MotNemaHDF",
       "Harmonics Derating",
       L::CadenaNemaHDF,
       "ColorMotNemaHDF",
       "BT_MotNemaHDF",
       {clRed, clBlack, clGreen},
       {CountNemaHDF}},
      {7,
       "LB_MotNemaUDF",
       "Unbalance Derating",
       L::CadenaNemaUDF,
       "ColorMotNemaUDF",
       "BT_MotNemaUDF",
       {clRed, clBlack, clGreen},
       {CountNemaUDF}},
      {9,
       "LB_MotNemaTDF",
       "Total Derating",
       L::CadenaNemaTDF,
       "ColorMotNemaTDF",
       "BT_MotNemaTDF",
       {clRed, clBlack, clGreen},
       {CountNemaTDF}},
  };
  for (const R& r : rows) {
    const std::string b = r.b;
    const std::string names[3] = {b + "Max", b + "Avg", b + "Min"};
    RowDesc& row = Stat(f, r.label, r.own, T(r.caption), r.stem, {names[0].c_str(), names[1].c_str(), names[2].c_str()},
                        r.d, r.counts);
    // Set right after Stat, while the reference to the new row is still good.
    row.slot = r.slot;
  }
  // Max Derated Power: present with motor power and total derating records
  // together (a rule of its own); only its Min button shows.
  RowDesc& overload = f.rows[1];
  // The row is reached by its place in the table, index 1, and not by its slot, 10. It is taken
  // after the loop, when no more rows are added that could move it. Its three values all default
  // to red, so the Min button shows the same default as the hidden two.
  overload.presence = Presence::MotorOverload;
  overload.buttons[0].visible = overload.buttons[1].visible = false;
  // Relative derating: hidden, never enabled.
  RowDesc& rel = f.rows[4];
  // Does by hand what RetireRow does, except that the row's retired flag is left as it was. The
  // values "ColorMotRelDera0" to "ColorMotRelDera2" stay in the list.
  rel.presence = Presence::Never;
  rel.visible = false;
  for (ButtonDesc& b : rel.buttons) b.visible = false;
  return f;
}

std::vector<FormDesc> BuildForms() {
  // The order of the forms fixes the order of ColourValues and so the numbers ColourIndex gives.
  // VoltsAmps has 15 values, 0 to 14, so "ColorFrequency0", the first of FreqUnbal, is 15; that
  // form adds 54, so "ColorPActiva0" is 69.
  std::vector<FormDesc> forms;
  forms.push_back(VoltsAmps());
  forms.push_back(FreqUnbal());
  forms.push_back(Power());
  forms.push_back(Flicker());
  forms.push_back(Energy());
  forms.push_back(MainsSign());
  forms.push_back(EventProf());
  forms.push_back(Inrush());
  forms.push_back(ChannelForm("TPrefWaveform", kPageWaveform, "GBWaveform", "Waveform", L::CadenaWaveform,
                              "ColorWaveform", Presence::WaveformRecords, 350, Placement::OwnerCentre));
  forms.push_back(Transients());
  forms.push_back(PowerUnbal());
  forms.push_back(EnergyLosses());
  forms.push_back(ChannelForm("TPrefWaveEvent", kPageWaveEvent, "GBWaveEvent", "Wave Event", L::CadenaWaveEvent,
                              "ColorWaveEvent", Presence::WaveEvents, 351, Placement::ScreenCentre));
  forms.push_back(RMSEvent());
  forms.push_back(MotAnalyzer());
  return forms;
}

std::vector<ColourValue> BuildValues() {
  // Includes the values of hidden and retired rows and those without a default; each carries the
  // name of its form, so an entry can be traced back.
  std::vector<ColourValue> values;
  for (const FormDesc& f : FormDescriptors())
    for (const ValueDesc& v : f.values) values.push_back({v.name, f.form, v.colour, v.hasDefault});
  return values;
}

}  // namespace

// The index within this form, the number its buttons use, or -1 when the form has no such value.
// It is not the number ColourIndex gives: "ColorFrequency0" is 0 in its form but 15 in the whole
// list.
int FormDesc::ValueIndex(std::string_view name) const {
  for (size_t i = 0; i < values.size(); ++i)
    if (values[i].name == name) return static_cast<int>(i);
  return -1;
}

// Built at the first call and kept until the program ends, so references and pointers into it stay
// good. The language makes the first call run once even with several threads. The build functions
// must not call this themselves, since they run while the list is still being made.
const std::vector<FormDesc>& FormDescriptors() {
  static const std::vector<FormDesc> forms = BuildForms();
  return forms;
}

// Matches the exact form name, such as "TPrefPower", and gives null for a name that is not there.
// The pointer leads into the shared list, so the caller does not free it.
const FormDesc* FindFormDesc(std::string_view form) {
  for (const FormDesc& f : FormDescriptors())
    if (f.form == form) return &f;
  return nullptr;
}

// Made at the first call from FormDescriptors, which is thereby built first if it was not yet.
const std::vector<ColourValue>& ColourValues() {
  static const std::vector<ColourValue> values = BuildValues();
  return values;
}

// The position in ColourValues, or -1 for an unknown name. The map is made once, at the first
// call. std::less<> lets it be searched with a string_view without making a string for each
// lookup.
int ColourIndex(std::string_view name) {
  static const std::map<std::string, int, std::less<>> index = [] {
    std::map<std::string, int, std::less<>> m;
    const auto& v = ColourValues();
    // emplace keeps the entry already there, so if two forms had a value of the same name, the
    // first form's would be found.
    for (size_t i = 0; i < v.size(); ++i) m.emplace(v[i].name, static_cast<int>(i));
    return m;
  }();
  auto it = index.find(name);
  return it == index.end() ? -1 : it->second;
}

// Gives 0 both for an unknown name and for a value without a default, such as "ColorTransient3". A
// caller that must tell these from a default colour of 0 asks ColourIndex and the entry's
// hasDefault.
uint32_t ColourDefault(std::string_view name) {
  const int i = ColourIndex(name);
  if (i < 0) return 0;
  const ColourValue& v = ColourValues()[static_cast<size_t>(i)];
  return v.hasDefault ? v.colour : 0;
}

bool ColourKeyExists() { return settings::KeyExists(kColourKey); }

bool CreateColourKey() { return settings::CreateKey(kColourKey) == settings::Status::Ok; }

// Returns false, with colour left as it was, when the value cannot be read or is not exactly four
// bytes long. The caller can therefore put a default in colour first and ignore the result.
bool ReadStoredColour(const std::string& name, uint32_t& colour) {
  settings::Value v;
  if (settings::ReadValue(kColourKey, name, v) != settings::Status::Ok || v.data.size() != 4) return false;
  // The four bytes are joined with the lowest first: FF 00 00 00 gives 0x000000FF, and 00 80 00 00
  // gives 0x00008000. The casts come before the shifts so that a high last byte is not shifted
  // into the sign of an int.
  colour = static_cast<uint32_t>(v.data[0]) | static_cast<uint32_t>(v.data[1]) << 8 |
           static_cast<uint32_t>(v.data[2]) << 16 | static_cast<uint32_t>(v.data[3]) << 24;
  return true;
}

// Gathers the whole list and hands it to the store in one call, with one result for all of it. The
// names are taken as given and not checked against ColourValues; a value that is not in the list
// is not passed on.
bool WriteStoredColours(const std::vector<std::pair<std::string, uint32_t>>& values) {
  std::vector<std::pair<std::string, settings::Value>> out;
  out.reserve(values.size());
  for (const auto& [name, colour] : values) out.emplace_back(name, settings::DwordValue(colour));
  return settings::WriteValues(kColourKey, out, false) == settings::Status::Ok;
}

}  // namespace ks::prefs
