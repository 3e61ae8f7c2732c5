// The view's page toolbars, the aggregation boxes, the Refresh buttons, event
// navigation, the Summary page and the TDD box, with a counting filler and a
// fake main window.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableWidget>

#include "app/charts/kit/chart_painter.h"
#include "app/charts/kit/label_format.h"
#include "app/file/measurement_file.h"
#include "app/model/records.h"
#include "app/view/tven.h"
#include "tests/shell/fake_seam.h"
#include "tests/shell/qt_app.h"
#include "tests/support/german_locale.h"
#include "tests/support/qt_default_locale.h"
#include "tests/view/fake_port.h"
#include "tests/view/quiet_dialogs.h"
#include "tests/view/view_fixture.h"

namespace ks::view {
namespace {

using namespace ks::charts;

// One recorded call of a page's filler: the page, the chart index on it, the range asked for and
// whether it was the first chart of that refill. No field is computed here; the recorder in SetUp
// copies the filler's arguments.
struct Fill {
  int page;
  int index;
  double from, to;
  bool first;
};

// Puts a recorder in place of every page's filler, so a test works a box, button or scroll bar and
// then reads from fills_ which charts were asked for, in which order and over which range. port_
// takes the main window's part: its switches are set before an action and its counters read after
// it.
class Handlers : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    KS_REQUIRE_DB_LIBRARY();
    // A static of the view class, so it holds for every view a test makes afterwards.
    TVen::LoadingWaitMs = 0;
    // From empty services, as TearDown leaves them: the first test of a
    // process found those the view installs at first use (among them the
    // Voltage and Current page's own redraw, which calls no filler).
    InstalledPageServices() = PageServices();
    // The lambda keeps a pointer to this fixture. It is installed before a test creates its first
    // view, so the fills of LoadView and of page switches are recorded too; tests that count clear
    // fills_ just before the action.
    for (int p = 0; p < kPageCount; ++p)
      InstalledPageServices().fillers[p] = [this](TVen&, int page, TChart*, int i, double from, double to, bool first) {
        fills_.push_back({page, i, from, to, first});
      };
  }
  // Drops the fillers that point into this fixture before the fixture is destroyed; the services
  // are global and would otherwise outlive it.
  void TearDown() override { InstalledPageServices() = PageServices(); }

  // A view of a day at ten minutes with the trend records of codes, every
  // channel of mask; loaded unless told otherwise.
  std::unique_ptr<TVen> NewView(std::initializer_list<uint8_t> codes, int32_t appMode = kAppNotSet, char type = '4',
                                uint8_t mask = 0x0F) {
    // The view is returned before LoadView, so a test can still append events or change the
    // configuration. Records added after LoadView would not be part of what that load saw.
    auto v = std::make_unique<TVen>();
    Configuration& c = v->measurement().config;
    c.Tipo = type;
    c.appMode = appMode;
    // Times are in days, so 10/1440 is ten minutes. The 24 steps run from 46000.0 to 46000 +
    // 230/1440, about 46000.16.
    c.recordingInterval = 10.0 / 1440.0;
    // The store gets the same mode as the configuration, and gets it before the first record is
    // appended.
    v->measurement().records.SetOwnerDeviceType(type);
    for (int i = 0; i < 24; ++i) {
      const double t = 46000.0 + i * c.recordingInterval;
      for (uint8_t code : codes) {
        // This family has its own record type with one plain mask byte, so it cannot be built as a
        // Medida. Its mask is fixed at 0x08; the mask argument applies to the other codes only.
        if (KindOf(code).family == Family::UnbalanceVn) {
          UnbalanceVn u;
          u.type = code;
          u.timeStamp = t;
          u.mask = 0x08;
          v->measurement().records.AppendCopy(u);
          continue;
        }
        Medida m;
        m.type = code;
        m.timeStamp = t;
        // The slot count must match the bits of the mask: 0x0F gives four packed slots, 0x01 gives
        // one.
        m.SetChannels(mask, MaskBitCount(mask));
        v->measurement().records.AppendCopy(m);
      }
    }
    return v;
  }
  // Counts the calls for one page since fills_ was last cleared. Each true comparison adds 1.
  int Fills(int page) const {
    int n = 0;
    for (const Fill& f : fills_) n += f.page == page;
    return n;
  }
  void Show(TVen& v, int page) { v.Pages()->setCurrentIndex(page); }

  testing::FakePort port_;
  std::vector<Fill> fills_;
};

