#include "app/view/tven.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/charts/kit/form_texts.h"
#include "app/model/records.h"
#include "app/model/texts/translation.h"
#include "app/model/util_time.h"
#include "app/platform/cp1252.h"
#include "app/platform/shown_text.h"
#include "app/view/energy_interval.h"
#include "app/view/load_pass.h"
#include "app/view/scroll_window.h"
#include "app/view/toolbar_row.h"

namespace ks::view {

using namespace ks::charts;

int TVen::LoadingWaitMs = 500;

namespace {

QString Narrow(const std::string& bytes) { return QString::fromStdString(text::Cp1252ToUtf8(bytes)); }

// Lets the event loop run for a while; whatever arrives meanwhile meets a view
// that is not loaded yet.
void WaitProcessingMessages(int ms) {
  if (ms <= 0) return;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, ms - static_cast<int>(t.elapsed()));
}

// The page control's tab row. Qt's tab bar takes the end of its row from its
// last tab, hidden or not, and a hidden tab keeps the place it had when it was
// last shown: with the last page hidden the bar scrolled the row right of its
// left edge, past its scroll arrows, and the arrows stopped short of the last
// tabs. So the row ends in a mark of its own: a tab of no width, disabled,
// always shown and always last, with no page behind it (the page control's
// pages and their indices are the bar's tabs before it).
class ViewTabBar : public QTabBar {
 public:
  using QTabBar::QTabBar;
  void AddEndMark() {
    setTabEnabled(addTab(QString()), false);
    markAdded_ = true;
  }

 protected:
  QSize tabSizeHint(int index) const override {
    return EndMark(index) ? QSize(0, QTabBar::tabSizeHint(0).height()) : QTabBar::tabSizeHint(index);
  }
  QSize minimumTabSizeHint(int index) const override {
    return EndMark(index) ? QSize(0, QTabBar::minimumTabSizeHint(0).height()) : QTabBar::minimumTabSizeHint(index);
  }

 private:
  bool EndMark(int index) const { return markAdded_ && index == count() - 1 && index > 0; }
  bool markAdded_ = false;
};

class ViewTabs : public QTabWidget {
 public:
  explicit ViewTabs(QWidget* parent) : QTabWidget(parent) {
    auto* bar = new ViewTabBar(this);
    // Named as Qt names a tab widget's own bar, so it is found as any tab row is.
    bar->setObjectName(QStringLiteral("qt_tabwidget_tabbar"));
    setTabBar(bar);
    bar->AddEndMark();
  }
};

// The main window's channel box of a channel 0..7.
const char* ChannelBoxName(int channel) {
  static const char* names[8] = {"Canal1", "Canal2", "Canal3", "Canal4", "Canal5", "Canal6", "Canal7", "Canal8"};
  return names[channel];
}

// Height of one page toolbar.
constexpr int kToolbarHeight = 22;

// The close query's sentence with the view's caption in the place of its
// "%1" (after it, for a sentence that has none).
std::string SaveChangesQuestion(const std::string& sentence, const std::string& caption) {
  const size_t at = sentence.find("%1");
  if (at == std::string::npos) return sentence + caption;
  return sentence.substr(0, at) + caption + sentence.substr(at + 2);
}

}  // namespace

TVen::TVen(QWidget* parent) : QWidget(parent) {
  setObjectName("TVen");
  setAttribute(Qt::WA_DeleteOnClose);
  BuildForm();
  charts::TranslateForm(this, texts::Translate);
  for (GraficosPanel& p : Panels) p.ownerView = this;

  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The other views stay drawn behind the loading notice.
  MainWindowPort& port = CurrentMainWindowPort();
  hide();
  port.ShowLoadingNotice();
  WaitProcessingMessages(LoadingWaitMs);
  HojaPestanyas->setCurrentIndex(kPageVoltsAmps);
  resize(600, 386);
  // The creation handler: the texts are translated when the table is; the
  // first activation only clears this.
  FirstActivation = true;
}

TVen::~TVen() { WaitForJobs(); }

