// The main window: an MDI frame whose children are the measurement views.
#pragma once

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/download/download_chain.h"
#include "app/model/texts/parameter_names.h"
#include "app/shell/document_opener.h"
#include "app/shell/download_dialog_port.h"
#include "app/shell/page_pictures.h"
#include "app/shell/page_printer.h"
#include "app/shell/time_commands.h"
#include "app/shell/update_check.h"
#include "app/shell/wifi_probe.h"
#include "app/view/main_window_port.h"
#include "app/view/view_window_port.h"

namespace ks::shell {

// What a file dialog is asked: where it starts, the name it offers and what it
// lists ("Kestrum files|*.hxqo;*.hxq" style filters).
struct FileDialogRequest {
  QString initialFolder;
  QString fileName;
  QString filter;
  QString defaultSuffix;
};

// What the shell needs from the rest of the program, so start-up, the batch
// run and hand-overs can be tested without the real file code.
struct ShellServices {
  // Opens path into a new view window; false on failure. `renamed` comes back
  // true when the user accepted renaming an older-extension file, which then
  // bears newPath. `error` tells why an open failed; in a batch run, which
  // asks nobody, it is also set on success when the open met a question it
  // answered itself (the run then ends non-zero).
  std::function<QWidget*(QWidget* mdiParent, const QString& path, bool batch, bool& renamed, QString& newPath,
                         QString& error)>
      openFile;
  // Saves the view's measurement to path; false on failure.
  std::function<bool(QWidget* view, const QString& path)> saveFile;
  NetworkLister listNetworks;
  // Opens a document or address with the desktop; false when nothing opened it.
  std::function<bool(const QString& target)> openExternal;
  // Opens a local document with the desktop's viewer; false when no opener
  // started. An opener that started and then ended without showing it (no
  // viewer takes the file, the viewer failed at once) calls `notShown` later,
  // on the GUI thread, with the reason.
  std::function<bool(const QString& path, std::function<void(NotShown)> notShown)> openDocument;
  // The build number (KSVer) of the measurement shown in view.
  std::function<int(QWidget* view)> viewBuildNumber;
  // Marks the view as holding a file written before build 3000.
  std::function<void(QWidget* view)> markOldFile;
  // Shows a message to the user.
  std::function<void(const QString& text)> notify;

  // The Open and Save dialogs: the chosen path, empty when cancelled.
  std::function<QString(const FileDialogRequest& request)> openDialog;
  std::function<QString(const FileDialogRequest& request)> saveDialog;
  // A folder to write into: the chosen folder, empty when cancelled.
  std::function<QString(const FileDialogRequest& request)> folderDialog;
  // The Save command's write of the view's measurement; false on failure.
  std::function<bool(QWidget* view, const QString& path)> saveMeasurement;
  // The bytes the view's measurement is expected to take on disk.
  std::function<uint64_t(QWidget* view)> estimatedBytes;
  // Titles the view after path (the file name, with the measurement's name).
  std::function<void(QWidget* view, const QString& path)> setViewCaption;
  // Marks the view's measurement as saved.
  std::function<void(QWidget* view)> clearUnsavedChanges;
  // Hands a limit file of the older viewer to the limit-sending form.
  std::function<void(const QString& path)> loadLimitFile;
  // The close query of a view (its "Save changes to ...?" when it holds
  // unsaved changes) without closing it: false when the user keeps it
  // (Cancel, or a save that did not happen). Unset: every view may go.
  std::function<bool(QWidget* view)> closeQuery;
  // The Yes/No/Cancel question of a view's close query. Unset: a message box.
  std::function<view::MainWindowPort::Answer(const QString& text, const QString& caption)> askYesNoCancel;
  // The WiFi SD card's address, shown for the user to confirm or change: the
  // address chosen, empty when cancelled. Unset: the stored address as it is.
  std::function<QString(const QString& address)> askCardAddress;
};

class TvpPanelPort;
class SingleInstance;

class TVP : public QMainWindow, public view::MainWindowPort, public download::DownloadHandOver {
  Q_OBJECT

 public:
  TVP(const QStringList& args, ShellServices services, QWidget* parent = nullptr);
  ~TVP() override;

