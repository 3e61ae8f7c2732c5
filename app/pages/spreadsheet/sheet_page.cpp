#include "app/pages/spreadsheet/sheet_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWheelEvent>
#include <algorithm>
#include <charconv>

#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"
#include "app/platform/cp1252.h"
#include "app/view/tven.h"

namespace ks::spreadsheet {

using texts::Label;
using texts::Tx;
using view::TVen;

namespace {

constexpr int kRowHeight = 16;
constexpr int kShownWidth = 100;
const char* const kGroupBoxes[5] = {"CheckPhase1", "CheckPhase2", "CheckPhase3", "CheckNeutral", "CheckTotal"};
const char* const kSeriesBoxes[3] = {"CheckMin", "CheckAvg", "CheckMax"};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A control of the page's toolbar keeps its designed width, or takes what
// its caption needs (in the grid's font, in the user's language) when that
// is more.
void KeepDesignedWidth(QWidget* control, int width) {
  control->setFixedWidth(std::max(width, control->sizeHint().width()));
}

// Vertical lines between the cells, none between the lines.
class VerticalLinesDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->restore();
  }
};

// The Filter button's two images: a funnel, drawn hollow (all listed) or
// filled (some kind filtered out).
QIcon FilterImage(int index) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF funnel[] = {{1.5, 2.5}, {14.5, 2.5}, {9.5, 8.5}, {9.5, 14.5}, {6.5, 12.5}, {6.5, 8.5}};
  p.setPen(QPen(QColor(40, 40, 40), 1.2));
  p.setBrush(index == 0 ? QBrush(Qt::white) : QBrush(QColor(200, 30, 30)));
  p.drawPolygon(funnel, 6);
  return QIcon(pixmap);
}

void SetGridFont(QWidget* w) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(11);
  w->setFont(font);
}

void SetUpTable(QTableView* t) {
  SetGridFont(t);
  t->setShowGrid(false);
  t->setItemDelegate(new VerticalLinesDelegate(t));
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setSelectionBehavior(QAbstractItemView::SelectItems);
  t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  t->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  t->setWordWrap(false);
  t->verticalHeader()->hide();
  t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  t->verticalHeader()->setMinimumSectionSize(kRowHeight);
  t->verticalHeader()->setDefaultSectionSize(kRowHeight);
  t->horizontalHeader()->setDefaultSectionSize(140);
  t->horizontalHeader()->setSectionsClickable(false);
  t->horizontalHeader()->setHighlightSections(false);
}

}  // namespace

SheetPageHooks& InstalledSheetPageHooks() {
  static SheetPageHooks hooks;
  return hooks;
}

void GotoWaveEventOfTransient(TVen& view, int32_t number) {
  if (view.EventoVessorList.empty()) return;
  const ks::vector& items = view.measurement().records;
  for (int32_t i = 0; i < items.ItemCount(); ++i) {
    if (items.InfoAt(i).typeCode != code::Transitorio) continue;
    const auto* t = static_cast<const Transitorio*>(items.ItemAt(i));
    if (t == nullptr || t->number != number) continue;
    const double time = t->timeStamp;
    for (size_t k = 0; k < view.EventoVessorList.size(); ++k) {
      const Base* e = items.ItemAt(view.EventoVessorList[k]);
      if (e == nullptr || e->timeStamp != time) continue;
      view.SelectWaveEvent(static_cast<int>(k));
      if (view.Pages()->currentIndex() == charts::kPageWaveEvent)
        view.ShowActivePage();
      else
        view.Pages()->setCurrentIndex(charts::kPageWaveEvent);
      return;
    }
    return;  // only the first transient of that number counts
  }
}

