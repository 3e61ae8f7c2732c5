// The view's event list: a tool window of the view window, opened from the
// View menu or the Main toolbar, that lists every event of the measurement
// (the printed event list's rows, app/reports/dialog/event_list_rows.h) under
// the Summary's event counts, sorted by a click on a heading and filtered by
// kind and phase. A double click or Return on a row asks the view to show the
// event.
#pragma once

#include <QAbstractTableModel>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/reports/dialog/event_list_rows.h"

class QComboBox;
class QLabel;
class QTableView;

namespace ks::view {

// The rows as a table: the rows that pass the filter, in the chosen order.
class EventListModel : public QAbstractTableModel {
 public:
  explicit EventListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
  void SetRows(std::vector<reports::EventRow> rows, std::vector<std::string> headings);
  void SetFilter(reports::EventRowFilter filter);
  const reports::EventRow* RowAt(int row) const;
  const std::vector<reports::EventRow>& AllRows() const { return all_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void sort(int column, Qt::SortOrder order) override;

 private:
  void Refilter();
  std::vector<reports::EventRow> all_;
  std::vector<size_t> shown_;
  std::vector<std::string> headings_;
  reports::EventRowFilter filter_;
};

class EventListPanel : public QWidget {
 public:
  explicit EventListPanel(QWidget* parent);
  // The rows, the Summary's event counts (caption, value) and the headings.
  void Fill(std::vector<reports::EventRow> rows, const std::vector<std::array<std::string, 2>>& counts);
  // Called with the row the user opened.
  std::function<void(const reports::EventRow&)> onOpen;

  EventListModel* model() const { return model_; }
  QTableView* table() const { return table_; }
  QComboBox* kindFilter() const { return kinds_; }
  QComboBox* channelFilter() const { return channels_; }
  QLabel* counts() const { return counts_; }
  // Opens the row of the table at `row` as a double click does.
  void OpenRow(int row);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplyFilter();
  EventListModel* model_;
  QTableView* table_;
  QComboBox* kinds_;
  QComboBox* channels_;
  QLabel* counts_;
};

}  // namespace ks::view
