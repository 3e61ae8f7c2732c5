// The chart kit: a headless model of charts, axes, series, legend and tools.
// Fillers build charts with it, tests inspect it without pixels, and the
// renderer (chart_painter.h) draws it. Nothing here depends on Qt.
//
// Coordinates: a chart has bounds (Left, Top, Width, Height) in its parent's
// pixels; everything else (plot rectangle, axis positions, mouse positions)
// is in pixels relative to the chart's own top-left corner.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/charts/kit/decimate.h"
#include "app/charts/kit/tcolor.h"
#include "app/charts/kit/tracked.h"

namespace ks::charts {

class TChart;
class ChartSeries;
class PointFold;
class TChartAxis;

// ---------------------------------------------------------------- basics
enum LineStyle { psSolid, psDash, psDot, psDashDot, psClear };
enum BrushPattern { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

struct ChartPen {
  bool Visible = true;
  TColor Color = clBlack;
  int Width = 1;
  LineStyle Style = psSolid;
};

struct ChartFont {
  int Size = 8;  // points
  TColor Color = clBlack;
  bool Bold = false;
};

struct PixelRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
};

// Text measurement of the surface a chart is drawn on. The default one
// estimates from the font size; the Qt host installs real font metrics.
class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  virtual int TextWidth(const ChartFont& font, const std::string& text) const;
  virtual int TextHeight(const ChartFont& font) const;
};
const TextMeasure& DefaultTextMeasure();
// Installs the measurement every chart uses from now on (nullptr: the default).
void InstallTextMeasure(const TextMeasure* measure);
const TextMeasure& CurrentTextMeasure();

// ---------------------------------------------------------------- axes
enum AxisLabelStyle { talAuto, talNone, talValue, talMark, talText };

struct AxisTitle {
  std::string Caption;
  ChartFont Font;
  int Angle = -1;  // -1: the axis' natural angle (90 for vertical axes)
};

class TChartAxis {
 public:
  TChartAxis(TChart* chart, bool horizontal, bool otherSide);

  TChart* ParentChart() const { return chart_; }
  bool Horizontal() const { return horizontal_; }
  bool OtherSide() const { return otherSide_; }  // right or top

  bool Visible = true;
  bool Automatic = true;  // range from the series drawn on it
  double Minimum = 0.0;
  double Maximum = 0.0;
  double DesiredIncrement = 0.0;  // 0: the kit picks the increment
  bool RoundFirstLabel = true;
  bool Labels = true;
  AxisLabelStyle LabelStyle = talAuto;
  std::string ValuesFormat = "0.###";  // number format of value labels
  std::string DateTimeFormat;          // empty: picked from the increment
  bool DateTime = false;               // labels are date-times (days since 1899-12-30)
  ChartFont LabelsFont;
  int LabelsSize = 0;  // width kept for labels (vertical axes); 0: measured
  ChartPen AxisPen;
  ChartPen Grid{true, clGray, 1, psDot};
  bool GridCentered = false;
  bool TickOnLabelsOnly = true;
  bool Logarithmic = false;
  AxisTitle Title;
  // The range an automatic axis shows while no series drawn on it has a
  // point (a time chart shows its window); unused unless minimum < maximum.
  double EmptyMinimum = 0.0;
  double EmptyMaximum = 0.0;
  int MinimumOffset = 0;  // pixels kept free before the first value
  int MaximumOffset = 0;
  // Custom axes: the stretch of the plot rectangle the axis spans, percent.
  double StartPosition = 0.0;
  double EndPosition = 100.0;
  // Text labels (talText): value -> text. Used instead of numbers when set.
  std::vector<std::pair<double, std::string>> TextLabels;

  // Labels are date-times: DateTime set, or (horizontal axes) a series drawn
  // on the axis has date-time X values.
  bool IsDateTime() const;
  // Sets a fixed range and switches Automatic off.
  void SetMinMax(double minimum, double maximum);

  // Range in use: the fixed one, or the series' extremes when Automatic.
  double Min() const;
  double Max() const;
  // Pixel of the first and last value along the axis, valid after the
  // chart laid itself out (TChart::Layout, done by every mapping call).
  int IStartPos() const;
  int IEndPos() const;
  // Value <-> pixel. Vertical axes grow upwards (the maximum at IStartPos).
  double CalcPosValue(double value) const;  // fractional pixel
  int CalcXPosValue(double value) const { return static_cast<int>(CalcPosValue(value)); }
  double CalcPosPoint(double pixel) const;  // value under a pixel
  // Label positions and texts for the current range and pixel length.
  struct Tick {
    double Value;
    std::string Text;
  };
  std::vector<Tick> Ticks() const;
  // Increment in use (the desired one, widened until the labels fit).
  double CalcIncrement() const;
  // Text of one label value, as the axis formats it.
  std::string LabelText(double value) const;
  // The date-time format of the labels: DateTimeFormat, or the one the
  // increment picks when that is empty.
  std::string DateTimeFormatInUse() const;
  // The value pattern of the labels: ValuesFormat ("0.###" when empty); under
  // a desired round increment a pattern of optional decimals gains the ones
  // the increment in use needs (at most two), so 0.0025 reads "0.0025".
  std::string ValuesFormatInUse() const;

