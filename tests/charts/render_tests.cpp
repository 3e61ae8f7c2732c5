// The renderer and the Qt host: a three-chart panel drawn offscreen and saved
// as a PNG for a person to look at, gaps and stairs checked in pixels, the
// decimated drawing compared with a full one, and mouse input forwarded.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "app/charts/auto_scale.h"
#include "app/charts/cursor_readout.h"
#include "app/charts/graficos_panel.h"
#include "app/charts/kit/chart_painter.h"
#include "app/charts/kit/chart_widget.h"
#include "app/charts/kit/label_format.h"
#include "app/charts/panel_copy.h"
#include "app/charts/panel_interaction.h"
#include "tests/charts/panel_fakes.h"

using namespace ks::charts;

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "charts_render_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    InstallQtChartEnvironment();
    return a;
  }();
  return *app;
}

// A view whose tab sheets are real widgets.
class QtView : public PanelView {
 public:
  QtView() {
    for (auto& s : sheets) s = new ChartSheet();
    for (auto& p : panels) p.ownerView = this;
  }
  ~QtView() override {
    for (auto& p : panels)
      for (int i = 0; i < kPanelCharts; ++i) p.RemovePanelChart(i);
    for (auto* s : sheets) delete s;
  }
  int ActivePageIndex() const override { return kPageVoltsAmps; }
  GraficosPanel* PanelOfPage(int page) override {
    const int slot = PanelSlotOfPage(page);
    return slot < 0 ? nullptr : &panels[slot];
  }
  int PageOfSheet(const TTabSheet* sheet) const override {
    for (int p = 0; p < 24; ++p)
      if (sheets[p] == sheet) return p;
    return -1;
  }
  void RedrawPageCharts() override {}
  GraficosPanel panels[kPanelCount];
  ChartSheet* sheets[24];
};

struct AppFirst {
  AppFirst() { App(); }
};

struct QtWorld : AppFirst {
  ks::charts::testing::FakeMainWindow main;
  QtView view;
  QtWorld() {
    App();
    const char* names[] = {"ColorVoltage0", "ColorVoltage1", "ColorVoltage2",
                           "ColorCurrent0", "ColorCurrent1", "ColorCurrent2"};
    const TColor cols[] = {clRed, 0x008000, clBlue, 0x0080FF, 0x808000, 0x800080};
    for (int i = 0; i < 6; ++i) main.table[names[i]] = cols[i];
    InstallPanelMainWindow(&main);
  }
  ~QtWorld() { InstallPanelMainWindow(nullptr); }
};

constexpr double kStart = 40179.0 + 9.0 / 24;  // 2010-01-01 09:00
constexpr double kStep = 10.0 / 1440;          // ten minutes

// Max/avg/min stairs of a quantity with a gap of six intervals, like the
// view's series helper adds them.
void AddTriple(TChart& c, const TColor* col, const char* name, double base, double swing, int gapFrom, bool inverted) {
  const char* captions[] = {"Min", "Max", "Avg"};
  const int colour[] = {2, 0, 1};
  const double offset[] = {-1, 1, 0};
  for (int k = 0; k < 3; ++k) {
    auto* s = c.AddNew<TFastLineSeries>();
    s->Title = std::string(name) + " " + captions[k];
    s->SeriesColor = col[colour[k]];
    s->XDateTime = true;
    s->Stairs = true;
    s->InvertedStairs = inverted;
    for (int i = 0; i < 72; ++i) {
      const double x = kStart + i * kStep;
      const double y = base + swing * std::sin(i / 7.0) + offset[k] * swing * 0.3;
      if (i >= gapFrom && i < gapFrom + 6) {
        s->AddNullXY(x, 0);
      } else {
        s->AddXY(x, y);
      }
    }
  }
}

void SetupLegend(TChart& c, bool first) {
  c.Legend.Visible = true;
  c.Legend.Alignment = laRight;
  c.Legend.Font.Size = 7;
  c.Legend.ShadowSize = 0;
  c.Legend.LegendStyle = lsSeries;
  c.Legend.Font.Color = first ? clBlack : clWhite;
  c.Legend.Frame.Color = first ? clBlack : clWhite;
  c.Legend.SymbolPenVisible = first;
  c.Legend.SymbolDefaultPen = first;
}

