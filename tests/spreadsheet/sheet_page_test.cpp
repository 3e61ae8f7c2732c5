// The Spreadsheet page in a loaded view offscreen: column toggles, keys, the
// wheel, copy, the transient jump, blue cells, the filter button and the
// time-window sync, against a fake main window.
#include "app/pages/spreadsheet/sheet_page.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "app/model/records.h"
#include "app/model/texts/translated_text_table.h"
#include "app/view/tven.h"
#include "tests/shell/qt_app.h"
#include "tests/view/fake_port.h"
#include "tests/view/view_fixture.h"
#include "tools/demo/demo_measurement.h"

namespace ks::spreadsheet {
namespace {

using texts::Label;
using texts::Tx;
using view::TVen;
using view::testing::FakePort;

constexpr double kSecond = 1.0 / 86400.0;

class Page : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    KS_REQUIRE_DB_LIBRARY();
    TVen::LoadingWaitMs = 0;
    InstallSpreadsheetPage(view::InstalledPageServices());
    InstalledSheetPageHooks().gotoWaveEventOfTransient = [this](TVen&, int32_t n) { jumps.push_back(n); };
    for (const char* c : {"Canal1", "Canal2", "Canal3", "Canal4", "Canal5", "Canal6", "Canal7", "Canal8", "Canal12",
                          "Canal23", "Canal31"})
      port_.captions[c] = std::string(c) + " cap";
    view_ = std::make_unique<TVen>();
    view_->measurement().config.Tipo = '5';
    view_->measurement().config.pm = 0;
    view_->measurement().config.recordingInterval = kSecond;
    Store().SetOwnerDeviceType('5');
  }
  void TearDown() override {
    view_.reset();
    view::InstalledPageServices() = view::PageServices();
    InstalledSheetPageHooks() = SheetPageHooks();
  }
  ks::vector& Store() { return view_->measurement().records; }
  void Add(uint8_t code, uint8_t mask, double time, float value = 230.0f) {
    Medida m;
    m.type = code;
    m.timeStamp = time;
    m.SetChannels(mask, MaskBitCount(mask));
    for (uint32_t s = 0; s < static_cast<uint32_t>(m.channelCount); ++s)
      m.maxValues[s] = m.avgValues[s] = m.minValues[s] = value + static_cast<float>(s);
    Store().AppendCopy(m);
  }
  // n voltage records, one a second.
  void AddVoltages(int n) {
    for (int i = 0; i < n; ++i) Add(code::RMSVoltPhN, 0x0F, 46000.0 + i * kSecond, static_cast<float>(i));
  }
  // Loads the view and shows its Spreadsheet page at a size of `lines` lines.
  SheetPage& Show(int height = 600) {
    view_->LoadView();
    view_->resize(1000, height);
    view_->show();
    view_->Pages()->setCurrentIndex(charts::kPageSpreadsheet);
    QApplication::processEvents();
    SheetPage& page = SheetPage::Of(*view_);
    page.FillSpreadsheet();
    return page;
  }
  bool Ticked(const char* name) { return view_->PageBoxChecked(name); }
  void Untick(const char* name) {
    auto* b = view_->ControlAs<QAbstractButton>(name);
    ASSERT_TRUE(b->isChecked()) << name;
    b->click();
  }
  bool Hidden(int column) { return SheetPage::Of(*view_).Grid()->isColumnHidden(column); }

  FakePort port_;
  std::unique_ptr<TVen> view_;
  std::vector<int32_t> jumps;
};