  // Linear (or logarithmic) mapping for bulk use; taken after a layout.
  struct Mapping {
    double vmin, vmax;  // value range (log10 of it when logarithmic)
    double p0, p1;      // pixel of vmin and of vmax
    bool log;
    double Map(double v) const;
    double Unmap(double p) const;
  };
  Mapping GetMapping() const;

 private:
  friend class TChart;
  TChart* chart_;
  bool horizontal_;
  bool otherSide_;
  mutable int startPos_ = 0, endPos_ = 1;
  mutable int band_ = 0;  // pixels of the label and title band
  void AutoRange(double& lo, double& hi) const;
};

// ---------------------------------------------------------------- legend
enum LegendAlignment { laLeft, laRight, laTop, laBottom };
enum LegendContent { lsAuto, lsSeries, lsValues, lsLastValues };

// Charts stacked one above the other keep legends of one width, the widest
// of those shown, so that their plots end at the same x and one time sits at
// one place on all of them.
class LegendWidthGroup {
 public:
  void Add(TChart& chart);
  // The width of a legend of the stack laid out apart from the group's
  // charts (a printed stack fills one chart after the other): the group's
  // width is at least that.
  void Keep(int width);
  // The widest legend with items among the group's visible charts whose
  // legend is visible, or the width kept when wider; 0 when none shows one.
  int Width() const;

 private:
  std::vector<TrackedPtr<TChart>> charts_;
  int kept_ = 0;
};

// Charts stacked one above the other start and end their plots at the same
// x: each keeps beside its plot the widest left and right axis band among the
// group's visible charts, so a chart whose value axis on one side is hidden
// lines its times up with those that show one.
class PlotEdgeGroup {
 public:
  void Add(TChart& chart);
  // The bands of charts of the stack laid out apart from the group's charts
  // (a printed stack fills one chart after the other): the group's bands are
  // at least those.
  void Keep(int leftBand, int rightBand);
  // The widest band of the left (right) axes of the visible charts, or the
  // band kept when wider.
  int LeftBand() const;
  int RightBand() const;

 private:
  std::vector<TrackedPtr<TChart>> charts_;
  int keptLeft_ = 0, keptRight_ = 0;
};

// The room a chart keeps beside its plot for itself, whatever its groups
// share: the bands of its left and right axes and the width of its legend
// (0 when its legend takes no room of its own). A stack laid out one chart
// at a time takes the widest of each over its charts and keeps it in the
// groups of each chart it lays out.
struct PlotRoom {
  int leftBand = 0, rightBand = 0, legendWidth = 0;
  bool operator==(const PlotRoom&) const = default;
};
PlotRoom OwnPlotRoom(const TChart& chart);
PlotRoom Widest(const PlotRoom& a, const PlotRoom& b);
// The chart, laid out alone, keeps at least room beside its plot: groups of
// its own hold it ({}: no groups, its own room).
void KeepPlotRoom(TChart& chart, const PlotRoom& room);

struct ChartLegend {
  bool Visible = true;
  LegendAlignment Alignment = laRight;
  LegendContent LegendStyle = lsAuto;
  ChartFont Font;
  TColor Color = clWhite;  // background
  ChartPen Frame;
  int ShadowSize = 3;
  bool SymbolPenVisible = true;
  bool SymbolDefaultPen = true;
  int TopPos = 10;      // percent of the chart's height where the legend starts
  int VertSpacing = 0;  // extra pixels between items
  int FirstValue = 0;   // first item shown (scrolling)
  // The charts this legend shares its width with (nullptr: its own width).
  std::shared_ptr<LegendWidthGroup> WidthGroup;
  struct Item {
    int SeriesIndex;
    std::string Text;
    TColor Color;
  };
  // One item per series shown in the legend (active series with
  // ShowInLegend), in series order; with the values style (or automatic style and a single
  // series) one item per point of that series, the first kMaxValueItems.
  // FirstValue is not applied here.
  static constexpr int kMaxValueItems = 500;
  std::vector<Item> Items(const TChart& chart) const;
};

// ---------------------------------------------------------------- series
enum VerticalAxisChoice { aLeftAxis, aRightAxis, aBothVertAxis, aCustomVertAxis };
enum HorizontalAxisChoice { aBottomAxis, aTopAxis, aBothHorizAxis, aCustomHorizAxis };
enum SeriesKind { skFastLine, skPoint, skBar, skShape };
enum SeriesMarksStyle { smsValue, smsLabel, smsLabelValue, smsXValue };

struct SeriesMarks {
  bool Visible = false;
  SeriesMarksStyle Style = smsLabel;
  TColor BackColor = clWhite;
  bool Transparent = false;
  bool Clip = true;       // clipped to the plot rectangle
  bool MultiLine = true;  // a CR or LF in a label starts a new line
  ChartFont Font;
  ChartPen Frame;
  ChartPen Arrow;
  int ArrowLength = 8;  // pixels from the point to the mark; negative: below
  // The marks ride in a band at the top of the plot, at their points' x,
  // above every value the chart draws (the chart keeps the band free while
  // a point of the series is in its horizontal range); the points' values
  // place nothing and stretch no axis.
  bool AtTop = false;
  // Offsets of single marks moved by the drag-marks tool (index, dx, dy).
  struct Moved {
    int Index;
    int Dx;
    int Dy;
  };
  std::vector<Moved> Positions;
  void Offset(int index, int& dx, int& dy) const;
};