TEST_F(Handlers, FrequencyTenSecondsIsExclusiveInMonitorMode) {
  auto v = NewView({code::Frecuencia, code::Frecuencia10s, code::UnbalanceVn}, kAppMonitor);
  v->LoadView();
  Show(*v, kPageFreqUnbal);
  // Three boxes are ticked as the starting state. The behaviour under test comes from TickPageBox
  // below, which goes through the box's click handler.
  v->SetPageBoxChecked("CheckFrequency", true);
  v->SetPageBoxChecked("CheckUnbalVn", true);
  v->SetPageBoxChecked("CheckSequenceVpos", true);
  port_.handlerRuns.clear();
  v->TickPageBox("CheckFrequency10s", true);
  EXPECT_TRUE(v->PageBoxChecked("CheckFrequency10s"));
  for (const char* b : {"CheckFrequency", "CheckUnbalVn", "CheckSequenceVpos"}) EXPECT_FALSE(v->PageBoxChecked(b)) << b;
  // With only the 10-second frequency left, the page shows chart 0 and hides chart 1.
  EXPECT_TRUE(v->Panel(kPageFreqUnbal)->shown[0]);
  EXPECT_FALSE(v->Panel(kPageFreqUnbal)->shown[1]);
  // Another box then unticks the 10-second frequency.
  fills_.clear();
  v->TickPageBox("CheckFrequency", true);
  EXPECT_FALSE(v->PageBoxChecked("CheckFrequency10s"));
  EXPECT_TRUE(v->PageBoxChecked("CheckFrequency"));
  EXPECT_GT(Fills(kPageFreqUnbal), 0);

  // Outside monitor mode both stay ticked.
  auto other = NewView({code::Frecuencia, code::Frecuencia10s});
  other->LoadView();
  other->SetPageBoxChecked("CheckFrequency", true);
  other->TickPageBox("CheckFrequency10s", true);
  EXPECT_TRUE(other->PageBoxChecked("CheckFrequency"));
}

TEST_F(Handlers, UntickingTheFirstFrequencyGroupHidesChartZeroAndKeepsItsSeries) {
  auto v = NewView({code::Frecuencia, code::UnbalanceVn});
  v->LoadView();
  Show(*v, kPageFreqUnbal);
  // Leaves CheckFrequency as the box that keeps chart 0 visible, so unticking it must hide the
  // chart.
  v->SetPageBoxChecked("CheckUnbalVn", false);
  v->SetPageBoxChecked("CheckFrequency", true);
  v->TickPageBox("CheckFrequency", false);
  EXPECT_FALSE(v->Panel(kPageFreqUnbal)->shown[0]);
  // A ticked box whose quantity has no records draws nothing either.
  fills_.clear();
  // The store holds no records for this box. A tick alone must neither show chart 0 nor call a
  // filler.
  v->TickPageBox("CheckUnbalAz", true);
  EXPECT_FALSE(v->Panel(kPageFreqUnbal)->shown[0]);
  EXPECT_EQ(Fills(kPageFreqUnbal), 0);
  // With the redraw switch clear the handler still refills.
  port_.RedrawAllowed = false;
  v->TickPageBox("CheckFrequency", true);
  EXPECT_TRUE(v->Panel(kPageFreqUnbal)->shown[0]);
  EXPECT_EQ(Fills(kPageFreqUnbal), 1);
}

TEST_F(Handlers, PowerDistortionAloneDisablesTheFourthChannelBox) {
  auto v = NewView({code::PActiva, code::DPotencia});
  v->LoadView();
  // While PowerFirstFill is set, the page's box handler does nothing, so it has to be cleared
  // before a tick can have an effect.
  v->PowerFirstFill = false;
  Show(*v, kPagePower);
  for (const char* b : {"CheckPActiva", "CheckPAparente", "CheckPReactiva", "CheckPF"}) v->SetPageBoxChecked(b, false);
  // Canal4 starts enabled and ticked, so the checks below can only pass if the handler itself
  // turned both off.
  port_.SetEnabled("Canal4", true);
  port_.SetChecked("Canal4", true);
  fills_.clear();
  v->TickPageBox("CheckDistPower", true);
  EXPECT_FALSE(port_.Enabled("Canal4"));
  EXPECT_FALSE(port_.Checked("Canal4"));
  EXPECT_FALSE(port_.Enabled("ViewChannels4"));
  // Chart indices count from 0, so index 3 is the chart of the fourth channel box. Distortion
  // power alone must leave it out.
  for (const Fill& f : fills_) EXPECT_NE(f.index, 3);
  // With W ticked as well chart 3 is refilled again.
  fills_.clear();
  v->TickPageBox("CheckPActiva", true);
  EXPECT_EQ(Fills(kPagePower), 4);
}

TEST_F(Handlers, PowerInverterModeWithOnlyWInDisablesThePhaseBoxes) {
  auto v = NewView({code::Win, code::PActiva}, kAppPowerInverterEfficiency);
  v->LoadView();
  v->PowerFirstFill = false;
  Show(*v, kPagePower);
  // Clears the other quantities so that CheckWin is the one ticked below; a second quantity could
  // call for the phase charts again.
  for (const char* b : {"CheckPActiva", "CheckPAparente", "CheckPReactiva", "CheckPF"}) v->SetPageBoxChecked(b, false);
  for (const char* b : {"Canal1", "Canal2", "Canal3"}) port_.SetEnabled(b, true);
  fills_.clear();
  v->TickPageBox("CheckWin", true);
  for (const char* b : {"Canal1", "Canal2", "Canal3", "ViewChannels1", "ViewChannels3"})
    EXPECT_FALSE(port_.Enabled(b)) << b;
  // The input power goes to chart 3 alone. Charts 0 to 2 get no data from it, which is why their
  // channel boxes are disabled.
  for (const Fill& f : fills_) EXPECT_EQ(f.index, 3);
}

