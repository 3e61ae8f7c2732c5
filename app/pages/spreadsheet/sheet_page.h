// The Spreadsheet page of a measurement view: the settings and behaviour of
// the controls the view places on its sheet (the Filter button, the column
// toggles, the grid `Rejilla` and its scroll bar `BarraRejilla`), the header
// set-up and the fill of the visible lines through the Qt-free rules of
// sheet_core.h. One page object per view, a child of the view.
#pragma once

#include <QAbstractTableModel>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTableView>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/pages/spreadsheet/sheet_core.h"
#include "app/view/page_services.h"

class QAbstractButton;
class QScrollBar;

namespace ks::view {
class TVen;
}

namespace ks::spreadsheet {

// What the filter dialog works on: the view's filter map, the demand load
// current text and the Filter button's image. The page implements it for its
// view.
class SheetFilterHost {
 public:
  virtual ~SheetFilterHost() = default;
  virtual SheetFilterMap& SheetFilter() = 0;
  // The Summary page's demand load current; empty when none was entered.
  virtual QString LoadCurrentText() const = 0;
  // 0: every kind listed, 1: the filter hides some kind.
  virtual void SetFilterImageIndex(int index) = 0;
};

// What the page asks of the parts above it. The shell installs the filter
// dialog; the jump to a transient's wave event defaults to the view's own.
struct SheetPageHooks {
  // Shows the filter dialog modally over owner; true when it closed with OK.
  std::function<bool(QWidget* owner, SheetFilterHost& host)> showFilterDialog;
  std::function<void(view::TVen& view, int32_t transientNumber)> gotoWaveEventOfTransient;
};
SheetPageHooks& InstalledSheetPageHooks();

// The view's jump: the time of the first transient numbered `number`, then
// the Wave Event page at the first wave event of that time. Nothing when the
// view has no wave events, no such transient or no wave event of that time.
void GotoWaveEventOfTransient(view::TVen& view, int32_t number);

// Writes the page's calls into the view's services.
void InstallSpreadsheetPage(view::PageServices& services);

// The visible lines as a table model: 18 columns, the header texts of the
// last header set-up, blue text by the page's two rules.
class SheetLinesModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void SetLines(std::vector<SheetLine> lines);
  void SetHeader(int column, const QString& text);
  const SheetLine& Line(int row) const { return lines_[static_cast<size_t>(row)]; }
  // The cell's text is drawn in blue.
  bool BlueCell(int row, int column) const;

 private:
  std::vector<SheetLine> lines_;
  std::array<QString, kSheetColumns> header_;
};

class SheetPage : public QObject, public SheetFilterHost {
  Q_OBJECT
 public:
  explicit SheetPage(view::TVen& view);
  // The page of a view, made at the first call.
  static SheetPage& Of(view::TVen& view);

  void InitSpreadsheetHeader();
  void SetSheetColumnCaptions();
  void FillSpreadsheet();
  // The scroll position at which record `index` starts (the window sync).
  int64_t LinePositionOf(int32_t index);

  // Handlers of the controls.
  void BarraRejillaScroll(SheetScrollCode code, int64_t reported = 0);
  void BtnFilterClick();
  void CheckDurationClick();
  void CheckGroupClick(int group);
  void CheckSeriesClick(int series);
  void RejillaSelectCell(int column, int row);
  void RejillaDblClick();
  // Key handling of the grid; true when the key is consumed.
  bool RejillaKeyDown(int key, Qt::KeyboardModifiers modifiers);
  void RejillaKeyUp(int key, Qt::KeyboardModifiers modifiers);
  void RejillaMouseWheel(bool down);
  // Ticks a box of the page and runs its handler when the tick changed.
  void TickBox(const char* name, bool on);

  // Lines the grid shows under its header (at most 59).
  int VisibleLines() const;
  SheetLinesModel& Model() { return *model_; }
  const SheetScroll& Scroll() const { return scroll_; }
  QTableView* Grid() const;
  QScrollBar* Bar() const;
  int FilterImageIndex() const { return filterImage_; }

  // SheetFilterHost
  SheetFilterMap& SheetFilter() override;
  QString LoadCurrentText() const override;
  void SetFilterImageIndex(int index) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetUpControls();
  void PlaceControls();
  void PlaceFrozenColumns();
  SheetConfig Config() const;
  void RefreshLineIndex();
  void UpdateScrollRange();
  // Whether a record of the measurement gives the grid a line.
  bool AnyLine() const;
  // Says over the grid that the measurement gives it nothing, or hides that.
  void ShowNothingToShow(bool nothing);
  bool Ticked(const char* name) const;
  void SetColumnShown(int column, bool shown);
  // width, or more when the column's header text needs more.
  int WidthShowingHeader(int column, int width) const;

  view::TVen& view_;
  SheetLinesModel* model_ = nullptr;
  QPointer<QTableView> grid_;
  QPointer<QTableView> frozen_;
  QPointer<QLabel> nothing_;  // "no values", over the grid of a measurement without any
  SheetLineIndex lineIndex_;
  bool indexBuilt_ = false;
  SheetFilterMap indexedFilter_;
  int32_t indexedCount_ = -1;
  SheetConfig indexedConfig_;
  SheetScroll scroll_;
  int filterImage_ = 0;
};

}  // namespace ks::spreadsheet