// Called to let the owner of a series free it; the series is destroyed by its
// chart when removed, or by whoever owns it otherwise.
class ChartSeries : public Tracked {
 public:
  explicit ChartSeries(SeriesKind kind);
  ~ChartSeries() override;

  SeriesKind Kind() const { return kind_; }
  TChart* ParentChart() const { return chart_; }

  std::string Title;
  bool Active = true;
  bool ShowInLegend = true;
  TColor SeriesColor = clRed;
  VerticalAxisChoice VertAxis = aLeftAxis;
  HorizontalAxisChoice HorizAxis = aBottomAxis;
  TChartAxis* CustomHorizAxis = nullptr;  // with aCustomHorizAxis
  TChartAxis* CustomVertAxis = nullptr;   // with aCustomVertAxis
  bool XDateTime = false;                 // X values are date-times
  ChartPen Pen;                           // line pen (colour: SeriesColor)
  SeriesMarks Marks;
  bool ColorEachPoint = false;
  // The series marks events on the values the chart draws (a dip, a swell,
  // a rapid voltage change, a transient): its values stretch no axis, and a
  // point beyond its vertical axis' range stands at the end of the axis it
  // lies beyond, its mark on the far side of it (below the lower end, above
  // the upper), so the event shows at its time whatever the traces' scale.
  bool PinnedToAxis = false;
  // Click on a point or its mark (left button).
  std::function<void(ChartSeries*, int valueIndex)> OnClick;

  // Thinning as the points come, for the columns the series is drawn in. A
  // series given the pixel columns of its line (LineColumns of its chart's
  // layout) keeps every point until it holds more than any screen or printed
  // page needs (kThinAbove); from then on it keeps, of each column the
  // renderer's decimation reads and within each run between null points,
  // the first and the last point, the first and the last that are not NaN
  // and the first smallest and first largest value; the points before the
  // plot count as one column, and so do those after the first point past
  // it; null points are all kept. In those columns its line draws exactly
  // the pixels of the full series, and it keeps the full series' extremes.
  // Thinning needs increasing X and no labels or colours of its own: a point
  // out of order, a label or a colour ends it (what is kept stays, later
  // points are all kept, and the points draw exactly no more).
  static constexpr size_t kThinAbove = 32768;
  // Starts the thinning of a series not thinned yet (logarithmic columns
  // keep every point).
  void ThinToColumns(const ColumnMapping& columns);
  // True once points were dropped by the thinning.
  bool Thinned() const { return thinned_; }
  // The series' own points draw in these columns what the full series draws.
  bool DrawsExactlyIn(const ColumnMapping& columns) const {
    return !thinned_ || (thinExact_ && thin_.columns == columns);
  }
  // Where the full series comes from: adds its points to `into` (an empty
  // series, with AddPlainXY and AddNullXY) as the filler added them; false
  // when they cannot be had any more. A thinned series drawn in other
  // columns (another width, range or device) is drawn from them.
  std::function<bool(ChartSeries& into)> FullPoints;
  // The points anew from FullPoints, thinned for these columns; false (and
  // nothing changed) without them.
  bool ThinAgain(const ColumnMapping& columns);
  // The points that draw the full series in these columns: the series
  // itself, or the full series thinned for them (kept for the next drawing
  // in the same columns); the series itself when FullPoints gives nothing.
  const ChartSeries& PointsToDraw(const ColumnMapping& columns) const;
  // The value the full series has at an X, read from where its points came
  // from (the cursor read-out reads it there when the series or its
  // reference was thinned); NaN when that holds no point at the X. Empty:
  // none is known.
  std::function<double(double x)> ValueAtX;

  // Neighbouring points farther apart in X than this are not joined: a
  // point added so far after the one before it gets a null point between
  // them first, and the line breaks there (a trend drawn across records
  // that were never measured would show the next record's value over the
  // whole stretch). 0: every point is joined to the one before. A series
  // drawn from FullPoints keeps the rule.
  double BreakWiderThan = 0.0;

