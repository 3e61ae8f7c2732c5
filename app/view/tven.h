// A measurement view window: one MDI child per opened or downloaded
// measurement, with 24 tab pages. It owns the measurement (configuration,
// records, screens and monitor-report blocks), its cache for the visible time
// window and the chart panels of its pages, and shows it; the page contents
// come from the page services as their parts install them.
#pragma once

#include <QCloseEvent>
#include <QLabel>
#include <QTabWidget>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/charts/filler_view.h"
#include "app/charts/kit/chart_widget.h"
#include "app/charts/panel_services.h"
#include "app/charts/phasors.h"
#include "app/download/download_target.h"
#include "app/export/export_view.h"
#include "app/model/data_window.h"
#include "app/reports/dialog/report_view.h"
#include "app/view/main_window_port.h"
#include "app/view/page_services.h"
#include "app/view/summary_tables.h"
#include "app/view/tven_form.h"
#include "app/view/view_state.h"
#include "app/view/view_window_port.h"

class QAbstractButton;

namespace ks::reports {
struct EventRow;
}

namespace ks::view {
class PhasorWindow;
}

namespace ks::view {

class EventListPanel;

class TVen : public QWidget,
             public ViewWindowPort,
             public charts::PanelView,
             public charts::FillerView,
             public exporting::ExportView,
             public download::DownloadTarget,
             public reports::ReportView {
  Q_OBJECT

 public:
  explicit TVen(QWidget* parent = nullptr);
  ~TVen() override;

  // Two thirds of the MDI area's viewport, at least 640 x 400: the size the
  // area's cascade gives the window (it has no layout to ask).
  QSize sizeHint() const override;
  static constexpr int kMinimumHintWidth = 640, kMinimumHintHeight = 400;

  // How long the constructor and the load let the event loop run while the
  // loading notice shows (ms).
  static int LoadingWaitMs;

  // Turns the filled view into a working one (called once, after the open or
  // the download import filled the measurement). False when the user stopped
  // it (the notice's Cancel while the records load): nothing is shown, and the
  // caller closes the view.
  bool LoadView();
  void CreatePageCharts();
  void SetUpPagesAfterLoad();
  void SetUpMotorToolbar();
  void DetachMotorToolbar();
  void AttachMotorToolbar();
  // `CheckTotal` from the counters (the spreadsheet header's set-up calls it).
  void UpdateTotalCheckBox();
  // Bounds the main window's date pickers by the measurement's time span.
  void SetDateRangeLimits();
  // The close query: true when the window may close.
  bool FormCloseQuery();
  // Its question alone (the program's end asks every view before any goes):
  // with unsaved changes, "Save changes to ...?"; true when the window may go
  // (saved, or No), false on Cancel or a save that did not happen. Without
  // unsaved changes true at once.
  bool AskSaveChanges();
  // Refills the charts of the active page through the page's filler.
  void RedrawPageCharts() override;
  // Lays the page control and every page's panel out to the window size.
  void AjustarTamanyoHojaP();
  // Store the Energy (Energy Losses) toolbar's aggregation interval from its
  // minutes and seconds edits.
  void ApplyEnergyInterval();
  void ApplyEnergyLossInterval();

  // The page-change handler of the page control.
  void QuitarCursores() override;

  // Pages and controls by form name.
  QTabWidget* Pages() const { return HojaPestanyas; }
  charts::ChartSheet* Sheet(int page) const { return sheets_[page]; }
  QWidget* Control(std::string_view name) const;
  template <typename T>
  T* ControlAs(std::string_view name) const {
    return qobject_cast<T*>(Control(name));
  }
  bool PageVisible(int page) const override { return HojaPestanyas->isTabVisible(page); }
  // A fixed chart of a page (GrStatistics, GrDipsSwells, GrTransients, GrVRT, GrWaveform).
  charts::TChart* FixedChart(std::string_view name) const override;
  // Ticks a page box or radio button as the user would: its click handler
  // runs unless it is detached.
  void TickPageBox(std::string_view name, bool on);
  // Number of runs of the Motor Analyzer toolbar's handler that reached the
  // charts (tests of the set-up's detached ticks).
  int MotorToolbarRedraws() const { return motorToolbarRedraws_; }

  // DataWindow
  char DeviceType() const override { return measurement().config.Tipo; }
  DateTime RecordingInterval() const override { return measurement().config.recordingInterval; }
  std::string MeasurementName() const override { return measurement().config.measName; }
  bool RecordTimes(DateTime& first, DateTime& latest) const override;
  void ApplyCaption(const std::string& caption) override;

  // PanelView
  int ActivePageIndex() const override { return HojaPestanyas->currentIndex(); }
  GraficosPanel* PanelOfPage(int page) override { return Panel(page); }
  int PageOfSheet(const charts::TTabSheet* sheet) const override;
  std::string ControlCaption(std::string_view name) const override;
  std::string ControlText(std::string_view name) const override;
  bool ControlChecked(std::string_view name) const override { return PageBoxChecked(name); }
  const Configuration* ViewConfiguration() const override { return &measurement().config; }
  const ks::vector* ViewStore() const override { return &measurement().records; }
  uint32_t ViewZoomFactor() const override { return ZoomFactor; }
  void SetTimeWindow(double span, double start, double end, uint32_t zoomFactor) override;
  int CurrentTransientItem() const override { return CurrentTransient; }
  void SetTransientRange(uint32_t start, uint32_t end) override;
  void SetWaveformRange(int start, int end) override;
  void SyncCursorsMenu(bool on) override;
  int WaveEventCount() const override { return static_cast<int>(EventoVessorList.size()); }
  void CursorMovedTo(double x) override;

  // The phasor window (View menu): opened or brought to the front, it shows
  // the phasors at the cursor, at the window's start before any cursor.
  void ShowPhasorWindow();
  PhasorWindow* phasorWindow() const { return phasorWindow_; }
  // The reading at X as the active page's cursor gives it: a sample number on
  // the Waveform page, else a time; a waveform run reads its cycle there.
  charts::PhasorReading PhasorsAtCursor(double x);

  // FillerView
  const RecordCountTable& Counters() const override { return Counts; }
  uint8_t ChannelMaskOfType(uint8_t code) const override { return FirstMaskOfType[code]; }
  int32_t InrushCount() const override { return CountInrushCurrent; }
  const Configuration& MeasurementConfig() const override { return measurement().config; }
  const ks::vector& Store() const override { return measurement().records; }
  double ViewWindowStart() const override { return WindowStart; }
  double ViewWindowEnd() const override { return WindowEnd; }
  CacheManager* CurrentCache() override { return ViewState::CurrentCache(); }
  bool PageBoxChecked(std::string_view name) const override;
  bool PageBoxEnabled(std::string_view name) const override;
  void SetPageBoxChecked(std::string_view name, bool on) override;

  // ExportView (tven_export.cpp)
  const ks::Measurement& ExportMeasurement() const override { return measurement(); }
  exporting::RecordCounts ExportRecordCounts() const override;
  exporting::ChannelFlags ExportChannelFlags(exporting::Panel panel) const override;
  exporting::ExportTableState ExportTables() const override;
  bool HasRmsProfiles() const override { return !ProfileList.empty(); }
  std::string LoadCurrentText() const override;
  std::string ViewCaption() const override;

  // DownloadTarget (tven_download.cpp): what the import of a download writes.
  Measurement& TargetMeasurement() override { return measurement(); }
  void SetHasWaveEvents(bool on) override;
  void SetHasRmsEvents(bool on) override;
  void SetTddNeedsScaling(bool on) override;
  void SetUnsavedData(bool on) override;

  // ReportView (tven_report.cpp): what the report dialog and its printers read.
  const Measurement& ReportMeasurement() const override { return measurement(); }
  reports::ReportViewFacts ReportFacts() const override;
  reports::SummaryPageSource ReportSummary() const override;
  reports::ReportInputs ReportInputsSnapshot() const override;
  std::shared_ptr<void> HoldForJob() override;
  // Waits until no job holds the view (its close and its destruction do).
  void WaitForJobs();

  // ---- time window and zoom
  void ZoomIn() override;
  void ZoomOut() override;
  void RestoreZoom() override;
  // The time scroll bar's handler: acts once per user action (thumb released,
  // a line or page step), never while the thumb is tracked.
  void BarraDesplGraficoScroll(int position);
  // Ends every change of the window: a new cache (the old one freed first),
  // the spreadsheet, the pickers, the active page and the scroll bar.
  void ApplyTimeWindow() override;
  void SyncSheetScrollToWindow() override;
  void ShowTimeWindowOnMainForm() override;
  void RefreshViewCharts() override;
  void UpdateTimeScrollBar();
  void UpdateZoomButtons();
  // On the Waveform page, Zoom out as its sample window allows.
  void KeepWaveformZoomOut();
  // The longest zoom: the window stays at least 1 ms long and the factor at
  // most 2^30.
  static constexpr uint32_t kMaxZoomFactor = 1u << 30;

  // ---- main-window synchronisation
  void VentanaActivada();
  // The main window's toolbars, boxes and menus in this view's state, as an
  // activation brings them, whatever the number of views (the one left when
  // the view in front closed).
  void BringMainWindowInStep();
  // The channel boxes' handlers detached for a set-up and attached again;
  // nested pairs attach only at the outermost end.
  void DetachChannelBoxHandlers();
  void AttachChannelBoxHandlers();
  void ShowSeriesChecks();
  void SetChannelBoxCaptions();
  void SetupPanelChannelBoxes(const bool exists[8], const bool shown[8]);
  void SetupDipsSwellsChannelBoxes();
  void SetupStatisticsChannelItems(const bool exists[8]);
  void SetupTransientChannelBoxes(int item);
  void SetupPowerWaveChannelBoxes();
  void SetupWaveformChannelBoxes();
  void CheckTransientChannelBoxes();
  void SetupWaveEventChannelBoxes(bool flags[8]);
  void SetupMotorChannelBoxes(const bool exists[8], const bool shown[8]);
  void SetupDipsSwellsPhaseBoxes();
  bool ChannelShownForEvents(int channel) const;
  // The series group of a page (-1 for a page without one).
  static int SeriesGroupOfPage(int page);

  // ---- charts of the active view, for the main window's commands
  // Every chart of the active page's panel whose shown flag is set.
  std::vector<charts::TChart*> ShownCharts();
  // Frees every series with one of these titles from the shown charts.
  void RemoveShownSeries(std::initializer_list<const char*> titles);
  // The cursor tools of every chart of the view's panels; off also removes
  // the cursor marks ("Marca").
  void SetChartCursors(bool on);
  // The maximum/minimum markers "Superior" and "Inferior" on every shown chart.
  void AddMaxMinMarkers();

  // ---- colours
  // The colours of the copy table from `TraceColorTable` into the panels; a
  // slot without a colour of its own gets its form's default, in the panel
  // and back in the table.
  void LoadChannelColours();
  // The main window's Max/Min values display re-applied to this view.
  void SyncMaxMinMenu(bool shown);

  // ---- page dispatcher
  void ShowActivePage();
  void ShowChartPageToolbars();
  void ResetSpreadsheet();

  // ---- page texts
  // ": " and the event type of the current wave event ("" for type 18 or more).
  std::string EventTypeText() const;
  // "{DETAIL} " for a detail event, else "".
  std::string WaveEventDetailText() const;
  // The RMS Event page's caption for the event at list position number.
  std::string RmsEventCaption(int number) const;
  // The Wave Event page's caption for the current wave event.
  std::string WaveEventCaption() const;

  // ---- page toolbars
  void ClickCheckboxesFlicker();
  // sender: the form name of the box that was clicked.
  void ClickCheckboxesFreqUnbal(std::string_view sender);
  void ClickCheckboxesPower();
  void ClickCheckboxActEnergy();
  void ClickCheckboxReactEnergy();
  void ClickCheckboxAppEnergy();
  void ClickCheckboxWhForward();
  void ClickCheckboxWhReverse();
  void ClickCheckboxesMainsSign();
  // Stands in for a box's click while a filler ticks it.
  void EmptyClickHandler() {}
  // Points a page box's click at a handler by its form name
  // ("EmptyClickHandler", "ClickCheckboxesMainsSign", ...).
  void SetPageBoxHandler(std::string_view box, const std::string& handler);
  // The wave scroll bar of the Wave Event and power-wave Waveform pages.
  void ScrollBarPowerWaveScroll(int scrollCode, int position);
  // ---- Voltage and Current page controls (tven_volts_amps.cpp)
  // sender: the form name of the toolbar control that was clicked.
  void ClickCheckboxesVoltsAmps(std::string_view sender);
  // The main window's channel boxes and their menu items for the selected
  // quantity (the channel boxes' handler detached meanwhile).
  void SetupVoltsAmpsChannelBoxes();
  // The page's own boxes into the main window before its set-up (none ticked
  // before its first visit), and back into the view while it is in front.
  void RestoreVoltsAmpsBoxes();
  void RememberVoltsAmpsBoxes();
  void ChannelBoxesChanged() override;
  // `Canal4` from the neutral channel of the first record of a kind.
  void UpdateNeutralBoxForType(uint8_t typeCode);
  void DisableLineToLineBoxes();
  // ---- Harmonics and Power Harmonics page controls (tven_harmonics.cpp)
  // The scale selector's choice (0 %H1, 1 %RMS, 2 RMS; -1 none): converts the
  // stored harmonic tables, reloads them into the cache and redraws.
  void SelectorHarmChange(int index);
  void QuitarCursoresHarmonics();
  void QuitarCursoresPowerHarmonics();
  void ClickCheckboxesHarmonics();
  void ClickCheckboxesPowerHarmonics();
  // The Power Harmonics page's channel boxes enabled for the charts with
  // something to draw (nothing ticked may be recorded for the total).
  void EnablePowerHarmonicsChannelBoxes();
  void SetupHarmonicsChannelBoxes(const bool exists[8], const bool shown[8]);
  void CBParametersClick();
  // ---- energy aggregation boxes and Refresh buttons
  void CheckboxAggregateEnergyClick();
  void CheckboxAggregateEnergyLossesClick();
  void RefreshClick();
  void RefreshEnergyLossesClick();
  // The measurement was opened from a file written by a build below 3000
  // (the main window marks it when it opens the file): such files hold no
  // extremes of the harmonics, which are drawn from their averages.
  bool OldBuildFile() const { return measurement().fileBeforeVersion3000; }
  // Refills the Wave Event chart and lays its panel out; no control runs it.
  void RBTimeWindowClick();
  // A left-axis scaling as the aggregation boxes remember it.
  struct RememberedScale {
    bool automatic = true;
    int maximum = 0;
    int minimum = 0;
  };
  // The remembered scalings of the four chart slots, shared by every view:
  // plain and aggregated view of the Energy and Energy Losses pages.
  static RememberedScale EnergyPlainScale[4], EnergyAggregatedScale[4];
  static RememberedScale LossPlainScale[4], LossAggregatedScale[4];

  // ---- event navigation (tven_navigation.cpp; the other six operations are
  // the window port's, below)
  void GotoWaveEventOfTransient(int number);

  // ---- the event list (tven_event_list.cpp)
  // Opens the event list's window over the view, filled anew.
  void ShowEventList();
  EventListPanel* EventList() const { return eventList_; }
  // The rows of the event list, made anew from the measurement.
  std::vector<reports::EventRow> ListedEventRows() const;
  // Shows a listed event: the page of its picture on it, or, for an event
  // without one, a trend page zoomed on its start with the cursor there.
  void OpenListedEvent(const reports::EventRow& row);
  // The trend pages zoomed on a time, the cursors on it.
  void ShowTimeOnTrend(double time);
  // The event of the list that starts at a time (a click on its mark).
  void OpenEventAt(double start) override;

  // ---- Summary page
  // Fills the Summary page's grids once, after the load.
  void FillSummary();
  // What the Summary's texts are made of, as the view holds it now.
  SummaryInputs SummaryInputsNow() const;
  // The General Information handlers: the edits' texts into the
  // configuration (Windows-1252), marking the view changed.
  void EditRecLocExit();
  void EditClientExit();
  void MemoNotesExit();
  // The program-version cell of the Software Information grid for a build
  // number; library gets the instrument library version of its row ("N/A"
  // for none).
  void ShowSoftwareVersion(int version, std::string& library);
  // The TDD box: checks the demand load current and recomputes the TDD records.
  void UpdateTdd();

  // ---- the main window's commands' side (tven_window_port.cpp)
  void SetActivePage(int page) override;
  charts::TTabSheet* PageSheet(int page) override { return Sheet(page); }
  void LayoutPagePanel(int page, int top) override;
  void GotoEventProfile(int index) override;
  void GotoTransient(int number) override;
  void GotoInrush(int number) override;
  void ShowScreen(int index) override;
  void GotoWaveEvent(int index) override;
  void GotoRmsEvent(int index) override;
  void ShowScreenImage() override;
  bool IsPowerChannelHidden(int channel) const override;
  bool IsPowerPhaseHidden(int phase) const override;
  void SetPhaseItems(const std::vector<std::string>& items) override;
  bool RunFiller(int page, charts::TChart* chart, int index, double from, double to, bool flag) override;

 protected:
  void closeEvent(QCloseEvent* e) override;
  // Double-click and mouse-down on the General Information controls; the
  // sheets' resizes.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* e) override;
  // The Screens page's popup menu over the screen.
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  PhasorWindow* phasorWindow_ = nullptr;
  struct JobHolds;
  std::shared_ptr<JobHolds> jobHolds_;
  mutable std::unique_ptr<reports::ContainerRecordReader> reportRecords_;
  void BuildForm();
  void FormClose();
  void FillPage(int page);
  void ClickMotorAnalyzerToolbarCtrl(const std::string& sender = std::string());
  void RunHandler(const std::string& control);
  // The handlers of the page toolbars, the Summary page's buttons and the
  // aggregation boxes, by handler name; false for a name they do not know.
  bool RunToolbarHandler(const std::string& handler, const std::string& sender);
  // The common frame of the toolbar handlers: the Max/Min markers off
  // around the work when they are on.
  template <typename F>
  void WithMarkersOff(F&& work);
  // Refills every existing chart 0..n-1 of a page whose gate holds; the first
  // refilled chart that is shown gets the legend.
  void RefillPageCharts(int page, int n, bool gate, bool repaint);
  void EnergyBoxClick(CountRow row);
  void HarmonicsPageClick(bool power);
  void FollowVoltsAmpsBoxes();
  void AggregateBoxClick(bool losses);
  void RefreshAggregated(bool losses);
  bool PageGate(int page) const;
  void SetCheckedQuietly(std::string_view name, bool on);
  void EnableAndShow(std::string_view name, bool on);
  // A harmonics page's view buttons with none ticked: Time evolution ticked
  // quietly, or Phase Angle where that is the only one enabled.
  void TickFirstHarmonicsView(const char* histogram, const char* timeEvol, const char* phaseAngle);
  void SetEnergyIntervals();
  void AfterPassSteps();
  const EventoVessor* CurrentWaveEventRecord() const;
  void RestoreZoomSteps(int page);
  void KeepSheetScrollInRange(int& remembered);
  // One page's toolbars, charts, grids and labels to its sheet's size.
  void LayoutSheet(int page);
  void SheetResized(int page);
  bool TimeScrollUsable() const;

  QTabWidget* HojaPestanyas = nullptr;
  charts::ChartSheet* sheets_[kPageCount] = {};
  QWidget* summaryBody_ = nullptr;
  std::map<std::string, QWidget*, std::less<>> controls_;
  struct HandlerEntry {
    std::string handler;
    int page = 0;
  };
  struct FixedChartEntry {
    std::unique_ptr<charts::TChart> chart;
    int page = 0;
  };
  std::map<std::string, HandlerEntry, std::less<>> handlerOf_;
  std::map<std::string, bool, std::less<>> detached_;
  std::map<std::string, FixedChartEntry, std::less<>> fixedCharts_;
  bool resizeHandlerInstalled_ = false;
  int channelBoxesDetached_ = 0;  // depth of DetachChannelBoxHandlers
  bool tabsReduced_ = false;
  int motorToolbarRedraws_ = 0;
  EventListPanel* eventList_ = nullptr;  // made at its first opening, a child of the view
};

}  // namespace ks::view
