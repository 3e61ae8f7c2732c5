// The main window's clipboard and picture commands: Cut, Copy and Paste on
// the focused Summary field, Copy of the page in front (its chart panel, the
// Statistics and Dips and Swells pages with their tables, the stored screen)
// and "Save chart as SVG".
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSaveFile>

#include "app/charts/kit/chart_painter.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"
#include "app/model/ui_seam.h"
#include "app/model/util_settings.h"
#include "app/shell/tvp.h"
#include "app/view/tven.h"

namespace ks::shell {

namespace {

using namespace charts;  // page numbers

// The order fixes the numbers in FocusedSummaryField: FieldOf returns the index plus one and
// FocusedField subtracts it again, so MemoNotes is 3 and 0 means no field. Both places hard-code
// the count of three, so a change in length must reach them too.
constexpr const char* kSummaryFields[] = {"EditRecLoc", "EditClient", "MemoNotes"};

bool ClipboardHasText() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data && data->hasText();
}

// Fn is compiled for both widget types, so it must be a generic lambda using only calls that both
// have, such as cut, copy and paste. A null field or another kind of widget fails both casts and
// nothing happens.
template <typename Fn>
void OnField(QWidget* field, Fn fn) {
  if (auto* line = qobject_cast<QLineEdit*>(field)) fn(*line);
  if (auto* memo = qobject_cast<QPlainTextEdit*>(field)) fn(*memo);
}

QString FieldText(QWidget* field) {
  if (auto* line = qobject_cast<QLineEdit*>(field)) return line->text();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(field)) return memo->toPlainText();
  return QString();
}

// A chart of the kit and a widget side by side (table right of the chart) or
// stacked (table below it).
Picture ChartWithTable(const TChart* chart, QWidget* table, bool tableFirstLeft) {
  if (!chart) return {};
  const QSize t = table ? table->size() : QSize(0, 0);
  const QSize size = tableFirstLeft ? QSize(chart->Width() + t.width(), chart->Height())
                                    : QSize(chart->Width(), chart->Height() + t.height());
  // The size is fixed here, but the drawing runs later through the captured pointers, so chart and
  // table must still exist when the picture is painted. With a 600x400 chart and a table 200 wide,
  // tableFirstLeft gives an 800x400 picture with the table at x 0 and the chart at x 200.
  // Otherwise a table 150 high gives 600x550, with the table at y 400.
  return {size, [chart, table, tableFirstLeft, t](QPainter& p) {
            const QPoint chartAt = tableFirstLeft ? QPoint(t.width(), 0) : QPoint(0, 0);
            const QPoint tableAt = tableFirstLeft ? QPoint(0, 0) : QPoint(0, chart->Height());
            // The shift for the chart is undone before the table is drawn, because tableAt is
            // counted from the picture's own corner.
            p.save();
            p.translate(chartAt);
            PaintChart(*chart, p);
            p.restore();
            if (table) table->render(&p, tableAt, QRegion(), QWidget::DrawChildren);
          }};
}

// Which Summary field of a view the mouse went down on (or double-clicked),
// and the Summary pop-up menu on its right click.
class SummaryFieldWatcher : public QObject {
 public:
  explicit SummaryFieldWatcher(TVP& w) : QObject(&w), w_(w) {}
  // Installed on the application, this sees the events of every object, so other event types leave
  // at once. Mouse presses return false and still reach the field; a context menu event on a field
  // returns true, which keeps the field's own menu from opening.
  bool eventFilter(QObject* watched, QEvent* e) override {
    const QEvent::Type t = e->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonDblClick && t != QEvent::ContextMenu) return false;
    const int field = FieldOf(watched);
    if (field == 0) return false;
    if (t == QEvent::ContextMenu) {
      // The field is noted first because MenuEditClick reads its text to enable the items, and the
      // menu opens only after that.
      w_.FocusedSummaryField = field;
      w_.MenuEditClick();
      w_.PopupMenuSummary->popup(static_cast<QContextMenuEvent*>(e)->globalPos());
      return true;
    }
    // A press outside the three fields has already returned above, so the last field stays noted
    // while the user goes to a menu or button.
    w_.FocusedSummaryField = field;
    return false;
  }

 private:
  // 1..3 for a widget in a view's EditRecLoc, EditClient or MemoNotes, else 0.
  static int FieldOf(QObject* o) {
    // The climb is needed because a click in a memo arrives at its inner viewport, a child of the
    // named widget. A matching name counts only below a TVen; the same name elsewhere gives 0.
    for (; o; o = o->parent()) {
      for (int i = 0; i < 3; ++i)
        if (o->objectName() == QLatin1String(kSummaryFields[i])) {
          for (QObject* up = o->parent(); up; up = up->parent())
            if (qobject_cast<view::TVen*>(up)) return i + 1;
          return 0;
        }
    }
    return 0;
  }
  TVP& w_;
};

}  // namespace