  // Points. Return the index of the new point.
  int AddXY(double x, double y, const std::string& label = std::string(), TColor color = clTeeColor);
  // A null point: kept (with its value) but not drawn; it breaks a line.
  int AddNullXY(double x, double y, const std::string& label = std::string());
  // AddXY without a label or colour of its own, inline for fillers that add
  // a great many points in one loop.
  void AddPlainXY(double x, double y) {
    BreakBefore(x);
    if (thin_.state == ThinState::Streaming) {
      ThinAdded(x, y);
    } else {
      Added(x, y);
      if (thin_.state == ThinState::Armed && x_.size() > kThinAbove) StartThinning();
    }
  }
  void Clear();
  void Delete(int index);
  // Room for n points in all, so adding them allocates nothing more (taken
  // from the storage of destroyed series while a PointStorageReuse lives).
  void Reserve(size_t n);
  int Count() const { return static_cast<int>(x_.size()); }
  double XValue(int i) const { return x_[static_cast<size_t>(i)]; }
  double YValue(int i) const { return y_[static_cast<size_t>(i)]; }
  void SetYValue(int i, double y);
  bool IsNull(int i) const;
  std::string Label(int i) const;
  void SetLabel(int i, const std::string& text);
  TColor ValueColor(int i) const;  // the point's own colour, else SeriesColor
  void SetValueColor(int i, TColor c);
  const std::vector<double>& XValues() const { return x_; }
  const std::vector<double>& YValues() const { return y_; }
  // Indices of the null points, increasing.
  const std::vector<int32_t>& NullIndices() const { return nulls_; }
  bool XSorted() const { return xSorted_; }

  // Extremes over the points that are not null and not NaN; NaN when the
  // series has no such point.
  double MaxXValue() const;
  double MinXValue() const;
  double MaxYValue() const;
  double MinYValue() const;

  // Axes the series is drawn against.
  TChartAxis* GetHorizAxis() const;
  TChartAxis* GetVertAxis() const;

  // The value a point is drawn at: its own, or for a series pinned to its
  // axis the end of the vertical axis' range it lies beyond.
  double PlacedYValue(int i) const;

  // Pixels of a point and values under a pixel, on the series' own axes.
  int CalcXPos(int i) const;
  int CalcYPos(int i) const;
  double XScreenToValue(int x) const;
  double YScreenToValue(int y) const;

  // Index of the point nearest to the pixel (within the tolerance), or -1.
  int Clicked(int x, int y, int tolerance = 3) const;
  // Index of the non-null point whose X is nearest to the value, or -1.
  int NearestByX(double x) const;

  void Repaint();

 private:
  friend class TChart;
  friend class PointFold;
  SeriesKind kind_;
  TChart* chart_ = nullptr;
  std::vector<double> x_, y_;
  std::vector<int32_t> nulls_;
  std::vector<std::string> labels_;  // allocated at the first label
  std::vector<TColor> colors_;       // allocated at the first own colour
  bool xSorted_ = true;
  mutable bool extremesValid_ = false;
  mutable double minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
  // The thinning: off (no columns, or ended), armed (columns, every point
  // kept so far) or streaming (the kept points of the open run are the last
  // ones of x_, y_ from `base` on).
  enum class ThinState : uint8_t { Off, Armed, Streaming };
  // Where the points are among those the decimation reads: before the plot
  // (it reads the last of them), from there to the first point past the
  // plot, after that (it reads none of them).
  enum class ThinPhase : uint8_t { Before, In, After };
  struct ThinPoint {
    uint64_t order;  // place among the points given to the open run
    double x, y;
  };
  struct Thinning {
    ThinState state = ThinState::Off;
    ThinPhase phase = ThinPhase::Before;
    ColumnMapping columns;
    double vLeft = 0, vRight = 0;  // the values at the plot's left and right edges
    // A block (the points of one column, as the decimation takes them from
    // its first point on) is open: it takes the points below `edge`.
    bool block = false;
    double edge = 0;
    // A point above it ends the points the decimation reads (vRight; +inf
    // after it).
    double closeAbove = 0;
    bool open = false;  // a run (a block's points between null points) is open
    size_t base = 0;
    uint64_t given = 0;
    bool anyValid = false;
    bool lastKeptAlone = false;  // the last kept point is only the last one
    // The run is open and its last point, not NaN, is the last of x_, y_,
    // its place `given`: `last` and `lastValid` are not written then.
    bool validLastAtBack = false;
    ThinPoint first{}, last{}, firstValid{}, lastValid{}, min{}, max{};
  };
  Thinning thin_;
  bool thinned_ = false;
  bool thinExact_ = true;  // cleared when the thinning ends after dropping points
  // The full series thinned for other columns than the series' own (PointsToDraw).
  mutable std::unique_ptr<ChartSeries> drawn_;
  // The null point BreakWiderThan asks for before a point at x, between it
  // and the last point (the last one given, also while thinning).
  void BreakBefore(double x) {
    if (!(BreakWiderThan > 0.0) || x_.empty() || !(x - x_.back() > BreakWiderThan)) return;
    if (!nulls_.empty() && static_cast<size_t>(nulls_.back()) + 1 == x_.size()) return;
    AddNullXY(x_.back() + (x - x_.back()) / 2.0, 0.0);
  }
  void Added(double x, double y) {
    if ((!x_.empty() && x < x_.back()) || std::isnan(x)) xSorted_ = false;
    x_.push_back(x);
    y_.push_back(y);
    extremesValid_ = false;
  }
  // A point given to a streaming series: it joins the open run or opens the
  // next one.
  void ThinAdded(double x, double y) {
    extremesValid_ = false;
    if (std::isnan(x) || (!x_.empty() && x < x_.back())) {  // out of order: the thinning ends
      EndThinning();
      Added(x, y);
      return;
    }
    if (thin_.validLastAtBack && x < thin_.edge && !(x > thin_.closeAbove) && !std::isnan(y) && !(y < thin_.min.y) &&
        !(y > thin_.max.y)) {
      // Neither a new extreme nor after a NaN, in the open block: the new
      // point replaces the last one unless that is kept for another reason.
      ++thin_.given;
      if (thin_.lastKeptAlone) {
        x_.back() = x;
        y_.back() = y;
        thinned_ = true;
      } else {
        x_.push_back(x);
        y_.push_back(y);
        thin_.lastKeptAlone = true;
      }
      return;
    }
    ThinJoin(x, y);
  }
  bool ThinPlace(double x);
  double ThinBlockEdge(double x) const;
  void ThinReopenAtBack();
  void ThinPassed(double x);
  void ThinJoin(double x, double y);
  void ThinNull(double x, double y);
  void StartThinning();
  void StartThinningWhenDue();
  void EndThinning() {
    if (thin_.state != ThinState::Off && thinned_) thinExact_ = false;
    thin_.state = ThinState::Off;
  }
  void CalcExtremes() const;
};

