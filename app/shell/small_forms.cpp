#include "app/shell/small_forms.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCollator>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QShortcutEvent>
#include <QWindow>
#include <algorithm>
#include <utility>
#include <vector>

#include "app/charts/auto_scale.h"
#include "app/charts/kit/chart_painter.h"
#include "app/charts/kit/form_texts.h"
#include "app/charts/kit/label_format.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"
#include "app/model/ui_seam.h"
#include "app/model/util_program.h"
#include "app/view/view_state.h"

namespace ks::shell {

namespace {

QLabel* HiddenLabel(QWidget* form, const char* name, const char* text) {
  auto* l = new QLabel(QString::fromUtf8(text), form);
  l->setObjectName(QString::fromLatin1(name));
  l->hide();
  return l;
}

template <class W>
W* Named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

}  // namespace

void TranslateForm(QWidget* form) { charts::TranslateForm(form, texts::Translate); }

// ---------------------------------------------------------------------------
// Spreadsheet filter

TFrmSpreadFilter::TFrmSpreadFilter(QWidget* owner, const texts::ParameterNameMap* names)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      names_(names) {
  setObjectName("TFrmSpreadFilter");
  setWindowTitle(QStringLiteral("Spreadsheet Filter"));
  setFixedSize(705, 359);
  GBParameters = Named(new QGroupBox(QStringLiteral("Select Parameters"), this), "GBParameters");
  GBParameters->setGeometry(8, 4, 689, 311);
  CLBParams = Named(new QListWidget(GBParameters), "CLBParams");
  CLBParams->setGeometry(10, 20, 669, 264);
  // Three columns, filled top to bottom.
  CLBParams->setFlow(QListView::TopToBottom);
  CLBParams->setWrapping(true);
  CLBParams->setResizeMode(QListView::Adjust);
  CLBParams->setUniformItemSizes(true);
  CLBParams->setGridSize(QSize((669 - 20) / 3, 18));
  LblAll = Named(new QLabel(QStringLiteral("All"), GBParameters), "LblAll");
  LblAll->setGeometry(10, 288, 40, 18);
  LblAll->setToolTip(QStringLiteral("Check all functions"));
  LblNone = Named(new QLabel(QStringLiteral("None"), GBParameters), "LblNone");
  LblNone->setGeometry(56, 288, 50, 18);
  LblNone->setToolTip(QStringLiteral("Uncheck all functions"));
  for (QLabel* l : {LblAll, LblNone}) {
    l->setCursor(Qt::PointingHandCursor);
    l->setStyleSheet(QStringLiteral("color: #0645ad; text-decoration: underline;"));
    l->installEventFilter(this);
  }
  BtnFilter = Named(new QPushButton(QStringLiteral("OK"), this), "BtnFilter");
  BtnFilter->setGeometry(520, 324, 81, 27);
  BtnFilter->setDefault(true);
  BtnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "BtnCancel");
  BtnCancel->setGeometry(612, 324, 81, 27);
  LabelNoFunction = HiddenLabel(this, "LabelNoFunction", "No function is selected");
  connect(BtnFilter, &QPushButton::clicked, this, &TFrmSpreadFilter::BtnFilterClick);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  TranslateForm(this);
}

bool TFrmSpreadFilter::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonRelease) {
    if (watched == LblAll) LblAllClick();
    if (watched == LblNone) LblNoneClick();
  }
  return QDialog::eventFilter(watched, e);
}

void TFrmSpreadFilter::showEvent(QShowEvent* e) {
  FormShow();
  QDialog::showEvent(e);
}