  // State other parts read and write.
  bool UpdateFallbackPending() const { return update_.fallbackPending(); }
  bool WifiCardSeen = false;
  QString WifiSsid;
  texts::ParameterNameMap ParameterNames;
  bool RedrawEnabled = true;
  int FocusedSummaryField = 0;
  std::array<uint32_t, 270> TraceColorTable{};
  bool ShowSplashOnFirstShow = true;
  bool ExportWaveformMode = false;
  QString WifiCardUrl;
  bool RemoteControlRequested = false;
  bool BatchMode = false;
  QString CardFolderPath, UpdateLink, UpdateMessage;

  // How long after its first show the main window waits for its first
  // activation before it goes on without one (ms); a modal form in front
  // holds the wait, the start's splash screen does not (the file opens
  // behind it, its steps shown on it).
  static int FirstActivationWaitMs;

  // Connects the single-instance channel: a later start raises this window
  // and hands over its file (TVP::ReceiveHandOver), and learns whether it
  // opened.
  void AcceptHandOvers(SingleInstance& instance);
  // True when the file opened into a view; a file that does not is said why.
  bool ReceiveHandOver(const QString& path);

  // Exit status of a batch run: 0 only when the open and the save both worked;
  // of an export run: 0 only when the open worked and every file was written.
  int BatchExitCode() const { return batchExit_; }
  // An export run's work on its opened view: the files of format (one of
  // ExportFormats) written into folder as the export dialogs, the waveform
  // command and the report dialog's standards tab write and name them, with
  // their options as they first show. What those would show in a box goes to
  // standard error; 0 when every file was written, 1 otherwise.
  int ExportFromCommandLine(view::TVen& view, const QString& format, const QString& folder);
  // The waveform records of view written as exchange files into folder (its
  // bytes): false with the message to show when there is none or a file
  // failed; written counts the files.
  bool WriteWaveformFiles(view::TVen& view, const std::string& folder, size_t& written, std::string& message);

  QMdiArea* mdi() const { return mdi_; }
  UpdateCheck& update() { return update_; }
  QAction* UpdateAvailable = nullptr;
  QStringList createdForms;

  // The control set: menus, toolbars, pop-up menus and their items.
  QMenu *MenuFile = nullptr, *MenuEdit = nullptr, *MenuView = nullptr, *MenuSeries = nullptr, *MenuTools = nullptr,
        *MenuWindows = nullptr;
  QAction *FileDownload = nullptr, *FileOpenSDCard = nullptr, *FileOpenWifiSDCard = nullptr,
          *FileTavikRemoteControl = nullptr, *FileOpen = nullptr, *FileSaveAs = nullptr, *FileExport = nullptr,
          *FileExportComtrade = nullptr, *FileClose = nullptr, *FileCloseAll = nullptr, *FilePrintSetup = nullptr,
          *FilePrintPage = nullptr, *FilePrintReport = nullptr, *FileExit = nullptr;
  QAction *EditCut = nullptr, *EditCopy = nullptr, *EditPaste = nullptr, *EditColorPref = nullptr;
  QMenu *ViewPages = nullptr, *ViewChannels = nullptr, *ViewToolbars = nullptr;
  QAction *PagesSummary = nullptr, *PagesSpreadsheet = nullptr, *PagesVoltsAmps = nullptr, *PagesStatistics = nullptr,
          *PagesDipsSwells = nullptr, *PagesEventProf = nullptr, *PagesTransients = nullptr, *PagesFreqUnbal = nullptr,
          *PagesPower = nullptr, *PagesEnergy = nullptr, *PagesEnergyLosses = nullptr, *PagesFlicker = nullptr,
          *PagesRVC = nullptr, *PagesMainsSign = nullptr, *PagesPowerHarm = nullptr, *PagesWaveform = nullptr,
          *PagesInrushCurrent = nullptr, *PagesScreens = nullptr, *PagesHarmonics = nullptr, *PagesWaveEvent = nullptr,
          *PagesRMSEvent = nullptr, *PagesPowerWave = nullptr, *PagesMotorAnalyzer = nullptr;
  QAction *ViewChannels1 = nullptr, *ViewChannels2 = nullptr, *ViewChannels3 = nullptr, *ViewChannels4 = nullptr,
          *ViewChannels12 = nullptr, *ViewChannels23 = nullptr, *ViewChannels31 = nullptr, *ViewChannels5 = nullptr,
          *ViewChannels6 = nullptr, *ViewChannels7 = nullptr, *ViewChannels8 = nullptr;
  QAction *ToolbarsComm = nullptr, *ToolbarsMain = nullptr, *ToolbarsTimeIntZoom = nullptr,
          *ToolbarsGraphControl = nullptr, *ToolbarsEvents = nullptr, *ToolbarsChannels = nullptr;
  QAction *ViewCursors = nullptr, *ViewLegend = nullptr, *ViewMaxMinValues = nullptr, *ViewEventList = nullptr;
  QAction* ViewPhasors = nullptr;  // the active view's phasor window
  QAction *SeriesMax = nullptr, *SeriesAvg = nullptr, *SeriesMin = nullptr, *SeriesEvents = nullptr;
  QAction *ToolsFirstEvent = nullptr, *ToolsPreviousEvent = nullptr, *ToolsNextEvent = nullptr,
          *ToolsLastEvent = nullptr, *ToolsZoomIn = nullptr, *ToolsZoomOut = nullptr, *ToolsRestoreZoom = nullptr;
  QMenu* WindowsTile = nullptr;
  QAction *WindowsTileHoriz = nullptr, *WindowsTileVert = nullptr, *WindowsCascade = nullptr, *WindowsToggle = nullptr,
          *WindowsArrange = nullptr;
  // The view items of the Windows menu: radio items, one checked at most.
  QActionGroup* WindowItems = nullptr;

