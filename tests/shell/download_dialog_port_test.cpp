// The main window with its real download dialog: the commands reach the
// dialog through VessorDialogPort, and a finished download of a store-maker
// card comes back through the main window's hand-over (OpenDownloadedData)
// as a view window in the MDI area, through the real instrument library.
// Saves a screenshot of the dialog open on the card (download_dialog_card.png).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPainter>
#include <filesystem>

#include "app/download/decoder_common.h"
#include "app/download/dialog/tdescargavessor.h"
#include "app/download/instrument_library.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/records.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/work_folder.h"
#include "app/shell/forms.h"
#include "app/shell/tvp.h"
#include "app/shell/tvp_download.h"
#include "app/view/tven.h"
#include "tests/shell/fake_seam.h"
#include "tests/shell/qt_app.h"
#include "tools/store_maker/store_maker.h"

namespace ks::shell {
namespace {

namespace zt = ks::zelvotavik;
namespace ts = tavik::store;

// Every library path starts here. With the variable unset this is an empty string, and the paths
// begin at /libs.
std::string BinDir() { return qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString(); }

// Builds a fresh card folder, main window and set of start-up forms for each test. The dialog is
// the one those forms create, found in the window's object tree, so dialog_ is only borrowed and
// must not be used once w_ is reset.
class RealDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    ASSERT_TRUE(RecreateWorkFolder());
    download::SetDecoderWaitMilliseconds(0);
    view::TVen::LoadingWaitMs = 0;
    SetKestrumDbLibraryPath(BinDir() + "/libs/libKestrumDB.so");
    // The library is unloaded before its path changes, here and in TearDown, so a copy loaded
    // earlier does not stay in use under the new path.
    zt::UnloadInstrumentLibrary();
    zt::SetLibraryPath(BinDir() + "/libs/libZelvo_Tavik.so");
    card_ = (std::filesystem::path(PrivateTempFolder()) / "shellcard").string();
    // A folder left by a run that broke off would mix its files with the new card's.
    std::filesystem::remove_all(card_);
    ts::MakeCard(card_, made_);
    w_ = std::make_unique<TVP>(QStringList{"kestrum"}, ShellServices{});
    w_->BatchMode = true;
    w_->createdForms = CreateStartupForms(w_.get());
    dialog_ = w_->findChild<download::TDescargaVessor*>();
    ASSERT_NE(dialog_, nullptr);
    // A plain show() returns at once, so the test goes on while the dialog is open instead of
    // waiting for someone to close it.
    dialog_->ShowModal = [](download::TDescargaVessor& d) { d.show(); };
  }
  void TearDown() override {
    // The window goes first: its views and dialog end while the instrument library is loaded and
    // the card folder is there.
    w_.reset();
    zt::UnloadInstrumentLibrary();
    zt::SetLibraryPath("");
    std::filesystem::remove_all(card_);
  }

  RecordingSeam seam_;
  // What the card was written from, kept as the expected values: the tests compare list rows and
  // record counts with it.
  ts::Card made_ = ts::Profile("events");
  std::string card_;
  std::unique_ptr<TVP> w_;
  download::TDescargaVessor* dialog_ = nullptr;
};

TEST_F(RealDialog, TheStartUpFormsInstallTheDialogAndListThePorts) {
  ASSERT_NE(w_->DownloadDialog, nullptr);
  // Compared with the port's own list and not a fixed number, so it also holds on a machine
  // without serial ports (0 and 0).
  EXPECT_EQ(w_->ComPortSelector->count(), w_->DownloadDialog->ListComPorts().size());
  DownloadDialogPort& port = *w_->DownloadDialog;
  port.SetCaption("Download");
  port.SetPortName("COM12");
  port.SetPortEntry("ZELVO Tavik (COM12)");
  port.SetRemoteControl(true);
  port.SetCardMode(true);
  EXPECT_EQ(dialog_->windowTitle(), "Download");
  EXPECT_EQ(dialog_->ComPortName, "COM12");
  EXPECT_EQ(dialog_->SelectedPortText, "ZELVO Tavik (COM12)");
  EXPECT_TRUE(dialog_->RemoteControlRequested);
  EXPECT_TRUE(port.CardMode());
  EXPECT_TRUE(dialog_->session().CardMode);
}