// Builds the three-chart panel of the Voltage and Current page.
GraficosPanel& BuildPanel(QtWorld& w, ChartSheet*& sheet) {
  GraficosPanel& panel = *w.view.PanelOfPage(kPageVoltsAmps);
  sheet = w.view.sheets[kPageVoltsAmps];
  sheet->resize(1000, 700);
  for (int i : {0, 4, 5}) {
    panel.CreatePanelChart(i, sheet);
    panel.exists[i] = panel.shown[i] = true;
  }
  TChart& v = *panel.charts[0];
  AddTriple(v, &panel.colours[0], "L1N", 230, 2.5, 30, false);
  v.LeftAxis().Title.Caption = "L1N (V)";
  auto* dip = v.AddNew<TPointSeries>();
  dip->Title = "Dip";
  dip->ShowInLegend = false;
  dip->SeriesColor = 0x008000;
  dip->Pointer.Style = psDownTriangle;
  dip->Marks.Visible = true;
  dip->Marks.ArrowLength = 12;
  dip->AddXY(kStart + 12 * kStep, 228.0, "Dip\r87.2 %");
  auto* interr = v.AddNew<TChartShape>();
  interr->Title = "Interr";
  interr->SeriesColor = clSilver;
  interr->BrushStyle = bsDiagCross;
  interr->Transparency = 50;
  interr->X0 = kStart + 50 * kStep;
  interr->X1 = kStart + 55 * kStep;
  interr->Y0 = 226;
  interr->Y1 = 234;
  SetupLegend(v, true);
  AutoScaleAxes(&w.view, &v, kPageVoltsAmps, 0);

  TChart& a = *panel.charts[4];
  AddTriple(a, &panel.colours[3], "I1", 40, 12, 45, true);
  a.LeftAxis().Title.Caption = "I1 (A)";
  auto* trans = a.AddNew<TPointSeries>();
  trans->Title = "Trans";
  trans->ShowInLegend = false;
  trans->SeriesColor = clBlue;
  trans->Pointer.Style = psDiamond;
  trans->Marks.Visible = true;
  trans->Marks.ArrowLength = -20;
  trans->Marks.Clip = false;
  trans->AddXY(kStart + 20 * kStep, 30, "Transient No. 3\r09:40:00");
  SetupLegend(a, false);
  AutoScaleAxes(&w.view, &a, kPageVoltsAmps, 4);

  TChart& b = *panel.charts[5];
  auto* bars = b.AddNew<BarSeries>();
  bars->Title = "I2 Avg";
  bars->SeriesColor = 0x808000;
  bars->XDateTime = true;
  bars->BarWidthPercent = 40;
  for (int i = 0; i < 12; ++i) bars->AddXY(kStart + i * 6 * kStep, 10 + (i % 5) * 4, "", i == 7 ? clRed : clTeeColor);
  auto* line = b.AddNew<TFastLineSeries>();
  line->Title = "I2 Max";
  line->SeriesColor = clMaroon;
  line->VertAxis = aRightAxis;
  line->Stairs = true;
  for (int i = 0; i < 72; ++i) line->AddXY(kStart + i * kStep, 300 + 40 * std::cos(i / 9.0));
  b.RightAxis().Visible = true;
  b.RightAxis().Title.Caption = "W";
  b.BottomAxis().DateTimeFormat = "hh:nn";  // date-time labels: the series' X values are date-times
  b.BottomAxis().Title.Caption = "Time";
  SetupLegend(b, false);
  AutoScaleAxes(&w.view, &b, kPageVoltsAmps, 5);
  for (int i : {0, 4, 5}) {
    TChartAxis& ax = panel.charts[i]->BottomAxis();
    ax.DateTimeFormat = "hh:nn";
    ax.SetMinMax(kStart, kStart + 71 * kStep);
  }
  panel.LayoutPanel(1000, 700, 22);
  return panel;
}

int CountColour(const QImage& img, QRect area, QColor colour) {
  int n = 0;
  area = area.intersected(img.rect());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (img.pixelColor(x, y) == colour) ++n;
  return n;
}

}  // namespace