void InstallSpreadsheetPage(view::PageServices& services) {
  services.initSpreadsheetHeader = [](TVen& v) { SheetPage::Of(v).InitSpreadsheetHeader(); };
  services.fillSpreadsheet = [](TVen& v, int) { SheetPage::Of(v).FillSpreadsheet(); };
  services.setSheetColumnCaptions = [](TVen& v) { SheetPage::Of(v).SetSheetColumnCaptions(); };
  services.sheetLinePosition = [](TVen& v, int32_t index) { return SheetPage::Of(v).LinePositionOf(index); };
  SheetPageHooks& hooks = InstalledSheetPageHooks();
  if (!hooks.gotoWaveEventOfTransient) hooks.gotoWaveEventOfTransient = GotoWaveEventOfTransient;
}

// ---------------------------------------------------------------------------
// The lines model

int SheetLinesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

int SheetLinesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kSheetColumns; }

QVariant SheetLinesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= kSheetColumns) return {};
  if (role == Qt::DisplayRole) return Q(lines_[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())]);
  if (role == Qt::ForegroundRole && BlueCell(index.row(), index.column())) return QColor(Qt::blue);
  return {};
}

QVariant SheetLinesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kSheetColumns) return {};
  return header_[static_cast<size_t>(section)];
}

void SheetLinesModel::SetLines(std::vector<SheetLine> lines) {
  const bool sameRows = lines.size() == lines_.size();
  if (!sameRows) beginResetModel();
  lines_ = std::move(lines);
  if (!sameRows) {
    endResetModel();
  } else if (!lines_.empty()) {
    emit dataChanged(index(0, 0), index(rowCount() - 1, kSheetColumns - 1));
  }
}

void SheetLinesModel::SetHeader(int column, const QString& text) {
  header_[static_cast<size_t>(column)] = text;
  emit headerDataChanged(Qt::Horizontal, column, column);
}

bool SheetLinesModel::BlueCell(int row, int column) const {
  const SheetLine& line = lines_[static_cast<size_t>(row)];
  const QString text = Q(line[static_cast<size_t>(column)]);
  // The transient numbers of transient lines, in any column.
  if (text.contains(Q(Tx(Label::CadenaTransient))) && text.size() > 9) return true;
  if (column < 2) return false;
  const std::string& caption = line[1];
  return caption == Tx(Label::CadenaDip) || caption == Tx(Label::CadenaSwell) ||
         caption == Tx(Label::CadenaRapidVoltageChange);
}

// ---------------------------------------------------------------------------
// The page

SheetPage::SheetPage(TVen& view) : QObject(&view), view_(view) {
  setObjectName(QStringLiteral("SpreadsheetPage"));
  model_ = new SheetLinesModel(this);
  SetUpControls();
}

SheetPage& SheetPage::Of(TVen& view) {
  if (auto* page = view.findChild<SheetPage*>(QStringLiteral("SpreadsheetPage"), Qt::FindDirectChildrenOnly))
    return *page;
  return *new SheetPage(view);
}

QTableView* SheetPage::Grid() const { return grid_; }
QScrollBar* SheetPage::Bar() const { return view_.ControlAs<QScrollBar>("BarraRejilla"); }

