// The view window: its pages and controls after the load, the motor toolbar,
// the date limits and the close query, against a fake main window.
#include "app/view/tven.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QLocale>
#include <QScrollBar>

#include "app/charts/kit/chart_painter.h"
#include "app/model/event_texts.h"
#include "app/platform/shown_text.h"
#include "app/view/load_pass.h"
#include "tests/shell/qt_app.h"
#include "tests/support/qt_default_locale.h"
#include "tests/view/fake_port.h"
#include "tests/view/view_fixture.h"

namespace ks::view {
namespace {

using namespace ks::charts;
using testing::FakePort;

// Each test drives a real TVen whose store is filled by hand, then reads back its pages, its
// controls and what it told the fake port. The port is declared before the view, so it is
// destroyed after it. Tests that loop over cases call SetUp again for a fresh view, but the port
// and the running time t_ carry over from case to case.
class View : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    KS_REQUIRE_DB_LIBRARY();
    // This is a static member, so the zero stays in force for views made later as well.
    TVen::LoadingWaitMs = 0;
    view_ = std::make_unique<TVen>();
    // The device type is held twice, in the configuration and as the owner type of the store, so
    // both are set here.
    Config().Tipo = '4';
    // Times and intervals are in days, so this is one minute, the same step by which Next()
    // advances.
    Config().recordingInterval = 1.0 / 1440.0;
    Store().SetOwnerDeviceType('4');
  }
  // Fillers installed by a test capture its local variables by reference. Putting the defaults
  // back keeps a later view from calling into a frame that is gone.
  void TearDown() override { InstalledPageServices() = PageServices(); }
  TVen& V() { return *view_; }
  Configuration& Config() { return view_->measurement().config; }
  ks::vector& Store() { return view_->measurement().records; }
  // The step is added before the value is returned, so the first record lies one minute after
  // 46000 and later ones are strictly ascending.
  double Next() { return t_ += 1.0 / 1440.0; }

  void AddMedida(uint8_t code, uint8_t mask) {
    Medida m;
    m.type = code;
    m.timeStamp = Next();
    m.SetChannels(mask, MaskBitCount(mask));
    Store().AppendCopy(m);
  }
  void AddSingle(uint8_t code) {
    UnbalanceVn u;
    u.type = code;
    u.timeStamp = Next();
    u.mask = 0x08;
    Store().AppendCopy(u);
  }
  bool Tab(int page) { return V().PageVisible(page); }
  bool On(const char* control) { return V().Control(control)->isEnabled(); }
  bool Ticked(const char* control) { return V().PageBoxChecked(control); }

  FakePort port_;
  std::unique_ptr<TVen> view_;
  double t_ = 46000.0;
};

// The two DC codes enable and show their own button, yet they do not count as data for the voltage
// and current page. The normal period button, which has no records behind it, is both disabled and
// hidden.
TEST_F(View, DcRecordsAloneKeepTheirButtonButNotTheVoltageAndCurrentPage) {
  AddMedida(code::VoltsDC, 0x01);
  AddMedida(code::AmpsDC, 0x10);
  V().LoadView();
  EXPECT_TRUE(On("RB_Vdc_Adc"));
  EXPECT_FALSE(V().Control("RB_Vdc_Adc")->isHidden());
  EXPECT_FALSE(Tab(kPageVoltsAmps));
  EXPECT_FALSE(On("RBNormalPeriod"));
  EXPECT_TRUE(V().Control("RBNormalPeriod")->isHidden());
  EXPECT_TRUE(V().ViewLoaded);
  EXPECT_NE(V().Cache, nullptr);
}

TEST_F(View, TransientsShowExceptOnInstrumentFive) {
  for (char type : {'4', '5'}) {
    SetUp();
    // Only the configuration changes type here; the store keeps '4' from SetUp. The page therefore
    // follows the configuration, while the transient is counted and loaded for both types.
    Config().Tipo = type;
    Transitorio t;
    t.timeStamp = Next();
    t.mask = 0x01;
    Store().AppendCopy(t);
    V().LoadView();
    EXPECT_EQ(Tab(kPageTransients), type != '5') << type;
    EXPECT_EQ(V().Counts[CountTransitorio], 1);
    EXPECT_EQ(V().CurrentTransient, 0);
    EXPECT_TRUE(port_.TransientsLoaded);
  }
}