void TVen::BuildForm() {
  // The page control is placed by hand: some pages leave room below it for
  // the time scroll bar.
  HojaPestanyas = new ViewTabs(this);
  HojaPestanyas->setObjectName("HojaPestanyas");
  for (int p = 0; p < kPageCount; ++p) {
    sheets_[p] = new ChartSheet(HojaPestanyas);
    sheets_[p]->setObjectName(kSheetSpecs[p].name);
    HojaPestanyas->addTab(sheets_[p], QString::fromUtf8(kSheetSpecs[p].caption));
  }
  // The Summary sheet scrolls; its group boxes are placed by its filling.
  auto* summaryLayout = new QVBoxLayout(sheets_[kPageSummary]);
  summaryLayout->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(sheets_[kPageSummary]);
  scroll->setWidgetResizable(false);
  summaryBody_ = new QWidget(scroll);
  summaryBody_->setObjectName("SummaryBody");
  QWidget* summaryBody = summaryBody_;
  scroll->setWidget(summaryBody);
  summaryLayout->addWidget(scroll);

  for (const ControlSpec& c : ControlSpecs()) {
    QWidget* parentWidget = sheets_[c.page];
    if (c.page == kPageSummary) parentWidget = summaryBody;
    if (*c.parent) parentWidget = controls_.at(c.parent);
    QWidget* w = nullptr;
    const QString caption = QString::fromUtf8(c.caption);
    switch (c.kind) {
      case ControlKind::GroupBox: {
        auto* g = new QGroupBox(caption, parentWidget);
        new QVBoxLayout(g);
        g->hide();  // shown by the Summary page's filling
        w = g;
        break;
      }
      case ControlKind::ToolBar: {
        auto* bar = new QWidget(parentWidget);
        auto* l = new QHBoxLayout(bar);
        l->setContentsMargins(2, 0, 2, 0);
        l->setSpacing(6);
        l->addStretch(1);
        w = bar;
        break;
      }
      case ControlKind::Label: w = new QLabel(caption, parentWidget); break;
      case ControlKind::Edit: w = new QLineEdit(caption, parentWidget); break;
      case ControlKind::Memo: w = new QPlainTextEdit(parentWidget); break;
      case ControlKind::Grid: w = new QTableWidget(parentWidget); break;
      case ControlKind::ModelGrid: w = new QTableView(parentWidget); break;
      case ControlKind::Button: w = new QPushButton(caption, parentWidget); break;
      case ControlKind::CheckBox: w = new QCheckBox(caption, parentWidget); break;
      case ControlKind::Radio: w = new QRadioButton(caption, parentWidget); break;
      case ControlKind::Combo: {
        auto* combo = new QComboBox(parentWidget);
        QStringList parts = caption.split('|');
        combo->setPlaceholderText(parts.value(0));
        combo->addItems(parts.mid(c.page == kPageEnergyLosses ? 0 : 1));
        combo->setCurrentIndex(-1);
        w = combo;
        break;
      }
      case ControlKind::Chart: {
        FixedChartEntry& fixed = fixedCharts_[c.name];
        fixed.chart = std::make_unique<TChart>();
        fixed.page = c.page;
        sheets_[c.page]->AttachChart(*fixed.chart);
        continue;
      }
      case ControlKind::Image: {
        // The picture in an area of its own that fills the sheet: zoomed past
        // the page, the screen scrolls.
        auto* area = new QScrollArea(parentWidget);
        area->setObjectName(kScreenArea);
        area->setProperty(kFillsSheet, true);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setAlignment(Qt::AlignCenter);
        auto* label = new QLabel;
        label->setAlignment(Qt::AlignCenter);
        area->setWidget(label);
        w = label;
        break;
      }
      case ControlKind::ScrollBar: w = new QScrollBar(Qt::Vertical, parentWidget); break;
    }
    w->setObjectName(c.name);
    controls_[c.name] = w;
    if (*c.handler) handlerOf_[c.name] = {c.handler, c.page};
    if (auto* bar = qobject_cast<QHBoxLayout*>(parentWidget->layout())) {
      bar->insertWidget(bar->count() - 1, w);
    } else if (auto* box = qobject_cast<QVBoxLayout*>(parentWidget->layout())) {
      box->addWidget(w);
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      const std::string name = c.name;
      connect(b, &QAbstractButton::clicked, this, [this, name]() {
        if (!detached_[name]) RunHandler(name);
      });
    }
    // The General Information edits store their text on every change and
    // when left.
    if (auto* e = qobject_cast<QLineEdit*>(w);
        e && (std::string_view(c.name) == "EditRecLoc" || std::string_view(c.name) == "EditClient")) {
      const bool location = std::string_view(c.name) == "EditRecLoc";
      auto store = [this, location]() {
        if (location)
          EditRecLocExit();
        else
          EditClientExit();
      };
      connect(e, &QLineEdit::textChanged, this, store);
      connect(e, &QLineEdit::editingFinished, this, store);
    }
    // Enter in the demand load current edit updates the TDD records.
    if (auto* e = qobject_cast<QLineEdit*>(w); e && std::string_view(c.name) == "EditLoadCurrent")
      connect(e, &QLineEdit::returnPressed, this, &TVen::UpdateTdd);
    // The aggregation edits of the Energy toolbars: a change clamps the text,
    // leaving the edit stores the interval.
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      const std::string_view name = c.name;
      const bool energy = name == "MinAgregarE" || name == "SecAgregarE";
      const bool losses = name == "MinAgregarELosses" || name == "SecAgregarELosses";
      if (energy || losses) {
        connect(e, &QLineEdit::textChanged, this, [e](const QString& text) {
          const std::string clamped = ClampAggregationEdit(text.toStdString());
          if (clamped != text.toStdString()) e->setText(QString::fromStdString(clamped));
        });
        connect(e, &QLineEdit::editingFinished, this, [this, energy]() {
          if (energy)
            ApplyEnergyInterval();
          else
            ApplyEnergyLossInterval();
        });
      }
    }
  }
  // Each toolbar in a row of its sheet that scrolls it where the sheet is
  // narrower than its controls.
  for (const ControlSpec& c : ControlSpecs())
    if (c.kind == ControlKind::ToolBar) {
      auto* row = new ToolbarRow(controls_.at(c.name));
      connect(row, &ToolbarRow::LinesChanged, this, [this, page = c.page] { SheetResized(page); });
    }
  // Radio buttons of one toolbar exclude each other within it only.
  for (auto& [name, w] : controls_)
    if (auto* r = qobject_cast<QRadioButton*>(w)) r->setAutoExclusive(true);
  // The form's hidden controls.
  controls_.at("GBTDD")->hide();
  for (ChartSheet* sheet : sheets_) sheet->installEventFilter(this);
  Control("EditRecLoc")->installEventFilter(this);
  Control("EditClient")->installEventFilter(this);
  ControlAs<QPlainTextEdit>("MemoNotes")->viewport()->installEventFilter(this);
  auto* image = new QLabel(this);
  image->setObjectName("Image1");
  image->hide();
  controls_["Image1"] = image;
  for (const char* n : {"ScrollBarPowerWave", "BarraDesplGrafico"}) {
    auto* bar = new QScrollBar(Qt::Horizontal, this);
    bar->setObjectName(n);
    bar->hide();
    controls_[n] = bar;
  }
  // The time scroll bar moves the window once per user action: a line or page
  // step, or the thumb let go (no moves while it is dragged).
  auto* timeBar = ControlAs<QScrollBar>("BarraDesplGrafico");
  timeBar->setSingleStep(250);
  timeBar->setPageStep(5000);
  timeBar->setMaximum(500000);
  timeBar->setTracking(false);
  connect(timeBar, &QScrollBar::valueChanged, this, [this](int position) {
    if (ViewLoaded) BarraDesplGraficoScroll(position);
  });
  // The wave scroll bar acts on each user action with its new position.
  auto* waveBar = ControlAs<QScrollBar>("ScrollBarPowerWave");
  connect(waveBar, &QAbstractSlider::actionTriggered, this,
          [this, waveBar](int action) { ScrollBarPowerWaveScroll(action, waveBar->sliderPosition()); });
  for (auto& [name, w] : controls_)
    if (name == "SelectorHarm") w->hide();
  // The dispatcher sets the selector's index; only the user's choice converts.
  connect(ControlAs<QComboBox>("SelectorHarm"), &QComboBox::activated, this,
          [this](int index) { SelectorHarmChange(index); });
  connect(HojaPestanyas, &QTabWidget::currentChanged, this, [this](int) { QuitarCursores(); });
}

