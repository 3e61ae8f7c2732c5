// The printed report of the report dialog's first tab on the demonstration
// week, through the main window and the program's printer set to a PDF file:
// the pages its plan and page slots predict, the range titles read back with
// pdftotext, a chart page as a PNG for a person to look at; and a filler that
// throws in the middle of the job.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTableWidget>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "app/charts/kit/chart_painter.h"
#include "app/charts/panel_tables.h"
#include "app/model/kestrum_db_binding.h"
#include "app/pages/stat_page/statistics_page.h"
#include "app/reports/dialog/report_plan.h"
#include "app/reports/dialog/tdlg_report.h"
#include "app/shell/forms.h"
#include "app/shell/program_services.h"
#include "app/shell/tvp.h"
#include "app/shell/tvp_print_report.h"
#include "app/view/tven.h"
#include "tests/reports/opened_demo.h"
#include "tests/shell/desktop_test_support.h"
#include "tests/shell/page_tour_drawn.h"
#include "tests/shell/qt_app.h"

namespace ks::shell {
namespace {

using test::PdfPages;
using test::PictureFolder;
using test::RunTool;
using test::SilentDialogs;

// The main window with the demonstration week open, the report dialog made
// for it and the program's printer writing a PDF file.
struct Demo : test::OpenedDemo {
  reports::TDlgReport* dialog = nullptr;
  std::vector<std::string> messages;

  explicit Demo(const char* file = "demo.hxqo")
      // As the program's start-up does.
      : OpenedDemo(file, [](TVP&) { statpage::InstallStatisticsPage(view::InstalledPageServices()); }) {
    dialog = main->findChild<reports::TDlgReport*>(QStringLiteral("TDlgReport"));
    if (!dialog) return;
    dialog->SetMessageSink([this](const std::string& m) { messages.push_back(m); });
    main->PrintDialog = [](QPrinter&) { return true; };
  }

  // The first tab as the user leaves it: only the boxes named ticked, the
  // group interval by its item, the logo from the program's templates.
  void Choose(std::initializer_list<QCheckBox*> ticked, int interval) {
    dialog->FormShow();
    for (QCheckBox* b : dialog->findChildren<QCheckBox*>())
      if (b != dialog->CBLogo && b != dialog->CBForceLimit) b->setChecked(false);
    for (QCheckBox* b : ticked) b->setChecked(true);
    dialog->CBForceLimit->setChecked(false);
    dialog->CBLogo->setChecked(true);
    dialog->EditPathLogo->setText(qEnvironmentVariable("KESTRUM_BIN_DIR") + "/templates/Zelvo-800x235.jpg");
    dialog->ComboVA->setCurrentIndex(interval);
    dialog->ReportTabs->setCurrentIndex(0);
  }

  // The first tab with every section the view offers ticked (the boxes the
  // dialog's showing ticks), at "1 week".
  void ChooseEverySectionOffered() {
    dialog->FormShow();
    std::vector<QCheckBox*> offered;
    for (QCheckBox* b : dialog->findChildren<QCheckBox*>())
      if (b->isChecked() && b != dialog->CBLogo) offered.push_back(b);
    Choose({}, 0);
    for (QCheckBox* b : offered) b->setChecked(true);
  }

  QString Print(const QString& name) {
    const QString pdf = QString::fromStdString(PictureFolder()) + "/" + name + ".pdf";
    std::filesystem::remove(pdf.toStdString());
    QPrinter& printer = TVP::Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageOrientation(QPageLayout::Landscape);
    dialog->BotonOKClick();
    return pdf;
  }

  // The windows the plan cuts the demo into at the dialog's interval.
  size_t Windows() const {
    const std::vector<reports::PlanRecord> records = reports::PlanRecordsOf(view->measurement().records);
    reports::PlanRequest r;
    r.start = records.front().time;
    r.end = records.back().time + 1.0;
    r.interval = dialog->ReportIntervals[static_cast<size_t>(dialog->ComboVA->currentIndex())];
    r.week = dialog->ComboVA->currentIndex() == 0;
    size_t n = 0;
    for (const reports::PlanStretch& s : reports::PlanReport(records, r)) n += s.windows.size();
    return n;
  }