// Call this once, after the actions and menus exist: a second call would add another event filter
// and run each command twice per click.
void TVP::ConnectClipboardCommands() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(new SummaryFieldWatcher(*this));
  connect(EditCut, &QAction::triggered, this, [this] { EditCutClick(); });
  connect(EditCopy, &QAction::triggered, this, [this] { EditCopyClick(); });
  connect(EditPaste, &QAction::triggered, this, [this] { EditPasteClick(); });
  connect(SummaryCut, &QAction::triggered, this, [this] { EditCutClick(); });
  connect(SummaryCopy, &QAction::triggered, this, [this] { EditCopyClick(); });
  connect(SummaryPaste, &QAction::triggered, this, [this] { EditPasteClick(); });
  connect(CopyToClipboard, &QAction::triggered, this, [this] { EditCopyClick(); });
  connect(MenuEdit, &QMenu::aboutToShow, this, [this] { MenuEditClick(); });
  connect(PopupSaveEMF, &QAction::triggered, this, [this] { PopupSaveEMFClick(); });
  connect(TransientsSaveEMF, &QAction::triggered, this, [this] { PopupSaveEMFClick(); });
  connect(FilePrintPage, &QAction::triggered, this, [this] { FilePrintPageClick(); });
  connect(BotonPrintPage, &QToolButton::clicked, this, [this] { FilePrintPageClick(); });
  connect(FilePrintSetup, &QAction::triggered, this, [this] { FilePrintSetupClick(); });
  // "Save chart" only where Copy draws a picture.
  for (QMenu* menu : {PopupMenuChart, PopupMenuTransients})
    connect(menu, &QMenu::aboutToShow, this, [this] {
      // Both save actions get the same state whichever of the two menus opens, and the picture is
      // built here only to see whether it is empty.
      view::ViewWindowPort* v = ActiveWindowPort();
      const bool picture = v && !PagePicture(*v).empty();
      PopupSaveEMF->setEnabled(picture);
      TransientsSaveEMF->setEnabled(picture);
    });
}

// Without a PanelCopier, all calls share one static copier, made on first use.
PanelCopy& TVP::Panels() {
  static ChartPanelCopy chartPanels;
  return PanelCopier ? *PanelCopier : chartPanels;
}

// When ViewControl is set its answer is final, even null; the widget tree is searched only without
// it.
QWidget* TVP::ControlOf(view::ViewWindowPort& v, std::string_view name) {
  if (ViewControl) return ViewControl(v, name);
  auto* widget = dynamic_cast<QWidget*>(&v);
  return widget ? widget->findChild<QWidget*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())))
                : nullptr;
}

QWidget* TVP::FocusedField(view::ViewWindowPort& v) {
  if (FocusedSummaryField < 1 || FocusedSummaryField > 3) return nullptr;
  return ControlOf(v, kSummaryFields[FocusedSummaryField - 1]);
}

void TVP::SyncSummaryItems() {
  SummaryCut->setEnabled(EditCut->isEnabled());
  SummaryCopy->setEnabled(EditCopy->isEnabled());
  SummaryPaste->setEnabled(EditPaste->isEnabled());
}

// The states are set directly here, even with no view in front; MenuEditClick works them out again
// from the field and the clipboard.
void TVP::EditCutClick() {
  if (view::ViewWindowPort* v = ActiveWindowPort()) OnField(FocusedField(*v), [](auto& field) { field.cut(); });
  EditCut->setEnabled(false);
  EditCopy->setEnabled(false);
  EditPaste->setEnabled(true);
  SyncSummaryItems();
}

void TVP::EditCopyClick() {
  view::ViewWindowPort* v = ActiveWindowPort();
  if (!v) return;
  const int page = v->ActivePageIndex();
  if (page == kPageSummary) {
    OnField(FocusedField(*v), [](auto& field) { field.copy(); });
    for (QAction* a : {EditCut, EditCopy, EditPaste}) a->setEnabled(true);
    SyncSummaryItems();
    return;
  }
  if (page == kPageScreens) {
    const auto& screens = v->measurement().screens;
    // A negative index, one past the end or an empty list leaves the clipboard as it was, as does
    // a screen that fails to decode below.
    if (v->CurrentScreen < 0 || static_cast<size_t>(v->CurrentScreen) >= screens.size()) return;
    const MapaDeBits* screen = screens[static_cast<size_t>(v->CurrentScreen)].get();
    QImage image;
    if (screen && image.loadFromData(screen->bytes.get(), static_cast<int>(screen->length), "BMP"))
      QGuiApplication::clipboard()->setImage(image);
    return;
  }
  if (page != kPageStatistics && page != kPageDipsSwells) {
    if (PanelSlotOfPage(page) < 0 || page == kPagePowerUnbalance || page == kPageRVC) return;
    if (GraficosPanel* panel = v->Panel(page)) Panels().CopyPanelToClipboard(*panel);
    return;
  }
  PutPictureOnClipboard(PagePicture(*v));
}

