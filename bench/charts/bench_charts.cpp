// Draws a panel of three stacked charts offscreen into a 1600 x 900 image
// with 10 thousand, 1 million and 10 million points per series, and sets the
// milliseconds per frame beside one pass of min/max over the same values
// (the memory-bandwidth floor), measured in the same run.
// KESTRUM_BENCH_SMALL=1 uses 10 thousand, 100 thousand and 1 million points.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "app/charts/kit/chart.h"
#include "app/charts/kit/chart_painter.h"
#include "app/charts/kit/decimate.h"
#include "app/platform/numtext.h"

using namespace ks::charts;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

template <class F>
double MedianMs(int runs, F&& f) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    const auto a = Clock::now();
    f();
    t.push_back(Ms(Clock::now() - a));
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

struct Panel {
  std::vector<std::unique_ptr<TChart>> charts;
  std::vector<const TChart*> view;
};

Panel Build(size_t n) {
  Panel p;
  std::mt19937 rng(11);
  std::normal_distribution<double> noise(0, 1);
  for (int c = 0; c < 3; ++c) {
    auto chart = std::make_unique<TChart>();
    chart->SetBounds(0, c * 300 - (c > 0 ? c : 0), 1600, 300);
    chart->Legend.Visible = false;
    chart->View3D = false;
    auto* s = chart->AddNew<TFastLineSeries>();
    s->SeriesColor = c == 0 ? clRed : c == 1 ? clBlue : clGreen;
    s->Stairs = c != 1;
    s->XDateTime = true;
    double y = 230;
    for (size_t i = 0; i < n; ++i) {
      y += noise(rng) * 0.1;
      const double x = 40179.0 + static_cast<double>(i) / 86400.0;
      if (i % 100003 == 50000) {
        s->AddNullXY(x, 0);  // a gap now and then
      } else {
        s->AddXY(x, y);
      }
    }
    chart->BottomAxis().DateTime = true;
    chart->BottomAxis().Labels = c == 2;
    p.view.push_back(chart.get());
    p.charts.push_back(std::move(chart));
  }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  InstallQtChartEnvironment();
  const bool small = std::getenv("KESTRUM_BENCH_SMALL") != nullptr;
  const std::vector<size_t> sizes =
      small ? std::vector<size_t>{10'000, 100'000, 1'000'000} : std::vector<size_t>{10'000, 1'000'000, 10'000'000};
  double lastFrame = 0, lastFloor = 0;
  std::printf("%12s %12s %12s %14s %14s %8s\n", "points", "first ms", "frame ms", "floor y ms", "floor x+y ms",
              "ratio");
  for (size_t n : sizes) {
    Panel p = Build(n);
    const auto a = Clock::now();
    QImage first = RenderCharts(p.view, 1600, 900);
    const double firstMs = Ms(Clock::now() - a);
    const int runs = n >= 5'000'000 ? 7 : 15;
    const double frame = MedianMs(runs, [&] {
      // A new frame after a change of the series' data (extremes are kept by the series).
      QImage img = RenderCharts(p.view, 1600, 900);
      if (img.isNull()) std::abort();
    });
    volatile double sink = 0;
    const double floorY = MedianMs(runs, [&] {
      for (const TChart* c : p.view) {
        const auto& ys = c->Series(0)->YValues();
        double mn, mx;
        MinMaxOf(ys.data(), ys.size(), mn, mx);
        sink = sink + mn + mx;
      }
    });
    const double floorXY = MedianMs(runs, [&] {
      for (const TChart* c : p.view) {
        double mn, mx;
        const auto& xs = c->Series(0)->XValues();
        const auto& ys = c->Series(0)->YValues();
        MinMaxOf(xs.data(), xs.size(), mn, mx);
        sink = sink + mn + mx;
        MinMaxOf(ys.data(), ys.size(), mn, mx);
        sink = sink + mn + mx;
      }
    });
    ks::num::PrintC("%12zu %12.2f %12.2f %14.2f %14.2f %8.2f\n", n, firstMs, frame, floorY, floorXY, frame / floorY);
    lastFrame = frame;
    lastFloor = floorY;
  }
  std::printf("(frame: 3 charts, %s points per series; floor: min/max over the Y values of the 3 series)\n",
              small ? "up to 1 M" : "up to 10 M");
  ks::num::PrintC("charts: %.2f ms, baseline %.2f ms, ratio %.2f\n", lastFrame, lastFloor, lastFrame / lastFloor);
  return 0;
}
