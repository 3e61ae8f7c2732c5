#include "app/charts/kit/chart.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/charts/kit/decimate.h"
#include "app/charts/kit/label_format.h"

namespace ks::charts {

// Marks riding at the top of the plot: the pixels above them and the tick
// below them that points down to the values.
constexpr int kMarkBandGap = 1;
constexpr int kMarkBandTick = 3;

// ---------------------------------------------------------------- text measure
int TextMeasure::TextWidth(const ChartFont& font, const std::string& text) const {
  // About 0.6 em per character at 96 dpi.
  const double px = font.Size * 96.0 / 72.0;
  return static_cast<int>(std::ceil(px * 0.6 * static_cast<double>(text.size())));
}
int TextMeasure::TextHeight(const ChartFont& font) const {
  return static_cast<int>(std::ceil(font.Size * 96.0 / 72.0 * 1.2));
}
const TextMeasure& DefaultTextMeasure() {
  static TextMeasure m;
  return m;
}
namespace {
const TextMeasure* gMeasure = nullptr;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool Drawn(const ChartSeries& s, const TChartAxis* axis) {
  if (!s.Active) return false;
  if (axis->Horizontal()) {
    if (s.HorizAxis == aBothHorizAxis)
      return axis == &s.ParentChart()->BottomAxis() || axis == &s.ParentChart()->TopAxis();
  } else if (s.VertAxis == aBothVertAxis) {
    return axis == &s.ParentChart()->LeftAxis() || axis == &s.ParentChart()->RightAxis();
  }
  return (axis->Horizontal() ? s.GetHorizAxis() : s.GetVertAxis()) == axis;
}
// A bar series' extent on an axis. Upwards its bars stand on zero and the
// tallest ends below the axis' end, a twentieth of the range short of it.
// Along the X axis the range reaches half a bar beyond the first and the
// last value, so those bars are drawn whole; a bar is BarWidthPercent of the
// axis' length shared by the bars, the padded length included.
void PadBarExtent(const BarSeries& s, bool horizontal, double& lo, double& hi) {
  if (!horizontal) {
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
    const double room = (hi - lo) / 20;
    if (hi > 0) hi += room;
    if (lo < 0) lo -= room;
    return;
  }
  if (s.Count() < 2 || !(hi > lo)) return;
  const double share = std::clamp(s.BarWidthPercent, 1, 100) / 100.0 / s.Count();
  const double half = (hi - lo) * share / (2 * (1 - share));
  lo -= half;
  hi += half;
}
}  // namespace
void InstallTextMeasure(const TextMeasure* measure) { gMeasure = measure; }
const TextMeasure& CurrentTextMeasure() { return gMeasure ? *gMeasure : DefaultTextMeasure(); }

// ---------------------------------------------------------------- axis
TChartAxis::TChartAxis(TChart* chart, bool horizontal, bool otherSide)
    : chart_(chart), horizontal_(horizontal), otherSide_(otherSide) {}

void TChartAxis::SetMinMax(double minimum, double maximum) {
  Automatic = false;
  Minimum = minimum;
  Maximum = maximum;
}

void TChartAxis::AutoRange(double& lo, double& hi) const {
  lo = std::numeric_limits<double>::infinity();
  hi = -lo;
  for (int i = 0; i < chart_->SeriesCount(); ++i) {
    const ChartSeries& s = *chart_->Series(i);
    if (!Drawn(s, this)) continue;
    if (!horizontal_ && (s.Marks.AtTop || s.PinnedToAxis)) continue;  // its values place nothing
    double a, b;
    if (s.Kind() == skShape) {
      const auto& sh = static_cast<const TChartShape&>(s);
      a = horizontal_ ? std::min(sh.X0, sh.X1) : std::min(sh.Y0, sh.Y1);
      b = horizontal_ ? std::max(sh.X0, sh.X1) : std::max(sh.Y0, sh.Y1);
    } else {
      if (s.Count() == 0) continue;
      a = horizontal_ ? s.MinXValue() : s.MinYValue();
      b = horizontal_ ? s.MaxXValue() : s.MaxYValue();
      if (s.Kind() == skBar) PadBarExtent(static_cast<const BarSeries&>(s), horizontal_, a, b);
    }
    if (std::isfinite(a)) lo = std::min(lo, a);
    if (std::isfinite(b)) hi = std::max(hi, b);
  }
  if (!(lo <= hi)) {
    if (EmptyMinimum < EmptyMaximum) {
      lo = EmptyMinimum;
      hi = EmptyMaximum;
      return;
    }
    lo = hi = 0.0;
  }
  if (lo == hi) {
    lo -= 1.0;
    hi += 1.0;
  }
}

bool TChartAxis::IsDateTime() const {
  if (DateTime) return true;
  if (!horizontal_) return false;
  for (int i = 0; i < chart_->SeriesCount(); ++i) {
    const ChartSeries& s = *chart_->Series(i);
    if (s.XDateTime && Drawn(s, this)) return true;
  }
  return false;
}

double TChartAxis::Min() const {
  if (!Automatic) return Minimum;
  double lo, hi;
  AutoRange(lo, hi);
  return lo;
}
double TChartAxis::Max() const {
  if (!Automatic) return Maximum;
  double lo, hi;
  AutoRange(lo, hi);
  return hi;
}

int TChartAxis::IStartPos() const {
  chart_->Layout();
  return startPos_;
}
int TChartAxis::IEndPos() const {
  chart_->Layout();
  return endPos_;
}

double TChartAxis::Mapping::Map(double v) const {
  if (log) v = v > 0 ? std::log10(v) : vmin;
  const double span = vmax - vmin;
  if (span == 0) return p0;
  return p0 + (v - vmin) * (p1 - p0) / span;
}
double TChartAxis::Mapping::Unmap(double p) const {
  const double span = p1 - p0;
  double v = span == 0 ? vmin : vmin + (p - p0) * (vmax - vmin) / span;
  return log ? std::pow(10.0, v) : v;
}

TChartAxis::Mapping TChartAxis::GetMapping() const {
  chart_->Layout();
  Mapping m{};
  double lo, hi;
  if (Automatic) {
    AutoRange(lo, hi);
  } else {
    lo = Minimum;
    hi = Maximum;
  }
  m.log = Logarithmic && lo > 0 && hi > 0;
  m.vmin = m.log ? std::log10(lo) : lo;
  m.vmax = m.log ? std::log10(hi) : hi;
  if (horizontal_) {
    m.p0 = startPos_;
    m.p1 = endPos_;
  } else {
    m.p0 = endPos_;  // the minimum at the bottom
    m.p1 = startPos_;
  }
  return m;
}

double TChartAxis::CalcPosValue(double value) const { return GetMapping().Map(value); }
double TChartAxis::CalcPosPoint(double pixel) const { return GetMapping().Unmap(pixel); }

std::string TChartAxis::DateTimeFormatInUse() const {
  if (!DateTimeFormat.empty()) return DateTimeFormat;
  const double inc = CalcIncrement();
  return inc >= 1.0 ? "ddddd" : inc >= 1.0 / 1440 ? "hh:nn" : inc >= 1.0 / 86400 ? "hh:nn:ss" : "hh:nn:ss.zzz";
}

std::string TChartAxis::LabelText(double value) const {
  if (IsDateTime()) return FormatDateTimePicture(DateTimeFormatInUse(), value);
  if (std::fabs(value) < 1e-300) value = 0;
  return FormatFloatPicture(ValuesFormatInUse(), value);
}

namespace {
// The decimals of a value pattern ("0.###" 3), and whether they are all
// optional ('#').
int DecimalsOf(const std::string& pattern, bool* optional = nullptr) {
  const size_t point = pattern.find('.');
  int decimals = 0;
  bool allOptional = point != std::string::npos;
  if (point != std::string::npos)
    for (size_t i = point + 1; i < pattern.size() && (pattern[i] == '0' || pattern[i] == '#'); ++i) {
      ++decimals;
      allOptional = allOptional && pattern[i] == '#';
    }
  if (optional) *optional = allOptional && decimals > 0 && pattern.find_first_of("Ee") == std::string::npos;
  return decimals;
}
// The pattern with more optional decimals after its last one.
std::string WithMoreDecimals(std::string pattern, int more) {
  const size_t point = pattern.find('.');
  size_t end = point + 1;
  while (end < pattern.size() && pattern[end] == '#') ++end;
  pattern.insert(end, static_cast<size_t>(more), '#');
  return pattern;
}
// How many decimals a pattern of optional ones may grow by for a round step.
constexpr int kGrownDecimals = 2;
}  // namespace

std::string TChartAxis::ValuesFormatInUse() const {
  const std::string pattern = ValuesFormat.empty() ? "0.###" : ValuesFormat;
  bool optional = false;
  const int decimals = DecimalsOf(pattern, &optional);
  if (!optional || IsDateTime() || !(DesiredIncrement > 0) || !IsRoundStep(DesiredIncrement)) return pattern;
  const double inc = CalcIncrement();
  for (int more = 0; more < kGrownDecimals; ++more)
    if (std::fabs(inc / std::pow(10.0, -(decimals + more)) - std::round(inc / std::pow(10.0, -(decimals + more)))) <
        1e-6 * inc / std::pow(10.0, -(decimals + more)))
      return WithMoreDecimals(pattern, more);
  return WithMoreDecimals(pattern, kGrownDecimals);
}

namespace {
double NextNice(double inc) {
  const double p = std::pow(10.0, std::floor(std::log10(inc)));
  const double m = inc / p;
  if (m < 1.5) return 2 * p;
  if (m < 3.5) return 5 * p;
  return 10 * p;
}
// The round step after a round one: 1, 2, 2.5, 5, 10.
double NextRound(double inc) {
  const double p = std::pow(10.0, std::floor(std::log10(inc) + 1e-9));
  const double m = inc / p;
  if (m < 1.5) return 2 * p;
  if (m < 2.25) return 2.5 * p;
  if (m < 3.5) return 5 * p;
  return 10 * p;
}
// Whether every multiple of inc prints exactly with a pattern of this finest
// step (none: any).
bool Printable(double inc, double finest) {
  if (!(finest > 0)) return true;
  const double k = inc / finest;
  return k >= 1 - 1e-9 && std::fabs(k - std::round(k)) < 1e-6 * k;
}
double NiceAtLeast(double v) {
  if (!(v > 0) || !std::isfinite(v)) return 1.0;
  const double p = std::pow(10.0, std::floor(std::log10(v)));
  const double m = v / p;
  return (m <= 1.0 ? 1 : m <= 2.0 ? 2 : m <= 5.0 ? 5 : 10) * p;
}
// The finest step a value pattern can tell apart: 10^-decimals for a plain
// pattern ("0.###" 0.001, "#0" 1), none for a scientific one. An automatic
// increment finer than that would label neighbouring ticks alike.
double FinestStepOf(const std::string& pattern) {
  if (pattern.find_first_of("Ee") != std::string::npos) return 0.0;
  const size_t point = pattern.find('.');
  int decimals = 0;
  if (point != std::string::npos)
    for (size_t i = point + 1; i < pattern.size() && (pattern[i] == '0' || pattern[i] == '#'); ++i) ++decimals;
  return std::pow(10.0, -decimals);
}
const double kDateSteps[] = {1.0 / 86400000,
                             2.0 / 86400000,
                             5.0 / 86400000,
                             10.0 / 86400000,
                             20.0 / 86400000,
                             50.0 / 86400000,
                             100.0 / 86400000,
                             200.0 / 86400000,
                             500.0 / 86400000,
                             1.0 / 86400,
                             2.0 / 86400,
                             5.0 / 86400,
                             10.0 / 86400,
                             15.0 / 86400,
                             30.0 / 86400,
                             1.0 / 1440,
                             2.0 / 1440,
                             5.0 / 1440,
                             10.0 / 1440,
                             15.0 / 1440,
                             30.0 / 1440,
                             1.0 / 24,
                             2.0 / 24,
                             3.0 / 24,
                             4.0 / 24,
                             6.0 / 24,
                             12.0 / 24,
                             1,
                             2,
                             3,
                             7,
                             14,
                             30,
                             61,
                             91,
                             182,
                             365};
}  // namespace

double TChartAxis::CalcIncrement() const {
  chart_->Layout();
  const double lo = Min(), hi = Max();
  const double range = std::fabs(hi - lo);
  const int pixels = std::max(1, std::abs(endPos_ - startPos_));
  const TextMeasure& tm = CurrentTextMeasure();
  int spacing;
  if (horizontal_) {
    std::string sample = IsDateTime() ? FormatDateTimePicture(DateTimeFormat.empty() ? "hh:nn:ss" : DateTimeFormat, hi)
                                      : FormatFloatPicture(ValuesFormat.empty() ? "0.###" : ValuesFormat, hi);
    spacing = tm.TextWidth(LabelsFont, sample) + 10;
  } else {
    spacing = tm.TextHeight(LabelsFont) + 4;
  }
  if (range == 0 || !std::isfinite(range)) return 1.0;
  const double maxLabels = std::max(1.0, static_cast<double>(pixels) / spacing);
  double inc = DesiredIncrement > 0 ? DesiredIncrement : range / maxLabels;
  if (IsDateTime() && DesiredIncrement <= 0) {
    for (double s : kDateSteps) {
      if (s >= inc) return s;
    }
    return NiceAtLeast(inc);
  }
  // Widened until the labels fit and the pattern prints each of them: an
  // automatic step through 1, 2, 5 times a power of ten, a desired round one
  // through the round steps (apart by a label's room at least; a pattern of
  // optional decimals grows by the decimals it needs), any other through its
  // multiples by 2, 5, 10. A date-time axis with a desired increment: the
  // finest step of its format.
  const std::string pattern = ValuesFormat.empty() ? "0.###" : ValuesFormat;
  const bool round = DesiredIncrement > 0 && IsRoundStep(inc);
  bool grows = false;
  DecimalsOf(pattern, &grows);
  double finest = !IsDateTime()            ? FinestStepOf(pattern)
                  : DateTimeFormat.empty() ? 0.0
                                           : DateTimePatternStep(DateTimeFormat);
  if (round && grows && !IsDateTime()) finest /= std::pow(10.0, kGrownDecimals);
  if (DesiredIncrement <= 0) inc = std::max(NiceAtLeast(inc), finest);
  auto tooDense = [&](double i) { return (round ? range / i : range / i + 1) > maxLabels + 1e-9; };
  int guard = 0;
  const double base = inc;
  double mult = 1.0;
  while ((tooDense(inc) || !Printable(inc, finest)) && guard++ < 200) {
    if (DesiredIncrement <= 0) {
      inc = NextNice(inc);
    } else if (round) {
      // Two labels a text's height apart read better than one: a printable
      // step is kept when the next would leave fewer than two on the axis.
      const double next = NextRound(inc);
      const double lower = std::min(lo, hi), upper = std::max(lo, hi);
      auto labels = [&](double i) {
        return RoundFirstLabel ? std::floor(upper / i + 1e-9) - std::ceil(lower / i - 1e-9) + 1
                               : std::floor(range / i + 1e-9) + 1;
      };
      if (Printable(inc, finest) && labels(next) < 2 && labels(inc) >= 2 && inc / range * pixels >= spacing - 4) break;
      inc = next;
    } else {
      mult = NextNice(mult);
      inc = base * mult;
    }
  }
  return inc;
}

bool IsRoundStep(double step) {
  if (!(step > 0) || !std::isfinite(step)) return false;
  const double p = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
  const double m = step / p;
  for (double r : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (std::fabs(m - r) < 1e-9 * r) return true;
  return false;
}

double RoundStepNear(double step) {
  if (!(step > 0) || !std::isfinite(step)) return 1.0;
  const double p = std::pow(10.0, std::floor(std::log10(step)));
  double best = p, bestRatio = std::numeric_limits<double>::infinity();
  for (double r : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    const double c = r * p;
    const double ratio = c > step ? c / step : step / c;
    if (ratio < bestRatio - 1e-12) {
      best = c;
      bestRatio = ratio;
    }
  }
  return best;
}

namespace {
// One number of decimals for every label of a scale: a pattern of optional
// decimals ("0.###") with as many of them made fixed as the step needs, so a
// step of 0.025 labels 50.050, 50.025, 50.000 and not 50.05, 50.025, 50.
// Empty when the pattern's decimals are not all optional or the step needs
// none.
std::string EvenDecimals(const std::string& pattern, double inc) {
  bool optional = false;
  const int decimals = DecimalsOf(pattern, &optional);
  if (!optional || !(inc > 0) || !std::isfinite(inc)) return {};
  int needed = decimals;
  for (int k = 0; k <= decimals; ++k) {
    const double scaled = inc * std::pow(10.0, k);
    if (std::fabs(scaled - std::round(scaled)) < 1e-6 * scaled) {
      needed = k;
      break;
    }
  }
  if (needed == 0) return {};
  std::string fixed = pattern;
  const size_t point = fixed.find('.');
  for (int i = 0; i < needed; ++i) fixed[point + 1 + static_cast<size_t>(i)] = '0';
  return fixed;
}
}  // namespace

std::vector<TChartAxis::Tick> TChartAxis::Ticks() const {
  std::vector<Tick> out;
  if (LabelStyle == talText || (LabelStyle == talMark && !TextLabels.empty())) {
    const double lo = Min(), hi = Max();
    for (const auto& [v, t] : TextLabels)
      if (v >= lo && v <= hi) out.push_back({v, t});
    std::stable_sort(out.begin(), out.end(), [](const Tick& a, const Tick& b) { return a.Value < b.Value; });
    return out;
  }
  const double lo = Min(), hi = Max();
  if (!(hi > lo)) return out;
  if (Logarithmic && lo > 0) {
    for (double d = std::pow(10.0, std::floor(std::log10(lo))); d <= hi * 1.000001; d *= 10)
      if (d >= lo * 0.999999) out.push_back({d, LabelText(d)});
    return out;
  }
  const double inc = CalcIncrement();
  const std::string pattern = IsDateTime() ? std::string() : EvenDecimals(ValuesFormatInUse(), inc);
  double first = RoundFirstLabel ? std::ceil(lo / inc - 1e-9) * inc : lo;
  for (int k = 0; k < 10000; ++k) {
    double v = first + k * inc;
    if (v > hi + inc * 1e-9) break;
    if (std::fabs(v) < inc * 1e-9) v = 0;
    out.push_back({v, pattern.empty() ? LabelText(v) : FormatFloatPicture(pattern, v)});
  }
  return out;
}

// ---------------------------------------------------------------- legend
std::vector<ChartLegend::Item> ChartLegend::Items(const TChart& chart) const {
  std::vector<Item> items;
  std::vector<int> inLegend;
  for (int i = 0; i < chart.SeriesCount(); ++i)
    if (chart.Series(i)->ShowInLegend) inLegend.push_back(i);
  bool values = LegendStyle == lsValues || (LegendStyle == lsAuto && inLegend.size() == 1);
  if (values && !inLegend.empty()) {
    const ChartSeries& s = *chart.Series(inLegend[0]);
    for (int p = 0; p < s.Count() && p < kMaxValueItems; ++p) {
      std::string t = s.Label(p);
      if (t.empty()) t = FormatFloatPicture("0.###", s.YValue(p));
      items.push_back({inLegend[0], t, s.ValueColor(p)});
    }
    return items;
  }
  for (int i : inLegend) {
    const ChartSeries& s = *chart.Series(i);
    if (!s.Active) continue;  // a series switched off is not drawn, nor listed
    std::string t = s.Title;
    if (LegendStyle == lsLastValues && s.Count() > 0)
      t = FormatFloatPicture("0.###", s.YValue(s.Count() - 1)) + " " + t;
    items.push_back({i, t, s.SeriesColor});
  }
  return items;
}

// ---------------------------------------------------------------- marks
void SeriesMarks::Offset(int index, int& dx, int& dy) const {
  dx = dy = 0;
  for (const Moved& m : Positions)
    if (m.Index == index) {
      dx = m.Dx;
      dy = m.Dy;
    }
}

// ---------------------------------------------------------------- series
ChartSeries::ChartSeries(SeriesKind kind) : kind_(kind) {}
namespace {

// Puts q among the n points of kept, which are in the order of the points
// given, unless a point of its order is there already.
template <typename Point, size_t N>
void KeepInOrder(Point (&kept)[N], size_t& n, const Point& q) {
  for (size_t i = 0; i < n; ++i)
    if (kept[i].order == q.order) return;
  size_t at = n++;
  while (at > 0 && kept[at - 1].order > q.order) {
    kept[at] = kept[at - 1];
    --at;
  }
  kept[at] = q;
}

// The kept point storage of this thread and the reuse scopes open on it.
struct SparePoints {
  int scopes = 0;
  std::vector<std::vector<double>> buffers;
};
thread_local SparePoints sparePoints;
// Series smaller than this give their storage back at once.
constexpr size_t kKeptPoints = 4096;

void Keep(std::vector<double>& v) {
  if (sparePoints.scopes == 0 || v.capacity() < kKeptPoints) return;
  v.clear();
  sparePoints.buffers.push_back(std::move(v));
}

// The smallest kept buffer with room for n, swapped into v.
void TakeKept(std::vector<double>& v, size_t n) {
  auto& kept = sparePoints.buffers;
  size_t best = kept.size();
  for (size_t i = 0; i < kept.size(); ++i)
    if (kept[i].capacity() >= n && (best == kept.size() || kept[i].capacity() < kept[best].capacity())) best = i;
  if (best == kept.size()) return;
  std::vector<double> taken = std::move(kept[best]);
  kept.erase(kept.begin() + static_cast<long>(best));
  taken.assign(v.begin(), v.end());
  v.swap(taken);
  Keep(taken);
}

}  // namespace

PointStorageReuse::PointStorageReuse() { ++sparePoints.scopes; }
PointStorageReuse::~PointStorageReuse() {
  if (--sparePoints.scopes == 0) std::vector<std::vector<double>>().swap(sparePoints.buffers);
}

ChartSeries::~ChartSeries() {
  Keep(x_);
  Keep(y_);
}

void ChartSeries::Reserve(size_t n) {
  // A thinning series holds no more than a few points per column.
  if (thin_.state != ThinState::Off) n = std::min(n, kThinAbove + 1);
  if (sparePoints.scopes > 0 && n >= kKeptPoints) {
    if (x_.capacity() < n) TakeKept(x_, n);
    if (y_.capacity() < n) TakeKept(y_, n);
  }
  x_.reserve(n);
  y_.reserve(n);
}

int ChartSeries::AddXY(double x, double y, const std::string& label, TColor color) {
  BreakBefore(x);
  if (thin_.state == ThinState::Streaming && label.empty() && color == clTeeColor) {
    ThinAdded(x, y);
    return Count() - 1;
  }
  if (!label.empty() || color != clTeeColor) EndThinning();
  Added(x, y);
  const int idx = Count() - 1;
  if (!label.empty()) SetLabel(idx, label);
  if (color != clTeeColor) SetValueColor(idx, color);
  StartThinningWhenDue();
  return idx;
}

int ChartSeries::AddNullXY(double x, double y, const std::string& label) {
  if (thin_.state == ThinState::Streaming) {
    if (label.empty() && !x_.empty() && x >= x_.back()) {
      ThinNull(x, y);
      return Count() - 1;
    }
    EndThinning();
  }
  if (!label.empty()) EndThinning();
  Added(x, y);
  const int idx = Count() - 1;
  if (!label.empty()) SetLabel(idx, label);
  nulls_.push_back(idx);
  StartThinningWhenDue();
  return idx;
}

void ChartSeries::StartThinningWhenDue() {
  if (thin_.state == ThinState::Armed && x_.size() > kThinAbove) StartThinning();
}

void ChartSeries::ThinToColumns(const ColumnMapping& columns) {
  if (!(columns.scale > 0) || !std::isfinite(columns.scale) || columns.log || columns.right <= columns.left ||
      thinned_ || !labels_.empty() || !colors_.empty() || !xSorted_)
    return;
  thin_ = Thinning{};
  thin_.columns = columns;
  thin_.vLeft = ValueOfPixel(columns, columns.left);
  thin_.vRight = ValueOfPixel(columns, columns.right);
  thin_.closeAbove = thin_.vRight;
  thin_.state = ThinState::Armed;
  thinExact_ = true;
  if (x_.size() > kThinAbove) StartThinning();
}

// The value below which the points join the block a point at x starts, as
// the decimation finds the end of the column it starts there.
double ChartSeries::ThinBlockEdge(double x) const {
  const ColumnMapping& m = thin_.columns;
  const long c = ColumnOfPixel(m, PixelOfValue(m, x));
  if (c >= m.right) return std::numeric_limits<double>::infinity();
  return ValueOfPixel(m, static_cast<double>(c + 1));
}

// Places a point among the blocks the decimation reads; true when it starts
// a block (and with it a run).
bool ChartSeries::ThinPlace(double x) {
  Thinning& t = thin_;
  switch (t.phase) {
    case ThinPhase::Before:
      if (x < t.vLeft) {
        if (t.block) return false;
        t.block = true;
        t.edge = t.vLeft;
        return true;
      }
      t.phase = ThinPhase::In;
      if (t.block) {
        ThinReopenAtBack();
        if (x < t.edge) return false;
      }
      break;
    case ThinPhase::In:
      if (x < t.edge) return false;
      break;
    case ThinPhase::After:
      if (t.block) return false;
      t.block = true;
      t.edge = std::numeric_limits<double>::infinity();
      return true;
  }
  t.block = true;
  t.edge = ThinBlockEdge(x);
  return true;
}

// The decimation's first block starts at the last point before the plot:
// that point, kept as the last one before it, starts a block and a run again.
void ChartSeries::ThinReopenAtBack() {
  Thinning& t = thin_;
  const size_t at = x_.size() - 1;
  const ThinPoint p{0, x_[at], y_[at]};
  t.edge = ThinBlockEdge(p.x);
  if (!nulls_.empty() && static_cast<size_t>(nulls_.back()) == at) {
    t.open = false;
    t.validLastAtBack = false;
    return;
  }
  constexpr uint64_t kNone = ~uint64_t{0};
  t.open = true;
  t.base = at;
  t.given = 0;
  t.first = t.last = p;
  t.anyValid = !std::isnan(p.y);
  if (t.anyValid) {
    t.firstValid = t.lastValid = t.min = t.max = p;
  } else {
    t.firstValid.order = t.lastValid.order = t.min.order = t.max.order = kNone;
  }
  t.lastKeptAlone = false;
  t.validLastAtBack = t.anyValid;
}

// After the first point past the plot the decimation reads no more: that
// point ends its run and block, and the rest is one block of its own.
void ChartSeries::ThinPassed(double x) {
  Thinning& t = thin_;
  if (t.phase != ThinPhase::In || !(x > t.vRight)) return;
  t.phase = ThinPhase::After;
  t.block = false;
  t.open = false;
  t.validLastAtBack = false;
  t.closeAbove = std::numeric_limits<double>::infinity();
}

// A null point of a streaming series: kept, it ends the open run.
void ChartSeries::ThinNull(double x, double y) {
  extremesValid_ = false;
  ThinPlace(x);
  thin_.open = false;
  thin_.validLastAtBack = false;
  x_.push_back(x);
  y_.push_back(y);
  nulls_.push_back(static_cast<int32_t>(x_.size() - 1));
  ThinPassed(x);
}

// The general step of a streaming series: the point opens a run or changes
// its first, last or extreme points; the run's kept points are written anew.
void ChartSeries::ThinJoin(double x, double y) {
  Thinning& t = thin_;
  const bool valid = !std::isnan(y);
  const bool newBlock = ThinPlace(x);
  if (t.validLastAtBack) t.last = t.lastValid = ThinPoint{t.given, x_.back(), y_.back()};
  if (!t.open || newBlock) {
    t.open = true;
    t.base = x_.size();
    t.given = 0;
    t.anyValid = false;
    t.first = t.last = ThinPoint{0, x, y};
    constexpr uint64_t kNone = ~uint64_t{0};
    t.firstValid.order = t.lastValid.order = t.min.order = t.max.order = kNone;
  } else {
    t.last = ThinPoint{++t.given, x, y};
  }
  const ThinPoint p = t.last;
  if (valid) {
    if (!t.anyValid) {
      t.firstValid = t.min = t.max = p;
      t.anyValid = true;
    }
    if (y < t.min.y) t.min = p;
    if (y > t.max.y) t.max = p;
    t.lastValid = p;
  }
  // The kept points in their order, each once.
  ThinPoint kept[6];
  size_t n = 0;
  auto keep = [&](const ThinPoint& q) { KeepInOrder(kept, n, q); };
  keep(t.first);
  if (t.anyValid) {
    keep(t.firstValid);
    keep(t.min);
    keep(t.max);
    keep(t.lastValid);
  }
  keep(t.last);
  const size_t before = x_.size() - t.base;
  if (before + 1 > n) thinned_ = true;
  x_.resize(t.base + n);
  y_.resize(t.base + n);
  for (size_t i = 0; i < n; ++i) {
    x_[t.base + i] = kept[i].x;
    y_[t.base + i] = kept[i].y;
  }
  const uint64_t lastOrder = t.last.order;
  t.lastKeptAlone =
      lastOrder != t.first.order &&
      !(t.anyValid && (lastOrder == t.firstValid.order || lastOrder == t.min.order || lastOrder == t.max.order));
  t.validLastAtBack = valid;
  ThinPassed(x);
}

void PointFold::Refresh() {
  const ChartSeries::Thinning& t = series_->thin_;
  if (t.state == ChartSeries::ThinState::Streaming && t.block && t.open) {
    below_ = t.edge;
    notAbove_ = t.closeAbove;
  } else {
    below_ = notAbove_ = -std::numeric_limits<double>::infinity();
  }
}

// The points held go to the series as the thinning takes them within its
// open run (no break is asked for between them: the points held were no
// farther apart than the step); those it would have dropped are dropped.
void PointFold::Flush() {
  if (held_ == 0) return;
  Held kept[5];
  size_t n = 0;
  auto keep = [&](const Held& q) { KeepInOrder(kept, n, q); };
  const Held last{lastX_, lastY_, held_ - 1};
  if (anyValid_) {
    keep(firstValid_);
    keep(min_);
    keep(max_);
    keep(lastHeldValid_ ? last : lastValid_);
  }
  keep(last);
  for (size_t i = 0; i < n; ++i) series_->ThinAdded(kept[i].x, kept[i].y);
  if (n < held_) series_->thinned_ = true;
  held_ = 0;
  anyValid_ = false;
  lastHeldValid_ = false;
  Refresh();
}

void PointFold::Pass(double x, double y) {
  Flush();
  if (nanGaps_ && std::isnan(y))
    series_->AddNullXY(x, 0.0);
  else
    series_->AddPlainXY(x, y);
  lastX_ = x;
  Refresh();
}

// Thins the points held so far, then streams the coming ones.
void ChartSeries::StartThinning() {
  std::vector<double> xs, ys;
  xs.swap(x_);
  ys.swap(y_);
  std::vector<int32_t> nulls;
  nulls.swap(nulls_);
  x_.reserve(std::min(xs.capacity(), kThinAbove + 1));
  y_.reserve(std::min(ys.capacity(), kThinAbove + 1));
  thin_.state = ThinState::Streaming;
  size_t nextNull = 0;
  for (size_t i = 0; i < xs.size(); ++i) {
    const bool null = nextNull < nulls.size() && static_cast<size_t>(nulls[nextNull]) == i;
    if (null) ++nextNull;
    if (thin_.state != ThinState::Streaming) {
      Added(xs[i], ys[i]);
      if (null) nulls_.push_back(static_cast<int32_t>(x_.size() - 1));
    } else if (null) {
      ThinNull(xs[i], ys[i]);
    } else {
      ThinAdded(xs[i], ys[i]);
    }
  }
  extremesValid_ = false;
}

bool ChartSeries::ThinAgain(const ColumnMapping& columns) {
  if (!FullPoints) return false;
  ChartSeries fresh(kind_);
  fresh.BreakWiderThan = BreakWiderThan;
  fresh.ThinToColumns(columns);
  if (!FullPoints(fresh)) return false;
  x_.swap(fresh.x_);
  y_.swap(fresh.y_);
  nulls_.swap(fresh.nulls_);
  labels_.clear();
  colors_.clear();
  xSorted_ = fresh.xSorted_;
  extremesValid_ = false;
  thin_ = fresh.thin_;
  thinned_ = fresh.thinned_;
  thinExact_ = fresh.thinExact_;
  drawn_.reset();
  return true;
}

const ChartSeries& ChartSeries::PointsToDraw(const ColumnMapping& columns) const {
  if (DrawsExactlyIn(columns) || !FullPoints) return *this;
  if (drawn_ && drawn_->DrawsExactlyIn(columns)) return *drawn_;
  drawn_ = std::make_unique<ChartSeries>(kind_);
  drawn_->BreakWiderThan = BreakWiderThan;
  drawn_->ThinToColumns(columns);
  if (!FullPoints(*drawn_) || !drawn_->DrawsExactlyIn(columns)) {
    drawn_.reset();
    return *this;
  }
  return *drawn_;
}

void ChartSeries::Clear() {
  x_.clear();
  y_.clear();
  nulls_.clear();
  labels_.clear();
  colors_.clear();
  xSorted_ = true;
  extremesValid_ = false;
  if (thin_.state != ThinState::Off) {
    const ColumnMapping columns = thin_.columns;
    thinned_ = false;
    ThinToColumns(columns);
  }
  thinned_ = false;
  thinExact_ = true;
  drawn_.reset();
}

void ChartSeries::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  EndThinning();
  const auto u = static_cast<size_t>(index);
  x_.erase(x_.begin() + static_cast<long>(u));
  y_.erase(y_.begin() + static_cast<long>(u));
  if (u < labels_.size()) labels_.erase(labels_.begin() + static_cast<long>(u));
  if (u < colors_.size()) colors_.erase(colors_.begin() + static_cast<long>(u));
  std::vector<int32_t> keep;
  for (int32_t n : nulls_) {
    if (n < index) keep.push_back(n);
    if (n > index) keep.push_back(n - 1);
  }
  nulls_ = keep;
  xSorted_ = std::is_sorted(x_.begin(), x_.end());
  extremesValid_ = false;
}

void ChartSeries::SetYValue(int i, double y) {
  if (i < 0 || i >= Count()) return;
  EndThinning();
  y_[static_cast<size_t>(i)] = y;
  extremesValid_ = false;
}

bool ChartSeries::IsNull(int i) const { return std::binary_search(nulls_.begin(), nulls_.end(), i); }

std::string ChartSeries::Label(int i) const {
  const auto u = static_cast<size_t>(i);
  return (i >= 0 && u < labels_.size()) ? labels_[u] : std::string();
}

void ChartSeries::SetLabel(int i, const std::string& text) {
  if (i < 0 || i >= Count()) return;
  EndThinning();
  if (labels_.size() < x_.size()) labels_.resize(x_.size());
  labels_[static_cast<size_t>(i)] = text;
}

TColor ChartSeries::ValueColor(int i) const {
  const auto u = static_cast<size_t>(i);
  if (i >= 0 && u < colors_.size() && colors_[u] != clTeeColor) return colors_[u];
  return SeriesColor;
}

void ChartSeries::SetValueColor(int i, TColor c) {
  if (i < 0 || i >= Count()) return;
  EndThinning();
  if (colors_.size() < x_.size()) colors_.resize(x_.size(), clTeeColor);
  colors_[static_cast<size_t>(i)] = c;
}

void ChartSeries::CalcExtremes() const {
  if (extremesValid_) return;
  double mnx = std::numeric_limits<double>::infinity(), mxx = -mnx, mny = mnx, mxy = -mnx;
  // Stretch by stretch between the null points.
  size_t from = 0;
  auto stretch = [&](size_t a, size_t b) {
    if (b <= a) return;
    double lo, hi;
    if (MinMaxOf(y_.data() + a, b - a, lo, hi)) {
      mny = std::min(mny, lo);
      mxy = std::max(mxy, hi);
    }
    if (xSorted_) {
      lo = x_[a];
      hi = x_[b - 1];
    } else if (!MinMaxOf(x_.data() + a, b - a, lo, hi)) {
      return;
    }
    mnx = std::min(mnx, lo);
    mxx = std::max(mxx, hi);
  };
  for (int32_t n : nulls_) {
    stretch(from, static_cast<size_t>(n));
    from = static_cast<size_t>(n) + 1;
  }
  stretch(from, x_.size());
  minX_ = mnx <= mxx ? mnx : kNaN;
  maxX_ = mnx <= mxx ? mxx : kNaN;
  minY_ = mny <= mxy ? mny : kNaN;
  maxY_ = mny <= mxy ? mxy : kNaN;
  extremesValid_ = true;
}

double ChartSeries::MaxXValue() const { return CalcExtremes(), maxX_; }
double ChartSeries::MinXValue() const { return CalcExtremes(), minX_; }
double ChartSeries::MaxYValue() const { return CalcExtremes(), maxY_; }
double ChartSeries::MinYValue() const { return CalcExtremes(), minY_; }

TChartAxis* ChartSeries::GetHorizAxis() const {
  if (!chart_) return nullptr;
  if (HorizAxis == aCustomHorizAxis && CustomHorizAxis) return CustomHorizAxis;
  if (HorizAxis == aTopAxis) return &chart_->TopAxis();
  return &chart_->BottomAxis();
}

TChartAxis* ChartSeries::GetVertAxis() const {
  if (!chart_) return nullptr;
  if (VertAxis == aCustomVertAxis && CustomVertAxis) return CustomVertAxis;
  if (VertAxis == aRightAxis) return &chart_->RightAxis();
  return &chart_->LeftAxis();
}

int ChartSeries::CalcXPos(int i) const {
  TChartAxis* a = GetHorizAxis();
  return a && i >= 0 && i < Count() ? static_cast<int>(a->CalcPosValue(x_[static_cast<size_t>(i)])) : 0;
}
double ChartSeries::PlacedYValue(int i) const {
  const double y = y_[static_cast<size_t>(i)];
  const TChartAxis* a = PinnedToAxis ? GetVertAxis() : nullptr;
  if (!a || std::isnan(y)) return y;
  const double lo = std::min(a->Min(), a->Max()), hi = std::max(a->Min(), a->Max());
  return std::clamp(y, lo, hi);
}
int ChartSeries::CalcYPos(int i) const {
  TChartAxis* a = GetVertAxis();
  return a && i >= 0 && i < Count() ? static_cast<int>(a->CalcPosValue(PlacedYValue(i))) : 0;
}
double ChartSeries::XScreenToValue(int x) const {
  TChartAxis* a = GetHorizAxis();
  return a ? a->CalcPosPoint(x) : 0.0;
}
double ChartSeries::YScreenToValue(int y) const {
  TChartAxis* a = GetVertAxis();
  return a ? a->CalcPosPoint(y) : 0.0;
}

int ChartSeries::NearestByX(double x) const {
  const int n = Count();
  if (n == 0 || std::isnan(x)) return -1;
  int best = -1;
  double bestD = std::numeric_limits<double>::infinity();
  auto consider = [&](int i) {
    if (IsNull(i)) return false;
    const double d = std::fabs(x_[static_cast<size_t>(i)] - x);
    if (d < bestD) {
      bestD = d;
      best = i;
    }
    return true;
  };
  if (xSorted_) {
    const int pos = static_cast<int>(std::lower_bound(x_.begin(), x_.end(), x) - x_.begin());
    for (int i = pos; i < n; ++i)
      if (consider(i)) break;
    for (int i = std::min(pos, n) - 1; i >= 0; --i)
      if (consider(i)) break;
  } else {
    for (int i = 0; i < n; ++i) consider(i);
  }
  return best;
}

int ChartSeries::Clicked(int px, int py, int tolerance) const {
  TChartAxis* ha = GetHorizAxis();
  TChartAxis* va = GetVertAxis();
  if (!ha || !va || !Active) return -1;
  const auto hm = ha->GetMapping();
  const auto vm = va->GetMapping();
  int reach = tolerance;
  if (kind_ == skPoint) {
    const auto& p = static_cast<const TPointSeries&>(*this).Pointer;
    reach += std::max(p.HorizSize, p.VertSize);
  }
  int lo = 0, hi = Count();
  if (xSorted_ && !hm.log) {
    double a = hm.Unmap(px - reach), b = hm.Unmap(px + reach);
    if (a > b) std::swap(a, b);
    lo = static_cast<int>(std::lower_bound(x_.begin(), x_.end(), a) - x_.begin());
    hi = static_cast<int>(std::upper_bound(x_.begin(), x_.end(), b) - x_.begin());
  }
  for (int i = lo; i < hi; ++i) {
    if (IsNull(i)) continue;
    const double dx = hm.Map(x_[static_cast<size_t>(i)]) - px;
    const double dy = vm.Map(PlacedYValue(i)) - py;
    if (std::fabs(dx) <= reach && std::fabs(dy) <= reach) return i;
  }
  return -1;
}

void ChartSeries::Repaint() {
  if (chart_) chart_->Repaint();
}

int BarSeries::BarWidth() const {
  TChartAxis* ha = GetHorizAxis();
  if (!ha || Count() == 0) return 0;
  const int len = std::abs(ha->IEndPos() - ha->IStartPos());
  return std::max(1, len / std::max(1, Count()) * BarWidthPercent / 100);
}

// ---------------------------------------------------------------- tools
void TCursorTool::MouseMove(int x, int y) {
  TChart* chart = ParentChart();
  if (!Active || !FollowMouse || !chart) return;
  ChartSeries* s = series_.get();
  TChartAxis* ha = s ? s->GetHorizAxis() : &chart->BottomAxis();
  TChartAxis* va = s ? s->GetVertAxis() : &chart->LeftAxis();
  if (!ha || !va) return;
  const double xv = ha->CalcPosPoint(x);
  if (Snap && s) {
    const int idx = s->NearestByX(xv);
    if (idx < 0) return;
    xValue_ = s->XValue(idx);
    yValue_ = s->YValue(idx);
    if (idx != snapped_) {
      snapped_ = idx;
      if (OnSnapChange) {
        TrackedPtr<TChart> alive(chart);
        OnSnapChange(this, static_cast<int>(ha->CalcPosValue(xValue_)), static_cast<int>(va->CalcPosValue(yValue_)),
                     xValue_, yValue_, s, idx);
        if (!alive) return;  // the handler freed the chart (and this tool)
      }
    }
  } else {
    xValue_ = xv;
    yValue_ = va->CalcPosPoint(y);
  }
  chart->Repaint();
}

bool TDragMarksTool::MouseDown(int x, int y) {
  TChart* chart = ParentChart();
  if (!Active || !chart) return false;
  for (int si = chart->SeriesCount() - 1; si >= 0; --si) {
    ChartSeries* s = chart->Series(si);
    if (!s->Active || !s->Marks.Visible) continue;
    for (int i = 0; i < s->Count(); ++i) {
      PixelRect r = MarkRect(*s, i);
      if (x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom) {
        dragSeries_ = s;
        dragIndex_ = i;
        lastX_ = x;
        lastY_ = y;
        return true;
      }
    }
  }
  return false;
}

void TDragMarksTool::MouseMove(int x, int y) {
  ChartSeries* s = dragSeries_.get();
  if (!s) return;
  int dx, dy;
  s->Marks.Offset(dragIndex_, dx, dy);
  dx += x - lastX_;
  dy += y - lastY_;
  lastX_ = x;
  lastY_ = y;
  bool found = false;
  for (auto& m : s->Marks.Positions)
    if (m.Index == dragIndex_) {
      m.Dx = dx;
      m.Dy = dy;
      found = true;
    }
  if (!found) s->Marks.Positions.push_back({dragIndex_, dx, dy});
  if (OnDragging) OnDragging(this);
  s->Repaint();
}

void TDragMarksTool::MouseUp() {
  if (!dragSeries_.get()) return;
  dragSeries_ = nullptr;
  dragIndex_ = -1;
  if (OnDragged) OnDragged(this);
}

void TLegendScrollBar::Scroll(int items) {
  TChart* chart = ParentChart();
  if (!chart) return;
  const int n = static_cast<int>(chart->Legend.Items(*chart).size());
  chart->Legend.FirstValue = std::clamp(chart->Legend.FirstValue + items, 0, std::max(0, n - 1));
  chart->Repaint();
}

// ---------------------------------------------------------------- chart
TChart::TChart()
    : leftAxis_(std::make_unique<TChartAxis>(this, false, false)),
      rightAxis_(std::make_unique<TChartAxis>(this, false, true)),
      bottomAxis_(std::make_unique<TChartAxis>(this, true, false)),
      topAxis_(std::make_unique<TChartAxis>(this, true, true)) {}

TChart::~TChart() {
  // Series and tools go first: they may point at the axes.
  tools_.clear();
  while (!series_.empty()) series_.pop_back();
  if (host_) host_->ChartDestroyed(*this);
}

void TChart::BoundsChanged() {
  if (host_) host_->ChartBoundsChanged(*this);
}
void TChart::SetLeft(int v) { left_ = v, BoundsChanged(); }
void TChart::SetTop(int v) { top_ = v, BoundsChanged(); }
void TChart::SetWidth(int v) { width_ = v, BoundsChanged(); }
void TChart::SetHeight(int v) { height_ = v, BoundsChanged(); }
void TChart::SetBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  BoundsChanged();
}
void TChart::SetVisible(bool v) {
  visible_ = v;
  BoundsChanged();
}

