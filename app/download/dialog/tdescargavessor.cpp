/*
 * Runs the download dialog: it finds and connects an instrument, or opens a card folder, reads the
 * lists of stores into its pages, and lets the user choose a store, a parameter and a time window
 * before a download, backup or restore. A click on a store starts queries in chain_, which writes
 * its answers back through the ChainUi methods near the end. session_ is the state both sides
 * share, and rows of the lists are indexes into its vectors, so lists and vectors are filled and
 * cleared together. Blocking library calls go through RunCall, which can keep the window alive in
 * a nested event loop; handlers may therefore run in the middle of a method, and the cancel state
 * is asked after such calls.
 */
#include "app/download/dialog/tdescargavessor.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QTabBar>
#include <QTimeZone>
#include <QVBoxLayout>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/charts/kit/chart_painter.h"
#include "app/charts/kit/chart_widget.h"
#include "app/charts/kit/form_texts.h"
#include "app/charts/kit/label_format.h"
#include "app/download/call_values.h"
#include "app/download/dialog/background_call.h"
#include "app/download/dialog/preview_chart.h"
#include "app/download/download_connection.h"
#include "app/download/download_texts.h"
#include "app/download/instrument_library.h"
#include "app/download/overview_decoder.h"
#include "app/download/parameter_captions.h"
#include "app/download/port_failure.h"
#include "app/download/preview_rules.h"
#include "app/download/serial_ports.h"
#include "app/download/store_list_decoder.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"
#include "app/model/ui_seam.h"
#include "app/model/util_files.h"
#include "app/model/util_settings.h"
#include "app/model/util_time.h"
#include "app/model/work_folder.h"
#include "app/platform/shown_text.h"
#include "kestrum/result_tags.h"

namespace ks::download {

namespace zt = ks::zelvotavik;
using texts::Label;
using texts::Tx;

namespace {

// What a cancelled call leaves: the port was closed under it.
constexpr int32_t kCancelledCall = 4;

// The tag word that begins a store's backup.
constexpr uint32_t kTaskBackupTag = zelvo::TagWord(zelvo::TAG_BIN_DATA);

// A card's address that answered nothing: no connection, no answer in time,
// no interface, no such host.
bool CardUnreachable(int32_t result) { return result == 27 || result == 28 || result == 30 || result == 31; }

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Hands the widget back in its own type, so that creating it, naming it and storing it in its
// member stay one expression.
template <class W>
W* Named(W* w, const char* name) {
  w->setObjectName(name);
  return w;
}

}  // namespace

// A null runner makes the chain use the dialog's own inlineRunner_. Build comes before the rest of
// the body, as the translation walks a form that must already have its widgets.
TDescargaVessor::TDescargaVessor(QWidget* owner, JobRunner* runner)
    : QDialog(owner), chain_(session_, *this, state_, runner ? *runner : inlineRunner_) {
  setObjectName("TDescargaVessor");
  setWindowTitle("Zelvo Tavik Download");
  Build();
  charts::TranslateForm(this, texts::Translate);
  // The band is tool 1 of the chart, so PreviewBand can be asked for only after the tools were
  // added.
  AddPreviewTools(chartPreview_);
  PreviewBand(chartPreview_).OnChange = [this](charts::TColorBandTool*) { CambioColorBand(); };
  // The opening methods show the dialog through this hook and skip it when it is empty; a
  // replacement can drive the dialog without entering exec().
  ShowModal = [](TDescargaVessor& d) { d.exec(); };
  chain_.SetGroupSeparator(shown::CurrentLocale().ThousandSeparator);
}

TDescargaVessor::~TDescargaVessor() = default;

// Builds the three pages and connects their signals. Most widgets are created without a parent:
// the layout that takes them gives them one, and with it their owner. A widget left out of the
// layouts would have none.
void TDescargaVessor::Build() {
  resize(1016, 556);
  auto* top = new QVBoxLayout(this);
  Pestanyas = Named(new QTabWidget(this), "Pestanyas");
  top->addWidget(Pestanyas);
  TabMeasurements = Named(new QWidget, "TabMeasurements");
  TabScreens = Named(new QWidget, "TabScreens");
  Tasks = Named(new QWidget, "Tasks");
  // The order of these three calls fixes the page numbers 0, 1 and 2, which PestanyasChange,
  // ListaMedidasClick and BotonDownloadClick compare with and which are cast to DialogPage.
  Pestanyas->addTab(TabMeasurements, "Measurements");
  Pestanyas->addTab(TabScreens, "Screens");
  Pestanyas->addTab(Tasks, "Tasks");

  // Measurements.
  auto* m = new QHBoxLayout(TabMeasurements);
  ListaMedidas = Named(new QListWidget, "ListaMedidas");
  ListaMedidas->setFixedWidth(182);
  m->addWidget(ListaMedidas);
  auto* middle = new QVBoxLayout;
  m->addLayout(middle);
  auto* fields = new QGridLayout;
  middle->addLayout(fields);
  // Each field captioned in words (the form translates them).
  struct Field {
    // Points at the dialog's member, so the loop below can store the new field in it.
    QLineEdit** edit;
    const char* name;
    const char* caption;
  };
  const Field edits[] = {
      {&EditInstrument, "EditInstrument", "Instrument"}, {&EditConfiguration, "EditConfiguration", "Configuration"},
      {&EditAppMode, "EditAppMode", "Application mode"}, {&EditInterval, "EditInterval", "Interval"},
      {&EditNoEvents, "EditNoEvents", "Events"},         {&EditNoScreens, "EditNoScreens", "Screens"},
      {&EditDuration, "EditDuration", "Duration"},       {&EditStartTime, "EditStartTime", "Start time"},
      {&EditEndTime, "EditEndTime", "End time"}};
  int row = 0;
  for (const Field& f : edits) {
    *f.edit = Named(new QLineEdit, f.name);
    (*f.edit)->setReadOnly(true);
    fields->addWidget(new QLabel(QString::fromLatin1(f.caption)), row, 0);
    // The row is counted up here, after the caption was placed, so caption and field share one
    // row.
    fields->addWidget(*f.edit, row++, 1);
  }
  // The chart's bounds and the widget's fixed size must agree. DrawPreviewSeries turns label
  // pixels into a right margin in percent of this width, rounded up: 25 pixels of 294 are (2500 +
  // 293) / 294 = 9.
  chartPreview_.SetBounds(0, 0, 294, 170);
  ChartPreview = Named(new charts::ChartWidget(chartPreview_, nullptr), "ChartPreview");
  ChartPreview->setFixedSize(294, 170);
  middle->addWidget(ChartPreview);
  auto* radios = new QHBoxLayout;
  middle->addLayout(radios);
  CadenaChannels = Named(new QLabel(Q(Dx(DialogLabel::CadenaChannels))), "CadenaChannels");
  radios->addWidget(CadenaChannels);
  // Radio buttons exclude each other among those with the same parent. The channels and the series
  // therefore each get a widget of their own; in one common parent, choosing Max would take the
  // tick from L1.
  auto* channelGroup = new QWidget;
  auto* cg = new QHBoxLayout(channelGroup);
  RB_L1 = Named(new QRadioButton("L1"), "RB_L1");
  RB_L2 = Named(new QRadioButton("L2"), "RB_L2");
  RB_L3 = Named(new QRadioButton("L3"), "RB_L3");
  RB_N = Named(new QRadioButton("N"), "RB_N");
  for (QRadioButton* b : {RB_L1, RB_L2, RB_L3, RB_N}) cg->addWidget(b);
  radios->addWidget(channelGroup);
  CadenaSeries = Named(new QLabel(Q(Dx(DialogLabel::CadenaSeries))), "CadenaSeries");
  radios->addWidget(CadenaSeries);
  auto* seriesGroup = new QWidget;
  auto* sg = new QHBoxLayout(seriesGroup);
  RB_Max = Named(new QRadioButton("Max"), "RB_Max");
  RB_Avg = Named(new QRadioButton("Avg"), "RB_Avg");
  RB_Min = Named(new QRadioButton("Min"), "RB_Min");
  for (QRadioButton* b : {RB_Max, RB_Avg, RB_Min}) sg->addWidget(b);
  radios->addWidget(seriesGroup);
  // clicked comes from the user, not from setChecked, so code that ticks a button must redraw by
  // itself. The redraw uses the records already held in the session and asks nothing of the
  // library.
  for (QRadioButton* b : {RB_L1, RB_L2, RB_L3, RB_N, RB_Max, RB_Avg, RB_Min})
    connect(b, &QRadioButton::clicked, this, [this] {
      if (radioHandlersOn_) DrawPreview();
    });

  auto* window = new QGridLayout;
  middle->addLayout(window);
  SelFechaIni2 = Named(new QComboBox, "SelFechaIni2");
  SelHoraIni2 = Named(new QComboBox, "SelHoraIni2");
  SelFechaFin2 = Named(new QComboBox, "SelFechaFin2");
  SelHoraFin2 = Named(new QComboBox, "SelHoraFin2");
  window->addWidget(new QLabel("From"), 0, 0);
  window->addWidget(SelFechaIni2, 0, 1);
  window->addWidget(SelHoraIni2, 0, 2);
  window->addWidget(new QLabel("Till"), 1, 0);
  window->addWidget(SelFechaFin2, 1, 1);
  window->addWidget(SelHoraFin2, 1, 2);
  // activated reports a choice of the user and not setCurrentIndex. CambioColorBand depends on
  // that: it sets these lists itself and would otherwise call itself again through their handlers.
  connect(SelFechaIni2, &QComboBox::activated, this, [this] { SelFechaIni2Change(); });
  connect(SelFechaFin2, &QComboBox::activated, this, [this] { SelFechaFin2Change(); });
  connect(SelHoraIni2, &QComboBox::activated, this, [this] { SelHoraIni2Change(); });
  connect(SelHoraFin2, &QComboBox::activated, this, [this] { SelHoraFin2Change(); });
  imgRangeError = Named(new QLabel("!"), "imgRangeError");
  LabelSelectInterval = Named(new QLabel, "LabelSelectInterval");
  LabelSelectInterval->setStyleSheet("color: red");
  window->addWidget(imgRangeError, 2, 0);
  window->addWidget(LabelSelectInterval, 2, 1, 1, 2);

  auto* right = new QVBoxLayout;
  m->addLayout(right);
  ListaParametros = Named(new QListWidget, "ListaParametros");
  right->addWidget(ListaParametros);
  CBEvents = Named(new QCheckBox("Download events"), "CBEvents");
  CBDetailedEvents = Named(new QCheckBox("Detailed events"), "CBDetailedEvents");
  CBAllScreens = Named(new QCheckBox("Download all screens"), "CBAllScreens");
  for (QCheckBox* b : {CBEvents, CBDetailedEvents, CBAllScreens}) right->addWidget(b);
  // These handlers too run for the user's clicks alone. Code that must have their effects goes
  // through SetCheckedAndClick.
  connect(CBEvents, &QCheckBox::clicked, this, [this] { CBEventsClick(); });
  connect(CBDetailedEvents, &QCheckBox::clicked, this, [this] { CBDetailedEventsClick(); });
  connect(CBAllScreens, &QCheckBox::clicked, this, [this] { CBAllScreensClick(); });
  auto* bars = new QGridLayout;
  right->addLayout(bars);
  BarraMemoria = Named(new QProgressBar, "BarraMemoria");
  virtualMemoryBar = Named(new QProgressBar, "virtualMemoryBar");
  for (QProgressBar* b : {BarraMemoria, virtualMemoryBar}) {
    b->setOrientation(Qt::Vertical);
    b->setTextVisible(false);
    b->setFixedHeight(90);
  }
  BarMemMax = Named(new QLabel, "BarMemMax");
  BarMemDash = Named(new QLabel("-"), "BarMemDash");
  BarMemZero = Named(new QLabel("0 -"), "BarMemZero");
  virtMemBarMax = Named(new QLabel, "virtMemBarMax");
  virtBarMemDash = Named(new QLabel("-"), "virtBarMemDash");
  virtBarMemZero = Named(new QLabel("- 0"), "virtBarMemZero");
  bars->addWidget(BarMemMax, 0, 0);
  bars->addWidget(BarMemDash, 1, 0);
  bars->addWidget(BarMemZero, 2, 0);
  bars->addWidget(BarraMemoria, 0, 1, 3, 1);
  bars->addWidget(virtualMemoryBar, 0, 2, 3, 1);
  bars->addWidget(virtMemBarMax, 0, 3);
  bars->addWidget(virtBarMemDash, 1, 3);
  bars->addWidget(virtBarMemZero, 2, 3);
  LabelMemoryWIN = Named(new QLabel, "LabelMemoryWIN");
  right->addWidget(LabelMemoryWIN);
  auto* buttons = new QHBoxLayout;
  right->addLayout(buttons);
  BotonDownload = Named(new QPushButton("Download"), "BotonDownload");
  BotonDownload->setToolTip(Q(Dx(DialogLabel::lblHintDesc)));
  BotonCancel = Named(new QPushButton("Cancel"), "BotonCancel");
  buttons->addWidget(BotonDownload);
  buttons->addWidget(BotonCancel);
  connect(BotonDownload, &QPushButton::clicked, this, [this] { BotonDownloadClick(); });
  connect(BotonCancel, &QPushButton::clicked, this, [this] { BotonCancelClick(); });
  // setCurrentRow does not raise itemClicked, which is why the places that select a row by code
  // call the click method themselves afterwards.
  connect(ListaMedidas, &QListWidget::itemClicked, this, [this] { ListaMedidasClick(); });
  connect(ListaParametros, &QListWidget::itemClicked, this, [this] { ListaParametrosClick(); });
  MensajeBrenn_II = Named(new QLabel, "MensajeBrenn_II");
  middle->addWidget(MensajeBrenn_II);

  // Screens.
  auto* sc = new QHBoxLayout(TabScreens);
  auto* scLeft = new QVBoxLayout;
  sc->addLayout(scLeft);
  CheckListPantallas = Named(new QListWidget, "CheckListPantallas");
  scLeft->addWidget(CheckListPantallas);
  CheckAll = Named(new QPushButton(Q(Dx(DialogLabel::CadenaCheckAllScreens))), "CheckAll");
  CheckAll->setFlat(true);
  scLeft->addWidget(CheckAll);
  LabelZeroScreens = Named(new QLabel(Q(Dx(DialogLabel::LabelZeroScreens))), "LabelZeroScreens");
  LabelZeroScreens->hide();
  scLeft->addWidget(LabelZeroScreens);
  auto* scRight = new QVBoxLayout;
  sc->addLayout(scRight);
  ImageScreen = Named(new QLabel, "ImageScreen");
  ImageScreen->setFixedSize(320, 240);
  ImageScreen->setFrameShape(QFrame::Box);
  scRight->addWidget(ImageScreen);
  auto* scButtons = new QHBoxLayout;
  scRight->addLayout(scButtons);
  DownloadScreen = Named(new QPushButton("Download"), "DownloadScreen");
  Button6 = Named(new QPushButton("Cancel"), "Button6");
  scButtons->addWidget(DownloadScreen);
  scButtons->addWidget(Button6);
  // A click on a line's box makes that line the selected one, as on the
  // text: the line ticked is the one shown.
  connect(CheckListPantallas, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (item && item != CheckListPantallas->currentItem())
      CheckListPantallas->setCurrentItem(item);  // its handler follows
    else
      CheckListPantallasClick();
  });
  connect(CheckListPantallas, &QListWidget::currentItemChanged, this, [this] { CheckListPantallasClick(); });
  // A click on the line that has the focus frame selects it without making it current anew.
  connect(CheckListPantallas, &QListWidget::itemSelectionChanged, this, [this] { CheckListPantallasClick(); });
  connect(CheckAll, &QPushButton::clicked, this, [this] { CheckAllClick(); });
  connect(DownloadScreen, &QPushButton::clicked, this, [this] { BotonDownloadClick(); });
  connect(Button6, &QPushButton::clicked, this, [this] { BotonCancelClick(); });

