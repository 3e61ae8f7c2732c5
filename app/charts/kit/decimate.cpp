/*
 * Thins a line series to a few points per pixel column. DecimateLine clears the output and picks
 * one of two walks: sorted, linear X is cut into columns by binary search, anything else is
 * grouped point by point. Both hand each finished column to an Emitter, which appends its points
 * and starts a new run after a gap. Consecutive points in one column form a group, so unsorted X
 * may visit a column repeatedly.
 */
#include "app/charts/kit/decimate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ks::charts {

// Keeps four independent pairs of extremes, merged at the end. With no number in v, mn stays +inf
// and mx -inf, so the final comparison returns false.
bool MinMaxOf(const double* v, size_t n, double& mn, double& mx) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  double a0 = inf, a1 = inf, a2 = inf, a3 = inf;
  double b0 = -inf, b1 = -inf, b2 = -inf, b3 = -inf;
  size_t i = 0;
  // x < a ? x : a keeps the accumulator when x is NaN.
  for (; i + 4 <= n; i += 4) {
    a0 = v[i] < a0 ? v[i] : a0;
    a1 = v[i + 1] < a1 ? v[i + 1] : a1;
    a2 = v[i + 2] < a2 ? v[i + 2] : a2;
    a3 = v[i + 3] < a3 ? v[i + 3] : a3;
    b0 = v[i] > b0 ? v[i] : b0;
    b1 = v[i + 1] > b1 ? v[i + 1] : b1;
    b2 = v[i + 2] > b2 ? v[i + 2] : b2;
    b3 = v[i + 3] > b3 ? v[i + 3] : b3;
  }
  for (; i < n; ++i) {
    a0 = v[i] < a0 ? v[i] : a0;
    b0 = v[i] > b0 ? v[i] : b0;
  }
  mn = std::min(std::min(a0, a1), std::min(a2, a3));
  mx = std::max(std::max(b0, b1), std::max(b2, b3));
  return mn <= mx;
}

namespace {

constexpr double kFar = 1e6;  // pixel bound for points far off the plot

struct Emitter {
  DecimatedLine& out;
  bool newRun = true;