  QToolBar *CommToolbar = nullptr, *MainToolbar = nullptr, *TimeIntZoomToolbar = nullptr,
           *GraphControlToolbar = nullptr, *EventsToolbar = nullptr, *ChannelsToolbar = nullptr;
  // An empty bar of the Channels toolbar's height in its row, shown while a
  // view is open and the Channels toolbar is not (KeepChannelsRow).
  QToolBar* ChannelsRowSpace = nullptr;
  void KeepChannelsRow();
  QComboBox* ComPortSelector = nullptr;
  QToolButton *BotonDownload = nullptr, *BotonSD = nullptr, *ButtonWiFi = nullptr;
  QToolButton *BotonOpenFile = nullptr, *BotonSaveFile = nullptr, *BotonPrintPage = nullptr, *BotonExport = nullptr,
              *BotonPrintReport = nullptr;
  QDateTimeEdit *DtpFromDate = nullptr, *DtpFromTime = nullptr, *DtpToDate = nullptr, *DtpToTime = nullptr;
  QToolButton *BtnApplyTime = nullptr, *BotonZoomMas = nullptr, *BotonZoomMenos = nullptr, *BotonRestoreZoom = nullptr;
  QCheckBox *MaximumGraph = nullptr, *AverageGraph = nullptr, *MinimumGraph = nullptr, *EventsGraph = nullptr;
  QLabel* LabelNumGrafica = nullptr;
  QComboBox* CBNumGrafica = nullptr;
  QToolButton *BotonPrimerEvento = nullptr, *BotonEventoAnterior = nullptr, *BotonEventoSiguiente = nullptr,
              *BotonUltimoEvento = nullptr, *BotonEventList = nullptr;
  QLabel* LabelChannels = nullptr;
  QCheckBox *Canal1 = nullptr, *Canal2 = nullptr, *Canal3 = nullptr, *Canal4 = nullptr, *Canal12 = nullptr,
            *Canal23 = nullptr, *Canal31 = nullptr, *Canal5 = nullptr, *Canal6 = nullptr, *Canal7 = nullptr,
            *Canal8 = nullptr;

  QMenu *PopupMenuSummary = nullptr, *PopupMenuChart = nullptr, *PopupMenuTransients = nullptr,
        *PopupMenuScreens = nullptr;
  QAction *SummaryCut = nullptr, *SummaryCopy = nullptr, *SummaryPaste = nullptr, *SummaryUndo = nullptr,
          *SummarySelectAll = nullptr;
  QAction *PopupZoomIn = nullptr, *PopupZoomOut = nullptr, *PopupRestoreZoom = nullptr, *PopupLeftVertScale = nullptr,
          *PopupRightVertScale = nullptr, *PopupColorPref = nullptr, *PopupSaveEMF = nullptr,
          *PopupExportWaveform = nullptr, *PopupCursors = nullptr, *PopupLegend = nullptr, *PopupMaxMin = nullptr;
  QAction *TransientsRestoreZoom = nullptr, *TransientsSaveEMF = nullptr, *TransientsExportWaveform = nullptr,
          *TransientsLegend = nullptr;
  QAction *Zoomin1 = nullptr, *Zoomout1 = nullptr, *Restorezoom1 = nullptr, *CopyToClipboard = nullptr;
  QAction* PopupScreensSave = nullptr;

