#include "app/pages/stat_page/statistics_page.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTableWidget>
#include <initializer_list>

#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"
#include "app/pages/stat_page/stat_lists.h"
#include "app/pages/stat_page/stat_params.h"
#include "app/pages/statistics/stat_page_rules.h"
#include "app/pages/statistics/statistics.h"
#include "app/view/tven.h"

namespace ks::statpage {

using texts::Label;
using view::TVen;

namespace {

// What the page keeps per view beside the view's own state.
class PageState : public QObject {
 public:
  explicit PageState(QObject* parent) : QObject(parent) { setObjectName("StatisticsPageState"); }
  bool harmOrderShown = true;  // created visible with only its prompt
  int refreshes = 0;
};

PageState* FindState(const TVen& v) { return v.findChild<PageState*>("StatisticsPageState"); }

PageState& State(TVen& v) {
  if (PageState* s = FindState(v)) return *s;
  return *new PageState(&v);
}

QComboBox* Combo(const TVen& v, const char* name) { return v.ControlAs<QComboBox>(name); }
QTableWidget* Grid(const TVen& v, const char* name) { return v.ControlAs<QTableWidget>(name); }

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string Text(const QComboBox* c) { return c ? c->currentText().toStdString() : std::string(); }

void SetCell(QTableWidget* grid, int column, int row, const std::string& text) {
  if (!grid || row >= grid->rowCount() || column >= grid->columnCount()) return;
  QTableWidgetItem* item = grid->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    grid->setItem(row, column, item);
  }
  item->setText(Q(text));
}

std::string Cell(const QTableWidget* grid, int column, int row) {
  const QTableWidgetItem* item = grid ? grid->item(row, column) : nullptr;
  return item ? item->text().toStdString() : std::string();
}

void Refill(QComboBox* c, const std::vector<std::string>& items) {
  c->clear();
  for (const std::string& s : items) c->addItem(Q(s));
}

void SetHarmOrderShown(TVen& v, bool on) {
  State(v).harmOrderShown = on;
  if (QComboBox* c = Combo(v, "CBHarmOrder")) c->setVisible(on);
}

void SetUpGrid(QTableWidget* grid, int columns, int rows) {
  grid->setColumnCount(columns);
  grid->setRowCount(rows);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionMode(QAbstractItemView::NoSelection);
  grid->verticalHeader()->setDefaultSectionSize(20);
  // The first two columns are fixed: drawn as headings.
  const QColor fixed = grid->palette().color(QPalette::Button);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < 2 && c < columns; ++c) {
      auto* item = new QTableWidgetItem;
      item->setBackground(fixed);
      grid->setItem(r, c, item);
    }
  grid->setFixedHeight(rows * 20 + 2 * grid->frameWidth());
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Fixes the column widths and the grid's width to them.
void SetColumnWidths(QTableWidget* grid, std::initializer_list<int> widths) {
  int total = 2 * grid->frameWidth();
  int c = 0;
  for (int w : widths) {
    grid->setColumnWidth(c++, w);
    total += w;
  }
  grid->setFixedWidth(total);
}

// Channel captions of the main window's check boxes, read now.
ChannelCaptions ReadChannelCaptions() {
  view::MainWindowPort& port = view::CurrentMainWindowPort();
  static const char* const kChannels[8] = {"Canal1", "Canal2", "Canal3", "Canal4",
                                           "Canal5", "Canal6", "Canal7", "Canal8"};
  static const char* const kLines[3] = {"Canal12", "Canal23", "Canal31"};
  ChannelCaptions c;
  for (size_t k = 0; k < 8; ++k) c.channel[k] = port.Caption(kChannels[k]);
  for (size_t k = 0; k < 3; ++k) c.lineToLine[k] = port.Caption(kLines[k]);
  return c;
}

std::optional<uint8_t> FirstMaskOf(const TVen& v, uint8_t code) {
  const ks::vector& items = v.measurement().records;
  for (int32_t i = 0; i < items.ItemCount(); ++i)
    if (items.InfoAt(i).typeCode == code) return items.InfoAt(i).channelMask;
  return std::nullopt;
}

}  // namespace