void SheetPage::SetUpControls() {
  grid_ = view_.ControlAs<QTableView>("Rejilla");
  QTableView* grid = grid_;
  SetUpTable(grid);
  grid->setModel(model_);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  grid->installEventFilter(this);
  grid->viewport()->installEventFilter(this);
  connect(grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) { RejillaDblClick(); });
  connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) {
            if (current.isValid()) RejillaSelectCell(current.column(), current.row());
          });

  // Columns 0 and 1 stay at the left: a second view of the same model over
  // the grid's left edge shows them while the others scroll beneath.
  frozen_ = new QTableView(grid);
  frozen_->setObjectName(QStringLiteral("RejillaFixedColumns"));
  SetUpTable(frozen_);
  frozen_->setModel(model_);
  frozen_->setSelectionModel(grid->selectionModel());
  frozen_->setFocusPolicy(Qt::NoFocus);
  frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  frozen_->setFrameShape(QFrame::NoFrame);
  for (int c = 2; c < kSheetColumns; ++c) frozen_->setColumnHidden(c, true);
  frozen_->viewport()->installEventFilter(this);
  grid->viewport()->stackUnder(frozen_);
  connect(frozen_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) { RejillaDblClick(); });
  connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
    if (column < 2) {
      frozen_->setColumnWidth(column, width);
      PlaceFrozenColumns();
    }
  });
  frozen_->show();

  QScrollBar* bar = Bar();
  bar->setRange(0, 0);
  bar->setSingleStep(1);
  bar->setPageStep(0);
  connect(bar, &QScrollBar::actionTriggered, this, [this, bar](int action) {
    SheetScrollCode code;
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd: code = SheetScrollCode::LineDown; break;
      case QAbstractSlider::SliderSingleStepSub: code = SheetScrollCode::LineUp; break;
      case QAbstractSlider::SliderPageStepAdd: code = SheetScrollCode::PageDown; break;
      case QAbstractSlider::SliderPageStepSub: code = SheetScrollCode::PageUp; break;
      case QAbstractSlider::SliderToMinimum: code = SheetScrollCode::Top; break;
      case QAbstractSlider::SliderToMaximum: code = SheetScrollCode::Bottom; break;
      case QAbstractSlider::SliderMove: code = SheetScrollCode::Thumb; break;
      default: return;
    }
    BarraRejillaScroll(code, bar->sliderPosition());
    bar->setSliderPosition(static_cast<int>(scroll_.position));
  });

  // The toolbar's controls share the grid's font.
  for (QWidget* w : view_.Control("ToolbarSpreadsheet")->findChildren<QWidget*>()) SetGridFont(w);
  auto* filter = view_.ControlAs<QPushButton>("BtnFilter");
  SetFilterImageIndex(0);
  KeepDesignedWidth(filter, 60);
  connect(filter, &QAbstractButton::clicked, this, [this]() { BtnFilterClick(); });
  connect(view_.ControlAs<QAbstractButton>("CheckDuration"), &QAbstractButton::clicked, this,
          [this]() { CheckDurationClick(); });
  for (int g = 0; g < 5; ++g)
    connect(view_.ControlAs<QAbstractButton>(kGroupBoxes[g]), &QAbstractButton::clicked, this,
            [this, g]() { CheckGroupClick(g); });
  for (int s = 0; s < 3; ++s)
    connect(view_.ControlAs<QAbstractButton>(kSeriesBoxes[s]), &QAbstractButton::clicked, this,
            [this, s]() { CheckSeriesClick(s); });
  // Every toggle starts ticked, as the form has them.
  for (const char* name : {"CheckDuration", "CheckPhase1", "CheckPhase2", "CheckPhase3", "CheckNeutral", "CheckTotal",
                           "CheckMin", "CheckAvg", "CheckMax"})
    if (auto* b = view_.ControlAs<QAbstractButton>(name); b && !b->isChecked()) b->setChecked(true);
}

void SheetPage::PlaceControls() {
  QWidget* sheet = view_.Sheet(charts::kPageSpreadsheet);
  QWidget* toolbar = view_.Control("ToolbarSpreadsheet");
  const int top = toolbar ? toolbar->geometry().bottom() + 1 : 0;
  QScrollBar* bar = Bar();
  const int barWidth = bar->sizeHint().width();
  const int w = sheet->width(), h = std::max(1, sheet->height() - top);
  Grid()->setGeometry(0, top, std::max(1, w - barWidth), h);
  bar->setGeometry(std::max(0, w - barWidth), top, barWidth, h);
  PlaceFrozenColumns();
}

void SheetPage::PlaceFrozenColumns() {
  QTableView* grid = Grid();
  const int f = grid->frameWidth();
  frozen_->setGeometry(f, f, grid->columnWidth(0) + grid->columnWidth(1),
                       grid->viewport()->height() + grid->horizontalHeader()->height());
}