TEST(ChartRender, ThreeChartPanelPng) {
  QtWorld w;
  ChartSheet* sheet = nullptr;
  GraficosPanel& panel = BuildPanel(w, sheet);
  // The widgets follow the model's bounds.
  const auto widgets = sheet->findChildren<ChartWidget*>();
  ASSERT_EQ(widgets.size(), 3);
  for (ChartWidget* cw : widgets) {
    EXPECT_EQ(cw->geometry(),
              QRect(cw->Chart()->Left(), cw->Chart()->Top(), cw->Chart()->Width(), cw->Chart()->Height()));
  }
  const QImage img = sheet->grab().toImage();
  const char* dir = std::getenv("KESTRUM_BUILD_DIR");
  const QString path = QString::fromLocal8Bit(dir ? dir : ".") + "/charts_panel.png";
  ASSERT_TRUE(img.save(path));
  EXPECT_EQ(img.size(), QSize(1000, 700));

  // The voltage chart has red (max) pixels, but none inside the gap.
  TChart& v = *panel.charts[0];
  const PixelRect r = v.ChartRect();
  const QRect plot(r.Left, v.Top() + r.Top, r.Width(), r.Height());
  EXPECT_GT(CountColour(img, plot, Qt::red), 50);
  const int g0 = static_cast<int>(v.BottomAxis().CalcPosValue(kStart + 30.5 * kStep));
  const int g1 = static_cast<int>(v.BottomAxis().CalcPosValue(kStart + 34.5 * kStep));
  EXPECT_EQ(CountColour(img, QRect(g0, plot.top() + 1, g1 - g0, plot.height() - 2), Qt::red), 0);
  // Stairs: between two points the max line is one horizontal run.
  const double xa = v.BottomAxis().CalcPosValue(kStart + 3 * kStep);
  const double xb = v.BottomAxis().CalcPosValue(kStart + 4 * kStep);
  const int row = v.Top() + static_cast<int>(v.LeftAxis().CalcPosValue(v.Series(1)->YValue(3)));
  int onRow = 0;
  for (int x = static_cast<int>(xa) + 1; x < static_cast<int>(xb); ++x)
    for (int dy = -1; dy <= 1; ++dy) onRow += img.pixelColor(x, row + dy) == QColor(Qt::red) ? 1 : 0;
  EXPECT_GE(onRow, static_cast<int>(xb - xa) - 2);
}

TEST(ChartRender, DecimatedLineDrawsTheSamePixelsAsTheFullLine) {
  App();
  for (bool stairs : {false, true}) {
    TChart chart;
    chart.SetBounds(0, 0, 900, 300);
    chart.Legend.Visible = false;
    auto* s = chart.AddNew<TFastLineSeries>();
    s->SeriesColor = clBlack;
    s->Stairs = stairs;
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0, 1);
    double y = 0;
    for (int i = 0; i < 200000; ++i) {
      y += noise(rng);
      s->AddXY(i, y);
    }
    chart.LeftAxis().SetMinMax(s->MinYValue(), s->MaxYValue());
    chart.BottomAxis().SetMinMax(0, s->Count() - 1);
    chart.LeftAxis().Grid.Visible = false;
    chart.BottomAxis().Grid.Visible = false;
    chart.BackWallPen.Visible = false;
    chart.Frame.Visible = false;
    QImage fast(900, 300, QImage::Format_RGB32);
    fast.fill(Qt::white);
    {
      QPainter p(&fast);
      PaintChart(chart, p);
    }
    // The same chart with the line drawn point by point.
    s->Active = false;
    QImage full(900, 300, QImage::Format_RGB32);
    full.fill(Qt::white);
    {
      QPainter p(&full);
      PaintChart(chart, p);
      const PixelRect r = chart.ChartRect();
      p.setClipRect(QRect(r.Left, r.Top, r.Width() + 1, r.Height() + 1));
      const auto hm = chart.BottomAxis().GetMapping();
      const auto vm = chart.LeftAxis().GetMapping();
      QPolygonF poly;
      for (int i = 0; i < s->Count(); ++i) {
        const QPointF pt(hm.Map(s->XValue(i)), vm.Map(s->YValue(i)));
        if (stairs && i > 0) poly << QPointF(pt.x(), poly.back().y());
        poly << pt;
      }
      p.setPen(QPen(Qt::black, 1));
      p.drawPolyline(poly);
    }
    // Rasterising a steep segment inside one column may land a pixel in the
    // neighbouring column; a pixel counts as different only when the other
    // image has no black pixel in that row within one column of it; what is
    // left are single end pixels of the rasteriser (about 1 %).
    const PixelRect r = chart.ChartRect();
    auto blackAt = [](const QImage& img, int x, int y) { return img.pixelColor(x, y) == QColor(Qt::black); };
    auto near = [&](const QImage& img, int x, int y) {
      return blackAt(img, x - 1, y) || blackAt(img, x, y) || blackAt(img, x + 1, y);
    };
    int black = 0, differ = 0;
    for (int yy = r.Top + 1; yy < r.Bottom; ++yy)
      for (int x = r.Left + 1; x < r.Right; ++x) {
        const bool a = blackAt(fast, x, yy);
        const bool b = blackAt(full, x, yy);
        black += b;
        if ((a && !near(full, x, yy)) || (b && !near(fast, x, yy))) ++differ;
      }
    EXPECT_GT(black, 1000);
    EXPECT_LT(differ, black / 50) << (stairs ? "stairs" : "line") << ": " << differ << " of " << black;
  }
}