  // Tasks.
  auto* tk = new QVBoxLayout(Tasks);
  ListaTasks = Named(new QListWidget, "ListaTasks");
  tk->addWidget(ListaTasks);
  auto* tkButtons = new QHBoxLayout;
  tk->addLayout(tkButtons);
  BotonBackup = Named(new QPushButton("Backup"), "BotonBackup");
  BotonRestore = Named(new QPushButton("Restore"), "BotonRestore");
  Button8 = Named(new QPushButton("Cancel"), "Button8");
  for (QPushButton* b : {BotonBackup, BotonRestore, Button8}) tkButtons->addWidget(b);
  connect(Button8, &QPushButton::clicked, this, [this] { BotonCancelClick(); });
  connect(BotonBackup, &QPushButton::clicked, this, [this] { BotonBackupClick(); });
  connect(BotonRestore, &QPushButton::clicked, this, [this] { BotonRestoreClick(); });
  connect(ListaTasks, &QListWidget::itemClicked, this, [this] {
    session_.SelectedTask = ListaTasks->currentRow();
    BotonBackup->setEnabled(session_.SelectedTask >= 0);
  });

  StatusBar = Named(new QStatusBar(this), "StatusBar");
  top->addWidget(StatusBar);
  ProgressBar = Named(new QProgressBar, "ProgressBar");
  ProgressBar->setFixedSize(200, 13);
  ProgressBar->setFormat(QString::fromStdString(texts::Translate("%p%")));  // "%p %" in German
  StatusBar->addPermanentWidget(ProgressBar);
  TimerDownload = Named(new QTimer(this), "TimerDownload");
  TimerDownload->setInterval(500);
  connect(TimerDownload, &QTimer::timeout, this, [this] { chain_.UpdateProgress(); });
  // Connected last: adding the first tab already changes the current page, and PestanyasChange
  // uses the lists, the status bar and other widgets that did not exist then.
  connect(Pestanyas, &QTabWidget::currentChanged, this, [this](int page) { PestanyasChange(page); });
}

// ------------------------------------------------------------------ showing

void TDescargaVessor::FormShow() {
  // Lets RequestClose work again after an earlier closing set the flag.
  closing_ = false;
  for (QRadioButton* b : {RB_L1, RB_L2, RB_L3, RB_N, RB_Max, RB_Avg, RB_Min}) b->setEnabled(false);
  SetRadioButtonsEnabled(false);
  session_.PreviewStart = session_.PreviewEnd = 0;
  session_.WindowStart = session_.WindowEnd = 0;
  session_.TrendRecordBytes = 0;
  {
    // Without the block, going back to the first page would run PestanyasChange, which on a card
    // reads the list again and starts the queries of its last store.
    const QSignalBlocker block(Pestanyas);
    Pestanyas->setCurrentIndex(0);
  }
  if (StatusBar->currentMessage() == Q(Dx(DialogLabel::LabelEmptyMeasurement))) StatusBar->clearMessage();
  SetProgress(0, 0);
  // No store is shown, so the next selected screen differs from this value and is asked for.
  session_.ShownScreenId = -1;
  session_.CancelRequested = false;
  for (QComboBox* c : {SelFechaIni2, SelHoraIni2, SelFechaFin2, SelHoraFin2}) c->setEnabled(false);
  ShowWindowWarning(WindowWarning::None);
  // Must follow ShowWindowWarning, which enables the Download button when there is no warning.
  // Nothing is selected yet, so the button goes off again.
  BotonDownload->setEnabled(false);
  DownloadScreen->setEnabled(false);
  ImageScreen->clear();
  CheckAll->setText(Q(Dx(DialogLabel::CadenaCheckAllScreens)));
  // Settled before the display is drawn, which chooses by it whether the scratch bar and its
  // labels are shown.
  session_.DiskDatabase = StxxlConfigExists();
  DrawMemoryDisplay();
}

// Resets the dialog, shows it through the hook, and on return takes one wait cursor back that a
// download may have left.
void TDescargaVessor::ShowModally() {
  FormShow();
  if (ShowModal) ShowModal(*this);
  QApplication::restoreOverrideCursor();
}