QWidget* TVen::Control(std::string_view name) const {
  auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : it->second;
}

TChart* TVen::FixedChart(std::string_view name) const {
  auto it = fixedCharts_.find(name);
  return it == fixedCharts_.end() ? nullptr : it->second.chart.get();
}

bool TVen::PageBoxChecked(std::string_view name) const {
  auto* b = qobject_cast<QAbstractButton*>(Control(name));
  return b && b->isChecked();
}

std::string TVen::ControlCaption(std::string_view name) const {
  if (auto* b = qobject_cast<QAbstractButton*>(Control(name))) return b->text().toStdString();
  return {};
}

std::string TVen::ControlText(std::string_view name) const {
  if (auto* c = qobject_cast<QComboBox*>(Control(name))) return c->currentText().toStdString();
  return {};
}

bool TVen::PageBoxEnabled(std::string_view name) const {
  QWidget* w = Control(name);
  return w && w->isEnabled();
}

void TVen::SetPageBoxChecked(std::string_view name, bool on) { SetCheckedQuietly(name, on); }

void TVen::SetCheckedQuietly(std::string_view name, bool on) {
  if (auto* b = qobject_cast<QAbstractButton*>(Control(name))) {
    if (auto* r = qobject_cast<QRadioButton*>(b); r && !on) {
      // An exclusive radio button cannot be unticked alone.
      r->setAutoExclusive(false);
      r->setChecked(false);
      r->setAutoExclusive(true);
      return;
    }
    b->setChecked(on);
  }
}

