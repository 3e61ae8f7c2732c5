// The page dispatcher, the redraw of the active page and the main-window
// synchronisation, with a counting filler installed and a fake main window.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/model/texts/translated_text_table.h"
#include "app/view/tven.h"
#include "app/view/view_colours.h"
#include "tests/shell/qt_app.h"
#include "tests/view/fake_port.h"
#include "tests/view/view_fixture.h"

namespace ks::view {
namespace {

using namespace ks::charts;

// One recorded call of a filler, holding the arguments that identify what was drawn. Tests compare
// the calls by page and chart index, and take the end of the drawn window from the last one.
struct Fill {
  int page;
  int index;
  double from, to;
  bool first;
};

// Replaces the drawing of all pages by recording, so the tests see which charts the dispatcher
// asks for without real curves. Each test makes its views as locals, which are gone before
// TearDown empties the services.
class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    KS_REQUIRE_DB_LIBRARY();
    TVen::LoadingWaitMs = 0;
    InstalledPageServices() = PageServices();  // not those installed at first use
    // One kind of filler serves all pages, since the page number arrives as an argument. The
    // lambda captures this, so it may stay installed only while the fixture exists.
    for (int p = 0; p < kPageCount; ++p)
      InstalledPageServices().fillers[p] = [this](TVen&, int page, TChart*, int i, double from, double to, bool first) {
        fills_.push_back({page, i, from, to, first});
      };
  }
  // The fillers point to this fixture, which is destroyed after the test; leaving them installed
  // would let the next view write into a dead list.
  void TearDown() override { InstalledPageServices() = PageServices(); }

  // A view of two days at ten minutes with voltages, power and frequency.
  std::unique_ptr<TVen> NewView(int32_t topology = 0, bool load = true) {
    // The topology goes into the configuration before the load, which has to see it. With load
    // false the caller gets a filled but unloaded view, enough for tests that only set up channel
    // boxes.
    auto v = std::make_unique<TVen>();
    Configuration& c = v->measurement().config;
    c.Tipo = '4';
    c.Topol = topology;
    // Times are counted in days, so ten minutes are 10 / 1440, about 0.00694.
    c.recordingInterval = 10.0 / 1440.0;
    v->measurement().records.SetOwnerDeviceType('4');
    // 288 intervals of ten minutes make two days; the last record starts 47 hours and 50 minutes
    // after the first.
    for (int i = 0; i < 288; ++i) {
      // Computed from the index and not by adding the interval each time, so rounding errors do
      // not build up over the records.
      const double t = 46000.0 + i * c.recordingInterval;
      for (uint8_t code : {code::RMSVoltPhN, code::PActiva, code::PAparente}) {
        Medida m;
        m.type = code;
        m.timeStamp = t;
        m.SetChannels(0x0F, 4);
        v->measurement().records.AppendCopy(m);
      }
      UnbalanceVn f;
      f.type = code::Frecuencia;
      f.timeStamp = t;
      // Only bit 3 is set, so the frequency record carries just the fourth value, unlike the
      // measurements above, whose mask covers four.
      f.mask = 0x08;
      v->measurement().records.AppendCopy(f);
    }
    if (load) v->LoadView();
    return v;
  }
  int Fills(int page) const {
    int n = 0;
    // The comparison gives 0 or 1, which is added directly as a count.
    for (const Fill& f : fills_) n += f.page == page;
    return n;
  }
  // Qt reports a page change only when the index differs, so showing the page that is already in
  // front does nothing. Tests that must change page without the dispatcher block the signals and
  // set the index themselves.
  void Show(TVen& v, int page) { v.Pages()->setCurrentIndex(page); }

  testing::FakePort port_;
  std::vector<Fill> fills_;
};