  int Shown(int page) const {
    int n = 0;
    for (int k = 0; k < charts::kPanelCharts; ++k)
      n += view->Panel(page)->shown[k] && view->Panel(page)->charts[k] != nullptr;
    return n;
  }
};

// Whether a printed page holds nothing but its header band: its labels, the
// file name, the date and time of printing and the page number.
bool HeaderOnly(const QString& pdf, int page) {
  const QString text = RunTool("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
  const QRegularExpression header(
      QStringLiteral("^(Filename|Report Date/Time|Page \\d+|.*demo\\.hxqo|[0-9/.\\-]+ [0-9:]+( [AP]M)?)$"));
  for (const QString& line : text.split('\n')) {
    const QString t = line.trimmed();
    if (!t.isEmpty() && !t.startsWith(QChar(0x0C)) && !header.match(t).hasMatch()) return false;
  }
  return true;
}

TEST(PrintedReport, DemoWeekSummaryEventsVoltsAmpsAndHarmonicsByDay) {
  Demo d;
  ASSERT_TRUE(d.view && d.dialog);
  const bool legendBefore = d.main->ViewLegend->isChecked();

  // The opening pages alone: theirs and a last page of the header band only.
  d.Choose({d.dialog->CBSummary}, 1);
  const int summaryPages = PdfPages(d.Print("printed_report_summary")) - 1;
  d.Choose({d.dialog->CBEventList}, 1);
  const int eventPages = PdfPages(d.Print("printed_report_events")) - 1;
  ASSERT_GE(summaryPages, 1);
  ASSERT_GE(eventPages, 1);
  // The Summary prints its grids' fixed rows: none of its pages holds only
  // the header band (the demo's grids keep spare lines below their rows).
  const QString summaryPdf = QString::fromStdString(PictureFolder()) + "/printed_report_summary.pdf";
  for (int p = 1; p <= summaryPages; ++p) EXPECT_FALSE(HeaderOnly(summaryPdf, p)) << "Summary page " << p;
  EXPECT_TRUE(HeaderOnly(summaryPdf, summaryPages + 1));  // the job's last page: its header band

  d.Choose({d.dialog->CBSummary, d.dialog->CBEventList, d.dialog->CBVoltsAmps, d.dialog->CBHarmonics}, 1);
  ASSERT_EQ(d.dialog->ComboVA->currentText(), "1 day");
  ASSERT_EQ(d.dialog->ComboHarm->currentText(), "Histogram");
  const size_t windows = d.Windows();
  const int perWindow = d.Shown(charts::kPageVoltsAmps) + d.Shown(charts::kPageHarmonics);
  ASSERT_GT(perWindow, 0);
  const int charts = static_cast<int>(windows) * perWindow;
  const QString pdf = d.Print("printed_report_demo_day");

  EXPECT_TRUE(d.messages.empty()) << d.messages.front();
  EXPECT_EQ(PdfPages(pdf), summaryPages + eventPages + (charts + 2) / 3)
      << windows << " windows, " << perWindow << " a window";
  EXPECT_TRUE(d.dialog->BotonOK->isEnabled());
  EXPECT_EQ(d.dialog->lblStatus->text(), "Printing is finished!");
  EXPECT_EQ(d.main->ViewLegend->isChecked(), legendBefore);
  EXPECT_EQ(d.view->ReportCache, nullptr);
  EXPECT_FALSE(d.view->ReportWindowActive);

  const QString text = RunTool("pdftotext", {pdf, "-"});
  const QString va =
      QString::fromStdString(d.view->Pages()->tabText(charts::kPageVoltsAmps).remove(QLatin1Char('&')).toStdString());
  const QRegularExpression title(QRegularExpression::escape(va) + QStringLiteral("\\. From \\S+ \\S+ To \\S+ \\S+"));
  EXPECT_EQ(static_cast<size_t>(text.count(title)), windows * d.Shown(charts::kPageVoltsAmps)) << va.toStdString();
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Harmonics\\. From \\S+ \\S+ To"))));
  std::ofstream(PictureFolder() + "/printed_report_demo_day.txt") << text.toStdString();
  // The first chart page for a person to look at.
  const int firstChartPage = summaryPages + eventPages + 1;
  RunTool("pdftoppm", {"-png", "-r", "50", "-f", QString::number(firstChartPage), "-l", QString::number(firstChartPage),
                       "-singlefile", pdf, QString::fromStdString(PictureFolder() + "/printed_report_chart_page")});
  EXPECT_TRUE(std::filesystem::exists(PictureFolder() + "/printed_report_chart_page.png"));
}

// Every section the demo offers, at "1 week": the event sections leave the
// view at its first wave event, the view's own charts where they were.
TEST(PrintedReport, DemoWeekEverySectionItOffers) {
  Demo d;
  ASSERT_TRUE(d.view && d.dialog);
  d.ChooseEverySectionOffered();
  ASSERT_TRUE(d.dialog->CBWEvents->isChecked() && d.dialog->CBRmsEvents->isChecked());
  ASSERT_TRUE(d.dialog->CBDipsSwells->isChecked());
  d.view->CurrentWaveEvent = 1;
  charts::TChart* dips = d.view->FixedChart("GrDipsSwells");
  ASSERT_NE(dips, nullptr);
  const int dipsWidth = dips->Width(), dipsHeight = dips->Height();
  const bool dipsLegend = dips->Legend.Visible;

  const QString pdf = d.Print("printed_report_demo_all");
  EXPECT_TRUE(d.messages.empty()) << d.messages.front();
  EXPECT_GT(PdfPages(pdf), 3);
  EXPECT_EQ(d.view->CurrentWaveEvent, 0);
  EXPECT_EQ(dips->Width(), dipsWidth);
  EXPECT_EQ(dips->Height(), dipsHeight);
  EXPECT_EQ(dips->Legend.Visible, dipsLegend);
  // The statistics chart was empty: the view filled it before it printed.
  const charts::TChart* stat = d.view->FixedChart("GrStatistics");
  ASSERT_NE(stat, nullptr);
  EXPECT_GT(stat->SeriesCount(), 0);
  const QString text = RunTool("pdftotext", {pdf, "-"});
  // The RMS-event titles end in the event's number, counted from 1.
  for (const char* n : {"1", "2"})
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("(^|\\n)RMS Event[^\\n]*\\. %1\\n").arg(n)))) << n;
  std::ofstream(PictureFolder() + "/printed_report_demo_all.txt") << text.toStdString();
}