TEST_F(Handlers, PowerRefillOfAHiddenChartTicksItsChannelBox) {
  auto v = NewView({code::PActiva});
  v->LoadView();
  Show(*v, kPagePower);
  // While the first fill is pending the handler does nothing.
  fills_.clear();
  // The box is unticked and ticked again, so W ends up ticked and still supplies data for the
  // refill further down.
  v->TickPageBox("CheckPActiva", false);
  v->TickPageBox("CheckPActiva", true);
  EXPECT_EQ(Fills(kPagePower), 0);
  v->PowerFirstFill = false;
  // Chart 1 and Canal2 belong together. Both are switched off here so that the refill has to bring
  // back the chart's box, and its ViewChannels2 twin, by itself.
  v->Panel(kPagePower)->shown[1] = false;
  port_.SetChecked("Canal2", false);
  fills_.clear();
  v->TickPageBox("CheckPAparente", true);
  EXPECT_TRUE(port_.Checked("Canal2"));
  EXPECT_TRUE(port_.Enabled("Canal2"));
  EXPECT_TRUE(port_.Checked("ViewChannels2"));
  // A failed count ends the test here, before fills_[0] is read. The first flag then belongs to
  // one chart per refill, the first one drawn.
  ASSERT_EQ(Fills(kPagePower), 4);
  EXPECT_TRUE(fills_[0].first);
  for (size_t i = 1; i < fills_.size(); ++i) EXPECT_FALSE(fills_[i].first);
}

TEST_F(Handlers, AnEnergyBoxWithoutItsOwnRecordsRefillsNothing) {
  auto v = NewView({code::EActiva});
  v->LoadView();
  Show(*v, kPageEnergy);
  fills_.clear();
  v->TickPageBox("CheckReactEnergy", true);
  EXPECT_EQ(Fills(kPageEnergy), 0);
  // Flips whatever state LoadView left the box in, so the click is a real change either way.
  v->TickPageBox("CheckActEnergy", !v->PageBoxChecked("CheckActEnergy"));
  EXPECT_GT(Fills(kPageEnergy), 0);
  EXPECT_TRUE(fills_.front().first);
}

TEST_F(Handlers, MarkersComeOffAndBackAroundAToolbarRefill) {
  auto v = NewView({code::EActiva});
  v->LoadView();
  Show(*v, kPageEnergy);
  port_.checked.insert("ViewMaxMinValues");
  port_.maxMinClicks = 0;
  // The expected two clicks on the marker button are one to take the markers off before the refill
  // and one to put them back, which leaves the box ticked as it was.
  v->ClickCheckboxActEnergy();
  EXPECT_EQ(port_.maxMinClicks, 2);
  EXPECT_TRUE(port_.Checked("ViewMaxMinValues"));
}

// The plain and the aggregated view each remember their own left axis. Switching the box stores
// the scale of the view being left and restores that of the view being entered.
TEST_F(Handlers, AggregationBoxKeepsTheManualScaleOfThePlainView) {
  auto v = NewView({code::EActiva, code::PReactiva});
  v->LoadView();
  Show(*v, kPageEnergy);
  TChart* chart = v->Panel(kPageEnergy)->charts[0];
  ASSERT_NE(chart, nullptr);
  // The fractions are there to show the rounding. On return the limits are 120 and -3, so both are
  // cut toward zero; rounding down would have given -4.
  chart->LeftAxis().SetMinMax(-3.7, 120.9);
  v->TickPageBox("CheckAggregate", true);
  EXPECT_TRUE(chart->LeftAxis().Automatic);  // the aggregated view's own, automatic at start
  // A manual scale set while aggregated. It is stored when the box is unticked and must come back
  // as 50 at the next tick, without touching the plain view's 120.
  chart->LeftAxis().SetMinMax(0.0, 50.0);
  v->TickPageBox("CheckAggregate", false);
  EXPECT_FALSE(chart->LeftAxis().Automatic);
  EXPECT_EQ(chart->LeftAxis().Maximum, 120.0);
  EXPECT_EQ(chart->LeftAxis().Minimum, -3.0);
  v->TickPageBox("CheckAggregate", true);
  EXPECT_EQ(chart->LeftAxis().Maximum, 50.0);
  v->TickPageBox("CheckAggregate", false);
  // The two scale tables are static and shared by every view. Without this reset the manual limits
  // would carry over into later tests.
  for (auto* table : {TVen::EnergyPlainScale, TVen::EnergyAggregatedScale})
    for (int i = 0; i < 4; ++i) table[i] = {};
}

TEST_F(Handlers, RefreshWithoutReactivePowerDoesNothing) {
  auto v = NewView({code::EActiva});
  v->LoadView();
  Show(*v, kPageEnergy);
  TChart* chart = v->Panel(kPageEnergy)->charts[0];
  chart->LeftAxis().SetMinMax(0.0, 10.0);
  fills_.clear();
  // Refresh is tried both through its button box and by calling the handler directly. Neither may
  // refill or give the axis back its automatic scale, because the store has no reactive power.
  v->TickPageBox("BotonRefresh", true);
  v->RefreshClick();
  EXPECT_EQ(Fills(kPageEnergy), 0);
  EXPECT_FALSE(chart->LeftAxis().Automatic);

  auto w = NewView({code::EActiva, code::PReactiva});
  w->LoadView();
  Show(*w, kPageEnergy);
  TChart* c = w->Panel(kPageEnergy)->charts[0];
  c->LeftAxis().SetMinMax(0.0, 10.0);
  fills_.clear();
  // With reactive power present the same click refills the page and drops the manual 0 to 10
  // scale.
  w->RefreshClick();
  EXPECT_GT(Fills(kPageEnergy), 0);
  EXPECT_TRUE(c->LeftAxis().Automatic);
}