void SetUpStatisticsPage(TVen& v) {
  PageState& state = State(v);
  if (state.property("ready").toBool()) return;
  state.setProperty("ready", true);
  QWidget* sheet = v.Sheet(charts::kPageStatistics);

  // The grids and their labels in a scroll box under the chart.
  auto* scroll = new QScrollArea(sheet);
  scroll->setObjectName("ScrollBoxStatistics");
  scroll->setWidgetResizable(true);
  auto* body = new QWidget(scroll);
  auto* grid = new QGridLayout(body);
  const char* const labels[3] = {"LabelSummary", "LabelMaxs", "LabelMins"};
  const char* const grids[3] = {"RejillaStatistics", "RejillaMaxs", "RejillaMins"};
  for (int k = 0; k < 3; ++k) {
    if (QWidget* l = v.Control(labels[k])) {
      l->setParent(body);
      grid->addWidget(l, 0, k);
      l->show();
    }
    if (QWidget* g = v.Control(grids[k])) {
      g->setParent(body);
      grid->addWidget(g, 1, k, Qt::AlignTop | Qt::AlignLeft);
      g->show();
    }
  }
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(2, 1);
  scroll->setWidget(body);
  scroll->show();

  SetUpGrid(Grid(v, "RejillaStatistics"), 4, 12);
  SetColumnWidths(Grid(v, "RejillaStatistics"), {105, 137, 24, 24});
  for (const char* name : {"RejillaMaxs", "RejillaMins"}) {
    SetUpGrid(Grid(v, name), 3, 7);
    SetColumnWidths(Grid(v, name), {137, 105, 24});
  }
  // The histogram: the left and bottom axes, no legend of bar values.
  if (charts::TChart* chart = v.FixedChart("GrStatistics")) {
    chart->Legend.Visible = false;
    chart->TopAxis().Visible = false;
    chart->RightAxis().Visible = false;
  }

  // Drop-down lists; the series list's four fixed items, the order list's prompt.
  for (const char* name : {"CBParam", "CBPhase", "CBSeries", "CBHarmOrder"}) {
    QComboBox* c = Combo(v, name);
    c->setEditable(false);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    c->setPlaceholderText(QString());
  }
  // Filled after the form translated itself: the items are translated here.
  Refill(Combo(v, "CBSeries"), {texts::Tx(Label::CadenaSelectSeries), texts::Translate("Minimum"),
                                texts::Translate("Average"), texts::Translate("Maximum")});
  Refill(Combo(v, "CBHarmOrder"), {texts::Tx(Label::T_SelectHarmOrder)});
  if (Combo(v, "CBParam")->count() == 0) Refill(Combo(v, "CBParam"), {texts::Tx(Label::CadenaSelectParameter)});
  // Until a parameter builds its own, the phase list is the prompt and the
  // main window's eight channel captions.
  std::vector<std::string> phases{texts::Tx(Label::CadenaSelectPhase)};
  const ChannelCaptions channels = ReadChannelCaptions();
  phases.insert(phases.end(), channels.channel.begin(), channels.channel.end());
  Refill(Combo(v, "CBPhase"), phases);
  for (const char* name : {"CBParam", "CBPhase", "CBSeries", "CBHarmOrder"}) Combo(v, name)->setCurrentIndex(0);
  Combo(v, "CBPhase")->setEnabled(false);
  Combo(v, "CBSeries")->setEnabled(false);
  SetHarmOrderShown(v, true);

  if (auto* button = v.ControlAs<QAbstractButton>("BotonShowStatistics")) {
    QFont f = button->font();
    f.setBold(true);
    button->setFont(f);
    button->setEnabled(false);
  }

  QPointer<TVen> view(&v);
  QObject::connect(Combo(v, "CBParam"), &QComboBox::activated, &state, [view](int) {
    if (view) CBParamSelect(*view, true);
  });
  QObject::connect(Combo(v, "CBPhase"), &QComboBox::activated, &state, [view](int) {
    if (view) CBPhaseSelect(*view, true);
  });
  for (const char* name : {"CBSeries", "CBHarmOrder"})
    QObject::connect(Combo(v, name), &QComboBox::activated, &state, [view](int) {
      if (view) CBSeriesSelect(*view);
    });
  // A new load current rebuilds the parameter list.
  if (auto* update = v.ControlAs<QAbstractButton>("BotonLoadCurrent"))
    QObject::connect(update, &QAbstractButton::clicked, &state, [view]() {
      if (view) FillStatisticsParams(*view);
    });
}