TChartAxis* TChart::AddCustomAxis(bool horizontal, bool otherSide) {
  customAxes_.push_back(std::make_unique<TChartAxis>(this, horizontal, otherSide));
  return customAxes_.back().get();
}

void TChart::AddSeries(ChartSeries* s) {
  if (!s) return;
  if (s->chart_ && s->chart_ != this) s = s->chart_->RemoveSeries(s);
  if (s->chart_ == this) return;
  s->chart_ = this;
  series_.emplace_back(s);
}

ChartSeries* TChart::RemoveSeries(ChartSeries* s) {
  for (auto it = series_.begin(); it != series_.end(); ++it) {
    if (it->get() == s) {
      ChartSeries* p = it->release();
      series_.erase(it);
      p->chart_ = nullptr;
      return p;
    }
  }
  return nullptr;
}

void TChart::FreeSeries(ChartSeries* s) { delete RemoveSeries(s); }

void TChart::FreeAllSeries() {
  while (!series_.empty()) series_.pop_back();
}

int TChart::IndexOfSeries(const ChartSeries* s) const {
  for (size_t i = 0; i < series_.size(); ++i)
    if (series_[i].get() == s) return static_cast<int>(i);
  return -1;
}

void TChart::AddToolObject(ChartTool* t) {
  if (!t) return;
  t->chart_ = this;
  tools_.emplace_back(t);
}