TEST_F(Handlers, PowerWaveBarAtItsEndKeepsSamplesPerCycleItems) {
  auto v = NewView({code::Waveform}, kAppPowerWave, '4', 0x01);
  v->measurement().config.FNom = 50.0f;
  // A power-wave measurement: 24 x 100 waveform records.
  for (int i = 0; i < 76; ++i)
    for (int k = 0; k < 24; ++k) {
      // One record per millisecond: a day has 86400000 of them. With the 24 from NewView the
      // loop's 76 x 24 = 1824 records make 1848.
      Medida m;
      m.type = code::Waveform;
      m.timeStamp = 46001.0 + (i * 24 + k) / 86400000.0;
      m.SetChannels(0x01, 1);
      v->measurement().records.AppendCopy(m);
    }
  v->LoadView();
  Show(*v, kPagePowerWave);
  auto* bar = v->ControlAs<QScrollBar>("ScrollBarPowerWave");
  ASSERT_EQ(bar->maximum() + bar->pageStep(), 1848);  // the last window ends at the last record
  const int first = v->FirstPowerWaveItem;
  // A position at the very end leaves no items after it. The window is then moved back to end at
  // item first + 1848 and is SamplesPerCycle items wide, not empty.
  v->ScrollBarPowerWaveScroll(0, 1848);
  EXPECT_EQ(v->PowerWaveTo, first + 1848);
  EXPECT_EQ(v->PowerWaveTo - v->PowerWaveFrom, v->SamplesPerCycle);
  // A position well inside the data gives the ordinary window of 750 items, from offset 100 to
  // offset 850.
  v->ScrollBarPowerWaveScroll(0, 100);
  EXPECT_EQ(v->PowerWaveFrom, first + 100);
  EXPECT_EQ(v->PowerWaveTo, first + 100 + 750);
  // The same position again changes nothing.
  v->PowerWaveFrom = -5;
  v->ScrollBarPowerWaveScroll(0, 100);
  EXPECT_EQ(v->PowerWaveFrom, -5);
}

TEST_F(Handlers, PowerWaveScrollPositionIsAnOffsetIntoTheWaveformItems) {
  // Records before the waveforms: the window starts at the first waveform.
  auto v = NewView({code::RMSVoltPhN}, kAppPowerWave, '4', 0x01);
  for (int i = 0; i < 300; ++i) {
    Medida m;
    m.type = code::Waveform;
    m.timeStamp = 46001.0 + i / 86400000.0;
    m.SetChannels(0x01, 1);
    v->measurement().records.AppendCopy(m);
  }
  v->LoadView();
  Show(*v, kPagePowerWave);
  // The 24 voltage records take store indices 0 to 23, so the first waveform is item 24. Scroll
  // positions are added to this index.
  EXPECT_EQ(v->FirstPowerWaveItem, 24);
  // Offset 10 would start at item 34, but 300 records are fewer than the 750-item window. The
  // window therefore covers the whole run, items 24 to 324.
  v->ScrollBarPowerWaveScroll(0, 10);
  EXPECT_EQ(v->PowerWaveFrom, 24);  // 300 records: never a window before them
  EXPECT_EQ(v->PowerWaveTo, 24 + 300);
}

TEST_F(Handlers, WaveEventScrollClampsToTheSampleCount) {
  auto v = NewView({code::RMSVoltPhN});
  auto e = std::make_unique<EventoVessor>(1, 10, 0);
  e->type = code::EventoVessor;
  e->timeStamp = 46000.5;
  e->mask = 0x01;
  e->eventWord = 1u << 18;
  // Ten samples one second apart, so the last lies 9 seconds after 46000.5.
  for (uint32_t s = 0; s < 10; ++s) e->sampleTimes[s] = 46000.5 + s / 86400.0;
  v->measurement().records.AppendCopy(*e);
  v->LoadView();
  ASSERT_EQ(v->EventoVessorList.size(), 1u);
  Show(*v, kPageWaveEvent);
  auto* bar = v->ControlAs<QScrollBar>("ScrollBarPowerWave");
  // The bar is given a range far beyond the ten samples, so that position 450 is accepted and the
  // clamping is left to the handler.
  bar->setPageStep(100);
  bar->setMaximum(1000);
  TChart* chart = v->Panel(kPageWaveEvent)->charts[0];
  ASSERT_NE(chart, nullptr);
  // Serves as a probe: setting limits on the axis turns Automatic off, so the flag tells whether
  // the handler touched the axis.
  chart->BottomAxis().Automatic = true;
  v->ScrollBarPowerWaveScroll(0, 450);  // [399, 499] in a 10-sample event: both ends at sample 9
  EXPECT_FALSE(chart->BottomAxis().Automatic);
  EXPECT_DOUBLE_EQ(chart->BottomAxis().Maximum, 46000.5 + 9 / 86400.0);
  // A 400 Hz measurement ignores the bar.
  v->measurement().config.FNom = 400.0f;
  chart->BottomAxis().Automatic = true;
  v->ScrollBarPowerWaveScroll(0, 10);
  EXPECT_TRUE(chart->BottomAxis().Automatic);
}

