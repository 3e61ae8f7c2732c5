// The main window's instrument and card commands: the serial-port selector,
// Download and Remote control over the selected port, the SD card folder and
// the WiFi SD card, the view window of a finished download, saving a stored
// screen as an image, and the two topology helpers.
#include <sys/stat.h>

#include <QFile>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <cerrno>
#include <exception>
#include <stdexcept>

#include "app/download/dialog/background_call.h"
#include "app/download/download_texts.h"
#include "app/download/overview_decoder.h"
#include "app/download/serial_ports.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"
#include "app/model/ui_seam.h"
#include "app/model/util_files.h"
#include "app/model/util_settings.h"
#include "app/model/util_time.h"
#include "app/model/work_folder.h"
#include "app/shell/card_folder_dialog.h"
#include "app/shell/hidden_while_loading.h"
#include "app/shell/instrument_helpers.h"
#include "app/shell/shell_env.h"
#include "app/shell/small_forms.h"
#include "app/shell/tvp.h"
#include "app/shell/wifi_probe.h"
#include "app/view/tven.h"

namespace ks::shell {

namespace {

using texts::Label;
using texts::Tx;

QString QText(Label label) { return QString::fromStdString(Tx(label)); }

// The setting that remembers the device path typed into the port box.
constexpr const char* kDevicePathSetting = "SerialDevicePath";

bool IsDevicePath(const QString& text) { return text.trimmed().startsWith(QLatin1Char('/')); }

// What a typed device path names: a character device (a tty, a
// pseudo-terminal, also behind a link), nothing at all (an adapter not
// plugged in, a name mistyped), or something that is no device.
enum class TypedDevice { Serial, Missing, Other };

TypedDevice DeviceAt(const QString& path) {
  struct stat st {};
  if (::stat(path.toLocal8Bit().constData(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? TypedDevice::Missing : TypedDevice::Other;
  return S_ISCHR(st.st_mode) ? TypedDevice::Serial : TypedDevice::Other;
}

// A view window in the MDI area as the target of a download.
class MdiDownloadView : public DownloadView {
 public:
  // Hidden until it is filled and loaded.
  explicit MdiDownloadView(QMdiArea* mdi) : hidden_(mdi), view_(new view::TVen()), sub_(mdi->addSubWindow(view_)) {
    sub_->hide();
  }
  download::DownloadTarget& Target() override { return *view_; }
  ks::DataWindow& Window() override { return *view_; }
  view::ViewState& State() override { return *view_; }
  bool LoadView() override { return view_->LoadView(); }
  void Show() override {
    hidden_.End();
    sub_->showMaximized();
  }
  void Close() override {
    view_->UnsavedChanges = false;
    sub_->close();
    hidden_.BackToTheFront();
  }

 private:
  HiddenWhileLoading hidden_;
  view::TVen* view_;
  QMdiSubWindow* sub_;
};

}  // namespace

void TVP::ConnectInstrumentCommands() {
  if (auto* selector = dynamic_cast<DropDownComboBox*>(ComPortSelector))
    selector->dropDown = [this] { RefreshComPortList(); };
  connect(ComPortSelector, &QComboBox::activated, this, [this] { ComPortSelectorChange(); });
  connect(BotonDownload, &QToolButton::clicked, this, [this] { FileDownloadClick(); });
  connect(FileDownload, &QAction::triggered, this, [this] { FileDownloadClick(); });
  connect(FileTavikRemoteControl, &QAction::triggered, this, [this] { FileTavikRemoteControlClick(); });
  connect(BotonSD, &QToolButton::clicked, this, [this] { FileOpenSDCardClick(); });
  connect(FileOpenSDCard, &QAction::triggered, this, [this] { FileOpenSDCardClick(); });
  connect(ButtonWiFi, &QToolButton::clicked, this, [this] { FileOpenWifiSDCardClick(); });
  connect(FileOpenWifiSDCard, &QAction::triggered, this, [this] { FileOpenWifiSDCardClick(); });
  connect(PopupScreensSave, &QAction::triggered, this, [this] { PopupScreensSaveClick(); });
}

void TVP::RefreshComPortList() {
  if (!DownloadDialog) return;
  QString remembered = ComPortSelector->currentText();
  // A device path typed before, at the first listing.
  if (remembered.isEmpty()) remembered = QString::fromStdString(RegReadString(kDevicePathSetting));
  const QSignalBlocker quiet(ComPortSelector);
  ComPortSelector->clear();
  ComPortSelector->addItems(DownloadDialog->ListComPorts());
  const int again = ComPortSelector->findText(remembered, Qt::MatchExactly);
  if (again >= 0)
    ComPortSelector->setCurrentIndex(again);
  else if (IsDevicePath(remembered))
    ComPortSelector->setEditText(remembered);
  if (ComPortSelector->lineEdit())
    ComPortSelector->lineEdit()->setPlaceholderText(QText(Label::CadenaPortOrDevicePath));
}

void TVP::ComPortSelectorChange() {
  FileTavikRemoteControl->setEnabled(ComPortSelector->currentIndex() >= 0 ||
                                     IsDevicePath(ComPortSelector->currentText()));
}

QString TVP::SelectedPortName() {
  const QString typed = ComPortSelector->currentText().trimmed();
  if (IsDevicePath(typed)) {
    // A device the user named: it gets a port number of its own for the run.
    // One that is not there goes on to the connection, whose message asks for
    // the cable; a file that is there and no device stops here.
    if (DeviceAt(typed) == TypedDevice::Other) {
      ShowMessageBox(typed.toStdString() + Tx(Label::CadenaNotASerialDevice), std::string(), kMbIconError);
      return QString();
    }
    RegWriteString(kDevicePathSetting, typed.toStdString());
    const uint32_t n = download::ProgramPortNumbers().NumberOf(typed.toStdString(), typed.toStdString());
    if (n == 0) return QString();
    return QStringLiteral("COM") + QString::number(n);
  }
  RefreshComPortList();
  const int i = ComPortSelector->currentIndex();
  const QString name =
      i >= 0 && i < ComPortSelector->count() ? PortNameOfEntry(ComPortSelector->itemText(i)) : QString();
  if (name.isEmpty())
    ShowMessageBox(Tx(ComPortSelector->count() == 0 ? Label::CadenaNoSerialPort : Label::CadenaNoInstrDetected),
                   std::string(), kMbIconError);
  return name;
}

void TVP::FileDownloadClick() {
  // Not while a call of the instrument's line is still on its way back (one the
  // user cancelled): the same holds for the other instrument and card commands.
  if (!DownloadDialog || download::BackgroundCall::Busy()) return;
  const QString port = SelectedPortName();
  if (port.isEmpty()) return;
  DownloadDialog->SetCaption(Tx(Label::CadenaVessorDownload));
  DownloadDialog->SetCardMode(false);
  RemoteControlRequested = false;
  DownloadDialog->SetRemoteControl(false);
  DownloadDialog->SetSerialNoticeVisible(true);
  DownloadDialog->SetPortEntry(ComPortSelector->currentText().toStdString());
  DownloadDialog->SetPortName(port.toStdString());
  DownloadDialog->ConnectInstrument();
}

void TVP::FileTavikRemoteControlClick() {
  if (!DownloadDialog || download::BackgroundCall::Busy()) return;
  const QString port = SelectedPortName();
  if (port.isEmpty()) return;
  RemoteControlRequested = true;
  DownloadDialog->SetRemoteControl(true);
  DownloadDialog->SetPortEntry(ComPortSelector->currentText().toStdString());
  DownloadDialog->SetPortName(port.toStdString());
  DownloadDialog->ConnectInstrument();
}

QString TVP::BrowseForCardFolder() {
  const QString chosen = FolderBrowser ? FolderBrowser(CardFolderPath)
                                       : BrowseCardFolder(this, QText(Label::CadenaSelectFolder), CardFolderPath);
  if (chosen.isEmpty()) return QString();
  CardFolderPath = chosen;
  return chosen;
}

void TVP::FileOpenSDCardClick() {
  if (!DownloadDialog || download::BackgroundCall::Busy()) return;
  CardFolderPath = QString::fromStdString(GetFolderSetting("SdCard"));
  const QString folder = BrowseForCardFolder();
  if (folder.isEmpty()) return;
  SetFolderSetting("SdCard", CardFolderPath.toStdString());
  try {
    DownloadDialog->OpenCardFolder(folder.toStdString(), false);
  } catch (const std::exception& e) {
    ShowMessageBox(e.what(), std::string(), kMbOk);
  }
  DownloadDialog->CancelLibrary();
}

void TVP::FileOpenWifiSDCardClick() {
  if (!DownloadDialog || download::BackgroundCall::Busy()) return;
  try {
    // The networks as they are now, not as they were at the start. A card
    // network that is seen but not joined says so; no network list at all
    // (no NetworkManager) leaves it to the card's address to answer.
    const QList<VisibleNetwork> networks = services_.listNetworks ? services_.listNetworks() : QList<VisibleNetwork>{};
    const int card = FindWifiCard(WifiSsid, [&networks] { return networks; });
    if (card == 1 || (card == 0 && !networks.isEmpty())) {
      ShowMessageBox(Tx(Label::WifiSdCardNotConnected), texts::Translate("WiFi SD-Card download"), kMbIconError);
      return;
    }
    WifiCardUrl = QString::fromStdString(RegReadString("Folder_SdUrl"));
    if (WifiCardUrl.isEmpty()) WifiCardUrl = WifiCardDefaultUrl();
    if (services_.askCardAddress) {
      const QString chosen = services_.askCardAddress(WifiCardUrl);
      if (chosen.isEmpty()) return;
      WifiCardUrl = chosen;
    }
    RegWriteString("Folder_SdUrl", WifiCardUrl.toStdString());
    DownloadDialog->OpenCardFolder(WifiCardUrl.toStdString(), true);
  } catch (const std::exception& e) {
    ShowMessageBox(e.what(), std::string(), kMbOk);
  }
}

void TVP::OpenDownloadedData() {
  if (!NewDownloadView()) return;
  bool filled = false;
  try {
    filled = FillDownloadView();
  } catch (...) {
    CloseDownloadView(pendingDownload_->Target());
    throw;
  }
  if (!filled) CloseDownloadView(pendingDownload_->Target());
}

download::DownloadTarget* TVP::NewDownloadView() {
  if (!DownloadDialog) return nullptr;
  importing_ = true;
  downloadFrontWasMaximised_ = FrontViewMaximised();
  downloadCursorsWereOn_ = ViewCursors->isChecked();
  if (downloadCursorsWereOn_) ViewCursorsClick();
  downloadMarkersWereOn_ = ViewMaxMinValues->isChecked();
  if (downloadMarkersWereOn_) SwitchMaxMin(false);
  // The notice the view shows begins with the import's first decoder.
  if (DownloadDialog->ActivePage() == download::DialogPage::Measurements)
    NextLoadingStep(download::Dx(download::DialogLabel::CadenaDecodSetup));
  // Exit asks during the import as during the transfer: the keyboard comes
  // back from the dialog, hidden meanwhile, and the loading notice holds
  // every other key.
  if (isVisible() && QApplication::activeWindow() != this) activateWindow();
  if (auto* notice = findChild<TFrmLoading*>())
    notice->LetTheEndThrough(FileExit->shortcut(), [this] {
      if (importing_) close();
    });
  pendingDownload_ = CreateDownloadView ? CreateDownloadView() : std::make_unique<MdiDownloadView>(mdi_);
  return &pendingDownload_->Target();
}

void TVP::ImportInto(download::DownloadTarget& target, download::DecoderContext&) {
  // The dialog's import reads its own context, the one the chain hands in.
  if (!pendingDownload_ || &pendingDownload_->Target() != &target)
    throw std::logic_error("The download has no view to import into.");
  if (FillDownloadView()) return;
  // The user's Cancel, in the import or in the load, is no failure.
  if (auto* notice = findChild<TFrmLoading*>(); endAfterImport_ || (notice && notice->StopRequested()))
    throw download::DecodeStopped{};
  throw std::runtime_error("The download could not be imported.");
}

void TVP::CloseDownloadView(download::DownloadTarget& target) {
  if (!pendingDownload_ || &pendingDownload_->Target() != &target) return;
  pendingDownload_->Close();
  pendingDownload_.reset();
  importing_ = false;
  RestoreAfterDownload();
  EndOnceTheImportStopped();
}

void TVP::RestoreAfterDownload() {
  if (downloadCursorsWereOn_ && !ViewCursors->isChecked()) ViewCursorsClick();
  if (downloadMarkersWereOn_) SwitchMaxMin(true);
  downloadCursorsWereOn_ = downloadMarkersWereOn_ = false;
}

// False when the measurement import failed (it said why) or the user stopped
// the import or the load; the view is left for CloseDownloadView.
bool TVP::FillDownloadView() {
  DownloadDialogPort& dialog = *DownloadDialog;
  DownloadView& view = *pendingDownload_;
  Measurement& m = view.Target().TargetMeasurement();
  m.config.eventsDownloaded = dialog.EventsChecked();
  view.State().EventListFileName = dialog.EventListFileName();
  const std::vector<download::InfoMedida>& list = dialog.Measurements();
  const int selected = dialog.SelectedMeasurement();
  // A selection of -1 or past the list is none.
  const download::InfoMedida* entry =
      selected >= 0 && static_cast<size_t>(selected) < list.size() ? &list[static_cast<size_t>(selected)] : nullptr;
  if (entry) m.storeTimeStamp = InstrumentTimeToDateTime(entry->StartMs);
  if (dialog.ActivePage() == download::DialogPage::Measurements) {
    if (!entry || !dialog.ImportMeasurement(view.Target())) return false;
    m.config.appMode = static_cast<int32_t>(entry->AppMode);
    m.config.confMode = entry->TopologyCode;  // the store's configuration code
    m.config.measName = entry->Description;
  }
  dialog.ImportScreens(m.screens);
  // Asked for and come: screens the instrument refused were not downloaded.
  m.config.screensDownloaded = dialog.AllScreensChecked() && !m.screens.empty();
  if (dialog.ActivePage() != download::DialogPage::Measurements) {
    // Screens alone: no setup counts them, they are the measurement.
    m.config.np = static_cast<int32_t>(m.screens.size());
    m.config.screensDownloaded = !m.screens.empty();
  }
  view.State().ZoomInAllowed = true;
  QString caption = dialog.CardMode() ? QText(dialog.WifiMode() ? Label::CadenaWifiSDCard : Label::CadenaSDCard)
                                      : ComPortSelector->currentText();
  // A device path names the port by its device ("ttyUSB0", "pts-3"), not by its last component alone.
  if (!dialog.CardMode() && IsDevicePath(caption))
    caption = caption.trimmed().remove(QRegularExpression(QStringLiteral("^/dev/"))).replace(QLatin1Char('/'), '-');
  const QString given = QString::fromStdString(ks::SetDataWindowCaption(view.Window(), caption.toStdString()));
  // A second download of one store is told apart from the first in the
  // Windows menu and in the questions at the end.
  QStringList others;
  for (QMdiSubWindow* sub : mdi_->subWindowList())
    if (sub->widget() && sub->widget() != dynamic_cast<QWidget*>(&view.Window()))
      others << sub->widget()->windowTitle();
  if (const QString apart = CaptionApart(given, others); apart != given)
    view.Window().ApplyCaption(apart.toStdString());
  EnableZoomIn(view.State().ZoomInAllowed);
  EnableDataCommands(true);
  view.State().UnsavedChanges = true;
  if (!view.LoadView()) return false;
  view.Show();
  QWidget* shown = dynamic_cast<QWidget*>(&view.Window());
  pendingDownload_.reset();
  importing_ = false;
  PlaceNewView(shown, downloadFrontWasMaximised_);
  RestoreAfterDownload();
  EndOnceTheImportStopped();
  return true;
}

void TVP::PopupScreensSaveClick() {
  view::ViewWindowPort* v = ActiveWindowPort();
  if (!v) return;
  FileDialogRequest request{QString::fromStdString(GetFolderSetting("SaveImg")), QStringLiteral("Screen.png"),
                            QString::fromStdString(texts::Translate("PNG file (*.png);;BMP file (*.bmp)")),
                            QStringLiteral("png")};
  // Unset, the program's own save dialog (it asks before overwriting).
  const QString path =
      SaveScreenDialog ? SaveScreenDialog(request) : (services_.saveDialog ? services_.saveDialog(request) : QString());
  if (path.isEmpty()) return;
  SetFolderSetting("SaveImg", path.toStdString());
  const auto& screens = v->measurement().screens;
  if (v->CurrentScreen < 0 || static_cast<size_t>(v->CurrentScreen) >= screens.size() ||
      !screens[static_cast<size_t>(v->CurrentScreen)])
    return;
  const MapaDeBits& screen = *screens[static_cast<size_t>(v->CurrentScreen)];
  const QByteArray bytes(reinterpret_cast<const char*>(screen.bytes.get()), static_cast<qsizetype>(screen.length));
  auto write = [&bytes](const QString& target) {
    QFile f(target);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
  };
  bool ok = false;
  if (path.right(3).toUpper() == QLatin1String("PNG")) {
    const QString bmp = QString::fromStdString(WorkFolder() + MakeTempFileName("Screen", "bmp"));
    ok = write(bmp) && ConvertBmpToPng(bmp, path);
  } else {
    ok = write(path);
  }
  if (!ok) ShowMessageBox(texts::Translate("Can not write file."), std::string(), kMbIconError);
}

bool TVP::UsesLineToLineChannels(int32_t topology) { return view::MainWindowPort::UsesLineToLineChannels(topology); }

std::string TVP::TopologyText(int topology) {
  // Codes past the instrument's byte read as "above 15".
  if (topology < 0 || topology > UINT8_MAX) return std::string();
  return download::TopologyText(static_cast<uint8_t>(topology));
}

}  // namespace ks::shell