void FillStatisticsParams(TVen& v) {
  SetUpStatisticsPage(v);
  QComboBox* param = Combo(v, "CBParam");
  v.StatParams.clear();
  param->clear();
  param->addItem(Q(texts::Tx(Label::CadenaSelectParameter)));
  const auto* load = v.ControlAs<QLineEdit>("EditLoadCurrent");
  const std::vector<ParameterItem> offered = OfferedParameters(v.Counts, v.ControlCaption("RBNormalPeriod"),
                                                               load ? load->text().toStdString() : std::string());
  for (const ParameterItem& p : offered) {
    param->addItem(Q(p.caption));
    v.StatParams.push_back(p.code);
  }
  for (const char* name : {"CBParam", "CBSeries", "CBPhase"}) Combo(v, name)->setCurrentIndex(0);

  QTableWidget* summary = Grid(v, "RejillaStatistics");
  summary->setColumnWidth(0, 105);
  summary->setColumnWidth(1, 137);
  const std::string captions[12] = {texts::Tx(Label::CadenaFrom),
                                    texts::Tx(Label::CadenaToSinEspacio),
                                    texts::Tx(Label::CadenaMaximumValue),
                                    texts::Tx(Label::CadenaAt),
                                    texts::Tx(Label::CadenaMinimumValue),
                                    texts::Tx(Label::CadenaAt),
                                    "\xC2\xB5 (" + texts::Tx(Label::CadenaAvg) + ")",
                                    "s",
                                    texts::Tx(Label::Cadena5Percentile),
                                    texts::Tx(Label::Cadena95Percentile),
                                    texts::Tx(Label::Cadena85a110),
                                    texts::Tx(Label::Cadena90a110)};
  for (int r = 0; r < 12; ++r) {
    SetCell(summary, 0, r, captions[r]);
    SetCell(summary, 1, r, "");
  }
  for (const char* name : {"RejillaMaxs", "RejillaMins"}) {
    SetCell(Grid(v, name), 0, 0, texts::Tx(Label::CadenaDateTime));
    SetCell(Grid(v, name), 1, 0, texts::Tx(Label::CadenaValue));
  }
}

void CBParamSelect(TVen& v, bool sender) {
  SetUpStatisticsPage(v);
  const int index = Combo(v, "CBParam")->currentIndex();
  // The prompt, or no parameter at all: nothing changes.
  if (index < 1 || index > static_cast<int>(v.StatParams.size())) return;
  v.StatCode = v.StatParams[static_cast<size_t>(index - 1)];
  SetHarmOrderShown(v, false);

  const Configuration& config = v.measurement().config;
  const int page = PageOfGroup(KindOf(v.StatCode).statGroup);
  const charts::GraficosPanel* panel = page >= 0 ? v.Panel(page) : nullptr;
  ParamChoice choice;
  choice.code = v.StatCode;
  choice.parameter = Text(Combo(v, "CBParam"));
  choice.normalPeriod = v.ControlCaption("RBNormalPeriod");
  choice.captions = ReadChannelCaptions();
  choice.exists = panel ? panel->exists : nullptr;
  choice.mask = FirstMaskOf(v, v.StatCode);
  choice.topology = config.Topol;
  choice.lineToLine = view::MainWindowPort::UsesLineToLineChannels(config.Topol);
  choice.appMode = config.appMode;
  const ListPlan plan = PlanForParameter(choice);

  QComboBox* phase = Combo(v, "CBPhase");
  QComboBox* series = Combo(v, "CBSeries");
  if (plan.phaseItems) Refill(phase, *plan.phaseItems);
  if (plan.phaseIndex) phase->setCurrentIndex(std::min(*plan.phaseIndex, phase->count() - 1));
  if (plan.phaseEnabled) phase->setEnabled(*plan.phaseEnabled);
  if (plan.phaseShown) phase->setVisible(true);
  if (plan.seriesIndex) series->setCurrentIndex(*plan.seriesIndex);
  if (plan.seriesEnabled) series->setEnabled(*plan.seriesEnabled);
  if (plan.orderItems) {
    QComboBox* order = Combo(v, "CBHarmOrder");
    Refill(order, *plan.orderItems);
    order->setCurrentIndex(order->count() > 1 ? 1 : 0);
    SetHarmOrderShown(v, true);
  }
  if (sender) RefreshStatistics(v);
}

void CBPhaseSelect(TVen& v, bool sender) {
  SetUpStatisticsPage(v);
  if (Combo(v, "CBParam")->currentIndex() > 0 && Combo(v, "CBPhase")->currentIndex() > 0) {
    QComboBox* series = Combo(v, "CBSeries");
    const SeriesPlan plan = PlanForPhase(v.StatCode);
    if (plan.index) series->setCurrentIndex(*plan.index);
    series->setEnabled(plan.enabled);
  }
  if (sender) RefreshStatistics(v);
}

void CBSeriesSelect(TVen& v) { RefreshStatistics(v); }

void BotonShowStatisticsClick(TVen& v) { RefreshStatistics(v); }

void CBSeriesClick(TVen&) {}

void CBParamClick(TVen& v) { RefreshStatistics(v); }

void CBPhaseClick(TVen& v) { RefreshStatistics(v); }