  // The command line's file (handedOver empty) or a handed-over one: true
  // when it opened into a view.
  bool OpenFileFromCommandLine(const QString& handedOver);

  // File commands and the window list.
  void BotonOpenFileClick();
  void BotonSaveFileClick();
  void FileCloseClick();
  void FileCloseAllClick();
  void FileExitClick();
  void WindowsTileHorizClick();
  void WindowsTileVertClick();
  void WindowsCascadeClick();
  void WindowsToggleClick();
  void WindowsArrangeClick();
  // The view's own item joins the Windows menu, checked, with caption.
  void AddWindowMenuItem(QWidget* view, QAction* item, const QString& caption);
  void WindowMenuItemClick(QAction* item);
  // Called by a closing view with its item.
  void RemoveWindowMenuItem(QAction* item);
  void SetToolbarWidths();
  // Refreshes the main window for the view in front.
  void ActivateViewWindow();
  // The view in front, nullptr without one.
  QWidget* ActiveView() const;
  // Files dropped onto the window, in the drop's order (at most 5).
  void FilesDropped(const QStringList& paths);
  void EnableDataCommands(bool on);
  void HelpContentsClick(const QString& item);
  void Manual1Click();
  // Opens a document with the desktop's viewer, as the manual opens: false
  // when no opener starts; failed runs later when no viewer took it.
  std::function<bool(const std::string& path, std::function<void()> failed)> DocumentOpener();
  void UpdateAvailableClick(bool confirmed);
  // Paths of the files Help opens, among the program's documents: the manual
  // (Manual), the licence (License Agreement) and the readme (Readme) of the
  // program's language, else of its first two letters, else the English one.
  // Without the English licence (a system that left it out), the licence is
  // the system's copy of the same text, kSystemLicenseText.
  static constexpr const char* kSystemLicenseText = "/usr/share/common-licenses/GPL-3";
  QString ManualPath() const;
  QString LicensePath() const;
  QString ReadmePath() const;
  // Opens one of Help's files in the desktop's viewer; caption is the Help
  // item's. A file that is missing is named in a message; one that is there
  // but was not shown is told by TellHelpFileNotShown.
  void OpenHelpFile(const QString& path, const QString& caption);
  // Says why a help file that is there was not shown (no program to show its
  // type is installed, the viewer failed), names its path so that it can be
  // opened by hand, and offers to save a copy of it (the Save dialog).
  void TellHelpFileNotShown(const QString& path, const QString& caption, NotShown why);
  // Help's web-site item shows only when MakerWebSiteAddress holds an address
  // it can open.
  void ShowWebsiteItemWhenSet();