void TVen::TickPageBox(std::string_view name, bool on) {
  auto* b = qobject_cast<QAbstractButton*>(Control(name));
  if (!b) return;
  const bool changed = b->isChecked() != on;
  SetCheckedQuietly(name, on);
  const std::string n(name);
  if (changed && !detached_[n]) RunHandler(n);
}

void TVen::RunHandler(const std::string& control) {
  auto it = handlerOf_.find(control);
  if (it == handlerOf_.end()) return;
  if (it->second.handler == "ClickMotorAnalyzerToolbarCtrl") {
    ClickMotorAnalyzerToolbarCtrl(control);
    return;
  }
  if (RunToolbarHandler(it->second.handler, control)) return;
  // The other page handlers refill their page; their parts refine them.
  if (ViewLoaded && CurrentMainWindowPort().RedrawAllowed && HojaPestanyas->currentIndex() == it->second.page)
    RedrawPageCharts();
}

void TVen::ClickMotorAnalyzerToolbarCtrl(const std::string& sender) {
  MainWindowPort& port = CurrentMainWindowPort();
  if (!ViewLoaded || !port.RedrawAllowed) return;
  // The maximum derated power goes with the mechanical power only.
  if (sender == "RB_Power" || sender == "RB_Torque" || sender == "RB_Speed" || sender == "RB_Efficiency")
    if (QWidget* overload = Control("CHB_Overload")) overload->setEnabled(sender == "RB_Power");
  // The HVF is drawn on the line-to-line charts: its box shows them, keeping
  // the menu's channel choice for when it is unticked.
  if (sender == "CHB_NemaHVF") {
    static const char* const kBoxes[] = {"Canal12", "Canal23", "Canal31"};
    static const char* const kItems[] = {"ViewChannels12", "ViewChannels23", "ViewChannels31"};
    if (PageBoxChecked("CHB_NemaHVF")) {
      for (int i = 0; i < 3; ++i) port.SetChecked(kBoxes[i], port.Checked(kItems[i]));
    } else {
      for (int i = 0; i < 3; ++i) port.SetChecked(kItems[i], port.Checked(kBoxes[i]));
      for (const char* box : kBoxes) port.SetChecked(box, false);
    }
  }
  ++motorToolbarRedraws_;
  if (HojaPestanyas->currentIndex() == kPageMotorAnalyzer) RedrawPageCharts();
}

bool TVen::RecordTimes(DateTime& first, DateTime& latest) const {
  const ks::vector& s = measurement().records;
  if (s.IsEmpty()) return false;
  first = s.FirstTime();
  latest = s.LatestTime();
  return true;
}