TEST_F(Dispatch, FirstVisitsDrawOnceUntilRestoreZoom) {
  auto v = NewView();
  Show(*v, kPagePower);
  const int power = Fills(kPagePower);
  EXPECT_GT(power, 0);
  // The end of the window the Power page was drawn with, taken from the recorded call. After the
  // zoom on another page it shows that the view's window has moved while this page has not been
  // redrawn.
  const double oldEnd = fills_.back().to;
  Show(*v, kPageVoltsAmps);
  v->ZoomIn();
  EXPECT_LT(v->WindowEnd, oldEnd);
  Show(*v, kPagePower);
  EXPECT_EQ(Fills(kPagePower), power);  // still the old window
  v->RestoreZoom();                     // on the Power page: redrawn at once
  const int afterRestore = Fills(kPagePower);
  EXPECT_GT(afterRestore, power);
  // The Volts/Amps page had been drawn before too, so the list is emptied to make sure the calls
  // counted next come from the visit after the restore.
  fills_.clear();
  Show(*v, kPageVoltsAmps);
  EXPECT_GT(Fills(kPageVoltsAmps), 0);  // its first visit after the restore
  fills_.clear();
  // A round trip without any change of window: neither page is out of date now, so returning must
  // not draw again.
  Show(*v, kPagePower);
  Show(*v, kPageVoltsAmps);
  EXPECT_EQ(Fills(kPageVoltsAmps), 0);
}

TEST_F(Dispatch, PowerUnbalanceAfterSummaryKeepsTheSummarysState) {
  auto v = NewView();
  Show(*v, kPageSummary);
  // Noted while Summary is in front and compared after the change, because the Power Unbalance
  // page is meant to leave these two controls as it finds them.
  const bool channels = port_.Visible("ChannelsToolbar");
  const bool zoomIn = port_.Enabled("BotonZoomMas");
  EXPECT_FALSE(port_.Enabled("BtnApplyTime"));
  // The maximum and minimum are off, the average and events on. The mix of values lets the checks
  // at the end tell whether each box got its own flag.
  v->SeriesFlags[kSeriesPowerUnbalance] = {false, true, false, true};
  v->ShowActivePage();  // on the Summary page: its own state
  // With signals blocked the page changes without the dispatcher running, so the ShowActivePage
  // call below is the only one and its effect can be judged alone.
  v->Pages()->blockSignals(true);
  v->Pages()->setCurrentIndex(kPagePowerUnbalance);
  v->Pages()->blockSignals(false);
  v->ShowActivePage();
  EXPECT_EQ(port_.Visible("ChannelsToolbar"), channels);
  EXPECT_EQ(port_.Enabled("BotonZoomMas"), zoomIn);
  EXPECT_FALSE(channels);
  EXPECT_TRUE(port_.Enabled("BtnApplyTime"));  // the time controls are on
  EXPECT_FALSE(port_.Checked("MaximumGraph"));
  EXPECT_TRUE(port_.Checked("AverageGraph"));
  EXPECT_TRUE(port_.Checked("EventsGraph"));
}

TEST_F(Dispatch, WithCursorsOnAPageChangeDropsTheMarksAndTurnsThemOnAgain) {
  auto v = NewView();
  Show(*v, kPageVoltsAmps);
  // Inserted straight into the set, so this tick counts as no click. The marks added next stand
  // for cursors left on the Power page's charts.
  port_.checked.insert("ViewCursors");
  for (TChart* c : {v->Panel(kPagePower)->charts[0], v->Panel(kPagePower)->charts[3]}) {
    auto* mark = new TPointSeries();
    mark->Title = "Marca";
    c->AddSeries(mark);
  }
  // Emptied just before the page change, so that the later comparison with exactly one "off" and
  // one "on" covers this change and nothing earlier.
  port_.cursorClicks.clear();
  Show(*v, kPagePower);
  for (int i = 0; i < 4; ++i) {
    TChart* c = v->Panel(kPagePower)->charts[i];
    for (int s = 0; s < c->SeriesCount(); ++s) EXPECT_NE(c->Series(s)->Title, "Marca") << i;
  }
  EXPECT_EQ(port_.cursorClicks, (std::vector<bool>{false, true}));
  EXPECT_TRUE(port_.Checked("ViewCursors"));
}