// A trend record alone shows the spreadsheet, and an inrush record next to that same trend record
// hides it. Waveform records hide it too, except in the power wave mode.
TEST_F(View, WhatHidesTheSpreadsheet) {
  enum What { Waveform, PowerWave, DeviceInfoAlone, ScreensAlone, Inrush, Trend };
  struct Case {
    What what;
    bool spreadsheet;
  };
  for (const Case& c : {Case{Waveform, false}, Case{PowerWave, true}, Case{DeviceInfoAlone, false},
                        Case{ScreensAlone, false}, Case{Inrush, false}, Case{Trend, true}}) {
    SetUp();
    switch (c.what) {
      case Waveform:
      case PowerWave:
        // The mode is the sole difference from the Waveform case: the same record then goes to the
        // power wave page instead of the waveform page.
        if (c.what == PowerWave) Config().appMode = kAppPowerWave;
        AddMedida(code::Waveform, 0x01);
        break;
      case DeviceInfoAlone: {
        Info info;
        info.timeStamp = Next();
        Store().AppendCopy(info);
        break;
      }
      case ScreensAlone: {
        auto s = std::make_unique<MapaDeBits>();
        s->timeStamp = Next();
        V().measurement().screens.push_back(std::move(s));
        break;
      }
      case Inrush: {
        // The trend record would show the spreadsheet by itself, so its absence in this case must
        // come from the inrush record.
        AddMedida(code::RMSVoltPhN, 0x01);
        InrushCurrent in;
        in.timeStamp = Next();
        Store().AppendCopy(in);
        break;
      }
      case Trend: AddMedida(code::RMSVoltPhN, 0x01); break;
    }
    V().LoadView();
    EXPECT_EQ(Tab(kPageSpreadsheet), c.spreadsheet) << c.what;
    EXPECT_EQ(Tab(kPageWaveform), c.what == Waveform) << c.what;
    EXPECT_EQ(Tab(kPagePowerWave), c.what == PowerWave) << c.what;
    EXPECT_EQ(Tab(kPageScreens), c.what == ScreensAlone) << c.what;
    EXPECT_EQ(Tab(kPageInrush), c.what == Inrush) << c.what;
    if (c.what == Inrush || c.what == Waveform) {
      const int page = c.what == Inrush ? kPageInrush : kPageWaveform;
      // Chart 0 of the panel made once (the Waveform sheet also holds the form's GrWaveform).
      EXPECT_EQ(V().Sheet(page)->findChildren<ChartWidget*>().size(), page == kPageWaveform ? 2 : 1) << c.what;
    }
  }
}

// The store does hold a VRT record, so the RVC page stays hidden in spite of data. Mask 0x0F has
// four channels, which gives charts 0 to 3 on the voltage and current page and leaves chart 4
// null.
TEST_F(View, RapidVoltageChangesStayHiddenAndChartsFollowTheirCounters) {
  VRT r;
  r.timeStamp = Next();
  Store().AppendCopy(r);
  AddMedida(code::RMSVoltPhN, 0x0F);
  AddSingle(code::Frecuencia);
  V().LoadView();
  EXPECT_FALSE(Tab(kPageRVC));
  EXPECT_TRUE(Tab(kPageVoltsAmps));
  EXPECT_TRUE(Tab(kPageFreqUnbal));
  EXPECT_FALSE(Tab(kPagePower));
  EXPECT_TRUE(V().Panel(kPageFreqUnbal)->exists[0]);
  EXPECT_NE(V().Panel(kPageFreqUnbal)->charts[0], nullptr);
  EXPECT_FALSE(V().Panel(kPageFreqUnbal)->exists[1]);
  for (int n = 0; n < 4; ++n) EXPECT_NE(V().Panel(kPageVoltsAmps)->charts[n], nullptr);
  EXPECT_EQ(V().Panel(kPageVoltsAmps)->charts[4], nullptr);
  V().UpdateTotalCheckBox();
  EXPECT_FALSE(On("CheckTotal"));
  EXPECT_FALSE(Ticked("CheckTotal"));
}