// An empty Picture means the page has nothing to draw, and the save commands rely on that. Chart
// pages draw from the live widgets, so use the result while the view exists.
Picture TVP::PagePicture(view::ViewWindowPort& v) {
  const int page = v.ActivePageIndex();
  switch (page) {
    case kPageSummary:
    case kPageSpreadsheet:
    case kPagePowerUnbalance:
    case kPageRVC: return {};
    case kPageStatistics:
      return ChartWithTable(v.FixedChart("GrStatistics"), ControlOf(v, "ScrollBoxStatistics"), true);
    case kPageDipsSwells:
      return ChartWithTable(v.FixedChart("GrDipsSwells"), ControlOf(v, "ScrollBoxDipsSwells"), false);
    case kPageScreens: {
      const auto& screens = v.measurement().screens;
      if (v.CurrentScreen < 0 || static_cast<size_t>(v.CurrentScreen) >= screens.size()) return {};
      const MapaDeBits* screen = screens[static_cast<size_t>(v.CurrentScreen)].get();
      QImage image;
      if (!screen || !image.loadFromData(screen->bytes.get(), static_cast<int>(screen->length), "BMP")) return {};
      // The lambda holds its own QImage, so this picture does not depend on the measurement's
      // screen bytes.
      return {image.size(), [image](QPainter& p) { p.drawImage(0, 0, image); }};
    }
    default: {
      GraficosPanel* panel = PanelSlotOfPage(page) >= 0 ? v.Panel(page) : nullptr;
      return panel ? Panels().PanelPicture(*panel) : Picture{};
    }
  }
}

void TVP::EditPasteClick() {
  if (!ClipboardHasText()) {
    ShowMessageBox(texts::Tx(texts::Label::CadenaClipboardDoesNot), "Kestrum", kMbIconError);
    return;
  }
  if (view::ViewWindowPort* v = ActiveWindowPort()) OnField(FocusedField(*v), [](auto& field) { field.paste(); });
}

// On other pages the states stay as they are. Cut and Copy follow whether the field has any text,
// not whether some is selected.
void TVP::MenuEditClick() {
  view::ViewWindowPort* v = ActiveWindowPort();
  if (!v || v->ActivePageIndex() != kPageSummary) return;
  const bool text = !FieldText(FocusedField(*v)).isEmpty();
  EditCut->setEnabled(text);
  EditCopy->setEnabled(text);
  EditPaste->setEnabled(ClipboardHasText());
  SyncSummaryItems();
}

void TVP::PopupSaveEMFClick() {
  view::ViewWindowPort* v = ActiveWindowPort();
  const Picture picture = v ? PagePicture(*v) : Picture{};
  // Pages without a picture have nothing to save (the clipboard's content is
  // not the page's).
  if (!picture.empty()) {
    // With neither dialog set the path stays empty, which ends the same way as a cancelled dialog.
    const FileDialogRequest request{
        QString::fromStdString(GetFolderSetting("SaveImg")), QStringLiteral("UnnamedPicture.svg"),
        QString::fromStdString(texts::Translate("SVG pictures (*.svg)")), QStringLiteral("svg")};
    // Unset, the program's own save dialog (it asks before overwriting).
    const QString path = SavePictureDialog ? SavePictureDialog(request)
                                           : (services_.saveDialog ? services_.saveDialog(request) : QString());
    if (!path.isEmpty()) {
      SetFolderSetting("SaveImg", path.toStdString());
      QSaveFile file(path);
      const QByteArray svg = PictureSvg(picture);
      // QSaveFile replaces the target only at commit, so a failed open or a short write leaves an
      // existing file untouched.
      if (!file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size() || !file.commit())
        ShowMessageBox(texts::Translate("Can not write file."), std::string(), kMbIconError);
    }
  }
  // Reached on every path, including no view, a cancelled dialog and a failed write.
  ArmChartZoom();
}

}  // namespace ks::shell