// The points of one series given in a long walk, folded as they come. While
// the series streams (its thinning started), the points that join its open
// run (in the open block, before the first point past the plot, after no
// null point and with no break BreakWiderThan asks for, in order) are held
// here as the first and last that are not NaN, the first smallest, the
// first largest and the last of them; only those reach the series, when a
// point leaves the run or at Flush. The series then holds exactly the points
// the same AddPlainXY and AddNullXY calls give it one by one, and is thinned
// just the same. Flush before the series is read or given points otherwise.
class PointFold {
 public:
  // nanGaps: a NaN value is a null point (AddNullXY(x, 0)), else a point
  // with the NaN as its value.
  PointFold(ChartSeries& series, bool nanGaps)
      : series_(&series), nanGaps_(nanGaps), breakWider_(series.BreakWiderThan) {
    lastX_ = series.x_.empty() ? -std::numeric_limits<double>::infinity() : series.x_.back();
    Refresh();
  }
  void Add(double x, float value) {
    const double y = static_cast<double>(value);
    if (x < below_ && !(x > notAbove_) && !(x < lastX_) && !(breakWider_ > 0.0 && x - lastX_ > breakWider_) &&
        !(nanGaps_ && std::isnan(y))) {
      if (std::isnan(y)) {
        // The last point held that is not NaN is kept apart only when a NaN
        // follows it.
        if (lastHeldValid_) lastValid_ = Held{lastX_, lastY_, held_ - 1};
        lastHeldValid_ = false;
      } else {
        if (!anyValid_) {
          firstValid_ = min_ = max_ = Held{x, y, held_};
          anyValid_ = true;
        } else if (y < min_.y) {
          min_ = Held{x, y, held_};
        } else if (y > max_.y) {
          max_ = Held{x, y, held_};
        }
        lastHeldValid_ = true;
      }
      lastX_ = x;
      lastY_ = y;
      ++held_;
      return;
    }
    Pass(x, y);
  }
  // Hands the points held to the series.
  void Flush();

 private:
  struct Held {
    double x, y;
    uint64_t order;
  };
  void Pass(double x, double y);
  // Which points may be held next: those below `below_` and not above
  // `notAbove_` (none while the series does not stream or has no run open).
  void Refresh();
  ChartSeries* series_;
  bool nanGaps_;
  double breakWider_;
  double below_ = -std::numeric_limits<double>::infinity();
  double notAbove_ = -std::numeric_limits<double>::infinity();
  double lastX_;       // the last point's X, given to the series or held
  double lastY_ = 0;   // the last point's value, when held
  uint64_t held_ = 0;  // points held
  bool anyValid_ = false;
  bool lastHeldValid_ = false;  // the last point held is not NaN (it is then the last one that is not)
  Held firstValid_{}, min_{}, max_{}, lastValid_{};
};

// While one lives on a thread, the point storage of large series destroyed
// there is kept for the series reserved next, so a refill that empties a
// chart and fills it again reuses its memory instead of getting it anew; its
// end frees what is left. Nesting is allowed; the outermost end frees.
class PointStorageReuse {
 public:
  PointStorageReuse();
  ~PointStorageReuse();
  PointStorageReuse(const PointStorageReuse&) = delete;
  PointStorageReuse& operator=(const PointStorageReuse&) = delete;
};

class TFastLineSeries : public ChartSeries {
 public:
  TFastLineSeries() : ChartSeries(skFastLine) {}
  bool Stairs = false;
  bool InvertedStairs = false;  // vertical step first
};

enum SeriesPointerStyle {
  psRectangle,
  psCircle,
  psTriangle,
  psDownTriangle,
  psCross,
  psDiagCross,
  psStar,
  psDiamond,
  psSmallDot,
  psNothing
};

struct SeriesPointer {
  bool Visible = true;
  SeriesPointerStyle Style = psRectangle;
  int HorizSize = 4;
  int VertSize = 4;
  ChartPen Pen;
  bool BrushVisible = true;
};

