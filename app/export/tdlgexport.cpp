#include "app/export/tdlgexport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <thread>

#include "app/export/obrix_format.h"
#include "app/model/texts/translation.h"
#include "app/model/ui_seam.h"
#include "app/model/util_settings.h"
#include "app/platform/cp1252.h"

namespace ks::exporting {

namespace {

using texts::Label;

QString Tr(const char* english) { return QString::fromStdString(texts::Translate(english)); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

class QtFileChooser : public ExportFileChooser {
 public:
  explicit QtFileChooser(QWidget* parent) : parent_(parent) {}
  std::optional<std::string> ChooseSaveFile(const std::string& proposed, const std::string& folder,
                                            bool obrix) override {
    QFileDialog dialog(parent_);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setDirectory(Q(folder));
    dialog.setNameFilter(obrix ? Tr("Obrix comma delimited (*.csv)") : Tr("Text file, tab delimited (*.txt)"));
    dialog.setDefaultSuffix(obrix ? QStringLiteral("csv") : QStringLiteral("txt"));
    dialog.selectFile(Q(proposed));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
  }

 private:
  QWidget* parent_;
};

// Without the shell's worker thread: a plain thread, reporting back through
// the dialog's event queue.
void StartPlainThread(QObject* receiver, std::function<int32_t()> body, std::function<void(bool)> done) {
  std::thread([receiver, body = std::move(body), done = std::move(done)]() mutable {
    bool ok = false;
    try {
      ok = body() == 0;
    } catch (...) {
      ok = false;
    }
    QMetaObject::invokeMethod(
        receiver, [done = std::move(done), ok] { done(ok); }, Qt::QueuedConnection);
  }).detach();
}

// Instrument text as a file name: no separators, no control characters.
std::string SafeCaption(const std::string& caption) {
  std::string out;
  for (char c : caption) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) continue;
    out += c;
  }
  if (out == "." || out == "..") out.clear();
  return out;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string RemoveAll(std::string s, const std::string& what) {
  for (size_t p; (p = s.find(what)) != std::string::npos;) s.erase(p, what.size());
  return s;
}

constexpr int kListMinimumWidth = 640, kListMinimumHeight = 220;
constexpr int kScreenMargin = 10;  // kept free on either side of the dialog
constexpr int kWideningPasses = 4;

}  // namespace

std::string ProposedExportName(const std::string& editText, const std::string& caption, bool obrix) {
  std::string name = editText;
  if (name.empty()) {
    name = SafeCaption(caption);
    if (obrix) name = name.find(".hxqo") != std::string::npos ? RemoveAll(name, ".hxqo") : RemoveAll(name, ".hxq");
  }
  if (obrix) {
    if (EndsWith(name, ".csv")) name.resize(name.size() - 4);
    if (!EndsWith(name, "_trend")) name += "_trend";
  } else if (!EndsWith(name, ".txt")) {
    name += ".txt";
  }
  return name;
}

TDlgExport::TDlgExport(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("TDlgExport"));
  setWindowTitle(Tr("Export Assistant"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSize(8);
  setFont(font);
  auto named = [](QWidget* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
  };
  GBParameters = static_cast<QGroupBox*>(named(new QGroupBox(Tr("Parameters"), this), "GBParameters"));
  CLBParams = static_cast<QListWidget*>(named(new QListWidget(GBParameters), "CLBParams"));
  CLBParams->setFlow(QListView::TopToBottom);
  CLBParams->setWrapping(true);
  CLBParams->setResizeMode(QListView::Adjust);
  CLBParams->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);  // its range tells the hidden pixels
  CLBParams->setMinimumSize(kListMinimumWidth, kListMinimumHeight);
  BotonAll = static_cast<QPushButton*>(named(new QPushButton(Tr("All"), GBParameters), "BotonAll"));
  BotonNone = static_cast<QPushButton*>(named(new QPushButton(Tr("None"), GBParameters), "BotonNone"));
  GBSeries = static_cast<QGroupBox*>(named(new QGroupBox(Tr("Series"), this), "GBSeries"));
  CBMax = static_cast<QCheckBox*>(named(new QCheckBox(Tr("Max"), GBSeries), "CBMax"));
  CBAvg = static_cast<QCheckBox*>(named(new QCheckBox(Tr("Avg"), GBSeries), "CBAvg"));
  CBMin = static_cast<QCheckBox*>(named(new QCheckBox(Tr("Min"), GBSeries), "CBMin"));
  GBSeries->setEnabled(false);
  GBEvents = static_cast<QGroupBox*>(named(new QGroupBox(Tr("Events"), this), "GBEvents"));
  CBEvents = static_cast<QCheckBox*>(named(new QCheckBox(Tr("Only Events"), GBEvents), "CBEvents"));
  GBStatus = static_cast<QGroupBox*>(named(new QGroupBox(Tr("Status"), this), "GBStatus"));
  CheckStatus =
      static_cast<QCheckBox*>(named(new QCheckBox(Tr("Include measurement status"), GBStatus), "CheckStatus"));
  GroupBox1 = static_cast<QGroupBox*>(named(new QGroupBox(Tr("Obrix"), this), "GroupBox1"));
  chkObrix = static_cast<QCheckBox*>(named(new QCheckBox(Tr("Export as Obrix csv format"), GroupBox1), "chkObrix"));
  chkObrix->setEnabled(false);
  GBFile = static_cast<QGroupBox*>(named(new QGroupBox(Tr("File"), this), "GBFile"));
  LabelFilename = static_cast<QLabel*>(named(new QLabel(Tr("Filename"), GBFile), "LabelFilename"));
  EditFilename = static_cast<QLineEdit*>(named(new QLineEdit(GBFile), "EditFilename"));
  BotonBrowse = static_cast<QPushButton*>(named(new QPushButton(Tr("Save As"), this), "BotonBrowse"));
  BotonCancel = static_cast<QPushButton*>(named(new QPushButton(Tr("Cancel"), this), "BotonCancel"));
  ProgressExport = static_cast<QProgressBar*>(named(new QProgressBar(this), "ProgressExport"));
  ProgressExport->setRange(0, 1000);
  ProgressExport->setFormat(Tr("%p%"));  // "%p %" in German
  ProgressExport->setValue(0);

  auto* params = new QVBoxLayout(GBParameters);
  params->addWidget(CLBParams);
  auto* paramButtons = new QHBoxLayout;
  paramButtons->addWidget(BotonAll);
  paramButtons->addWidget(BotonNone);
  paramButtons->addStretch();
  params->addLayout(paramButtons);
  auto* series = new QHBoxLayout(GBSeries);
  series->addWidget(CBMax);
  series->addWidget(CBAvg);
  series->addWidget(CBMin);
  (new QHBoxLayout(GBEvents))->addWidget(CBEvents);
  (new QHBoxLayout(GBStatus))->addWidget(CheckStatus);
  (new QHBoxLayout(GroupBox1))->addWidget(chkObrix);
  auto* file = new QHBoxLayout(GBFile);
  file->addWidget(LabelFilename);
  file->addWidget(EditFilename, 1);
  auto* options = new QGridLayout;
  options->addWidget(GBSeries, 0, 0);
  options->addWidget(GBEvents, 0, 1);
  options->addWidget(GBStatus, 1, 0);
  options->addWidget(GroupBox1, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ProgressExport, 1);
  buttons->addWidget(BotonBrowse);
  buttons->addWidget(BotonCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GBParameters);
  layout->addLayout(options);
  layout->addWidget(GBFile);
  layout->addLayout(buttons);

  connect(BotonAll, &QPushButton::clicked, this, [this] { LAllClick(); });
  connect(BotonNone, &QPushButton::clicked, this, [this] { LNoneClick(); });
  connect(CBEvents, &QCheckBox::clicked, this, [this] { CheckboxEventsClick(); });
  connect(chkObrix, &QCheckBox::clicked, this, [this] { chkObrixClick(); });
  connect(BotonBrowse, &QPushButton::clicked, this, [this] { BotonBrowseClick(); });
  connect(BotonCancel, &QPushButton::clicked, this, [this] { BotonCancelClick(); });
  progressTimer_.setInterval(100);
  connect(&progressTimer_, &QTimer::timeout, this, [this] { PollProgress(); });
  defaultChooser_ = std::make_unique<QtFileChooser>(this);
  chooser_ = defaultChooser_.get();
}

void TDlgExport::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Once the layout has given the list its size.
  QTimer::singleShot(0, this, [this] { WidenParameterList(kWideningPasses); });
}

