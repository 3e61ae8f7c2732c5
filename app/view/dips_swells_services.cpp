/*
 * Feeds the Dips and Swells page: a chart and two tables of counts that share a scroll box.
 * InstallDipsSwellsPage stores three functions in the page services. Set-up builds the scroll box
 * and creates every table cell with its frame text; the filler later counts the events, draws the
 * chart and rewrites only the texts of cells that exist. Set-up must therefore run before the
 * filler, and before the placement, which relies on the table sizes fixed there.
 */
#include "app/view/dips_swells_services.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTableWidget>

#include "app/charts/dips_swells_page.h"
#include "app/charts/kit/chart_widget.h"
#include "app/view/main_window_port.h"
#include "app/view/tven.h"

namespace ks::view {
namespace {

constexpr int kRowHeight = 16;

QTableWidget* Grid(TVen& v, const char* name) { return v.ControlAs<QTableWidget>(name); }

// The width a column of the grid needs for its widest text: the text and the
// margins a cell keeps on both sides of it. The fixed widths were made for
// another font; no column is narrower than its header texts.
int WidthShowingTexts(const QTableWidget& grid, const charts::ClassGrid& g, size_t column) {
  const QFontMetrics metrics(grid.font());
  // One focus margin plus a pixel on each side, and two pixels to spare: a style margin of 2 gives
  // 2 * (2 + 1) + 2 = 8.
  const int margins = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1) + 2;
  int widest = g.widths[column];
  // Each row must hold a text for every entry of widths, as the index is not checked.
  for (const auto& row : g.texts)
    widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(row[column])) + margins);
  return widest;
}

// The grid's columns, fixed header row and column, texts and width.
void WriteGrid(QTableWidget* grid, const charts::ClassGrid& g) {
  if (!grid) return;
  grid->setRowCount(static_cast<int>(g.texts.size()));
  grid->setColumnCount(static_cast<int>(g.widths.size()));
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Widths are measured from the texts given here; WriteCounts does not widen a column afterwards.
  for (int c = 0; c < grid->columnCount(); ++c)
    grid->setColumnWidth(c, WidthShowingTexts(*grid, g, static_cast<size_t>(c)));
  for (int r = 0; r < grid->rowCount(); ++r) {
    grid->setRowHeight(r, kRowHeight);
    for (int c = 0; c < grid->columnCount(); ++c) {
      auto* item =
          new QTableWidgetItem(QString::fromStdString(g.texts[static_cast<size_t>(r)][static_cast<size_t>(c)]));
      // The first two rows and the first column are ordinary cells painted like buttons; they
      // stand in for the header views hidden above.
      if (r < 2 || c == 0) item->setBackground(grid->palette().button());
      // The table owns the item and deletes the one it replaces, so writing the grid again is
      // fine.
      grid->setItem(r, c, item);
    }
  }
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  const int frame = 2 * grid->frameWidth();
  // With both scroll bars off the table must show itself whole, so it takes the larger of the
  // frame's width and the sum of its widened columns.
  grid->setFixedSize(std::max(g.width, grid->horizontalHeader()->length()) + frame,
                     grid->verticalHeader()->length() + frame);
}

// The scroll box under the chart that holds both grids, made once.
void PutGridsInScrollBox(TVen& v) {
  QWidget* sheet = v.Sheet(charts::kPageDipsSwells);
  // The object name marks the box as made; a second set-up finds it and keeps it.
  if (!sheet || sheet->findChild<QScrollArea*>("ScrollBoxDipsSwells")) return;
  auto* scroll = new QScrollArea(sheet);
  scroll->setObjectName("ScrollBoxDipsSwells");
  auto* body = new QWidget(scroll);
  for (const char* name : {"RejillaDips", "RejillaSwells"})
    if (QWidget* g = v.Control(name)) {
      // setParent hides a widget, hence the show after it. From here on both grids share the same
      // parent, whose size PlaceGrids sets.
      g->setParent(body);
      g->show();
    }
  scroll->setWidget(body);
  scroll->show();
}