void TVen::ApplyCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

int TVen::PageOfSheet(const TTabSheet* sheet) const {
  for (int p = 0; p < kPageCount; ++p)
    if (static_cast<const TTabSheet*>(sheets_[p]) == sheet) return p;
  return -1;
}

// ---- load

bool TVen::LoadView() {
  MainWindowPort& port = CurrentMainWindowPort();
  PageServices& services = InstalledPageServices();
  Configuration& config = measurement().config;
  ks::vector& store = measurement().records;

  // 1. Before the pass.
  ZoomFactor = 1;
  port.AddWindowMenuItem(*this, windowTitle().toStdString());
  SetDateRangeLimits();
  ControlAs<QLineEdit>("EditClient")->setText(Narrow(config.client));
  ControlAs<QLineEdit>("EditRecLoc")->setText(Narrow(config.recordingLocation));
  auto* notes = ControlAs<QPlainTextEdit>("MemoNotes");
  for (const std::string& line : config.notes) notes->appendPlainText(Narrow(line));
  connect(notes, &QPlainTextEdit::textChanged, this, &TVen::MemoNotesExit);
  ViewLoaded = false;
  static const char* const boxes[] = {"Canal1",  "Canal2", "Canal3", "Canal4", "Canal12", "Canal23",
                                      "Canal31", "Canal5", "Canal6", "Canal7", "Canal8"};
  static const char* const euNames[] = {"L1N(V)", "L2N(V)", "L3N(V)", "LNG(V)", "L12(V)", "L23(V)",
                                        "L31(V)", "L1(A)",  "L2(A)",  "L3(A)",  "N(A)"};
  static const char* const usNames[] = {"AN(V)", "BN(V)", "CN(V)", "NG(V)", "AB(V)", "BC(V)",
                                        "CA(V)", "A(A)",  "B(A)",  "C(A)",  "N(A)"};
  for (size_t i = 0; i < std::size(boxes); ++i)
    port.SetCaption(boxes[i], config.NomFa == 'E' ? euNames[i] : usNames[i]);
  Counts[CountScreens] = static_cast<int32_t>(measurement().screens.size());

  // 2. The pass.
  WorkProgress* progress = port.LoadingProgress();
  if (progress)
    progress->Begin(port.Text(texts::Label::CadenaLoadingRecords),
                    static_cast<uint64_t>(std::max(0, measurement().records.ItemCount())), true);
  const LoadPassFlags flags = RunLoadPass(*this, progress);
  // Stopped by the user: the caller closes the view, which shows nothing.
  if (flags.stopped) return false;
  if (flags.inrushLoaded) port.InrushLoaded = true;
  if (flags.profilesLoaded) port.ProfilesLoaded = true;
  // The pages are drawn once the records are loaded: the notice says so then.
  port.SetLoadingStatus(port.Text(texts::Label::CadenaDrawingGraphs));
  WaitProcessingMessages(LoadingWaitMs);

  // 3. After the pass.
  const bool legend = port.Checked("ViewLegend");
  if (!ProfileList.empty()) {
    CurrentProfile = 0;
    const auto* first = static_cast<const PerfilRMS*>(store.ItemAt(ProfileList.front()));
    const uint8_t channels = first ? first->profileMask : 0;
    GraficosPanel& panel = *Panel(kPageEventProfiles);
    for (int n = 0; n < kPanelCharts; ++n) {
      panel.exists[n] = MaskBit(n, channels);
      if (panel.exists[n]) {
        TChart* chart = panel.CreatePanelChart(n, sheets_[kPageEventProfiles]);
        if (services.fillers[kPageEventProfiles])
          services.fillers[kPageEventProfiles](*this, kPageEventProfiles, chart, n, CurrentProfile, CurrentProfile,
                                               legend);
      }
      panel.shown[n] = panel.exists[n];
    }
  }
  CreatePageCharts();
  SetUpPagesAfterLoad();
  InferNominalFrequency(*this);
  AfterPassSteps();

  // 14. Time window and cache.
  if (!store.IsEmpty()) {
    WindowStart = store.FirstTime();
    ZoomFactor = 1;
    ComputeViewWindow(this);
    WindowSpan = WindowEnd - WindowStart;
    RebuildCache(WindowStart, WindowEnd);
  }
  // 15. Activation, Summary, first page.
  VentanaActivada();
  FillSummary();
  RedrawPageCharts();
  ViewLoaded = true;
  QuitarCursores();  // sets up the active page
  SyncCursorsMenu(false);
  if (!store.IsEmpty()) UpdateTimeScrollBar();
  AjustarTamanyoHojaP();
  resizeHandlerInstalled_ = true;

  // A Cancel pressed while the pages were drawn reaches the notice now: the
  // load stops as one stopped earlier does.
  if (progress) {
    WaitProcessingMessages(0);
    if (progress->StopRequested()) return false;
  }

  // 16. The view shown.
  show();
  port.CloseLoadingNotice();
  QApplication::restoreOverrideCursor();

  // 17. The neutral-voltage chart as the load leaves it.
  NeutralVoltageShown = Panel(kPageVoltsAmps)->shown[3];
  NeutralVoltageAvailable = Panel(kPageVoltsAmps)->exists[3];
  return true;
}

