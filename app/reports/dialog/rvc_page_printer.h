// Print current page on the Rapid Voltage Changes page: the fitted header
// band and the page's chart below it, as it is on screen.
#pragma once

#include <utility>

#include "app/reports/dialog/chart_page_print.h"
#include "app/reports/page_printer.h"

namespace ks::reports {

class RvcPagePrinter : public PagePrinter {
 public:
  // chart: the page's GrVRT (nullptr prints the header band alone).
  RvcPagePrinter(CurrentPageHead head, charts::TChart* chart, ChartPictures& pictures)
      : head_(std::move(head)), chart_(chart), pictures_(pictures) {}
  bool Landscape() const override { return true; }
  void PrintPage(PageFrame& frame) override;

 private:
  CurrentPageHead head_;
  charts::TChart* chart_;
  ChartPictures& pictures_;
};

}  // namespace ks::reports
