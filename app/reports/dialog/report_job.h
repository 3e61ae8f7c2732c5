// The printed report's run on a print job: three charts to a page, the
// windowed sections once per window of every stretch of the plan, the
// whole-range sections after them, and one guard that ends the job, restores
// the legend and frees the window's cache whatever a filler throws. Qt-free:
// the host stands for the view (its report cache and off-screen chart), the
// main window's legend item and the dialog's status label.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/charts/kit/chart.h"
#include "app/reports/dialog/page_frame.h"
#include "app/reports/dialog/print_canvas.h"
#include "app/reports/dialog/report_plan.h"

namespace ks::reports {

// The frame a chart picture is drawn in: 1000 logical units wide with the
// aspect of its target rectangle r.
PrintRect ChartPictureFrame(const PrintRect& r);

class ReportHost {
 public:
  virtual ~ReportHost() = default;
  // A new cache of [start, end] becomes the view's report cache; the close
  // deletes it and leaves the field null.
  virtual void OpenReportCache(double start, double end) = 0;
  virtual void CloseReportCache() = 0;
  // While set, the view's fillers read the report cache.
  virtual void SetUseReportCache(bool use) = 0;
  // The main window's legend item: its check mark only, no handler.
  virtual bool LegendChecked() = 0;
  virtual void SetLegendChecked(bool checked) = 0;
  virtual void Status(const std::string& text) = 0;
  // "From <date> <time> To <date> <time>".
  virtual std::string RangeText(double t1, double t2) = 0;
  // The off-screen chart prepared for print (white, the print axes).
  virtual void StyleChartForPrint() = 0;
  // Its title becomes this one line.
  virtual void SetChartTitle(const std::string& title) = 0;
  // The off-screen chart's picture into r on the canvas.
  virtual void PaintChart(PrintCanvas& canvas, const PrintRect& r) = 0;
  // A stretch begins: its first and last record times become the view's
  // report start and end.
  virtual void BeginStretch(const PlanStretch& /*stretch*/) {}
  // Whether the pictures are laid out, so that the charts of a stack line
  // their plots up: each chart of a stack is then filled once to take its
  // room beside the plot before the stack prints.
  virtual bool LinesUpStacks() const { return false; }
  // The room the chart of the next picture, as it is filled now, keeps
  // beside its plot of its own.
  virtual charts::PlotRoom ChartPlotRoom() { return {}; }
  // The room every picture from now on keeps beside its plot at least ({}:
  // each its own).
  virtual void ShareChartPlotRoom(const charts::PlotRoom& /*room*/) {}
};

// A windowed section: the charts its panel shows, and the filler of one.
struct WindowedSection {
  std::string progress;     // progress label caption
  std::string titlePrefix;  // chart title before the range
  std::vector<int> charts;  // chart numbers its panel shows
  // Fills the off-screen chart for chart k (scales, legend, the filler).
  std::function<void(int k)> fill;
  // Used instead of fill when set: the filler also takes the window's or the
  // stretch's bounds.
  std::function<void(int k, const PlanStretch& stretch, const PlanWindow& window)> fillWindow{};
  // Runs after each chart's picture.
  std::function<void(int k)> afterChart{};
  // A second title line below the prefix and range (none when empty).
  std::string titleSecondLine{};
  // A failure of one window is caught and the section goes on at the next
  // window (the frequency part); other sections end the job.
  bool skipFailingWindow = false;
};

// A whole-range section: one chart per call of prepare, which fills the
// off-screen chart with its title and returns false when it has no more
// charts to print (its argument counts from 0).
struct WholeRangeSection {
  std::string progress;  // shown before each chart (nothing when empty)
  std::function<bool(int n)> prepare;
  // Runs after each chart's picture.
  std::function<void(int n)> afterChart{};
  // The stack chart n belongs to (the channels of one event): the charts of
  // a stack follow one another and line their plots up. -1 (or no function):
  // a chart of its own.
  std::function<int(int n)> stackOf{};
  // What prints in the slot under chart n (the figures that go with it),
  // nothing when unset; the slot is taken only when it is set.
  std::function<void(int n, PrintCanvas& canvas, const PrintRect& r)> belowChart{};
};

struct ReportLayout {
  std::string measurementPath;  // the view's caption, for the page headers
};

class ReportRun {
 public:
  ReportRun(PrintJob& job, PageFrame& frame, ReportHost& host, ReportLayout layout);

  // Runs the sections over the plan's stretches, then the whole-range ones
  // over [first stretch start, last stretch end]. The job must have begun.
  // Ends the job (also after a failure, which is then rethrown) with the
  // last page's header band, the legend item as it was, no report cache.
  void Run(const std::vector<PlanStretch>& plan, const std::vector<WindowedSection>& windowed,
           const std::vector<WholeRangeSection>& whole);

  // The slot of the next chart: on a fourth chart the page gets its header
  // band and a new page begins.
  int NextChartSlot(int slot);
  // Paints white over the bottom and right frame lines of a chart picture.
  void EraseChartEdges(const PrintRect& r);

  int chartsPrinted() const { return charts_; }
  const std::string& lastRange() const { return range_; }

 private:
  // The chart's picture in the next slot (its title replaced when given).
  void PrintChart(const std::string* title);
  void RunWindowed(const PlanStretch& s, const WindowedSection& section);
  // The off-screen chart styled and filled for chart k of a window.
  void FillWindowChart(const PlanStretch& s, const WindowedSection& section, const PlanWindow& w, int k);
  // The room of the charts of a window's stack, each filled once, shared by
  // the pictures that follow (nothing for a chart alone).
  void LineUpWindowStack(const PlanStretch& s, const WindowedSection& section, const PlanWindow& w);
  // The same for the stack a whole-range section's chart n begins; returns
  // the first chart after that stack.
  int LineUpWholeRangeStack(const WholeRangeSection& section, int n);

  PrintJob& job_;
  PageFrame& frame_;
  ReportHost& host_;
  ReportLayout layout_;
  int slot_ = 0;
  int charts_ = 0;
  bool cacheOpen_ = false;
  std::string range_;
};

}  // namespace ks::reports