void TVen::AfterPassSteps() {
  MainWindowPort& port = CurrentMainWindowPort();
  PageServices& services = InstalledPageServices();
  const Configuration& config = measurement().config;
  ks::vector& store = measurement().records;
  const bool legend = port.Checked("ViewLegend");

  // First item of a code after a position, -1 for none.
  auto nextOf = [&](uint8_t code, int after) {
    for (int32_t k = std::max(0, after + 1); k < store.ItemCount(); ++k)
      if (store.InfoAt(k).typeCode == code) return static_cast<int>(k);
    return -1;
  };
  // A chart created once: CreatePageCharts may have made it already.
  auto chartOf = [&](int page, int n) {
    GraficosPanel& p = *Panel(page);
    p.exists[n] = p.shown[n] = true;
    return p.charts[n] ? p.charts[n] : p.CreatePanelChart(n, sheets_[page]);
  };

  // 4. First transient.
  if (Counts[CountTransitorio] > 0) {
    const int item = nextOf(code::Transitorio, CurrentTransient);
    if (item >= 0) {
      CurrentTransient = item;
      const uint8_t mask = store.InfoAt(item).channelMask;
      port.DetachChannelBoxes();
      for (int n = 0; n < 8; ++n) {
        TransientChannels[n] = MaskBit(n, mask);
        port.SetChecked(ChannelBoxName(n), TransientChannels[n]);
      }
      port.AttachChannelBoxes();
      GraficosPanel& p = *Panel(kPageTransients);
      if (services.fillers[kPageTransients] && p.charts[0])
        services.fillers[kPageTransients](*this, kPageTransients, p.charts[0], item, TransientFrom, TransientTo,
                                          legend);
      port.TransientsLoaded = true;
    }
  }
  // 5. First screen.
  if (Counts[CountScreens] > 0) {
    CurrentScreen = 0;
    port.ScreensLoaded = true;
    ScreenZoom = 1;
    if (services.showScreenImage) services.showScreenImage(*this, 0);
  }
  // 6. Waveform.
  const int32_t waveforms = store.CountOfType(code::Waveform);
  if (waveforms > 0) {
    if (config.appMode == kAppPowerWave) {
      TChart* chart = chartOf(kPagePowerWave, 0);
      const int whole = static_cast<int>(config.FNom);
      if (whole == 50) SamplesPerCycle = 750;
      if (whole == 60) SamplesPerCycle = 900;
      auto* bar = ControlAs<QScrollBar>("ScrollBarPowerWave");
      SetScrollWindow(*bar, waveforms, std::min(SamplesPerCycle, static_cast<int>(waveforms)), 0);
      FirstPowerWaveItem = std::max(0, nextOf(code::Waveform, -1));
      PowerWaveFrom = FirstPowerWaveItem;
      PowerWaveTo = FirstPowerWaveItem + std::min(SamplesPerCycle, static_cast<int>(waveforms));
      if (services.fillers[kPagePowerWave])
        services.fillers[kPagePowerWave](*this, kPagePowerWave, chart, 0, PowerWaveFrom, PowerWaveTo, legend);
    } else {
      TChart* chart = chartOf(kPageWaveform, 0);
      if (services.fillers[kPageWaveform])
        services.fillers[kPageWaveform](*this, kPageWaveform, chart, 0, WaveformFrom, WaveformTo, legend);
    }
  }
  // 7. First inrush.
  if (CountInrushCurrent > 0) {
    const int item = nextOf(code::InrushCurrent, CurrentInrush);
    if (item >= 0) {
      CurrentInrush = item;
      TChart* chart = chartOf(kPageInrush, 0);
      if (services.fillers[kPageInrush]) services.fillers[kPageInrush](*this, kPageInrush, chart, item, 0, 0, legend);
      GraficosPanel& p = *Panel(kPageInrush);
      for (int n = 1; n < kPanelCharts; ++n) p.exists[n] = p.shown[n] = false;
    }
  }
  // 8. Harmonic mode selector.
  if (Counts[CountVHarm] > 0 || Counts[CountAHarm] > 0) {
    QWidget* selector = Control("SelectorHarm");
    selector->show();
    const bool voltage =
        Counts.Present(CountVHarm) && Counts.Present(CountMedidaFundV) &&
        (Counts.Present(CountMedidaV) || Counts.Present(CountRMSVoltPhN) || Counts.Present(CountRMSVoltPhPh));
    const bool current = Counts.Present(CountAHarm) && Counts.Present(CountMedidaFundA) &&
                         (Counts.Present(CountMedidaA) || Counts.Present(CountRMSCurrent));
    selector->setEnabled(voltage || current);
  }
  // 9. Wave and RMS events.
  if (!EventoVessorList.empty()) {
    CurrentWaveEvent = 0;
    TChart* chart = chartOf(kPageWaveEvent, 0);
    if (services.fillers[kPageWaveEvent])
      services.fillers[kPageWaveEvent](*this, kPageWaveEvent, chart, 0, 0, 0, legend);
    Panel(kPageWaveEvent)->LayoutPanel(sheets_[kPageWaveEvent]->width(), sheets_[kPageWaveEvent]->height(), 22);
    HojaPestanyas->setTabText(kPageWaveEvent, QString::fromStdString(WaveEventCaption()));
    GraficosPanel& rms = *Panel(kPageRMSEvent);
    for (int n = 0; n < kPanelCharts; ++n) {
      rms.exists[n] = true;
      TChart* c = rms.charts[n] ? rms.charts[n] : rms.CreatePanelChart(n, sheets_[kPageRMSEvent]);
      if (services.fillers[kPageRMSEvent]) services.fillers[kPageRMSEvent](*this, kPageRMSEvent, c, n, 0, 0, legend);
      rms.shown[n] = RmsEventChannels[n];  // the channels the page's boxes tick
    }
    HojaPestanyas->setTabText(kPageRMSEvent, QString::fromStdString(RmsEventCaption(CurrentWaveEvent)));
  }
  // 10. Channels with data somewhere.
  for (int n = 0; n < 8; ++n) {
    if (Panel(kPageVoltsAmps)->exists[n] || Panel(kPageHarmonics)->exists[n] || Panel(kPageFlicker)->exists[n])
      ChannelAvailable[n] = true;
    if (n < 3 && Panel(kPagePower)->exists[n]) ChannelAvailable[n] = true;
  }
  // 11. Main-window toolbars.
  port.SetVisible("TimeIntZoomToolbar", !(store.IsEmpty() && !measurement().screens.empty()));
  port.SetVisible("GraphControlToolbar", false);
  port.SetVisible("EventsToolbar", false);
  port.SetVisible("ChannelsToolbar", true);
  port.SyncToolbarsMenu();
  port.ArrangeToolbars();
  ShowTimeWindowOnMainForm();
  port.SyncChannelCaptions();
  // 12. Colours of the main window into the view.
  if (services.applyGlobalColors)
    for (const char* form : {"TPrefPower", "TPrefFlicker", "TPrefEnergy", "TPrefMotAnalyzer"})
      services.applyGlobalColors(*this, form);
  // 13. The demand load current box ends empty.
  auto* load = ControlAs<QLineEdit>("EditLoadCurrent");
  if (config.demandCurrent != 0.0f)
    load->setText(QString::fromStdString(shown::FormatFloatPicture("0.00", config.demandCurrent)));
  load->setText(QString());
}