bool SheetPage::Ticked(const char* name) const { return view_.PageBoxChecked(name); }

int SheetPage::WidthShowingHeader(int column, int width) const {
  // The header's own size for its text: the text and the margins of the style.
  return std::max(width, Grid()->horizontalHeader()->sectionSizeHint(column));
}

void SheetPage::SetColumnShown(int column, bool shown) {
  QTableView* grid = Grid();
  if (shown) {
    grid->setColumnHidden(column, false);
    grid->setColumnWidth(column, WidthShowingHeader(column, kShownWidth));
  } else {
    grid->setColumnHidden(column, true);
  }
}

SheetConfig SheetPage::Config() const {
  const Configuration& c = view_.measurement().config;
  return SheetConfig{c.pm, c.Topol, c.appMode, c.Tipo, c.pd, text::Utf16ToUtf8(c.curr)};
}

int SheetPage::VisibleLines() const {
  return std::clamp(Grid()->viewport()->height() / kRowHeight, 1, kSheetMaxVisibleLines);
}

// ---- header

void SheetPage::InitSpreadsheetHeader() {
  QTableView* grid = Grid();
  // The date column shows a whole time stamp of the user's formats, its
  // milliseconds and their caption included (a day and month of two digits,
  // three digits of milliseconds), with the margins the cells keep.
  const int cellMargins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1) + 2;
  const double widestStamp = 44923.0 + (22 * 3600.0 + 58 * 60.0 + 58.888) / 86400.0;  // 28/12/2022 22:58:58 888
  const int dateWidth = grid->fontMetrics().horizontalAdvance(Q(SheetTimeCell(widestStamp))) + cellMargins;
  const int widths[3] = {std::max(170, dateWidth), 205, 100};
  for (int c = 0; c < 3; ++c) {
    model_->SetHeader(c, Q(texts::TxLine(texts::Memo::CabecerasRejilla, static_cast<size_t>(c))));
    SetColumnShown(c, true);
    grid->setColumnWidth(c, WidthShowingHeader(c, widths[c]));
  }
  SetSheetColumnCaptions();
  // The value columns' headers first: a shown column is as wide as its header.
  const Label series[3] = {Label::CadenaMin, Label::CadenaAvg, Label::CadenaMax};
  for (int g = 0; g < 5; ++g)
    for (int s = 0; s < 3; ++s)
      model_->SetHeader(3 + 3 * g + s, Q(view_.ControlCaption(kGroupBoxes[g]) + " " + Tx(series[s])));
  for (int c = 3; c < kSheetColumns; ++c) SetColumnShown(c, true);
  frozen_->setColumnWidth(0, grid->columnWidth(0));
  frozen_->setColumnWidth(1, grid->columnWidth(1));
  grid->horizontalScrollBar()->setValue(0);  // column 2 is the first beside the fixed ones
  const charts::RecordCountTable& counts = view_.Counts;
  const int64_t events = int64_t{counts[charts::CountInterrupcion]} + counts[charts::CountSwell] +
                         counts[charts::CountDip] + counts[charts::CountVRT] + counts[charts::CountSinMedidas];
  view_.Control("CheckDuration")->setEnabled(events != 0);
  if (events == 0) TickBox("CheckDuration", false);
  const bool totalBefore = Ticked("CheckTotal");
  view_.UpdateTotalCheckBox();
  if (Ticked("CheckTotal") != totalBefore) CheckGroupClick(4);
  PlaceControls();
}

