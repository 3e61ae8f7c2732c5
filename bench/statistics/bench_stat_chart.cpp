// Draws the statistics page's histogram offscreen at 1600 x 900: a histogram
// of the fallback step with one million bars beside the same chart with one
// thousand bars, measured in the same run (milliseconds per frame, median).
// Both charts are filled by the statistics engine from a value list whose
// wide spread gives the fallback step. KESTRUM_BENCH_SMALL=1 changes nothing:
// the sizes are the target's.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/charts/kit/chart.h"
#include "app/charts/kit/chart_painter.h"
#include "app/pages/statistics/stat_summary.h"
#include "app/platform/numtext.h"

using namespace ks;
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

// n values one step apart plus one far above them: the spread is beyond the
// step table, so the step is the fallback 0.005 and nearly every value is a bar.
void Fill(charts::TChart& chart, size_t n) {
  chart.SetBounds(0, 0, 1600, 900);
  statistics::StatCaptions captions;
  captions.parameter = "Vrms ph-n";
  statistics::PrepareStatisticsChart(chart, captions);
  std::vector<double> values;
  values.reserve(n + 1);
  for (size_t i = 0; i < n; ++i) values.push_back(200.0 + 0.005 * static_cast<double>(i) + 0.001);
  values.push_back(1.0e7);
  statistics::AddHistogram(chart, values);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  charts::InstallQtChartEnvironment();
  charts::TChart big, small;
  Fill(big, 1'000'000);
  Fill(small, 1'000);
  const int bigBars = big.Series(0)->Count();
  const int smallBars = small.Series(0)->Count();
  auto frame = [](const charts::TChart& c) {
    QImage img = charts::RenderCharts({&c}, 1600, 900);
    if (img.isNull()) std::abort();
  };
  frame(big);
  frame(small);
  const double bigMs = MedianMs(15, [&] { frame(big); });
  const double smallMs = MedianMs(15, [&] { frame(small); });
  std::printf("%12s %12s\n", "bars", "frame ms");
  ks::num::PrintC("%12d %12.2f\n", smallBars, smallMs);
  ks::num::PrintC("%12d %12.2f\n", bigBars, bigMs);
  std::printf("(target: under 100 ms per frame with a million bars)\n");
  ks::num::PrintC("stat_chart: %.2f ms, baseline %.2f ms, ratio %.2f\n", bigMs, smallMs, bigMs / smallMs);
  return 0;
}
