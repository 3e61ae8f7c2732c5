// The main window's series, legend, cursor and chart pop-up commands on the
// view in front: the Graphic Control boxes and their Series twins, the legend
// and cursor switches, the re-arming of the chart zoom, the colour
// preferences, the export and report entries and the vertical-scale pop-ups.
#include <QSignalBlocker>

#include "app/charts/cursor_readout.h"
#include "app/model/texts/translated_text_table.h"
#include "app/shell/small_forms.h"
#include "app/shell/tvp.h"
#include "app/view/tven.h"

namespace ks::shell {

namespace {

using namespace charts;  // page numbers

// The series group of a page for the Graphic Control boxes, -1 for none.
int SeriesGroupOf(int page) {
  switch (page) {
    case kPageVoltsAmps: return view::kSeriesVoltsAmps;
    case kPageEventProfiles: return view::kSeriesEventProfiles;
    case kPageFreqUnbal: return view::kSeriesFreqUnbal;
    case kPagePower: return view::kSeriesPower;
    case kPagePowerUnbalance: return view::kSeriesPowerUnbalance;
    case kPageEnergyLosses: return view::kSeriesEnergyLosses;
    case kPageMainsSignaling: return view::kSeriesMainsSignaling;
    case kPagePowerHarmonics: return view::kSeriesPowerHarmonics;
    case kPageInrush: return view::kSeriesInrush;
    case kPageHarmonics: return view::kSeriesHarmonics;
    case kPageRMSEvent: return view::kSeriesRmsEvent;
    case kPageMotorAnalyzer: return view::kSeriesMotorAnalyzer;
    default: return -1;
  }
}

// The Series menu stores on the same pages but Energy Losses and Harmonics.
int SeriesMenuGroupOf(int page) {
  return page == kPageEnergyLosses || page == kPageHarmonics ? -1 : SeriesGroupOf(page);
}

bool& FlagOf(view::SeriesFlagGroup& g, TVP::SeriesKind kind) {
  switch (kind) {
    case TVP::SeriesKind::Max: return g.max;
    case TVP::SeriesKind::Avg: return g.avg;
    case TVP::SeriesKind::Min: return g.min;
    default: return g.events;
  }
}

}  // namespace

void TVP::ConnectSeriesCommands() {
  const std::pair<QCheckBox*, SeriesKind> boxes[] = {{MaximumGraph, SeriesKind::Max},
                                                     {AverageGraph, SeriesKind::Avg},
                                                     {MinimumGraph, SeriesKind::Min},
                                                     {EventsGraph, SeriesKind::Events}};
  for (const auto& [box, kind] : boxes)
    connect(box, &QCheckBox::clicked, this, [this, kind = kind] { GraphBoxClick(kind); });
  const std::pair<QAction*, SeriesKind> items[] = {{SeriesMax, SeriesKind::Max},
                                                   {SeriesAvg, SeriesKind::Avg},
                                                   {SeriesMin, SeriesKind::Min},
                                                   {SeriesEvents, SeriesKind::Events}};
  for (const auto& [item, kind] : items)
    connect(item, &QAction::triggered, this, [this, item = item, kind = kind] {
      item->setChecked(!item->isChecked());  // the handler does the toggle
      SeriesItemClick(kind);
    });
  // The Series menu shows what the boxes show, however a box was ticked.
  for (size_t i = 0; i < 4; ++i) connect(boxes[i].first, &QCheckBox::toggled, items[i].first, &QAction::setChecked);
  // Checkable items whose handler does the toggle itself.
  auto untoggled = [this](QAction* item, std::function<void()> handler) {
    connect(item, &QAction::triggered, this, [item, handler] {
      item->setChecked(!item->isChecked());
      handler();
    });
  };
  untoggled(ViewLegend, [this] { ViewLegendClick(); });
  untoggled(PopupLegend, [this] {
    ViewLegendClick();
    ArmChartZoom();
  });
  untoggled(TransientsLegend, [this] {
    ViewLegendClick();
    ArmChartZoom();
  });
  untoggled(ViewCursors, [this] { ViewCursorsClick(); });
  untoggled(PopupCursors, [this] { ViewCursorsClick(); });
  connect(ViewPhasors, &QAction::triggered, this, [this] {
    if (view::TVen* v = ActiveMeasurementView()) v->ShowPhasorWindow();
  });
  connect(EditColorPref, &QAction::triggered, this, [this] { EditColorPrefClick(); });
  connect(PopupColorPref, &QAction::triggered, this, [this] { EditColorPrefClick(); });
  connect(BotonPrintReport, &QToolButton::clicked, this, [this] { BotonPrintReportClick(); });
  connect(FilePrintReport, &QAction::triggered, this, [this] { BotonPrintReportClick(); });
  connect(PopupExportWaveform, &QAction::triggered, this, [this] { TransientsExportWaveformClick(); });
  connect(TransientsExportWaveform, &QAction::triggered, this, [this] { TransientsExportWaveformClick(); });
  connect(PopupLeftVertScale, &QAction::triggered, this, [this] { PopupVertScaleClick(false); });
  connect(PopupRightVertScale, &QAction::triggered, this, [this] { PopupVertScaleClick(true); });
}

void TVP::GraphBoxClick(SeriesKind kind) {
  view::ViewWindowPort* v = ActiveWindowPort();
  if (!v) return;
  const bool markers = ViewMaxMinValues->isChecked();
  if (markers) SwitchMaxMin(false);
  if (kind != SeriesKind::Events && !MaximumGraph->isChecked() && !AverageGraph->isChecked() &&
      !MinimumGraph->isChecked()) {
    // The average series cannot go while it is the only one left: ticking
    // it runs its own handler to the end first.
    SetChecked("AverageGraph", true);
  }
  QCheckBox* const boxes[] = {MaximumGraph, AverageGraph, MinimumGraph, EventsGraph};
  const int group = SeriesGroupOf(v->ActivePageIndex());
  if (group >= 0) FlagOf(v->SeriesFlags[static_cast<size_t>(group)], kind) = boxes[static_cast<int>(kind)]->isChecked();
  if (kind == SeriesKind::Events || RedrawAllowed) v->RedrawPageCharts();
  if (markers) SwitchMaxMin(true);
}

void TVP::SeriesItemClick(SeriesKind kind) {
  view::ViewWindowPort* v = ActiveWindowPort();
  if (!v) return;
  const bool markers = ViewMaxMinValues->isChecked();
  if (markers) SwitchMaxMin(false);
  QAction* const items[] = {SeriesMax, SeriesAvg, SeriesMin, SeriesEvents};
  QAction* item = items[static_cast<int>(kind)];
  item->setChecked(!item->isChecked());
  const int page = v->ActivePageIndex();
  if (kind != SeriesKind::Events && !SeriesMax->isChecked() && !SeriesAvg->isChecked() && !SeriesMin->isChecked()) {
    // One of the three comes back, without its handler: the average, or on
    // the Event Profiles page of an 'F' measurement the other extreme.
    QAction* back = SeriesAvg;
    if (v->DeviceType() == 'F' && page == kPageEventProfiles) {
      if (kind == SeriesKind::Max) back = SeriesMin;
      if (kind == SeriesKind::Min) back = SeriesMax;
    }
    const QSignalBlocker quiet(back);
    back->setChecked(true);
  }
  const int group = SeriesMenuGroupOf(page);
  if (group >= 0) {
    FlagOf(v->SeriesFlags[static_cast<size_t>(group)], kind) = item->isChecked();
    // Where the item stores its series the boxes take its marks, without
    // their handlers.
    QCheckBox* const boxes[] = {MaximumGraph, AverageGraph, MinimumGraph, EventsGraph};
    for (size_t i = 0; i < 4; ++i) boxes[i]->setChecked(items[i]->isChecked());
  }
  if (kind == SeriesKind::Events || RedrawAllowed) v->RedrawPageCharts();
  if (markers) SwitchMaxMin(true);
}

void TVP::ViewLegendClick() {
  const bool on = !ViewLegend->isChecked();
  for (QAction* a : {ViewLegend, PopupLegend, TransientsLegend}) a->setChecked(on);
  view::ViewWindowPort* v = ActiveWindowPort();
  if (!v) return;
  const bool harmonicsTimeView = v->PageBoxChecked("ArmWTimeEvol") || v->PageBoxChecked("ArmWPhaseAngle");
  for (int i = 0; i < kPanelCharts; ++i)
    for (int p : {1, 8, 2, 13, 3, 5, 6, 14, 7, 4, 12, 16}) {
      if (p == 4 && !harmonicsTimeView) continue;  // its histogram view keeps its legends
      GraficosPanel& panel = v->Panels[p];
      if (panel.shown[i] && panel.charts[i]) panel.charts[i]->Legend.Visible = on;
    }
  if (TChart* c = v->FixedChart("GrDipsSwells")) c->Legend.Visible = on;
  for (int p : {10, 11, 9, 15}) {
    GraficosPanel& panel = v->Panels[p];
    if (panel.shown[0] && panel.charts[0]) panel.charts[0]->Legend.Visible = on;
  }
  if (!LegendRefreshSuppressed) v->RefreshViewCharts();
}

void TVP::ViewCursorsClick() {
  view::ViewWindowPort* v = ActiveWindowPort();
  if (!v) return;
  const bool on = !ViewCursors->isChecked();
  ViewCursors->setChecked(on);
  PopupCursors->setChecked(on);
  for (int p : {6, 14, 5, 3, 8, 9, 7, 12, 2, 4, 13, 17, 16, 10, 1, 15, 11, 0}) {
    GraficosPanel& panel = v->Panels[p];
    for (int i = 0; i < kPanelCharts; ++i) {
      TChart* c = panel.charts[i];
      if (!panel.exists[i] || !c) continue;
      if (c->ToolCount() > 0) c->Tool(0)->Active = on;  // the first tool is the cursor
      if (on) continue;
      ForgetCursorReadout(*c);
      for (int s = c->SeriesCount() - 1; s >= 0; --s)
        if (c->Series(s)->Title == "Marca") c->FreeSeries(c->Series(s));
    }
  }
  ArmChartZoom();
}

void TVP::ArmChartZoom() {
  view::ViewWindowPort* v = ActiveWindowPort();
  if (!v) return;
  const int page = v->ActivePageIndex();
  switch (page) {
    case kPageTransients: v->TransientZoomArmed = true; return;
    case kPageWaveform: v->WaveformZoomArmed = true; return;
    case kPagePowerWave: v->PowerWaveZoomArmed = true; return;
    case kPageVoltsAmps:
    case kPageEventProfiles:
    case kPageFreqUnbal:
    case kPagePower:
    case kPageEnergy:
    case kPageEnergyLosses:
    case kPageFlicker:
    case kPageMainsSignaling:
    case kPagePowerHarmonics:
    case kPageInrush:
    case kPageHarmonics:
    case kPageWaveEvent:
    case kPageRMSEvent:
    case kPageMotorAnalyzer:
      // The panel's first-press flag: the next left press starts a zoom.
      if (GraficosPanel* panel = v->Panel(page)) panel->clickArmed = true;
      return;
    default: return;
  }
}

void TVP::EditColorPrefClick() {
  view::ViewWindowPort* v = ActiveWindowPort();
  if (!v) return;
  static const std::pair<int, const char*> dialogs[] = {{kPageVoltsAmps, "TPrefVoltsAmps"},
                                                        {kPageEventProfiles, "TPrefEventProf"},
                                                        {kPageTransients, "TPrefTransients"},
                                                        {kPageFreqUnbal, "TPrefFreqUnbal"},
                                                        {kPagePower, "TPrefPower"},
                                                        {kPagePowerUnbalance, "TPrefPowerUnbal"},
                                                        {kPageEnergy, "TPrefEnergy"},
                                                        {kPageEnergyLosses, "TPrefEnergyLosses"},
                                                        {kPageFlicker, "TPrefFlicker"},
                                                        {kPageMainsSignaling, "TPrefMainsSign"},
                                                        {kPageWaveform, "TPrefWaveform"},
                                                        {kPageInrush, "TPrefInrush"},
                                                        {kPageWaveEvent, "TPrefWaveEvent"},
                                                        {kPageRMSEvent, "TPrefRMSEvent"},
                                                        {kPageMotorAnalyzer, "TPrefMotAnalyzer"}};
  const int page = v->ActivePageIndex();
  for (const auto& [p, form] : dialogs)
    if (p == page) RunModal(form);
  v->RefreshViewCharts();
  PopupColorPref->setEnabled(true);
  EditColorPref->setEnabled(true);
}

// The export dialog works on the view in front: unless a test scripts the
// forms, it is opened through the export command, which hands it the view
// and the main window's state (a bare showing had no view to export).
void TVP::BotonExportClick() {
  if (ShowModalForm) {
    ShowModalForm("TDlgExport");
    return;
  }
  FileExportClick();
}

void TVP::BotonPrintReportClick() { RunModal("TDlgReport"); }

void TVP::TransientsExportWaveformClick() {
  ExportWaveformMode = true;
  BotonExportClick();
  ArmChartZoom();
}

void TVP::PopupVertScaleClick(bool right) {
  auto* dialog = findChild<TDialogoGraficos*>();
  if (dialog && dialog->DialogChart.get() && dialog->DialogPanel) {
    GraficosPanel* panel = dialog->DialogPanel;
    dialog->DialogAxisChart = dialog->DialogChart.get();
    dialog->DialogAxisRight = right;
    dialog->DialogChartIndex = 0;
    for (int i = 0; i < kPanelCharts; ++i)
      if (panel->charts[i] == dialog->DialogChart.get()) dialog->DialogChartIndex = i;
    // As the panel's axis dialog opens it: apply-to-all from the panel,
    // Automatic unless the axis has manual limits, the axis's range in the
    // edits (disabled while automatic), the axis's title in the caption.
    const int i = dialog->DialogChartIndex;
    TChartAxis* axis = dialog->DialogAxis();
    const bool manual = right ? panel->manualRight[i] : panel->manualLeft[i];
    dialog->CBApplyToAll->setChecked(panel->applyToAllPreset);
    dialog->RBAutomatic->setChecked(!manual);
    dialog->RBManual->setChecked(manual);
    if (axis) {
      dialog->EscalaInf->setText(TDialogoGraficos::FormatLimit(axis->Min()));
      dialog->EscalaSup->setText(TDialogoGraficos::FormatLimit(axis->Max()));
      dialog->GBVertScale->setTitle(QString::fromStdString(texts::Tx(texts::Label::CadenaAxis) + axis->Title.Caption));
    }
    dialog->EscalaInf->setEnabled(manual);
    dialog->EscalaSup->setEnabled(manual);
    FillMarkerHook(*dialog);
    RunModal("TDialogoGraficos");
  }
  ArmChartZoom();
}

void TVP::ClearChartSeries(TChart* chart) {
  if (!chart) return;
  for (int s = chart->SeriesCount() - 1; s >= 0; --s) chart->FreeSeries(chart->Series(s));
}

void TVP::RunModal(const std::string& form) {
  if (ShowModalForm) {
    ShowModalForm(form);
    return;
  }
  for (QDialog* d : findChildren<QDialog*>())
    if (d->objectName().toStdString() == form) {
      d->exec();
      return;
    }
}

}  // namespace ks::shell