void SheetPage::SetSheetColumnCaptions() {
  view::MainWindowPort& port = view::CurrentMainWindowPort();
  const bool delta = view_.measurement().config.Topol == 5;
  const char* voltage[4] = {delta ? "Canal12" : "Canal1", delta ? "Canal23" : "Canal2", delta ? "Canal31" : "Canal3",
                            "Canal4"};
  const char* current[4] = {"Canal5", "Canal6", "Canal7", "Canal8"};
  for (int g = 0; g < 4; ++g)
    view_.ControlAs<QAbstractButton>(kGroupBoxes[g])
        ->setText(Q(port.Caption(voltage[g]) + " / " + port.Caption(current[g])));
  view_.ControlAs<QAbstractButton>("CheckTotal")->setText(Q(Tx(Label::CadenaTotal)));
  for (const char* name : kGroupBoxes) KeepDesignedWidth(view_.Control(name), 100);
}

// ---- fill

void SheetPage::RefreshLineIndex() {
  const ks::vector& items = view_.measurement().records;
  const SheetConfig config = Config();
  // The index depends only on the codes mapped to true (lookups add false
  // entries) and on the configuration's listing rules.
  SheetFilterMap listed;
  for (const auto& [code, on] : view_.SheetFilter)
    if (on) listed[code] = true;
  const bool same = indexBuilt_ && listed == indexedFilter_ && indexedCount_ == items.ItemCount() &&
                    config.pm == indexedConfig_.pm && config.topol == indexedConfig_.topol;
  if (same) return;
  lineIndex_.Rebuild(items, config, listed);
  indexBuilt_ = true;
  indexedFilter_ = std::move(listed);
  indexedCount_ = items.ItemCount();
  indexedConfig_ = config;
}

void SheetPage::UpdateScrollRange() {
  const ks::vector& items = view_.measurement().records;
  FirstFillSheetFilter(items, Config(), view_.SheetFilter);
  SetSheetScrollRange(scroll_, SheetRowTotal(items, view_.SheetFilter), VisibleLines());
  QScrollBar* bar = Bar();
  QSignalBlocker block(bar);
  bar->setEnabled(scroll_.enabled);
  if (scroll_.enabled) {
    // Qt's range ends at the last position, one past maximum - page size.
    bar->setRange(0, static_cast<int>(std::max<int64_t>(0, scroll_.maximum - scroll_.pageSize + 1)));
    bar->setPageStep(static_cast<int>(scroll_.pageSize));
  }
  scroll_.position = bar->value();
}

void SheetPage::FillSpreadsheet() {
  PlaceControls();
  UpdateScrollRange();
  RefreshLineIndex();
  const ks::vector& items = view_.measurement().records;
  SheetSource source;
  source.items = &items;
  source.config = Config();
  source.filter = &view_.SheetFilter;
  source.loadCurrent = LoadCurrentText().toStdString();
  source.exponent = [this](ViewPanel panel, int row, int column) -> int32_t {
    const charts::GraficosPanel* p = view_.Panel(static_cast<int>(panel));
    if (p == nullptr || row < 0 || row >= charts::kUnitExponentRows || column < 0 || column >= charts::kPanelCharts)
      return 0;
    return p->unitExponent[row][column];
  };
  source.exists = [this](ViewPanel panel, int channel) {
    const charts::GraficosPanel* p = view_.Panel(static_cast<int>(panel));
    return p != nullptr && channel >= 0 && channel < charts::kPanelCharts && p->exists[channel];
  };
  const int32_t first = lineIndex_.FirstRecordAt(items, scroll_.position);
  model_->SetLines(FillSheetLines(source, first, VisibleLines()));
  ShowNothingToShow(!AnyLine());
}

bool SheetPage::AnyLine() const {
  const ks::vector& items = view_.measurement().records;
  for (int c = 0; c <= kLastTypeCode; ++c) {
    const auto code = static_cast<uint8_t>(c);
    if (lineIndex_.LinesOf(code) > 0 && items.CountOfType(code) > 0) return true;
  }
  return false;
}