void TFrmSpreadFilter::FormShow() {
  CLBParams->clear();
  // Three columns to a page of the list.
  CLBParams->setGridSize(QSize(CLBParams->viewport()->width() / 3, 18));
  if (!View) return;
  struct Entry {
    QString caption;
    uint8_t code;
  };
  std::vector<Entry> entries;
  const QString tdd = QString::fromStdString(texts::Tx(texts::Label::CadenaTDD));
  const bool loadCurrent = charts::LoadCurrentEntered(View->LoadCurrentText().toStdString());
  for (const auto& [code, shown] : View->SheetFilter()) {
    const std::string* name = names_ ? names_->Find(code) : nullptr;
    QString caption = name ? QString::fromStdString(*name) : QString();
    if (caption == tdd && !loadCurrent) continue;
    entries.push_back({caption, code});
  }
  // Alphabetical, case-insensitive; equal captions stay separate items in
  // type-code order.
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const Entry& a, const Entry& b) { return collator.compare(a.caption, b.caption) < 0; });
  for (const Entry& e : entries) {
    auto* item = new QListWidgetItem(e.caption, CLBParams);
    item->setData(Qt::UserRole, e.code);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(View->SheetFilter()[e.code] ? Qt::Checked : Qt::Unchecked);
  }
}

void TFrmSpreadFilter::LblAllClick() {
  for (int i = 0; i < CLBParams->count(); ++i) CLBParams->item(i)->setCheckState(Qt::Checked);
}

void TFrmSpreadFilter::LblNoneClick() {
  for (int i = 0; i < CLBParams->count(); ++i) CLBParams->item(i)->setCheckState(Qt::Unchecked);
}

void TFrmSpreadFilter::BtnFilterClick() {
  int ticked = 0;
  for (int i = 0; i < CLBParams->count(); ++i)
    if (CLBParams->item(i)->checkState() == Qt::Checked) ++ticked;
  if (ticked == 0) {
    ShowMessageBox(LabelNoFunction->text().toStdString(), std::string(), kMbIconError);
    return;
  }
  if (View) {
    for (int i = 0; i < CLBParams->count(); ++i) {
      const QListWidgetItem* item = CLBParams->item(i);
      View->SheetFilter()[static_cast<uint8_t>(item->data(Qt::UserRole).toUInt())] = item->checkState() == Qt::Checked;
    }
    View->SetFilterImageIndex(ticked < CLBParams->count() ? 1 : 0);
  }
  accept();
}

// ---------------------------------------------------------------------------
// Loading notice

TFrmLoading::TFrmLoading(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("TFrmLoading");
  setWindowTitle(QStringLiteral("FrmLoading"));
  setFixedSize(658, 441);
  setCursor(Qt::WaitCursor);
  Image1 = Named(new QLabel(this), "Image1");
  Image1->setGeometry(314, 177, 33, 33);
  Image1->setPixmap(QPixmap(QStringLiteral(":/shell/hourglass.png")));
  LblStatus = Named(new QLabel(QStringLiteral("Drawing Graphs..."), this), "LblStatus");
  LblStatus->setGeometry(117, 233, 424, 23);
  LblStatus->setAlignment(Qt::AlignCenter);
  QFont f = LblStatus->font();
  f.setPixelSize(19);
  LblStatus->setFont(f);
  Bar = Named(new QProgressBar(this), "Bar");
  Bar->setGeometry(117, 270, 424, 18);
  Bar->setTextVisible(false);
  Bar->hide();
  BotonCancel =
      Named(new QPushButton(QString::fromStdString(texts::Tx(texts::Label::CadenaCancel)), this), "BotonCancel");
  BotonCancel->setGeometry(279, 304, 100, 28);
  BotonCancel->setCursor(Qt::ArrowCursor);
  BotonCancel->hide();
  // A press stops the work: the release may come when the notice is gone.
  connect(BotonCancel, &QPushButton::pressed, this, [this] { RequestStop(); });
  // A panel inside the main window, over its views: a window of its own went
  // under the main window where nothing manages the windows. While shown it
  // takes the user's input alone.
  if (owner) setWindowFlags(Qt::Widget);
  setAutoFillBackground(true);
  setFrameLine();
  hide();  // a child would show with its parent
  // The status line shows its design text until a load writes its own
  // (translated) texts there.
  TranslateForm(this);
}

void TFrmLoading::SetStatus(const QString& text) { LblStatus->setText(text); }