  // The views' side of the main window: its controls under their form names.
  DateTime PickerValue(Picker picker) const override;
  void SetPickerValue(Picker picker, DateTime value) override;
  bool Checked(std::string_view name) const override;
  void SetChecked(std::string_view name, bool on) override;
  bool Enabled(std::string_view name) const override;
  void SetEnabled(std::string_view name, bool on) override;
  bool Visible(std::string_view name) const override;
  void SetVisible(std::string_view name, bool on) override;
  std::string Caption(std::string_view name) const override;
  void SetCaption(std::string_view name, const std::string& text) override;
  void DetachChannelBoxes() override { channelBoxesDetached_ = true; }
  void AttachChannelBoxes() override { channelBoxesDetached_ = false; }
  void SetPickerDateRange(Picker picker, DateTime minimum, DateTime maximum) override;
  void AddWindowMenuItem(view::TVen& view, const std::string& caption) override;
  void RemoveWindowMenuItem(view::TVen& view) override;
  void SyncToolbarsMenu() override;
  void ArrangeToolbars() override;
  void SyncChannelCaptions() override;
  void* ChartPopupMenu() override { return PopupMenuChart; }
  void* ScreensPopupMenu() override { return PopupMenuScreens; }
  void SyncPagesMenu(view::TVen& view) override;
  void ActivateViewWindow(view::TVen& view) override;
  void SaveView(view::TVen& view) override;
  Answer AskYesNoCancel(const std::string& text, const std::string& caption) override;
  void ShowLoadingNotice() override;
  // The first step the next loading notice shows (the open's reading, a
  // download's first decoder), with its Cancel: a Cancel there stops the
  // work when it begins. Once; unset: "Loading the records...", with Cancel
  // too.
  void NextLoadingStep(const std::string& text) { nextLoadingStep_ = text; }
  void SetLoadingStatus(const std::string& text) override;
  void CloseLoadingNotice() override;
  WorkProgress* LoadingProgress() override;
  std::string Hint(std::string_view name) const override;
  void SetHint(std::string_view name, const std::string& text) override;
  void SetNumberList(int n, int selected) override;
  int ViewWindowCount() const override;
  void UpdateEventButtons(view::TVen& view) override;
  void ViewCursorsClick(view::TVen& view) override;
  void ViewMaxMinValuesClick(view::TVen& view) override;
  void BuildMaxMinMarkers(view::TVen& view) override;
  // The zoom commands: tool button, Tools item and pop-up menu items together.
  void EnableZoomIn(bool on) override;
  void EnableZoomOut(bool on) override;
  void EnableRestoreZoom(bool on) override;
  void EnableTimeControls(bool on) override;
  void RefreshScreenZoomButtons(int screenZoom) override;
  uint32_t PreferenceDefault(const std::string& form, const std::string& name) const override;
  uint32_t TraceColor(const std::string& name) const override;
  void SetTraceColor(const std::string& name, uint32_t colour) override;
  // The "Max/Min values" switch: on builds the markers of the view in front,
  // off removes them; the click toggles it.
  void SwitchMaxMin(bool on);
  void ViewMaxMinValuesClick();
  void BuildMaxMinMarkers();
  // Lets the vertical-scale dialog take the markers out of the way.
  void FillMarkerHook(class TDialogoGraficos& dialog);
  view::TVen* ActiveMeasurementView() const;
  // The export command: the export dialog on the view in front (tvp_export.cpp).
  void FileExportClick();
  void FileExportComtradeClick();
  // Runs of the channel boxes' click handler (`CanalClick`) that reached a view.
  int ChannelBoxClicks() const { return channelBoxClicks_; }

  // ---- the commands on the view in front (tvp_page_commands.cpp,
  // tvp_series_commands.cpp, tvp_event_commands.cpp)
  // Where the commands find the view in front; unset, the active MDI child.
  std::function<view::ViewWindowPort*()> ActiveViewSource;
  view::ViewWindowPort* ActiveWindowPort() const;
  // Shows a form of the program modally by its form name (the colour
  // dialogs, TDlgExport, TDlgReport, TDialogoGraficos). Unset: the form
  // among the main window's children, when there is one.
  std::function<void(const std::string& form)> ShowModalForm;
  bool LegendRefreshSuppressed = false;

  // View / Pages: the item of a page brings it to the front.
  void PagesItemClick(int page);
  // View / Channels 1..8: toggles the item and ticks its box to match.
  void ViewChannelsClick(int channel);
  // The channel boxes' click (box by form name).
  void CanalClick(const std::string& box);
  // View / Toolbars: toggles the item and shows its toolbar to match.
  void ToolbarsItemClick(QAction* item, QToolBar* bar);
  // Left edge given to a toolbar of the first row by ArrangeToolbars.
  int ToolbarLeft(const QToolBar* bar) const;

  // Graphic Control boxes and Series items.
  enum class SeriesKind { Max, Avg, Min, Events };
  void GraphBoxClick(SeriesKind kind);
  void SeriesItemClick(SeriesKind kind);
  void ViewLegendClick();
  void ViewCursorsClick();
  void ArmChartZoom();
  void EditColorPrefClick();
  void BotonExportClick();
  void BotonPrintReportClick();
  void TransientsExportWaveformClick();
  // The vertical-scale dialog on the left (right) axis of the chart the last
  // right press was on.
  void PopupVertScaleClick(bool right);
  // Frees every series of a chart, last first; nothing for a null chart.
  static void ClearChartSeries(charts::TChart* chart);

  // The Events toolbar, the zoom commands and the time window.
  void CBNumGraficaChange();
  // Enter in the event combo's edit: navigates to a matching entry, or says
  // the typed index is out of limits and goes back to the event in force.
  void CBNumGraficaEnter();
  void BotonEventoClick(EventStep step);
  void UpdateEventButtons(view::ViewWindowPort& view);
  DateTime TransientTimeByNumber(int number) const;
  void BotonZoomMasClick();
  void BotonZoomMenosClick();
  void BotonRestoreZoomClick();
  void ZoomScreen(int step);
  void TransientsRestoreZoomClick();
  void RestoreWaveZoom();
  void BtnApplyTimeClick();