// With zero samples the clamp would have no valid last index (0 - 1), so the handler must return
// before it reads a sample time.
TEST_F(Handlers, WaveEventScrollOfAnEventWithoutSamplesDoesNothing) {
  auto v = NewView({code::RMSVoltPhN});
  auto e = std::make_unique<EventoVessor>(0, 0, 0);
  e->timeStamp = 46000.5;
  e->mask = 0x01;
  e->eventWord = 1u << 18;
  v->measurement().records.AppendCopy(*e);
  v->LoadView();
  Show(*v, kPageWaveEvent);
  auto* bar = v->ControlAs<QScrollBar>("ScrollBarPowerWave");
  bar->setPageStep(100);
  bar->setMaximum(1000);
  TChart* chart = v->Panel(kPageWaveEvent)->charts[0];
  ASSERT_NE(chart, nullptr);
  chart->BottomAxis().Automatic = true;
  v->ScrollBarPowerWaveScroll(0, 20);
  EXPECT_TRUE(chart->BottomAxis().Automatic);
}

TEST_F(Handlers, NavigationKeepsTheSelectionForUnknownNumbersAndIndicesOutsideTheLists) {
  auto v = NewView({code::RMSVoltPhN});
  v->LoadView();
  Show(*v, kPageVoltsAmps);
  // An arbitrary mark, not a real selection, so that any write by GotoTransient would show.
  v->CurrentTransient = 7;
  v->GotoTransient(3);  // no transient carries it: the page still switches
  EXPECT_EQ(v->CurrentTransient, 7);
  EXPECT_EQ(v->Pages()->currentIndex(), kPageTransients);
  Show(*v, kPageVoltsAmps);
  // None of these calls has a target: the lists are empty, -1 is out of range and transient 1 does
  // not exist. Each must leave both the page and the selection alone.
  v->GotoWaveEvent(0);  // no wave events
  v->GotoRmsEvent(0);
  v->GotoEventProfile(0);
  v->GotoEventProfile(-1);
  v->ShowScreen(0);
  v->GotoWaveEventOfTransient(1);
  EXPECT_EQ(v->Pages()->currentIndex(), kPageVoltsAmps);
  EXPECT_EQ(v->CurrentScreen, -1);
  // Forces the flag on so that the call gets past it and the index check itself is tested against
  // the empty list.
  v->HasWaveEvents = true;
  v->GotoWaveEvent(5);  // outside the empty list
  EXPECT_EQ(v->CurrentWaveEvent, -1);
  EXPECT_EQ(v->Pages()->currentIndex(), kPageVoltsAmps);
}

TEST_F(Handlers, TransientsAndWaveEventsAreFoundByNumberAndTime) {
  auto v = NewView({code::RMSVoltPhN});
  // Two transients share the time 46000.25 and the third stands alone at 46000.4. The test sets no
  // numbers itself; it looks them up counting from 1.
  for (double when : {46000.25, 46000.25, 46000.4}) {
    Transitorio t;
    t.timeStamp = when;
    t.mask = 0x01;
    v->measurement().records.AppendCopy(t);
  }
  // List entries 0, 1 and 2. Entries 1 and 2 both match the time of transient 2, while none
  // matches 46000.4.
  for (double when : {46000.1, 46000.25, 46000.25}) {
    auto e = std::make_unique<EventoVessor>(1, 10, 0);
    e->timeStamp = when;
    e->mask = 0x01;
    e->eventWord = 1u << 18;
    v->measurement().records.AppendCopy(*e);
  }
  v->LoadView();
  const ks::vector& s = v->measurement().records;
  v->GotoTransient(2);
  // CurrentTransient is an index into the store, not the transient's number, so it must be valid
  // before ItemAt and the cast.
  ASSERT_GE(v->CurrentTransient, 0);
  EXPECT_EQ(static_cast<const Transitorio*>(s.ItemAt(v->CurrentTransient))->number, 2);
  EXPECT_EQ(v->Pages()->currentIndex(), kPageTransients);
  v->GotoWaveEventOfTransient(2);
  EXPECT_EQ(v->CurrentWaveEvent, 1);  // the first entry of that exact time
  EXPECT_EQ(v->Pages()->currentIndex(), kPageWaveEvent);
  // Takes an index into the wave event list, counted from 0, unlike GotoTransient, which takes a
  // number.
  v->GotoRmsEvent(2);
  EXPECT_EQ(v->CurrentWaveEvent, 2);
  EXPECT_EQ(v->Pages()->currentIndex(), kPageRMSEvent);
  // No wave event of the third transient's time: nothing changes.
  v->GotoWaveEventOfTransient(3);
  EXPECT_EQ(v->CurrentWaveEvent, 2);
  EXPECT_EQ(v->Pages()->currentIndex(), kPageRMSEvent);
}