// The report's Statistics part printed the histogram alone: none of the
// figures the Statistics page shows beside it (maximum and minimum with
// their times, mean, deviation, percentiles, band shares, the extremes
// tables). The part prints the page's tables under its histogram, cell for
// cell as the page shows them.
TEST(PrintedReport, RegressionTheStatisticsPartPrintedTheHistogramAlone) {
  Demo d;
  ASSERT_TRUE(d.view && d.dialog);
  d.Choose({d.dialog->CBStatistics}, 0);
  ASSERT_TRUE(d.dialog->CBStatistics->isEnabled());
  const QString pdf = d.Print("printed_report_statistics");
  EXPECT_TRUE(d.messages.empty()) << d.messages.front();
  const QString text = RunTool("pdftotext", {pdf, "-"}).simplified();
  int cells = 0;
  for (const char* name : {"RejillaStatistics", "RejillaMaxs", "RejillaMins"}) {
    auto* grid = d.view->findChild<QTableWidget*>(name);
    ASSERT_NE(grid, nullptr) << name;
    for (int r = 0; r < grid->rowCount(); ++r)
      for (int c = 0; c < grid->columnCount(); ++c) {
        const QTableWidgetItem* item = grid->item(r, c);
        const QString cell = item ? item->text().simplified() : QString();
        if (cell.isEmpty()) continue;
        ++cells;
        EXPECT_TRUE(text.contains(cell)) << name << " row " << r << " column " << c << ": " << cell.toStdString();
      }
  }
  EXPECT_GT(cells, 20);
  for (const char* name : {"LabelMaxs", "LabelMins"}) {
    auto* label = d.view->findChild<QLabel*>(name);
    ASSERT_NE(label, nullptr) << name;
    EXPECT_TRUE(text.contains(label->text().simplified())) << name;
  }
  RunTool("pdftoppm", {"-r", "60", "-png", "-singlefile", pdf,
                       QString::fromStdString(PictureFolder() + "/printed_report_statistics")});
}

