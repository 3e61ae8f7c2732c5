// The printed report's sections over a fake view and fillers, run by the
// report run on the recording canvas: which filler each section calls with
// which bounds, legend styles, titles, the event entries and the empty slot.
#include "app/reports/dialog/report_sections.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/charts/panel_tables.h"
#include "app/model/record_kinds.h"

namespace ks::reports {
namespace {

using namespace charts;  // page numbers

// Checks what the sections built from a user's choice ask of the view while a report runs. One
// fake plays both the run's host and the sections' view: fillers leave a line of text in a log,
// and painting stores the picture kind, title and legend style in force at that moment. RunReport
// wires canvas, job, frame, run and sections together and runs a plan of two windows, after which
// a test compares the logs. The last tests leave the fake aside and style or lay out real chart
// objects.
constexpr int kW = 7016, kH = 4960;

// One picture as the fake saw it.
struct Picture {
  // A copy of the fake's state at the moment of painting, so a title or style set too late does
  // not show up here.
  ReportPicture picture;
  std::string title;
  bool legendSeries;
};

// The run calls this object as its host and the sections call it as their view, so the title and
// legend style set through one interface are seen when the other paints.
struct FakeView : ReportHost, SectionView {
  // The view.
  std::map<int, std::set<int>> shown, exists;
  std::map<int, std::set<int>> eventChannels;  // by event entry
  // The transparent comparator lets ViewText look up a string_view without building a string.
  std::map<std::string, std::string, std::less<>> texts;
  bool aggregate = false;
  // Type codes of the stored items by index; the event and profile sections find their entries by
  // walking them.
  std::vector<uint8_t> codes;
  // By item index, with bit k standing for channel k; an item without an entry reads as 0, no
  // channels.
  std::map<int32_t, uint8_t> masks;
  bool powerWave = false;
  // What the fakes were asked.
  std::vector<std::string> fills;
  // Logs the entries chosen, in order; the last one also decides what EventPageCaption returns.
  std::vector<int> entries;
  std::vector<Picture> pictures;
  std::vector<std::string> scales;
  int automaticLeft = 0, offsetResets = 0, cleared = 0;
  // The off-screen chart.
  std::string title;
  bool legendSeries = false;
  ReportPicture picture = ReportPicture::OffScreen;

  // ReportHost
  void OpenReportCache(double, double) override {}
  void CloseReportCache() override {}
  void SetUseReportCache(bool) override {}
  bool LegendChecked() override { return true; }
  void SetLegendChecked(bool) override {}
  void Status(const std::string&) override {}
  std::string RangeText(double a, double b) override {
    return "From " + std::to_string(static_cast<int>(a)) + " To " + std::to_string(static_cast<int>(b));
  }
  // Styling drops the legend style of the chart before, so a section has to ask for it again for
  // each chart that needs it.
  void StyleChartForPrint() override { legendSeries = false; }
  void SetChartTitle(const std::string& t) override { title = t; }
  void PaintChart(PrintCanvas&, const PrintRect&) override { pictures.push_back({picture, title, legendSeries}); }