// A trend chart of one stair line of `points` points, with gaps and a few
// NaNs, showing X from `from` to `to` (point numbers) on fixed axes; thinned
// for the chart's columns as it is filled when `thin`, and then with its full
// points to draw from elsewhere. Only the points first .. last are added.
constexpr double kTrendStart = 46000.0, kTrendStep = 1.0 / 86400.0;

// A level that drifts, noise whose width changes from stretch to stretch, a
// spike now and then: each value from the point's number alone.
double TrendY(int i) {
  uint32_t h = static_cast<uint32_t>(i) * 2654435761u;
  h ^= h >> 15;
  h *= 2246822519u;
  h ^= h >> 13;
  const double u = static_cast<double>(h % 20001) / 10000.0 - 1.0;
  const double width = 0.2 + 2.0 * std::fabs(std::sin(i / 1313.0));
  const double spike = h % 4999 == 0 ? 4.0 : 0.0;
  return static_cast<double>(static_cast<float>(230 + 3 * std::sin(i / 20000.0) + width * u + spike));
}

void AddTrendPoints(ChartSeries& s, int first, int last) {
  for (int i = first; i <= last; ++i) {
    const double x = kTrendStart + i * kTrendStep;
    if (i % 50000 == 25000 || i % 99991 == 7)
      s.AddNullXY(x, 0.0);
    else if (i % 70001 == 7 || i % 3331 == 5)
      s.AddPlainXY(x, std::numeric_limits<double>::quiet_NaN());
    else
      s.AddPlainXY(x, TrendY(i));
  }
}

TFastLineSeries* TrendChart(TChart& chart, QSize size, double from, double to) {
  chart.SetBounds(0, 0, size.width(), size.height());
  chart.Legend.Visible = false;
  chart.LeftAxis().Grid.Visible = false;
  chart.BottomAxis().Grid.Visible = false;
  auto* s = chart.AddNew<TFastLineSeries>();
  s->SeriesColor = clBlack;
  s->Stairs = true;
  s->InvertedStairs = true;
  s->XDateTime = true;
  chart.BottomAxis().SetMinMax(kTrendStart + from * kTrendStep, kTrendStart + to * kTrendStep);
  chart.LeftAxis().SetMinMax(224, 236);
  return s;
}

int PixelsThatDiffer(const TChart& a, const TChart& b, QSize size) {
  const QImage ia = RenderCharts({&a}, size.width(), size.height());
  const QImage ib = RenderCharts({&b}, size.width(), size.height());
  int differ = 0;
  for (int y = 0; y < ia.height(); ++y)
    for (int x = 0; x < ia.width(); ++x) differ += ia.pixel(x, y) != ib.pixel(x, y) ? 1 : 0;
  return differ;
}

int DarkPixels(const TChart& c, QSize size) {
  const QImage img = RenderCharts({&c}, size.width(), size.height());
  const PixelRect r = c.ChartRect();
  int dark = 0;
  for (int y = r.Top + 1; y < r.Bottom; ++y)
    for (int x = r.Left + 1; x < r.Right; ++x) dark += img.pixelColor(x, y) == QColor(Qt::black) ? 1 : 0;
  return dark;
}

