// The chart pages of the demonstration measurement in the view window, drawn
// by the fillers the page services install; each saves a picture for a person
// to look at.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <set>

#include "app/charts/auto_scale.h"
#include "app/view/dips_swells_services.h"
#include "app/view/energy_loss_services.h"
#include "app/view/motor_services.h"
#include "app/view/power_pages_services.h"
#include "app/view/power_services.h"
#include "app/view/screens_services.h"
#include "app/view/transients_services.h"
#include "app/view/tven.h"
#include "tests/model/record_factory.h"
#include "tests/shell/qt_app.h"
#include "tests/view/fake_port.h"
#include "tests/view/view_fixture.h"
#include "tools/demo/demo_measurement.h"

namespace ks::view {
namespace {

using namespace ks::charts;

// Searches the series in chart order and returns the first whose title matches exactly, or null
// when none does. The pointer refers to a series inside the chart, so it must not be used after
// the chart is refilled or destroyed.
const ChartSeries* Titled(const TChart& chart, const std::string& title) {
  for (int i = 0; i < chart.SeriesCount(); ++i)
    if (chart.Series(i)->Title == title) return chart.Series(i);
  return nullptr;
}

// Gives each test a fresh view over the demonstration measurement. SetUp only builds and fills the
// view; a test then sets the ticks or configuration it needs and calls Show, which does the
// loading. Changes the load has to see must therefore come before Show.
class DemoView : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    KS_REQUIRE_DB_LIBRARY();
    TVen::LoadingWaitMs = 0;
    // InstalledPageServices() returns one shared object that outlives a test, so it is emptied
    // before the real pages are installed. Otherwise a filler left by an earlier test could answer
    // for a page not installed here.
    InstalledPageServices() = PageServices();
    InstallDipsSwellsPage(InstalledPageServices());
    InstallPowerPage(InstalledPageServices());
    InstallScreensPage(InstalledPageServices());
    InstallMotorAnalyzerPage(InstalledPageServices());
    InstallEnergyLossControls(InstalledPageServices());
    // Ticked before the view exists, so the first load already finds the legends on; the test of
    // the stacked charts relies on visible legends.
    port.checked.insert("ViewLegend");
    view = std::make_unique<TVen>();
    view->resize(1100, 760);
    Measurement& m = view->measurement();
    // The records are appended under device type '4'. The type they finally belong to is read from
    // the configuration, which the builder is given to fill, so the owner type is set a second
    // time after the build.
    m.records.SetOwnerDeviceType('4');
    // The builder hands out raw record pointers. Wrapping each in an OwnedRecord at once makes the
    // store its owner, and the screens are likewise moved into the measurement, so nothing is left
    // here to delete.
    demo::BuildDemoMeasurement(
        m.config, [&m](Base* r) { m.records.Append(OwnedRecord(r)); },
        [&m](std::unique_ptr<MapaDeBits> s) { m.screens.push_back(std::move(s)); });
    m.records.SetOwnerDeviceType(m.config.Tipo);
  }
  void TearDown() override {
    // Lowered before close(), so that the closing window finds no unsaved changes to act on.
    view->UnsavedChanges = false;
    view->close();
    view.reset();
    // Some tests install fillers that capture their local variables by reference. Emptying the
    // services here keeps those fillers from being called by a later test, when the variables are
    // long gone.
    InstalledPageServices() = PageServices();
  }
  // Loads first, then shows the window and changes to the page, so the page is drawn from loaded
  // records. The sheet is fitted after the change because that is when the wanted page is the
  // current one.
  void Show(int page) {
    view->LoadView();
    view->show();
    view->Pages()->setCurrentIndex(page);
    view->AjustarTamanyoHojaP();
    // Delivers the queued layout, resize and paint events. Without it, tests that read widths,
    // chart rectangles or label geometry could see the sizes from before the layout.
    QApplication::processEvents();
  }
  // The picture goes to the directory named by KESTRUM_BUILD_DIR. The result of save() is not
  // checked, so a picture that cannot be written does not fail a test.
  void Save(const char* name) { view->grab().save(qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/" + name); }

  // Declared before the view, so it is constructed earlier and destroyed later. Tests set its
  // ticks directly and read back what the view did to them.
  testing::FakePort port;
  std::unique_ptr<TVen> view;
};

TEST_F(DemoView, DipsAndSwellsPageShowsEveryEventOverTheCurves) {
  Show(kPageDipsSwells);
  const TChart* chart = view->FixedChart("GrDipsSwells");
  ASSERT_NE(chart, nullptr);
  // The count is asserted, not just expected, because the next lines index into the series.
  ASSERT_EQ(chart->SeriesCount(), 7);
  EXPECT_EQ(chart->Series(0)->Title, "ITIC");
  EXPECT_EQ(chart->Series(2)->Title, "CBEMA");
  const ChartSeries* dips = Titled(*chart, "Dips");
  const ChartSeries* intr = Titled(*chart, "Intr");
  ASSERT_TRUE(dips && intr);
  const ks::vector& store = view->measurement().records;
  // Every dip, swell and interruption in the store must be a point on one of the three event
  // series. With 4 dips, 2 swells and 1 interruption the series must hold 7 points between them,
  // so a dropped or doubled event shows up here.
  EXPECT_EQ(dips->Count() + Titled(*chart, "Swells")->Count() + intr->Count(),
            store.CountOfType(code::Dip) + store.CountOfType(code::Swell) + store.CountOfType(code::Interrupcion));
  auto* grid = view->ControlAs<QTableWidget>("RejillaDips");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->rowCount(), 7);
  EXPECT_EQ(grid->item(6, 0)->text().toStdString(), "5 > u");
  // Sums the cells from row 2 and column 1 on, which leaves out the header texts and the row
  // labels. toInt() gives 0 for a text that is not a number, so an empty cell adds nothing.
  int counted = 0;
  for (int r = 2; r < 7; ++r)
    for (int c = 1; c < 8; ++c) counted += grid->item(r, c)->text().toInt();
  EXPECT_GT(counted, 0);
  Save("dips_swells_page.png");
}

// The tables' pixel widths were made for another font: "t <..." and
// "Duration ..." were cut.
TEST_F(DemoView, DipsAndSwellsTablesShowTheirHeaderTextsWhole) {
  Show(kPageDipsSwells);
  for (const char* name : {"RejillaDips", "RejillaSwells"}) {
    auto* grid = view->ControlAs<QTableWidget>(name);
    ASSERT_NE(grid, nullptr);
    // Measured with the grid's own font, since the width of a text depends on the font the
    // platform really gave the grid.
    const QFontMetrics metrics(grid->font());
    for (int r = 0; r < grid->rowCount(); ++r)
      for (int c = 0; c < grid->columnCount(); ++c) {
        const QString text = grid->item(r, c)->text();
        // Strictly greater: a column exactly as wide as its text would fail, because a cell also
        // needs some room around the text.
        EXPECT_GT(grid->columnWidth(c), metrics.horizontalAdvance(text)) << name << ": " << text.toStdString();
      }
    // The grid shows all its columns.
    EXPECT_GE(grid->width(), grid->horizontalHeader()->length()) << name;
  }
}

// The dip and swell marks, in volts, are on the Power page's charts without
// pointer or mark (the page's Events box greyed); they scaled the kW axis to
// hundreds.
TEST_F(DemoView, PowerPageScalesToTheDrawnPowersNotToHiddenEventMarks) {
  Show(kPagePower);
  GraficosPanel& panel = *view->Panel(kPagePower);
  int hiddenMarks = 0;
  // A panel may have empty chart slots and hidden charts; neither has a drawn scale to compare, so
  // both are passed over.
  for (int k = 0; k < kPanelCharts; ++k) {
    const TChart* chart = panel.charts[k];
    if (!chart || !panel.shown[k]) continue;
    // The limits start the wrong way round so that the first series replaces both. Series spanning
    // 2 to 5 and 3 to 9 leave hi = 9 and lo = 2.
    double hi = -1e100, lo = 1e100;
    for (int i = 0; i < chart->SeriesCount(); ++i) {
      const ChartSeries& s = *chart->Series(i);
      if (s.VertAxis != aLeftAxis || s.Count() == 0) continue;
      // The marks are still in the chart as series with points, only not drawn. They are counted
      // here and kept out of the expected range.
      if (s.Title == "Dip" || s.Title == "Swell") {
        ++hiddenMarks;
        continue;
      }
      hi = std::max(hi, s.MaxYValue());
      lo = std::min(lo, s.MinYValue());
    }
    // The expected limits come from the charts' own scaling function, so the test does not depend
    // on how it rounds. It only checks which series were allowed to take part.
    const AxisScale drawn = ScaleAxisRange(hi, lo, false);
    EXPECT_DOUBLE_EQ(chart->LeftAxis().Maximum, drawn.maximum) << "chart " << k;
    EXPECT_DOUBLE_EQ(chart->LeftAxis().Minimum, drawn.minimum) << "chart " << k;
  }
  EXPECT_GT(hiddenMarks, 0);  // the demonstration has dips and swells to hide
  Save("power_page_events_off.png");
}

// Each chart of a panel measured its own legend: "L1N ..." and "Total ..."
// ended the plots at different x, so one time sat at different places.
TEST_F(DemoView, StackedChartsOfAPanelEndTheirPlotsAtOneX) {
  // Ticked before Show so that the load and the first drawing already include all four charts of
  // the panel.
  for (const char* c : {"Canal1", "Canal2", "Canal3", "Canal4"}) port.checked.insert(c);
  Show(kPagePower);
  GraficosPanel& panel = *view->Panel(kPagePower);
  // A set keeps equal values once, so charts that all end at the same pixel leave exactly one
  // entry, and any difference leaves more.
  std::set<int> rights;
  int shown = 0;
  for (int k = 0; k < kPanelCharts; ++k) {
    const TChart* chart = panel.charts[k];
    if (!chart || !panel.shown[k]) continue;
    ++shown;
    EXPECT_TRUE(chart->Legend.Visible);
    rights.insert(chart->ChartRect().Right);
  }
  // With a single chart the set would have one entry whatever its right edge was; at least two are
  // needed for the comparison to mean anything.
  EXPECT_GE(shown, 2);
  EXPECT_EQ(rights.size(), 1u);
  Save("power_page_legends.png");
}

// Checks the state after the first drawing of the page: the box for active power is ticked without
// the test doing so, the first-fill flag is down, and the average series has points.
TEST_F(DemoView, PowerPageDrawsTheDefaultSelectionOnEveryShownChart) {
  port.checked.insert("Canal1");
  Show(kPagePower);
  GraficosPanel& panel = *view->Panel(kPagePower);
  ASSERT_NE(panel.charts[0], nullptr);
  EXPECT_TRUE(view->PageBoxChecked("CheckPActiva"));
  EXPECT_FALSE(view->PowerFirstFill);
  const ChartSeries* avg = Titled(*panel.charts[0], "W Avg");
  ASSERT_NE(avg, nullptr);
  EXPECT_GT(avg->Count(), 0);
  // rfind with start position 0 can only match at the beginning, so a result of 0 means "starts
  // with". The text after the bracket, which may vary with the scale, is left open.
  EXPECT_EQ(panel.charts[0]->LeftAxis().Title.Caption.rfind("L1N (", 0), 0u);
  Save("power_page.png");
}

// The total is drawn on the panel's fourth chart, index 3. The second half goes from power to
// torque and back, to show that the overload box is released again and not just disabled once.
TEST_F(DemoView, MotorPageDrawsTheTotalChartAndTorqueDisablesMaxDeratedPower) {
  Show(kPageMotorAnalyzer);
  view->RedrawPageCharts();
  QApplication::processEvents();
  GraficosPanel& panel = *view->Panel(kPageMotorAnalyzer);
  ASSERT_NE(panel.charts[3], nullptr);
  EXPECT_TRUE(view->PageBoxChecked("RB_Power"));
  EXPECT_NE(Titled(*panel.charts[3], "Mechanical Power Avg"), nullptr);
  EXPECT_EQ(panel.charts[3]->LeftAxis().Title.Caption.rfind("Total (", 0), 0u);
  Save("motor_page.png");
  // TickPageBox acts like a user's click: the box changes and its consequences follow, which is
  // what changes the state of the overload box.
  view->TickPageBox("RB_Torque", true);
  EXPECT_FALSE(view->Control("CHB_Overload")->isEnabled());
  view->TickPageBox("RB_Power", true);
  EXPECT_TRUE(view->Control("CHB_Overload")->isEnabled());
}

TEST_F(DemoView, TransientChartOfANonTavikViewDrawsItsChannelsAndTitle) {
  // Set before Show because the load uses the device type when it decides which pages the view
  // offers.
  view->measurement().config.Tipo = '4';  // the Tavik type '5' hides the page
  Show(kPageTransients);
  const ks::vector& store = view->measurement().records;
  int32_t first = -1;
  // The loop stops at the first transient because its condition also tests first. With none in the
  // store, first stays -1 and the assertion below ends the test before it is used as an index.
  for (int32_t i = 0; i < store.ItemCount() && first < 0; ++i)
    if (store.InfoAt(i).typeCode == code::Transitorio) first = i;
  ASSERT_GE(first, 0);
  // Taken by reference, so the view's own flags are switched on and not copies of them.
  for (bool& on : view->TransientChannels) on = true;
  // A chart of the test's own, apart from the page's chart, so its series come only from the calls
  // below.
  TChart chart;
  ShowTransientChart(*view, chart, first);
  EXPECT_GT(chart.SeriesCount(), 0);
  // The record is the first transient in the store, so its number is 1 and the total is the count
  // of that type. Only the beginning of the title is compared.
  EXPECT_EQ(chart.Title.Text.rfind("Transient No. 1 of " + std::to_string(store.CountOfType(code::Transitorio)), 0),
            0u);
  // Picks an index that is not a transient: the next record if there is one of another type,
  // otherwise ItemCount(), one past the end. With 10 records and the transient at index 9, 10 is
  // passed. The bounds test comes first, so InfoAt is never asked past the end.
  ShowTransientChart(*view, chart,
                     first + 1 < store.ItemCount() && store.InfoAt(first + 1).typeCode != code::Transitorio
                         ? first + 1
                         : store.ItemCount());
  EXPECT_EQ(chart.SeriesCount(), 0);  // not a transient: left empty
}

TEST_F(DemoView, SyncCursorsMenuEndsInTheAskedState) {
  Show(kPageVoltsAmps);
  // Goes on, off and on again, so each change is tried from the opposite state and a routine that
  // merely toggled or only switched on would be caught.
  for (bool on : {true, false, true}) {
    SyncCursorsMenu(*view, on);
    EXPECT_EQ(port.Checked("ViewCursors"), on);
  }
}

// A file opened while another view shows its cursors: the new view starts
// without cursors, and the Cursors item says so.
TEST_F(DemoView, OpeningAFileLeftTheCursorsMenuChecked) {
  // Stands for the other view: the tick is put in the main window's state before this view loads.
  port.checked.insert("ViewCursors");
  Show(kPageVoltsAmps);
  EXPECT_FALSE(port.Checked("ViewCursors"));
  // The recorded clicks are checked as well as the tick, so the item must have been switched off
  // through its handler, with "off" as the last click.
  ASSERT_FALSE(port.cursorClicks.empty());
  EXPECT_FALSE(port.cursorClicks.back());
}

TEST_F(DemoView, EnergyLossCombosFollowTheRecordsAndAnInactivePageIgnoresClicks) {
  Show(kPageVoltsAmps);
  auto* families = view->ControlAs<QComboBox>("CBEnergyLosses");
  ASSERT_NE(families, nullptr);
  ASSERT_GT(families->count(), 0);
  EXPECT_EQ(families->currentIndex(), 0);
  GraficosPanel& panel = *view->Panel(kPageEnergyLosses);
  // Remembered so the click can be judged by what it leaves unchanged, whichever state the load
  // gave the chart.
  const bool shown = panel.shown[3];
  CBEnergyLossesClick(*view);  // the Energy Losses page is not active
  EXPECT_EQ(panel.shown[3], shown);
  for (int i = 0; i < families->count(); ++i) {
    families->setCurrentIndex(i);
    // The handler is called by hand, because setCurrentIndex() does not emit activated(), the
    // signal Qt keeps for a choice made by the user.
    CBEnergyLossesSelect(*view);
    if (families->currentText() == "Energy Loss") {
      EXPECT_EQ(view->ControlAs<QAbstractButton>("CheckELActive")->text(), "Effective");
      EXPECT_TRUE(view->Control("CheckAcumLosses")->isEnabled());
    }
  }
}

// The demonstration measurement with energy losses in place of its power
// losses, so "Energy Loss" is the first family the load selects.
class EnergyLossDemoView : public DemoView {
 protected:
  void SetUp() override {
    DemoView::SetUp();
    // The base class has set up the services, the port and a first view; only the view is
    // replaced. The new one is constructed before the old one is destroyed, so for a moment both
    // exist.
    view = std::make_unique<TVen>();
    view->resize(1100, 760);
    Measurement& m = view->measurement();
    m.records.SetOwnerDeviceType('4');
    // The record types to take out of the demonstration. Any type not listed here passes through
    // unchanged.
    const std::set<uint8_t> powerLosses = {code::LossLoadActive,      code::LossLoadReactive,   code::LossLoadUnbalance,
                                           code::LossLoadHarmonic,    code::LossLoadNeutral,    code::LossLoadTotal,
                                           code::LossSourceUnbalance, code::LossSourceHarmonic, code::LossSourceTotal};
    demo::BuildDemoMeasurement(
        m.config,
        [&m, &powerLosses](Base* r) {
          // Takes ownership before any decision, so a record that is dropped by the plain return
          // below is freed at that point.
          OwnedRecord record(r);
          if (!powerLosses.count(record->type)) return m.records.Append(std::move(record));
          // Of the nine loss types only the active load loss is replaced, so each moment gets one
          // set of energy records. A moment with all nine types goes in as nine records and comes
          // out as two.
          if (record->type != code::LossLoadActive) return;
          for (uint8_t c : {code::EnergyLossActive, code::EnergyLossWhTotal}) {
            OwnedRecord loss = test::NewRecordOfClass(c);
            // static_cast checks nothing at run time: both codes in the list must be ones for
            // which the factory creates a Medida. Another code may be added only if that holds for
            // it too.
            auto* e = static_cast<Medida*>(loss.get());
            e->timeStamp = record->timeStamp;
            // The mask 0x0F has four bits set and matches the count of 4, and the loop below fills
            // the same four values. The three numbers have to change together.
            e->SetChannels(0x0F, 4);
            for (uint32_t k = 0; k < 4; ++k) e->maxValues[k] = e->avgValues[k] = e->minValues[k] = 5.0f;
            m.records.Append(std::move(loss));
          }
        },
        [&m](std::unique_ptr<MapaDeBits> s) { m.screens.push_back(std::move(s)); });
    m.records.SetOwnerDeviceType(m.config.Tipo);
  }
};

// "Energy Loss" only enables the aggregate box: the load, where it is the
// first family, and a later choice of it leave the box unticked, so the chart
// keeps the recorded intervals until the user asks for aggregation.
TEST_F(EnergyLossDemoView, ChoosingEnergyLossTickedTheAggregateBox) {
  Show(kPageVoltsAmps);
  auto* families = view->ControlAs<QComboBox>("CBEnergyLosses");
  ASSERT_NE(families, nullptr);
  ASSERT_EQ(families->currentText().toStdString(), "Energy Loss");
  QWidget* aggregate = view->Control("CheckAcumLosses");
  ASSERT_NE(aggregate, nullptr);
  EXPECT_TRUE(aggregate->isEnabled()) << "at load";
  EXPECT_FALSE(view->PageBoxChecked("CheckAcumLosses")) << "at load";
  // Choosing the family that is already selected must come to the same result as the load, since
  // the two reach the box by different ways.
  CBEnergyLossesSelect(*view);
  EXPECT_TRUE(aggregate->isEnabled()) << "chosen again";
  EXPECT_FALSE(view->PageBoxChecked("CheckAcumLosses")) << "chosen again";
}

TEST_F(DemoView, EnergyLossBoxesShowOrHideTheTotalChartInsteadOfTheWholePageRedraw) {
  Show(kPageEnergyLosses);
  GraficosPanel& panel = *view->Panel(kPageEnergyLosses);
  auto* families = view->ControlAs<QComboBox>("CBEnergyLosses");
  ASSERT_NE(families, nullptr);
  // findText() returns -1 when the text is not in the list, and setting index -1 clears the
  // selection. The assertion on the next line then stops the test.
  families->setCurrentIndex(families->findText("Power Loss"));
  ASSERT_GE(families->currentIndex(), 0);
  CBEnergyLossesSelect(*view);
  // The ticks are read from the page and not assumed, so the test does not depend on which boxes
  // the load leaves ticked. It needs at least one, as front() is used below.
  std::vector<std::string> ticked;
  for (const char* box :
       {"CheckELActive", "CheckELReactive", "CheckELUnbalance", "CheckELHarmonic", "CheckELNeutral", "CheckELLoadTotal",
        "CheckELSourceUnbal", "CheckELSourceHarm", "CheckELSourceTotal", "CheckELTotal"})
    if (view->PageBoxChecked(box)) ticked.push_back(box);
  ASSERT_FALSE(ticked.empty());
  ASSERT_TRUE(panel.shown[3]);
  // Unticking every box hides the chart; ticking one again shows it.
  for (const std::string& box : ticked) view->TickPageBox(box, false);
  EXPECT_FALSE(panel.shown[3]);
  view->TickPageBox(ticked.front(), true);
  EXPECT_TRUE(panel.shown[3]);
}

TEST_F(DemoView, LoadUnbalanceBoxesShowOrHideTheTotalChartOnAnyPage) {
  Show(kPageVoltsAmps);
  GraficosPanel& panel = *view->Panel(kPagePowerUnbalance);
  const char* const kBoxes[] = {"CheckActUnb",      "CheckReactUnb",     "CheckIndUnb",        "CheckCapUnb",
                                "CheckTotalUnb",    "CheckActUnbAngle",  "CheckReactUnbAngle", "CheckIndUnbAngle",
                                "CheckCapUnbAngle", "CheckTotalUnbAngle"};
  int fills = 0;
  // Replaces only this page's filler with one that counts. Each call must be for chart 3, so a
  // redraw of the whole page would fail on the index as well as on the count.
  InstalledPageServices().fillers[kPagePowerUnbalance] = [&fills](TVen&, int, TChart*, int index, double, double,
                                                                  bool) {
    EXPECT_EQ(index, 3);
    ++fills;
  };
  // Brings every box to the unticked state, whatever the load left. The counter is cleared
  // afterwards because these changes may already have called the filler.
  for (const char* box : kBoxes) view->TickPageBox(box, false);
  fills = 0;
  // Becomes the first enabled box in the list; later ones do not replace it. A disabled box could
  // not be ticked by a user, so it would prove nothing.
  const char* present = nullptr;
  for (const char* box : kBoxes)
    if (view->Control(box)->isEnabled()) present = present ? present : box;
  ASSERT_NE(present, nullptr) << "the demonstration holds load-unbalance records";
  view->TickPageBox(present, true);
  EXPECT_TRUE(panel.shown[3]);
  EXPECT_EQ(fills, 1);
  // The last box unticked hides the chart without drawing it.
  view->TickPageBox(present, false);
  EXPECT_FALSE(panel.shown[3]);
  EXPECT_EQ(fills, 1);
}

TEST_F(DemoView, TimeWindowHandlerRefillsTheWaveEventChart) {
  Show(kPageVoltsAmps);
  // Null until the filler runs, so the final comparison also fails if the handler draws nothing
  // while the page has its chart.
  TChart* filled = nullptr;
  InstalledPageServices().fillers[kPageWaveEvent] = [&filled](TVen&, int page, TChart* chart, int, double, double,
                                                              bool) {
    EXPECT_EQ(page, kPageWaveEvent);
    filled = chart;
  };
  // Called with the Volts/Amps page in front: the handler has to refill the wave event chart by
  // its page number and not whatever page is active.
  view->RBTimeWindowClick();
  EXPECT_EQ(filled, view->Panel(kPageWaveEvent)->charts[0]);
}

// TrendPageHostOf is asked twice, before and after the mark is set and without a new load in
// between, so the answer must be worked out from the measurement at each call.
TEST_F(DemoView, HarmonicsFillersAreToldOfAFileOfAnOldBuild) {
  Show(kPageVoltsAmps);
  EXPECT_FALSE(TrendPageHostOf(*view).oldBuildFile);
  view->measurement().fileBeforeVersion3000 = true;  // as the main window marks a file of build 2999
  EXPECT_TRUE(view->OldBuildFile());
  EXPECT_TRUE(TrendPageHostOf(*view).oldBuildFile);
}

// A screen record holding a bitmap file of w x h pixels.
MapaDeBits ScreenOf(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::darkBlue);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  MapaDeBits screen;
  // bytes is destroyed when the function returns, so the screen record must hold data of its own
  // from here on.
  screen.Assign(bytes.constData(), static_cast<uint32_t>(bytes.size()));
  return screen;
}

