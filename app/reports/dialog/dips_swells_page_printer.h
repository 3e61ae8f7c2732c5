// Print current page on the Dips and Swells page: the header band, the
// chart on a white background across the page, and the dips and swells
// classification grids below it, cell by cell.
#pragma once

#include <utility>

#include "app/reports/dialog/chart_page_print.h"
#include "app/reports/dialog/current_page_layout.h"
#include "app/reports/page_printer.h"

namespace ks::reports {

class DipsSwellsPagePrinter : public PagePrinter {
 public:
  // chart: the page's GrDipsSwells (nullptr prints the grids alone).
  DipsSwellsPagePrinter(CurrentPageHead head, charts::TChart* chart, PrintGrid dips, PrintGrid swells,
                        ChartPictures& pictures)
      : head_(std::move(head)),
        chart_(chart),
        dips_(std::move(dips)),
        swells_(std::move(swells)),
        pictures_(pictures) {}
  bool Landscape() const override { return true; }
  void PrintPage(PageFrame& frame) override;

 private:
  CurrentPageHead head_;
  charts::TChart* chart_;
  PrintGrid dips_, swells_;
  ChartPictures& pictures_;
};

}  // namespace ks::reports
