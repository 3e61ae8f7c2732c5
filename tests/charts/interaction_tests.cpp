// The chart panel's interaction through the kit's mouse and key input: the
// zoom drag on trend, Transients and Waveform pages, the hover label of
// transient marks, the arrow keys, the axis dialog and the copy's stacking,
// on fake view and main windows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/charts/kit/label_format.h"
#include "app/charts/panel_interaction.h"
#include "app/model/event_records.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/medida.h"
#include "panel_fakes.h"

namespace ks::charts {
namespace {

using testing::FakeView;
using testing::PanelWorld;

constexpr double kDay = 1.0;
constexpr double kMinute = 1.0 / 1440.0;
constexpr double kSecond = kMinute / 60.0;
constexpr double kNoon = 46082.5;  // 01/03/2026 12:00:00

struct Interaction : ::testing::Test {
  PanelWorld w;
  Interaction() {
    InstallLabelLocale(LabelLocale{});
    InstallPanelInteraction(&TheProgramPanelInteraction());
    w.main.enabled.insert("BotonZoomMas");
    if (const char* bin = std::getenv("KESTRUM_BIN_DIR"))
      SetKestrumDbLibraryPath(std::string(bin) + "/libs/libKestrumDB.so");
  }
  ~Interaction() override {
    InstallPanelInteraction(nullptr);
    PanelState().CurrentChart = nullptr;
    PanelState().ZoomShape = nullptr;
    PanelState().ReferenceSeriesIndex = -1;
  }

  // A shown chart of the page with one series; its bottom axis is fixed so
  // that plot pixel k stands for origin + k x step exactly.
  TChart* Chart(int page, int i, double origin, double step, int width = 800) {
    w.view->activePage = page;
    GraficosPanel& p = w.Panel(page);
    TChart* c = p.CreatePanelChart(i, w.view->Sheet(page));
    p.exists[i] = p.shown[i] = true;
    c->SetBounds(0, 0, width, 200);
    auto* s = c->AddNew<TFastLineSeries>();
    s->Title = "L1 Avg";
    for (int k = 0; k < 10; ++k) s->AddXY(origin + k * step, 230.0 + k);
    c->BottomAxis().SetMinMax(origin, origin + 1.0);
    c->Layout();
    const int p0 = c->BottomAxis().IStartPos(), p1 = c->BottomAxis().IEndPos();
    c->BottomAxis().SetMinMax(origin, origin + (p1 - p0) * step);
    origin_ = origin;
    step_ = step;
    return c;
  }
  int Pixel(TChart* c, double value) const {
    return c->BottomAxis().IStartPos() + static_cast<int>(std::lround((value - origin_) / step_));
  }
  int MidY(TChart* c) const {
    const PixelRect r = c->ChartRect();
    return (r.Top + r.Bottom) / 2;
  }
  // Hover, press (twice: the first press of a panel is swallowed), drag, release.
  void Drag(TChart* c, double from, double to) {
    c->MouseMove(0, Pixel(c, from), MidY(c));
    c->MouseDown(mbLeft, ssLeft, Pixel(c, from), MidY(c));
    c->MouseDown(mbLeft, ssLeft, Pixel(c, from), MidY(c));
    c->MouseMove(ssLeft, Pixel(c, to), MidY(c));
    c->MouseUp(mbLeft, 0, Pixel(c, to), MidY(c));
  }
  // A measurement of the given length with a recording interval.
  void Trend(double interval, double length) {
    w.view->config.recordingInterval = interval;
    for (double t : {kNoon - length / 2, kNoon + length / 2}) AddRecord(t);
  }
  void AddRecord(double t) {
    Medida m;
    m.type = code::RMSVoltPhN;
    m.timeStamp = t;
    w.view->Store().AppendCopy(m);
  }

