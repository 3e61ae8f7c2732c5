// Print current page on the Statistics page: the header band, the histogram
// on a white background across the page, and the summary and extreme-value
// tables below it, cell by cell.
#pragma once

#include <utility>

#include "app/reports/dialog/chart_page_print.h"
#include "app/reports/dialog/current_page_layout.h"
#include "app/reports/page_printer.h"

namespace ks::reports {

class StatisticsPagePrinter : public PagePrinter {
 public:
  // chart: the page's GrStatistics (nullptr prints the tables alone).
  StatisticsPagePrinter(CurrentPageHead head, charts::TChart* chart, StatisticsTables tables, ChartPictures& pictures)
      : head_(std::move(head)), chart_(chart), tables_(std::move(tables)), pictures_(pictures) {}
  bool Landscape() const override { return true; }
  void PrintPage(PageFrame& frame) override;

 private:
  CurrentPageHead head_;
  charts::TChart* chart_;
  StatisticsTables tables_;
  ChartPictures& pictures_;
};

}  // namespace ks::reports