  // ---- the instrument and card commands (tvp_instrument_commands.cpp)
  // The download dialog; the program installs it. Unset, the commands that
  // need it do nothing.
  DownloadDialogPort* DownloadDialog = nullptr;
  // Makes the view window of a download. Unset: a TVen in the MDI area.
  std::function<std::unique_ptr<DownloadView>()> CreateDownloadView;
  // The card-folder browser (start folder in, chosen folder out, empty when
  // cancelled). Unset: a directory dialog that accepts only card folders.
  std::function<QString(const QString& start)> FolderBrowser;
  // The save dialogs of a screen and of a chart picture: the chosen path,
  // empty when cancelled. Unset: the program's save dialog (ShellServices).
  std::function<QString(const FileDialogRequest&request)> SaveScreenDialog, SavePictureDialog;
  void RefreshComPortList();
  void ComPortSelectorChange();
  void FileDownloadClick();
  void FileTavikRemoteControlClick();
  void FileOpenSDCardClick();
  void FileOpenWifiSDCardClick();
  QString BrowseForCardFolder();
  // The view of a finished download, made, filled from the dialog and shown
  // (what the download dialog hands over to, below, in one call).
  void OpenDownloadedData();
  // download::DownloadHandOver: the new view (cursors and max/min markers
  // turned off meanwhile), its import, caption, load and showing, and the
  // close of a view whose import failed (cursors and markers back on).
  download::DownloadTarget* NewDownloadView() override;
  void ImportInto(download::DownloadTarget& view, download::DecoderContext& context) override;
  void CloseDownloadView(download::DownloadTarget& view) override;
  void PopupScreensSaveClick();
  // Whether a wiring topology shows its voltage channels line to line.
  static bool UsesLineToLineChannels(int32_t topology);
  // The text of an instrument topology code ("N/A" for the unused codes,
  // empty above 15).
  static std::string TopologyText(int code);

  // ---- the clipboard, picture and print commands (tvp_clipboard_commands.cpp,
  // tvp_print_commands.cpp)
  // The chart panel's copy. Unset: the panel's own (ChartPanelCopy).
  PanelCopy* PanelCopier = nullptr;
  // A control of a view's pages by form name (the Summary fields, the table
  // scroll boxes). Unset: the view's child of that name.
  std::function<QWidget*(view::ViewWindowPort& view, std::string_view name)> ViewControl;
  void EditCutClick();
  void EditCopyClick();
  void EditPasteClick();
  void MenuEditClick() override;
  // "Save chart as SVG" of the chart pop-up menus.
  void PopupSaveEMFClick();
  // The picture Copy takes of the page in front: empty on the pages that
  // copy none (Summary, Spreadsheet, Power Unbalance, Rapid Voltage Changes).
  Picture PagePicture(view::ViewWindowPort& view);

  // Where a newly opened or downloaded view goes: maximised, the others left
  // as they are, when the view in front was maximised as the command began
  // (or it is the only view); else shown beside the others, all cascaded.
  // It is brought to the front with its toolbars and selectors.
  void PlaceNewView(QWidget* view, bool frontWasMaximised);
  // True when the view in front is maximised.
  bool FrontViewMaximised() const;