// Scans for the instrument, connects at the rate found, then either hands over to the remote
// control or reads the store lists and shows the dialog. The result is 0 on each path; failures
// are told to the user on the way. With the default ShowModal it returns after the dialog has
// closed.
int32_t TDescargaVessor::ConnectInstrument() {
  // The event loop inside a running call still delivers GUI events, so this method can be entered
  // again. A second connection must not start while the first one's call is out.
  if (BackgroundCall::Busy()) return 0;
  CardMode = false;
  session_.CardMode = false;
  session_.WifiMode = WifiMode = false;
  session_.ComPortName = ComPortName;
  DownloadTexts().SetOverTheCable(true);
  // The wait stands before Resume, so that a job left over from an earlier opening has ended
  // before the chain starts anew.
  WaitForEndOfJob();
  chain_.Resume();
  // Stays 0 until Connect has succeeded; then the rate found by the scan is set.
  chain_.SetLineRate(0);
  // Whatever fails or is cancelled below, the library goes back to its
  // start, so the next try starts clean.
  const auto giveUp = [this] {
    HideWaiting();
    zt::CancelDLL();
    return 0;
  };
  if (!InitCommunicationScan()) return giveUp();
  MensajeBrenn_II->setText(Q(session_.IdentificationText));
  const IdentificationParts parts = SplitIdentification(session_.IdentificationText);
  if (OnIdentified) OnIdentified(parts.model, parts.firmware);
  // Copies for the worker thread, which captures them by value. The GUI thread goes on in its
  // event loop meanwhile, and after BackgroundCall::Abandon the worker may even outlast this
  // method, so it must not reach into session_.
  const uint32_t port = session_.ComPortNumber, rate = kBaudRates[static_cast<size_t>(session_.BaudIndex)];
  const std::string identification = session_.IdentificationText;
  ShowWaiting(Dx(DialogLabel::CadenaConnecting));
  const int32_t connected = RunCall([=] {
    // std::string::copy writes no final zero. The zeroed array, with its last byte left out of the
    // copy, keeps the text terminated; a longer identification is cut.
    char id[kIdentificationBytes] = {};
    identification.copy(id, sizeof id - 1);
    return zt::Connect(port, rate, id);
  });
  // The cancel is asked before the result is looked at: a call ended by the user's cancel may well
  // return an error, which must not be shown as a connection failure.
  if (chain_.Cancelled()) return giveUp();
  if (connected != 0) {
    download::ShowConnectionFailure(connected, download::PortDeviceOf(session_));
    return giveUp();
  }
  chain_.SetLineRate(rate);
  if (RemoteControlRequested) {
    HideWaiting();
    if (RemoteControl) RemoteControl();
  } else if (ReadStoreLists() != 0) {
    return giveUp();
  }
  return 0;
}

// Gives the scan a function that tries one port at one rate, and a second one that tells it of a
// cancel. The prefix test is rfind with position 0, which matches at the start alone: \"COM3\" and
// \"/dev/ttyUSB0\" keep the rate, \"my COM3\" does not.
bool TDescargaVessor::InitCommunicationScan() {
  // A plain port, or a device the user named: the instrument keeps its rate.
  const bool keep = SelectedPortText.rfind("COM", 0) == 0 || SelectedPortText.rfind("/", 0) == 0;
  const auto attempt = [this](uint32_t port, uint32_t baud, uint8_t keepRate, char* id) {
    ShowWaiting(Dx(DialogLabel::CadenaLookingForInstrument_1) + std::to_string(baud) +
                Dx(DialogLabel::CadenaLookingForInstrument_2));
    // The worker writes into this reply, not into the scan's buffer. The buffer is filled below on
    // the GUI thread, once the reply reports a value, and needs room for kIdentificationBytes.
    download::CallValues<std::array<char, kIdentificationBytes>> reply;
    const int32_t r = RunCall(reply.Bind([port, baud, keepRate](std::array<char, kIdentificationBytes>& text) {
      return zt::InitCommunication(port, baud, keepRate, text.data());
    }));
    if (const auto* text = reply.Done()) std::memcpy(id, text->data(), text->size());
    // After the last attempt the scan's message, if any, stands alone.
    if (r != 0 && (baud == kBaudRates.front() || PortCannotBeOpened(r))) HideWaiting();
    return r;
  };
  return download::InitCommunicationScan(session_, keep, FirmwarePage, attempt, [this] { return chain_.Cancelled(); });
}

// Reads the three lists in turn and then shows the dialog, so 0 comes back after it was closed. A
// cancel gives kCancelledCall, a failure the library's code; ConnectInstrument gives up on either
// and resets the library.
int32_t TDescargaVessor::ReadStoreLists() {
  ShowWaiting(Dx(DialogLabel::CadenaReadingStoreLists));
  // The mode is not looked at: it stays with the call.
  int32_t r = RunCall([] {
    int32_t mode = 0;
    return zt::QueryInstrumentMode(&mode);
  });
  if (chain_.Cancelled()) return kCancelledCall;
  if (CheckDllResult(r, "QueryInstrumentMode")) return r;
  // Ties each kind of store to the stem of its result file and to the session member that keeps
  // the file's name for later.
  const struct {
    StoreKind kind;
    const char* stem;
    std::string* file;
  } lists[] = {{kStoreScreens, "StoreListScreen", &session_.StoreListScreenFile},
               {kStoreTasks, "StoreListTask", &session_.StoreListTaskFile},
               {kStoreData, "StoreListData", &session_.StoreListDataFile}};
  for (const auto& l : lists) {
    *l.file = NewResultFileName(l.stem, "dat");
    // Folder, name and kind are taken by value for the worker, and so is nothing of the session
    // itself.
    const std::string folder = WorkFolder(), file = *l.file;
    const StoreKind kind = l.kind;
    r = RunCall([=] {
      uint32_t found = 0;
      return zt::QueryStoreList(kind, 0, 0, &found, folder, file);
    });
    if (chain_.Cancelled()) return kCancelledCall;
    if (StoreListFailed(r)) {
      if (l.kind == kStoreData) CheckDllResult(zt::Disconnect(), "Disconnect");
      EnableSelection();
      return r;
    }
    // Old lines go first, since AddListLine appends. They are cleared only after the query
    // succeeded.
    ClearList(l.kind == kStoreScreens ? ListControl::CheckListPantallas
              : l.kind == kStoreTasks ? ListControl::ListaTasks
                                      : ListControl::ListaMedidas);
    QueryStoreList(l.kind, chain_.context());
  }
  HideWaiting();
  if (ListaMedidas->count() == 0) {
    ShowMessageBox(Dx(DialogLabel::CadenaNoMeasurements), "Kestrum", kMbIconWarning);
  } else {
    ListaMedidas->setCurrentRow(ListaMedidas->count() - 1);
  }
  // Comes before the selection: FormShow zeroes the preview and window times and switches the
  // buttons off, which would undo what the selected store's queries fill in.
  FormShow();
  SelectLastMeasurementWhenShown();
  if (ShowModal) ShowModal(*this);
  return 0;
}

// With background calls on, the click is put off by a timer of 0 ms, which fires in the event loop
// of the dialog shown afterwards. With them off it runs here, before the dialog shows.
void TDescargaVessor::SelectLastMeasurementWhenShown() {
  if (ListaMedidas->count() == 0) return;
  ListaMedidas->setCurrentRow(ListaMedidas->count() - 1);
  // Its queries may take long over the cable: the dialog shows first, and
  // shows their progress.
  if (BackgroundCall::Enabled())
    QTimer::singleShot(0, this, [this] {
      // By the time the timer fires the dialog may have been closed and its lists cleared, so both
      // are asked again.
      if (isVisible() && ListaMedidas->currentRow() >= 0) ListaMedidasClick();
    });
  else
    ListaMedidasClick();
}

// Each blocking library call with a visible wait goes through here. With background calls off it
// runs in place and no widget changes. Otherwise the controls that could start something else are
// disabled, the call runs on its worker while events go on, and the controls get their state back.
int32_t TDescargaVessor::RunCall(const std::function<int32_t()>& call) {
  if (!BackgroundCall::Enabled()) return call();
  // While the line works only Cancel is of use: the rest waits, as it was.
  std::vector<std::pair<QPointer<QWidget>, bool>> held;
  for (QWidget* page : {TabMeasurements, TabScreens, Tasks})
    for (QWidget* w : page->findChildren<QWidget*>()) {
      // Widgets that are disabled already are not recorded, so they stay disabled afterwards. The
      // three Cancel buttons stay usable, as they are the way to end a call that takes long.
      if (w == BotonCancel || w == Button6 || w == Button8 || !w->isEnabled()) continue;
      if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QAbstractItemView*>(w) && !qobject_cast<QComboBox*>(w) &&
          w != ChartPreview)
        continue;
      held.emplace_back(w, true);
      w->setEnabled(false);
    }
  // The tab bar belongs to the page control and not to one of the pages searched above, so it is
  // held separately.
  if (Pestanyas->tabBar()->isEnabled()) {
    held.emplace_back(Pestanyas->tabBar(), true);
    Pestanyas->tabBar()->setEnabled(false);
  }
  int32_t result = 0;
  // BackgroundCall::Run throws the worker's exception again on this thread. The controls must be
  // released on that way out too, or the dialog would stay locked. The QPointer turns null if a
  // widget was deleted while events ran.
  try {
    result = BackgroundCall::Run(call);
  } catch (...) {
    for (auto& [w, on] : held)
      if (w) w->setEnabled(on);
    throw;
  }
  for (auto& [w, on] : held)
    if (w) w->setEnabled(on);
  return result;
}