TEST_F(Page, SeriesAndGroupTogglesKeepOneSeriesAndOneGroupTicked) {
  AddVoltages(5);
  Show();
  Untick("CheckMax");
  EXPECT_TRUE(Hidden(5));
  Untick("CheckAvg");
  Untick("CheckMin");
  EXPECT_TRUE(Ticked("CheckAvg"));
  EXPECT_FALSE(Ticked("CheckMin"));
  EXPECT_FALSE(Ticked("CheckMax"));
  for (int g = 0; g < 4; ++g) {
    EXPECT_TRUE(Hidden(3 + 3 * g)) << g;
    EXPECT_FALSE(Hidden(4 + 3 * g)) << g;
    EXPECT_TRUE(Hidden(5 + 3 * g)) << g;
  }
  for (const char* g : {"CheckPhase1", "CheckPhase2", "CheckPhase3", "CheckNeutral"}) Untick(g);
  if (Ticked("CheckTotal")) Untick("CheckTotal");
  EXPECT_TRUE(Ticked("CheckPhase1"));
  EXPECT_FALSE(Hidden(4));                                       // its Avg column shows again
  EXPECT_TRUE(Hidden(3));                                        // Min stays off with its series box
  EXPECT_TRUE(Hidden(7));                                        // group 2 stays off
  EXPECT_GE(SheetPage::Of(*view_).Grid()->columnWidth(4), 100);  // and as wide as its header
}

// The value columns kept 100 pixels whatever their header: ".1N(V) / L1(A) Mi".
TEST_F(Page, ShownColumnsAreAsWideAsTheirHeaderTexts) {
  for (const char* c : {"Canal1", "Canal5"}) port_.captions[c] = std::string(c) + " with a long caption";
  AddVoltages(3);
  SheetPage& page = Show();
  QHeaderView* header = page.Grid()->horizontalHeader();
  const QFontMetrics metrics(header->font());
  auto check = [&](const char* when) {
    for (int c = 0; c < page.Model().columnCount(); ++c) {
      if (page.Grid()->isColumnHidden(c)) continue;
      const QString text = page.Model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
      EXPECT_GT(page.Grid()->columnWidth(c), metrics.horizontalAdvance(text)) << when << ": " << text.toStdString();
    }
  };
  check("shown");
  // A column ticked on again keeps the width of its header.
  Untick("CheckMax");
  view_->ControlAs<QAbstractButton>("CheckMax")->click();
  ASSERT_FALSE(Hidden(5));
  check("ticked again");
  // The fixed columns beside the grid are as wide as the grid's.
  EXPECT_EQ(page.Grid()->findChild<QTableView*>("RejillaFixedColumns")->columnWidth(1), page.Grid()->columnWidth(1));
}

// The page's event filter read its grid as a table while the grid was being destroyed with
// its view (the grid's children leaving it still pass the filter).
TEST_F(Page, AViewDestroyedWithItsSpreadsheetShownPassesTheDyingGridsEventsOn) {
  AddVoltages(5);
  QPointer<QTableView> grid = Show().Grid();
  ASSERT_FALSE(grid.isNull());
  view_.reset();
  EXPECT_TRUE(grid.isNull());
}