TEST_F(View, AggregationEditsClampAndStoreTheirInterval) {
  Config().recordingInterval = 600.0 / 86400.0;
  AddMedida(code::EActiva, 0x01);
  V().LoadView();
  auto* minutes = V().ControlAs<QLineEdit>("MinAgregarE");
  auto* seconds = V().ControlAs<QLineEdit>("SecAgregarE");
  // The clamp acts on the text change itself, before ApplyEnergyInterval is called: 150 is cut to
  // 99.
  seconds->setText("150");
  EXPECT_EQ(seconds->text().toStdString(), "99");
  // Twenty-five seconds is shorter than the recording interval of 600 seconds, so applying it
  // falls back to that interval and rewrites the edits as 10 and 0.
  minutes->setText("0");
  seconds->setText("25");
  V().ApplyEnergyInterval();
  EXPECT_EQ(minutes->text().toStdString(), "10");
  EXPECT_EQ(seconds->text().toStdString(), "0");
  EXPECT_EQ(V().EnergyInterval, Config().recordingInterval);
  // Seconds above 59 are kept and not carried into the minutes: 90 x 60 + 75 = 5475 seconds, and
  // the minutes edit still reads 90.
  minutes->setText("90");
  seconds->setText("75");
  V().ApplyEnergyInterval();
  EXPECT_EQ(minutes->text().toStdString(), "90");
  EXPECT_NEAR(V().EnergyInterval * 86400.0, 5475.0, 1e-6);
}

// A recording interval of 0.2 seconds is shown as half a second, with the decimal sign of the
// locale, but EnergyInterval keeps the exact 0.2. The text is therefore not a faithful copy of the
// stored value.
TEST_F(View, EnergyIntervalTextsFollowTheRecordingInterval) {
  struct Case {
    double seconds;
    const char* minutes;
    const char* secs;
    QLocale locale;
  };
  const Case cases[] = {
      {0.2, "0", "0.5", QLocale::c()}, {0.2, "0", "0,5", QLocale(QLocale::German)}, {90.0, "1", "30", QLocale::c()}};
  // Kept so that the last line can put it back for later tests. The checks in the loop are
  // EXPECTs, which do not return early, so a failure still reaches that line.
  const shown::Locale installed = shown::CurrentLocale();
  const test::QtDefaultLocale before{QLocale()};
  for (const Case& c : cases) {
    // The user's locale as the program installs it at start.
    QLocale::setDefault(c.locale);
    shown::InstallLocale(shown::LocaleOf(charts::UserLocaleTextsOf(c.locale)));
    SetUp();
    Config().recordingInterval = c.seconds / 86400.0;
    AddMedida(code::EActiva, 0x01);
    V().LoadView();
    EXPECT_TRUE(Tab(kPageEnergy));
    EXPECT_EQ(V().ControlAs<QLineEdit>("MinAgregarE")->text().toStdString(), c.minutes) << c.seconds;
    EXPECT_EQ(V().ControlAs<QLineEdit>("SecAgregarE")->text().toStdString(), c.secs) << c.seconds;
    EXPECT_EQ(V().EnergyInterval, Config().recordingInterval);
  }
  shown::InstallLocale(installed);
}

TEST_F(View, TorqueAndEfficiencyAloneTickTorqueAndRunNoFiller) {
  int fills = 0;
  InstalledPageServices().fillers[kPageMotorAnalyzer] = [&](TVen&, int, TChart*, int, double, double, bool) {
    ++fills;
  };
  AddSingle(code::MotorTorqueNM);
  AddSingle(code::MotorEfficiency);
  // The motor page is made current before anything is ticked, so that an unwanted redraw would
  // show up in the count of filler calls.
  V().Pages()->setCurrentIndex(kPageMotorAnalyzer);
  // The steps of a load are run one by one here instead of through LoadView, which leaves room to
  // set ViewLoaded before the toolbar gets its ticks.
  RunLoadPass(V());
  V().ViewLoaded = true;  // a loaded view: only the detached handlers keep the charts still
  V().CreatePageCharts();
  V().SetUpPagesAfterLoad();
  EXPECT_TRUE(Tab(kPageMotorAnalyzer));
  EXPECT_TRUE(Ticked("RB_Torque"));
  EXPECT_FALSE(On("RB_Power"));
  EXPECT_FALSE(On("RB_Speed"));
  EXPECT_TRUE(On("RB_Efficiency"));
  EXPECT_FALSE(On("CHB_Overload"));
  EXPECT_FALSE(Ticked("CHB_Overload"));
  EXPECT_EQ(fills, 0);
  EXPECT_EQ(V().MotorToolbarRedraws(), 0);
  EXPECT_TRUE(port_.RedrawAllowed);
  // Attached again: the user's tick reaches the charts.
  V().TickPageBox("RB_Efficiency", true);
  EXPECT_EQ(V().MotorToolbarRedraws(), 1);
  EXPECT_GT(fills, 0);
}