  double origin_ = 0, step_ = 1;
};

TEST_F(Interaction, FirstPressIsSwallowedAndTheSecondStartsTheZoom) {
  TChart* c = Chart(kPageVoltsAmps, 0, kNoon, kSecond);
  GraficosPanel& p = w.Panel(kPageVoltsAmps);
  c->MouseDown(mbLeft, ssLeft, Pixel(c, kNoon + 10 * kSecond), MidY(c));
  EXPECT_TRUE(p.clickArmed);
  EXPECT_FALSE(p.zoomArmed);
  EXPECT_EQ(c->SeriesCount(), 1);
  c->MouseDown(mbLeft, ssLeft, Pixel(c, kNoon + 10 * kSecond), MidY(c));
  EXPECT_TRUE(p.zoomArmed);
  EXPECT_FALSE(p.zoomDragged);
  auto* shape = dynamic_cast<TChartShape*>(c->Series(1));
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(PanelState().ZoomShape.get(), shape);
  EXPECT_FALSE(shape->Active);
  EXPECT_EQ(shape->SeriesColor, clBlack);
  EXPECT_EQ(shape->BrushStyle, bsDiagCross);
  EXPECT_EQ(shape->Transparency, 50);
  EXPECT_NEAR(shape->X0, kNoon + 10 * kSecond, 1e-9);
  EXPECT_EQ(shape->Y0, c->LeftAxis().Max());
  EXPECT_EQ(shape->Y1, c->LeftAxis().Min());
  // The drag shows the rectangle and the magnifier; past the right edge it
  // stops at the bottom axis' maximum.
  c->MouseMove(ssLeft, c->Width() + 50, MidY(c));
  EXPECT_TRUE(p.zoomDragged);
  EXPECT_TRUE(shape->Active);
  EXPECT_TRUE(w.main.magnifierCursor);
  EXPECT_EQ(shape->X1, c->BottomAxis().Max());
}

TEST_F(Interaction, PressesThatStartNoZoom) {
  struct Case {
    const char* what;
    int page;
    std::vector<std::string> boxes;
    bool zoomInEnabled;
    uint32_t zoomFactor;
    bool left;
    bool zooms;
  } cases[] = {
      {"trend page", kPagePower, {}, true, 1, true, true},
      {"cursors on", kPagePower, {"ViewCursors"}, true, 1, true, false},
      {"zoom in disabled", kPagePower, {}, false, 1, true, false},
      {"power-wave page", kPagePowerWave, {}, true, 1, true, false},
      {"middle button", kPagePower, {}, true, 1, false, false},
      {"Transients, zoom in disabled", kPageTransients, {}, false, 1, true, true},
      {"Waveform zoomed in time", kPageWaveform, {}, true, 2, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    w.main.boxes = {k.boxes.begin(), k.boxes.end()};
    w.main.enabled.clear();
    if (k.zoomInEnabled) w.main.enabled.insert("BotonZoomMas");
    w.view->zoomFactor = k.zoomFactor;
    TChart* c = Chart(k.page, 0, 0.0, 1.0);
    GraficosPanel& p = w.Panel(k.page);
    p.clickArmed = true;
    p.zoomArmed = false;
    c->MouseDown(k.left ? mbLeft : mbMiddle, 0, Pixel(c, 5.0), MidY(c));
    EXPECT_EQ(p.zoomArmed, k.zooms);
    p.RemovePanelChart(0);
  }
}

TEST_F(Interaction, TrendZoomWidensToTwoIntervalsAndSetsTheZoomFactor) {
  Trend(10 * kMinute, 7 * kDay);
  TChart* c = Chart(kPageVoltsAmps, 0, kNoon - kMinute * 60, 30 * kSecond, 1000);
  Drag(c, kNoon - 150 * kSecond, kNoon + 150 * kSecond);
  EXPECT_NEAR(w.view->windowStart, kNoon - 10 * kMinute, 1e-9);
  EXPECT_NEAR(w.view->windowEnd, kNoon + 10 * kMinute, 1e-9);
  EXPECT_NEAR(w.view->windowSpan, 20 * kMinute, 1e-9);
  EXPECT_EQ(w.view->calls, std::vector<std::string>{"ApplyTimeWindow"});
  EXPECT_FALSE(w.Panel(kPageVoltsAmps).zoomArmed);
  EXPECT_FALSE(w.main.magnifierCursor);

  // Two hours: the dragged stretch itself; a week over two hours is 84.
  TChart* d = Chart(kPageVoltsAmps, 0, kNoon - 3 * 60 * kMinute, 30 * kSecond, 1000);
  Drag(d, kNoon - 60 * kMinute, kNoon + 60 * kMinute);
  EXPECT_NEAR(w.view->windowStart, kNoon - 60 * kMinute, 1e-9);
  EXPECT_NEAR(w.view->windowEnd, kNoon + 60 * kMinute, 1e-9);
  EXPECT_EQ(w.view->zoomFactor, 84u);
}

TEST_F(Interaction, TrendZoomOfNoLengthChangesNothingAndTheFactorIsClamped) {
  // Recording interval 0 and a drag back to its start: still empty.
  Trend(0.0, 7 * kDay);
  TChart* c = Chart(kPageFlicker, 0, kNoon, kSecond);
  Drag(c, kNoon + 5 * kSecond, kNoon + 5 * kSecond);
  EXPECT_TRUE(w.view->calls.empty());
  EXPECT_EQ(w.view->zoomFactor, 1u);
  // A window of a second over 10^7 days would overflow the factor.
  w.view = std::make_unique<FakeView>();
  w.main.activeView = w.view.get();
  Trend(0.0, 1e7 * kDay);
  TChart* d = Chart(kPageFlicker, 0, 0.0, 1e-7 * kSecond);
  w.Panel(kPageFlicker).clickArmed = true;
  Drag(d, 0.0, 10 * 1e-7 * kSecond);
  EXPECT_EQ(w.view->zoomFactor, kMaxDragZoomFactor);
}

TEST_F(Interaction, MaxMinValuesStayOffAfterATrendZoomAndComeBackOnTheTransientsPage) {
  Trend(kMinute, kDay);
  w.main.boxes.insert("ViewMaxMinValues");
  TChart* c = Chart(kPagePower, 0, kNoon, kMinute);
  Drag(c, kNoon, kNoon + 30 * kMinute);
  EXPECT_EQ(w.main.calls, std::vector<std::string>{"ViewMaxMinValuesClick"});
  EXPECT_FALSE(w.main.MainBoxChecked("ViewMaxMinValues"));

  auto* t = new Transitorio();
  t->timeStamp = kNoon + kDay;  // after the trend records
  for (auto& ch : t->samples) ch.resize(1280);
  w.view->Store().Append(OwnedRecord(t));
  w.view->currentTransient = w.view->Store().ItemCount() - 1;
  w.view->zoomFactor = 1;  // the wave pages zoom only at factor 1
  w.main.boxes.insert("ViewMaxMinValues");
  w.main.calls.clear();
  TChart* d = Chart(kPageTransients, 0, 0.0, 0.5);
  Drag(d, 10.0, 11.5);
  EXPECT_EQ(w.main.calls, (std::vector<std::string>{"ViewMaxMinValuesClick", "ViewMaxMinValuesClick"}));
  EXPECT_TRUE(w.main.MainBoxChecked("ViewMaxMinValues"));
}

TEST_F(Interaction, TransientsZoomTurnsMillisecondsIntoSamples) {
  auto* t = new Transitorio();
  for (auto& ch : t->samples) ch.resize(1280);
  w.view->Store().Append(OwnedRecord(t));
  w.view->currentTransient = 0;
  w.main.enabled.insert("ZoomIn");
  w.main.enabled.insert("ZoomOut");
  TChart* c = Chart(kPageTransients, 0, 0.0, 0.5);
  Drag(c, 10.0, 11.5);  // 50 Hz: 32000 samples per second
  EXPECT_EQ(w.view->transientStart, 320u);
  EXPECT_EQ(w.view->transientEnd, 384u);
  EXPECT_TRUE(w.view->transientZoomed);
  EXPECT_TRUE(w.main.enabled.count("RestoreZoom"));
  EXPECT_FALSE(w.main.enabled.count("ZoomIn"));
  EXPECT_FALSE(w.main.enabled.count("ZoomOut"));
  EXPECT_EQ(w.view->calls, (std::vector<std::string>{"ShowTimeWindowOnMainForm", "RefreshViewCharts"}));

  // Past the last sample the range ends at the sample count; wholly past it
  // nothing changes.
  w.view->calls.clear();
  TChart* d = Chart(kPageTransients, 0, 0.0, 0.5);
  Drag(d, 39.0, 41.0);
  EXPECT_EQ(w.view->transientStart, 1248u);
  EXPECT_EQ(w.view->transientEnd, 1280u);
  w.view->calls.clear();
  TChart* e = Chart(kPageTransients, 0, 50.0, 0.5);
  Drag(e, 50.0, 60.0);
  EXPECT_EQ(w.view->transientStart, 1248u);
  EXPECT_TRUE(w.view->calls.empty());
}

TEST_F(Interaction, WaveformZoomTakesWholeItemsWithinTheStore) {
  for (int k = 0; k < 100; ++k) AddRecord(kNoon + k * kSecond);
  TChart* c = Chart(kPageWaveform, 0, 3.0, 0.1);
  Drag(c, 3.7, 41.2);
  EXPECT_EQ(w.view->waveformStart, 3);
  EXPECT_EQ(w.view->waveformEnd, 41);
  EXPECT_TRUE(w.view->waveformZoomed);
  TChart* d = Chart(kPageWaveform, 0, 90.0, 0.1);
  Drag(d, 95.0, 120.0);
  EXPECT_EQ(w.view->waveformStart, 95);
  EXPECT_EQ(w.view->waveformEnd, 100);
}

TEST_F(Interaction, CursorsOnADragAreSuspendedAndSwitchedOnAfterTheRelease) {
  for (int k = 0; k < 100; ++k) AddRecord(kNoon + k * kSecond);
  TChart* c = Chart(kPageWaveform, 0, 0.0, 0.1);
  GraficosPanel& p = w.Panel(kPageWaveform);
  c->MouseMove(0, Pixel(c, 1.0), MidY(c));
  c->MouseDown(mbLeft, ssLeft, Pixel(c, 1.0), MidY(c));
  c->MouseDown(mbLeft, ssLeft, Pixel(c, 1.0), MidY(c));
  w.main.boxes.insert("PopupCursors");
  c->MouseMove(ssLeft, Pixel(c, 5.0), MidY(c));
  EXPECT_TRUE(p.cursorsSuspended);
  EXPECT_FALSE(p.zoomDragged);
  EXPECT_EQ(w.view->calls, std::vector<std::string>{"SyncCursorsMenu(off)"});
  w.main.boxes.erase("PopupCursors");
  c->MouseMove(ssLeft, Pixel(c, 9.0), MidY(c));
  c->MouseUp(mbLeft, 0, Pixel(c, 9.0), MidY(c));
  EXPECT_FALSE(p.cursorsSuspended);
  EXPECT_EQ(w.view->calls.back(), "SyncCursorsMenu(on)");
  EXPECT_EQ(w.main.calls, std::vector<std::string>{"ActivateViewWindow"});
}

struct Hover : Interaction {
  // A chart with a "Dip" mark and a "Trans" mark labelled 3 at (x, y), in
  // that series order when dipFirst.
  TChart* Marks(bool dipFirst) {
    TChart* c = Chart(kPageVoltsAmps, 0, kNoon, kSecond);
    auto* dip = new TPointSeries();
    dip->Title = "Dip";
    dip->AddXY(kNoon + 100 * kSecond, 235.0, "1");
    auto* trans = new TPointSeries();
    trans->Title = "Trans";
    trans->AddXY(kNoon + 100 * kSecond, 235.0, "3");
    c->AddSeries(dipFirst ? dip : trans);
    c->AddSeries(dipFirst ? trans : dip);
    return c;
  }
  static ChartSeries* Label(TChart* c) {
    ChartSeries* s = c->Series(c->SeriesCount() - 1);
    return s->Title == kHoverLabelTitle ? s : nullptr;
  }
};

// waveform.hxqo: a right-click on the Waveform page (its hover label added
// under the pointer) turned the sample axis 0-290 into dates, "30/12/1899"
// to "06/10/1900": the label's x was a date-time and took the axis along. A
// label reads the chart's x as its traces do.
TEST_F(Hover, RegressionTheHoverLabelTurnedASampleAxisIntoDates) {
  TChart* c = Chart(kPageWaveform, 0, 0.0, 1.0);
  ChartSeries* trace = c->Series(0);
  trace->XDateTime = false;
  ASSERT_FALSE(c->BottomAxis().IsDateTime());
  c->MouseMove(0, trace->CalcXPos(3), trace->CalcYPos(3));
  ChartSeries* label = Label(c);
  ASSERT_NE(label, nullptr);
  EXPECT_FALSE(label->XDateTime);
  EXPECT_FALSE(c->BottomAxis().IsDateTime()) << c->BottomAxis().LabelText(100.0);
}

TEST_F(Hover, TransMarkShowsItsNumberAndTimeAndTheClickOpensTheWaveEvent) {
  w.main.transientTimes[3] = kNoon;
  w.view->config.Tipo = '5';
  w.view->waveEvents = 4;
  TChart* c = Marks(false);
  GraficosPanel& p = w.Panel(kPageVoltsAmps);
  p.clickArmed = true;
  const ChartSeries* trans = c->Series(1);
  c->MouseMove(0, trans->CalcXPos(0), trans->CalcYPos(0));
  ChartSeries* label = Label(c);
  ASSERT_NE(label, nullptr);
  EXPECT_FALSE(p.clickArmed);
  EXPECT_EQ(p.hotSpotEvent, 2);
  ASSERT_EQ(label->Count(), 1);
  EXPECT_EQ(label->Label(0), "Transient No. 3\r01/03/2026 12:00:00");
  EXPECT_EQ(label->ValueColor(0), 0x008000u);
  EXPECT_FALSE(label->ShowInLegend);
  EXPECT_FALSE(label->Marks.Clip);
  // Every hover replaces the label.
  c->MouseMove(0, trans->CalcXPos(0), trans->CalcYPos(0));
  int labels = 0;
  for (int s = 0; s < c->SeriesCount(); ++s) labels += c->Series(s)->Title == kHoverLabelTitle;
  EXPECT_EQ(labels, 1);
  // A click on the label opens wave event entry 2, and starts no zoom.
  label = Label(c);
  const PixelRect r = MarkRect(*label, 0);
  c->MouseDown(mbLeft, ssLeft, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  EXPECT_EQ(w.view->calls, std::vector<std::string>{"GotoWaveEvent(2)"});
}

TEST_F(Hover, DipBeforeTheTransMarkAndPlainHoverGiveNoLabelText) {
  TChart* c = Marks(true);
  GraficosPanel& p = w.Panel(kPageVoltsAmps);
  const ChartSeries* dip = c->Series(1);
  c->MouseMove(0, dip->CalcXPos(0), dip->CalcYPos(0));
  ASSERT_NE(Label(c), nullptr);
  EXPECT_EQ(Label(c)->Count(), 0);
  EXPECT_TRUE(p.clickArmed);
  c->MouseMove(0, 2, 2);
  EXPECT_EQ(Label(c)->Count(), 0);
  EXPECT_EQ(PanelState().ReferenceSeriesIndex, 0);
}

TEST_F(Hover, LabelClickOpensOnlyAValidWaveEventPosition) {
  struct Case {
    char type;
    int waveEvents;
    int hotSpot;
    std::vector<std::string> calls;
  } cases[] = {
      {'5', 0, 2, {}},
      {'5', 2, 2, {}},
      {'5', 3, 2, {"GotoWaveEvent(2)"}},
      {'5', 3, -1, {}},
      {'4', 0, 2, {"GotoTransient(2)"}},
  };
  for (const Case& k : cases) {
    w.view->calls.clear();
    w.view->config.Tipo = k.type;
    w.view->waveEvents = k.waveEvents;
    GraficosPanel& p = w.Panel(kPageVoltsAmps);
    p.hotSpotEvent = k.hotSpot;
    OnLabelClick(p);
    EXPECT_EQ(w.view->calls, k.calls) << k.type << " " << k.waveEvents << " " << k.hotSpot;
  }
}

TEST_F(Hover, CursorsOnSnapToTheFirstTitledSeriesAndOtherViewsCursorsStop) {
  FakeView other;
  other.activePage = kPagePower;
  GraficosPanel& op = *other.PanelOfPage(kPagePower);
  TChart* oc = op.CreatePanelChart(2, other.Sheet(kPagePower));
  op.exists[2] = op.shown[2] = true;
  for (int t = 0; t < oc->ToolCount(); ++t) oc->Tool(t)->Active = true;
  w.main.views = {w.view.get(), &other};
  w.main.boxes.insert("ViewCursors");
  TChart* c = Chart(kPageVoltsAmps, 0, kNoon, kSecond);
  c->Series(0)->Title.clear();
  auto* s = c->AddNew<TFastLineSeries>();
  s->Title = "L1 Max";
  c->MouseMove(0, 10, 10);
  EXPECT_EQ(PanelState().ReferenceSeriesIndex, 1);
  EXPECT_EQ(static_cast<TCursorTool*>(c->Tool(0))->Series(), s);
  EXPECT_EQ(Label(c), nullptr);
  EXPECT_FALSE(oc->Tool(0)->Active);
}

// The arrow keys moved every cursor by one unit of X, a whole day on a trend
// of ten-minute records, any key but Left moved it right, and the read-out
// stayed where it was. Left and Right now step the active cursor by one
// record, Page Up and Page Down by the span the chart shows; Space places
// the second cursor and then switches between them, Delete takes it off.
TEST_F(Interaction, RegressionTheArrowKeysMovedTheCursorsByADayNotARecord) {
  constexpr double kTen = 10.0 / 1440.0;  // ten minutes
  constexpr uint16_t kLeft = 37, kUp = 38, kRight = 39, kPageUp = 33, kPageDown = 34, kSpace = 32, kDelete = 46;
  struct Case {
    const char* name;
    int from;
    std::vector<uint16_t> keys;
    int a, b;  // record of cursor A, of B (-1: none)
  };
  const Case cases[] = {
      {"left", 20, {kLeft}, 19, -1},
      {"right", 20, {kRight}, 21, -1},
      {"page up", 20, {kPageUp}, 14, -1},
      {"page down", 20, {kPageDown}, 26, -1},
      {"right on the last record", 39, {kRight}, 39, -1},
      {"page down near the end", 37, {kPageDown}, 39, -1},
      {"left on the first record", 0, {kLeft}, 0, -1},
      {"up moves nothing", 20, {kUp}, 20, -1},
      {"space places B, the keys move it", 20, {kSpace, kRight, kRight}, 20, 22},
      {"space again moves A", 20, {kSpace, kRight, kSpace, kLeft}, 19, 21},
      {"delete takes B off", 20, {kSpace, kPageDown, kDelete, kRight}, 21, -1},
  };
  w.main.boxes.insert("ViewCursors");
  w.view->activePage = kPageVoltsAmps;
  GraficosPanel& p = w.Panel(kPageVoltsAmps);
  for (int i : {0, 1, 5}) {
    TChart* c = p.CreatePanelChart(i, w.view->Sheet(kPageVoltsAmps));
    p.exists[i] = true;
    p.shown[i] = i != 5;
    auto* s = c->AddNew<TFastLineSeries>();
    s->Title = "L1 Avg";
    for (int k = 0; k < 40; ++k) s->AddXY(kNoon + k * kTen, 230.0 + k);
    c->BottomAxis().SetMinMax(kNoon, kNoon + 6 * kTen);  // six records a screen
    c->Tool(0)->Active = true;
  }
  auto cursor = [&](int i) { return static_cast<TCursorTool*>(p.charts[i]->Tool(0)); };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    for (int i : {0, 1, 5}) {
      cursor(i)->SetXValue(kNoon + k.from * kTen);
      cursor(i)->SecondShown = false;
    }
    PanelState().KeysMoveSecondCursor = false;
    for (uint16_t key : k.keys) p.charts[1]->KeyDown(key, 0);
    for (int i : {0, 1}) {
      EXPECT_NEAR(cursor(i)->XValue(), kNoon + k.a * kTen, 1e-9) << "chart " << i;
      EXPECT_EQ(cursor(i)->SecondShown, k.b >= 0) << "chart " << i;
      if (k.b >= 0) EXPECT_NEAR(cursor(i)->SecondXValue, kNoon + k.b * kTen, 1e-9) << "chart " << i;
    }
    EXPECT_EQ(cursor(5)->XValue(), kNoon + k.from * kTen);  // a hidden chart keeps its cursor
  }
  // The read-out follows the keys.
  cursor(1)->SetXValue(kNoon);
  uint16_t right = kRight;
  p.charts[1]->KeyDown(right, 0);
  ASSERT_FALSE(p.charts[0]->Readout.Lines.empty());
  EXPECT_EQ(p.charts[0]->Readout.Lines[0], "Time: 01/03/2026 12:10:00");
  // Cursors off: the keys move nothing.
  w.main.boxes.clear();
  p.charts[1]->KeyDown(right, 0);
  EXPECT_NEAR(cursor(1)->XValue(), kNoon + kTen, 1e-9);
}

// Shift and a click place the second cursor on the record under the mouse,
// on every chart of the page, and the read-out gives both cursors.
TEST_F(Interaction, ShiftClickPlacesTheSecondCursorOnTheRecordClicked) {
  w.main.boxes = {"ViewCursors", "AverageGraph"};
  TChart* c = Chart(kPageVoltsAmps, 0, kNoon, 1.0 / 1440.0);
  TChart* other = Chart(kPageVoltsAmps, 1, kNoon, 1.0 / 1440.0);
  for (TChart* t : {c, other}) t->Tool(0)->Active = true;
  c->MouseMove(0, Pixel(c, kNoon), MidY(c));  // cursor A snaps to the first record
  c->MouseDown(mbLeft, ssLeft | ssShift, Pixel(c, kNoon + 3.2 / 1440.0), MidY(c));
  for (TChart* t : {c, other}) {
    const auto* cursor = static_cast<const TCursorTool*>(t->Tool(0));
    EXPECT_TRUE(cursor->SecondShown);
    EXPECT_NEAR(cursor->SecondXValue, kNoon + 3.0 / 1440.0, 1e-9);
    EXPECT_EQ(t->Readout.Lines,
              (std::vector<std::string>{"A  Time: 01/03/2026 12:00:00", "B  Time: 01/03/2026 12:03:00",
                                        "\u0394t 00:03:00", "L1 Avg 230 / 233  \u0394 3  B/A 1.013"}));
  }
  EXPECT_FALSE(w.Panel(kPageVoltsAmps).zoomArmed);  // no zoom starts
}

TEST_F(Interaction, DoubleClickAndMarkDraggingGoToTheMainWindowAndThePanel) {
  TChart* c = Chart(kPagePower, 0, 0.0, 1.0);
  c->DblClick();
  EXPECT_EQ(w.main.calls, std::vector<std::string>{"ViewCursorsClick"});
  GraficosPanel& p = w.Panel(kPagePower);
  p.OnMarksDragging(nullptr);
  EXPECT_TRUE(p.markDragging);
  // Max/min values on while a mark is dragged: no zoom.
  w.main.boxes.insert("ViewMaxMinValues");
  p.clickArmed = true;
  c->MouseDown(mbLeft, ssLeft, Pixel(c, 5.0), MidY(c));
  EXPECT_FALSE(p.zoomArmed);
  p.OnMarksDragged(nullptr);
  EXPECT_FALSE(p.markDragging);
}

TEST_F(Interaction, RightClickEnablesTheVerticalScaleItemsPerAxis) {
  TChart* c = Chart(kPagePower, 2, 0.0, 1.0);
  c->RightAxis().Visible = true;
  c->RightAxis().LabelStyle = talNone;
  c->MouseDown(mbRight, ssRight, 10, 10);
  EXPECT_EQ(w.main.dialogChart, c);
  EXPECT_EQ(w.main.dialogPanel, &w.Panel(kPagePower));
  EXPECT_TRUE(w.main.enabled.count("PopupLeftVertScale"));
  EXPECT_FALSE(w.main.enabled.count("PopupRightVertScale"));
  EXPECT_FALSE(w.Panel(kPagePower).zoomArmed);
}

TEST_F(Interaction, AxisClicksAndTheVerticalScaleDialog) {
  TChart* c = Chart(kPagePower, 2, 0.0, 1.0);
  GraficosPanel& p = w.Panel(kPagePower);
  c->LeftAxis().SetMinMax(-1.5, 12.25);
  c->LeftAxis().Title.Caption = "P (kW)";
  auto click = [&](TChartAxis* a) { p.OnChartClickAxis(c, a, mbLeft, 0, 0, 0); };
  click(&c->BottomAxis());
  EXPECT_TRUE(w.main.dialogs.empty());
  c->RightAxis().Title.Caption = " ";
  click(&c->RightAxis());
  EXPECT_TRUE(w.main.dialogs.empty());
  // An axis click fills the limits only when the axis is manual.
  click(&c->LeftAxis());
  ASSERT_EQ(w.main.dialogs.size(), 1u);
  AxisScaleRequest rq = w.main.dialogs.back();
  EXPECT_EQ(rq.chart, c);
  EXPECT_EQ(rq.chartIndex, 2);
  EXPECT_FALSE(rq.rightAxis);
  EXPECT_TRUE(rq.automatic);
  EXPECT_FALSE(rq.editsEnabled);
  EXPECT_EQ(rq.minimumText, "");
  EXPECT_EQ(rq.caption, "Axis - P (kW)");
  p.manualLeft[2] = true;
  click(&c->LeftAxis());
  rq = w.main.dialogs.back();
  EXPECT_FALSE(rq.automatic);
  EXPECT_TRUE(rq.editsEnabled);
  EXPECT_EQ(rq.minimumText, "-1.5");
  EXPECT_EQ(rq.maximumText, "12.25");
  // The popup items fill them always; an axis without title is named.
  c->RightAxis().Title.Caption.clear();
  c->RightAxis().SetMinMax(0, 1);
  ShowAxisScaleDialog(p, c, &c->RightAxis());
  rq = w.main.dialogs.back();
  EXPECT_TRUE(rq.rightAxis);
  EXPECT_TRUE(rq.automatic);
  EXPECT_EQ(rq.maximumText, "1");
  EXPECT_EQ(rq.caption, "Axis - Right Axis");
  // A chart that is none of the panel's leaves the dialog's position alone.
  TChart stray;
  ShowAxisScaleDialog(p, &stray, &stray.LeftAxis());
  EXPECT_EQ(w.main.dialogs.back().chartIndex, -1);
  EXPECT_TRUE(w.main.dialogs.back().automatic);
}

TEST_F(Interaction, CopyStacksTheShownChartsAndRaisesTheLastOfSevenOrEight) {
  struct Case {
    std::vector<int> hidden;
    int height;
    int raised;
  } cases[] = {{{}, 791, 7}, {{3}, 692, 7}, {{7}, 692, 6}, {{0, 7}, 595, -1}};
  for (const Case& k : cases) {
    FakeView view;
    GraficosPanel& p = *view.PanelOfPage(kPageFlicker);
    int top = 22;
    for (int i = 0; i < kPanelCharts; ++i) {
      TChart* c = p.CreatePanelChart(i, view.Sheet(kPageFlicker));
      p.exists[i] = true;
      p.shown[i] = std::find(k.hidden.begin(), k.hidden.end(), i) == k.hidden.end();
      c->SetBounds(0, top, 640, 100);
      if (p.shown[i]) top += 99;
    }
    const PanelCopyLayout l = LayoutPanelCopy(p);
    EXPECT_EQ(l.width, 640);
    EXPECT_EQ(l.height, k.height);
    int place = 0;
    for (const auto& c : l.charts) {
      EXPECT_EQ(c.y, place - (c.index == k.raised ? 2 : 0)) << c.index;
      place += 99;
    }
  }
  FakeView empty;
  EXPECT_TRUE(LayoutPanelCopy(*empty.PanelOfPage(kPageFlicker)).charts.empty());
}

TEST_F(Interaction, ChartRemovedMidDragAndMidHoverOnlyEndsTheDrag) {
  for (int k = 0; k < 100; ++k) AddRecord(kNoon + k * kSecond);
  GraficosPanel& p = w.Panel(kPageWaveform);
  TChart* c = Chart(kPageWaveform, 0, 0.0, 0.1);
  c->MouseMove(0, Pixel(c, 1.0), MidY(c));
  c->MouseDown(mbLeft, ssLeft, Pixel(c, 1.0), MidY(c));
  c->MouseDown(mbLeft, ssLeft, Pixel(c, 1.0), MidY(c));
  c->MouseMove(ssLeft, Pixel(c, 5.0), MidY(c));
  ASSERT_TRUE(p.zoomDragged);
  // A refill re-creates the chart under the drag.
  TChart* fresh = Chart(kPageWaveform, 0, 0.0, 0.1);
  EXPECT_FALSE(PanelState().ZoomShape);
  fresh->MouseMove(ssLeft, Pixel(fresh, 6.0), MidY(fresh));
  EXPECT_FALSE(p.zoomArmed);
  EXPECT_FALSE(p.zoomDragged);
  EXPECT_FALSE(w.main.magnifierCursor);
  fresh->MouseUp(mbLeft, 0, Pixel(fresh, 6.0), MidY(fresh));
  EXPECT_FALSE(w.view->waveformZoomed);

  // Mid-hover: the label's chart goes, the cursor snaps and a release comes.
  fresh->MouseMove(0, Pixel(fresh, 2.0), MidY(fresh));
  fresh->MouseDown(mbLeft, ssLeft, Pixel(fresh, 2.0), MidY(fresh));
  fresh->MouseMove(ssLeft, Pixel(fresh, 3.0), MidY(fresh));
  p.RemovePanelChart(0);
  EXPECT_FALSE(PanelState().CurrentChart);
  EXPECT_FALSE(PanelState().HoverLabel);
  p.OnCursorSnap(nullptr, 0, 0, 1.0, 0, nullptr, 0);
  p.OnChartMouseUp(nullptr, mbLeft, 0, 0, 0);
  TChart* again = Chart(kPageWaveform, 0, 0.0, 0.1);
  p.exists[0] = p.shown[0] = true;
  again->MouseMove(ssLeft, Pixel(again, 4.0), MidY(again));
  p.OnCursorSnap(nullptr, 0, 0, 1.0, 0, nullptr, 0);
  again->MouseUp(mbLeft, 0, Pixel(again, 4.0), MidY(again));
  EXPECT_FALSE(p.zoomArmed);
  EXPECT_FALSE(w.view->waveformZoomed);
}

TEST(TransientLabelText, TimeDateOrBoth) {
  InstallLabelLocale(LabelLocale{});
  EXPECT_EQ(TransientLabelText("3", 46082.5), "Transient No. 3\r01/03/2026 12:00:00");
  EXPECT_EQ(TransientLabelText("3", 46082.0), "Transient No. 3\r01/03/2026");
  EXPECT_EQ(TransientLabelText("12", 0.25), "Transient No. 12\r06:00:00");
}

}  // namespace
}  // namespace ks::charts
