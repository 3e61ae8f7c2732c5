#include "app/shell/tvp.h"

#include <sys/stat.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMoveEvent>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>

#include "app/download/dialog/background_call.h"
#include "app/download/download_texts.h"
#include "app/download/instrument_library.h"
#include "app/file/measurement_file.h"
#include "app/file/read_failure_reason.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"
#include "app/model/ui_seam.h"
#include "app/model/work_folder.h"
#include "app/shell/command_line.h"
#include "app/shell/forms.h"
#include "app/shell/held_notices.h"
#include "app/shell/local_path.h"
#include "app/shell/pref_host.h"
#include "app/shell/quit_on_signals.h"
#include "app/shell/shell_env.h"
#include "app/shell/single_instance.h"
#include "app/shell/small_forms.h"
#include "app/shell/start_up.h"
#include "app/shell/tvp_panel.h"
#include "app/shell/window_order.h"
#include "app/view/tven.h"

namespace ks::shell {

namespace {
QString UpperExtension(const QString& path) {
  int dot = path.lastIndexOf('.');
  int slash = path.lastIndexOf('/');
  if (dot < 0 || dot < slash) return {};
  return path.mid(dot).toUpper();
}

// Keeps the restored views where they are on the screen when the view area
// moves (a toolbar row shown or hidden with a page change): each moves
// against the area by as much, as far as the area's top-left corner allows.
class ViewsKeepTheirPlace : public QObject {
 public:
  explicit ViewsKeepTheirPlace(QMdiArea* area) : QObject(area), area_(area) { area->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == area_ && event->type() == QEvent::Move) {
      const auto* move = static_cast<QMoveEvent*>(event);
      const QPoint by = move->oldPos() - move->pos();
      if (!by.isNull())
        for (QMdiSubWindow* sub : area_->subWindowList()) {
          if (sub->isMaximized() || sub->isMinimized()) continue;
          const QPoint to = sub->pos() + by;
          sub->move(std::max(0, to.x()), std::max(0, to.y()));
        }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QMdiArea* area_;
};

// Why the file is not opened as a measurement, or nothing when it is: one
// named .hxqo or .hxq (the open says why it cannot read it), or one that
// begins as a measurement file whatever its name (the desktop knows it by its
// first bytes). What is no file (a pipe, a device, a folder) is said so and
// never opened: a pipe's open would wait for a writer.
QString WhyNotAMeasurement(const QString& file) {
  const QString ext = UpperExtension(file);
  if (ext == ".HXQO" || ext == ".HXQ") return {};
  const std::string bytes = LocalPathBytes(file);
  struct stat st {};
  if (::stat(bytes.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return QString::fromStdString(texts::Tx(texts::Label::CadenaCantReadFile) + "\n" + bytes + "\n" +
                                  file::OpenFailureReason(bytes));
  if (file::BeginsAsMeasurementFile(bytes)) return {};
  if (!QFileInfo::exists(file) || !QFileInfo(file).isReadable())
    return QString::fromStdString(texts::Tx(texts::Label::CadenaCantOpenFile)) + ": " + file;
  return QString::fromStdString(texts::Translate("%1 is not a measurement file.")).arg(file);
}

// Replaces only the final extension: /data/x.hxq/run.hxq -> /data/x.hxq/run<with>.
QString ReplaceFinalExtension(const QString& path, const QString& with) {
  int dot = path.lastIndexOf('.');
  int slash = path.lastIndexOf('/');
  if (dot < 0 || dot < slash) return path + with;
  return path.left(dot) + with;
}
}  // namespace

int TVP::FirstActivationWaitMs = 500;

TVP::TVP(const QStringList& args, ShellServices services, QWidget* parent)
    : QMainWindow(parent), args_(args), services_(std::move(services)) {
  setObjectName("VP");
  mdi_ = new QMdiArea(this);
  mdi_->setObjectName("MdiArea");
  setCentralWidget(mdi_);
  // The view in front closes: the one the user had in front before it comes
  // back, not the next one opened (a download's view closed brought up the
  // first file of the session, not the view the download started from).
  mdi_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
  new ViewsKeepTheirPlace(mdi_);
  // A view that becomes the active window brings the main window's controls
  // into its state.
  connect(mdi_, &QMdiArea::subWindowActivated, this, [](QMdiSubWindow* sub) {
    if (auto* view = sub ? qobject_cast<view::TVen*>(sub->widget()) : nullptr)
      if (view->ViewLoaded) view->VentanaActivada();
  });
  setAcceptDrops(true);
  BuildMenus();
  // Dialogs in front, the keyboard back after a question, the close box
  // behind a modal window: also where nothing manages the windows.
  new WindowOrder(this);

  // Update check: primary address, then at most one fallback.
  connect(&update_, &UpdateCheck::Changed, this, [this]() {
    UpdateAvailable->setVisible(update_.updateVisible());
    if (!update_.caption().isEmpty()) UpdateAvailable->setText(update_.caption());
    UpdateLink = update_.link();
    UpdateMessage = update_.message();
  });
  connect(&update_, &UpdateCheck::DocumentError, this,
          [](const QString& what) { std::fprintf(stderr, "%s\n", what.toLocal8Bit().constData()); });
  update_.Start(ReadStringSetting("UpdatePointerAddress"), ReadStringSetting("UpdatePointerFallbackAddress"));

  // The instrument library may load again (a window before this one ended it).
  zelvotavik::ReopenInstrumentLibrary();
  PrepareWorkFolder();

  WifiSsid = ReadStringSetting("wifi_ssid");
  if (WifiSsid.isEmpty()) {
    WifiSsid = QStringLiteral("Zelvo Tavik ");
    WriteStringSetting("wifi_ssid", WifiSsid);
  }
  // The WiFi card's command is always there: whether the card's network is
  // joined is asked when the command is used.
  WifiCardSeen = FindWifiCard(WifiSsid, services_.listNetworks) != 0;
  FileOpenWifiSDCard->setEnabled(true);
  ButtonWiFi->setEnabled(true);
  WifiCardUrl = ReadStringSetting("Folder_SdUrl");
  FormCreate();
  view::InstallMainWindowPort(this);
  panelPort_ = InstallPanelPort(*this);
}

TVP::~TVP() {
  DestroyColourForms(this);
  if (&view::CurrentMainWindowPort() == this) view::InstallMainWindowPort(nullptr);
}

void TVP::PrepareWorkFolder() {
  std::string error;
  if (!ks::RecreateWorkFolder(&error)) {
    // The message in the user's language, on standard error too; nobody closes
    // a message box of a batch run.
    const std::string text = WorkFolderProblemText(error);
    std::fprintf(stderr, "%s\n", text.c_str());
    if (!IsBatchStart(args_)) QMessageBox::warning(this, QString(), QString::fromStdString(text));
  }
}

void TVP::BuildMenus() {
  BuildControls();
  QMenu* help = menuBar()->addMenu(tr("&Help"));
  help->setObjectName("MenuHelp");
  auto helpItem = [&](const char* name, const QString& caption) {
    QAction* a = help->addAction(caption);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, [this, name]() { HelpContentsClick(name); });
    return a;
  };
  helpItem("HelpContents", tr("Readme"));
  helpItem("LicenseAgreement", tr("License Agreement"));
  helpItem("ZelvoWebsite", tr("Zelvo Website"));
  connect(help, &QMenu::aboutToShow, this, &TVP::ShowWebsiteItemWhenSet);
  QAction* check = helpItem("CheckforUpdates", tr("Check for Updates"));
  check->setVisible(false);
  check->setEnabled(false);
  QAction* manual = help->addAction(tr("Manual"));
  manual->setObjectName("Manual1");
  connect(manual, &QAction::triggered, this, &TVP::Manual1Click);
  QAction* about = help->addAction(tr("About Kestrum"));
  about->setObjectName("HelpAbout");
  about->setShortcut(QKeySequence(Qt::Key_F1));
  connect(about, &QAction::triggered, this, [this]() {
    if (auto* s = findChild<TSplashScreen*>()) s->exec();
  });

  UpdateAvailable = menuBar()->addAction(tr("A new Kestrum version is available"));
  UpdateAvailable->setObjectName("UpdateAvailable");
  UpdateAvailable->setVisible(false);
  connect(UpdateAvailable, &QAction::triggered, this, [this]() {
    bool ok = QMessageBox::question(this, windowTitle(), UpdateMessage, QMessageBox::Ok | QMessageBox::Cancel) ==
              QMessageBox::Ok;
    UpdateAvailableClick(ok);
  });

  NameViewControls();
  EnableDataCommands(false);
  ShowWebsiteItemWhenSet();
}

void TVP::FormCreate() {
  setWindowTitle(ProgramCaption());
  texts::MainTextTable().Translate(texts::Translate);
  TranslateForm(this);
  // The vertical-scale dialog's "Manual" is a manual scale; the Help item is the manual.
  if (auto* manual = findChild<QAction*>(QStringLiteral("Manual1")))
    manual->setText(QString::fromStdString(texts::TranslateInContext("Help menu", "Manual")));
  download::DownloadTexts().Translate(texts::Translate);
  ParameterNames.Build(texts::MainTextTable());
  // Exceptions that reach the event loop are dropped; their message goes to stderr.
}

void TVP::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  for (int i = ComPortSelector->count() - 1; i >= 0; --i) {
    if (ComPortSelector->itemText(i).contains("ZELVO Tavik")) {
      ComPortSelector->setCurrentIndex(i);
      break;
    }
  }
  if (!shownOnce_) {
    shownOnce_ = true;
    maximiseAsked_ = windowState() & Qt::WindowMaximized;
    // Where nothing manages the windows a maximised window keeps its first
    // size: it takes the screen itself, before anything is placed on it.
    QTimer::singleShot(0, this, &TVP::FillScreenWhenMaximiseAsked);
    QTimer::singleShot(FirstActivationWaitMs, this, &TVP::FirstShowWithoutActivation);
  }
  if (ShowSplashOnFirstShow) {
    ShowSplashOnFirstShow = false;
    if (!BatchMode && !qEnvironmentVariableIsSet("KESTRUM_NO_SPLASH") && args_.size() < 3) {
      if (auto* s = findChild<TSplashScreen*>())
        QTimer::singleShot(0, s, [this, s] {
          // Centred on the window as it stands now, not as it was first shown.
          FillScreenWhenMaximiseAsked();
          s->move(geometry().center() - QPoint(s->width() / 2, s->height() / 2));
          // The start's file opens behind it meanwhile, its steps on the splash.
          if (auto* notice = findChild<TFrmLoading*>()) {
            notice->SetSplashInFront(s);
            connect(
                s, &QDialog::finished, notice, [notice] { notice->SetSplashInFront(nullptr); },
                Qt::SingleShotConnection);
          }
          s->open();
        });
    }
  }
}

void TVP::FillScreenWhenMaximiseAsked() {
  // Asked to be maximised at its first show, and still smaller than the screen.
  QScreen* s = screen();
  if (!s || !maximiseAsked_) return;
  const QRect available = s->availableGeometry(), inner = geometry(), outer = frameGeometry();
  if (outer.width() < available.width() || outer.height() < available.height())
    setGeometry(available.marginsRemoved(QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                                  outer.right() - inner.right(), outer.bottom() - inner.bottom())));
}

void TVP::changeEvent(QEvent* e) {
  QMainWindow::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TVP::FormActivate() {
  if (activated_) return;
  activated_ = true;
  QTimer::singleShot(0, this, [this]() { OpenFileFromCommandLine(QString()); });
}

void TVP::FirstShowWithoutActivation() {
  if (activated_) return;
  // A modal form in front holds the wait; the start's splash does not: the
  // file opens behind it.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && !qobject_cast<TSplashScreen*>(modal)) {
    QTimer::singleShot(FirstActivationWaitMs, this, &TVP::FirstShowWithoutActivation);
    return;
  }
  FillScreenWhenMaximiseAsked();
  // Nothing gave it the keyboard either: the first shortcut (Ctrl+O on an
  // empty window) would reach nobody. The splash, when up, keeps it.
  if (!QApplication::activeModalWidget()) activateWindow();
  FormActivate();
}

void TVP::AcceptHandOvers(SingleInstance& instance) {
  connect(&instance, &SingleInstance::RaiseRequested, this, [this]() {
    showMaximized();
    raise();
    activateWindow();
  });
  // The file opens once the window is up, by the rule of a first start; the
  // start that handed it over learns whether it opened.
  instance.SetFileTaker([this](const QString& path, SingleInstance::Answer answer) {
    QTimer::singleShot(0, this, [this, path, answer] {
      // The start learns whether the file opened, and why not, before the
      // box that says it here waits for the user's OK.
      HeldNotices held;
      const bool taken = ReceiveHandOver(path);
      answer(taken, taken ? QString() : held.reason());
      held.Release();
    });
  });
}

bool TVP::ReceiveHandOver(const QString& path) { return OpenFileFromCommandLine(path); }

bool TVP::ViewsLetTheProgramEnd() {
  if (BatchMode || !services_.closeQuery) return true;
  // The view a download is still filling is no view of the user's yet.
  const QWidget* filling = pendingDownload_ ? dynamic_cast<QWidget*>(&pendingDownload_->Window()) : nullptr;
  for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::StackingOrder)) {
    // A signal (log-out, shutdown) leaves nobody to answer: the box it
    // closed counts as no answer, and the rest are not asked.
    if (EndAskedForBySignal()) return true;
    if (filling && sub->widget() == filling) continue;
    if (!services_.closeQuery(sub->widget())) return EndAskedForBySignal();
  }
  return true;
}