TEST_F(Handlers, SummaryGridsAndGeneralInformation) {
  auto v = NewView({code::RMSVoltPhN});
  Configuration& c = v->measurement().config;
  c.readFromFile = 1;
  c.KSVer = 5300;
  c.notes = {"one"};
  v->LoadView();
  auto* software = v->ControlAs<QTableWidget>("RejillaSoftwareInfo");
  ASSERT_NE(software->item(0, 1), nullptr);
  // The stored 5300 is shown as 5.3, thousands as the main version.
  EXPECT_EQ(software->item(0, 1)->text().toStdString(), "5.3");
  EXPECT_EQ(software->item(3, 1)->text().toStdString(), "1.2.0.12");
  EXPECT_FALSE(software->isEnabled());
  auto* meas = v->ControlAs<QTableWidget>("RejillaMeasSummary");
  EXPECT_EQ(meas->rowCount(), 38);
  EXPECT_GE(meas->columnWidth(0), 160);  // the form's width, or what its captions need
  EXPECT_EQ(meas->item(0, 0)->text().toStdString(), "Measurement topology");
  EXPECT_EQ(v->ControlAs<QTableWidget>("RejillaRecSummary")->item(0, 1)->text().toStdString(), "24");
  // Filling the grids and edits during the load must not count as an edit by the user.
  EXPECT_FALSE(v->UnsavedChanges);

  // The notes: an edit marks the view changed and stores the lines.
  auto* notes = v->ControlAs<QPlainTextEdit>("MemoNotes");
  notes->setPlainText(QString::fromUtf8("one\ncaf\xc3\xa9"));
  EXPECT_TRUE(v->UnsavedChanges);
  // Each line of the memo becomes one entry, and the text is converted on the way: the two UTF-8
  // bytes c3 a9 are stored as the single byte e9.
  EXPECT_EQ(c.notes, (std::vector<std::string>{"one", "caf\xe9"}));
  v->UnsavedChanges = false;
  notes->setPlainText("one\nother");
  EXPECT_TRUE(v->UnsavedChanges);
  EXPECT_EQ(c.notes[1], "other");
  // The client edit stores Windows-1252 text.
  v->UnsavedChanges = false;
  v->ControlAs<QLineEdit>("EditClient")->setText(QString::fromUtf8("M\xc3\xbcller"));
  EXPECT_TRUE(v->UnsavedChanges);
  EXPECT_EQ(c.client, "M\xfcller");
  v->UnsavedChanges = false;
  // Setting the text the edit already holds is no change, so the cleared flag stays clear.
  v->ControlAs<QLineEdit>("EditClient")->setText(QString::fromUtf8("M\xc3\xbcller"));
  EXPECT_FALSE(v->UnsavedChanges);
}

TEST_F(Handlers, EventProfilesDrawTheShownChartsWithOneLegend) {
  auto v = NewView({code::RMSVoltPhN});
  for (int i = 0; i < 2; ++i) {
    PerfilRMS p;
    p.timeStamp = 46000.3 + i * 0.01;
    // Three channel bits, hence the three charts expected below.
    p.mask = p.profileMask = 0x07;
    v->measurement().records.AppendCopy(p);
  }
  v->LoadView();
  ASSERT_EQ(v->ProfileList.size(), 2u);
  GraficosPanel& panel = *v->Panel(kPageEventProfiles);
  fills_.clear();
  v->GotoEventProfile(1);
  EXPECT_EQ(v->CurrentProfile, 1);
  EXPECT_EQ(v->Pages()->currentIndex(), kPageEventProfiles);
  ASSERT_EQ(Fills(kPageEventProfiles), 3);
  EXPECT_TRUE(fills_[0].first);
  EXPECT_FALSE(fills_[1].first);
  EXPECT_FALSE(fills_[2].first);
  // For this page the range carries the index of the profile entry, not a time: entry 1 arrives as
  // 1.0.
  EXPECT_EQ(fills_[2].from, 1.0);
  // A hidden chart is not drawn; with the redraw switch clear none is, but
  // the entry is stored and the page shown.
  panel.shown[0] = false;
  fills_.clear();
  v->GotoEventProfile(0);
  ASSERT_EQ(Fills(kPageEventProfiles), 2);
  EXPECT_EQ(fills_[0].index, 1);
  EXPECT_TRUE(fills_[0].first);
  // Leaves the profile page first, so that the page check below proves a switch.
  Show(*v, kPageVoltsAmps);
  port_.RedrawAllowed = false;
  fills_.clear();
  v->GotoEventProfile(1);
  EXPECT_EQ(v->CurrentProfile, 1);
  EXPECT_EQ(v->Pages()->currentIndex(), kPageEventProfiles);
  EXPECT_EQ(Fills(kPageEventProfiles), 0);
}