TEST_F(Dispatch, PowerPhaseRulesOfTheRedraw) {
  // Topology 5, only "W" ticked: Canal1 goes off and chart 0 keeps its content.
  auto v = NewView(5);
  v->SetPageBoxChecked("CheckPActiva", true);
  v->SetPageBoxChecked("CheckPAparente", false);
  v->SetPageBoxChecked("CheckPReactiva", false);
  v->measurement().config.pm = 0;
  // The first visit draws by itself, so the calls are cleared afterwards and the redraw is judged
  // alone.
  Show(*v, kPagePower);
  fills_.clear();
  port_.checked.insert("Canal1");
  v->RedrawPageCharts();
  // With this topology and selection no call may name chart 0; its box has to be unticked and
  // greyed as well.
  for (const Fill& f : fills_) EXPECT_NE(f.index, 0);
  EXPECT_FALSE(port_.Checked("Canal1"));
  EXPECT_FALSE(port_.Enabled("Canal1"));

  // A hidden chart 3 is refilled, then Canal4 is ticked.
  v->Panel(kPagePower)->shown[3] = false;
  // The tick goes together with the hidden chart, so that both the refill and the new tick found
  // below must come from the redraw.
  port_.checked.erase("Canal4");
  fills_.clear();
  v->RedrawPageCharts();
  EXPECT_TRUE(std::any_of(fills_.begin(), fills_.end(), [](const Fill& f) { return f.index == 3; }));
  EXPECT_TRUE(port_.Checked("Canal4"));
}

TEST_F(Dispatch, RedrawGatesAndMarkers) {
  auto v = NewView();
  Show(*v, kPageFreqUnbal);
  // The page has been visited, so its first drawing is over; hiding the chart now makes the redraw
  // itself decide whether to fill it.
  v->Panel(kPageFreqUnbal)->shown[0] = false;  // a hidden frequency chart is not refilled
  fills_.clear();
  v->RedrawPageCharts();
  EXPECT_EQ(Fills(kPageFreqUnbal), 0);

  port_.checked.insert("ViewMaxMinValues");
  Show(*v, kPagePower);
  // Reset after the visit, because the page change may build markers of its own. One redraw must
  // build them exactly once.
  port_.markerBuilds = 0;
  v->RedrawPageCharts();
  EXPECT_EQ(port_.markerBuilds, 1);
  // Looks for the markers on the chart itself, by their title, so that a counted build that left
  // nothing on the chart would not pass.
  int superior = 0;
  for (int s = 0; s < v->Panel(kPagePower)->charts[0]->SeriesCount(); ++s)
    superior += v->Panel(kPagePower)->charts[0]->Series(s)->Title == "Superior";
  EXPECT_GE(superior, 1);
}

// A colour dialog's OK switched the markers off and left the flag: the next
// redraw switches them on again (rebuilt over the refilled series) and
// clears it.
TEST_F(Dispatch, RedrawAfterAColourDialogRestoresTheMarkersOnce) {
  auto v = NewView();
  Show(*v, kPagePower);
  // Puts the main window in the state after the dialog: the markers are off and the flag asks for
  // them back.
  port_.MaxMinRestorePending = true;
  port_.markerBuilds = 0;
  v->RedrawPageCharts();
  EXPECT_FALSE(port_.MaxMinRestorePending);
  EXPECT_TRUE(port_.Checked("ViewMaxMinValues"));
  int superior = 0;
  for (int s = 0; s < v->Panel(kPagePower)->charts[0]->SeriesCount(); ++s)
    superior += v->Panel(kPagePower)->charts[0]->Series(s)->Title == "Superior";
  EXPECT_GE(superior, 1);
  // Unticked by hand with the flag already cleared: a second redraw must respect this, or the user
  // could not switch the markers off.
  port_.checked.erase("ViewMaxMinValues");
  v->RedrawPageCharts();  // once only
  EXPECT_FALSE(port_.Checked("ViewMaxMinValues"));
}