// Every series draws exactly: a large one drawn whole, a series thinned for
// its chart's columns as it was filled, and one thinned for other columns (a
// resized chart) drawn from its full points, all give the pixels of the full
// series; zoomed to 1 % of its points the full series gives the pixels of the
// points it shows alone (which no renderer thins).
TEST(ChartRender, LargeAndThinnedSeriesDrawThePixelsOfTheFullSeriesNotASketch) {
  App();
  constexpr int kPoints = 400000;
  for (const QSize size : {QSize(1600, 260), QSize(917, 300), QSize(3001, 500), QSize(7016, 900)}) {
    TChart full, thinned;
    AddTrendPoints(*TrendChart(full, size, 0, kPoints - 1), 0, kPoints - 1);
    TFastLineSeries* s = TrendChart(thinned, size, 0, kPoints - 1);
    ColumnMapping columns;
    ASSERT_TRUE(LineColumns(*s, columns));
    s->ThinToColumns(columns);
    AddTrendPoints(*s, 0, kPoints - 1);
    ASSERT_TRUE(s->Thinned());
    ASSERT_LT(s->Count(), 7 * size.width());
    EXPECT_EQ(PixelsThatDiffer(thinned, full, size), 0) << size.width() << "x" << size.height();
    // The same chart one pixel narrower, and wider.
    s->FullPoints = [](ChartSeries& into) {
      AddTrendPoints(into, 0, kPoints - 1);
      return true;
    };
    for (const QSize other : {QSize(size.width() - 1, size.height()), QSize(size.width() + 613, size.height())}) {
      TChart fullOther;
      AddTrendPoints(*TrendChart(fullOther, other, 0, kPoints - 1), 0, kPoints - 1);
      thinned.SetBounds(0, 0, other.width(), other.height());
      EXPECT_EQ(PixelsThatDiffer(thinned, fullOther, other), 0) << "resized to " << other.width();
    }
  }
  // Zoomed to 1 % of the points.
  const QSize size(1600, 400);
  constexpr int kFrom = 123457, kTo = kFrom + kPoints / 100;
  TChart full, thinned, shown;
  AddTrendPoints(*TrendChart(full, size, kFrom, kTo), 0, kPoints - 1);
  TFastLineSeries* s = TrendChart(thinned, size, kFrom, kTo);
  ColumnMapping columns;
  ASSERT_TRUE(LineColumns(*s, columns));
  s->ThinToColumns(columns);
  AddTrendPoints(*s, 0, kPoints - 1);
  ASSERT_TRUE(s->Thinned());
  AddTrendPoints(*TrendChart(shown, size, kFrom, kTo), kFrom - 1, kTo + 1);
  ASSERT_LT(shown.Series(0)->Count(), static_cast<int>(ChartSeries::kThinAbove));
  EXPECT_GT(DarkPixels(shown, size), 10000);
  EXPECT_EQ(PixelsThatDiffer(full, shown, size), 0) << "zoomed";
  EXPECT_EQ(PixelsThatDiffer(thinned, shown, size), 0) << "zoomed, thinned";
}

TEST(ChartWidget, ForwardsMouseAndFollowsRemoval) {
  QtWorld w;
  GraficosPanel& panel = *w.view.PanelOfPage(kPagePower);
  ChartSheet* sheet = w.view.sheets[kPagePower];
  sheet->resize(600, 400);
  TChart* c = panel.CreatePanelChart(0, sheet);
  panel.exists[0] = panel.shown[0] = true;
  panel.LayoutPanel(600, 400, 22);
  sheet->show();
  std::vector<std::string> got;
  c->OnMouseDown = [&](TChart* sender, MouseButton b, unsigned shift, int x, int y) {
    EXPECT_EQ(sender, c);
    got.push_back("down " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y) +
                  ((shift & ssCtrl) ? " ctrl" : ""));
  };
  c->OnKeyDown = [&](TChart*, uint16_t& key, unsigned) { got.push_back("key " + std::to_string(key)); };
  auto widgets = sheet->findChildren<ChartWidget*>();
  ASSERT_EQ(widgets.size(), 1);
  QTest::mousePress(widgets[0], Qt::LeftButton, Qt::ControlModifier, QPoint(30, 40));
  QTest::keyClick(widgets[0], Qt::Key_Left);
  EXPECT_EQ(got, (std::vector<std::string>{"down 0 30,40 ctrl", "key 37"}));
  EXPECT_EQ(widgets[0]->geometry().top(), 22);
  panel.RemovePanelChart(0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(sheet->findChildren<ChartWidget*>().isEmpty());
}