TEST_F(Handlers, InrushRecordsByNumberAndScreensByIndex) {
  auto v = NewView({code::RMSVoltPhN});
  for (int i = 0; i < 3; ++i) {
    InrushCurrent r;
    r.timeStamp = 46000.3 + i * 0.01;
    r.mask = 0x10;
    v->measurement().records.AppendCopy(r);
  }
  v->LoadView();
  v->GotoInrush(3);
  // GotoInrush takes the trace number, counted from 1, but CurrentInrush keeps a store index. The
  // record is fetched again to compare its number.
  const auto* r = static_cast<const InrushCurrent*>(v->measurement().records.ItemAt(v->CurrentInrush));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->type, code::InrushCurrent);
  EXPECT_EQ(r->traceNumber, 3);
  EXPECT_EQ(v->Pages()->currentIndex(), kPageInrush);
  const int kept = v->CurrentInrush;
  v->GotoInrush(9);
  EXPECT_EQ(v->CurrentInrush, kept);

  std::vector<int> drawn;
  InstalledPageServices().showScreenImage = [&](TVen&, int screen) { drawn.push_back(screen); };
  // One screen, so index 0 is valid and index 1 is the first one outside. The second call must
  // neither draw nor update the event buttons.
  v->measurement().screens.push_back(std::make_unique<MapaDeBits>());
  const int updates = port_.eventButtonUpdates;
  v->ShowScreen(0);
  v->ShowScreen(1);
  EXPECT_EQ(drawn, (std::vector<int>{0}));
  EXPECT_EQ(v->CurrentScreen, 0);
  EXPECT_EQ(port_.eventButtonUpdates, updates + 1);
  EXPECT_EQ(v->Pages()->currentIndex(), kPageInrush);  // the page stays
}

TEST_F(Handlers, FlickerWaitsForTheRedrawSwitchAndMainsSignalingRefreshesThePage) {
  auto v = NewView({code::RMSVoltPhN});
  v->LoadView();
  // With the switch clear the flicker handler must return before it takes the markers off; the
  // click counter stays at 0.
  port_.RedrawAllowed = false;
  port_.checked.insert("ViewMaxMinValues");
  port_.maxMinClicks = 0;
  v->ClickCheckboxesFlicker();
  EXPECT_EQ(port_.maxMinClicks, 0);
  port_.RedrawAllowed = true;
  v->ClickCheckboxesFlicker();  // no flicker records: only the markers' frame
  EXPECT_EQ(port_.maxMinClicks, 2);
  EXPECT_EQ(Fills(kPageFlicker), 0);
  Show(*v, kPageVoltsAmps);
  fills_.clear();
  // Adds its own off-and-on pair to the two marker clicks already counted, which makes four.
  v->ClickCheckboxesMainsSign();
  EXPECT_GT(Fills(kPageVoltsAmps), 0);  // the active page's refresh
  EXPECT_EQ(port_.maxMinClicks, 4);
  // The mains boxes can be pointed at the empty handler and back.
  v->SetPageBoxHandler("CheckMains1", "EmptyClickHandler");
  fills_.clear();
  v->TickPageBox("CheckMains1", !v->PageBoxChecked("CheckMains1"));
  EXPECT_EQ(fills_.size(), 0u);
  v->SetPageBoxHandler("CheckMains1", "ClickCheckboxesMainsSign");
  v->TickPageBox("CheckMains1", !v->PageBoxChecked("CheckMains1"));
  EXPECT_GT(fills_.size(), 0u);
}

TEST_F(Handlers, GeneralInformationClicksTellTheMainWindowTheField) {
  auto v = NewView({code::RMSVoltPhN});
  v->measurement().config.client = "Client";
  v->LoadView();
  auto* client = v->ControlAs<QLineEdit>("EditClient");
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
  // The event is delivered directly and synchronously, so the window need not be shown.
  QCoreApplication::sendEvent(client, &dbl);
  EXPECT_EQ(port_.focusedSummaryField, 2);
  EXPECT_EQ(client->selectedText().toStdString(), "Client");
  auto* notes = v->ControlAs<QPlainTextEdit>("MemoNotes");
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  // A scrolling text widget receives mouse events on its viewport, so the press is sent there and
  // not to the memo itself.
  QCoreApplication::sendEvent(notes->viewport(), &press);
  EXPECT_EQ(port_.focusedSummaryField, 3);
  EXPECT_EQ(port_.menuEditClicks, 1);
}

using testing::QuietDialogs;

// The demonstration measurement's Summary page; with KESTRUM_SHOT_DIR set its
// picture is saved there for a person to look at.
TEST_F(Handlers, DemoSummaryPage) {
  const std::string demo = qEnvironmentVariable("KESTRUM_BUILD_DIR").toStdString() + "/demo/demo.hxqo";
  if (!QFileInfo::exists(QString::fromStdString(demo))) GTEST_SKIP() << "no demonstration measurement";
  auto v = std::make_unique<TVen>();
  QuietDialogs dialogs;
  bool renamed = false;
  ASSERT_TRUE(file::OpenMeasurementFile(demo, v->measurement(), dialogs, {}, renamed));
  v->LoadView();
  v->resize(1500, 760);
  v->Pages()->setCurrentIndex(kPageSummary);
  // Reads the value column of a grid row. A cell without an item gives an empty string, so a
  // missing row fails the comparison and does not crash.
  auto cell = [&](const char* grid, int row) {
    QTableWidgetItem* item = v->ControlAs<QTableWidget>(grid)->item(row, 1);
    return item ? item->text().toStdString() : std::string();
  };
  EXPECT_EQ(cell("RejillaSoftwareInfo", 0), "5.3");
  EXPECT_EQ(cell("RejillaMeasSummary", 1), "Motor Analyzer");
  EXPECT_FALSE(v->Control("GBMotorInfo")->isHidden());
  EXPECT_FALSE(cell("RejillaMotorInfo", 0).empty());
  const QString shots = qEnvironmentVariable("KESTRUM_SHOT_DIR");
  if (!shots.isEmpty()) {
    QDir().mkpath(shots);
    auto* body = v->findChild<QWidget*>("SummaryBody");
    ASSERT_NE(body, nullptr);
    body->grab().save(shots + "/view_summary.png");
  }
}