  // SectionView
  bool ChartShown(int page, int k) const override { return shown.count(page) && shown.at(page).count(k); }
  bool ChartExists(int page, int k) const override { return exists.count(page) && exists.at(page).count(k); }
  std::string PageCaption(int page) const override {
    static const std::map<int, std::string> captions = {
        {kPageVoltsAmps, "Voltage and Current"}, {kPageHarmonics, "Harmonics"},
        {kPageFreqUnbal, "Frequency"},           {kPageEnergy, "Energy"},
        {kPageEnergyLosses, "Energy Losses"},    {kPagePowerHarmonics, "Power Harmonics"},
        {kPageWaveEvent, "Wave Event"},          {kPageRMSEvent, "RMS Event"},
        {kPageEventProfiles, "Event Profiles"},  {kPagePowerWave, "Waveform"}};
    return captions.count(page) ? captions.at(page) : "?";
  }
  std::string ViewText(std::string_view control) const override {
    const auto it = texts.find(control);
    return it == texts.end() ? std::string() : it->second;
  }
  // Only the aggregation box can be checked; any other name reads as unchecked.
  bool ViewBoxChecked(std::string_view box) const override { return box == "CheckAggregate" && aggregate; }
  int32_t ItemCount() const override { return static_cast<int32_t>(codes.size()); }
  uint8_t ItemCode(int32_t i) const override { return codes[static_cast<size_t>(i)]; }
  uint8_t ProfileMask(int32_t i) const override { return masks.count(i) ? masks.at(i) : 0; }
  bool PowerWaveMeasurement() const override { return powerWave; }
  bool HasProfiles() const override { return true; }
  // Bounds that differ from those of the plan, so a power wave fill is recognizable by its 10-20.
  int PowerWaveFirst() const override { return 10; }
  int PowerWaveLast() const override { return 20; }
  void SetCurrentEventEntry(int e) override { entries.push_back(e); }
  bool EventChannelDrawn(int e, int k) const override { return eventChannels.count(e) && eventChannels.at(e).count(k); }
  // With captionsPerEvent the event tabs' captions name the entry chosen, as
  // the view's do; the tab texts (PageCaption) stay those of the event shown.
  std::string EventPageCaption(int page) const override {
    // Before any entry is chosen the caption is that of entry 0.
    const std::string entry = std::to_string(entries.empty() ? 0 : entries.back());
    if (captionsPerEvent && page == kPageWaveEvent) return "Wave Event of entry " + entry;
    if (captionsPerEvent && page == kPageRMSEvent) return "RMS Event of entry " + entry;
    return PageCaption(page);
  }
  bool captionsPerEvent = false;
  // With statistics reported as empty, a request to update them would land in the fill log and
  // break the exact lists the tests expect.
  bool StatisticsEmpty() const override { return true; }
  void UpdateStatistics() override { fills.push_back("statistics"); }
  void StyleForPrint() override { StyleChartForPrint(); }
  void CopyScreenScales(int page, int k) override { scales.push_back(std::to_string(page) + ":" + std::to_string(k)); }
  void SetLegendSeries(ReportPicture) override { legendSeries = true; }
  void SetLeftAxisAutomatic() override { ++automaticLeft; }
  void SetBottomAxisAutomatic() override {}
  void ResetBottomOffsets() override { ++offsetResets; }
  std::string ChartTitle() const override { return title; }
  void ClearChart() override { ++cleared; }
  // Logs "filler chart start-end" with the bounds cut to whole numbers, as in "va 3 5-9". A filler
  // missing from the table is logged as "other".
  void Fill(SectionFiller f, int k, double a, double b) override {
    static const std::map<SectionFiller, std::string> names = {
        {SectionFiller::VoltsAmps, "va"},
        {SectionFiller::HarmonicsSpectrum, "spectrum"},
        {SectionFiller::HarmonicsTimeEvolution, "time"},
        {SectionFiller::HarmonicsPhaseAngles, "phase"},
        {SectionFiller::PowerHarmonicsPhaseAngles, "power phase"},
        {SectionFiller::FreqUnbal, "freq"},
        {SectionFiller::Energy, "energy"},
        {SectionFiller::EnergyLosses, "losses"},
        {SectionFiller::WaveEvent, "wave"},
        {SectionFiller::RmsEvent, "rms"},
        {SectionFiller::EventProfile, "profile"},
        {SectionFiller::PowerWave, "power wave"}};
    fills.push_back((names.count(f) ? names.at(f) : "other") + " " + std::to_string(k) + " " +
                    std::to_string(static_cast<int>(a)) + "-" + std::to_string(static_cast<int>(b)));
    // Fillers overwrite the title as they run. A section with a title of its own must set it after
    // the fill, while the event sections build on this text, as in "Wave Event. filled 0".
    title = "filled " + std::to_string(k);
  }
  // Stays in force until changed, so a section that switches to another picture has to switch
  // back.
  void SetPicture(ReportPicture p) override { picture = p; }
};

// Supplies only the captions and the text lookup; a test then turns on the sections it wants. The
// mode captions matter because the chosen mode is compared with them as text.
SectionChoice Choice() {
  SectionChoice c;
  c.histogram = "Histogram";
  c.timeEvolution = "Time evolution";
  c.phaseAngle = "Phase angle";
  c.unbalanceCaption = "Unbalance";
  // Returns the name itself plus a blank for texts without a special case, so a title shows which
  // text was looked up.
  c.text = [](std::string_view name) {
    if (name == "CadenaAggregInterval") return std::string("Aggregation interval:  ");
    return std::string(name) + " ";
  };
  return c;
}

// One stretch 1..9 of two windows, 1..5 and 5..9.
std::vector<PlanStretch> TwoWindows() {
  PlanStretch s;
  s.first = 0;
  s.last = 9;
  s.start = 1.0;
  s.end = 9.0;
  // The windows' bounds differ from the stretch's 1 to 9, so a logged fill tells which of the two
  // a section passed on.
  s.windows = {{1.0, 5.0, 4}, {5.0, 9.0, 9}};
  return {s};
}

void RunReport(FakeView& view, const SectionChoice& choice, std::vector<PlanStretch> plan = TwoWindows()) {
  RecordingCanvas canvas(kW, kH);
  PrintJob job(canvas);
  job.Begin();
  PageFrame frame(job, FrameSettings{}, nullptr, [](const std::string&) {});
  ReportRun run(job, frame, view, {"demo"});
  // The run exists before the sections are built, and the callback asks it for the last range only
  // when a section needs it, by which time windows have been printed. The reference holds because
  // the run outlives the sections.
  const ReportSections sections = BuildReportSections(view, choice, [&run] { return run.lastRange(); });
  run.Run(plan, sections.windowed, sections.whole);
}

// The fills get the whole stretch, 1-9, in all three modes, while the title still names the
// window. Only the histogram goes without the series legend.
TEST(ReportSections, HarmonicModesByExactCaption) {
  struct Case {
    const char* item;
    const char* fill;  // nullptr: no filler runs
    bool legendSeries;
  };
  // The lower-case "histogram" matches no mode: no filler runs, the chart is cleared once per
  // window, and both slots are still printed with their titles.
  for (const Case& c : {Case{"Histogram", "spectrum 0 1-9", false}, Case{"Time evolution", "time 0 1-9", true},
                        Case{"Phase angle", "phase 0 1-9", true}, Case{"histogram", nullptr, true}}) {
    FakeView v;
    v.shown[kPageHarmonics] = {0};
    SectionChoice choice = Choice();
    choice.harmonics = true;
    choice.harmMode = c.item;
    RunReport(v, choice);
    ASSERT_EQ(v.pictures.size(), 2u) << c.item;
    // The spectrum is given the stretch's bounds whatever the window.
    if (c.fill)
      EXPECT_EQ(v.fills, (std::vector<std::string>{c.fill, c.fill})) << c.item;
    else
      EXPECT_TRUE(v.fills.empty() && v.cleared == 2) << c.item;
    EXPECT_EQ(v.pictures[1].title, "Harmonics. From 5 To 9") << c.item;
    EXPECT_EQ(v.pictures[0].legendSeries, c.legendSeries) << c.item;
    EXPECT_EQ(v.offsetResets, 2) << c.item;
  }
}

TEST(ReportSections, PowerHarmonicsPhaseAngleNamesTheWindowWithAutomaticLeftAxis) {
  FakeView v;
  v.shown[kPagePowerHarmonics] = {1};
  SectionChoice choice = Choice();
  choice.powerHarm = true;
  choice.powerHarmMode = "Phase angle";
  RunReport(v, choice);
  EXPECT_EQ(v.fills, (std::vector<std::string>{"power phase 1 1-9", "power phase 1 1-9"}));
  ASSERT_EQ(v.pictures.size(), 2u);
  EXPECT_EQ(v.pictures[0].title, "Power Harmonics. From 1 To 5");
  // Once for each of the two windows, as the styling and scales are set up anew for each picture.
  EXPECT_EQ(v.automaticLeft, 2);
}

TEST(ReportSections, VoltsAmpsGetsTheWindowAndEveryShownChart) {
  FakeView v;
  v.shown[kPageVoltsAmps] = {0, 3};
  SectionChoice choice = Choice();
  choice.voltsAmps = true;
  RunReport(v, choice);
  // Here the fillers get the window's bounds, and both charts of the first window come before
  // those of the second.
  EXPECT_EQ(v.fills, (std::vector<std::string>{"va 0 1-5", "va 3 1-5", "va 0 5-9", "va 3 5-9"}));
  // The number before the colon is the page whose screen scales are copied, the one after it the
  // chart.
  EXPECT_EQ(v.scales, (std::vector<std::string>{"2:0", "2:3", "2:0", "2:3"}));
  for (const Picture& p : v.pictures) EXPECT_TRUE(p.legendSeries);
  EXPECT_EQ(v.pictures[3].title, "Voltage and Current. From 5 To 9");
}

TEST(ReportSections, EnergyTitleHasItsAggregationLineOnlyWhenAggregated) {
  for (bool aggregate : {false, true}) {
    FakeView v;
    v.shown[kPageEnergy] = {2};
    v.aggregate = aggregate;
    // Minutes and seconds come from the view's text fields and appear in the title as "15m. 30s."
    // only when the box is checked.
    v.texts = {{"MinAgregarE", "15"}, {"SecAgregarE", "30"}};
    SectionChoice choice = Choice();
    choice.energy = true;
    RunReport(v, choice);
    ASSERT_EQ(v.pictures.size(), 2u);
    EXPECT_EQ(v.pictures[0].title,
              aggregate ? "Energy. From 1 To 5\nAggregation interval:  15m. 30s." : "Energy. From 1 To 5");
  }
}

// Both charts are shown on the panel, so the two choices alone decide: one lets chart 0 through,
// the other chart 1.
TEST(ReportSections, FrequencyPanelChartsGoByTheirBoxes) {
  struct Case {
    bool freq, unbalance;
    std::vector<std::string> fills;
    const char* firstTitle;
  };
  for (const Case& c :
       {Case{false, true, {"freq 1 1-9", "freq 1 1-9"}, "Unbalance V/A. From 1 To 5"},
        Case{true, false, {"freq 0 1-9", "freq 0 1-9"}, "Frequency. From 1 To 5"},
        Case{true, true, {"freq 0 1-9", "freq 0 1-9", "freq 1 1-9", "freq 1 1-9"}, "Frequency. From 1 To 5"}}) {
    FakeView v;
    v.shown[kPageFreqUnbal] = {0, 1};
    SectionChoice choice = Choice();
    choice.freqUnb = c.freq;
    choice.unbalance = c.unbalance;
    RunReport(v, choice);
    EXPECT_EQ(v.fills, c.fills);
    ASSERT_FALSE(v.pictures.empty());
    EXPECT_EQ(v.pictures[0].title, c.firstTitle);
  }
}

// The printed report titled the frequency chart "Frequenz / Unsymmetrie%.".
TEST(ReportSections, RegressionTheFrequencyTitleEndedInAPercentSign) {
  FakeView v;
  v.shown[kPageFreqUnbal] = {0};
  SectionChoice choice = Choice();
  choice.freqUnb = true;
  RunReport(v, choice);
  ASSERT_FALSE(v.pictures.empty());
  // The fake's caption for this page has no percent sign, so one in the title could only have been
  // added by the section.
  EXPECT_EQ(v.pictures[0].title.find('%'), std::string::npos) << v.pictures[0].title;
}

TEST(ReportSections, EnergyLossesPrintsOnlyItsFourthChartNamingTheList) {
  FakeView v;
  // All four charts are shown, yet only index 3 may be filled; the list's current text goes into
  // the title in parentheses.
  v.shown[kPageEnergyLosses] = {0, 1, 2, 3};
  v.texts = {{"CBEnergyLosses", "Losses in cables"}};
  SectionChoice choice = Choice();
  choice.energyLosses = true;
  RunReport(v, choice);
  EXPECT_EQ(v.fills, (std::vector<std::string>{"losses 3 1-9", "losses 3 1-9"}));
  EXPECT_EQ(v.pictures[0].title, "Energy Losses (Losses in cables). From 1 To 5");
}

TEST(ReportSections, WaveAndRmsEventsRunFromTheFirstEventBackToEntryZero) {
  FakeView v;
  // Only the three EventoVessor items count as events. They sit at items 1, 3 and 4 but are
  // addressed as entries 0, 1 and 2; the dip and the swell are passed over.
  v.codes = {code::Dip, code::EventoVessor, code::Swell, code::EventoVessor, code::EventoVessor};
  v.eventChannels = {{0, {0, 2}}, {1, {0, 2}}, {2, {0, 2}}};
  SectionChoice choice = Choice();
  choice.waveEvents = true;
  choice.rmsEvents = true;
  RunReport(v, choice);
  // Wave events: 0 at the start, one per event, 0 at the end; RMS events the same.
  EXPECT_EQ(v.entries, (std::vector<int>{0, 0, 1, 2, 0, 0, 0, 0, 1, 1, 2, 2, 0}));
  // Three wave pictures, one per event, and six RMS pictures from three events with channels 0 and
  // 2.
  ASSERT_EQ(v.pictures.size(), 9u);
  EXPECT_EQ(v.pictures[0].title, "Wave Event. filled 0");
  const std::vector<std::string> rms = {"RMS Event. 1", "RMS Event. 1", "RMS Event. 2",
                                        "RMS Event. 2", "RMS Event. 3", "RMS Event. 3"};
  for (size_t i = 0; i < rms.size(); ++i) {
    // The RMS pictures start after the three wave ones. Their titles count events from 1, so entry
    // 0 is "RMS Event. 1", and both channels of an event share a title.
    EXPECT_EQ(v.pictures[3 + i].title, rms[i]);
    EXPECT_TRUE(v.pictures[3 + i].legendSeries);
  }
  EXPECT_EQ(v.fills[3], "rms 0 0-0");
  EXPECT_EQ(v.fills[4], "rms 2 0-0");
}

// Every printed wave and RMS event was titled with the caption of the event
// the tab showed when printing began (event 2 read "RMS Event No. 1: DIP
// <event 1's time>. 2").
TEST(ReportSections, EveryPrintedEventWasTitledWithTheEventTheTabShowed) {
  FakeView v;
  // Makes the caption depend on the entry last chosen, so a caption read before the entry is
  // switched would name the wrong event.
  v.captionsPerEvent = true;
  v.codes = {code::EventoVessor, code::EventoVessor};
  v.eventChannels = {{0, {0}}, {1, {0}}};
  SectionChoice choice = Choice();
  choice.waveEvents = true;
  choice.rmsEvents = true;
  RunReport(v, choice);
  std::vector<std::string> titles;
  for (const auto& p : v.pictures) titles.push_back(p.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Wave Event of entry 0. filled 0", "Wave Event of entry 1. filled 0",
                                              "RMS Event of entry 0. 1", "RMS Event of entry 1. 2"}));
}