namespace {
int VerticalBand(const TChartAxis& a, const TextMeasure& tm) {
  if (!a.Visible) return 0;
  int band = 0;
  if (a.Labels && a.LabelStyle != talNone) {
    int w = a.LabelsSize;
    if (w <= 0) {
      w = std::max(tm.TextWidth(a.LabelsFont, a.LabelText(a.Automatic ? 0.0 : a.Minimum)),
                   tm.TextWidth(a.LabelsFont, a.LabelText(a.Automatic ? 0.0 : a.Maximum)));
    }
    band += w + 6;
  }
  if (!a.Title.Caption.empty()) band += tm.TextHeight(a.Title.Font) + 2;
  return band;
}
// The band the marks riding at the top need: the tallest such mark of a
// point inside its horizontal axis' range, the gap above it and the tick
// below it.
int MarkBandHeight(const TChart& chart, const TextMeasure& tm) {
  int band = 0;
  for (int i = 0; i < chart.SeriesCount(); ++i) {
    const ChartSeries& s = *chart.Series(i);
    if (!s.Active || !s.Marks.Visible || !s.Marks.AtTop || !s.GetHorizAxis()) continue;
    const TChartAxis& h = *s.GetHorizAxis();
    const double lo = std::min(h.Min(), h.Max()), hi = std::max(h.Min(), h.Max());
    for (int k = 0; k < s.Count(); ++k) {
      if (s.IsNull(k) || s.XValue(k) < lo || s.XValue(k) > hi) continue;
      const int lines = static_cast<int>(MarkLines(s, k).size());
      band = std::max(band, lines * tm.TextHeight(s.Marks.Font) + 4 + kMarkBandGap + kMarkBandTick);
    }
  }
  return band;
}
// The arrow of a point's mark, its length negative below the point: the
// series' own, or for a point pinned to the lower end of its axis below it
// and to the upper end above it, clear of the values the axis holds.
int MarkArrowLength(const ChartSeries& s, int index) {
  const int len = s.Marks.ArrowLength;
  if (!s.PinnedToAxis) return len;
  const double y = s.YValue(index), placed = s.PlacedYValue(index);
  if (y < placed) return -std::abs(len);
  if (y > placed) return std::abs(len);
  return len;
}
// The room the marks of values (not those riding at the top) need above and
// below the values so that each fits on its side of its point inside the
// plot: for a mark above its point at u pixels below the axis' top of an
// axis H pixels long, d below the plot's top, a head of b moves the point
// to d + b (1 - u / H); the mark needs its height and arrow. The same for
// marks below their points at the bottom. At most a third of the axis each.
struct ValueMarkRoom {
  int head = 0, foot = 0;
};
ValueMarkRoom ValueMarkRoomOf(const TChart& chart, const PixelRect& plot, const TextMeasure& tm) {
  ValueMarkRoom room;
  for (int i = 0; i < chart.SeriesCount(); ++i) {
    const ChartSeries& s = *chart.Series(i);
    if (!s.Active || !s.Marks.Visible || s.Marks.AtTop || !s.GetHorizAxis() || !s.GetVertAxis()) continue;
    const TChartAxis& va = *s.GetVertAxis();
    if (va.Logarithmic || s.Count() > 2000) continue;
    const TChartAxis& ha = *s.GetHorizAxis();
    const double lo = std::min(ha.Min(), ha.Max()), hi = std::max(ha.Min(), ha.Max());
    const TChartAxis::Mapping m = va.GetMapping();
    const double top = m.p1, bottom = m.p0, length = bottom - top;
    if (length < 12) continue;
    for (int k = 0; k < s.Count(); ++k) {
      if (s.IsNull(k) || s.XValue(k) < lo || s.XValue(k) > hi || std::isnan(s.YValue(k))) continue;
      const int len = MarkArrowLength(s, k);
      const double py = m.Map(s.PlacedYValue(k));
      const double u = py - top;
      if (u < 0 || u > length) continue;  // a point outside the axis has no mark drawn by it
      const double needed =
          static_cast<double>(MarkLines(s, k).size()) * tm.TextHeight(s.Marks.Font) + 4 + std::abs(len) + 1;
      if (len >= 0) {
        const double d = py - plot.Top;
        if (d < needed && length - u > 1)
          room.head = std::max(room.head, static_cast<int>(std::ceil((needed - d) * length / (length - u))));
      } else {
        const double d = plot.Bottom - py;
        if (d < needed && u > 1)
          room.foot = std::max(room.foot, static_cast<int>(std::ceil((needed - d) * length / u)));
      }
    }
    room.head = std::min(room.head, static_cast<int>(length / 3));
    room.foot = std::min(room.foot, static_cast<int>(length / 3));
  }
  return room;
}
int HorizontalBand(const TChartAxis& a, const TextMeasure& tm) {
  if (!a.Visible) return 0;
  int band = 0;
  if (a.Labels && a.LabelStyle != talNone) band += tm.TextHeight(a.LabelsFont) + 4;
  if (!a.Title.Caption.empty()) band += tm.TextHeight(a.Title.Font) + 2;
  return band;
}
}  // namespace

