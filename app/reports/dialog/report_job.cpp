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

void ReportRun::RunWindowed(const PlanStretch& s, const WindowedSection& section) {
  for (const PlanWindow& w : s.windows) {
    try {
      host_.OpenReportCache(w.start, w.end);
      cacheOpen_ = true;
      for (int k : section.charts) {
        slot_ = NextChartSlot(slot_);
        host_.StyleChartForPrint();
        range_ = host_.RangeText(w.start, w.end);
        host_.Status(section.progress + range_ + " ........ ");
        host_.SetUseReportCache(true);
        if (section.fillWindow)
          section.fillWindow(k, s, w);
        else if (section.fill)
          section.fill(k);
        host_.SetUseReportCache(false);
        std::string title = section.titlePrefix + range_;
        if (!section.titleSecondLine.empty()) title += "\n" + section.titleSecondLine;
        PrintChart(&title);
        if (section.afterChart) section.afterChart(k);
      }
    } catch (const std::exception&) {
      host_.SetUseReportCache(false);
      if (!section.skipFailingWindow) throw;
    }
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
        for (int n = 0;; ++n) {
          if (!section.progress.empty()) host_.Status(section.progress);
          if (!section.prepare(n)) break;
          slot_ = NextChartSlot(slot_);
          PrintChart(nullptr);
          if (section.afterChart) section.afterChart(n);
        }
      }
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

}  // namespace ks::reports