void TFrmLoading::setFrameLine() {
  QPalette p = palette();
  p.setColor(QPalette::Window, p.color(QPalette::Window));
  setPalette(p);
  setStyleSheet(QStringLiteral("TFrmLoading { border: 1px solid palette(mid); }"));
}

void TFrmLoading::BeginLoad() {
  stopRequested_ = false;
  BotonCancel->setEnabled(true);
}

void TFrmLoading::showEvent(QShowEvent* e) {
  // Shown again within a load (back from a message it stepped aside for): a
  // Cancel pressed before still holds.
  QDialog::showEvent(e);
  raise();
  qApp->installEventFilter(this);
}

void TFrmLoading::hideEvent(QHideEvent* e) {
  qApp->removeEventFilter(this);
  QDialog::hideEvent(e);
}

void TFrmLoading::RequestStop() {
  if (BotonCancel->isHidden() || !BotonCancel->isEnabled()) return;  // the step cannot stop
  stopRequested_ = true;
  BotonCancel->setEnabled(false);
}

void TFrmLoading::Dismiss() {
  steppedAside_ = false;
  aside_ = nullptr;
  hide();
  Bar->hide();
  BotonCancel->hide();
  if (TSplashScreen* splash = std::exchange(splash_, nullptr)) splash->EndSteps();
}

void TFrmLoading::Present() {
  // Behind the splash, which shows the steps, until it goes; behind a modal
  // window already up (a message, the About box), until the next step after it.
  QWidget* front = splash_ && splash_->isVisible() ? splash_.data() : ModalInFront();
  if (front) {
    StepAside(front);
    return;
  }
  show();
  raise();
  repaint();
}

void TFrmLoading::SetSplashInFront(TSplashScreen* splash) {
  splash_ = splash;
  // The splash went while the load goes on: the notice takes over.
  if (!splash) ReturnIfAsideGone();
}

void TFrmLoading::StepAside(QWidget* front) {
  aside_ = front;
  steppedAside_ = true;
  hide();
}

QWidget* TFrmLoading::ModalInFront() const {
  QWidget* modal = QApplication::activeModalWidget();
  return modal && modal != this ? modal : nullptr;
}

void TFrmLoading::ReturnIfAsideGone() {
  if (!steppedAside_ || (aside_ && aside_->isVisible())) return;
  // Gone, but another modal window came meanwhile (a message over the
  // splash): the notice stays aside for that one.
  if (QWidget* front = ModalInFront()) {
    aside_ = front;
    return;
  }
  steppedAside_ = false;
  aside_ = nullptr;
  show();
  raise();
}

bool TFrmLoading::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::Show: {
      // A message or a question that shows meanwhile goes before the notice:
      // it steps aside, so the box takes the user's answer.
      auto* w = qobject_cast<QWidget*>(watched);
      if (w && w != this && w->isWindow() && w->isModal() && isVisible()) StepAside(w);
      return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride: {
      // The window system's events come to a window first, which hands them
      // to the widget under the pointer or with the focus: they pass there,
      // and the filter sees them again at that widget.
      if (qobject_cast<QWindow*>(watched)) return false;
      // Another modal window in front takes the input, whatever came and
      // went before: the notice holds nothing then.
      if (ModalInFront()) return false;
      // Escape is Cancel, wherever the focus is.
      if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        RequestStop();
        return true;
      }
      // The program's Exit asks, as it does from the window.
      // (It reaches the window's action as a shortcut, or a widget as a key.)
      const bool endKey =
          end_ && !endKey_.isEmpty() &&
          ((e->type() == QEvent::Shortcut && static_cast<QShortcutEvent*>(e)->key() == endKey_) ||
           (e->type() == QEvent::KeyPress &&
            QKeySequence(static_cast<QKeyEvent*>(e)->keyCombination()).matches(endKey_) == QKeySequence::ExactMatch));
      if (endKey) {
        QTimer::singleShot(0, this, end_);
        return true;
      }
      // The user's input goes to the notice alone while it shows.
      auto* w = qobject_cast<QWidget*>(watched);
      if (w && (w == this || isAncestorOf(w))) return false;
      return true;
    }
    default: return false;
  }
}

