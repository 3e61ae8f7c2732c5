#include "app/reports/dialog/report_job.h"

namespace ks::reports {

PrintRect ChartPictureFrame(const PrintRect& r) {
  const int w = r.right - r.left;
  if (w <= 0) return {0, 0, 1000, 0};
  return {0, 0, 1000, static_cast<int>(static_cast<double>(r.bottom - r.top) * 1000.0 / w)};
}

ReportRun::ReportRun(PrintJob& job, PageFrame& frame, ReportHost& host, ReportLayout layout)
    : job_(job), frame_(frame), host_(host), layout_(std::move(layout)) {}

int ReportRun::NextChartSlot(int slot) {
  if (slot != 3) return slot;
  PrintCanvas& c = job_.canvas();
  frame_.DrawFittedPageHeader(c.PageWidth(), c.PageHeight(), "", layout_.measurementPath);
  job_.NewPage();
  return 0;
}

void ReportRun::EraseChartEdges(const PrintRect& r) {
  PrintCanvas& c = job_.canvas();
  c.FillWhite({r.left, r.bottom - 10, r.right, r.bottom + 10});
  c.FillWhite({r.right - 10, r.top, r.right + 10, r.bottom});
}

void ReportRun::PrintChart(const std::string* title) {
  PrintCanvas& c = job_.canvas();
  if (title) host_.SetChartTitle(*title);
  const PrintRect r = ChartPageRect(slot_, 1, 3, c.PageWidth(), c.PageHeight());
  ++slot_;
  host_.PaintChart(c, r);
  EraseChartEdges(r);
  ++charts_;
}

void ReportRun::FillWindowChart(const PlanStretch& s, const WindowedSection& section, const PlanWindow& w, int k) {
  host_.StyleChartForPrint();
  range_ = host_.RangeText(w.start, w.end);
  host_.Status(section.progress + range_ + " ........ ");
  host_.SetUseReportCache(true);
  if (section.fillWindow)
    section.fillWindow(k, s, w);
  else if (section.fill)
    section.fill(k);
  host_.SetUseReportCache(false);
}

void ReportRun::LineUpWindowStack(const PlanStretch& s, const WindowedSection& section, const PlanWindow& w) {
  host_.ShareChartPlotRoom({});
  if (!host_.LinesUpStacks() || section.charts.size() < 2) return;
  charts::PlotRoom room;
  for (int k : section.charts) {
    FillWindowChart(s, section, w, k);
    room = charts::Widest(room, host_.ChartPlotRoom());
    // Each fill starts from what the one before left, as it prints.
    if (section.afterChart) section.afterChart(k);
  }
  host_.ShareChartPlotRoom(room);
}

int ReportRun::LineUpWholeRangeStack(const WholeRangeSection& section, int n) {
  host_.ShareChartPlotRoom({});
  const auto stackOf = [&section](int i) { return section.stackOf ? section.stackOf(i) : -1; };
  const int stack = stackOf(n);
  int end = n + 1;
  while (stack >= 0 && stackOf(end) == stack) ++end;
  if (!host_.LinesUpStacks() || end - n < 2) return end;
  charts::PlotRoom room;
  for (int i = n; i < end; ++i) {
    if (!section.prepare(i)) return i;
    room = charts::Widest(room, host_.ChartPlotRoom());
    if (section.afterChart) section.afterChart(i);
  }
  host_.ShareChartPlotRoom(room);
  return end;
}

void ReportRun::RunWindowed(const PlanStretch& s, const WindowedSection& section) {
  for (const PlanWindow& w : s.windows) {
    try {
      host_.OpenReportCache(w.start, w.end);
      cacheOpen_ = true;
      LineUpWindowStack(s, section, w);
      for (int k : section.charts) {
        slot_ = NextChartSlot(slot_);
        FillWindowChart(s, section, w, k);
        std::string title = section.titlePrefix + range_;
        if (!section.titleSecondLine.empty()) title += "\n" + section.titleSecondLine;
        PrintChart(&title);
        if (section.afterChart) section.afterChart(k);
      }
    } catch (const std::exception&) {
      host_.SetUseReportCache(false);
      if (!section.skipFailingWindow) throw;
    }
    host_.ShareChartPlotRoom({});
    if (cacheOpen_) {
      host_.CloseReportCache();
      cacheOpen_ = false;
    }
  }
}

void ReportRun::Run(const std::vector<PlanStretch>& plan, const std::vector<WindowedSection>& windowed,
                    const std::vector<WholeRangeSection>& whole) {
  const bool legendWasOn = host_.LegendChecked();
  if (!legendWasOn) host_.SetLegendChecked(true);
  slot_ = 0;
  auto finish = [&] {
    host_.SetUseReportCache(false);
    host_.ShareChartPlotRoom({});
    if (cacheOpen_) {
      host_.CloseReportCache();
      cacheOpen_ = false;
    }
    if (!legendWasOn) host_.SetLegendChecked(false);
    PrintCanvas& c = job_.canvas();
    frame_.DrawFittedPageHeader(c.PageWidth(), c.PageHeight(), "", layout_.measurementPath);
    job_.End();
  };
  try {
    for (const PlanStretch& s : plan) {
      host_.BeginStretch(s);
      for (const WindowedSection& section : windowed) RunWindowed(s, section);
    }
    if (!plan.empty() && !whole.empty()) {
      host_.OpenReportCache(plan.front().start, plan.back().end);
      cacheOpen_ = true;
      for (const WholeRangeSection& section : whole) {
        int stackEnd = 0;
        for (int n = 0;; ++n) {
          if (!section.progress.empty()) host_.Status(section.progress);
          if (n >= stackEnd) stackEnd = LineUpWholeRangeStack(section, n);
          if (!section.prepare(n)) break;
          slot_ = NextChartSlot(slot_);
          PrintChart(nullptr);
          if (section.belowChart) {
            slot_ = NextChartSlot(slot_);
            PrintCanvas& c = job_.canvas();
            section.belowChart(n, c, ChartPageRect(slot_, 1, 3, c.PageWidth(), c.PageHeight()));
            ++slot_;
          }
          if (section.afterChart) section.afterChart(n);
        }
        host_.ShareChartPlotRoom({});
      }
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

}  // namespace ks::reports
