/*
 * Paints a chart, laid out elsewhere in pixels, through a QPainter, and gives the layout the font
 * metrics and locale texts it depends on. PaintChart works from back to front: backgrounds and
 * grid, then bands, series, marks and cursors under a clip to the plot, then axes, legend,
 * read-out, notices, title and frame. The series painters map values to pixels through the axes'
 * mappings and cut dense data down first. Measuring uses unscaled fonts while drawing may scale
 * them by a shared factor, so a printed chart keeps its layout. InstallQtChartEnvironment has to
 * run before a layout that needs these text measures.
 */
#include "app/charts/kit/chart_painter.h"

#include <QFont>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "app/charts/kit/decimate.h"
#include "app/charts/kit/label_format.h"

namespace ks::charts {

// Takes over the three colour channels only, so the result is opaque; painters that want a
// see-through fill set the alpha afterwards.
QColor ToQColor(TColor c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

namespace {

QFont FontOf(const ChartFont& f) {
  QFont q(QStringLiteral("DejaVu Sans"));
  // Qt accepts only point sizes above zero, so a size of 0 or less becomes 1.
  q.setPointSize(std::max(1, f.Size));
  q.setBold(f.Bold);
  // Unshaped: a printed chart's text layer keeps "Veff" as four letters, not
  // the "ff" ligature a search of the PDF does not find.
  q.setStyleStrategy(QFont::PreferNoShaping);
  return q;
}

// The factor fonts are drawn at (PaintFontScale); the layout always measures
// the unscaled fonts.
double gPaintFontScale = 1.0;

// The font comes by value, so scaling touches only this copy: a 10 pt font at factor 0.5 is drawn
// at 5 pt, while metrics the caller takes from its own font still describe 10 pt. Text drawn with
// a plain p.setFont would ignore the factor.
void SetPaintFont(QPainter& p, QFont f) {
  if (gPaintFontScale != 1.0) f.setPointSizeF(f.pointSizeF() * gPaintFontScale);
  p.setFont(f);
}

// Answers the layout's text questions from the same FontOf fonts that the painters draw with, so
// measured boxes fit the drawn text. Metrics are built on first use and kept; the map is mutable
// because the measuring methods are const, and it has no lock, so calls must not overlap between
// threads.
class QtTextMeasure : public TextMeasure {
 public:
  int TextWidth(const ChartFont& font, const std::string& text) const override {
    return Metrics(font).horizontalAdvance(QString::fromStdString(text));
  }
  int TextHeight(const ChartFont& font) const override { return Metrics(font).height(); }

 private:
  const QFontMetrics& Metrics(const ChartFont& font) const {
    // Size and weight share one number, with bold in the lowest bit: size 8 gives 16, bold 17, and
    // size 9 starts at 18. Anything else that FontOf comes to depend on must enter this key too,
    // or two fonts would share metrics.
    const int key = font.Size * 2 + (font.Bold ? 1 : 0);
    auto it = cache_.find(key);
    // QFontMetrics has no default constructor, which rules out cache_[key]. The returned reference
    // stays valid as the map grows, since map nodes do not move.
    if (it == cache_.end()) it = cache_.emplace(key, QFontMetrics(FontOf(font))).first;
    return it->second;
  }
  mutable std::map<int, QFontMetrics> cache_;
};

QRect BoxOf(const PixelRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

Qt::PenStyle QtStyle(LineStyle s) {
  switch (s) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psClear: return Qt::NoPen;
    default: return Qt::SolidLine;
  }
}

// The colour is separate from the pen because DrawLine passes the series' colour, not the pen's
// own. A hidden pen, a clear style or an undrawable colour all give NoPen, so callers can set the
// result without testing it. The width is at least 1, as Qt takes 0 for a cosmetic pen that
// ignores the painter's scaling.
QPen PenOf(const ChartPen& p, TColor colour) {
  if (!p.Visible || p.Style == psClear || !IsDrawableColor(colour)) return QPen(Qt::NoPen);
  QPen q(ToQColor(colour));
  q.setWidth(std::max(1, p.Width));
  q.setStyle(QtStyle(p.Style));
  return q;
}

Qt::BrushStyle QtBrush(BrushPattern b) {
  switch (b) {
    case bsClear: return Qt::NoBrush;
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern;
    case bsBDiagonal: return Qt::BDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
  }
}

// Index range of the points whose X lies in [a, b] (with one neighbour on
// each side), or the whole series when X is not sorted.
void VisibleRange(const ChartSeries& s, double a, double b, int& lo, int& hi) {
  lo = 0;
  hi = s.Count();
  // The binary searches below need ascending X values; without them the full range stays, and the
  // caller goes through every point.
  if (!s.XSorted() || hi == 0) return;
  // On an axis that runs backwards the left edge unmaps to the larger value, so the bounds may
  // arrive in falling order.
  if (a > b) std::swap(a, b);
  const auto& xs = s.XValues();
  lo = static_cast<int>(std::lower_bound(xs.begin(), xs.end(), a) - xs.begin());
  hi = static_cast<int>(std::upper_bound(xs.begin(), xs.end(), b) - xs.begin());
  // The range is half open. With X values 0 to 5 and bounds 1.5 and 3.2 the searches give 2 and 4,
  // and the widening makes it 1 to 5, that is points 1 to 4. The neighbours matter because a
  // pointer or mark centred just outside the plot can still reach into it.
  lo = std::max(0, lo - 1);
  hi = std::min(s.Count(), hi + 1);
}

// The line through the decimation of its points to the plot's pixel columns;
// a series thinned for other columns is drawn from its full points.
void DrawLine(QPainter& p, const TFastLineSeries& series, const PixelRect& r) {
  ColumnMapping cm;
  // Without a column mapping there is nothing to decimate to, and the series is not drawn.
  if (!ColumnsOf(series.GetHorizAxis()->GetMapping(), r, cm)) return;
  const ChartSeries& s = series.PointsToDraw(cm);
  const auto vm = series.GetVertAxis()->GetMapping();
  // One result object per thread lives on between calls, so its buffers can be reused from series
  // to series and frame to frame. Nothing may hold on to its contents after this function, as the
  // next line drawn overwrites them.
  static thread_local DecimatedLine line;
  DecimateLine(s.XValues().data(), s.YValues().data(), static_cast<size_t>(s.Count()), s.NullIndices().data(),
               s.NullIndices().size(), s.XSorted(), cm, line);
  p.setPen(PenOf(series.Pen, series.SeriesColor));
  const bool stairs = series.Stairs || series.InvertedStairs;
  QPolygonF poly;
  for (size_t run = 0; run < line.runStarts.size(); ++run) {
    const size_t b = line.runStarts[run];
    // A run ends where the next one starts, the last at the end of the points: starts 0 and 5 with
    // 9 points give 0 to 4 and 5 to 8. Each run is its own polyline, so the gap between two runs
    // stays open.
    const size_t e = run + 1 < line.runStarts.size() ? line.runStarts[run + 1] : line.px.size();
    poly.clear();
    for (size_t i = b; i < e; ++i) {
      const double x = line.px[i];
      // A value far outside the plot, even an infinite one, is held to a million pixels, which
      // keeps the coordinates in a range the painter can handle while the line still leaves the
      // plot steeply.
      const double y = std::clamp(vm.Map(line.y[i]), -1e6, 1e6);
      // The first point of a run has no predecessor, and poly.back() on an empty polygon would be
      // invalid. From (10, 50) to (20, 30) plain stairs add the corner (20, 50), across and then
      // up; inverted ones add (10, 30), up and then across. If both flags are set, the inverted
      // form wins.
      if (i > b && stairs) {
        const QPointF prev = poly.back();
        if (series.InvertedStairs) {
          poly << QPointF(prev.x(), y);
        } else {
          poly << QPointF(x, prev.y());
        }
      }
      poly << QPointF(x, y);
    }
    // A polyline needs two points to show anything, so a lone value between gaps is drawn as a
    // dot.
    if (poly.size() == 1) {
      p.drawPoint(poly[0]);
    } else {
      p.drawPolyline(poly);
    }
  }
}

// HorizSize and VertSize count from the centre outwards, so a size of 4 makes a rectangle 8 pixels
// wide. The painter's pen and brush are left changed; a caller that needs its own must set them
// again or save the painter.
void DrawPointer(QPainter& p, const SeriesPointer& ptr, QPointF c, TColor colour) {
  if (!ptr.Visible || ptr.Style == psNothing) return;
  const double w = ptr.HorizSize, h = ptr.VertSize;
  p.setPen(PenOf(ptr.Pen, ptr.Pen.Color == clBlack ? clBlack : ptr.Pen.Color));
  p.setBrush(ptr.BrushVisible && IsDrawableColor(colour) ? QBrush(ToQColor(colour)) : QBrush(Qt::NoBrush));
  switch (ptr.Style) {
    case psCircle: p.drawEllipse(c, w, h); break;
    case psTriangle: {
      QPolygonF t;
      t << QPointF(c.x(), c.y() - h) << QPointF(c.x() - w, c.y() + h) << QPointF(c.x() + w, c.y() + h);
      p.drawPolygon(t);
      break;
    }
    case psDownTriangle: {
      QPolygonF t;
      t << QPointF(c.x(), c.y() + h) << QPointF(c.x() - w, c.y() - h) << QPointF(c.x() + w, c.y() - h);
      p.drawPolygon(t);
      break;
    }
    case psDiamond: {
      QPolygonF t;
      t << QPointF(c.x(), c.y() - h) << QPointF(c.x() + w, c.y()) << QPointF(c.x(), c.y() + h)
        << QPointF(c.x() - w, c.y());
      p.drawPolygon(t);
      break;
    }
    case psCross:
      // The line shapes have no area to fill, so they carry the point's colour in the pen, in
      // place of the outline pen set above.
      p.setPen(QPen(ToQColor(colour)));
      p.drawLine(QPointF(c.x() - w, c.y()), QPointF(c.x() + w, c.y()));
      p.drawLine(QPointF(c.x(), c.y() - h), QPointF(c.x(), c.y() + h));
      break;
    case psDiagCross:
    case psStar:
      p.setPen(QPen(ToQColor(colour)));
      p.drawLine(QPointF(c.x() - w, c.y() - h), QPointF(c.x() + w, c.y() + h));
      p.drawLine(QPointF(c.x() - w, c.y() + h), QPointF(c.x() + w, c.y() - h));
      break;
    // The small dot has a fixed radius and ignores the pointer's sizes. Styles without a case of
    // their own fall through to the rectangle.
    case psSmallDot: p.drawEllipse(c, 1.5, 1.5); break;
    default: p.drawRect(QRectF(c.x() - w, c.y() - h, 2 * w, 2 * h)); break;
  }
}

void DrawPoints(QPainter& p, const TPointSeries& s, const PixelRect& r) {
  const auto hm = s.GetHorizAxis()->GetMapping();
  const auto vm = s.GetVertAxis()->GetMapping();
  int lo, hi;
  // The plot's edges are turned back into axis values, so a zoomed view of a sorted series visits
  // only the points near it.
  VisibleRange(s, hm.Unmap(r.Left), hm.Unmap(r.Right), lo, hi);
  // A pointer pinned to its axis' end stays whole inside the plot.
  const double top = r.Top + s.Pointer.VertSize, bottom = r.Bottom - s.Pointer.VertSize;
  for (int i = lo; i < hi; ++i) {
    if (s.IsNull(i)) continue;
    double y = vm.Map(s.PlacedYValue(i));
    // With a plot from 100 to 300 and a VertSize of 4, the centre is kept between 104 and 296. The
    // test matters because std::clamp is undefined when its lower bound exceeds the upper, as in a
    // plot lower than the pointer.
    if (s.PinnedToAxis && top < bottom) y = std::clamp(y, top, bottom);
    DrawPointer(p, s.Pointer, QPointF(hm.Map(s.XValue(i)), y), s.ValueColor(i));
  }
}

// Bars one by one while they fit the plot's pixel columns; beyond that (a
// histogram can hold a million bars) one bar per column, the tallest of those
// that start in it, so a frame costs the plot's width, not the bar count.
void DrawBars(QPainter& p, const BarSeries& s, const PixelRect& r) {
  const auto hm = s.GetHorizAxis()->GetMapping();
  const auto vm = s.GetVertAxis()->GetMapping();
  const int w = s.BarWidth();
  const double base = vm.Map(std::max(0.0, std::min(vm.log ? 1.0 : 0.0, 0.0)));
  // The bar is centred on its X value and then shifted by a share of its own width: at pixel 100
  // with a width of 10, an offset of 0 gives a left edge of 95 and an offset of 50 gives 100.
  auto left = [&](int i) { return hm.Map(s.XValue(i)) - w / 2.0 + w * s.OffsetPercent / 100.0; };
  auto draw = [&](int i) {
    const TColor c = s.ValueColor(i);
    const double x = left(i);
    const double y = vm.Map(s.YValue(i));
    p.setPen(QPen(Qt::black));
    p.setBrush(IsDrawableColor(c) ? QBrush(ToQColor(c)) : QBrush(Qt::NoBrush));
    // Pixel Y grows downwards, and a bar may lie on either side of the base, so the two ends are
    // put in order before the rectangle is built.
    p.drawRect(QRectF(QPointF(x, std::min(y, base)), QPointF(x + w, std::max(y, base))));
  };
  const int columns = r.Width() + 1;
  if (s.Count() <= columns) {
    for (int i = 0; i < s.Count(); ++i)
      if (!s.IsNull(i)) draw(i);
    return;
  }
  std::vector<int> tallest(static_cast<size_t>(columns), -1);
  // Starting below zero lets a bar of zero height still claim an empty column, so a column that
  // has bars never ends up without one.
  std::vector<double> height(static_cast<size_t>(columns), -1.0);
  for (int i = 0; i < s.Count(); ++i) {
    if (s.IsNull(i)) continue;
    // Rounding down, not towards zero, puts a bar that starts half a pixel left of the plot in
    // column -1, which is dropped, and not in column 0.
    const double x = std::floor(left(i)) - r.Left;
    // Written as a negated test so that a NaN position is rejected too; converting NaN or a
    // negative number to size_t below would be undefined.
    if (!(x >= 0 && x < columns)) continue;  // outside the plot: clipped anyway
    const auto col = static_cast<size_t>(x);
    const double h = std::abs(vm.Map(s.YValue(i)) - base);
    // Heights are compared in pixels from the base, so a long bar below it counts as much as one
    // above. Among equals the first stays.
    if (h > height[col]) {
      height[col] = h;
      tallest[col] = i;
    }
  }
  for (int i : tallest)
    if (i >= 0) draw(i);
}

void DrawShape(QPainter& p, const TChartShape& s) {
  const auto hm = s.GetHorizAxis()->GetMapping();
  const auto vm = s.GetVertAxis()->GetMapping();
  QRectF rc(QPointF(hm.Map(s.X0), vm.Map(s.Y0)), QPointF(hm.Map(s.X1), vm.Map(s.Y1)));
  // A larger Y value usually maps to a smaller pixel, so the corners can arrive swapped;
  // normalizing gives a rectangle with positive width and height.
  rc = rc.normalized();
  QColor c = IsDrawableColor(s.SeriesColor) ? ToQColor(s.SeriesColor) : QColor(Qt::transparent);
  // Transparency is a percentage and alpha runs the other way: 0 gives 255, 30 gives 255 * 70 /
  // 100 = 178 in whole numbers, and 100 gives 0.
  c.setAlpha(255 * (100 - std::clamp(s.Transparency, 0, 100)) / 100);
  p.setPen(Qt::NoPen);
  p.setBrush(QBrush(c, QtBrush(s.BrushStyle)));
  if (s.Style == chasCircle) {
    p.drawEllipse(rc);
  } else {
    p.drawRect(rc);
  }
}

void DrawMarks(QPainter& p, const ChartSeries& s, const PixelRect& r) {
  if (!s.Marks.Visible) return;
  const auto hm = s.GetHorizAxis()->GetMapping();
  const auto vm = s.GetVertAxis()->GetMapping();
  int lo, hi;
  VisibleRange(s, hm.Unmap(r.Left), hm.Unmap(r.Right), lo, hi);
  // The limit counts the points in view, so for a sorted series the marks come back once the user
  // has zoomed in far enough.
  if (hi - lo > 2000) return;  // marks of a dense series would be unreadable
  p.save();
  // A mark may stick out of the plot unless its series asks for clipping. The surrounding save and
  // restore bring the plot's clip back for the next series.
  if (!s.Marks.Clip) p.setClipping(false);
  const QFont font = FontOf(s.Marks.Font);
  SetPaintFont(p, font);
  // These metrics come from the unscaled font, the one the layout measures with, so the line steps
  // below do not change with the paint scale.
  const QFontMetrics fm(font);
  for (int i = lo; i < hi; ++i) {
    if (s.IsNull(i)) continue;
    const PixelRect mr = MarkRect(s, i);
    // A mark riding at the top points down to the values below its band.
    const QPointF pt(hm.Map(s.XValue(i)),
                     s.Marks.AtTop ? r.Top + s.ParentChart()->TopMarkBand() : vm.Map(s.PlacedYValue(i)));
    const QRectF box(mr.Left, mr.Top, mr.Width(), mr.Height());
    p.setPen(PenOf(s.Marks.Arrow, s.Marks.Arrow.Color));
    // The arrow ends at the side of the box that faces the point. For a point at 100, a box that
    // begins at 110 is met at its top edge, and one from 70 to 90 at its bottom edge.
    const QPointF end(box.center().x(), box.top() >= pt.y() ? box.top() : box.bottom());
    p.drawLine(pt, end);
    p.setPen(PenOf(s.Marks.Frame, s.Marks.Frame.Color));
    p.setBrush(s.Marks.Transparent || !IsDrawableColor(s.Marks.BackColor) ? QBrush(Qt::NoBrush)
                                                                          : QBrush(ToQColor(s.Marks.BackColor)));
    p.drawRect(box);
    p.setPen(ToQColor(IsDrawableColor(s.Marks.Font.Color) ? s.Marks.Font.Color : clBlack));
    int y = mr.Top + 2;
    for (const auto& line : MarkLines(s, i)) {
      p.drawText(QRect(mr.Left, y, mr.Width(), fm.height()), Qt::AlignHCenter | Qt::AlignVCenter,
                 QString::fromStdString(line));
      y += fm.height();
    }
  }
  p.restore();
}

// Runs before PaintChart sets the plot's clip, so ticks that map outside the plot have to be
// skipped here.
void DrawGrid(QPainter& p, const TChartAxis& a, const PixelRect& r) {
  if (!a.Visible || !a.Grid.Visible) return;
  p.setPen(PenOf(a.Grid, a.Grid.Color));
  const auto m = a.GetMapping();
  for (const auto& t : a.Ticks()) {
    const double v = m.Map(t.Value);
    if (a.Horizontal()) {
      if (v >= r.Left && v <= r.Right) p.drawLine(QPointF(v, r.Top), QPointF(v, r.Bottom));
    } else if (v >= r.Top && v <= r.Bottom) {
      p.drawLine(QPointF(r.Left, v), QPointF(r.Right, v));
    }
  }
}

void DrawAxis(QPainter& p, const TChartAxis& a, const PixelRect& r) {
  if (!a.Visible) return;
  const QFont lf = FontOf(a.LabelsFont);
  const QFontMetrics fm(lf);
  p.setPen(PenOf(a.AxisPen, a.AxisPen.Color));
  // The depth taken by the labels, which pushes the title outwards; with labels off it stays 0 and
  // the title moves up to the axis line.
  int bandUsed = 0;
  if (a.Horizontal()) {
    const int y = a.OtherSide() ? r.Top : r.Bottom;
    p.drawLine(r.Left, y, r.Right, y);
    if (a.Labels && a.LabelStyle != talNone) {
      SetPaintFont(p, lf);
      p.setPen(ToQColor(IsDrawableColor(a.LabelsFont.Color) ? a.LabelsFont.Color : clBlack));
      for (const AxisLabel& l : AxisLabels(a))
        p.drawText(BoxOf(l.Box), Qt::AlignCenter | Qt::TextDontClip, QString::fromStdString(l.Text));
      bandUsed = fm.height() + 4;
    }
    if (!a.Title.Caption.empty()) {
      SetPaintFont(p, FontOf(a.Title.Font));
      p.setPen(ToQColor(IsDrawableColor(a.Title.Font.Color) ? a.Title.Font.Color : clBlack));
      const int th = QFontMetrics(FontOf(a.Title.Font)).height();
      const int ty = a.OtherSide() ? y - bandUsed - th : y + bandUsed;
      p.drawText(QRect(r.Left, ty, r.Width(), th), Qt::AlignCenter, QString::fromStdString(a.Title.Caption));
    }
    return;
  }
  const int x = a.OtherSide() ? r.Right : r.Left;
  p.drawLine(x, r.Top, x, r.Bottom);
  if (a.Labels && a.LabelStyle != talNone) {
    SetPaintFont(p, lf);
    p.setPen(ToQColor(IsDrawableColor(a.LabelsFont.Color) ? a.LabelsFont.Color : clBlack));
    const int w = a.LabelsSize > 0 ? a.LabelsSize : 40;  // the band the layout kept
    // TextDontClip lets text enlarged by the paint scale run past its box, which was measured with
    // the unscaled font, without being cut off.
    const int align = (a.OtherSide() ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter | Qt::TextDontClip;
    for (const AxisLabel& l : AxisLabels(a)) p.drawText(BoxOf(l.Box), align, QString::fromStdString(l.Text));
    bandUsed = w + 6;
  }
  if (!a.Title.Caption.empty()) {
    const QFont tf = FontOf(a.Title.Font);
    const int th = QFontMetrics(tf).height();
    p.save();
    SetPaintFont(p, tf);
    p.setPen(ToQColor(IsDrawableColor(a.Title.Font.Color) ? a.Title.Font.Color : clBlack));
    // The origin moves to the title's centre, so that after the rotation the text rectangle lies
    // evenly around it, with the plot's height as its width. For a left axis at 60, a band of 46
    // and a title 12 high, the centre is at 60 - 46 - 6 = 8. Left titles read upwards, those on
    // the other side downwards.
    const double cx = a.OtherSide() ? x + bandUsed + th / 2.0 : x - bandUsed - th / 2.0;
    p.translate(cx, (r.Top + r.Bottom) / 2.0);
    p.rotate(a.OtherSide() ? 90 : -90);
    p.drawText(QRectF(-r.Height() / 2.0, -th / 2.0, r.Height(), th), Qt::AlignCenter,
               QString::fromStdString(a.Title.Caption));
    p.restore();
  }
}

void DrawLegend(QPainter& p, const TChart& chart, const PixelRect& r) {
  const ChartLegend& lg = chart.Legend;
  if (!lg.Visible) return;
  const auto items = lg.Items(chart);
  if (items.empty()) return;
  const QFont f = FontOf(lg.Font);
  const QFontMetrics fm(f);
  const int w = LegendWidth(chart);
  const int rowH = fm.height() + lg.VertSpacing;
  int left = lg.Alignment == laLeft ? 2 : r.Right + 4 + (chart.RightAxis().Visible ? 0 : 0);
  // The read-out band keeps the right edge; the legend stands before it.
  if (lg.Alignment == laRight)
    left = chart.Width() - chart.Width() * chart.MarginRight / 100 - w -
           (chart.ReadoutShown() ? chart.Readout.Width + 4 : 0);
  const int top = chart.Height() * lg.TopPos / 100;
  // The early return for an empty list keeps the upper bound from being -1. Even a scroll position
  // past the end leaves the last item showing.
  const int first = std::clamp(lg.FirstValue, 0, static_cast<int>(items.size()) - 1);
  // With a chart 200 high, a top of 20 and rows of 16, 176 / 16 = 11 rows fit. At least one row is
  // shown however low the chart is.
  const int room = std::max(1, (chart.Height() - top - 4) / std::max(1, rowH));
  const int shownCount = std::min(room, static_cast<int>(items.size()) - first);
  const QRect box(left, top, w, shownCount * rowH + 4);
  p.setPen(PenOf(lg.Frame, lg.Frame.Color));
  p.setBrush(IsDrawableColor(lg.Color) ? QBrush(ToQColor(lg.Color)) : QBrush(Qt::NoBrush));
  p.drawRect(box);
  SetPaintFont(p, f);
  for (int k = 0; k < shownCount; ++k) {
    const auto& it = items[static_cast<size_t>(first + k)];
    // The middle of the row; the symbol is drawn on it and the text box is centred around it.
    const int y = top + 2 + k * rowH + fm.height() / 2;
    if (lg.SymbolPenVisible) {
      QPen sym(IsDrawableColor(it.Color) ? ToQColor(it.Color) : QColor(Qt::gray));
      // As the series' line: a thick trace (a wave chart's current beside its
      // phase's voltage in the same colour) has a thick symbol.
      const ChartSeries* s =
          it.SeriesIndex >= 0 && it.SeriesIndex < chart.SeriesCount() ? chart.Series(it.SeriesIndex) : nullptr;
      if (s && s->Kind() == skPoint && static_cast<const TPointSeries*>(s)->Pointer.Visible) {
        // A point series by its pointer (a dip's green triangle beside a red
        // curve and the red triangle of a swell).
        p.save();
        DrawPointer(p, static_cast<const TPointSeries*>(s)->Pointer, QPointF(left + 11, y), it.Color);
        p.restore();
      } else {
        sym.setWidth(2 * std::max(1, s ? s->Pen.Width : 1));
        // And in its line style: a dashed trace beside a solid one of its colour.
        if (s && s->Pen.Style != psClear) sym.setStyle(QtStyle(s->Pen.Style));
        p.setPen(sym);
        p.drawLine(left + 4, y, left + 18, y);
      }
    }
    p.setPen(ToQColor(IsDrawableColor(lg.Font.Color) ? lg.Font.Color : clBlack));
    p.drawText(QRect(left + 22, y - fm.height() / 2, w - 24, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromStdString(it.Text));
  }
  // Scroll bar of the legend, when items are hidden.
  for (int t = 0; t < chart.ToolCount(); ++t) {
    const ChartTool* tool = chart.Tool(t);
    // The casts to the concrete tool types, here and in the other tool loops, rely on Kind()
    // alone, so a kind must belong to exactly one class.
    if (tool->Kind() != tkLegendScrollBar || !tool->Active) continue;
    const auto* sb = static_cast<const TLegendScrollBar*>(tool);
    if (sb->DrawStyle == dsWhenNeeded && shownCount >= static_cast<int>(items.size())) continue;
    const QRect bar(box.right() - sb->Size, box.top(), sb->Size, box.height());
    p.setPen(Qt::NoPen);
    p.setBrush(ToQColor(IsDrawableColor(sb->BackColor) ? sb->BackColor : clSilver));
    p.drawRect(bar);
    // The thumb covers the shown share of the list: from item 5, with 10 of 20 shown, it runs from
    // 0.25 to 0.75 of the bar.
    const double frac0 = static_cast<double>(first) / items.size();
    const double frac1 = static_cast<double>(first + shownCount) / items.size();
    p.setBrush(QColor(Qt::darkGray));
    p.drawRect(
        QRectF(bar.left() + 1, bar.top() + frac0 * bar.height(), bar.width() - 2, (frac1 - frac0) * bar.height()));
  }
}

void DrawCursors(QPainter& p, const TChart& chart, const PixelRect& r) {
  for (int t = 0; t < chart.ToolCount(); ++t) {
    const ChartTool* tool = chart.Tool(t);
    if (tool->Kind() != tkCursor || !tool->Active) continue;
    const auto* c = static_cast<const TCursorTool*>(tool);
    const ChartSeries* s = c->Series();
    // A cursor tied to no series is measured on the bottom and left axes.
    const TChartAxis& ha = s ? *s->GetHorizAxis() : chart.BottomAxis();
    const TChartAxis& va = s ? *s->GetVertAxis() : chart.LeftAxis();
    const double x = ha.CalcPosValue(c->XValue());
    const double y = va.CalcPosValue(c->YValue());
    p.setPen(PenOf(c->Pen, c->Pen.Color));
    // Each style only suppresses the other direction's line, so a style that is neither horizontal
    // nor vertical draws both.
    if (c->Style != cssHorizontal) p.drawLine(QPointF(x, r.Top), QPointF(x, r.Bottom));
    if (c->Style != cssVertical) p.drawLine(QPointF(r.Left, y), QPointF(r.Right, y));
    if (c->ScopeStyle == scsCircle && c->Snap && s) {
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(x, y), 5, 5);
    }
    // The tags below are drawn only when there are two lines to tell apart; a single cursor has
    // none.
    if (!c->SecondShown) continue;
    const double x2 = ha.CalcPosValue(c->SecondXValue);
    p.setPen(PenOf(c->SecondPen, c->SecondPen.Color));
    p.drawLine(QPointF(x2, r.Top), QPointF(x2, r.Bottom));
    // Tags at the top of the lines say which is which, on paper too.
    SetPaintFont(p, FontOf(ChartFont{7, clBlack, true}));
    p.setPen(QColor(Qt::black));
    p.drawText(QPointF(x + 3, r.Top + 10), QStringLiteral("A"));
    p.drawText(QPointF(x2 + 3, r.Top + 10), QStringLiteral("B"));
  }
}

// The read-out band: a framed box of its lines, as many as it holds.
void DrawReadout(QPainter& p, const TChart& chart) {
  const PixelRect b = chart.ReadoutRect();
  if (b.Width() <= 0 || b.Height() <= 0) return;
  const QRect box(b.Left, b.Top, b.Width(), b.Height());
  p.setPen(QPen(QColor(Qt::gray), 1));
  p.setBrush(QColor(Qt::white));
  p.drawRect(box);
  const QFont f = FontOf(chart.Readout.Font);
  SetPaintFont(p, f);
  p.setPen(ToQColor(IsDrawableColor(chart.Readout.Font.Color) ? chart.Readout.Font.Color : clBlack));
  const int h = QFontMetrics(f).height();
  p.save();
  // Cuts a line that is too long at the inside of the frame. This replaces the painter's current
  // clip, hence the save and restore around it.
  p.setClipRect(box.adjusted(1, 1, -1, -1));
  int y = b.Top + 2;
  for (const std::string& line : chart.Readout.Lines) {
    if (y + h > b.Bottom) break;
    p.drawText(QRect(b.Left + 3, y, b.Width() - 5, h), Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(line));
    y += h;
  }
  p.restore();
}

void DrawColorBands(QPainter& p, const TChart& chart, const PixelRect& r) {
  for (int t = 0; t < chart.ToolCount(); ++t) {
    const ChartTool* tool = chart.Tool(t);
    if (tool->Kind() != tkColorBand || !tool->Active) continue;
    const auto* b = static_cast<const TColorBandTool*>(tool);
    double x0 = chart.BottomAxis().CalcPosValue(b->StartValue), x1 = chart.BottomAxis().CalcPosValue(b->EndValue);
    // A band may be given with its end before its start, or on an axis that runs backwards.
    if (x0 > x1) std::swap(x0, x1);
    QColor c = ToQColor(b->Color);
    c.setAlpha(255 - 255 * std::clamp(b->Transparency, 0, 100) / 100);
    // The band may reach beyond the plot and relies on the clip set by PaintChart. It is painted
    // before the series, so they stay visible on top of it.
    p.fillRect(QRectF(QPointF(x0, r.Top), QPointF(x1, r.Bottom)), c);
    p.setPen(QPen(ToQColor(b->Color).darker(150), 1));
    p.drawLine(QPointF(x0, r.Top), QPointF(x0, r.Bottom));
    p.drawLine(QPointF(x1, r.Top), QPointF(x1, r.Bottom));
  }
}

void DrawAnnotations(QPainter& p, const TChart& chart) {
  for (int t = 0; t < chart.ToolCount(); ++t) {
    const ChartTool* tool = chart.Tool(t);
    if (tool->Kind() != tkAnnotation || !tool->Active) continue;
    const auto* a = static_cast<const TAnnotationTool*>(tool);
    SetPaintFont(p, FontOf(a->Font));
    p.setPen(ToQColor(IsDrawableColor(a->Font.Color) ? a->Font.Color : clBlack));
    // A notice longer than the chart is wide breaks into lines, clear of its
    // edges.
    constexpr int kMargin = 4;
    // The box is never narrower than one pixel, even when the chart is slimmer than its two
    // margins.
    p.drawText(QRect(kMargin, 0, std::max(1, chart.Width() - 2 * kMargin), chart.Height()),
               Qt::AlignCenter | Qt::TextWordWrap, QString::fromStdString(a->Text));
  }
}

}  // namespace

// Expects the painter's origin at the chart's top left corner, and hands the painter back in the
// state it came in. The order of the calls is the stacking order, so moving one changes what
// covers what.
void PaintChart(const TChart& chart, QPainter& p) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  const QRect all(0, 0, chart.Width(), chart.Height());
  p.fillRect(all, IsDrawableColor(chart.Color) ? ToQColor(chart.Color) : QColor(Qt::white));
  const PixelRect r = chart.ChartRect();
  const QRect plot(r.Left, r.Top, r.Width(), r.Height());
  p.fillRect(plot, IsDrawableColor(chart.BackColor) ? ToQColor(chart.BackColor) : QColor(Qt::white));

  DrawGrid(p, chart.BottomAxis(), r);
  DrawGrid(p, chart.LeftAxis(), r);
  DrawGrid(p, chart.RightAxis(), r);

  p.save();
  // One pixel wider and taller than the plot's rectangle, so that what lies on its right and
  // bottom edge is kept; DrawBars counts the same extra column.
  p.setClipRect(plot.adjusted(0, 0, 1, 1));
  DrawColorBands(p, chart, r);
  for (int i = 0; i < chart.SeriesCount(); ++i) {
    const ChartSeries& s = *chart.Series(i);
    // The series painters dereference both axes without a test of their own.
    if (!s.Active || !s.GetHorizAxis() || !s.GetVertAxis()) continue;
    switch (s.Kind()) {
      case skFastLine: DrawLine(p, static_cast<const TFastLineSeries&>(s), r); break;
      case skPoint: DrawPoints(p, static_cast<const TPointSeries&>(s), r); break;
      case skBar: DrawBars(p, static_cast<const BarSeries&>(s), r); break;
      case skShape: DrawShape(p, static_cast<const TChartShape&>(s)); break;
    }
  }
  // Marks get a pass of their own after all series, so that no later series is drawn over an
  // earlier one's marks.
  for (int i = 0; i < chart.SeriesCount(); ++i) {
    const ChartSeries& s = *chart.Series(i);
    if (s.Active && s.GetHorizAxis()) DrawMarks(p, s, r);
  }
  DrawCursors(p, chart, r);
  // Ends the plot's clip; the axis labels, titles and legend that follow lie mostly outside it.
  p.restore();

  if (chart.BackWallPen.Visible) {
    p.setPen(PenOf(chart.BackWallPen, chart.BackWallPen.Color));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot);
  }
  DrawAxis(p, chart.LeftAxis(), r);
  DrawAxis(p, chart.RightAxis(), r);
  DrawAxis(p, chart.BottomAxis(), r);
  DrawAxis(p, chart.TopAxis(), r);
  DrawLegend(p, chart, r);
  DrawReadout(p, chart);
  DrawAnnotations(p, chart);

  if (chart.Title.Visible && !chart.Title.Text.empty()) {
    const QFont tf = FontOf(chart.Title.Font);
    SetPaintFont(p, tf);
    p.setPen(ToQColor(IsDrawableColor(chart.Title.Font.Color) ? chart.Title.Font.Color : clBlack));
    // One more line than there are line breaks, so "a\nb" gets a box two lines high.
    const int lines = 1 + static_cast<int>(std::count(chart.Title.Text.begin(), chart.Title.Text.end(), '\n'));
    p.drawText(QRect(0, chart.Height() * chart.MarginTop / 100, chart.Width(), lines * QFontMetrics(tf).height()),
               Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(chart.Title.Text));
  }
  if (chart.Frame.Visible) {
    p.setPen(PenOf(chart.Frame, chart.Frame.Color));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel beyond its rectangle's size. For a chart 400 wide, the
    // reduced rectangle puts the right edge in column 399, the last one.
    p.drawRect(all.adjusted(0, 0, -1, -1));
  }
  p.restore();
}

// Charts are painted in the order given, so where two overlap the later one is on top. Null
// entries and hidden charts are skipped.
QImage RenderCharts(const std::vector<const TChart*>& charts, int width, int height) {
  QImage img(width, height, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  for (const TChart* c : charts) {
    if (!c || !c->Visible()) continue;
    p.save();
    p.translate(c->Left(), c->Top());
    // Set after the translation, so it is in the chart's own coordinates.
    p.setClipRect(QRect(0, 0, c->Width(), c->Height()));
    PaintChart(*c, p);
    p.restore();
  }
  // Ended by hand because the painter would otherwise still be active on the image while it is
  // being returned.
  p.end();
  return img;
}

// A locale counts as neutral if it is C itself or if its short date, long time and decimal point
// all equal C's; a decimal comma alone is enough to make it a person's.
UserLocaleTexts UserLocaleTextsOf(const QLocale& locale) {
  UserLocaleTexts t;
  // The formats decide, not the language: under LC_ALL=C.UTF-8 with LANGUAGE
  // set, Qt names the system locale after LANGUAGE ("de_DE") but takes its
  // formats from C ("d MMM yyyy"), which are no person's.
  const QLocale c = QLocale::c();
  t.neutral = locale.language() == QLocale::C ||
              (locale.dateFormat(QLocale::ShortFormat) == c.dateFormat(QLocale::ShortFormat) &&
               locale.timeFormat(QLocale::LongFormat) == c.timeFormat(QLocale::LongFormat) &&
               locale.decimalPoint() == c.decimalPoint());
  t.decimalPoint = locale.decimalPoint().toStdString();
  // Kept as text, not as one char: a no-break space, for example, is two bytes in UTF-8.
  t.groupSeparator = locale.groupSeparator().toStdString();
  t.shortDate = locale.dateFormat(QLocale::ShortFormat).toStdString();
  t.longTime = locale.timeFormat(QLocale::LongFormat).toStdString();
  return t;
}

// Only the address of the measure is handed over, so the object is static and lives until the
// program ends. The locale is Qt's default at the time of the call, so a later QLocale::setDefault
// needs another call. Fonts are first touched when something is measured, and Qt needs its GUI
// application object by then.
void InstallQtChartEnvironment() {
  static QtTextMeasure measure;
  InstallTextMeasure(&measure);
  InstallLabelLocale(LabelLocaleOf(UserLocaleTextsOf(QLocale())));
}

PaintFontScale::PaintFontScale(double factor) : previous_(gPaintFontScale) { gPaintFontScale = factor; }
PaintFontScale::~PaintFontScale() { gPaintFontScale = previous_; }

}  // namespace ks::charts