// The list wraps its items into columns as tall as its view, each as wide
// as its widest item; the dialog's pixel width alone was made for another
// font and cut the last column ("Volts Harm Phase Angl..."). The list grows,
// within the screen, until no column is left beyond its view (a wider list
// can wrap anew, so each growth is looked at again once laid out).
void TDlgExport::WidenParameterList(int passesLeft) {
  if (passesLeft <= 0 || !isVisible()) return;
  const QScreen* screen = this->screen();
  const int room = screen ? screen->availableGeometry().width() - (width() - CLBParams->width()) - 2 * kScreenMargin
                          : kListMinimumWidth;
  CLBParams->doItemsLayout();
  const int hidden = CLBParams->horizontalScrollBar()->maximum();
  const int wanted = std::min(CLBParams->width() + hidden, room);
  if (hidden <= 0 || wanted <= CLBParams->width()) return;
  CLBParams->setMinimumWidth(wanted);
  QTimer::singleShot(0, this, [this, passesLeft] { WidenParameterList(passesLeft - 1); });
}

TDlgExport::~TDlgExport() {
  // A job still running reads the view: stop it and wait for its end.
  if (control_) {
    control_->stop = true;
    while (control_) QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
}

void TDlgExport::SetCheckedAndRun(QCheckBox* box, bool checked, void (TDlgExport::*handler)()) {
  if (box->isChecked() == checked) return;
  box->setChecked(checked);
  (this->*handler)();
}

void TDlgExport::SetAllItems(bool ticked) {
  for (int i = 0; i < CLBParams->count(); ++i) {
    QListWidgetItem* item = CLBParams->item(i);
    if (!(item->flags() & Qt::ItemIsEnabled)) continue;
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
  }
}

void TDlgExport::SetItemTicked(int row, bool ticked) {
  if (QListWidgetItem* item = CLBParams->item(row)) item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

std::vector<ListItem> TDlgExport::Items() const {
  std::vector<ListItem> items;
  for (int i = 0; i < CLBParams->count(); ++i) {
    const QListWidgetItem* item = CLBParams->item(i);
    items.push_back({itemParams_[static_cast<size_t>(i)], item->text().toStdString(), item->checkState() == Qt::Checked,
                     (item->flags() & Qt::ItemIsEnabled) != 0});
  }
  return items;
}

ChannelFlags TDlgExport::PowerChannelFlags() const {
  const int32_t topol = view_ ? view_->ExportMeasurement().config.Topol : 0;
  if (topol == 1 || topol == 4 || topol == 6 || topol == 7 || topol == 8) return {false, false, false, true};
  return view_ ? view_->ExportChannelFlags(Panel::Power) : ChannelFlags{};
}

void TDlgExport::EnableGroups(bool on) {
  BotonBrowse->setEnabled(on);
  GBParameters->setEnabled(on);
  GBSeries->setEnabled(on);
  GBFile->setEnabled(on);
}

void TDlgExport::FormShow(ExportView& view, ExportShell& shell) {
  view_ = &view;
  shell_ = &shell;
  cancelled_ = false;
  closeWhenDone_ = false;
  ProgressExport->setValue(0);
  const bool mode = shell.ExportWaveformMode();
  const Configuration& config = view.ExportMeasurement().config;
  EnableGroups(true);
  CLBParams->setEnabled(true);
  SetCheckedAndRun(chkObrix, false, &TDlgExport::chkObrixClick);
  for (QCheckBox* b : {CBMax, CBAvg, CBMin}) {
    b->setEnabled(true);
    b->setChecked(true);
  }
  CheckStatus->setEnabled(!mode);
  CheckStatus->setChecked(!mode);
  BotonAll->setEnabled(!mode);
  BotonNone->setEnabled(!mode);
  const int pageIndex = view.ActivePageIndex();
  if (mode && pageIndex == page::RmsEvent) {
    CBMax->setChecked(shell.MaximumGraph());
    CBAvg->setChecked(shell.AverageGraph());
    CBMin->setChecked(shell.MinimumGraph());
  } else if (mode && pageIndex == page::WaveEvent) {
    for (QCheckBox* b : {CBMax, CBAvg, CBMin}) b->setChecked(false);
  }

  ListContext context;
  context.counts = view.ExportRecordCounts();
  context.tipo = config.Tipo;
  context.topol = config.Topol;
  context.pm = config.pm;
  context.waveformMode = mode;
  context.loadCurrentText = view.LoadCurrentText();
  context.hasProfiles = view.HasRmsProfiles();
  context.waveformCount = view.ExportMeasurement().records.CountOfType(code::Waveform);
  CLBParams->clear();
  CLBParams->setMinimumWidth(kListMinimumWidth);  // widened again for these items when shown
  itemParams_.clear();
  for (const ListItem& item : BuildParameterList(context, texts::MainTextTable())) {
    const std::string caption = IsFlagParam(item.param) ? item.caption : texts::Translate(item.caption.c_str());
    auto* w = new QListWidgetItem(Q(caption), CLBParams);
    w->setFlags(w->flags() | Qt::ItemIsUserCheckable);
    w->setCheckState(Qt::Unchecked);
    itemParams_.push_back(item.param);
  }

  const bool events = HoldsEventRecords(context);
  // The handler runs whether or not the tick changed, so the list and the
  // series follow it on every showing.
  CBEvents->setChecked(mode || (events && !HoldsParameterRecords(context)));
  CheckboxEventsClick();
  CBEvents->setEnabled(mode || events);
  EditFilename->clear();
  const bool obrix =
      config.appMode == 1 && (config.Topol == 0 || config.Topol == 4) && static_cast<bool>(InstalledObrixJobFactory());
  chkObrix->setEnabled(obrix);
  if (!obrix) {
    SetCheckedAndRun(chkObrix, false, &TDlgExport::chkObrixClick);
    CLBParams->setEnabled(true);
  }
}

int TDlgExport::Exec(ExportView& view, ExportShell& shell) {
  FormShow(view, shell);
  const int r = exec();
  FormClose();
  return r;
}

void TDlgExport::CheckboxEventsClick() {
  const bool mode = shell_ && shell_->ExportWaveformMode();
  if (mode && !CBEvents->isChecked()) CBEvents->setChecked(true);
  if (CBEvents->isChecked()) {
    CLBParams->setEnabled(false);
    BotonAll->setEnabled(false);
    BotonNone->setEnabled(false);
    const bool series = mode && view_ && view_->ActivePageIndex() == page::RmsEvent;
    for (QCheckBox* b : {CBMax, CBAvg, CBMin}) b->setEnabled(series);
  } else {
    for (QWidget* w : std::initializer_list<QWidget*>{CLBParams, BotonAll, BotonNone, CBMax, CBAvg, CBMin})
      w->setEnabled(true);
  }
}

void TDlgExport::LAllClick() { SetAllItems(true); }
void TDlgExport::LNoneClick() { SetAllItems(false); }

void TDlgExport::chkObrixClick() {
  if (chkObrix->isChecked()) {
    SetAllItems(true);
    CLBParams->setEnabled(false);
    BotonNone->setEnabled(false);
    BotonAll->setEnabled(false);
    for (QCheckBox* b : {CBMax, CBAvg, CBMin}) {
      b->setChecked(true);
      b->setEnabled(false);
    }
    CBEvents->setEnabled(false);
    CheckStatus->setEnabled(false);
  } else {
    SetAllItems(false);
    for (QWidget* w :
         std::initializer_list<QWidget*>{CLBParams, BotonNone, BotonAll, CBMax, CBAvg, CBMin, CBEvents, CheckStatus})
      w->setEnabled(true);
  }
}

void TDlgExport::BotonBrowseClick() {
  if (!view_ || Exporting()) return;
  const bool obrix = ObrixChosen();
  const std::string proposed = ProposedExportName(EditFilename->text().toStdString(), view_->ViewCaption(), obrix);
  const std::optional<std::string> chosen = chooser_->ChooseSaveFile(proposed, GetFolderSetting("Export"), obrix);
  if (!chosen) return;
  SetFolderSetting("Export", *chosen);
  EditFilename->setText(Q(*chosen));
  BotonOKClick();
}

std::unique_ptr<ExportSnapshot> TDlgExport::TakeSnapshot() const {
  auto s = std::make_unique<ExportSnapshot>();
  const ks::Measurement& m = view_->ExportMeasurement();
  s->path = EditFilename->text().toStdString();
  // The list's own enabled state counts, not that of the group around it.
  s->selection = SelectionOf(Items(), CLBParams->isEnabledTo(GBParameters));
  s->options.min = CBMin->isChecked();
  s->options.avg = CBAvg->isChecked();
  s->options.max = CBMax->isChecked();
  s->options.status = CheckStatus->isChecked();
  s->options.eventsOnly = CBEvents->isChecked();
  s->tipo = m.config.Tipo;
  s->topol = m.config.Topol;
  s->appMode = m.config.appMode;
  s->pm = m.config.pm;
  s->nomFa = m.config.NomFa;
  s->harmonicScale = m.config.Armon;
  s->currency = text::Utf16ToUtf8(m.config.curr);
  for (int p = 0; p < kPanelCount; ++p)
    s->panels[static_cast<size_t>(p)] = view_->ExportChannelFlags(static_cast<Panel>(p));
  s->powerChannelFlags = PowerChannelFlags();
  s->counts = view_->ExportRecordCounts();
  s->activePage = view_->ActivePageIndex();
  s->waveformMode = shell_ && shell_->ExportWaveformMode();
  s->tables = view_->ExportTables();
  s->texts = texts::MainTextTable();
  s->locale = charts::CurrentLabelLocale();
  s->records = &m.records;
  if (m.report50160)
    for (const auto& e : m.report50160->Events)
      if (e) s->monitorEvents.push_back(*e);
  return s;
}

void TDlgExport::BotonOKClick() {
  if (!view_ || Exporting()) return;
  const auto& tx = texts::MainTextTable();
  const bool events = CBEvents->isChecked();
  auto refuse = [&](Label l) { ShowMessageBox(tx.Text(l), std::string(), kMbOk); };
  if (EditFilename->text().isEmpty()) return refuse(Label::CadenaNoFilenameExport);
  bool anyTicked = false;
  for (const ListItem& item : Items()) anyTicked = anyTicked || item.ticked;
  if (!events && !anyTicked) return refuse(Label::CadenaNoParametersToExport);
  if (!events && !CBMax->isChecked() && !CBAvg->isChecked() && !CBMin->isChecked())
    return refuse(Label::CadenaNoMaxAvgMinExport);

  // The Obrix trend file's completed name is shown in the file-name box
  // before the job starts (the events file's name follows from it).
  if (ObrixChosen()) EditFilename->setText(Q(obrix::TrendFileName(EditFilename->text().toStdString())));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  EnableGroups(false);
  lastSnapshot_ = TakeSnapshot();
  if (ObrixChosen()) {
    job_ = std::shared_ptr<ExportJob>(InstalledObrixJobFactory()(*lastSnapshot_));
  } else {
    job_ = std::make_shared<TextExportJob>(*lastSnapshot_, writers_ ? *writers_ : ProgramWriters(),
                                           sinks_ ? sinks_ : SinkFactory(OpenTemporaryFileSink));
  }
  control_ = std::make_shared<JobControl>();
  cancelled_ = false;
  ProgressExport->setValue(0);
  progressTimer_.start();
  auto job = job_;
  auto control = control_;
  auto body = [job, control]() -> int32_t { return job ? job->Run(*control) : kJobFailed; };
  auto done = [this](bool ok) { ThreadExportTerminated(ok); };
  if (starter_) {
    starter_(body, done);
  } else {
    StartPlainThread(this, body, done);
  }
}

void TDlgExport::PollProgress() {
  if (!control_) return;
  const int64_t total = control_->total;
  const int64_t done = control_->done;
  ProgressExport->setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
}

void TDlgExport::ThreadExportTerminated(bool succeeded) {
  progressTimer_.stop();
  // The job wrote to a temporary file: a failed or cancelled export leaves the
  // earlier file as it was, and there is nothing to delete.
  const std::string message = job_ ? job_->Message() : std::string();
  const bool cancelled = cancelled_;
  control_.reset();
  job_.reset();
  QApplication::restoreOverrideCursor();
  // A job that succeeded may still leave a warning (the Obrix events file).
  if (!cancelled && !message.empty())
    ShowMessageBox(message, std::string(), kMbOk | (succeeded ? kMbIconWarning : kMbIconError));
  if (succeeded) ProgressExport->setValue(1000);
  EnableGroups(true);
  done(succeeded ? QDialog::Accepted : QDialog::Rejected);
}

void TDlgExport::BotonCancelClick() {
  if (!Exporting()) {
    done(QDialog::Rejected);
    return;
  }
  control_->stop = true;
  cancelled_ = true;
}

void TDlgExport::reject() { BotonCancelClick(); }

void TDlgExport::closeEvent(QCloseEvent* event) {
  // A close while exporting (the window's close button, or the program's end
  // on a signal or at log-out, which closes every window and ends only when
  // all of them have) stops the export and closes once it has stopped: the
  // earlier file stays as it was.
  if (Exporting()) {
    BotonCancelClick();
    while (Exporting()) QApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
  }
  QDialog::closeEvent(event);
}

void TDlgExport::FormClose() {
  if (shell_) shell_->ClearExportWaveformMode();
  CLBParams->clear();
  itemParams_.clear();
}

}  // namespace ks::exporting
