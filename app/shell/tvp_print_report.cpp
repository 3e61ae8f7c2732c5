#include "app/shell/tvp_print_report.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSignalBlocker>

#include "app/charts/event_profile_page.h"
#include "app/charts/harmonics_page.h"
#include "app/charts/kit/label_format.h"
#include "app/charts/panel_tables.h"
#include "app/charts/power_harmonics_page.h"
#include "app/charts/waveform_page.h"
#include "app/model/event_records.h"
#include "app/model/texts/translated_text_table.h"
#include "app/reports/dialog/chart_picture.h"
#include "app/reports/dialog/qt_print_canvas.h"
#include "app/shell/tvp.h"
#include "app/view/event_pages_services.h"
#include "app/view/harmonics_services.h"
#include "app/view/page_services.h"
#include "app/view/power_pages_services.h"
#include "app/view/tven.h"

namespace ks::shell {

using reports::ReportPicture;
using reports::SectionFiller;
using namespace charts;  // page numbers

ViewReportHost::ViewReportHost(view::TVen& view, std::function<bool()> legendChecked,
                               std::function<void(bool)> setLegendChecked,
                               std::function<void(const std::string&)> status)
    : view_(view),
      legendChecked_(std::move(legendChecked)),
      setLegendChecked_(std::move(setLegendChecked)),
      status_(std::move(status)) {
  // The shape of a slot of three charts to a landscape page; each picture
  // lays the chart out again in its own frame.
  chart_.SetBounds(0, 0, 1000, 220);
}

ViewReportHost::~ViewReportHost() { CloseReportCache(); }

void ViewReportHost::OpenReportCache(double start, double end) {
  CloseReportCache();
  cache_ = std::make_unique<CacheManager>(start, end, &view_.measurement().records);
  view_.ReportCache = cache_.get();
}

void ViewReportHost::CloseReportCache() {
  view_.ReportWindowActive = false;
  view_.ReportCache = nullptr;
  cache_.reset();
}

void ViewReportHost::SetUseReportCache(bool use) { view_.ReportWindowActive = use && cache_ != nullptr; }

std::string ViewReportHost::RangeText(double t1, double t2) {
  using texts::Label;
  const auto at = [](double t) { return FormatDateTimePicture("ddddd", t) + " " + FormatDateTimePicture("tt", t); };
  return texts::Tx(Label::CadenaFrom) + at(t1) + texts::Tx(Label::CadenaToConEspacio) + at(t2);
}

void ViewReportHost::StyleChartForPrint() {
  ChartFont labels = chart_.LeftAxis().LabelsFont;
  labels.Size = 10;
  reports::StyleChartForPrint(chart_, CurrentTextMeasure().TextWidth(labels, "2000,00"));
}

void ViewReportHost::SetChartTitle(const std::string& title) {
  chart_.Title.Text = title;
  chart_.Title.Visible = true;
}

TChart* ViewReportHost::PictureChart() {
  switch (picture_) {
    case ReportPicture::OffScreen: return &chart_;
    case ReportPicture::Waveform: return view_.FixedChart("GrWaveform");
    case ReportPicture::DipsSwells: return view_.FixedChart("GrDipsSwells");
    case ReportPicture::Statistics: return view_.FixedChart("GrStatistics");
    case ReportPicture::None: return nullptr;
  }
  return nullptr;
}

void ViewReportHost::PaintChart(reports::PrintCanvas& canvas, const reports::PrintRect& r) {
  auto* qt = dynamic_cast<reports::QtPrintCanvas*>(&canvas);
  TChart* chart = PictureChart();
  if (!qt || !chart) return;
  // A chart of the view keeps its place on its page (the picture gives its
  // bounds back).
  reports::PaintChartPicture(qt->painter(), *chart, r);
}

PlotRoom ViewReportHost::ChartPlotRoom() {
  // The bands and the legend are measured from the axes' texts and the
  // legend's items, whatever the chart's bounds.
  const TChart* chart = PictureChart();
  return chart ? OwnPlotRoom(*chart) : PlotRoom{};
}

void ViewReportHost::ShareChartPlotRoom(const PlotRoom& room) {
  // Only the off-screen chart: the view's own charts keep their panel's groups.
  KeepPlotRoom(chart_, room);
}

void ViewReportHost::BeginStretch(const reports::PlanStretch& stretch) {
  view_.ReportWindowStart = stretch.start;
  view_.ReportWindowEnd = stretch.end;
}

bool ViewReportHost::ChartShown(int page, int k) const {
  const GraficosPanel* p = view_.Panel(page);
  return p && k >= 0 && k < kPanelCharts && p->LaidOut(k) && p->charts[k];
}

bool ViewReportHost::ChartExists(int page, int k) const {
  const GraficosPanel* p = view_.Panel(page);
  return p && k >= 0 && k < kPanelCharts && p->exists[k] && p->charts[k];
}

std::string ViewReportHost::PageCaption(int page) const {
  QTabWidget* pages = view_.Pages();
  if (!pages || page < 0 || page >= pages->count()) return {};
  QString text = pages->tabText(page);
  text.remove(QLatin1Char('&'));
  return text.toStdString();
}

std::string ViewReportHost::EventPageCaption(int page) const {
  if (page == kPageWaveEvent) return view_.WaveEventCaption();
  if (page == kPageRMSEvent) return view_.RmsEventCaption(view_.CurrentWaveEvent);
  return PageCaption(page);
}

std::string ViewReportHost::ViewText(std::string_view control) const {
  QWidget* w = view_.Control(control);
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText().toStdString();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
  return {};
}

bool ViewReportHost::ViewBoxChecked(std::string_view box) const { return view_.PageBoxChecked(box); }

int32_t ViewReportHost::ItemCount() const { return view_.measurement().records.ItemCount(); }

uint8_t ViewReportHost::ItemCode(int32_t item) const { return view_.measurement().records.InfoAt(item).typeCode; }

uint8_t ViewReportHost::ProfileMask(int32_t item) const {
  const ks::vector& store = view_.measurement().records;
  if (store.InfoAt(item).typeCode != code::PerfilRMS) return 0;
  const OwnedRecord record = store.CopyItemAt(item);
  const auto* profile = static_cast<const PerfilRMS*>(record.get());
  return profile ? profile->profileMask : 0;
}

bool ViewReportHost::PowerWaveMeasurement() const {
  const Measurement& m = view_.measurement();
  return m.records.ItemCount() > 0 && m.records.InfoAt(0).typeCode == code::Waveform && m.config.Tipo == '5' &&
         m.config.appMode == kAppPowerWave;
}

bool ViewReportHost::HasProfiles() const { return !view_.ProfileList.empty(); }
int ViewReportHost::PowerWaveFirst() const { return view_.PowerWaveFrom; }
int ViewReportHost::PowerWaveLast() const { return view_.PowerWaveTo; }
void ViewReportHost::SetCurrentEventEntry(int entry) { view_.SelectWaveEvent(entry); }

bool ViewReportHost::EventChannelDrawn(int entry, int k) const {
  return k >= 0 && k < 8 && view_.EventChannels(entry)[static_cast<size_t>(k)];
}

bool ViewReportHost::StatisticsEmpty() const {
  const TChart* stat = view_.FixedChart("GrStatistics");
  return !stat || stat->SeriesCount() == 0;
}

void ViewReportHost::UpdateStatistics() {
  const view::PageServices& services = view::InstalledPageServices();
  if (services.updateStatistics) services.updateStatistics(view_);
}

reports::StatisticsTables ViewReportHost::StatisticsFigures() const { return StatisticsTablesOf(view_); }

void ViewReportHost::CopyScreenScales(int page, int k) {
  const GraficosPanel* p = view_.Panel(page);
  const TChart* screen = p && k >= 0 && k < kPanelCharts ? p->charts[k] : nullptr;
  if (!screen) return;
  for (const auto& [to, from] :
       {std::pair{&chart_.LeftAxis(), &screen->LeftAxis()}, std::pair{&chart_.RightAxis(), &screen->RightAxis()}}) {
    to->SetMinMax(-9999999, 9999999);
    to->SetMinMax(from->Min(), from->Max());
  }
}

void ViewReportHost::SetLegendSeries(ReportPicture chart) {
  TChart* target = chart == ReportPicture::OffScreen ? &chart_ : view_.FixedChart("GrWaveform");
  if (target) target->Legend.LegendStyle = lsSeries;
}

void ViewReportHost::ResetBottomOffsets() {
  chart_.BottomAxis().MinimumOffset = 0;
  chart_.BottomAxis().MaximumOffset = 0;
}

void ViewReportHost::Fill(SectionFiller filler, int k, double a, double b) {
  TChart* chart = &chart_;
  const auto page = [&](int p) { view_.RunFiller(p, chart, k, a, b, true); };
  switch (filler) {
    case SectionFiller::VoltsAmps: page(kPageVoltsAmps); break;
    case SectionFiller::FreqUnbal: page(kPageFreqUnbal); break;
    case SectionFiller::Flicker: page(kPageFlicker); break;
    case SectionFiller::Power: page(kPagePower); break;
    case SectionFiller::Energy: page(kPageEnergy); break;
    case SectionFiller::MotorAnalyzer: page(kPageMotorAnalyzer); break;
    case SectionFiller::EnergyLosses: page(kPageEnergyLosses); break;
    case SectionFiller::MainsSignaling: page(kPageMainsSignaling); break;
    case SectionFiller::HarmonicsSpectrum:
      FillHarmonicsSpectrum(view_, view::HarmonicsHostOf(view_), chart, k, a, b, true);
      break;
    case SectionFiller::HarmonicsTimeEvolution:
      FillHarmonicsTimeEvolution(view_, view::HarmonicsHostOf(view_), chart, k, a, b, true);
      break;
    case SectionFiller::HarmonicsPhaseAngles:
      FillHarmonicsPhaseAngles(view_, view::HarmonicsHostOf(view_), chart, k, a, b, true);
      break;
    case SectionFiller::PowerHarmonicsSpectrum:
      FillPowerHarmonicsSpectrum(view_, view::TrendPageHostOf(view_), chart, k, a, b, true);
      break;
    case SectionFiller::PowerHarmonicsTimeEvolution:
      FillPowerHarmonicsTimeEvolution(view_, view::TrendPageHostOf(view_), chart, k, a, b, true);
      break;
    case SectionFiller::PowerHarmonicsPhaseAngles:
      FillPowerHarmonicsPhaseAngles(view_, view::TrendPageHostOf(view_), chart, k, a, b, true);
      break;
    case SectionFiller::EventProfile: view_.RunFiller(kPageEventProfiles, chart, k, a, 0, true); break;
    case SectionFiller::Inrush: view_.RunFiller(kPageInrush, chart, k, 0, 0, true); break;
    case SectionFiller::WaveEvent: view_.RunFiller(kPageWaveEvent, chart, 0, 0, 0, true); break;
    case SectionFiller::RmsEvent: view_.RunFiller(kPageRMSEvent, chart, k, 0, 0, true); break;
    case SectionFiller::PowerWave: view_.RunFiller(kPagePowerWave, chart, 0, a, b, true); break;
    case SectionFiller::ReportWaveform:
      if (TChart* waveform = view_.FixedChart("GrWaveform")) {
        charts::EventPageHost host = view::EventPageHostOf(view_);
        // A power-wave measurement shows its channels on the power-wave
        // page: those are the channels printed.
        if (PowerWaveMeasurement()) host.waveformChannels = host.powerWaveChannels;
        FillReportWaveformChart(view_, host, waveform);
      }
      break;
    case SectionFiller::DipsSwells:
      if (TChart* dips = view_.FixedChart("GrDipsSwells")) view_.RunFiller(kPageDipsSwells, dips, 0, 0, 0, true);
      break;
  }
}

QPrinter* ProgramPrintTarget::ChoosePrinter() {
  QPrinter& printer = TVP::Printer();
  const bool confirmed =
      main_ ? main_->ConfirmPrint(printer, parent_) : QPrintDialog(&printer, parent_).exec() == QDialog::Accepted;
  if (!confirmed || printer.printerState() == QPrinter::Active) return nullptr;
  return &printer;
}

void InstallPrintReport(reports::TDlgReport& dialog, TVP* main) {
  dialog.SetPrintReport([main](reports::TDlgReport& d, reports::ReportView& v) {
    auto* view = dynamic_cast<view::TVen*>(&v);
    if (!view) return;
    // The legend item's check mark alone: its handler does not run.
    const auto checked = [main] { return main && main->ViewLegend && main->ViewLegend->isChecked(); };
    const auto setChecked = [main](bool on) {
      if (!main || !main->ViewLegend) return;
      const QSignalBlocker quiet(main->ViewLegend);
      main->ViewLegend->setChecked(on);
    };
    ViewReportHost host(*view, checked, setChecked, [&d](const std::string& text) { d.ShowStatus(text); });
    ProgramPrintTarget target(main, &d);
    d.PrintReport(v, host, target);
  });
}

}  // namespace ks::shell