void TFrmLoading::SetStep(const QString& text, uint64_t total, bool stoppable) {
  // Centred over the views of the window as it stands.
  if (QWidget* owner = parentWidget(); owner && !isWindow())
    move(owner->rect().center() - QPoint(width() / 2, height() / 2));
  LblStatus->setText(text);
  total_ = total;
  Bar->setRange(0, total == 0 ? 0 : 1000);
  Bar->setValue(0);
  if (splash_) splash_->ShowStep(text, total == 0 ? -1 : 0);
  Bar->show();
  BotonCancel->setVisible(stoppable);
  BotonCancel->setEnabled(stoppable && !stopRequested_);
  // Back once the message it stepped aside for is gone.
  ReturnIfAsideGone();
}

void TFrmLoading::SetDone(uint64_t done) {
  if (total_ == 0) return;
  const int permille = static_cast<int>(std::min<uint64_t>(1000, done * 1000 / total_));
  Bar->setValue(permille);
  if (splash_) splash_->ShowStep(LblStatus->text(), permille);
}

void LoadingNoticeProgress::Begin(const std::string& step, uint64_t total, bool stoppable) {
  notice_.SetStep(QString::fromStdString(step), total, stoppable);
  Paint();
}

void LoadingNoticeProgress::Advance(uint64_t done) {
  if (sincePaint_.isValid() && sincePaint_.elapsed() < kRepaintMs) return;
  notice_.SetDone(done);
  Paint();
}

void LoadingNoticeProgress::Paint() {
  if (notice_.isVisible()) {
    notice_.raise();  // over the views the load shows
    notice_.repaint();
  }
  // The notice's Cancel and the windows' paints; the program's other work
  // (sockets: a second instance's hand-over) waits for the step's end.
  QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
  sincePaint_.restart();
}

// ---------------------------------------------------------------------------
// Splash screen

QString TSplashScreen::VersionLine(const QString& libraryVersion, bool wifiCardSeen) {
  // One blank on each side of every bar.
  QString line = QStringLiteral("Version %1").arg(QString::fromStdString(FileVersionText(ProgramFileName)));
  line += QStringLiteral(" | Tavik-DLL: %1").arg(libraryVersion);
  line += QStringLiteral(" | Build: %1").arg(ProgramBuildNumber);
  line += QStringLiteral(" | R: %1").arg(QStringLiteral("2190"));
  if (wifiCardSeen) line += " | " + QString::fromStdString(texts::Translate("WiFi Tavik SD-Card detected"));
  return line;
}

TSplashScreen::TSplashScreen(QWidget* owner, const QString& libraryVersion, bool wifiCardSeen)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("TSplashScreen");
  setFixedSize(640, 498);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::black);
  setPalette(p);
  setAutoFillBackground(true);
  QFont f = font();
  f.setPixelSize(11);
  setFont(f);

  Image = Named(new QLabel(this), "Image");
  Image->setGeometry(0, 0, 640, 480);
  Image->setAlignment(Qt::AlignCenter);
  Image->setPixmap(QPixmap(QStringLiteral(":/shell/splash.png")));
  Image->installEventFilter(this);

  MemoVersion = Named(new QLineEdit(this), "MemoVersion");
  MemoVersion->setGeometry(42, 481, 585, 17);
  MemoVersion->setFrame(false);
  MemoVersion->setReadOnly(true);
  MemoVersion->setEnabled(false);
  MemoVersion->setTextMargins(0, 0, 10, 0);
  QFont bold = f;
  bold.setBold(true);
  MemoVersion->setFont(bold);
  QPalette mp = MemoVersion->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    mp.setColor(group, QPalette::Base, Qt::black);
    mp.setColor(group, QPalette::Text, QColor(0xC0, 0xC0, 0xC0));
  }
  MemoVersion->setPalette(mp);

  // Silver on the picture's black, as the version line.
  LblStep = Named(new QLabel(this), "LblStep");
  LblStep->setGeometry(0, 436, 640, 20);
  LblStep->setAlignment(Qt::AlignCenter);
  LblStep->setStyleSheet(QStringLiteral("color: #c0c0c0; background: transparent;"));
  QFont stepFont = f;
  stepFont.setPixelSize(13);
  LblStep->setFont(stepFont);
  LblStep->hide();
  StepBar = Named(new QProgressBar(this), "StepBar");
  StepBar->setGeometry(170, 460, 300, 6);
  StepBar->setTextVisible(false);
  StepBar->setStyleSheet(
      QStringLiteral("QProgressBar { border: 1px solid #606060; background: black; }"
                     "QProgressBar::chunk { background: #c0c0c0; }"));
  StepBar->hide();

  Timer = Named(new QTimer(this), "Timer");
  Timer->setInterval(3000);
  connect(Timer, &QTimer::timeout, this, &TSplashScreen::TimerTimer);
  Timer->start();

  TranslateForm(this);
  MemoVersion->setText(VersionLine(libraryVersion, wifiCardSeen));
}