bool TVP::DownloadLetsTheProgramEnd() {
  if (BatchMode || !DownloadDialog || EndAskedForBySignal()) return true;
  // Every step of a download asks alike: the transfer, and the import of
  // what came (its dialog hidden meanwhile).
  if (!importing_ && !(DownloadDialog->Shown() && DownloadDialog->TransferUnderWay())) return true;
  // Over the dialog, which takes the user's input meanwhile.
  QPointer<QWidget> before = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                             : QApplication::activeWindow()    ? QApplication::activeWindow()
                                                               : this;
  const QString text = QString::fromStdString(texts::Translate("A download is under way. Stop it and end Kestrum?"));
  if (QMessageBox::question(before, windowTitle(), text, QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel) ==
      QMessageBox::Yes)
    return true;
  // The keyboard goes back to the window that had it, the download dialog
  // too, which stays modal (where nothing manages the windows, nothing else
  // would give it back).
  QTimer::singleShot(0, this, [before] {
    if (before && before->isVisible()) before->activateWindow();
  });
  return false;
}

void TVP::EndOnceTheImportStopped() {
  if (endAfterImport_) QTimer::singleShot(0, this, [this] { close(); });
}

void TVP::closeEvent(QCloseEvent* e) {
  // Nothing the user made goes without a question; a Cancel keeps the
  // program, its library, its work folder and the download dialog with what
  // is chosen in it as they were. A download that runs is asked about first,
  // then the views; only then is the download stopped as its Cancel stops it.
  if (!endAfterImport_) {
    if (!DownloadLetsTheProgramEnd() || !ViewsLetTheProgramEnd()) {
      e->ignore();
      return;
    }
    if (importing_ && !EndAskedForBySignal()) {
      // The import reads the work folder: it stops at its next step and
      // its view goes, and the end follows (EndOnceTheImportStopped).
      endAfterImport_ = true;
      if (auto* notice = findChild<TFrmLoading*>()) notice->StopForTheEnd();
    }
  }
  if (endAfterImport_ && importing_) {
    e->ignore();
    return;
  }
  if (DownloadDialog && DownloadDialog->Shown()) DownloadDialog->CloseAsCancelDoes();
  // What still talks to the instrument stops first: the download's chain is
  // cancelled, and the instrument library, cancelled, waits for the calls on
  // its line to return before it goes (it is never unmapped under a call);
  // then its folders go. A call that does not return in time is left to end
  // with the process, which then ends without waiting for it.
  if (DownloadDialog) DownloadDialog->CancelWork();
  if (!zelvotavik::EndInstrumentLibrary()) download::BackgroundCall::Abandon();
  ks::RemoveWorkFolder();
  QMainWindow::closeEvent(e);
}

