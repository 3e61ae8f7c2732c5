#include "app/charts/graficos_panel.h"

#include <algorithm>
#include <cmath>

namespace ks::charts {

namespace {
PanelMainWindow* g_mainWindow = nullptr;
PanelInteraction* gInteraction = nullptr;

bool ChartIn(const TChart* chart, const ChartSeries* s) { return s && s->ParentChart() == chart; }
}  // namespace

void InstallPanelMainWindow(PanelMainWindow* mainWindow) { g_mainWindow = mainWindow; }
PanelMainWindow* CurrentPanelMainWindow() { return g_mainWindow; }
void InstallPanelInteraction(PanelInteraction* interaction) { gInteraction = interaction; }
PanelInteraction* CurrentPanelInteraction() { return gInteraction; }

PanelUnitState& PanelState() {
  static PanelUnitState state;
  return state;
}

GraficosPanel::GraficosPanel()
    : applyToAllPreset(false),
      zoomDragged(false),
      zoomArmed(false),
      seriesCountAtPress(0),
      clickArmed(false),
      cursorsSuspended(false),
      hotSpotEvent(0),
      markDragging(false) {
  const double big = std::pow(10.0, 100);
  for (int i = 0; i < kPanelCharts; ++i) {
    shown[i] = exists[i] = nothingToDraw[i] = manualLeft[i] = manualRight[i] = false;
    sharedAxisExponent[i] = -1;
    charts[i] = nullptr;
    limits[0][i] = -big;
    limits[1][i] = big;
    limits[2][i] = -big;
    limits[3][i] = big;
  }
  for (auto& row : unitExponent)
    for (int32_t& e : row) e = 0;
  for (TColor& c : colours) c = 0;
}

GraficosPanel::~GraficosPanel() {
  for (int i = 0; i < kPanelCharts; ++i) {
    if (exists[i]) {
      shown[i] = exists[i] = false;
      delete charts[i];
      charts[i] = nullptr;
    }
  }
  // A chart created but never flagged as existing is the panel's all the same.
  for (TChart*& c : charts) {
    delete c;
    c = nullptr;
  }
  PanelUnitState& st = PanelState();
  st.CurrentChart = nullptr;
  st.ZoomShape = nullptr;
  st.HoverLabel = nullptr;
}

void GraficosPanel::RemovePanelChart(int index) {
  if (index < 0 || index >= kPanelCharts) return;
  if (TChart* c = charts[index]) {
    // The unit-level state must not keep pointing into the chart.
    PanelUnitState& st = PanelState();
    if (st.CurrentChart.get() == c) st.CurrentChart = nullptr;
    if (ChartIn(c, st.ZoomShape.get())) st.ZoomShape = nullptr;
    if (ChartIn(c, st.HoverLabel.get())) st.HoverLabel = nullptr;
    delete c;
  }
  charts[index] = nullptr;
  exists[index] = false;
  shown[index] = false;
}

void GraficosPanel::LoadColours(int page) {
  TColor fresh[kPanelColours] = {};
  PanelMainWindow* mw = CurrentPanelMainWindow();
  if (mw) {
    for (const auto& [entry, name] : PageColourEntries(page)) {
      TColor c = mw->TraceColor(name);
      if (c == clInactiveBorder) {
        c = mw->PreferenceColor(page, name);
        mw->SetTraceColor(name, c);
      }
      fresh[entry] = c;
    }
  }
  std::copy(std::begin(fresh), std::end(fresh), colours);
}

TChart* GraficosPanel::CreatePanelChart(int index, TTabSheet* sheet) {
  if (index < 0 || index >= kPanelCharts) return nullptr;
  PanelMainWindow* mw = CurrentPanelMainWindow();
  if (charts[index]) {
    // Keep the caller's flags: only the chart object is replaced.
    const bool e = exists[index], s = shown[index];
    RemovePanelChart(index);
    exists[index] = e;
    shown[index] = s;
  }

  auto* chart = new TChart();
  charts[index] = chart;
  if (sheet) sheet->AttachChart(*chart);

  chart->Legend.ShadowSize = 0;
  chart->Legend.Visible = false;
  chart->Legend.WidthGroup = legendWidths;
  legendWidths->Add(*chart);
  chart->EdgeGroup = plotEdges;
  plotEdges->Add(*chart);
  chart->View3D = false;
  chart->Color = clWhite;
  chart->BackColor = clWhite;
  chart->TopAxis().Visible = false;

  chart->OnClickAxis = [this](TChart* c, TChartAxis* a, MouseButton b, unsigned sh, int x, int y) {
    OnChartClickAxis(c, a, b, sh, x, y);
  };
  chart->OnMouseDown = [this](TChart* c, MouseButton b, unsigned sh, int x, int y) {
    OnChartMouseDown(c, b, sh, x, y);
  };
  chart->OnMouseUp = [this](TChart* c, MouseButton b, unsigned sh, int x, int y) { OnChartMouseUp(c, b, sh, x, y); };
  chart->OnMouseMove = [this](TChart* c, unsigned sh, int x, int y) { OnChartMouseMove(c, sh, x, y); };
  chart->OnDblClick = [this](TChart* c) { OnChartDblClick(c); };
  chart->OnKeyDown = [this](TChart* c, uint16_t& k, unsigned sh) { OnChartKeyDown(c, k, sh); };
  chart->PopupMenu = mw ? mw->PopupMenuChart() : nullptr;

  chart->Title.Font.Size = 7;

  // Both value axes look alike; the right one starts hidden, without grid.
  for (TChartAxis* axis : {&chart->LeftAxis(), &chart->RightAxis()}) {
    axis->AxisPen.Width = 1;
    axis->LabelsFont.Size = 7;
    axis->LabelsSize = CurrentTextMeasure().TextWidth(axis->LabelsFont, kAxisLabelSample);
    axis->ValuesFormat = "0.###";
    axis->Grid.Style = psDot;
    axis->Title.Font.Size = 7;
    axis->DesiredIncrement = 0;
  }
  chart->LeftAxis().Grid.Color = clGray;
  chart->RightAxis().Visible = false;
  chart->RightAxis().Grid.Visible = false;

  TChartAxis& ba = chart->BottomAxis();
  ba.LabelStyle = talValue;
  ba.LabelsFont.Size = 7;
  ba.Grid.Color = clGray;
  ba.Grid.Style = psDot;
  ba.AxisPen.Visible = false;
  ba.Labels = false;
  ba.TickOnLabelsOnly = false;

  chart->BackWallPen.Visible = true;
  chart->MarginRight = 1;
  chart->MarginLeft = 1;
  chart->MarginTop = 6;
  chart->MarginBottom = 1;
  chart->Title.Font.Color = clBlack;
  chart->View3D = false;
  chart->Frame.Visible = true;
  chart->ZoomAllowed = false;
  chart->Panning = pmNone;
  chart->Align = alNone;

  auto* cursor = chart->AddTool<TCursorTool>();
  cursor->Snap = true;
  cursor->Style = cssVertical;
  cursor->ScopeStyle = scsCircle;
  cursor->Pen.Width = 2;
  cursor->FollowMouse = true;
  cursor->Active = false;
  cursor->ShowInEditor = true;
  cursor->OnSnapChange = [this](TCursorTool* t, int x, int y, double xv, double yv, ChartSeries* s, int i) {
    OnCursorSnap(t, x, y, xv, yv, s, i);
  };

  chart->OnKeyDown = [this](TChart* c, uint16_t& k, unsigned sh) { OnChartKeyDown(c, k, sh); };

  auto* drag = chart->AddTool<TDragMarksTool>();
  drag->OnDragging = [this](TDragMarksTool* t) { OnMarksDragging(t); };
  drag->OnDragged = [this](TDragMarksTool* t) { OnMarksDragged(t); };

  auto* scroll = chart->AddTool<TLegendScrollBar>();
  scroll->Size = 8;
  scroll->DrawStyle = dsWhenNeeded;

  // Colour refresh: only a sheet of the panel's own view has page colours.
  const int page = ownerView ? ownerView->PageOfSheet(sheet) : -1;
  LoadColours(page);
  return chart;
}

void GraficosPanel::LayoutPanel(int width, int height, int top) {
  if (top > 0) top += toolbarExtra;
  int titleRoom = 0;
  for (int i = 0; i < kPanelCharts; ++i) {
    if (!exists[i] || !charts[i]) continue;
    charts[i]->SetVisible(LaidOut(i));
    if (!charts[i]->BottomAxis().Title.Caption.empty()) titleRoom = 10;
  }
  int n = 0;
  for (int i = 0; i < kPanelCharts; ++i)
    if (exists[i] && charts[i] && LaidOut(i)) ++n;
  if (n == 0) return;
  // A sheet too small for its charts still gives each at least one pixel.
  const int h = std::max(1, (height - 19 - titleRoom - top) / n);
  int j = 0;
  TChart* prev = nullptr;
  for (int i = 0; i < kPanelCharts; ++i) {
    if (!exists[i] || !charts[i] || !LaidOut(i)) continue;
    TChart* c = charts[i];
    const int t = prev ? prev->Top() + prev->Height() - 1 : top;
    c->SetBounds(0, t, width, h);
    const bool last = j == n - 1;
    c->BottomAxis().Labels = last;
    if (!last) c->BottomAxis().Title.Caption.clear();
    if (last) c->SetHeight(std::max(1, (height - 10) - c->Top()));
    prev = c;
    ++j;
  }
}

void GraficosPanel::OnChartClickAxis(TChart* s, TChartAxis* a, MouseButton b, unsigned sh, int x, int y) {
  if (PanelInteraction* pi = CurrentPanelInteraction()) pi->OnChartClickAxis(*this, s, a, b, sh, x, y);
}
void GraficosPanel::OnChartMouseDown(TChart* s, MouseButton b, unsigned sh, int x, int y) {
  if (PanelInteraction* pi = CurrentPanelInteraction()) pi->OnChartMouseDown(*this, s, b, sh, x, y);
}
void GraficosPanel::OnChartMouseUp(TChart* s, MouseButton b, unsigned sh, int x, int y) {
  if (PanelInteraction* pi = CurrentPanelInteraction()) pi->OnChartMouseUp(*this, s, b, sh, x, y);
}
void GraficosPanel::OnChartMouseMove(TChart* s, unsigned sh, int x, int y) {
  if (PanelInteraction* pi = CurrentPanelInteraction()) pi->OnChartMouseMove(*this, s, sh, x, y);
}
void GraficosPanel::OnChartDblClick(TChart* s) {
  if (PanelInteraction* pi = CurrentPanelInteraction()) pi->OnChartDblClick(*this, s);
}
void GraficosPanel::OnChartKeyDown(TChart* s, uint16_t& k, unsigned sh) {
  if (PanelInteraction* pi = CurrentPanelInteraction()) pi->OnChartKeyDown(*this, s, k, sh);
}
void GraficosPanel::OnCursorSnap(TCursorTool* t, int x, int y, double xv, double yv, ChartSeries* s, int i) {
  if (PanelInteraction* pi = CurrentPanelInteraction()) pi->OnCursorSnap(*this, t, x, y, xv, yv, s, i);
}
void GraficosPanel::OnMarksDragging(TDragMarksTool* t) {
  if (PanelInteraction* pi = CurrentPanelInteraction()) pi->OnMarksDragging(*this, t);
}
void GraficosPanel::OnMarksDragged(TDragMarksTool* t) {
  if (PanelInteraction* pi = CurrentPanelInteraction()) pi->OnMarksDragged(*this, t);
}

}  // namespace ks::charts