namespace {
int OwnLegendWidth(const TChart& chart) {
  const TextMeasure& tm = CurrentTextMeasure();
  int w = 0;
  for (const auto& it : chart.Legend.Items(chart)) w = std::max(w, tm.TextWidth(chart.Legend.Font, it.Text));
  return w + 28;
}
int GroupLegendWidth(const TChart& chart) { return chart.Legend.WidthGroup ? chart.Legend.WidthGroup->Width() : 0; }
}  // namespace

void PlotEdgeGroup::Add(TChart& chart) {
  std::erase_if(charts_, [](const TrackedPtr<TChart>& c) { return !c; });
  charts_.emplace_back(&chart);
}

void PlotEdgeGroup::Keep(int leftBand, int rightBand) {
  keptLeft_ = std::max(keptLeft_, leftBand);
  keptRight_ = std::max(keptRight_, rightBand);
}

int PlotEdgeGroup::LeftBand() const {
  int w = keptLeft_;
  for (const TrackedPtr<TChart>& c : charts_)
    if (c && c->Visible()) w = std::max(w, VerticalBand(c->LeftAxis(), CurrentTextMeasure()));
  return w;
}

int PlotEdgeGroup::RightBand() const {
  int w = keptRight_;
  for (const TrackedPtr<TChart>& c : charts_)
    if (c && c->Visible()) w = std::max(w, VerticalBand(c->RightAxis(), CurrentTextMeasure()));
  return w;
}

