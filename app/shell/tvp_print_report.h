// The printed report over a measurement view: the report host that gives
// each window its own cache in the view, draws the view's page fillers into
// an off-screen chart and paints it into its slot, the program's print
// target (its printer and print dialog), and the report dialog's hook that
// prints on OK of its "Print Report" tab.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/charts/cache_manager.h"
#include "app/charts/kit/chart.h"
#include "app/reports/dialog/tdlg_report.h"

namespace ks::view {
class TVen;
class ViewWindowPort;
}  // namespace ks::view

namespace ks::shell {

class TVP;

// The Statistics page's tables as the view shows them (captions and cells),
// as the current page and the printed report print them.
reports::StatisticsTables StatisticsTablesOf(view::ViewWindowPort& view);

class ViewReportHost : public reports::PrintedReportHost {
 public:
  // legend: the main window's legend item (its check mark only); status: the
  // dialog's status label.
  ViewReportHost(view::TVen& view, std::function<bool()> legendChecked, std::function<void(bool)> setLegendChecked,
                 std::function<void(const std::string&)> status);
  ~ViewReportHost() override;

  // ReportHost
  void OpenReportCache(double start, double end) override;
  void CloseReportCache() override;
  void SetUseReportCache(bool use) override;
  bool LegendChecked() override { return legendChecked_(); }
  void SetLegendChecked(bool checked) override { setLegendChecked_(checked); }
  void Status(const std::string& text) override { status_(text); }
  std::string RangeText(double t1, double t2) override;
  void StyleChartForPrint() override;
  void SetChartTitle(const std::string& title) override;
  void PaintChart(reports::PrintCanvas& canvas, const reports::PrintRect& r) override;
  void BeginStretch(const reports::PlanStretch& stretch) override;
  bool LinesUpStacks() const override { return true; }
  charts::PlotRoom ChartPlotRoom() override;
  void ShareChartPlotRoom(const charts::PlotRoom& room) override;

  // SectionView
  bool ChartShown(int page, int k) const override;
  bool ChartExists(int page, int k) const override;
  std::string PageCaption(int page) const override;
  std::string EventPageCaption(int page) const override;
  std::string ViewText(std::string_view control) const override;
  bool ViewBoxChecked(std::string_view box) const override;
  int32_t ItemCount() const override;
  uint8_t ItemCode(int32_t item) const override;
  uint8_t ProfileMask(int32_t item) const override;
  bool PowerWaveMeasurement() const override;
  bool HasProfiles() const override;
  int PowerWaveFirst() const override;
  int PowerWaveLast() const override;
  void SetCurrentEventEntry(int entry) override;
  bool EventChannelDrawn(int entry, int k) const override;
  bool StatisticsEmpty() const override;
  void UpdateStatistics() override;
  reports::StatisticsTables StatisticsFigures() const override;
  void StyleForPrint() override { StyleChartForPrint(); }
  void CopyScreenScales(int page, int k) override;
  void SetLegendSeries(reports::ReportPicture chart) override;
  void SetLeftAxisAutomatic() override { chart_.LeftAxis().Automatic = true; }
  void SetBottomAxisAutomatic() override { chart_.BottomAxis().Automatic = true; }
  void ResetBottomOffsets() override;
  std::string ChartTitle() const override { return chart_.Title.Text; }
  void ClearChart() override { chart_.FreeAllSeries(); }
  void Fill(reports::SectionFiller filler, int k, double a, double b) override;
  void SetPicture(reports::ReportPicture picture) override { picture_ = picture; }

  charts::TChart& chart() { return chart_; }

 private:
  charts::TChart* PictureChart();

  view::TVen& view_;
  std::function<bool()> legendChecked_;
  std::function<void(bool)> setLegendChecked_;
  std::function<void(const std::string&)> status_;
  charts::TChart chart_;
  std::unique_ptr<charts::CacheManager> cache_;
  reports::ReportPicture picture_ = reports::ReportPicture::OffScreen;
};

// The program's printer behind its print dialog (the main window's hook when
// it has one); none when the dialog is cancelled or a job is printing.
class ProgramPrintTarget : public reports::PrintTarget {
 public:
  // The print dialog opens over parent (the report dialog, which stays on top).
  ProgramPrintTarget(TVP* main, QWidget* parent) : main_(main), parent_(parent) {}
  QPrinter* ChoosePrinter() override;

 private:
  TVP* main_;
  QWidget* parent_;
};

// OK on the dialog's "Print Report" tab prints the report of the view it is
// handed, on the program's printer.
void InstallPrintReport(reports::TDlgReport& dialog, TVP* main);

}  // namespace ks::shell