// Every printed RMS event drew the channels the panel showed for the event on
// screen: the demonstration's second dip, on L2, printed L3's traces.
TEST(ReportSections, EveryPrintedRmsEventWasDrawnOnThePhaseOfTheEventOnScreen) {
  FakeView v;
  v.codes = {code::EventoVessor, code::EventoVessor};
  v.shown[kPageRMSEvent] = {2, 6};               // the screen shows entry 0
  v.eventChannels = {{0, {2, 6}}, {1, {1, 5}}};  // its phase L3, entry 1's L2
  SectionChoice choice = Choice();
  choice.rmsEvents = true;
  RunReport(v, choice);
  // Channels are asked for per entry: 2 and 6 for entry 0, 1 and 5 for entry 1. Going by the
  // charts shown on screen would give 2 and 6 twice.
  EXPECT_EQ(v.fills, (std::vector<std::string>{"rms 2 0-0", "rms 6 0-0", "rms 1 0-0", "rms 5 0-0"}));
}

TEST(ReportSections, EventProfilesByChannelMaskAndProfilePosition) {
  FakeView v;
  v.codes = {code::PerfilRMS, code::Dip, code::PerfilRMS};
  // Item 0 has channels 0 and 2, item 2 has channel 1; bit 0 is the first channel.
  v.masks = {{0, 0b101}, {2, 0b010}};
  v.exists[kPageEventProfiles] = {0, 1};  // channel 2 has no chart
  SectionChoice choice = Choice();
  choice.eventProfiles = true;
  RunReport(v, choice);
  // Channel 2 is skipped because it has no chart. The second profile is item 2 but is passed as
  // position 1, as the dip between them is not a profile.
  EXPECT_EQ(v.fills, (std::vector<std::string>{"profile 0 0-0", "profile 1 1-0"}));
  EXPECT_EQ(v.pictures[1].title, "Event Profiles. filled 1");
}