void LegendWidthGroup::Add(TChart& chart) {
  std::erase_if(charts_, [](const TrackedPtr<TChart>& c) { return !c; });
  charts_.emplace_back(&chart);
}

void LegendWidthGroup::Keep(int width) { kept_ = std::max(kept_, width); }

int LegendWidthGroup::Width() const {
  int w = kept_;
  for (const TrackedPtr<TChart>& c : charts_) {
    const TChart* chart = c.get();
    if (!chart || !chart->Visible() || !chart->Legend.Visible || chart->Legend.Items(*chart).empty()) continue;
    w = std::max(w, OwnLegendWidth(*chart));
  }
  return w;
}

PlotRoom OwnPlotRoom(const TChart& chart) {
  const TextMeasure& tm = CurrentTextMeasure();
  PlotRoom room;
  room.leftBand = VerticalBand(chart.LeftAxis(), tm);
  room.rightBand = VerticalBand(chart.RightAxis(), tm);
  if (chart.Legend.Visible && !chart.Legend.Items(chart).empty()) room.legendWidth = OwnLegendWidth(chart);
  return room;
}

void KeepPlotRoom(TChart& chart, const PlotRoom& room) {
  if (room == PlotRoom{}) {
    chart.EdgeGroup.reset();
    chart.Legend.WidthGroup.reset();
    return;
  }
  chart.EdgeGroup = std::make_shared<PlotEdgeGroup>();
  chart.EdgeGroup->Keep(room.leftBand, room.rightBand);
  chart.Legend.WidthGroup = std::make_shared<LegendWidthGroup>();
  chart.Legend.WidthGroup->Keep(room.legendWidth);
}

