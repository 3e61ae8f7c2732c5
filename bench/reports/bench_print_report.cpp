// The printed report's Voltage and Current section to PDF: the demonstration
// week in a measurement view, "1 hour" windows of the report plan, every
// shown channel chart of each window filled by the page's filler from the
// window's own cache (once to take its room beside the plot, so the window's
// charts line their plots up, and once to print) and painted into its slot
// through the report run; beside it, in the same run, each chart painted
// again into a 1000-wide image. Ms per chart (the whole chart step, and its
// picture alone) against the image, and the resident memory at the first and
// the last window.
//
// KESTRUM_BENCH_SMALL=1 prints the first day only. KESTRUM_BENCH_PDF names
// the printed PDF (default a file in the temporary folder).
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/charts/cache_manager.h"
#include "app/charts/kit/chart_painter.h"
#include "app/charts/kit/label_format.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/records.h"
#include "app/platform/numtext.h"
#include "app/reports/dialog/chart_picture.h"
#include "app/reports/dialog/qt_print_canvas.h"
#include "app/reports/dialog/report_job.h"
#include "app/reports/dialog/report_plan.h"
#include "app/view/tven.h"
#include "bench/bench_support.h"
#include "bench/forwarding_canvas.h"
#include "tests/view/fake_port.h"
#include "tools/demo/demo_measurement.h"

namespace {

using ks::bench::Now;

// Resident memory now, MiB.
double RssMiB() { return static_cast<double>(ks::bench::RssKb()) / 1024.0; }

// Forwards to the PDF canvas and times its page ends (the PDF engine writes
// out and compresses a page's content there).
class TimingCanvas : public ks::bench::ForwardingCanvas {
 public:
  using ForwardingCanvas::ForwardingCanvas;
  void NewPage() override {
    const double t0 = Now();
    to_.NewPage();
    newPageSeconds += Now() - t0;
  }
  double newPageSeconds = 0;
};

// The view as the report's host: the window's cache, the legend item, the
// off-screen chart painted into its slot and, untimed by the run, into an
// image of the frame.
class BenchHost : public ks::reports::ReportHost {
 public:
  BenchHost(ks::view::TVen& view, ks::view::testing::FakePort& port) : view_(view), port_(port) {}

  void OpenReportCache(double start, double end) override {
    const double t0 = Now();
    cache_ = std::make_unique<ks::charts::CacheManager>(start, end, &view_.measurement().records);
    view_.ReportCache = cache_.get();
    start_ = start;
    end_ = end;
    rss.push_back(RssMiB());
    ++windows;
    cacheSeconds += Now() - t0;
  }
  void CloseReportCache() override {
    view_.ReportCache = nullptr;
    cache_.reset();
  }
  void SetUseReportCache(bool use) override { view_.ReportWindowActive = use; }
  bool LegendChecked() override { return port_.Checked("ViewLegend"); }
  void SetLegendChecked(bool on) override { port_.SetChecked("ViewLegend", on); }
  void Status(const std::string&) override {}
  std::string RangeText(double t1, double t2) override {
    return "From " + ks::charts::FormatDateTimeText(t1) + " To " + ks::charts::FormatDateTimeText(t2);
  }
  void StyleChartForPrint() override {
    chart.Color = ks::charts::clWhite;
    chart.View3D = false;
    chart.Legend.Visible = false;
    chart.Title.Font.Color = ks::charts::clBlack;
    chart.Title.Font.Size = 10;
  }
  void SetChartTitle(const std::string& title) override { chart.Title.Text = title; }
  // As the program's host: the charts of a window line their plots up.
  bool LinesUpStacks() const override { return true; }
  ks::charts::PlotRoom ChartPlotRoom() override { return ks::charts::OwnPlotRoom(chart); }
  void ShareChartPlotRoom(const ks::charts::PlotRoom& room) override { ks::charts::KeepPlotRoom(chart, room); }
  void PaintChart(ks::reports::PrintCanvas&, const ks::reports::PrintRect& r) override {
    double t0 = Now();
    ks::reports::PaintChartPicture(canvas->painter(), chart, r);
    pictureSeconds += Now() - t0;
    // The same chart, laid out in the same frame, into an image.
    t0 = Now();
    const ks::reports::PrintRect frame = ks::reports::ChartPictureFrame(r);
    chart.SetBounds(0, 0, frame.right, frame.bottom);
    QImage image(frame.right, frame.bottom, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
      QPainter p(&image);
      ks::charts::PaintChart(chart, p);
    }
    imageSeconds += Now() - t0;
    ++charts;
  }
  // The filler of chart k for the window whose cache is open.
  void Fill(int k) {
    const double t0 = Now();
    view_.RunFiller(ks::charts::kPageVoltsAmps, &chart, k, start_, end_, true);
    fillSeconds += Now() - t0;
  }

  ks::reports::QtPrintCanvas* canvas = nullptr;
  ks::charts::TChart chart;
  int windows = 0, charts = 0;
  std::vector<double> rss;  // at each window's start, MiB
  double pictureSeconds = 0, imageSeconds = 0, fillSeconds = 0, cacheSeconds = 0;