// The channels of one event profile and of one RMS event print as a stack
// (their plots line up); each wave event is a chart of its own.
TEST(ReportSections, AnEventsChannelChartsAreOneStack) {
  FakeView v;
  v.codes = {code::PerfilRMS, code::EventoVessor, code::PerfilRMS, code::EventoVessor};
  v.masks = {{0, 0b011}, {2, 0b001}};
  v.exists[kPageEventProfiles] = {0, 1};
  v.eventChannels = {{0, {0, 2}}, {1, {0, 2}}};
  SectionChoice choice = Choice();
  choice.eventProfiles = true;
  choice.waveEvents = true;
  choice.rmsEvents = true;
  // The range callback can stay empty, because the sections are only asked for their stacks and
  // nothing is printed.
  const ReportSections sections = BuildReportSections(v, choice, {});
  ASSERT_EQ(sections.whole.size(), 3u);
  // A section without a stackOf counts as one whose charts all stand alone, the same as an answer
  // of -1.
  const auto stacks = [](const WholeRangeSection& s, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(s.stackOf ? s.stackOf(i) : -1);
    return out;
  };
  // Masks 0b011 and 0b001 make charts 0 and 1 the first profile and chart 2 the second; index 3
  // lies past the last chart and belongs to no stack.
  EXPECT_EQ(stacks(sections.whole[0], 4), (std::vector<int>{0, 0, 1, -1}));
  EXPECT_EQ(stacks(sections.whole[1], 3), (std::vector<int>{-1, -1, -1}));
  // Two events with two channels each give charts 0 to 3; index 4 is past the end.
  EXPECT_EQ(stacks(sections.whole[2], 5), (std::vector<int>{0, 0, 1, 1, -1}));
}