TEST_F(Page, HeaderFromTheChannelCaptionsAndDurationOffWithoutEvents) {
  view_->measurement().config.Topol = 5;
  AddVoltages(3);
  SheetPage& page = Show();
  const std::string first = port_.Caption("Canal12") + " / " + port_.Caption("Canal5");
  EXPECT_EQ(view_->ControlCaption("CheckPhase1"), first);
  EXPECT_EQ(view_->ControlCaption("CheckNeutral"), port_.Caption("Canal4") + " / " + port_.Caption("Canal8"));
  EXPECT_EQ(page.Model().headerData(3, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(),
            first + " " + Tx(Label::CadenaMin));
  // Captions follow the main window on every show; the header keeps its set-up texts.
  port_.captions["Canal12"] = "renamed";
  page.SetSheetColumnCaptions();
  EXPECT_EQ(view_->ControlCaption("CheckPhase1"), "renamed / " + port_.Caption("Canal5"));
  EXPECT_EQ(page.Model().headerData(3, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(),
            first + " " + Tx(Label::CadenaMin));
  EXPECT_EQ(page.Model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(),
            texts::TxLine(texts::Memo::CabecerasRejilla, 0));
  EXPECT_FALSE(view_->Control("CheckDuration")->isEnabled());
  EXPECT_FALSE(Ticked("CheckDuration"));
  EXPECT_TRUE(Hidden(2));
  EXPECT_EQ(page.Grid()->font().pixelSize(), 11);
  EXPECT_EQ(page.Grid()->verticalHeader()->defaultSectionSize(), 16);
  EXPECT_EQ(page.Model().columnCount(), 18);
}

TEST_F(Page, KeysAndWheelMoveTheRecordsOneLineAndTheSelectionStays) {
  AddVoltages(200);
  SheetPage& page = Show();
  const int visible = page.VisibleLines();
  ASSERT_GT(visible, 10);
  EXPECT_EQ(page.Model().rowCount(), visible);
  QScrollBar* bar = page.Bar();
  EXPECT_TRUE(bar->isEnabled());
  EXPECT_EQ(bar->maximum(), 220 - visible + 1);
  EXPECT_EQ(bar->pageStep(), visible);
  // One record a second: an empty line parts each from the next.
  EXPECT_EQ(page.Model().Line(1)[0], "");
  const std::string second = page.Model().Line(2)[0];
  page.Grid()->setCurrentIndex(page.Model().index(3, 4));
  QTest::keyClick(page.Grid(), Qt::Key_Down);
  EXPECT_EQ(bar->value(), 1);
  EXPECT_EQ(page.Model().Line(0)[0], second);
  EXPECT_EQ(page.Grid()->currentIndex().row(), 3);  // the key was consumed
  QTest::keyClick(page.Grid(), Qt::Key_PageDown);
  EXPECT_EQ(bar->value(), 1 + visible);
  QTest::keyClick(page.Grid(), Qt::Key_End);
  EXPECT_EQ(bar->value(), bar->maximum());
  QTest::keyClick(page.Grid(), Qt::Key_Home);
  EXPECT_EQ(bar->value(), 0);
  QWheelEvent down(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(page.Grid()->viewport(), &down);
  EXPECT_EQ(bar->value(), 1);
  EXPECT_EQ(page.Grid()->currentIndex().row(), 3);
  // The bar's own step goes through the same clamp and fill.
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(bar->value(), 2);
  EXPECT_EQ(page.Scroll().position, 2);
}

TEST_F(Page, CtrlCCopiesTheCurrentCellAndCtrlShiftCDoesNot) {
  AddVoltages(5);
  SheetPage& page = Show();
  page.Grid()->setCurrentIndex(page.Model().index(0, 1));
  QApplication::clipboard()->setText("before");
  QTest::keyClick(page.Grid(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "before");
  QTest::keyClick(page.Grid(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), Tx(Label::CadenaVrmsPhN));
}

TEST_F(Page, ATransientCellsLastNumberIsTheJumpTargetOfADoubleClick) {
  AddVoltages(5);
  SheetPage& page = Show();
  SheetLine transient{}, other{};
  transient[1] = Tx(Label::CadenaTransient);
  transient[3] = Tx(Label::CadenaTransient) + " 12";
  transient[4] = "no number";
  other[1] = Tx(Label::CadenaDip);
  page.Model().SetLines({transient, other});
  page.RejillaSelectCell(4, 0);  // not a number: no target
  EXPECT_FALSE(view_->SheetJumpPending);
  page.Grid()->setCurrentIndex(page.Model().index(0, 3));
  EXPECT_TRUE(view_->SheetJumpPending);
  EXPECT_EQ(view_->SheetJumpTarget, 12);
  page.RejillaSelectCell(4, 0);  // keeps the earlier target
  EXPECT_EQ(view_->SheetJumpTarget, 12);
  emit page.Grid()->doubleClicked(page.Model().index(0, 3));
  EXPECT_EQ(jumps, std::vector<int32_t>{12});
  EXPECT_FALSE(view_->SheetJumpPending);
  page.RejillaDblClick();  // nothing pending
  EXPECT_EQ(jumps.size(), 1u);
  page.RejillaSelectCell(3, 1);  // another kind of line drops a pending jump
  EXPECT_FALSE(view_->SheetJumpPending);
}

TEST_F(Page, BlueOnDipLinesFromColumnTwoAndOnTransientNumbers) {
  AddVoltages(2);
  SheetPage& page = Show();
  SheetLine dip{}, detailed{}, transient{};
  dip[0] = "time";
  dip[1] = Tx(Label::CadenaDip);
  dip[2] = "0.2 s";
  dip[3] = "180 V";
  detailed = dip;
  detailed[1] = Tx(Label::CadenaDip) + "    " + Tx(Label::DetailDownText);
  transient[1] = Tx(Label::CadenaTransient);
  transient[3] = Tx(Label::CadenaTransient) + " 3";
  transient[4] = "12 V";
  page.Model().SetLines({dip, detailed, transient});
  auto blue = [&](int row, int column) { return page.Model().BlueCell(row, column); };
  EXPECT_FALSE(blue(0, 0));
  EXPECT_FALSE(blue(0, 1));
  EXPECT_TRUE(blue(0, 2));
  EXPECT_TRUE(blue(0, 3));
  EXPECT_EQ(page.Model().data(page.Model().index(0, 3), Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
  for (int c = 0; c < 4; ++c) EXPECT_FALSE(blue(1, c)) << c;
  EXPECT_FALSE(blue(2, 1));  // the caption alone is too short
  EXPECT_TRUE(blue(2, 3));
  EXPECT_FALSE(blue(2, 4));
}

TEST_F(Page, FilterOkRestartsAtTheTopAndCancelLeavesThePage) {
  AddVoltages(100);
  for (int i = 0; i < 100; ++i) Add(code::RMSCurrent, 0xF0, 46000.0 + i * kSecond);
  SheetPage& page = Show();
  QTest::keyClick(page.Grid(), Qt::Key_PageDown);
  ASSERT_GT(page.Bar()->value(), 0);
  int shown = 0;
  bool answer = false;
  InstalledSheetPageHooks().showFilterDialog = [&](QWidget*, SheetFilterHost& host) {
    ++shown;
    if (answer) {
      host.SheetFilter()[code::RMSCurrent] = false;
      host.SetFilterImageIndex(1);
    }
    return answer;
  };
  view_->ControlAs<QAbstractButton>("BtnFilter")->click();
  EXPECT_EQ(shown, 1);
  EXPECT_GT(page.Bar()->value(), 0);
  answer = true;
  view_->ControlAs<QAbstractButton>("BtnFilter")->click();
  EXPECT_EQ(page.Bar()->value(), 0);
  EXPECT_EQ(page.FilterImageIndex(), 1);
  EXPECT_EQ(page.Bar()->maximum(), 120 - page.VisibleLines() + 1);
  for (int r = 0; r < page.Model().rowCount(); ++r) EXPECT_NE(page.Model().Line(r)[1], Tx(Label::CadenaARms));
}

// The window sync set the bar to a record index while the fill reads lines
// of listed records, so the page began after the window start.
TEST_F(Page, WindowSyncShowsTheWindowsFirstRecordNotALaterOne) {
  for (int i = 0; i < 60; ++i) {
    const double t = 46000.0 + i * kSecond;
    Add(code::Waveform, 0x01, t);   // never listed
    Add(code::MedidaPhi, 0xFF, t);  // two lines
    Add(code::RMSVoltPhN, 0x0F, t, static_cast<float>(i));
  }
  SheetPage& page = Show(400);
  view_->WindowStart = 46000.0 + 40 * kSecond;
  view_->SyncSheetScrollToWindow();
  page.FillSpreadsheet();
  EXPECT_EQ(page.Model().Line(0)[0], SheetTimeCell(view_->WindowStart));
  EXPECT_EQ(page.Model().Line(0)[1], Tx(Label::CadenaVoltagePhi));
}

// The view's own jump: the first transient of the number, then the wave
// event of the same time stamp.
TEST_F(Page, TheJumpShowsTheWaveEventOfTheTransientsTime) {
  const double t0 = 46000.0, t1 = t0 + kSecond, t2 = t0 + 2 * kSecond;
  AddVoltages(3);
  for (double t : {t1, t2}) {
    auto tr = std::make_unique<Transitorio>();
    tr->timeStamp = t;
    tr->mask = 0x01;
    Store().AppendCopy(*tr);
  }
  for (double t : {t0, t2}) {
    auto e = std::make_unique<EventoVessor>();
    e->timeStamp = t;
    e->mask = 0x01;
    Store().AppendCopy(*e);
  }
  Show();
  ASSERT_EQ(view_->EventoVessorList.size(), 2u);
  GotoWaveEventOfTransient(*view_, 1);  // no wave event at its time
  EXPECT_EQ(view_->Pages()->currentIndex(), charts::kPageSpreadsheet);
  GotoWaveEventOfTransient(*view_, 3);  // no such transient
  EXPECT_EQ(view_->Pages()->currentIndex(), charts::kPageSpreadsheet);
  GotoWaveEventOfTransient(*view_, 2);
  EXPECT_EQ(view_->CurrentWaveEvent, 1);
  EXPECT_EQ(view_->Pages()->currentIndex(), charts::kPageWaveEvent);
}

// The demonstration measurement's page scrolled to its middle, saved as a
// picture (spreadsheet_demo.png in the build folder) for a person to look at.
TEST_F(Page, DemoMeasurementScrolledToTheMiddle) {
  demo::BuildDemoMeasurement(view_->measurement().config, [this](Base* r) { Store().Append(OwnedRecord(r)); });
  view_->measurement().config.Tipo = '5';
  SheetPage& page = Show(700);
  QScrollBar* bar = page.Bar();
  ASSERT_TRUE(bar->isEnabled());
  bar->setSliderPosition(bar->maximum() / 2);
  EXPECT_EQ(page.Scroll().position, bar->maximum() / 2);
  EXPECT_FALSE(page.Model().Line(0)[0].empty());
  // The middle of the lines is the middle of the week.
  const double mid = (Store().FirstTime() + Store().LatestTime()) / 2;
  EXPECT_NEAR(static_cast<double>(page.LinePositionOf(Store().FirstIndexFrom(mid))), bar->maximum() / 2.0,
              bar->maximum() / 100.0);
  QApplication::processEvents();
  const char* out = std::getenv("KESTRUM_BUILD_DIR");
  EXPECT_TRUE(view_->grab().save(QString::fromStdString(std::string(out ? out : ".") + "/spreadsheet_demo.png")));
}

// The demonstration measurement at its first dip: the blue dip line, the
// two-line THD record and the energies of the interval after it, saved as a
// picture (spreadsheet_demo_rows.png in the build folder) for a person to look at.
TEST_F(Page, DemoMeasurementAtItsFirstDip) {
  demo::BuildDemoMeasurement(view_->measurement().config, [this](Base* r) { Store().Append(OwnedRecord(r)); });
  view_->measurement().config.Tipo = '5';
  SheetPage& page = Show(1300);
  int32_t dip = -1;
  for (int32_t i = 0; i < Store().ItemCount() && dip < 0; ++i)
    if (Store().InfoAt(i).typeCode == code::Dip) dip = i;
  ASSERT_GE(dip, 0);
  page.Bar()->setSliderPosition(static_cast<int>(page.LinePositionOf(dip)) - 2);
  const SheetLinesModel& model = page.Model();
  int dipLine = -1, thdLine = -1, energyLine = -1, transientLine = -1;
  for (int l = 0; l < model.rowCount(); ++l) {
    const std::string& caption = model.Line(l)[1];
    if (caption.rfind("Dip", 0) == 0 && dipLine < 0) dipLine = l;
    if (caption == "THD V" && thdLine < 0) thdLine = l;
    if (caption == "Active Energy") energyLine = l;
  }
  ASSERT_GE(dipLine, 0);
  EXPECT_TRUE(model.BlueCell(dipLine, 2));
  EXPECT_FALSE(model.Line(dipLine)[2].empty());
  ASSERT_GE(thdLine, 0);
  EXPECT_EQ(model.Line(thdLine + 1)[1], "THD A");
  ASSERT_GE(energyLine, 0);
  EXPECT_NE(model.Line(energyLine)[17].find("Wh"), std::string::npos) << model.Line(energyLine)[17];
  // The first transient shows its number on its charted channels.
  int32_t transient = -1;
  for (int32_t i = 0; i < Store().ItemCount() && transient < 0; ++i)
    if (Store().InfoAt(i).typeCode == code::Transitorio) transient = i;
  ASSERT_GE(transient, 0);
  page.Bar()->setSliderPosition(static_cast<int>(page.LinePositionOf(transient)));
  for (int l = 0; l < model.rowCount() && transientLine < 0; ++l)
    if (model.Line(l)[1] == "Transient") transientLine = l;
  ASSERT_GE(transientLine, 0);
  EXPECT_EQ(model.Line(transientLine)[4], "Transient No. 1");
  page.Bar()->setSliderPosition(static_cast<int>(page.LinePositionOf(dip)) - 2);
  QApplication::processEvents();
  const char* out = std::getenv("KESTRUM_BUILD_DIR");
  EXPECT_TRUE(view_->grab().save(QString::fromStdString(std::string(out ? out : ".") + "/spreadsheet_demo_rows.png")));
}

// The demonstration measurement's interval that lost its supply (the
// interruption of 04/03 18:04, 94 s) showed its values as if measured. Its
// lines carry the flagged mark in their units, the lines of the interval
// before it none; saved as a picture (spreadsheet_demo_dead_interval.png in
// the build folder) for a person to look at.
TEST_F(Page, RegressionTheIntervalWithoutSupplyShowedUnmarked) {
  demo::BuildDemoMeasurement(view_->measurement().config, [this](Base* r) { Store().Append(OwnedRecord(r)); });
  view_->measurement().config.Tipo = '5';
  SheetPage& page = Show(1300);
  int32_t lost = -1;
  for (int32_t i = 0; i < Store().ItemCount() && lost < 0; ++i)
    if (Store().InfoAt(i).typeCode == code::Interrupcion) lost = i;
  ASSERT_GE(lost, 0);
  page.Bar()->setSliderPosition(static_cast<int>(page.LinePositionOf(lost)) - 30);
  const SheetLinesModel& model = page.Model();
  int interruption = -1;
  for (int l = 0; l < model.rowCount() && interruption < 0; ++l)
    if (model.Line(l)[1].rfind("Interruption", 0) == 0) interruption = l;
  ASSERT_GE(interruption, 0);
  auto marked = [&](int l) {
    for (const std::string& cell : model.Line(l))
      if (cell.find(FlaggedMark()) != std::string::npos) return true;
    return false;
  };
  int before = 0, after = 0;
  for (int l = 0; l < model.rowCount(); ++l) (l < interruption ? before : after) += marked(l) ? 1 : 0;
  EXPECT_EQ(before, 0);
  EXPECT_GT(after, 0);
  QApplication::processEvents();
  const char* out = std::getenv("KESTRUM_BUILD_DIR");
  EXPECT_TRUE(
      view_->grab().save(QString::fromStdString(std::string(out ? out : ".") + "/spreadsheet_demo_dead_interval.png")));
}

}  // namespace
}  // namespace ks::spreadsheet