PlotRoom Widest(const PlotRoom& a, const PlotRoom& b) {
  return {std::max(a.leftBand, b.leftBand), std::max(a.rightBand, b.rightBand), std::max(a.legendWidth, b.legendWidth)};
}

int LegendWidth(const TChart& chart) { return std::max(OwnLegendWidth(chart), GroupLegendWidth(chart)); }

bool LegendTakesRoom(const TChart& chart) {
  // A chart of a stack keeps the room of the legend another of the stack
  // shows, its own shown or not: their plots end at one x.
  if (GroupLegendWidth(chart) > 0) return true;
  return chart.Legend.Visible && !chart.Legend.Items(chart).empty();
}

std::vector<AxisLabel> AxisLabels(const TChartAxis& axis) {
  std::vector<AxisLabel> out;
  if (!axis.Visible || !axis.Labels || axis.LabelStyle == talNone) return out;
  const TChart& chart = *axis.ParentChart();
  const PixelRect r = chart.ChartRect();
  const TextMeasure& tm = CurrentTextMeasure();
  const int h = tm.TextHeight(axis.LabelsFont);
  const auto m = axis.GetMapping();
  // A start inside [edge, room - edge - size] where the room allows it: clear
  // of the chart's frame, drawn along its edges.
  const int edge = chart.Frame.Visible ? chart.Frame.Width + 1 : 0;
  auto inside = [edge](int start, int size, int room) { return std::max(edge, std::min(start, room - edge - size)); };
  if (axis.Horizontal()) {
    const int y = axis.OtherSide() ? r.Top : r.Bottom;
    const int top = axis.OtherSide() ? y - 2 - h : y + 2;
    int lastRight = -100000;
    for (auto& t : axis.Ticks()) {
      const double x = m.Map(t.Value);
      if (x < r.Left - 1 || x > r.Right + 1) continue;
      const int w = tm.TextWidth(axis.LabelsFont, t.Text);
      const int left = inside(static_cast<int>(x) - w / 2, w, chart.Width());
      if (left <= lastRight + 4) continue;
      out.push_back({std::move(t.Text), {left, top, left + w, top + h}, t.Value});
      lastRight = left + w;
    }
    return out;
  }
  const int x = axis.OtherSide() ? r.Right : r.Left;
  // Where a horizontal axis draws labels beside the plot, a label at that end
  // keeps to the plot's side of its edge, clear of the labels in the corner.
  auto labelled = [](const TChartAxis& a) { return a.Visible && a.Labels && a.LabelStyle != talNone; };
  const int lowest = labelled(chart.BottomAxis()) ? r.Bottom + 1 - h : chart.Height() - h;
  const int highest = labelled(chart.TopAxis()) ? r.Top - 1 : 0;
  for (auto& t : axis.Ticks()) {
    const double y = m.Map(t.Value);
    if (y < r.Top - 1 || y > r.Bottom + 1) continue;
    const int top = std::max(highest, std::min(static_cast<int>(y) - h / 2, lowest));
    // Labels a text's height apart touch; one moved in at an end of the axis
    // would lie over its neighbour, which is then left out.
    if (!out.empty() && top < out.back().Box.Bottom && top + h > out.back().Box.Top) continue;
    const int w = tm.TextWidth(axis.LabelsFont, t.Text);
    const int left = axis.OtherSide() ? x + 4 : x - 4 - w;
    out.push_back({std::move(t.Text), {left, top, left + w, top + h}, t.Value});
  }
  return out;
}