// The Inrush Current box was never enabled, since the dialog's counts had no
// inrush records: on the inrush demo it is ticked and enabled, and the
// report prints the section, one chart per inrush record.
TEST(PrintedReport, InrushBoxEnabledAndItsSectionPrintedOnTheInrushDemo) {
  Demo d("inrush.hxqo");
  ASSERT_TRUE(d.view && d.dialog);
  ASSERT_GT(d.view->CountInrushCurrent, 0);
  d.dialog->FormShow();
  EXPECT_TRUE(d.dialog->CBInrushCurrent->isChecked());
  EXPECT_TRUE(d.dialog->CBInrushCurrent->isEnabled());
  d.Choose({d.dialog->CBInrushCurrent}, 0);
  const QString pdf = d.Print("printed_report_inrush");
  EXPECT_TRUE(d.messages.empty()) << d.messages.front();
  const QString text = RunTool("pdftotext", {pdf, "-"});
  const QString caption = d.view->Pages()->tabText(charts::kPageInrush).remove(QLatin1Char('&'));
  EXPECT_EQ(text.count(caption + ". "), d.view->CountInrushCurrent) << text.left(1500).toStdString();
  EXPECT_EQ(PdfPages(pdf), (d.view->CountInrushCurrent + 2) / 3);
}

// Nothing prints when the logo cannot be used (the dialog keeps its OK) or
// the print dialog is cancelled.
TEST(PrintedReport, UnusableLogoOrCancelledPrintDialogPrintsNothing) {
  Demo d;
  ASSERT_TRUE(d.view && d.dialog);
  struct Case {
    const char* name;
    bool badLogo, confirm;
    size_t messages;
  };
  for (const Case& c : {Case{"unusable logo", true, true, 1}, Case{"cancelled", false, false, 0}}) {
    d.Choose({d.dialog->CBVoltsAmps}, 1);
    if (c.badLogo) d.dialog->EditPathLogo->setText("/nonexistent/logo.txt");
    int asked = 0;
    d.main->PrintDialog = [&](QPrinter&) {
      ++asked;
      return c.confirm;
    };
    d.messages.clear();
    const QString pdf = d.Print("printed_report_nothing");
    EXPECT_FALSE(std::filesystem::exists(pdf.toStdString())) << c.name;
    EXPECT_EQ(asked, c.badLogo ? 0 : 1) << c.name;
    EXPECT_EQ(d.messages.size(), c.messages) << c.name;
    EXPECT_TRUE(d.dialog->BotonOK->isEnabled()) << c.name;
  }
}

// The power-wave measurement prints the view's waveform chart in its slot,
// with the power-wave page's channels. It starts at noon: a date item holds
// its first record's time, and a range counted from it rather than from the
// day's midnight began after every record and printed nothing.
TEST(PrintedReport, RangeFromADateItemWithATimeOfDayStillPrintsThePowerWave) {
  Demo d("powerwave.hxqo");
  ASSERT_TRUE(d.view && d.dialog);
  d.Choose({d.dialog->CBWaveforms}, 1);
  charts::TChart* waveform = d.view->FixedChart("GrWaveform");
  ASSERT_NE(waveform, nullptr);
  const int width = waveform->Width();
  const QString pdf = d.Print("printed_report_powerwave");
  EXPECT_TRUE(d.messages.empty()) << d.messages.front();
  EXPECT_EQ(PdfPages(pdf), 1);
  EXPECT_GT(waveform->SeriesCount(), 0);
  EXPECT_EQ(waveform->Legend.LegendStyle, charts::lsSeries);
  EXPECT_EQ(waveform->Width(), width);
  RunTool("pdftoppm", {"-png", "-r", "50", "-singlefile", pdf,
                       QString::fromStdString(PictureFolder() + "/printed_report_powerwave")});
}