TEST(ScreenPicture, ZoomAndBadBitmaps) {
  TestApp();
  const MapaDeBits screen = ScreenOf(320, 240);
  // 320 x 240 at zoom 3 is 960 x 720: each pixel of the screen becomes a block of whole pixels.
  EXPECT_EQ(ScreenPicture(screen, 3).size(), QSize(960, 720));
  EXPECT_EQ(ScreenPicture(screen, 1).size(), QSize(320, 240));
  EXPECT_EQ(ScreenPicture(screen, 0).size(), QSize(320, 240));         // at least the screen's own size
  // A zoom of 100 is cut to 14. That gives 4480 x 3360, about 15.1 million pixels, while 15 would
  // give 4800 x 3600, about 17.3 million, so the limit lies between the two. A change of
  // kMaxScreenPixels can change this factor.
  EXPECT_EQ(ScreenPicture(screen, 100).size(), QSize(320, 240) * 14);  // kept below kMaxScreenPixels
  MapaDeBits truncated;
  // Half the length keeps the file's header but ends in the middle of the pixel data, so the
  // header alone must not be taken as proof of a usable picture.
  truncated.Assign(screen.bytes.get(), screen.length / 2);
  EXPECT_TRUE(ScreenPicture(truncated, 1).isNull());
  MapaDeBits garbage;
  // Begins with the two letters of a bitmap file, but no valid header follows. sizeof is used for
  // the length because the text holds zero bytes, at which strlen would stop.
  const char junk[] = "BM\x10\0\0\0 not a bitmap";
  garbage.Assign(junk, sizeof junk);
  EXPECT_TRUE(ScreenPicture(garbage, 1).isNull());
  EXPECT_TRUE(ScreenPicture(MapaDeBits(), 1).isNull());
}