class TPointSeries : public ChartSeries {
 public:
  TPointSeries() : ChartSeries(skPoint) { Marks.Visible = false; }
  SeriesPointer Pointer;
};

class BarSeries : public ChartSeries {
 public:
  BarSeries() : ChartSeries(skBar) {}
  int BarWidthPercent = 70;
  int OffsetPercent = 0;
  // Width in pixels of one bar as drawn for the current layout.
  int BarWidth() const;
};

enum ChartShapeStyle { chasRectangle, chasCircle };

class TChartShape : public ChartSeries {
 public:
  TChartShape() : ChartSeries(skShape) { ShowInLegend = false; }
  ChartShapeStyle Style = chasRectangle;
  double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  BrushPattern BrushStyle = bsSolid;
  int Transparency = 0;  // percent
};

// ---------------------------------------------------------------- tools
enum ToolKind { tkCursor, tkDragMarks, tkLegendScrollBar, tkAnnotation, tkColorBand };

class ChartTool : public Tracked {
 public:
  explicit ChartTool(ToolKind kind) : kind_(kind) {}
  ~ChartTool() override = default;
  ToolKind Kind() const { return kind_; }
  TChart* ParentChart() const { return chart_; }
  bool Active = true;
  bool ShowInEditor = true;

 private:
  friend class TChart;
  ToolKind kind_;
  TChart* chart_ = nullptr;
};

enum CursorToolStyle { cssHorizontal, cssVertical, cssBoth };
enum CursorScopeStyle { scsEmpty, scsCircle, scsSquare };

class TCursorTool : public ChartTool {
 public:
  TCursorTool() : ChartTool(tkCursor) {}
  bool Snap = false;
  CursorToolStyle Style = cssBoth;
  CursorScopeStyle ScopeStyle = scsEmpty;
  ChartPen Pen;
  bool FollowMouse = false;
  // The series the cursor snaps to (nullptr: none, the cursor moves freely).
  void SetSeries(ChartSeries* s) {
    series_ = s;
    snapped_ = -1;
  }
  ChartSeries* Series() const { return series_.get(); }
  // A second vertical line that stays where it was placed, drawn in
  // SecondPen while the cursor is on; the lines are then tagged "A" and "B".
  bool SecondShown = false;
  double SecondXValue = 0;
  ChartPen SecondPen{true, clBlack, 1, psDash};

  // (tool, x pixel, y pixel, x value, y value, series, snapped point)
  std::function<void(TCursorTool*, int, int, double, double, ChartSeries*, int)> OnSnapChange;

  // Moves the cursor to the mouse (when active and following the mouse):
  // with snapping on it jumps to the nearest point of its series and reports
  // OnSnapChange only when that point differs from the last one.
  void MouseMove(int x, int y);
  // Sets the cursor's position without snapping and without reporting.
  void SetXValue(double x) { xValue_ = x; }
  void SetYValue(double y) { yValue_ = y; }
  double XValue() const { return xValue_; }
  double YValue() const { return yValue_; }
  int SnappedIndex() const { return snapped_; }

 private:
  TrackedPtr<ChartSeries> series_;
  double xValue_ = 0, yValue_ = 0;
  int snapped_ = -1;
};

class TDragMarksTool : public ChartTool {
 public:
  TDragMarksTool() : ChartTool(tkDragMarks) {}
  std::function<void(TDragMarksTool*)> OnDragging;
  std::function<void(TDragMarksTool*)> OnDragged;
  // Mouse handling: a press on a visible mark starts a drag.
  bool MouseDown(int x, int y);
  void MouseMove(int x, int y);
  void MouseUp();
  bool Dragging() const { return dragSeries_.get() != nullptr; }

 private:
  TrackedPtr<ChartSeries> dragSeries_;
  int dragIndex_ = -1, lastX_ = 0, lastY_ = 0;
};

enum ScrollDrawStyle { dsAlways, dsWhenNeeded };

class TLegendScrollBar : public ChartTool {
 public:
  TLegendScrollBar() : ChartTool(tkLegendScrollBar) {}
  int Size = 10;
  ScrollDrawStyle DrawStyle = dsAlways;
  TColor BackColor = clSilver;
  // Scrolls the legend by whole items, kept within the items.
  void Scroll(int items);
};

// A text shown centred on the chart (the notice of an empty chart).
class TAnnotationTool : public ChartTool {
 public:
  TAnnotationTool() : ChartTool(tkAnnotation) {}
  std::string Text;
  ChartFont Font{8, clBlack, false};
};

// A band of colour across the plot between two values of the bottom axis,
// drawn behind the series (and the axes); each edge can be dragged with the
// mouse. OnChange runs after an edge was dragged.
class TColorBandTool : public ChartTool {
 public:
  TColorBandTool() : ChartTool(tkColorBand) {}
  double StartValue = 0, EndValue = 0;
  TColor Color = clSilver;
  bool DrawBehindAxes = true;
  bool StartLineDraggable = true, EndLineDraggable = true;
  int Transparency = 50;  // percent
  std::function<void(TColorBandTool*)> OnChange;

