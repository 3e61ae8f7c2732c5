// One cursor read-out on a Voltage and Current page of 8 charts with 6 series
// each, the cursor on the last point, beside one std::find pass over the
// reference series' X values, measured in the same run.
// KESTRUM_BENCH_SMALL=1 uses 100 thousand points instead of 1 million.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/charts/cursor_readout.h"
#include "app/charts/graficos_panel.h"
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

class BenchView : public PanelView {
 public:
  int ActivePageIndex() const override { return kPageVoltsAmps; }
  GraficosPanel* PanelOfPage(int page) override { return page == kPageVoltsAmps ? &panel : nullptr; }
  int PageOfSheet(const TTabSheet*) const override { return -1; }
  void RedrawPageCharts() override {}
  GraficosPanel panel;
};

class BenchMain : public PanelMainWindow {
 public:
  TColor TraceColor(const std::string&) const override { return clBlack; }
  void SetTraceColor(const std::string&, TColor) override {}
  TColor PreferenceColor(int, const std::string&) const override { return clBlack; }
  void* PopupMenuChart() override { return nullptr; }
  PanelView* ActivePanelView() override { return &view; }
  bool MainBoxChecked(std::string_view) const override { return true; }
  BenchView view;
};

}  // namespace

int main() {
  const bool small = std::getenv("KESTRUM_BENCH_SMALL") != nullptr;
  const int points = small ? 100000 : 1000000;
  BenchMain main;
  InstallPanelMainWindow(&main);
  GraficosPanel& panel = main.view.panel;
  const char* titles[] = {"U Max", "U Avg", "U Min", "I Max", "I Avg", "I Min"};
  for (int i = 0; i < kPanelCharts; ++i) {
    TChart* c = panel.CreatePanelChart(i, nullptr);
    panel.exists[i] = panel.shown[i] = true;
    for (const char* t : titles) {
      auto* s = c->AddNew<TFastLineSeries>();
      s->Title = t;
      for (int k = 0; k < points; ++k) s->AddXY(46000.0 + k / 144.0, 230.0 + (k % 7));
    }
  }
  PanelState().CurrentChart = panel.charts[0];
  PanelState().ReferenceSeriesIndex = 0;
  const std::vector<double>& xs = panel.charts[0]->Series(0)->XValues();
  const double x = xs.back();
  const double snap = MedianMs(9, [&] { RunCursorReadout(main, x); });
  long found = 0;
  const double floor = MedianMs(9, [&] { found += std::find(xs.begin(), xs.end(), x) - xs.begin(); });
  std::printf("(8 charts x 6 series, %d points; cursor on the last point; baseline: one std::find over the X values)\n",
              points);
  ks::num::PrintC("readout: %.3f ms, baseline %.3f ms, ratio %.2f\n", snap, floor, snap / (floor > 0 ? floor : 1e-9));
  InstallPanelMainWindow(nullptr);
  return found > 0 ? 0 : 1;
}