// The slot is printed in all three cases, even as an empty picture. A shown power wave chart goes
// before the other two outcomes and is filled from the view's own bounds, 10 to 20, not from the
// plan's.
TEST(ReportSections, WaveformSlotIsEmptyWithoutAPowerWave) {
  struct Case {
    bool powerWave, powerWaveChart;
    ReportPicture picture;
    std::vector<std::string> fills;
  };
  for (const Case& c :
       {Case{false, false, ReportPicture::None, {}}, Case{true, false, ReportPicture::Waveform, {"other 0 0-0"}},
        Case{false, true, ReportPicture::OffScreen, {"power wave 0 10-20"}}}) {
    FakeView v;
    v.powerWave = c.powerWave;
    if (c.powerWaveChart) v.shown[kPagePowerWave] = {0};
    v.shown[kPageVoltsAmps] = {0};
    SectionChoice choice = Choice();
    choice.voltsAmps = true;
    choice.waveforms = true;
    RunReport(v, choice);
    // Two windows of Voltage and Current, then the waveform slot.
    ASSERT_EQ(v.pictures.size(), 3u);
    EXPECT_EQ(v.pictures[2].picture, c.picture);
    // Skips the two Voltage and Current fills, which the plan's two windows put first.
    std::vector<std::string> fills(v.fills.begin() + 2, v.fills.end());
    EXPECT_EQ(fills, c.fills);
    if (c.powerWaveChart) {
      // The waveform belongs to no window, so its title takes the range printed last, here the
      // second window's.
      EXPECT_EQ(v.pictures[2].title, "Waveform. From 5 To 9");
    }
    // The next picture is the off-screen chart's again.
    EXPECT_EQ(v.picture, ReportPicture::OffScreen);
  }
}