// The whole factor of a screen on a page: the largest that fits at zoom 1
// (none fitting, the screen's own size), times the zoom (kept to 1..3).
TEST(ScreenPicture, ScaleFitsThePageInWholePixels) {
  // 1000 / 320 and 800 / 240 both give 3, so zoom 2 yields 6, and zoom 7, cut to 3, yields 9. With
  // a height of 719 only 2 fits. A page of 300 x 200 gives 0, raised to 1. An empty screen yields
  // 0 and must not be divided by.
  struct Case {
    QSize screen, page;
    int zoom, scale;
  } cases[] = {
      {{320, 240}, {1000, 800}, 1, 3}, {{320, 240}, {1000, 800}, 2, 6}, {{320, 240}, {1000, 800}, 7, 9},
      {{320, 240}, {1000, 719}, 1, 2}, {{320, 240}, {300, 200}, 1, 1},  {{320, 240}, {300, 200}, 3, 3},
      {{80, 48}, {796, 472}, 1, 9},    {{80, 48}, {796, 472}, 0, 9},    {{0, 0}, {796, 472}, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScreenScale(c.screen, c.page, c.zoom), c.scale)
        << c.screen.width() << " x " << c.screen.height() << " on " << c.page.width() << " x " << c.page.height()
        << " at zoom " << c.zoom;
}

// Visited first from a chart page, the screen sat half under the tab row:
// the sheet's layout gave the picture a strip of 18 pixels, the picture
// itself took the page control's size, tab row included.
TEST_F(DemoView, ScreensPageVisitedFromAChartPageGivesThePictureTheWholeSheet) {
  ASSERT_FALSE(view->measurement().screens.empty());
  // The chart page has to come first: the sheet of the screens page is then laid out only by the
  // page change, which is the order this test is about.
  Show(kPageVoltsAmps);
  view->Pages()->setCurrentIndex(kPageScreens);
  QApplication::processEvents();
  QWidget* sheet = view->Sheet(kPageScreens);
  auto* image = view->ControlAs<QLabel>("BitmapPantalla");
  ASSERT_TRUE(sheet && image);
  ASSERT_FALSE(image->pixmap().isNull());
  // geometry() is in the parent's coordinates and rect() starts at 0, 0, so equality demands both
  // the full size and no offset. It is compared again after a resize, as the picture must follow
  // the window.
  EXPECT_EQ(image->geometry(), sheet->rect());
  view->resize(1000, 700);
  QApplication::processEvents();
  EXPECT_EQ(image->geometry(), sheet->rect());
  Save("screens_page_from_a_chart_page.png");
}

TEST_F(DemoView, ScreensPageShowsTheScreenAtTheViewsZoom) {
  ASSERT_FALSE(view->measurement().screens.empty());
  Show(kPageScreens);
  // Show has already drawn the screen at the earlier zoom, so the new value takes effect only
  // through the explicit call on the next line.
  view->ScreenZoom = 2;
  InstalledPageServices().showScreenImage(*view, 0);
  QApplication::processEvents();
  auto* image = view->ControlAs<QLabel>("BitmapPantalla");
  ASSERT_NE(image, nullptr);
  EXPECT_FALSE(image->pixmap().isNull());
  Save("screens_page.png");
  // A truncated bitmap leaves the image cleared, without an exception.
  auto& first = view->measurement().screens[0];
  // The shortened bitmap is a separate record handed straight to ShowScreenImage, so the
  // measurement's own screen stays whole.
  MapaDeBits truncated;
  truncated.Assign(first->bytes.get(), first->length / 2);
  ShowScreenImage(*view, truncated);
  EXPECT_TRUE(image->pixmap().isNull());
}

}  // namespace
}  // namespace ks::view