// ---- availability

void TVen::SetDateRangeLimits() {
  const ks::vector& store = measurement().records;
  if (store.IsEmpty()) return;
  DateTime from = 0.0, to = 0.0;
  if (store.ItemCount() == 1 && store.InfoAt(0).typeCode == code::Info) {
    auto& screens = measurement().screens;
    if (!screens.empty()) {
      std::stable_sort(screens.begin(), screens.end(),
                       [](const auto& a, const auto& b) { return a->timeStamp < b->timeStamp; });
      from = screens.front()->timeStamp;
      to = screens.back()->timeStamp;
    }
  } else {
    from = store.FirstTime();
    to = store.LatestTime();
  }
  if (ShownStart == 0.0 || ShownEnd == 0.0) {
    ShownStart = from;
    ShownEnd = to;
  }
  MainWindowPort& port = CurrentMainWindowPort();
  port.SetPickerDateRange(Picker::DtpFromDate, 0.0, 2958465.0);
  port.SetPickerDateRange(Picker::DtpToDate, 0.0, 2958465.0);
  SetPickerDateTime(port, Picker::DtpFromDate, from);
  SetPickerDateTime(port, Picker::DtpToDate, to);
  const DateTime firstDay = std::floor(from), lastDay = std::floor(to);
  port.SetPickerDateRange(Picker::DtpFromDate, firstDay, lastDay);
  port.SetPickerDateRange(Picker::DtpToDate, firstDay, lastDay);
}