// The download dialog's monitor notice ("Im Monitormodus ist kein
// Vorschaudiagramm verfügbar") ran off both sides of the 294-pixel preview.
TEST(ChartRender, ANoticeWiderThanTheChartBreaksIntoLinesInsideIt) {
  App();
  TChart chart;
  chart.SetBounds(0, 0, 294, 170);
  chart.Legend.Visible = false;
  chart.LeftAxis().Visible = chart.BottomAxis().Visible = false;
  chart.BackWallPen.Visible = false;
  auto* notice = chart.AddTool<TAnnotationTool>();
  const QImage frame = RenderCharts({&chart}, 294, 170);  // without a text: the chart's own frame
  notice->Text = "Im Monitormodus ist kein Vorschaudiagramm verf\xC3\xBCgbar, auch nicht in einer langen Zeile";
  const QImage img = RenderCharts({&chart}, 294, 170);
  auto differs = [&](int x) {
    for (int y = 0; y < img.height(); ++y)
      if (img.pixelColor(x, y) != frame.pixelColor(x, y)) return true;
    return false;
  };
  for (int x : {0, 1, 2, 291, 292, 293}) EXPECT_FALSE(differs(x)) << "column " << x;
  // Whole: in lines of its own (one line of it cannot fit, so it was cut).
  int lines = 0;
  bool inLine = false;
  for (int y = 0; y < img.height(); ++y) {
    bool ink = false;
    for (int x = 0; x < img.width() && !ink; ++x) ink = img.pixelColor(x, y) != frame.pixelColor(x, y);
    lines += ink && !inLine;
    inLine = ink;
  }
  EXPECT_GE(lines, 2);
}

TEST(ChartRender, NoColourMarkerIsNeverDrawn) {
  App();
  TChart chart;
  chart.SetBounds(0, 0, 400, 200);
  chart.Legend.Visible = false;
  chart.LeftAxis().Grid.Visible = false;
  chart.BottomAxis().Grid.Visible = false;
  chart.RightAxis().Grid.Visible = false;
  chart.TopAxis().Grid.Visible = false;
  chart.BackWallPen.Visible = false;
  auto* s = chart.AddNew<TFastLineSeries>();
  s->SeriesColor = clInactiveBorder;
  auto* bars = chart.AddNew<BarSeries>();
  bars->SeriesColor = clBlue;
  for (int i = 0; i < 50; ++i) {
    s->AddXY(i, i % 7);
    bars->AddXY(i, 3, "", clInactiveBorder);
  }
  const QImage img = RenderCharts({&chart}, 400, 200);
  const PixelRect r = chart.ChartRect();
  int coloured = 0;
  for (int y = r.Top + 1; y < r.Bottom; ++y)
    for (int x = r.Left + 1; x < r.Right; ++x) {
      const QColor c = img.pixelColor(x, y);
      const bool hit = c != QColor(Qt::white) && c != QColor(Qt::black);  // bar outlines are black
      coloured += hit;
    }
  EXPECT_EQ(coloured, 0);
  EXPECT_EQ(static_cast<uint32_t>(s->SeriesColor), 0xFF00000Bu);
}