// Two cases in which a redraw must call no filler: a store whose only record is of a type that
// does not open the Motor Analyzer page, and a store with no records at all.
TEST_F(Dispatch, MotorRecordsOfCode180AloneOpenNoGateAndAnEmptyStoreNothing) {
  auto v = std::make_unique<TVen>();
  v->measurement().records.SetOwnerDeviceType('4');
  UnbalanceVn r;
  r.type = code::MotorRelDerated;
  r.timeStamp = 46000.0;
  v->measurement().records.AppendCopy(r);
  v->LoadView();
  // Blocked so that the page change draws nothing and RedrawPageCharts meets the page with only
  // its own checks to go by.
  v->Pages()->blockSignals(true);
  v->Pages()->setCurrentIndex(kPageMotorAnalyzer);
  v->Pages()->blockSignals(false);
  fills_.clear();
  v->RedrawPageCharts();
  EXPECT_EQ(Fills(kPageMotorAnalyzer), 0);

  auto empty = std::make_unique<TVen>();
  empty->LoadView();
  fills_.clear();
  empty->RedrawPageCharts();
  EXPECT_TRUE(fills_.empty());
  // With no records the load must also leave the cache unset, so code that uses Cache has to allow
  // for null.
  EXPECT_EQ(empty->Cache, nullptr);
}

TEST_F(Dispatch, ChannelBoxCaptionsFollowThePage) {
  auto v = NewView();
  Show(*v, kPageEnergy);
  v->SetChannelBoxCaptions();
  EXPECT_EQ(port_.Caption("Canal1"), "L1N(Wh)");
  EXPECT_EQ(port_.Caption("Canal4"), "Total");  // "LNG(Wh)" named the total's chart
  EXPECT_EQ(port_.Caption("Canal12"), "L12");
  EXPECT_EQ(port_.Caption("Canal5"), "L1");
  // No explicit call from here on: the page change itself has to bring the captions of the new
  // page.
  Show(*v, kPagePower);
  EXPECT_EQ(port_.Caption("Canal4"), "Total");
  EXPECT_EQ(port_.Caption("Canal1"), "L1N(W)");
  Show(*v, kPageVoltsAmps);
  EXPECT_EQ(port_.Caption("Canal8"), "N(A)");
}

// "Total" on the Power page and the Motor Analyzer's four captions come from
// the translated text table, as the other captions do.
TEST_F(Dispatch, TotalAndMotorCaptionsWereWrittenInEnglish) {
  // The text table is shared by the whole program. The destructor resets it on every way out of
  // the test, also after a failed assertion, so later tests find the English texts.
  struct EnglishAgain {
    ~EnglishAgain() { texts::MainTextTable().Reset(); }
  } englishAgain;
  const std::map<std::string, std::string> german = {{"Total", "Gesamt"}, {"L23", "L2-L3"}, {"BC", "B-C"}};
  // Ids that are not in the map are returned unchanged, so only the three texts under test differ
  // from before.
  texts::MainTextTable().Translate([&](const char* id) {
    auto it = german.find(id);
    return it == german.end() ? std::string(id) : it->second;
  });
  // The configured letter decides which id is looked up for the box: 'E' takes "L23" and shows
  // "L2-L3", 'U' takes "BC" and shows "B-C".
  struct Case {
    char nomFa;
    const char* canal23;
  } cases[] = {{'E', "L2-L3"}, {'U', "B-C"}};
  for (const Case& k : cases) {
    auto v = NewView();
    v->measurement().config.NomFa = k.nomFa;
    Show(*v, kPagePower);
    EXPECT_EQ(port_.Caption("Canal4"), "Gesamt") << k.nomFa;
    const bool exists[8] = {true, true, true, true, false, false, false, false};
    v->SetupMotorChannelBoxes(exists, exists);
    EXPECT_EQ(port_.Caption("Canal23"), k.canal23) << k.nomFa;
    // Checked a second time because the motor set-up writes this caption again, by its own path.
    EXPECT_EQ(port_.Caption("Canal4"), "Gesamt") << k.nomFa;
  }
}