// ---- life cycle

QSize TVen::sizeHint() const {
  QSize area;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
    if (QMdiArea* mdi = sub->mdiArea()) area = mdi->viewport()->size();
  return QSize(std::max(kMinimumHintWidth, area.width() * 2 / 3), std::max(kMinimumHintHeight, area.height() * 2 / 3));
}

bool TVen::AskSaveChanges() {
  if (!UnsavedChanges) return true;
  MainWindowPort& port = CurrentMainWindowPort();
  const std::string text =
      SaveChangesQuestion(port.Text(texts::Label::CadenaSaveChangesTo), windowTitle().toStdString());
  switch (port.AskYesNoCancel(text, windowTitle().toStdString())) {
    case MainWindowPort::Answer::Cancel: return false;
    case MainWindowPort::Answer::Yes:
      port.SaveView(*this);
      return !UnsavedChanges;  // a cancelled or failed save keeps the window open
    case MainWindowPort::Answer::No: break;
  }
  return true;
}

bool TVen::FormCloseQuery() {
  const bool canClose = AskSaveChanges();
  if (canClose) resizeHandlerInstalled_ = false;
  return canClose;
}

void TVen::FormClose() {
  MainWindowPort& port = CurrentMainWindowPort();
  port.CloseLoadingNotice();
  port.RemoveWindowMenuItem(*this);
  if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

void TVen::closeEvent(QCloseEvent* e) {
  if (!FormCloseQuery()) {
    e->ignore();
    return;
  }
  FormClose();
  WaitForJobs();
  e->accept();
}

void TVen::contextMenuEvent(QContextMenuEvent* e) {
  // The screen's menu: a right click on the Screens page, or the Menu key
  // while the page is in front (the key comes from the widget with the
  // focus, the tab row too).
  auto* area = findChild<QScrollArea*>(kScreenArea);
  auto* menu = static_cast<QMenu*>(CurrentMainWindowPort().ScreensPopupMenu());
  const bool keyboard = e->reason() == QContextMenuEvent::Keyboard;
  if (area && menu && ActivePageIndex() == kPageScreens && !measurement().screens.empty() &&
      (keyboard || area->rect().contains(area->mapFrom(this, e->pos())))) {
    menu->popup(keyboard ? area->mapToGlobal(area->rect().center()) : e->globalPos());
    e->accept();
    return;
  }
  QWidget::contextMenuEvent(e);
}

void TVen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (resizeHandlerInstalled_)
    AjustarTamanyoHojaP();
  else
    HojaPestanyas->setGeometry(0, 0, width(), height() - (tabsReduced_ ? 14 : 0));
}

}  // namespace ks::view
