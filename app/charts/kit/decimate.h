// Decimation of a line series to the pixel columns of its plot: within each
// column only the first point, the smallest and largest value and the last
// point are kept, so the drawn line covers exactly the pixels of the full
// line while a 10-million-point series costs about one pass over its values.
// Null points break the line (gaps); NaN values are not drawn. Stairs are
// drawn from the kept points by the renderer and stay exact, because all
// points of one column share that column.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ks::charts {

struct ColumnMapping {
  // pixel = p0 + (value - v0) * scale; scale > 0. Columns are whole pixels
  // [c, c + 1); only columns left .. right - 1 are on the plot.
  double v0 = 0;
  double p0 = 0;
  double scale = 1;
  bool log = false;  // values are mapped through log10 first
  int left = 0;
  int right = 1;
  bool operator==(const ColumnMapping&) const = default;
};

// The steps of the mapping the decimation takes, shared with the series that
// thin their points for it (ChartSeries::ThinToColumns), so both place every
// point in the same column. Not logarithmic.
inline double PixelOfValue(const ColumnMapping& m, double x) { return m.p0 + (x - m.v0) * m.scale; }
// The column of a pixel; the pixels left and right of the plot make one
// column on each side (left - 1 and right).
inline long ColumnOfPixel(const ColumnMapping& m, double px) {
  if (!(px >= m.left)) return m.left - 1;  // also -inf and NaN
  if (px >= m.right) return m.right;
  return static_cast<long>(std::floor(px));
}
// The value at a pixel.
inline double ValueOfPixel(const ColumnMapping& m, double px) { return m.v0 + (px - m.p0) / m.scale; }

struct DecimatedLine {
  std::vector<double> px;         // fractional pixel column of each kept point
  std::vector<double> y;          // its value
  std::vector<size_t> runStarts;  // first kept point of each unbroken run
  void clear() {
    px.clear();
    y.clear();
    runStarts.clear();
  }
  size_t Runs() const { return runStarts.size(); }
};

// xs, ys: n points; nulls: sorted indices of null points. Points off the plot
// are folded into one column on each side, so lines leave the plot with
// their true slope.
void DecimateLine(const double* xs, const double* ys, size_t n, const int32_t* nulls, size_t nullCount, bool xSorted,
                  const ColumnMapping& m, DecimatedLine& out);

// Smallest and largest value of v[0 .. n), NaN skipped; false when none.
bool MinMaxOf(const double* v, size_t n, double& mn, double& mx);

}  // namespace ks::charts