TEST(ReportSections, PrintStylingOfTheOffScreenChart) {
  TChart chart;
  // Legend, right axis and bottom title are switched on first, so the checks below prove that the
  // styling turned them off.
  chart.Legend.Visible = true;
  chart.RightAxis().Visible = true;
  chart.BottomAxis().Title.Caption = "time";
  StyleChartForPrint(chart, 42);
  EXPECT_FALSE(chart.Legend.Visible);
  EXPECT_EQ(chart.Legend.ShadowSize, 0);
  EXPECT_FALSE(chart.View3D);
  EXPECT_FALSE(chart.RightAxis().Visible);
  EXPECT_FALSE(chart.RightAxis().Grid.Visible);
  // The width passed in is used as it is for the left axis labels.
  EXPECT_EQ(chart.LeftAxis().LabelsSize, 42);
  EXPECT_EQ(chart.LeftAxis().Grid.Style, psDot);
  EXPECT_EQ(chart.BottomAxis().LabelStyle, talValue);
  EXPECT_TRUE(chart.BottomAxis().Title.Caption.empty());
  EXPECT_EQ(chart.Title.Font.Size, 10);
  EXPECT_EQ(chart.Title.Font.Color, clBlack);
  EXPECT_EQ(chart.BackWallPen.Width, 2);
}