 private:
  ks::view::TVen& view_;
  ks::view::testing::FakePort& port_;
  std::unique_ptr<ks::charts::CacheManager> cache_;
  double start_ = 0, end_ = 0;
};

// One run of the section over the plan to a PDF; prints its figures and
// returns its closing line.
std::string RunReport(ks::view::TVen& v, ks::view::testing::FakePort& port,
                      const std::vector<ks::reports::PlanStretch>& plan, const std::vector<int>& shown,
                      const std::string& pdf) {
  BenchHost host(v, port);
  double runSeconds = 0, endSeconds = 0, newPageSeconds = 0;
  int pages = 0;
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    ks::reports::QtPrintCanvas canvas(printer);
    host.canvas = &canvas;
    TimingCanvas timing(canvas);
    ks::reports::PrintJob job(timing);
    job.Begin();
    ks::reports::PageFrame frame(job, ks::reports::FrameSettings{}, nullptr, [](const std::string&) {});
    ks::reports::ReportRun run(job, frame, host, {"demo.hxqo"});
    ks::reports::WindowedSection section{"Printing voltage and current ", "Voltage and Current. ", shown,
                                         [&](int k) { host.Fill(k); }};
    const double t0 = Now();
    run.Run(plan, {section}, {});
    const double t1 = Now();
    canvas.End();
    endSeconds = Now() - t1;
    newPageSeconds = timing.newPageSeconds;
    runSeconds = Now() - t0 - host.imageSeconds;
    pages = job.pageCount();
  }
  const double perChart = 1000.0 * runSeconds / host.charts;
  const double picture = 1000.0 * host.pictureSeconds / host.charts;
  const double fill = 1000.0 * host.fillSeconds / host.charts;
  const double image = 1000.0 * host.imageSeconds / host.charts;
  ks::num::PrintC("printed %d charts on %d pages to %s in %.2f s\n", host.charts, pages, pdf.c_str(), runSeconds);
  ks::num::PrintC(
      "per chart: %.2f ms (filler %.2f ms, picture to PDF %.2f ms); the same chart into a 1000-wide image "
      "%.2f ms\n",
      perChart, fill, picture, image);
  ks::num::PrintC(
      "of the run: the windows' caches %.2f s, the page ends %.2f s (%.2f ms per chart), the document's end "
      "%.2f s\n",
      host.cacheSeconds, newPageSeconds, 1000.0 * newPageSeconds / host.charts, endSeconds);
  const auto at = [&](size_t i) { return host.rss.empty() ? 0.0 : host.rss[std::min(i, host.rss.size() - 1)]; };
  const size_t n = host.rss.size();
  ks::num::PrintC(
      "resident memory at the first window %.1f MiB, at the last (window %zu) %.1f MiB; at a quarter, half "
      "and three quarters %.1f, %.1f, %.1f MiB\n",
      at(0), n, at(n - 1), at(n / 4), at(n / 2), at(3 * n / 4));
  return ks::num::FormatC("print_report: %.2f ms per chart, baseline %.2f ms per chart, ratio %.2f\n", perChart, image,
                          perChart / image);
}

}  // namespace

int main(int argc, char** argv) {
  ks::bench::QuietOffscreen();
  QApplication app(argc, argv);
  ks::charts::InstallQtChartEnvironment();
  if (!ks::bench::BindBuiltDatabase()) return 1;
  const bool small = std::getenv("KESTRUM_BENCH_SMALL") != nullptr;
  const char* tmp = std::getenv("TMPDIR");
  const char* pdfName = std::getenv("KESTRUM_BENCH_PDF");
  const std::string pdf = pdfName ? pdfName : std::string(tmp ? tmp : "/tmp") + "/bench_print_report.pdf";
  ks::view::TVen::LoadingWaitMs = 0;

  ks::view::testing::FakePort port;
  for (const char* box : {"Canal1", "Canal2", "Canal3", "Canal4", "Canal5", "Canal6", "Canal7", "Canal8"})
    port.checked.insert(box);

  auto* v = new ks::view::TVen();
  v->resize(1600, 1000);
  ks::vector& store = v->measurement().records;
  // Stored as an opened file of the instrument stores it (in the database).
  store.SetOwnerDeviceType('5');
  ks::demo::BuildDemoMeasurement(v->measurement().config, [&](ks::Base* b) { store.Append(ks::OwnedRecord(b)); });
  v->LoadView();
  v->Pages()->setCurrentIndex(ks::charts::kPageVoltsAmps);
  ks::charts::GraficosPanel* panel = v->Panel(ks::charts::kPageVoltsAmps);
  std::vector<int> shown;
  for (int k = 0; k < ks::charts::kPanelCharts; ++k)
    if (panel->shown[k]) shown.push_back(k);

  ks::DateTime first = 0, latest = 0;
  v->RecordTimes(first, latest);
  ks::reports::PlanRequest request;
  request.start = first;
  request.end = small ? first + 1.0 : latest;
  request.interval = 1.0 / 24.0;  // "1 hour"
  const auto plan = ks::reports::PlanReport(ks::reports::PlanRecordsOf(store), request);
  size_t windows = 0;
  for (const auto& s : plan) windows += s.windows.size();
  std::printf("demo week: %d records (%s mode), %zu stretch(es), %zu windows of 1 hour, %zu charts shown\n",
              store.ItemCount(), store.IsDatabaseMode() ? "database" : "memory", plan.size(), windows, shown.size());

  const std::string last = RunReport(*v, port, plan, shown, pdf);
  std::printf("%s", last.c_str());
  v->UnsavedChanges = false;
  v->close();
  delete v;
  return 0;
}