// The frequency record takes index 0, so the waveform records are items 1 to 3. A whole cycle of
// 900 samples would end at 901; with three records the end is 1 + 3 = 4.
TEST_F(View, APowerWaveWindowIsTheFirstItemPlusAtMostOneCycleOfRecords) {
  Config().appMode = kAppPowerWave;
  Config().FNom = 60.0f;
  AddSingle(code::Frecuencia);
  for (int i = 0; i < 3; ++i) AddMedida(code::Waveform, 0x11);
  std::vector<std::pair<double, double>> drawn;
  // On this page the filler receives item indexes in the two doubles, not dates.
  InstalledPageServices().fillers[kPagePowerWave] = [&](TVen&, int, TChart*, int, double from, double to, bool) {
    drawn.emplace_back(from, to);
  };
  V().LoadView();
  EXPECT_EQ(V().SamplesPerCycle, 900);
  EXPECT_EQ(V().FirstPowerWaveItem, 1);
  EXPECT_EQ(V().PowerWaveFrom, 1);
  EXPECT_EQ(V().PowerWaveTo, 4);  // three records, not an index past them
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.front(), std::make_pair(1.0, 4.0));
  // Chart 0 is created once: one chart on the sheet.
  EXPECT_EQ(V().Sheet(kPagePowerWave)->findChildren<ChartWidget*>().size(), 1);
  EXPECT_TRUE(Tab(kPagePowerWave));
  EXPECT_TRUE(Tab(kPageSpreadsheet));
}

// Both derating records are present, but a single curve may start ticked, and NemaUDF comes before
// NemaTDF in that choice. Power likewise starts ticked because it has a record.
TEST_F(View, PowerAndTotalDeratingTickPowerAndTheOverload) {
  AddSingle(code::MotorPowerW);
  AddSingle(code::NemaTDF);
  AddSingle(code::NemaUDF);
  V().LoadView();
  EXPECT_TRUE(Ticked("RB_Power"));
  EXPECT_TRUE(Ticked("CHB_Overload"));
  EXPECT_TRUE(Ticked("CHB_NemaUDF"));
  EXPECT_FALSE(Ticked("CHB_NemaTDF"));  // only the first present curve
}

// The time 46000.5 of the information record must not count as measured data; both ends stay at 0
// and the pickers get the same empty range.
TEST_F(View, DateLimitsOfADeviceInformationStoreWithoutScreensStayAtDayZero) {
  Info info;
  info.timeStamp = 46000.5;
  Store().AppendCopy(info);
  V().SetDateRangeLimits();
  EXPECT_EQ(V().ShownStart, 0.0);
  EXPECT_EQ(V().ShownEnd, 0.0);
  EXPECT_EQ(port_.ranges[static_cast<int>(Picker::DtpFromDate)], std::make_pair(0.0, 0.0));
  EXPECT_EQ(port_.ranges[static_cast<int>(Picker::DtpToDate)], std::make_pair(0.0, 0.0));
}

TEST_F(View, DateLimitsAreTheWholeDaysOfTheRecords) {
  AddMedida(code::RMSVoltPhN, 0x01);
  // Next() adds a minute before it returns, so starting one minute early places the second record
  // exactly at 46002.75.
  t_ = 46002.75 - 1.0 / 1440.0;
  AddMedida(code::RMSVoltPhN, 0x01);
  V().SetDateRangeLimits();
  // Limits are cut to whole days, 46000 and 46002. The remaining 0.75 of the last day, 18:00, goes
  // to the time picker instead.
  EXPECT_EQ(port_.ranges[static_cast<int>(Picker::DtpToDate)], std::make_pair(46000.0, 46002.0));
  EXPECT_EQ(port_.pickers[static_cast<int>(Picker::DtpToDate)], 46002.0);
  EXPECT_DOUBLE_EQ(port_.pickers[static_cast<int>(Picker::DtpToTime)], 0.75);
}