void TVP::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TVP::dropEvent(QDropEvent* e) {
  QStringList paths;
  for (const QUrl& u : e->mimeData()->urls())
    if (u.isLocalFile()) paths << u.toLocalFile();
  e->acceptProposedAction();
  FilesDropped(paths);
}

void TVP::FilesDropped(const QStringList& paths) {
  if (paths.size() > 5) {
    if (services_.notify) services_.notify(QString::fromStdString(texts::Tx(texts::Label::CadenaTooManyFiles)));
    return;
  }
  for (const QString& path : paths) {
    // What is not a measurement file is passed over.
    if (!WhyNotAMeasurement(path).isEmpty()) continue;
    bool renamed = false;
    QString newPath, error;
    QWidget* view = services_.openFile ? services_.openFile(mdi_, path, false, renamed, newPath, error) : nullptr;
    if (!view && renamed) {
      renamed = false;
      view = services_.openFile(mdi_, newPath, false, renamed, newPath, error);
    }
    if (!view) return;  // a file that fails stops the handling of the rest
    if (services_.viewBuildNumber && services_.markOldFile && services_.viewBuildNumber(view) < 3000)
      services_.markOldFile(view);
    EnableDataCommands(true);
    if (mdi_->subWindowList().size() > 1) mdi_->cascadeSubWindows();
  }
}