  // The program's one printer (a CUPS printer or a PDF file).
  static QPrinter& Printer();
  // The output file the print dialog proposes after a print to last: last
  // itself while no such file exists, else a new name in its folder
  // ("report (2).pdf", "report (3).pdf", ...), so a confirmed dialog never
  // writes over the file printed before.
  static QString FreshOutputFileName(const QString& last);
  // Asks on the program's print dialog (PrintDialog, else QPrintDialog, which
  // proposes a fresh output file): true when confirmed.
  bool ConfirmPrint(QPrinter& printer, QWidget* parent);
  // The page printers. Unset: the stand-in that prints the chart pages.
  PagePrinter* PagePrinters = nullptr;
  // The print and print-setup dialogs on the printer: true when confirmed.
  // Unset: QPrintDialog, QPageSetupDialog.
  std::function<bool(QPrinter&printer)> PrintDialog, PrintSetupDialog;
  void FilePrintPageClick();
  void FilePrintSetupClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void BuildMenus();
  // The File, Edit, View, Series, Tools and Windows menus, the six toolbars and
  // the four pop-up menus (tvp_controls.cpp).
  void BuildControls();
  void ConnectFileCommands();
  void ConnectViewCommands();
  void ConnectExportCommands();
  // The Save command on view (BotonSaveFileClick on the view in front).
  void SaveCommand(QWidget* view);
  // The controls the views reach by form name (tvp_port.cpp).
  void NameViewControls();
  QObject* Named(std::string_view name) const;
  void FormCreate();
  void FormActivate();
  // A desktop without a window manager neither activates nor maximises the
  // main window: the stand-in for both, once the wait after the first show
  // has passed without an activation.
  void FirstShowWithoutActivation();
  void FillScreenWhenMaximiseAsked();
  void PrepareWorkFolder();
  // The program's end asks first: every view's close query, from the bottom
  // of the stack to the window in front as Close all closes them. False when
  // the user keeps one (the program then stays as it was); true at once in a
  // batch run, and from the moment a signal asked for the end.
  bool ViewsLetTheProgramEnd();
  // While a download transfers or its import runs, the user is asked
  // whether to stop it (false: Cancel, the program stays and the keyboard
  // goes back where it was). The dialog closes only once the views let the
  // program end too.
  bool DownloadLetsTheProgramEnd();
  // An end agreed to during a download's import: the close runs again once
  // the import stopped and its view went.
  void EndOnceTheImportStopped();
  bool endAfterImport_ = false;
  // From the hand-over of a finished transfer until its view shows or goes.
  bool importing_ = false;
  void WriteBatchLine(const char* head, const QString& path, const char* tail);
  // A batch run whose file could not be opened: its line (an export run's on
  // standard error), exit status 1, the end.
  void EndBatchRunThatCouldNotOpen(const QString& file);
  bool exportRun_ = false;

  QStringList args_;
  ShellServices services_;
  QMdiArea* mdi_ = nullptr;
  UpdateCheck update_;
  bool activated_ = false;
  bool shownOnce_ = false;
  bool maximiseAsked_ = false;
  std::unique_ptr<WorkProgress> loadingProgress_;
  std::string nextLoadingStep_;
  // The view in front was maximised when the download's view was made.
  bool downloadFrontWasMaximised_ = false;
  bool commandLineTaken_ = false;
  std::map<std::string, QObject*, std::less<>> named_;
  std::map<const view::TVen*, QAction*> windowItems_;
  std::map<std::string, uint32_t, std::less<>> traceColours_;
  QDateTimeEdit* pickers_[4] = {};
  bool channelBoxesDetached_ = false;
  std::map<const QToolBar*, int> toolbarLefts_;
  void ConnectPageCommands();
  void ConnectInstrumentCommands();
  void ConnectClipboardCommands();
  // The Summary field FocusedSummaryField names on the view in front.
  QWidget* FocusedField(view::ViewWindowPort& view);
  QWidget* ControlOf(view::ViewWindowPort& view, std::string_view name);
  // The Summary pop-up items take their Edit twins' states.
  void SyncSummaryItems();
  PanelCopy& Panels();
  PagePrinter& Printers();
  // Draws the active page on the begun document.
  void PrintActivePage(view::ViewWindowPort& view, QPainter& painter, QPrinter& printer);
  // The selected port's name for the download dialog; empty (after the
  // no-instrument box) when there is none.
  QString SelectedPortName();
  void ConnectSeriesCommands();
  void ConnectEventCommands();
  void RefillChannelPage(view::ViewWindowPort& v, const std::string& box, int slot, bool on);
  void RefillPowerPage(view::ViewWindowPort& v);
  void RunModal(const std::string& form);
  int channelBoxClicks_ = 0;
  int batchExit_ = 1;
  // The main window as the chart panels see it (tvp_panel.cpp).
  std::unique_ptr<TvpPanelPort> panelPort_;
  // The view of the download being handed over, and what it turned off.
  std::unique_ptr<DownloadView> pendingDownload_;
  bool downloadCursorsWereOn_ = false, downloadMarkersWereOn_ = false;
  bool FillDownloadView();
  void RestoreAfterDownload();
};

}  // namespace ks::shell