// Shows a progress window for work done before the dialog itself is on screen; it therefore hangs
// on the dialog's parent. It is made once and used again, and its Cancel reaches the chain. With
// background calls off nothing is shown, as no events would repaint it during a call.
void TDescargaVessor::ShowWaiting(const std::string& text) {
  if (!BackgroundCall::Enabled()) return;
  if (!Waiting) {
    Waiting = new QProgressDialog(parentWidget());
    Waiting->setObjectName("Waiting");
    Waiting->setWindowTitle(windowTitle());
    Waiting->setWindowModality(Qt::ApplicationModal);
    // A range of 0 to 0 makes the bar a busy indicator. The zero minimum duration shows the window
    // without Qt's usual delay, and with auto close and auto reset off HideWaiting decides when
    // the work is over.
    Waiting->setRange(0, 0);
    Waiting->setMinimumDuration(0);
    Waiting->setAutoClose(false);
    Waiting->setAutoReset(false);
    Waiting->setMinimumWidth(420);
    connect(Waiting, &QProgressDialog::canceled, this, [this] { chain_.Cancel(); });
  }
  // Set on each call, since the window is kept between uses while the title and the step's text
  // change.
  Waiting->setWindowTitle(windowTitle());
  Waiting->setLabelText(Q(text));
  Waiting->setCancelButtonText(Q(Tx(Label::CadenaCancel)));
  if (!Waiting->isVisible()) Waiting->show();
}

void TDescargaVessor::HideWaiting() {
  if (Waiting) Waiting->hide();
}

