// The page printers that print current page calls: the report dialog's pages
// and the spreadsheet printing. Each draws the page of the view it is handed
// onto the printer of a document the caller has begun (the painter is open on
// it) and ends; none begins or ends the document. The Summary and Spreadsheet
// printers may start new pages (printer.newPage()).
#pragma once

#include <QPainter>
#include <QPrinter>

#include "app/charts/graficos_panel.h"
#include "app/view/view_window_port.h"

namespace ks::shell {

class PagePrinter {
 public:
  virtual ~PagePrinter() = default;
  virtual void PrintSummaryPage(QPainter& painter, QPrinter& printer, view::ViewWindowPort& view, DateTime from,
                                DateTime to) = 0;
  virtual void PrintSpreadsheetPage(QPainter& painter, QPrinter& printer, view::ViewWindowPort& view) = 0;
  virtual void PrintPanelPage(QPainter& painter, QPrinter& printer, charts::GraficosPanel& panel) = 0;
  // A panel page of a view (its header names the view's page and range);
  // by default the panel alone.
  virtual void PrintViewPanelPage(QPainter& painter, QPrinter& printer, view::ViewWindowPort& /*view*/,
                                  charts::GraficosPanel& panel) {
    PrintPanelPage(painter, printer, panel);
  }
  virtual void PrintStatisticsPage(QPainter& painter, QPrinter& printer, view::ViewWindowPort& view) = 0;
  virtual void PrintDipsSwellsPage(QPainter& painter, QPrinter& printer, view::ViewWindowPort& view) = 0;
  virtual void PrintFreqUnbalPage(QPainter& painter, QPrinter& printer, view::ViewWindowPort& view) = 0;
  virtual void PrintRvcPage(QPainter& painter, QPrinter& printer, view::ViewWindowPort& view) = 0;
};

// The Summary page through the report dialog's Summary printer (a view that
// does not report prints nothing) and the Spreadsheet page by the
// spreadsheet printer (tvp_sheet_print.cpp); on the chart pages a plain
// stand-in, a page's shown charts (the Statistics and Dips and Swells charts)
// scaled into the page by the kit's painter, the Rapid Voltage Changes page
// nothing. The program prints through ProgramPagePrinter below.
class StandInPagePrinter : public PagePrinter {
 public:
  void PrintSummaryPage(QPainter& painter, QPrinter& printer, view::ViewWindowPort& view, DateTime from,
                        DateTime to) override;
  void PrintSpreadsheetPage(QPainter& painter, QPrinter& printer, view::ViewWindowPort& view) override;
  void PrintPanelPage(QPainter& painter, QPrinter& printer, charts::GraficosPanel& panel) override;
  void PrintStatisticsPage(QPainter& painter, QPrinter& printer, view::ViewWindowPort& view) override;
  void PrintDipsSwellsPage(QPainter& painter, QPrinter& printer, view::ViewWindowPort& view) override;
  void PrintFreqUnbalPage(QPainter& painter, QPrinter& printer, view::ViewWindowPort& view) override;
  void PrintRvcPage(QPainter&, QPrinter&, view::ViewWindowPort&) override {}
};

// The program's page printers: the report dialog's chart-page printers
// (tvp_chart_print.cpp) on the panel, Statistics, Dips and Swells, Frequency /
// Unbalance and Rapid Voltage Changes pages, each with its header band; the
// Summary and Spreadsheet pages as the stand-in prints them.
class ProgramPagePrinter : public StandInPagePrinter {
 public:
  void PrintViewPanelPage(QPainter& painter, QPrinter& printer, view::ViewWindowPort& view,
                          charts::GraficosPanel& panel) override;
  void PrintStatisticsPage(QPainter& painter, QPrinter& printer, view::ViewWindowPort& view) override;
  void PrintDipsSwellsPage(QPainter& painter, QPrinter& printer, view::ViewWindowPort& view) override;
  void PrintFreqUnbalPage(QPainter& painter, QPrinter& printer, view::ViewWindowPort& view) override;
  void PrintRvcPage(QPainter& painter, QPrinter& printer, view::ViewWindowPort& view) override;
};

}  // namespace ks::shell