TEST_F(Dispatch, WaveEventBoxesByTopology) {
  struct Case {
    int32_t topology;
    bool second, third;
  };
  // Topology 3 keeps the second phase and drops the third, 2 and 5 drop both, and 0 keeps both.
  // This is the case that tells the rules for the two boxes apart.
  for (const Case& c : {Case{2, false, false}, Case{3, true, false}, Case{5, false, false}, Case{0, true, true}}) {
    auto v = NewView(c.topology, false);
    bool flags[8];
    // All flags start as true, so any that is false afterwards was cleared by the set-up.
    for (bool& f : flags) f = true;
    v->SetupWaveEventChannelBoxes(flags);
    EXPECT_EQ(port_.Enabled("Canal2"), c.second) << c.topology;
    EXPECT_EQ(port_.Enabled("Canal3"), c.third) << c.topology;
    EXPECT_EQ(port_.Checked("Canal3"), c.third) << c.topology;
    EXPECT_EQ(port_.Enabled("Canal7"), c.third) << c.topology;
    // The flags are changed in place and are a result as much as the boxes are. For topology 3,
    // flags[2] stays true although Canal3 is greyed.
    EXPECT_EQ(flags[1], c.second) << c.topology;
    EXPECT_EQ(flags[2], c.second) << c.topology;  // the third phase keeps the second's rule
    EXPECT_TRUE(port_.Enabled("Canal1") && port_.Enabled("Canal8"));
    EXPECT_FALSE(port_.Enabled("Canal12"));
  }
}

TEST_F(Dispatch, ActivationCopiesTheViewsTicksAndRedrawsNothing) {
  // Two views share one fake main window, so its ticks show whichever view wrote them last.
  auto a = NewView();
  auto b = NewView();
  Show(*a, kPagePower);
  Show(*b, kPagePower);
  // Gives the second view a hidden chart and series flags of its own, so the checks below can tell
  // its state from that of the first view.
  b->Panel(kPagePower)->shown[1] = false;
  b->SeriesFlags[kSeriesPower] = {false, true, true, false};
  port_.viewWindows = 2;
  fills_.clear();
  port_.handlerRuns.clear();
  // ActivateViewWindow of the fake does nothing, so the view's own set-up of
  // its page stands in for the main window's refresh.
  b->VentanaActivada();
  b->ShowSeriesChecks();
  b->SetupPanelChannelBoxes(b->Panel(kPagePower)->exists, b->Panel(kPagePower)->shown);
  EXPECT_TRUE(fills_.empty());
  EXPECT_FALSE(port_.Checked("Canal2"));
  EXPECT_TRUE(port_.Checked("Canal1"));
  EXPECT_FALSE(port_.Checked("MaximumGraph"));
  EXPECT_TRUE(port_.Checked("AverageGraph"));
  EXPECT_FALSE(port_.Checked("SeriesMax"));  // the Series menu shows the boxes' marks
  EXPECT_TRUE(port_.Checked("SeriesAvg"));
  EXPECT_EQ(port_.activations, 1);  // the loads' first activations only cleared their flag

  // The flag swallows a single activation: it is cleared, and the count of activations stays as it
  // was.
  port_.SkipNextActivation = true;
  a->VentanaActivada();
  EXPECT_FALSE(port_.SkipNextActivation);
  EXPECT_EQ(port_.activations, 1);  // nothing else happened
}

}  // namespace
}  // namespace ks::view