// A four-chart trend page with the read-out boxes of a snap and a zoom
// rectangle in the middle of its drag, through the installed interaction.
TEST(ChartRender, FourChartTrendPageWithReadoutAndZoomDragPng) {
  QtWorld w;
  InstallLabelLocale(LabelLocale{});
  w.main.activeView = &w.view;
  w.main.boxes = {"MaximumGraph", "AverageGraph", "MinimumGraph", "Canal1", "Canal2", "Canal3", "Canal4"};
  w.main.enabled.insert("BotonZoomMas");
  InstallPanelInteraction(&TheProgramPanelInteraction());
  GraficosPanel& panel = *w.view.PanelOfPage(kPageVoltsAmps);
  ChartSheet* sheet = w.view.sheets[kPageVoltsAmps];
  sheet->resize(1000, 700);
  const char* names[] = {"L1N", "L2N", "L3N", "NN"};
  for (int i = 0; i < 4; ++i) {
    TChart& c = *panel.CreatePanelChart(i, sheet);
    panel.exists[i] = panel.shown[i] = true;
    AddTriple(c, &panel.colours[0], names[i], i == 3 ? 2 : 230, i == 3 ? 0.5 : 2.5, 30 + 5 * i, false);
    c.LeftAxis().Title.Caption = std::string(names[i]) + " (V)";
    c.BottomAxis().DateTimeFormat = "hh:nn";
    c.BottomAxis().SetMinMax(kStart, kStart + 71 * kStep);
    AutoScaleAxes(&w.view, &c, kPageVoltsAmps, i);
  }
  panel.LayoutPanel(1000, 700, 22);

  PanelState().CurrentChart = panel.charts[0];
  PanelState().ReferenceSeriesIndex = 0;
  RunCursorReadout(w.main, kStart + 20 * kStep);
  TChart& c = *panel.charts[1];
  const int y = c.ChartRect().Top + 20;
  const int x0 = static_cast<int>(c.BottomAxis().CalcPosValue(kStart + 40 * kStep));
  const int x1 = static_cast<int>(c.BottomAxis().CalcPosValue(kStart + 55 * kStep));
  c.MouseMove(0, x0, y);
  panel.clickArmed = true;
  c.MouseDown(mbLeft, ssLeft, x0, y);
  c.MouseMove(ssLeft, x1, y);
  ASSERT_TRUE(PanelState().ZoomShape);
  EXPECT_TRUE(PanelState().ZoomShape->Active);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(panel.charts[i]->Readout.Lines.empty()) << i;

  const QImage img = sheet->grab().toImage();
  const char* dir = std::getenv("KESTRUM_BUILD_DIR");
  ASSERT_TRUE(img.save(QString::fromLocal8Bit(dir ? dir : ".") + "/charts_interaction.png"));
  // The rectangle's cross-hatching darkens the dragged stretch of chart 1.
  const QRect drag(x0 + 2, c.Top() + c.ChartRect().Top + 2, x1 - x0 - 4, c.ChartRect().Height() - 4);
  EXPECT_GT(CountColour(img, drag, QColor(127, 127, 127)) + CountColour(img, drag, QColor(128, 128, 128)), 20);
  InstallPanelInteraction(nullptr);
  PanelState().CurrentChart = nullptr;
  PanelState().ReferenceSeriesIndex = -1;
}

TEST(PanelCopy, ImageAndSvgOnTheClipboardAndNothingWithoutShownCharts) {
  QtWorld w;
  GraficosPanel& panel = *w.view.PanelOfPage(kPageFlicker);
  ChartSheet* sheet = w.view.sheets[kPageFlicker];
  QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  for (int i = 0; i < kPanelCharts; ++i) {
    TChart& c = *panel.CreatePanelChart(i, sheet);
    panel.exists[i] = true;
    auto* s = c.AddNew<TFastLineSeries>();
    s->Title = "Pst Avg";
    for (int k = 0; k < 20; ++k) s->AddXY(k, k % 5);
    c.SetBounds(0, 22 + 99 * i, 640, 100);
  }
  EXPECT_FALSE(CopyPanelToClipboard(panel));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
  for (bool& s : panel.shown) s = true;
  ASSERT_TRUE(CopyPanelToClipboard(panel));
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  const QImage img = qvariant_cast<QImage>(data->imageData());
  EXPECT_EQ(img.size(), QSize(640, 791));  // down to the last chart's bottom, raised by 2
  EXPECT_TRUE(data->data(QStringLiteral("image/svg+xml")).startsWith("<?xml"));
  EXPECT_EQ(MagnifierCursor().shape(), Qt::BitmapCursor);
}

