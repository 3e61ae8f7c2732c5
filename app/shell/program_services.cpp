#include "app/shell/program_services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QUrl>
#include <cstdio>

#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"
#include "app/model/ui_seam.h"
#include "app/shell/document_opener.h"
#include "app/shell/forms.h"
#include "app/shell/held_notices.h"
#include "app/shell/hidden_while_loading.h"
#include "app/shell/local_path.h"
#include "app/view/tven.h"

namespace ks::shell {

file::FileDialogs::Answer QtFileDialogs::Ask(const std::string& text, const std::string& caption) {
  auto r =
      QMessageBox::question(QApplication::activeWindow(), QString::fromStdString(caption), QString::fromStdString(text),
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  return r == QMessageBox::Yes ? Answer::Yes : r == QMessageBox::No ? Answer::No : Answer::Cancel;
}

void QtFileDialogs::Notice(const std::string& text) {
  const QString shown = QString::fromStdString(text);
  if (HeldNotices::Hold(shown, [shown] { QMessageBox::warning(nullptr, QString(), shown); })) return;
  QMessageBox::warning(nullptr, QString(), shown);
}

namespace {

// The questions of a batch run, which nobody answers: each takes the answer
// that leaves the file as it is and writes its text on standard error; the
// first one is the reason the run ends non-zero.
class BatchFileDialogs : public file::FileDialogs {
 public:
  Answer Ask(const std::string& text, const std::string& caption) override {
    Report(caption + ": " + text + "\n" + texts::Translate("(a batch run answers No)"));
    return Answer::No;
  }
  void Notice(const std::string& text) override { Report(text); }
  const std::string& reason() const { return reason_; }

 private:
  void Report(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    if (reason_.empty()) reason_ = text;
  }
  std::string reason_;
};

view::TVen* ViewOf(QWidget* w) {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) return qobject_cast<view::TVen*>(sub->widget());
  return qobject_cast<view::TVen*>(w);
}
QString RunFileDialog(bool save, const FileDialogRequest& r) {
  QFileDialog d(QApplication::activeWindow(), QString(), r.initialFolder, r.filter);
  d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  d.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!r.defaultSuffix.isEmpty()) d.setDefaultSuffix(r.defaultSuffix);
  if (!r.fileName.isEmpty()) d.selectFile(r.fileName);
  d.setSizeGripEnabled(true);
  if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
  return d.selectedFiles().front();
}
}  // namespace

QWidget* OpenFileIntoView(QMdiArea* mdi, const QString& path, bool batch, bool& renamed, QString& newPath,
                          QString& error, file::FileDialogs& dialogs) {
  // The notice the view shows begins with the open's first step.
  if (auto* main = qobject_cast<TVP*>(mdi->window())) main->NextLoadingStep(texts::Tx(texts::Label::CadenaReadingFile));
  HiddenWhileLoading hidden(mdi);
  view::TVen* view = nullptr;
  try {
    view = new view::TVen();
  } catch (const std::exception& e) {
    // No view without its record database (a disk configuration that can not
    // be used, say): said in a batch run on stderr, in a window in a box.
    error = QString::fromStdString(e.what());
    std::fprintf(stderr, "%s\n", e.what());
    if (!batch) dialogs.Notice(e.what());
    hidden.BackToTheFront();
    return nullptr;
  }
  QMdiSubWindow* sub = mdi->addSubWindow(view);
  sub->hide();
  bool ok = false;
  std::string renamedTo;
  BatchFileDialogs unanswered;
  try {
    file::OpenOptions options;
    options.batch = batch;
    // The loading notice shows the records read and can stop the read.
    options.progress = view::CurrentMainWindowPort().LoadingProgress();
    ok = file::OpenMeasurementFile(LocalPathBytes(path), view->measurement(), batch ? unanswered : dialogs, options,
                                   renamed, &renamedTo);
    if (ok) {
      // Titled before the load, which lists the view under its caption.
      ks::SetDataWindowCaption(*view, DisplayPath(path).toStdString());
      // A load the user stopped opens nothing and says nothing.
      ok = view->LoadView();
    }
  } catch (const std::exception& e) {
    // A failed open in a batch run, or a view whose loading threw: it is closed.
    error = QString::fromStdString(e.what());
    std::fprintf(stderr, "%s\n", e.what());
    ok = false;
  }
  newPath = PathFromBytes(renamedTo);
  if (ok && !unanswered.reason().empty()) error = QString::fromStdString(unanswered.reason());
  if (!ok) {
    sub->close();
    sub->deleteLater();
    hidden.BackToTheFront();
    return nullptr;
  }
  view->ZoomInAllowed = true;
  hidden.End();
  sub->showMaximized();
  return view;
}

