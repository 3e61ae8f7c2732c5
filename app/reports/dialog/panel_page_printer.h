// Print current page on a chart page drawn by a chart panel: the header band
// and the panel's shown charts stacked one under another, as they are on
// screen; and the Frequency / Unbalance page, the same over its panel's
// charts 0 and 1.
#pragma once

#include <array>
#include <utility>

#include "app/reports/dialog/chart_page_print.h"
#include "app/reports/page_printer.h"

namespace ks::reports {

// A panel's charts as the printer reads them: per chart its shown flag and
// the chart (nullptr where the panel has none).
struct PanelCharts {
  static constexpr int kCharts = 8;
  std::array<bool, kCharts> shown{};
  std::array<charts::TChart*, kCharts> charts{};
};

class PanelPagePrinter : public PagePrinter {
 public:
  // chartCount: how many of the panel's charts the page prints (from 0).
  PanelPagePrinter(CurrentPageHead head, PanelCharts panel, ChartPictures& pictures,
                   int chartCount = PanelCharts::kCharts);
  bool Landscape() const override { return true; }
  // The shown charts in chart order, the j-th of n in row j of n; a page
  // without a shown chart carries its header band alone.
  void PrintPage(PageFrame& frame) override;

 private:
  CurrentPageHead head_;
  PanelCharts panel_;
  ChartPictures& pictures_;
  int chartCount_;
};

// The Frequency / Unbalance page: the frequency chart (0) and the unbalance
// chart (1), each when shown.
class FreqUnbalPagePrinter : public PanelPagePrinter {
 public:
  FreqUnbalPagePrinter(CurrentPageHead head, PanelCharts panel, ChartPictures& pictures)
      : PanelPagePrinter(std::move(head), panel, pictures, 2) {}
};

}  // namespace ks::reports