void TSplashScreen::TimerTimer() {
  Timer->stop();
  ticked_ = true;
  close();
}

void TSplashScreen::hideEvent(QHideEvent* e) {
  // A later display (About) shows no step of the start.
  LblStep->hide();
  StepBar->hide();
  QDialog::hideEvent(e);
}

void TSplashScreen::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The display at start ends 3000 ms after creation: at once when that
  // moment passed before it showed. Later displays stay until a click.
  if (!shown_ && ticked_) QTimer::singleShot(0, this, &QDialog::close);
  shown_ = true;
}

void TSplashScreen::ShowStep(const QString& text, int permille) {
  LblStep->setText(text);
  LblStep->show();
  StepBar->setRange(0, permille < 0 ? 0 : 1000);
  if (permille >= 0) StepBar->setValue(std::min(permille, 1000));
  StepBar->show();
  if (isVisible()) repaint();
}

void TSplashScreen::EndSteps() {
  const bool working = !LblStep->isHidden();
  LblStep->hide();
  StepBar->hide();
  if (working && isVisible()) TimerTimer();
}

bool TSplashScreen::eventFilter(QObject* watched, QEvent* e) {
  if (watched == Image && e->type() == QEvent::MouseButtonPress) ImageClick();
  return QDialog::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------
// Vertical scale

TDialogoGraficos::TDialogoGraficos(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
  setObjectName("TDialogoGraficos");
  setWindowTitle(QStringLiteral("Vertical Scale"));
  setFixedSize(201, 233);
  PanelVertScale = Named(new QWidget(this), "PanelVertScale");
  PanelVertScale->setGeometry(0, 0, 201, 190);
  GBVertScale = Named(new QGroupBox(QStringLiteral("Axis - L1 (V)"), PanelVertScale), "GBVertScale");
  GBVertScale->setGeometry(8, 6, 185, 150);
  RBAutomatic = Named(new QRadioButton(QStringLiteral("Automatic"), GBVertScale), "RBAutomatic");
  RBAutomatic->setGeometry(12, 22, 160, 20);
  RBManual = Named(new QRadioButton(QStringLiteral("Manual"), GBVertScale), "RBManual");
  RBManual->setGeometry(12, 46, 160, 20);
  LabelTo = Named(new QLabel(QStringLiteral("Max."), GBVertScale), "LabelTo");
  LabelTo->setGeometry(24, 78, 40, 22);
  EscalaSup = Named(new QLineEdit(GBVertScale), "EscalaSup");
  EscalaSup->setGeometry(70, 76, 100, 24);
  LabelFrom = Named(new QLabel(QStringLiteral("Min."), GBVertScale), "LabelFrom");
  LabelFrom->setGeometry(24, 112, 40, 22);
  EscalaInf = Named(new QLineEdit(GBVertScale), "EscalaInf");
  EscalaInf->setGeometry(70, 110, 100, 24);
  CBApplyToAll = Named(new QCheckBox(QStringLiteral("Apply to all graphs"), PanelVertScale), "CBApplyToAll");
  CBApplyToAll->setGeometry(12, 162, 180, 20);
  BotonOK = Named(new QPushButton(QStringLiteral("OK"), this), "BotonOK");
  BotonOK->setGeometry(12, 198, 82, 27);
  BotonOK->setDefault(true);
  BotonCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "BotonCancel");
  BotonCancel->setGeometry(107, 198, 82, 27);
  LabelMaxMustBe = HiddenLabel(this, "LabelMaxMustBe", "Maximum must be higher than minimum");
  LabelMaxInvFormat = HiddenLabel(this, "LabelMaxInvFormat", "Maximum value: Invalid format. (Use ##,###)");
  LabelMinInvFormat = HiddenLabel(this, "LabelMinInvFormat", "Minimum value: Invalid format. (Use ##,###)");

  connect(RBAutomatic, &QRadioButton::clicked, this, &TDialogoGraficos::RBAutomaticClick);
  connect(RBManual, &QRadioButton::clicked, this, &TDialogoGraficos::RBManualClick);
  connect(BotonOK, &QPushButton::clicked, this, &TDialogoGraficos::BotonOKClick);
  connect(BotonCancel, &QPushButton::clicked, this, &TDialogoGraficos::BotonCancelClick);
  EscalaInf->installEventFilter(this);
  EscalaSup->installEventFilter(this);
  TranslateForm(this);
}