namespace ks::view {
namespace {

using namespace ks::charts;

TEST(ViewColours, TheCopyTableHas194RowsAndRepairsExactlyItsSlots) {
  EXPECT_EQ(ViewColourCopyTable().size(), 194u);
  TestApp();
  KS_REQUIRE_DB_LIBRARY();
  testing::FakePort port;
  TVen v;
  // A stored colour with this value marks a slot to be repaired. The test plants it in three slots
  // of the table and in one name outside it.
  const uint32_t inactive = static_cast<uint32_t>(clInactiveBorder);
  // Each slot gets a colour made from its entry number, so a colour loaded into the wrong place
  // can be recognised: entry 28 must come back as 0x100 + 28.
  for (const ColourCopyRow& row : ViewColourCopyTable()) port.colours[row.value] = 0x100 + row.entry;
  struct Case {
    const char* value;
    int page, entry;
    const char* form;
    const char* neighbour;
  };
  // One slot from each of three pages, paired with a close relative that was left intact and must
  // not receive the default.
  const Case cases[] = {{"ColorCurrent1", kPageVoltsAmps, 4, "TPrefVoltsAmps", "ColorCurrent0"},
                        {"ColorPActivaIn1", kPagePower, 31, "TPrefPower", "ColorPActiva1"},
                        {"ColorMotOverload2", kPageMotorAnalyzer, 35, "TPrefMotAnalyzer", "ColorMotPower2"}};
  for (const Case& c : cases) port.colours[c.value] = inactive;
  port.colours["ColorHarmonics0"] = inactive;  // not in the table: left alone
  v.LoadChannelColours();
  for (const Case& c : cases) {
    // The repaired colour is the default the fake port answers with. It must reach both the panel
    // and the stored settings.
    EXPECT_EQ(static_cast<uint32_t>(v.Panel(c.page)->colours[c.entry]), 0x00ABCDEFu) << c.value;
    EXPECT_EQ(port.colours[c.value], 0x00ABCDEFu) << c.value;  // written back
    EXPECT_NE(port.colours[c.neighbour], 0x00ABCDEFu) << c.neighbour;
  }
  // Four names held the marker value but only three defaults are asked for, so names outside the
  // table are not looked at.
  EXPECT_EQ(port.defaultsAsked.size(), 3u);
  EXPECT_EQ(port.defaultsAsked[0], "TPrefVoltsAmps:ColorCurrent1");
  EXPECT_EQ(port.colours["ColorHarmonics0"], inactive);
  EXPECT_EQ(v.Panel(kPageFreqUnbal)->colours[28], 0x100 + 28);  // ColorSequenceApos1 gets its own
  EXPECT_EQ(v.Panel(kPageFreqUnbal)->colours[37], 0);           // entries 36-38 are not written
  EXPECT_EQ(v.Panel(kPageWaveform)->colours[21], 0x100 + 21);   // channel 7 at entry 21
}

TEST(ViewColours, MaxMinMenuFollowsTheMainWindow) {
  TestApp();
  KS_REQUIRE_DB_LIBRARY();
  testing::FakePort port;
  TVen v;
  // Both directions are tried, so the menu item must follow the given state and not merely change
  // over.
  v.SyncMaxMinMenu(true);
  EXPECT_TRUE(port.Checked("ViewMaxMinValues"));
  v.SyncMaxMinMenu(false);
  EXPECT_FALSE(port.Checked("ViewMaxMinValues"));
}

}  // namespace
}  // namespace ks::view

