// The phasor window of the view on the demonstration measurements: the
// phasors at the cursor, and the figures the Frequency / Unbalance page draws
// at the same time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <cmath>
#include <string>

#include "app/charts/kit/chart_painter.h"
#include "app/charts/panel_tables.h"
#include "app/charts/phase_colours.h"
#include "app/file/measurement_file.h"
#include "app/model/event_records.h"
#include "app/model/texts/translated_text_table.h"
#include "app/view/freq_unbal_services.h"
#include "app/view/phasor_window.h"
#include "app/view/tven.h"
#include "tests/shell/qt_app.h"
#include "tests/view/fake_port.h"
#include "tests/view/quiet_dialogs.h"
#include "tests/view/view_fixture.h"

namespace ks::view {
namespace {

using namespace ks::charts;

using testing::QuietDialogs;

// A demonstration file of the build in a shown view; null when the build has none.
std::unique_ptr<TVen> OpenDemoView(const char* name) {
  const std::string path = qEnvironmentVariable("KESTRUM_BUILD_DIR").toStdString() + "/demo/" + name;
  if (!QFileInfo::exists(QString::fromStdString(path))) return nullptr;
  TVen::LoadingWaitMs = 0;
  InstalledPageServices() = PageServices();
  InstallFreqUnbalPage(InstalledPageServices());
  auto view = std::make_unique<TVen>();
  QuietDialogs dialogs;
  bool renamed = false;
  if (!file::OpenMeasurementFile(path, view->measurement(), dialogs, {}, renamed)) return nullptr;
  view->LoadView();
  view->resize(1200, 800);
  view->show();
  QApplication::processEvents();
  return view;
}

// The Y of the average series of a quantity at X, NaN when it has no point there.
double AverageAt(const TChart& chart, texts::Label quantity, double x, std::string& titles) {
  const std::string title = texts::Tx(quantity) + " " + texts::Tx(texts::Label::CadenaAvg);
  for (int i = 0; i < chart.SeriesCount(); ++i) {
    const ChartSeries& s = *chart.Series(i);
    titles += s.Title + "; ";
    if (s.Title.rfind(title, 0) != 0) continue;
    for (int p = 0; p < s.Count(); ++p)
      if (std::fabs(s.XValue(p) - x) < 1e-9) return s.YValue(p);
  }
  return std::nan("");
}

TEST(PhasorView, TrendPhasorsAtTheCursorAgreeWithTheFrequencyUnbalancePage) {
  TestApp();
  KS_REQUIRE_DB_LIBRARY();
  testing::FakePort port;
  auto view = OpenDemoView("demo.hxqo");
  if (!view) GTEST_SKIP() << "no demonstration measurement";
  view->Pages()->setCurrentIndex(kPageFreqUnbal);
  view->AjustarTamanyoHojaP();
  for (const char* box : {"CheckSequenceVpos", "CheckSequenceVneg", "CheckSequenceVzero", "CheckSequenceApos"})
    view->TickPageBox(box, true);
  QApplication::processEvents();
  view->ShowPhasorWindow();
  ASSERT_NE(view->phasorWindow(), nullptr);
  EXPECT_TRUE(view->phasorWindow()->isVisible());

  GraficosPanel& panel = *view->Panel(kPageFreqUnbal);
  ASSERT_NE(panel.charts[1], nullptr);
  const TChart& components = *panel.charts[1];
  // A point of the page's curve in the week, as the cursor snaps to it.
  std::string titles;
  const ChartSeries* first = components.SeriesCount() > 0 ? components.Series(0) : nullptr;
  ASSERT_NE(first, nullptr);
  ASSERT_GT(first->Count(), 400);
  const double x = first->XValue(400);
  view->CursorMovedTo(x);
  const PhasorReading& r = view->phasorWindow()->reading();

  EXPECT_EQ(r.source, PhasorSource::HarmonicAngles);
  EXPECT_NEAR(r.time, x, 1e-9);
  EXPECT_EQ(r.sequence, PhaseSequence::Positive);
  const double angles[3] = {0, -120, 120};
  for (size_t p = 0; p < 3; ++p) {
    // Within a few degrees: the demonstration's voltages are a little unbalanced.
    EXPECT_NEAR(r.voltages[p].angle, angles[p], 3.0) << "U" << p + 1;
    EXPECT_GT(r.voltages[p].magnitude, 200.0) << "U" << p + 1;
    // The demonstration load is inductive: the currents lag their voltages.
    EXPECT_LT(r.currents[p].angle - angles[p], 0.0) << "I" << p + 1;
  }
  struct Case {
    texts::Label quantity;
    double recorded;
  } cases[] = {{texts::Label::CadenaVpos, r.recorded.voltagePositive},
               {texts::Label::CadenaVneg, r.recorded.voltageNegative},
               {texts::Label::CadenaVzero, r.recorded.voltageZero},
               {texts::Label::CadenaApos, r.recorded.currentPositive}};
  for (const Case& c : cases) {
    const double drawn = AverageAt(components, c.quantity, x, titles);
    EXPECT_FLOAT_EQ(static_cast<float>(c.recorded), static_cast<float>(drawn))
        << texts::Tx(c.quantity) << " among " << titles;
  }
  // The computed positive part is the recorded one within the spread of the
  // fundamental and the RMS value (a percent).
  EXPECT_NEAR(r.voltage.positive, r.recorded.voltagePositive, 0.01 * r.recorded.voltagePositive);
  EXPECT_LT(r.voltage.negativeUnbalance, 2.0);
  // A cursor on an axis of harmonic orders is no time of the week.
  view->CursorMovedTo(5.0);
  EXPECT_NEAR(view->phasorWindow()->reading().time, x, 1e-9);
}

// demo.hxqo's phasor window computed a negative sequence of 0.09 V and a
// zero sequence of 0.09 V from the fundamentals and their angles, where the
// same interval's sequence records said 1.25 V and 0.57 V (and the currents'
// 0.62 A against 0.75 A): the file contradicted itself. At times over the
// week, the components computed from the phasors are the recorded ones, and
// the recorded unbalance is their ratio, within the records' rounding.
TEST(PhasorView, RegressionTheDemonstrationsSequenceRecordsContradictedItsPhasors) {
  TestApp();
  KS_REQUIRE_DB_LIBRARY();
  testing::FakePort port;
  auto view = OpenDemoView("demo.hxqo");
  if (!view) GTEST_SKIP() << "no demonstration measurement";
  view->Pages()->setCurrentIndex(kPageFreqUnbal);
  view->AjustarTamanyoHojaP();
  QApplication::processEvents();
  view->ShowPhasorWindow();
  ASSERT_NE(view->phasorWindow(), nullptr);
  const std::vector<ItemInfo> records = view->measurement().records.ItemsOfType(code::SequenceVneg);
  ASSERT_GT(records.size(), 1000u);
  for (const size_t at : {size_t{3}, records.size() / 3, records.size() / 2 + 7, records.size() - 2}) {
    const double time = view->measurement().records.TimeAt(records[at].index);
    SCOPED_TRACE("record " + std::to_string(at));
    view->CursorMovedTo(time);
    const PhasorReading& r = view->phasorWindow()->reading();
    ASSERT_EQ(r.source, PhasorSource::HarmonicAngles);
    ASSERT_NEAR(r.time, time, 1e-9);
    struct Figure {
      const char* name;
      double computed, recorded;
    } figures[] = {
        {"V positive", r.voltage.positive, r.recorded.voltagePositive},
        {"V negative", r.voltage.negative, r.recorded.voltageNegative},
        {"V zero", r.voltage.zero, r.recorded.voltageZero},
        {"V negative unbalance %", r.voltage.negativeUnbalance, r.recorded.voltageUnbalance},
        {"V zero unbalance %", r.voltage.zeroUnbalance, r.recorded.voltageZeroUnbalance},
        {"A positive", r.current.positive, r.recorded.currentPositive},
        {"A negative", r.current.negative, r.recorded.currentNegative},
        {"A zero", r.current.zero, r.recorded.currentZero},
    };
    for (const Figure& f : figures) {
      ASSERT_TRUE(std::isfinite(f.recorded)) << f.name;
      // A float record keeps some seven digits; the angles are floats too.
      EXPECT_NEAR(f.computed, f.recorded, 1e-4 * std::fabs(f.recorded) + 1e-3) << f.name;
    }
  }
}

TEST(PhasorView, WaveformCycleGivesTheBalancedSetTheSamplesHold) {
  TestApp();
  KS_REQUIRE_DB_LIBRARY();
  testing::FakePort port;
  auto view = OpenDemoView("waveform.hxqo");
  if (!view) GTEST_SKIP() << "no demonstration waveform";
  view->Pages()->setCurrentIndex(kPageWaveform);
  view->ShowPhasorWindow();
  // The cursor on sample 200 of the Waveform page (its axis counts samples).
  view->CursorMovedTo(200.0);
  const PhasorReading& r = view->phasorWindow()->reading();
  EXPECT_EQ(r.source, PhasorSource::WaveformCycle);
  EXPECT_NEAR(r.time, view->measurement().records.TimeAt(200), 1e-12);
  EXPECT_EQ(r.sequence, PhaseSequence::Positive);
  const double angles[3] = {0, -120, 120};
  for (size_t p = 0; p < 3; ++p) {
    // Peaks of 325 V and 140 A.
    EXPECT_NEAR(r.voltages[p].magnitude, 325.0 / std::sqrt(2.0), 0.05) << "U" << p + 1;
    EXPECT_NEAR(r.currents[p].magnitude, 140.0 / std::sqrt(2.0), 0.05) << "I" << p + 1;
    EXPECT_NEAR(r.voltages[p].angle, angles[p], 0.01) << "U" << p + 1;
    EXPECT_NEAR(r.currents[p].angle, angles[p], 0.01) << "I" << p + 1;
  }
  EXPECT_NEAR(r.voltage.negativeUnbalance, 0.0, 0.01);
  EXPECT_NEAR(r.voltage.zero, 0.0, 0.05);
  // The run's end: the cycle moves back so it stays whole.
  view->CursorMovedTo(view->measurement().records.ItemCount() - 1.0);
  EXPECT_NEAR(view->phasorWindow()->reading().voltages[1].angle, -120.0, 0.01);
}

}  // namespace
}  // namespace ks::view