// The window closes without a question when nothing has changed, even if the port would answer
// Cancel. With changes, it closes on No, or on Yes when the save succeeds; a failed save keeps it
// open just as Cancel does.
TEST_F(View, CloseQueryAsksOnlyForUnsavedChangesAndKeepsTheViewUntilSaved) {
  using A = MainWindowPort::Answer;
  struct Case {
    bool modified;
    A answer;
    bool saveSucceeds;
    bool closes;
    int questions;
  };
  const Case cases[] = {{false, A::Cancel, false, true, 0},
                        {true, A::Cancel, true, false, 1},
                        {true, A::Yes, false, false, 1},
                        {true, A::Yes, true, true, 1},
                        {true, A::No, false, true, 1}};
  for (const Case& c : cases) {
    SetUp();
    // SetUp replaces the view but not the port, so what the previous case left there is cleared by
    // hand.
    port_.questions.clear();
    port_.windows.clear();
    port_.dataCommandsOff = false;
    port_.answer = c.answer;
    port_.saveSucceeds = c.saveSucceeds;
    AddMedida(code::RMSVoltPhN, 0x01);
    V().setWindowTitle("m -- a.hxqo");
    V().LoadView();
    V().UnsavedChanges = c.modified;
    // The unique_ptr owns the window. If closing also deleted it, the checks below would read a
    // dead object and the next SetUp would delete it again.
    V().setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(V().close(), c.closes);
    // This has to be an ASSERT, because the first question is read right after it and an empty
    // list would be indexed out of bounds.
    ASSERT_EQ(static_cast<int>(port_.questions.size()), c.questions);
    if (c.questions) {
      EXPECT_EQ(port_.questions[0], "Save changes to “m -- a.hxqo”?");
    }
    EXPECT_EQ(port_.windows.empty(), c.closes);
    EXPECT_EQ(port_.dataCommandsOff, c.closes);  // it was the last view
  }
}

}  // namespace
}  // namespace ks::view

namespace ks::view {
namespace {

TEST(MainWindowPort, LineToLineTopologies) {
  for (int t = 0; t < 14; ++t) {
    // Of the topologies 0 to 13 these are 1, 4, 6, 7, 8 and 10 to 13; 9 is not among them.
    const bool want = t == 1 || t == 4 || t == 6 || t == 7 || t == 8 || t > 9;
    EXPECT_EQ(MainWindowPort::UsesLineToLineChannels(t), want) << t;
  }
}

}  // namespace
}  // namespace ks::view

namespace ks::view {
namespace {

using namespace ks::charts;

// A type-'5' view of ten days at a ten-minute interval (base window 7 days).
class TimeWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    KS_REQUIRE_DB_LIBRARY();
    TVen::LoadingWaitMs = 0;
    view_ = std::make_unique<TVen>();
    Configuration& c = view_->measurement().config;
    c.Tipo = '5';
    c.recordingInterval = kInterval;
    view_->measurement().records.SetOwnerDeviceType('5');
    // Both ends are included: 1441 records span 1440 intervals of ten minutes, exactly ten days.
    for (int i = 0; i <= 1440; ++i) {
      UnbalanceVn u;
      u.type = code::Frecuencia;
      u.timeStamp = kFirst + i * kInterval;
      u.mask = 0x08;
      view_->measurement().records.AppendCopy(u);
    }
    view_->LoadView();
    view_->Pages()->setCurrentIndex(kPageFreqUnbal);
  }
  QScrollBar* Bar() { return view_->ControlAs<QScrollBar>("BarraDesplGrafico"); }
  static constexpr double kFirst = 46000.0;
  static constexpr double kInterval = 10.0 / 1440.0;
  testing::FakePort port_;
  std::unique_ptr<TVen> view_;
};

