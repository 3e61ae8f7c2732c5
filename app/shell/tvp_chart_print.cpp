// Print current page on the chart pages: the report dialog's chart-page
// printers over the view in front, on the painter the command has begun.
// What they read of the view (its active tab's caption, the period the page
// shows, its caption, the pages' grids and labels) is read here, by form
// name; the page frame of every current page is the report dialog's (its
// logo settings and texts), made here.
#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>

#include "app/model/texts/translated_text_table.h"
#include "app/model/ui_seam.h"
#include "app/reports/dialog/chart_picture.h"
#include "app/reports/dialog/dips_swells_page_printer.h"
#include "app/reports/dialog/panel_page_printer.h"
#include "app/reports/dialog/qt_print_canvas.h"
#include "app/reports/dialog/rvc_page_printer.h"
#include "app/reports/dialog/statistics_page_printer.h"
#include "app/reports/dialog/tdlg_report.h"
#include "app/shell/current_page_frame.h"
#include "app/shell/page_printer.h"
#include "app/shell/tvp_print_report.h"
#include "app/view/page_period.h"

namespace ks::shell {

namespace {

using namespace charts;  // page numbers

QWidget* Widget(view::ViewWindowPort& v) { return dynamic_cast<QWidget*>(&v); }

reports::CurrentPageHead HeadOf(view::ViewWindowPort& v) {
  reports::CurrentPageHead head;
  // An event page's own period, not the time window it was reached from.
  const view::PagePeriod period = view::PeriodOfPage(v, v.ActivePageIndex(), {v.WindowStart, v.WindowEnd});
  head.from = period.from;
  head.to = period.to;
  if (QWidget* w = Widget(v)) {
    head.windowCaption = w->windowTitle().toStdString();
    if (auto* tabs = w->findChild<QTabWidget*>(QStringLiteral("HojaPestanyas")))
      head.pageCaption = tabs->tabText(v.ActivePageIndex()).toStdString();
  }
  return head;
}

// A grid's cell texts by column, then row.
reports::PrintGrid GridOf(view::ViewWindowPort& v, const char* name) {
  reports::PrintGrid grid;
  QWidget* w = Widget(v);
  auto* table = w ? w->findChild<QTableWidget*>(QString::fromLatin1(name)) : nullptr;
  if (!table) return grid;
  grid.resize(static_cast<size_t>(table->columnCount()));
  for (int c = 0; c < table->columnCount(); ++c)
    for (int r = 0; r < table->rowCount(); ++r) {
      const QTableWidgetItem* item = table->item(r, c);
      grid[static_cast<size_t>(c)].push_back(item ? item->text().toStdString() : std::string());
    }
  return grid;
}

std::string LabelOf(view::ViewWindowPort& v, const char* name) {
  QWidget* w = Widget(v);
  auto* label = w ? w->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
  return label ? label->text().toStdString() : std::string();
}

reports::PanelCharts ChartsOf(const GraficosPanel& panel) {
  reports::PanelCharts out;
  for (int k = 0; k < reports::PanelCharts::kCharts && k < kPanelCharts; ++k) {
    out.shown[static_cast<size_t>(k)] = panel.LaidOut(k);
    out.charts[static_cast<size_t>(k)] = panel.charts[k];
  }
  return out;
}

// The report dialog (the frame of its pages carries its logo settings and
// texts), when the program has made it.
reports::TDlgReport* ReportDialog() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<reports::TDlgReport*>(top)) return dialog;
    if (auto* dialog = top->findChild<reports::TDlgReport*>()) return dialog;
  }
  return nullptr;
}

// The hourglass while a page prints.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// One page printer on the painter of the command's document; the painter's
// state comes back as it was.
template <typename Printer, typename... Args>
void PrintOnPainter(QPainter& painter, QPrinter& printer, Args&&... args) {
  const WaitCursor wait;
  painter.save();
  reports::QtPrintCanvas canvas(printer, painter);
  reports::QtChartPictures pictures(painter);
  reports::PrintJob job(canvas);
  job.Begin();
  reports::QtLogoLoader logo;
  reports::PageFrame frame = CurrentPageFrame(job, &logo);
  Printer page(std::forward<Args>(args)..., pictures);
  try {
    page.PrintPage(frame);
  } catch (...) {
    painter.restore();
    throw;
  }
  NoteLogoPrinted(frame);
  job.End();
  painter.restore();
}

}  // namespace

reports::PageFrame CurrentPageFrame(reports::PrintJob& job, reports::LogoLoader* logo) {
  if (reports::TDlgReport* dialog = ReportDialog()) return dialog->MakeFrame(job, logo);
  return reports::PageFrame(job, reports::FrameSettings::FromTextTable(), logo,
                            [](const std::string& message) { ShowMessageBox(message, std::string(), 0); });
}

void NoteLogoPrinted(const reports::PageFrame& frame) {
  if (reports::TDlgReport* dialog = ReportDialog()) dialog->LogoPrinted = dialog->LogoPrinted || frame.logoPrinted();
}

void ProgramPagePrinter::PrintViewPanelPage(QPainter& painter, QPrinter& printer, view::ViewWindowPort& view,
                                            GraficosPanel& panel) {
  PrintOnPainter<reports::PanelPagePrinter>(painter, printer, HeadOf(view), ChartsOf(panel));
}

void ProgramPagePrinter::PrintFreqUnbalPage(QPainter& painter, QPrinter& printer, view::ViewWindowPort& view) {
  GraficosPanel* panel = view.Panel(kPageFreqUnbal);
  PrintOnPainter<reports::FreqUnbalPagePrinter>(painter, printer, HeadOf(view),
                                                panel ? ChartsOf(*panel) : reports::PanelCharts{});
}

reports::StatisticsTables StatisticsTablesOf(view::ViewWindowPort& view) {
  reports::StatisticsTables tables;
  tables.summaryCaption = texts::Tx(texts::Label::CadenaSummary);
  tables.maxsCaption = LabelOf(view, "LabelMaxs");
  tables.minsCaption = LabelOf(view, "LabelMins");
  tables.summary = GridOf(view, "RejillaStatistics");
  tables.maxs = GridOf(view, "RejillaMaxs");
  tables.mins = GridOf(view, "RejillaMins");
  return tables;
}

void ProgramPagePrinter::PrintStatisticsPage(QPainter& painter, QPrinter& printer, view::ViewWindowPort& view) {
  PrintOnPainter<reports::StatisticsPagePrinter>(painter, printer, HeadOf(view), view.FixedChart("GrStatistics"),
                                                 StatisticsTablesOf(view));
}

void ProgramPagePrinter::PrintDipsSwellsPage(QPainter& painter, QPrinter& printer, view::ViewWindowPort& view) {
  PrintOnPainter<reports::DipsSwellsPagePrinter>(painter, printer, HeadOf(view), view.FixedChart("GrDipsSwells"),
                                                 GridOf(view, "RejillaDips"), GridOf(view, "RejillaSwells"));
}

void ProgramPagePrinter::PrintRvcPage(QPainter& painter, QPrinter& printer, view::ViewWindowPort& view) {
  PrintOnPainter<reports::RvcPagePrinter>(painter, printer, HeadOf(view), view.FixedChart("GrVRT"));
}

}  // namespace ks::shell