// More bars than pixel columns are drawn one per column: the tallest of each
// column still shows, and the bar colour fills the plot as one bar by one would.
TEST(RenderBars, MoreBarsThanColumnsShowTheTallestOfEachColumn) {
  App();
  TChart chart;
  chart.SetBounds(0, 0, 400, 200);
  chart.Legend.Visible = false;
  chart.LeftAxis().Grid.Visible = false;
  chart.BottomAxis().Grid.Visible = false;
  chart.RightAxis().Grid.Visible = false;
  chart.TopAxis().Grid.Visible = false;
  chart.BackWallPen.Visible = false;
  auto* bars = chart.AddNew<BarSeries>();
  bars->Marks.Visible = false;
  const int n = 100000;
  for (int i = 0; i < n; ++i) bars->AddXY(i, i == n / 2 ? 10 : 1, "", clYellow);
  const QImage img = RenderCharts({&chart}, 400, 200);
  const PixelRect r = chart.ChartRect();
  const auto vm = chart.LeftAxis().GetMapping();
  const auto hm = chart.BottomAxis().GetMapping();
  const int tallX = static_cast<int>(std::lround(hm.Map(n / 2)));
  const int y5 = static_cast<int>(std::lround(vm.Map(5)));
  // Above the short bars only the tall one's column is painted.
  int painted = 0;
  for (int x = r.Left + 1; x < r.Right; ++x) painted += img.pixelColor(x, y5) != QColor(Qt::white);
  EXPECT_GE(painted, 1);
  EXPECT_LE(painted, 2);
  EXPECT_NE(img.pixelColor(tallX, y5), QColor(Qt::white));
  // The short bars fill the bottom of every column.
  const int y0 = static_cast<int>(std::lround(vm.Map(0.5)));
  EXPECT_NE(img.pixelColor((r.Left + r.Right) / 4, y0), QColor(Qt::white));
}

// The legend drew every item as the same two-pixel line: a wave chart's
// current (a line of width 2) looked as its phase's voltage in the same
// colour, and a dip's green triangle as a line. Each symbol takes the look of
// its series: a thicker line for a thicker pen, a point series' pointer.
TEST(ChartRender, RegressionTheLegendDrewEverySeriesAsTheSameLine) {
  App();
  const struct {
    const char* title;
    QColor colour;
    int penWidth;      // 0: a point series (down triangles, 4 pixels each way)
    int fewest, most;  // rows of the symbol in the colour
  } cases[] = {
      {"L1(V)", QColor(255, 0, 0), 1, 2, 2},
      {"L1(A)", QColor(0, 0, 255), 2, 4, 4},
      {"Dips", QColor(0, 128, 0), 0, 6, 9},  // its edges smoothed
  };
  TChart chart;
  chart.SetBounds(0, 0, 500, 200);
  chart.Legend.Visible = true;
  chart.Legend.LegendStyle = lsSeries;
  chart.Legend.SymbolPenVisible = true;
  for (const auto& c : cases) {
    const TColor colour = RGBColor(c.colour.red(), c.colour.green(), c.colour.blue());
    ChartSeries* s = nullptr;
    if (c.penWidth == 0) {
      auto* points = chart.AddNew<TPointSeries>();
      points->Pointer.Style = psDownTriangle;
      points->Pointer.Pen.Visible = false;
      s = points;
    } else {
      s = chart.AddNew<TFastLineSeries>();
      s->Pen.Width = c.penWidth;
    }
    s->Title = c.title;
    s->SeriesColor = colour;
    s->AddXY(1e9, 0);  // outside the drawn range: only the legend shows it
  }
  chart.BottomAxis().SetMinMax(0, 1);
  chart.LeftAxis().SetMinMax(0, 1);
  const QImage img = RenderCharts({&chart}, 500, 200);
  const QRect legend(500 - LegendWidth(chart) - 20, 0, LegendWidth(chart) + 20, 200);
  for (const auto& c : cases) {
    int rows = 0;
    for (int y = legend.top(); y <= legend.bottom(); ++y)
      rows += CountColour(img, QRect(legend.left(), y, legend.width(), 1), c.colour) > 0 ? 1 : 0;
    EXPECT_GE(rows, c.fewest) << c.title;
    EXPECT_LE(rows, c.most) << c.title;
  }
}