TEST_F(RealDialog, ACardDownloadBecomesAViewThroughTheMainWindow) {
  // The dialog wired as the start-up forms wire it, its jobs run inline so
  // the chain's steps follow each other here.
  download::TDescargaVessor inline_(w_.get());
  inline_.ShowModal = [](download::TDescargaVessor& d) { d.show(); };
  inline_.SetHandOver(w_.get());
  w_->DownloadDialog = new VessorDialogPort(inline_);
  dialog_ = &inline_;
  w_->DownloadDialog->OpenCardFolder(card_, false);
  ASSERT_TRUE(seam_.messages.empty()) << seam_.messages.front().text;
  ASSERT_EQ(dialog_->ListaMedidas->count(), static_cast<int>(made_.stores.size()));
  const ts::DataStore& store = made_.stores[0];
  // Row i of the list stands for Measurements[i]. The row is looked up by store id, so the test
  // does not depend on the order in which the dialog lists the stores.
  for (int i = 0; i < dialog_->ListaMedidas->count(); ++i)
    if (dialog_->session().Measurements[static_cast<size_t>(i)].StoreId == static_cast<int16_t>(store.id))
      dialog_->ListaMedidas->setCurrentRow(i);
  // Setting the current row from code emits no click, so the handler is called directly.
  dialog_->ListaMedidasClick();
  ASSERT_TRUE(dialog_->BotonDownload->isEnabled());
  // Events are asked for here; the eventsDownloaded flag and the event count checked below depend
  // on it.
  dialog_->SetCheckedAndClick(dialog_->CBEvents, true);
  QApplication::processEvents();
  const char* out = std::getenv("KESTRUM_BUILD_DIR");
  dialog_->grab().save(QString::fromStdString(std::string(out ? out : ".") + "/download_dialog_card.png"));

  w_->ViewCursors->setChecked(true);
  dialog_->BotonDownloadClick();
  QApplication::processEvents();
  ASSERT_NE(w_->ActiveMeasurementView(), nullptr);
  ASSERT_TRUE(seam_.messages.empty()) << seam_.messages.front().text;
  view::TVen* v = w_->ActiveMeasurementView();
  EXPECT_NE(v->windowTitle().toStdString().find(texts::Tx(texts::Label::CadenaSDCard)), std::string::npos)
      << v->windowTitle().toStdString();
  EXPECT_TRUE(v->UnsavedChanges);
  EXPECT_TRUE(v->measurement().config.eventsDownloaded);
  // Each comparison adds 1 when the type matches and 0 otherwise. The voltage count must equal the
  // store's record count exactly, so a lost or doubled record shows; for events, one is enough.
  int32_t volts = 0, events = 0;
  for (int32_t i = 0; i < v->measurement().records.ItemCount(); ++i) {
    volts += v->measurement().records.ItemAt(i)->type == code::RMSVoltPhN;
    events += v->measurement().records.ItemAt(i)->type == code::EventoVessor;
  }
  EXPECT_EQ(volts, static_cast<int32_t>(store.records));
  EXPECT_GT(events, 0);
  EXPECT_TRUE(w_->ViewCursors->isChecked()) << "turned back on after the hand-over";
  EXPECT_EQ(w_->mdi()->subWindowList().size(), 1);
  // inline_ is a local and ends before TearDown destroys the window, so the window must not keep a
  // port to it.
  w_->DownloadDialog = nullptr;
}

// The program's own dialog (its jobs on worker Threads) opened on the card
// over the shown main window: a picture for a person to look at.
TEST_F(RealDialog, TheMainWindowWithTheDialogOpenOnTheCard) {
  w_->resize(1280, 800);
  w_->show();
  w_->DownloadDialog->OpenCardFolder(card_, false);
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(dialog_->ListaMedidas->count(), static_cast<int>(made_.stores.size()));
  // The job runs on a worker thread, so the picture waits until it has ended.
  WaitUntil([this] { return !dialog_->chain().JobRunning(); });
  QApplication::processEvents();
  QPixmap shot = w_->grab();
  QPainter p(&shot);
  // grab() leaves out the dialog, a top-level window of its own, so it is painted on top. Its
  // global position is turned into the window's: a dialog at (300, 200) over a window whose origin
  // is (100, 50) lands at (200, 150).
  p.drawPixmap(w_->mapFromGlobal(dialog_->frameGeometry().topLeft()), dialog_->grab());
  p.end();
  const char* out = std::getenv("KESTRUM_BUILD_DIR");
  EXPECT_TRUE(shot.save(QString::fromStdString(std::string(out ? out : ".") + "/kestrum_download_card.png")));
  EXPECT_TRUE(seam_.messages.empty()) << seam_.messages.front().text;
  dialog_->BotonCancelClick();
}

// Makes the hand-over's calls itself, without the dialog's download button: a new view, an import
// that throws, then the close that has to undo the first step.
TEST_F(RealDialog, AFailedImportThroughTheHandOverClosesItsViewAndRestoresTheCursors) {
  w_->ViewCursors->setChecked(true);
  download::DownloadTarget* target = w_->NewDownloadView();
  ASSERT_NE(target, nullptr);
  // Nothing selected in the dialog: the import fails and says so.
  EXPECT_THROW(w_->ImportInto(*target, dialog_->chain().context()), std::runtime_error);
  w_->CloseDownloadView(*target);
  EXPECT_TRUE(w_->ViewCursors->isChecked());
  // Queued events run first, so the check sees the window after the close has taken effect.
  QApplication::processEvents();
  EXPECT_EQ(w_->ActiveMeasurementView(), nullptr);
}

}  // namespace
}  // namespace ks::shell