void SheetPage::ShowNothingToShow(bool nothing) {
  QTableView* grid = Grid();
  if (!grid) return;
  if (!nothing_) {
    if (!nothing) return;
    nothing_ = new QLabel(grid->viewport());
    nothing_->setObjectName(QStringLiteral("LabelSheetNothing"));
    nothing_->setAlignment(Qt::AlignCenter);
    nothing_->setWordWrap(true);
  }
  nothing_->setText(Q(texts::Translate("This measurement has no values for the Spreadsheet.")));
  nothing_->setGeometry(grid->viewport()->rect());
  nothing_->setVisible(nothing);
  // Nothing to scroll through: the bar neither moves nor promises rows.
  if (nothing) {
    QSignalBlocker block(Bar());
    Bar()->setRange(0, 0);
    Bar()->setEnabled(false);
  }
}

int64_t SheetPage::LinePositionOf(int32_t index) {
  UpdateScrollRange();
  RefreshLineIndex();
  return lineIndex_.LinePositionOf(view_.measurement().records, index);
}

// ---- handlers

void SheetPage::BarraRejillaScroll(SheetScrollCode code, int64_t reported) {
  QScrollBar* bar = Bar();
  scroll_.position = bar->value();
  const int64_t target = SheetScrollTarget(scroll_, code, reported);
  if (target == scroll_.position) return;
  {
    QSignalBlocker block(bar);
    bar->setValue(static_cast<int>(target));
  }
  scroll_.position = target;
  FillSpreadsheet();
}

void SheetPage::BtnFilterClick() {
  const SheetPageHooks& hooks = InstalledSheetPageHooks();
  if (!hooks.showFilterDialog || !hooks.showFilterDialog(&view_, *this)) return;
  {
    QSignalBlocker block(Bar());
    Bar()->setValue(0);
  }
  FillSpreadsheet();
}

void SheetPage::CheckDurationClick() { SetColumnShown(2, Ticked("CheckDuration")); }

void SheetPage::CheckGroupClick(int group) {
  const bool on = Ticked(kGroupBoxes[group]);
  for (int s = 0; s < 3; ++s) {
    const int column = 3 + 3 * group + s;
    if (!on)
      SetColumnShown(column, false);
    else if (Ticked(kSeriesBoxes[s]))
      SetColumnShown(column, true);
  }
  if (std::none_of(std::begin(kGroupBoxes), std::end(kGroupBoxes), [this](const char* n) { return Ticked(n); }))
    TickBox("CheckPhase1", true);
}

void SheetPage::CheckSeriesClick(int series) {
  const bool on = Ticked(kSeriesBoxes[series]);
  for (int g = 0; g < 5; ++g) {
    const int column = 3 + 3 * g + series;
    if (!on)
      SetColumnShown(column, false);
    else if (Ticked(kGroupBoxes[g]))
      SetColumnShown(column, true);
  }
  if (std::none_of(std::begin(kSeriesBoxes), std::end(kSeriesBoxes), [this](const char* n) { return Ticked(n); }))
    TickBox("CheckAvg", true);
}

void SheetPage::TickBox(const char* name, bool on) {
  auto* box = view_.ControlAs<QAbstractButton>(name);
  if (box == nullptr || box->isChecked() == on) return;
  box->setChecked(on);
  const std::string_view n = name;
  if (n == "CheckDuration") return CheckDurationClick();
  for (int g = 0; g < 5; ++g)
    if (n == kGroupBoxes[g]) return CheckGroupClick(g);
  for (int s = 0; s < 3; ++s)
    if (n == kSeriesBoxes[s]) return CheckSeriesClick(s);
}

void SheetPage::RejillaSelectCell(int column, int row) {
  if (row < 0 || row >= model_->rowCount() || column < 0 || column >= kSheetColumns) return;
  const SheetLine& line = model_->Line(row);
  if (line[1] != Tx(Label::CadenaTransient)) {
    view_.SheetJumpPending = false;
    return;
  }
  const std::string& text = line[static_cast<size_t>(column)];
  if (text.empty()) return;
  const size_t blank = text.rfind(' ');
  const std::string last = blank == std::string::npos ? text : text.substr(blank + 1);
  int32_t number = 0;
  const auto [end, ec] = std::from_chars(last.data(), last.data() + last.size(), number);
  if (last.empty() || ec != std::errc() || end != last.data() + last.size()) return;
  view_.SheetJumpTarget = number;
  view_.SheetJumpPending = true;
}