// Adds the store mode as a parameter to the Handlers fixture: '4' for memory, '5' for the
// database.
class TddBox : public Handlers, public ::testing::WithParamInterface<char> {};

TEST_P(TddBox, MessagesRecomputeAndTheStoredCurrent) {
  // No codes, so the store starts empty and the four records added below have the indices 0 to 3.
  auto v = NewView({}, kAppNotSet, GetParam());
  ks::vector& s = v->measurement().records;
  v->measurement().config.Armon = 1;
  auto add = [&](uint8_t code, float value) {
    Medida m;
    m.type = code;
    m.timeStamp = 46000.0 + s.ItemCount() / 1440.0;
    m.SetChannels(0x10, 1);
    m.maxValues[0] = m.avgValues[0] = m.minValues[0] = value;
    s.AppendCopy(m);
  };
  add(code::TDD, 3.0f);
  add(code::RMSCurrent, 40.0f);
  add(code::THD_GF, 25.0f);
  add(code::TDD, 0.0f);
  v->LoadView();
  // Created after the load, so it collects the messages of UpdateTdd alone.
  RecordingSeam seam;
  auto* edit = v->ControlAs<QLineEdit>("EditLoadCurrent");
  const std::string invalid = "Demand Load Current value is invalid. Please, modify it.";
  // Zero is rejected as invalid, while an empty edit is accepted as a wish not to show TDD.
  // Neither marks the view changed.
  edit->setText("0");
  v->UpdateTdd();
  edit->setText("");
  v->UpdateTdd();
  EXPECT_EQ(seam.texts(), (std::vector<std::string>{invalid, "TDD won't be displayed."}));
  EXPECT_FALSE(v->UnsavedChanges);
  seam.messages.clear();
  // The entry is read in the user's locale, so the number is written in that locale too.
  edit->setText(QLocale().toString(100.0));
  v->UpdateTdd();
  EXPECT_EQ(seam.texts(), (std::vector<std::string>{"New Demand Load Current has been applied."}));
  EXPECT_TRUE(v->UnsavedChanges);
  EXPECT_EQ(v->measurement().config.demandCurrent, 100.0f);
  const auto* before = static_cast<const Medida*>(s.ItemAt(0));
  EXPECT_FLOAT_EQ(before->maxValues[0], 3.0f);
  const auto* after = static_cast<const Medida*>(s.ItemAt(3));
  // 25 % of the 40 in the current record is 10, and 10 is 10 % of the demand current 100. The TDD
  // record at index 0 has no current or distortion record before it and keeps its 3.
  EXPECT_FLOAT_EQ(after->maxValues[0], 10.0f);
  EXPECT_FLOAT_EQ(after->minValues[0], 10.0f);
  // The same current again changes nothing that must be saved.
  v->UnsavedChanges = false;
  v->UpdateTdd();
  EXPECT_FALSE(v->UnsavedChanges);
}

INSTANTIATE_TEST_SUITE_P(BothModes, TddBox, ::testing::Values('4', '5'), testing::ModeName);

// The program never installed the user's locale into the kit, so a German
// user's "7,5" was refused by Update TDD (and "7.5" taken).
TEST_F(Handlers, GermanLoadCurrentSevenCommaFiveWasRefused) {
  test::GermanLocale german;
  KS_REQUIRE_GERMAN_LOCALE(german);
  const test::QtDefaultLocale germanQt(QLocale(QLocale::German, QLocale::Germany));
  charts::InstallQtChartEnvironment();  // as the program does at start
  auto v = NewView({}, kAppNotSet, '4');
  Medida m;
  m.type = code::THD_GF;
  m.timeStamp = 46000.0;
  m.SetChannels(0x10, 1);
  v->measurement().records.AppendCopy(m);
  v->LoadView();
  RecordingSeam seam;
  auto* edit = v->ControlAs<QLineEdit>("EditLoadCurrent");
  // With a comma as the decimal sign the point is refused and the comma taken. The seam keeps both
  // messages in order, one for each call.
  edit->setText("7.5");
  v->UpdateTdd();
  edit->setText("7,5");
  v->UpdateTdd();
  EXPECT_EQ(seam.texts(), (std::vector<std::string>{"Demand Load Current value is invalid. Please, modify it.",
                                                    "New Demand Load Current has been applied."}));
  // 7.5 is exact in binary, so the float can be compared for equality.
  EXPECT_EQ(v->measurement().config.demandCurrent, 7.5f);
  EXPECT_TRUE(charts::LoadCurrentEntered(edit->text().toStdString()));
}

}  // namespace
}  // namespace ks::view
