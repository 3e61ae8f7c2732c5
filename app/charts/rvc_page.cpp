/*
 * Draws voltage change events as bars and as two counts over a sliding day. FillRvcSeries classes
 * each record by its level and feeds both DayCount lines, which queue an expiry one day after each
 * counted event and step down when a later event reaches it. Records must come in time order,
 * since the queue is read forward.
 */
#include "app/charts/rvc_page.h"

#include "app/model/record_kinds.h"

namespace ks::charts {

namespace {

constexpr TColor kGreen = 0x008000;
constexpr TColor kRed = 0x0000FF;

// One counting line: its running count and the pending expiry times, read
// from a position that only moves forward.
struct DayCount {
  explicit DayCount(ChartSeries* s) : series(s) {}
  ChartSeries* series;
  int count = 0;
  std::vector<double> expiries;
  size_t next = 0;

  void Expire(double t) {
    // Equal times expire first, so events exactly one day apart do not overlap. Events at 10.25
    // and 11.0 give 1, then 2; a next event at 11.5 first adds the drop to 1 at 11.25, then counts
    // 2.
    for (; next < expiries.size() && expiries[next] <= t; ++next) {
      --count;
      series->AddXY(expiries[next], count);
    }
  }
  void Count(double t) {
    Expire(t);
    ++count;
    series->AddXY(t, count);
    expiries.push_back(t + 1.0);
  }
  void Hold(double t) {
    Expire(t);
    series->AddXY(t, count);
  }
};

TFastLineSeries* StairLine(TChart& chart, TColor colour) {
  auto* s = chart.AddNew<TFastLineSeries>();
  s->SeriesColor = colour;
  s->Stairs = true;
  s->XDateTime = true;
  return s;
}

BarSeries* Bars(TChart& chart, TColor colour) {
  auto* s = chart.AddNew<BarSeries>();
  s->SeriesColor = colour;
  s->Marks.Visible = false;
  s->BarWidthPercent = 20;
  s->XDateTime = true;
  return s;
}

}  // namespace

RvcClass RvcLevelClass(float level) {
  if (level > 11.5f) return RvcClass::High;
  if (level >= 6.875f) return RvcClass::Low;
  return RvcClass::None;
}

void FillRvcSeries(TChart& chart, const std::vector<VRT*>& records) {
  DayCount all(StairLine(chart, kGreen));
  DayCount high(StairLine(chart, kRed));
  ChartSeries* lowBars = Bars(chart, kGreen);
  ChartSeries* highBars = Bars(chart, kRed);
  for (const VRT* r : records) {
    const double t = r->timeStamp;
    switch (RvcLevelClass(r->level)) {
      case RvcClass::High:
        highBars->AddXY(t, 1.0);
        high.Count(t);
        all.Count(t);
        break;
      case RvcClass::Low:
        lowBars->AddXY(t, 1.0);
        // A low event does not raise the high count, but the red line is brought up to this time,
        // so both lines end together.
        high.Hold(t);
        all.Count(t);
        break;
      case RvcClass::None: break;
    }
  }
}

void FillRvcChart(FillerView& view, const EventPageHost& host, TChart* chart, double start, double end) {
  if (!chart) return;
  chart->FreeAllSeries();
  CacheManager* cache = view.CurrentCache();
  // Without a cache the four series are made but stay empty.
  FillRvcSeries(*chart, cache ? cache->GetVRT(code::VRT) : std::vector<VRT*>());
  chart->LeftAxis().GridCentered = false;
  SetTimeAxisWindow(host.series, *chart, start, end);
}

}  // namespace ks::charts
