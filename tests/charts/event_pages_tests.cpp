// The fillers of the event and waveform pages (inrush, event profiles,
// waveforms, transients, wave and RMS events, rapid voltage changes),
// asserted on the chart kit's model of small in-memory measurements.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <regex>
#include <string>

#include "app/charts/event_profile_page.h"
#include "app/charts/inrush_page.h"
#include "app/charts/kit/label_format.h"
#include "app/charts/phase_colours.h"
#include "app/charts/rvc_page.h"
#include "app/charts/transients_page.h"
#include "app/charts/wave_event_pages.h"
#include "app/charts/waveform_page.h"
#include "app/model/event_records.h"
#include "app/model/medida.h"
#include "app/model/record_bits.h"
#include "tests/charts/panel_fakes.h"
#include "tests/container/container_fixture.h"
#include "tests/support/german_locale.h"
#include "tools/demo/demo_measurement.h"

namespace ks::charts {
namespace {

// A whole day number, so the base time is midnight and offsets read directly as times of day.
constexpr double kDay0 = 46000.0;
constexpr double kSecond = 1.0 / 86400.0;
constexpr double kMsDay = 1.0 / 86400000.0;

// Stands in for the application's view: it serves the store, configuration and cache that the
// fillers read, and records what they call back. Each test builds its own, adds records, takes a
// Host, adjusts it and runs one or more fills on chart.
class FakeEventView : public testing::FakeView, public FillerView {
 public:
  FakeEventView() {
    test::UseBuiltLibrary();
    storage = std::make_unique<ks::vector>();
    storage->SetOwnerDeviceType(test::kMemoryOwner);
    config.NomFa = 'E';
    config.Topol = 0;
    config.FNom = 50.0f;
    // Limits no filler would choose. A test that finds 7777 afterwards knows that the axis was not
    // scaled.
    chart.LeftAxis().Minimum = -7777;
    chart.LeftAxis().Maximum = 7777;
  }
  void Add(const Base& r) {
    storage->AppendCopy(r);
    // The cache was built from the earlier contents of the store, so it is dropped and
    // CurrentCache builds a new one on the next request.
    cache.reset();
  }

  const RecordCountTable& Counters() const override { return counts; }
  int32_t InrushCount() const override { return 0; }
  const Configuration& MeasurementConfig() const override { return config; }
  const ks::vector& Store() const override { return *storage; }
  double ViewWindowStart() const override { return kDay0; }
  double ViewWindowEnd() const override { return kDay0 + 3; }
  CacheManager* CurrentCache() override {
    // Built on first use over the same three days that ViewWindowStart and ViewWindowEnd report.
    // The two must stay in step, or a filler would ask for records outside the cached span.
    if (!cache) cache = std::make_unique<CacheManager>(kDay0, kDay0 + 3, storage.get());
    return cache.get();
  }
  GraficosPanel* PanelOfPage(int page) override { return FakeView::PanelOfPage(page); }
  bool PageBoxChecked(std::string_view) const override { return false; }
  bool PageBoxEnabled(std::string_view) const override { return true; }
  void SetPageBoxChecked(std::string_view, bool) override {}

  // The callbacks and pointers refer to this view, so the returned host must not outlive it. Every
  // call gives a fresh host with its channels on, and changes made to one do not carry over to the
  // next.
  EventPageHost Host() {
    EventPageHost h;
    // The colour is the name's hash cut to 24 bits: repeatable within a run, but not a value to
    // write into an expectation.
    h.traceColor = [](const std::string& name) { return static_cast<TColor>(std::hash<std::string>{}(name)&0xFFFFFF); };
    // The request is recorded before the range check, so selections also shows refused indices. An
    // index outside 0 to selectorItems - 1 is answered with -1.
    h.selectNumber = [this](int index) {
      selections.push_back(index);
      return index >= 0 && index < selectorItems ? index : -1;
    };
    h.updateEventButtons = [this] { ++eventButtons; };
    h.panelView = this;
    h.waveformChannels.fill(true);
    h.powerWaveChannels.fill(true);
    h.transientChannels.fill(true);
    h.waveEventChannels.fill(true);
    h.scrollBar = &bar;
    return h;
  }