namespace ks::view {
namespace {

using namespace ks::charts;

// Adds nothing to the fixture; it only gives the following tests a suite name of their own.
class Selections : public Dispatch {};

TEST_F(Selections, StaleEventSelectionDrawsNothingAndChangesNothingOnItsPage) {
  auto v = std::make_unique<TVen>();
  v->measurement().records.SetOwnerDeviceType('4');
  auto e = std::make_unique<EventoVessor>();
  e->timeStamp = 46000.5;
  e->mask = 0x01;
  e->eventWord = 4u << 1 | (1u << 18);
  v->measurement().records.AppendCopy(*e);
  v->LoadView();
  const QString rmsCaption = v->Pages()->tabText(kPageRMSEvent);
  // The store holds one event, so -1 lies before the valid selections and 5 beyond them. Both must
  // be refused before the store is asked for the record.
  for (int stale : {-1, 5}) {
    v->CurrentWaveEvent = stale;
    for (int page : {kPageWaveEvent, kPageRMSEvent}) {
      fills_.clear();
      v->Pages()->blockSignals(true);
      v->Pages()->setCurrentIndex(page);
      v->Pages()->blockSignals(false);
      // The page is reached by both ways, first as a newly shown page and then as a redraw, since
      // each has to check the selection for itself.
      v->ShowActivePage();
      v->RedrawPageCharts();
      EXPECT_TRUE(fills_.empty()) << stale << " " << page;
      EXPECT_EQ(v->Pages()->tabText(kPageRMSEvent), rmsCaption);
      EXPECT_NE(v->Panel(kPageRMSEvent)->charts[0], nullptr);  // the charts stay
    }
  }
  v->CurrentScreen = 3;  // no screens: nothing to draw
  int screens = 0;
  // The image service is not a filler and does not appear in fills_, so it needs its own counter.
  // The services were emptied in SetUp, and it is installed only here.
  InstalledPageServices().showScreenImage = [&](TVen&, int) { ++screens; };
  v->Pages()->blockSignals(true);
  v->Pages()->setCurrentIndex(kPageScreens);
  v->Pages()->blockSignals(false);
  v->ShowActivePage();
  v->RefreshViewCharts();
  EXPECT_EQ(screens, 0);
}

TEST_F(Selections, RestoreZoomOnTheWavePagesResetsOnlyTheirRange) {
  auto v = NewView();
  // Zooming first gives the trend window values that differ from those of the load, so a restore
  // that wrongly touched it would be noticed.
  v->ZoomIn();
  const double start = v->WindowStart, end = v->WindowEnd;
  // Set by hand as a marker: a full restore makes pages due for drawing again, which would clear
  // it.
  v->PageDrawn[0] = true;
  v->WaveformFrom = 100;
  v->WaveformTo = 200;
  port_.checked.insert("ViewMaxMinValues");
  port_.maxMinClicks = 0;
  v->Pages()->blockSignals(true);
  v->Pages()->setCurrentIndex(kPageWaveform);
  v->Pages()->blockSignals(false);
  v->RestoreZoom();
  EXPECT_EQ(v->WaveformFrom, 0);
  // The range goes back to 0 to 300, whatever narrower range was set. The zoom factor stays at 2,
  // from the single ZoomIn above.
  EXPECT_EQ(v->WaveformTo, 300);
  EXPECT_EQ(v->ZoomFactor, 2u);
  EXPECT_EQ(v->WindowStart, start);
  EXPECT_EQ(v->WindowEnd, end);
  EXPECT_TRUE(v->PageDrawn[0]);
  EXPECT_EQ(port_.maxMinClicks, 2);  // off and on again
  EXPECT_TRUE(port_.Checked("ViewMaxMinValues"));
}

TEST_F(Selections, ZoomButtonsOnActivationFollowTheLoadsWindow) {
  auto v = NewView();
  v->measurement().config.Tipo = '4';
  v->ZoomIn();  // the load's window covered everything
  v->UpdateZoomButtons();
  // Zooming out stays barred even though the view has just been zoomed in, because the decision
  // follows the window of the load and not the current one.
  EXPECT_FALSE(v->ZoomOutAllowed);
  EXPECT_FALSE(port_.Enabled("BotonZoomMenos"));
  EXPECT_TRUE(v->ZoomInAllowed);
  v->Pages()->blockSignals(true);
  v->Pages()->setCurrentIndex(kPageSummary);
  v->Pages()->blockSignals(false);
  // The same call on the Summary page must grey the zoom buttons, so the active page counts as
  // well as the window.
  v->UpdateZoomButtons();
  EXPECT_FALSE(port_.Enabled("BotonZoomMas"));
  EXPECT_FALSE(port_.Enabled("BotonRestoreZoom"));
}

}  // namespace
}  // namespace ks::view
