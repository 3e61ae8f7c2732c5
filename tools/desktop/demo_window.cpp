/*
 * Runs the program's main window without a person, by calling the click handlers that its buttons
 * and lists use. The constructor sets process-wide state first (work folder, waits, library
 * paths), then builds the window on services whose Open dialog answers with next_. Downloads go
 * through SelectStore, which calls OpenCard to write the card folder and build the dialog on first
 * use, and then through the dialog's own handlers. Calls that open or switch views process the
 * pending Qt events before they return, so the caller finds the result in place.
 */
#include "tools/desktop/demo_window.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <filesystem>

#include "app/download/decoder_common.h"
#include "app/download/instrument_library.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/work_folder.h"
#include "app/pages/stat_page/statistics_page.h"
#include "app/shell/forms.h"
#include "app/shell/program_services.h"
#include "app/shell/sheet_page_hooks.h"
#include "app/view/page_services.h"

namespace ks::desktop {

namespace zt = ks::zelvotavik;

DemoWindow::DemoWindow(const std::string& binDir, const std::string& cardProfile, int width, int height)
    : card_(tavik::store::Profile(cardProfile)) {
  RecreateWorkFolder();
  download::SetDecoderWaitMilliseconds(0);
  view::TVen::LoadingWaitMs = 0;
  SetKestrumDbLibraryPath(binDir + "/libs/libKestrumDB.so");
  // Unloading comes before the path change, so that an instrument library left loaded by earlier
  // work is not used on under the new path.
  zt::UnloadInstrumentLibrary();
  zt::SetLibraryPath(binDir + "/libs/libZelvo_Tavik.so");
  services_ = shell::MakeProgramServices(dialogs_);
  // The answer is read from next_ when the dialog is asked, not now. The lambda holds this, which
  // stays valid because the class cannot be copied.
  services_.openDialog = [this](const shell::FileDialogRequest&) { return QString::fromStdString(next_); };
  main_ = std::make_unique<shell::TVP>(QStringList{"kestrum"}, services_);
  main_->createdForms = shell::CreateStartupForms(main_.get());
  // The pages the program's start installs besides the view's own.
  shell::InstallSpreadsheetPage(main_.get());
  statpage::InstallStatisticsPage(view::InstalledPageServices());
  main_->ShowSplashOnFirstShow = false;
  main_->resize(width, height);
  main_->show();
  QApplication::processEvents();
}

DemoWindow::~DemoWindow() {
  // The dialog is a child of the main window: it goes first.
  if (dialogPort_) main_->DownloadDialog = nullptr;
  // The port was built on *dialog_, so it goes before the dialog, and the main window's pointer to
  // it is cleared before either.
  dialogPort_.reset();
  dialog_.reset();
  main_.reset();
  zt::UnloadInstrumentLibrary();
  zt::SetLibraryPath("");
  // The folder name stays empty until a card is first opened, so a window that never used one
  // removes nothing.
  if (!cardFolder_.empty()) std::filesystem::remove_all(cardFolder_);
}

view::TVen* DemoWindow::Open(const std::string& path) {
  // Must be set before the click, which asks the replaced dialog for the file.
  next_ = path;
  main_->BotonOpenFileClick();
  QApplication::processEvents();
  return main_->ActiveMeasurementView();
}

std::string DemoWindow::StoreName(size_t i) const {
  return "card store " + std::to_string(card_.stores[i].id) + " (" + card_.stores[i].title + ")";
}

void DemoWindow::OpenCard() {
  if (cardFolder_.empty()) {
    cardFolder_ = (std::filesystem::path(PrivateTempFolder()) / "tourcard").string();
    // A folder left by an earlier run is cleared first, so its files do not mix with the new
    // card's.
    std::filesystem::remove_all(cardFolder_);
    tavik::store::MakeCard(cardFolder_, card_);
    // The dialog as the start-up forms wire it, its jobs run inline.
    dialog_ = std::make_unique<download::TDescargaVessor>(main_.get());
    dialog_->ShowModal = [](download::TDescargaVessor& d) { d.show(); };
    dialog_->SetHandOver(main_.get());
    dialogPort_ = std::make_unique<shell::VessorDialogPort>(*dialog_);
  }
  main_->DownloadDialog = dialogPort_.get();
  main_->DownloadDialog->OpenCardFolder(cardFolder_, false);
}

// Finds the list row by store id, as the dialog's order need not be that of card_.stores. The
// index i must be below StoreCount().
download::TDescargaVessor& DemoWindow::SelectStore(size_t i) {
  OpenCard();
  const int16_t id = static_cast<int16_t>(card_.stores[i].id);
  for (int row = 0; row < dialog_->ListaMedidas->count(); ++row)
    if (dialog_->session().Measurements[static_cast<size_t>(row)].StoreId == id)
      dialog_->ListaMedidas->setCurrentRow(row);
  // Setting the row in code is no click, so the handler is called by hand.
  dialog_->ListaMedidasClick();
  return *dialog_;
}

view::TVen* DemoWindow::DownloadStore(size_t i) {
  download::TDescargaVessor& dialog = SelectStore(i);
  if (dialog.CBEvents->isEnabled()) dialog.SetCheckedAndClick(dialog.CBEvents, true);
  QWidget* before = main_->ActiveMeasurementView();
  dialog.BotonDownloadClick();
  QApplication::processEvents();
  view::TVen* v = main_->ActiveMeasurementView();
  // An unchanged active view means that the download opened none, and null tells the caller so.
  return v == before ? nullptr : v;
}

view::TVen* DemoWindow::DownloadScreensOnly() {
  OpenCard();
  dialog_->Pestanyas->setCurrentWidget(dialog_->TabScreens);
  QApplication::processEvents();
  dialog_->CheckAllClick();
  QWidget* before = main_->ActiveMeasurementView();
  dialog_->BotonDownloadClick();
  QApplication::processEvents();
  view::TVen* v = main_->ActiveMeasurementView();
  return v == before ? nullptr : v;
}

void DemoWindow::Activate(view::TVen& view) {
  // The MDI area activates subwindows, not the views inside them, so the one holding this view is
  // looked up first.
  for (QMdiSubWindow* sub : main_->mdi()->subWindowList())
    if (sub->widget() == &view) main_->mdi()->setActiveSubWindow(sub);
  QApplication::processEvents();
}

void DemoWindow::ShowPage(view::TVen& view, int page) {
  view.Pages()->setCurrentIndex(page);
  QApplication::processEvents();
}

std::vector<int> VisiblePages(view::TVen& view) {
  std::vector<int> pages;
  // The view's pages: its tab row ends in a mark of its own.
  for (int p = 0; p < view::kPageCount; ++p)
    if (view.Pages()->isTabVisible(p)) pages.push_back(p);
  return pages;
}

}  // namespace ks::desktop