// The base window of 7 days is 7 x 144 = 1008 intervals, so the bar can move over 1440 - 1008 =
// 432 positions. That window is also the widest one, hence zooming out is off at factor 1.
TEST_F(TimeWindow, ZoomAndScrollMoveTheWindowInRecordingIntervals) {
  TVen& v = *view_;
  EXPECT_EQ(v.ZoomFactor, 1u);
  // 1440 intervals, a window of 1008: the thumb's positions end where the
  // last window starts.
  EXPECT_EQ(Bar()->maximum(), 1440 - 1008);
  EXPECT_EQ(Bar()->pageStep(), 1008);
  EXPECT_TRUE(Bar()->isEnabled());
  EXPECT_FALSE(v.ZoomOutAllowed);
  EXPECT_FALSE(port_.Enabled("BotonZoomMenos"));
  EXPECT_TRUE(v.ZoomInAllowed);

  v.ZoomIn();
  EXPECT_EQ(v.ZoomFactor, 2u);
  EXPECT_DOUBLE_EQ(v.WindowStart, kFirst);
  EXPECT_NEAR(v.WindowEnd - v.WindowStart, 3.5, 1e-9);
  // At factor 2 one bar position is half a recording interval. The data is then 1440 x 2 = 2880
  // positions long, and the window of 3.5 days still measures 1008 of them, so the page step does
  // not change.
  EXPECT_EQ(Bar()->maximum(), 2880 - 1008);
  EXPECT_EQ(Bar()->pageStep(), 1008);
  EXPECT_TRUE(port_.Enabled("BotonZoomMenos"));

  Bar()->setValue(500);  // the thumb let go at 500
  // At factor 2 a position is worth 10 / 2 = 5 minutes, so position 500 puts the start 2500
  // minutes after the first record.
  EXPECT_NEAR((v.WindowStart - kFirst) * 1440.0, 2500.0, 1e-6);
  EXPECT_EQ(Bar()->value(), 500);
  EXPECT_NEAR(v.WindowEnd - v.WindowStart, 3.5, 1e-9);

  // Zooming out halves the factor in whole numbers and drops the remainder: 3 gives 1 and 5 gives
  // 2.
  for (auto [from, to] : {std::pair{3u, 1u}, std::pair{5u, 2u}}) {
    v.ZoomFactor = from;
    v.ZoomOut();
    EXPECT_EQ(v.ZoomFactor, to);
  }
  v.ZoomFactor = 1;
  v.ZoomOut();  // at factor 1: nothing
  EXPECT_EQ(v.ZoomFactor, 1u);
}

TEST_F(TimeWindow, AWindowCoveringEverythingDisablesTheBar) {
  view_->measurement().config.Tipo = '4';  // no cap: the base window is the whole measurement
  // The type change takes effect only when the window is computed again. It then spans all ten
  // days, which leaves nothing to scroll or zoom out to, and the drawn mark of every page is
  // cleared.
  view_->RestoreZoom();
  EXPECT_NEAR(view_->WindowEnd - view_->WindowStart, 10.0, 1e-9);
  EXPECT_FALSE(Bar()->isEnabled());
  EXPECT_FALSE(view_->ZoomOutAllowed);
  for (bool drawn : view_->PageDrawn) EXPECT_FALSE(drawn);
}

// After each random step the window must lie within the records, the factor within its limits, and
// the cache must cover exactly the window shown.
TEST_F(TimeWindow, RandomZoomScrollAndRestoreKeepTheWindowOnTheDataWithOneCache) {
  TVen& v = *view_;
  uint64_t s = 7;
  // The seed is fixed, so a failing step number can be reproduced. The shift discards the low
  // bits, which repeat with very short periods in a generator of this kind and would make next() %
  // 4 cycle.
  auto next = [&]() { return (s = s * 6364136223846793005ULL + 1442695040888963407ULL) >> 33; };
  const double latest = v.measurement().records.LatestTime();
  for (int step = 0; step < 300; ++step) {
    switch (next() % 4) {
      case 0: v.ZoomIn(); break;
      case 1: v.ZoomOut(); break;
      // Adding one makes the maximum itself reachable and avoids a division by zero when the bar's
      // maximum is 0.
      case 2: Bar()->setValue(static_cast<int>(next() % static_cast<uint64_t>(Bar()->maximum() + 1))); break;
      case 3: v.RestoreZoom(); break;
    }
    ASSERT_LE(kFirst, v.WindowStart) << step;
    ASSERT_LE(v.WindowStart, v.WindowEnd) << step;
    ASSERT_LE(v.WindowEnd, latest) << step;
    ASSERT_GE(v.ZoomFactor, 1u);
    ASSERT_LE(v.ZoomFactor, TVen::kMaxZoomFactor);
    ASSERT_NE(v.Cache, nullptr);
    // The comparison is exact on purpose: the cache must hold the very same doubles as the window,
    // not a rounded copy.
    ASSERT_EQ(v.Cache->GetStart(), v.WindowStart);
    ASSERT_EQ(v.Cache->GetEnd(), v.WindowEnd);
  }
}