namespace ks::view {
namespace {

TEST(PhasorView, WaveEventCycleFollowsTheDipOfOnePhase) {
  TestApp();
  KS_REQUIRE_DB_LIBRARY();
  testing::FakePort port;
  auto view = OpenDemoView("demo.hxqo");
  if (!view) GTEST_SKIP() << "no demonstration measurement";
  ASSERT_GT(view->WaveEventCount(), 0);
  view->Pages()->setCurrentIndex(kPageWaveEvent);
  view->GotoWaveEvent(0);
  QApplication::processEvents();
  ASSERT_GE(view->CurrentWaveEvent, 0);
  const Base* shown =
      view->measurement().records.ItemAt(view->EventoVessorList[static_cast<size_t>(view->CurrentWaveEvent)]);
  ASSERT_TRUE(shown && shown->type == code::EventoVessor);
  const auto* e = static_cast<const EventoVessor*>(shown);
  view->ShowPhasorWindow();
  const PhasorReading before = view->phasorWindow()->reading();
  EXPECT_EQ(before.source, PhasorSource::WaveEventCycle);
  EXPECT_DOUBLE_EQ(before.time, e->sampleTimes[0]);
  EXPECT_EQ(before.sequence, PhaseSequence::Positive);
  EXPECT_LT(before.voltage.negativeUnbalance, 1.0);
  // The cursor in the middle of the dip, as the page's time axis gives it.
  const uint32_t middle = e->sampleCount / 2;
  view->CursorMovedTo(e->sampleTimes[middle]);
  const PhasorReading during = view->phasorWindow()->reading();
  EXPECT_DOUBLE_EQ(during.time, e->sampleTimes[middle]);
  int dipped = -1;
  for (size_t p = 0; p < 3; ++p) {
    const double share = during.voltages[p].magnitude / before.voltages[p].magnitude;
    if (share < 0.8) {
      dipped = static_cast<int>(p);
      EXPECT_NEAR(share, 0.6, 0.005) << "U" << p + 1;
      // The page's half-cycle RMS value there.
      const uint32_t k = e->halfCycleCount / 2;
      EXPECT_NEAR(during.voltages[p].magnitude, e->halfCycles[k].channels[p].value3,
                  0.005 * before.voltages[p].magnitude);
    } else {
      EXPECT_NEAR(share, 1.0, 0.005) << "U" << p + 1;
    }
  }
  EXPECT_GE(dipped, 0) << "no phase dipped";
  // One phase at 60 %: negative over positive 0.4 / 2.6.
  EXPECT_NEAR(during.voltage.negativeUnbalance, 100.0 * 0.4 / 2.6, 0.5);
}

// The phasor window drew L1, L2 and L3 in colours of its own (dark red, black,
// blue), not in the program's phase colours every other page draws them in.
TEST(PhasorView, RegressionThePhasorWindowDrewItsOwnColoursNotThePhases) {
  ResetPhaseColours();
  const Phase phases[3] = {Phase::L1, Phase::L2, Phase::L3};
  for (int p = 0; p < 3; ++p) EXPECT_EQ(PhasorPhaseColour(p), ToQColor(DefaultPhaseColour(phases[p]))) << p;
  SetPhaseColour(Phase::L2, static_cast<TColor>(0x3456F8));  // the user's own L2
  EXPECT_EQ(PhasorPhaseColour(1), ToQColor(static_cast<TColor>(0x3456F8)));
  ResetPhaseColours();
}

}  // namespace
}  // namespace ks::view