charts::TChartAxis* TDialogoGraficos::DialogAxis() const {
  charts::TChart* chart = DialogAxisChart.get();
  if (!chart) return nullptr;
  return DialogAxisRight ? &chart->RightAxis() : &chart->LeftAxis();
}

QString TDialogoGraficos::FormatLimit(double value) {
  // "0.###" as the user's locale writes it, without grouping.
  return QString::fromStdString(
      shown::FormatFloatPicture("0.###", value, charts::LabelLocaleOf(charts::UserLocaleTextsOf(QLocale()))));
}

void TDialogoGraficos::showEvent(QShowEvent* e) {
  FormShow();
  QDialog::showEvent(e);
}

void TDialogoGraficos::FormShow() {
  EscalaInf->clear();
  EscalaSup->clear();
  if (charts::TChartAxis* axis = DialogAxis()) {
    EscalaInf->setText(FormatLimit(axis->Min()));
    EscalaSup->setText(FormatLimit(axis->Max()));
  }
}

namespace {
bool ValidPosition(int32_t i) { return i >= 0 && i < charts::kPanelCharts; }
}  // namespace

void TDialogoGraficos::RBAutomaticClick() {
  if (!DialogPanel || !DialogChart || !ValidPosition(DialogChartIndex)) return;
  if (DialogAxisRight)
    DialogPanel->manualRight[DialogChartIndex] = false;
  else
    DialogPanel->manualLeft[DialogChartIndex] = false;
}

void TDialogoGraficos::RBManualClick() {
  EscalaInf->setEnabled(true);
  EscalaSup->setEnabled(true);
  charts::TChartAxis* axis = DialogAxis();
  if (!axis) return;
  const double mn = axis->Min();
  const double mx = axis->Max();
  // Fixed at the range it shows now.
  axis->SetMinMax(mn, mx);
  EscalaInf->setText(FormatLimit(mn));
  EscalaSup->setText(FormatLimit(mx));
}

bool TDialogoGraficos::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::FocusOut && (watched == EscalaInf || watched == EscalaSup)) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
    // Focus that moves within the dialog; not a message box or another window.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      if (watched == EscalaInf)
        EscalaInfExit();
      else
        EscalaSupExit();
    }
  }
  return QDialog::eventFilter(watched, e);
}

void TDialogoGraficos::EscalaInfExit() { ValidateLimits(true); }