int32_t StatChannelFromPhase(const TVen& v) {
  return statistics::StatChannelFromPhase(Text(Combo(v, "CBPhase")), Text(Combo(v, "CBParam")));
}

bool HarmOrderShown(const TVen& v) {
  const PageState* s = FindState(v);
  return s ? s->harmOrderShown : true;
}

int StatisticsRefreshCount(const TVen& v) {
  const PageState* s = FindState(v);
  return s ? s->refreshes : 0;
}

void RefreshStatistics(TVen& v) {
  SetUpStatisticsPage(v);
  ++State(v).refreshes;
  QTableWidget* maxs = Grid(v, "RejillaMaxs");
  QTableWidget* mins = Grid(v, "RejillaMins");
  for (int r = 1; r <= 5; ++r)
    for (int c = 0; c < 2; ++c) {
      SetCell(maxs, c, r, "");
      SetCell(mins, c, r, "");
    }
  statistics::StatChoice choice;
  choice.typeCode = v.StatCode;
  choice.channel = StatChannelFromPhase(v);
  choice.series = Combo(v, "CBSeries")->currentIndex() - 1;
  if (HarmOrderShown(v)) {
    // An order text that is no number (the prompt) ends the refresh here:
    // the tables stay empty, the chart and the summary as they were.
    const std::optional<int32_t> order = statistics::HarmonicOrderOfItem(Text(Combo(v, "CBHarmOrder")));
    if (!order) return;
    choice.order = *order;
  }

  charts::TChart* chart = v.FixedChart("GrStatistics");
  if (!chart) return;
  view::MainWindowPort& port = view::CurrentMainWindowPort();
  chart->PopupMenu = port.ChartPopupMenu();
  port.SetEnabled("PopupColorPref", false);
  port.SetEnabled("PopupLeftVertScale", false);

  statistics::StatCaptions captions;
  captions.parameter = Text(Combo(v, "CBParam"));
  captions.phaseIndex = Combo(v, "CBPhase")->currentIndex();
  captions.phase = Text(Combo(v, "CBPhase"));
  captions.seriesIndex = Combo(v, "CBSeries")->currentIndex();
  captions.series = Text(Combo(v, "CBSeries"));

  QTableWidget* summary = Grid(v, "RejillaStatistics");
  statistics::SummaryColumn column;
  for (int r = 0; r < 12; ++r) column[static_cast<size_t>(r)] = Cell(summary, 1, r);
  const statistics::StatisticsTables tables =
      statistics::RefreshStatistics(*chart, column, v.measurement(), choice, captions);
  for (int r = 0; r < 12; ++r) SetCell(summary, 1, r, column[static_cast<size_t>(r)]);
  // The voltage bands are named only beside their shares: a quantity they do
  // not fit shows neither.
  const bool banded = !column[10].empty();
  SetCell(summary, 0, 10, banded ? texts::Tx(Label::Cadena85a110) : std::string());
  SetCell(summary, 0, 11, banded ? texts::Tx(Label::Cadena90a110) : std::string());
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 2; ++c) {
      SetCell(maxs, c, r + 1, tables.upper[static_cast<size_t>(r)][static_cast<size_t>(c)]);
      SetCell(mins, c, r + 1, tables.lower[static_cast<size_t>(r)][static_cast<size_t>(c)]);
    }
  chart->Repaint();
}

void UpdateStatistics(TVen& v) {
  SetUpStatisticsPage(v);
  QComboBox* param = Combo(v, "CBParam");
  // No parameter offered: nothing to select, the page stays as it is.
  if (param->count() < 2) return;
  param->setCurrentIndex(1);
  CBParamSelect(v, false);
  QComboBox* phase = Combo(v, "CBPhase");
  phase->setCurrentIndex(phase->count() > 1 ? 1 : 0);
  CBPhaseSelect(v, false);
  // "Average", unless the parameter fixed its series.
  QComboBox* series = Combo(v, "CBSeries");
  if (!series->testAttribute(Qt::WA_ForceDisabled)) series->setCurrentIndex(2);
  CBSeriesSelect(v);
  BotonShowStatisticsClick(v);
}

void UpdateStatisticsForReport(TVen& v) {
  const charts::TChart* chart = v.FixedChart("GrStatistics");
  if (chart && chart->SeriesCount() == 0) UpdateStatistics(v);
}

void InstallStatisticsPage(view::PageServices& services) {
  services.fillStatisticsParams = [](TVen& v) { FillStatisticsParams(v); };
  services.updateStatistics = [](TVen& v) { UpdateStatistics(v); };
  services.refreshStatistics = [](TVen& v) { RefreshStatistics(v); };
}

}  // namespace ks::statpage