TEST(PrintedReport, ReportWaveformChartTakesTheViewsMouseZoom) {
  Demo d("powerwave.hxqo");
  ASSERT_TRUE(d.view && d.dialog);
  d.Choose({d.dialog->CBWaveforms}, 1);
  charts::TChart* waveform = d.view->FixedChart("GrWaveform");
  ASSERT_NE(waveform, nullptr);
  waveform->OnMouseDown = nullptr;
  waveform->OnMouseMove = nullptr;
  waveform->OnMouseUp = nullptr;
  const QString pdf = d.Print("printed_report_waveform_zoom");
  EXPECT_TRUE(d.messages.empty()) << d.messages.front();
  EXPECT_EQ(PdfPages(pdf), 1);
  EXPECT_GT(waveform->SeriesCount(), 0);
  EXPECT_TRUE(waveform->OnMouseDown && waveform->OnMouseMove && waveform->OnMouseUp);
}

// A host whose second filler call throws.
class ThrowingHost : public ViewReportHost {
 public:
  using ViewReportHost::ViewReportHost;
  void Fill(reports::SectionFiller filler, int k, double a, double b) override {
    if (++calls == 2) throw std::runtime_error("filler failed");
    ViewReportHost::Fill(filler, k, a, b);
  }
  int calls = 0;
};

class PdfTarget : public reports::PrintTarget {
 public:
  explicit PdfTarget(const QString& file) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageOrientation(QPageLayout::Landscape);
  }
  QPrinter* ChoosePrinter() override { return &printer; }
  QPrinter printer{QPrinter::HighResolution};
};

TEST(PrintedReport, ThrowingFillerEndsTheJobAndGivesTheDialogBack) {
  Demo d;
  ASSERT_TRUE(d.view && d.dialog);
  for (bool legendOn : {false, true}) {
    d.main->ViewLegend->setChecked(legendOn);
    d.Choose({d.dialog->CBVoltsAmps}, 1);
    const QString pdf = QString::fromStdString(PictureFolder()) + "/printed_report_throwing.pdf";
    {
      PdfTarget target(pdf);
      bool legendDuring = false;
      ThrowingHost host(
          *d.view, [&] { return d.main->ViewLegend->isChecked(); },
          [&](bool on) {
            d.main->ViewLegend->setChecked(on);
            legendDuring = legendDuring || on;
          },
          [&](const std::string& s) { d.dialog->ShowStatus(s); });
      d.messages.clear();
      d.dialog->PrintReport(*d.view, host, target);
      EXPECT_EQ(host.calls, 2);
      EXPECT_EQ(legendDuring, !legendOn);
    }
    EXPECT_EQ(d.messages, std::vector<std::string>{"filler failed"});
    EXPECT_TRUE(d.dialog->BotonOK->isEnabled());
    EXPECT_EQ(d.main->ViewLegend->isChecked(), legendOn);
    EXPECT_EQ(d.view->ReportCache, nullptr);
    EXPECT_FALSE(d.view->ReportWindowActive);
    // One chart printed before the failure, on a page with its header band.
    EXPECT_EQ(PdfPages(pdf), 1);
    EXPECT_TRUE(RunTool("pdftotext", {pdf, "-"}).contains("Page 1"));
  }
}

// A host that hands every off-screen chart, as it is printed, to Look, laid
// out in its picture's frame.
class LookingHost : public ViewReportHost {
 public:
  using ViewReportHost::ViewReportHost;
  void SetPicture(reports::ReportPicture picture) override {
    picture_ = picture;
    ViewReportHost::SetPicture(picture);
  }
  void PaintChart(reports::PrintCanvas& canvas, const reports::PrintRect& r) override {
    if (picture_ == reports::ReportPicture::OffScreen) {
      charts::TChart& c = chart();
      const int left = c.Left(), top = c.Top(), width = c.Width(), height = c.Height();
      const reports::PrintRect frame = reports::ChartPictureFrame(r);
      c.SetBounds(0, 0, frame.right, frame.bottom);
      Look(c);
      c.SetBounds(left, top, width, height);
    }
    ViewReportHost::PaintChart(canvas, r);
  }

 protected:
  virtual void Look(const charts::TChart& chart) = 0;

 private:
  reports::ReportPicture picture_ = reports::ReportPicture::OffScreen;
};