void TDialogoGraficos::EscalaSupExit() { ValidateLimits(false); }

bool TDialogoGraficos::ValidateLimits(bool minimumEdit) {
  if (validating_) return true;
  validating_ = true;
  QLocale locale;
  bool minOk = false, maxOk = false;
  const double mn = locale.toDouble(EscalaInf->text().trimmed(), &minOk);
  const double mx = locale.toDouble(EscalaSup->text().trimmed(), &maxOk);
  charts::TChartAxis* axis = DialogAxis();
  auto reset = [&]() {
    if (!axis) return;
    if (minimumEdit)
      EscalaInf->setText(FormatLimit(axis->Min()));
    else
      EscalaSup->setText(FormatLimit(axis->Max()));
  };
  bool ok = true;
  if (!minOk || !maxOk) {
    QLabel* text = minimumEdit ? LabelMinInvFormat : LabelMaxInvFormat;
    ShowMessageBox(text->text().toStdString(), windowTitle().toStdString(), kMbIconWarning);
    reset();
    ok = false;
  } else if (!(mn < mx)) {
    ShowMessageBox(LabelMaxMustBe->text().toStdString(), windowTitle().toStdString(), kMbIconWarning);
    reset();
    ok = false;
  }
  validating_ = false;
  return ok;
}

void TDialogoGraficos::ApplyTo(int i, double maximum, double minimum) {
  charts::GraficosPanel& p = *DialogPanel;
  if (RBAutomatic->isChecked()) {
    p.manualLeft[i] = false;
    p.manualRight[i] = false;
  } else if (DialogAxisRight) {
    p.limits[2][i] = maximum;
    p.limits[3][i] = minimum;
    p.manualRight[i] = true;
  } else {
    p.limits[0][i] = maximum;
    p.limits[1][i] = minimum;
    p.manualLeft[i] = true;
  }
}

void TDialogoGraficos::BotonOKClick() {
  double mn = 0, mx = 0;
  if (!RBAutomatic->isChecked()) {
    // Enter presses OK without leaving the edit: the limits are checked here
    // again. The dialog stays open on a bad pair.
    bool minOk = false, maxOk = false;
    QLocale locale;
    mn = locale.toDouble(EscalaInf->text().trimmed(), &minOk);
    mx = locale.toDouble(EscalaSup->text().trimmed(), &maxOk);
    if (!minOk || !maxOk || !(mn < mx)) {
      ValidateLimits(!minOk || maxOk);
      return;
    }
  }

  const bool markers = MaxMinShown && MaxMinShown();
  if (markers && SwitchMaxMin) SwitchMaxMin(false);

  // A chart that a refill destroyed, or that is no longer in its panel,
  // changes nothing.
  if (DialogPanel && DialogChart) {
    charts::GraficosPanel& p = *DialogPanel;
    if (!CBApplyToAll->isChecked()) {
      int position = -1;
      for (int i = 0; i < charts::kPanelCharts; ++i)
        if (p.charts[i] == DialogChart.get()) position = i;
      if (position >= 0) {
        ApplyTo(position, mx, mn);
        charts::TrackedPtr<charts::TChart> chart(p.charts[position]);
        charts::AutoScaleAxes(p.ownerView, chart.get(), -1, 0);
        if (chart) chart->Repaint();
      }
    } else if (ValidPosition(DialogChartIndex)) {
      const int first = DialogChartIndex / 4 * 4;
      for (int i = first; i < first + 4; ++i) {
        if (!p.exists[i] || !p.charts[i]) continue;
        charts::TrackedPtr<charts::TChart> chart(p.charts[i]);
        chart->Repaint();
        ApplyTo(i, mx, mn);
        charts::AutoScaleAxes(p.ownerView, chart.get(), -1, 0);
        // The recompute may refill the page; the chart of the position is then new.
        if (chart) chart->Repaint();
      }
    }
  }

  if (markers && SwitchMaxMin) SwitchMaxMin(true);
  accept();
}

}  // namespace ks::shell