TEST_F(TimeWindow, TheBarEndsAtTheLargestInteger) {
  TVen& v = *view_;
  v.ZoomFactor = 1u << 28;  // 1440 x 2^28 positions would not fit
  v.UpdateTimeScrollBar();
  // The bar works in int, and 1440 x 2^28 is about 386 billion. The maximum is therefore cut so
  // that maximum plus page step lands on 2^31 - 1 without overflowing.
  EXPECT_EQ(Bar()->maximum() + Bar()->pageStep(), 2147483647);
  EXPECT_LE(Bar()->value(), Bar()->maximum());
}

// Seven days are 604,800,000 ms; 29 doublings leave about 1.13 ms and a thirtieth would go below
// one. Forty calls therefore run into the stop, and 0.999 leaves room for rounding.
TEST_F(TimeWindow, ZoomInStopsAtTheLongestFactor) {
  TVen& v = *view_;
  for (int i = 0; i < 40; ++i) v.ZoomIn();
  EXPECT_LE(v.ZoomFactor, TVen::kMaxZoomFactor);
  EXPECT_GE((v.WindowEnd - v.WindowStart) * 86400000.0, 0.999);
}

TEST_F(TimeWindow, WithoutARecordingIntervalTheBarAndZoomInAreOff) {
  // NaN compares false with everything, so a plain test for zero or less would let it through; it
  // needs its own case beside zero and a negative interval.
  for (double interval : {0.0, -1.0, std::nan("")}) {
    view_->measurement().config.recordingInterval = interval;
    view_->UpdateTimeScrollBar();
    EXPECT_FALSE(Bar()->isEnabled()) << interval;
    EXPECT_FALSE(view_->ZoomInAllowed) << interval;
    const double start = view_->WindowStart;
    view_->BarraDesplGraficoScroll(10);  // no unit to move by
    EXPECT_EQ(view_->WindowStart, start);
  }
}

}  // namespace
}  // namespace ks::view

namespace ks::view {
namespace {

// Bit 0 is the detail flag and bit 13 selects down over up. Bit 13 alone gives no text, since the
// direction means something only for a detail event.
TEST(EventTexts, FlagTextNeedsTheDetailBit) {
  EXPECT_EQ(EventFlagText(1u << 13), "");
  EXPECT_EQ(EventFlagText(1u | (1u << 13)), "    ( detail down )");
  EXPECT_EQ(EventFlagText(1u), "    ( detail up )");
  EXPECT_EQ(EventFlagText(0u), "");
}

TEST(EventTexts, TypeAndRmsCaptionOfTheCurrentWaveEvent) {
  TestApp();
  KS_REQUIRE_DB_LIBRARY();
  TVen::LoadingWaitMs = 0;
  testing::FakePort port;
  TVen v;
  v.measurement().records.SetOwnerDeviceType('4');
  // The type number sits above the detail bit, hence the shift by one. Types 18 and 31 have no
  // type text, while type 4 reads as DIP; only the third word has the detail bit set.
  const uint32_t words[] = {18u << 1, 31u << 1, 1u | (4u << 1) | (1u << 18)};
  for (int i = 0; i < 3; ++i) {
    auto e = std::make_unique<EventoVessor>();
    e->timeStamp = 46000.5 + i;
    e->eventWord = words[i];
    v.measurement().records.AppendCopy(*e);
  }
  v.LoadView();
  for (int i = 0; i < 2; ++i) {
    v.CurrentWaveEvent = i;
    EXPECT_EQ(v.EventTypeText(), "") << i;
  }
  v.CurrentWaveEvent = 2;
  EXPECT_EQ(v.EventTypeText(), ": DIP");
  EXPECT_EQ(v.WaveEventDetailText(), "{DETAIL} ");
  const std::string caption = v.RmsEventCaption(2);
  // The number shown counts from one, so index 2 is No. 3. Searching backwards from position 0 can
  // match only at the start, which makes this a prefix check.
  EXPECT_EQ(caption.rfind("{DETAIL} RMS Event No. 3: DIP  ", 0), 0u) << caption;
  // The third event lies at 46002.5, and half a day is noon.
  EXPECT_NE(caption.find("  12:00:00 0 msec"), std::string::npos) << caption;
  v.CurrentWaveEvent = 7;  // a stale selection: no event, no text
  EXPECT_EQ(v.EventTypeText(), "");
  EXPECT_EQ(v.RmsEventCaption(7), "");
}

}  // namespace
}  // namespace ks::view