// The printed report of every section the demo offers through the host, to
// a PDF of that name in the picture folder.
template <class Host>
void PrintEverySectionThrough(Demo& d, Host& host, const char* name) {
  d.ChooseEverySectionOffered();
  PdfTarget target(QString::fromStdString(PictureFolder()) + "/" + name + ".pdf");
  d.dialog->PrintReport(*d.view, host, target);
}

template <class Host>
Host HostOf(Demo& d) {
  return Host(
      *d.view, [&d] { return d.main->ViewLegend->isChecked(); }, [&d](bool on) { d.main->ViewLegend->setChecked(on); },
      [&d](const std::string& s) { d.dialog->ShowStatus(s); });
}

// Reads every printed chart: its axis labels, its legend and its axis titles
// (a channel named, a unit in the one form).
class CheckingHost : public LookingHost {
 public:
  using LookingHost::LookingHost;
  std::vector<std::string> faults;

 private:
  void Look(const charts::TChart& c) override {
    const std::string name = c.Title.Text + ": ";
    for (std::string& f : test::ChartLabelFaults(c, true, name)) faults.push_back(std::move(f));
    for (std::string& f : test::ChartTitleFaults(c, name)) faults.push_back(std::move(f));
    for (const charts::ChartLegend::Item& item : c.Legend.Items(c))
      if (!c.Series(item.SeriesIndex)->Active)
        faults.push_back(name + "the legend lists \"" + item.Text + "\", not drawn");
    for (const charts::TChartAxis* a : {&c.LeftAxis(), &c.RightAxis()}) {
      const std::string& t = a->Title.Caption;
      const size_t named = t.find_first_not_of(' ');
      if (a->Visible && named != std::string::npos && t[named] == '(')
        faults.push_back(name + "an axis title names no channel: \"" + t + "\"");
    }
  }
};

// Printed charts drawn into the one off-screen chart took what the section
// before left there: the event profiles one time label ("0:00", the energy
// section's increment of a day) and "Avg" in their legend though it is not
// drawn; the Motor Analyzer's HVF charts no value labels (the Voltage and
// Current section's right axis without labels) and " (-)" for a title; the
// NG power harmonics chart the orders of the voltage harmonics, far from its
// bars.
TEST(PrintedReport, EveryPrintedChartLabelsItsOwnAxesAndListsItsDrawnSeries) {
  charts::InstallQtChartEnvironment();  // as the program does at start
  Demo d;
  ASSERT_TRUE(d.view && d.dialog);
  CheckingHost host = HostOf<CheckingHost>(d);
  PrintEverySectionThrough(d, host, "printed_report_checked");
  ASSERT_TRUE(d.dialog->CBEventProf->isChecked() && d.dialog->CBMotorAnalyzer->isChecked());
  std::string all;
  for (const std::string& f : host.faults) all += "\n  " + f;
  EXPECT_TRUE(host.faults.empty()) << all;
  EXPECT_TRUE(d.messages.empty()) << d.messages.front();
}

// Notes where each printed chart's plot starts and ends, by its title.
class PlotEdgeHost : public LookingHost {
 public:
  using LookingHost::LookingHost;
  struct Printed {
    std::string title;
    int left, right;
  };
  std::vector<Printed> printed;

 private:
  void Look(const charts::TChart& c) override {
    const charts::PixelRect plot = c.ChartRect();
    printed.push_back({c.Title.Text, plot.Left, plot.Right});
  }
};