  // Mouse handling (chart pixels): a press within 3 pixels of a draggable
  // edge starts its drag; moving sets the edge to the value under the mouse.
  bool MouseDown(int x, int y);
  void MouseMove(int x, int y);
  void MouseUp();
  bool Dragging() const { return edge_ != 0; }
  // Moves an edge as a drag would (1 start, 2 end) and reports the change.
  void DragEdgeTo(int edge, double value);

 private:
  int edge_ = 0;
};

// ---------------------------------------------------------------- chart
enum MouseButton { mbLeft, mbRight, mbMiddle };
// Shift state bits
enum : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };
enum PanningMode { pmNone, pmHorizontal, pmVertical, pmBoth };
enum ControlAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// What shows a chart on screen (the Qt widget). The chart tells it when its
// bounds, visibility or content changed, and when it is destroyed.
class ChartHost {
 public:
  virtual ~ChartHost() = default;
  virtual void ChartBoundsChanged(TChart& chart) = 0;
  virtual void ChartRepaint(TChart& chart) = 0;
  virtual void ChartDestroyed(TChart& chart) = 0;
};

// The cursors' read-out: lines of text in a band at the chart's right edge,
// beside the plot and its legend, never over the traces. The band is kept
// while a cursor of the chart is on and Width is above 0.
struct ChartReadout {
  std::vector<std::string> Lines;
  int Width = 0;  // pixels
  ChartFont Font{7, clBlack, false};
};

struct ChartTitle {
  bool Visible = true;
  std::string Text;
  ChartFont Font{8, clBlue, false};
};

class TChart : public Tracked {
 public:
  TChart();
  ~TChart() override;

  // Bounds in the parent's pixels.
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Visible() const { return visible_; }
  void SetLeft(int v);
  void SetTop(int v);
  void SetWidth(int v);
  void SetHeight(int v);
  void SetBounds(int left, int top, int width, int height);
  void SetVisible(bool v);

  ChartTitle Title;
  ChartLegend Legend;
  ChartReadout Readout;
  bool View3D = true;
  TColor Color = clWhite;      // panel colour
  TColor BackColor = clWhite;  // plot area colour
  ChartPen BackWallPen;
  ChartPen Frame;
  // Margins in percent of the chart's width (left, right) and height (top, bottom).
  int MarginLeft = 3, MarginRight = 3, MarginTop = 4, MarginBottom = 4;
  bool ZoomAllowed = true;
  PanningMode Panning = pmBoth;
  ControlAlign Align = alNone;
  bool CustomChartRect = false;  // ChartRectValue is used as it is
  PixelRect ChartRectValue;
  // The charts this one lines its plot up with (nullptr: none).
  std::shared_ptr<PlotEdgeGroup> EdgeGroup;
  void* PopupMenu = nullptr;  // opaque handle of the host's popup menu

  TChartAxis& LeftAxis() { return *leftAxis_; }
  TChartAxis& RightAxis() { return *rightAxis_; }
  TChartAxis& BottomAxis() { return *bottomAxis_; }
  TChartAxis& TopAxis() { return *topAxis_; }
  const TChartAxis& LeftAxis() const { return *leftAxis_; }
  const TChartAxis& RightAxis() const { return *rightAxis_; }
  const TChartAxis& BottomAxis() const { return *bottomAxis_; }
  const TChartAxis& TopAxis() const { return *topAxis_; }
  // Custom axes, owned by the chart.
  TChartAxis* AddCustomAxis(bool horizontal, bool otherSide);
  int CustomAxisCount() const { return static_cast<int>(customAxes_.size()); }
  TChartAxis* CustomAxis(int i) const { return customAxes_[static_cast<size_t>(i)].get(); }

  // Series: the chart owns the series added to it.
  template <class S>
  S* AddNew() {
    auto* s = new S();
    AddSeries(s);
    return s;
  }
  void AddSeries(ChartSeries* s);             // takes ownership
  ChartSeries* RemoveSeries(ChartSeries* s);  // gives ownership back
  void FreeSeries(ChartSeries* s);            // removes and destroys
  void FreeAllSeries();                       // last to first
  int SeriesCount() const { return static_cast<int>(series_.size()); }
  ChartSeries* Series(int i) const { return series_[static_cast<size_t>(i)].get(); }
  int IndexOfSeries(const ChartSeries* s) const;

  // Tools: owned by the chart, in the order added.
  template <class T>
  T* AddTool() {
    auto* t = new T();
    AddToolObject(t);
    return t;
  }
  void AddToolObject(ChartTool* t);
  int ToolCount() const { return static_cast<int>(tools_.size()); }
  ChartTool* Tool(int i) const { return tools_[static_cast<size_t>(i)].get(); }

  // Layout: the plot rectangle, in chart pixels.
  PixelRect ChartRect() const;
  // Whether the read-out band is kept (a cursor is on and the band has a
  // width), and its rectangle in chart pixels (empty when not kept).
  bool ReadoutShown() const;
  PixelRect ReadoutRect() const;
  // The height of the band at the top of the plot that the marks riding at
  // the top keep free of values (0: none).
  int TopMarkBand() const;
  // The axis' pixel positions are brought up to date by ChartRect and by every
  // mapping call.
  void Layout() const;

