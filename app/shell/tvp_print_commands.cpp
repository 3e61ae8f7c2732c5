// Print current page and Print setup: the page in front on one document of
// the program's printer, with every legend shown while it prints.
#include <QDir>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QSvgRenderer>

#include "app/charts/kit/chart_painter.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"
#include "app/model/ui_seam.h"
#include "app/reports/dialog/qt_print_canvas.h"
#include "app/reports/dialog/report_view.h"
#include "app/reports/dialog/summary_printer.h"
#include "app/shell/current_page_frame.h"
#include "app/shell/tvp.h"

namespace ks::shell {

namespace {

using namespace charts;  // page numbers

// Scales a picture into the page, keeping its proportions, centred at the
// top. It goes through its SVG, so its texts keep their screen sizes against
// the drawing whatever the printer's resolution.
void PrintPicture(QPainter& painter, QPrinter& printer, const Picture& picture) {
  if (picture.empty()) return;
  const QRectF page(0, 0, printer.width(), printer.height());
  const double scale = std::min(page.width() / picture.size.width(), page.height() / picture.size.height());
  const QSizeF size(picture.size.width() * scale, picture.size.height() * scale);
  QSvgRenderer svg(PictureSvg(picture));
  svg.render(&painter, QRectF(QPointF((page.width() - size.width()) / 2, 0), size));
}

Picture ChartPicture(const TChart* chart) {
  if (!chart) return {};
  return {QSize(chart->Width(), chart->Height()), [chart](QPainter& p) { PaintChart(*chart, p); }};
}

// The pages drawn by the panel page printer.
bool PrintsAsPanel(int page) {
  switch (page) {
    case kPageSummary:
    case kPageSpreadsheet:
    case kPageStatistics:
    case kPageDipsSwells:
    case kPageFreqUnbal:
    case kPageRVC:
    case kPageScreens: return false;
    default: return PanelSlotOfPage(page) >= 0;
  }
}

}  // namespace

void StandInPagePrinter::PrintSummaryPage(QPainter& painter, QPrinter& printer, view::ViewWindowPort& view, DateTime,
                                          DateTime) {
  // The measurement view is also the report dialog's view of its texts.
  const auto* reporting = dynamic_cast<const reports::ReportView*>(&view);
  if (!reporting) return;
  reports::SummaryPagePrinter summary(reporting->ReportSummary());
  painter.save();
  reports::QtPrintCanvas canvas(printer, painter);
  reports::PrintJob job(canvas);
  job.Begin();
  reports::QtLogoLoader logo;
  reports::PageFrame frame = CurrentPageFrame(job, &logo);
  summary.PrintPage(frame);
  NoteLogoPrinted(frame);
  job.End();
  painter.restore();
}

void StandInPagePrinter::PrintPanelPage(QPainter& painter, QPrinter& printer, GraficosPanel& panel) {
  PrintPicture(painter, printer, ChartPanelCopy().PanelPicture(panel));
}

void StandInPagePrinter::PrintStatisticsPage(QPainter& painter, QPrinter& printer, view::ViewWindowPort& view) {
  PrintPicture(painter, printer, ChartPicture(view.FixedChart("GrStatistics")));
}

void StandInPagePrinter::PrintDipsSwellsPage(QPainter& painter, QPrinter& printer, view::ViewWindowPort& view) {
  PrintPicture(painter, printer, ChartPicture(view.FixedChart("GrDipsSwells")));
}

void StandInPagePrinter::PrintFreqUnbalPage(QPainter& painter, QPrinter& printer, view::ViewWindowPort& view) {
  if (GraficosPanel* panel = view.Panel(kPageFreqUnbal)) PrintPanelPage(painter, printer, *panel);
}

QPrinter& TVP::Printer() {
  static QPrinter printer(QPrinter::HighResolution);
  return printer;
}

QString TVP::FreshOutputFileName(const QString& last) {
  if (last.isEmpty() || !QFileInfo::exists(last)) return last;
  const QFileInfo file(last);
  const QString suffix = file.suffix().isEmpty() ? QString() : "." + file.suffix();
  for (int n = 2;; ++n) {
    const QString next = file.dir().filePath(file.completeBaseName() + QString(" (%1)").arg(n) + suffix);
    if (!QFileInfo::exists(next)) return next;
  }
}

bool TVP::ConfirmPrint(QPrinter& printer, QWidget* parent) {
  if (PrintDialog) return PrintDialog(printer);
  if (printer.outputFormat() == QPrinter::PdfFormat)
    printer.setOutputFileName(FreshOutputFileName(printer.outputFileName()));
  return QPrintDialog(&printer, parent).exec() == QDialog::Accepted;
}

PagePrinter& TVP::Printers() {
  static ProgramPagePrinter program;
  return PagePrinters ? *PagePrinters : program;
}

void TVP::FilePrintSetupClick() {
  if (PrintSetupDialog) {
    PrintSetupDialog(Printer());
    return;
  }
  QPageSetupDialog dialog(&Printer(), this);
  dialog.exec();
}

void TVP::PrintActivePage(view::ViewWindowPort& v, QPainter& painter, QPrinter& printer) {
  PagePrinter& pages = Printers();
  const int page = v.ActivePageIndex();
  switch (page) {
    case kPageSummary: {
      // The time stamps of the container's first and last items.
      const ks::vector& records = v.measurement().records;
      const Base* first = records.IsEmpty() ? nullptr : records.FirstItem();
      const DateTime from = first ? first->timeStamp : 0;
      const Base* last = records.IsEmpty() ? nullptr : records.LastItem();
      const DateTime to = last ? last->timeStamp : 0;
      pages.PrintSummaryPage(painter, printer, v, from, to);
      break;
    }
    case kPageSpreadsheet: pages.PrintSpreadsheetPage(painter, printer, v); break;
    case kPageStatistics: pages.PrintStatisticsPage(painter, printer, v); break;
    case kPageDipsSwells: pages.PrintDipsSwellsPage(painter, printer, v); break;
    case kPageFreqUnbal: pages.PrintFreqUnbalPage(painter, printer, v); break;
    case kPageRVC: pages.PrintRvcPage(painter, printer, v); break;
    case kPageScreens: {
      const auto& screens = v.measurement().screens;
      if (v.CurrentScreen < 0 || static_cast<size_t>(v.CurrentScreen) >= screens.size()) break;
      const MapaDeBits* screen = screens[static_cast<size_t>(v.CurrentScreen)].get();
      QImage image;
      if (!screen || !image.loadFromData(screen->bytes.get(), static_cast<int>(screen->length), "BMP")) break;
      // The middle half of the page in both directions.
      const int w = printer.width(), h = printer.height();
      painter.drawImage(QRect(QPoint(w / 4, h / 4), QPoint(3 * w / 4 - 1, 3 * h / 4 - 1)), image);
      break;
    }
    default:
      if (PrintsAsPanel(page))
        if (GraficosPanel* panel = v.Panel(page)) pages.PrintViewPanelPage(painter, printer, v, *panel);
      break;
  }
}

void TVP::FilePrintPageClick() {
  view::ViewWindowPort* v = ActiveWindowPort();
  if (!v) return;
  // Printed charts always carry their legends.
  const bool legendWasOn = ViewLegend->isChecked();
  ViewLegend->setChecked(false);
  LegendRefreshSuppressed = true;
  ViewLegendClick();
  // The view's activation when the print dialog hands the window back does
  // not set the main window up again under the print; once the print is
  // over no skip is left pending: where no window manager activates the view
  // again, it would keep the next view brought to the front (Windows menu)
  // from showing its own toolbars and channel boxes.
  SkipNextActivation = true;
  struct NoSkipLeft {
    bool& skip;
    ~NoSkipLeft() { skip = false; }
  } noSkipLeft{SkipNextActivation};

  QPrinter& printer = Printer();
  const bool confirmed = ConfirmPrint(printer, this);
  if (confirmed && printer.printerState() != QPrinter::Active) {
    const QPageLayout::Orientation remembered = printer.pageLayout().orientation();
    const int page = v->ActivePageIndex();
    TChart* stat = v->FixedChart("GrStatistics");
    if (page == kPageStatistics && (!stat || stat->SeriesCount() == 0)) {
      ShowMessageBox(texts::Tx(texts::Label::CadenaStatisticsVaciaPrintCurrentPage), std::string(), kMbIconWarning);
    } else {
      printer.setPageOrientation(page == kPageSummary ? QPageLayout::Portrait : QPageLayout::Landscape);
      // The job's title goes with the document, so it is set before it begins.
      printer.setDocName(QString::fromStdString(texts::Tx(texts::Label::CadenaPowQualMonReport)));
      QPainter painter;
      if (painter.begin(&printer)) {
        painter.setFont(QFont(QStringLiteral("Arial")));
        PrintActivePage(*v, painter, printer);
        painter.end();
      } else {
        ShowMessageBox(texts::Translate("Can not write file."), std::string(), kMbIconError);
      }
    }
    printer.setPageOrientation(remembered);
  }

  ViewLegend->setChecked(!legendWasOn);
  LegendRefreshSuppressed = false;
  ViewLegendClick();
}

}  // namespace ks::shell