// Returns once no job runs, without a time limit. GUI events are handled in the meantime, so other
// handlers of the program can run inside this wait.
void TDescargaVessor::WaitForEndOfJob() {
  // A job of an earlier opening that was cancelled ends when its call returns.
  while (chain_.JobRunning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// QDialog's own reject would hide the dialog without a close event, and FormCloseQuery would then
// neither cancel the work nor clear the lists.
void TDescargaVessor::reject() {
  // Escape cancels as Cancel and the close box do.
  close();
}

// Opens a card from a folder or, with wifi, from an address, reads the screens and then the
// measurements, and shows the dialog. A cancel, or a Wi-Fi card that cannot be reached, ends it
// with the library reset and the dialog not shown.
void TDescargaVessor::OpenCardFolder(const std::string& pathOrUrl, bool wifi) {
  if (BackgroundCall::Busy()) return;
  CardMode = session_.CardMode = true;
  WifiMode = session_.WifiMode = wifi;
  setWindowTitle(Q(Tx(wifi ? Label::CadenaWifiSDCardDownload : Label::CadenaSDCardDownload)));
  // Trailing slashes go, as ReadCardList appends \"/DATA/\" and the like: \"/media/card//\"
  // becomes \"/media/card\". The size test leaves a lone \"/\" as it is.
  session_.CardFolder = pathOrUrl;
  while (session_.CardFolder.size() > 1 && session_.CardFolder.back() == '/') session_.CardFolder.pop_back();
  // The card's root folder stands for its ZELVO folder.
  if (!wifi) {
    // With the error code a folder that cannot be opened gives an empty loop instead of an
    // exception, and the given folder is kept. The name is compared in upper case, so
    // \"/media/card\" holding \"zelvo\" becomes \"/media/card/zelvo\".
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(session_.CardFolder, ec))
      if (entry.is_directory() && QString::fromStdString(entry.path().filename().string()).toUpper() == "ZELVO") {
        session_.CardFolder = entry.path().string();
        break;
      }
  }
  MensajeBrenn_II->hide();
  session_.IdentificationText = "Zelvo Tavik";
  DownloadTexts().SetOverTheCable(false);
  WaitForEndOfJob();
  chain_.Resume();
  chain_.SetLineRate(0);
  WaitProcessingMessages(500);
  if (wifi) ShowWaiting(Dx(DialogLabel::CadenaReadingCard));
  zt::InitDLL(WorkFolder());
  // A card that does not answer is said once, and the dialog stays closed.
  const int32_t screens = ReadScreenList();
  // No screens alone is no reason to stop: a card may hold none and still have measurements. The
  // flag from ReadCardList tells that case from an address that did not answer.
  if (chain_.Cancelled() || (wifi && screens == 0 && cardUnreachable_)) {
    HideWaiting();
    zt::CancelDLL();
    return;
  }
  // Each list is read from a newly started library, as ReopenStoreList does it too.
  zt::CancelDLL();
  zt::InitDLL(WorkFolder());
  ReadDataList();
  HideWaiting();
  if (chain_.Cancelled()) {
    zt::CancelDLL();
    return;
  }
  FormShow();
  SelectLastMeasurementWhenShown();
  if (ShowModal) ShowModal(*this);
}

// Opens the kind's folder on the card, has the library write the list to a work file, and decodes
// that file into the page's list. Returns the number of lines. 0 also stands for a cancel or a
// failure, so a caller that must know more asks cardUnreachable_ or the chain.
int32_t TDescargaVessor::ReadCardList(StoreKind kind) {
  const char* folder = kind == kStoreScreens ? "/SCREENS/" : kind == kStoreTasks ? "/TASKS/" : "/DATA/";
  const std::string where = session_.CardFolder + folder;
  cardUnreachable_ = false;
  const int32_t opened = RunCall([=] { return zt::OpenFolder(where); });
  if (chain_.Cancelled()) return 0;
  // The card's address answered nothing (the codes of its download).
  cardUnreachable_ = CardUnreachable(opened);
  if (CheckDllResult(opened, "OpenFolder")) return 0;
  const char* stem = kind == kStoreScreens ? "StoreListScreen"
                     : kind == kStoreTasks ? "StoreListTask"
                                           : "StoreListData";
  std::string& file = kind == kStoreScreens ? session_.StoreListScreenFile
                      : kind == kStoreTasks ? session_.StoreListTaskFile
                                            : session_.StoreListDataFile;
  file = NewResultFileName(stem, "dat");
  const std::string work = WorkFolder(), name = file;
  const int32_t listed = RunCall([=] {
    uint32_t found = 0;
    return zt::QueryStoreList(kind, 0, 0, &found, work, name);
  });
  if (chain_.Cancelled() || StoreListFailed(listed)) return 0;
  const ListControl list = kind == kStoreScreens ? ListControl::CheckListPantallas
                           : kind == kStoreTasks ? ListControl::ListaTasks
                                                 : ListControl::ListaMedidas;
  // A cancelled or failed read has returned by now, so it leaves the earlier lines standing.
  ClearList(list);
  QueryStoreList(kind, chain_.context());
  return ListOf(list)->count();
}

namespace {

// The Tasks page's file dialogs: "*.dat", default extension ".dat".
std::string AskDatFile(QWidget* owner, bool save, const std::string& folder, const std::string& proposed) {
  // An empty result means that the user chose nothing. Saving accepts a new name and starts from
  // the proposed one; opening takes an existing file.
  QFileDialog dialog(owner);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilter(Q(texts::Translate("DAT file (*.dat *.DAT)")));
  dialog.setDefaultSuffix("dat");
  dialog.setDirectory(QString::fromStdString(folder));
  if (save) dialog.selectFile(QString::fromStdString(proposed));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace

namespace {

// A task's backup begins with the binary-data tag word and store type 2 (tasks).
bool IsTaskBackupFile(const std::string& path) {
  // Reads just the first six bytes: two of tag and four of store type, both lowest byte first. A
  // shorter or unreadable file counts as no backup.
  std::ifstream in(path, std::ios::binary);
  uint8_t head[6] = {};
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
  const uint32_t tag = head[0] | head[1] << 8;
  // Type bytes 02 00 00 00 give 2. The highest byte is made unsigned before its shift by 24, as a
  // value from 128 up would otherwise reach the sign bit of an int.
  const uint32_t type = head[2] | head[3] << 8 | head[4] << 16 | static_cast<uint32_t>(head[5]) << 24;
  return tag == kTaskBackupTag && type == kStoreTasks;
}

}  // namespace

// Gives the session an absolute folder with a closing slash and the bare file name:
// \"/home/user/a.dat\" becomes \"/home/user/\" and \"a.dat\".
void TDescargaVessor::SplitBackupPath(const std::string& path) {
  const QFileInfo info(QString::fromStdString(path));
  session_.BackupFolder = (info.absolutePath() + "/").toStdString();
  session_.BackupFileName = info.fileName().toStdString();
}

void TDescargaVessor::BotonBackupClick() {
  const int row = ListaTasks->currentRow();
  // A row is an index into session_.Tasks, so it must lie within both the list and the vector.
  if (row < 0 || static_cast<size_t>(row) >= session_.Tasks.size()) {
    ShowMessageBox(Dx(DialogLabel::CadenaSelectTask), "", kMbIconError);
    return;
  }
  session_.SelectedTask = row;
  const std::string proposed = ProposedBackupName(ListaTasks->item(row)->text().toStdString());
  const std::string folder = GetFolderSetting("BackupTask");
  const std::string chosen = AskBackupFile ? AskBackupFile(folder, proposed) : AskDatFile(this, true, folder, proposed);
  if (chosen.empty()) return;
  SetFolderSetting("BackupTask", chosen);
  // The library refuses a target that exists: it writes a new name beside
  // the chosen file, which replaces the chosen file only once it is whole.
  SplitBackupPath(chosen);
  session_.BackupFileName = TemporaryBackupName(session_.BackupFolder, session_.BackupFileName);
  // Keeps the user's chosen path beside the temporary name; BotonRestoreClick empties it, so a
  // restore does not carry the target of an earlier backup.
  session_.BackupTarget = chosen;
  chain_.BackupTask();
}

void TDescargaVessor::BotonRestoreClick() {
  const std::string folder = GetFolderSetting("RestoreTask");
  const std::string chosen = AskRestoreFile ? AskRestoreFile(folder) : AskDatFile(this, false, folder, {});
  if (chosen.empty()) return;
  SetFolderSetting("RestoreTask", chosen);
  // Checked before a library call is made, so a wrong file is refused without touching the
  // instrument or the card.
  if (!IsTaskBackupFile(chosen)) {
    ShowMessageBox(Dx(DialogLabel::CadenaNotATaskBackup) + "\n" + chosen, "", kMbIconError);
    return;
  }
  SplitBackupPath(chosen);
  session_.BackupTarget.clear();
  // On a card the task folder has to be the open one before the restore starts. Over the cable
  // there is no folder to open.
  if (CardMode) {
    const std::string tasks = session_.CardFolder + "/TASKS/";
    const int32_t opened = RunCall([=] { return zt::OpenFolder(tasks); });
    if (chain_.Cancelled() || CheckDllResult(opened, "OpenFolder")) return;
  }
  chain_.RestoreTask();
}

int32_t TDescargaVessor::ReadScreenList() { return ReadCardList(kStoreScreens); }
int32_t TDescargaVessor::ReadTaskList() { return ReadCardList(kStoreTasks); }
int32_t TDescargaVessor::ReadDataList() { return ReadCardList(kStoreData); }

// Starts the library anew and reads one list from the card again. The result is the number of
// lines, and 0 for an unknown kind as well, so PestanyasChange can treat 0 as nothing to select.
int32_t TDescargaVessor::ReopenStoreList(StoreKind kind) {
  if (kind != kStoreScreens && kind != kStoreTasks && kind != kStoreData) return 0;
  zt::CancelDLL();
  zt::InitDLL(WorkFolder());
  return ReadCardList(kind);
}

void TDescargaVessor::PestanyasChange(int page) {
  // Clears the status line only if it shows this one message; other texts stay.
  if (StatusBar->currentMessage() == Q(Dx(DialogLabel::LabelEmptyMeasurement))) StatusBar->clearMessage();
  session_.ActivePage = static_cast<DialogPage>(page);
  // Each page has its own width (the dialog's height stays).
  resize(page == 0 ? 1016 : page == 1 ? 591 : 497, height());
  if (page == 0) {
    // A card's list is read again on each change of page. Over the cable the lists read at
    // connection are kept.
    if (CardMode && ReopenStoreList(kStoreData) == 0) return;
    if (ListaMedidas->count() == 0) return;
    ListaMedidas->setCurrentRow(ListaMedidas->count() - 1);
    ListaMedidasClick();
  } else if (page == 1) {
    if (CardMode && ReopenStoreList(kStoreScreens) == 0) return;
    CheckAll->setEnabled(CheckListPantallas->count() > 0);
    LabelZeroScreens->setVisible(CheckListPantallas->count() == 0);
    ImageScreen->clear();
    // Goes with the cleared image: if the old id stayed, the click below would take the screen for
    // shown already and leave the image empty.
    session_.ShownScreenId = -1;
    CheckAll->setText(Q(Dx(DialogLabel::CadenaCheckAllScreens)));
    // A line still selected from before shows its screen again (fetched already).
    if (CheckListPantallas->currentItem()) CheckListPantallasClick();
  } else if (page == 2) {
    BotonBackup->setEnabled(ListaTasks->currentRow() >= 0);
    BotonRestore->setEnabled(!WifiMode);
    if (CardMode) ReopenStoreList(kStoreTasks);
  }
}

// ------------------------------------------------------------------ selection

bool TDescargaVessor::Monitor() const {
  // Selected may give null, which counts as no monitor store.
  const InfoMedida* e = const_cast<DownloadSession&>(session_).Selected();
  return e && e->AppMode == kAppMonitor;
}

// Puts the page back to an empty state and starts the queries for the chosen store. The reset
// comes first, so nothing of the previous store stays if there is no valid choice; the answers
// arrive later through the ChainUi methods.
void TDescargaVessor::ListaMedidasClick() {
  chain_.MakeResultFileNames();
  session_.WindowStart = session_.WindowEnd = 0;
  SetCheckBox(CheckBox::CBEvents, false, false);
  SetCheckBox(CheckBox::CBDetailedEvents, false, false);
  // What to take along is chosen anew for every store.
  CBAllScreens->setChecked(false);
  ShowPreviewNotice(chartPreview_, Dx(DialogLabel::CadenaPreviewNotAvail));
  session_.PreviewStart = session_.PreviewEnd = 0;
  for (QComboBox* c : {SelFechaIni2, SelHoraIni2, SelFechaFin2, SelHoraFin2}) c->clear();
  SetProgress(0, 100);
  // Error flag and warning are cleared before SetSelectionEnabled is used again, since either of
  // them can hold the Download button off there.
  scratchError_ = false;
  ShowWindowWarning(WindowWarning::None);
  session_.SelectedMeasurement = ListaMedidas->currentRow();
  if (session_.SelectedMeasurement < 0 || Pestanyas->currentIndex() != 0) return;
  // Needs SelectedMeasurement set already, as it looks at the chosen store's mode. It also
  // switches off the Download button that clearing the warning has just enabled.
  SetSelectionEnabled(false, false);
  ListaParametros->clear();
  for (QLineEdit* e : {EditConfiguration, EditAppMode, EditStartTime, EditEndTime, EditDuration, EditInterval,
                       EditNoEvents, EditNoScreens})
    e->clear();
  BarraMemoria->setValue(0);
  session_.PreviewRecords.clear();
  session_.EventTimes.clear();
  // Such a store has nothing to query. The list and tabs disabled above are given back, and the
  // row is deselected so that no download can start from it.
  if (session_.Selected()->Description == kInvalidStoreName) {
    EnableSelection();
    ListaMedidas->setCurrentRow(-1);
    session_.SelectedMeasurement = -1;
    return;
  }
  SetStatusText(Dx(DialogLabel::CadenaQueryMeasOverview));
  chain_.QueryDeviceAndPixelInfo();
}

// Leaves the buttons unticked, also when it enables them. Qt does not let the ticked button of an
// exclusive group be unticked, so exclusivity is off for that moment.
void TDescargaVessor::SetRadioButtonsEnabled(bool on) {
  for (QRadioButton* b : {RB_L1, RB_L2, RB_L3, RB_N, RB_Max, RB_Avg, RB_Min}) {
    b->setEnabled(on);
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(true);
  }
}

// Decodes the chosen parameter's preview from the overview file fetched with the store, then
// offers the channels it has and draws it. The parameter's id comes from the line's user data,
// where AddListLine put it.
void TDescargaVessor::ListaParametrosClick() {
  QListWidgetItem* item = ListaParametros->currentItem();
  if (!item) return;
  if (Monitor()) {
    ShowMonitorPreviewNotice();
    return;
  }
  session_.PreviewRecords.clear();
  // Keeps the radio handlers from drawing while buttons and records do not match. Each way out
  // sets it again; on the full path DrawPreview does.
  radioHandlersOn_ = false;
  SetRadioButtonsEnabled(false);
  const int32_t id = item->data(Qt::UserRole).toInt();
  if (ReadOverviewPreview(WorkFolder() + session_.OverviewFile, id, chain_.context()) != 0) {
    radioHandlersOn_ = true;
    return;
  }
  if (session_.PreviewRecords.empty()) {
    ShowPreviewNotice(chartPreview_, Dx(DialogLabel::CadenaPreviewNotAvail));
    radioHandlersOn_ = true;
    return;
  }
  // Both are 0 only for a newly chosen store. After that a change of parameter keeps the band
  // where the user put it.
  if (session_.PreviewStart == 0 && session_.PreviewEnd == 0) {
    session_.PreviewStart = session_.PreviewRecords.front()->timeStamp;
    session_.PreviewEnd = session_.PreviewRecords.back()->timeStamp;
  }
  const uint8_t mask = session_.PreviewRecords.front()->mask;
  RB_L1->setEnabled(MaskBit(0, mask));
  RB_L2->setEnabled(MaskBit(1, mask));
  RB_L3->setEnabled(MaskBit(2, mask));
  RB_N->setEnabled(MaskBit(3, mask));
  for (QRadioButton* b : {RB_Max, RB_Avg, RB_Min}) b->setEnabled(true);
  RB_Avg->setChecked(true);
  DrawPreview();
}

void TDescargaVessor::DrawPreview() {
  QListWidgetItem* item = ListaParametros->currentItem();
  if (!item || session_.PreviewRecords.empty()) return;
  radioHandlersOn_ = false;
  PreviewChoice choice;
  choice.parameterId = item->data(Qt::UserRole).toInt();
  const bool three = HasMinAvgMax(choice.parameterId);
  // SetRadioButtonsEnabled left no channel ticked. If MaskBit holds for channels 1 and 2 alone,
  // RB_L2 is ticked here and the choice below becomes channel 1.
  if (!RB_L1->isChecked() && !RB_L2->isChecked() && !RB_L3->isChecked() && !RB_N->isChecked()) {
    // The first channel the preview has (the buttons follow the first record's mask).
    const uint8_t mask = session_.PreviewRecords.front()->mask;
    QRadioButton* first = MaskBit(0, mask) ? RB_L1 : MaskBit(1, mask) ? RB_L2 : MaskBit(2, mask) ? RB_L3 : RB_N;
    first->setChecked(true);
  }
  choice.channel = RB_L1->isChecked() ? 0 : RB_L2->isChecked() ? 1 : RB_L3->isChecked() ? 2 : 3;
  // A parameter without minimum, average and maximum is drawn as one series, so the choice of
  // series is hidden.
  for (QWidget* w : {static_cast<QWidget*>(RB_Max), static_cast<QWidget*>(RB_Avg), static_cast<QWidget*>(RB_Min),
                     static_cast<QWidget*>(CadenaSeries)})
    w->setVisible(three);
  RB_N->setText(ShowsTotalChannel(choice.parameterId) ? Q(Tx(Label::CadenaTotal)) : QString("N"));
  choice.showMax = RB_Max->isChecked();
  choice.showAvg = RB_Avg->isChecked();
  choice.showMin = RB_Min->isChecked();
  DrawPreviewSeries(chartPreview_, session_.PreviewRecords, choice, session_.PreviewStart, session_.PreviewEnd);
  radioHandlersOn_ = true;
}

std::vector<DateTime> TDescargaVessor::WindowRecordTimes() const {
  std::vector<DateTime> times;
  for (const auto& r : session_.PreviewRecords) times.push_back(r->timeStamp);
  return WindowTimes(times, session_.MeasurementStart, session_.MeasurementEnd);
}

// An index in a date list is an index into days_, which holds because FillWindowLists fills both
// together. No selection gives no times.
std::vector<TimeEntry> TDescargaVessor::TimesFor(QComboBox* dateList) const {
  const int i = dateList->currentIndex();
  if (i < 0 || static_cast<size_t>(i) >= days_.size()) return {};
  const int64_t day = days_[static_cast<size_t>(i)];
  if (Monitor()) return FillTimesMonitor(day, session_.MeasurementStart, session_.MeasurementEnd);
  return FillTimesFromPreview(day, WindowRecordTimes(), session_.Duration, session_.Interval);
}

// Keeps startTimes_ and the combo box line for line the same, as ListDateTime reads the time by
// the box's index. With selectFirst false the caller picks the entry itself.
void TDescargaVessor::FillStartTimes(bool selectFirst) {
  startTimes_ = TimesFor(SelFechaIni2);
  SelHoraIni2->clear();
  for (const TimeEntry& t : startTimes_) SelHoraIni2->addItem(Q(t.text));
  if (selectFirst && !startTimes_.empty()) SelHoraIni2->setCurrentIndex(0);
}

void TDescargaVessor::FillEndTimes(bool selectLast) {
  endTimes_ = TimesFor(SelFechaFin2);
  SelHoraFin2->clear();
  for (const TimeEntry& t : endTimes_) SelHoraFin2->addItem(Q(t.text));
  if (selectLast && !endTimes_.empty()) SelHoraFin2->setCurrentIndex(SelHoraFin2->count() - 1);
}

// Offers the same days for start and end, then selects the first day with its first time and the
// last day with its last time, so the window begins as the whole store.
void TDescargaVessor::FillWindowLists() {
  days_ = WindowDays(Monitor(), session_.MeasurementStart, session_.MeasurementEnd, WindowRecordTimes());
  SelFechaIni2->clear();
  SelFechaFin2->clear();
  for (int64_t d : days_) {
    const QString text = Q(shown::FormatDateTimePicture("ddddd", static_cast<double>(d)));
    SelFechaIni2->addItem(text);
    SelFechaFin2->addItem(text);
  }
  if (days_.empty()) return;
  if (!Monitor() && session_.PreviewRecords.empty()) {
    // No preview to draw the band over: the band (hidden) spans the store.
    PreviewBand(chartPreview_).StartValue = session_.PreviewStart = session_.MeasurementStart;
    PreviewBand(chartPreview_).EndValue = session_.PreviewEnd = session_.MeasurementEnd;
  }
  SelFechaIni2->setCurrentIndex(0);
  SelFechaFin2->setCurrentIndex(SelFechaFin2->count() - 1);
  FillStartTimes(true);
  FillEndTimes(true);
}

DateTime TDescargaVessor::ListDateTime(QComboBox* dateList, QComboBox* timeList) const {
  // The time box decides which vector is read, so it must be one of the dialog's two. The entries
  // already hold day and time, and the date list is asked only whether it has a selection; 0 means
  // none.
  const std::vector<TimeEntry>& times = timeList == SelHoraIni2 ? startTimes_ : endTimes_;
  const int t = timeList->currentIndex();
  if (t < 0 || static_cast<size_t>(t) >= times.size() || dateList->currentIndex() < 0) return 0;
  return times[static_cast<size_t>(t)].time;
}

void TDescargaVessor::SelectWholeWindow() {
  if (SelFechaIni2->count() > 0) SelFechaIni2->setCurrentIndex(0);
  FillStartTimes(true);
  if (SelFechaFin2->count() > 0) SelFechaFin2->setCurrentIndex(SelFechaFin2->count() - 1);
  FillEndTimes(true);
  // The start is judged here against the previous end. The next call reaches UpdateWindowEnd on
  // each of its paths and judges the finished pair.
  UpdateWindowStart();
  SelHoraFin2Change();
}

void TDescargaVessor::UpdateWindowStart() {
  DateTime start = ListDateTime(SelFechaIni2, SelHoraIni2);
  // A listed time can lie before the store's first moment: with a store from 10:07:30, an entry of
  // 10:07:00 becomes 10:07:30. A missing selection, given as 0, is raised to the start as well.
  if (start < session_.MeasurementStart) start = session_.MeasurementStart;
  session_.WindowStart = start;
  session_.FirstRecordIndex = FirstRecordIndexOf(start, session_.MeasurementStart, session_.Interval);
  // The estimate runs for a window in the right order only. It sets the warning itself, so a
  // reversed window's text goes away once the order is right.
  if (WindowReversed(session_.WindowStart, session_.WindowEnd))
    ShowWindowWarning(WindowWarning::TillBeforeFrom);
  else
    UpdateMemoryEstimate();
}

void TDescargaVessor::UpdateWindowEnd() {
  if (SelFechaFin2->currentText().isEmpty()) return ShowWindowWarning(WindowWarning::TimeDecoding);
  DateTime end = ListDateTime(SelFechaFin2, SelHoraFin2);
  // Held to the store's end, the counterpart of the limit in UpdateWindowStart.
  if (end > session_.MeasurementEnd) end = session_.MeasurementEnd;
  session_.WindowEnd = end;
  session_.LastRecordIndex = LastRecordIndexOf(end, session_.MeasurementStart, session_.Interval);
  if (WindowReversed(session_.WindowStart, session_.WindowEnd))
    ShowWindowWarning(WindowWarning::TillBeforeFrom);
  else
    UpdateMemoryEstimate();
}

// Also decides on the Download button: no warning enables it. Code that clears a warning while a
// download must not start has to disable the button afterwards.
void TDescargaVessor::ShowWindowWarning(WindowWarning warning) {
  LabelSelectInterval->setText(Q(WindowWarningText(warning)));
  const bool on = warning != WindowWarning::None;
  LabelSelectInterval->setVisible(on);
  imgRangeError->setVisible(on);
  BotonDownload->setEnabled(!on);
}

void TDescargaVessor::SelFechaIni2Change() {
  FillStartTimes(true);
  if (Monitor()) return UpdateWindowStart();
  if (SelFechaIni2->count() == 0 || SelHoraIni2->count() == 0) return;
  // Band and session get the same value, so CambioColorBand sees no moved start and leaves the
  // time as chosen, without snapping it.
  PreviewBand(chartPreview_).StartValue = session_.PreviewStart = ListDateTime(SelFechaIni2, SelHoraIni2);
  CambioColorBand();
}

void TDescargaVessor::SelFechaFin2Change() {
  FillEndTimes(true);
  if (Monitor()) return UpdateWindowEnd();
  if (SelFechaFin2->count() == 0 || SelHoraFin2->count() == 0) return;
  PreviewBand(chartPreview_).EndValue = session_.PreviewEnd = ListDateTime(SelFechaFin2, SelHoraFin2);
  CambioColorBand();
}

void TDescargaVessor::SelHoraIni2Change() {
  if (Monitor()) return UpdateWindowStart();
  if (SelFechaIni2->count() == 0 || SelHoraIni2->count() == 0) return;
  // Only the band is set here. CambioColorBand then finds it different from PreviewStart and snaps
  // it to an entry of the start times.
  PreviewBand(chartPreview_).StartValue = ListDateTime(SelFechaIni2, SelHoraIni2);
  CambioColorBand();
}

void TDescargaVessor::SelHoraFin2Change() {
  if (Monitor()) return UpdateWindowEnd();
  // SelectWholeWindow ends with this method, so the window is judged here even with empty lists;
  // an empty date then shows its warning.
  if (SelFechaFin2->count() == 0 || SelHoraFin2->count() == 0) return UpdateWindowEnd();
  PreviewBand(chartPreview_).EndValue = ListDateTime(SelFechaFin2, SelHoraFin2);
  CambioColorBand();
}

// The common step after the band was dragged or a list was changed: it brings band, date lists,
// time lists and window into agreement. It relies on setCurrentIndex not raising activated.
void TDescargaVessor::CambioColorBand() {
  charts::TColorBandTool& band = PreviewBand(chartPreview_);
  DateTime s = band.StartValue, e = band.EndValue;
  // True only if the list had to move to another day, so the times are filled again just when
  // their day changed.
  const auto selectDay = [this](QComboBox* list, DateTime t) {
    for (size_t i = 0; i < days_.size(); ++i)
      if (days_[i] == DayOf(t) && list->currentIndex() != static_cast<int>(i)) {
        list->setCurrentIndex(static_cast<int>(i));
        return true;
      }
    return false;
  };
  if (selectDay(SelFechaIni2, s)) FillStartTimes(false);
  if (selectDay(SelFechaFin2, e)) FillEndTimes(false);
  // One edge was dragged over the other. The remembered edges are swapped too, so that the moved
  // one is still recognised: from 10 to 12 o'clock, the start dragged to 13 gives s = 12, e = 13
  // and remembered 12 and 10. The end differs and snaps, the start does not.
  if (s > e) {
    std::swap(s, e);
    std::swap(session_.PreviewStart, session_.PreviewEnd);
  }
  if (!session_.PreviewRecords.empty()) {
    if (e != session_.PreviewEnd)
      session_.PreviewEnd = e = SnapBandEnd(e, session_.PreviewRecords.back()->timeStamp, endTimes_);
    if (s != session_.PreviewStart)
      session_.PreviewStart = s = SnapBandStart(s, session_.PreviewRecords.front()->timeStamp, startTimes_);
  }
  band.StartValue = s;
  band.EndValue = e;
  // The entry is found by its text. If none matches, the box keeps its selection, and the window
  // below follows the box, not the band.
  for (size_t i = 0; i < startTimes_.size(); ++i)
    if (startTimes_[i].text == FormatHourMinuteSecond(s)) SelHoraIni2->setCurrentIndex(static_cast<int>(i));
  for (size_t i = 0; i < endTimes_.size(); ++i)
    if (endTimes_[i].text == FormatHourMinuteSecond(e)) SelHoraFin2->setCurrentIndex(static_cast<int>(i));
  // Both are needed in this order: the first compares with the old end, the second with the new
  // start and end, so its verdict on the window is the one that stays.
  UpdateWindowStart();
  UpdateWindowEnd();
  chartPreview_.Repaint();
}

// Switches the page's controls for a store whose queries run or are done. The monitor flag keeps
// the window lists and radio buttons off, as such a store has no preview to choose from.
void TDescargaVessor::SetSelectionEnabled(bool enabled, bool monitor) {
  // The page control's tabs, not its pages: Cancel stays usable while the line works.
  for (QWidget* w : {static_cast<QWidget*>(ListaMedidas), static_cast<QWidget*>(Pestanyas->tabBar()),
                     static_cast<QWidget*>(ListaParametros), static_cast<QWidget*>(CBAllScreens)})
    w->setEnabled(enabled);
  for (QLineEdit* e : {EditInstrument, EditConfiguration, EditAppMode, EditInterval, EditNoEvents, EditNoScreens,
                       EditDuration, EditStartTime, EditEndTime})
    e->setEnabled(enabled);
  // The mode sets the event boxes whatever the enabled flag says: a power wave store gets them
  // cleared and disabled, a monitor store has its events ticked and the details open to choice.
  if (const InfoMedida* e = session_.Selected()) {
    if (e->AppMode == kAppPowerWave) {
      SetCheckBox(CheckBox::CBEvents, false, false);
      SetCheckBox(CheckBox::CBDetailedEvents, false, false);
    } else if (e->AppMode == kAppMonitor) {
      CBEvents->setChecked(true);
      CBDetailedEvents->setEnabled(true);
    }
  }
  bool download = enabled;
  if (scratchError_ && !session_.DiskDatabase) download = false;
  // isVisible is false for a label whose page or dialog is not on screen, so the text is tested as
  // well. Otherwise a warning set before showing would not hold the button off.
  if (LabelSelectInterval->isVisible() || !LabelSelectInterval->text().isEmpty()) download = false;
  BotonDownload->setEnabled(download);
  const bool lists = enabled && !monitor && SelFechaIni2->count() > 0;
  for (QComboBox* c : {SelFechaIni2, SelHoraIni2, SelFechaFin2, SelHoraFin2})
    c->setEnabled(monitor ? false : lists || (enabled && SelFechaIni2->count() > 0));
  // An active annotation means that a notice stands in place of the curves, so there is nothing
  // for the buttons to choose.
  const bool radios = enabled && !monitor && !PreviewAnnotation(chartPreview_).Active;
  for (QWidget* w : {static_cast<QWidget*>(CadenaChannels), static_cast<QWidget*>(CadenaSeries)}) w->setEnabled(radios);
  if (monitor || PreviewAnnotation(chartPreview_).Active) {
    SetRadioButtonsEnabled(false);
  } else if (enabled) {
    const uint8_t mask = session_.PreviewRecords.empty() ? 0xFF : session_.PreviewRecords.front()->mask;
    RB_L1->setEnabled(MaskBit(0, mask));
    RB_L2->setEnabled(MaskBit(1, mask));
    RB_L3->setEnabled(MaskBit(2, mask));
    RB_N->setEnabled(MaskBit(3, mask));
    for (QRadioButton* b : {RB_Max, RB_Avg, RB_Min}) b->setEnabled(true);
  }
}

// ------------------------------------------------------------------ memory

void TDescargaVessor::UpdateMemoryEstimate() {
  // Collects the window, the ticked options and the free memory, lets EstimateMemory judge them,
  // and shows the verdict in the bars, the warning and so the Download button. It must run again
  // after each change of window or options.
  MemoryInputs in;
  in.diskDatabase = session_.DiskDatabase;
  in.available = AvailableVirtualMemory();
  in.scratchLeft =
      ScratchSpaceLeft(session_.DiskDatabase, ScratchBudget(WorkFolder()), UsedByViews ? UsedByViews() : 0);
  in.eventBytes = EventBytesForOptions(session_.EventTimes, session_.WindowStart, session_.WindowEnd,
                                       CBEvents->isChecked(), CBDetailedEvents->isChecked());
  in.trendBytes = TrendBytes(session_.FirstRecordIndex, session_.LastRecordIndex, session_.TrendRecordBytes, Monitor());
  in.screens = CBAllScreens->isChecked() ? session_.Screens.size() : 0;
  // Held at 0 before the cast, as a negative count would become a huge unsigned number.
  in.recordFamilies = static_cast<uint64_t>(std::max(0, state_.RecordFamilyCount()));
  const MemoryEstimate m = EstimateMemory(in);
  const auto bar = [](QProgressBar* b, uint64_t max, uint64_t pos, bool error) {
    // The bar counts in int, so larger numbers are held at the largest one: 5368709120 becomes
    // 2147483647.
    b->setMaximum(static_cast<int>(std::min<uint64_t>(max, INT32_MAX)));
    b->setValue(static_cast<int>(std::min<uint64_t>(pos, INT32_MAX)));
    b->setProperty("error", error);
    b->setStyleSheet(error ? "QProgressBar::chunk { background: red; }" : QString());
  };
  scratchError_ = !m.scratchFits;
  if (session_.DiskDatabase) bar(BarraMemoria, m.scratchMax, m.scratchPosition, !m.scratchFits);
  bar(virtualMemoryBar, m.virtualMax, m.virtualPosition, !m.processFits);
  ShowWindowWarning(m.Fits() ? WindowWarning::None : WindowWarning::ShorterInterval);
}

void TDescargaVessor::DrawMemoryDisplay() {
  const uint64_t avail = AvailableVirtualMemory();
  // A shift by 20 bits gives MiB and the division by 2 to the 30th gives GiB: 1610612736 bytes
  // appear as 1536 here and as 1.5 at the bar.
  const QString memory =
      Q(shown::FormatFloatPicture("#,##0", static_cast<double>(avail >> 20))) + Q(Dx(DialogLabel::CadenaAvailable));
  virtMemBarMax->setText("- " + Q(shown::FormatFloatPicture("0.0", static_cast<double>(avail) / (1ull << 30))));
  if (session_.DiskDatabase) {
    double g =
        static_cast<double>(ScratchSpaceLeft(true, ScratchBudget(WorkFolder()), UsedByViews ? UsedByViews() : 0)) /
        (1ull << 30);
    // Above 1 GiB only whole numbers are shown, rounded down: 2.7 becomes 2, while 0.4 stays.
    if (g > 1) g = std::floor(g);
    // "#0.#" with the user's decimal separator (the locale the program installed).
    LabelMemoryWIN->setText(Q(charts::FormatFloatPicture("#0.#", g)) + Q(Dx(DialogLabel::CadenaDiscAvailable)) + "\n" +
                            memory);
    for (QWidget* w : {BarMemZero, BarMemDash, BarMemMax}) w->show();
    BarraMemoria->show();
    BarMemMax->setText(Q(charts::FormatFloatPicture("#0.# -", g)));
  } else {
    BarraMemoria->hide();
    LabelMemoryWIN->setText(memory);
    for (QWidget* w : {BarMemZero, BarMemDash, BarMemMax}) w->hide();
  }
}

// ------------------------------------------------------------------ screens, options, download

void TDescargaVessor::CheckListPantallasClick() {
  // Brought up to date first, since a tick is one of the events that lead here.
  ScreenChecksChanged();
  // The selected screen shows, ticked or not: a screen is looked at before it is chosen.
  // A line that is current only by the focus (the list's first, on entering the tab) is
  // not chosen: its screen is not asked of the instrument until it is selected or ticked.
  if (QListWidgetItem* item = CheckListPantallas->currentItem()) {
    const int row = CheckListPantallas->row(item);
    // The ticks, the current line and the selection each raise a signal for one click. Comparing
    // with the shown id keeps a screen that is displayed already from being asked for again; the
    // range test covers a list and vector of different length.
    if ((item->isSelected() || item->checkState() == Qt::Checked) && row >= 0 &&
        static_cast<size_t>(row) < session_.Screens.size() &&
        session_.ShownScreenId != session_.Screens[static_cast<size_t>(row)].StoreId)
      chain_.PreviewScreen(session_.Screens[static_cast<size_t>(row)].StoreId);
  }
}

void TDescargaVessor::ScreenChecksChanged() {
  // Rebuilt from the boxes each time, one flag for each line, so the flags cannot drift from what
  // is ticked.
  session_.CheckedScreens.assign(static_cast<size_t>(CheckListPantallas->count()), false);
  int checked = 0;
  for (int i = 0; i < CheckListPantallas->count(); ++i)
    if (CheckListPantallas->item(i)->checkState() == Qt::Checked) {
      session_.CheckedScreens[static_cast<size_t>(i)] = true;
      ++checked;
    }
  DownloadScreen->setEnabled(checked > 0);
  // The first condition matters for an empty list, where 0 of 0 would otherwise count as all
  // ticked.
  const bool all = checked > 0 && checked == CheckListPantallas->count();
  CheckAll->setText(Q(Dx(all ? DialogLabel::CadenaUncheckAllScreens : DialogLabel::CadenaCheckAllScreens)));
}

void TDescargaVessor::CheckAllClick() {
  // The button's own caption is its state. After a partial choice it still offers to tick all, so
  // the click completes the choice.
  const bool check = CheckAll->text().contains(Q(Dx(DialogLabel::CadenaCheckAllScreens)));
  {
    // Unblocked, each box would raise itemChanged, which makes its line current and asks for its
    // screen. The flags, caption and button are therefore set by hand below.
    const QSignalBlocker block(CheckListPantallas);
    for (int i = 0; i < CheckListPantallas->count(); ++i)
      CheckListPantallas->item(i)->setCheckState(check ? Qt::Checked : Qt::Unchecked);
  }
  session_.CheckedScreens.assign(static_cast<size_t>(CheckListPantallas->count()), check);
  CheckAll->setText(Q(Dx(check ? DialogLabel::CadenaUncheckAllScreens : DialogLabel::CadenaCheckAllScreens)));
  DownloadScreen->setEnabled(check);
}

void TDescargaVessor::SetCheckedAndClick(QCheckBox* box, bool checked) {
  // Ends the mutual calls of the two event handlers. Ticking the details ticks the events, whose
  // handler finds them ticked and goes no further; unticking the events unticks the details in the
  // same way.
  if (box->isChecked() == checked) return;
  box->setChecked(checked);
  if (box == CBEvents) CBEventsClick();
  if (box == CBDetailedEvents) CBDetailedEventsClick();
  if (box == CBAllScreens) CBAllScreensClick();
}

void TDescargaVessor::CBEventsClick() {
  // Detailed events are never left ticked without events by a click: one handler clears the
  // details, the other one adds the events.
  if (!CBEvents->isChecked()) SetCheckedAndClick(CBDetailedEvents, false);
  UpdateMemoryEstimate();
}

void TDescargaVessor::CBDetailedEventsClick() {
  if (CBDetailedEvents->isChecked()) SetCheckedAndClick(CBEvents, true);
  UpdateMemoryEstimate();
}

void TDescargaVessor::CBAllScreensClick() { UpdateMemoryEstimate(); }

void TDescargaVessor::BotonDownloadClick() {
  session_.ActivePage = static_cast<DialogPage>(Pestanyas->currentIndex());
  if (Pestanyas->currentIndex() == 1) {
    ScreenChecksChanged();  // the ticks alone: what the preview shows is fetched already
    chain_.DownloadCheckedScreens();
    return;
  }
  if (!session_.Selected()) return;
  // Without parameters the overview has not been read, so there is nothing to choose from; a
  // monitor store is let through without them.
  if (ListaParametros->count() == 0 && !Monitor()) return;
  // Taken back by EnableSelection or, if the dialog closes first, by FormCloseQuery.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  chain_.Download();
  WaitProcessingMessages(500);
}

void TDescargaVessor::BotonCancelClick() { close(); }

// Stops the work but keeps the dialog open and its lists filled, unlike FormCloseQuery.
void TDescargaVessor::CancelWork() {
  chain_.Cancel();
  HideWaiting();
}

void TDescargaVessor::closeEvent(QCloseEvent* event) {
  FormCloseQuery();
  QDialog::closeEvent(event);
  // QDialog::closeEvent calls reject, which here calls close again. That nested close does
  // nothing, the dialog is still visible and the base class ignores the event. Accepting it
  // afterwards is what lets the dialog close.
  event->accept();
}

// The chain is cancelled before the lists and vectors it works with are emptied. Lists and session
// vectors are cleared in one go, as rows left without their entries would point past the end.
void TDescargaVessor::FormCloseQuery() {
  chain_.Cancel();
  HideWaiting();
  session_.DeviceConfiguration = Configuration();
  for (QListWidget* l : {ListaMedidas, CheckListPantallas, ListaTasks, ListaParametros}) l->clear();
  session_.Measurements.clear();
  session_.Screens.clear();
  session_.FetchedScreens.clear();
  session_.Tasks.clear();
  session_.SelectedMeasurement = -1;
  for (QLineEdit* e : {EditConfiguration, EditAppMode, EditInterval, EditNoEvents, EditNoScreens, EditDuration,
                       EditStartTime, EditEndTime})
    e->clear();
  SetProgress(0, 0);
  for (QComboBox* c : {SelFechaIni2, SelHoraIni2, SelFechaFin2, SelHoraFin2}) c->setCurrentIndex(-1);
  BarraMemoria->setValue(0);
  session_.BackupFolder.clear();
  session_.BackupFileName.clear();
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

// ------------------------------------------------------------------ ChainUi

void TDescargaVessor::SetStatusText(const std::string& text) { StatusBar->showMessage(Q(text)); }
void TDescargaVessor::SetLoadingText(const std::string& text) {
  if (LoadingText) LoadingText(text);
}
void TDescargaVessor::ShowMessage(const std::string& text) { ShowMessageBox(text, "Kestrum", kMbIconError); }

QListWidget* TDescargaVessor::ListOf(ListControl list) const {
  switch (list) {
    case ListControl::CheckListPantallas: return CheckListPantallas;
    case ListControl::ListaTasks: return ListaTasks;
    case ListControl::ListaMedidas: return ListaMedidas;
    case ListControl::ListaParametros: return ListaParametros;
  }
  return ListaMedidas;
}

QCheckBox* TDescargaVessor::BoxOf(CheckBox box) const {
  switch (box) {
    case CheckBox::CBEvents: return CBEvents;
    case CheckBox::CBDetailedEvents: return CBDetailedEvents;
    case CheckBox::CBAllScreens: return CBAllScreens;
  }
  return CBEvents;
}

void TDescargaVessor::ClearList(ListControl list) { ListOf(list)->clear(); }

void TDescargaVessor::AddListLine(ListControl list, const std::string& text, int32_t item) {
  auto* line = new QListWidgetItem(Q(text));
  // Kept for reading back later: for a parameter line this is the id that ListaParametrosClick and
  // DrawPreview use.
  line->setData(Qt::UserRole, item);
  if (list == ListControl::CheckListPantallas) line->setCheckState(Qt::Unchecked);
  // Filling the screen list must not run CheckListPantallasClick, so its signals are held while
  // the line goes in.
  const QSignalBlocker block(ListOf(list));
  ListOf(list)->addItem(line);
}

void TDescargaVessor::SetConfigurationText(const std::string& text) { EditConfiguration->setText(Q(text)); }
void TDescargaVessor::SetAppModeText(const std::string& text) { EditAppMode->setText(Q(text)); }
void TDescargaVessor::ShowMonitorPreviewNotice() {
  ShowPreviewNotice(chartPreview_, Dx(DialogLabel::CadenaMonitorNotAvail));
  // With no records DrawPreview returns early, so a radio button cannot draw over the notice.
  session_.PreviewRecords.clear();
}

void TDescargaVessor::SelectFirstParameter() {
  if (ListaParametros->count() == 0) return;
  ListaParametros->setCurrentRow(0);
  ListaParametrosClick();
}

bool TDescargaVessor::Checked(CheckBox box) const { return BoxOf(box)->isChecked(); }
// Sets the box without its click handler: neither the memory estimate nor the rule between events
// and details runs here, so the caller sees to both.
void TDescargaVessor::SetCheckBox(CheckBox box, bool checked, bool enabled) {
  BoxOf(box)->setChecked(checked);
  BoxOf(box)->setEnabled(enabled);
}

void TDescargaVessor::SetProgress(uint32_t position, uint32_t maximum) {
  // A maximum of 0 would make the bar a busy indicator: an empty bar stays empty.
  ProgressBar->setMaximum(std::max(1, static_cast<int>(std::min<uint32_t>(maximum, INT32_MAX))));
  // Comes after the maximum, as Qt ignores a value outside the bar's range. SetProgress(0, 0)
  // gives a maximum of 1 and a value of 0.
  ProgressBar->setValue(static_cast<int>(std::min<uint32_t>(position, INT32_MAX)));
}

void TDescargaVessor::SetTimerEnabled(bool on) {
  if (on)
    TimerDownload->start();
  else
    TimerDownload->stop();
}

void TDescargaVessor::SetEdit(InfoEdit edit, const std::string& text) {
  // The order must be that of InfoEdit, whose value is used as the index without a range check.
  QLineEdit* const edits[] = {EditInstrument, EditConfiguration, EditAppMode,   EditInterval, EditNoEvents,
                              EditNoScreens,  EditDuration,      EditStartTime, EditEndTime};
  edits[static_cast<size_t>(edit)]->setText(Q(text));
}

void TDescargaVessor::EnableSelection() {
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  Pestanyas->setEnabled(true);
  Pestanyas->tabBar()->setEnabled(true);
  ListaMedidas->setEnabled(true);
}

void TDescargaVessor::DisableDownloadControls() {
  BotonDownload->setEnabled(false);
  DownloadScreen->setEnabled(false);
  for (QComboBox* c : {SelFechaIni2, SelHoraIni2, SelFechaFin2, SelHoraFin2}) c->setEnabled(false);
  for (QCheckBox* b : {CBEvents, CBDetailedEvents, CBAllScreens}) b->setEnabled(false);
}

void TDescargaVessor::SetDownloadEnabled(bool on) { BotonDownload->setEnabled(on); }

void TDescargaVessor::RequestClose() {
  // The first request closes; further ones do nothing until FormShow clears the flag.
  if (closing_) return;
  closing_ = true;
  close();
}

void TDescargaVessor::SetDialogHidden(bool hidden) { setVisible(!hidden); }

std::string TDescargaVessor::DateTimeText(DateTime t) { return shown::FormatDateTimeText(t); }

std::string ShortDateLongTimeText(DateTime t, const QLocale& locale) {
  const shown::Locale person = shown::LocaleOf(charts::UserLocaleTextsOf(locale));
  std::string text = shown::FormatDateTimePicture(person.ShortDateFormat, t, person);
  const shown::DateTimeParts at = shown::DecodeDateTime(t);
  // At exactly midnight the date stands alone; otherwise a space and the time follow. Parts of a
  // second are not looked at.
  if (at.hour == 0 && at.minute == 0 && at.second == 0) return text;
  return text + " " + shown::FormatDateTimePicture(person.LongTimeFormat, t, person);
}

void TDescargaVessor::ResetScratchBar() {
  // The bar's range is an int: the low 32 bits, held to the largest int.
  const auto low = static_cast<uint32_t>(AvailableVirtualMemory());
  BarraMemoria->setMaximum(static_cast<int>(std::min<uint32_t>(low, INT32_MAX)));
  BarraMemoria->setValue(0);
}

// The hook, if set, answers in place of the message box. Every answer other than Yes counts as no.
bool TDescargaVessor::KeepWhatIsWhole(const std::string& text, const std::string& caption) {
  if (AskKeepWhatIsWhole) return AskKeepWhatIsWhole(text);
  return QMessageBox::warning(this, Q(caption), Q(text), QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
         QMessageBox::Yes;
}

void TDescargaVessor::ShowScreenImage(const std::string& path) {
  if (path.empty()) return ImageScreen->clear();
  // A file that cannot be read as an image gives an empty pixmap and so an empty label.
  ImageScreen->setPixmap(QPixmap(Q(path)));
}

void TDescargaVessor::ListComPorts(QComboBox& selector, const std::string& instrumentHardwareId) {
  std::vector<std::string> entries;
  // A loaded library learns the devices now; otherwise the connection tells it the chosen one.
  download::ListComPorts(
      entries, instrumentHardwareId.empty() ? kDefaultInstrumentUsbHardwareId : instrumentHardwareId,
      [](uint32_t port, const std::string& path) { return zt::LibraryLoaded() ? zt::SetPortDevice(port, path) : 0; });
  // Cleared after the ports were gathered; the earlier selection of the box is lost.
  selector.clear();
  for (const std::string& e : entries) selector.addItem(Q(e));
}

}  // namespace ks::download