// Each printed chart was laid out alone, so the charts of one stack (a
// window of a page's panel, one RMS event's channels) started and ended
// their plots wherever their own axes and legend put them: the Motor
// Analyzer's HVF charts, which show no left axis, began their plots left of
// the Total chart's and their peaks stood apart from its.
TEST(PrintedReport, MotorHvfPlotsStartedLeftOfTheTotal) {
  charts::InstallQtChartEnvironment();  // as the program does at start
  Demo d;
  ASSERT_TRUE(d.view && d.dialog);
  PlotEdgeHost host = HostOf<PlotEdgeHost>(d);
  PrintEverySectionThrough(d, host, "printed_report_stacks");
  ASSERT_TRUE(d.dialog->CBMotorAnalyzer->isChecked() && d.dialog->CBRmsEvents->isChecked());
  EXPECT_TRUE(d.messages.empty()) << d.messages.front();
  // The charts of one stack follow one another under one title.
  const std::string motor = d.view->Pages()->tabText(charts::kPageMotorAnalyzer).remove('&').toStdString() + ". ";
  std::string faults;
  size_t motorStacks = 0;
  for (size_t i = 0; i < host.printed.size();) {
    size_t j = i + 1;
    while (j < host.printed.size() && host.printed[j].title == host.printed[i].title) ++j;
    if (j - i > 1 && host.printed[i].title.rfind(motor, 0) == 0) ++motorStacks;
    for (size_t n = i + 1; n < j; ++n)
      if (host.printed[n].left != host.printed[i].left || host.printed[n].right != host.printed[i].right)
        faults += "\n  \"" + host.printed[i].title + "\" chart " + std::to_string(n - i) + ": plot x " +
                  std::to_string(host.printed[n].left) + ".." + std::to_string(host.printed[n].right) +
                  ", the first's " + std::to_string(host.printed[i].left) + ".." +
                  std::to_string(host.printed[i].right);
    i = j;
  }
  EXPECT_GT(motorStacks, 0u);
  EXPECT_EQ(faults, "");
}

// Notes each printed event chart: its title, its left axis' title, its
// series' titles and the lowest value it draws.
class EventChartHost : public LookingHost {
 public:
  using LookingHost::LookingHost;
  struct Printed {
    std::string title, axis;
    std::vector<std::string> series;
    double lowest = 1e300;
  };
  std::vector<Printed> printed;

 private:
  void Look(const charts::TChart& c) override {
    Printed p{c.Title.Text, c.LeftAxis().Title.Caption, {}, 1e300};
    for (int i = 0; i < c.SeriesCount(); ++i) {
      const charts::ChartSeries& s = *c.Series(i);
      if (!s.Active || s.Count() == 0) continue;
      p.series.push_back(s.Title);
      p.lowest = std::min(p.lowest, s.MinYValue());
    }
    printed.push_back(std::move(p));
  }
};

// The printed wave and RMS events were drawn on the channels of the event on
// screen: the demonstration's second dip, on L2, printed L3N without a dip
// under a title that names L2N.
TEST(PrintedReport, EveryPrintedEventIsDrawnOnItsOwnPhase) {
  charts::InstallQtChartEnvironment();  // as the program does at start
  Demo d;
  ASSERT_TRUE(d.view && d.dialog);
  ASSERT_GE(d.view->EventoVessorList.size(), 2u);
  EventChartHost host = HostOf<EventChartHost>(d);
  d.Choose({d.dialog->CBWEvents, d.dialog->CBRmsEvents}, 0);
  PdfTarget target(QString::fromStdString(PictureFolder()) + "/printed_report_events.pdf");
  d.dialog->PrintReport(*d.view, host, target);
  EXPECT_TRUE(d.messages.empty()) << d.messages.front();
  std::map<std::string, std::vector<const EventChartHost::Printed*>> rmsEvents;  // by title
  size_t waveEvents = 0;
  for (const EventChartHost::Printed& p : host.printed) {
    const size_t named = p.title.rfind(" --- ");
    if (named != std::string::npos) {
      // A wave event (its title names time and phase): every trace of the
      // phase its title names.
      ++waveEvents;
      const std::string phase = p.title.substr(named + 5, 2);
      EXPECT_FALSE(p.series.empty()) << p.title;
      for (const std::string& s : p.series) EXPECT_EQ(s.rfind(phase, 0), 0u) << "\"" << s << "\" under " << p.title;
    } else {
      rmsEvents[p.title].push_back(&p);
    }
  }
  EXPECT_EQ(waveEvents, d.view->EventoVessorList.size());
  ASSERT_EQ(rmsEvents.size(), d.view->EventoVessorList.size());
  for (const auto& [title, charts] : rmsEvents) {
    // One phase's voltage and current; the voltage dips.
    ASSERT_EQ(charts.size(), 2u) << title;
    EXPECT_LT(charts[0]->lowest, 0.8 * 230.0) << title << ": " << charts[0]->axis;
    EXPECT_EQ(charts[0]->axis.substr(0, 2), charts[1]->axis.substr(0, 2)) << title;
  }
}

}  // namespace
}  // namespace ks::shell