  void Point(double px, double y) {
    if (newRun) {
      out.runStarts.push_back(out.px.size());
      newRun = false;
    }
    out.px.push_back(std::clamp(px, -kFar, kFar));
    out.y.push_back(y);
  }
  // One column's points: first, the two extremes, last.
  void Column(double centre, double fx, double fy, double lx, double ly, double mn, double mx, size_t count) {
    Point(fx, fy);
    if (count == 1) return;
    if (count > 2) {
      // The extreme nearer the first value goes first, and one equal to its neighbour is dropped.
      // With first 7, min 1, max 9, last 3 the column becomes 7, 9, 1, 3; with last 1 it is 7, 9,
      // 1.
      const bool minFirst = std::fabs(fy - mn) <= std::fabs(fy - mx);
      const double a = minFirst ? mn : mx, b = minFirst ? mx : mn;
      if (a != fy) Point(centre, a);
      if (b != a && b != ly) Point(centre, b);
    }
    Point(lx, ly);
  }
  void Gap() { newRun = true; }
};

double MapX(const ColumnMapping& m, double x) {
  // Zero and negative values have no logarithm; as -inf they fall into the column left of the
  // plot, and Point clamps them to -kFar.
  if (m.log) x = x > 0 ? std::log10(x) : -std::numeric_limits<double>::infinity();
  return PixelOfValue(m, x);
}

long ColumnOf(const ColumnMapping& m, double px) { return ColumnOfPixel(m, px); }

// Any order of X: point by point.
void DecimateGeneral(const double* xs, const double* ys, size_t n, const int32_t* nulls, size_t nullCount,
                     const ColumnMapping& m, Emitter& em) {
  size_t nextNull = 0;
  bool open = false;
  long col = 0;
  double fx = 0, fy = 0, lx = 0, ly = 0, mn = 0, mx = 0;
  size_t count = 0;
  auto flush = [&]() {
    if (open) em.Column(col + 0.5, fx, fy, lx, ly, mn, mx, count);
    open = false;
  };
  for (size_t i = 0; i < n; ++i) {
    // One cursor follows i through nulls, so the indices must ascend without repeats: a repeated
    // one would hold the cursor back and later gaps would be missed. A NaN, by contrast, is
    // skipped without breaking the run.
    if (nextNull < nullCount && static_cast<size_t>(nulls[nextNull]) == i) {
      ++nextNull;
      flush();
      em.Gap();
      continue;
    }
    const double y = ys[i];
    if (std::isnan(y) || std::isnan(xs[i])) continue;
    const double px = MapX(m, xs[i]);
    const long c = ColumnOf(m, px);
    if (open && c == col) {
      lx = px;
      ly = y;
      mn = std::min(mn, y);
      mx = std::max(mx, y);
      ++count;
      continue;
    }
    flush();
    open = true;
    col = c;
    fx = lx = px;
    fy = ly = mn = mx = y;
    count = 1;
  }
  flush();
}

// Increasing X: whole columns at a time, found by binary search, so only the
// Y values of the plotted stretch are read.
void DecimateSorted(const double* xs, const double* ys, size_t n, const int32_t* nulls, size_t nullCount,
                    const ColumnMapping& m, Emitter& em) {
  auto valueAt = [&](double px) { return ValueOfPixel(m, px); };
  const double vLeft = valueAt(m.left), vRight = valueAt(m.right);
  size_t lo = static_cast<size_t>(std::lower_bound(xs, xs + n, vLeft) - xs);
  size_t hi = static_cast<size_t>(std::upper_bound(xs, xs + n, vRight) - xs);
  // Takes one more point on each side, so the line enters and leaves the plot at its true slope.
  // For X = 0..9 and a plot from 2.5 to 5.5, lo goes from 3 to 2 and hi from 6 to 7: points 2 to
  // 6.
  lo = lo > 0 ? lo - 1 : 0;
  hi = std::min(n, hi + 1);
  const int32_t* nb = nulls;
  const int32_t* ne = nulls + nullCount;
  const int32_t* np = std::lower_bound(nb, ne, static_cast<int32_t>(lo));
  // A null just before the stretch still breaks the line into it.
  size_t i = lo;
  while (i < hi) {
    const double px = MapX(m, xs[i]);
    const long c = ColumnOf(m, px);
    size_t e;
    if (c >= m.right) {
      e = hi;
    } else {
      const double edge = valueAt(static_cast<double>(c + 1));
      // Searching from i + 1 makes e advance by at least one point, even if rounding puts the edge
      // value at or below xs[i].
      e = static_cast<size_t>(std::lower_bound(xs + i + 1, xs + hi, edge) - xs);
      if (e <= i) e = i + 1;
    }
    // Split [i, e) at the null points inside it.
    size_t s = i;
    while (s < e) {
      while (np != ne && static_cast<size_t>(*np) < s) ++np;
      size_t stop = (np != ne && static_cast<size_t>(*np) < e) ? static_cast<size_t>(*np) : e;
      if (stop > s) {
        // NaN ends are trimmed because the first and last points are drawn as they are; MinMaxOf
        // skips those in between.
        size_t f = s;
        while (f < stop && std::isnan(ys[f])) ++f;
        size_t l = stop;
        while (l > f && std::isnan(ys[l - 1])) --l;
        if (f < l) {
          double mn, mx;
          MinMaxOf(ys + f, l - f, mn, mx);
          em.Column(c + 0.5, MapX(m, xs[f]), ys[f], MapX(m, xs[l - 1]), ys[l - 1], mn, mx, l - f);
        }
      }
      if (stop < e) {
        em.Gap();
        s = stop + 1;
      } else {
        s = e;
      }
    }
    i = e;
  }
}

}  // namespace

void DecimateLine(const double* xs, const double* ys, size_t n, const int32_t* nulls, size_t nullCount, bool xSorted,
                  const ColumnMapping& m, DecimatedLine& out) {
  out.clear();
  Emitter em{out};
  // Written as a negation so that a NaN scale is refused too; out is already empty by then.
  if (n == 0 || !(m.scale > 0) || !std::isfinite(m.scale)) return;
  // The sorted walk turns column edges back into X values with ValueOfPixel, which inverts only
  // the linear mapping.
  if (xSorted && !m.log) {
    DecimateSorted(xs, ys, n, nulls, nullCount, m, em);
  } else {
    DecimateGeneral(xs, ys, n, nulls, nullCount, m, em);
  }
}

}  // namespace ks::charts