void SheetPage::RejillaDblClick() {
  if (!view_.SheetJumpPending) return;
  const SheetPageHooks& hooks = InstalledSheetPageHooks();
  if (hooks.gotoWaveEventOfTransient)
    hooks.gotoWaveEventOfTransient(view_, static_cast<int32_t>(view_.SheetJumpTarget));
  view_.SheetJumpPending = false;
}

bool SheetPage::RejillaKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  SheetScrollCode code;
  switch (key) {
    case Qt::Key_PageUp: code = SheetScrollCode::PageUp; break;
    case Qt::Key_PageDown: code = SheetScrollCode::PageDown; break;
    case Qt::Key_End: code = SheetScrollCode::Bottom; break;
    case Qt::Key_Home: code = SheetScrollCode::Top; break;
    case Qt::Key_Up: code = SheetScrollCode::LineUp; break;
    case Qt::Key_Down: code = SheetScrollCode::LineDown; break;
    case Qt::Key_C:
      // The copy is the key-up's; the table's own copy stays out.
      return modifiers & Qt::ControlModifier;
    default: return false;
  }
  BarraRejillaScroll(code);
  return true;
}

void SheetPage::RejillaKeyUp(int key, Qt::KeyboardModifiers modifiers) {
  if (key != Qt::Key_C || modifiers != Qt::ControlModifier) return;
  const QModelIndex current = Grid()->currentIndex();
  if (!current.isValid()) return;
  QApplication::clipboard()->setText(model_->data(current, Qt::DisplayRole).toString());
}

void SheetPage::RejillaMouseWheel(bool down) {
  // The records move by one line under a selection that stays on its line.
  BarraRejillaScroll(down ? SheetScrollCode::LineDown : SheetScrollCode::LineUp);
}

bool SheetPage::eventFilter(QObject* watched, QEvent* event) {
  // Only keys, resizes and wheel turns are handled here. Every other event passes on before a
  // table is looked at: a grid being destroyed still sends some (its children leave it), and
  // by then it is a table no more.
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Resize:
    case QEvent::Wheel: break;
    default: return QObject::eventFilter(watched, event);
  }
  QTableView* grid = grid_;
  if (grid == nullptr || frozen_ == nullptr) return QObject::eventFilter(watched, event);
  if (watched == grid) {
    if (event->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(event);
      if (RejillaKeyDown(k->key(), k->modifiers())) return true;
    } else if (event->type() == QEvent::KeyRelease) {
      auto* k = static_cast<QKeyEvent*>(event);
      if (!k->isAutoRepeat()) RejillaKeyUp(k->key(), k->modifiers());
    } else if (event->type() == QEvent::Resize) {
      PlaceFrozenColumns();
    }
  } else if ((watched == grid->viewport() || watched == frozen_->viewport()) && event->type() == QEvent::Wheel) {
    const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
    if (dy != 0) {
      RejillaMouseWheel(dy < 0);
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

// ---- the filter dialog's view

SheetFilterMap& SheetPage::SheetFilter() { return view_.SheetFilter; }

QString SheetPage::LoadCurrentText() const {
  auto* edit = view_.ControlAs<QLineEdit>("EditLoadCurrent");
  return edit ? edit->text() : QString();
}

void SheetPage::SetFilterImageIndex(int index) {
  filterImage_ = index == 0 ? 0 : 1;
  auto* button = view_.ControlAs<QPushButton>("BtnFilter");
  button->setIcon(FilterImage(filterImage_));
  button->setProperty("imageIndex", filterImage_);
}

}  // namespace ks::spreadsheet