bool SaveViewToFile(QWidget* w, const QString& path, file::FileDialogs& dialogs, bool batch) {
  view::TVen* view = ViewOf(w);
  if (!view) return false;
  try {
    file::OpenOptions options;
    options.batch = batch;
    bool ok = file::SaveMeasurementFile(LocalPathBytes(path), view->measurement(), dialogs, options);
    if (ok) view->UnsavedChanges = false;
    return ok;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return false;
  }
}

ShellServices MakeProgramServices(file::FileDialogs& dialogs) {
  ShellServices s;
  s.openFile = [&dialogs](QWidget* mdiParent, const QString& path, bool batch, bool& renamed, QString& newPath,
                          QString& error) {
    return OpenFileIntoView(static_cast<QMdiArea*>(mdiParent), path, batch, renamed, newPath, error, dialogs);
  };
  s.saveFile = [&dialogs](QWidget* view, const QString& path) { return SaveViewToFile(view, path, dialogs, true); };
  s.listNetworks = ListNetworksWithNetworkManager;
  s.askCardAddress = [](const QString& address) {
    using texts::Label;
    using texts::Tx;
    bool ok = false;
    const QString chosen = QInputDialog::getText(
        QApplication::activeWindow(), QString::fromStdString(Tx(Label::CadenaWifiSDCardDownload)),
        QString::fromStdString(Tx(Label::CadenaWifiCardAddress)), QLineEdit::Normal, address, &ok);
    return ok ? chosen.trimmed() : QString();
  };
  s.openExternal = [](const QString& target) {
    QUrl url = target.contains("://") ? QUrl(target) : QUrl::fromLocalFile(target);
    return QDesktopServices::openUrl(url);
  };
  s.openDocument = [](const QString& path, std::function<void(NotShown)> notShown) {
    return OpenDocumentWatched(path, std::move(notShown)) || QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  };
  s.viewBuildNumber = [](QWidget* w) {
    view::TVen* v = ViewOf(w);
    return v ? v->measurement().config.KSVer : 0;
  };
  s.markOldFile = [](QWidget* w) {
    if (view::TVen* v = ViewOf(w)) v->measurement().fileBeforeVersion3000 = true;
  };
  s.openDialog = [](const FileDialogRequest& r) { return RunFileDialog(false, r); };
  s.saveDialog = [](const FileDialogRequest& r) { return RunFileDialog(true, r); };
  s.folderDialog = [](const FileDialogRequest& r) {
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), QString(), r.initialFolder,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  };
  s.saveMeasurement = [&dialogs](QWidget* view, const QString& path) {
    return SaveViewToFile(view, path, dialogs, false);
  };
  s.estimatedBytes = [](QWidget* w) -> uint64_t {
    view::TVen* v = ViewOf(w);
    return v ? v->measurement().records.EstimatedBytes() : 0;
  };
  s.setViewCaption = [](QWidget* w, const QString& path) {
    if (view::TVen* v = ViewOf(w)) ks::SetDataWindowCaption(*v, path.toStdString());
  };
  s.closeQuery = [](QWidget* w) {
    view::TVen* v = ViewOf(w);
    return !v || v->AskSaveChanges();
  };
  s.clearUnsavedChanges = [](QWidget* w) {
    if (view::TVen* v = ViewOf(w)) v->UnsavedChanges = false;
  };
  s.loadLimitFile = [](const QString& path) {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* form = top->findChild<TObrixSendLimitFrm*>()) return form->LoadLimitFile(path);
  };
  s.notify = [](const QString& text) { QMessageBox::information(QApplication::activeWindow(), QString(), text); };
  return s;
}

}  // namespace ks::shell