void TVP::WriteBatchLine(const char* head, const QString& path, const char* tail) {
  std::printf("\n%s%s%s", head, LocalPathBytes(path).c_str(), tail);
  std::fflush(stdout);
}

void TVP::EndBatchRunThatCouldNotOpen(const QString& file) {
  if (exportRun_) {
    std::fprintf(stderr, "%s\n",
                 QString::fromStdString(texts::Translate("kestrum: %1 could not be opened: nothing was exported."))
                     .arg(DisplayPath(file))
                     .toLocal8Bit()
                     .constData());
  } else {
    WriteBatchLine("Failed!! : Opening file '", file, "' failed!!");
    std::printf("\n");
  }
  std::fflush(nullptr);
  batchExit_ = 1;
  QTimer::singleShot(0, qApp, &QApplication::quit);
}

bool TVP::OpenFileFromCommandLine(const QString& handedOver) {
  QString file = handedOver;
  bool batch = false;
  if (file.isEmpty()) {
    // The command line's file opens once, also when a view's load lets the
    // event loop run into a second call.
    if (commandLineTaken_) return false;
    commandLineTaken_ = true;
    const CommandLine command = ReadCommandLine(args_);
    if (command.wifi) {
      FileOpenWifiSDCard->setEnabled(true);
      ButtonWiFi->setEnabled(true);
      return false;
    }
    // An argument that is no option was said at the start and opens nothing;
    // a batch run with nothing to open ends there, failed.
    if (command.file.isEmpty() || !command.unknownOptions.isEmpty()) {
      if (command.Unattended()) {
        batchExit_ = 1;
        QTimer::singleShot(0, qApp, &QApplication::quit);
      }
      return false;
    }
    file = command.file;
    batch = command.Unattended();
    exportRun_ = command.exporting;
  }
  if (batch) BatchMode = true;
  if (const QString why = WhyNotAMeasurement(file); !why.isEmpty()) {
    if (!batch) {
      ShowMessageBox(why.toStdString(), std::string(), kMbIconError);
      return false;
    }
    std::fprintf(stderr, "%s\n", why.toStdString().c_str());
    EndBatchRunThatCouldNotOpen(file);
    return false;
  }

  bool renamed = false;
  QString newPath, error;
  QWidget* view = nullptr;
  try {
    view = services_.openFile ? services_.openFile(mdi_, file, batch, renamed, newPath, error) : nullptr;
    if (!view && renamed) {
      renamed = false;
      view = services_.openFile(mdi_, newPath.isEmpty() ? ReplaceFinalExtension(file, ".hxqo") : newPath, batch,
                                renamed, newPath, error);
    }
  } catch (const std::exception& e) {
    // A view that cannot even be made (no database, say): the open failed.
    std::fprintf(stderr, "%s\n", e.what());
    view = nullptr;
  }
  if (!view) {
    if (batch) EndBatchRunThatCouldNotOpen(file);
    return false;
  }
  EnableDataCommands(true);
  if (!batch) return true;
  if (exportRun_) {
    const CommandLine command = ReadCommandLine(args_);
    view::TVen* opened = ActiveMeasurementView();
    batchExit_ = opened ? ExportFromCommandLine(*opened, command.exportFormat, command.exportFolder) : 1;
    QTimer::singleShot(0, qApp, &QApplication::quit);
    return true;
  }

  WriteBatchLine("Sucess!! : Opening file '", file, "' passed!");
  QString copy = ReplaceFinalExtension(file, "_test.hxqo");
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool saved = services_.saveFile && services_.saveFile(view, copy);
  if (saved)
    WriteBatchLine("Sucess!! : Saving file '", file, "' passed!");
  else
    WriteBatchLine("Failed!! : Saving file '", file, "' failed!");
  std::printf("\n");
  std::fflush(stdout);
  QApplication::restoreOverrideCursor();
  // A question the run answered itself (its text is on stderr) fails it too.
  batchExit_ = saved && error.isEmpty() ? 0 : 1;
  QTimer::singleShot(0, qApp, &QApplication::quit);
  return true;
}

void TVP::UpdateAvailableClick(bool confirmed) {
  if (confirmed && UpdateCheck::IsOpenableLink(UpdateLink) && services_.openExternal)
    services_.openExternal(UpdateLink);
}

}  // namespace ks::shell