void SetupDipsSwellsPage(TVen& v) {
  PutGridsInScrollBox(v);
  const Configuration& config = v.measurement().config;
  if (charts::TChart* chart = v.FixedChart("GrDipsSwells"))
    charts::SetupDipsSwellsChart(*chart, config.VNom, config.FNom);
  WriteGrid(Grid(v, "RejillaDips"), charts::DipsGridFrame());
  WriteGrid(Grid(v, "RejillaSwells"), charts::SwellsGridFrame());
}

// Starts at row 2 and column 1 to leave the header cells as set-up wrote them. Rows beyond either
// the table or the texts are skipped, and so are cells without an item.
void WriteCounts(QTableWidget* grid, const charts::ClassGrid& g) {
  if (!grid) return;
  for (int r = 2; r < grid->rowCount() && r < static_cast<int>(g.texts.size()); ++r)
    for (int c = 1; c < grid->columnCount(); ++c)
      if (QTableWidgetItem* item = grid->item(r, c))
        item->setText(QString::fromStdString(g.texts[static_cast<size_t>(r)][static_cast<size_t>(c)]));
}

void FillDipsSwellsPage(TVen& v, charts::TChart* chart) {
  if (!chart) return;
  MainWindowPort& port = CurrentMainWindowPort();
  port.SetEnabled("PopupColorPref", false);
  port.SetEnabled("PopupLeftVertScale", false);
  charts::DipsSwellsInputs in;
  in.store = &v.measurement().records;
  in.vNom = v.measurement().config.VNom;
  // The page's channel choice is copied from the view at each fill, so a changed choice takes
  // effect at the next one.
  for (size_t c = 0; c < in.channels.size(); ++c) in.channels[c] = v.DipsSwellsChannels[c];
  in.eventsActive = v.SeriesFlags[kSeriesVoltsAmps].events;
  const charts::DipsSwellsCounts counts = charts::FillDipsSwellsChart(*chart, in);
  // Counts go into fresh frames, so nothing of an earlier fill remains in the texts.
  charts::ClassGrid dips = charts::DipsGridFrame();
  charts::ClassGrid swells = charts::SwellsGridFrame();
  charts::WriteDipCounts(counts.dips, dips);
  charts::WriteSwellCounts(counts.swells, swells);
  WriteCounts(Grid(v, "RejillaDips"), dips);
  WriteCounts(Grid(v, "RejillaSwells"), swells);
}

void PlaceGrids(TVen& v) {
  QTableWidget* dips = Grid(v, "RejillaDips");
  QTableWidget* swells = Grid(v, "RejillaSwells");
  if (!dips || !swells) return;
  const QScreen* screen = v.screen();
  // Without a screen the placement is worked out for a desktop width of 0.
  const int desktop = screen ? screen->geometry().width() : 0;
  const charts::GridPlacement p = charts::PlaceDipsSwellsGrids(desktop, dips->width());
  dips->move(p.dipsLeft, 0);
  swells->move(p.swellsLeft, 0);
  // The scroll area does not resize its widget by itself; the body has to reach the right edge of
  // the swells grid, or that grid would be cut off and could not be scrolled to.
  if (QWidget* body = dips->parentWidget()) body->resize(p.swellsLeft + swells->width(), dips->height());
}

}  // namespace

void InstallDipsSwellsPage(PageServices& services) {
  services.setUpDipsSwells = [](TVen& v) { SetupDipsSwellsPage(v); };
  // Only the view and the chart matter here; the time window and the other arguments of the common
  // filler signature are ignored.
  services.fillers[charts::kPageDipsSwells] = [](TVen& v, int, charts::TChart* chart, int, double, double, bool) {
    FillDipsSwellsPage(v, chart);
  };
  services.placeDipsSwellsGrids = [](TVen& v) { PlaceGrids(v); };
}

}  // namespace ks::view