void TChart::Layout() const {
  // Measuring labels may ask for the increment, which asks for the layout:
  // the inner call keeps the positions of the outer one.
  if (inLayout_) return;
  struct Guard {
    bool& flag;
    explicit Guard(bool& f) : flag(f) { flag = true; }
    ~Guard() { flag = false; }
  } guard(inLayout_);
  const TextMeasure& tm = CurrentTextMeasure();
  PixelRect r;
  if (CustomChartRect) {
    r = ChartRectValue;
  } else {
    r.Left = width_ * MarginLeft / 100;
    r.Right = width_ - width_ * MarginRight / 100;
    r.Top = height_ * MarginTop / 100;
    r.Bottom = height_ - height_ * MarginBottom / 100;
    if (Title.Visible && !Title.Text.empty()) {
      // One text height per line of the title ("\n" between lines).
      const int lines = 1 + static_cast<int>(std::count(Title.Text.begin(), Title.Text.end(), '\n'));
      r.Top += lines * tm.TextHeight(Title.Font) + 2;
    }
    if (ReadoutShown()) r.Right -= Readout.Width + 4;
    if (LegendTakesRoom(*this)) {
      if (Legend.Alignment == laRight) r.Right -= LegendWidth(*this) + 4;
      if (Legend.Alignment == laLeft) r.Left += LegendWidth(*this) + 4;
    }
    r.Left += std::max(VerticalBand(*leftAxis_, tm), EdgeGroup ? EdgeGroup->LeftBand() : 0);
    r.Right -= std::max(VerticalBand(*rightAxis_, tm), EdgeGroup ? EdgeGroup->RightBand() : 0);
    r.Bottom -= HorizontalBand(*bottomAxis_, tm);
    r.Top += HorizontalBand(*topAxis_, tm);
    if (r.Right <= r.Left) r.Right = r.Left + 1;
    if (r.Bottom <= r.Top) r.Bottom = r.Top + 1;
  }
  topMarkBand_ = MarkBandHeight(*this, tm);
  leftAxis_->band_ = VerticalBand(*leftAxis_, tm);
  rightAxis_->band_ = VerticalBand(*rightAxis_, tm);
  bottomAxis_->band_ = HorizontalBand(*bottomAxis_, tm);
  topAxis_->band_ = HorizontalBand(*topAxis_, tm);
  auto place = [&](TChartAxis& a) {
    if (a.Horizontal()) {
      a.startPos_ = r.Left + static_cast<int>(r.Width() * a.StartPosition / 100.0) + a.MinimumOffset;
      a.endPos_ = r.Left + static_cast<int>(r.Width() * a.EndPosition / 100.0) - a.MaximumOffset;
    } else {
      a.startPos_ = r.Top + static_cast<int>(r.Height() * a.StartPosition / 100.0) + a.MaximumOffset + topMarkBand_;
      a.endPos_ = r.Top + static_cast<int>(r.Height() * a.EndPosition / 100.0) - a.MinimumOffset;
    }
    if (a.endPos_ == a.startPos_) a.endPos_ = a.startPos_ + 1;
  };
  place(*leftAxis_);
  place(*rightAxis_);
  place(*bottomAxis_);
  place(*topAxis_);
  for (const auto& a : customAxes_) place(*a);
  // A value's mark that would not fit between its point and the plot's edge
  // would be pushed back over the values: the vertical axes leave it room.
  const ValueMarkRoom room = ValueMarkRoomOf(*this, r, tm);
  if (room.head > 0 || room.foot > 0) {
    auto shrink = [&](TChartAxis& a) {
      if (a.Horizontal()) return;
      a.startPos_ += room.head;
      a.endPos_ -= room.foot;
      if (a.endPos_ <= a.startPos_) a.endPos_ = a.startPos_ + 1;
    };
    shrink(*leftAxis_);
    shrink(*rightAxis_);
    for (const auto& a : customAxes_) shrink(*a);
  }
  layoutRect_ = r;
}

bool TChart::ReadoutShown() const {
  if (Readout.Width <= 0) return false;
  for (const auto& t : tools_)
    if (t->Kind() == tkCursor && t->Active) return true;
  return false;
}

PixelRect TChart::ReadoutRect() const {
  if (!ReadoutShown()) return {};
  const PixelRect plot = ChartRect();
  const int right = width_ - width_ * MarginRight / 100 - 1;
  return {std::max(0, right - Readout.Width), plot.Top, right, plot.Bottom};
}

PixelRect TChart::ChartRect() const {
  Layout();
  return layoutRect_;
}

int TChart::TopMarkBand() const {
  Layout();
  return topMarkBand_;
}

TChartAxis* TChart::AxisAt(int x, int y) const {
  const PixelRect r = ChartRect();
  if (leftAxis_->Visible && x < r.Left && x >= r.Left - leftAxis_->band_ && y >= r.Top && y <= r.Bottom)
    return leftAxis_.get();
  if (rightAxis_->Visible && x > r.Right && x <= r.Right + rightAxis_->band_ && y >= r.Top && y <= r.Bottom)
    return rightAxis_.get();
  if (bottomAxis_->Visible && y > r.Bottom && y <= r.Bottom + bottomAxis_->band_ && x >= r.Left && x <= r.Right)
    return bottomAxis_.get();
  if (topAxis_->Visible && y < r.Top && y >= r.Top - topAxis_->band_ && x >= r.Left && x <= r.Right)
    return topAxis_.get();
  return nullptr;
}

void TChart::ZoomRect(double x0, double x1, double y0, double y1) {
  auto save = [](const TChartAxis& a) { return AxisState{a.Automatic, a.Minimum, a.Maximum}; };
  zoomStack_.push_back({save(*bottomAxis_), save(*leftAxis_)});
  bottomAxis_->SetMinMax(std::min(x0, x1), std::max(x0, x1));
  leftAxis_->SetMinMax(std::min(y0, y1), std::max(y0, y1));
  if (OnZoom) OnZoom(this);
  Repaint();
}

void TChart::UndoZoom() {
  if (zoomStack_.empty()) return;
  auto restore = [](TChartAxis& a, const AxisState& s) {
    a.Automatic = s.automatic;
    a.Minimum = s.minimum;
    a.Maximum = s.maximum;
  };
  restore(*bottomAxis_, zoomStack_.front()[0]);
  restore(*leftAxis_, zoomStack_.front()[1]);
  zoomStack_.clear();
  if (OnUndoZoom) OnUndoZoom(this);
  Repaint();
}

void TChart::MouseDown(MouseButton b, unsigned shift, int x, int y) {
  for (const auto& t : tools_)
    if (t->Kind() == tkDragMarks && b == mbLeft) static_cast<TDragMarksTool*>(t.get())->MouseDown(x, y);
  for (const auto& t : tools_)
    if (t->Kind() == tkColorBand && b == mbLeft && t->Active) static_cast<TColorBandTool*>(t.get())->MouseDown(x, y);
  // Series click events: a point, or a visible mark, under the mouse.
  for (int si = SeriesCount() - 1; si >= 0 && b == mbLeft; --si) {
    ChartSeries* s = Series(si);
    if (!s->OnClick || !s->Active) continue;
    int hit = s->Clicked(x, y);
    for (int i = 0; hit < 0 && s->Marks.Visible && i < s->Count() && i < 2000; ++i) {
      const PixelRect r = MarkRect(*s, i);
      if (x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom) hit = i;
    }
    if (hit >= 0) {
      TrackedPtr<TChart> alive(this);
      s->OnClick(s, hit);
      if (!alive) return;  // the handler freed the chart
      break;
    }
  }
  TrackedPtr<TChart> alive(this);
  if (OnMouseDown) OnMouseDown(this, b, shift, x, y);
  if (!alive) return;  // a handler may free the chart
  if (TChartAxis* a = AxisAt(x, y); a && OnClickAxis) OnClickAxis(this, a, b, shift, x, y);
}