// The Mains Signaling section of the printed report showed the right-axis
// title "Total" that the Power section had left on the shared print chart.
TEST(ReportSections, PrintStylingClearsTheRightAxisTitleOfAnEarlierSection) {
  TChart chart;
  // Both titles are filled in to show the difference: the right one must go, since a section that
  // does not use that axis would not overwrite it.
  chart.RightAxis().Title.Caption = "Total";
  chart.LeftAxis().Title.Caption = "L1N ( kW)";
  StyleChartForPrint(chart, 42);
  EXPECT_TRUE(chart.RightAxis().Title.Caption.empty());
  EXPECT_EQ(chart.LeftAxis().Title.Caption, "L1N ( kW)");  // every section writes its own
}

// A title of two lines keeps room for both above the plot.
TEST(ReportSections, TwoLineTitleKeepsRoomForBothLines) {
  TChart one, two;
  one.Title.Text = "Energy. From 1 To 5";
  two.Title.Text = "Energy. From 1 To 5\nAggregation interval:  15m. 30s.";
  // The height comes from the text measure in use, not from a fixed number. Both charts keep the
  // same default title font, so one extra line should lower the plot's top by exactly this much.
  const int line = CurrentTextMeasure().TextHeight(one.Title.Font);
  EXPECT_EQ(two.ChartRect().Top - one.ChartRect().Top, line);
}

}  // namespace
}  // namespace ks::reports