  RecordCountTable counts;
  std::unique_ptr<ks::vector> storage;
  // Declared after storage, which it points to, so that it is destroyed first.
  std::unique_ptr<CacheManager> cache;
  TChart chart;
  ScrollBarState bar;
  std::vector<int> selections;
  int selectorItems = 10;
  int eventButtons = 0;
};

// Returns the first series with the title, or null when there is none.
const ChartSeries* Titled(const TChart& chart, const std::string& title) {
  for (int i = 0; i < chart.SeriesCount(); ++i)
    if (chart.Series(i)->Title == title) return chart.Series(i);
  return nullptr;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  // The length test comes first because the subtraction would wrap round for a string shorter than
  // its tail.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// ---- Inrush current

InrushCurrent Inrush(int timeBase, int points) {
  InrushCurrent r;
  r.timeStamp = kDay0;
  r.timeBase = timeBase;
  r.traceNumber = 4;
  // 12.3 has no exact float, so widening it to double gives 12.3000001907349. The title tests use
  // this to check that the text is rounded.
  r.triggerLevel = 12.3f;
  r.hasMinCurve = r.hasMaxCurve = 1;
  r.minCurve.resize(static_cast<uint32_t>(points));
  r.maxCurve.resize(static_cast<uint32_t>(points));
  // Mirrored ramps: point i is -i in the minimum curve and +i in the maximum, so the two curves
  // differ everywhere but at point 0.
  for (int i = 0; i < points; ++i) {
    r.minCurve[static_cast<uint32_t>(i)] = -static_cast<float>(i);
    r.maxCurve[static_cast<uint32_t>(i)] = static_cast<float>(i);
  }
  return r;
}

TEST(FillInrushChart, TimeBaseTwoSpansTenSecondsInStepsOfItsPeriod) {
  FakeEventView v;
  v.Add(Inrush(2, 240));
  EventPageHost h = v.Host();
  // A switched-off curve must still be created and filled, only inactive, which is why two series
  // are expected below.
  h.inrush.min = false;
  FillInrushChart(v, h, &v.chart, 0, true);
  ASSERT_EQ(v.chart.SeriesCount(), 2);
  const ChartSeries* min = Titled(v.chart, "Min");
  ASSERT_NE(min, nullptr);
  EXPECT_FALSE(min->Active);  // the page's Min flag is off: drawn hidden
  ASSERT_EQ(min->Count(), 240);
  EXPECT_DOUBLE_EQ(min->XValue(0), 0.0);
  EXPECT_DOUBLE_EQ(min->XValue(1), 0.042);
  // The points are 0.042 s apart, so the last of 240 stands at 239 * 0.042 = 10.038 s.
  EXPECT_NEAR(min->XValue(239), 10.038, 1e-12);
  EXPECT_FALSE(min->XDateTime);
  EXPECT_TRUE(Titled(v.chart, "Max")->Active);
  EXPECT_NEAR(v.chart.BottomAxis().DesiredIncrement, 0.5, 1e-12);  // round, near 12 x 0.042
  // "Trigger = 12,3000001907349A": the float's double, and no blank before the unit.
  EXPECT_TRUE(EndsWith(v.chart.Title.Text, "Trigger = 12.3 A")) << v.chart.Title.Text;
  EXPECT_EQ(v.chart.Title.Text.rfind("Trace No. 4", 0), 0u);
  EXPECT_EQ(v.chart.LeftAxis().Title.Caption, "Peak Current (A)");
  // The selector counts from 0, so trace number 4 selects index 3.
  EXPECT_EQ(v.selections, std::vector<int>{3});
  EXPECT_EQ(v.eventButtons, 1);
}

// inrush.hxqo: "Trigger = 12.3 A" above "T = 0.042sec" and "Time base =
// 10sec" (and "1sec250msec" for the slowest base): every number of the page's
// titles stands one blank before its unit.
TEST(FillInrushChart, RegressionItsTimesWereWrittenWithoutTheBlankItsTriggerHas) {
  // Matches a digit with a letter directly behind it, that is, a unit written without its blank.
  const std::regex glued("[0-9][A-Za-z]");
  // Bases 0 to 5 are the known ones; the next test shows what base 6 gives.
  for (int timeBase = 0; timeBase < 6; ++timeBase) {
    FakeEventView v;
    v.Add(Inrush(timeBase, 240));
    FillInrushChart(v, v.Host(), &v.chart, 0, true);
    const std::string bottom = v.chart.BottomAxis().Title.Caption;
    EXPECT_FALSE(std::regex_search(bottom, glued)) << bottom;
    EXPECT_NE(bottom.find(" sec     Time base = "), std::string::npos) << bottom;
    // Anchored at the end and limited to whole numbers, so a time base split into seconds and
    // milliseconds does not match.
    EXPECT_TRUE(std::regex_search(bottom, std::regex(" = [0-9]+ sec     Time \\(s\\)$"))) << bottom;
    EXPECT_TRUE(EndsWith(v.chart.Title.Text, "Trigger = 12.3 A")) << v.chart.Title.Text;
  }
}

TEST(FillInrushChart, BottomTitleNamesPeriodAndSpanOrOnlyTheCaptionsForAnUnknownBase) {
  // The span in the title is the period times 240 points: exactly 300 s for base 5, and 0.96 s,
  // written as 1 sec, for base 0. The 480 points are the 240 of both curves together. An unknown
  // base has no period: the title stops after "T = " and nothing is drawn.
  struct Case {
    int timeBase;
    const char* title;
    int points;  // of both series
  } cases[] = {{0, "     T = 0.004 sec     Time base = 1 sec     Time (s)", 480},
               {5, "     T = 1.25 sec     Time base = 300 sec     Time (s)", 480},
               {6, "     T = ", 0}};
  for (const Case& c : cases) {
    FakeEventView v;
    v.Add(Inrush(c.timeBase, 240));
    FillInrushChart(v, v.Host(), &v.chart, 0, true);
    EXPECT_EQ(v.chart.BottomAxis().Title.Caption, c.title);
    int points = 0;
    for (int i = 0; i < v.chart.SeriesCount(); ++i) points += v.chart.Series(i)->Count();
    EXPECT_EQ(points, c.points) << c.timeBase;
  }
}

// The period kept its '.' for a German user: the texts were literals.
TEST(FillInrushChart, GermanBottomTitleWritesThePeriodWithADecimalComma) {
  test::GermanLocale de;
  KS_REQUIRE_GERMAN_LOCALE(de);
  FakeEventView v;
  v.Add(Inrush(2, 240));
  FillInrushChart(v, v.Host(), &v.chart, 0, true);
  // Only the decimal separator follows the locale here; the captions stay in English.
  EXPECT_EQ(v.chart.BottomAxis().Title.Caption, "     T = 0,042 sec     Time base = 10 sec     Time (s)");
}

TEST(FillInrushChart, AnItemThatIsNoInrushRecordLeavesTheChartAlone) {
  FakeEventView v;
  VRT other;
  other.timeStamp = kDay0;
  v.Add(other);
  v.chart.AddNew<TFastLineSeries>()->Title = "kept";
  // One index before the store, one that holds a record of another type, and one past the end. In
  // each case the filler must return before it clears the chart or moves the selector.
  for (int item : {-1, 0, 1}) FillInrushChart(v, v.Host(), &v.chart, item, true);
  EXPECT_EQ(v.chart.SeriesCount(), 1);
  EXPECT_TRUE(v.selections.empty());
}

// ---- Event profiles

PerfilRMS Profile(int position, uint8_t mask, bool max, bool avg, bool min, int points) {
  PerfilRMS p;
  // A quarter day and 250 ms gives 06:00:00.250, so the title has milliseconds to show.
  p.timeStamp = kDay0 + 0.25 + 250 * kMsDay;
  p.interval = kSecond;
  p.listPosition = position;
  p.profileMask = mask;
  p.hasMaxProfile = max;
  p.hasAvgProfile = avg;
  p.hasMinProfile = min;
  // The eight channels get curves whatever the mask and the three flags say, so a filler that
  // ignores those would draw too much and be noticed.
  for (int c = 0; c < 8; ++c)
    for (int k = 0; k < points; ++k) {
      // The maximum rises from 240, the minimum falls from 220 and the average stays at 230, so
      // the curves do not touch.
      p.maxProfile[c].push_back(240.0f + k);
      p.avgProfile[c].push_back(230.0f);
      p.minProfile[c].push_back(220.0f - k);
    }
  return p;
}

// The same channel number means different phases in different topologies: channel 1 is L23 in
// topology 4, and channel 2 is L31 in topology 6. The naming letter chooses the phase names, as
// 'U' gives CN where an 'E' case has names such as L1N.
TEST(FillEventProfileChart, LeftTitleTakesThePhaseNameOfTopologyAndNaming) {
  struct Case {
    int channel;
    int32_t topology;
    char naming;
    const char* title;
  } cases[] = {{1, 4, 'E', "L23 (V)"},
               {5, 4, 'E', "L2N (V)"},
               {6, 1, 'U', "CN (V)"},
               {2, 6, 'E', "L31 (V)"},
               {0, 0, 'E', "L1N (V)"}};
  for (const Case& c : cases) {
    FakeEventView v;
    v.config.Topol = c.topology;
    v.config.NomFa = c.naming;
    v.Add(Profile(0, 0xFF, true, true, true, 3));
    EventPageHost h = v.Host();
    // Maps the entries of the page to items of the store; entry 0 is item 0 here.
    h.profileList = {0};
    FillEventProfileChart(v, h, &v.chart, c.channel, 0, true);
    EXPECT_EQ(v.chart.LeftAxis().Title.Caption, c.title) << c.channel << " " << c.topology;
  }
}

TEST(FillEventProfileChart, AverageOnlyProfileOfTwoMinutesGivesOneInvertedStairSeries) {
  FakeEventView v;
  v.Add(Profile(1, 0x01, false, true, false, 120));
  v.Add(Profile(0, 0x01, true, true, true, 120));
  EventPageHost h = v.Host();
  // The list is in the reverse of the store's order: entry 1 is store item 0, the profile with
  // averages only. Taking the entry as a store index would draw the other profile with its three
  // curves.
  h.profileList = {1, 0};
  FillEventProfileChart(v, h, &v.chart, 0, 1, true);
  ASSERT_EQ(v.chart.SeriesCount(), 1);
  const auto* s = dynamic_cast<const TFastLineSeries*>(v.chart.Series(0));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Title, "Avg");
  EXPECT_EQ(s->SeriesColor, PhaseColour(Phase::L1));
  EXPECT_EQ(s->Pen.Style, psSolid);
  EXPECT_TRUE(s->Stairs && s->InvertedStairs && s->XDateTime);
  ASSERT_EQ(s->Count(), 120);
  // Times are counted from the start of the profile, not from its time stamp. With one second
  // between points, the last of 120 is at 119 s.
  EXPECT_EQ(s->XValue(0), 0.0);
  EXPECT_NEAR(s->XValue(119), 119 * kSecond, 1e-15);  // 1:59
  EXPECT_EQ(v.chart.BottomAxis().DateTimeFormat, "n:ss");
  EXPECT_EQ(v.chart.BottomAxis().Title.Caption, "minutes:seconds");
  EXPECT_EQ(v.chart.Title.Text.rfind("Event Profile No. 2 of 2     ", 0), 0u) << v.chart.Title.Text;
  EXPECT_TRUE(EndsWith(v.chart.Title.Text, " 250msec")) << v.chart.Title.Text;
  EXPECT_EQ(v.selections, std::vector<int>{1});
}

// The axis read "Minuten.Sekunden" over the labels "0:05, 0:10": the title
// joined minutes and seconds with a point, which reads as a decimal minute,
// while the labels join them with the time separator.
TEST(FillEventProfileChart, RegressionTheProfileAxisTitleJoinedMinutesAndSecondsUnlikeItsLabels) {
  FakeEventView v;
  v.Add(Profile(0, 0x01, true, true, true, 10));
  EventPageHost h = v.Host();
  h.profileList = {0};
  FillEventProfileChart(v, h, &v.chart, 0, 0, true);
  const TChartAxis& bottom = v.chart.BottomAxis();
  const std::string label = charts::FormatDateTimePicture(bottom.DateTimeFormat, 5 * kSecond);
  ASSERT_EQ(label, "0:05");
  // The separator is cut out of the label itself: the second character of "0:05". The check
  // therefore ties the title to the labels and not to a fixed colon.
  EXPECT_EQ(bottom.Title.Caption, "minutes" + label.substr(1, 1) + "seconds");
}

TEST(FillEventProfileChart, EntryOutsideTheListOrWithoutARecordIsClearedAndUntitled) {
  FakeEventView v;
  v.Add(Profile(0, 0xFF, true, true, true, 3));
  EventPageHost h = v.Host();
  h.profileList = {0, 7};  // item 7 does not exist
  // Entries -1 and 2 lie outside the list of two; entry 1 is in the list but points to an item the
  // store does not have.
  for (int entry : {-1, 2, 1}) {
    // Leftovers are put on the chart each time, so the test shows that they are removed and not
    // merely that nothing is added.
    v.chart.AddNew<TFastLineSeries>();
    v.chart.Title.Text = "old";
    FillEventProfileChart(v, h, &v.chart, 0, entry, true);
    EXPECT_EQ(v.chart.SeriesCount(), 0);
    EXPECT_EQ(v.chart.Title.Text, "");
    EXPECT_EQ(v.chart.LeftAxis().Maximum, 7777);  // not scaled
  }
  EXPECT_TRUE(v.selections.empty());
  EXPECT_EQ(v.eventButtons, 0);
}

// ---- Waveforms

Medida Wave(double t, uint8_t mask, float max, float avg, float min) {
  Medida m;
  m.type = code::Waveform;
  m.timeStamp = t;
  m.SetChannels(mask, MaskBitCount(mask));
  // Values are packed: slot s belongs to the s-th channel set in the mask, not to channel s. With
  // mask 0x21, channel 0 uses slot 0 and channel 5 uses slot 1. Adding s to maxima and averages
  // makes a wrong slot visible.
  for (uint32_t s = 0; s < static_cast<uint32_t>(MaskBitCount(mask)); ++s) {
    m.maxValues[s] = max + static_cast<float>(s);
    m.avgValues[s] = avg + static_cast<float>(s);
    m.minValues[s] = min;
  }
  return m;
}

TEST(FillWaveformChart, DrawsAveragesWhenItemZeroHasZeroBoundsAndMaximaOtherwise) {
  // The choice is made once, from item 0, for the whole chart. The second record has a maximum of
  // 9 in both runs, yet is drawn with its average of 3 when item 0 has zero maximum and minimum.
  for (bool zero : {true, false}) {
    FakeEventView v;
    v.Add(Wave(kDay0, 0x01, zero ? 0.0f : 5.0f, 2.0f, 0.0f));
    v.Add(Wave(kDay0 + kMsDay, 0x01, 9.0f, 3.0f, 0.0f));
    FillWaveformChart(v, v.Host(), &v.chart, 0, 300);
    ASSERT_EQ(v.chart.SeriesCount(), 1);
    EXPECT_EQ(v.chart.Series(0)->YValue(1), zero ? 3.0 : 9.0);
  }
}

TEST(FillWaveformChart, WindowDrawsItsItemsSkippingOtherCodesAndValuesComeFromPackedSlots) {
  FakeEventView v;
  // Channels 0 and 5: channel 5 sits in slot 1.
  for (int i = 0; i < 400; ++i) {
    // A record of another type in the middle of the run. It must be skipped but still take up its
    // index, so the x values jump from 9 to 11.
    if (i == 10) {
      VRT other;
      other.timeStamp = kDay0 + i * kMsDay;
      v.Add(other);
      continue;
    }
    v.Add(Wave(kDay0 + i * kMsDay, i == 20 ? 0x01 : 0x21, 100.0f, 10.0f, 1.0f));
  }
  FillWaveformChart(v, v.Host(), &v.chart, 0, 300);
  ASSERT_EQ(v.chart.SeriesCount(), 2);
  const ChartSeries* volts = Titled(v.chart, "L1(V)");
  const ChartSeries* amps = Titled(v.chart, "L2(A)");
  ASSERT_TRUE(volts && amps);
  // The end of the window is exclusive: items 0 to 299 are 300, less the one of another type. The
  // current loses one more, at item 20, and gives 298.
  EXPECT_EQ(volts->Count(), 299);
  EXPECT_EQ(volts->XValue(0), 0);
  EXPECT_EQ(volts->XValue(10), 11);  // item 10 is no waveform
  EXPECT_EQ(volts->XValue(298), 299);
  EXPECT_EQ(amps->Count(), 298);  // item 20 lacks channel 5
  // Channel 5 sits in slot 1, where the maximum is 100 + 1.
  EXPECT_EQ(amps->YValue(0), 101.0);
  EXPECT_EQ(amps->VertAxis, aRightAxis);
  EXPECT_EQ(amps->Pen.Width, 2);
}

TEST(FillWaveformChart, EmptyStoreOrWindowOutsideItClearsTheChart) {
  FakeEventView v;
  v.chart.AddNew<TFastLineSeries>();
  FillWaveformChart(v, v.Host(), &v.chart, 0, 300);
  EXPECT_EQ(v.chart.SeriesCount(), 0);
  v.Add(Wave(kDay0, 0x01, 1, 1, 1));
  // One window starts past the only item. The other ends at 0, which is exclusive, so item 0 is
  // not in it.
  for (auto [from, to] : {std::pair{5, 300}, std::pair{-10, 0}}) {
    v.chart.AddNew<TFastLineSeries>();
    FillWaveformChart(v, v.Host(), &v.chart, from, to);
    EXPECT_EQ(v.chart.SeriesCount(), 0);
  }
}

// Unlike FillWaveformChart, this filler includes the end, so 0 to 750 gives 751 points. It plots
// averages, and its x values are times and not item numbers.
TEST(FillPowerWaveChart, EndIsInclusiveAndAxesFollowWhatWasDrawn) {
  FakeEventView v;
  VRT lead;
  lead.timeStamp = kDay0;
  v.Add(lead);  // the waveform run starts at item 1
  for (int i = 0; i < 800; ++i) v.Add(Wave(kDay0 + (i + 1) * kMsDay, i == 3 ? 0x01 : 0x11, 9.0f, 4.0f, 0.0f));
  EventPageHost h = v.Host();
  // Window positions are relative to this base, so position 0 is store item 1, the first waveform
  // behind the other record.
  h.powerWaveBase = 1;
  FillPowerWaveChart(v, h, &v.chart, 0, 750);
  const ChartSeries* volts = Titled(v.chart, "L1(V)");
  const ChartSeries* amps = Titled(v.chart, "L1(A)");
  ASSERT_TRUE(volts && amps);
  EXPECT_EQ(volts->Count(), 751);
  EXPECT_EQ(amps->Count(), 750);  // one record lacks the current channel
  EXPECT_EQ(volts->YValue(0), 4.0);
  EXPECT_EQ(amps->YValue(0), 5.0);  // average at the packed slot
  EXPECT_EQ(volts->XValue(0), kDay0 + kMsDay);
  EXPECT_TRUE(v.chart.LeftAxis().Visible && v.chart.RightAxis().Visible);
  EXPECT_TRUE(v.bar.visible);

  // With only channel 0 left there is no current to draw, so the right axis must be hidden again
  // on the same chart.
  h.powerWaveChannels = {true, false, false, false, false, false, false, false};
  FillPowerWaveChart(v, h, &v.chart, 0, 750);
  EXPECT_TRUE(v.chart.LeftAxis().Visible);
  EXPECT_FALSE(v.chart.RightAxis().Visible);

  // Position 800 plus the base is item 801, while the last of the store's 801 items is 800.
  FillPowerWaveChart(v, h, &v.chart, 800, 900);  // past the store
  EXPECT_EQ(v.chart.SeriesCount(), 0);
}

TEST(FillReportWaveformChart, CurrentsOnFourAndFiveTakeTheirPhasesColoursOnTheRightAxis) {
  FakeEventView v;
  // Mask 0x30 sets channels 4 and 5 only, so the currents sit in slots 0 and 1 with no voltage
  // before them.
  for (int i = 0; i < 20; ++i) v.Add(Wave(kDay0 + i * kMsDay, 0x30, 3.0f, 1.0f, -3.0f));
  FillReportWaveformChart(v, v.Host(), &v.chart);
  ASSERT_EQ(v.chart.SeriesCount(), 2);
  EXPECT_EQ(v.chart.Series(0)->SeriesColor, PhaseColour(Phase::L1));
  EXPECT_EQ(v.chart.Series(1)->SeriesColor, PhaseColour(Phase::L2));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(v.chart.Series(i)->VertAxis, aRightAxis);
    EXPECT_EQ(v.chart.Series(i)->Pen.Width, 2);
    EXPECT_EQ(v.chart.Series(i)->Count(), 20);
  }
  EXPECT_TRUE(v.chart.RightAxis().Automatic);
}

TEST(ReportCurrentAxisFactor, RoundsTheRatioDownToOneTwoOrFiveTimesAPowerOfTen) {
  // The factor is the first value divided by the second, rounded down: 300 / 10 = 30 gives 20, 300
  // / 50 = 6 gives 5 and 230 / 1.1 = 209 gives 200. The factor is 1 for a voltage of 0, and also
  // for a current as small as 0.01, whose ratio would be 30000.
  struct Case {
    double v, s, k;
  } cases[] = {{300, 10, 20}, {300, 50, 5}, {300, 0.01, 1}, {0, 10, 1}, {230, 2.3, 100}, {230, 1.1, 200}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ReportCurrentAxisFactor(c.v, c.s), c.k) << c.v << " " << c.s;
}

// ---- Transients

Transitorio Transient(int number, uint8_t mask, const std::vector<int>& counts) {
  Transitorio t;
  t.timeStamp = kDay0;
  t.number = number;
  t.mask = mask;
  for (size_t c = 0; c < 8; ++c) {
    // Channels beyond the given counts get no samples, so a short list is enough for the first
    // channels.
    const uint32_t n = c < counts.size() ? static_cast<uint32_t>(counts[c]) : 0;
    t.samples[c].resize(n);
    for (uint32_t i = 0; i < n; ++i) t.samples[c][i] = 64.0f;
  }
  return t;
}

TEST(FillTransientsPage, MillisecondsPerSampleAndTheSampleScaling) {
  FakeEventView v;
  v.Add(Transient(3, 0x01, {1280}));
  EventPageHost h = v.Host();
  h.transientCount = 5;
  FillTransientsPage(v, h, &v.chart, 0, 0, 0, 32000, true);
  ASSERT_EQ(v.chart.SeriesCount(), 1);
  const ChartSeries* s = v.chart.Series(0);
  ASSERT_EQ(s->Count(), 1280);
  // At 32000 samples per second one sample lasts 1000 / 32000 = 0.03125 ms, and the last of 1280
  // stands at 39.96875 ms. Both are exact in binary, so they can be compared with EXPECT_EQ.
  EXPECT_EQ(s->XValue(1), 0.03125);
  EXPECT_EQ(s->XValue(1279), 39.96875);
  // A stored 64 is drawn as about the square root of 2, but not exactly: the expected value
  // differs from it by more than the tolerance, so it cannot be replaced by sqrt(2).
  EXPECT_NEAR(s->YValue(0), 1.41421359, 1e-8);
  EXPECT_EQ(v.chart.Title.Text.rfind("Transient No. 3 of 5     ", 0), 0u) << v.chart.Title.Text;
  // Transient number 3 selects index 2, as with the inrush traces.
  EXPECT_EQ(v.selections, std::vector<int>{2});
  EXPECT_EQ(v.chart.RightAxis().Title.Caption, "Amps");
}

TEST(FillTransientsPage, EachChannelStopsAtItsOwnCountAndTheStartIsAtLeastZero) {
  // An end of 0 means up to the channel's last sample; any other end is exclusive. A start of -5
  // is raised to 0, so -5 to 10 gives ten points. Starting at 700 leaves nothing of the 640
  // samples of channel 0 and 580 of the 1280 of channel 4.
  struct Case {
    int start, end;
    int first, second;  // points of channel 0 (640 samples) and 4 (1280)
  } cases[] = {{0, 0, 640, 1280}, {0, 1000, 640, 1000}, {-5, 10, 10, 10}, {700, 0, 0, 580}};
  for (const Case& c : cases) {
    FakeEventView v;
    v.Add(Transient(1, 0x11, {640, 0, 0, 0, 1280}));
    FillTransientsPage(v, v.Host(), &v.chart, 0, c.start, c.end, 32000, true);
    ASSERT_EQ(v.chart.SeriesCount(), 2);
    EXPECT_EQ(v.chart.Series(0)->Count(), c.first) << c.start << ".." << c.end;
    EXPECT_EQ(v.chart.Series(1)->Count(), c.second) << c.start << ".." << c.end;
  }
}

// ---- Wave events

std::unique_ptr<EventoVessor> WaveEvent(uint32_t samples, uint32_t halves) {
  auto e = std::make_unique<EventoVessor>(1, samples, halves);
  e->timeStamp = kDay0;
  e->eventNumber = 0;
  e->sampleTimes.resize(samples);
  // Samples are 0.2 ms apart and half cycles, further down, 10 ms.
  for (uint32_t i = 0; i < samples; ++i) e->sampleTimes[i] = kDay0 + i * 0.2 * kMsDay;
  e->waveforms.resize(8);
  for (uint32_t c = 0; c < 8; ++c) {
    e->waveforms[c].samples.resize(samples);
    // Every sample holds its channel's number, so a curve shows which channel it came from.
    for (uint32_t i = 0; i < samples; ++i) e->waveforms[c].samples[i] = c;
  }
  e->halfCycleTimes.resize(halves);
  e->halfCycles.resize(halves);
  for (uint32_t h = 0; h < halves; ++h) {
    e->halfCycleTimes[h] = kDay0 + h * 10 * kMsDay;
    // Minimum 1, maximum 3 and average 2, in the order of the structure's fields, which is not the
    // order in which the page draws them.
    for (CycData& d : e->halfCycles[h].channels) d = {1.0f, 3.0f, 2.0f, 0};
  }
  return e;
}

TEST(FillWaveEventChart, ScrollBarWindowAndIncrementByNominalFrequency) {
  // The visible window is a fifth of the event and starts in its middle: (3750 - 750) / 2 = 1500
  // at 50 Hz and (4500 - 900) / 2 = 1800 at 60 Hz. At 400 Hz the event's 750 samples are shown
  // whole, so the bar has no range and the axis ends at the last index, 749.
  struct Case {
    float fNom;
    uint32_t samples;
    int pageSize, position, from, to, ms;
  } cases[] = {// The thumb where the window starts; the round step nearest 23, 16, 2 ms.
               {50, 3750, 750, 1500, 1500, 2250, 25},
               {60, 4500, 900, 1800, 1800, 2700, 20},
               {400, 750, 0, 0, 0, 749, 2}};
  for (const Case& c : cases) {
    FakeEventView v;
    v.config.FNom = c.fNom;
    auto e = WaveEvent(c.samples, 0);
    v.Add(*e);
    EventPageHost h = v.Host();
    h.eventList = {0};
    h.currentEvent = 0;
    FillWaveEventChart(v, h, &v.chart);
    EXPECT_TRUE(v.bar.visible);
    EXPECT_EQ(v.bar.maximum, c.fNom == 400 ? 0 : static_cast<int>(c.samples));
    EXPECT_EQ(v.bar.pageSize, c.pageSize);
    EXPECT_EQ(v.bar.position, c.position);
    EXPECT_EQ(v.chart.BottomAxis().Minimum, e->sampleTimes[static_cast<uint32_t>(c.from)]) << c.fNom;
    EXPECT_EQ(v.chart.BottomAxis().Maximum, e->sampleTimes[static_cast<uint32_t>(c.to)]) << c.fNom;
    EXPECT_EQ(v.chart.BottomAxis().DesiredIncrement, c.ms * kMsDay) << c.fNom;
    EXPECT_EQ(v.chart.SeriesCount(), 8);
    // The series hold the whole event; only the axis limits cut out the window, so scrolling needs
    // no other points.
    EXPECT_EQ(v.chart.Series(0)->Count(), static_cast<int>(c.samples));
  }
}

TEST(FillWaveEventChart, DetailTextLeadsTheTitleAndAnEventWithoutSamplesHidesTheBar) {
  FakeEventView v;
  auto e = WaveEvent(0, 0);
  v.Add(*e);
  EventPageHost h = v.Host();
  h.eventList = {0};
  h.currentEvent = 0;
  h.detailText = "{DETAIL} ";
  // Set beforehand so that the check below proves the filler hides the bar.
  v.bar.visible = true;
  FillWaveEventChart(v, h, &v.chart);
  // Events are counted from 0 in the record and from 1 in the title.
  EXPECT_EQ(v.chart.Title.Text, "{DETAIL} Wave Event No. 1");
  EXPECT_FALSE(v.bar.visible);
  EXPECT_EQ(v.chart.SeriesCount(), 0);
}

TEST(FillWaveEventChart, PositionOutsideTheListOrCountsPastTheArraysDrawNothingBeyond) {
  FakeEventView v;
  auto e = WaveEvent(100, 10);
  // The counts in the record and the lengths of the arrays are made to disagree. The fillers must
  // stop at the shorter one, separately for each channel: 100 points for channel 0, but 50 for
  // channel 2.
  e->sampleCount = 4000;  // more than the arrays hold
  e->waveforms[2].samples.resize(50);
  e->halfCycleCount = 299;
  v.Add(*e);
  EventPageHost h = v.Host();
  h.eventList = {0};
  // Position 3 in a list of one: the old series is removed, but the selector is not asked.
  h.currentEvent = 3;
  v.chart.AddNew<TFastLineSeries>();
  FillWaveEventChart(v, h, &v.chart);
  EXPECT_EQ(v.chart.SeriesCount(), 0);
  EXPECT_TRUE(v.selections.empty());
  h.currentEvent = 0;
  FillWaveEventChart(v, h, &v.chart);
  EXPECT_EQ(v.chart.Series(0)->Count(), 100);
  EXPECT_EQ(v.chart.Series(2)->Count(), 50);
  FillRmsEventChart(v, h, &v.chart, 0, true);
  EXPECT_EQ(v.chart.Series(0)->Count(), 10);
}

// The half cycles hold 1, 3 and 2 as minimum, maximum and average, so the expected values 3, 2, 1
// prove both the order of the series and the field each one reads. The unit follows the channel:
// channel 4 is a current, and channel 1 is the voltage L23 in topology 4.
TEST(FillRmsEventChart, ThreeSeriesInMaxAvgMinOrderAndTheChannelsUnit) {
  FakeEventView v;
  v.config.Topol = 4;
  auto e = WaveEvent(10, 5);
  v.Add(*e);
  EventPageHost h = v.Host();
  h.eventList = {0};
  h.currentEvent = 0;
  v.chart.BottomAxis().Title.Caption = "kept";
  FillRmsEventChart(v, h, &v.chart, 4, true);
  EXPECT_EQ(v.chart.BottomAxis().Title.Caption, "kept");  // the profile frame's title is not taken
  EXPECT_EQ(v.chart.LeftAxis().Title.Caption, "L1 (A)");
  ASSERT_EQ(v.chart.SeriesCount(), 3);
  EXPECT_EQ(v.chart.Series(0)->Title, "Max");
  EXPECT_EQ(v.chart.Series(0)->YValue(0), 3.0);
  EXPECT_EQ(v.chart.Series(1)->YValue(0), 2.0);
  EXPECT_EQ(v.chart.Series(2)->YValue(0), 1.0);
  FillRmsEventChart(v, h, &v.chart, 1, true);
  EXPECT_EQ(v.chart.LeftAxis().Title.Caption, "L23 (V)");

  h.currentEvent = 1;  // outside: cleared, untitled, selector untouched
  v.selections.clear();
  FillRmsEventChart(v, h, &v.chart, 1, true);
  EXPECT_EQ(v.chart.SeriesCount(), 0);
  EXPECT_EQ(v.chart.Title.Text, "");
  EXPECT_TRUE(v.selections.empty());
}

// The demonstration's wave events as the instrument records them: one second
// of samples, so the Wave Event page gets its time labels, and half-cycle
// values of all three kinds, so the RMS Event page's Max and Avg draw too.
TEST(FillWaveEventChart, DemoWaveEventsHaveTimeLabelsAndWholeRmsProfiles) {
  FakeEventView v;
  int events = 0;
  Configuration demoConfig;
  demo::BuildDemoMeasurement(demoConfig, [&](Base* r) {
    // Wrapped before the type check, so a record left by the early return goes through the wrapper
    // as well.
    OwnedRecord owned(r);
    if (r->type != code::EventoVessor) return;
    v.Add(*r);
    ++events;
  });
  // The window and the tick step depend on the nominal frequency, so the demonstration's own value
  // must replace the fixture's 50 Hz.
  v.config.FNom = demoConfig.FNom;
  ASSERT_EQ(events, 2);
  for (int event = 0; event < events; ++event) {
    SCOPED_TRACE(event);
    EventPageHost h = v.Host();
    h.eventList = {0, 1};
    h.currentEvent = event;
    FillWaveEventChart(v, h, &v.chart);
    ASSERT_EQ(v.chart.SeriesCount(), 8);
    EXPECT_EQ(v.chart.Series(0)->Count(), 3750);
    EXPECT_EQ(v.chart.BottomAxis().DesiredIncrement, 25 * kMsDay);
    const ChartSeries& first = *v.chart.Series(0);
    // 3750 samples make 3749 steps, so the span falls just short of a second; the tolerance covers
    // that step.
    EXPECT_NEAR((first.XValue(3749) - first.XValue(0)) / kSecond, 1.0, 0.001);
    // One voltage and one current channel.
    for (int channel : {0, 4}) {
      FillRmsEventChart(v, h, &v.chart, channel, true);
      ASSERT_EQ(v.chart.SeriesCount(), 3);
      const ChartSeries& max = *v.chart.Series(0);
      const ChartSeries& avg = *v.chart.Series(1);
      const ChartSeries& min = *v.chart.Series(2);
      ASSERT_EQ(max.Count(), 100);
      for (int i = 0; i < max.Count(); ++i) {
        // Strict inequalities at every half cycle: a kind left at zero, or a copy of another,
        // fails even if a curve is drawn.
        EXPECT_GT(min.YValue(i), 0.0) << channel << " " << i;
        EXPECT_LT(min.YValue(i), avg.YValue(i)) << channel << " " << i;
        EXPECT_LT(avg.YValue(i), max.YValue(i)) << channel << " " << i;
      }
    }
  }
}

// An event shorter than a second labelled every tick with the same clock
// second; a short event's labels carry the milliseconds.
TEST(FillRmsEventChart, ShortEventLabelsCarryTheMillisecondsLongOnesTheClockSeconds) {
  // The span from first to last half cycle decides, not their number: three at 3000 ms span 6 s
  // and keep the milliseconds, seven span 18 s and drop them. The change lies between those two.
  // With no half cycles there is no span, and the plain clock format is used.
  struct Case {
    uint32_t halves;
    double halfCycleMs;
    const char* format;
  } cases[] = {
      {5, 10.0, "hh:mm:ss zzz"},    // 40 ms
      {100, 10.0, "hh:mm:ss zzz"},  // about a second
      {3, 3000.0, "hh:mm:ss zzz"},  // six seconds
      {7, 3000.0, "hh:mm:ss"},      // eighteen seconds
      {0, 10.0, "hh:mm:ss"},        // no half cycles
  };
  for (const Case& k : cases) {
    FakeEventView v;
    auto e = WaveEvent(10, k.halves);
    // Replaces the 10 ms spacing that WaveEvent has set.
    for (uint32_t i = 0; i < k.halves; ++i) e->halfCycleTimes[i] = kDay0 + i * k.halfCycleMs * kMsDay;
    v.Add(*e);
    EventPageHost h = v.Host();
    h.eventList = {0};
    h.currentEvent = 0;
    FillRmsEventChart(v, h, &v.chart, 0, true);
    EXPECT_EQ(v.chart.BottomAxis().DateTimeFormat, k.format) << k.halves << " half cycles";
  }
}

// ---- Rapid voltage changes

struct Point {
  double x, y;
  // Compares doubles exactly, so an expected time must come out as the very same double the filler
  // computes.
  bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};
std::vector<Point> Points(const ChartSeries* s) {
  std::vector<Point> out;
  for (int i = 0; i < s->Count(); ++i) out.push_back({s->XValue(i), s->YValue(i)});
  return out;
}

// The first two series count the events of the past 24 hours: the first includes both levels, the
// second only the high one. The event at 10:00 leaves the count at 10:00 the next day, an hour
// before the second event. That one raises the first series to 1 and adds a point of 0 to the
// second. The last two series hold the low and the high event at their own times.
TEST(FillRvcSeries, DayCountsRiseWithEventsAndFallADayLater) {
  const double d1 = kDay0 + 10.0 / 24, d2 = kDay0 + 1 + 11.0 / 24, d2at10 = kDay0 + 1 + 10.0 / 24;
  VRT high, low;
  high.timeStamp = d1;
  high.level = 12.0f;
  low.timeStamp = d2;
  low.level = 8.0f;
  TChart chart;
  FillRvcSeries(chart, {&high, &low});
  ASSERT_EQ(chart.SeriesCount(), 4);
  EXPECT_EQ(Points(chart.Series(0)), (std::vector<Point>{{d1, 1}, {d2at10, 0}, {d2, 1}}));
  EXPECT_EQ(Points(chart.Series(1)), (std::vector<Point>{{d1, 1}, {d2at10, 0}, {d2, 0}}));
  EXPECT_EQ(Points(chart.Series(2)), (std::vector<Point>{{d2, 1}}));
  EXPECT_EQ(Points(chart.Series(3)), (std::vector<Point>{{d1, 1}}));
  // Colours have blue in the high byte and red in the low one, so 0x008000 is green and 0x0000FF
  // is red.
  EXPECT_EQ(chart.Series(0)->SeriesColor, 0x008000u);
  EXPECT_EQ(chart.Series(1)->SeriesColor, 0x0000FFu);
  EXPECT_EQ(dynamic_cast<BarSeries*>(chart.Series(2))->BarWidthPercent, 20);
}

// An event exactly one day old is taken out before the new one is counted, so the last point is 1
// and not 2.
TEST(FillRvcSeries, EventsExactlyADayApartCountOne) {
  VRT a, b;
  a.timeStamp = kDay0;
  b.timeStamp = kDay0 + 1.0;
  a.level = b.level = 20.0f;
  TChart chart;
  FillRvcSeries(chart, {&a, &b});
  EXPECT_EQ(Points(chart.Series(0)).back(), (Point{kDay0 + 1.0, 1}));
}

// 6.875 itself still belongs to the low class while 6.87 is below it, and the high class begins
// above 11.5. Not a number satisfies no comparison and so falls in no class.
TEST(RvcLevelClass, ThresholdsIncludeTheirBounds) {
  EXPECT_EQ(RvcLevelClass(11.6f), RvcClass::High);
  EXPECT_EQ(RvcLevelClass(11.5f), RvcClass::Low);
  EXPECT_EQ(RvcLevelClass(6.875f), RvcClass::Low);
  EXPECT_EQ(RvcLevelClass(6.87f), RvcClass::None);
  EXPECT_EQ(RvcLevelClass(std::nanf("")), RvcClass::None);
}

// The record takes the path through the store and the view's cache, which is built after Add. A
// level of 7.0 is in the low class, so its point is in the third series.
TEST(FillRvcChart, ReadsTheCachesRecords) {
  FakeEventView v;
  VRT r;
  r.timeStamp = kDay0 + 0.5;
  r.level = 7.0f;
  v.Add(r);
  FillRvcChart(v, v.Host(), &v.chart, kDay0, kDay0 + 3);
  ASSERT_EQ(v.chart.SeriesCount(), 4);
  EXPECT_EQ(v.chart.Series(2)->Count(), 1);
}

}  // namespace
}  // namespace ks::charts