void TChart::MouseMove(unsigned shift, int x, int y) {
  bool dragging = false;
  for (const auto& t : tools_) {
    if (t->Kind() == tkDragMarks) {
      auto* d = static_cast<TDragMarksTool*>(t.get());
      if (d->Dragging()) {
        d->MouseMove(x, y);
        dragging = true;
      }
    }
  }
  for (size_t i = 0; i < tools_.size(); ++i) {
    if (tools_[i]->Kind() != tkColorBand) continue;
    auto* band = static_cast<TColorBandTool*>(tools_[i].get());
    if (!band->Dragging()) continue;
    TrackedPtr<TChart> still(this);
    band->MouseMove(x, y);
    if (!still) return;  // the change handler freed the chart
    dragging = true;
  }
  TrackedPtr<TChart> alive(this);
  if (!dragging) {
    // A snap handler may change the tools or free the chart.
    for (size_t i = 0; alive && i < tools_.size(); ++i)
      if (tools_[i]->Kind() == tkCursor) static_cast<TCursorTool*>(tools_[i].get())->MouseMove(x, y);
  }
  if (!alive) return;
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TChart::MouseUp(MouseButton b, unsigned shift, int x, int y) {
  for (const auto& t : tools_)
    if (t->Kind() == tkDragMarks) static_cast<TDragMarksTool*>(t.get())->MouseUp();
  for (const auto& t : tools_)
    if (t->Kind() == tkColorBand) static_cast<TColorBandTool*>(t.get())->MouseUp();
  if (OnMouseUp) OnMouseUp(this, b, shift, x, y);
}

bool TColorBandTool::MouseDown(int x, int) {
  TChart* c = ParentChart();
  if (!c || !Active) return false;
  const TChartAxis& a = c->BottomAxis();
  const double start = a.CalcPosValue(StartValue), end = a.CalcPosValue(EndValue);
  if (EndLineDraggable && std::abs(x - end) <= 3)
    edge_ = 2;
  else if (StartLineDraggable && std::abs(x - start) <= 3)
    edge_ = 1;
  return edge_ != 0;
}

void TColorBandTool::MouseMove(int x, int) {
  TChart* c = ParentChart();
  if (!c || edge_ == 0) return;
  DragEdgeTo(edge_, c->BottomAxis().CalcPosPoint(x));
}

void TColorBandTool::MouseUp() { edge_ = 0; }

void TColorBandTool::DragEdgeTo(int edge, double value) {
  (edge == 1 ? StartValue : EndValue) = value;
  if (OnChange) OnChange(this);
  if (TChart* c = ParentChart()) c->Repaint();
}

void TChart::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TChart::KeyDown(uint16_t& key, unsigned shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TChart::Repaint() {
  ++repaints_;
  if (host_) host_->ChartRepaint(*this);
}

// ---------------------------------------------------------------- marks geometry
bool ColumnsOf(const TChartAxis::Mapping& axis, const PixelRect& r, ColumnMapping& columns) {
  columns.v0 = axis.vmin;
  columns.p0 = axis.p0;
  columns.scale = (axis.vmax - axis.vmin) != 0 ? (axis.p1 - axis.p0) / (axis.vmax - axis.vmin) : 0;
  columns.log = axis.log;
  columns.left = r.Left;
  columns.right = r.Right;
  return columns.scale > 0;
}

bool LineColumns(const ChartSeries& s, ColumnMapping& columns) {
  const TChartAxis* axis = s.GetHorizAxis();
  if (!axis || !s.ParentChart()) return false;
  return ColumnsOf(axis->GetMapping(), s.ParentChart()->ChartRect(), columns);
}

void ThinToLayout(TChart& chart) {
  for (int i = 0; i < chart.SeriesCount(); ++i) {
    ChartSeries& s = *chart.Series(i);
    ColumnMapping columns;
    if (s.Thinned() && LineColumns(s, columns) && !s.DrawsExactlyIn(columns)) s.ThinAgain(columns);
  }
}

std::vector<std::string> MarkLines(const ChartSeries& s, int index) {
  std::string text;
  switch (s.Marks.Style) {
    case smsValue: text = FormatFloatPicture("0.###", s.YValue(index)); break;
    case smsXValue: text = FormatFloatPicture("0.###", s.XValue(index)); break;
    case smsLabelValue: text = s.Label(index) + " " + FormatFloatPicture("0.###", s.YValue(index)); break;
    case smsLabel:
      text = s.Label(index);
      if (text.empty()) text = FormatFloatPicture("0.###", s.YValue(index));
      break;
  }
  std::vector<std::string> lines;
  if (!s.Marks.MultiLine) {
    for (char& c : text)
      if (c == '\r' || c == '\n') c = ' ';
    lines.push_back(text);
    return lines;
  }
  std::string cur;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
  }
  lines.push_back(cur);
  return lines;
}

namespace {
void Shift(PixelRect& r, int dx, int dy) {
  r.Left += dx;
  r.Right += dx;
  r.Top += dy;
  r.Bottom += dy;
}
// Whatever reaches over an edge is moved in (the top and the left edge win
// in a room too small for the mark).
void KeepMarkInside(PixelRect& r, const PixelRect& bounds) {
  if (r.Bottom > bounds.Bottom) Shift(r, 0, bounds.Bottom - r.Bottom);
  if (r.Top < bounds.Top) Shift(r, 0, bounds.Top - r.Top);
  if (r.Right > bounds.Right) Shift(r, bounds.Right - r.Right, 0);
  if (r.Left < bounds.Left) Shift(r, bounds.Left - r.Left, 0);
}
bool Overlap(const PixelRect& a, const PixelRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}
// A value's mark that reaches into a mark riding at the top (a swell's level
// beside an interruption's length) steps sideways past it, to the right, or
// to the left where the right has no room.
void ClearOfTopMarks(PixelRect& r, const TChart& chart, const ChartSeries& own, const PixelRect& bounds) {
  constexpr int kGap = 2;
  for (int i = 0; i < chart.SeriesCount(); ++i) {
    const ChartSeries& s = *chart.Series(i);
    if (&s == &own || !s.Active || !s.Marks.Visible || !s.Marks.AtTop || !s.GetHorizAxis()) continue;
    const TChartAxis& h = *s.GetHorizAxis();
    const double lo = std::min(h.Min(), h.Max()), hi = std::max(h.Min(), h.Max());
    for (int k = 0; k < s.Count(); ++k) {
      if (s.IsNull(k) || s.XValue(k) < lo || s.XValue(k) > hi) continue;
      const PixelRect top = MarkRect(s, k);
      if (!Overlap(r, top)) continue;
      const int right = top.Right + kGap - r.Left, left = top.Left - kGap - r.Right;
      Shift(r, r.Right + right <= bounds.Right || r.Left + left < bounds.Left ? right : left, 0);
    }
  }
}
}  // namespace

void FitMarkRect(PixelRect& r, int pointY, int arrowLength, const PixelRect& bounds) {
  const int h = r.Height();
  const int gap = std::abs(arrowLength);
  // Over the edge on its side of the point: to the other side of it.
  if (r.Bottom <= pointY && r.Top < bounds.Top && pointY + gap + h <= bounds.Bottom) {
    r.Top = pointY + gap;
    r.Bottom = r.Top + h;
  } else if (r.Top >= pointY && r.Bottom > bounds.Bottom && pointY - gap - h >= bounds.Top) {
    r.Bottom = pointY - gap;
    r.Top = r.Bottom - h;
  }
  KeepMarkInside(r, bounds);
}

PixelRect MarkRect(const ChartSeries& s, int index) {
  PixelRect r;
  TChartAxis* ha = s.GetHorizAxis();
  TChartAxis* va = s.GetVertAxis();
  if (!ha || !va || index < 0 || index >= s.Count()) return r;
  const TextMeasure& tm = CurrentTextMeasure();
  const auto lines = MarkLines(s, index);
  int w = 0;
  for (const auto& l : lines) w = std::max(w, tm.TextWidth(s.Marks.Font, l));
  w += 6;
  const int h = static_cast<int>(lines.size()) * tm.TextHeight(s.Marks.Font) + 4;
  const int px = static_cast<int>(ha->CalcPosValue(s.XValue(index)));
  const int len = MarkArrowLength(s, index);
  r.Left = px - w / 2;
  r.Right = r.Left + w;
  if (s.Marks.AtTop) {
    // In the band at the top of the plot, whole inside it.
    const PixelRect plot = s.ParentChart()->ChartRect();
    r.Top = plot.Top + kMarkBandGap;
    r.Bottom = r.Top + h;
    if (r.Right > plot.Right) Shift(r, plot.Right - r.Right, 0);
    if (r.Left < plot.Left) Shift(r, plot.Left - r.Left, 0);
    int dx, dy;
    s.Marks.Offset(index, dx, dy);
    Shift(r, dx, dy);
    return r;
  }
  const int py = static_cast<int>(va->CalcPosValue(s.PlacedYValue(index)));
  if (len >= 0) {
    r.Bottom = py - len;
    r.Top = r.Bottom - h;
  } else {
    r.Top = py - len;
    r.Bottom = r.Top + h;
  }
  // The mark of a point in view stays whole inside what it is drawn in; the
  // user's drag moves it from there. That of a point pinned beyond an end of
  // its axis stays on the far side of it, in the room the axis leaves there,
  // over no value.
  const TChart& chart = *s.ParentChart();
  const PixelRect bounds = s.Marks.Clip ? chart.ChartRect() : PixelRect{0, 0, chart.Width(), chart.Height()};
  const bool beyond = s.PlacedYValue(index) != s.YValue(index);
  if (px >= bounds.Left && px <= bounds.Right && py >= bounds.Top && py <= bounds.Bottom) {
    if (beyond) {
      KeepMarkInside(r, bounds);
    } else {
      FitMarkRect(r, py, len, bounds);
    }
    ClearOfTopMarks(r, chart, s, bounds);
  }
  int dx, dy;
  s.Marks.Offset(index, dx, dy);
  Shift(r, dx, dy);
  return r;
}

}  // namespace ks::charts