  // Zoom on a value rectangle of the bottom and left axes; UndoZoom restores
  // the axes' previous ranges and automatic flags.
  void ZoomRect(double x0, double x1, double y0, double y1);
  void UndoZoom();
  bool Zoomed() const { return !zoomStack_.empty(); }
  std::function<void(TChart*)> OnZoom;
  std::function<void(TChart*)> OnUndoZoom;

  // Events (Sender first), called by the host with chart pixel coordinates.
  std::function<void(TChart*, TChartAxis*, MouseButton, unsigned, int, int)> OnClickAxis;
  std::function<void(TChart*, MouseButton, unsigned, int, int)> OnMouseDown;
  std::function<void(TChart*, MouseButton, unsigned, int, int)> OnMouseUp;
  std::function<void(TChart*, unsigned, int, int)> OnMouseMove;
  std::function<void(TChart*)> OnDblClick;
  std::function<void(TChart*, uint16_t&, unsigned)> OnKeyDown;

  // Input as the host delivers it: runs the tools and then the events.
  void MouseDown(MouseButton b, unsigned shift, int x, int y);
  void MouseMove(unsigned shift, int x, int y);
  void MouseUp(MouseButton b, unsigned shift, int x, int y);
  void DblClick();
  void KeyDown(uint16_t& key, unsigned shift);
  // The axis whose label band holds the pixel, or nullptr.
  TChartAxis* AxisAt(int x, int y) const;

  // Host wiring.
  void SetHost(ChartHost* host) { host_ = host; }
  ChartHost* Host() const { return host_; }
  void Repaint();
  // A counter raised by every Repaint (tests and hosts can watch it).
  int RepaintCount() const { return repaints_; }

 private:
  int left_ = 0, top_ = 0, width_ = 400, height_ = 250;
  bool visible_ = true;
  std::unique_ptr<TChartAxis> leftAxis_, rightAxis_, bottomAxis_, topAxis_;
  std::vector<std::unique_ptr<TChartAxis>> customAxes_;
  std::vector<std::unique_ptr<ChartSeries>> series_;
  std::vector<std::unique_ptr<ChartTool>> tools_;
  struct AxisState {
    bool automatic;
    double minimum, maximum;
  };
  std::vector<std::array<AxisState, 2>> zoomStack_;
  ChartHost* host_ = nullptr;
  int repaints_ = 0;
  mutable PixelRect layoutRect_;
  mutable int topMarkBand_ = 0;
  mutable bool inLayout_ = false;
  void BoundsChanged();
};

// The round step (1, 2, 2.5 or 5 times a power of ten) nearest to a positive
// step, by ratio; 1 for anything else. A step the program picks for an axis
// is made round with it, so that its labels read as a person counts.
double RoundStepNear(double step);
bool IsRoundStep(double step);

// Mark geometry shared by the renderer and the drag-marks tool: the text lines
// of a point's mark and its rectangle in chart pixels.
std::vector<std::string> MarkLines(const ChartSeries& s, int index);
PixelRect MarkRect(const ChartSeries& s, int index);
// Keeps a mark's rectangle inside bounds: one reaching over the edge on its
// side of the point (pointY, arrowLength pixels away) goes to the other side
// when it fits there, and what still reaches over an edge is moved in.
void FitMarkRect(PixelRect& r, int pointY, int arrowLength, const PixelRect& bounds);
// Width in pixels of the legend box: that of its own items, or the width
// its group shares when that is wider.
int LegendWidth(const TChart& chart);
// Whether the chart keeps room for its legend: a visible legend with items,
// or a legend, shown or not, whose group shows one.
bool LegendTakesRoom(const TChart& chart);

// Where an axis draws its labels, in chart pixels: the value and text of each
// tick that is drawn and the box its text takes (a vertical axis' labels end
// 4 pixels from the plot, on its side). A label at the end of the axis is
// moved in so that its box stays inside the chart (charts stacked in a panel
// overlap by a pixel, and a label hanging over the edge would be cut or
// drawn under the next chart's). A label of a horizontal axis that would
// touch the one before it is left out, and one of a vertical axis that would
// lie over the one before it (an end's label moved in over its neighbour).
struct AxisLabel {
  std::string Text;
  PixelRect Box;
  double Value = 0;
};
std::vector<AxisLabel> AxisLabels(const TChartAxis& axis);

// The pixel columns the renderer decimates a line into: the axis' mapping
// over the columns of the plot rectangle r. False when the axis maps no
// range onto them.
bool ColumnsOf(const TChartAxis::Mapping& axis, const PixelRect& r, ColumnMapping& columns);
// The columns of a series' line on its chart's current layout.
bool LineColumns(const ChartSeries& s, ColumnMapping& columns);
// Every thinned series of the chart whose points do not draw it exactly on
// the chart's current layout is thinned anew for it (from its FullPoints).
void ThinToLayout(TChart& chart);

}  // namespace ks::charts
