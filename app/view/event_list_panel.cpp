/*
 * Shows a measurement's events in a sortable, filterable table. The model keeps the full set of
 * rows plus a list of indices into it for those that pass the filter; sorting reorders the full
 * set, filtering rebuilds only the indices. Fill loads the rows and rebuilds both combos, whose
 * item data ApplyFilter later turns into a filter. A double click and the Return key both end in
 * OpenRow, which hands the chosen row to the onOpen callback.
 */
#include "app/view/event_list_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include "app/model/texts/translation.h"

namespace ks::view {

using reports::EventColumn;
using reports::EventRow;

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
constexpr int kColumns = static_cast<int>(EventColumn::Count);
}  // namespace

void EventListModel::SetRows(std::vector<EventRow> rows, std::vector<std::string> headings) {
  beginResetModel();
  all_ = std::move(rows);
  headings_ = std::move(headings);
  endResetModel();
  Refilter();
}

void EventListModel::SetFilter(reports::EventRowFilter filter) {
  filter_ = std::move(filter);
  Refilter();
}

// Rebuilds shown_ as ascending positions in all_. Whatever changes all_ or filter_ has to end
// here, because shown_ holds positions and not rows. With five rows of which 1 and 3 pass, shown_
// becomes {1, 3} and table row 1 is all_[3].
void EventListModel::Refilter() {
  beginResetModel();
  shown_.clear();
  for (size_t i = 0; i < all_.size(); ++i)
    if (filter_.Passes(all_[i])) shown_.push_back(i);
  endResetModel();
}

// Maps a table row through shown_ and gives null outside it. The pointer leads into all_, so use
// it before the next SetRows or sort, which replace or reorder that storage.
const EventRow* EventListModel::RowAt(int row) const {
  if (row < 0 || static_cast<size_t>(row) >= shown_.size()) return nullptr;
  return &all_[shown_[static_cast<size_t>(row)]];
}

// A valid parent means a cell, and cells of a flat table have no children, hence 0.
int EventListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int EventListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant EventListModel::data(const QModelIndex& index, int role) const {
  const EventRow* r = RowAt(index.row());
  // An invalid index has row -1, so RowAt returns null and it ends here too.
  if (!r || role != Qt::DisplayRole) return {};
  switch (static_cast<EventColumn>(index.column())) {
    case EventColumn::Start: return Q(r->line.date);
    case EventColumn::Duration: return Q(r->line.duration);
    case EventColumn::Type: return Q(r->line.type);
    case EventColumn::Level: return Q(r->line.level);
    case EventColumn::Channel: return Q(r->line.channel);
    case EventColumn::Picture: return Q(r->pictureText);
    case EventColumn::Count: break;
  }
  return {};
}

QVariant EventListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section < 0 || static_cast<size_t>(section) >= headings_.size()) return {};
  return Q(headings_[static_cast<size_t>(section)]);
}

void EventListModel::sort(int column, Qt::SortOrder order) {
  // A header without a sort column passes -1, which leaves the order alone.
  if (column < 0 || column >= kColumns) return;
  beginResetModel();
  // Sorting all_ and not just the visible part keeps the chosen order when the filter changes
  // later.
  reports::SortEventRows(all_, static_cast<EventColumn>(column), order == Qt::AscendingOrder);
  endResetModel();
  Refilter();
}

EventListPanel::EventListPanel(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName("EventListPanel");
  setWindowTitle(Q(texts::Translate("Event list")));
  auto* layout = new QVBoxLayout(this);
  counts_ = new QLabel(this);
  counts_->setObjectName("EventListCounts");
  counts_->setWordWrap(true);
  layout->addWidget(counts_);
  auto* filters = new QHBoxLayout();
  auto* kindLabel = new QLabel(Q(texts::Translate("Type")), this);
  kinds_ = new QComboBox(this);
  kinds_->setObjectName("EventListKind");
  auto* channelLabel = new QLabel(Q(texts::Translate("Phase")), this);
  channels_ = new QComboBox(this);
  channels_->setObjectName("EventListPhase");
  filters->addWidget(kindLabel);
  filters->addWidget(kinds_, 1);
  filters->addWidget(channelLabel);
  filters->addWidget(channels_, 1);
  layout->addLayout(filters);
  model_ = new EventListModel(this);
  table_ = new QTableView(this);
  table_->setObjectName("EventListTable");
  table_->setModel(model_);
  table_->setSortingEnabled(true);
  table_->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  // The filter lets the panel see Return before the table handles the key itself.
  table_->installEventFilter(this);
  layout->addWidget(table_, 1);
  connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { OpenRow(i.row()); });
  // activated fires only on a user's choice, so Fill can clear and refill the combos without
  // running ApplyFilter on half-built lists.
  connect(kinds_, &QComboBox::activated, this, [this] { ApplyFilter(); });
  connect(channels_, &QComboBox::activated, this, [this] { ApplyFilter(); });
  resize(900, 420);
}

void EventListPanel::Fill(std::vector<EventRow> rows, const std::vector<std::array<std::string, 2>>& counts) {
  QStringList lines;
  // A count without a caption is left out; {"Dips", "3"} becomes "Dips: 3".
  for (const auto& c : counts)
    if (!c[0].empty()) lines << Q(c[0]) + ": " + Q(c[1]);
  counts_->setText(lines.join(QStringLiteral("    ")));
  const QString all = Q(texts::Translate("All"));
  kinds_->clear();
  // This entry carries no item data, so ApplyFilter reads an empty string from it, as in a default
  // filter.
  kinds_->addItem(all);
  // Both combos are built from rows before SetRows moves them away below.
  for (const std::string& k : reports::EventRowKinds(rows)) kinds_->addItem(Q(k), Q(k));
  channels_->clear();
  channels_->addItem(all);
  for (const std::string& c : reports::EventRowChannels(rows)) channels_->addItem(Q(c), Q(c));
  const reports::EventListTexts t = reports::EventListTexts::FromTextTable(texts::Translate("Level"));
  // Indexed by the column enum, so the headings follow the columns if their order changes.
  std::vector<std::string> headings(kColumns);
  headings[static_cast<size_t>(EventColumn::Start)] = t.date;
  headings[static_cast<size_t>(EventColumn::Duration)] = t.duration;
  headings[static_cast<size_t>(EventColumn::Type)] = t.type;
  headings[static_cast<size_t>(EventColumn::Level)] = t.level;
  headings[static_cast<size_t>(EventColumn::Channel)] = t.channel;
  headings[static_cast<size_t>(EventColumn::Picture)] = texts::Translate("Recorded");
  // Clears the old filter to match the combos, which stand on their first entry again after the
  // refill.
  model_->SetFilter({});
  model_->SetRows(std::move(rows), std::move(headings));
  table_->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
  table_->resizeColumnsToContents();
}

void EventListPanel::ApplyFilter() {
  reports::EventRowFilter f;
  // Takes the item data and not the visible text, so the translated first entry is never mistaken
  // for a kind.
  f.kind = kinds_->currentData().toString().toStdString();
  f.channel = channels_->currentData().toString().toStdString();
  model_->SetFilter(f);
}

// A row outside the table, or a panel whose onOpen is not set, does nothing.
void EventListPanel::OpenRow(int row) {
  const EventRow* r = model_->RowAt(row);
  if (r && onOpen) onOpen(*r);
}

bool EventListPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == table_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Key_Enter is the keypad's key. Returning true keeps the press from the table; without a
    // current cell the key passes on as usual.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && table_->currentIndex().isValid()) {
      OpenRow(table_->currentIndex().row());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace ks::view
