#include "app/charts/panel_interaction.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/charts/cursor_readout.h"
#include "app/charts/event_mark_click.h"
#include "app/charts/graficos_panel.h"
#include "app/charts/kit/label_format.h"
#include "app/model/event_records.h"
#include "app/model/qorv_auxiliares.h"
#include "app/model/texts/translated_text_table.h"

namespace ks::charts {
namespace {

using texts::Label;
using texts::Tx;

constexpr uint16_t kKeyLeft = 37;
constexpr uint16_t kKeyRight = 39;
constexpr uint16_t kKeyPageUp = 33;
constexpr uint16_t kKeyPageDown = 34;
constexpr uint16_t kKeySpace = 32;
constexpr uint16_t kKeyDelete = 46;
constexpr uint16_t kKeyEscape = 27;
constexpr TColor kLabelGreen = 0x008000;

PanelMainWindow* Main() { return CurrentPanelMainWindow(); }

PanelView* ActiveView() {
  PanelMainWindow* mw = Main();
  return mw ? mw->ActivePanelView() : nullptr;
}

int ActivePage() {
  PanelView* v = ActiveView();
  return v ? v->ActivePageIndex() : -1;
}

bool Checked(std::string_view name) {
  PanelMainWindow* mw = Main();
  return mw && mw->MainBoxChecked(name);
}

bool CursorsOn() { return Checked("ViewCursors") || Checked("PopupCursors"); }

TCursorTool* CursorOf(TChart* chart) {
  if (!chart) return nullptr;
  for (int t = 0; t < chart->ToolCount(); ++t)
    if (chart->Tool(t)->Kind() == tkCursor) return static_cast<TCursorTool*>(chart->Tool(t));
  return nullptr;
}

// The last chart position whose cursor a page's hover and arrow keys reach;
// -1 for none.
int LastCursorChart(int page, bool arrowKeys) {
  switch (page) {
    case kPageTransients:
    case kPageWaveform:
    case kPageInrush:
    case kPageWaveEvent: return 0;
    case kPagePowerWave: return arrowKeys ? -1 : 0;
    case kPageHarmonics:
    case kPageMotorAnalyzer: return 3;
    default: return PanelSlotOfPage(page) < 0 ? -1 : kPanelCharts - 1;
  }
}

void RemoveTitled(TChart* chart, const char* title) {
  for (int s = chart->SeriesCount() - 1; s >= 0; --s)
    if (chart->Series(s)->Title == title) chart->FreeSeries(chart->Series(s));
}

bool IsEventMark(const std::string& t) {
  return t == "Trans" || t == "VRT_Cross" || t == "VRT_DiagCross" || t == "Dip" || t == "Swell";
}

// Ends a drag without applying it.
void DropDrag(GraficosPanel& panel) {
  panel.zoomDragged = false;
  panel.zoomArmed = false;
  if (PanelMainWindow* mw = Main()) mw->SetZoomCursor(false);
}

bool ParseInt(const std::string& text, int& out) {
  const char* b = text.data();
  const char* e = b + text.size();
  while (b < e && *b == ' ') ++b;
  while (e > b && e[-1] == ' ') --e;
  if (b == e) return false;
  const auto [p, ec] = std::from_chars(b, e, out);
  return ec == std::errc() && p == e;
}

// Samples of channel 0 of the transient at an item index, 0 when the item is
// no transient.
uint32_t TransientSampleCount(const ks::vector& store, int item) {
  if (item < 0 || item >= store.ItemCount()) return 0;
  if (store.InfoAt(item).typeCode != code::Transitorio) return 0;
  const auto lock = store.ReadLock();  // the pointer is read while held
  const Base* r = store.ItemAt(item);
  return r ? static_cast<const Transitorio*>(r)->samples[0].size() : 0;
}

// A range [lo, hi) kept within 0 .. count; false when nothing is left.
template <typename T>
bool ClampRange(double lo, double hi, double count, T& start, T& end) {
  lo = std::clamp(std::trunc(lo), 0.0, count);
  hi = std::clamp(std::trunc(hi), 0.0, count);
  if (!(hi > lo)) return false;
  start = static_cast<T>(lo);
  end = static_cast<T>(hi);
  return true;
}

// What a release changes: the sample or item range of the Transients and
// Waveform pages, or a trend page's time window.
struct ZoomTarget {
  uint32_t transientStart = 0, transientEnd = 0;
  int waveformStart = 0, waveformEnd = 0;
  double span = 0, start = 0, end = 0;
  uint32_t zoomFactor = 1;
};

// The drag [lo, hi] as a range of the Transients or Waveform page, at least
// 2 ms or 2 items; false when nothing is left of it within the transient's
// samples or the items.
bool WaveRangeOf(const PanelView& view, int page, double lo, double hi, ZoomTarget& z) {
  const ks::vector* store = view.ViewStore();
  if (!store) return false;
  if (hi - lo < 2.0) hi = lo + 2.0;
  if (page == kPageTransients) {
    const int item = view.CurrentTransientItem();
    const double msPerSample = 1000.0 / SampleRateForFrequency(MeasuredFrequency(*store, item));
    return ClampRange(lo / msPerSample, hi / msPerSample, TransientSampleCount(*store, item), z.transientStart,
                      z.transientEnd);
  }
  return ClampRange(lo, hi, store->ItemCount(), z.waveformStart, z.waveformEnd);
}

// The drag [lo, hi] as a trend page's time window, at least two recording
// intervals around its centre; false when the window is still empty.
bool TrendWindowOf(const PanelView& view, double lo, double hi, ZoomTarget& z) {
  const Configuration* config = view.ViewConfiguration();
  const ks::vector* store = view.ViewStore();
  const double interval = config ? config->recordingInterval : 0.0;
  double span = hi - lo;
  if (span < 2.0 * interval) {
    const double centre = lo + span / 2.0;
    lo = centre - interval;
    hi = lo + 2.0 * interval;
    span = 2.0 * interval;
  }
  if (!(hi - lo > 0.0) || !std::isfinite(hi - lo)) return false;
  double factor = 1.0;
  // Forgive the rounding of date-time differences: 7 days over 2 hours is 84.
  if (store && !store->IsEmpty())
    factor = std::ceil((store->LatestTime() - store->FirstTime()) / (hi - lo) * (1 - 1e-7));
  if (!(factor >= 1.0)) factor = 1.0;
  factor = std::min(factor, static_cast<double>(kMaxDragZoomFactor));
  z.span = span;
  z.start = lo;
  z.end = hi;
  z.zoomFactor = static_cast<uint32_t>(factor);
  return true;
}

void AddHoverLabel(GraficosPanel& panel, TChart* chart, int x, int y) {
  PanelUnitState& st = PanelState();
  auto* label = new TPointSeries();
  label->Title = kHoverLabelTitle;
  label->ShowInLegend = false;
  // The label reads the chart's x as the traces do: the Waveform page's
  // sample axis did not turn into dates ("30/12/1899").
  label->XDateTime = chart->BottomAxis().IsDateTime();
  label->Marks.Visible = true;
  label->Marks.BackColor = clWhite;
  label->Marks.Clip = false;
  label->Marks.Arrow.Color = clBlack;
  label->Pointer.Visible = false;
  chart->AddSeries(label);
  st.HoverLabel = label;

  ChartSeries* mark = nullptr;
  int point = -1;
  for (int s = 0; s < panel.seriesCountAtPress && s < chart->SeriesCount(); ++s) {
    ChartSeries* c = chart->Series(s);
    if (!IsEventMark(c->Title)) continue;
    const int hit = c->Clicked(x, y);
    if (hit >= 0) {
      mark = c;
      point = hit;
      break;
    }
  }
  if (mark && mark->Title == "Trans") {
    panel.clickArmed = false;
    const std::string number = mark->Label(point);
    int n = 0;
    if (ParseInt(number, n)) {
      panel.hotSpotEvent = n - 1;
      GraficosPanel* owner = &panel;
      label->OnClick = [owner](ChartSeries*, int) { OnLabelClick(*owner); };
      const double t = Main() ? Main()->TransientTimeByNumber(n) : 0.0;
      label->AddXY(label->XScreenToValue(x), label->YScreenToValue(y), TransientLabelText(number, t), kLabelGreen);
    }
  } else {
    panel.clickArmed = true;
  }
  const PixelRect r = chart->ChartRect();
  label->Marks.ArrowLength = y > (r.Top + r.Bottom) / 2 ? 20 : -46;
}

// The cursors of the shown charts on the active page of every view but the
// active one stop following the mouse.
void DeactivateOtherViewsCursors() {
  PanelMainWindow* mw = Main();
  if (!mw) return;
  std::vector<PanelView*> views = mw->PanelViews();
  if (views.size() < 2) return;
  PanelView* active = mw->ActivePanelView();
  for (PanelView* v : views) {
    if (!v || v == active) continue;
    const int page = v->ActivePageIndex();
    GraficosPanel* p = v->PanelOfPage(page);
    if (!p) continue;
    for (int i = 0; i <= LastCursorChart(page, false); ++i)
      if (p->exists[i] && p->shown[i])
        if (TCursorTool* c = CursorOf(p->charts[i])) c->Active = false;
  }
}

void Hover(GraficosPanel& panel, TChart* sender, int x, int y) {
  PanelUnitState& st = PanelState();
  st.CurrentChart = sender;
  RemoveTitled(sender, kHoverLabelTitle);
  panel.seriesCountAtPress = sender->SeriesCount();
  int ref = 0;
  while (ref < sender->SeriesCount() && sender->Series(ref)->Title.empty()) ++ref;
  st.ReferenceSeriesIndex = ref;
  if (ref == sender->SeriesCount()) return;
  if (Checked("ViewCursors")) {
    TCursorTool* cursor = CursorOf(sender);
    // Re-pointing the cursor would forget its snapped point.
    if (cursor && cursor->Series() != sender->Series(ref)) cursor->SetSeries(sender->Series(ref));
    DeactivateOtherViewsCursors();
    return;
  }
  AddHoverLabel(panel, sender, x, y);
}

// The series a chart's cursors step through: the cursor's own, else the
// first one with a title, as the hover picks it; it becomes the read-out's
// reference.
ChartSeries* StepSeries(TChart* chart) {
  if (!chart) return nullptr;
  TCursorTool* cursor = CursorOf(chart);
  ChartSeries* s = cursor ? cursor->Series() : nullptr;
  if (!s || chart->IndexOfSeries(s) < 0) {
    s = nullptr;
    for (int k = 0; k < chart->SeriesCount() && !s; ++k)
      if (!chart->Series(k)->Title.empty()) s = chart->Series(k);
  }
  if (!s || s->Count() == 0) return nullptr;
  PanelUnitState& st = PanelState();
  st.CurrentChart = chart;
  st.ReferenceSeriesIndex = chart->IndexOfSeries(s);
  return s;
}

// The point of the series nearest to the pixel column x.
int PointAtPixel(const ChartSeries& s, int x) {
  const TChartAxis* ha = s.GetHorizAxis();
  return ha ? s.NearestByX(ha->CalcPosPoint(x)) : -1;
}

}  // namespace

std::string TransientLabelText(const std::string& label, double t) {
  std::string when;
  if (t < 1.0)
    when = FormatDateTimePicture("tt", t);
  else if (t == std::floor(t))
    when = FormatDateTimePicture("ddddd", t);
  else
    when = FormatDateTimePicture("ddddd tt", t);
  return Tx(Label::CadenaTransientNum) + label + "\r" + when;
}

void ProgramPanelInteraction::OnChartMouseDown(GraficosPanel& panel, TChart* sender, MouseButton button, unsigned shift,
                                               int x, int y) {
  PanelMainWindow* mw = Main();
  if (!sender) return;
  if (button == mbRight) {
    if (!mw) return;
    mw->RecordAxisDialogTarget(panel, sender);
    const TChartAxis& l = sender->LeftAxis();
    const TChartAxis& r = sender->RightAxis();
    mw->EnableMenuItem("PopupLeftVertScale", l.Visible && l.LabelStyle != talNone);
    mw->EnableMenuItem("PopupRightVertScale", r.Visible && r.LabelStyle != talNone);
    return;
  }
  const int page = ActivePage();
  // Shift and a click place the second cursor at the record clicked.
  if (button == mbLeft && (shift & ssShift) && CursorsOn() && mw) {
    if (ChartSeries* s = StepSeries(sender); s && LastCursorChart(page, false) >= 0) {
      const int point = PointAtPixel(*s, x);
      if (point >= 0) {
        PanelState().KeysMoveSecondCursor = true;
        PlaceSecondCursor(*mw, s->XValue(point));
      }
    }
    return;
  }
  // A click on an event's mark shows the event, with the cursors on or off.
  if (button == mbLeft && !panel.markDragging)
    if (const std::optional<double> start = EventMarkTimeAt(*sender, x, y)) {
      if (PanelView* v = ActiveView()) v->OpenEventAt(*start);
      return;
    }
  if (Checked("ViewCursors") || (Checked("ViewMaxMinValues") && panel.markDragging) || page == kPagePowerWave) return;
  if (!panel.clickArmed) {
    panel.clickArmed = true;
    return;
  }
  PanelUnitState& st = PanelState();
  st.CurrentChart = sender;
  const PixelRect plot = sender->ChartRect();
  if (button != mbLeft || x < plot.Left || x > plot.Right) return;
  if (page == kPageTransients || page == kPageWaveform) {
    PanelView* v = ActiveView();
    if (v && v->ViewZoomFactor() > 1) return;
  } else if (!mw || !mw->MainControlEnabled("BotonZoomMas")) {
    return;
  }
  if (sender->SeriesCount() == 0) return;
  const double xv = sender->Series(0)->XScreenToValue(x);
  panel.zoomDragged = false;
  panel.zoomArmed = true;
  panel.seriesCountAtPress = sender->SeriesCount();
  auto* shape = new TChartShape();
  shape->Style = chasRectangle;
  shape->SeriesColor = clBlack;
  shape->BrushStyle = bsDiagCross;
  shape->Transparency = 50;
  shape->ShowInLegend = false;
  shape->Active = false;
  shape->X0 = shape->X1 = xv;
  shape->Y0 = sender->LeftAxis().Max();
  shape->Y1 = sender->LeftAxis().Min();
  sender->AddSeries(shape);
  st.ZoomShape = shape;
}

void ProgramPanelInteraction::OnChartMouseMove(GraficosPanel& panel, TChart* sender, unsigned shift, int x, int y) {
  if (!sender) return;
  if ((shift & ssLeft) && panel.zoomArmed) {
    if (CursorsOn()) {
      panel.cursorsSuspended = true;
      if (PanelView* v = ActiveView()) v->SyncCursorsMenu(false);
      return;
    }
    PanelUnitState& st = PanelState();
    TChart* chart = st.CurrentChart.get();
    TChartShape* shape = st.ZoomShape.get();
    // A refill or a removed chart took the drag's chart or rectangle away.
    if (!chart || !shape || chart->SeriesCount() == 0) {
      DropDrag(panel);
      return;
    }
    if (PanelMainWindow* mw = Main()) mw->SetZoomCursor(true);
    panel.zoomDragged = true;
    const TChartAxis& bottom = chart->BottomAxis();
    const double xv = chart->Series(0)->XScreenToValue(x);
    const double lo = bottom.Min(), hi = bottom.Max();
    shape->X1 = lo <= hi ? std::clamp(xv, lo, hi) : xv;
    shape->Active = true;
    chart->Repaint();
    return;
  }
  Hover(panel, sender, x, y);
}

void ProgramPanelInteraction::OnChartMouseUp(GraficosPanel& panel, TChart*, MouseButton button, unsigned, int, int) {
  if (button != mbLeft || !panel.zoomDragged || !panel.zoomArmed) return;
  PanelUnitState& st = PanelState();
  TChartShape* shape = st.ZoomShape.get();
  PanelView* view = ActiveView();
  PanelMainWindow* mw = Main();
  if (!st.CurrentChart || !shape || !view || !mw) {
    DropDrag(panel);
    return;
  }
  DropDrag(panel);
  const double lo = std::min(shape->X0, shape->X1);
  const double hi = std::max(shape->X0, shape->X1);
  const int page = view->ActivePageIndex();
  const bool wave = page == kPageTransients || page == kPageWaveform;
  ZoomTarget z;
  if (wave ? !WaveRangeOf(*view, page, lo, hi, z) : !TrendWindowOf(*view, lo, hi, z)) return;
  const bool maxMin = Checked("ViewMaxMinValues");
  if (maxMin) mw->ViewMaxMinValuesClick();
  if (!wave) {
    // The max/min values and suspended cursors stay off after a trend zoom.
    view->SetTimeWindow(z.span, z.start, z.end, z.zoomFactor);
    view->ApplyTimeWindow();
    return;
  }
  if (page == kPageTransients)
    view->SetTransientRange(z.transientStart, z.transientEnd);
  else
    view->SetWaveformRange(z.waveformStart, z.waveformEnd);
  mw->EnableZoomIn(false);
  // The Waveform page widens its narrowed window again by Zoom out.
  mw->EnableZoomOut(page == kPageWaveform);
  mw->EnableRestoreZoom(true);
  view->ShowTimeWindowOnMainForm();
  view->RefreshViewCharts();
  if (maxMin) mw->ViewMaxMinValuesClick();
  RepaintAfterZoom(panel);
}

void RepaintAfterZoom(GraficosPanel& panel) {
  for (int i = 0; i < kPanelCharts; ++i)
    if (panel.exists[i] && panel.charts[i]) panel.charts[i]->Repaint();
  if (!panel.cursorsSuspended) return;
  panel.cursorsSuspended = false;
  if (PanelMainWindow* mw = Main()) mw->ActivateViewWindow();
  if (PanelView* v = ActiveView()) v->SyncCursorsMenu(true);
}

void OnLabelClick(GraficosPanel& panel) {
  PanelView* view = ActiveView();
  if (!view) return;
  const Configuration* config = view->ViewConfiguration();
  if (config && config->Tipo == '5') {
    // Only a position of the wave-event list opens an event.
    if (panel.hotSpotEvent >= 0 && panel.hotSpotEvent < view->WaveEventCount()) view->GotoWaveEvent(panel.hotSpotEvent);
    return;
  }
  view->GotoTransient(panel.hotSpotEvent);
}

void ProgramPanelInteraction::OnChartDblClick(GraficosPanel&, TChart*) {
  if (PanelMainWindow* mw = Main()) mw->ViewCursorsClick();
}

void ProgramPanelInteraction::OnChartKeyDown(GraficosPanel&, TChart* sender, uint16_t& key, unsigned) {
  if (!CursorsOn()) return;
  PanelMainWindow* mw = Main();
  PanelView* view = ActiveView();
  if (!mw || !view) return;
  const int page = view->ActivePageIndex();
  GraficosPanel* p = view->PanelOfPage(page);
  if (!p || LastCursorChart(page, true) < 0) return;
  TCursorTool* cursor = CursorOf(sender);
  ChartSeries* s = StepSeries(sender);
  if (!cursor || !s) return;
  PanelUnitState& st = PanelState();
  if (key == kKeyDelete || key == kKeyEscape) {
    RemoveSecondCursor(*p);
    st.KeysMoveSecondCursor = false;
    RunCursorReadout(*mw, cursor->XValue());
    return;
  }
  if (key == kKeySpace) {
    // The first press places the second cursor where the first stands; the
    // next ones switch which cursor the keys move.
    if (!cursor->SecondShown) {
      st.KeysMoveSecondCursor = true;
      PlaceSecondCursor(*mw, cursor->XValue());
    } else {
      st.KeysMoveSecondCursor = !st.KeysMoveSecondCursor;
    }
    return;
  }
  const bool second = st.KeysMoveSecondCursor && cursor->SecondShown;
  const double from = second ? cursor->SecondXValue : cursor->XValue();
  double to = from;
  if (key == kKeyLeft || key == kKeyRight) {
    // One record.
    const int point = s->NearestByX(from);
    if (point < 0) return;
    const int next = std::clamp(point + (key == kKeyLeft ? -1 : 1), 0, s->Count() - 1);
    to = s->XValue(next);
  } else if (key == kKeyPageUp || key == kKeyPageDown) {
    // One screen: the span the chart shows.
    const TChartAxis* ha = s->GetHorizAxis();
    if (!ha) return;
    const double span = std::abs(ha->Max() - ha->Min());
    const int point = s->NearestByX(from + (key == kKeyPageUp ? -span : span));
    if (point < 0) return;
    to = s->XValue(point);
  } else {
    return;
  }
  if (second)
    PlaceSecondCursor(*mw, to);
  else
    RunCursorReadout(*mw, to);
}

void ProgramPanelInteraction::OnChartClickAxis(GraficosPanel& panel, TChart* sender, TChartAxis* axis, MouseButton,
                                               unsigned, int, int) {
  if (!sender || !axis || axis->Horizontal()) return;
  if (axis == &sender->LeftAxis() && axis->Title.Caption == " ") return;
  if (axis == &sender->RightAxis() && axis->Title.Caption == " ") return;
  ShowAxisScaleDialog(panel, sender, axis, true);
}

void ShowAxisScaleDialog(GraficosPanel& panel, TChart* chart, TChartAxis* axis, bool editsOnlyWhenManual) {
  PanelMainWindow* mw = Main();
  if (!mw || !chart || !axis) return;
  AxisScaleRequest rq;
  rq.panel = &panel;
  rq.chart = chart;
  rq.rightAxis = axis != &chart->LeftAxis();
  for (int i = 0; i < kPanelCharts; ++i)
    if (panel.charts[i] == chart) rq.chartIndex = i;
  rq.applyToAll = panel.applyToAllPreset;
  const int i = rq.chartIndex;
  if (i >= 0) rq.automatic = rq.rightAxis ? !panel.manualRight[i] : !panel.manualLeft[i];
  rq.editsEnabled = !rq.automatic;
  if (!editsOnlyWhenManual || !rq.automatic) {
    rq.minimumText = FormatFloatPicture("0.###", axis->Min());
    rq.maximumText = FormatFloatPicture("0.###", axis->Max());
  }
  const std::string title = axis->Title.Caption;
  rq.caption = Tx(Label::CadenaAxis) + (title.empty() ? (rq.rightAxis ? "Right Axis" : "Left Axis") : title);
  mw->ShowAxisScaleDialog(rq);
}

void ProgramPanelInteraction::OnCursorSnap(GraficosPanel&, TCursorTool*, int, int, double xValue, double, ChartSeries*,
                                           int) {
  // The read-out always works on the active view, whichever panel snapped.
  if (PanelMainWindow* main = CurrentPanelMainWindow()) {
    RunCursorReadout(*main, xValue);
    if (PanelView* view = main->ActivePanelView()) view->CursorMovedTo(xValue);
  }
}

void ProgramPanelInteraction::OnMarksDragging(GraficosPanel& panel, TDragMarksTool*) { panel.markDragging = true; }
void ProgramPanelInteraction::OnMarksDragged(GraficosPanel& panel, TDragMarksTool*) { panel.markDragging = false; }

ProgramPanelInteraction& TheProgramPanelInteraction() {
  static ProgramPanelInteraction interaction;
  return interaction;
}

PanelCopyLayout LayoutPanelCopy(const GraficosPanel& panel) {
  PanelCopyLayout out;
  int n = 0, lastShown = -1, top = 0;
  for (int i = 0; i < kPanelCharts; ++i) {
    const TChart* c = panel.charts[i];
    if (!panel.LaidOut(i) || !panel.exists[i] || !c) continue;
    if (n == 0) top = c->Top();
    out.width = c->Width();
    lastShown = i;
    ++n;
    out.charts.push_back({i, c->Left(), c->Top() - top, c->Width(), c->Height()});
  }
  if (n == 0) return PanelCopyLayout{};
  // Seven or eight charts: the last one is drawn two pixels up.
  if (n >= 7)
    for (auto& p : out.charts)
      if (p.index == lastShown) p.y -= 2;
  // The picture reaches the lowest chart's bottom edge, its time axis's
  // labels whole.
  for (const auto& p : out.charts) out.height = std::max(out.height, p.y + p.height);
  return out;
}

}  // namespace ks::charts
